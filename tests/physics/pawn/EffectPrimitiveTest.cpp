// The effect primitives: bounds of heat shimmers and light beams, never a
// hit, one shared object made again after collection.
#include <gtest/gtest.h>

#include <cmath>

#include "physics/XnPrimEffects.h"
#include "tests/fixtures/LevelFixture.h"

namespace
{
struct FEffectFixture : FLevelFixture
{
    FEffectFixture()
    {
        // A function-local static, so the events are added once per run however many fixtures are
        // built.
        static const UBOOL Ready = [] {
            AddLevelEvents(AKvHeatShimmer::StaticClass());
            AddLevelEvents(AKvLightBeam::StaticClass());
            return 1;
        }();
        (void)Ready;
    }
};
} // namespace

TEST(EffectPrimitives, ShimmerAndBeamBounds)
{
    FEffectFixture F;
    AKvHeatShimmer* Shimmer = F.Spawn<AKvHeatShimmer>(FVector(500, 0, 0));
    Shimmer->ShimmerWidth = 60;
    Shimmer->ShimmerHeight = 80;
    UPrimitive* Prim = Shimmer->GetPrimitive();
    ASSERT_TRUE(Prim && Prim->IsA(UHeatShimmerPrimitive::StaticClass()));
    const FBox Box = Prim->GetRenderBoundingBox(Shimmer);
    // Half the diagonal of the 60 by 80 sheet: sqrt(30 * 30 + 40 * 40) = 50 in every direction.
    // The box is centred on the origin although the shimmer stands at X 500, so it is in local
    // space.
    EXPECT_EQ(Box.Min, FVector(-50, -50, -50));
    EXPECT_EQ(Box.Max, FVector(50, 50, 50));
    EXPECT_EQ(Box.IsValid, 1);
    EXPECT_EQ(Prim->GetCollisionBoundingBox(Shimmer).Max, FVector(50, 50, 50));
    EXPECT_EQ(Prim->GetRenderBoundingSphere(Shimmer).W, 50.0f);

    AKvLightBeam* Beam = F.Spawn<AKvLightBeam>(FVector(500, 0, 0));
    Beam->BeamLength = 100;
    Beam->BeamWidth = 20;
    Beam->BeamHeight = 10;
    Beam->BeamApexDistance = 100;
    UPrimitive* BeamPrim = Beam->GetPrimitive();
    // The beam spreads from an apex 100 behind its start, so after a length of 100 it is (100 +
    // 100) / 100 = 2 times as wide. The half sizes 10 and 5 become 20 and 10.
    EXPECT_EQ(BeamPrim->GetRenderBoundingBox(Beam).Min, FVector(0, -20, -10));
    EXPECT_EQ(BeamPrim->GetCollisionBoundingBox(Beam).Max, FVector(100, 20, 10));
    const FSphere Sphere = BeamPrim->GetRenderBoundingSphere(Beam);
    EXPECT_EQ(FVector(Sphere.X, Sphere.Y, Sphere.Z), FVector(50, 0, 0));
    // From the box's middle to a corner: 50 * 50 + 20 * 20 + 10 * 10 = 3000.
    EXPECT_FLOAT_EQ(Sphere.W, std::sqrt(3000.0f));
    // No apex in front of the beam: its far end is not widened.
    for (FLOAT Apex : {0.0f, -5.0f})
    {
        // An apex distance of 0 would divide by zero and -5 would give a negative factor, so both
        // keep the plain half sizes 10 and 5.
        Beam->BeamApexDistance = Apex;
        EXPECT_EQ(BeamPrim->GetRenderBoundingBox(Beam).Max, FVector(100, 10, 5)) << Apex;
        EXPECT_FALSE(std::isnan(BeamPrim->GetRenderBoundingSphere(Beam).W));
    }

    // Never hit: the result is untouched.
    for (UPrimitive* P : {Prim, BeamPrim})
    {
        // Starts at 0.5 so that any write to the time would show; a return of 1 means no hit.
        FCheckResult Hit(0.5f);
        EXPECT_EQ(P->PointCheck(Hit, Beam, Beam->Location, FVector(0, 0, 0), 0), 1);
        EXPECT_EQ(P->LineCheck(Hit, Beam, Beam->Location + FVector(200, 0, 0), Beam->Location - FVector(200, 0, 0),
                               FVector(0, 0, 0), 0, 0),
                  1);
        EXPECT_EQ(Hit.Time, 0.5f);
        EXPECT_EQ(Hit.Actor, nullptr);
    }
}

TEST(EffectPrimitives, OneSharedPrimitiveMadeAgainAfterCollection)
{
    FEffectFixture F;
    AKvLightBeam* A = F.Spawn<AKvLightBeam>();
    AKvLightBeam* B = F.Spawn<AKvLightBeam>(FVector(100, 0, 0));
    UPrimitive* Shared = A->GetPrimitive();
    EXPECT_EQ(B->GetPrimitive(), Shared);
    EXPECT_EQ(GLightBeamPrimitive, Shared);
    // Destroyed as the collector destroys it: the global lets go first.
    Shared->ConditionalDestroy();
    EXPECT_EQ(GLightBeamPrimitive, nullptr);
    UPrimitive* Fresh = A->GetPrimitive();
    EXPECT_NE(Fresh, nullptr);
    EXPECT_EQ(GLightBeamPrimitive, Fresh);
    // Shows that the destroyed object was not simply handed out again.
    EXPECT_FALSE(Fresh->GetFlags() & OF_Destroyed);
}
