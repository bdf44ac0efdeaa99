// Static-mesh collision: the cached world copy, box at rest, zero-extent
// lines and swept boxes against builder meshes, the simplified shapes, and
// random meshes and placements against loops over every triangle.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "materials/XnTexture.h"
#include "physics/XnStaticMeshCollision.h"
#include "tests/fixtures/LevelFixture.h"
#include "tools/MeshCollisionBuilder.h"

namespace
{
// As an extent it asks for a plain line instead of a swept box; in the case table it fills the
// normal of lines that miss.
const FVector Still(0, 0, 0);

// The copies evaluate each argument once, and the do/while makes the macro a single statement, so
// it can stand under an if without braces.
#define EXPECT_VEC_NEAR_MESH(A, B)                                                                                 \
    do                                                                                                             \
    {                                                                                                              \
        const FVector VecA = (A), VecB = (B);                                                                      \
        EXPECT_NEAR(VecA.X, VecB.X, 0.001f);                                                                       \
        EXPECT_NEAR(VecA.Y, VecB.Y, 0.001f);                                                                       \
        EXPECT_NEAR(VecA.Z, VecB.Z, 0.001f);                                                                       \
    } while (0)

// Put in GLog's place, it keeps the text of each message so that a test can count and compare
// them. The test must put the old device back before this object goes out of scope.
struct FMeshLog : FOutputDevice
{
    std::vector<std::string> Lines;
    void Serialize(const char* V, EName) override { Lines.push_back(V); }
};

// A level with a memory cache, a static mesh and owners placing it.
struct FMeshScene : FCollisionFixture
{
    UStaticMesh* Mesh;

    // The cache is global and outlives the scene, so it is set up once and merely flushed for
    // later scenes.
    FMeshScene()
    {
        if (!GCache.IsInitialized)
            GCache.Init(1 << 21, 1024, nullptr, 0);
        // Entries of earlier scenes' objects go: a new object may take an
        // old one's index and address.
        GCache.Flush(0, 0, 1);
        Mesh = (UStaticMesh*)UObject::StaticConstructObject(UStaticMesh::StaticClass());
    }
    ~FMeshScene() { delete Mesh; }

    // DrawScale stays 1, so Scale alone decides size and mirroring. All owners of a scene share
    // its one mesh and differ in placement. bStatic decides whether the transformed vertices are
    // kept between checks, so pass 0 for an owner that a test moves.
    AActor* Owner(FVector Location = FVector(0, 0, 0), FRotator Rotation = FRotator(0, 0, 0),
                  FVector Scale = FVector(1, 1, 1), UBOOL bStatic = 1)
    {
        AActor* Actor = (AActor*)UObject::StaticConstructObject(ALevelTestActor::StaticClass(), Level->GetOuter());
        Actor->XLevel = Level;
        Actor->Level = Info;
        Actor->Location = Location;
        Actor->Rotation = Rotation;
        Actor->DrawScale = 1.0f;
        Actor->DrawScale3D = Scale;
        Actor->bStatic = bStatic;
        Actor->StaticMesh = Mesh;
        Actor->DrawType = DT_StaticMesh;
        Level->Actors.AddItem(Actor);
        return Actor;
    }
    // The faces lie at -50 and 50 on each axis, which the numbers in the tests build on. bChain is
    // handed to the builder and changes how the nodes are linked, not the triangles.
    void Cube(UBOOL bChain = 0)
    {
        FMeshCollisionBuilder B;
        B.AddCube(FVector(0, 0, 0), 50);
        B.Build(Mesh, bChain);
    }
};

// The odd start time of 0.7 lets a test see whether a check wrote the time or left it alone.
FCheckResult Fresh()
{
    FCheckResult Hit(0.7f);
    return Hit;
}
} // namespace

TEST(StaticMeshCollision, BoxAtRestAgainstACube)
{
    FMeshScene F;
    F.Cube();
    AActor* Owner = F.Owner();
    FCheckResult Hit = Fresh();
    // The box spans 45 to 65 in X and so cuts the face at 50. It is pushed out along the normal
    // until it just touches: 50 + 10 = 60.
    ASSERT_EQ(F.Mesh->PointCheck(Hit, Owner, FVector(55, 0, 0), FVector(10, 10, 10), 0), 0);
    EXPECT_VEC_NEAR_MESH(Hit.Normal, FVector(1, 0, 0));
    EXPECT_VEC_NEAR_MESH(Hit.Location, FVector(60, 0, 0));
    // The +X face's two triangles: the later one in walk order names the hit.
    EXPECT_TRUE(Hit.Item == 0 || Hit.Item == 1);
    // A box at rest has no travel, so the time set by Fresh must still be there.
    EXPECT_EQ(Hit.Time, 0.7f);
    EXPECT_EQ(Hit.Actor, Owner);
    EXPECT_EQ(Hit.Primitive, F.Mesh);
    // At 60 the box touches the face without overlapping it. In the other two places it lies
    // wholly inside the cube, where it cuts no triangle: the mesh is a surface and not a solid.
    for (const FVector At : {FVector(60, 0, 0), FVector(0, 0, 0), FVector(10, 5, -3)})
    {
        FCheckResult Miss = Fresh();
        EXPECT_EQ(F.Mesh->PointCheck(Miss, Owner, At, FVector(10, 10, 10), 0), 1);
        EXPECT_EQ(Miss.Actor, nullptr);
    }
    // No owner: nothing is hit, the box is the mesh's own.
    EXPECT_EQ(F.Mesh->PointCheck(Hit, nullptr, FVector(55, 0, 0), FVector(10, 10, 10), 0), 1);
    EXPECT_EQ(F.Mesh->GetCollisionBoundingBox(nullptr).Max, FVector(50, 50, 50));
}

TEST(StaticMeshCollision, LinesAgainstACube)
{
    FMeshScene F;
    F.Cube();
    AActor* Owner = F.Owner();
    // Expected times are the crossing less the pull-back. The first line meets x = -50 after 50 of
    // 200 units, at 0.25, and is pulled back 4 units, or 0.02, to 0.23. The second starts inside
    // and leaves through the +X face at 0.5, less 0.04; its normal still points outward.
    struct FCase
    {
        FVector Start, End;
        INT Result;
        FLOAT Time;
        FVector Normal;
    } Cases[] = {
        {FVector(-100, 10, 20), FVector(100, 10, 20), 0, 0.23f, FVector(-1, 0, 0)},
        {FVector(0, 10, 20), FVector(100, 10, 20), 0, 0.46f, FVector(1, 0, 0)},
        // Ending within 0.001 of a face, or not moving: no hit.
        {FVector(-100, 10, 20), FVector(-50.0005f, 10, 20), 1, 0, Still},
        {FVector(-100, 10, 20), FVector(-100, 10, 20), 1, 0, Still},
        // The pull-back for a hit half way along 20, 100 and 0.5 units.
        {FVector(-60, 10, 20), FVector(-40, 10, 20), 0, 0.4f, FVector(-1, 0, 0)},
        {FVector(-100, 10, 20), FVector(0, 10, 20), 0, 0.46f, FVector(-1, 0, 0)},
        {FVector(-50.25f, 10, 20), FVector(-49.75f, 10, 20), 0, 0.3f, FVector(-1, 0, 0)},
    };
    for (const FCase& C : Cases)
    {
        FCheckResult Hit = Fresh();
        // LineCheck takes the end before the start. Swapping the two still compiles, but reverses
        // the line and with it the expected normal.
        ASSERT_EQ(F.Mesh->LineCheck(Hit, Owner, C.End, C.Start, Still, 0, 0), C.Result) << C.Start.X << " " << C.End.X;
        if (C.Result)
            continue;
        EXPECT_NEAR(Hit.Time, C.Time, 1e-4f);
        EXPECT_VEC_NEAR_MESH(Hit.Normal, C.Normal);
        EXPECT_VEC_NEAR_MESH(Hit.Location, C.Start + (C.End - C.Start) * Hit.Time);
    }
    FCheckResult Hit = Fresh();
    F.Mesh->LineCheck(Hit, Owner, FVector(100, 10, 20), FVector(-100, 10, 20), Still, 0, 0);
    // Time 0.23 of 200 units from -100 is -54, four units short of the face.
    EXPECT_VEC_NEAR_MESH(Hit.Location, FVector(-54, 10, 20));
}

TEST(StaticMeshCollision, SweptBoxesAgainstACube)
{
    FMeshScene F;
    F.Cube();
    AActor* Owner = F.Owner();
    const FVector Extent(10, 10, 10);
    FCheckResult Hit = Fresh();
    // The box's front reaches the face when its centre is at -60, after 40 of 200 units. That is
    // 0.2, less the pull-back of 0.02, so the centre stops at -64.
    ASSERT_EQ(F.Mesh->LineCheck(Hit, Owner, FVector(100, 0, 0), FVector(-100, 0, 0), Extent, 0, 0), 0);
    EXPECT_NEAR(Hit.Time, 0.18f, 1e-4f);
    EXPECT_VEC_NEAR_MESH(Hit.Location, FVector(-64, 0, 0));
    EXPECT_VEC_NEAR_MESH(Hit.Normal, FVector(-1, 0, 0));
    // Starting 5 units into the -X face: moving 6 hits at once, 4 does not.
    FCheckResult Six = Fresh();
    // The box would have met the face 5 units before its start. That is 5/6 of a move of 6 and
    // still counts, with the time held at 0; for a move of 4 it is 5/4, too far back to be a hit.
    ASSERT_EQ(F.Mesh->LineCheck(Six, Owner, FVector(-49, 0, 0), FVector(-55, 0, 0), Extent, 0, 0), 0);
    EXPECT_EQ(Six.Time, 0.0f);
    FCheckResult Four = Fresh();
    EXPECT_EQ(F.Mesh->LineCheck(Four, Owner, FVector(-51, 0, 0), FVector(-55, 0, 0), Extent, 0, 0), 1);
    // Not moving: every plane is parallel.
    FCheckResult Still0 = Fresh();
    EXPECT_EQ(F.Mesh->LineCheck(Still0, Owner, FVector(-100, 0, 0), FVector(-100, 0, 0), Extent, 0, 0), 1);
}

TEST(StaticMeshCollision, PlacementsMirrorsAndMovingOwners)
{
    FMeshScene F;
    F.Cube();
    // Mirrored: the same hits with outward normals.
    AActor* Mirrored = F.Owner(FVector(0, 0, 0), FRotator(0, 0, 0), FVector(-1, 1, 1));
    // The zero extent and the box take different paths through LineCheck, and both have to undo
    // the mirroring. A scale of -1 reverses the triangles' winding, which would otherwise turn the
    // normals inward.
    for (const FVector Extent : {Still, FVector(10, 10, 10)})
    {
        FCheckResult Hit = Fresh();
        ASSERT_EQ(F.Mesh->LineCheck(Hit, Mirrored, FVector(100, 10, 20), FVector(-100, 10, 20), Extent, 0, 0), 0);
        EXPECT_VEC_NEAR_MESH(Hit.Normal, FVector(-1, 0, 0));
        FCheckResult Back = Fresh();
        ASSERT_EQ(F.Mesh->LineCheck(Back, Mirrored, FVector(-100, 10, 20), FVector(100, 10, 20), Extent, 0, 0), 0);
        EXPECT_VEC_NEAR_MESH(Back.Normal, FVector(1, 0, 0));
    }
    FCheckResult Rest = Fresh();
    ASSERT_EQ(F.Mesh->PointCheck(Rest, Mirrored, FVector(55, 0, 0), FVector(10, 10, 10), 0), 0);
    EXPECT_VEC_NEAR_MESH(Rest.Normal, FVector(1, 0, 0));

    // A moving owner is hit where it is now, without any flush.
    AActor* Mover = F.Owner(FVector(0, 0, 0), FRotator(0, 0, 0), FVector(1, 1, 1), 0);
    // The second pass uses the same owner 300 units further on. Vertices kept from the first pass
    // would leave the hit at the old place, and the check at 355 would miss.
    for (const FLOAT X : {0.0f, 300.0f})
    {
        Mover->Location = FVector(X, 0, 0);
        FCheckResult Hit = Fresh();
        ASSERT_EQ(F.Mesh->PointCheck(Hit, Mover, FVector(X + 55, 0, 0), FVector(10, 10, 10), 0), 0) << X;
        EXPECT_VEC_NEAR_MESH(Hit.Location, FVector(X + 60, 0, 0));
    }
    // A static owner's vertices are transformed once and kept.
    AActor* Fixed = F.Owner(FVector(0, 0, 0));
    FCheckResult Hit = Fresh();
    {
        // The check is driven directly here, because PointCheck does not show the cached block.
        // Check(0) starts the walk at node 0, and afterwards a corner of triangle 0 must be marked
        // as transformed.
        FBoxCollisionCheck Check(&Hit, Fixed, F.Mesh, FVector(55, 0, 0), FVector(10, 10, 10));
        ASSERT_NE(Check.CachedData, nullptr);
        EXPECT_TRUE(Check.Check(0));
        EXPECT_EQ(Check.CachedData->CheckCount, 1);
        EXPECT_EQ(Check.CachedData->CachedVertices[F.Mesh->CollisionTriangles(0).VertexIndices[0]].bValid, 1);
    }
    {
        // Mover was left at X = 300 by the loop above, so 355 again puts the box across its +X
        // face. The corner's mark is clear after the check, so the next one transforms it afresh.
        FBoxCollisionCheck Again(&Hit, Mover, F.Mesh, FVector(355, 0, 0), FVector(10, 10, 10));
        Again.Check(0);
        EXPECT_EQ(Again.CachedData->CachedVertices[F.Mesh->CollisionTriangles(0).VertexIndices[0]].bValid, 0);
    }
    // A rotated owner: yaw 90 turns the +X face to +Y.
    AActor* Turned = F.Owner(FVector(0, 0, 0), FRotator(0, 16384, 0));
    FCheckResult TurnedHit = Fresh();
    // A cube turned by a quarter fills the same space, so the hit alone would prove nothing. The
    // normal does: the face struck is +X in the mesh and must come out as +Y in the world.
    ASSERT_EQ(F.Mesh->LineCheck(TurnedHit, Turned, FVector(10, 0, 20), FVector(10, 100, 20), Still, 0, 0), 0);
    EXPECT_VEC_NEAR_MESH(TurnedHit.Normal, FVector(0, 1, 0));
}

TEST(StaticMeshCollision, CacheEntriesTheirSizeAndSharedIds)
{
    FMeshScene F;
    FMeshCollisionBuilder B;
    B.AddCube(FVector(0, 0, 0), 50);
    B.Build(F.Mesh);
    // 2,000 triangles over 1,091 vertices make 131,072 bytes: built.
    const FStaticMeshCollisionTriangle First = F.Mesh->CollisionTriangles(0);
    // The added triangles and vertices raise the counts from which the entry's size is worked out.
    // No node refers to the added triangles, so the walk and its hits stay those of the cube.
    while (F.Mesh->CollisionTriangles.Num() < 2000)
        F.Mesh->CollisionTriangles.AddItem(First);
    while (F.Mesh->VertexStream.Vertices.Num() < 1091)
        F.Mesh->VertexStream.Vertices.AddItem(F.Mesh->VertexStream.Vertices(0));
    AActor* Owner = F.Owner();
    FMeshLog Log;
    FOutputDevice* const Saved = GLog;
    GLog = &Log;
    FCheckResult Hit = Fresh();
    EXPECT_EQ(F.Mesh->PointCheck(Hit, Owner, FVector(55, 0, 0), FVector(10, 10, 10), 0), 0);
    EXPECT_TRUE(Log.Lines.empty());
    // One vertex more: the message, and no hit.
    F.Mesh->VertexStream.Vertices.AddItem(F.Mesh->VertexStream.Vertices(0));
    // A second owner is needed: the first one already has an entry, built while the mesh still
    // fitted.
    AActor* Other = F.Owner();
    FCheckResult Refused = Fresh();
    EXPECT_EQ(F.Mesh->PointCheck(Refused, Other, FVector(55, 0, 0), FVector(10, 10, 10), 0), 1);
    // The box sweep fails in the same way as the box at rest and logs its own message, which makes
    // the two lines expected below.
    EXPECT_EQ(F.Mesh->LineCheck(Refused, Other, FVector(100, 0, 0), FVector(-100, 0, 0), FVector(1, 1, 1), 0, 0), 1);
    GLog = Saved;
    ASSERT_EQ(Log.Lines.size(), 2u);
    // The size is one vertex of 32 bytes above the 131,072 that were still accepted. The text is
    // compared to the letter, with the space before the comma.
    EXPECT_EQ(Log.Lines[0], std::string("ERROR: too many faces in CollisionMesh ") + F.Mesh->GetFullName() +
                                ", 2000 faces , 131104 bytes");

    // Two pairs on one id: the entry is flushed and rebuilt for the second.
    FMeshScene G;
    G.Cube();
    AActor* A = G.Owner(FVector(0, 0, 0));
    AActor* Bb = G.Owner(FVector(500, 0, 0));
    FCheckResult HitA = Fresh();
    ASSERT_EQ(G.Mesh->PointCheck(HitA, A, FVector(55, 0, 0), FVector(10, 10, 10), 0), 0);
    const INT Kept = Bb->Index;
    // Giving both owners one index makes their cache ids collide. The true index is put back at
    // the end, since the object system finds objects by it.
    Bb->Index = A->Index;
    FCheckResult HitB = Fresh();
    EXPECT_EQ(G.Mesh->PointCheck(HitB, Bb, FVector(555, 0, 0), FVector(10, 10, 10), 0), 0);
    EXPECT_VEC_NEAR_MESH(HitB.Location, FVector(560, 0, 0));
    // The same box that hit A must miss here. A hit would mean that the entry still held A's
    // vertices.
    EXPECT_EQ(G.Mesh->PointCheck(HitB, Bb, FVector(55, 0, 0), FVector(10, 10, 10), 0), 1);
    Bb->Index = Kept;
}

TEST(StaticMeshCollision, CylinderSimplifiedModelAndMaterials)
{
    FMeshScene F;
    FMeshCollisionBuilder B;
    // The last argument gives the cube's triangles material slot 1, so that slot 0, used for the
    // simplified model, can be told from it.
    B.AddCube(FVector(0, 0, 0), 50, 1);
    B.Build(F.Mesh);
    AActor* Owner = F.Owner();
    // The simplified model: a box well away from the triangles.
    F.Mesh->CollisionModel = BuildBrushBox(FBuilderBox(FBox(FVector(200, -20, -20), FVector(240, 20, 20))));
    UMaterial* First = (UMaterial*)UObject::StaticConstructObject(UTexture::StaticClass());
    UMaterial* Second = (UMaterial*)UObject::StaticConstructObject(UTexture::StaticClass());
    F.Mesh->Materials.AddZeroed(2);
    F.Mesh->Materials(0).Material = First;
    F.Mesh->Materials(1).Material = Second;
    const FVector Box(5, 5, 5);
    auto PointHits = [&](FVector At) {
        FCheckResult Hit = Fresh();
        return F.Mesh->PointCheck(Hit, Owner, At, Box, 0) == 0;
    };
    // Takes the start first, in reading order, and swaps the two for LineCheck. Hit belongs to the
    // caller, so the material can be looked at after a miss as well.
    auto LineHit = [&](FVector Start, FVector End, FVector Extent, DWORD Flags, FCheckResult& Hit) {
        return F.Mesh->LineCheck(Hit, Owner, End, Start, Extent, 0, Flags) == 0;
    };
    // Boxes go to the model by default (UseSimpleBoxCollision).
    EXPECT_TRUE(PointHits(FVector(220, 0, 0)));
    // At 52 the box cuts the cube's +X face, but the query goes to the model, which begins at 200.
    EXPECT_FALSE(PointHits(FVector(52, 0, 0)));
    // Lines use the triangles unless UseSimpleLineCollision; the triangle's
    // material is the mesh's slot.
    FCheckResult Hit = Fresh();
    ASSERT_TRUE(LineHit(FVector(-100, 10, 20), FVector(100, 10, 20), Still, 0, Hit));
    EXPECT_EQ(Hit.Material, Second);
    F.Mesh->UseSimpleLineCollision = 1;
    FCheckResult Missed = Fresh();
    EXPECT_FALSE(LineHit(FVector(-100, 10, 20), FVector(100, 10, 20), Still, 0, Missed));
    // On the simplified path the material is slot 0 of the mesh, and it is filled in even though
    // the line missed.
    EXPECT_EQ(Missed.Material, First);
    FCheckResult BoxQuery = Fresh();
    EXPECT_TRUE(LineHit(FVector(100, 0, 0), FVector(300, 0, 0), Box, 0, BoxQuery));
    EXPECT_EQ(BoxQuery.Material, First);
    // Trace flag 0x100 and the global switch take the triangles again.
    FCheckResult Own = Fresh();
    EXPECT_TRUE(LineHit(FVector(-100, 10, 20), FVector(100, 10, 20), Still, 0x100, Own));
    // The switch is global, so it has to be set back to 1 before anything else relies on
    // simplified shapes.
    GUseStaticMeshSimpleCollision = 0;
    FCheckResult Switched = Fresh();
    EXPECT_TRUE(LineHit(FVector(-100, 10, 20), FVector(100, 10, 20), Still, 0, Switched));
    GUseStaticMeshSimpleCollision = 1;
    // Box queries without a model use the triangles.
    UModel* Model = F.Mesh->CollisionModel;
    // The model is detached but kept in a local, because later steps attach it again.
    F.Mesh->CollisionModel = nullptr;
    EXPECT_TRUE(PointHits(FVector(52, 0, 0)));
    EXPECT_EQ(F.Mesh->GetCollisionBoundingBox(Owner).Max, FVector(50, 50, 50));
    F.Mesh->CollisionModel = Model;
    // The bounding box follows the shape in use: 240 is the model's far side, where the triangles
    // gave 50.
    EXPECT_EQ(F.Mesh->GetCollisionBoundingBox(Owner).Max.X, 240.0f);
    // A skin overrides the slot; a slot beyond the mesh's is the default.
    F.Mesh->CollisionModel = nullptr;
    F.Mesh->UseSimpleLineCollision = 0;
    // Skins are matched to slots by position. The empty first entry is there to put First at place
    // 1, the slot of the cube's triangles.
    Owner->Skins.AddItem(nullptr);
    Owner->Skins.AddItem(First);
    FCheckResult Skinned = Fresh();
    ASSERT_TRUE(LineHit(FVector(-100, 10, 20), FVector(100, 10, 20), Still, 0, Skinned));
    EXPECT_EQ(Skinned.Material, First);
    Owner->Skins.Empty();
    // The triangles still name slot 1 while one slot is left, which leads to the default material.
    F.Mesh->Materials.Remove(1);
    // The default is reached through its offset in the class default object. That object is shared
    // by the whole program, so the value is cleared again after the check.
    UMaterial** Default = (UMaterial**)((BYTE*)UMaterial::StaticClass()->GetDefaultObject() +
                                        STRUCT_OFFSET(UMaterial, DefaultMaterial));
    *Default = Second;
    FCheckResult Fallback = Fresh();
    ASSERT_TRUE(LineHit(FVector(-100, 10, 20), FVector(100, 10, 20), Still, 0, Fallback));
    EXPECT_EQ(Fallback.Material, Second);
    *Default = nullptr;
    // The cylinder: checks and box, even with a model.
    F.Mesh->CollisionModel = Model;
    Owner->bUseCylinderCollision = 1;
    Owner->CollisionRadius = 5;
    Owner->CollisionHeight = 5;
    // The box is the cylinder's 5 units plus a margin of 1 on every side.
    EXPECT_EQ(F.Mesh->GetCollisionBoundingBox(Owner).Max, FVector(6, 6, 6));
    // The box spans 3 to 13 in X and so reaches into the cylinder of radius 5. At 220 it would lie
    // inside the model, which a cylinder owner ignores.
    EXPECT_TRUE(PointHits(FVector(8, 0, 0)));
    EXPECT_FALSE(PointHits(FVector(220, 0, 0)));
    // The model is taken off the mesh before it is deleted, so the mesh, which the scene destroys
    // later, holds no dangling pointer.
    F.Mesh->CollisionModel = nullptr;
    delete Model;
}

TEST(StaticMeshCollision, UnsoundDataIsRefusedOnce)
{
    // Each case spoils one link in a mesh that was sound. The first three point past the end of an
    // array; a cube has 12 triangles, so 40 is no triangle. The last two keep to existing nodes
    // but break the tree: one leads back to the root, the other reaches a node by a second way.
    struct FCase
    {
        const char* What;
        void (*Break)(UStaticMesh*);
    } Cases[] = {
        {"vertex index", [](UStaticMesh* M) { M->CollisionTriangles(3).VertexIndices[1] = 900; }},
        {"triangle index", [](UStaticMesh* M) { M->CollisionNodes(2).TriangleIndex = 40; }},
        {"child index", [](UStaticMesh* M) { M->CollisionNodes(1).ChildIndices[1] = 200; }},
        {"loop", [](UStaticMesh* M) { M->CollisionNodes(5).ChildIndices[0] = 0; }},
        {"shared node", [](UStaticMesh* M) { M->CollisionNodes(3).CoplanarIndex = 4; }},
    };
    for (const FCase& Case : Cases)
    {
        FMeshScene F;
        F.Cube(1);
        Case.Break(F.Mesh);
        AActor* Owner = F.Owner();
        FMeshLog Log;
        FOutputDevice* const Saved = GLog;
        GLog = &Log;
        // Two rounds of two queries make four refusals but a single message: the result of the
        // data check is remembered for the mesh.
        for (INT i = 0; i < 2; i++)
        {
            FCheckResult Hit = Fresh();
            EXPECT_EQ(F.Mesh->LineCheck(Hit, Owner, FVector(100, 10, 20), FVector(-100, 10, 20), Still, 0, 0), 1)
                << Case.What;
            EXPECT_EQ(F.Mesh->PointCheck(Hit, Owner, FVector(55, 0, 0), FVector(10, 10, 10), 0), 1) << Case.What;
        }
        GLog = Saved;
        ASSERT_EQ(Log.Lines.size(), 1u) << Case.What;
        EXPECT_NE(Log.Lines[0].find(F.Mesh->GetName()), std::string::npos);
    }
}

TEST(StaticMeshCollision, ALongChainWalksWithoutRecursion)
{
    FMeshScene F;
    // 65,535 coplanar triangles chained through their back children: a line
    // from behind their plane straddles every node and walks each back child
    // first, one nested walk per node.
    FMeshCollisionBuilder B;
    B.AddGrid(FVector(0, 0, 0), 1000, 65535);
    B.Build(F.Mesh, 1);
    // Guards the test itself: with fewer nodes the chain would be shorter than intended and the
    // walk would prove less. The triangle numbers, 0 to 65,534, still fit a _WORD.
    ASSERT_EQ(F.Mesh->CollisionNodes.Num(), 65535);
    AActor* Owner = F.Owner();
    FCheckResult Hit = Fresh();
    // The line runs upward from z = -10, which is behind the plane, yet the normal reported is
    // that of the triangle.
    ASSERT_EQ(F.Mesh->LineCheck(Hit, Owner, FVector(1.3f, 2.7f, 10), FVector(1.3f, 2.7f, -10), Still, 0, 0), 0);
    EXPECT_VEC_NEAR_MESH(Hit.Normal, FVector(0, 0, 1));
}

namespace
{
// The reference: every triangle clipped in turn.
struct FMeshLoop
{
    // Owns the memory that Data points into. It must not be resized after the constructor, or Data
    // would be left pointing at freed memory.
    std::vector<BYTE> Block;
    FCachedCollisionData* Data;
    UStaticMesh* Mesh;

    FMeshLoop(AActor* Owner, UStaticMesh* InMesh) : Mesh(InMesh)
    {
        // Room for the header, 48 bytes a triangle and 32 a vertex, with 16 more to allow for the
        // alignment below.
        Block.resize(FCachedCollisionData::HeaderBytes + 48 * Mesh->CollisionTriangles.Num() +
                     32 * Mesh->VertexStream.Vertices.Num() + 16);
        // Rounds the address up to a multiple of 16: 0x1009 plus 15 is 0x1018, and with the low
        // four bits cleared 0x1010. An address already aligned stays as it is.
        BYTE* Aligned = (BYTE*)(((uintptr_t)Block.data() + 15) & ~(uintptr_t)15);
        Data = new (Aligned) FCachedCollisionData(Owner, Mesh);
    }
    // Uses the same triangle clip as the real check but no tree, so a difference between the two
    // points to the walk over the nodes. The first overlap settles the answer.
    UBOOL Overlaps(FVector Location, FVector Extent)
    {
        for (INT i = 0; i < Mesh->CollisionTriangles.Num(); i++)
        {
            FClippedBox Clip(Location, Extent, 100000.0f, FVector(0, 0, 0));
            if (ClipWithTriangle(Data, &Mesh->CollisionTriangles(i), (_WORD)i, Clip))
                return 1;
        }
        return 0;
    }
    // The earliest entry of the sweep, 1 for none.
    FLOAT Sweep(FVector Start, FVector End, FVector Extent)
    {
        FLOAT Best = 1.0f;
        for (INT i = 0; i < Mesh->CollisionTriangles.Num(); i++)
        {
            // Best is handed to each new clip as its limit, so a later triangle replaces it by
            // entering earlier.
            FClippedLine Clip(Start, End, Extent, Best);
            if (ClipWithTriangle(Data, &Mesh->CollisionTriangles(i), (_WORD)i, Clip) && Clip.bEntered)
                Best = Clip.T0;
        }
        return Best;
    }
    // Whether the line's ends or its point at Time lie within 0.002 of a
    // plane of the tree without crossing it by more.
    UBOOL NearANodePlane(AActor* Owner, FVector Start, FVector End, FLOAT Time)
    {
        const FMatrix M = Owner->WorldToLocal();
        const FVector S = M.TransformFVector(Start), E = M.TransformFVector(End);
        // A time above 1 means that no crossing was found. There is then no point to test, and the
        // start is used in its place.
        const FVector P = S + (E - S) * (Time <= 1.0f ? Time : 0.0f);
        for (const FStaticMeshCollisionNode& Node : Mesh->CollisionNodes)
        {
            const FPlane& Plane = Mesh->CollisionTriangles(Node.TriangleIndex).Plane;
            for (const FVector& Q : {S, E, P})
                if (fabsf(Plane.PlaneDot(Q)) < 0.002f)
                    return 1;
        }
        return 0;
    }
    // The earliest crossing of a triangle in mesh space (the 0.001 band kept).
    FLOAT Line(AActor* Owner, FVector Start, FVector End)
    {
        const FMatrix M = Owner->WorldToLocal();
        const FVector S = M.TransformFVector(Start), E = M.TransformFVector(End);
        // 2 stands for no crossing. Real crossings lie between 0 and 1, so callers test for a
        // value up to 1.
        FLOAT Best = 2.0f;
        for (const FStaticMeshCollisionTriangle& T : Mesh->CollisionTriangles)
        {
            const FLOAT D0 = T.Plane.PlaneDot(S), D1 = T.Plane.PlaneDot(E);
            // Skips lines that stay on one side. An end within 0.001 of the plane counts as being
            // on the other end's side, so a line that barely reaches a triangle does not cross it.
            if ((D0 > -0.001f && D1 > -0.001f) || (D0 < 0.001f && D1 < 0.001f))
                continue;
            // The distances to the plane change evenly along the line: from 5 in front to 15
            // behind, the crossing is at 5 / 20 = 0.25.
            const FLOAT Time = -D0 / (D1 - D0);
            const FVector P = S + (E - S) * Time;
            // The inner side of an edge plane is negative. A point exactly on an edge gives 0 and
            // is not inside.
            if (T.EdgePlanes[0].PlaneDot(P) < 0 && T.EdgePlanes[1].PlaneDot(P) < 0 && T.EdgePlanes[2].PlaneDot(P) < 0)
                Best = std::min(Best, Time);
        }
        return Best;
    }
};

// The step back is a tenth of the line, but at least 0.1 and at most 4 units. A length of 20 gives
// 0.1 of the line, 200 gives 0.02 and 0.5 gives 0.2. The result is held between 0 and 1. Callers
// compare it without tolerance, so even a rearrangement that is equal on paper can make the tests
// fail.
FLOAT PulledBack(FLOAT Time, FVector Start, FVector End)
{
    const FLOAT Len = (End - Start).Size();
    const FLOAT Back = 0.1f < 0.1f / Len ? 0.1f / Len : 0.1f < 4.0f / Len ? 0.1f : 4.0f / Len;
    Time -= Back;
    return Time < 0.0f ? 0.0f : Time < 1.0f ? Time : 1.0f;
}
} // namespace

TEST(StaticMeshCollision, RandomMeshesAgreeWithLoopsOverEveryTriangle)
{
    // A fixed seed repeats the same meshes and queries on each run, so the round and query numbers
    // in a failure message lead back to the same case.
    std::mt19937 Random(53);
    std::uniform_real_distribution<FLOAT> Coord(-80, 80), Unit(0, 1);
    INT Points = 0, Lines = 0, Sweeps = 0;
    for (INT MeshRound = 0; MeshRound < 12; MeshRound++)
    {
        FMeshScene F;
        FMeshCollisionBuilder B;
        // Rounds 0, 3, 6 and 9 build a chained sphere. The others scatter 24 loose triangles, and
        // the odd ones among them add a cube, so that open and closed shapes both occur.
        const UBOOL bChain = MeshRound % 3 == 0;
        if (bChain)
            B.AddSphere(FVector(Coord(Random), 0, 0), 30 + 30 * Unit(Random), 4 + MeshRound % 4, 6 + MeshRound % 5);
        else
        {
            for (INT i = 0; i < 24; i++)
            {
                const FVector A(Coord(Random), Coord(Random), Coord(Random));
                B.AddTriangle(A, A + FVector(Coord(Random), Coord(Random), Coord(Random)) * 0.5f,
                              A + FVector(Coord(Random), Coord(Random), Coord(Random)) * 0.5f);
            }
            if (MeshRound % 2)
                B.AddCube(FVector(0, 0, 0), 40);
        }
        B.Build(F.Mesh, bChain);
        const FRotator Turn((INT)(Random() % 65536), (INT)(Random() % 65536), (INT)(Random() % 65536));
        // Rounds 1, 5 and 9 are mirrored in X. The sizes run from 0.5 to 1.5 and differ by axis,
        // so normals cannot be carried over by rotation alone.
        const FVector Scale((MeshRound % 4 == 1 ? -1.0f : 1.0f) * (0.5f + Unit(Random)), 0.5f + Unit(Random),
                            0.5f + Unit(Random));
        AActor* Owner = F.Owner(FVector(Coord(Random), Coord(Random), Coord(Random)), Turn, Scale, MeshRound % 2);
        // Built after the owner is placed. The owner does not move during the round, so one block
        // serves all 150 queries.
        FMeshLoop Loop(Owner, F.Mesh);
        for (INT Query = 0; Query < 150; Query++)
        {
            // Both ends lie within 120 units of the owner on each axis, near enough for many
            // queries to hit.
            const FVector Start = Owner->Location + FVector(Coord(Random), Coord(Random), Coord(Random)) * 1.5f;
            const FVector End = Owner->Location + FVector(Coord(Random), Coord(Random), Coord(Random)) * 1.5f;
            const FVector Extent(3 + 20 * Unit(Random), 3 + 20 * Unit(Random), 3 + 20 * Unit(Random));

            FCheckResult Rest = Fresh();
            EXPECT_EQ(F.Mesh->PointCheck(Rest, Owner, Start, Extent, 0) == 0, Loop.Overlaps(Start, Extent) != 0)
                << MeshRound << " " << Query;
            Points++;

            FCheckResult Line = Fresh();
            // Worked out before the check below, because it decides whether this query can be
            // compared at all.
            const FLOAT Want = Loop.Line(Owner, Start, End);
            const UBOOL bLine = F.Mesh->LineCheck(Line, Owner, End, Start, Still, 0, 0) == 0;
            // The walk does not class a line as crossing a node's plane when
            // an end lies within 0.001 of it: a triangle hit that close to
            // another node's plane may be passed over.
            if (!Loop.NearANodePlane(Owner, Start, End, Want))
            {
                EXPECT_EQ(bLine, Want <= 1.0f) << MeshRound << " " << Query;
                if (bLine && Want <= 1.0f)
                {
                    // Exact equality is meant: the reference does the same arithmetic in mesh
                    // space, so a tolerance would hide a different triangle being chosen.
                    EXPECT_EQ(Line.Time, PulledBack(Want, Start, End)) << MeshRound << " " << Query;
                }
            }
            Lines += bLine;

            FCheckResult Swept = Fresh();
            const FLOAT Entry = Loop.Sweep(Start, End, Extent);
            const UBOOL bSwept = F.Mesh->LineCheck(Swept, Owner, End, Start, Extent, 0, 0) == 0;
            // The loop's earliest entry, to the bit.
            const FLOAT Got = bSwept ? Swept.Time : 1.0f;
            // Misses become 1 on both sides, so hits and misses go through one comparison. A box
            // that starts in a triangle may have entered before 0, which PulledBack turns into 0.
            EXPECT_EQ(Got, Entry < 1.0f ? PulledBack(Entry, Start, End) : 1.0f) << MeshRound << " " << Query;
            Sweeps += bSwept;
        }
    }
    // The queries hit often enough to mean something.
    EXPECT_GT(Points, 0);
    // Without these lower bounds the loops could agree on nothing but misses and still pass.
    EXPECT_GT(Lines, 100);
    EXPECT_GT(Sweeps, 100);
}

// A triangle of no area has no plane to split by: the builder leaves it out
// (as the first splitter it would have put the whole mesh into its coplanar
// chain, which the walks then skip).
TEST(StaticMeshCollision, BuilderLeavesOutTrianglesOfNoArea)
{
    FMeshScene F;
    FMeshCollisionBuilder B;
    // Three corners on one line, and below two corners in the same place: both ways for a triangle
    // to have no area. They are added before the cube, so either would come first if it were kept.
    B.AddTriangle(FVector(0, 0, 0), FVector(10, 0, 0), FVector(20, 0, 0));
    B.AddTriangle(FVector(0, 0, 0), FVector(0, 0, 0), FVector(0, 5, 0));
    B.AddCube(FVector(0, 0, 0), 50);
    B.Build(F.Mesh);
    // Six faces of two triangles each: the cube alone is left.
    EXPECT_EQ(F.Mesh->CollisionTriangles.Num(), 12);
    AActor* Owner = F.Owner();
    FCheckResult Hit = Fresh();
    ASSERT_EQ(F.Mesh->LineCheck(Hit, Owner, FVector(100, 0, 0), FVector(-100, 0, 0), FVector(10, 10, 10), 0, 0), 0);
    // The same sweep and time as against the plain cube, which shows that the tree was split
    // properly and its triangles are reached.
    EXPECT_NEAR(Hit.Time, 0.18f, 0.0001f);
}
