#include "mesh/XnMeshInstance.h"

#include "core/XnMath.h"
#include "core/XnStandIns.h"
#include "world/XnActCol.h"
#include "world/XnActor.h"

IMPLEMENT_CLASS(UPrimitive)
IMPLEMENT_CLASS(UMesh)
IMPLEMENT_CLASS(UStaticMesh)
IMPLEMENT_CLASS(UConvexVolume)
IMPLEMENT_CLASS(UModel)
IMPLEMENT_CLASS(UMeshInstance)

/*-----------------------------------------------------------------------------
	Operations of the primitives whose bodies come with their own code.
-----------------------------------------------------------------------------*/

/*-----------------------------------------------------------------------------
	The collision cylinder of the base primitive.
-----------------------------------------------------------------------------*/

namespace
{
FLOAT SmallerOf(FLOAT A, FLOAT B)
{
    return A < B ? A : B;
}
} // namespace

UBOOL UPrimitive::PointCheck(FCheckResult& Result, AActor* Owner, FVector Location, FVector Extent, DWORD)
{
    if (!Owner)
        return 1;
    const FVector L = Owner->Location;
    const FLOAT H = Owner->CollisionHeight + Extent.Z, R = Owner->CollisionRadius + Extent.X;
    if ((L.Z - Location.Z) * (L.Z - Location.Z) >= H * H)
        return 1;
    if ((L.X - Location.X) * (L.X - Location.X) + (L.Y - Location.Y) * (L.Y - Location.Y) >= R * R)
        return 1;
    Result.Actor = Owner;
    Result.Normal = (Location - L).SafeNormal();
    Result.Location = Location;
    return 0;
}

UBOOL UPrimitive::LineCheck(FCheckResult& Result, AActor* Owner, FVector End, FVector Start, FVector Extent, DWORD,
                            DWORD)
{
    if (!Owner)
        return 1;
    const FVector L = Owner->Location;
    const FVector B(Extent.X + Owner->CollisionRadius, Extent.Y + Owner->CollisionRadius,
                    Extent.Z + Owner->CollisionHeight);
    for (INT Axis = 0; Axis < 3; Axis++)
        if ((Start[Axis] > L[Axis] + B[Axis] && End[Axis] > L[Axis] + B[Axis]) ||
            (Start[Axis] < L[Axis] - B[Axis] && End[Axis] < L[Axis] - B[Axis]))
            return 1;
    const FLOAT Top = L.Z + B.Z, Bottom = L.Z - B.Z;
    FLOAT T0 = 0.0f, T1 = 1.0f;
    const FVector D = End - Start;
    if (Start.Z > Top && End.Z < Top)
    {
        const FLOAT T = (Top - Start.Z) / D.Z;
        if (T > T0)
        {
            T0 = T;
            Result.Normal = FVector(0, 0, 1);
        }
    }
    else if (Start.Z < Top && End.Z > Top)
        T1 = SmallerOf(T1, (Top - Start.Z) / D.Z);
    if (Start.Z < Bottom && End.Z > Bottom)
    {
        const FLOAT T = (Bottom - Start.Z) / D.Z;
        if (T > T0)
        {
            T0 = T;
            Result.Normal = FVector(0, 0, -1);
        }
    }
    else if (Start.Z > Bottom && End.Z < Bottom)
        T1 = SmallerOf(T1, (Bottom - Start.Z) / D.Z);
    if (T0 >= T1)
        return 1;

    const FLOAT Rr = Extent.X + Owner->CollisionRadius;
    const FVector P = Start - L;
    const FLOAT A = D.X * D.X + D.Y * D.Y;
    const FLOAT Bq = 2.0f * (P.X * D.X + P.Y * D.Y);
    const FLOAT C = P.X * P.X + P.Y * P.Y - Rr * Rr;
    const FLOAT Disc = Bq * Bq - 4.0f * A * C;
    if (C < 1.0f && Start.Z > Bottom && Start.Z < Top)
    {
        // Starting inside: a hit only when heading toward the axis.
        if (D.X * P.X + D.Y * P.Y >= -0.1f)
            return 1;
        Result.Time = 0.0f;
        Result.Location = Start;
        Result.Normal = FVector(P.X, P.Y, 0).SafeNormal();
        Result.Actor = Owner;
        Result.Primitive = nullptr;
        Result.Material = Owner->Skins.Num() ? Owner->Skins(0) : nullptr;
        return 0;
    }
    if (Disc < 0.0f)
        return 1;
    if (A < 1e-8f)
    {
        if (C > 0.0f)
            return 1;
    }
    else
    {
        const FLOAT S = appSqrt(Disc);
        T1 = SmallerOf(T1, (-Bq + S) / (2.0f * A));
        const FLOAT Te = (-Bq - S) / (2.0f * A);
        if (Te > T0)
        {
            T0 = Te;
            const FVector Entry = Start + D * Te;
            FVector N(Entry.X - L.X, Entry.Y - L.Y, 0);
            if (N.SizeSquared() >= 1e-14f)
                N = N.SafeNormal();
            Result.Normal = N;
        }
        if (T0 >= T1)
            return 1;
    }
    Result.Time = T0 - 0.001f < 0.0f ? 0.0f : T0 - 0.001f > 1.0f ? 1.0f : T0 - 0.001f;
    Result.Location = Start + D * Result.Time;
    Result.Actor = Owner;
    Result.Primitive = nullptr;
    return 0;
}

FBox UPrimitive::GetCollisionBoundingBox(const AActor* Owner) const
{
    if (!Owner)
        return BoundingBox;
    const FVector Half(Owner->CollisionRadius + 1.0f, Owner->CollisionRadius + 1.0f, Owner->CollisionHeight + 1.0f);
    return FBox(Owner->Location - Half, Owner->Location + Half);
}

FVector UPrimitive::GetEncroachExtent(AActor* Owner)
{
    return FVector(Owner->CollisionRadius, Owner->CollisionRadius, Owner->CollisionHeight);
}

FVector UPrimitive::GetEncroachCenter(AActor* Owner)
{
    return Owner->Location;
}

/*-----------------------------------------------------------------------------
	Boxes: static meshes, brushes and the level model's solids.
-----------------------------------------------------------------------------*/

UBOOL BoxPointCheck(FCheckResult& Result, const FBox& Box, FVector Location, FVector Extent)
{
    if (!Box.IsValid)
        return 1;
    for (INT Axis = 0; Axis < 3; Axis++)
        if (Location[Axis] + Extent[Axis] <= Box.Min[Axis] || Location[Axis] - Extent[Axis] >= Box.Max[Axis])
            return 1;
    Result.Location = Location;
    Result.Normal = (Location - (Box.Min + Box.Max) * 0.5f).SafeNormal();
    return 0;
}

UBOOL BoxLineCheck(FCheckResult& Result, const FBox& Box, FVector End, FVector Start, FVector Extent)
{
    if (!Box.IsValid)
        return 1;
    const FVector Min = Box.Min - Extent, Max = Box.Max + Extent;
    // Latest entry and earliest exit over the axes; an entry below 0 on
    // every axis means the start lies strictly inside.
    FLOAT T0 = -1.0f, T1 = 1.0f;
    INT EntryAxis = -1;
    FLOAT EntrySign = 0.0f;
    for (INT Axis = 0; Axis < 3; Axis++)
    {
        const FLOAT S = Start[Axis], D = End[Axis] - S;
        if (D == 0.0f)
        {
            if (S <= Min[Axis] || S >= Max[Axis])
                return 1;
            continue;
        }
        const FLOAT TMin = (Min[Axis] - S) / D, TMax = (Max[Axis] - S) / D;
        const FLOAT Enter = D > 0.0f ? TMin : TMax, Leave = D > 0.0f ? TMax : TMin;
        if (Enter > T0)
        {
            T0 = Enter;
            EntryAxis = Axis;
            EntrySign = D > 0.0f ? -1.0f : 1.0f;
        }
        T1 = Leave < T1 ? Leave : T1;
    }
    if (T0 >= T1 || T0 > 1.0f || T1 <= 0.0f)
        return 1;
    Result.Normal = FVector(0, 0, 0);
    if (T0 < 0.0f)
        T0 = 0.0f;
    else if (EntryAxis >= 0)
        Result.Normal[EntryAxis] = EntrySign;
    Result.Time = T0;
    Result.Location = Start + (End - Start) * T0;
    return 0;
}

namespace
{
FBox PlacedBox(const FBox& Local, const AActor* Owner)
{
    return Local.IsValid ? FBox(Local.Min + Owner->Location, Local.Max + Owner->Location) : FBox(0);
}
} // namespace

UBOOL UStaticMesh::PointCheck(FCheckResult& Result, AActor* Owner, FVector Location, FVector Extent, DWORD)
{
    if (!Owner || BoxPointCheck(Result, PlacedBox(BoundingBox, Owner), Location, Extent))
        return 1;
    Result.Actor = Owner;
    Result.Primitive = this;
    return 0;
}

UBOOL UStaticMesh::LineCheck(FCheckResult& Result, AActor* Owner, FVector End, FVector Start, FVector Extent, DWORD,
                             DWORD)
{
    if (!Owner || BoxLineCheck(Result, PlacedBox(BoundingBox, Owner), End, Start, Extent))
        return 1;
    Result.Actor = Owner;
    Result.Primitive = this;
    return 0;
}

FBox UStaticMesh::GetCollisionBoundingBox(const AActor* Owner) const
{
    return Owner ? PlacedBox(BoundingBox, Owner) : BoundingBox;
}

UBOOL UModel::PointCheck(FCheckResult& Result, AActor* Owner, FVector Location, FVector Extent, DWORD)
{
    if (Owner)
    {
        if (BoxPointCheck(Result, PlacedBox(BoundingBox, Owner), Location, Extent))
            return 1;
        Result.Actor = Owner;
        Result.Primitive = this;
        return 0;
    }
    for (const FModelSolid& Solid : Solids)
        if (!BoxPointCheck(Result, Solid.Box, Location, Extent))
        {
            Result.Item = Solid.iNode;
            Result.Primitive = this;
            return 0;
        }
    return 1;
}

UBOOL UModel::LineCheck(FCheckResult& Result, AActor* Owner, FVector End, FVector Start, FVector Extent, DWORD,
                        DWORD TraceFlags)
{
    if (Owner)
    {
        if (BoxLineCheck(Result, PlacedBox(BoundingBox, Owner), End, Start, Extent))
            return 1;
        Result.Actor = Owner;
        Result.Primitive = this;
        return 0;
    }
    // The nearest entry over every solid.
    const FModelSolid* Best = nullptr;
    FCheckResult BestHit(1.0f);
    for (const FModelSolid& Solid : Solids)
    {
        FCheckResult Hit(1.0f);
        if (!BoxLineCheck(Hit, Solid.Box, End, Start, Extent) && (!Best || Hit.Time < BestHit.Time))
        {
            Best = &Solid;
            BestHit = Hit;
        }
    }
    if (!Best)
        return 1;
    Result.Time = BestHit.Time;
    Result.Location = BestHit.Location;
    Result.Normal = BestHit.Normal;
    Result.Item = Best->iNode;
    Result.Primitive = this;
    if (TraceFlags & TRACE_Material)
    {
        const INT iSurf = Best->iNode >= 0 && Best->iNode < Nodes.Num() ? Nodes(Best->iNode).iSurf : INDEX_NONE;
        Result.Material = iSurf >= 0 && iSurf < Surfs.Num() ? (UMaterial*)Surfs(iSurf).Material : nullptr;
    }
    return 0;
}

FBox UModel::GetCollisionBoundingBox(const AActor* Owner) const
{
    return Owner ? PlacedBox(BoundingBox, Owner) : BoundingBox;
}

DWORD UModel::SurfaceFlagsOfNode(INT iNode) const
{
    if (iNode < 0 || iNode >= Nodes.Num())
        return 0;
    const INT iSurf = Nodes(iNode).iSurf;
    return iSurf >= 0 && iSurf < Surfs.Num() ? Surfs(iSurf).PolyFlags : 0;
}

UMeshInstance* UMesh::MeshGetInstance(const AActor*) { appNotBuiltYet("UMesh::MeshGetInstance"); }
UBOOL UStaticMesh::HasGlowMaterial() { appNotBuiltYet("UStaticMesh::HasGlowMaterial"); }
void UModel::BoxLeaves(FBox, TArray<INT>&) { appNotBuiltYet("UModel::BoxLeaves"); }
void UModel::BuildBound() { appNotBuiltYet("UModel::BuildBound"); }
void UModel::PointRegion(FPointRegion& Result, AZoneInfo* LevelZone, FVector)
{
    Result = FPointRegion(LevelZone);
}
UBOOL UModel::FastLineCheck(FVector End, FVector Start)
{
    FCheckResult Hit(1.0f);
    return LineCheck(Hit, nullptr, End, Start, FVector(0, 0, 0), 0, 0);
}

/*-----------------------------------------------------------------------------
	The mesh instance: forwarding to its mesh.
-----------------------------------------------------------------------------*/

namespace
{
// The instance's mesh; the forwarding operations need one.
UMesh* MeshOf(UMeshInstance* Instance, const char* What)
{
    UMesh* Mesh = Instance->GetMesh();
    if (!Mesh)
        appErrorf("%s: the mesh instance %s has no mesh", What, Instance->GetFullName());
    return Mesh;
}
} // namespace

UBOOL UMeshInstance::PointCheck(FCheckResult& Result, AActor* Owner, FVector Location, FVector Extent,
                                DWORD ExtraNodeFlags)
{
    return MeshOf(this, "PointCheck")->PointCheck(Result, Owner, Location, Extent, ExtraNodeFlags);
}

UBOOL UMeshInstance::LineCheck(FCheckResult& Result, AActor* Owner, FVector End, FVector Start, FVector Extent,
                               DWORD ExtraNodeFlags, DWORD TraceFlags)
{
    return MeshOf(this, "LineCheck")->LineCheck(Result, Owner, End, Start, Extent, ExtraNodeFlags, TraceFlags);
}

FBox UMeshInstance::GetRenderBoundingBox(const AActor* Owner)
{
    return MeshOf(this, "GetRenderBoundingBox")->GetRenderBoundingBox(Owner);
}

FSphere UMeshInstance::GetRenderBoundingSphere(const AActor* Owner)
{
    return MeshOf(this, "GetRenderBoundingSphere")->GetRenderBoundingSphere(Owner);
}

FBox UMeshInstance::GetCollisionBoundingBox(const AActor* Owner)
{
    return MeshOf(this, "GetCollisionBoundingBox")->GetCollisionBoundingBox(Owner);
}
