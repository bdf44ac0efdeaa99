// Volumes: whether a volume actor's brush holds a point, and convex volumes
// (containment under a transform, bounds, stored form).
#include <gtest/gtest.h>

#include "physics/XnConvexVolume.h"
#include "physics/XnModel.h"
#include "tests/fixtures/BuilderRooms.h"
#include "tests/fixtures/RecordBytes.h"
#include "world/XnEngineClasses.h"

namespace
{
// Checks point containment for volume actors and convex volumes, and the bounds and serialized
// form of the latter. NewVolume places a brush with unit scale, so location and rotation alone
// decide where it lies. NewCube fills planes, vertices, an edge and the local box by hand, giving
// each convex test known numbers to compare with. The storage test writes a cube to memory, loads
// it over a second cube and writes that again, so that the two byte runs can be compared.
AVolume* NewVolume(FVector Location, FRotator Rotation, UModel* Brush)
{
    AVolume* Volume = ConstructObject<AVolume>(AVolume::StaticClass());
    Volume->Location = Location;
    Volume->Rotation = Rotation;
    Volume->DrawScale = 1.0f;
    Volume->DrawScale3D = FVector(1, 1, 1);
    Volume->Brush = Brush;
    return Volume;
}

// The unit cube from -1 to 1 as six faces (normals out), with edges.
UConvexVolume* NewCube()
{
    UConvexVolume* Cube = ConstructObject<UConvexVolume>(UConvexVolume::StaticClass());
    // The order matters: the storage test reads back face 5, which is the (0, 0, -1) entry.
    const FVector Normals[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const FVector& N : Normals)
    {
        FConvexVolumeFace& Face = *new (Cube->Faces) FConvexVolumeFace();
        // With a unit normal, W is the distance from the origin, so each plane holds the points
        // where N . P = 1.
        Face.Plane = FPlane(N.X, N.Y, N.Z, 1.0f);
        Face.Vertices.AddItem(N);
    }
    *new (Cube->Edges) FConvexVolumeEdge() = {{1, 0xFFFFFFFFu, 0x80000000u, 7}};
    Cube->LocalBox = FBox(FVector(-1, -1, -1), FVector(1, 1, 1));
    return Cube;
}
} // namespace

TEST(Volume, EncompassesWhatItsPlacedBrushHolds)
{
    AVolume* Volume = NewVolume(FVector(1000, 0, 0), FRotator(0, 8192, 0), BoxBrush(64.0f));
    struct FCase
    {
        FVector Point;
        UBOOL Inside;
    };
    // Turned 45 degrees about Z: the corner direction reaches 90 units out.
    const FCase Cases[] = {
        {FVector(1000, 0, 0), 1},     {FVector(1088, 0, 0), 1},   {FVector(1092, 0, 0), 0},
        {FVector(1000, 0, 64), 1},    {FVector(1000, 0, 64.5f), 0}, {FVector(0, 0, 0), 0},
        {FVector(1045, 45, 0), 1},    {FVector(1050, 50, 0), 0},
    };
    // 64 * sqrt(2) is about 90.5, so 88 along X is inside and 92 is not. (45, 45) lies 63.6 along
    // a face normal and (50, 50) lies 70.7, on either side of 64. A point exactly on the top face
    // counts as inside.
    for (const FCase& C : Cases)
        EXPECT_EQ(Volume->Encompasses(C.Point), C.Inside) << C.Point.X << " " << C.Point.Y << " " << C.Point.Z;

    // Without a brush even the actor's own location, inside a moment ago, is outside.
    Volume->Brush = nullptr;
    EXPECT_FALSE(Volume->Encompasses(FVector(1000, 0, 0)));
}

TEST(ConvexVolume, PointsInsideUnderTransformsAndMirrors)
{
    UConvexVolume* Cube = NewCube();
    // The scale applies first, then the move: the solid spans X 400 to 600, Y -50 to 50 and Z -10
    // to 10.
    const FMatrix Scaled = FScaleMatrix(FVector(100, 50, 10)) * FTranslationMatrix(FVector(500, 0, 0));
    const FMatrix Mirrored = FScaleMatrix(FVector(-100, 50, 10)) * FTranslationMatrix(FVector(500, 0, 0));
    // One negative scale makes the determinant negative, which swaps the inner and outer sides of
    // transformed planes unless the sign is handled. The cube is symmetric, so both matrices must
    // give the same answers.
    ASSERT_LT(Mirrored.Determinant(), 0.0f);
    struct FCase
    {
        FVector Point;
        UBOOL Inside;
    };
    const FCase Cases[] = {
        {FVector(500, 0, 0), 1},  {FVector(600, 0, 0), 1},  {FVector(400, 50, 10), 1}, // on faces and an edge
        {FVector(600.5f, 0, 0), 0}, {FVector(500, 0, 10.5f), 0}, {FVector(0, 0, 0), 0},
    };
    for (const FMatrix* M : {&Scaled, &Mirrored})
        for (const FCase& C : Cases)
            EXPECT_EQ(Cube->IsPointInside(C.Point, *M), C.Inside)
                << (M == &Mirrored) << " " << C.Point.X << " " << C.Point.Y << " " << C.Point.Z;

    // Without faces every point is inside.
    UConvexVolume* Empty = ConstructObject<UConvexVolume>(UConvexVolume::StaticClass());
    EXPECT_TRUE(Empty->IsPointInside(FVector(1e6f, -1e6f, 3), Scaled));
    EXPECT_FALSE(Empty->LocalBox.IsValid);
}

TEST(ConvexVolume, RenderBoxIsTheLocalBoxAndTheStoredFormRoundTrips)
{
    UConvexVolume* Cube = NewCube();
    // Differs from LocalBox on purpose: a result of 5 would show that the wrong box was returned.
    Cube->BoundingBox = FBox(FVector(-5, -5, -5), FVector(5, 5, 5));
    AVolume* Owner = NewVolume(FVector(1000, 0, 0), FRotator(0, 0, 0), nullptr);
    // The owner stands at X 1000, yet the box must equal the one for no owner: it stays in local
    // space.
    for (const AActor* Who : {(const AActor*)nullptr, (const AActor*)Owner})
    {
        const FBox Box = Cube->GetRenderBoundingBox(Who);
        EXPECT_EQ(Box.Min, FVector(-1, -1, -1));
        EXPECT_EQ(Box.Max, FVector(1, 1, 1));
    }

    FRecordWriter Writer;
    Cube->Serialize(Writer);
    // The loaded volume had faces of its own: they are replaced.
    UConvexVolume* Loaded = NewCube();
    // A seventh face: loading must leave 6, where appending would give 13.
    new (Loaded->Faces) FConvexVolumeFace();
    {
        FRecordReader Reader(Writer.Bytes);
        Loaded->Serialize(Reader);
        EXPECT_FALSE(Reader.ErrorFlag);
        // The reader must end exactly where the writer did, so no field is skipped or read twice.
        EXPECT_EQ(Reader.Offset, Writer.Bytes.Num());
    }
    ASSERT_EQ(Loaded->Faces.Num(), 6);
    EXPECT_EQ(Loaded->Faces(5).Plane.Z, -1.0f);
    EXPECT_EQ(Loaded->Faces(5).Plane.W, 1.0f);
    EXPECT_EQ(Loaded->Faces(5).Vertices.Num(), 1);
    ASSERT_EQ(Loaded->Edges.Num(), 1);
    EXPECT_EQ(Loaded->Edges(0).Words[1], 0xFFFFFFFFu);
    EXPECT_EQ(Loaded->LocalBox.Max, FVector(1, 1, 1));
    FRecordWriter Again;
    Loaded->Serialize(Again);
    EXPECT_EQ(BytesOf(Again.Bytes), BytesOf(Writer.Bytes));

    // A truncated form fails without reading past its end.
    TArray<BYTE> Short = Writer.Bytes;
    Short.Remove(Short.Num() - 20, 20);
    UConvexVolume* Partial = ConstructObject<UConvexVolume>(UConvexVolume::StaticClass());
    FRecordReader Reader(Short);
    Partial->Serialize(Reader);
    EXPECT_TRUE(Reader.ErrorFlag);
}
