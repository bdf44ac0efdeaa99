// The interaction master's routing, its console commands and natives, and
// the interactions' screen conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "script/XnNative.h"
#include "tests/fixtures/EventStandIns.h"
#include "tests/fixtures/ScriptAssembler.h"
#include "tests/fixtures/ViewportFixture.h"
#include "world/XnEngineClasses.h"
#include "world/XnEngineNatives.h"
#include "world/XnLevel.h"

// A viewport that answers every console command and keeps what it ran.
class UExecViewport : public UNullViewport
{
    DECLARE_CLASS(UExecViewport, UNullViewport, 0, Engine)
public:
    // Each entry pairs the command's text with the address of the output device it came with, so a
    // test can tell which viewport ran a command from which one was to receive its answer.
    std::vector<std::pair<std::string, FOutputDevice*>> Commands;
    UExecViewport() {}
    UBOOL Exec(const char* Cmd, FOutputDevice& Ar) override
    {
        Commands.push_back({Cmd, &Ar});
        // Answering 1 marks each command as handled, so a false result in the console tests has to
        // come from the interaction or the master.
        return 1;
    }
};
IMPLEMENT_CLASS(UExecViewport)

// The master whose script events these tests supply.
class URoutingMaster : public UInteractionMaster
{
    DECLARE_CLASS(URoutingMaster, UInteractionMaster, 0, Engine)
public:
    URoutingMaster() {}
};
IMPLEMENT_CLASS(URoutingMaster)

namespace
{
// What the routing events saw, one line per offer: "event:names key".
std::vector<std::string> GOffers;
// The interaction whose presence in an offered list consumes a key event.
UInteraction* GConsumer = nullptr;
// A key the global list writes back without consuming (0: none).
BYTE GRewriteKey = 0;
// Interactions the next offer removes from the master's globals.
UInteractionMaster* GMutateMaster = nullptr;

// Joins the names in list order, so [A, B] gives "A,B" and an empty list gives "". Each entry is
// dereferenced, so a list with an emptied entry must not come through here.
std::string Names(const TArray<UInteraction*>& List)
{
    std::string Out;
    for (INT i = 0; i < List.Num(); i++)
        Out += (i ? "," : "") + std::string(List(i)->GetName());
    return Out;
}

UBOOL Holds(const TArray<UInteraction*>& List, UInteraction* Item)
{
    // A null item counts as not held. Without that check an unset GConsumer could match an emptied
    // entry and consume the event.
    return Item && List.FindItem(Item) != INDEX_NONE;
}

// Laid over the parameter block of PlayerCalcView, so the order and types of the fields must agree
// with what the caller fills in. SetUpTestSuite registers its size along with the handler.
struct FCalcViewParms
{
    AActor* ViewActor;
    FVector CameraLocation;
    FRotator CameraRotation;
};

void KeyEvent(UObject*, FFrame& Stack, void*)
{
    // P refers to the caller's own parameter block. Writing Key or ReturnValue through it is how
    // the handler answers the master; a copy would lose both.
    FKeyEventParms& P = EventParms<FKeyEventParms>(Stack);
    // Logged before any rewrite, so the line shows the key as it was offered.
    GOffers.push_back("KeyEvent:" + Names(P.Interactions) + " " + std::to_string(P.Key));
    // The offer just logged is the first one when the log holds one line. That makes the rewrite
    // hit the global list only, and only if the test cleared GOffers before the call.
    if (GRewriteKey && GOffers.size() == 1)
        P.Key = GRewriteKey;
    P.ReturnValue = Holds(P.Interactions, GConsumer);
}
void KeyType(UObject*, FFrame& Stack, void*)
{
    FKeyTypeParms& P = EventParms<FKeyTypeParms>(Stack);
    GOffers.push_back("KeyType:" + Names(P.Interactions));
    // The same consuming rule as for key events, but the key is not logged, so typed-key lines
    // hold names only.
    P.ReturnValue = Holds(P.Interactions, GConsumer);
}
void Message(UObject*, FFrame& Stack, void*)
{
    FMessageParms& P = EventParms<FMessageParms>(Stack);
    // The cast to INT keeps the line short: a life of 3.0 is logged as "3", where the float itself
    // would give "3.000000".
    GOffers.push_back("Message:" + Names(P.Interactions) + " " + *P.Msg + " " + std::to_string((INT)P.MsgLife));
}
// The delta of the latest tick offer.
FLOAT GTickDelta = 0.0f;

void Tick(UObject*, FFrame& Stack, void*)
{
    FTickParms& P = EventParms<FTickParms>(Stack);
    // The names are logged before the master's list is emptied below, so the line shows what was
    // offered even when the offer changes the list.
    GOffers.push_back("Tick:" + Names(P.Interactions));
    GTickDelta = P.DeltaTime;
    // Script dropping an interaction mid-offer leaves the snapshot alone.
    if (GMutateMaster)
        GMutateMaster->GlobalInteractions.Empty();
}
void PreRender(UObject*, FFrame& Stack, void*)
{
    GOffers.push_back("PreRender:" + Names(EventParms<FRenderParms>(Stack).Interactions));
}
void PostRender(UObject*, FFrame& Stack, void*)
{
    GOffers.push_back("PostRender:" + Names(EventParms<FRenderParms>(Stack).Interactions));
}
void CalcView(UObject*, FFrame& Stack, void*)
{
    // The player's script view: the camera 100 units further back.
    FCalcViewParms& P = EventParms<FCalcViewParms>(Stack);
    // The location is shifted, not set, so it has to be filled in before the event runs. A player
    // at X 100 gets a camera at X 0, which the screen conversion test builds on.
    P.CameraLocation.X -= 100.0f;
}

class InteractionTest : public ::testing::Test
{
protected:
    UNullClient* Client = nullptr;
    UExecViewport* Viewports[2] = {};
    UInteractionMaster* Master = nullptr;
    // GWarn points at this member while a test runs, so TearDown has to restore the old device
    // before the fixture is destroyed.
    FWarnLines Warnings;
    FFeedbackContext* SavedWarn = nullptr;
    UBOOL SavedScriptable = 0;

    static void SetUpTestSuite()
    {
        static bool Done = false;
        if (Done)
            return;
        Done = true;
        EnsureInputClasses();
        InstallEngineNativeLookups();
        UClass* MasterClass = URoutingMaster::StaticClass();
        // The size given with each event is that of the struct its handler reads through
        // EventParms, so the two must be changed together.
        AddEventStandIn(MasterClass, "Process_KeyEvent", sizeof(FKeyEventParms), &KeyEvent);
        AddEventStandIn(MasterClass, "Process_KeyType", sizeof(FKeyTypeParms), &KeyType);
        AddEventStandIn(MasterClass, "Process_Message", sizeof(FMessageParms), &Message);
        AddEventStandIn(MasterClass, "Process_Tick", sizeof(FTickParms), &Tick);
        AddEventStandIn(MasterClass, "Process_PreRender", sizeof(FRenderParms), &PreRender);
        AddEventStandIn(MasterClass, "Process_PostRender", sizeof(FRenderParms), &PostRender);
        AddEventStandIn(APlayerController::StaticClass(), "PlayerCalcView", sizeof(FCalcViewParms), &CalcView);
    }

    void SetUp() override
    {
        // These are namespace globals that outlive a test. Without the reset, one test's consumer,
        // rewritten key or list change would carry over into the next.
        GOffers.clear();
        GConsumer = nullptr;
        GRewriteKey = 0;
        GMutateMaster = nullptr;
        SavedWarn = GWarn;
        GWarn = &Warnings;
        SavedScriptable = GIsScriptable;
        GIsScriptable = 1;
        Client = ConstructObject<UNullClient>(UNullClient::StaticClass());
        Master = ConstructObject<URoutingMaster>(URoutingMaster::StaticClass());
        // Master and client point at each other: the master finds the viewports through its
        // client, and code that holds the client finds the master.
        Master->Client = Client;
        Client->InteractionMaster = Master;
        // Each joins the client's list.
        for (UExecViewport*& Viewport : Viewports)
            Viewport = ConstructObject<UExecViewport>(UExecViewport::StaticClass(), Client);
    }
    void TearDown() override
    {
        GWarn = SavedWarn;
        GIsScriptable = SavedScriptable;
    }

    template <class T>
    static T* NewTestObject(const char* Name = nullptr)
    {
        return ConstructObject<T>(T::StaticClass(), (UObject*)UObject::GetTransientPackage(),
                                  Name ? FName(Name) : NAME_None);
    }

    UInteraction* NewInteraction(const char* Name, UViewport* Owner = nullptr)
    {
        // The name matters because the routing log is made of names. The owner picks the list:
        // none means the master's globals, otherwise that viewport's locals. Entries are appended,
        // so the order of creation is the order in the list.
        UInteraction* I = NewTestObject<UInteraction>(Name);
        I->Master = Master;
        I->ViewportOwner = Owner;
        (Owner ? Owner->LocalInteractions : (TArray<UInteraction*>&)Master->GlobalInteractions).AddItem(I);
        return I;
    }

    // Runs a native of the master or an interaction on assembled arguments.
    void RunNative(UObject* Context, void (*Call)(UObject*, FFrame&, void*), const FScriptAssembler& Args,
                   void* Result = nullptr)
    {
        // A copy, so the caller's Args stay without the end bytes and can be run again, as the
        // travel test does.
        std::vector<BYTE> Code = Args.Code;
        Code.push_back(EX_EndFunctionParms);
        Code.push_back(0); // the byte a native looks at behind its end

        FFrame Stack(Context);
        // Taken after both bytes are appended, because a growing vector may move its storage and
        // leave this pointer dangling. Code must also outlive the call.
        Stack.Code = Code.data();
        // Takes the result when the test does not ask for one, so the native still has somewhere
        // to write.
        alignas(16) BYTE Scratch[64] = {};
        Call(Context, Stack, Result ? Result : Scratch);
    }
};

// Turns a member native into the plain function pointer RunNative takes; the member is a template
// argument, so nothing has to be stored. The cast is unchecked, so Context must really be a T.
template <class T, void (T::*F)(FFrame&, void*)>
void Call(UObject* Context, FFrame& Stack, void* Result)
{
    (((T*)Context)->*F)(Stack, Result);
}
} // namespace

TEST_F(InteractionTest, KeyEventsStopAtTheFirstConsumerAndPassRewrittenKeys)
{
    UInteraction* G = NewInteraction("G");
    UInteraction* L = NewInteraction("L", Viewports[0]);
    // A witness on the second viewport: its name is in none of the expected offers, which shows
    // that another viewport's locals are not asked.
    NewInteraction("Other", Viewports[1]);

    // A global that consumes hides the event from the locals.
    GConsumer = G;
    EXPECT_TRUE(Master->MasterProcessKeyEvent(Viewports[0], (EInputKey)7, (EInputAction)1, 0.5f));
    EXPECT_EQ(GOffers, (std::vector<std::string>{"KeyEvent:G 7"}));

    // Unconsumed and rewritten: only this viewport's locals, with the new key.
    GOffers.clear();
    // L is in no global list, so the first offer goes unconsumed. It logs 7 and writes back 9,
    // then L is offered 9 and consumes it.
    GConsumer = L;
    GRewriteKey = 9;
    EXPECT_TRUE(Master->MasterProcessKeyEvent(Viewports[0], (EInputKey)7, (EInputAction)1, 0.5f));
    EXPECT_EQ(GOffers, (std::vector<std::string>{"KeyEvent:G 7", "KeyEvent:L 9"}));

    // From a viewport the client does not hold: the globals only.
    GOffers.clear();
    GRewriteKey = 0;
    UExecViewport* Stray = ConstructObject<UExecViewport>(UExecViewport::StaticClass(), Client);
    // Construction put the viewport into the client's list, so it has to be taken out to become a
    // stray one.
    Client->Viewports.RemoveItem(Stray);
    // GConsumer is still L, but L belongs to the first viewport and is not offered the key, so the
    // answer is false.
    EXPECT_FALSE(Master->MasterProcessKeyEvent(Stray, (EInputKey)7, (EInputAction)1, 0.5f));
    EXPECT_EQ(GOffers, (std::vector<std::string>{"KeyEvent:G 7"}));
}

TEST_F(InteractionTest, TypedKeysConsumedByOneViewportSkipTheNext)
{
    NewInteraction("G");
    UInteraction* L0 = NewInteraction("L0", Viewports[0]);
    NewInteraction("L1", Viewports[1]);
    GConsumer = L0;
    // The call names no viewport, so after the globals the viewports take turns. L0 consumes, and
    // L1 is missing from the log.
    EXPECT_TRUE(Master->MasterProcessKeyType((EInputKey)65));
    EXPECT_EQ(GOffers, (std::vector<std::string>{"KeyType:G", "KeyType:L0"}));
    GOffers.clear();
    GConsumer = nullptr;
    EXPECT_FALSE(Master->MasterProcessKeyType((EInputKey)65));
    EXPECT_EQ(GOffers, (std::vector<std::string>{"KeyType:G", "KeyType:L0", "KeyType:L1"}));
}

TEST_F(InteractionTest, ListsAreOfferedInEachOperationsOrder)
{
    NewInteraction("G");
    NewInteraction("L0", Viewports[0]);
    NewInteraction("L1", Viewports[1]);
    struct FCase
    {
        void (*Route)(UInteractionMaster*);
        std::vector<std::string> Expected;
    };
    // Ticks and messages go to the globals first, while the render passes take the locals first
    // and the globals last. The full post-render pass gives the same offers as the local pass
    // followed by the global one.
    const FCase Cases[] = {
        {[](UInteractionMaster* M) { M->MasterProcessTick(0.1f); }, {"Tick:G", "Tick:L0", "Tick:L1"}},
        {[](UInteractionMaster* M) { M->MasterProcessMessage(FString("hi"), 3.0f); },
         {"Message:G hi 3", "Message:L0 hi 3", "Message:L1 hi 3"}},
        {[](UInteractionMaster* M) { M->MasterProcessPreRender(nullptr); },
         {"PreRender:L0", "PreRender:L1", "PreRender:G"}},
        {[](UInteractionMaster* M) { M->MasterProcessPostRender(nullptr); },
         {"PostRender:L0", "PostRender:L1", "PostRender:G"}},
        {[](UInteractionMaster* M) { M->MasterProcessLocalPostRender(nullptr); }, {"PostRender:L0", "PostRender:L1"}},
        {[](UInteractionMaster* M) { M->MasterProcessGlobalPostRender(nullptr); }, {"PostRender:G"}},
    };
    for (const FCase& Case : Cases)
    {
        // Each case compares the whole log, so the lines of the case before must go.
        GOffers.clear();
        Case.Route(Master);
        EXPECT_EQ(GOffers, Case.Expected);
    }
}

TEST_F(InteractionTest, EveryLevelTickTicksTheInteractionsWithTheActorsDelta)
{
    NewInteraction("G");
    UTestEngine* Engine = ConstructObject<UTestEngine>(UTestEngine::StaticClass());
    // The level gets to the master by way of its engine and that engine's client, so this link and
    // the one at Level->Engine are both needed.
    Engine->Client = Client;
    ULevel* Level = ConstructObject<ULevel>(ULevel::StaticClass());
    ALevelInfo* Info = ConstructObject<ALevelInfo>(ALevelInfo::StaticClass());
    Info->Level = Info;
    Info->XLevel = Level;
    Info->bNeverTick = 1;
    Info->TimeDilation = 0.5f;
    Level->Actors.AddItem(Info);
    Level->Engine = Engine;
    // Dilated and clamped, in a time-only frame and in a paused one alike.
    Level->Tick(LEVELTICK_TimeOnly, 0.1f);
    // Counts one line instead of comparing the whole log, so the check does not depend on what
    // else was offered in the frame.
    EXPECT_EQ(std::count(GOffers.begin(), GOffers.end(), "Tick:G"), 1);
    // 0.1 x the dilation of 0.5 = 0.05, which is below the upper limit.
    EXPECT_FLOAT_EQ(GTickDelta, 0.05f);
    Info->Pauser = Info;
    Level->Tick(LEVELTICK_All, 2.0f);
    // The log was not cleared in between, so two lines mean one from each tick, the paused one
    // included.
    EXPECT_EQ(std::count(GOffers.begin(), GOffers.end(), "Tick:G"), 2);
    // 2.0 x 0.5 = 1.0, which is cut to the limit of 0.4.
    EXPECT_FLOAT_EQ(GTickDelta, 0.4f);
}

TEST_F(InteractionTest, ScriptChangingTheListDuringAnOfferKeepsTheSnapshot)
{
    NewInteraction("A");
    NewInteraction("B");
    GMutateMaster = Master;
    Master->MasterProcessTick(0.1f);
    EXPECT_EQ(GOffers[0], "Tick:A,B");
    EXPECT_EQ(Master->GlobalInteractions.Num(), 0);
}

TEST_F(InteractionTest, ViewportLinesBecomeMessagesWithTheirEventAsLife)
{
    NewInteraction("G");
    Viewports[0]->Serialize("line", NAME_Log);
    // Stops the test here if nothing was offered, since the next line reads the first entry.
    ASSERT_FALSE(GOffers.empty());
    EXPECT_EQ(GOffers[0], "Message:G line " + std::to_string((INT)NAME_Log));
}

TEST_F(InteractionTest, SetFocusToMovesTheTargetPastEntriesThatDoNotKeepTheirPlace)
{
    // One list before and after the call. 'T' marks the target and '.' an entry that may be moved,
    // named A, B and so on in turn. Expected spells the new order by first letters, and bFlags
    // tells whether the target's two focus flags end up set.
    struct FCase
    {
        const char* Keeps; // one letter per entry: K keeps its place
        INT Target;
        const char* Expected;
        bool bFlags;
    };
    // In the last case the list [A, K, B, T] becomes [T, K, A, B]: K stays at index 1, T takes
    // index 0, and A and B move back into the places left over. The flags are expected only where
    // the target moved.
    const FCase Cases[] = {
        {"..T", 2, "TAB", true},  // [A, B, T] -> [T, A, B]
        {"K.T", 2, "KTA", true},  // [K, A, T] -> [K, T, A]
        {"T..", 0, "TAB", false}, // already first
        {"KKT", 2, "KKT", false}, // everything before it keeps its place
        {".K.T", 3, "TKAB", true},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Keeps);
        // True only for ".K.T", which sends that one case through a viewport's local list; the
        // others use the globals.
        const bool bLocal = Case.Keeps[1] == 'K' && Case.Keeps[0] == '.';
        UViewport* Owner = bLocal ? Viewports[1] : nullptr;
        TArray<UInteraction*>& List = Owner ? Owner->LocalInteractions : (TArray<UInteraction*>&)Master->GlobalInteractions;
        // The cases share the global list, so the entries of the one before are dropped first.
        List.Empty();
        const char* Letters = "ABCD";
        INT Next = 0;
        UInteraction* Target = nullptr;
        for (INT i = 0; Case.Keeps[i]; i++)
        {
            const char Kind = Case.Keeps[i];
            char Name[2] = {Kind == 'K' ? 'K' : Kind == 'T' ? 'T' : Letters[Next++], 0};
            UInteraction* I = NewInteraction(Name, Owner);
            I->bKeepsPlace = Kind == 'K';
            if (Kind == 'T')
                Target = I;
        }
        FScriptAssembler Args;
        Args.Token(EX_ObjectConst).Object(Target);
        // The second argument chooses the list: a viewport means its locals, and an omitted one
        // means the globals.
        if (Owner)
            Args.Token(EX_ObjectConst).Object(Owner);
        else
            Args.Nothing();
        RunNative(Master, &Call<UInteractionMaster, &UInteractionMaster::execSetFocusTo>, Args);
        std::string Order;
        for (INT i = 0; i < List.Num(); i++)
            Order += List(i)->GetName()[0];
        EXPECT_EQ(Order, Case.Expected);
        EXPECT_EQ((bool)Target->bFocusEnabled, Case.bFlags);
        EXPECT_EQ((bool)Target->bFocusShown, Case.bFlags);
    }
}

TEST_F(InteractionTest, FocusToNoInteractionLeavesAListWithEmptyEntriesAlone)
{
    // Script passes None while the list holds an emptied entry behind A.
    UInteraction* A = NewInteraction("A");
    // A plain search for None would find this entry at index 1 and could move it ahead of A. The
    // checks below require both entries to stay where they are.
    Master->GlobalInteractions.AddItem(nullptr);
    FScriptAssembler Args;
    Args.Token(EX_ObjectConst).Object(nullptr);
    Args.Nothing();
    RunNative(Master, &Call<UInteractionMaster, &UInteractionMaster::execSetFocusTo>, Args);
    ASSERT_EQ(Master->GlobalInteractions.Num(), 2);
    EXPECT_EQ(Master->GlobalInteractions(0), A);
    EXPECT_EQ(Master->GlobalInteractions(1), nullptr);
}

TEST_F(InteractionTest, ConsoleCommandsRunOnTheFirstViewportAndAnswerOnTheOwners)
{
    // Owned by the second viewport, so the viewport that runs the command and the one that gets
    // the answer differ and can be told apart.
    UInteraction* Local = NewInteraction("L", Viewports[1]);
    UInteraction* Global = NewInteraction("G");
    EXPECT_TRUE(Local->ConsoleCommand(FString("STAT FPS")));
    EXPECT_TRUE(Global->ConsoleCommand(FString("SHOT")));
    ASSERT_EQ(Viewports[0]->Commands.size(), 2u);
    EXPECT_TRUE(Viewports[1]->Commands.empty());
    EXPECT_EQ(Viewports[0]->Commands[0].first, "STAT FPS");
    // The cast yields the address of the FOutputDevice part, which can differ from the viewport's
    // own address and is what Exec stored.
    EXPECT_EQ(Viewports[0]->Commands[0].second, (FOutputDevice*)Viewports[1]);
    // The global interaction has no owner, so the first viewport both runs its command and gets
    // the answer.
    EXPECT_EQ(Viewports[0]->Commands[1].second, (FOutputDevice*)Viewports[0]);

    // Only the local one loses its master; the global one keeps its own for the check without
    // viewports.
    Local->Master = nullptr;
    EXPECT_FALSE(Local->ConsoleCommand(FString("SHOT")));
    ASSERT_EQ(Warnings.Lines.size(), 1u);
    EXPECT_EQ(Warnings.Lines[0], "Attempt to execute a console command through an Interaction that is without a master");

    // Without viewports the master answers false.
    Client->Viewports.Empty();
    EXPECT_FALSE(Global->ConsoleCommand(FString("SHOT")));
}

TEST_F(InteractionTest, TravelSetsTheFirstViewportsPendingTravel)
{
    // Both fields start out nonzero, so finding 0 afterwards shows that travel wrote them.
    Viewports[0]->PendingTravelType = 2;
    Viewports[0]->bPendingTravelItems = 1;
    FScriptAssembler Args;
    Args.Token(EX_StringConst).Str("Mission02?load=1");
    RunNative(Master, &Call<UInteractionMaster, &UInteractionMaster::execTravel>, Args);
    EXPECT_STREQ(*Viewports[0]->PendingTravelURL, "Mission02?load=1");
    EXPECT_EQ(Viewports[0]->PendingTravelType, 0);
    EXPECT_EQ(Viewports[0]->bPendingTravelItems, 0);
    EXPECT_EQ(Viewports[1]->PendingTravelURL.Len(), 0);

    Client->Viewports.Empty();
    // With no viewport to travel there is nothing to compare; the step passes by returning.
    RunNative(Master, &Call<UInteractionMaster, &UInteractionMaster::execTravel>, Args);
}

TEST_F(InteractionTest, ScreenConversionsUseThePlayersViewAndInvertEachOther)
{
    ALevelInfo* Info = NewTestObject<ALevelInfo>();
    Info->bBegunPlay = 1;
    APlayerController* Player = NewTestObject<APlayerController>();
    Player->Level = Info;
    Player->Location = FVector(100.0f, 0.0f, 0.0f);
    Player->Rotation = FRotator(0, 0, 0);
    Player->FieldOfView = 90.0f;
    Viewports[0]->Actor = Player;
    Viewports[0]->SizeX = 640;
    Viewports[0]->SizeY = 480;
    UInteraction* Global = NewInteraction("G");

    // The script view puts the camera at the origin, looking along X: a
    // point straight ahead lands on the centre pixel's middle at its distance.
    FVector Screen(1, 1, 1);
    FScriptAssembler Args;
    // The point, then two omitted optional arguments, the camera's location and rotation. Leaving
    // them out is what makes the native take the player's view.
    Args.Token(EX_VectorConst).Float(500.0f).Float(0.0f).Float(0.0f).Nothing().Nothing();
    RunNative(Global, &Call<UInteraction, &UInteraction::execWorldToScreen>, Args, &Screen);
    EXPECT_NEAR(Screen.X, 320.5f, 1e-3f);
    EXPECT_NEAR(Screen.Y, 240.5f, 1e-3f);
    EXPECT_NEAR(Screen.Z, 500.0f, 1e-3f);

    // A point up and right of the axis, and back.
    FScriptAssembler Off;
    // With 90 degrees across 640 pixels the focal length is 320 pixels, so the point lies about 50
    // / 400 x 320 = 40 pixels right of the centre and 30 / 400 x 320 = 24 above it. Screen Y grows
    // downwards, so above means less than 240.
    Off.Token(EX_VectorConst).Float(400.0f).Float(50.0f).Float(30.0f).Nothing().Nothing();
    RunNative(Global, &Call<UInteraction, &UInteraction::execWorldToScreen>, Off, &Screen);
    EXPECT_GT(Screen.X, 320.0f);
    EXPECT_LT(Screen.Y, 240.0f);
    FVector Back(0, 0, 0);
    FScriptAssembler Inverse;
    // Feeds the result of the call before straight back in, depth included, so the two natives are
    // checked against each other.
    Inverse.Token(EX_VectorConst).Float(Screen.X).Float(Screen.Y).Float(Screen.Z).Nothing().Nothing();
    RunNative(Global, &Call<UInteraction, &UInteraction::execScreenToWorld>, Inverse, &Back);
    // The vector from the camera (at the origin after the script view).
    EXPECT_NEAR(Back.X, 400.0f, 0.05f);
    EXPECT_NEAR(Back.Y, 50.0f, 0.05f);
    EXPECT_NEAR(Back.Z, 30.0f, 0.05f);

    // Without a player controller both read their arguments and answer zero.
    Viewports[0]->Actor = nullptr;
    // Set to ones so that a zero result must have been written by the native.
    Screen = FVector(1, 1, 1);
    FScriptAssembler Full;
    Full.Token(EX_VectorConst).Float(1.0f).Float(2.0f).Float(3.0f);
    Full.Token(EX_VectorConst).Float(0.0f).Float(0.0f).Float(0.0f);
    // All three arguments are given this time. Even with no view to use, a native has to step over
    // each of them, or the script would go on from the middle of the argument list.
    Full.Token(EX_RotationConst).Int(0).Int(0).Int(0);
    RunNative(Global, &Call<UInteraction, &UInteraction::execWorldToScreen>, Full, &Screen);
    EXPECT_EQ(Screen, FVector(0, 0, 0));
}

TEST_F(InteractionTest, TheTwoClassesNativesAreFoundByNameInTheirSlots)
{
    const char* InteractionNames[] = {"intUInteractionexecConsoleCommand", "intUInteractionexecInitialize",
                                      "intUInteractionexecScreenToWorld", "intUInteractionexecWorldToScreen"};
    for (INT i = 0; i < 4; i++)
        EXPECT_STREQ(GEngineUInteractionNatives[i].Name, InteractionNames[i]);
    // An entry with a null name ends the table.
    EXPECT_EQ(GEngineUInteractionNatives[4].Name, nullptr);
    EXPECT_STREQ(GEngineUInteractionMasterNatives[0].Name, "intUInteractionMasterexecTravel");
    EXPECT_STREQ(GEngineUInteractionMasterNatives[1].Name, "intUInteractionMasterexecSetFocusTo");
    // The lookup returns the address of the entry's Pointer field, not the function itself.
    EXPECT_EQ(UPackage::GNativeLookupFuncs[10]("intUInteractionexecInitialize"),
              (void*)&GEngineUInteractionNatives[1].Pointer);
    EXPECT_EQ(UPackage::GNativeLookupFuncs[15]("intUInteractionMasterexecTravel"),
              (void*)&GEngineUInteractionMasterNatives[0].Pointer);
    // Each slot knows its own class only: a UInteraction name asked of the master's slot finds
    // nothing.
    EXPECT_EQ(UPackage::GNativeLookupFuncs[15]("intUInteractionexecInitialize"), nullptr);
}

namespace
{
std::vector<std::string> GInitialized;
void OnInitialized(UObject* Context, FFrame&, void*)
{
    GInitialized.push_back(Context->GetName());
}
} // namespace

TEST_F(InteractionTest, InitializePreparesTheScriptStateThenTellsTheInteraction)
{
    static bool Added = false;
    if (!Added)
    {
        Added = true;
        // The event takes no parameters, hence the size of 0.
        AddEventStandIn(UInteraction::StaticClass(), "Initialized", 0, &OnInitialized);
    }
    GInitialized.clear();
    UInteraction* I = NewInteraction("Fresh");
    // Checked first, so that the frame found after the call can only come from Initialize.
    ASSERT_EQ(I->GetStateFrame(), nullptr);
    RunNative(I, &Call<UInteraction, &UInteraction::execInitialize>, FScriptAssembler());
    EXPECT_NE(I->GetStateFrame(), nullptr);
    // Exactly one entry: the event ran once, on the interaction itself.
    EXPECT_EQ(GInitialized, std::vector<std::string>{"Fresh"});
}
