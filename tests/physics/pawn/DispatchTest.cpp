// The physics step's dispatch for actors, movers and pawns, mode changes,
// the base search, PostTouch delivery, crouch upkeep and replayed steps.
#include <gtest/gtest.h>

#include "PhysicsTestPawn.h"
#include "core/XnStandIns.h"
#include "engine/XnEngine.h"
#include "physics/XnMover.h"
#include "platform/FMemFileManagerPSX2.h"
#include "script/XnStack.h"
#include "tests/fixtures/EventStandIns.h"
#include "tests/fixtures/ScriptAssembler.h"

namespace
{
// The routines show by the level calls they make ("move"), root motion
// without a mesh by stopping the actor.
std::string RoutineRun(FWalkFixture& F, const AActor* Who)
{
    // The calls pile up until ClearCalls, so a caller has to clear them before the step it wants
    // to judge.
    if (!F.Planes->CallsOf("MoveActor").empty() || !F.Planes->CallsOf("FarMoveActor").empty())
        return "move";
    // Tested after the move calls, so an actor that moved and came to rest still reports "move".
    // "stopped" means something only if the caller set velocity or acceleration to non-zero before
    // the step.
    return Who->Velocity == FVector(0, 0, 0) && Who->Acceleration == FVector(0, 0, 0) ? "stopped" : "";
}
} // namespace

TEST(PhysicsDispatch, EachKindRunsOnlyItsModes)
{
    FWalkFixture F;
    ALevelTestActor* Actor = F.Spawn(FVector(0, 0, 300));
    AMover* Mover = F.Spawn<AMover>(FVector(0, 0, 300));
    ALevelTestActor* Leader = F.Spawn(FVector(0, 0, 600));
    // A trailer follows an owner; projectiles and fliers stay out of the
    // world without harm; the ladder is climbed up.
    ALadderVolume* Ladder = (ALadderVolume*)UObject::StaticConstructObject(ALadderVolume::StaticClass());
    Ladder->FaceDir = FVector(1, 0, 0);
    Ladder->ClimbDir = FVector(0, 0, 1);
    for (AActor* Who : {(AActor*)Actor, (AActor*)Mover})
    {
        Who->SetOwner(Leader);
        Who->bMovable = 1;
    }
    // The mover is on its way up to its key.
    Mover->bInterpolating = 1;
    Mover->PhysRate = 1;
    Mover->OldPos = Mover->Location;
    Mover->KeyPos[0] = FVector(0, 0, 100);
    struct FCase
    {
        BYTE Mode;
        const char* Actor;
        const char* Mover;
        const char* Pawn;
    };
    // An empty string means that the step neither moved the actor nor stopped it. For example,
    // PHYS_MovingBrush acts on the mover alone, and PHYS_RootMotion stops the plain actor and the
    // pawn but leaves the mover's velocity as it was.
    const FCase Cases[] = {
        {PHYS_Projectile, "move", "move", ""},
        {6, "", "", ""},
        {PHYS_MovingBrush, "", "move", ""},
        {PHYS_Trailer, "move", "move", ""},
        {PHYS_Flying, "", "", "move"},
        {PHYS_Ladder, "", "", "move"},
        {PHYS_RootMotion, "stopped", "", "stopped"},
        {PHYS_Rotating, "", "", ""},
    };
    for (const FCase& Case : Cases)
    {
        // Written straight to the field, because setPhysics would also search for a base, clear
        // the velocity and send events.
        Actor->Physics = Mover->Physics = F.Pawn->Physics = Case.Mode;
        // Lines up the pawn, its wish and its controller, so that no case starts with a turn left
        // over from the one before.
        F.Pawn->Controller->Rotation = F.Pawn->Rotation = F.Pawn->DesiredRotation = FRotator(0, 0, 0);
        const std::pair<AActor*, const char*> Expected[] = {{Actor, Case.Actor}, {Mover, Case.Mover},
                                                            {F.Pawn, Case.Pawn}};
        for (const auto& [Who, Routine] : Expected)
        {
            // Without this a move by the first actor would be credited to the next two.
            F.ClearCalls();
            Who->bIgnoreOutOfWorld = 1;
            // Both vectors are set again for each step, so zeros afterwards can only come from
            // that step.
            Who->Velocity = FVector(10, 0, 0);
            Who->Acceleration = FVector(0, 0, 10);
            if (Who == F.Pawn)
                F.Pawn->OnLadder = Ladder;
            Who->performPhysics(0.05f);
            EXPECT_EQ(RoutineRun(F, Who), Routine) << (INT)Case.Mode << " " << Who->GetName();
        }
    }
}

TEST(PhysicsDispatch, RotationStepAndItsZeroRates)
{
    FWalkFixture F;
    ALevelTestActor* Actor = F.Spawn(FVector(0, 0, 300));
    AMover* Mover = F.Spawn<AMover>(FVector(0, 0, 300));
    // Mode 6 makes no move calls for either kind, as the table in the test above shows, which
    // leaves the rotation to be seen alone.
    Actor->Physics = 6;
    Mover->Physics = 6;
    for (AActor* Who : {(AActor*)Actor, (AActor*)Mover})
    {
        Who->bMovable = 1;
        Who->bFixedRotationDir = 1;
    }
    // Whole turns: no step (it would turn pitch and roll by 3276).
    Actor->RotationRate = Mover->RotationRate = FRotator(65536, 0, -65536);
    Actor->performPhysics(0.05f);
    Mover->performPhysics(0.05f);
    EXPECT_EQ(Actor->Rotation, FRotator(0, 0, 0));
    EXPECT_EQ(Mover->Rotation, FRotator(0, 0, 0));
    // 100 units a second over 0.05 seconds gives a yaw of 5.
    Actor->RotationRate = Mover->RotationRate = FRotator(0, 100, 0);
    Actor->performPhysics(0.05f);
    Mover->performPhysics(0.05f);
    EXPECT_EQ(Actor->Rotation, FRotator(0, 5, 0));
    EXPECT_EQ(Mover->Rotation, FRotator(0, 5, 0));
    // An interpolating mover does not turn.
    Mover->bInterpolating = 1;
    Mover->performPhysics(0.05f);
    // Still 5 from the step before; another turn would have made it 10.
    EXPECT_EQ(Mover->Rotation, FRotator(0, 5, 0));
}

TEST(PhysicsDispatch, PawnStepBookkeeping)
{
    FWalkFixture F;
    APawn* P = F.Pawn;
    // A step too short to move: the timer and the average still run.
    P->Velocity = FVector(100, 0, 0);
    P->Acceleration = FVector(500, 0, 0);
    F.Controller->MoveTimer = 1.0f;
    P->AvgPhysicsTime = 0.1f;
    P->performPhysics(0.0002f);
    EXPECT_TRUE(F.Planes->Calls.empty());
    EXPECT_EQ(P->Location, FVector(0, 0, 42.15f));
    EXPECT_FLOAT_EQ(F.Controller->MoveTimer, 1.0f - 0.0002f);
    // The new average is four fifths of the old one plus a fifth of this step: 0.8 * 0.1 + 0.2 *
    // 0.0002 = 0.08004.
    EXPECT_FLOAT_EQ(P->AvgPhysicsTime, 0.08004f);
    EXPECT_EQ(P->LastAcceleration, P->Acceleration);
    EXPECT_TRUE(P->bSimulateGravity);

    // No walking under a controller whose remote role is 3.
    F.Controller->RemoteRole = ROLE_AutonomousProxy;
    // A step of full length, so the lack of calls comes from the role and not from the short-step
    // rule above.
    P->performPhysics(0.05f);
    EXPECT_TRUE(F.Planes->Calls.empty());
    EXPECT_EQ(P->Location, FVector(0, 0, 42.15f));

    // Out of the world: a player's pawn stays and its step is not counted;
    // an AI pawn hears "FellOutOfWorld" every step.
    P->Region.ZoneNumber = 0;
    F.Controller->bIsPlayer = 1;
    F.Controller->MoveTimer = 1.0f;
    P->performPhysics(0.05f);
    // Compared exactly: the timer must not have been touched at all, unlike in the short step,
    // which did count down.
    EXPECT_EQ(F.Controller->MoveTimer, 1.0f);
    EXPECT_TRUE(GLevelEvents.empty());
    F.Controller->bIsPlayer = 0;
    P->performPhysics(0.05f);
    P->performPhysics(0.05f);
    // The log was still empty after the player's step, so both entries come from the two AI steps.
    // The event is sent again each time, and the timer checked next stands still.
    EXPECT_EQ(LevelEventsWith("FellOutOfWorld").size(), 2u);
    EXPECT_EQ(F.Controller->MoveTimer, 1.0f);
    // Ignoring the world's edge lets the step run in full again, so the timer falls from 1.0 to
    // 0.95 although the zone is still 0.
    P->bIgnoreOutOfWorld = 1;
    P->performPhysics(0.05f);
    EXPECT_FLOAT_EQ(F.Controller->MoveTimer, 0.95f);
}

TEST(PhysicsDispatch, PostTouchServesOneQueuedActorAStep)
{
    FWalkFixture F;
    ALevelTestActor* Actor = F.Spawn(FVector(0, 0, 300));
    ALevelTestActor* A = F.Spawn(FVector(100, 0, 300));
    ALevelTestActor* B = F.Spawn(FVector(200, 0, 300));
    ALevelTestActor* C = F.Spawn(FVector(300, 0, 300));
    // The queue is a chain through PendingTouch: Actor leads to A, A to B and B to C.
    Actor->PendingTouch = A;
    A->PendingTouch = B;
    B->PendingTouch = C;
    // One step more than there are queued actors: the fourth finds the queue empty and must add no
    // event.
    for (INT Step = 0; Step < 4; Step++)
        Actor->performPhysics(0.05f);
    const std::string Name = Actor->GetName();
    EXPECT_EQ(LevelEventsWith("PostTouch"),
              (std::vector<std::string>{Named(A, "PostTouch", Actor), Named(B, "PostTouch", Actor),
                                        Named(C, "PostTouch", Actor)}));
    // Serving an actor moves the head on and clears the served actor's own link, so A and B do not
    // keep pointing at their old successors.
    EXPECT_EQ(Actor->PendingTouch, nullptr);
    EXPECT_EQ(A->PendingTouch, nullptr);
    EXPECT_EQ(B->PendingTouch, nullptr);
}

TEST(PhysicsDispatch, ALapsingCrouchEndsInTheStepItRunsOut)
{
    FWalkFixture F;
    AWalkPawn* P = F.Pawn;
    P->CrouchRadius = 20;
    P->CrouchHeight = 30;
    ((AActor*)AWalkPawn::StaticClass()->GetDefaultObject())->CollisionHeight = 40;
    ((AActor*)AWalkPawn::StaticClass()->GetDefaultObject())->CollisionRadius = 20;
    AddEventStandIn(AWalkPawn::StaticClass(), "StartCrouch", 4, [](UObject*, FFrame&, void*) {});
    AddEventStandIn(AWalkPawn::StaticClass(), "EndCrouch", 4,
                    [](UObject*, FFrame&, void*) { GLevelEvents.push_back("EndCrouch"); });
    // The wish alone is enough: the next step crouches the pawn and its height becomes
    // CrouchHeight, 30.
    P->bWantsToCrouch = 1;
    P->performPhysics(0.05f);
    EXPECT_TRUE(P->bIsCrouched);
    EXPECT_EQ(P->CollisionHeight, 30.0f);

    P->bTryToUncrouch = 1;
    // Exactly as long as the step, so the time reaches zero within it. The same step must then
    // withdraw the wish and stand the pawn up, not leave that to the next one.
    P->UncrouchTime = 0.05f;
    GLevelEvents.clear();
    P->performPhysics(0.05f);
    EXPECT_FALSE(P->bWantsToCrouch);
    EXPECT_FALSE(P->bTryToUncrouch);
    EXPECT_FALSE(P->bIsCrouched);
    // The standing height comes from the class default object, set to 40 above. That object is
    // shared by all pawns of the class, which is why the test puts its sizes back to 0 at the end.
    EXPECT_EQ(P->CollisionHeight, 40.0f);
    EXPECT_EQ(LevelEventsWith("EndCrouch").size(), 1u);
    ((AActor*)AWalkPawn::StaticClass()->GetDefaultObject())->CollisionHeight = 0;
    ((AActor*)AWalkPawn::StaticClass()->GetDefaultObject())->CollisionRadius = 0;
}

TEST(PhysicsModes, SetPhysicsSearchesOrDropsTheBase)
{
    FWalkFixture F;
    ALevelTestActor* Actor = F.Spawn(FVector(0, 0, 12));
    F.Enter(Actor);
    Actor->CollisionRadius = Actor->CollisionHeight = 10;
    Actor->Physics = PHYS_Walking;
    // The base is already the actor that the trace will find, so the search has nothing to change
    // and sends no BaseChange.
    Actor->Base = F.Info;
    Actor->Velocity = Actor->Acceleration = FVector(1, 2, 3);
    F.ClearCalls();

    // Rotating: one trace 8 down; the same base is not set again.
    Actor->setPhysics(PHYS_Rotating);
    auto Traces = F.Planes->CallsOf("SingleLineCheck");
    ASSERT_EQ(Traces.size(), 1u);
    // The actor's lower end is at 12 - 10 = 2, so a trace of 8 reaches the ground beneath it.
    EXPECT_EQ(Traces[0].Delta, FVector(0, 0, -8));
    EXPECT_EQ(Traces[0].Flags, 0xDFu);
    EXPECT_TRUE(LevelEventsWith("BaseChange").empty());
    // The change of mode also stops the actor, which was given (1, 2, 3) for both vectors.
    EXPECT_EQ(Actor->Velocity, FVector(0, 0, 0));
    EXPECT_EQ(Actor->Acceleration, FVector(0, 0, 0));
    EXPECT_EQ(LevelEventsWith("PhysicsChangedFor"),
              std::vector<std::string>{Named(F.Volume, "PhysicsChangedFor", Actor)});

    // The same mode again: nothing, no event.
    F.ClearCalls();
    Actor->setPhysics(PHYS_Rotating);
    EXPECT_TRUE(F.Planes->Calls.empty());
    EXPECT_TRUE(GLevelEvents.empty());

    // Falling drops the base.
    Actor->setPhysics(PHYS_Falling);
    EXPECT_EQ(Actor->Base, nullptr);
    EXPECT_EQ(Actor->Physics, PHYS_Falling);

    // Out of the rag-doll mode only to none.
    Actor->Physics = 12;
    F.ClearCalls();
    Actor->setPhysics(PHYS_Walking);
    // The refused change leaves the mode alone and tells the volume nothing.
    EXPECT_EQ(Actor->Physics, 12);
    EXPECT_TRUE(GLevelEvents.empty());
    Actor->setPhysics(PHYS_None);
    EXPECT_EQ(Actor->Physics, PHYS_None);
    // Falling had cleared the base, so finding it here shows that a change to PHYS_None searches
    // again.
    EXPECT_EQ(Actor->Base, F.Info);
    // Counted since the last ClearCalls: one event for the accepted change, none for the refused
    // one.
    EXPECT_EQ(LevelEventsWith("PhysicsChangedFor").size(), 1u);

    // FindBase on a miss clears the base.
    Actor->Location = FVector(0, 0, 200);
    Actor->FindBase();
    EXPECT_EQ(Actor->Base, nullptr);

    // The native, through the virtual table.
    FScriptAssembler A;
    A.Token(EX_ByteConst).Byte(PHYS_Flying).EndParms().Token(EX_Nothing);
    FFrame Stack(Actor);
    // The frame reads straight from the assembler's buffer, so A has to outlive the call and must
    // not grow after this point.
    Stack.Code = A.Code.data();
    Actor->execSetPhysics(Stack, nullptr);
    EXPECT_EQ(Actor->Physics, PHYS_Flying);
}

TEST(PhysicsModes, AutonomousStepsQuantiseAndSmooth)
{
    FWalkFixture F;
    APawn* P = F.Pawn;
    // With no physics mode the location stays put, leaving only the rounding and the smoothing to
    // be seen.
    P->Physics = PHYS_None;
    P->Acceleration = FVector(12.37f, -12.37f, 0.05f);
    P->Location = FVector(100, 50, 20);
    P->SmoothedLocation = FVector(0, 0, 0);
    UNullEngine* Engine = (UNullEngine*)UObject::StaticConstructObject(UNullEngine::StaticClass());
    // The smoothing depends on global state, the engine's last frame time and the tick counter, so
    // the old engine is kept to be put back at the end.
    UEngine* const OldEngine = g_pEngine;
    g_pEngine = Engine;
    Engine->LastDeltaSeconds = 0.05f;
    GTicks = 1000;
    // 60 ticks since the last drawing is the longest gap that still smooths; the 61 used further
    // down makes the smoothed location jump to the real one.
    P->LastRenderTick = 1000 - 60;
    P->AutonomousPhysics(0.05f);
    // Each component is cut to tenths towards zero: 12.37 becomes 12.3, -12.37 becomes -12.3 where
    // rounding down would give -12.4, and 0.05 becomes 0.
    EXPECT_FLOAT_EQ(P->Acceleration.X, 12.3f);
    EXPECT_FLOAT_EQ(P->Acceleration.Y, -12.3f);
    EXPECT_EQ(P->Acceleration.Z, 0.0f);
    // X and Y cover 0.4 of the gap in this frame, 40 of 100 and 20 of 50, while Z takes the real
    // height at once.
    EXPECT_FLOAT_EQ(P->SmoothedLocation.X, 40.0f);
    EXPECT_FLOAT_EQ(P->SmoothedLocation.Y, 20.0f);
    EXPECT_EQ(P->SmoothedLocation.Z, 20.0f);
    P->SmoothedLocation = FVector(0, 0, 0);
    P->LastRenderTick = 1000 - 61;
    P->AutonomousPhysics(0.05f);
    EXPECT_EQ(P->SmoothedLocation, P->Location);
    // The counter wraps: drawn "after" it a frame ago still counts.
    GTicks = 5;
    // As a signed number this is -4, so the gap is 5 - (-4) = 9 ticks, well within 60. Comparing
    // the two values directly, without the wrapping subtraction, would get this wrong.
    P->LastRenderTick = (INT)0xFFFFFFFC;
    P->SmoothedLocation = FVector(0, 0, 0);
    P->AutonomousPhysics(0.05f);
    EXPECT_FLOAT_EQ(P->SmoothedLocation.X, 40.0f);
    // Put back before the delete, so the global never points at a freed engine.
    g_pEngine = OldEngine;
    GTicks = 0;
    delete Engine;
}

TEST(PhysicsModes, AnEventThatDestroysThePawnEndsItsStep)
{
    FWalkFixture F;
    AWalkPawn* P = F.Pawn;
    // Walking off a ledge while running: "Falling" destroys the pawn.
    F.Planes->Solids.clear();
    P->Base = nullptr;
    P->Velocity = FVector(200, 0, 0);
    P->Acceleration = FVector(1000, 0, 0);
    // The hook runs inside the event, while the pawn's physics step is still on the call stack.
    // The step has to notice the destruction when the event returns.
    GLevelEventHook = [&](UObject* Who, const std::string& Event) {
        if (Who == P && Event == "Falling")
            F.Level->DestroyActor(P);
    };
    F.ClearCalls();
    P->performPhysics(0.05f);
    // Destroying only marks the pawn here; the object can still be read, which the next check
    // relies on.
    EXPECT_TRUE(P->bDeleteMe);
    // The step stopped right after the event: it neither switched to falling nor went on to the
    // closing work for attached actors, and the volume heard of no change.
    EXPECT_EQ(P->Physics, PHYS_Walking);
    EXPECT_TRUE(F.Planes->CallsOf("MoveAttachedEnd").empty());
    EXPECT_TRUE(LevelEventsWith("PhysicsChangedFor").empty());
}
