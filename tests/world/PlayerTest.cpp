// The player's login (SpawnPlayActor with identity and travel), the player
// object's commands and logout, and the network stubs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fixtures/EventHandlers.h"
#include "WorldTestSupport.h"
#include "core/XnPackage.h"
#include "core/XnProp.h"
#include "game/XnKvGame.h"
#include "script/XnNative.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/StructFixture.h"
#include "world/OffEngDummy.h"
#include "world/XnPlayer.h"

namespace
{
// A game info whose login the test writes.
class ALoginGame : public AGameInfo
{
    // The class has no login code of its own. FLoginFixture attaches the Login, PostLogin and
    // PreLogOut events to it at run time, with handlers that read the fixture's fields.
    DECLARE_ENGINE_CLASS(ALoginGame, AGameInfo, 0, LevelTest)
public:
    ALoginGame() {}
};

// A pawn and an item with travelling properties.
class ATravelPawn : public APawn
{
    DECLARE_ENGINE_CLASS(ATravelPawn, APawn, 0, LevelTest)
public:
    // The length must agree with the count of 4 given to AddProp in FLoginFixture, because the
    // property system reaches the elements by offset and not through this member.
    INT Ammo[4];
    // Travel text gives an object property by the NAME of another block, so this pointer is filled
    // only if that block's actor is found.
    AActor* Buddy;
    ATravelPawn() {}
};

class ATravelItem : public AActor
{
    DECLARE_ENGINE_CLASS(ATravelItem, AActor, 0, LevelTest)
public:
    INT Charges;
    // Points back at the pawn in the travel test, which makes the two references a cycle:
    // whichever actor is created first refers to one that does not exist yet.
    AActor* Partner;
    ATravelItem() {}
};

// A player that is no viewport.
class UPlainPlayer : public UPlayer
{
    DECLARE_ENGINE_CLASS(UPlainPlayer, UPlayer, 0, LevelTest)
public:
    UPlainPlayer() {}
    using UPlayer::Serialize;
    // Text sent to this player is dropped. The using line above keeps the other Serialize
    // overloads visible, which this override would otherwise hide.
    void Serialize(const char*, EName) override {}
    void ReadInput(FLOAT) override {}
};

// Objects that take the console command of their name and record every
// offer "Name(executor)".
std::vector<std::string> GOffers;
// The base is a parameter so that one override can sit on six different engine classes. Each taker
// below differs from the next only by its class name, which is both the command it takes and its
// label in GOffers.
template <class TBase>
class TCommandTaker : public TBase
{
public:
    UBOOL ScriptConsoleExec(const char* Cmd, FOutputDevice&, UObject* Executor) override
    {
        // The offer is recorded before the command is compared, so a taker that declines still
        // shows up. GetName gives the name without its C++ prefix: ATakerGame is logged as
        // "TakerGame(None)" when there is no executor.
        GOffers.push_back(std::string(this->GetClass()->GetName()) + "(" + (Executor ? "pawn" : "None") + ")");
        // appStricmp returns 0 for equal text whatever its case, so the result is true exactly
        // when the command is this class's name.
        return appStricmp(Cmd, this->GetClass()->GetName()) == 0;
    }
};
class ATakerGame : public TCommandTaker<AGameInfo>
{
    // The engine parent is AGameInfo, not the C++ parent TCommandTaker<AGameInfo>: the template is
    // never registered as an engine class. The other takers do the same with their own bases.
    DECLARE_ENGINE_CLASS(ATakerGame, AGameInfo, 0, LevelTest)
public:
    ATakerGame() {}
};
class ATakerHUD : public TCommandTaker<AHUD>
{
    DECLARE_ENGINE_CLASS(ATakerHUD, AHUD, 0, LevelTest)
public:
    ATakerHUD() {}
};
class UTakerCommands : public TCommandTaker<UObject>
{
    DECLARE_ENGINE_CLASS(UTakerCommands, UObject, 0, LevelTest)
public:
    UTakerCommands() {}
};
class ATakerController : public TCommandTaker<APlayerController>
{
    DECLARE_ENGINE_CLASS(ATakerController, APlayerController, 0, LevelTest)
public:
    ATakerController() {}
};
class UTakerInput : public TCommandTaker<UPlayerInput>
{
    DECLARE_ENGINE_CLASS(UTakerInput, UPlayerInput, 0, LevelTest)
public:
    UTakerInput() {}
};
class ATakerPawn : public TCommandTaker<APawn>
{
    DECLARE_ENGINE_CLASS(ATakerPawn, APawn, 0, LevelTest)
public:
    ATakerPawn() {}
};
class UTakerEngine : public UNullEngine
{
    DECLARE_ENGINE_CLASS(UTakerEngine, UNullEngine, 0, LevelTest)
public:
    UTakerEngine() {}
    // Exec is handed no executor, so the engine's offer is recorded as a bare "Engine" without
    // brackets.
    UBOOL Exec(const char* Cmd, FOutputDevice&) override
    {
        GOffers.push_back("Engine");
        return appStricmp(Cmd, "Engine") == 0;
    }
};
} // namespace

IMPLEMENT_CLASS(ALoginGame)
IMPLEMENT_CLASS(ATravelPawn)
IMPLEMENT_CLASS(ATravelItem)
IMPLEMENT_CLASS(UPlainPlayer)
IMPLEMENT_CLASS(ATakerGame)
IMPLEMENT_CLASS(ATakerHUD)
IMPLEMENT_CLASS(UTakerCommands)
IMPLEMENT_CLASS(ATakerController)
IMPLEMENT_CLASS(UTakerInput)
IMPLEMENT_CLASS(ATakerPawn)
IMPLEMENT_CLASS(UTakerEngine)

namespace
{
// The login's parameter block.
struct FLoginParms
{
    // The Login handler casts the script locals straight to this struct, so the fields must stay
    // in the order in which the fixture declares the event's parameters: Portal, Options, Error,
    // then the return value.
    FString Portal;
    FString Options;
    FString Error;
    APlayerController* ReturnValue;
};

// A level whose game info logs players in as the test says: with a pawn
// (spawned with the controller, or already there) or refusing.
struct FLoginFixture : FLevelFixture
{
    ALoginGame* Game;
    UNullViewport* Viewport;
    std::string Portal, Options;
    // Tests set this field, PawnClass or Existing before they call Login. The handler reads them
    // when the event fires, not when the fixture is built.
    UBOOL bRefuse = 0;
    UBOOL bSpawn = 1;
    UClass* PawnClass = ATravelPawn::StaticClass();
    // When set, the handler hands back this controller and spawns nothing. The test then gives it
    // a pawn itself.
    APlayerController* Existing = nullptr;

    FLoginFixture()
    {
        // A static initialised by a lambda runs once per process. The properties are added to
        // classes that all fixtures share, so running this for every fixture would add Ammo and
        // the others again.
        static const UBOOL Ready = [] {
            for (UClass* Class : {ATravelPawn::StaticClass(), ATravelItem::StaticClass()})
            {
                AddLevelEvents(Class);
                ((AActor*)Class->GetDefaultObject())->Role = ROLE_Authority;
            }
            // The travelling properties: Ammo[4], Buddy; Charges, Partner.
            auto Travel = [](UProperty* P, INT Offset) {
                // The layout is filled in by hand. ElementSize is the size of one element, not of
                // the whole array, so Ammo[3] lies 3 * 4 = 12 bytes past Offset.
                P->PropertyFlags |= PF_Travel;
                P->Offset = Offset;
                P->ElementSize = P->IsA(UObjectProperty::StaticClass()) ? (INT)sizeof(UObject*) : (INT)sizeof(INT);
            };
            // Member offsets, measured on the class defaults.
            ATravelPawn* PawnDefaults = (ATravelPawn*)ATravelPawn::StaticClass()->GetDefaultObject();
            ATravelItem* ItemDefaults = (ATravelItem*)ATravelItem::StaticClass()->GetDefaultObject();
            // Gives the byte distance from the start of an object to one of its members. It is
            // measured on a live object because offsetof is not guaranteed for classes with
            // virtual functions and bases.
            auto OffsetIn = [](const void* Object, const void* Member) {
                return (INT)((const BYTE*)Member - (const BYTE*)Object);
            };
            Travel(AddProp<UIntProperty>(ATravelPawn::StaticClass(), "Ammo", 4),
                   OffsetIn(PawnDefaults, &PawnDefaults->Ammo));
            UObjectProperty* Buddy = AddProp<UObjectProperty>(ATravelPawn::StaticClass(), "Buddy");
            // Any actor may be the target, which lets the pawn's Buddy be an ATravelItem.
            Buddy->PropertyClass = AActor::StaticClass();
            Travel(Buddy, OffsetIn(PawnDefaults, &PawnDefaults->Buddy));
            Travel(AddProp<UIntProperty>(ATravelItem::StaticClass(), "Charges"),
                   OffsetIn(ItemDefaults, &ItemDefaults->Charges));
            UObjectProperty* Partner = AddProp<UObjectProperty>(ATravelItem::StaticClass(), "Partner");
            Partner->PropertyClass = AActor::StaticClass();
            Travel(Partner, OffsetIn(ItemDefaults, &ItemDefaults->Partner));
            return 1;
        }();
        (void)Ready;
        // The game is constructed and not spawned into the level, so its links to the level and
        // the level info are set by hand, and the info is pointed back at it.
        Game = (ALoginGame*)UObject::StaticConstructObject(ALoginGame::StaticClass());
        Game->Level = Info;
        Game->XLevel = Level;
        Info->Game = Game;
        Viewport = NewBareObject<UNullViewport>("LoginViewport");
        // Unlike the properties above, the events are built for every fixture, because the
        // handlers capture this and must write to the fixture now in use.
        FEventBuilder(ALoginGame::StaticClass(), "Login").Str("Portal").Str("Options").Str("Error").ReturnObject().Done(
            [this](UObject*, FFrame& Stack, void* Result) {
                FLoginParms& Parms = *(FLoginParms*)Stack.Locals;
                // The texts are copied into the fixture because the parameter block belongs to the
                // call, while the tests look at them after it has returned.
                Portal = *Parms.Portal;
                Options = *Parms.Options;
                if (bRefuse)
                {
                    // A refusal fills Error and leaves without writing Result, so the caller sees
                    // no controller and has the reason as text.
                    Parms.Error = "Server full";
                    return;
                }
                APlayerController* Controller = Existing;
                if (!Controller)
                {
                    Controller = Spawn<APlayerController>(FVector(0, 0, 0), nullptr, APlayerController::StaticClass());
                    if (bSpawn)
                    {
                        // Controller and pawn are linked both ways, as a finished login leaves
                        // them. PawnClass decides which travelling properties the pawn has.
                        Controller->Pawn = Spawn<APawn>(FVector(0, 0, 0), nullptr, PawnClass);
                        Controller->Pawn->Controller = Controller;
                    }
                }
                *(APlayerController**)Result = Controller;
            });
        // The event has one parameter, so the locals begin with the NewPlayer pointer and can be
        // read directly. PreLogOut is read the same way.
        FEventBuilder(ALoginGame::StaticClass(), "PostLogin").Object("NewPlayer").Done([](UObject*, FFrame& Stack, void*) {
            GLevelEvents.push_back(std::string("Game.PostLogin(") + (*(UObject**)Stack.Locals)->GetName() + ")");
        });
        FEventBuilder(ALoginGame::StaticClass(), "PreLogOut").Object("Exiting").Done([this](UObject*, FFrame& Stack, void*) {
            // The suffix records the state of the flag at the moment of the event. A test that
            // compares the whole string therefore also checks that the flag was clear then.
            GLevelEvents.push_back(std::string("Game.PreLogOut(") + (*(UObject**)Stack.Locals)->GetName() + ")" +
                                   (Info->bPlayerLoggingOut ? " logging out" : ""));
        });
    }
    // This body runs before the destructor of FLevelFixture, so the level info no longer refers to
    // the game when the base takes the level down.
    ~FLoginFixture() { Info->Game = nullptr; }

    // Builds the URL from text and logs the fixture's one Viewport in. Repeated calls in a test
    // reuse that viewport, so its Actor is the controller of the latest login.
    APlayerController* Login(const char* Address, FString& Error, ENetRole Role = ROLE_SimulatedProxy)
    {
        FURL URL(nullptr, Address, TRAVEL_Absolute);
        return Level->SpawnPlayActor(Viewport, Role, URL, Error);
    }
};
} // namespace

TEST(SpawnPlayActor, LogsInWithTheOptionsAndSetsThePlayerUp)
{
    FLoginFixture F;
    F.Viewport->LocalPlayerIndex = 1;
    // Starts with text so that the check below proves a successful login empties the error and
    // does not merely leave it alone.
    FString Error = "stale";
    APlayerController* Controller = F.Login("Room?Name=Ann?Team=1", Error);
    ASSERT_NE(Controller, nullptr);
    // The options keep their leading question mark, and the map name "Room" is not part of them.
    EXPECT_EQ(F.Options, "?Name=Ann?Team=1");
    EXPECT_EQ(*Error, std::string(""));
    EXPECT_EQ(Controller->Role, ROLE_Authority);
    // The role passed to Login ends up as RemoteRole, while the controller's own Role is
    // authority.
    EXPECT_EQ(Controller->RemoteRole, ROLE_SimulatedProxy);
    EXPECT_EQ(Controller->ShowFlags, 0x234CC80Cu);
    EXPECT_EQ(Controller->RenderMode, 5);
    EXPECT_EQ(Controller->Player, F.Viewport);
    EXPECT_EQ(F.Viewport->Actor, Controller);
    EXPECT_EQ(Controller->LocalPlayerIndex, 1);
    const std::string Name = Controller->GetName();
    const std::vector<std::string> Events = LevelEventsWith(Name);
    ASSERT_FALSE(Events.empty());
    // PostLogin has to be the last event that names the controller, so whatever else is recorded
    // about it during the login comes earlier.
    EXPECT_EQ(Events.back(), "Game.PostLogin(" + Name + ")");
    EXPECT_EQ(LevelEventsWith("InitInputSystem").size(), 1u);
    EXPECT_EQ(LevelEventsWith("InitMultiPlayerOptions").size(), 0u);

    // A player that is no viewport gets index 0.
    UPlainPlayer* Plain = (UPlainPlayer*)UObject::StaticConstructObject(UPlainPlayer::StaticClass());
    FURL URL(nullptr, "Room", TRAVEL_Absolute);
    APlayerController* Second = F.Level->SpawnPlayActor(Plain, ROLE_SimulatedProxy, URL, Error);
    ASSERT_NE(Second, nullptr);
    EXPECT_EQ(Second->LocalPlayerIndex, 0);
    // The player is not owned by the fixture, so its link to the controller is dropped before the
    // level goes away.
    Plain->Actor = nullptr;
}

TEST(SpawnPlayActor, ARefusedOrImpossibleLoginGivesTheReason)
{
    FLoginFixture F;
    F.bRefuse = 1;
    FString Error;
    // Counted before the login, so the comparison below shows that a refused login leaves no actor
    // behind.
    const INT Actors = F.Level->Actors.Num();
    EXPECT_EQ(F.Login("Room", Error), nullptr);
    EXPECT_EQ(*Error, std::string("Server full"));
    EXPECT_EQ(F.Level->Actors.Num(), Actors);
    EXPECT_EQ(F.Viewport->Actor, nullptr);
    // With no game info there is nobody to ask, which is the impossible login of the test's name.
    F.Info->Game = nullptr;
    EXPECT_EQ(F.Login("Room", Error), nullptr);
    EXPECT_GT(Error.Len(), 0);
}

TEST(SpawnPlayActor, IdentityByRemoteRole)
{
    FLoginFixture F;
    FString Error;
    // The cases pin two rules. Identity options count for an autonomous proxy only: the last row
    // passes a gamer tag as a simulated proxy and gets an empty one. The ban text is compared with
    // its case: "False" bans, while "false" or no option does not.
    struct FCase
    {
        const char* Address;
        ENetRole Role;
        const char* Tag;
        UBOOL bBanned;
    } Cases[] = {
        {"Room?XGAMERTAG=Zed?XUID=7?XNADDR=9?ISVOICEBANNED=False", ROLE_AutonomousProxy, "Zed", 1},
        {"Room?ISVOICEBANNED=false", ROLE_AutonomousProxy, "", 0},
        {"Room", ROLE_AutonomousProxy, "", 0},
        {"Room?XGAMERTAG=Zed", ROLE_SimulatedProxy, "", 0},
    };
    for (const FCase& Case : Cases)
    {
        APlayerController* Controller = F.Login(Case.Address, Error, Case.Role);
        ASSERT_NE(Controller, nullptr);
        EXPECT_EQ(std::string(*Controller->GamerTag), Case.Tag) << Case.Address;
        EXPECT_EQ(Controller->bIsVoiceBanned, Case.bBanned) << Case.Address;
    }
    APlayerController* Autonomous = F.Login("Room?XUID=7?XNADDR=9", Error, ROLE_AutonomousProxy);
    EXPECT_EQ(std::string(*Autonomous->PlayerXUID), "7");
    EXPECT_EQ(std::string(*Autonomous->PlayerXNADDR), "9");
    // A local player with a game manager takes the global ban.
    UKvGameManager* Saved = GGameManager;
    // The manager and the ban flag are globals, so both are put back at the end to keep later
    // tests from seeing them.
    GGameManager = (UKvGameManager*)UObject::StaticConstructObject(UKvGameManager::StaticClass());
    GIsVoiceBanned = 1;
    EXPECT_TRUE(F.Login("Room", Error, ROLE_SimulatedProxy)->bIsVoiceBanned);
    GIsVoiceBanned = 0;
    GGameManager = Saved;
}

TEST(SpawnPlayActor, TravelRestoresActorsAndProperties)
{
    FLoginFixture F;
    // Ammo[3]=10 is the one valid Ammo line. The next has no closing bracket, then one has no
    // equals sign, then one has an index beyond both the array and a 32-bit integer; all three
    // must be skipped without harm to the lines after them. Buddy=Kit names a block that comes
    // later, so references can be resolved only once the actors exist.
    F.Level->TravelInfo.Set(FString("Ann"), FString("CLASS=LevelTest.TravelPawn NAME=Me\r\n{\r\nAmmo[3]=10\r\n"
                                                    "Ammo[3=11\r\nAmmo 12\r\nAmmo[99999999999]=13\r\nBuddy=Kit\r\n}\r\n"
                                                    "CLASS=LevelTest.TravelItem NAME=Kit\r\n{\r\nCharges=5\r\n"
                                                    "Partner=Me\r\n}\r\n"));
    FString Error;
    APlayerController* Controller = F.Login("Room?Name=Ann", Error);
    ASSERT_NE(Controller, nullptr);
    ATravelPawn* Pawn = (ATravelPawn*)Controller->Pawn;
    EXPECT_EQ(Pawn->Ammo[3], 10);
    // Would be 12 or 13 if a malformed line fell back to element 0.
    EXPECT_EQ(Pawn->Ammo[0], 0);
    ATravelItem* Kit = Cast<ATravelItem>(Pawn->Buddy);
    ASSERT_NE(Kit, nullptr);
    // The text names no owner, so this shows that a restored item is given to the travelling pawn.
    EXPECT_EQ(Kit->Owner, Pawn);
    EXPECT_EQ(Kit->Charges, 5);
    EXPECT_EQ(Kit->Partner, Pawn);
    // One pawn only: the pawn block reused it.
    INT Pawns = 0;
    // The test for null comes first because the actor list may hold empty slots.
    for (AActor* Actor : F.Level->Actors)
        Pawns += Actor && Actor->IsA(APawn::StaticClass());
    EXPECT_EQ(Pawns, 1);
}

TEST(SpawnPlayActor, TravelTextIsChosenAndBounded)
{
    // Ammo[1] is the marker throughout this test: 4 means that this block was applied, 0 that no
    // travel text was.
    const FString Block("CLASS=LevelTest.TravelPawn NAME=Me\r\n{\r\nAmmo[1]=4\r\n}\r\n");
    {
        // Unknown name: the first entry in a standalone level only.
        FLoginFixture F;
        F.Level->TravelInfo.Set(FString("Bob"), Block);
        FString Error;
        EXPECT_EQ(((ATravelPawn*)F.Login("Room?Name=Ann", Error)->Pawn)->Ammo[1], 4);
        // The second login spawns a fresh pawn, so the 4 from the first cannot carry over and 0
        // proves that Bob's entry was not used for Ann.
        F.Info->NetMode = 2;
        EXPECT_EQ(((ATravelPawn*)F.Login("Room?Name=Ann", Error)->Pawn)->Ammo[1], 0);
    }
    {
        // A login that spawns nothing takes no travel.
        FLoginFixture F;
        F.Level->TravelInfo.Set(FString("Ann"), Block);
        // Controller and pawn are in the level before the login starts, so the login adds nothing
        // that the text under Ann's name could be applied to.
        F.Existing = F.Spawn<APlayerController>(FVector(0, 0, 0), nullptr, APlayerController::StaticClass());
        F.Existing->Pawn = F.Spawn<ATravelPawn>(FVector(0, 0, 0), nullptr, ATravelPawn::StaticClass());
        FString Error;
        EXPECT_EQ(((ATravelPawn*)F.Login("Room?Name=Ann", Error)->Pawn)->Ammo[1], 0);
    }
    {
        // A class name over 255 characters skips its block; a block without
        // lines still moves on.
        FLoginFixture F;
        const std::string Long(300, 'X');
        // Three blocks in a row: the 300-character class name with Ammo[1]=7, the good block with
        // 4, and a last one that ends without braces. A result of 4 shows that the first was
        // skipped whole and the second still read; reaching the check at all shows that the last
        // one ends the parse.
        F.Level->TravelInfo.Set(FString("Ann"),
                                FString(("CLASS=" + Long + " NAME=Me\r\n{\r\nAmmo[1]=7\r\n}\r\n").c_str()) + Block +
                                    FString("CLASS=Nowhere.Thing NAME=Odd"));
        FString Error;
        EXPECT_EQ(((ATravelPawn*)F.Login("Room?Name=Ann", Error)->Pawn)->Ammo[1], 4);
    }
}

TEST(PlayerObject, CommandsGoToTheFirstTaker)
{
    FLevelFixture F;
    UTakerEngine* Engine = (UTakerEngine*)UObject::StaticConstructObject(UTakerEngine::StaticClass());
    // The engine is a global that other tests use, so it is saved here and restored at the end.
    UEngine* const SavedEngine = g_pEngine;
    g_pEngine = Engine;
    ATakerGame* Game = (ATakerGame*)UObject::StaticConstructObject(ATakerGame::StaticClass());
    F.Info->Game = Game;
    ATakerController* Controller = (ATakerController*)UObject::StaticConstructObject(ATakerController::StaticClass());
    // The controller is constructed and not spawned, so its level links are set by hand. The game
    // taker hangs on the same level info; the HUD, command object and input hang on the
    // controller.
    Controller->XLevel = F.Level;
    Controller->Level = F.Info;
    Controller->PlayerHUD = (AHUD*)UObject::StaticConstructObject(ATakerHUD::StaticClass());
    Controller->CommandObject = UObject::StaticConstructObject(UTakerCommands::StaticClass());
    Controller->PlayerInput = (UPlayerInput*)UObject::StaticConstructObject(UTakerInput::StaticClass());
    UPlainPlayer* Player = (UPlainPlayer*)UObject::StaticConstructObject(UPlainPlayer::StaticClass());
    Player->Actor = Controller;

    // Without a pawn: the pawn is never asked; the executor is None.
    GOffers.clear();
    // No taker has this name, so the command travels the whole chain and GOffers shows its full
    // order.
    EXPECT_FALSE(Player->Exec("Nobody", *GLog));
    EXPECT_EQ(GOffers, (std::vector<std::string>{"Engine", "TakerGame(None)", "TakerHUD(None)", "TakerCommands(None)",
                                                 "TakerController(None)", "TakerInput(None)"}));
    Controller->Pawn = (APawn*)UObject::StaticConstructObject(ATakerPawn::StaticClass());
    GOffers.clear();
    EXPECT_TRUE(Player->Exec("TakerPawn", *GLog));
    // The pawn comes last, after the six takers seen above, which makes seven offers. It is also
    // the executor now, so the labels change from "None" to "pawn".
    EXPECT_EQ(GOffers.back(), "TakerPawn(pawn)");
    EXPECT_EQ(GOffers.size(), 7u);
    GOffers.clear();
    EXPECT_TRUE(Player->Exec("Engine", *GLog));
    // The engine is asked first, and a command it takes goes no further.
    EXPECT_EQ(GOffers, (std::vector<std::string>{"Engine"}));
    GOffers.clear();
    EXPECT_TRUE(Player->Exec("TakerController", *GLog));
    // The controller's offer being the last one shows that the chain stops there: the input and
    // the pawn, which come after it, are not asked.
    EXPECT_EQ(GOffers.back(), "TakerController(pawn)");
    // Without a controller only the engine is asked.
    Player->Actor = nullptr;
    GOffers.clear();
    EXPECT_FALSE(Player->Exec("TakerGame", *GLog));
    EXPECT_EQ(GOffers, (std::vector<std::string>{"Engine"}));
    g_pEngine = SavedEngine;
    F.Info->Game = nullptr;
}

TEST(PlayerObject, DestroyLogsOut)
{
    // The three rows cover each outcome: mode 5 removes controller and pawn, mode 20 keeps the
    // controller but removes the pawn, and mode 21 with bNoWalkUpdate set keeps both.
    struct FCase
    {
        INT RenderMode;
        UBOOL bNoWalkUpdate;
        UBOOL bControllerGone;
        UBOOL bPawnGone;
    } Cases[] = {{5, 0, 1, 1}, {20, 0, 0, 1}, {21, 1, 0, 0}};
    const UBOOL WasRunning = GIsRunning;
    // Set for the whole test so that the logout happens as in a running game; the old value is put
    // back at the end.
    GIsRunning = 1;
    for (const FCase& Case : Cases)
    {
        FLoginFixture F;
        FString Error;
        UPlainPlayer* Player = (UPlainPlayer*)UObject::StaticConstructObject(UPlainPlayer::StaticClass());
        FURL URL(nullptr, "Room", TRAVEL_Absolute);
        APlayerController* Controller = F.Level->SpawnPlayActor(Player, ROLE_SimulatedProxy, URL, Error);
        APawn* Pawn = Controller->Pawn;
        // Gives the logout a view target to clear; otherwise the null check below could pass
        // without it.
        Controller->ViewTarget = Pawn;
        Controller->RenderMode = Case.RenderMode;
        Controller->bNoWalkUpdate = Case.bNoWalkUpdate;
        // Drops the events of the login, so that front() below is the first event of the logout.
        GLevelEvents.clear();
        Player->ConditionalDestroy();
        // The string has no " logging out" suffix, so the flag must still be clear while PreLogOut
        // runs. The next check wants it clear again after the logout.
        EXPECT_EQ(GLevelEvents.front(), std::string("Game.PreLogOut(") + Controller->GetName() + ")");
        EXPECT_FALSE(F.Info->bPlayerLoggingOut);
        EXPECT_EQ(Player->Actor, nullptr);
        EXPECT_EQ(Controller->Player, nullptr);
        EXPECT_EQ(Controller->ViewTarget, nullptr);
        // A destroyed actor is only marked here, so its fields can still be read after the logout.
        EXPECT_EQ((UBOOL)Controller->bDeleteMe, Case.bControllerGone) << Case.RenderMode;
        EXPECT_EQ((UBOOL)Pawn->bDeleteMe, Case.bPawnGone) << Case.RenderMode;
        // ConditionalDestroy does the logout but leaves the object's memory in place, which is why
        // Player->Actor could be read above. It is freed here.
        delete Player;
    }
    // Without a game info the links are still cleared.
    {
        FLoginFixture F;
        FString Error;
        UPlainPlayer* Player = (UPlainPlayer*)UObject::StaticConstructObject(UPlainPlayer::StaticClass());
        FURL URL(nullptr, "Room", TRAVEL_Absolute);
        APlayerController* Controller = F.Level->SpawnPlayActor(Player, ROLE_SimulatedProxy, URL, Error);
        // Removed only after the login, which cannot succeed without a game info.
        F.Info->Game = nullptr;
        Player->ConditionalDestroy();
        EXPECT_EQ(Controller->Player, nullptr);
        EXPECT_TRUE(Controller->bDeleteMe);
        delete Player;
    }
    GIsRunning = WasRunning;
}

TEST(NetworkStubs, TablesAnswerByNameAndBindingFindsThem)
{
    // An entry is looked up as "int", the class name, "exec" and the function name. The class may
    // carry the A or the U prefix, but the case of the letters must match, as the third lookup
    // shows.
    EXPECT_EQ(FindIpDrvAInternetLinkNative("intAInternetLinkexecGetLocalIP"), &GIpDrvAInternetLinkNatives[0].Pointer);
    EXPECT_EQ(FindIpDrvAInternetLinkNative("intUInternetLinkexecGetLocalIP"), &GIpDrvAInternetLinkNatives[0].Pointer);
    EXPECT_EQ(FindIpDrvAInternetLinkNative("intAInternetLinkexecgetlocalip"), nullptr);
    EXPECT_EQ(FindIpDrvATcpLinkNative("intATcpLinkexecOpen"), &GIpDrvATcpLinkNatives[7].Pointer);
    // An unknown function, an empty name and a name cut off after its prefix must all give null
    // and not a neighbouring entry.
    for (const char* Name : {"intAUdpBeaconexecOpen", "", "intU"})
        EXPECT_EQ(FindIpDrvAUdpBeaconNative(Name), nullptr);
    // Binding asks with the object prefix: the package finds the entry.
    EXPECT_NE(((UPackage*)ATcpLink::StaticClass()->GetOuter())->GetDllExport("intUTcpLinkexecListen", 0), nullptr);
    EXPECT_EQ(UObject::StaticClass()->GetNameCPP()[0], 'U');

    // The handler steps over whatever arguments it is given.
    ATcpLink* Link = (ATcpLink*)UObject::StaticConstructObject(ATcpLink::StaticClass());
    // The integer constant takes 5 bytes, the string constant 4 with its closing zero, and the end
    // marker 1. The handler must therefore stop at Code + 10, on EX_Nothing.
    BYTE Code[] = {EX_IntConst, 1, 0, 0, 0, EX_StringConst, 'h', 'i', 0, EX_EndFunctionParms, EX_Nothing};
    FFrame Stack(Link);
    Stack.Code = Code;
    INT Result = 0;
    (*FindIpDrvATcpLinkNative("intATcpLinkexecOpen"))(Link, Stack, &Result);
    EXPECT_EQ(Stack.Code, Code + 10);
    EXPECT_EQ(Result, 0);
}

// A network native empties the caller's result, whatever its type: the
// variable it is written to may hold a value (and a string its text).
TEST(NetworkStubs, TheResultIsEmptiedWhateverItsType)
{
    ATcpLink* Link = (ATcpLink*)UObject::StaticConstructObject(ATcpLink::StaticClass());
    // Builds a native function on ATcpLink with the given return type, or with none when
    // ReturnClass is null. The return property is attached through Children before linking and
    // counting, so that both take it into account.
    auto Declare = [](const char* Name, UClass* ReturnClass) {
        UFunction* F = (UFunction*)UObject::StaticConstructObject(UFunction::StaticClass(), ATcpLink::StaticClass(),
                                                                  FName(Name));
        F->FunctionFlags = FUNC_Native;
        if (ReturnClass)
        {
            UProperty* Return = (UProperty*)UObject::StaticConstructObject(ReturnClass, F, FName("ReturnValue"));
            Return->PropertyFlags |= PF_Parm | PF_ReturnParm;
            F->Children = Return;
        }
        LinkStruct(F);
        F->CountParameters();
        // Every declared function gets the same handler, so what is emptied can depend only on the
        // declared return property and not on the name.
        F->NativeHandler = *FindIpDrvATcpLinkNative("intATcpLinkexecReadText");
        return F;
    };
    auto Call = [&](UFunction* F, void* Result) {
        // One integer argument of 5 bytes and the end marker put the expected stop at Code + 6.
        BYTE Code[] = {EX_IntConst, 1, 0, 0, 0, EX_EndFunctionParms, EX_Nothing};
        FFrame Stack(Link);
        Stack.Code = Code;
        Link->CallFunction(Stack, Result, F);
        EXPECT_EQ(Stack.Code, Code + 6);
    };
    // Each result starts with a value other than empty, so the checks fail if the native leaves
    // the variable as it was.
    INT Count = 7;
    Call(Declare("GetLastError", UIntProperty::StaticClass()), &Count);
    EXPECT_EQ(Count, 0);
    // A script boolean is held as a bit in a DWORD, so the variable has that type and not a C++
    // bool.
    DWORD Connected = 1;
    Call(Declare("IsConnected", UBoolProperty::StaticClass()), &Connected);
    EXPECT_EQ(Connected, 0u);
    FString Text("stale");
    Call(Declare("IpAddrToString", UStrProperty::StaticClass()), &Text);
    EXPECT_EQ(Text.Len(), 0);
    INT Untouched = 7; // no result: nothing is written
    Call(Declare("Close", nullptr), &Untouched);
    EXPECT_EQ(Untouched, 7);
}
