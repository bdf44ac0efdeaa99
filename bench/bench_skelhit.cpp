// The per-bone line check of a skeletal actor (KvLineCheck on a 28-bone pose,
// pivots built: 64 segments, half hitting a bone or the head, half missing
// inside the pivot box) against a plain loop over the same cylinders and head
// sphere made from the same pivots; and segments the pivot box rejects
// against the mesh's cylinder check. Before timing, hit bones and locations
// are checked equal, and beside the box both checks miss (the hit-bone byte
// untouched); no timed loop allocates from the heap.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/support/BenchMain.h"
#include "bench/support/CountingMalloc.h"
#include "mesh/XnSkeletalMeshInstance.h"
#include "platform/FMemFileManagerPSX2.h"
#include "world/XnActCol.h"
#include "world/XnActor.h"
#include "world/XnEngineClasses.h"

namespace
{
constexpr INT NumBones = 28, NumSegments = 64;
constexpr DWORD PER_BONE = 0x10000;

struct FSegment
{
    FVector Start, End;
};

// The plain loop's volumes, made once from the pivots.
struct FPlainVolumes
{
    std::vector<INT> Bones;
    std::vector<FCylinder> Cylinders;
    FVector Head;
    FLOAT HeadRadius;
};

struct FHitCase
{
    USkeletalMesh* Mesh;
    AActor* Owner;
    USkeletalMeshInstance* Instance;
    std::vector<FSegment> Segments, Beside;
    FPlainVolumes Plain;

    FHitCase()
    {
        Mesh = (USkeletalMesh*)UObject::StaticConstructObject(USkeletalMesh::StaticClass());
        Mesh->LocalScale = FVector(1, 1, 1);
        // A standing figure: a spine up from the root, limbs hanging off it.
        for (INT b = 0; b < NumBones; b++)
        {
            FMeshBone& Bone = *new (Mesh->RefBones) FMeshBone();
            char Name[16];
            appSprintf(Name, "Bone%i", b);
            Bone.Name = FName(Name);
            Bone.Parent = b < 8 ? (b ? b - 1 : 0) : (b % 4 ? b - 1 : 3);
            Bone.Position = b < 8 ? FVector(0, 0, b ? 12.0f : 0.0f) : FVector(b % 2 ? 9.0f : -9.0f, 4, -10);
        }
        Owner = (AActor*)UObject::StaticConstructObject(AActor::StaticClass());
        Owner->DrawType = DT_Mesh;
        Owner->Mesh = Mesh;
        Owner->DrawScale = 1;
        Owner->DrawScale3D = FVector(1, 1, 1);
        Owner->bBlockActors = 1;
        Owner->CollisionRadius = 40;
        Owner->CollisionHeight = 90;
        Instance = (USkeletalMeshInstance*)Mesh->MeshGetInstance(Owner);
        GTicks++;
        Instance->BuildPivotsList();
        // Segments across the figure at every height and direction.
        for (INT s = 0; s < NumSegments; s++)
        {
            const FLOAT A = 0.7f * (FLOAT)s, Z = (FLOAT)(s % 16) * 6.0f - 10.0f;
            const FVector Dir(std::cos(A), std::sin(A), 0.1f * (FLOAT)(s % 3 - 1));
            const FVector Off = s % 2 ? FVector(-Dir.Y, Dir.X, 0) * 25.0f : FVector(0, 0, 0);
            Segments.push_back({Off + FVector(0, 0, Z) - Dir * 200.0f, Off + FVector(0, 0, Z) + Dir * 200.0f});
            Beside.push_back({FVector(-200, (FLOAT)s, 300), FVector(200, (FLOAT)-s, 320)});
        }
        for (INT b = 1; b < NumBones; b++)
        {
            const FLOAT R = USkeletalMeshInstance::m_fCylindersRadius[b];
            if (b == 7 || R == 0.0f)
                continue;
            const FVector A = Instance->DebugBonePositions(b), B = Instance->DebugBonePositions(Mesh->RefBones(b).Parent);
            FCylinder C;
            C.Origin = (A + B) * 0.5f;
            const FVector Span = B - A;
            C.Axis = Span.SizeSquared() < 1e-7f ? FVector(0, 0, 0) : Span * (1.0f / std::sqrt(Span.SizeSquared()));
            C.HalfHeight = std::sqrt(Span.SizeSquared()) * 0.5f;
            C.Radius = R;
            Plain.Bones.push_back(b);
            Plain.Cylinders.push_back(C);
        }
        Plain.Head = Instance->DebugBonePositions(7);
        Plain.HeadRadius = USkeletalMeshInstance::m_fCylindersRadius[7];
    }

    // The plain loop: the first cylinder in order, else the head sphere.
    INT PlainCheck(const FSegment& S, FVector& Hit) const
    {
        for (size_t i = 0; i < Plain.Cylinders.size(); i++)
            if (Plain.Cylinders[i].LineCheck(S.Start, S.End, Hit))
                return Plain.Bones[i];
        const FVector Line = S.End - S.Start;
        const FLOAT Length = std::sqrt(Line.SizeSquared());
        const FVector D = Line * (1.0f / Length), O = S.Start - Plain.Head;
        const FLOAT B = O | D, C = (O | O) - Plain.HeadRadius * Plain.HeadRadius, Disc = B * B - C;
        if (Disc < 0.0f)
            return 0;
        const FLOAT Root = std::sqrt(Disc);
        const FLOAT T = -B - Root >= 0.0f && -B - Root <= Length ? -B - Root : -B + Root;
        if (T < 0.0f || T > Length)
            return 0;
        Hit = S.Start + D * T;
        return 7;
    }
    UBOOL CylinderCheck(const FSegment& S)
    {
        FCheckResult Result(1.0f, nullptr);
        return Mesh->UPrimitive::LineCheck(Result, Owner, S.End, S.Start, FVector(0, 0, 0), 0, 0);
    }
    INT EngineCheck(const FSegment& S, FVector& Hit)
    {
        FCheckResult Result(1.0f, nullptr);
        if (Mesh->KvLineCheck(Result, Owner, S.End, S.Start, FVector(0, 0, 0), PER_BONE, 0))
            return 0;
        Hit = Result.Location;
        return Owner->HitBone;
    }
    bool Agree(INT& Hits)
    {
        Hits = 0;
        for (const FSegment& S : Segments)
        {
            FVector A(0, 0, 0), B(0, 0, 0);
            const INT Engine = EngineCheck(S, A), Ref = PlainCheck(S, B);
            if (Engine != Ref || (Engine && (A - B).SizeSquared() > 1e-6f))
                return false;
            Hits += Engine != 0;
        }
        // Beside the box both miss, and the hit-bone byte keeps its value.
        Owner->HitBone = 99;
        for (const FSegment& S : Beside)
        {
            FVector Hit;
            if (EngineCheck(S, Hit) != 0 || Owner->HitBone != 99 || !CylinderCheck(S))
                return false;
        }
        return true;
    }
};

FHitCase& Case()
{
    static FHitCase* C = nullptr;
    if (!C)
    {
        FName::StaticInit();
        RegisterEngineClasses();
        UObject::StaticInit();
        C = new FHitCase();
    }
    return *C;
}

// Times Check over the segments; a heap allocation in it fails the run.
template <typename FCheck>
void TimeSegments(benchmark::State& State, const std::vector<FSegment>& Segments, FCheck&& Check)
{
    FCountingMalloc Counting(GMalloc);
    GMalloc = &Counting;
    for (auto _ : State)
        for (const FSegment& S : Segments)
            benchmark::DoNotOptimize(Check(S));
    GMalloc = Counting.Inner;
    if (Counting.Calls)
        State.SkipWithError("the check allocated");
    State.SetItemsProcessed((int64_t)State.iterations() * (int64_t)Segments.size());
}

// The case, its answers checked against the plain loop and the cylinder
// check; the run fails when they disagree.
FHitCase& CheckedCase(benchmark::State& State)
{
    FHitCase& C = Case();
    INT Hits = 0;
    if (!C.Agree(Hits) || Hits < NumSegments / 3 || Hits > NumSegments * 2 / 3)
        State.SkipWithError("the answers disagree with the references, or the mix is not half hits");
    return C;
}

// One of the case's checks (a constant, so it is inlined as a direct call
// would be) over one of its sets of segments.
template <auto Check>
void TimeChecks(benchmark::State& State, std::vector<FSegment> FHitCase::*Set)
{
    FHitCase& C = CheckedCase(State);
    TimeSegments(State, C.*Set, [&C](const FSegment& S) {
        FVector Hit;
        return (C.*Check)(S, Hit);
    });
}

void BM_KvLineCheck(benchmark::State& State)
{
    TimeChecks<&FHitCase::EngineCheck>(State, &FHitCase::Segments);
}

void BM_PlainVolumes(benchmark::State& State)
{
    TimeChecks<&FHitCase::PlainCheck>(State, &FHitCase::Segments);
}

void BM_KvLineCheckBesideTheBox(benchmark::State& State)
{
    TimeChecks<&FHitCase::EngineCheck>(State, &FHitCase::Beside);
}

void BM_CylinderCheck(benchmark::State& State)
{
    FHitCase& C = CheckedCase(State);
    TimeSegments(State, C.Beside, [&C](const FSegment& S) { return C.CylinderCheck(S); });
}

BENCHMARK(BM_KvLineCheck)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainVolumes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KvLineCheckBesideTheBox)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CylinderCheck)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {
                             {"KvLineCheck, 28 bones, hits and misses vs a plain volume loop", "BM_KvLineCheck",
                              "BM_PlainVolumes", 1.3},
                             {"KvLineCheck beside the pivot box vs the cylinder check", "BM_KvLineCheckBesideTheBox",
                              "BM_CylinderCheck", 2.0},
                         });
}
