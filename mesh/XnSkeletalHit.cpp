// Per-bone hit volumes of a skeletal actor: the pivot list (each bone's
// world position and parent, and their box), the line check against a capped
// cylinder per bone and the head sphere, and their debug drawing.
#include <cstring>

#include <xmmintrin.h>

#include "engine/XnViewport.h"
#include "mesh/XnSkelCurrent.h"
#include "render/FRenderInterface.h"
#include "render/scene/FSceneNode.h"
#include "render/util/FLineBatcher.h"
#include "world/XnActCol.h"
#include "world/XnActor.h"

const FLOAT USkeletalMeshInstance::m_fCylindersRadius[USkeletalMeshInstance::NUM_HIT_RADII] = {
    0, 0, 17, 17, 17, 17, 7, 12, 0, 0, 0, 12, 9, 6, 4, 0, 12, 9, 6, 4, 15, 10, 8, 6, 15, 10, 8, 6};

namespace
{
constexpr INT HEAD_BONE = 7;
constexpr DWORD TRACE_PerBone = 0x10000;
constexpr BYTE PHYS_RigidBody = 12;
constexpr FLOAT PIVOT_BOX_MARGIN = 10.0f;

FVector UnitOrZero(const FVector& V)
{
    const FLOAT SizeSquared = V.SizeSquared();
    return SizeSquared < 1e-7f ? FVector(0, 0, 0) : V * (1.0f / appSqrt(SizeSquared));
}

// The fraction of the way from Start to End at which Hit lies.
FLOAT TimeAlong(const FVector& Start, const FVector& End, const FVector& Hit)
{
    const FVector Line = End - Start;
    return ((Hit - Start) | Line) / Line.SizeSquared();
}
} // namespace

UBOOL USkeletalMeshInstance::HasHitCylinder(INT Bone)
{
    return Bone >= 1 && Bone < NUM_HIT_RADII && Bone != HEAD_BONE && m_fCylindersRadius[Bone] != 0.0f;
}

UBOOL USkeletalMeshInstance::BoneCylinder(INT Bone, FCylinder& Cylinder) const
{
    const INT Parent = Bone < DebugBoneParents.Num() ? DebugBoneParents(Bone) : INDEX_NONE;
    if (Parent < 0 || Parent >= DebugBonePositions.Num())
        return 0;
    const FVector A = DebugBonePositions(Bone), B = DebugBonePositions(Parent);
    const FVector Span = B - A;
    // One root gives both the length and the axis (as UnitOrZero would).
    const FLOAT SizeSquared = Span.SizeSquared(), Size = appSqrt(SizeSquared);
    Cylinder.Origin = A + Span * 0.5f;
    Cylinder.Axis = SizeSquared < 1e-7f ? FVector(0, 0, 0) : Span * (1.0f / Size);
    Cylinder.HalfHeight = Size * 0.5f;
    Cylinder.Radius = m_fCylindersRadius[Bone];
    return 1;
}

namespace
{
template <typename T>
UBOOL SameArray(const TArray<T>& A, const TArray<T>& B)
{
    return A.Num() == B.Num() && (A.Num() == 0 || std::memcmp(&A(0), &B(0), A.Num() * sizeof(T)) == 0);
}
} // namespace

const TArray<FCylinder>& USkeletalMeshInstance::HitCylinders()
{
    FHitVolumes& V = HitVolumes;
    if (SameArray(V.Pivots, DebugBonePositions) && SameArray(V.Parents, DebugBoneParents))
        return V.Cylinders;
    V.Pivots = DebugBonePositions;
    V.Parents = DebugBoneParents;
    const INT NumCylinders = DebugBonePositions.Num() < NUM_HIT_RADII ? DebugBonePositions.Num() : NUM_HIT_RADII;
    if (V.Cylinders.Num() != NumCylinders)
    {
        V.Cylinders.Empty(NumCylinders);
        V.Cylinders.Add(NumCylinders);
    }
    for (INT i = 0; i < NumCylinders; i++)
        if (!HasHitCylinder(i) || !BoneCylinder(i, V.Cylinders(i)))
            V.Cylinders(i).Radius = 0.0f;
    return V.Cylinders;
}

void USkeletalMeshInstance::BuildPivotsList()
{
    if (AActor* Owner = GetActor())
    {
        USkeletalMesh* Skel = SkelMesh();
        if (Skel && PoseCurrent(Owner, Skel))
            UpdateMeshCoords(Owner, Skel);
        else
        {
            INT LOD = 0;
            GetFrame(Owner, nullptr, nullptr, 0, LOD, 0);
        }
    }
    const INT NumBones = CachedBoneCoords.Num();
    if (DebugBonePositions.Num() == NumBones)
        return;
    PivotsBox = FBox(0);
    DebugBonePositions.Empty(NumBones);
    DebugBoneParents.Empty(NumBones);
    DebugBonePositions.Add(NumBones);
    DebugBoneParents.Add(NumBones);
    const USkeletalMesh* Skel = SkelMesh();
    for (INT i = 0; i < NumBones; i++)
    {
        DebugBoneParents(i) = Skel && i < Skel->RefBones.Num() ? Skel->RefBones(i).Parent : 0;
        DebugBonePositions(i) = (CachedBoneCoords(i).Origin - CachedMeshCoords.Origin).TransformVectorBy(CachedMeshCoords);
        PivotsBox += DebugBonePositions(i);
    }
    const FVector Margin(PIVOT_BOX_MARGIN, PIVOT_BOX_MARGIN, PIVOT_BOX_MARGIN);
    PivotsBox.Min -= Margin;
    PivotsBox.Max += Margin;
    PivotsBox.IsValid = 1;
}

namespace
{
// The check against the bones of an instance whose pivots are built: a
// segment with both ends past the same face of the pivot box on an axis
// misses, no bone tested (ordered compares, as the scalar ones; the fourth
// lane is not an axis).
[[gnu::always_inline]] inline UBOOL CheckBones(USkeletalMeshInstance* Instance, FCheckResult& Result, AActor* Owner,
                                               FVector End, FVector Start, FVector Extent, DWORD ExtraNodeFlags,
                                               DWORD TraceFlags)
{
    const FBox& Box = Instance->PivotsBox;
    const __m128 S = _mm_load_ps(&Start.X), E = _mm_load_ps(&End.X);
    const __m128 Min = _mm_load_ps(&Box.Min.X), Max = _mm_load_ps(&Box.Max.X);
    const __m128 Beside = _mm_or_ps(_mm_and_ps(_mm_cmpgt_ps(S, Max), _mm_cmpgt_ps(E, Max)),
                                    _mm_and_ps(_mm_cmplt_ps(S, Min), _mm_cmplt_ps(E, Min)));
    if (_mm_movemask_ps(Beside) & 7)
        return 1;
    Owner->HitBone = 0;
    return Instance->LineCheck(Result, Owner, End, Start, Extent, ExtraNodeFlags, TraceFlags);
}

// The check through the instance MeshGetInstance gives, its pivot list
// built; the cylinder check when that is not a skeletal instance. Out of
// line: a check whose pivots are current does without it.
[[gnu::noinline]] UBOOL CheckBuildingPivots(USkeletalMesh* Mesh, FCheckResult& Result, AActor* Owner, FVector End,
                                            FVector Start, FVector Extent, DWORD ExtraNodeFlags, DWORD TraceFlags)
{
    USkeletalMeshInstance* Instance = Cast<USkeletalMeshInstance>(Mesh->MeshGetInstance(Owner));
    if (!Instance)
        return Mesh->UPrimitive::LineCheck(Result, Owner, End, Start, Extent, ExtraNodeFlags, TraceFlags);
    Instance->BuildPivotsList();
    return CheckBones(Instance, Result, Owner, End, Start, Extent, ExtraNodeFlags, TraceFlags);
}
} // namespace

UBOOL USkeletalMesh::KvLineCheck(FCheckResult& Result, AActor* Owner, FVector End, FVector Start, FVector Extent,
                                 DWORD ExtraNodeFlags, DWORD TraceFlags)
{
    if (!(ExtraNodeFlags & TRACE_PerBone) || !Owner || !Owner->bBlockActors)
        return UPrimitive::LineCheck(Result, Owner, End, Start, Extent, ExtraNodeFlags, TraceFlags);
    // MeshGetInstance gives a live owner its cached instance when that is the
    // owner's own instance of this mesh. For a mesh and an instance of the
    // native classes themselves (others, which may override these calls,
    // take the general way; a class record not made yet is null and no
    // object's), a current pose and pivot list need nothing built but the
    // placement set from its copy. Tested in line: no call but in tail
    // position, so nothing is kept across one.
    UMeshInstance* Cached = Owner->MeshInstance;
    if (GetClass() != USkeletalMesh::StaticClassIfMade() || !Cached ||
        Cached->GetClass() != USkeletalMeshInstance::StaticClassIfMade())
        return CheckBuildingPivots(this, Result, Owner, End, Start, Extent, ExtraNodeFlags, TraceFlags);
    USkeletalMeshInstance* Instance = (USkeletalMeshInstance*)Cached;
    if (Owner->IsPendingKill() || Instance->USkeletalMeshInstance::GetActor() != Owner ||
        Instance->USkeletalMeshInstance::GetMesh() != this || !Instance->RefreshCurrentPivots(Owner, this))
        return CheckBuildingPivots(this, Result, Owner, End, Start, Extent, ExtraNodeFlags, TraceFlags);
    return CheckBones(Instance, Result, Owner, End, Start, Extent, ExtraNodeFlags, TraceFlags);
}

UBOOL USkeletalMeshInstance::LineCheck(FCheckResult& Result, AActor* Owner, FVector End, FVector Start, FVector Extent,
                                       DWORD ExtraNodeFlags, DWORD TraceFlags)
{
    if (!Owner || Owner->Physics == PHYS_RigidBody)
    {
        UPrimitive* Primitive = Mesh;
        return Primitive ? Primitive->UPrimitive::LineCheck(Result, Owner, End, Start, Extent, ExtraNodeFlags, TraceFlags)
                         : 1;
    }
    const TArray<FCylinder>& Cylinders = HitCylinders();
    for (INT i = 1; i < Cylinders.Num(); i++)
    {
        const FCylinder& Cylinder = Cylinders(i);
        FVector Hit;
        if (Cylinder.Radius == 0.0f || !Cylinder.LineCheck(Start, End, Hit))
            continue;
        Owner->HitBone = (BYTE)i;
        Result.Location = Hit;
        Result.Time = TimeAlong(Start, End, Hit);
        Result.Actor = Owner;
        Result.Primitive = nullptr;
        Result.Normal = UnitOrZero(Hit - (Cylinder.Origin + Cylinder.Axis * ((Hit - Cylinder.Origin) | Cylinder.Axis)));
        return 0;
    }
    if (DebugBonePositions.Num() > HEAD_BONE &&
        TraceHeadHit(Result, Start, End, DebugBonePositions(HEAD_BONE), m_fCylindersRadius[HEAD_BONE]))
    {
        Owner->HitBone = HEAD_BONE;
        Result.Time = TimeAlong(Start, End, Result.Location);
        Result.Actor = Owner;
        Result.Primitive = nullptr;
        return 0;
    }
    return 1;
}

INT USkeletalMeshInstance::TraceHeadHit(FCheckResult& Result, const FVector& Start, const FVector& End,
                                        const FVector& Centre, const FLOAT& Radius)
{
    const FVector D = UnitOrZero(End - Start);
    const FVector O = Start - Centre;
    const FLOAT A = D | D, B = O | D, C = (O | O) - Radius * Radius;
    const FLOAT Discriminant = B * B - A * C;
    const FLOAT Length = (End - Start).Size();
    if (Discriminant < 0.0f || A == 0.0f)
        return 0;
    const FLOAT Root = Discriminant == 0.0f ? 0.0f : appSqrt(Discriminant);
    const FLOAT Entry = (-B - Root) / A, Exit = (-B + Root) / A;
    FLOAT Distance;
    if (Entry >= 0.0f && Entry <= Length)
        Distance = Entry;
    else if (Exit >= 0.0f && Exit <= Length)
        Distance = Exit;
    else
        return 0;
    Result.Location = Start + D * Distance;
    Result.Normal = UnitOrZero(Result.Location - Centre);
    return 1;
}

void USkeletalMeshInstance::DrawCollisionCylinders(FSceneNode* SceneNode)
{
    FRenderInterface* RI = SceneNode && SceneNode->Viewport ? SceneNode->Viewport->RI : nullptr;
    if (!RI)
        return;
    BuildPivotsList();
    FMatrix Identity = FMatrix::Identity;
    RI->SetTransform(TT_LocalToWorld, Identity);
    FLineBatcher Batcher(RI, 1, 0);
    Batcher.DrawBox(PivotsBox, FColor(255, 63, 63, 0));
    FCylinder Cylinder;
    for (INT i = 1; i < DebugBonePositions.Num(); i++)
    {
        if (!HasHitCylinder(i) || !BoneCylinder(i, Cylinder))
            continue;
        const FColor Color = i <= 5                          ? FColor(255, 255, 0, 0)
                             : i <= 9                        ? FColor(255, 0, 0, 0)
                             : i >= 11 && i <= 19 && i != 15 ? FColor(0, 255, 0, 0)
                                                             : FColor(0, 0, 255, 0);
        FVector X, Y;
        Cylinder.Axis.FindBestAxisVectors(X, Y);
        Batcher.DrawCylinder(RI, Cylinder.Origin, X, Y, Cylinder.Axis, Color, Cylinder.Radius, Cylinder.HalfHeight, 16);
    }
    if (DebugBonePositions.Num() > HEAD_BONE)
    {
        const FMatrix& View = SceneNode->CameraToWorld;
        Batcher.DrawCircle(DebugBonePositions(HEAD_BONE), FVector(View.M[0][0], View.M[0][1], View.M[0][2]),
                           FVector(View.M[1][0], View.M[1][1], View.M[1][2]), FColor(255, 0, 255, 0),
                           m_fCylindersRadius[HEAD_BONE], 16);
    }
}
