// Skinning a model on the main processor (ComputeSkinVerts: 2,000 wedges,
// 60 bones, 1, 2 or 4 influences per point; with half the wedges copies of
// a stored point, or none) against a plain matrix-palette loop: per wedge,
// the weighted sum of its bones' frames applied to its point and normal, no
// reuse between wedges. Both outputs must agree before timing; the skinning
// allocates only its two scratch arrays per call.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <vector>

#include "bench/support/BenchMain.h"
#include "bench/support/BenchSkeleton.h"
#include "bench/support/CountingMalloc.h"
#include "platform/FMemFileManagerPSX2.h" // GTicks

namespace
{
constexpr INT Bones = 60, Wedges = 2000;

// One wedge with everything needed to skin it, so the plain loop never looks back at an earlier
// wedge.
struct FPlainWedge
{
    INT Count;
    INT Bone[4];
    FLOAT Weight[4];
    FVector Point, Normal;
};

struct FSkinCase
{
    USkeletalMesh* Mesh;
    USkeletalMeshInstance* Instance;
    std::vector<FPlainWedge> Plain;
    std::vector<FAnimMeshVertex> Out, PlainOut;
    std::vector<FCoords> Palette;

    FSkinCase(INT Influences, bool bCopies)
    {
        Mesh = NewBenchSkeleton(Bones, 3, FVector(3, 1, 0.5f));
        for (INT b = 0; b < Bones; b++)
        {
            const FLOAT A = 0.1f * (FLOAT)b;
            const FLOAT L = std::sqrt(0.04f + 1.0f);
            // A unit quaternion: the squares of the first three parts sum to 0.04 and the last
            // adds 1, which dividing by L brings to length 1. The axis turns with the bone number,
            // so the reference poses differ.
            Mesh->RefBones(b).Rotation = FQuat(0.2f * std::sin(A) / L, 0, 0.2f * std::cos(A) / L, 1.0f / L);
        }
        FStaticLODModel& M = *new (Mesh->LodModels) FStaticLODModel();
        // Points stored so far; a copy names the latest one, at Stored - 1.
        INT Stored = 0;
        for (INT w = 0; w < Wedges; w++)
        {
            // The bit patterns of the floats 0.5 and 0.25, the same values Reference() writes.
            const DWORD U = 0x3F000000u, V = 0x3E800000u;
            if (bCopies && (w & 1))
            {
                // A copy of the point the previous wedge stored.
                M.SkinCommands.AddItem(0xF0000000u | (DWORD)((Stored - 1) * 6));
                // A copy still carries its own texture coordinates, but adds no entry to
                // SkinPoints.
                M.SkinCommands.AddItem(U);
                M.SkinCommands.AddItem(V);
                Plain.push_back(Plain.back());
                continue;
            }
            FPlainWedge P;
            P.Count = Influences;
            FSkinPoint& S = *new (M.SkinPoints) FSkinPoint();
            S.Point = FVector((FLOAT)(w % 37), (FLOAT)(w % 11) - 5.0f, (FLOAT)(w % 23) * 0.5f);
            S.Normal.Set(FVector(0.6f, 0, 0.8f));
            P.Point = S.Point;
            // Unpacks the three ten-bit fields, each less 511, and leaves them at that scale, so
            // the components run from -511 to 512 rather than -1 to 1. Reading the packed value
            // back gives the plain loop the same rounding as the stored normal.
            P.Normal = FVector((FLOAT)(INT)((S.Normal.Packed & 0x3FF) - 511u),
                               (FLOAT)(INT)(((S.Normal.Packed >> 10) & 0x3FF) - 511u),
                               (FLOAT)(INT)(((S.Normal.Packed >> 20) & 0x3FF) - 511u));
            // The top bit marks a point that later copies may refer to; without copies no point is
            // stored.
            const DWORD Store = bCopies ? 0x80000000u : 0u;
            for (INT i = 0; i < Influences; i++)
            {
                // The steps of 13 give a wedge distinct bones: wedge 1 with four influences uses
                // 7, 20, 33 and 46.
                const INT Bone = (w * 7 + i * 13) % Bones;
                const DWORD Weight = (DWORD)(65535 / Influences);
                // The bone times 8 fills the low 12 bits (at most 59 * 8 = 472) and the weight
                // bits 12 to 27. Only the first word of a wedge also carries the number of
                // influences less one, from bit 28, and the store bit.
                DWORD Word = (DWORD)(Bone * 8) | (Weight << 12);
                if (i == 0)
                    Word |= Store | ((DWORD)(Influences - 1) << 28);
                M.SkinCommands.AddItem(Word);
                P.Bone[i] = Bone;
                // Scales the low 28 bits of the word to a fraction, with the bone bits left in, as
                // they add less than 0.000002. For four influences, 16383 << 12 gives about 0.25.
                // A single influence weighs exactly 1.
                P.Weight[i] = Influences == 1 ? 1.0f : (FLOAT)(Word & 0x0FFFFFFFu) * 3.725347e-09f;
            }
            Stored += bCopies;
            M.SkinCommands.AddItem(U);
            M.SkinCommands.AddItem(V);
            Plain.push_back(P);
        }
        // Closes the command list after the last wedge.
        M.SkinCommands.AddItem(0xFFFFFFFFu);
        M.StreamVertexCount = Wedges;
        // One point per pair of wedges with copies, so 1,000, and 0 without.
        M.SharedVertexCount = Stored;

        AActor* Actor = nullptr;
        Instance = NewBenchInstance(Mesh, Actor);
        // A pose away from the reference: every bone turned a little.
        for (INT b = 1; b < Bones; b += 2)
            Instance->SetBoneRotation(Mesh->RefBones(b).Name, FRotator(0, 3000, 1000), 0, 1, 0);
        Instance->Channels.AddZeroed(1);
        GTicks++;
        INT Count = 0;
        Instance->GetFrame(Actor, nullptr, nullptr, 0, Count, 2);
        // Done after GetFrame() so that the new pose does not overwrite it. The shift makes a
        // wrongly handled origin show up in the comparison.
        for (FCoords& C : Instance->CachedBoneCoords)
            C.Origin += FVector(1, 2, 3);
        Out.resize(Wedges);
        PlainOut.resize(Wedges);
        Palette.resize(Bones);
    }

    void Engine()
    {
        INT Unused = 0;
        ComputeSkinVerts(Mesh, Instance, Out.data(), 48, Unused);
    }

    void Reference()
    {
        // Joins the inverse reference pose and the current bone into one frame, first R and then
        // S. A point's dot product with K.XAxis, plus K.Origin.X, equals moving it through R and
        // then taking S's X. The frames are rebuilt on every call, so their cost is part of the
        // reference's time.
        for (INT b = 0; b < Bones; b++)
        {
            const FCoords& S = Instance->CachedBoneCoords(b);
            const FCoords& R = Mesh->RefPoseInverse(b);
            FCoords& K = Palette[b];
            K.Origin = S.Origin + FVector(S.XAxis | R.Origin, S.YAxis | R.Origin, S.ZAxis | R.Origin);
            K.XAxis = R.XAxis * S.XAxis.X + R.YAxis * S.XAxis.Y + R.ZAxis * S.XAxis.Z;
            K.YAxis = R.XAxis * S.YAxis.X + R.YAxis * S.YAxis.Y + R.ZAxis * S.YAxis.Z;
            K.ZAxis = R.XAxis * S.ZAxis.X + R.YAxis * S.ZAxis.Y + R.ZAxis * S.ZAxis.Z;
        }
        for (INT w = 0; w < Wedges; w++)
        {
            const FPlainWedge& P = Plain[w];
            // The wedge's blended frame.
            FCoords B(FVector(0, 0, 0), FVector(0, 0, 0), FVector(0, 0, 0), FVector(0, 0, 0));
            // Blends the frames first and transforms once, which gives the same sum as
            // transforming per bone and weighting the results.
            for (INT i = 0; i < P.Count; i++)
            {
                const FCoords& K = Palette[P.Bone[i]];
                const FLOAT W = P.Weight[i];
                B.Origin += K.Origin * W;
                B.XAxis += K.XAxis * W;
                B.YAxis += K.YAxis * W;
                B.ZAxis += K.ZAxis * W;
            }
            FAnimMeshVertex& V = PlainOut[w];
            V.Position = B.Origin + FVector(P.Point | B.XAxis, P.Point | B.YAxis, P.Point | B.ZAxis);
            // A normal is a direction, so the origin is left out; it is not brought back to unit
            // length.
            V.Normal = FVector(P.Normal | B.XAxis, P.Normal | B.YAxis, P.Normal | B.ZAxis);
            V.U = 0.5f;
            V.V = 0.25f;
        }
    }

    bool Agree()
    {
        // Both outputs must be freshly filled before they are compared. The normal's tolerance
        // looks wide, but its components are on the scale of 511.
        Engine();
        Reference();
        for (INT w = 0; w < Wedges; w++)
            for (INT i = 0; i < 3; i++)
                if (std::fabs(Out[w].Position[i] - PlainOut[w].Position[i]) > 1e-3f ||
                    std::fabs(Out[w].Normal[i] - PlainOut[w].Normal[i]) > 0.05f || Out[w].U != PlainOut[w].U)
                    return false;
        return true;
    }
};

FSkinCase& Case(INT Influences, bool bCopies)
{
    // Each shape is built once and kept, so the benchmarks that share it skin the same data. C
    // refers to the map's slot, so assigning to it stores the new case.
    static std::map<std::pair<INT, bool>, FSkinCase*> Cases;
    FSkinCase*& C = Cases[{Influences, bCopies}];
    if (!C)
        C = new FSkinCase(Influences, bCopies);
    return *C;
}

void BM_ComputeSkinVerts(benchmark::State& State)
{
    FSkinCase& C = Case((INT)State.range(0), State.range(1) != 0);
    // This also runs the skinning once before the counting starts.
    if (!C.Agree())
        State.SkipWithError("the skinned vertices disagree");
    FCountingMalloc Counting(GMalloc);
    GMalloc = &Counting;
    INT Calls = 0;
    for (auto _ : State)
    {
        C.Engine();
        Calls++;
    }
    // Restored before the function returns, as Counting is a local and later allocations must not
    // reach it.
    GMalloc = Counting.Inner;
    // Compares totals over the whole run, at two allocations per call.
    if (Counting.Calls > 2 * Calls)
        State.SkipWithError("skinning allocated beyond its two scratch arrays");
    State.SetItemsProcessed((int64_t)State.iterations() * Wedges);
}

void BM_PlainPalette(benchmark::State& State)
{
    FSkinCase& C = Case((INT)State.range(0), State.range(1) != 0);
    for (auto _ : State)
    {
        C.Reference();
        benchmark::DoNotOptimize(C.PlainOut.data());
    }
    State.SetItemsProcessed((int64_t)State.iterations() * Wedges);
}

// The arguments become part of the benchmark's name, influences first: {2, 1} gives
// BM_ComputeSkinVerts/2/1. The table in main() looks runs up by these names, so a change here must
// be made there too.
void Shapes(benchmark::internal::Benchmark* B)
{
    for (INT Copies : {1, 0})
        for (INT Influences : {1, 2, 4})
            B->Args({Influences, Copies});
}

BENCHMARK(BM_ComputeSkinVerts)->Apply(Shapes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainPalette)->Apply(Shapes)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(
        argc, argv,
        {
            {"ComputeSkinVerts 1 influence, half copies vs a palette loop", "BM_ComputeSkinVerts/1/1", "BM_PlainPalette/1/1", 1.0},
            {"ComputeSkinVerts 2 influences, half copies", "BM_ComputeSkinVerts/2/1", "BM_PlainPalette/2/1", 1.0},
            {"ComputeSkinVerts 4 influences, half copies", "BM_ComputeSkinVerts/4/1", "BM_PlainPalette/4/1", 1.0},
            {"ComputeSkinVerts 1 influence, no copies", "BM_ComputeSkinVerts/1/0", "BM_PlainPalette/1/0", 1.3},
            {"ComputeSkinVerts 2 influences, no copies", "BM_ComputeSkinVerts/2/0", "BM_PlainPalette/2/0", 1.3},
            {"ComputeSkinVerts 4 influences, no copies", "BM_ComputeSkinVerts/4/0", "BM_PlainPalette/4/0", 1.3},
        });
}
