// 1,000 projectiles falling and bouncing and 100 flying pawns, 1,000 steps in
// a built room over the level's own moves, against the same level calls made
// directly with the arguments recorded from a run; and the rotation step of
// 8,000 turning actors against a plain turn loop making the same zero-length
// moves. Counters give the heap allocations per actor step (none).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <new>
#include <vector>

#include "bench/support/BenchLevel.h"
#include "bench/support/BenchMain.h"
#include "bench/support/CountingMalloc.h"
#include "core/XnPackage.h"
#include "engine/XnEngine.h"
#include "physics/XnPawn.h"
#include "tests/fixtures/EventStandIns.h"
#include "tools/BspBuilder.h"
#include "world/XnActCol.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

namespace
{
// One move of a run, as made.
struct FMoveCall
{
    // The pointer is borrowed. Delta is a displacement but Rotation is the full new rotation, so
    // replaying a list of these gives the recorded path only if every actor first stands where it
    // stood when the recording began.
    AActor* Actor;
    FVector Delta;
    FRotator Rotation;
};

// The host's own heap for the recording (millions of moves would not fit in
// the engine heap).
template <class T>
struct FHostAllocator
{
    using value_type = T;
    // The default and converting constructors are what the standard containers need in order to
    // rebind an allocator to another element type. There is no state to copy.
    FHostAllocator() = default;
    template <class U>
    FHostAllocator(const FHostAllocator<U>&)
    {
    }
    T* allocate(size_t Count)
    {
        if (void* Block = std::malloc(Count * sizeof(T)))
            return (T*)Block;
        // An allocator may not return null, so a failed malloc has to become an exception before
        // the vector writes to the block.
        throw std::bad_alloc();
    }
    void deallocate(T* Block, size_t) { std::free(Block); }
    // Any instance can free another's block, since all go to the same malloc and free, so vectors
    // may swap or move their buffers freely.
    bool operator==(const FHostAllocator&) const { return true; }
};
using FMoveCalls = std::vector<FMoveCall, FHostAllocator<FMoveCall>>;

// The level, recording its moves while asked to.
class UFlightLevel : public ULevel
{
    DECLARE_ENGINE_CLASS(UFlightLevel, ULevel, 0, BenchFlight)
public:
    // Null means no recording. The list is not owned; Scene points this at its Calls for one run
    // only.
    FMoveCalls* Record = nullptr;
    UFlightLevel() {}
    // The arguments are noted before the base class makes the move, so the list holds what was
    // asked for and not where the actor ended. The five flags are not kept, and the replay in
    // Flight passes 0 for each.
    UBOOL MoveActor(AActor* Actor, FVector Delta, FRotator NewRotation, FCheckResult& Hit, UBOOL bTest,
                    UBOOL bIgnorePawns, UBOOL bIgnoreBases, UBOOL bNoFail, UBOOL bColBoxProbe) override
    {
        if (Record)
            Record->push_back({Actor, Delta, NewRotation});
        return ULevel::MoveActor(Actor, Delta, NewRotation, Hit, bTest, bIgnorePawns, bIgnoreBases, bNoFail,
                                 bColBoxProbe);
    }
};

// A projectile whose "HitWall" reflects its velocity, losing a tenth.
class AShot : public AActor
{
    DECLARE_ENGINE_CLASS(AShot, AActor, 0, BenchFlight)
public:
    AShot() {}
};

void Ignore(UObject*, FFrame&, void*) {}

// The events a flight may raise besides the shots' "HitWall", with their
// parameter bytes: answered by nothing.
const std::pair<const char*, INT> QuietEvents[] = {
    {"ZoneChange", 8},         {"PhysicsVolumeChange", 8}, {"ActorEnteredVolume", 8}, {"ActorLeavingVolume", 8},
    {"PawnEnteredVolume", 8},  {"PawnLeavingVolume", 8},   {"ActorEntered", 8},       {"ActorLeaving", 8},
    {"Touch", 8},              {"UnTouch", 8},             {"Bump", 8},               {"BaseChange", 0},
    {"HitWall", 24},           {"NotifyHitWall", 32},      {"Landed", 12},            {"Falling", 0},
    {"EndedRotation", 0},      {"PostTouch", 8}};

// Locals starts with the wall normal as three floats, taken to be of unit length. The part of the
// velocity along the normal is reversed, then the whole is scaled by 0.9: velocity (100, 0, -500)
// on a floor with normal (0, 0, 1) gives a dot product of -500, then (100, 0, 500), then (90, 0,
// 450).
void ShotHitWall(UObject* Context, FFrame& Stack, void*)
{
    AActor* Shot = (AActor*)Context;
    const FLOAT* N = (const FLOAT*)Stack.Locals;
    const FVector Normal(N[0], N[1], N[2]);
    Shot->Velocity = (Shot->Velocity - Normal * (2.0f * (Shot->Velocity | Normal))) * 0.9f;
}
} // namespace

IMPLEMENT_CLASS(UFlightLevel)
IMPLEMENT_CLASS(AShot)

namespace
{
constexpr INT ShotCount = 1000;
constexpr INT FlierCount = 100;
constexpr INT StepCount = 1000;
// In seconds, so a flight covers 50 simulated seconds and a turning run of 20 steps covers one.
constexpr FLOAT StepTime = 0.05f;
constexpr INT TurnerCount = 8000;
constexpr INT TurnSteps = 20;

struct FFlightScene
{
    UFlightLevel* Level;
    std::vector<AActor*> Shots;
    std::vector<APawn*> Fliers;
    std::vector<AActor*> Turners;
    // Filled once, when Scene builds the scene, and only read after that.
    FMoveCalls Calls;
    // Final states of the latest engine and reference iterations, in the same actor order, so the
    // two can be compared element by element.
    std::vector<FVector> EngineEnd, ReferenceEnd;
    std::vector<FRotator> EngineTurn, ReferenceTurn;
};

// A deterministic spread of start points and directions.
FLOAT Spread(INT i, INT Salt)
{
    return (FLOAT)(((uint32_t)(i * 2654435761u + Salt * 40503u) >> 8) % 1000) / 1000.0f;
}

FVector ShotStart(INT i)
{
    // Keeps x and y from -900 to below 900 and z from 200 to below 900, inside the room's walls
    // and above the table. Shot 0 starts at about (-615.6, -331.2, 531.8).
    return FVector(-900 + 1800 * Spread(i, 1), -900 + 1800 * Spread(i, 2), 200 + 700 * Spread(i, 3));
}

FVector FlierAccel(INT i, INT Step)
{
    // The integer division comes first, so the heading is constant within a block of 100 steps:
    // steps 0 to 99 add 0 to i, steps 100 to 199 add 131.
    const FLOAT Angle = 6.2831853f * Spread(i + Step / 100 * 131, 4);
    return FVector(std::cos(Angle) * 600, std::sin(Angle) * 600, (Spread(i, 5) - 0.5f) * 300);
}

// Puts shots and fliers back to one fixed start. Both the engine run and the replay depend on
// this, because the recorded moves are relative and the end positions are compared exactly.
void ResetFlight(FFlightScene& S)
{
    for (INT i = 0; i < ShotCount; i++)
    {
        AActor* A = S.Shots[i];
        S.Level->FarMoveActor(A, ShotStart(i), 0, 1, 0, 0);
        // Sideways speeds run from -800 to below 800; the vertical one is biased upwards, from
        // -480 to below 1120.
        A->Velocity = FVector(Spread(i, 6) - 0.5f, Spread(i, 7) - 0.5f, Spread(i, 8) - 0.3f) * 1600.0f;
        // Cleared after the far move, so the first step does not begin with the actor marked as
        // just teleported.
        A->bJustTeleported = 0;
    }
    for (INT i = 0; i < FlierCount; i++)
    {
        APawn* P = S.Fliers[i];
        // The fliers stand in a row 16 apart, from x = -800 to 784. With a collision radius of 6
        // they do not overlap at the start.
        S.Level->FarMoveActor(P, FVector(-800 + 16 * i, 0, 500), 0, 1, 0, 0);
        // Scene leaves the physics mode to this line, and setting it on each reset keeps a mode
        // changed during one run out of the next.
        P->Physics = PHYS_Flying;
        P->Velocity = FVector(0, 0, 0);
        P->bJustTeleported = 0;
    }
}

// The engine's steps: the fliers steer anew every 100 steps.
void Fly(FFlightScene& S)
{
    for (INT Step = 0; Step < StepCount; Step++)
    {
        // Step 0 passes the test too, so each run starts with fresh accelerations and not those
        // left by the last run.
        if (Step % 100 == 0)
            for (INT i = 0; i < FlierCount; i++)
                S.Fliers[i]->Acceleration = FlierAccel(i, Step);
        for (AActor* A : S.Shots)
            A->performPhysics(StepTime);
        for (APawn* P : S.Fliers)
            P->performPhysics(StepTime);
    }
}

FRotator TurnerStart(INT i)
{
    return FRotator((INT)(Spread(i, 9) * 65536), (INT)(Spread(i, 10) * 65536), 0);
}

void ResetTurners(FFlightScene& S)
{
    for (INT i = 0; i < TurnerCount; i++)
    {
        FCheckResult Hit(1.0f);
        // A zero-length move sets the rotation and leaves the location alone. The qualified call
        // goes past the recording override.
        S.Level->ULevel::MoveActor(S.Turners[i], FVector(0, 0, 0), TurnerStart(i), Hit, 0, 0, 0, 0, 0);
    }
}

// Builds the scene on first use and returns the same one afterwards. It is never freed, so the
// actor pointers in the lists and in the recorded calls stay usable for the whole process.
FFlightScene& Scene()
{
    static FFlightScene* S = nullptr;
    if (S)
        return *S;
    BenchEngine();
    for (const auto& [Name, Size] : QuietEvents)
        AddEventStandIn(AActor::StaticClass(), Name, Size, &Ignore);
    // Registered on AShot itself, so shots bounce while other actors keep the quiet answer given
    // to AActor above.
    AddEventStandIn(AShot::StaticClass(), "HitWall", 24, &ShotHitWall);
    S = new FFlightScene;
    UFlightLevel* Level = (UFlightLevel*)NewBenchLevel(UFlightLevel::StaticClass());
    ALevelInfo* Info = (ALevelInfo*)Level->Actors(0);
    Info->bWorldGeometry = 1;
    // A room of 2,000 x 2,000 x 1,000 with four pillars and a table.
    FBspBuilder World;
    World.Room = FBox(FVector(-1000, -1000, 0), FVector(1000, 1000, 1000));
    for (const FVector& At : {FVector(-500, -500, 0), FVector(500, -500, 0), FVector(-500, 500, 0),
                              FVector(500, 500, 0)})
        World.Solids.push_back(FBuilderBox(FBox(At - FVector(60, 60, 0), At + FVector(60, 60, 1000))));
    World.Solids.push_back(FBuilderBox(FBox(FVector(-150, -150, 0), FVector(150, 150, 120))));
    Level->Model = World.Build(Level);
    Level->SetActorCollision(1);
    APhysicsVolume* Volume = (APhysicsVolume*)Level->SpawnActor(APhysicsVolume::StaticClass());
    Volume->Gravity = FVector(0, 0, -950);
    BenchQuietBegin();
    for (INT i = 0; i < ShotCount; i++)
    {
        AActor* A = Level->SpawnActor(AShot::StaticClass(), NAME_None, ShotStart(i));
        A->bMovable = A->bCollideWorld = A->bIgnoreOutOfWorld = A->bBounce = 1;
        A->SetCollisionSize(4, 4);
        A->Physics = PHYS_Projectile;
        A->PhysicsVolume = Volume;
        // The same pull as the volume's Gravity, given as the shot's own acceleration. ResetFlight
        // does not restore it.
        A->Acceleration = FVector(0, 0, -950);
        S->Shots.push_back(A);
    }
    for (INT i = 0; i < FlierCount; i++)
    {
        APawn* P = (APawn*)Level->SpawnActor(APawn::StaticClass(), NAME_None, FVector(-800 + 16 * i, 0, 500));
        P->bMovable = P->bCollideWorld = P->bIgnoreOutOfWorld = 1;
        P->SetCollisionSize(6, 20);
        P->PhysicsVolume = Volume;
        P->AirSpeed = 600;
        P->AccelRate = 1200;
        P->DesiredSpeed = 1;
        P->Controller = (AController*)Level->SpawnActor(AAIController::StaticClass());
        S->Fliers.push_back(P);
    }
    for (INT i = 0; i < TurnerCount; i++)
    {
        AActor* A = Level->SpawnActor(AActor::StaticClass(), NAME_None,
                                      FVector(-950 + 1900 * Spread(i, 11), -950 + 1900 * Spread(i, 12), 950));
        A->bMovable = 1;
        A->SetCollisionSize(8, 8);
        A->SetCollision(1, 0, 0);
        // Half turn to a desired rotation they do not reach in the run, half
        // turn on at a fixed rate.
        if (i & 1)
            A->bFixedRotationDir = 1;
        else
        {
            A->bRotateToDesired = 1;
            // The offset is under half a turn (32768), so the shorter way is up in pitch and down
            // in yaw. At no more than 130 a step in pitch and 150 in yaw, 20 steps cover at most
            // 3000 of the 30000.
            A->DesiredRotation = TurnerStart(i) + FRotator(30000, -30000, 0);
        }
        A->RotationRate = FRotator(2000 + (i % 7) * 100, -3000 + (i % 5) * 100, 0);
        S->Turners.push_back(A);
    }
    BenchQuietEnd();
    // Events are delivered from here on (spawning sends none).
    GIsScriptable = 1;
    // This must precede the recording, as the shots bounce only through their event.
    Info->bBegunPlay = 1;
    // ResetFlight and Fly reach the level through the scene, so this is set before they run.
    S->Level = Level;
    // The moves of one run, recorded.
    ResetFlight(*S);
    // Switched on after the reset and off after the flight, so the list holds one flight's moves
    // without the placing, and later runs add nothing to it.
    Level->Record = &S->Calls;
    Fly(*S);
    Level->Record = nullptr;
    return *S;
}

void Flight(benchmark::State& State, UBOOL bReference)
{
    FFlightScene& S = Scene();
    // Made after Scene has returned, so building the scene and recording are not counted.
    FCountingMalloc Counter(GMalloc);
    long Steps = 0;
    for (auto _ : State)
    {
        State.PauseTiming();
        ResetFlight(S);
        GMalloc = &Counter;
        State.ResumeTiming();
        if (!bReference)
            Fly(S);
        else
            for (const FMoveCall& Call : S.Calls)
            {
                FCheckResult Hit(1.0f);
                // The qualified call skips the override and its test of Record, leaving the
                // level's own move as the whole cost.
                S.Level->ULevel::MoveActor(Call.Actor, Call.Delta, Call.Rotation, Hit, 0, 0, 0, 0, 0);
            }
        Steps += (long)StepCount * (ShotCount + FlierCount);
        State.PauseTiming();
        // The real heap goes back before End grows, so the bookkeeping is not counted, and before
        // Counter, a local, goes out of scope.
        GMalloc = Counter.Inner;
        std::vector<FVector>& End = bReference ? S.ReferenceEnd : S.EngineEnd;
        End.clear();
        for (AActor* A : S.Shots)
            End.push_back(A->Location);
        for (APawn* P : S.Fliers)
            End.push_back(P->Location);
        // Whichever benchmark runs second makes the comparison; until both lists are filled there
        // is nothing to compare. The match must be exact.
        if (!S.EngineEnd.empty() && !S.ReferenceEnd.empty() && S.EngineEnd != S.ReferenceEnd)
            State.SkipWithError("the flight and its recorded calls end apart");
        State.ResumeTiming();
    }
    State.counters["HeapAllocsPerStep"] = (double)Counter.Calls / (double)(Steps ? Steps : 1);
    State.counters["moves/step"] = (double)S.Calls.size() / ((double)StepCount * (ShotCount + FlierCount));
}

void BM_ProjectilesAndFliers(benchmark::State& State) { Flight(State, 0); }
void BM_RecordedMoves(benchmark::State& State) { Flight(State, 1); }

// The plain turn: each component the shorter way (by its signed 16-bit
// difference) or on at the rate's sign, then the zero-length move.
INT PlainTurn(INT Current, INT Desired, INT Rate, UBOOL bFixed)
{
    // The rate keeps its sign and the mask wraps the result into 0 to 65535: 65500 turning by 130
    // gives 94.
    if (bFixed)
        return (Current + Rate) & 0xFFFF;
    // Going from 65000 to 500, the difference -64500 masks to 1036, so the turn goes forward
    // through zero. A difference of exactly half a turn reads as -32768 and goes backward.
    const INT Diff = (int16_t)(uint16_t)((Desired - Current) & 0xFFFF);
    const INT Step = std::abs(Rate);
    // Only the size of the rate counts here, and the smaller of the two is taken so that the turn
    // stops on the desired value.
    const INT Turn = Diff >= 0 ? std::min(Diff, Step) : -std::min(-Diff, Step);
    return (Current + Turn) & 0xFFFF;
}

void Turn(benchmark::State& State, UBOOL bReference)
{
    FFlightScene& S = Scene();
    FCountingMalloc Counter(GMalloc);
    long Steps = 0;
    for (auto _ : State)
    {
        State.PauseTiming();
        ResetTurners(S);
        GMalloc = &Counter;
        State.ResumeTiming();
        for (INT Step = 0; Step < TurnSteps; Step++)
            if (!bReference)
                for (AActor* A : S.Turners)
                    A->physicsRotation(StepTime);
            else
                for (AActor* A : S.Turners)
                {
                    const FRotator& R = A->RotationRate;
                    // The casts drop fractions towards zero, so a rate of -3000 is -150 a step.
                    // The rounding matters because the final rotations must equal the engine's
                    // exactly.
                    const FRotator Delta((INT)(R.Pitch * StepTime), (INT)(R.Yaw * StepTime),
                                         (INT)(R.Roll * StepTime));
                    const UBOOL bFixed = A->bFixedRotationDir;
                    FRotator New = A->Rotation;
                    New.Yaw = PlainTurn(New.Yaw, A->DesiredRotation.Yaw, Delta.Yaw, bFixed);
                    New.Pitch = PlainTurn(New.Pitch, A->DesiredRotation.Pitch, Delta.Pitch, bFixed);
                    New.Roll = PlainTurn(New.Roll, A->DesiredRotation.Roll, Delta.Roll, bFixed);
                    FCheckResult Hit(1.0f);
                    S.Level->ULevel::MoveActor(A, FVector(0, 0, 0), New, Hit, 0, 0, 0, 0, 0);
                }
        Steps += (long)TurnSteps * TurnerCount;
        State.PauseTiming();
        GMalloc = Counter.Inner;
        std::vector<FRotator>& End = bReference ? S.ReferenceTurn : S.EngineTurn;
        End.clear();
        for (AActor* A : S.Turners)
            End.push_back(A->Rotation);
        if (!S.EngineTurn.empty() && !S.ReferenceTurn.empty() && S.EngineTurn != S.ReferenceTurn)
            State.SkipWithError("the rotation step and the plain turn end apart");
        // Guards against both loops agreeing merely because neither moved. Turner 0 pitches by 100
        // a step, 2000 in a run, so it cannot have come round to its start.
        if (S.Turners[0]->Rotation == TurnerStart(0))
            State.SkipWithError("nothing turned");
        State.ResumeTiming();
    }
    State.counters["HeapAllocsPerStep"] = (double)Counter.Calls / (double)(Steps ? Steps : 1);
}

void BM_RotationStep(benchmark::State& State) { Turn(State, 0); }
void BM_PlainTurnLoop(benchmark::State& State) { Turn(State, 1); }

BENCHMARK(BM_ProjectilesAndFliers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordedMoves)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RotationStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTurnLoop)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    // The names must match the functions registered above; each row sets the engine's benchmark
    // against its reference.
    return RunBenchmarks(argc, argv,
                         {{"1,000 projectiles and 100 fliers, 1,000 steps vs their moves made directly",
                           "BM_ProjectilesAndFliers", "BM_RecordedMoves", 1.3},
                          {"rotation step of 8,000 turning actors vs a plain turn loop", "BM_RotationStep",
                           "BM_PlainTurnLoop", 1.3}});
}
