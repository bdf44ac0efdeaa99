/*
 * Tests points and swept extents against an actor's upright collision cylinder or an axis-aligned
 * box, and computes bounds for actors and two effect shapes. The checks return 0 for a hit and 1
 * for a miss, so the result is meaningful only after a 0. Sizes and positions come from the Owner
 * passed to each call, with the stored bounds used by the base class when there is none. One
 * primitive can therefore serve many actors: the shimmer and beam actors each create a shared
 * instance on first request, and its destruction clears the global pointer.
 */
#include "physics/XnPrim.h"

#include "core/XnMath.h"
#include "core/XnMathArchive.h"
#include "world/XnActCol.h"
#include "world/XnActor.h"

IMPLEMENT_CLASS(UPrimitive)

INT CompareHits(const FCheckResult* A, const FCheckResult* B)
{
    // Orders hits by Time, earliest first; equal times compare as 0, so their relative order is
    // left to the sort.
    return A->Time < B->Time ? -1 : A->Time > B->Time ? 1 : 0;
}

void UPrimitive::Serialize(FArchive& Ar)
{
    UObject::Serialize(Ar);
    // The order of these two is the archive layout, so swapping them would misread data already
    // saved.
    Ar << BoundingBox << BoundingSphere;
}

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
    // Growing the cylinder by the extent lets the rest treat the query as a single point. Extent.X
    // serves as the radius and Extent.Z as the half height.
    const FLOAT H = Owner->CollisionHeight + Extent.Z, R = Owner->CollisionRadius + Extent.X;
    // Squared distances avoid needing the sign or a root. A point exactly on the surface counts as
    // outside.
    if ((L.Z - Location.Z) * (L.Z - Location.Z) >= H * H)
        return 1;
    if ((L.X - Location.X) * (L.X - Location.X) + (L.Y - Location.Y) * (L.Y - Location.Y) >= R * R)
        return 1;
    Result.Actor = Owner;
    const FVector Delta = Location - L;
    Result.Normal = Delta.SafeNormal();
    // Out through a cap or through the side, whichever is the shorter way.
    const FLOAT Across = appSqrt(Delta.X * Delta.X + Delta.Y * Delta.Y);
    const FLOAT Up = H - (Delta.Z < 0.0f ? -Delta.Z : Delta.Z);
    // With R 20, H 40 and an offset of (15, 0, 10), the side is 5 away and the cap 30, so the
    // point moves out to X 20. A point on the axis has no sideways direction and must take the
    // cap, which also avoids dividing by zero.
    if (Across <= 0.0f || Up <= R - Across)
        Result.Location = FVector(Location.X, Location.Y, Delta.Z < 0.0f ? L.Z - H : L.Z + H);
    else
        Result.Location = FVector(L.X + Delta.X * (R / Across), L.Y + Delta.Y * (R / Across), Location.Z);
    return 0;
}

// Clips the line to the part between the caps, then to the part inside the round side; whatever
// remains between T0 and T1 is inside the cylinder. Normal may already be written when a later
// test reports a miss.
UBOOL UPrimitive::LineCheck(FCheckResult& Result, AActor* Owner, FVector End, FVector Start, FVector Extent, DWORD,
                            DWORD)
{
    if (!Owner)
        return 1;
    const FVector L = Owner->Location;
    const FVector B(Extent.X + Owner->CollisionRadius, Extent.Y + Owner->CollisionRadius,
                    Extent.Z + Owner->CollisionHeight);
    // Cheap rejection: both ends beyond the same face of the enclosing box cannot touch the
    // cylinder.
    for (INT Axis = 0; Axis < 3; Axis++)
        if ((Start[Axis] > L[Axis] + B[Axis] && End[Axis] > L[Axis] + B[Axis]) ||
            (Start[Axis] < L[Axis] - B[Axis] && End[Axis] < L[Axis] - B[Axis]))
            return 1;
    const FLOAT Top = L.Z + B.Z, Bottom = L.Z - B.Z;
    // T0 is the latest entry and T1 the earliest exit, as fractions of the line. Each surface that
    // raises T0 also replaces the normal, so the normal belongs to the last surface entered.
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
    // Coefficients of the quadratic for where the line, seen from above, crosses the circle of
    // radius Rr. C is negative when the start is within that circle.
    const FLOAT A = D.X * D.X + D.Y * D.Y;
    const FLOAT Bq = 2.0f * (P.X * D.X + P.Y * D.Y);
    const FLOAT C = P.X * P.X + P.Y * P.Y - Rr * Rr;
    const FLOAT Disc = Bq * Bq - 4.0f * A * C;
    // The limit of 1 is in squared units, so a start slightly outside the side also counts as
    // inside: at radius 20, a distance of 20.02 gives C of about 0.8. Moving outward or along the
    // side is let through, so an overlapping mover can leave.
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
    // A nearly vertical line never crosses the side, and dividing by A would blow up, so the
    // start's distance from the axis alone decides.
    if (A < 1e-8f)
    {
        if (C > 0.0f)
            return 1;
    }
    else
    {
        const FLOAT S = appSqrt(Disc);
        T1 = SmallerOf(T1, (-Bq + S) / (2.0f * A));
        // The smaller root is the entry. With radius 20, a start at X -100 through the axis and a
        // move of 200, the roots are 0.4 and 0.6, entering at X -20.
        const FLOAT Te = (-Bq - S) / (2.0f * A);
        // If the side is entered before a cap, the cap's time and normal stand.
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
    // Stops just short of the surface. The step back is a fraction of the line, not a distance, so
    // a longer line stops further away: a move of 200 backs off by 0.2 units.
    Result.Time = T0 - 0.001f < 0.0f ? 0.0f : T0 - 0.001f > 1.0f ? 1.0f : T0 - 0.001f;
    Result.Location = Start + D * Result.Time;
    Result.Actor = Owner;
    Result.Primitive = nullptr;
    return 0;
}

namespace
{
// Half size of the box around the cylinder, with one unit of margin on every side. The render box
// uses it about the origin, the collision box about the actor's location.
FVector GrownHalf(const AActor* Owner)
{
    return FVector(Owner->CollisionRadius + 1.0f, Owner->CollisionRadius + 1.0f, Owner->CollisionHeight + 1.0f);
}
} // namespace

FBox UPrimitive::GetRenderBoundingBox(const AActor* Owner)
{
    if (!Owner)
        return BoundingBox;
    const FVector Half = GrownHalf(Owner);
    return FBox(-Half, Half);
}

FSphere UPrimitive::GetRenderBoundingSphere(const AActor* Owner)
{
    if (!Owner)
        return BoundingSphere;
    const FLOAT R = Owner->CollisionRadius, H = Owner->CollisionHeight;
    return FSphere(FVector(0, 0, 0), appSqrt(R * R + H * H));
}

FBox UPrimitive::GetCollisionBoundingBox(const AActor* Owner) const
{
    if (!Owner)
        return BoundingBox;
    const FVector Half = GrownHalf(Owner);
    return FBox(Owner->Location - Half, Owner->Location + Half);
}

FVector UPrimitive::GetEncroachExtent(AActor* Owner)
{
    // The exact collision size, without the margin the bounding boxes add.
    return Owner ? FVector(Owner->CollisionRadius, Owner->CollisionRadius, Owner->CollisionHeight) : FVector(0, 0, 0);
}

FVector UPrimitive::GetEncroachCenter(AActor* Owner)
{
    return Owner ? Owner->Location : FVector(0, 0, 0);
}

/*-----------------------------------------------------------------------------
	Box tests.
-----------------------------------------------------------------------------*/

UBOOL BoxPointCheck(FCheckResult& Result, const FBox& Box, FVector Location, FVector Extent)
{
    if (!Box.IsValid)
        return 1;
    // Separation on one axis is enough for a miss, and merely touching a face counts as separate.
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
        // A line parallel to this pair of faces never crosses them, so it must already lie
        // strictly between them; this also avoids dividing by zero.
        if (D == 0.0f)
        {
            if (S <= Min[Axis] || S >= Max[Axis])
                return 1;
            continue;
        }
        const FLOAT TMin = (Min[Axis] - S) / D, TMax = (Max[Axis] - S) / D;
        // Travel direction decides which face is entered first. For a box from -10 to 10 and a
        // line from -30 to 30, entry is at 1/3 and exit at 2/3, with a normal of -1.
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
    // A start inside the box hits at time 0 and keeps the zero normal, as no face was crossed.
    if (T0 < 0.0f)
        T0 = 0.0f;
    else if (EntryAxis >= 0)
        Result.Normal[EntryAxis] = EntrySign;
    Result.Time = T0;
    Result.Location = Start + (End - Start) * T0;
    return 0;
}

FBox PlacedBox(const FBox& Local, const AActor* Owner)
{
    // Moves the box by the actor's location only, ignoring rotation. An invalid box stays invalid,
    // which the box tests treat as a miss.
    return Local.IsValid ? FBox(Local.Min + Owner->Location, Local.Max + Owner->Location) : FBox(0);
}

/*-----------------------------------------------------------------------------
	Effect primitives.
-----------------------------------------------------------------------------*/

IMPLEMENT_CLASS(UHeatShimmerPrimitive)
IMPLEMENT_CLASS(ULightBeamPrimitive)
IMPLEMENT_CLASS(AKvHeatShimmer)
IMPLEMENT_CLASS(AKvLightBeam)

UHeatShimmerPrimitive* GHeatShimmerPrimitive = nullptr;
ULightBeamPrimitive* GLightBeamPrimitive = nullptr;

namespace
{
template <class T>
T* NewSharedPrimitive()
{
    // The transient package keeps the shared object out of saved packages.
    return (T*)UObject::StaticConstructObject(T::StaticClass(), (UObject*)UObject::GetTransientPackage(), NAME_None,
                                              0, nullptr, GError);
}

FLOAT ShimmerRadius(const AActor* Owner)
{
    // The cast is unchecked, so Owner must be a non-null shimmer actor.
    const AKvHeatShimmer* Shimmer = (const AKvHeatShimmer*)Owner;
    const FLOAT H = Shimmer->ShimmerHeight * 0.5f, W = Shimmer->ShimmerWidth * 0.5f;
    // Half the diagonal, so the bounds hold whichever way the shimmer faces: height 6 and width 8
    // give 5.
    return appSqrt(H * H + W * W);
}

FBox ShimmerBox(const AActor* Owner)
{
    const FLOAT R = ShimmerRadius(Owner);
    return FBox(FVector(-R, -R, -R), FVector(R, R, R));
}

// The half width and height at the beam's far end.
FVector BeamFarHalf(const AActor* Owner)
{
    const AKvLightBeam* Beam = (const AKvLightBeam*)Owner;
    // An apex at or behind nothing cannot widen the beam: unwidened.
    const FLOAT F = Beam->BeamApexDistance > 0.0f
                        ? (Beam->BeamLength + Beam->BeamApexDistance) / Beam->BeamApexDistance
                        : 1.0f;
    // Widens by similar triangles from the apex behind the near end. Length 300 with apex distance
    // 100 gives a factor of 4, so a width of 20 has a far half width of 40.
    return FVector(Beam->BeamLength, Beam->BeamWidth * 0.5f * F, Beam->BeamHeight * 0.5f * F);
}

FBox BeamBox(const AActor* Owner)
{
    const FVector Far = BeamFarHalf(Owner);
    // The beam starts at the origin and runs along +X, so only Y and Z are mirrored.
    return FBox(FVector(0, -Far.Y, -Far.Z), Far);
}
} // namespace

void UHeatShimmerPrimitive::Destroy()
{
    // Without this, the next GetPrimitive call would hand out a destroyed object instead of
    // building a new one.
    if (GHeatShimmerPrimitive == this)
        GHeatShimmerPrimitive = nullptr;
    UPrimitive::Destroy();
}

FBox UHeatShimmerPrimitive::GetRenderBoundingBox(const AActor* Owner)
{
    return ShimmerBox(Owner);
}

FSphere UHeatShimmerPrimitive::GetRenderBoundingSphere(const AActor* Owner)
{
    return FSphere(FVector(0, 0, 0), ShimmerRadius(Owner));
}

FBox UHeatShimmerPrimitive::GetCollisionBoundingBox(const AActor* Owner) const
{
    return ShimmerBox(Owner);
}

void ULightBeamPrimitive::Destroy()
{
    if (GLightBeamPrimitive == this)
        GLightBeamPrimitive = nullptr;
    UPrimitive::Destroy();
}

FBox ULightBeamPrimitive::GetRenderBoundingBox(const AActor* Owner)
{
    return BeamBox(Owner);
}

FSphere ULightBeamPrimitive::GetRenderBoundingSphere(const AActor* Owner)
{
    const FVector Far = BeamFarHalf(Owner);
    const FLOAT HalfLength = Far.X * 0.5f;
    // Centred halfway along the beam and reaching the far corners: a far corner of (60, 40, 0)
    // gives a radius of 50.
    return FSphere(FVector(HalfLength, 0, 0), appSqrt(HalfLength * HalfLength + Far.Y * Far.Y + Far.Z * Far.Z));
}

FBox ULightBeamPrimitive::GetCollisionBoundingBox(const AActor* Owner) const
{
    return BeamBox(Owner);
}

UPrimitive* AKvHeatShimmer::GetPrimitive() const
{
    if (!GHeatShimmerPrimitive)
        GHeatShimmerPrimitive = NewSharedPrimitive<UHeatShimmerPrimitive>();
    return GHeatShimmerPrimitive;
}

UPrimitive* AKvLightBeam::GetPrimitive() const
{
    if (!GLightBeamPrimitive)
        GLightBeamPrimitive = NewSharedPrimitive<ULightBeamPrimitive>();
    return GLightBeamPrimitive;
}
