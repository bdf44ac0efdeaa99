// Controllers: the latent moves and waits, wall adjustment and the level's
// controller list.
#include <gtest/gtest.h>

#include "tests/fixtures/EventHandlers.h"
#include "WorldTestActor.h"
#include "WorldTestSupport.h"
#include "physics/XnMover.h"
#include "script/XnNative.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/ScriptAssembler.h"
#include "tests/fixtures/StructFixture.h"

// A pawn whose steering step is recorded and arrives when the test says
// so; its eyes are at its location.
class ASteeredPawn : public APawn
{
    DECLARE_CLASS(ASteeredPawn, APawn, 0, LevelTest)
public:
    // While this is 0 a step reports that the move is still under way. A test sets it to 1 to let
    // the next step arrive.
    UBOOL bArrives = 0;
    INT Steps = 0;
    FVector LastDest{0, 0, 0};
    ASteeredPawn() {}
    // The return value and MoveResult belong together: 1 in both means arrived, while 0 leaves
    // MoveResult untouched and the wait running. Controller is dereferenced on arrival, so the
    // pawn must be possessed by then.
    INT moveToward(const FVector& Dest, AActor*) override
    {
        Steps++;
        LastDest = Dest;
        if (!bArrives)
            return 0;
        Controller->MoveResult = 1;
        return 1;
    }
};
IMPLEMENT_CLASS(ASteeredPawn)

namespace
{
using FNativeMember = void (AController::*)(FFrame&, void*);

// A level with an AI controller possessing a pawn.
struct FControllerFixture : FLevelFixture
{
    ALevelTestAI* AI;
    ASteeredPawn* Pawn;
    INT Preparations = 0;

    FControllerFixture()
    {
        // The class outlives the fixtures, so these changes to it are made once, by the first
        // fixture. The handler installed here captures nothing and can stay in place.
        static const UBOOL Ready = [] {
            AddLevelEvents(ASteeredPawn::StaticClass());
            ((AActor*)ASteeredPawn::StaticClass()->GetDefaultObject())->Role = ROLE_Authority;
            FEventBuilder(ASteeredPawn::StaticClass(), "EyePosition").ReturnVector().Done(
                [](UObject*, FFrame&, void* Result) { *(FVector*)Result = FVector(0, 0, 0); });
            return 1;
        }();
        (void)Ready;
        AI = Spawn<ALevelTestAI>();
        Pawn = Spawn<ASteeredPawn>(FVector(0, 0, 0));
        // Possession is set up by hand and needs both pointers: the natives reach the pawn through
        // AI->Pawn, and the pawn's step reports through Controller.
        AI->Pawn = Pawn;
        Pawn->Controller = AI;
        // The tests' numbers rest on these values: a speed of 400 in the move timer, and a radius
        // of 20 in the path offset and the sidestep around a wall.
        Pawn->MaxDesiredSpeed = 1.0f;
        Pawn->GroundSpeed = 400.0f;
        Pawn->AirSpeed = 400.0f;
        Pawn->WalkSpeedFactor = 0.5f;
        Pawn->CollisionRadius = 20.0f;
        Pawn->CollisionHeight = 40.0f;
        // This handler captures the fixture, so it is installed again for each one. Leaving it to
        // the one-time block above would make it count into a fixture that is gone.
        FEventBuilder(APathNode::StaticClass(), "SuggestMovePreparation").Object("Other").ReturnBool().Done(
            [this](UObject*, FFrame&, void*) { Preparations++; });
    }

    // This needs a state frame, so it must not be used on a controller without one.
    INT Latent() const { return AI->GetStateFrame()->LatentAction; }

    // Runs a native over the code (its arguments and the end of the list);
    // expects the whole code read.
    void Run(FNativeMember Native, const FScriptAssembler& Arguments, void* Result = nullptr, AController* On = nullptr)
    {
        // The copy lets the end tokens be added without changing the caller's arguments. It must
        // live until the call is over, because Stack.Code points into its buffer.
        FScriptAssembler Code = Arguments;
        Code.EndParms().Token(EX_Nothing);
        AController* Target = On ? On : AI;
        FFrame Stack(Target);
        Stack.Code = Code.Code.data();
        // A native may write a result even when the caller wants none, so it gets somewhere to put
        // it.
        BYTE Scratch[16] = {};
        (Target->*Native)(Stack, Result ? Result : Scratch);
        // The last byte is the EX_Nothing filler. Stopping exactly on it shows that the native
        // read its arguments and the end of the list, neither less nor more, which script code
        // following the call depends on.
        EXPECT_EQ(Stack.Code, Code.Code.data() + Code.Code.size() - 1);
    }
    // Polls the running wait once with the delta.
    void Poll(FLOAT Delta = 0.1f)
    {
        FFrame Stack(AI);
        // The number of the running wait is also the index of the native that polls it, such as
        // 501 after a MoveTo. The time step travels through the result pointer. A wait must be
        // running, or entry 0 would be called.
        GNatives[Latent()](AI, Stack, &Delta);
    }
    // A navigation point at Location, outside the actor list.
    APathNode* NewPathNode(FVector Location)
    {
        // The node is constructed directly rather than spawned, so the links that spawning would
        // provide, Level and XLevel, are filled in by hand.
        APathNode* Node = (APathNode*)UObject::StaticConstructObject(APathNode::StaticClass(), Level->GetOuter());
        Node->Level = Info;
        Node->XLevel = Level;
        Node->Location = Location;
        return Node;
    }
};

FScriptAssembler Vector(FVector V)
{
    FScriptAssembler A;
    A.Token(EX_VectorConst).Float(V.X).Float(V.Y).Float(V.Z);
    return A;
}
FScriptAssembler& Obj(FScriptAssembler& A, UObject* O)
{
    // A null object has its own token with no operand, so it must not be written as an
    // EX_ObjectConst.
    if (O)
        return A.Token(EX_ObjectConst).Object(O);
    return A.Token(EX_NoObject);
}
FScriptAssembler& Flt(FScriptAssembler& A, FLOAT F)
{
    return A.Token(EX_FloatConst).Float(F);
}
// MoveTo(Destination, Focus, Speed, 0).
FScriptAssembler MoveTo(FVector Destination, UObject* Focus = nullptr, FLOAT Speed = 1.0f)
{
    // The arguments are read by position, so their order here must match the native's. EX_Nothing
    // stands for an optional argument that is left out.
    FScriptAssembler A = Vector(Destination);
    Obj(A, Focus);
    Flt(A, Speed);
    return A.Token(EX_Nothing);
}
// MoveToward(Target, Focus, Speed, Offset, 0, 0).
FScriptAssembler MoveToward(UObject* Target, FLOAT Offset = 0.0f)
{
    FScriptAssembler A;
    Obj(A, Target);
    // The focus is left out, so the move falls back on its own choice, which the tests see as the
    // target itself.
    A.Token(EX_Nothing);
    Flt(A, 1.0f);
    Flt(A, Offset);
    return A.Token(EX_Nothing).Token(EX_Nothing);
}
} // namespace

TEST(LatentMoves, MovesWithoutPawnOrTargetEndAtOnce)
{
    FControllerFixture F;
    F.AI->Pawn = nullptr;
    F.Run(&AController::execMoveTo, MoveTo(FVector(100, 0, 0)));
    // A MoveResult of 2 means that the move failed. With LatentAction at 0 the script would go on
    // at once instead of waiting for a pawn that is not there.
    EXPECT_EQ(F.AI->MoveResult, 2);
    EXPECT_EQ(F.Latent(), 0);
    F.AI->Pawn = F.Pawn;
    F.Run(&AController::execMoveToward, MoveToward(nullptr));
    EXPECT_EQ(F.AI->MoveResult, 2);
    EXPECT_EQ(F.Latent(), 0);
}

TEST(LatentMoves, MoveToWaitsUntilArrival)
{
    FControllerFixture F;
    // The flag is raised beforehand so that the check below can see the new move clear it.
    F.AI->bAdjusting = 1;
    F.Run(&AController::execMoveTo, MoveTo(FVector(400, 0, 0), nullptr, 2.0f));
    EXPECT_EQ(F.Latent(), 501);
    EXPECT_EQ(F.AI->MoveResult, 0);
    EXPECT_EQ(F.AI->Destination, FVector(400, 0, 0));
    EXPECT_EQ(F.AI->FocalPoint, FVector(400, 0, 0));
    EXPECT_EQ(F.AI->AdjustLoc, FVector(400, 0, 0));
    EXPECT_FALSE(F.AI->bAdjusting);
    // A speed of 2 was asked for, but MaxDesiredSpeed is 1.
    EXPECT_EQ(F.Pawn->DesiredSpeed, 1.0f);
    // 1 + 2 x 400 / (400 x 1).
    EXPECT_FLOAT_EQ(F.AI->MoveTimer, 3.0f);
    // The first step is taken when the move starts, without waiting for a poll.
    EXPECT_EQ(F.Pawn->Steps, 1);
    F.Poll();
    EXPECT_EQ(F.Latent(), 501);
    F.Pawn->bArrives = 1;
    F.Poll();
    EXPECT_EQ(F.Latent(), 0);
    EXPECT_EQ(F.AI->MoveResult, 1);
    // A timer run out abandons the move.
    F.Run(&AController::execMoveTo, MoveTo(FVector(0, 50, 0), F.Pawn));
    // A focus actor was given, so FocalPoint is not set from the destination and still holds the
    // value of the previous move.
    EXPECT_EQ(F.AI->FocalPoint, FVector(400, 0, 0));
    F.Pawn->bArrives = 0;
    // A negative timer means that the time is used up. The step is told not to arrive, so the
    // result 2 can come from the timer alone.
    F.AI->MoveTimer = -0.1f;
    F.Poll();
    EXPECT_EQ(F.Latent(), 0);
    EXPECT_EQ(F.AI->MoveResult, 2);
}

TEST(LatentMoves, SpeedIsCappedByThePawn)
{
    struct FCase
    {
        // The three cases are a request above the limit, one below it, and a negative limit, which
        // must end in 0 and not in a negative speed.
        FLOAT Speed, Max, Expected;
    } Cases[] = {{2.0f, 0.8f, 0.8f}, {0.5f, 0.8f, 0.5f}, {1.0f, -1.0f, 0.0f}};
    for (const FCase& Case : Cases)
    {
        FControllerFixture F;
        F.Pawn->MaxDesiredSpeed = Case.Max;
        F.Run(&AController::execMoveTo, MoveTo(FVector(100, 0, 0), nullptr, Case.Speed));
        EXPECT_FLOAT_EQ(F.Pawn->DesiredSpeed, Case.Expected);
    }
    // A pawn asked to stand still gets half a second; walking stretches the
    // timer by the walking factor; a suspended move gets two more seconds.
    FControllerFixture F;
    F.Pawn->DesiredSpeed = 0.0f;
    F.Pawn->setMoveTimer(400.0f);
    EXPECT_FLOAT_EQ(F.AI->MoveTimer, 0.5f);
    F.Pawn->DesiredSpeed = 1.0f;
    F.Pawn->bIsWalking = 1;
    F.Pawn->WalkSpeedFactor = 0.25f;
    F.AI->bPreparingMove = 1;
    F.AI->PendingMoveActor = F.Pawn;
    F.Pawn->setMoveTimer(400.0f);
    // The parts are one second to start with, then 400 / 400 / 0.25 = 4 for the walk, then 2 for
    // the suspended move. The distance 400 is the one passed to setMoveTimer.
    EXPECT_FLOAT_EQ(F.AI->MoveTimer, 1.0f + 4.0f + 2.0f);
}

TEST(LatentMoves, MoveTowardAPawn)
{
    FControllerFixture F;
    ALevelTestPawn* Target = F.Spawn<ALevelTestPawn>(FVector(5000, 0, 0));
    Target->CollisionHeight = 50.0f;
    F.Run(&AController::execMoveToward, MoveToward(Target));
    EXPECT_EQ(F.Latent(), 503);
    // For a pawn the timer does not depend on the distance: the formula used for places would give
    // 1 + 2 x 5000 / 400 = 26 here.
    EXPECT_FLOAT_EQ(F.AI->MoveTimer, 1.2f);
    EXPECT_EQ(F.AI->MoveTarget, Target);
    EXPECT_EQ(F.AI->Focus, Target);
    // A flyer aims above the target; Destination is the target's own place.
    F.Pawn->Physics = PHYS_Flying;
    F.Pawn->DesiredSpeed = 0.3f;
    F.Poll();
    // The aim point is 35 units up, 0.7 of the target's CollisionHeight of 50. The raised point
    // goes to the steering step alone and is not stored in Destination.
    EXPECT_EQ(F.Pawn->LastDest, FVector(5000, 0, 35));
    EXPECT_EQ(F.AI->Destination, FVector(5000, 0, 0));
    EXPECT_FLOAT_EQ(F.Pawn->DesiredSpeed, 0.3f);
    // Losing the target ends the move as failed.
    F.AI->MoveTarget = nullptr;
    F.Poll();
    EXPECT_EQ(F.Latent(), 0);
    EXPECT_EQ(F.AI->MoveResult, 2);
}

TEST(LatentMoves, MoveTowardANavigationPoint)
{
    FControllerFixture F;
    APathNode* Anchor = F.NewPathNode(FVector(0, 0, 0));
    APathNode* Point = F.NewPathNode(FVector(300, 0, 0));
    UReachSpec* Spec = (UReachSpec*)UObject::StaticConstructObject(UReachSpec::StaticClass());
    // The path from Anchor to Point is found by looking through the anchor's ReachSpecs for one
    // that ends at the target, so both this link and Pawn->Anchor are needed for CurrentPath.
    Spec->End = Point;
    Spec->ReachFlags = 1;
    Anchor->ReachSpecs.AddItem(Spec);
    F.Pawn->Anchor = Anchor;
    Point->bSpecialForced = 1;
    // The offset is random, so a fixed seed keeps the run repeatable.
    appRandInit(1);
    for (INT i = 0; i < 20; i++)
    {
        // Each move uses this radius up and resets it to 0, so it has to be set again for the next
        // pass.
        F.Pawn->NextPathRadius = 100.0f;
        F.Run(&AController::execMoveToward, MoveToward(Point));
        // The path radius less the pawn's own leaves 100 - 20 = 80. The offset is drawn from 0.7
        // of that, which is 56, up to but not including the full 80.
        EXPECT_GE(F.Pawn->DestinationOffset, 56.0f);
        EXPECT_LT(F.Pawn->DestinationOffset, 80.0f);
        EXPECT_EQ(F.Pawn->NextPathRadius, 0.0f);
    }
    EXPECT_EQ(F.AI->CurrentPath, Spec);
    // The point has bSpecialForced set, so it is asked for a preparation once for each of the 20
    // moves.
    EXPECT_EQ(F.Preparations, 20);
    F.Pawn->NextPathRadius = 100.0f;
    F.Run(&AController::execMoveToward, MoveToward(Point, 30.0f));
    // An offset given by the script replaces the random one.
    EXPECT_EQ(F.Pawn->DestinationOffset, 30.0f);
    // The route's goal, or a point that must be reached, gets no offset.
    F.AI->RouteGoal = Point;
    F.Pawn->NextPathRadius = 100.0f;
    F.Run(&AController::execMoveToward, MoveToward(Point));
    EXPECT_EQ(F.Pawn->DestinationOffset, 0.0f);
    // A suspended move takes no steering step.
    F.Pawn->Steps = 0;
    // Steps was cleared just before, as the moves above have already counted some.
    F.AI->bPreparingMove = 1;
    F.Run(&AController::execMoveToward, MoveToward(Point));
    EXPECT_EQ(F.Pawn->Steps, 0);
}

TEST(LatentMoves, FacingTestOfFinishRotation)
{
    FControllerFixture F;
    struct FCase
    {
        INT Delta;
        UBOOL bFacing;
    } Cases[] = {{1999, 1}, {63536, 1}, {2000, 0}, {63535, 0}, {65536 + 100, 1}, {-100, 1}};
    for (const FCase& Case : Cases)
    {
        F.Pawn->Rotation = FRotator(0, 1000, 0);
        // Starting from a yaw of 1000 shows that the difference between the two rotations is what
        // counts, not the desired value itself.
        F.Pawn->DesiredRotation = FRotator(0, 1000 + Case.Delta, 0);
        F.Run(&AController::execFinishRotation, FScriptAssembler());
        // The wait starts even when the pawn faces the right way already; the decision is left to
        // the poll.
        ASSERT_EQ(F.Latent(), 509);
        F.Poll();
        EXPECT_EQ(F.Latent() == 0, Case.bFacing) << Case.Delta;
        // Cases that do not face leave their wait running, so it is cleared before the next one.
        F.AI->GetStateFrame()->LatentAction = 0;
    }
}

TEST(LatentWaits, LandingSleepAndLadders)
{
    FControllerFixture F;
    F.Run(&AController::execWaitForLanding, FScriptAssembler());
    // The pawn is not falling, so there is nothing to wait for, though the time limit of 4 seconds
    // is stored all the same.
    EXPECT_EQ(F.Latent(), 0);
    EXPECT_EQ(F.AI->LatentFloat, 4.0f);
    F.Pawn->Physics = PHYS_Falling;
    F.Run(&AController::execWaitForLanding, FScriptAssembler());
    EXPECT_EQ(F.Latent(), 528);
    F.AI->Pawn = nullptr;
    F.Poll(0.5f);
    // With no pawn the landing cannot be seen, so the wait goes on and its time runs down: 4 - 0.5
    // = 3.5.
    EXPECT_EQ(F.Latent(), 528);
    EXPECT_FLOAT_EQ(F.AI->LatentFloat, 3.5f);
    F.AI->Pawn = F.Pawn;
    F.Pawn->Physics = PHYS_Walking;
    F.Poll();
    EXPECT_EQ(F.Latent(), 0);

    // StopWaiting ends only a sleep.
    F.AI->LatentFloat = 2.0f;
    F.Run(&AController::execStopWaiting, FScriptAssembler());
    EXPECT_EQ(F.AI->LatentFloat, 2.0f);
    // 384 is the number of the sleep wait. The -1 stored by StopWaiting leaves no time to sleep,
    // while without that wait LatentFloat keeps its 2.
    F.AI->GetStateFrame()->LatentAction = 384;
    F.Run(&AController::execStopWaiting, FScriptAssembler());
    EXPECT_EQ(F.AI->LatentFloat, -1.0f);

    // A ladder move ends on EndClimbLadder, anchoring the pawn when it
    // overlaps the ladder.
    ALadder* Ladder = (ALadder*)UObject::StaticConstructObject(ALadder::StaticClass(), F.Level->GetOuter());
    Ladder->Level = F.Info;
    // The centres are 10 units apart and the radii add up to 20 + 20 = 40, so pawn and ladder
    // overlap.
    Ladder->Location = FVector(10, 0, 0);
    Ladder->CollisionRadius = Ladder->CollisionHeight = 20.0f;
    F.AI->GetStateFrame()->LatentAction = 503;
    F.AI->MoveTarget = Ladder;
    F.Run(&AController::execEndClimbLadder, FScriptAssembler());
    EXPECT_EQ(F.Latent(), 0);
    EXPECT_EQ(F.Pawn->Anchor, Ladder);
}

TEST(LatentWaits, NoStateFrameNoWait)
{
    FControllerFixture F;
    ALevelTestAI* Bare = (ALevelTestAI*)UObject::StaticConstructObject(ALevelTestAI::StaticClass());
    // The controller is given a pawn and a level, so the missing state frame is what keeps the
    // natives from starting a wait. Run still checks that they read their arguments.
    Bare->Pawn = F.Pawn;
    Bare->Level = F.Info;
    ASSERT_EQ(Bare->GetStateFrame(), nullptr);
    F.Run(&AController::execMoveTo, MoveTo(FVector(100, 0, 0)), nullptr, Bare);
    F.Run(&AController::execFinishRotation, FScriptAssembler(), nullptr, Bare);
    F.Run(&AController::execStopWaiting, FScriptAssembler(), nullptr, Bare);
    F.Run(&AController::execEndClimbLadder, FScriptAssembler(), nullptr, Bare);
    EXPECT_EQ(Bare->GetStateFrame(), nullptr);
    Bare->Pawn = nullptr;
}

TEST(WallAdjust, GivesUpOrGoesAround)
{
    FControllerFixture F;
    // Not moving: nothing.
    F.AI->AdjustFromWall(FVector(-1, 0, 0), nullptr);
    // No move is running, so the timer must keep its 0 and not be set to -1 as for a move given
    // up.
    EXPECT_EQ(F.AI->MoveTimer, 0.0f);
    // Every line and box is clear in this level: the pawn steps aside to
    // its right (16 + 1.5 x 20 units).
    F.Run(&AController::execMoveTo, MoveTo(FVector(400, 0, 0)));
    F.AI->AdjustFromWall(FVector(-1, 0, 0), nullptr);
    EXPECT_TRUE(F.AI->bAdjusting);
    // The move heads along +X, and the free spot is found at 16 + 30 = 46 units along -Y.
    EXPECT_EQ(F.AI->AdjustLoc, FVector(0, -46, 0));
    EXPECT_GT(F.AI->MoveTimer, 0.0f);
    // Adjusting already: the move is given up.
    F.AI->AdjustFromWall(FVector(-1, 0, 0), nullptr);
    // A timer of -1 makes the next poll end the move as failed, as in MoveToWaitsUntilArrival.
    EXPECT_EQ(F.AI->MoveTimer, -1.0f);
    // No way around: given up too.
    F.Run(&AController::execMoveTo, MoveTo(FVector(400, 0, 0)));
    // The MoveTo just before has cleared bAdjusting, so the pawn does look for a way this time and
    // gives up because the lines are blocked.
    F.Level->bLineBlocked = 1;
    F.Level->LineHitActor = F.Info;
    F.AI->AdjustFromWall(FVector(-1, 0, 0), nullptr);
    EXPECT_EQ(F.AI->MoveTimer, -1.0f);
    // Without a pawn nothing happens and the native answers false.
    F.Run(&AController::execMoveTo, MoveTo(FVector(400, 0, 0)));
    F.AI->Pawn = nullptr;
    F.AI->AdjustFromWall(FVector(-1, 0, 0), nullptr);
    EXPECT_GT(F.AI->MoveTimer, 0.0f);
    // The start value is neither of the two answers, so a native that wrote no result would be
    // noticed.
    UBOOL Result = 7;
    F.Run(&AController::execPickWallAdjust, Vector(FVector(-1, 0, 0)), &Result);
    EXPECT_EQ(Result, 0u);
    F.AI->Pawn = F.Pawn;
    F.Level->bLineBlocked = 0;
    F.Run(&AController::execPickWallAdjust, Vector(FVector(-1, 0, 0)), &Result);
    EXPECT_EQ(Result, 1u);
}

TEST(ControllerList, AddRemoveAndDestroy)
{
    FControllerFixture F;
    ALevelTestAI* A = F.Spawn<ALevelTestAI>();
    ALevelTestAI* B = F.Spawn<ALevelTestAI>();
    ALevelTestAI* C = F.Spawn<ALevelTestAI>();
    F.Run(&AController::execAddController, FScriptAssembler(), nullptr, A);
    F.Run(&AController::execAddController, FScriptAssembler(), nullptr, B);
    F.Run(&AController::execAddController, FScriptAssembler(), nullptr, C);
    // A second add changes nothing (no cycle).
    B->AddController();
    // New controllers go in at the head, so the list runs from the latest to the first: C, B, A.
    EXPECT_EQ(F.Info->ControllerList, C);
    EXPECT_EQ(C->nextController, B);
    EXPECT_EQ(B->nextController, A);
    EXPECT_EQ(A->nextController, nullptr);
    // Destroying a listed controller unlinks it after "Destroyed".
    UBOOL ListedAtDestroyed = 0;
    // The hook looks at the list during the event, when script code may still expect to find the
    // controller there.
    GLevelEventHook = [&](UObject* Receiver, const std::string& Event) {
        if (Receiver == B && Event == "Destroyed")
            ListedAtDestroyed = B->IsListed();
    };
    F.Level->DestroyActor(B);
    EXPECT_TRUE(ListedAtDestroyed);
    EXPECT_EQ(C->nextController, A);
    F.Run(&AController::execRemoveController, FScriptAssembler(), nullptr, C);
    EXPECT_EQ(F.Info->ControllerList, A);
    A->RemoveController();
    EXPECT_EQ(F.Info->ControllerList, nullptr);
    // Removing a controller that is no longer listed must do nothing.
    A->RemoveController();

    // A player controller listed twice in the players' array leaves both.
    APlayerController* Player =
        F.Spawn<APlayerController>(FVector(0, 0, 0), nullptr, APlayerController::StaticClass());
    Player->AddController();
    // AddController has already put the player into the array, so this makes a second entry.
    // Removal has to take out both, not stop at the first match.
    F.Info->PlayerControllers.AddItem(Player);
    EXPECT_EQ(F.Info->PlayerControllers.Num(), 2);
    Player->RemoveController();
    EXPECT_EQ(F.Info->PlayerControllers.Num(), 0);
    EXPECT_EQ(F.Info->ControllerList, nullptr);
}

TEST(LatentMoves, StateCodeWaitsOnThePoll)
{
    FControllerFixture F;
    // State code: MoveTo((300, 0, 0)); stop.
    FScriptAssembler Code;
    // Native 500 is MoveTo, and it starts the wait numbered 501 that ProcessState polls.
    Code.Native(500);
    FScriptAssembler Arguments = MoveTo(FVector(300, 0, 0));
    Code.Code.insert(Code.Code.end(), Arguments.Code.begin(), Arguments.Code.end());
    Code.EndParms().Token(EX_Stop);
    // The class outlives the test, so a state left by an earlier run is removed before the new one
    // with the same name is added.
    ForgetScriptField(ALevelTestAI::StaticClass(), FName("Walking"));
    UState* State = (UState*)UObject::StaticConstructObject(UState::StaticClass(), ALevelTestAI::StaticClass(),
                                                            FName("Walking"));
    State->IgnoreMask = ~(QWORD)0;
    FScriptAssembler A = Code;
    // The offset must be read before LabelTable appends to the code, since Here() moves on with
    // each append.
    State->LabelTableOffset = (_WORD)(A.Here() + 1);
    A.LabelTable({{FName("Begin"), 0}});
    A.WriteTo(State);
    AddScriptField(ALevelTestAI::StaticClass(), State);
    ASSERT_EQ(F.AI->GotoState(FName("Walking")), 1);
    // Begin is at offset 0, so execution starts with the MoveTo call.
    F.AI->GotoLabel(FName("Begin"));
    F.AI->ProcessState(0.1f);
    EXPECT_EQ(F.Latent(), 501);
    F.AI->ProcessState(0.1f);
    EXPECT_EQ(F.Latent(), 501);
    F.Pawn->bArrives = 1;
    F.AI->ProcessState(0.1f);
    // After the arrival the same call also runs on to EX_Stop, which leaves the frame without
    // code.
    EXPECT_EQ(F.Latent(), 0);
    EXPECT_EQ(F.AI->GetStateFrame()->Code, nullptr);
}

TEST(LatentWaits, AControllersFinishAnimWaitsOnItsPawn)
{
    FControllerFixture F;
    F.Pawn->DrawType = DT_Mesh;
    F.Pawn->Mesh = NewAnimatedMesh();
    F.Pawn->PlayAnim(0, FName("Walk"), 1.0f, 0.0f, 1, 0, 0);
    UMeshInstance* Instance = F.Pawn->Mesh->MeshGetInstance(F.Pawn);
    // The animation must really loop here; otherwise the later check that looping was switched off
    // would prove nothing.
    ASSERT_TRUE(Instance->IsAnimLooping(0));
    F.Run(&AActor::execFinishAnim, FScriptAssembler());
    EXPECT_EQ(F.Latent(), 385);
    // A looping animation never reaches its end, so starting the wait has to turn the loop off for
    // it to be able to finish.
    EXPECT_FALSE(Instance->IsAnimLooping(0));
    F.Poll();
    EXPECT_EQ(F.Latent(), 385);
    // Frame 1.0 is the end of the sequence, which lets the next poll finish the wait.
    Instance->SetAnimFrame(0, 1.0f);
    F.Poll();
    EXPECT_EQ(F.Latent(), 0);

    // Without a pawn: no wait, and a running one ends.
    F.AI->Pawn = nullptr;
    F.Run(&AActor::execFinishAnim, FScriptAssembler());
    EXPECT_EQ(F.Latent(), 0);
    // The wait is set by hand, because with no pawn the native would not start one.
    F.AI->GetStateFrame()->LatentAction = 385;
    F.Poll();
    EXPECT_EQ(F.Latent(), 0);
}
