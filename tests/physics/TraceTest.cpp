// Collision against BSP models: zero-extent lines, swept and resting boxes,
// the leaf hulls they clip by, placed models, zones and the fast line walk.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "materials/XnTexture.h"
#include "physics/XnTrace.h"
#include "tests/fixtures/BuilderRooms.h"
#include "world/XnActor.h"
#include "world/XnEngineClasses.h"

namespace
{
const FVector Zero(0, 0, 0);

#define EXPECT_VEC_NEAR(A, B)                                                                                      \
    do                                                                                                             \
    {                                                                                                              \
        const FVector VecA = (A), VecB = (B);                                                                      \
        EXPECT_NEAR(VecA.X, VecB.X, 0.001f);                                                                       \
        EXPECT_NEAR(VecA.Y, VecB.Y, 0.001f);                                                                       \
        EXPECT_NEAR(VecA.Z, VecB.Z, 0.001f);                                                                       \
    } while (0)

// Records every plane the leaf sequence offers and lets all pass.
struct FPlaneRecorder
{
    std::vector<FPlane> Planes;
    std::vector<INT> Items;
    UBOOL ClipTo(const FPlane& P, INT Item)
    {
        Planes.push_back(P);
        Items.push_back(Item);
        return 1;
    }
};

struct FOfferedPlanes : FBoxCheckInfo
{
    using FBoxCheckInfo::FBoxCheckInfo;
    FPlaneRecorder Recorder;
    UBOOL Run(const FBspNode& Node) { return ClipLeaf(Recorder, Node); }
};

// A room of solid boxes with its builder, for brute-force comparisons.
struct FRoomScene
{
    FBspBuilder Builder;
    UModel* Model;
    explicit FRoomScene(INT Count, DWORD Seed) : Builder(RandomRoom(Count, Seed)) { Model = Builder.Build(); }
};

// Entry time of a segment into a box by slabs; -1 when it misses, 0 when it
// starts inside.
FLOAT SlabTime(const FBox& Box, const FVector& Start, const FVector& End)
{
    FLOAT T0 = 0.0f, T1 = 1.0f;
    for (INT A = 0; A < 3; A++)
    {
        const FLOAT D = End[A] - Start[A];
        if (D == 0.0f)
        {
            if (Start[A] <= Box.Min[A] || Start[A] >= Box.Max[A])
                return -1.0f;
            continue;
        }
        FLOAT Ta = (Box.Min[A] - Start[A]) / D, Tb = (Box.Max[A] - Start[A]) / D;
        if (Ta > Tb)
            std::swap(Ta, Tb);
        T0 = std::max(T0, Ta);
        T1 = std::min(T1, Tb);
    }
    return T0 < T1 ? T0 : -1.0f;
}

UBOOL IsZero(const FVector& V)
{
    return V.X == 0.0f && V.Y == 0.0f && V.Z == 0.0f;
}

FBox Grown(const FBox& Box, const FVector& By)
{
    return FBox(Box.Min - By, Box.Max + By);
}

DWORD GRandom = 1;
FLOAT Random(FLOAT Range)
{
    GRandom = GRandom * 1103515245u + 12345u;
    return (FLOAT)((GRandom >> 8) & 0xFFFF) / 65536.0f * Range;
}
FVector RandomPoint(const FBox& Inside)
{
    return FVector(Inside.Min.X + Random(Inside.Max.X - Inside.Min.X), Inside.Min.Y + Random(Inside.Max.Y - Inside.Min.Y),
                   Inside.Min.Z + Random(Inside.Max.Z - Inside.Min.Z));
}
} // namespace

TEST(BspTrace, ZeroExtentLinesThroughABrush)
{
    UModel* Box = BoxBrush();
    FCheckResult Hit(1.0f);
    ASSERT_EQ(Box->LineCheck(Hit, nullptr, FVector(36, 0, 0), FVector(-164, 0, 0), Zero, 0, 0), 0);
    EXPECT_FLOAT_EQ(Hit.Time, 0.4975f);
    EXPECT_VEC_NEAR(Hit.Location, FVector(-64.5f, 0, 0));
    EXPECT_VEC_NEAR(Hit.Normal, FVector(-1, 0, 0));
    EXPECT_EQ(Hit.Item, 1);
    EXPECT_EQ(Hit.Primitive, Box);
    EXPECT_EQ(GOutOfCorner, 1);

    // From inside: the start itself, on the root's plane turned to face back.
    FCheckResult Inside(1.0f);
    ASSERT_EQ(Box->LineCheck(Inside, nullptr, FVector(10, 0, 0), Zero, Zero, 0, 0), 0);
    EXPECT_EQ(Inside.Time, 0.0f);
    EXPECT_VEC_NEAR(Inside.Location, Zero);
    EXPECT_EQ(Inside.Item, 0);
    EXPECT_VEC_NEAR(Inside.Normal, FVector(-1, 0, 0));
    EXPECT_EQ(GOutOfCorner, 0);
    // A segment of no length in solid: time 0, never NaN.
    FCheckResult Still(1.0f);
    ASSERT_EQ(Box->LineCheck(Still, nullptr, FVector(5, 5, 5), FVector(5, 5, 5), Zero, 0, 0), 0);
    EXPECT_EQ(Still.Time, 0.0f);
    EXPECT_VEC_NEAR(Still.Location, FVector(5, 5, 5));
    // Ignoring the solid it starts in, a segment that never leaves it hits
    // nothing; one that leaves and comes back does.
    FCheckResult Skip(1.0f);
    EXPECT_EQ(Box->LineCheck(Skip, nullptr, FVector(10, 0, 0), Zero, Zero, NF_IgnoreStartSolid, 0), 1);
    // Within the band in front of a face: no hit from it.
    EXPECT_EQ(Box->LineCheck(Skip, nullptr, FVector(64.0005f, 300, 0), FVector(64.0005f, -300, 0), Zero, 0, 0), 1);
    EXPECT_EQ(Box->LineCheck(Skip, nullptr, FVector(63.9f, 300, 0), FVector(63.9f, -300, 0), Zero, 0, 0), 0);
    // A short hit closer than half a unit stays at the start.
    FCheckResult Near(1.0f);
    ASSERT_EQ(Box->LineCheck(Near, nullptr, FVector(-63, 0, 0), FVector(-64.3f, 0, 0), Zero, 0, 0), 0);
    EXPECT_EQ(Near.Time, 0.0f);
    EXPECT_VEC_NEAR(Near.Location, FVector(-64.3f, 0, 0));

    // No nodes: the outside answers both checks.
    UModel* Empty = ConstructObject<UModel>(UModel::StaticClass());
    FCheckResult None(1.0f);
    EXPECT_EQ(Empty->LineCheck(None, nullptr, FVector(1, 0, 0), Zero, Zero, 0, 0), 1);
    EXPECT_EQ(Empty->LineCheck(None, nullptr, FVector(1, 0, 0), Zero, FVector(1, 1, 1), 0, 0), 1);
    EXPECT_EQ(Empty->PointCheck(None, nullptr, Zero, Zero, 0), 1);
    EXPECT_EQ(Empty->PointCheck(None, nullptr, Zero, FVector(1, 1, 1), 0), 1);
    EXPECT_EQ(Empty->FastLineCheck(FVector(1, 0, 0), Zero), 1);
    Empty->RootOutside = 0;
    EXPECT_EQ(Empty->LineCheck(None, nullptr, FVector(1, 0, 0), Zero, Zero, 0, 0), 0);
    EXPECT_EQ(Empty->FastLineCheck(FVector(1, 0, 0), Zero), 0);
}

TEST(BspTrace, SweptBoxBacksOffATenthOfItsSweep)
{
    UModel* Box = BoxBrush();
    const FVector Extent(10, 10, 10);
    FCheckResult Hit(1.0f);
    ASSERT_EQ(Box->LineCheck(Hit, nullptr, FVector(-50, 0, 0), FVector(-100, 0, 0), Extent, 0, 0), 0);
    EXPECT_NEAR(Hit.Time, 0.44f, 1e-5f);
    EXPECT_VEC_NEAR(Hit.Location, FVector(-78, 0, 0));
    EXPECT_VEC_NEAR(Hit.Normal, FVector(-1, 0, 0));
    EXPECT_EQ(Hit.Item, 5);
    EXPECT_EQ(Hit.Primitive, Box);

    // A contact past the end, backed off to the end: no hit, Result at End.
    FCheckResult Past(1.0f);
    EXPECT_EQ(Box->LineCheck(Past, nullptr, FVector(-74.5f, 0, 0), FVector(-77, 0, 0), Extent, 0, 0), 1);
    EXPECT_EQ(Past.Time, 1.0f);
    EXPECT_VEC_NEAR(Past.Location, FVector(-74.5f, 0, 0));

    // Contact at half way on sweeps of three lengths.
    const struct
    {
        FLOAT Length, Time;
    } Cases[] = {{10, 0.4f}, {200, 0.48f}, {0.5f, 0.3f}};
    for (const auto& Case : Cases)
    {
        FCheckResult Swept(1.0f);
        const FVector Start(-74 - Case.Length / 2, 0, 0), End(-74 + Case.Length / 2, 0, 0);
        ASSERT_EQ(Box->LineCheck(Swept, nullptr, End, Start, Extent, 0, 0), 0) << Case.Length;
        EXPECT_NEAR(Swept.Time, Case.Time, 1e-5f) << Case.Length;
    }

    // No motion records nothing; a box starting inside that only moves out
    // records nothing either.
    FCheckResult Still(1.0f);
    EXPECT_EQ(Box->LineCheck(Still, nullptr, FVector(-80, 0, 0), FVector(-80, 0, 0), Extent, 0, 0), 1);
    EXPECT_EQ(Box->LineCheck(Still, nullptr, FVector(-62, 0, 0), FVector(-60, 0, 0), Extent, 0, 0), 1);
    // Moving out far enough, the far face's entry time passes -1: a hit at
    // the start.
    FCheckResult Out(1.0f);
    ASSERT_EQ(Box->LineCheck(Out, nullptr, FVector(-200, 0, 0), FVector(-60, 0, 0), Extent, 0, 0), 0);
    EXPECT_EQ(Out.Time, 0.0f);
    // Starting within reach of a face and moving in: time 0.
    FCheckResult Close(1.0f);
    ASSERT_EQ(Box->LineCheck(Close, nullptr, FVector(-60, 0, 0), FVector(-70, 0, 0), Extent, 0, 0), 0);
    EXPECT_EQ(Close.Time, 0.0f);
}

TEST(BspTrace, RestingBoxAndPointChecks)
{
    UModel* Box = BoxBrush();
    const FVector Extent(10, 10, 10);
    FCheckResult Hit(1.0f);
    ASSERT_EQ(Box->PointCheck(Hit, nullptr, FVector(70, 0, 0), Extent, 0), 0);
    EXPECT_VEC_NEAR(Hit.Normal, FVector(1, 0, 0));
    EXPECT_VEC_NEAR(Hit.Location, FVector(74.08f, 0, 0));
    EXPECT_EQ(Hit.Item, 0);
    EXPECT_EQ(Hit.Time, 0.0f);
    FCheckResult Resting(1.0f);
    EXPECT_EQ(Box->PointCheck(Resting, nullptr, FVector(74, 0, 0), Extent, 0), 1);
    // Deep inside: no plane has the centre in front.
    FCheckResult Deep(1.0f);
    Deep.Item = 77;
    ASSERT_EQ(Box->PointCheck(Deep, nullptr, Zero, Extent, 0), 0);
    EXPECT_VEC_NEAR(Deep.Normal, Zero);
    EXPECT_VEC_NEAR(Deep.Location, Zero);
    EXPECT_EQ(Deep.Item, 77);
    // The +X face of the leaf box lies 0.1 inside it, the -X face 0.1 out.
    EXPECT_EQ(Box->PointCheck(Resting, nullptr, FVector(73.95f, 0, 0), Extent, 0), 1);
    EXPECT_EQ(Box->PointCheck(Resting, nullptr, FVector(-73.95f, 0, 0), Extent, 0), 0);

    // Zero extent: the leaf below the last node, on a plane counting behind.
    FCheckResult Point(1.0f);
    ASSERT_EQ(Box->PointCheck(Point, nullptr, Zero, Zero, 0), 0);
    EXPECT_EQ(Point.Item, 10);
    EXPECT_EQ(Box->PointCheck(Point, nullptr, FVector(64, 0, 0), Zero, 0), 0);
    ASSERT_EQ(Box->PointCheck(Point, nullptr, FVector(65, 0, 0), Zero, 0), 1);
    EXPECT_EQ(Point.Item, 1);
}

TEST(BspTrace, RestingBoxKeepsOnlyPlanesOfLeavesItTouches)
{
    // The box's +X side reaches 2 units into A's +X face region but clears
    // A on Y; it touches B through B's -X face by 1 unit, and by 1.1 through
    // the face of B's leaf box 0.1 outside it, which pushes out the least.
    FBspBuilder Room;
    Room.Room = FBox(FVector(-512, -512, -256), FVector(512, 512, 256));
    Room.Solids.push_back(FBuilderBox(FBox(FVector(0, 0, -50), FVector(100, 100, 50))));
    Room.Solids.push_back(FBuilderBox(FBox(FVector(117, 50, -50), FVector(200, 200, 50))));
    UModel* Model = Room.Build();
    FCheckResult Hit(1.0f);
    ASSERT_EQ(Model->PointCheck(Hit, nullptr, FVector(108, 112, 0), FVector(10, 10, 10), 0), 0);
    EXPECT_VEC_NEAR(Hit.Normal, FVector(-1, 0, 0));
    EXPECT_VEC_NEAR(Hit.Location, FVector(108 - 1.02f * 1.1f, 112, 0));
}

TEST(BspTrace, LeafHullsBoxFacesAndBevels)
{
    UModel* Box = BoxBrush();
    FCheckResult Hit(1.0f);
    {
        // Entry 2 negated.
        const INT Run = Box->Nodes(5).iCollisionBound;
        Box->LeafHulls(Run) = 2 | 0x40000000;
        FOfferedPlanes Check(Hit, *Box, nullptr, FVector(1, 1, 1), 0);
        Check.SetupHulls(Box->Nodes(5));
        EXPECT_EQ(Check.NumHulls, 6);
        EXPECT_VEC_NEAR(Check.Hulls[0], FVector(0, -1, 0));
        EXPECT_EQ(Check.Hulls[0].W, -64.0f);
        EXPECT_EQ(Check.HullFlags[0], 4);
        EXPECT_VEC_NEAR(Check.LocalHullBox.Min, FVector(-64, -64, -64));
        EXPECT_VEC_NEAR(Check.LocalHullBox.Max, FVector(64, 64, 64));
    }
    {
        // A run of the terminator alone: six faces, no bevel.
        UModel* Lone = BoxBrush();
        const INT Run = Lone->Nodes(5).iCollisionBound;
        Lone->LeafHulls.Remove(Run, 6);
        FOfferedPlanes Check(Hit, *Lone, nullptr, FVector(1, 1, 1), 0);
        ASSERT_TRUE(Check.Run(Lone->Nodes(5)));
        EXPECT_EQ(Check.NumHulls, 0);
        ASSERT_EQ(Check.Recorder.Planes.size(), 6u);
        const FPlane Faces[6] = {FPlane(0, 0, -1, 64.1f), FPlane(0, 0, 1, 64.1f), FPlane(-1, 0, 0, 64.1f),
                                 FPlane(1, 0, 0, 63.9f),  FPlane(0, -1, 0, 64.1f), FPlane(0, 1, 0, 63.9f)};
        for (INT i = 0; i < 6; i++)
        {
            EXPECT_VEC_NEAR(Check.Recorder.Planes[i], Faces[i]);
            EXPECT_NEAR(Check.Recorder.Planes[i].W, Faces[i].W, 1e-4f);
            EXPECT_EQ(Check.Recorder.Items[i], INDEX_NONE);
        }
    }
    {
        // Two planes leaning apart on X meet in a line: one Z bevel, last.
        UModel* Roof = BoxBrush();
        Roof->Nodes(0).Plane = FPlane(0.6f, 0, 0.8f, 8);
        Roof->Nodes(1).Plane = FPlane(-0.6f, 0, 0.8f, 8);
        const INT Run = Roof->Nodes(5).iCollisionBound;
        Roof->LeafHulls.Remove(Run + 2, 4);
        FOfferedPlanes Check(Hit, *Roof, nullptr, FVector(1, 1, 1), 0);
        ASSERT_TRUE(Check.Run(Roof->Nodes(5)));
        ASSERT_EQ(Check.Recorder.Planes.size(), 9u);
        EXPECT_EQ(Check.Recorder.Items[0], 0);
        EXPECT_EQ(Check.Recorder.Items[1], 1);
        EXPECT_VEC_NEAR(Check.Recorder.Planes[8], FVector(0, 0, 1));
        EXPECT_NEAR(Check.Recorder.Planes[8].W, 10.0f, 1e-4f);
    }
    {
        // Nearly parallel planes give no bevel: the box over that leaf
        // touches it.
        UModel* Flat = BoxBrush();
        const FVector Up = FVector(0.0001f, 0, 1).SafeNormal(), Down = FVector(-0.0001f, 0, 1).SafeNormal();
        Flat->Nodes(4).Plane = FPlane(Up, 64);
        Flat->Nodes(5).Plane = FPlane(Down, 64);
        const INT Run = Flat->Nodes(5).iCollisionBound;
        Flat->LeafHulls(Run) = 4;
        Flat->LeafHulls(Run + 1) = 5;
        Flat->LeafHulls.Remove(Run + 2, 4);
        FCheckResult Touch(1.0f);
        EXPECT_EQ(Flat->PointCheck(Touch, nullptr, Zero, FVector(10, 10, 10), 0), 0);
    }
}

TEST(BspTrace, PlacedModelTurnsAndScalesItsPlanes)
{
    UModel* Box = BoxBrush();
    Box->BoundingBox = FBox(FVector(-64, -64, -64), FVector(64, 64, 64));
    AActor* Owner = ConstructObject<AActor>(AActor::StaticClass());
    Owner->Location = FVector(1000, 0, 0);
    Owner->Rotation = FRotator(0, 16384, 0);
    Owner->DrawScale = 2.0f;
    Owner->DrawScale3D = FVector(1, 1, 1);
    for (FLOAT MirrorX : {1.0f, -1.0f})
    {
        Owner->DrawScale3D.X = MirrorX;
        FCheckResult Hit(1.0f);
        ASSERT_EQ(Box->LineCheck(Hit, Owner, FVector(1000, 300, 0), FVector(1000, -300, 0), Zero, 0, 0), 0);
        EXPECT_NEAR(Hit.Time, 171.5f / 600.0f, 1e-5f);
        EXPECT_VEC_NEAR(Hit.Location, FVector(1000, -128.5f, 0));
        EXPECT_VEC_NEAR(Hit.Normal, FVector(0, -1, 0));
        EXPECT_EQ(Hit.Actor, Owner);
        // The swept box and the resting one see the placed box too.
        FCheckResult Swept(1.0f);
        ASSERT_EQ(Box->LineCheck(Swept, Owner, FVector(1000, 300, 0), FVector(1000, -300, 0), FVector(8, 8, 8), 0, 0),
                  0);
        EXPECT_VEC_NEAR(Swept.Normal, FVector(0, -1, 0));
        // The latest entry wins: unmirrored the world -Y side comes from a
        // model face whose leaf-box face lies 0.1 outside (the hull face
        // stops the box), mirrored from one whose leaf-box face lies 0.1 (0.2
        // scaled) inside.
        const FLOAT Face = MirrorX > 0 ? 128.0f : 127.8f;
        EXPECT_NEAR(Swept.Time, (300 - Face - 8) / 600.0f - 4.0f / 600.0f, 1e-5f) << MirrorX;
        FCheckResult Resting(1.0f);
        EXPECT_EQ(Box->PointCheck(Resting, Owner, FVector(1130, 0, 0), FVector(8, 8, 8), 0), 0);
        EXPECT_EQ(Box->PointCheck(Resting, Owner, FVector(1140, 0, 0), FVector(8, 8, 8), 0), 1);
        EXPECT_EQ(Box->PointCheck(Resting, Owner, FVector(1127, 0, 0), Zero, 0), 0);
    }
    Owner->DrawScale3D = FVector(1, 1, 1);
    const FBox Collision = Box->GetCollisionBoundingBox(Owner);
    EXPECT_VEC_NEAR(Collision.Min, FVector(872, -128, -128));
    EXPECT_VEC_NEAR(Collision.Max, FVector(1128, 128, 128));
    EXPECT_VEC_NEAR(Box->GetEncroachExtent(Owner), FVector(128, 128, 128));
    EXPECT_VEC_NEAR(Box->GetEncroachCenter(Owner), FVector(1000, 0, 0));
    EXPECT_VEC_NEAR(Box->GetRenderBoundingBox(Owner).Max, FVector(64, 64, 64));
    EXPECT_EQ(Box->UseCylinderCollision(Owner), 0);

    // Unscaled, the turned normal is used as it comes.
    Owner->DrawScale = 1.0f;
    FCheckResult Unit(1.0f);
    ASSERT_EQ(Box->LineCheck(Unit, Owner, FVector(1000, 300, 0), FVector(1000, -300, 0), Zero, 0, 0), 0);
    EXPECT_VEC_NEAR(Unit.Normal, FVector(0, -1, 0));
}

TEST(BspTrace, PointRegionAndFastLines)
{
    FBspBuilder Room;
    Room.Room = FBox(FVector(0, 0, 0), FVector(400, 200, 200));
    Room.Zones.push_back({FBox(FVector(200, 0, 0), FVector(400, 200, 200)), 5});
    UModel* Model = Room.Build();
    AZoneInfo* Given = ConstructObject<AZoneInfo>(AZoneInfo::StaticClass());
    FPointRegion Region;
    Model->PointRegion(Region, Given, FVector(300, 100, 100));
    EXPECT_EQ(Region.Zone, Given);
    EXPECT_EQ(Region.ZoneNumber, 5);
    EXPECT_NE(Region.iLeaf, INDEX_NONE);
    // On the plane between the zones: its front child.
    Model->PointRegion(Region, Given, FVector(200, 100, 100));
    EXPECT_EQ(Region.ZoneNumber, 5);
    Model->PointRegion(Region, Given, FVector(100, 100, 100));
    EXPECT_EQ(Region.ZoneNumber, 0);
    AZoneInfo* Five = ConstructObject<AZoneInfo>(AZoneInfo::StaticClass());
    Model->Zones[5].ZoneActor = Five;
    Model->PointRegion(Region, Given, FVector(300, 100, 100));
    EXPECT_EQ(Region.Zone, Five);
    // Without zones in use every point is in zone 0.
    Model->NumZones = 0;
    Model->PointRegion(Region, Given, FVector(300, 100, 100));
    EXPECT_EQ(Region.ZoneNumber, 0);
    EXPECT_EQ(Region.Zone, Given);
    // A zone in open space, without solids.
    FBspBuilder Open;
    Open.Zones.push_back({FBox(FVector(-1000, -1000, -1000), FVector(1000, 1000, 1000)), 3});
    Open.Build()->PointRegion(Region, Given, Zero);
    EXPECT_EQ(Region.ZoneNumber, 3);
    // A damaged model: a zone number past the zones is zone 0; a child
    // outside the nodes or a loop ends the walk.
    UModel* Damaged = Open.Build();
    for (INT i = 0; i < Damaged->Nodes.Num(); i++)
        Damaged->Nodes(i).iZone[0] = Damaged->Nodes(i).iZone[1] = 200;
    Damaged->PointRegion(Region, Given, Zero);
    EXPECT_EQ(Region.ZoneNumber, 0);
    EXPECT_EQ(Region.Zone, Given);
    Damaged->Nodes(0).iFront = Damaged->Nodes(0).iBack = 0;
    Damaged->PointRegion(Region, Given, Zero);
    EXPECT_EQ(Region.ZoneNumber, 0);
    Damaged->Nodes(0).iFront = Damaged->Nodes(0).iBack = Damaged->Nodes.Num() + 5;
    Damaged->PointRegion(Region, Given, Zero);
    EXPECT_EQ(Region.ZoneNumber, 0);
    UModel* Empty = ConstructObject<UModel>(UModel::StaticClass());
    Empty->PointRegion(Region, Given, Zero);
    EXPECT_EQ(Region.iLeaf, INDEX_NONE);
    EXPECT_EQ(Region.ZoneNumber, 0);

    UModel* Box = BoxBrush();
    EXPECT_EQ(Box->FastLineCheck(FVector(-64, 0, 0), FVector(-200, 0, 0)), 1);
    EXPECT_EQ(Box->FastLineCheck(FVector(200, 0, 0), FVector(-200, 0, 0)), 0);
    EXPECT_EQ(Box->FastLineCheck(FVector(-200, 300, 0), FVector(-200, -300, 0)), 1);
    EXPECT_EQ(GLineCheckNodes, Box->Nodes.GetTypedData());
}

TEST(BspTrace, MaterialsOfSplitFacesAndPassThroughSurfaces)
{
    UObject* Lower = ConstructObject<UTexture>(UTexture::StaticClass());
    UObject* Upper = ConstructObject<UTexture>(UTexture::StaticClass());
    FBspBuilder Room;
    Room.Room = FBox(FVector(-512, -512, -256), FVector(512, 512, 256));
    FBuilderBox Split(FBox(FVector(100, -100, -100), FVector(200, 100, 100)));
    for (FBuilderSurface& Face : Split.Faces)
        Face.Material = Lower;
    Split.SplitFace = BF_NegX;
    Split.SplitAt = 0.0f;
    Split.SplitSurface.Material = Upper;
    Room.Solids.push_back(Split);
    FBuilderBox Glass(FBox(FVector(-200, -100, -100), FVector(-100, 100, 100)));
    for (FBuilderSurface& Face : Glass.Faces)
        Face.PolyFlags = PF_PassThrough;
    Room.Solids.push_back(Glass);
    UModel* Model = Room.Build();

    for (FLOAT Y : {-50.0f, 50.0f})
    {
        FCheckResult Hit(1.0f);
        ASSERT_EQ(Model->LineCheck(Hit, nullptr, FVector(150, Y, 0), FVector(0, Y, 0), Zero, 0, TRACE_Material), 0);
        EXPECT_EQ((void*)Hit.Material, (void*)(Y > 0 ? Upper : Lower)) << Y;
        const FBspSurf& Surf = Model->Surfs(Model->Nodes(Hit.Item).iSurf);
        EXPECT_EQ(Surf.Material, Y > 0 ? Upper : Lower);
    }
    // Through the pass-through box to the wall behind it.
    FCheckResult Hit(1.0f);
    ASSERT_EQ(Model->LineCheck(Hit, nullptr, FVector(-600, 0, 0), Zero, Zero, 0, 0), 0);
    EXPECT_NEAR(Hit.Location.X, -99.5f, 0.01f);
    ASSERT_EQ(Model->LineCheck(Hit, nullptr, FVector(-600, 0, 0), Zero, Zero, 0, TRACE_PassThrough), 0);
    EXPECT_NEAR(Hit.Location.X, -511.5f, 0.01f);

    // ClipNode: a point on the polygon, of either winding, finds the node.
    const INT iNode = Hit.Item;
    FBspNode& Node = Model->Nodes(iNode);
    EXPECT_EQ(ClipNode(*Model, iNode, FVector(-512, 0, 0), 0), iNode);
    std::swap(Model->Verts(Node.iVertPool), Model->Verts(Node.iVertPool + 2));
    EXPECT_EQ(ClipNode(*Model, iNode, FVector(-512, 0, 0), 0), iNode);
    EXPECT_EQ(ClipNode(*Model, iNode, FVector(-512, 5000, 0), 0), INDEX_NONE);
}

TEST(BspTrace, RandomLinesAndBoxesAgreeWithTheRoomsBoxes)
{
    FRoomScene Scene(40, 3);
    const FBox& Room = Scene.Builder.Room;
    GRandom = 11;
    INT Compared[3] = {0, 0, 0};
    for (INT i = 0; i < 3000; i++)
    {
        const FVector Extent = i % 3 == 0 ? Zero : FVector(2 + Random(30), 2 + Random(30), 2 + Random(30));
        // Clear of the walls also past the end, where a sweep's contact can
        // still count.
        const FBox Inner(Room.Min + Extent + FVector(5, 5, 5), Room.Max - Extent - FVector(5, 5, 5));
        const FVector Start = RandomPoint(Inner), End = RandomPoint(Inner);
        const FLOAT Length = (End - Start).Size();
        // Where each check could tell apart: boxes grown and shrunk by 0.2.
        // A sweep may count a contact up to its back-off past the end (when
        // its walk reaches that leaf): such moves decide nothing.
        const FLOAT BackOff = IsZero(Extent) ? 0.0f : std::min(std::max(0.1f, Length * 0.1f), 4.0f);
        const FVector Far = End + (End - Start) * (BackOff / Length);
        UBOOL bInside[2] = {0, 0}, bHit[2] = {0, 0}, bHitFar[2] = {0, 0};
        for (INT Side = 0; Side < 2; Side++)
        {
            const FVector Margin = Side ? FVector(0.2f, 0.2f, 0.2f) : FVector(-0.2f, -0.2f, -0.2f);
            for (const FBuilderBox& Solid : Scene.Builder.Solids)
            {
                const FBox Box = Grown(Solid.Box, Extent + Margin);
                bInside[Side] |= SlabTime(Box, Start, Start) >= 0.0f;
                bHit[Side] |= SlabTime(Box, Start, End) >= 0.0f;
                bHitFar[Side] |= SlabTime(Box, Start, Far) >= 0.0f;
            }
        }
        if (bInside[0] != bInside[1] || bHit[0] != bHit[1] || bHitFar[0] != bHitFar[1] || bHit[0] != bHitFar[0] ||
            bInside[1])
            continue;
        FCheckResult Hit(1.0f);
        EXPECT_EQ(Scene.Model->LineCheck(Hit, nullptr, End, Start, Extent, 0, 0) == 0, bHit[0] != 0) << i;
        if (IsZero(Extent))
        {
            EXPECT_EQ(Scene.Model->FastLineCheck(End, Start) == 0, bHit[0] != 0) << i;
        }
        FCheckResult Rest(1.0f);
        EXPECT_EQ(Scene.Model->PointCheck(Rest, nullptr, Start, Extent, 0), 1) << i;
        Compared[IsZero(Extent) ? 0 : 1]++;
        Compared[2] += bHit[0];
    }
    EXPECT_GT(Compared[0], 200);
    EXPECT_GT(Compared[1], 400);
    EXPECT_GT(Compared[2], 200);

    // Resting boxes overlap as the boxes say.
    INT Overlaps = 0;
    for (INT i = 0; i < 2000; i++)
    {
        const FVector Extent(2 + Random(30), 2 + Random(30), 2 + Random(30));
        const FBox Inner(Room.Min + Extent + FVector(1, 1, 1), Room.Max - Extent - FVector(1, 1, 1));
        const FVector Point = RandomPoint(Inner);
        UBOOL bOverlap[2] = {0, 0};
        for (INT Side = 0; Side < 2; Side++)
            for (const FBuilderBox& Solid : Scene.Builder.Solids)
                bOverlap[Side] |= SlabTime(Grown(Solid.Box, Extent + FVector(1, 1, 1) * (Side ? 0.2f : -0.2f)), Point,
                                           Point) >= 0.0f;
        if (bOverlap[0] != bOverlap[1])
            continue;
        FCheckResult Rest(1.0f);
        EXPECT_EQ(Scene.Model->PointCheck(Rest, nullptr, Point, Extent, 0) == 0, bOverlap[0] != 0) << i;
        Overlaps += bOverlap[0];
    }
    EXPECT_GT(Overlaps, 50);
}
