// Actors: an event sent by name to 8,000 actors through the actor's event
// gate into a native recorder, against the same event through a cached
// function and against a virtual call; an actor's local-to-world matrix
// built directly against the product of its four matrices.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/support/BenchMain.h"
#include "core/XnPackage.h"
#include "script/XnNative.h"
#include "tests/fixtures/StructFixture.h"
#include "world/XnEngineClasses.h"

namespace
{
constexpr INT ActorCount = 8000;

INT GRecorded = 0;

// The native the event runs: records its argument.
void Recorder(UObject*, FFrame& Stack, void*)
{
    // Value is the event's one parameter, so it sits at the start of Locals. A parameter added
    // before it would break this read.
    GRecorded += *(INT*)Stack.Locals;
}

class ABenchActor : public AActor
{
    DECLARE_ENGINE_CLASS(ABenchActor, AActor, 0, BenchWorld)
public:
    ABenchActor() {}
    // The same work as a virtual operation.
    virtual __attribute__((noinline)) void Ping(INT Value) { GRecorded += Value; }
};
} // namespace

IMPLEMENT_CLASS(ABenchActor)

namespace
{
struct FActorWorld
{
    std::vector<ABenchActor*> Actors;
    FName EventName;
    UFunction* Event;

    FActorWorld()
    {
        // FName::StaticInit comes before the first FName is made, and class registration before
        // StaticClass and the objects built from it.
        FName::StaticInit();
        RegisterEngineClasses();
        UObject::StaticInit();
        GIsScriptable = 1;
        UClass* Class = ABenchActor::StaticClass();
        EventName = FName("BenchPing");
        // The function is made inside Class and added to its fields below, so that
        // FindFunctionChecked can find it by name. Its parameter goes in before Link and
        // CountParameters, which work over the properties present then.
        Event = (UFunction*)UObject::StaticConstructObject(UFunction::StaticClass(), Class, EventName);
        Event->FunctionFlags |= FUNC_Native;
        AddProp<UIntProperty>(Event, "Value")->PropertyFlags |= PF_Parm;
        FArchive Ar;
        Event->Link(Ar, 1);
        Event->CountParameters();
        Event->NativeHandler = &Recorder;
        AddScriptField(Class, Event);

        ALevelInfo* Level = (ALevelInfo*)UObject::StaticConstructObject(ALevelInfo::StaticClass());
        Level->bBegunPlay = 1;
        for (INT i = 0; i < ActorCount; i++)
        {
            ABenchActor* A = (ABenchActor*)UObject::StaticConstructObject(Class);
            A->Level = Level;
            // Differing values give each actor its own matrix. Actor 10 gets Rotation (370, 1010,
            // 130), Location (10, -10, 3), PrePivot (1, 2, 2) and DrawScale 3, so its axes scale
            // by 3, 6 and 1.5.
            A->Rotation = FRotator(i * 37, i * 101, i * 13);
            A->Location = FVector((FLOAT)i, (FLOAT)-i, 3.0f);
            A->PrePivot = FVector(1.0f, 2.0f, (FLOAT)(i & 7));
            A->DrawScale = 1.0f + (FLOAT)(i & 3);
            A->DrawScale3D = FVector(1.0f, 2.0f, 0.5f);
            Actors.push_back(A);
        }
        // The event must pass the gate into the recorder, or nothing is
        // measured.
        INT Parms = 1;
        // GRecorded is still 0 here, as the constructor runs before any benchmark loop, so one
        // delivered event makes it exactly 1.
        Actors[0]->ProcessEvent(Event, &Parms);
        if (GRecorded != 1)
            appErrorf("bench_actors: the event did not reach its native");
    }
};
FActorWorld& World()
{
    static FActorWorld Instance;
    return Instance;
}

// Looks the function up again for each actor, so the gap to BM_EventCached is the cost of
// FindFunctionChecked.
void BM_EventByName(benchmark::State& State)
{
    FActorWorld& W = World();
    for (auto _ : State)
        for (ABenchActor* A : W.Actors)
        {
            INT Parms = 1;
            A->ProcessEvent(A->FindFunctionChecked(W.EventName), &Parms);
        }
    benchmark::DoNotOptimize(GRecorded);
}
void BM_EventCached(benchmark::State& State)
{
    FActorWorld& W = World();
    for (auto _ : State)
        for (ABenchActor* A : W.Actors)
        {
            INT Parms = 1;
            A->ProcessEvent(W.Event, &Parms);
        }
    benchmark::DoNotOptimize(GRecorded);
}
// Ping is noinline, so this still makes one call per actor instead of shrinking to a bare
// addition.
void BM_EventVirtual(benchmark::State& State)
{
    FActorWorld& W = World();
    for (auto _ : State)
        for (ABenchActor* A : W.Actors)
            A->Ping(1);
    benchmark::DoNotOptimize(GRecorded);
}

// The factors act on a point from left to right: pivot to the origin, scale, turn, move. The pivot
// itself, (1, 2, 0) for actor 0, therefore ends up at Location whatever the scale and rotation.
FMatrix FourProducts(const ABenchActor* A)
{
    return FTranslationMatrix(-A->PrePivot) * FScaleMatrix(A->DrawScale3D * A->DrawScale) *
           FRotationMatrix(A->Rotation) * FTranslationMatrix(A->Location);
}

// Whether every actor's LocalToWorld agrees with the four products (to
// rounding: the two sum their terms in another order).
bool MatricesAgree(const FActorWorld& W)
{
    for (ABenchActor* A : W.Actors)
    {
        const FMatrix Engine = A->LocalToWorld(), Reference = FourProducts(A);
        // The allowed difference grows with the term: 0.001 where the reference is 0, but about 8
        // where it is 7999, the X of the last actor.
        for (INT r = 0; r < 4; r++)
            for (INT c = 0; c < 4; c++)
                if (std::fabs(Engine.M[r][c] - Reference.M[r][c]) > 1e-3f * (1.0f + std::fabs(Reference.M[r][c])))
                    return false;
    }
    return true;
}

void BM_LocalToWorld(benchmark::State& State)
{
    FActorWorld& W = World();
    // No return is needed: after SkipWithError the range loop over State runs no iterations.
    if (!MatricesAgree(W))
        State.SkipWithError("LocalToWorld disagrees with the four products");
    for (auto _ : State)
        for (ABenchActor* A : W.Actors)
        {
            FMatrix M = A->LocalToWorld();
            benchmark::DoNotOptimize(M);
        }
}
void BM_FourMatrixProducts(benchmark::State& State)
{
    FActorWorld& W = World();
    for (auto _ : State)
        for (ABenchActor* A : W.Actors)
        {
            FMatrix M = FourProducts(A);
            benchmark::DoNotOptimize(M);
        }
}

// One iteration covers 8,000 actors, so the times are shown in microseconds.
BENCHMARK(BM_EventByName)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EventCached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EventVirtual)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LocalToWorld)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FourMatrixProducts)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"event by name to 8,000 actors vs cached function", "BM_EventByName", "BM_EventCached", 2.0},
                          {"event by name to 8,000 actors vs virtual call", "BM_EventByName", "BM_EventVirtual"},
                          {"LocalToWorld vs four matrix products", "BM_LocalToWorld", "BM_FourMatrixProducts", 1.0}});
}
