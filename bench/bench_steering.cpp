// Steering 1,000 walking AI pawns for a tick: moveToward their goal point
// and rotateToward it, against a plain loop over the same pawns and goals
// doing the same arithmetic on their fields (the reached-destination test,
// steering with drift correction, the arrival check, the facing) after the
// tests of pawn, controller and goal state that arithmetic depends on.
// Both results are checked equal before timing; the engine's pass counts
// its heap allocations (none expected).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench/support/BenchMain.h"
#include "bench/support/CountingMalloc.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"
#include "physics/XnPawn.h"

namespace
{
enum { PAWNS = 1000 };
// How far the reached test lets a goal point's height reach past the pawn's.
constexpr FLOAT LedgeProbe = 35.0f;

// The steering a tick gives one pawn.
struct FSteering
{
    FVector Acceleration;
    FRotator DesiredRotation;
    FLOAT DesiredSpeed;
};

struct FSteeringScene
{
    std::vector<APawn*> Pawns;
    std::vector<ANavigationPoint*> Goals;
    FLOAT DefaultHeight;
};

struct FRandom
{
    DWORD State = 12345;
    FLOAT Next(FLOAT Low, FLOAT High)
    {
        State = State * 1664525u + 1013904223u;
        return Low + (High - Low) * (FLOAT)(State >> 8) / (FLOAT)(1u << 24);
    }
};

FSteeringScene& Scene()
{
    static FSteeringScene* S = nullptr;
    if (S)
        return *S;
    FName::StaticInit();
    RegisterEngineClasses();
    UObject::StaticInit();
    ULevel* Level = (ULevel*)UObject::StaticConstructObject(ULevel::StaticClass());
    ALevelInfo* Info = (ALevelInfo*)UObject::StaticConstructObject(ALevelInfo::StaticClass());
    Info->Level = Info;
    Info->XLevel = Level;
    Level->Actors.AddItem(Info);
    S = new FSteeringScene;
    FRandom Random;
    S->DefaultHeight = ((const AActor*)APawn::StaticClass()->GetDefaultObject())->CollisionHeight;
    for (INT i = 0; i < PAWNS; i++)
    {
        APawn* Pawn = (APawn*)UObject::StaticConstructObject(APawn::StaticClass(), Level->GetOuter());
        AAIController* Controller =
            (AAIController*)UObject::StaticConstructObject(AAIController::StaticClass(), Level->GetOuter());
        ANavigationPoint* Goal =
            (ANavigationPoint*)UObject::StaticConstructObject(APathNode::StaticClass(), Level->GetOuter());
        Pawn->Controller = Controller;
        Controller->Pawn = Pawn;
        Pawn->XLevel = Level;
        Pawn->Level = Info;
        Pawn->Physics = PHYS_Walking;
        Pawn->SetCollisionSize(34, 78);
        Pawn->AccelRate = 2048;
        Pawn->AvgPhysicsTime = 0.05f;
        Pawn->DesiredSpeed = 1;
        Pawn->Location = FVector(Random.Next(-4000, 4000), Random.Next(-4000, 4000), 78);
        Pawn->Velocity = FVector(Random.Next(-300, 300), Random.Next(-300, 300), 0);
        // Goals far enough that no pawn arrives or brakes: every tick is the
        // same work.
        const FVector Offset(Random.Next(200, 1200) * (i & 1 ? 1 : -1), Random.Next(-1200, 1200), 0);
        Goal->Location = Pawn->Location + Offset;
        Goal->CollisionHeight = 50;
        Controller->MoveTarget = Goal;
        S->Pawns.push_back(Pawn);
        S->Goals.push_back(Goal);

    }
    return *S;
}

void EngineTick(FSteeringScene& S)
{
    for (size_t i = 0; i < S.Pawns.size(); i++)
    {
        APawn* Pawn = S.Pawns[i];
        ANavigationPoint* Goal = S.Goals[i];
        Pawn->moveToward(Goal->Location, Goal);
        Pawn->rotateToward(Goal, FVector(0, 0, 0));
    }
}

// The same arithmetic straight over the pawns' and goals' fields. It holds
// for a walking pawn whose controller is not adjusting and has no path to
// look along, heading for its move target, a goal not to be reached
// precisely; it tests that (as a loop that gives right answers must) and
// leaves any other pawn to the engine (none here).
void PlainTick(FSteeringScene& S)
{
    const FLOAT DefaultHeight = S.DefaultHeight;
    for (size_t i = 0; i < S.Pawns.size(); i++)
    {
        APawn* P = S.Pawns[i];
        ANavigationPoint* Goal = S.Goals[i];
        const AController* C = P->Controller;
        if (P->Physics != PHYS_Walking || !C || C->bAdjusting || C->MoveTarget != Goal || C->CurrentPath ||
            Goal->bReachPrecisely)
        {
            P->moveToward(Goal->Location, Goal);
            P->rotateToward(Goal, FVector(0, 0, 0));
            continue;
        }
        const FVector ToGoal = Goal->Location - P->Location;
        FVector Direction = ToGoal;
        Direction.Z = 0.0f;
        // Walking: the distance is the horizontal one.
        const FLOAT Distance = appSqrt(ToGoal.X * ToGoal.X + ToGoal.Y * ToGoal.Y);
        const FLOAT Height = P->CollisionHeight;
        const FLOAT Up = std::max(2.0f * DefaultHeight - Height, LedgeProbe + Goal->CollisionHeight - Height);
        const FLOAT Down = std::max(Height, LedgeProbe + Height - Goal->CollisionHeight);
        if (Distance <= P->CollisionRadius + P->DestinationOffset &&
            ((ToGoal.Z > 0.0f && ToGoal.Z <= Up) || (ToGoal.Z <= 0.0f && -ToGoal.Z <= Down)))
            P->Acceleration = FVector(0, 0, 0);
        else
        {
            const FVector Steer = Distance > 0.0f ? Direction / Distance : Direction;
            P->Acceleration = Steer * P->AccelRate;
            const FLOAT Speed = P->Velocity.Size();
            if (Speed > 100.0f)
            {
                const FVector V = P->Velocity / Speed;
                P->Acceleration -= (V - Steer) * (0.2f * (1.0f - (Steer | V)) * Speed);
            }
            if (Distance < 1.4f * P->AvgPhysicsTime * Speed)
            {
                if (!P->bSlowedForArrival)
                {
                    P->DesiredSpeed *= 0.51f;
                    P->bSlowedForArrival = 1;
                }
                if (Speed > 0.0f)
                    P->DesiredSpeed = std::min(P->DesiredSpeed, 200.0f / Speed);
            }
        }
        P->DesiredRotation = ToGoal.Rotation();
        P->DesiredRotation.Yaw &= 0xFFFF;
        P->DesiredRotation.Pitch = 0;
    }
}

std::vector<FSteering> SteeringOf(const FSteeringScene& S)
{
    std::vector<FSteering> Result;
    for (const APawn* P : S.Pawns)
        Result.push_back({P->Acceleration, P->DesiredRotation, P->DesiredSpeed});
    return Result;
}

bool operator==(const FSteering& A, const FSteering& B)
{
    return A.Acceleration == B.Acceleration && A.DesiredRotation == B.DesiredRotation &&
           A.DesiredSpeed == B.DesiredSpeed;
}

void BM_SteerPawns(benchmark::State& State)
{
    FSteeringScene& S = Scene();
    EngineTick(S);
    const std::vector<FSteering> Engine = SteeringOf(S);
    PlainTick(S);
    if (SteeringOf(S) != Engine)
        State.SkipWithError("the engine's steering and the plain loop disagree");
    FCountingMalloc Counter(GMalloc);
    GMalloc = &Counter;
    long Ticks = 0;
    for (auto _ : State)
    {
        EngineTick(S);
        Ticks++;
    }
    GMalloc = Counter.Inner;
    State.counters["HeapAllocsPerTick"] = (double)Counter.Calls / (double)(Ticks ? Ticks : 1);
}

void BM_PlainSteering(benchmark::State& State)
{
    FSteeringScene& S = Scene();
    for (auto _ : State)
    {
        PlainTick(S);
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_SteerPawns)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainSteering)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"moveToward + rotateToward, 1,000 walking pawns, vs a plain steering loop",
                           "BM_SteerPawns", "BM_PlainSteering", 1.5}});
}
