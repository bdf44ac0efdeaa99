// Pose evaluation (GetFrame) of skeletons of 30, 60 and 100 bones playing 1,
// 2 or 4 channels (the ones above the base at half weight) against a plain
// evaluator doing the same work on the same keys: decode, interpolate,
// blend, quaternion to axes, compose with the parent. Both skeletons must
// agree before timing; an evaluation after the first must not allocate; a
// repeat in the same tick (served from the cache) is timed against a full
// evaluation.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "bench/support/BenchMain.h"
#include "bench/support/BenchSkeleton.h"
#include "bench/support/CountingMalloc.h"
#include "mesh/XnSkelAnim.h"
#include "platform/FMemFileManagerPSX2.h" // GTicks
#include "tests/fixtures/ReferencePose.h"

namespace
{
constexpr INT Keys = 8;

// Divides by the length before scaling, so each component lies within -1 to 1 and fits a signed
// 16-bit value: (0, 0, 0, 2) has length 2 and packs to (0, 0, 0, 32767). The input must not be all
// zero.
FQuatComp Comp(FLOAT X, FLOAT Y, FLOAT Z, FLOAT W)
{
    const FLOAT L = std::sqrt(X * X + Y * Y + Z * Z + W * W);
    auto C = [L](FLOAT F) { return (SWORD)std::lround(F / L * 32767.0f); };
    return FQuatComp{C(X), C(Y), C(Z), C(W)};
}

// One skeleton with its animation, driven by both evaluators. Engine() goes through the instance,
// while Reference() reads the same motion chunks directly, so any change to the data built here
// reaches both sides.
struct FPoseCase
{
    INT Bones, Channels;
    USkeletalMesh* Mesh;
    UMeshAnimation* Anim;
    AActor* Actor;
    USkeletalMeshInstance* Instance;
    // The reference's working arrays.
    std::vector<RefPose::Quat> Q, SampleQ;
    std::vector<std::array<float, 3>> P, SampleP;
    std::vector<RefPose::Bone> Out;

    FPoseCase(INT InBones, INT InChannels) : Bones(InBones), Channels(InChannels)
    {
        Mesh = NewBenchSkeleton(Bones, 2, FVector(4, 1, 0));
        Anim = (UMeshAnimation*)UObject::StaticConstructObject(UMeshAnimation::StaticClass());
        // Animation bones take the mesh's names in the mesh's order, so track b belongs to bone b.
        // Reference() relies on this when it indexes the tracks by bone number.
        for (const FMeshBone& Bone : Mesh->RefBones)
            new (Anim->AnimBones) FNamedBone{Bone.Name, 0};
        // All four sequences, S0 to S3, are built whatever the channel count. Channel c plays
        // sequence c, so Channels must not exceed 4.
        for (INT s = 0; s < 4; s++)
        {
            FMeshAnimSeq& Seq = *new (Anim->Sequences) FMeshAnimSeq();
            char Name[8] = {'S', (char)('0' + s), 0};
            Seq.Name = FName(Name);
            Seq.FrameCount = 30;
            Seq.FrameRate = 30;
            // Added in step with Sequences, so one index serves both arrays; Reference() picks
            // chunk c for the sequence that channel c plays.
            MotionChunk& Chunk = *new (Anim->MotionChunks) MotionChunk();
            Chunk.TrackTime = (FLOAT)Keys;
            for (INT b = 0; b < Bones; b++)
            {
                AnalogTrack& T = *new (Chunk.Tracks) AnalogTrack();
                T.UniformKeyCount = Keys;
                for (INT k = 0; k < Keys; k++)
                {
                    // The angle shifts with key, bone and sequence, so neighbouring tracks differ:
                    // key 2 of bone 10 in S1 gets 0.6 + 0.5 + 0.7 = 1.8. The constant 0.2 below
                    // keeps the quaternion's length above zero for Comp().
                    const FLOAT A = 0.3f * (FLOAT)k + 0.05f * (FLOAT)b + 0.7f * (FLOAT)s;
                    new (T.KeyQuats) FQuatComp(Comp(std::sin(A), 0.3f * std::cos(A), 0.2f, 1.0f + std::cos(A)));
                    new (T.KeyPositions) FVectorComp{(SWORD)(400 + 10 * k), (SWORD)(100 - 5 * s), (SWORD)(20 * k)};
                }
            }
        }
        Mesh->DefaultAnimation = Anim;
        Instance = NewBenchInstance(Mesh, Actor);
        for (INT c = 0; c < Channels; c++)
        {
            char Name[8] = {'S', (char)('0' + c), 0};
            Instance->PlayAnim(c, FName(Name), 1, 0, 1, 0, 0);
            // Pins the position after PlayAnim to the value Reference() samples, so the two
            // evaluators look at the same moment.
            Instance->Channels(c).Frame = Frame(c);
            // The 0.5 must match the weight passed to RefPose::Blend in Reference().
            Instance->Channels(c).BlendAlpha = c ? 0.5f : 1.0f;
        }
        // Sized once here, so the timed reference passes reuse these arrays.
        Q.resize(Bones), SampleQ.resize(Bones), P.resize(Bones), SampleP.resize(Bones), Out.resize(Bones);
    }

    // Position as a fraction of the sequence. Channel 0 gives 0.37, which Reference() multiplies
    // by the track time of 8 to sample at 2.96, off a whole number so that interpolation has work
    // to do.
    static FLOAT Frame(INT c) { return 0.37f + 0.1f * (FLOAT)c; }

    void Engine()
    {
        // A new tick makes the cached pose stale; without it, calls after the first would time the
        // cache.
        GTicks++;
        INT Count = 0;
        Instance->GetFrame(Actor, nullptr, nullptr, 0, Count, 2);
    }

    void Reference()
    {
        for (INT c = 0; c < Channels; c++)
        {
            const MotionChunk& Chunk = Anim->MotionChunks(c);
            const FLOAT Time = Chunk.TrackTime * Frame(c);
            for (INT b = 0; b < Bones; b++)
            {
                // The base channel writes straight into Q and P, replacing the previous call's
                // pose. Later channels blend over that result, so channel order matters.
                if (c == 0)
                {
                    RefPose::Sample(Chunk.Tracks(b), Chunk.TrackTime, Time, Q[b], P[b].data());
                    continue;
                }
                RefPose::Sample(Chunk.Tracks(b), Chunk.TrackTime, Time, SampleQ[b], SampleP[b].data());
                RefPose::Blend(Q[b], P[b].data(), SampleQ[b], SampleP[b].data(), 0.5f);
            }
        }
        RefPose::Compose(*Mesh, Q.data(), (const float(*)[3])P.data(), Out.data());
    }

    bool Agree()
    {
        Engine();
        Reference();
        for (INT b = 0; b < Bones; b++)
        {
            // GetFrame gets no output array, so the pose is read from the instance's cache, which
            // Engine() has just refreshed.
            const FCoords& C = Instance->CachedBoneCoords(b);
            const FVector* Axes[3] = {&C.XAxis, &C.YAxis, &C.ZAxis};
            for (INT i = 0; i < 3; i++)
            {
                // Origins may differ by 0.001 units, axis components by 0.0001.
                if (std::fabs(C.Origin[i] - Out[b].Origin[i]) > 1e-3f)
                    return false;
                for (INT j = 0; j < 3; j++)
                    if (std::fabs((*Axes[i])[j] - Out[b].Axis[i][j]) > 1e-4f)
                        return false;
            }
        }
        return true;
    }
};

FPoseCase& Case(INT Bones, INT Channels)
{
    static std::map<std::pair<INT, INT>, FPoseCase*> Cases;
    // A reference into the map: a new key starts as null, and the assignment below stores the case
    // for later calls. Benchmarks of the same shape thus share one case.
    FPoseCase*& C = Cases[{Bones, Channels}];
    if (!C)
        C = new FPoseCase(Bones, Channels);
    return *C;
}

void BM_GetFrame(benchmark::State& State)
{
    FPoseCase& C = Case((INT)State.range(0), (INT)State.range(1));
    // Also serves as the first evaluation, so its allocations happen before the counter is
    // installed.
    if (!C.Agree())
        State.SkipWithError("the poses disagree");
    FCountingMalloc Counting(GMalloc);
    GMalloc = &Counting;
    for (auto _ : State)
        C.Engine();
    // Counting lives on this stack frame, so the global pointer must be put back before the
    // function returns.
    GMalloc = Counting.Inner;
    if (Counting.Calls)
        State.SkipWithError("an evaluation allocated");
    // Counts bones, not poses, so rates can be compared between skeleton sizes.
    State.SetItemsProcessed((int64_t)State.iterations() * C.Bones);
}

void BM_GetFrameCached(benchmark::State& State)
{
    FPoseCase& C = Case((INT)State.range(0), (INT)State.range(1));
    // Fills the cache for the current tick. The loop calls GetFrame directly because Engine()
    // would advance the tick.
    C.Engine();
    INT Count = 0;
    for (auto _ : State)
        C.Instance->GetFrame(C.Actor, nullptr, nullptr, 0, Count, 2);
    State.SetItemsProcessed((int64_t)State.iterations() * C.Bones);
}

void BM_ReferencePose(benchmark::State& State)
{
    FPoseCase& C = Case((INT)State.range(0), (INT)State.range(1));
    for (auto _ : State)
    {
        C.Reference();
        benchmark::DoNotOptimize(C.Out.data());
    }
    State.SetItemsProcessed((int64_t)State.iterations() * C.Bones);
}

void Shapes(benchmark::internal::Benchmark* B)
{
    // Yields nine shapes, and the arguments become part of the benchmark name: {30, 1} gives
    // BM_GetFrame/30/1.
    for (INT Bones : {30, 60, 100})
        for (INT Channels : {1, 2, 4})
            B->Args({Bones, Channels});
}

BENCHMARK(BM_GetFrame)->Apply(Shapes)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_ReferencePose)->Apply(Shapes)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_GetFrameCached)->Args({60, 2})->Unit(benchmark::kNanosecond);
} // namespace

int main(int argc, char** argv)
{
    // The names must match the registered ones, arguments included. The last row sets the cached
    // call against the full evaluation of the same shape, 60 bones and 2 channels.
    return RunBenchmarks(
        argc, argv,
        {
            {"GetFrame 30 bones x 1 channel vs a plain evaluator", "BM_GetFrame/30/1", "BM_ReferencePose/30/1", 1.5},
            {"GetFrame 30 bones x 2 channels", "BM_GetFrame/30/2", "BM_ReferencePose/30/2", 1.5},
            {"GetFrame 30 bones x 4 channels", "BM_GetFrame/30/4", "BM_ReferencePose/30/4", 1.5},
            {"GetFrame 60 bones x 1 channel", "BM_GetFrame/60/1", "BM_ReferencePose/60/1", 1.5},
            {"GetFrame 60 bones x 2 channels", "BM_GetFrame/60/2", "BM_ReferencePose/60/2", 1.5},
            {"GetFrame 60 bones x 4 channels", "BM_GetFrame/60/4", "BM_ReferencePose/60/4", 1.5},
            {"GetFrame 100 bones x 1 channel", "BM_GetFrame/100/1", "BM_ReferencePose/100/1", 1.5},
            {"GetFrame 100 bones x 2 channels", "BM_GetFrame/100/2", "BM_ReferencePose/100/2", 1.5},
            {"GetFrame 100 bones x 4 channels", "BM_GetFrame/100/4", "BM_ReferencePose/100/4", 1.5},
            {"GetFrame repeated in its tick vs the first", "BM_GetFrameCached/60/2", "BM_GetFrame/60/2", 0.02},
        });
}
