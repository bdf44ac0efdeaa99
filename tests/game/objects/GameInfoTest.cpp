// The game infos: noises routed to the level's noise manager, a player bound
// to its controller, the user name, the multiplayer natives, the zones' map
// checks and the wait-for-event objective's tags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/XnKvGameInfo.h"
#include "game/campaign/UKvGameManager.h"
#include "menu/screens/LobbyUIFlowManager.h"
#include "tests/fixtures/EventStandIns.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/ScriptAssembler.h"

namespace
{
// A player that is no viewport.
class UGameInfoTestPlayer : public UPlayer
{
    DECLARE_ENGINE_CLASS(UGameInfoTestPlayer, UPlayer, 0, LevelTest)
public:
    UGameInfoTestPlayer() {}
    using UPlayer::Serialize;
    // This overload would hide the other Serialize functions of UPlayer, which is why the using
    // declaration stands before it. Text sent to this player is dropped.
    void Serialize(const char*, EName) override {}
    void ReadInput(FLOAT) override {}
};
} // namespace

// Supplies the definitions for what DECLARE_ENGINE_CLASS only declares, including the class object
// that StaticClass returns.
IMPLEMENT_CLASS(UGameInfoTestPlayer)

namespace
{
std::vector<std::string> GNoiseEvents;

// The outer's name is logged to show which game info the manager was created in.
void OnNoiseInit(UObject* Self, FFrame&, void*)
{
    GNoiseEvents.push_back(std::string(Self->GetOuter()->GetName()) + "." + Self->GetName() + ".Init");
}

void OnKvMakeNoise(UObject* Self, FFrame& Stack, void*)
{
    const UObject* Source = EventParm<UObject*>(Stack, "Source");
    GNoiseEvents.push_back(std::string(Self->GetName()) + ".KvMakeNoise(" +
                           std::to_string(EventParm<BYTE>(Stack, "Type")) + " " +
                           (Source ? Source->GetName() : "None") + ")");
}

struct FGameInfoFixture : FLevelFixture
{
    FGameInfoFixture()
    {
        // Runs once for all fixtures, because it changes classes and their default objects rather
        // than one level.
        static const UBOOL Events = [] {
            for (UClass* Class : {AKvGameInfo::StaticClass(), AKvMultiPlayerGameInfo::StaticClass(),
                                  AKvAbstractExtractionZone::StaticClass(), AKvAbstractInsertionZone::StaticClass()})
            {
                AddLevelEvents(Class);
                ((AActor*)Class->GetDefaultObject())->Role = ROLE_Authority;
            }
            AddEventStandIn(UKvNoiseMgr::StaticClass(), "Init", 0, &OnNoiseInit);
            // The parameters are listed in the order the event receives them: the type byte, then
            // the source.
            AddEventStandIn(UKvNoiseMgr::StaticClass(), "KvMakeNoise",
                            {{"Type", FStandInParm::Byte}, {"Source", FStandInParm::Object}}, &OnKvMakeNoise);
            return 1;
        }();
        (void)Events;
        GNoiseEvents.clear();
    }

    // Runs a native of Object over the arguments' code (reading Locals for
    // local variables); expects it all read.
    template <class C>
    void Run(C* Object, void (C::*Native)(FFrame&, void*), FScriptAssembler Code, void* Result,
             BYTE* Locals = nullptr)
    {
        // The trailing EX_Nothing must be left unread; the last line checks that the code pointer
        // stopped right on it.
        Code.EndParms().Token(EX_Nothing);
        FFrame Stack(Object);
        Stack.Code = Code.Code.data();
        // Code that names a local variable is resolved in this block at the property's offset.
        // Code made only of constants needs none, hence the null default.
        Stack.Locals = Locals;
        (Object->*Native)(Stack, Result);
        EXPECT_EQ(Stack.Code, Code.Code.data() + Code.Code.size() - 1);
    }
};

// Arguments keep their order in the list, and a null one becomes EX_NoObject.
FScriptAssembler Objects(std::initializer_list<UObject*> Arguments)
{
    FScriptAssembler Code;
    for (UObject* Argument : Arguments)
        if (Argument)
            Code.Token(EX_ObjectConst).Object(Argument);
        else
            Code.Token(EX_NoObject);
    return Code;
}
} // namespace

TEST(GameInfoNoise, OneManagerInitedOnceHearsEveryNoiseInOrder)
{
    FGameInfoFixture F;
    AKvGameInfo* Game = F.Spawn<AKvGameInfo>();
    F.Info->Game = Game;
    AActor* Source = F.Spawn();
    // The first noise creates the manager inside the game info, inits it and only then passes the
    // noise on. The second finds m_pNoiseMgr set and passes the noise straight on, so three
    // entries are expected, with Init just once.
    Source->KvMakeNoise(2);
    UKvAbstractNoiseMgr* Manager = Game->m_pNoiseMgr;
    ASSERT_NE(Manager, nullptr);
    EXPECT_EQ(Manager->GetClass(), UKvNoiseMgr::StaticClass());
    EXPECT_EQ(Manager->GetOuter(), Game);
    Source->KvMakeNoise(2);
    EXPECT_EQ(Game->m_pNoiseMgr, Manager);
    // Read from the object, as the name is generated when the manager is created.
    const std::string Name = Manager->GetName();
    EXPECT_EQ(GNoiseEvents, (std::vector<std::string>{std::string(Game->GetName()) + "." + Name + ".Init",
                                                      Name + ".KvMakeNoise(2 " + Source->GetName() + ")",
                                                      Name + ".KvMakeNoise(2 " + Source->GetName() + ")"}));
}

TEST(GameInfoNoise, NoneOfTypeZeroNorWithoutAGameInfo)
{
    FGameInfoFixture F;
    AActor* Source = F.Spawn();
    Source->KvMakeNoise(1); // no game info
    AKvGameInfo* Game = F.Spawn<AKvGameInfo>();
    F.Info->Game = Game;
    // Type 0 is dropped before a manager is made, so the pointer stays null even with a game info
    // present.
    Source->KvMakeNoise(0);
    EXPECT_EQ(Game->m_pNoiseMgr, nullptr);
    EXPECT_TRUE(GNoiseEvents.empty());
}

TEST(GameInfoSetController, BindsAPlayerThatIsNoViewportWithoutInputEvents)
{
    FGameInfoFixture F;
    AKvGameInfo* Game = F.Spawn<AKvGameInfo>();
    const struct
    {
        DWORD ShowFlags;
        INT RenderMode;
        DWORD WantFlags;
        INT WantMode;
    } Cases[] = {
        {0, 0, 0x234CC80C, 5},
        {0x10, 0, 0x10, 5},
        {0, 7, 0x234CC80C, 7},
    };
    for (const auto& Case : Cases)
    {
        APlayerController* PC = F.Spawn<APlayerController>();
        UPlayer* Player = (UPlayer*)UObject::StaticConstructObject(UGameInfoTestPlayer::StaticClass(), F.Package);
        PC->ShowFlags = Case.ShowFlags;
        PC->RenderMode = Case.RenderMode;
        // Cleared after the spawn, so that only events raised by the native itself are looked at.
        GLevelEvents.clear();
        // Success writes 0, so the result starts at -1 to make the write visible.
        INT Result = -1;
        F.Run(Game, &AKvGameInfo::execSetController, Objects({PC, Player}), &Result);
        EXPECT_EQ(Result, 0);
        EXPECT_EQ(PC->Player, Player);
        EXPECT_EQ(Player->Actor, PC);
        EXPECT_EQ(PC->ShowFlags, Case.WantFlags);
        EXPECT_EQ(PC->RenderMode, Case.WantMode);
        EXPECT_TRUE(LevelEventsWith("Init").empty());
    }
}

TEST(GameInfoSetController, ANullArgumentChangesNothing)
{
    FGameInfoFixture F;
    AKvGameInfo* Game = F.Spawn<AKvGameInfo>();
    APlayerController* PC = F.Spawn<APlayerController>();
    UPlayer* Player = (UPlayer*)UObject::StaticConstructObject(UGameInfoTestPlayer::StaticClass(), F.Package);
    // Each argument is null in turn. The two rounds can share one controller and one player
    // because neither round may change them.
    for (FScriptAssembler Code : {Objects({PC, nullptr}), Objects({nullptr, Player})})
    {
        INT Result = -1;
        F.Run(Game, &AKvGameInfo::execSetController, Code, &Result);
        // The native leaves the result untouched as well, so the starting -1 remains.
        EXPECT_EQ(Result, -1);
        EXPECT_EQ(PC->Player, nullptr);
        EXPECT_EQ(Player->Actor, nullptr);
        EXPECT_EQ(PC->ShowFlags, 0u);
        EXPECT_EQ(PC->RenderMode, 0);
    }
}

TEST(GameInfoNatives, SystemUserNameIsUser)
{
    // A struct with a single string property stands for the caller's local variables; linking it
    // assigns the offset used below.
    UStruct* Locals = MakeStruct("UserNameLocals");
    UStrProperty* Name = AddProp<UStrProperty>(Locals, "Name");
    LinkStruct(Locals);
    FGameInfoFixture F;
    AKvGameInfo* Game = F.Spawn<AKvGameInfo>();
    alignas(16) BYTE Frame[64] = {};
    // Built in place within the frame, with a text other than the expected one, so that the native
    // is seen to overwrite it. The name comes back through this argument, which is why no result
    // buffer is passed.
    FString* Local = new (Frame + Name->Offset) FString("Someone");
    FScriptAssembler Code;
    Code.Local(Name);
    F.Run(Game, &AKvGameInfo::execGetSystemUserName, Code, nullptr, Frame);
    EXPECT_STREQ(**Local, "User");
    // An object made by placement new is not destroyed with its buffer, so its string memory has
    // to be released by hand.
    Local->~FString();
}

namespace
{
class FRecordingLobby : public CLobbyUIFlowManager
{
public:
    std::vector<int> Calls;
    FRecordingLobby() : CLobbyUIFlowManager(nullptr, nullptr, nullptr, nullptr) {}
    void EnableLaunchButton(int bEnable) override { Calls.push_back(bEnable); }
};

// Records the map index instead of switching maps, so the native can be checked without a running
// campaign.
class UGameInfoTestManager : public UKvGameManager
{
    DECLARE_ENGINE_CLASS(UGameInfoTestManager, UKvGameManager, 0, LevelTest)
public:
    std::vector<INT> Switches;
    UGameInfoTestManager() {}
    void ServerSwitchToNextMap(INT Index) override { Switches.push_back(Index); }
};
} // namespace

IMPLEMENT_CLASS(UGameInfoTestManager)

TEST(MultiPlayerGameInfoNatives, ReachTheManagerAndTheLobbyWhenThere)
{
    FGameInfoFixture F;
    AKvMultiPlayerGameInfo* Game = F.Spawn<AKvMultiPlayerGameInfo>();
    // Run takes the code by value, so the tokens it appends do not pile up here and each piece can
    // be used twice.
    FScriptAssembler Three, True;
    Three.IntConst(3);
    True.Token(EX_True);
    // Neither there: nothing happens.
    ASSERT_EQ(GGameManager, nullptr);
    // Both globals must start null, or the two calls below would reach something left by another
    // test.
    ASSERT_EQ(g_pLobbyUIFlowManager, nullptr);
    F.Run(Game, &AKvMultiPlayerGameInfo::execServerSwitchToNextMap, Three, nullptr);
    F.Run(Game, &AKvMultiPlayerGameInfo::execEnableLobbyLaunchGame, True, nullptr);

    UGameInfoTestManager* Manager =
        ConstructObject<UGameInfoTestManager>(UGameInfoTestManager::StaticClass(), F.Package);
    FRecordingLobby Lobby;
    GGameManager = Manager;
    g_pLobbyUIFlowManager = &Lobby;
    F.Run(Game, &AKvMultiPlayerGameInfo::execServerSwitchToNextMap, Three, nullptr);
    F.Run(Game, &AKvMultiPlayerGameInfo::execEnableLobbyLaunchGame, True, nullptr);
    // Reset before the checks, since Lobby is a local and the global must not outlive it.
    GGameManager = nullptr;
    g_pLobbyUIFlowManager = nullptr;
    // One entry each: the calls made while the globals were null have left no trace.
    EXPECT_EQ(Manager->Switches, std::vector<INT>{3});
    EXPECT_EQ(Lobby.Calls, std::vector<int>{1});
}

namespace
{
// Keeps the map-check entries.
class FMapCheckEntries : public FWarnLines
{
public:
    FFeedbackContext* Old;
    std::vector<std::string> Entries;
    // The old GWarn is saved in the initializer before the body replaces it; the destructor puts
    // it back.
    FMapCheckEntries() : Old(GWarn) { GWarn = this; }
    ~FMapCheckEntries() override { GWarn = Old; }
    void MapCheck_Add(int Kind, void* Object, const char* Text) override
    {
        // An entry reads kind, object name, text, so a warning attached to the wrong object fails
        // the comparison.
        Entries.push_back(std::to_string(Kind) + " " + ((UObject*)Object)->GetName() + " " + Text);
    }
};
} // namespace

TEST(ZoneMapCheck, WarnsOfAZoneOnNoPlanningFloor)
{
    FGameInfoFixture F;
    for (UClass* Class : {AKvAbstractExtractionZone::StaticClass(), AKvAbstractInsertionZone::StaticClass()})
    {
        SCOPED_TRACE(Class->GetName());
        // The class argument decides what is spawned, which lets one body serve both zone classes
        // through AActor.
        AActor* Zone = F.Spawn<AActor>(FVector(0, 0, 0), nullptr, Class);
        ASSERT_NE(Zone, nullptr);
        FMapCheckEntries Checks;
        Zone->m_iPlanningFloor = 0;
        Zone->CheckForErrors();
        EXPECT_TRUE(Checks.Entries.empty());
        // Floor 0 is valid and gives no entry; -1 gives exactly one, of kind 1.
        Zone->m_iPlanningFloor = -1;
        Zone->CheckForErrors();
        EXPECT_EQ(Checks.Entries, std::vector<std::string>{std::string("1 ") + Zone->GetName() + " Planning floor is -1"});
    }
}

// The asked tag is compared with both stored tags, and NAME_None counts as an ordinary value:
// asking for it matches when either tag is unset, and fails when both are set, as in the last
// case.
TEST(WaitForEventObjective, MatchesEitherTag)
{
    FGameInfoFixture F;
    UKvMObjWaitForEvent* Objective =
        ConstructObject<UKvMObjWaitForEvent>(UKvMObjWaitForEvent::StaticClass(), F.Package);
    const FName Door("DoorBlown"), Alarm("AlarmOff"), Other("Other");
    const struct
    {
        FName Event, Alt, Asked;
        bool bMatch;
    } Cases[] = {
        {Door, Alarm, Door, true},         {Door, Alarm, Alarm, true},          {Door, Alarm, Other, false},
        {Door, NAME_None, NAME_None, true}, {NAME_None, Alarm, NAME_None, true}, {Door, Alarm, NAME_None, false},
    };
    for (const auto& Case : Cases)
    {
        Objective->m_EventTag = Case.Event;
        Objective->m_AltEventTag = Case.Alt;
        EXPECT_EQ(!!Objective->CheckForTag(Case.Asked), Case.bMatch) << *Case.Asked;
    }
}
