/*
 * Computes the bounds of heat-shimmer and light-beam effects from the actor's size fields on each
 * call, so a changed field counts at once. GetPrimitive of an actor makes the shared primitive of
 * its kind on first use and hands out the same one until Destroy clears the global pointer. Since
 * one object serves many actors, the primitives store no sizes: the bounds methods pass their
 * Owner on to the helpers, which cast it without a check. Owner must therefore be a non-null actor
 * of the matching class.
 */
#include "physics/XnPrimEffects.h"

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
    return (T*)UObject::StaticConstructObject(T::StaticClass(), (UObject*)UObject::GetTransientPackage(), NAME_None,
                                              0, nullptr, GError);
}

FLOAT ShimmerRadius(const AActor* Owner)
{
    const AKvHeatShimmer* Shimmer = (const AKvHeatShimmer*)Owner;
    const FLOAT H = Shimmer->ShimmerHeight * 0.5f, W = Shimmer->ShimmerWidth * 0.5f;
    // A width of 60 and a height of 80 give halves of 30 and 40, so the radius is 50.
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
    // With length 300 and apex distance 100, F is 4: a width of 40 at the origin is 160 at the far
    // end, so Y is 80.
    return FVector(Beam->BeamLength, Beam->BeamWidth * 0.5f * F, Beam->BeamHeight * 0.5f * F);
}

FBox BeamBox(const AActor* Owner)
{
    const FVector Far = BeamFarHalf(Owner);
    return FBox(FVector(0, -Far.Y, -Far.Z), Far);
}
} // namespace

void UHeatShimmerPrimitive::Destroy()
{
    // Only the shared object clears the pointer, not another instance of the class. A pointer left
    // set would make GetPrimitive hand out a destroyed object.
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
