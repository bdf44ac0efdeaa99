// The AI controllers' doors, hearing and grenade aim, and the action-spot
// searches over small path networks; the cover spots' group repair.
#include <gtest/gtest.h>

#include <cstdio>

#include "AIFixture.h"
#include "engine/XnEngineNames.h"
#include "game/objects/XnKvDeploymentZone.h"
#include "game/objects/XnKvInteractiveObject.h"
#include "game/pawns/XnKvPlayerController.h"
#include "tests/fixtures/EventHandlers.h"
#include "tests/fixtures/EventStandIns.h"
#include "tests/fixtures/StructFixture.h"

namespace
{
// The skill GetSkill answers.
FLOAT GSkillAnswer = 0.0f;
// What CanOpenDoor answers.
UBOOL GCanOpenDoor = 1;

// Appends "Receiver.Event(Parm)" to GLevelEvents. The event's name comes from Stack.Node, so one
// handler body can serve several events. The door tests compare these strings and their order
// exactly, so a change in the punctuation breaks their expected lists.
void RecordDoorEvent(UObject* Receiver, FFrame& Stack, const std::string& Parm)
{
    GLevelEvents.push_back(std::string(Receiver->GetName()) + "." + Stack.Node->GetName() + "(" + Parm + ")");
}

// The door and skill events: "Pawn.PotentialOpenDoor(Node)",
// "Pawn.RemovePotentialOpenDoor(Node)", "AI.CanOpenDoor(Door)",
// "AI.OpenDoorFailed()"; GetSkill answers GSkillAnswer.
void AddDoorEvents()
{
    // The initialiser of this static runs once per process, at the first call, however many
    // fixtures ask for it. The handlers outlive the test that installed them and read GSkillAnswer
    // and GCanOpenDoor when they are called, so a test changes an answer by setting the global.
    static const UBOOL Ready = [] {
        // The engine's start names it.
        ENGINE_GetSkill = FName("GetSkill");
        for (UClass* Class : {AKvTalvernCoverSpot::StaticClass(), AKvAIController::StaticClass(),
                              AKvPlayerController::StaticClass(), AKvTalvernTeam::StaticClass(),
                              AKvIORotatingDoor::StaticClass(), AKvDoor::StaticClass(), ALevelTestActor::StaticClass()})
            AddLevelEvents(Class);
        // Both classes need the handlers: the fixture's own pawn is an ASteeredTerrorist, while
        // AddTerrorist spawns plain AKvTerrorist bodies.
        for (UClass* Class : {(UClass*)ASteeredTerrorist::StaticClass(), AKvTerrorist::StaticClass()})
        {
            for (const char* Name : {"PotentialOpenDoor", "RemovePotentialOpenDoor"})
                FEventBuilder(Class, Name).Object("DoorNode").Done([](UObject* R, FFrame& S, void*) {
                    UObject* Node = EventParm<UObject*>(S, "DoorNode");
                    RecordDoorEvent(R, S, Node ? Node->GetName() : "None");
                });
            FEventBuilder(Class, "GetSkill").Byte("Skill").ReturnFloat().Done([](UObject*, FFrame&, void* Result) {
                *(FLOAT*)Result = GSkillAnswer;
            });
        }
        UClass* AI = AKvTerroristAI::StaticClass();
        FEventBuilder(AI, "CanOpenDoor").Object("Door").ReturnBool().Done([](UObject* R, FFrame& S, void* Result) {
            UObject* Door = EventParm<UObject*>(S, "Door");
            // Recorded before the answer is given, so a refused door leaves the same CanOpenDoor
            // entry as an accepted one.
            RecordDoorEvent(R, S, Door ? Door->GetName() : "None");
            *(UBOOL*)Result = GCanOpenDoor;
        });
        FEventBuilder(AI, "OpenDoorFailed").Done([](UObject* R, FFrame& S, void*) { RecordDoorEvent(R, S, ""); });
        // The states the door code moves between, each with its "Begin".
        for (const char* Name : {"OpenDoor", "Patrol"})
        {
            // The state's code is one EX_Stop at offset 0 followed by the label table, and "Begin"
            // maps to offset 0. A controller entering the state stops there at once and stays in
            // it, which lets a test look at the state afterwards.
            FScriptAssembler Code;
            Code.Token(EX_Stop);
            ForgetScriptField(AI, FName(Name));
            UState* State = (UState*)UObject::StaticConstructObject(UState::StaticClass(), AI, FName(Name));
            // The engine ANDs this mask with the probe mask when a state is entered, so a cleared
            // bit would silence that probe event. With all 64 bits set the state silences none.
            State->IgnoreMask = ~(QWORD)0;
            State->LabelTableOffset = (_WORD)(Code.Here() + 1);
            Code.LabelTable({{FName("Begin"), 0}});
            Code.WriteTo(State);
            AddScriptField(AI, State);
        }
        return 1;
    }();
    (void)Ready;
}

// Lays the scene out along X: the pawn at 0, Near at 60, the door's solid from 98 to 102 and Far
// at 140. Both nodes name the same rotating door and each other, so code that is given one node
// can reach the door and the node on its other side.
struct FDoorFixture : FAIFixture
{
    AKvIORotatingDoor* Door;
    AKvDoor* Near;
    AKvDoor* Far;
    FDoorFixture()
    {
        // Comes before the spawns below, because the door classes are among those whose level
        // events it installs.
        AddDoorEvents();
        // The answer is a global that outlives a test. Without this reset, the test that refuses
        // the door would make the ones after it fail.
        GCanOpenDoor = 1;
        // A closed door across X 100, its nodes either side.
        Door = Spawn<AKvIORotatingDoor>(FVector(100, 0, 100));
        Door->m_bIsDoorClosed = 1;
        Near = Spawn<AKvDoor>(FVector(60, 0, 42));
        Far = Spawn<AKvDoor>(FVector(140, 0, 42));
        Near->m_RotatingDoor = Far->m_RotatingDoor = Door;
        Near->m_CorrespondingDoor = Far;
        Far->m_CorrespondingDoor = Near;
        // This box is what stands between the pawn and Far. It has to stay the last solid added,
        // since the case with nothing between removes it with pop_back; another box added after it
        // would be the one removed instead.
        Planes->AddBox(FBox(FVector(98, -100, 0), FVector(102, 100, 200)), Door);
        ClearCalls();
    }
    // A frame that is in no state has the class itself as its StateNode. That is reported as None,
    // so a test does not mistake the class's name for a state's.
    FName StateName() const
    {
        const FStateFrame* Frame = AI->GetStateFrame();
        return Frame && Frame->StateNode && Frame->StateNode != AI->GetClass() ? Frame->StateNode->GetFName()
                                                                               : FName(NAME_None);
    }
};
} // namespace

/*-----------------------------------------------------------------------------
	Doors.
-----------------------------------------------------------------------------*/

TEST(AIDoors, AClosedDoorInTheWayNeedsOpening)
{
    // Each case starts from the fixture's baseline, where a terrorist before a closed door needs
    // to open it, and Set changes just what the case is about. The lambdas capture nothing, which
    // is what lets them convert to the plain function pointer.
    struct FCase
    {
        const char* What;
        void (*Set)(FDoorFixture&);
        UBOOL bToDoor; // asked for the door itself, not the far node
        UBOOL bNeed;
    } Cases[] = {
        {"a terrorist before a closed door", [](FDoorFixture&) {}, 0, 1},
        {"an open door", [](FDoorFixture& D) { D.Door->m_bIsDoorClosed = 0; },
         0, 0},
        {"a door that opens on touch", [](FDoorFixture& D) { D.Door->Rotation.Yaw = D.Door->m_iYawInit + 100; },
         0, 0},
        {"not a door node", [](FDoorFixture&) {}, 1, 0},
        {"a team member without a door", [](FDoorFixture& D) { D.Pawn->PawnType = PAWN_TeamMember; },
         0, 0},
        {"a team member told of the door", [](FDoorFixture& D) {
             D.Pawn->PawnType = PAWN_TeamMember;
             // The one difference from the case before: with m_Door set, a team member gets the
             // same answer as a terrorist, who needs no m_Door.
             D.Pawn->m_Door = D.Near;
         },
         0, 1},
        {"nothing between: the door is beside the way", [](FDoorFixture& D) { D.Planes->Solids.pop_back(); },
         0, 0},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        // A new fixture for each case, so that a door opened, turned or taken out of the way by
        // one case is whole again for the next.
        FDoorFixture D;
        Case.Set(D);
        EXPECT_EQ(D.AI->NeedToOpenDoor(Case.bToDoor ? (AActor*)D.Door : D.Far), Case.bNeed);
    }
}

TEST(AIDoors, OpeningTheDoorKeepsTheFirstStateToReturnTo)
{
    FDoorFixture F;
    F.Pawn->m_Door = F.Near;
    // Entered first so that there is a known state to come back to; GotoOpenDoorState is expected
    // to store it in m_OpenDoorReturnState.
    ASSERT_TRUE(F.AI->GotoState(FName("Patrol")));
    F.AI->GotoOpenDoorState(F.Far);
    EXPECT_EQ(F.StateName(), FName("OpenDoor"));
    EXPECT_EQ(F.AI->m_OpenDoorReturnState, FName("Patrol"));
    // Again from within the state: the state to return to stays, and the
    // state starts over.
    F.AI->m_OpenDoorStateData = 7;
    // The controller is already in OpenDoor here. If the call stored the current state again,
    // OpenDoor would become its own return state and the way back to Patrol would be lost.
    F.AI->GotoOpenDoorState(F.Far);
    EXPECT_EQ(F.AI->m_OpenDoorReturnState, FName("Patrol"));
    // The 7 written above is gone, which shows that the second call starts the state's data over
    // and does not merely leave the state running.
    EXPECT_EQ(F.AI->m_OpenDoorStateData, 0u);
    // "Begin" is at offset 0 of the state's code, so a restarted state points at the first byte of
    // its script.
    EXPECT_EQ(F.AI->GetStateFrame()->Code, &F.AI->GetStateFrame()->StateNode->Script(0));
    const std::string P = F.Pawn->GetName(), A = F.AI->GetName(), D = F.Door->GetName(), N = F.Far->GetName();
    // Two calls give two pairs. PotentialOpenDoor goes to the pawn and names the node that was
    // passed in, while CanOpenDoor goes to the controller and names the rotating door that the
    // node belongs to.
    EXPECT_EQ(LevelEventsWith("Door"), (std::vector<std::string>{P + ".PotentialOpenDoor(" + N + ")", A + ".CanOpenDoor(" + D + ")",
                                                      P + ".PotentialOpenDoor(" + N + ")",
                                                      A + ".CanOpenDoor(" + D + ")"}));
}

TEST(AIDoors, ADoorThatCannotBeOpenedFailsWithoutAStateChange)
{
    FDoorFixture F;
    F.Pawn->m_Door = F.Near;
    ASSERT_TRUE(F.AI->GotoState(FName("Patrol")));
    // Set after the fixture is built, because its constructor puts the answer back to 1.
    GCanOpenDoor = 0;
    F.AI->GotoOpenDoorState(F.Far);
    EXPECT_EQ(F.StateName(), FName("Patrol"));
    const std::string P = F.Pawn->GetName(), A = F.AI->GetName(), N = F.Far->GetName();
    // The pawn is told of the door before the controller is asked, so a refusal has to take that
    // back: RemovePotentialOpenDoor names the same node, and OpenDoorFailed follows last.
    EXPECT_EQ(LevelEventsWith("Door"),
              (std::vector<std::string>{P + ".PotentialOpenDoor(" + N + ")", A + ".CanOpenDoor(" + F.Door->GetName() + ")",
                                        P + ".RemovePotentialOpenDoor(" + N + ")", A + ".OpenDoorFailed()"}));
}

TEST(AIDoors, TheWalkStopsAtADoorForTheOpenDoorState)
{
    FDoorFixture F;
    // The game pawn's own step (the steered one records its moves only).
    ASSERT_TRUE(F.AI->GotoState(FName("Patrol")));
    // The qualified call bypasses the override of ASteeredTerrorist. No m_Door is set, since a
    // terrorist needs to open a closed door without one. The step returns 1 although the pawn has
    // not reached Far, and the change of state is what shows the stop.
    EXPECT_EQ(F.Pawn->AKvPawn::moveToward(F.Far->Location, F.Far), 1);
    EXPECT_EQ(F.StateName(), FName("OpenDoor"));
}

/*-----------------------------------------------------------------------------
	Hearing.
-----------------------------------------------------------------------------*/

TEST(AIHearing, TeamZoneSkillAndTheHearingFlags)
{
    // A noise 100 away (heard within 0.75 of its loudness at skill 0), made by another pawn's noise maker.
    struct FCase
    {
        const char* What;
        void (*Set)(FAIFixture&, APawn* Maker);
        INT NoiseType, MakerType;
        // The maker is 100 away, so the limits can be worked out. At skill 0 a loudness of 133
        // reaches 99.75 and is missed, while 134 reaches 100.5 and is heard. At skill 1 a loudness
        // of 79 reaches 98.75 and is missed, while 81 reaches 101.25 and is heard.
        FLOAT Loudness;
        UBOOL bHears;
    } Cases[] = {
        {"another team, same zone", [](FAIFixture&, APawn*) {}, 0, 2, 200, 1},
        {"the listener's own team", [](FAIFixture& F, APawn* M) { M->Team = F.Pawn->Team; }, 0, 2, 200, 0},
        {"its own team, maker type 4", [](FAIFixture& F, APawn* M) { M->Team = F.Pawn->Team; }, 0, 4, 200, 1},
        {"maker type 0 never", [](FAIFixture&, APawn*) {}, 0, 0, 200, 0},
        {"skill 0: reaches 0.75 of its loudness", [](FAIFixture&, APawn*) {}, 0, 2, 133, 0},
        {"skill 0: just within", [](FAIFixture&, APawn*) {}, 0, 2, 134, 1},
        {"skill 1: reaches 1.25 of its loudness", [](FAIFixture&, APawn*) { GSkillAnswer = 1.0f; }, 0, 2, 79, 0},
        {"skill 1: just within", [](FAIFixture&, APawn*) { GSkillAnswer = 1.0f; }, 0, 2, 81, 1},
        {"zones that do not hear each other",
         [](FAIFixture& F, APawn* M) {
             // Only the maker is moved. The noise follows when its region is copied again after
             // Set has run.
             M->Region.ZoneNumber = 2;
             F.Info->LinkedZones[2] = 0;
         },
         0, 2, 200, 0},
        {"only sight hearing: nothing",
         [](FAIFixture& F, APawn*) {
             // With a loudness of 1000 the reach is 750 at skill 0, far more than the 100 between
             // the two, so it is the flags that refuse this noise and not the distance.
             F.Pawn->bSameZoneHearing = F.Pawn->bAdjacentZoneHearing = F.Pawn->bMuffledHearing = 0;
             F.Pawn->bLOSHearing = 1;
         },
         0, 2, 1000, 0},
        {"sight and muffled hearing: within 1/sqrt(2) of its reach",
         [](FAIFixture& F, APawn*) {
             F.Pawn->bSameZoneHearing = F.Pawn->bAdjacentZoneHearing = 0;
             // The reach at skill 0 is 190 * 0.75 = 142.5, and divided by sqrt(2) that is about
             // 100.8, just over the distance of 100.
             F.Pawn->bLOSHearing = F.Pawn->bMuffledHearing = 1;
         },
         0, 2, 190, 1},
        {"sight and muffled hearing: beyond",
         [](FAIFixture& F, APawn*) {
             F.Pawn->bSameZoneHearing = F.Pawn->bAdjacentZoneHearing = 0;
             // Here 188 * 0.75 = 141, and divided by sqrt(2) that is about 99.7, just short of
             // 100.
             F.Pawn->bLOSHearing = F.Pawn->bMuffledHearing = 1;
         },
         0, 2, 188, 0},
        {"a terrorist with its gates shut: type 1", [](FAIFixture&, APawn*) {}, 1, 2, 200, 0},
        {"a terrorist with its gates shut: type 3", [](FAIFixture&, APawn*) {}, 3, 2, 200, 0},
        {"a terrorist with its gates shut: type 5", [](FAIFixture&, APawn*) {}, 5, 2, 200, 1},
        {"the gate of types 1 and 4 open", [](FAIFixture& F, APawn*) { F.AI->m_bHearsNoiseTypes1And4 = 1; }, 4,
         2, 200, 1},
        {"the gate of type 2 open", [](FAIFixture& F, APawn*) { F.AI->m_bHearsNoiseType2 = 1; }, 2, 2, 200, 1},
        {"a deaf controller", [](FAIFixture& F, APawn*) { F.AI->bHearNoises = 0; }, 0, 2, 200, 0},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        FAIFixture F;
        // Installs GetSkill among others, which is how a case's GSkillAnswer gets to the hearing
        // code.
        AddDoorEvents();
        // Reset before Set runs, since the skill 1 cases leave the global at 1 for whatever comes
        // after them.
        GSkillAnswer = 0.0f;
        F.AI->bHearNoises = 1;
        F.Pawn->Team = 1;
        F.Pawn->bSameZoneHearing = 1;
        F.Pawn->Region.ZoneNumber = 1;
        AKvTerroristAI* Other = F.AddTerrorist(FVector(100, 0, 42.15f));
        APawn* Maker = Other->Pawn;
        // AddTerrorist puts its pawn on team 1, the listener's own team. Left there, the baseline
        // noise would be refused for its team and the other cases would prove nothing.
        Maker->Team = 2;
        Maker->Region = F.Pawn->Region;
        ALevelTestActor* Noise = F.Spawn<ALevelTestActor>(Maker->Location);
        Noise->Instigator = Maker;
        Noise->Region = Maker->Region;
        Case.Set(F, Maker);
        // Repeats the copy made before Set, because the zone case changes the maker's region and
        // the noise has to be in the same zone as its maker.
        Noise->Region = Maker->Region;
        EXPECT_EQ(F.AI->CanHear(Noise->Location, Case.Loudness, Noise, Case.NoiseType, Case.MakerType), Case.bHears);
    }
}

/*-----------------------------------------------------------------------------
	Grenades.
-----------------------------------------------------------------------------*/

TEST(AIGrenades, TheThrowRotation)
{
    FAIFixture F;
    // The aim takes its gravity from the controller's volume, so the controller is put in the
    // volume whose Gravity the test changes below.
    F.AI->PhysicsVolume = F.Volume;
    APawn* Target = F.AddTerrorist(FVector(300, 300, 42.15f))->Pawn;
    // Without gravity, at the throwing height: straight at it.
    F.Volume->Gravity = FVector(0, 0, 0);
    FRotator R = F.AI->FindGrenadeDirectionToHitActor(nullptr, F.Pawn->Location + FVector(300, 300, 0), 1000.0f);
    EXPECT_EQ(R.Pitch, 0);
    // A target equally far along X and Y lies 45 degrees round, an eighth of the 65536 units in a
    // full turn: 8192.
    EXPECT_NEAR(R.Yaw, 8192, 1);
    // The target's feet, with gravity: the arc's pitch.
    F.Volume->Gravity = FVector(0, 0, -950);
    // With a target actor the point passed in does not count: a zero point still gives the yaw
    // toward (300, 300).
    R = F.AI->FindGrenadeDirectionToHitActor(Target, FVector(0, 0, 0), 1000.0f);
    // The target's middle is level with the thrower's and its half height is 40, so its feet are
    // 40 lower. That gives X of about 424.3 and D of about 426.1.
    const FLOAT X = 300.0f * std::sqrt(2.0f), H = -40.0f, D = std::sqrt(X * X + H * H);
    const FLOAT A = std::atan(H / (0.75f * X));
    // The 1e6 is the throwing speed of 1000 squared. A is about -0.1251 and the arcsine's argument
    // about 0.0247, so B is about 0.0247. Their mean, -0.0502 radians, comes to a pitch of about
    // -523 units, slightly downward.
    const FLOAT B = std::asin(0.5f * 950.0f * 0.75f * D * std::cos(A) * std::cos(A) / 1e6f + std::sin(A));
    EXPECT_NEAR(R.Pitch, (INT)(32767.0f * ((A + B) / 2.0f) / 3.1415925f), 1);
    EXPECT_LT(R.Pitch, 0);
    EXPECT_NEAR(R.Yaw, 8192, 1);
    // Out of reach: the 45-degree throw, still toward it.
    R = F.AI->FindGrenadeDirectionToHitActor(Target, FVector(0, 0, 0), 10.0f);
    // At speed 10 the divisor falls from 1e6 to 100 and the arcsine's argument rises to nearly
    // 1500. No angle has such a sine, so the fixed pitch of 8192 is used and the yaw is kept.
    EXPECT_EQ(R.Pitch, 8192);
    EXPECT_NEAR(R.Yaw, 8192, 1);
}

/*-----------------------------------------------------------------------------
	Action spots.
-----------------------------------------------------------------------------*/

namespace
{
// A spot at Location anchored at Node, facing Yaw, chained into the level's
// list.
AKvActionSpot* Spot(FAIFixture& F, FVector Location, ANavigationPoint* Node, INT Yaw, BYTE Fire, BYTE Cover)
{
    AKvActionSpot* S = F.Spawn<AKvActionSpot>(Location);
    S->Rotation = FRotator(0, Yaw, 0);
    S->m_Anchor = Node;
    S->m_eFire = Fire;
    S->m_eCover = Cover;
    // Puts the spot at the head of the list, so the list runs from the newest spot to the oldest.
    S->m_NextSpot = F.Info->m_ActionSpotList;
    F.Info->m_ActionSpotList = S;
    return S;
}
} // namespace

TEST(ActionSpots, ADeadHolderIsReleasedByTheFirstTest)
{
    FAIFixture F;
    AKvActionSpot* S = Spot(F, FVector(0, 0, 42), nullptr, 0, 1, 0);
    EXPECT_TRUE(S->IsNotInUse());
    S->m_pCurrentUser = F.Pawn;
    EXPECT_FALSE(S->IsNotInUse());
    // A health state of 4 counts as dead here. The pawn itself still exists, so the holder's
    // pointer is not null and the state has to be looked at.
    F.Pawn->HealthState = 4;
    EXPECT_TRUE(S->IsNotInUse());
    // IsNotInUse is more than a question: finding a dead holder, it clears m_pCurrentUser as well.
    EXPECT_EQ(S->m_pCurrentUser, nullptr);
}

TEST(ActionSpots, TheFireAndCoverTests)
{
    FAIFixture F;
    APathNode* Node = F.Node(0, 0);
    APawn* Target = F.AddTerrorist(FVector(400, 0, 42.15f))->Pawn;
    struct FCase
    {
        const char* What;
        FVector Location;
        // Rotation units, 65536 to a turn: 12379 is 68.0 degrees and 12561 is 69.0. The limit lies
        // between them, and the negative yaw shows that it holds on both sides.
        INT Yaw;
        BYTE Fire, Cover;
        // Decides whether the query names the target actor or just its point. A cover-only spot
        // passes the fire test for a point but fails it for an actor.
        UBOOL bTarget;
        UBOOL bFire, bCover;
    } Cases[] = {
        {"a fire spot facing the target", FVector(0, 0, 42), 0, 1, 0, 1, 1, 1},
        {"49 from the target", FVector(351, 0, 42), 0, 1, 0, 1, 0, 1},
        {"a cover-only spot, with a target actor", FVector(0, 0, 42), 0, 0, 1, 1, 0, 1},
        {"a cover-only spot, at a point", FVector(0, 0, 42), 0, 0, 1, 0, 1, 1},
        {"68 degrees off", FVector(0, 0, 42), 12379, 1, 0, 0, 1, 1},
        {"69 degrees off", FVector(0, 0, 42), 12561, 1, 0, 0, 0, 0},
        {"68 degrees off the other way", FVector(0, 0, 42), -12379, 1, 0, 0, 1, 1},
        {"neither fire nor cover", FVector(0, 0, 42), 0, 0, 0, 0, 0, 0},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        AKvActionSpot* S = Spot(F, Case.Location, Node, Case.Yaw, Case.Fire, Case.Cover);
        STActionSpotCheck Query{FVector(400, 0, 42), Case.bTarget ? (AActor*)Target : nullptr, 0};
        EXPECT_EQ(AKvAIController::CheckSpotValidForFire(S, Query), Case.bFire);
        EXPECT_EQ(AKvAIController::CheckSpotValidForCover(S, Query), Case.bCover);
    }
    // A wall between the target and the spot.
    AKvActionSpot* Hidden = Spot(F, FVector(0, 0, 42), Node, 0, 1, 0);
    // Added after the table has run, since a wall at X 200 to 210 would cut the line from the
    // spots at X 0 to the target at X 400.
    F.Planes->AddBox(FBox(FVector(200, -100, 0), FVector(210, 100, 300)));
    STActionSpotCheck Query{FVector(0, 0, 0), Target, 0};
    EXPECT_FALSE(AKvAIController::CheckSpotValidForFire(Hidden, Query));
    // Investigation spots below the level asked for.
    Hidden->m_bInvestigate = 1;
    Hidden->m_iInvestigateLevel = 2;
    // The comparison is strict: a spot of level 2 passes for 3 and fails for 2.
    Query.m_iMaxLevel = 3;
    EXPECT_TRUE(AKvAIController::CheckSpotValidForInvestigation(Hidden, Query));
    Query.m_iMaxLevel = 2;
    EXPECT_FALSE(AKvAIController::CheckSpotValidForInvestigation(Hidden, Query));
}

TEST(ActionSpots, TheSearchTakesTheSpotNearestAlongThePathsWithinRange)
{
    FAIFixture F;
    APathNode* A = F.Node(0, 0);
    APathNode* B = F.Node(300, 0);
    APathNode* C = F.Node(600, 0);
    F.BuildNetwork();
    // The search starts from the pawn's anchor, so the spot at B is 300 along the paths and the
    // one at C is 600.
    F.Pawn->Anchor = A;
    // A yaw of 32768 is half a turn, so the spots face back along X toward the threat at -1000, as
    // the cover test's angle limit demands.
    AKvActionSpot* AtC = Spot(F, FVector(600, 50, 42), C, 32768, 0, 1);
    AKvActionSpot* AtB = Spot(F, FVector(300, 50, 42), B, 32768, 0, 1);
    // Cover from a threat at -1000: the nearer spot along the paths.
    EXPECT_EQ(F.AI->FindPlaceToTakeCover(FVector(-1000, 0, 42), 1000.0f), AtB);
    // Held: the next one.
    AtB->m_pCurrentUser = F.AddTerrorist(FVector(-500, -500, 42.15f))->Pawn;
    EXPECT_EQ(F.AI->FindPlaceToTakeCover(FVector(-1000, 0, 42), 1000.0f), AtC);
    // Beyond MaxDistance in a straight line, though its anchor is in range
    // along the paths.
    EXPECT_EQ(F.AI->FindPlaceToTakeCover(FVector(-1000, 0, 42), 601.0f), nullptr);
    // Investigation from a point of one's choosing.
    AtC->m_bInvestigate = 1;
    // The range of 700 takes in the spot at C, about 602 away, and it is the one spot marked for
    // investigation.
    EXPECT_EQ(F.AI->FindInvestigationPoint(1, 700.0f, 0, FVector(-1000, 0, 42)), AtC);
    EXPECT_EQ(F.AI->FindInvestigationPoint(1, 700.0f, 1, FVector(-1000, 0, 42)), nullptr);
    EXPECT_EQ(F.AI->FindInvestigationPoint(0, 700.0f, 0, FVector(0, 0, 0)), nullptr);
}

TEST(ActionSpots, AgainstAHumanEnemyTheSquadIsKeptClear)
{
    FAIFixture F;
    AddDoorEvents();
    APathNode* A = F.Node(0, 0);
    APathNode* B = F.Node(300, 0);
    F.BuildNetwork();
    F.Pawn->Anchor = A;
    AKvActionSpot* AtB = Spot(F, FVector(300, 50, 42), B, 32768, 0, 1);
    AKvPlayerController* Human = F.Spawn<AKvPlayerController>();
    APawn* Enemy = F.AddTerrorist(FVector(-900, 0, 42.15f))->Pawn;
    // Replaces the terrorist's own controller, which makes this enemy count as a human player's.
    // The squad is then found through that controller's m_TeamManager.
    Enemy->Controller = Human;
    F.AI->Enemy = Enemy;
    // No squad: nothing to keep clear of.
    EXPECT_EQ(F.AI->FindPlaceToTakeCover(FVector(-1000, 0, 42), 1000.0f), AtB);
    AKvTalvernTeam* Squad = F.Spawn<AKvTalvernTeam>();
    Human->m_TeamManager = Squad;
    // The spot is at Y 50, so a member at Y 549 is 499 away, just inside the 500 that is kept
    // clear.
    APawn* Member = F.AddTerrorist(FVector(300, 549, 42.15f))->Pawn;
    Squad->m_Team[0] = Member;
    Squad->m_iMemberCount = 1;
    // 499 from the member: refused.
    EXPECT_EQ(F.AI->FindPlaceToTakeCover(FVector(-1000, 0, 42), 1000.0f), nullptr);
    Member->Location = FVector(300, 800, 42.15f);
    EXPECT_EQ(F.AI->FindPlaceToTakeCover(FVector(-1000, 0, 42), 1000.0f), AtB);
    // The route passing within 500 of a member.
    Member->Location = FVector(300, -480, 42.15f);
    // The spot itself is far enough away now, at 530 from the member, but node B at (300, 0) is
    // 480 away, so it is the route that is refused.
    EXPECT_EQ(F.AI->FindPlaceToTakeCover(FVector(-1000, 0, 42), 1000.0f), nullptr);
    // Only the first entry counts when the squad skips its leader's slot.
    Squad->m_Team[0] = nullptr;
    Squad->m_Team[1] = Member;
    // The count takes in the empty slot 0. The refusal that follows shows that a null entry is
    // passed over and does not end the scan.
    Squad->m_iMemberCount = 2;
    EXPECT_EQ(F.AI->FindPlaceToTakeCover(FVector(-1000, 0, 42), 1000.0f), nullptr);
    Squad->m_bSkipLeaderSlot = 1;
    EXPECT_EQ(F.AI->FindPlaceToTakeCover(FVector(-1000, 0, 42), 1000.0f), AtB);
}

TEST(ActionSpots, AFireSpotWithoutTargetComesFromTheTerroristsZone)
{
    FAIFixture F;
    AKvDeploymentZone* Zone = F.Spawn<AKvDeploymentZone>();
    F.Pawn->m_DZone = Zone;
    // Neither spot has an anchor and both are 5000 away, yet the calls below ask for a range of
    // 10. Spots from the zone's list are taken without regard to path or distance.
    AKvActionSpot* Far = Spot(F, FVector(5000, 0, 42), nullptr, 0, 1, 0);
    AKvActionSpot* Held = Spot(F, FVector(-5000, 0, 42), nullptr, 0, 1, 0);
    Held->m_pCurrentUser = F.Pawn;
    Zone->m_aActionSpots.AddItem(Held);
    Zone->m_aActionSpots.AddItem(Far);
    // Held comes first in the list but is in use, so Far is the answer each time. Far also stays
    // free between calls, because FindPlaceToFire does not claim the spot it returns.
    for (INT i = 0; i < 4; i++)
        EXPECT_EQ(F.AI->FindPlaceToFire(nullptr, FVector(0, 0, 0), 10.0f), Far);
    Far->m_pCurrentUser = F.Pawn;
    EXPECT_EQ(F.AI->FindPlaceToFire(nullptr, FVector(0, 0, 0), 10.0f), nullptr);
    // No zone spots and no enemy: none.
    Zone->m_aActionSpots.Empty();
    EXPECT_EQ(F.AI->FindPlaceToFire(nullptr, FVector(0, 0, 0), 10.0f), nullptr);
}

TEST(CoverSpots, ADestroyedSpotLeavesItsGroupWhole)
{
    FAIFixture F;
    AddDoorEvents();
    AKvTalvernCoverSpot* Head = F.Spawn<AKvTalvernCoverSpot>();
    AKvTalvernCoverSpot* G0 = F.Spawn<AKvTalvernCoverSpot>();
    AKvTalvernCoverSpot* G1 = F.Spawn<AKvTalvernCoverSpot>();
    // Sets the links up again before each removal, since each one changes them. The flags are
    // included because the first removal leaves G0 marked as a head.
    auto Group = [&] {
        Head->m_bCoverGroupHead = 1;
        Head->m_CoverGroup[0] = G0;
        Head->m_CoverGroup[1] = G1;
        G0->m_bCoverGroupHead = G1->m_bCoverGroupHead = 0;
        G0->m_CoverGroupHead = G1->m_CoverGroupHead = Head;
    };
    // The head goes: its first member heads the other.
    Group();
    // The notification is called directly, so the spots stay alive and can be grouped again for
    // the next part.
    Head->PostScriptDestroyed();
    EXPECT_TRUE(G0->m_bCoverGroupHead);
    // G1 moves from slot 1 of the old head to slot 0 of the new one; the list has no gap at its
    // front.
    EXPECT_EQ(G0->m_CoverGroup[0], G1);
    EXPECT_EQ(G0->m_CoverGroup[1], nullptr);
    EXPECT_EQ(G1->m_CoverGroupHead, G0);
    // A member goes: the head's list closes up.
    Group();
    G0->PostScriptDestroyed();
    // Removing the first member moves the second down into slot 0 and clears the slot it left.
    EXPECT_EQ(Head->m_CoverGroup[0], G1);
    EXPECT_EQ(Head->m_CoverGroup[1], nullptr);
    Group();
    G1->PostScriptDestroyed();
    // G1 was the last entry, so nothing moves and its slot is cleared.
    EXPECT_EQ(Head->m_CoverGroup[0], G0);
    EXPECT_EQ(Head->m_CoverGroup[1], nullptr);
}
