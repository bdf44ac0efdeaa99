// Scripted sequences: the action lists cleared when a sequence goes, the
// actions' locations, and the scripted controller's bursts, pauses and
// leave check, its script events answered by stand-ins.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/objects/XnKvScriptedSequence.h"
#include "game/pawns/XnKvPawn.h"
#include "tests/fixtures/EventStandIns.h"
#include "tests/fixtures/LevelFixture.h"

namespace
{
std::vector<std::string> GScripted;
// What ReloadAttack and IsReadyToFire answer. The fixture's constructor resets both, so a test
// sets them after making its fixture.
UBOOL GReload = 0, GReady = 0;

void Note(UObject* Self, const char* What)
{
    GScripted.push_back(std::string(Self->GetName()) + "." + What);
}

struct FScriptedFixture : FLevelFixture
{
    FEventStandInScope StandIns;
    AKvScriptedSequence* Sequence;
    AKvScriptedController* C;

    FScriptedFixture()
    {
        // A fixture is made for each test, but a static local is initialised once per run, so the
        // classes get their level events a single time.
        static const UBOOL Ready = [] {
            for (UClass* Class : {AKvScriptedSequence::StaticClass(), AKvScriptedController::StaticClass(),
                                  AKvTerrorist::StaticClass(), AKvTalvern::StaticClass(), AKvAIController::StaticClass()})
                AddLevelEvents(Class);
            return 1;
        }();
        (void)Ready;
        StandIns.Add(UKvScriptedAction::StaticClass(), "ClearRefs", 0,
                     [](UObject* Self, FFrame&, void*) { Note(Self, "ClearRefs"); });
        StandIns.Add(AKvScriptedController::StaticClass(), "ReloadAttack", {{"ReturnValue", FStandInParm::Bool, true}},
                     [](UObject* Self, FFrame& Stack, void*) {
                         Note(Self, "ReloadAttack");
                         // The answer goes back through the event's own ReturnValue parameter,
                         // which the caller reads after the event.
                         EventParm<UBOOL>(Stack, "ReturnValue") = GReload;
                     });
        StandIns.Add(AKvScriptedController::StaticClass(), "IsReadyToFire",
                     {{"Target", FStandInParm::Object}, {"ReturnValue", FStandInParm::Bool, true}},
                     [](UObject* Self, FFrame& Stack, void*) {
                         UObject* Target = EventParm<UObject*>(Stack, "Target");
                         // A null target is logged as None instead of being asked for its name.
                         Note(Self, (std::string("IsReadyToFire(") + (Target ? Target->GetName() : "None") + ")").c_str());
                         EventParm<UBOOL>(Stack, "ReturnValue") = GReady;
                     });
        StandIns.Add(AKvScriptedController::StaticClass(), "StartAttack", 0,
                     [](UObject* Self, FFrame&, void*) { Note(Self, "StartAttack"); });
        StandIns.Add(AKvScriptedController::StaticClass(), "StopAttack", 0,
                     [](UObject* Self, FFrame&, void*) { Note(Self, "StopAttack"); });
        StandIns.Add(AKvScriptedController::StaticClass(), "LeaveScripting", 0,
                     [](UObject* Self, FFrame&, void*) { Note(Self, "LeaveScripting"); });
        GScripted.clear();
        GReload = GReady = 0;
        Sequence = Spawn<AKvScriptedSequence>();
        C = Spawn<AKvScriptedController>();
        C->AddController();
        // The pawn stands at the origin, so a member placed on the X axis is as far away as its X
        // value.
        C->m_pTerrorist = Spawn<AKvTerrorist>(FVector(0, 0, 0));
        C->Pawn = C->m_pTerrorist;
        C->m_pSequence = Sequence;
    }
    // The given name is what the log shows, so actions compared through Events need distinct
    // names.
    UKvScriptedAction* Action(const char* Name)
    {
        return ConstructObject<UKvScriptedAction>(UKvScriptedAction::StaticClass(), Package, FName(Name));
    }
    // A live team member with a controller of its own at Location.
    AKvTalvern* Member(FVector Location)
    {
        AKvTalvern* P = Spawn<AKvTalvern>(Location);
        P->PawnType = PAWN_TeamMember;
        AKvAIController* Owner = Spawn<AKvAIController>(Location);
        Owner->AddController();
        Owner->Pawn = P;
        return P;
    }
    // Reading the log also empties it, so a comparison covers just the events since the previous
    // call. A second call in a row returns nothing.
    std::vector<std::string> Events()
    {
        std::vector<std::string> Out = GScripted;
        GScripted.clear();
        return Out;
    }
};
} // namespace

TEST(ScriptedSequence, ClearsItsActionsWhenDestroyedOutsideCollection)
{
    FScriptedFixture F;
    UKvScriptedAction* A = F.Action("ActA");
    UKvScriptedAction* B = F.Action("ActB");
    UKvScriptedAction* D = F.Action("ActD");
    F.Sequence->m_aActions.AddItem(A);
    // An empty entry must be passed over: the log goes straight from ActA to ActB.
    F.Sequence->m_aActions.AddItem(nullptr);
    F.Sequence->m_aActions3.AddItem(B);
    F.Sequence->m_aActions4.AddItem(D);

    // While the collector runs nothing is sent.
    GIsGarbageCollecting = 1;
    // The destroyed sequence is still usable here and its lists are untouched, so the same object
    // serves for the second half.
    F.Sequence->Destroy();
    GIsGarbageCollecting = 0;
    EXPECT_TRUE(F.Events().empty());
    EXPECT_EQ(F.Sequence->m_aActions(0), A);

    // Otherwise the first three lists' actions, even with script off.
    GIsScriptable = 0;
    F.Sequence->Destroy();
    // The flag is global and would carry over into later tests if left at 0.
    GIsScriptable = 1;
    EXPECT_EQ(F.Events(), (std::vector<std::string>{"ActA.ClearRefs", "ActB.ClearRefs"}));
    // The entries are set to null but not removed, so index 0 is still valid.
    EXPECT_EQ(F.Sequence->m_aActions(0), nullptr);
    EXPECT_EQ(F.Sequence->m_aActions3(0), nullptr);
    EXPECT_EQ(F.Sequence->m_aActions4(0), D);
}

TEST(ScriptedSequence, ActionsAnswerWhereTheyGo)
{
    FScriptedFixture F;
    UKvACTION_MoveToPoint* Move =
        ConstructObject<UKvACTION_MoveToPoint>(UKvACTION_MoveToPoint::StaticClass(), F.Package);
    UKvACTION_GotoActionSpot* Spot =
        ConstructObject<UKvACTION_GotoActionSpot>(UKvACTION_GotoActionSpot::StaticClass(), F.Package);
    // A marker value: it must survive the three failed calls below, which shows that a false
    // answer leaves the output alone.
    FVector Out(7, 7, 7);
    EXPECT_FALSE(Move->GetActionLocation(&Out));
    EXPECT_FALSE(Spot->GetActionLocation(&Out));
    EXPECT_FALSE(F.Action("Plain")->GetActionLocation(&Out));
    EXPECT_EQ(Out, FVector(7, 7, 7));
    Move->m_Point = F.Spawn<ALevelTestActor>(FVector(10, 20, 0));
    Spot->m_ActionSpot = F.Spawn<ALevelTestActor>(FVector(-5, 0, 0));
    EXPECT_TRUE(Move->GetActionLocation(&Out));
    EXPECT_EQ(Out, FVector(10, 20, 0));
    EXPECT_TRUE(Spot->GetActionLocation(&Out));
    EXPECT_EQ(Out, FVector(-5, 0, 0));
}

TEST(ScriptedController, BurstsAndPausesTakeTheirBounds)
{
    FScriptedFixture F;
    F.C->m_bScriptedAttack = 1;
    F.C->m_eFireState = 2;
    F.C->m_pTerrorist->bWantsToCrouch = 1;
    // Equal bounds leave one possible length, so the timer can be compared with an exact number.
    F.C->m_fBurstTimeMin = F.C->m_fBurstTimeMax = 1.5f;
    F.C->m_fPauseTimeMin = F.C->m_fPauseTimeMax = 0.75f;
    GReady = 1;

    // Ready to fire at the target: a burst of exactly its length.
    F.C->UpdateTimers(0.1f);
    EXPECT_EQ(F.C->m_eFireState, 4);
    EXPECT_EQ(F.C->m_pTerrorist->bWantsToCrouch, 0u);
    EXPECT_EQ(F.Events(), (std::vector<std::string>{"KvScriptedController0.ReloadAttack",
                                                    "KvScriptedController0.IsReadyToFire(None)",
                                                    "KvScriptedController0.StartAttack"}));
    EXPECT_FLOAT_EQ(F.C->m_fAttackTimer, 1.5f);
    // Firing when it runs out: a pause of exactly its length.
    F.C->bFire = 1;
    // 1.6 seconds overruns the 1.5 second burst by 0.1, yet the pause starts at its full 0.75, not
    // 0.65: the overrun is dropped.
    F.C->UpdateTimers(1.6f);
    EXPECT_EQ(F.Events(), (std::vector<std::string>{"KvScriptedController0.ReloadAttack",
                                                    "KvScriptedController0.StopAttack"}));
    EXPECT_FLOAT_EQ(F.C->m_fAttackTimer, 0.75f);
    // Reloading: asked again shortly.
    GReload = 1;
    // GReady is still 1 and the pause is over, but the reload answer comes first and sets the
    // short wait of 0.1 instead of a burst.
    F.C->UpdateTimers(1.0f);
    EXPECT_FLOAT_EQ(F.C->m_fAttackTimer, 0.1f);
}

TEST(ScriptedController, WithoutAClearShotFireAtWillStartsNoBurst)
{
    FScriptedFixture F;
    F.C->m_bScriptedAttack = F.C->m_bFireAtWill = F.C->m_bNeedClearShot = 1;
    F.C->UpdateTimers(0.1f);
    EXPECT_EQ(F.Events(), (std::vector<std::string>{"KvScriptedController0.ReloadAttack"}));
    // The refused burst is tried again after 0.2 seconds, which the next step of 0.3 runs past.
    EXPECT_FLOAT_EQ(F.C->m_fAttackTimer, 0.2f);
    // Fire at will without the clear-shot need: at once, nothing asked.
    F.C->m_bNeedClearShot = 0;
    F.C->UpdateTimers(0.3f);
    // GReady is 0 throughout this test, so the attack cannot come from a readiness answer.
    EXPECT_EQ(F.Events(), (std::vector<std::string>{"KvScriptedController0.ReloadAttack",
                                                    "KvScriptedController0.StartAttack"}));
}

TEST(ScriptedController, LeavesWhenATeamMemberComesCloserThanTheRadius)
{
    FScriptedFixture F;
    F.Sequence->m_fLeaveScriptingRadius = 300.0f;
    // The distance is 300, equal to the radius, so this pins the comparison as strictly closer.
    AKvTalvern* Member = F.Member(FVector(300, 0, 0));
    // Exactly at the radius: nothing; checked again half a second later.
    F.C->UpdateTimers(0.1f);
    EXPECT_TRUE(F.Events().empty());
    EXPECT_FLOAT_EQ(F.C->m_fLeaveCheckTimer, 0.5f);
    Member->Location = FVector(299, 0, 0);
    // The member is already inside at 299, but 0.1 of the 0.5 second wait remains, so it goes
    // unnoticed until the next step uses that up.
    F.C->UpdateTimers(0.4f);
    EXPECT_TRUE(F.Events().empty());
    F.C->UpdateTimers(0.1f);
    EXPECT_EQ(F.Events(), (std::vector<std::string>{"KvScriptedController0.LeaveScripting"}));
    // Once per check, however many are close.
    F.Member(FVector(10, 0, 0));
    // Members now stand at 299 and 10, both inside the radius, and the single event shows that the
    // check does not send one for each.
    F.C->UpdateTimers(0.5f);
    EXPECT_EQ(F.Events().size(), 1u);
    // No terrorist: no timers of its own.
    F.C->m_pTerrorist = nullptr;
    // Another half second would make the leave check due with both members still close. Pawn and
    // m_pSequence are still set, so the silence comes from m_pTerrorist alone.
    F.C->UpdateTimers(0.5f);
    EXPECT_TRUE(F.Events().empty());
}
