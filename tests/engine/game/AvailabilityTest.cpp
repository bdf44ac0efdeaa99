// Mission availability: actors the game type leaves out are withdrawn from a
// loaded level; the engine's map number; the game engine's mouse handlers.
#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "GameTestSupport.h"
#include "core/XnPackage.h"
#include "script/XnNative.h"
#include "tests/fixtures/ScriptAssembler.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"
#include "physics/XnPawn.h"

namespace
{
using AvailabilityTest = GameEngineTest;

// Game type 1 reads the first exclusion byte.
constexpr BYTE GameType = 1;

// Callers assert that the result is not null before they use it: FAvailabilityLevel::Add takes a
// null class to mean ALevelTestActor, so a failed load would otherwise spawn plain actors and test
// another path.
UClass* InteractiveClass()
{
    return UObject::StaticLoadClass(AActor::StaticClass(), nullptr, "KvEngine.KvInteractiveObject", nullptr, 0,
                                    nullptr);
}

// The fixture's level with a recording audio subsystem, actors spawned by
// name and left out of game type 1 on demand. The first spawn also places
// the level's default physics volume (available) in the list.
struct FAvailabilityLevel : FLevelFixture
{
    UNullEngine* AudioEngine;
    URecordingAudio* Audio;

    // The pass reaches the sound system through Level->Engine, so the recording audio has to hang
    // there for its "NoteDestroy" calls to land in Audio->Calls.
    FAvailabilityLevel()
    {
        AudioEngine = ConstructObject<UNullEngine>(UNullEngine::StaticClass());
        Audio = ConstructObject<URecordingAudio>(URecordingAudio::StaticClass());
        AudioEngine->Audio = Audio;
        Level->Engine = AudioEngine;
    }
    // A null Class spawns an ALevelTestActor. bUnavailable fills exclusion byte 0, the one game
    // type 1 reads. Collision is switched on here so that ExpectWithdrawn can tell that the pass
    // switched it off.
    AActor* Add(const char* Name, UClass* Class, UBOOL bUnavailable, UBOOL bStatic = 0)
    {
        AActor* Actor = Level->SpawnActor(Class ? Class : ALevelTestActor::StaticClass(), FName(Name));
        Actor->GameTypeExclusion[0] = bUnavailable ? 1 : 0;
        Actor->bStatic = bStatic;
        Actor->bKeepInActorList = 1;
        Actor->SetCollision(1, 1, 1);
        return Actor;
    }
    // A copy, null slots included, so a list taken before the pass is unaffected by later removals
    // and can be compared with the one after it.
    std::vector<AActor*> List() const { return std::vector<AActor*>(Level->Actors.begin(), Level->Actors.end()); }

    std::string Names() const
    {
        std::string Text;
        for (AActor* Actor : Level->Actors)
            Text += std::string(Actor ? Actor->GetName() : "null") + " ";
        return Text;
    }
    // Each group's indices name exactly the live dynamic actors filed in it.
    void ExpectGroupsMatchTheList() const
    {
        // Indices already seen in some group. insert().second is false for a repeat, which catches
        // an actor filed twice, whether in one group or in two.
        std::set<INT> Filed;
        for (INT Group = 0; Group < 3; Group++)
            for (INT Index : Level->TickGroups[Group].GroupActors)
            {
                // The range and null checks are ASSERTs because the line after them dereferences
                // the slot. An ASSERT returns from this function alone; the calling test carries
                // on with the failure recorded.
                ASSERT_TRUE(Index >= Level->iFirstDynamicActor && Index < Level->Actors.Num()) << Index;
                ASSERT_NE(Level->Actors(Index), nullptr) << Index;
                EXPECT_EQ(Level->Actors(Index)->TickGroupIndex, Group) << Index;
                EXPECT_TRUE(Filed.insert(Index).second) << Index;
            }
        // The other direction: a dynamic actor missing from all three groups would pass the loop
        // above, so the list is walked too. Null slots need no entry.
        for (INT i = Level->iFirstDynamicActor; i < Level->Actors.Num(); i++)
            if (Level->Actors(i))
            {
                EXPECT_TRUE(Filed.count(i)) << Level->Actors(i)->GetName();
            }
    }
};

// Keeps the order of the survivors, so comparing against it also catches a reordering. For
// example, {A, B, C} without {B} gives {A, C}.
std::vector<AActor*> Without(const std::vector<AActor*>& List, std::initializer_list<AActor*> Gone)
{
    std::vector<AActor*> Rest;
    for (AActor* Actor : List)
        if (std::find(Gone.begin(), Gone.end(), Actor) == Gone.end())
            Rest.push_back(Actor);
    return Rest;
}

// Withdrawn means hidden under both flags and out of collision. It says nothing of deletion, which
// the callers check through bDeleteMe, because some paths keep the object and others destroy it.
void ExpectWithdrawn(AActor* Actor)
{
    EXPECT_TRUE(Actor->bHidden && Actor->bHiddenUnavailable) << Actor->GetName();
    EXPECT_FALSE(Actor->bCollideActors || Actor->bBlockActors || Actor->bBlockPlayers) << Actor->GetName();
}

// Builds the record expected from the audio in the order given: Notes({"Kept"}) is {"NoteDestroy
// Kept"}. Comparing whole vectors makes the order of the calls part of the check.
std::vector<std::string> Notes(const std::vector<const char*>& Names)
{
    std::vector<std::string> Calls;
    for (const char* Name : Names)
        Calls.push_back(std::string("NoteDestroy ") + Name);
    return Calls;
}
} // namespace

TEST_F(AvailabilityTest, GameTypeZeroLeavesTheLevelAsItIsAndTheLevelInfoIsNeverTouched)
{
    FAvailabilityLevel F;
    UClass* Interactive = InteractiveClass();
    ASSERT_NE(Interactive, nullptr);
    F.Add("Door", Interactive, 1);
    F.Add("Crate", nullptr, 1);
    // The level info is marked as excluded as well, so the second pass shows that slot 0 is passed
    // over whatever its exclusion byte says.
    F.Info->GameTypeExclusion[0] = 1;
    const std::vector<AActor*> Before = F.List();

    // Both actors have their exclusion byte set, so an unchanged list and a silent audio come from
    // the game type being 0 and not from a lack of candidates.
    AGameInfo::ProcessKvAvailabilty(F.Level, 0);
    EXPECT_EQ(F.List(), Before);
    EXPECT_TRUE(F.Audio->Calls.empty());

    // Game type 1 withdraws both, never the level info in slot 0.
    AGameInfo::ProcessKvAvailabilty(F.Level, GameType);
    EXPECT_EQ(F.Level->Actors(0), F.Info);
    EXPECT_FALSE(F.Info->bHidden || F.Info->bDeleteMe);
    // Back in the list, so the fixture frees it with the level.
    F.Level->Actors.AddItem(Before[1]);
}

TEST_F(AvailabilityTest, InteractiveObjectsLeaveTheListAndTheTickGroupsFollow)
{
    FAvailabilityLevel F;
    UClass* Interactive = InteractiveClass();
    ASSERT_NE(Interactive, nullptr);
    F.Add("Brush", nullptr, 0, 1);
    AActor* Wall = F.Add("Wall", nullptr, 0, 1);
    AActor* Sign = F.Add("Sign", Interactive, 1, 1);
    F.Add("Lamp", nullptr, 0, 1);
    AActor* Door = F.Add("Door", Interactive, 1);
    AActor* Hatch = F.Add("Hatch", Interactive, 1);
    AActor* Guard = F.Add("Guard", nullptr, 0);
    AActor* Gun = F.Add("Gun", nullptr, 0);
    Gun->SetOwner(Guard);
    AActor* Radio = F.Add("Radio", Interactive, 0);
    AActor* AI = F.Add("AI", ALevelTestAI::StaticClass(), 0);
    // Every actor stays listed (the fixture frees the listed ones).
    for (AActor* Actor : F.Level->Actors)
        if (Actor)
            Actor->bKeepInActorList = 1;
    // Ordering puts the static actors first and sets iFirstDynamicActor. It has to come before the
    // slots below are read, since it moves actors around.
    F.Level->OrderActorList();
    const std::vector<AActor*> Before = F.List();
    const INT FirstDynamic = F.Level->iFirstDynamicActor;
    // Slots are taken before the pass, as Door cannot be found in the list afterwards. The
    // assertions pin the layout: Sign lies in the static part, and Door and Hatch are neighbours,
    // so a walk that stepped on after removing Door would miss Hatch.
    const INT DoorSlot = F.Level->Actors.FindItem(Door);
    ASSERT_EQ(F.Level->Actors.FindItem(Sign), F.Level->Actors.FindItem(Wall) + 1);
    ASSERT_LT(F.Level->Actors.FindItem(Sign), FirstDynamic);
    ASSERT_EQ(F.Level->Actors.FindItem(Hatch), DoorSlot + 1);
    ASSERT_GE(DoorSlot, FirstDynamic);

    AGameInfo::ProcessKvAvailabilty(F.Level, GameType);
    EXPECT_EQ(F.List(), Without(Before, {Sign, Door, Hatch})) << F.Names();
    // The static Sign left too: Door's old slot, one lower, holds Guard.
    EXPECT_EQ(F.Level->Actors(DoorSlot - 1), Guard);
    // Of the three actors that leave, Sign alone lay below the boundary, so it drops by one and
    // not by three. Without that, the first dynamic actor would count as static.
    EXPECT_EQ(F.Level->iFirstDynamicActor, FirstDynamic - 1);
    F.ExpectGroupsMatchTheList();
    // The level holds one controller, AI. The sum leaves open which of the two groups it was filed
    // in, but a count lost or doubled while the groups are rebuilt would show.
    EXPECT_EQ(F.Level->TickGroups[0].ControllerCount + F.Level->TickGroups[1].ControllerCount, 1);
    EXPECT_NE(F.Level->Actors.FindItem(AI), INDEX_NONE);
    for (AActor* Gone : {Sign, Door, Hatch})
    {
        ExpectWithdrawn(Gone);
        EXPECT_FALSE(Gone->bDeleteMe);
        F.Level->Actors.AddItem(Gone);
    }
    EXPECT_FALSE(Radio->bHidden);
    // The notes come in list order: the static Sign first, then Door and Hatch. Radio is
    // interactive too but available, so it is not noted.
    EXPECT_EQ(F.Audio->Calls, Notes({"Sign", "Door", "Hatch"}));
}

TEST_F(AvailabilityTest, PermanentActorsHideOthersAreDestroyedControllersFirst)
{
    FAvailabilityLevel F;
    ASSERT_NE(InteractiveClass(), nullptr);
    AActor* Kept = F.Add("Kept", nullptr, 1);
    // bNoDelete alone means hide and keep. Doomed below carries bNoDelete together with
    // bDestroyWhenUnavailable, and the second flag wins: it is destroyed.
    Kept->bNoDelete = 1;
    AActor* Doomed = F.Add("Doomed", nullptr, 1);
    Doomed->bNoDelete = Doomed->bDestroyWhenUnavailable = 1;
    AActor* Statue = F.Add("Statue", nullptr, 1);
    Statue->bStatic = 1;
    APawn* Terrorist = (APawn*)F.Add("Terrorist", ALevelTestPawn::StaticClass(), 1);
    Terrorist->PawnType = 3;
    // Brain's own exclusion byte is 0. It goes because it controls Terrorist, which is excluded.
    AController* Brain = (AController*)F.Add("Brain", ALevelTestAI::StaticClass(), 0);
    Terrorist->Controller = Brain;
    AActor* Last = F.Add("Last", nullptr, 1);
    // Spawning may log events as well; clearing here leaves the ones the pass causes.
    GLevelEvents.clear();

    AGameInfo::ProcessKvAvailabilty(F.Level, GameType);
    // Slot 1, right behind the level info: unlike an interactive object, a permanent actor keeps
    // its place in the list while hidden.
    EXPECT_EQ(F.Level->Actors.FindItem(Kept), 1);
    ExpectWithdrawn(Kept);
    EXPECT_FALSE(Kept->bDeleteMe);
    for (AActor* Gone : {Doomed, Statue, (AActor*)Terrorist, (AActor*)Brain, Last})
    {
        EXPECT_TRUE(Gone->bDeleteMe) << Gone->GetName();
        // Doomed had bNoDelete set and Statue bStatic. Both flags must be down on a destroyed
        // actor, since the level refuses to destroy one that is permanent.
        EXPECT_FALSE(Gone->bStatic || Gone->bNoDelete) << Gone->GetName();
    }
    // Brain was spawned after Terrorist yet is destroyed before it. Last shows that the walk went
    // on after two actors had gone in one step.
    EXPECT_EQ(EventsWith(".Destroyed"),
              (std::vector<std::string>{"Doomed.Destroyed", "Statue.Destroyed", "Brain.Destroyed",
                                        "Terrorist.Destroyed", "Last.Destroyed"}));
    // Kept is only noted; the others through their destruction.
    EXPECT_EQ(F.Audio->Calls, Notes({"Kept", "Doomed", "Statue", "Brain", "Terrorist", "Last"}));
}

TEST_F(AvailabilityTest, ARefusedDestructionLeavesTheActorAndThePassGoesOn)
{
    FAvailabilityLevel F;
    ASSERT_NE(InteractiveClass(), nullptr);
    ALevelTestPawn* Terrorist = F.Spawn<ALevelTestPawn>();
    Terrorist->GameTypeExclusion[0] = 1;
    Terrorist->PawnType = 3;
    ALevelTestAI* Brain = F.Spawn<ALevelTestAI>();
    Terrorist->Controller = Brain;
    AActor* Last = F.Add("Last", nullptr, 1);
    // The controller's handler makes its pawn permanent again: the level
    // refuses to destroy it.
    GEventHook = [&](UObject* Receiver, const std::string& Event) {
        // Brain's Destroyed event comes before its pawn's own destruction, so the flag is raised
        // after the pass has chosen the pawn and before the level is asked to destroy it.
        if (Receiver == Brain && Event == "Destroyed")
            Terrorist->bNoDelete = 1;
    };
    AGameInfo::ProcessKvAvailabilty(F.Level, GameType);
    // The pawn survives in the list although its controller is already gone. Last, spawned later,
    // is still destroyed, so one refusal does not end the pass.
    EXPECT_FALSE(Terrorist->bDeleteMe);
    EXPECT_NE(F.Level->Actors.FindItem(Terrorist), INDEX_NONE);
    EXPECT_TRUE(Brain->bDeleteMe);
    EXPECT_TRUE(Last->bDeleteMe);
}

// The package's loader is let go and its file set aside while it runs (its
// classes' records stay).
TEST_F(AvailabilityTest, WithoutThePackageEveryUnavailableActorLeavesTheList)
{
    UObject::ResetLoaders(FindObject<UPackage>(nullptr, "KvEngine"), 0, 1);
    // Move takes the destination first: KvEngine.u is renamed to KvEngine.hidden. The loader has
    // to be reset beforehand, because it would keep the file in use.
    ASSERT_TRUE(GFileManager->Move("KvEngine.hidden", "KvEngine.u", 1, 0, 0));
    FAvailabilityLevel F;
    AActor* Kept = F.Add("Kept", nullptr, 1);
    Kept->bNoDelete = 1;
    AActor* Plain = F.Add("Plain", nullptr, 1);
    AActor* Stays = F.Add("Stays", nullptr, 0);
    const std::vector<AActor*> Before = F.List();
    AGameInfo::ProcessKvAvailabilty(F.Level, GameType);
    // The file goes back before the results are checked, as other tests of this fixture load the
    // interactive class from it.
    EXPECT_TRUE(GFileManager->Move("KvEngine.u", "KvEngine.hidden", 1, 0, 0));
    // With the package present, Kept would stay listed and Plain would be destroyed. Without it,
    // both are withdrawn from the list and neither is deleted.
    EXPECT_EQ(F.List(), Without(Before, {Kept, Plain})) << F.Names();
    EXPECT_NE(F.Level->Actors.FindItem(Stays), INDEX_NONE);
    for (AActor* Gone : {Kept, Plain})
    {
        ExpectWithdrawn(Gone);
        EXPECT_FALSE(Gone->bDeleteMe);
        F.Level->Actors.AddItem(Gone);
    }
}

TEST_F(AvailabilityTest, TheMapNumberLivesOnTheEngine)
{
    // The natives work on the global engine, so the test's engine takes its place for the duration
    // and the old one is put back at the end.
    UEngine* Saved = g_pEngine;
    g_pEngine = Engine;
    // Calls a script native directly by number. Args is taken by value, so adding the closing
    // tokens does not alter the caller's copy. Result starts at -1, which would show if a native
    // that should return a number wrote none.
    auto Call = [](AGameInfo* Game, INT Number, FScriptAssembler Args) {
        Args.EndParms().Token(EX_Nothing);
        FFrame Stack(Game);
        Stack.Code = Args.Code.data();
        INT Result = -1;
        GNatives[Number](Game, Stack, &Result);
        // The native must read its arguments and the end-of-parameters token, and no more. That
        // leaves Code on the final EX_Nothing, the last byte of the buffer.
        EXPECT_EQ(Stack.Code, Args.Code.data() + Args.Code.size() - 1);
        return Result;
    };
    FScriptAssembler Seven;
    Seven.IntConst(7);
    {
        // A game info of a level the engine does not play.
        FLevelFixture Other;
        // This game info belongs to a level that Engine does not hold, so the 7 found on Engine
        // shows that the number is not stored with the level.
        AGameInfo* Game = Other.Spawn<AGameInfo>();
        Call(Game, 1281, Seven);
        EXPECT_EQ(Engine->CurrentMapNum, 7);
        EXPECT_EQ(Call(Game, 1280, FScriptAssembler()), 7);
    }
    // A load of another map keeps it; its game info reads the engine's.
    ULevel* Level = LoadOrFail("BaseMap");
    ASSERT_NE(Level, nullptr);
    ASSERT_NE(Level->GetLevelInfo()->Game, nullptr);
    EXPECT_EQ(Call(Level->GetLevelInfo()->Game, 1280, FScriptAssembler()), 7);
    g_pEngine = Saved;
}

namespace
{
// A windowed viewport that records its capture calls.
class UWindowedViewport : public UNullViewport
{
    DECLARE_ENGINE_CLASS(UWindowedViewport, UNullViewport, 0, LevelTest)
public:
    std::vector<std::string> Captures;
    UBOOL bFullscreen = 0;
    UWindowedViewport() {}
    UBOOL IsFullscreen() override { return bFullscreen; }
    void SetMouseCapture(UBOOL Capture, UBOOL Clip, UBOOL FocusOnly) override
    {
        // Joins the three flags as digits in the order capture, clip, focus only: "111" sets all
        // three and "000" releases them.
        Captures.push_back(std::to_string(Capture) + std::to_string(Clip) + std::to_string(FocusOnly));
    }
};
IMPLEMENT_CLASS(UWindowedViewport)
} // namespace

TEST_F(AvailabilityTest, TheMouseCapturesOnlyTheOneWindowedViewportOfARunningLevel)
{
    FLevelFixture F;
    UNullClient* Client = NewBareObject<UNullClient>("MouseClient");
    UWindowedViewport* Viewport = NewBareObject<UWindowedViewport>("Windowed");
    UWindowedViewport* Second = NewBareObject<UWindowedViewport>("Second");
    Engine->Client = Client;
    Engine->GLevel = F.Level;

    Engine->MousePosition(Viewport, 0, 12.5f, 40.0f);
    EXPECT_EQ(Viewport->MouseX, 12.5f);
    EXPECT_EQ(Viewport->MouseY, 40.0f);
    // A null viewport has to be accepted; getting past this call is the check.
    Engine->MousePosition(nullptr, 0, 1.0f, 1.0f);

    struct FCase
    {
        const char* What;
        // Runs after the shared reset in the loop, so each case states just its difference from
        // one windowed viewport in a running level.
        std::function<void()> Set;
        // A bit mask: 8 starts a drag, 16 ends one, and 24 is both at once.
        DWORD Buttons;
        UBOOL CaptureMouse;
        std::vector<std::string> Captures;
    };
    const FCase Cases[] = {
        {"drag", [] {}, 8, 0, {"111"}},
        {"two viewports", [&] { Client->Viewports.AddItem(Second); }, 8, 0, {}},
        {"paused", [&] { F.Info->Pauser = F.Info; }, 8, 0, {}},
        {"console viewport", [&] { Viewport->bFullscreen = 1; }, 8, 0, {}},
        {"no console flag", [&] { Viewport->bNoConsole = 1; }, 8, 0, {}},
        {"no level", [&] { Engine->GLevel = nullptr; }, 8, 0, {}},
        {"drag ends", [] {}, 16, 0, {"000"}},
        {"drag ends, capture kept", [] {}, 16, 1, {}},
        // A refused drag start falls through to its end.
        {"both, refused start", [&] { Viewport->bFullscreen = 1; }, 24, 0, {"000"}},
    };
    for (const FCase& Case : Cases)
    {
        // Everything a case may change is put back first, so the order of the cases does not
        // matter and a pause or full screen set by one cannot leak into the next.
        Client->Viewports.Empty();
        Client->Viewports.AddItem(Viewport);
        Client->CaptureMouse = Case.CaptureMouse;
        Viewport->Captures.clear();
        Viewport->bFullscreen = 0;
        Viewport->bNoConsole = 0;
        F.Info->Pauser = nullptr;
        Engine->GLevel = F.Level;
        Case.Set();
        Engine->MouseDelta(Viewport, Case.Buttons, 3.0f, 4.0f);
        EXPECT_EQ(Viewport->Captures, Case.Captures) << Case.What;
    }

    // Clicks and the wheel change nothing.
    Viewport->Captures.clear();
    Engine->Click(Viewport, 1, 5.0f, 6.0f);
    Engine->UnClick(Viewport, 1, 5, 6);
    Engine->MouseWheel(Viewport, 0, 120);
    EXPECT_TRUE(Viewport->Captures.empty());
    // Still the position given to MousePosition; the click at 5, 6 did not overwrite it.
    EXPECT_EQ(Viewport->MouseX, 12.5f);
    // F and its level end with this function while Engine lives on into TearDown, so Engine must
    // not keep pointers to them.
    Engine->Client = nullptr;
    Engine->GLevel = nullptr;
}
