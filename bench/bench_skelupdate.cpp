// The per-frame update of skeletal instances (UpdateAnimation: 1,000
// instances, four looping channels each, one notify per sequence) against a
// plain loop advancing the same frames on the same data (add, wrap, notify
// test). Both count the notifies passed; the counts and the frames must
// match. A steady update must not allocate.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/support/BenchMain.h"
#include "bench/support/CountingMalloc.h"
#include "core/FMalloc.h"
#include "core/XnStandIns.h"
#include "mesh/XnAnimNotify.h"
#include "mesh/XnSkeletalMeshInstance.h"
#include "world/XnActor.h"
#include "world/XnEngineClasses.h"

namespace
{
constexpr INT InstanceCount = 1000, ChannelCount = 4;
constexpr FLOAT DeltaSeconds = 1.0f / 30.0f;

// Counts the notifies fired.
INT GFired = 0;
class UCountingNotify : public UAnimNotify
{
    DECLARE_CLASS(UCountingNotify, UAnimNotify, 0, Bench)
public:
    UCountingNotify() {}
    void Notify(UMeshInstance*, AActor*) override { GFired++; }
};
IMPLEMENT_CLASS(UCountingNotify)

struct FChannelState
{
    FLOAT Frame, Rate, NotifyTime;
};

struct FAnimatedWorld
{
    std::vector<AActor*> Actors;
    std::vector<USkeletalMeshInstance*> Instances;
    // The reference's copy of every channel, in instance-major order.
    std::vector<FChannelState> Plain;

    FAnimatedWorld()
    {
        FName::StaticInit();
        RegisterEngineClasses();
        UObject::StaticInit();
        USkeletalMesh* Mesh = (USkeletalMesh*)UObject::StaticConstructObject(USkeletalMesh::StaticClass());
        new (Mesh->RefBones) FMeshBone();
        UMeshAnimation* Anim = (UMeshAnimation*)UObject::StaticConstructObject(UMeshAnimation::StaticClass());
        new (Anim->AnimBones) FNamedBone();
        static const char* Names[ChannelCount] = {"Walk", "Aim", "Breathe", "Sway"};
        for (INT s = 0; s < ChannelCount; s++)
        {
            FMeshAnimSeq& Seq = *new (Anim->Sequences) FMeshAnimSeq();
            Seq.Name = FName(Names[s]);
            Seq.FrameCount = (_WORD)(20 + 10 * s);
            Seq.FrameRate = 30;
            UCountingNotify* Notify =
                (UCountingNotify*)UObject::StaticConstructObject(UCountingNotify::StaticClass());
            *new (Seq.Notifies) FMeshAnimNotify() = {0.25f + 0.15f * (FLOAT)s, NAME_None, Notify};
        }
        Mesh->DefaultAnimation = Anim;
        for (INT i = 0; i < InstanceCount; i++)
        {
            AActor* Actor = (AActor*)UObject::StaticConstructObject(AActor::StaticClass());
            Actor->DrawType = DT_Mesh;
            Actor->Mesh = Mesh;
            USkeletalMeshInstance* Instance = (USkeletalMeshInstance*)Mesh->MeshGetInstance(Actor);
            for (INT c = 0; c < ChannelCount; c++)
            {
                Instance->PlayAnim(c, FName(Names[c]), 0.5f + 0.001f * (FLOAT)(i % 97), 0, 1, 0, 0);
                Instance->Channels(c).BlendAlpha = 1.0f;
                Instance->Channels(c).Frame = (FLOAT)((i * 7 + c * 13) % 100) / 100.0f;
                const FMeshAnimSeq& Seq = Anim->Sequences(c);
                Plain.push_back({Instance->Channels(c).Frame, Instance->Channels(c).Rate, Seq.Notifies(0).Time});
            }
            Actors.push_back(Actor);
            Instances.push_back(Instance);
        }
    }
};

FAnimatedWorld& World()
{
    static FAnimatedWorld Instance;
    return Instance;
}

void EngineUpdate()
{
    for (AActor* Actor : World().Actors)
        Actor->UpdateAnimation(DeltaSeconds);
}

INT PlainUpdate()
{
    INT Fired = 0;
    for (FChannelState& C : World().Plain)
    {
        const FLOAT Old = C.Frame, New = Old + C.Rate * DeltaSeconds;
        Fired += Old < C.NotifyTime && C.NotifyTime <= New;
        C.Frame = New < 1.0f ? New : New - 1.0f;
        Fired += New >= 1.0f && C.NotifyTime <= C.Frame;
    }
    return Fired;
}

// Both forms from the same frames for a few updates: same notifies, same
// frames.
bool Agree()
{
    FAnimatedWorld& W = World();
    for (INT i = 0; i < InstanceCount; i++)
        for (INT c = 0; c < ChannelCount; c++)
            W.Plain[i * ChannelCount + c].Frame = W.Instances[i]->Channels(c).Frame;
    GFired = 0;
    INT PlainFired = 0;
    for (INT k = 0; k < 10; k++)
    {
        EngineUpdate();
        PlainFired += PlainUpdate();
    }
    if (GFired != PlainFired)
        return false;
    for (INT i = 0; i < InstanceCount; i++)
        for (INT c = 0; c < ChannelCount; c++)
            if (std::fabs(W.Instances[i]->Channels(c).Frame - W.Plain[i * ChannelCount + c].Frame) > 1e-4f)
                return false;
    return true;
}

void BM_UpdateAnimation(benchmark::State& State)
{
    if (!Agree())
        State.SkipWithError("the updates disagree");
    FCountingMalloc Counting(GMalloc);
    GMalloc = &Counting;
    for (auto _ : State)
        EngineUpdate();
    GMalloc = Counting.Inner;
    if (Counting.Calls)
        State.SkipWithError("a steady update allocated");
}

void BM_PlainChannelLoop(benchmark::State& State)
{
    World();
    for (auto _ : State)
        benchmark::DoNotOptimize(PlainUpdate());
}

BENCHMARK(BM_UpdateAnimation)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainChannelLoop)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"UpdateAnimation (1000 x 4 looping channels) vs a plain loop", "BM_UpdateAnimation",
                           "BM_PlainChannelLoop", 3.0}});
}
