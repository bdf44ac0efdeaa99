// The primitives: the base cylinder's line and point checks, its bounds and
// stored form, the order of hits; the effect primitives' bounds, never a
// hit, one shared object made again after collection.
#include <gtest/gtest.h>

#include <cmath>

#include "materials/XnTexture.h"
#include "physics/XnPrim.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/RecordBytes.h"

namespace
{
struct FEffectFixture : FLevelFixture
{
    FEffectFixture()
    {
        static const UBOOL Ready = [] {
            AddLevelEvents(AKvHeatShimmer::StaticClass());
            AddLevelEvents(AKvLightBeam::StaticClass());
            return 1;
        }();
        (void)Ready;
    }
};

// A primitive and an owner with a cylinder of radius 10, half height 20.
struct FPrimCylinder
{
    UPrimitive* Prim;
    AActor* Owner;
    UMaterial* Skin;
    explicit FPrimCylinder(FVector Location = FVector(0, 0, 0))
    {
        Prim = (UPrimitive*)UObject::StaticConstructObject(UPrimitive::StaticClass());
        Owner = (AActor*)UObject::StaticConstructObject(ALevelTestActor::StaticClass());
        Owner->Location = Location;
        Owner->CollisionRadius = 10.0f;
        Owner->CollisionHeight = 20.0f;
        Skin = (UMaterial*)UObject::StaticConstructObject(UTexture::StaticClass());
        // The one entry in Skins is what a line check starting inside the cylinder is expected to
        // report as its material.
        Owner->Skins.AddItem(Skin);
    }
    ~FPrimCylinder() { Owner->Skins.Empty(); }
};
} // namespace

TEST(Primitive, FreshHitRecordAndHitOrder)
{
    const FCheckResult Fresh(1.0f);
    EXPECT_EQ(Fresh.Time, 1.0f);
    EXPECT_EQ(Fresh.Item, -1);
    EXPECT_TRUE(!Fresh.Next && !Fresh.Actor && !Fresh.Primitive && !Fresh.Material);
    EXPECT_EQ(Fresh.Location, FVector(0, 0, 0));
    EXPECT_EQ(Fresh.Normal, FVector(0, 0, 0));
    EXPECT_EQ(alignof(FCheckResult) % 16, 0u);

    FCheckResult Early(0.25f), Late(0.75f), Same(0.25f);
    EXPECT_EQ(CompareHits(&Early, &Late), -1);
    EXPECT_EQ(CompareHits(&Late, &Early), 1);
    EXPECT_EQ(CompareHits(&Early, &Same), 0);
}

TEST(Primitive, CylinderLineChecks)
{
    FPrimCylinder C;
    // The wanted times lie 0.001 before the geometric contact. From Z 100 to 0 the top at 20 is
    // met at 0.8, so 0.799; from X -100 to 100 the side at -10 is met at 0.45, so 0.449. An extent
    // of 2 grows the cylinder to radius 12 and half height 22, so the line at Z 21 hits, at 88 /
    // 200 - 0.001 = 0.439.
    struct
    {
        const char* What;
        FVector Start, End, Extent;
        UBOOL bHit;
        FLOAT Time;
        FVector Normal;
        UBOOL bSkin;
    } Cases[] = {
        {"down through the top", {0, 0, 100}, {0, 0, 0}, {}, 1, 0.799f, {0, 0, 1}, 0},
        {"up through the bottom", {0, 0, -100}, {0, 0, 0}, {}, 1, 0.799f, {0, 0, -1}, 0},
        {"across the side", {-100, 0, 0}, {100, 0, 0}, {}, 1, 0.449f, {-1, 0, 0}, 0},
        {"tangent beside it", {-100, 10, 0}, {100, 10, 0}, {}, 0, 0, {}, 0},
        {"over the top", {-100, 0, 21}, {100, 0, 21}, {}, 0, 0, {}, 0},
        {"a box over the top", {-100, 0, 21}, {100, 0, 21}, {2, 2, 2}, 1, 0.439f, {-1, 0, 0}, 0},
        {"stops short", {-100, 0, 0}, {-20, 0, 0}, {}, 0, 0, {}, 0},
        {"inside toward the axis", {5, 0, 0}, {-5, 0, 0}, {}, 1, 0.0f, {1, 0, 0}, 1},
        {"inside outward", {5, 0, 0}, {15, 0, 0}, {}, 0, 0, {}, 0},
        {"inside, barely toward the axis", {5, 0, 0}, {5, 0.01f, 0}, {}, 0, 0, {}, 0},
        {"vertical beside it", {0, 15, 100}, {0, 15, -100}, {}, 0, 0, {}, 0},
    };
    for (const auto& Case : Cases)
    {
        FCheckResult Hit(1.0f);
        // A marker value: the check must leave Item as the caller set it.
        Hit.Item = 7;
        // LineCheck returns nonzero for a miss, and it takes the end before the start.
        const UBOOL Missed = C.Prim->LineCheck(Hit, C.Owner, Case.End, Case.Start, Case.Extent, 0, 0);
        ASSERT_EQ(!Missed, Case.bHit) << Case.What;
        if (!Case.bHit)
            continue;
        EXPECT_EQ(Hit.Actor, C.Owner) << Case.What;
        EXPECT_EQ(Hit.Primitive, nullptr);
        EXPECT_EQ(Hit.Item, 7);
        EXPECT_NEAR(Hit.Time, Case.Time, 1e-5f) << Case.What;
        EXPECT_EQ(Hit.Normal, Case.Normal) << Case.What;
        // Hits from outside carry no material; the start inside that moves toward the axis reports
        // the owner's skin.
        EXPECT_EQ(Hit.Material, Case.bSkin ? C.Skin : nullptr) << Case.What;
        const FVector Want = Case.Start + (Case.End - Case.Start) * Hit.Time;
        EXPECT_NEAR((Hit.Location - Want).Size(), 0.0f, 1e-4f) << Case.What;
    }
    // The reading of the first case: 0.1 above the top face.
    FCheckResult Hit(1.0f);
    C.Prim->LineCheck(Hit, C.Owner, FVector(0, 0, 0), FVector(0, 0, 100), FVector(0, 0, 0), 0, 0);
    EXPECT_NEAR(Hit.Location.Z, 20.1f, 1e-4f);
    // No owner: nowhere.
    EXPECT_EQ(C.Prim->LineCheck(Hit, nullptr, FVector(0, 0, 0), FVector(0, 0, 100), FVector(0, 0, 0), 0, 0), 1);
}

TEST(Primitive, CylinderPointChecksMoveTheBoxOutToTouch)
{
    FPrimCylinder C(FVector(100, 0, 0));
    // A hit is moved out through the nearest face. At (102, 1, 18) the top is 2 away and the side
    // about 7.8, so Z becomes 20; at (107, 0, 5) the side is 3 away and the top 15, so X becomes
    // 110. An extent of 4 makes the radius 14: 112 goes out to 114 and 115 misses. On the axis
    // there is no sideways direction, so the point goes up although the side is nearer, 10 against
    // 17.
    struct
    {
        const char* What;
        FVector Location, Extent;
        UBOOL bHit;
        FVector Touch;
    } Cases[] = {
        {"on the rim", {110, 0, 0}, {}, 0, {}},
        {"on the top", {100, 0, 20}, {}, 0, {}},
        {"near the top", {102, 1, 18}, {}, 1, {102, 1, 20}},
        {"near the bottom", {102, 1, -18}, {}, 1, {102, 1, -20}},
        {"near the side", {107, 0, 5}, {}, 1, {110, 0, 5}},
        {"a box near the side", {112, 0, 5}, {4, 4, 4}, 1, {114, 0, 5}},
        {"on the axis", {100, 0, 3}, {}, 1, {100, 0, 20}},
        {"a box beside it", {115, 0, 0}, {4, 4, 4}, 0, {}},
    };
    for (const auto& Case : Cases)
    {
        FCheckResult Hit(0.5f);
        const UBOOL Missed = C.Prim->PointCheck(Hit, C.Owner, Case.Location, Case.Extent, 0);
        // The first two rows lie exactly on the surface and must miss: contact alone is not an
        // overlap.
        ASSERT_EQ(!Missed, Case.bHit) << Case.What;
        if (!Case.bHit)
            continue;
        EXPECT_EQ(Hit.Actor, C.Owner);
        // A point check has no path, so the Time the caller put in stays.
        EXPECT_EQ(Hit.Time, 0.5f);
        // The normal runs from the owner's centre to the tested point, not along the face's
        // normal: (102, 1, 18) gives (2, 1, 18) made unit length.
        EXPECT_NEAR((Hit.Normal - (Case.Location - C.Owner->Location).SafeNormal()).Size(), 0.0f, 1e-6f);
        EXPECT_NEAR((Hit.Location - Case.Touch).Size(), 0.0f, 1e-4f) << Case.What;
    }
    FCheckResult Hit(1.0f);
    EXPECT_EQ(C.Prim->PointCheck(Hit, nullptr, FVector(100, 0, 0), FVector(0, 0, 0), 0), 1);
}

TEST(Primitive, CylinderBoundsAndStoredBounds)
{
    FPrimCylinder C(FVector(100, 0, 0));
    // The collision box is in world space and padded by 1 on each side: 100 - 10 - 1 = 89 and -20
    // - 1 = -21.
    const FBox Collision = C.Prim->GetCollisionBoundingBox(C.Owner);
    EXPECT_EQ(Collision.Min, FVector(89, -11, -21));
    EXPECT_EQ(Collision.Max, FVector(111, 11, 21));
    EXPECT_EQ(Collision.IsValid, 1);
    // The render box has the same padding but is relative to the owner, so the owner's X of 100
    // does not appear in it.
    const FBox Render = C.Prim->GetRenderBoundingBox(C.Owner);
    EXPECT_EQ(Render.Min, FVector(-11, -11, -21));
    EXPECT_EQ(Render.Max, FVector(11, 11, 21));
    EXPECT_EQ(Render.IsValid, 1);
    const FSphere Sphere = C.Prim->GetRenderBoundingSphere(C.Owner);
    EXPECT_EQ(FVector(Sphere.X, Sphere.Y, Sphere.Z), FVector(0, 0, 0));
    // The sphere encloses the unpadded cylinder's rim: 10 x 10 + 20 x 20 = 500.
    EXPECT_FLOAT_EQ(Sphere.W, std::sqrt(500.0f));
    EXPECT_EQ(C.Prim->GetEncroachExtent(C.Owner), FVector(10, 10, 20));
    EXPECT_EQ(C.Prim->GetEncroachCenter(C.Owner), FVector(100, 0, 0));

    // Without an owner: the stored bounds, and no encroachment size.
    C.Prim->BoundingBox = FBox(FVector(1, 2, 3), FVector(4, 5, 6));
    C.Prim->BoundingSphere = FSphere(FVector(7, 8, 9), 10.0f);
    EXPECT_EQ(C.Prim->GetCollisionBoundingBox(nullptr).Max, FVector(4, 5, 6));
    EXPECT_EQ(C.Prim->GetRenderBoundingBox(nullptr).Min, FVector(1, 2, 3));
    EXPECT_EQ(C.Prim->GetRenderBoundingSphere(nullptr).W, 10.0f);
    EXPECT_EQ(C.Prim->GetEncroachExtent(nullptr), FVector(0, 0, 0));
    EXPECT_EQ(C.Prim->GetEncroachCenter(nullptr), FVector(0, 0, 0));

    // Stored: the object part, then 41 bytes (a fresh primitive's object
    // part is as long).
    FRecordWriter Fresh;
    ((UPrimitive*)UObject::StaticConstructObject(UPrimitive::StaticClass()))->Serialize(Fresh);
    FRecordWriter Writer;
    C.Prim->Serialize(Writer);
    const std::vector<BYTE> Saved = BytesOf(Writer.Bytes);
    ASSERT_EQ(Saved.size(), BytesOf(Fresh.Bytes).size());
    // Guards the end() - 41 below, which would run off the front of a shorter vector.
    ASSERT_GE(Saved.size(), 41u);
    // Six floats of the box, its one validity byte and four floats of the sphere: 24 + 1 + 16 =
    // 41.
    const std::vector<BYTE> Want =
        FBytes().F32(1).F32(2).F32(3).F32(4).F32(5).F32(6).U8(1).F32(7).F32(8).F32(9).F32(10).B;
    EXPECT_EQ(std::vector<BYTE>(Saved.end() - 41, Saved.end()), Want);
    UPrimitive* Loaded = (UPrimitive*)UObject::StaticConstructObject(UPrimitive::StaticClass());
    FRecordReader Reader(Writer.Bytes, FRecordVersions());
    Loaded->Serialize(Reader);
    EXPECT_FALSE(Reader.ErrorFlag);
    EXPECT_EQ(Loaded->BoundingBox.Max, FVector(4, 5, 6));
    EXPECT_EQ(Loaded->BoundingBox.IsValid, 1);
    EXPECT_TRUE(Loaded->BoundingSphere == C.Prim->BoundingSphere);
}

TEST(EffectPrimitives, ShimmerAndBeamBounds)
{
    FEffectFixture F;
    AKvHeatShimmer* Shimmer = F.Spawn<AKvHeatShimmer>(FVector(500, 0, 0));
    // A 60 by 80 rectangle has a diagonal of 100; half of it, 50, is the half extent on all three
    // axes and the sphere's radius.
    Shimmer->ShimmerWidth = 60;
    Shimmer->ShimmerHeight = 80;
    UPrimitive* Prim = Shimmer->GetPrimitive();
    ASSERT_TRUE(Prim && Prim->IsA(UHeatShimmerPrimitive::StaticClass()));
    const FBox Box = Prim->GetRenderBoundingBox(Shimmer);
    EXPECT_EQ(Box.Min, FVector(-50, -50, -50));
    EXPECT_EQ(Box.Max, FVector(50, 50, 50));
    EXPECT_EQ(Box.IsValid, 1);
    EXPECT_EQ(Prim->GetCollisionBoundingBox(Shimmer).Max, FVector(50, 50, 50));
    EXPECT_EQ(Prim->GetRenderBoundingSphere(Shimmer).W, 50.0f);

    AKvLightBeam* Beam = F.Spawn<AKvLightBeam>(FVector(500, 0, 0));
    Beam->BeamLength = 100;
    Beam->BeamWidth = 20;
    Beam->BeamHeight = 10;
    // The apex distance sets how far the beam widens: (100 + 100) / 100 doubles the far end, so
    // the half sizes 10 and 5 become 20 and 10. The box starts at the actor, X 0, and ends at the
    // length, 100.
    Beam->BeamApexDistance = 100;
    UPrimitive* BeamPrim = Beam->GetPrimitive();
    EXPECT_EQ(BeamPrim->GetRenderBoundingBox(Beam).Min, FVector(0, -20, -10));
    EXPECT_EQ(BeamPrim->GetCollisionBoundingBox(Beam).Max, FVector(100, 20, 10));
    const FSphere Sphere = BeamPrim->GetRenderBoundingSphere(Beam);
    EXPECT_EQ(FVector(Sphere.X, Sphere.Y, Sphere.Z), FVector(50, 0, 0));
    // Half the length and the widened half sizes: 50 x 50 + 20 x 20 + 10 x 10 = 3000.
    EXPECT_FLOAT_EQ(Sphere.W, std::sqrt(3000.0f));
    // No apex in front of the beam: its far end is not widened.
    for (FLOAT Apex : {0.0f, -5.0f})
    {
        Beam->BeamApexDistance = Apex;
        EXPECT_EQ(BeamPrim->GetRenderBoundingBox(Beam).Max, FVector(100, 10, 5)) << Apex;
        EXPECT_FALSE(std::isnan(BeamPrim->GetRenderBoundingSphere(Beam).W));
    }

    // Never hit: the result is untouched.
    for (UPrimitive* P : {Prim, BeamPrim})
    {
        FCheckResult Hit(0.5f);
        EXPECT_EQ(P->PointCheck(Hit, Beam, Beam->Location, FVector(0, 0, 0), 0), 1);
        // The trace runs from X 300 to 700, straight through the place of both effects at X 500,
        // so the miss is not one of aim.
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
    // If the global still held the destroyed object, the next GetPrimitive could hand it out.
    EXPECT_EQ(GLightBeamPrimitive, nullptr);
    UPrimitive* Fresh = A->GetPrimitive();
    EXPECT_NE(Fresh, nullptr);
    EXPECT_EQ(GLightBeamPrimitive, Fresh);
    // The flag shows that the second request gave a live object and not the destroyed one.
    EXPECT_FALSE(Fresh->GetFlags() & OF_Destroyed);
}
