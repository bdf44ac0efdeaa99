// An empty-bodied AllActors loop (assembled bytecode run by the iterator
// native) over 8,000 mixed actors, against a C++ loop over the level's
// actors with the same class test; and a blast's ExplosionDamage among 200
// damageable actors and 50 pawns in a built room, against the same radius
// query, line checks and events made directly (recorded from a blast).
// Counters give the heap allocations per loop or blast (none).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/support/BenchLevel.h"
#include "bench/support/BenchMain.h"
#include "bench/support/CountingMalloc.h"
#include "core/XnMem.h"
#include "core/XnPackage.h"
#include "engine/XnEngine.h"
#include "physics/XnPawn.h"
#include "script/XnNative.h"
#include "tests/fixtures/EventStandIns.h"
#include "tests/fixtures/ScriptAssembler.h"
#include "tests/fixtures/StructFixture.h"
#include "tools/BspBuilder.h"
#include "world/XnActCol.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

namespace
{
// One line check of a blast, as made.
struct FLineCall
{
    AActor* Source;
    FVector End, Start;
    DWORD Flags;
};

// One event of a blast: its receiver, name and parameter bytes.
struct FEventCall
{
    UObject* Receiver;
    FName Name;
    // Large enough for the biggest block recorded, the 56 bytes of KvTakeDamage. Size tells the
    // replay how many of these bytes to copy.
    BYTE Parms[64];
    INT Size;
};

// The level, recording the blast's line checks while asked to.
class UBlastLevel : public ULevel
{
    DECLARE_ENGINE_CLASS(UBlastLevel, ULevel, 0, BenchIterators)
public:
    // Set only around the one recorded blast in Scene. During timed blasts it is null, so the
    // override adds just a test and no list grows.
    std::vector<FLineCall>* Record = nullptr;
    UBlastLevel() {}
    UBOOL SingleLineCheck(FCheckResult& Hit, AActor* Source, const FVector& End, const FVector& Start, DWORD Flags,
                          FVector Extent) override
    {
        // Extent is not kept; the replay passes a zero extent for each line.
        if (Record)
            Record->push_back({Source, End, Start, Flags});
        return ULevel::SingleLineCheck(Hit, Source, End, Start, Flags, Extent);
    }
};

// Adds nothing to AActor; it serves as a class that fails the pawn filter, as the blast's targets
// and as the charge itself.
class ABlastActor : public AActor
{
    DECLARE_ENGINE_CLASS(ABlastActor, AActor, 0, BenchIterators)
public:
    ABlastActor() {}
};

class ABlastPawn : public APawn
{
    DECLARE_ENGINE_CLASS(ABlastPawn, APawn, 0, BenchIterators)
public:
    ABlastPawn() {}
};
} // namespace

IMPLEMENT_CLASS(UBlastLevel)
IMPLEMENT_CLASS(ABlastActor)
IMPLEMENT_CLASS(ABlastPawn)

namespace
{
constexpr INT MixedCount = 8000;
constexpr INT TargetCount = 200;
constexpr INT PawnCount = 50;
// "KvTakeDamage": kill, stun, instigator, hit location, momentum, kind, extra, result.
constexpr INT TakeDamageSize = 56;

// What the damage events add up to, and the events as sent while recording.
long GDamageSum = 0;
std::vector<FEventCall>* GEventRecord = nullptr;

// Stands in for the script event. Weighting the second value by 3 makes the sum notice swapped
// values: 10 and 4 give 22, while 4 and 10 give 34.
void OnTakeDamage(UObject* Receiver, FFrame& Stack, void*)
{
    GDamageSum += *(const INT*)Stack.Locals + 3 * *(const INT*)(Stack.Locals + 4);
    if (GEventRecord)
    {
        FEventCall Call{Receiver, FName("KvTakeDamage"), {}, TakeDamageSize};
        memcpy(Call.Parms, Stack.Locals, TakeDamageSize);
        GEventRecord->push_back(Call);
    }
}

void OnEyePosition(UObject* Receiver, FFrame& Stack, void*)
{
    *(FVector*)Stack.Locals = FVector(0, 0, 30);
    // The parameter block holds nothing but the returned vector, so zeroed bytes are recorded; on
    // replay this handler fills them in again.
    if (GEventRecord)
    {
        FEventCall Call{Receiver, FName("EyePosition"), {}, 12};
        GEventRecord->push_back(Call);
    }
}

struct FScene
{
    UBlastLevel* Level;
    AActor* Looper;
    UClass* Filter;
    AActor* Charge;
    std::vector<FLineCall> Lines;
    std::vector<FEventCall> Events;
    // -1 means that side has not run yet. Blast compares the two sums only once both are set, as a
    // filter may select just one of the benchmarks.
    long EngineSum = -1, ReferenceSum = -1;
};

// Ends the program if the spawn fails, so callers use the result without testing for null.
AActor* SpawnPlain(ULevel* Level, UClass* Class, FVector At)
{
    AActor* A = Level->SpawnActor(Class, NAME_None, At, FRotator(0, 0, 0), nullptr, 1);
    if (!A)
    {
        fprintf(stderr, "could not spawn a %s\n", Class->GetName());
        exit(1);
    }
    return A;
}

FScene& Scene()
{
    static FScene* S = nullptr;
    if (S)
        return *S;
    BenchEngine();
    RegisterEngineNatives();
    // Registered on AActor, so that plain targets and pawns both find the event through their
    // class chain; the eye position is needed on pawns only.
    AddEventStandIn(AActor::StaticClass(), "KvTakeDamage", TakeDamageSize, &OnTakeDamage);
    AddEventStandIn(APawn::StaticClass(), "EyePosition", 12, &OnEyePosition);
    S = new FScene;
    UBlastLevel* Level = (UBlastLevel*)NewBenchLevel(UBlastLevel::StaticClass());
    ALevelInfo* Info = (ALevelInfo*)Level->Actors(0);
    Info->bWorldGeometry = 1;
    // A room of 1,200 x 1,200 x 400 with a pillar and a low wall to hide
    // behind.
    FBspBuilder World;
    World.Room = FBox(FVector(-600, -600, 0), FVector(600, 600, 400));
    World.Solids.push_back(FBuilderBox(FBox(FVector(150, -40, 0), FVector(230, 40, 400))));
    World.Solids.push_back(FBuilderBox(FBox(FVector(-300, -200, 0), FVector(-280, 200, 40))));
    Level->Model = World.Build(Level);
    // Has to come before the spawning below: it sets up the collision hash in which colliding
    // actors are entered and which the radius query searches.
    Level->SetActorCollision(1);
    BenchQuietBegin();
    // The mixed actors of the loop, in a far corner (out of the blast).
    UClass* const Mixed[] = {AActor::StaticClass(), ABlastPawn::StaticClass(), AAIController::StaticClass(),
                             ABlastActor::StaticClass()};
    // Each class gets 2,000 actors, and only ABlastPawn among the four passes the loop's pawn
    // filter. The corner lies about 778 units from the charge, beyond the blast's radius of 600.
    for (INT i = 0; i < MixedCount; i++)
        SpawnPlain(Level, Mixed[i % 4], FVector(-550, -550, 20));
    // The blast's neighbours: spread over a 1,000-unit square around it.
    auto Spot = [](INT i, INT Salt) {
        // Scatters without a random generator, so every run gets the same layout. Coordinates go
        // from -495 to 495 in steps of 10; index 0 with salt 1 gives (-385, -425). Indices 100
        // apart share a spot, and the square's corners lie outside the radius.
        return FVector((FLOAT)((i * 37 + Salt * 11) % 100) * 10 - 495, (FLOAT)((i * 53 + Salt * 7) % 100) * 10 - 495,
                       40);
    };
    for (INT i = 0; i < TargetCount; i++)
    {
        AActor* A = SpawnPlain(Level, ABlastActor::StaticClass(), Spot(i, 1));
        A->SetCollisionSize(10, 10);
        // Collides but does not block, which lets the query find the target without it standing in
        // anyone's way. Collision is switched on only after spawning, when the actor is already in
        // place.
        A->SetCollision(1, 0, 0);
        A->bExplosionTarget = 1;
        A->Role = ROLE_Authority;
    }
    for (INT i = 0; i < PawnCount; i++)
    {
        APawn* P = (APawn*)SpawnPlain(Level, ABlastPawn::StaticClass(), Spot(i, 2) + FVector(3, 3, 0));
        P->SetCollisionSize(12, 40);
        P->SetCollision(1, 1, 1);
        P->Role = ROLE_Authority;
    }
    S->Charge = SpawnPlain(Level, ABlastActor::StaticClass(), FVector(0, 0, 40));
    BenchQuietEnd();
    // Events are delivered from here on (spawning sends none).
    GIsScriptable = 1;
    Info->bBegunPlay = 1;
    S->Level = Level;
    S->Looper = Info;
    S->Filter = APawn::StaticClass();
    // The calls of one blast, recorded.
    Level->Record = &S->Lines;
    GEventRecord = &S->Events;
    // Blast times a call with these same arguments and passes the same centre and radius to its
    // own query. Change them together, or the replay no longer matches the blast.
    S->Charge->ExplosionDamage(FVector(0, 0, 40), 150, 600, 100, 0, -1.0f, 0);
    Level->Record = nullptr;
    GEventRecord = nullptr;
    return *S;
}

// The loop: class filter, loop variable, no tag; the body is only the
// iterator's next.
struct FLoopCode
{
    UStruct* Node;
    UObjectProperty* Variable;
    alignas(16) BYTE Locals[64] = {};
    // Assembles the iterator's arguments, the loop body and the exit. The end offset is needed
    // before the body has been written, so a hole is left for it and patched once the position of
    // IteratorPop is known.
    FLoopCode(UClass* Filter)
    {
        Node = MakeStruct("BenchLoop");
        Variable = AddProp<UObjectProperty>(Node, "A");
        Variable->PropertyClass = AActor::StaticClass();
        LinkStruct(Node);
        FScriptAssembler A;
        A.Token(EX_ObjectConst).Object(Filter).Local(Variable).EndParms();
        const INT EndHole = A.Hole();
        A.Token(EX_IteratorNext);
        const INT End = A.Here();
        A.Token(EX_IteratorPop).Token(EX_Return).Token(EX_Nothing);
        A.Patch(EndHole, End);
        A.WriteTo(Node);
    }
};

void BM_AllActorsLoop(benchmark::State& State)
{
    FScene& S = Scene();
    // Built before the counting allocator goes in, so its own allocations are not counted.
    static FLoopCode Code(S.Filter);
    FCountingMalloc Counter(GMalloc);
    GMalloc = &Counter;
    long Loops = 0;
    for (auto _ : State)
    {
        // Resets the interpreter's runaway-loop count; otherwise the steps of successive loops
        // would add up until it took them for an endless loop.
        GInitRunaway();
        // A new frame starts at offset 0, since the previous loop left its own frame's code
        // position at the end.
        FFrame Stack(S.Looper, Code.Node, 0, Code.Locals);
        S.Looper->execAllActors(Stack, nullptr);
        Loops++;
    }
    // Counter is a local, so the global pointer must be put back before it goes out of scope.
    GMalloc = Counter.Inner;
    if (*(AActor**)(Code.Locals + Code.Variable->Offset) != nullptr)
        State.SkipWithError("the loop variable was not cleared at the end");
    State.counters["HeapAllocsPerLoop"] = (double)Counter.Calls / (double)(Loops ? Loops : 1);
}

void BM_PlainActorLoop(benchmark::State& State)
{
    FScene& S = Scene();
    for (auto _ : State)
    {
        AActor* Var = nullptr;
        INT Visits = 0;
        for (INT i = 0; i < S.Level->Actors.Num(); i++)
        {
            AActor* A = S.Level->Actors(i);
            // Slots of the actor list can be null, so that is tested before the class.
            if (A && A->IsA(S.Filter))
            {
                Var = A;
                // Makes the compiler really store the variable, as the script loop does on each
                // visit.
                benchmark::DoNotOptimize(Var);
                Visits++;
            }
        }
        benchmark::DoNotOptimize(Visits);
    }
}

// Runs either the real blast or its recorded calls under the same counting and checks, so the two
// timings differ only in the work between the allocator swaps.
void Blast(benchmark::State& State, UBOOL bReference)
{
    FScene& S = Scene();
    FCountingMalloc Counter(GMalloc);
    long Blasts = 0;
    BYTE* const Top = GMem.Cursor;
    for (auto _ : State)
    {
        // Cleared for each blast, so the sum kept at the end is that of a single one however many
        // iterations ran.
        GDamageSum = 0;
        GMalloc = &Counter;
        if (!bReference)
            S.Charge->ExplosionDamage(FVector(0, 0, 40), 150, 600, 100, 0, -1.0f, 0);
        else
        {
            // The query allocates its result list on GMem; the mark gives that memory back after
            // each blast, which the check on Top below confirms.
            FMemStackMark Mark(GMem);
            FCheckResult* List = S.Level->Hash->ActorRadiusCheck(GMem, FVector(0, 0, 40), 600, 0);
            benchmark::DoNotOptimize(List);
            for (const FLineCall& Line : S.Lines)
            {
                FCheckResult Hit(1.0f);
                // Naming ULevel calls the base version directly, past the recording override.
                S.Level->ULevel::SingleLineCheck(Hit, Line.Source, Line.End, Line.Start, Line.Flags,
                                                 FVector(0, 0, 0));
            }
            for (const FEventCall& Event : S.Events)
            {
                alignas(16) BYTE Parms[64];
                // The handler may write into its parameters, as the eye position does, so each
                // event gets a fresh copy and the recording stays unchanged.
                memcpy(Parms, Event.Parms, Event.Size);
                Event.Receiver->ProcessEvent(Event.Receiver->FindFunctionChecked(Event.Name), Parms);
            }
            Mark.Pop();
        }
        GMalloc = Counter.Inner;
        Blasts++;
        (bReference ? S.ReferenceSum : S.EngineSum) = GDamageSum;
    }
    if (S.EngineSum >= 0 && S.ReferenceSum >= 0 && S.EngineSum != S.ReferenceSum)
        State.SkipWithError("the blast and its recorded calls deal different damage");
    if (GMem.Cursor != Top)
        State.SkipWithError("the blast left GMem's top moved");
    State.counters["HeapAllocsPerBlast"] = (double)Counter.Calls / (double)(Blasts ? Blasts : 1);
    State.counters["LineChecks"] = (double)S.Lines.size();
    State.counters["Events"] = (double)S.Events.size();
}

void BM_ExplosionDamage(benchmark::State& State) { Blast(State, 0); }
void BM_RecordedBlastCalls(benchmark::State& State) { Blast(State, 1); }

BENCHMARK(BM_AllActorsLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainActorLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExplosionDamage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordedBlastCalls)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"empty AllActors loop over 8,000 actors vs a C++ loop with the class test",
                           "BM_AllActorsLoop", "BM_PlainActorLoop", 3.0},
                          {"ExplosionDamage among 250 actors vs its query, line checks and events made directly",
                           "BM_ExplosionDamage", "BM_RecordedBlastCalls", 1.3}});
}
