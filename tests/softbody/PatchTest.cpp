// Cloth patches and strip doors: building from the actor's sizes and pins,
// the strip mesh and its normals, drawing through the device, quad hits and
// their replication, the trace filter, and bodies whose actor's sizes no
// longer match them.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/FOutputDevice.h"
#include "game/pawns/XnKvWeapons.h"
#include "materials/XnTexture.h"
#include "mesh/XnStaticMesh.h"
#include "platform/FMemFileManagerPSX2.h"
#include "render/lighting/FDynamicLight.h"
#include "render/scene/FDynamicActor.h"
#include "tests/fixtures/DeviceChain.h"
#include "tests/fixtures/RecordingRenderInterface.h"
#include "tests/fixtures/SkeletalDrawRecorder.h"
#include "tests/softbody/SoftBodyFixture.h"
#include "world/XnActCol.h"

namespace
{
// Takes over the global log for its lifetime and collects the lines. Since it puts back the device
// it found, such logs must end in the reverse order of their start, as nested scopes do.
struct FPatchLog : FOutputDevice
{
    std::vector<std::string> Lines;
    FOutputDevice* Saved;
    FPatchLog() : Saved(GLog) { GLog = this; }
    ~FPatchLog() override { GLog = Saved; }
    void Serialize(const char* Text, EName) override { Lines.push_back(Text); }
};

void ExpectNear(const FVector& A, const FVector& B, const std::string& What, FLOAT Tolerance = 1e-4f)
{
    EXPECT_NEAR(A.X, B.X, Tolerance) << What;
    EXPECT_NEAR(A.Y, B.Y, Tolerance) << What;
    EXPECT_NEAR(A.Z, B.Z, Tolerance) << What;
}

// A patch (or door) actor of C x R at Location with Spacing both ways,
// pinned by Pin, built.
template <class T = AKvSBPatchActor>
T* BuiltPatch(FSoftBodyFixture& F, INT C, INT R, FLOAT Spacing = 10.0f, FVector Location = FVector(0, 0, 0),
              void (*Pin)(T*) = nullptr)
{
    // Sizes, spacing and pins are set before Build, which makes the body from them. The U and V
    // scales differ, so a mix-up of the two would show. The actor is returned even when Build made
    // no body.
    T* Actor = F.Spawn<T>(Location);
    Actor->NumColumns = C;
    Actor->NumRows = R;
    Actor->ColumnSpacing = Actor->RowSpacing = Spacing;
    Actor->TexUScale = 2.0f;
    Actor->TexVScale = 3.0f;
    if (Pin)
        Pin(Actor);
    Actor->Build();
    return Actor;
}

// The cast is unchecked and gives null when the actor has no body. Strip doors go through it too,
// since their body is a kind of patch.
UKvSBPatch* BodyOf(AKvSBPatchActor* Actor)
{
    return (UKvSBPatch*)Actor->SoftBody;
}

// Both the order of the rods and the order of their ends are kept, so the tests can check either.
std::vector<std::pair<INT, INT>> RodsOf(const UKvSoftBody* Body)
{
    std::vector<std::pair<INT, INT>> Out;
    for (const FSBLengthConstraint& Rod : Body->Rods)
        Out.push_back({Rod.A, Rod.B});
    return Out;
}

// Indices come out in ascending order, which the expected lists rely on.
std::vector<INT> FixedOf(const UKvSoftBody* Body)
{
    std::vector<INT> Out;
    for (INT v = 0; v < Body->Vertices.Num(); v++)
        if (Body->Vertices(v).IsFixed())
            Out.push_back(v);
    return Out;
}

std::vector<INT> IndicesOf(const UStaticMesh* Mesh)
{
    return std::vector<INT>(Mesh->IndexBuffer.Indices.begin(), Mesh->IndexBuffer.Indices.end());
}

std::vector<INT> SectionFields(const FStaticMeshSection& S)
{
    return {S.FirstIndex, S.MinVertexIndex, S.MaxVertexIndex, S.NumTriangles, S.NumPrimitives};
}

// A body's first mesh update as its first step makes it.
UStaticMesh* Meshed(UKvSBPatch* Body)
{
    // Setting the clock to the last render time makes the body look as if it had been drawn just
    // now when Update runs. Tests also call this again for later updates.
    Body->Actor->Level->TimeSeconds = Body->LastRenderTime;
    Body->Update();
    return Body->PseudoMesh;
}

// A recording interface that also notes, between its own calls, each
// packet the installed device's frame chain calls.
struct FClothDrawRecorder : FRecordingRenderInterface
{
    // Counts the chain entries already looked at, so that each packet is noted once. When the
    // chain is emptied this must go back to 0, or new entries would be passed over.
    size_t Seen = 0;
    // Runs before each recorded call, which places device packets in their true order among the
    // calls. Packets added after the last call are noted only if a test calls this itself.
    void BeforeRecord() override
    {
        if (!PSX2RenderInterface)
            return;
        const std::vector<FChainEntry> Chain = ReadDeviceChain();
        for (; Seen < Chain.size(); Seen++)
            if (Chain[Seen].bCall)
                Calls.push_back("DeviceCall");
    }
};

INT IndexOf(const std::vector<std::string>& Calls, const std::string& Prefix)
{
    // Matches the start of the text, since recorded calls carry their arguments after the name.
    for (size_t i = 0; i < Calls.size(); i++)
        if (Calls[i].rfind(Prefix, 0) == 0)
            return (INT)i;
    return -1;
}
} // namespace

/*-----------------------------------------------------------------------------
        Building.
-----------------------------------------------------------------------------*/

TEST(ClothPatch, BuildLaysTheGridDownMinusZ)
{
    FSoftBodyFixture F;
    UKvSBPatch* Body = BodyOf(BuiltPatch(F, 3, 2));
    ASSERT_NE(Body, nullptr);
    EXPECT_TRUE(Body->IsA(UKvSBPatch::StaticClass()));
    EXPECT_EQ(Body->Iterations, 3);
    EXPECT_EQ(Body->RodIterations, 2);
    // -1 marks an unused entry; four of them mean that no hit is remembered.
    for (INT k = 0; k < 4; k++)
        EXPECT_EQ(Body->HitVertices[k], -1);
    // Three by two quads need 4 * 3 = 12 vertices. Vertex (i, j) has index i + 4 * j, with row 0
    // at the top.
    ASSERT_EQ(Body->Vertices.Num(), 12);
    for (INT j = 0; j <= 2; j++)
        for (INT i = 0; i <= 3; i++)
        {
            const FSBVertex& V = Body->Vertices(i + 4 * j);
            EXPECT_EQ(V.Position, FVector(10.0f * i, 0, -10.0f * j)) << i << "," << j;
            EXPECT_EQ(V.U, i / 3.0f);
            EXPECT_EQ(V.V, j / 2.0f);
        }
    EXPECT_TRUE(FixedOf(Body).empty());
    // Row by row: the rod to the right, then the one below.
    EXPECT_EQ(RodsOf(Body).size(), 17u);
    EXPECT_EQ(RodsOf(Body)[0], std::make_pair(0, 1));
    EXPECT_EQ(RodsOf(Body)[1], std::make_pair(0, 4));
    EXPECT_EQ(Body->Rods(1).Length, 10.0f);

    // A loaded patch remembers no hit.
    UKvSBPatch* Loaded = ConstructObject<UKvSBPatch>(UKvSBPatch::StaticClass(), F.Level->GetOuter());
    EXPECT_EQ(Loaded->HitVertices[3], -1);
}

TEST(ClothPatch, PinsFixTheirVerticesAndRodsBetweenFixedOnesAreLeftOut)
{
    struct Case
    {
        const char* What;
        INT C;
        void (*Pin)(AKvSBPatchActor*);
        std::vector<INT> Fixed;
        // A row of four pinned vertices drops the three rods between them, 17 - 3 = 14, and a
        // column of three drops two. With C = 1 there are 3 + 4 = 7 rods and the top one goes,
        // leaving 6. With C = 2 the top corners are not neighbours, so all 12 stay.
        size_t Rods;
    };
    // 3 x 2 has 9 horizontal and 8 vertical rods.
    for (const Case& C : {
             Case{"top left", 3, [](AKvSBPatchActor* A) { A->bPinTopLeft = 1; }, {0}, 17},
             Case{"top right", 3, [](AKvSBPatchActor* A) { A->bPinTopRight = 1; }, {3}, 17},
             Case{"bottom left", 3, [](AKvSBPatchActor* A) { A->bPinBottomLeft = 1; }, {8}, 17},
             Case{"bottom right", 3, [](AKvSBPatchActor* A) { A->bPinBottomRight = 1; }, {11}, 17},
             Case{"top row", 3, [](AKvSBPatchActor* A) { A->bPinTopRow = 1; }, {0, 1, 2, 3}, 14},
             Case{"bottom row", 3, [](AKvSBPatchActor* A) { A->bPinBottomRow = 1; }, {8, 9, 10, 11}, 14},
             Case{"left column", 3, [](AKvSBPatchActor* A) { A->bPinLeftColumn = 1; }, {0, 4, 8}, 15},
             Case{"right column", 3, [](AKvSBPatchActor* A) { A->bPinRightColumn = 1; }, {3, 7, 11}, 15},
             // Two top corners: one rod joins them only when C = 1.
             Case{"corners, C = 1", 1, [](AKvSBPatchActor* A) { A->bPinTopLeft = A->bPinTopRight = 1; }, {0, 1}, 6},
             Case{"corners, C = 2", 2, [](AKvSBPatchActor* A) { A->bPinTopLeft = A->bPinTopRight = 1; }, {0, 2}, 12},
         })
    {
        FSoftBodyFixture F;
        UKvSBPatch* Body = BodyOf(BuiltPatch<AKvSBPatchActor>(F, C.C, 2, 10.0f, FVector(0, 0, 0), C.Pin));
        EXPECT_EQ(FixedOf(Body), C.Fixed) << C.What;
        EXPECT_EQ(RodsOf(Body).size(), C.Rods) << C.What;
        // Neither end of a rod between two fixed vertices could move, so such a rod would have
        // nothing to correct.
        for (const FSBLengthConstraint& Rod : Body->Rods)
            EXPECT_FALSE(Body->Vertices(Rod.A).IsFixed() && Body->Vertices(Rod.B).IsFixed()) << C.What;
    }
    // The top row alone: all eight vertical rods, none along row 0.
    FSoftBodyFixture F;
    UKvSBPatch* Body = BodyOf(
        BuiltPatch<AKvSBPatchActor>(F, 3, 2, 10.0f, FVector(0, 0, 0), [](AKvSBPatchActor* A) { A->bPinTopRow = 1; }));
    INT Vertical = 0;
    for (const FSBLengthConstraint& Rod : Body->Rods)
    {
        // A rod to the row below joins vertices 4 apart, the number of vertices in a row.
        Vertical += Rod.B == Rod.A + 4;
        EXPECT_FALSE(Rod.A < 4 && Rod.B < 4);
    }
    EXPECT_EQ(Vertical, 8);
}

TEST(ClothPatch, SizesThatCannotMakeABodyMakeNone)
{
    // A 256 x 255 patch needs 257 * 256 = 65,792 vertices. A door of 16,385 strips with one
    // segment needs four per strip, 65,540. The two largest sizes would overflow a 32-bit product,
    // so they test that the limit holds there too.
    struct Case
    {
        bool bDoor;
        INT C, R;
        FLOAT Width;
    };
    // A patch: at least one quad each way, at most 65,536 vertices; a door:
    // at least one strip of one segment, a width, at most 65,536 vertices.
    for (const Case& C : {Case{false, 0, 4, 10}, Case{false, 4, 0, 10}, Case{false, -2, 3, 10},
                          Case{false, 256, 255, 10}, Case{false, 0x7FFFFFFF, 0x7FFFFFFF, 10}, Case{true, 0, 2, 10},
                          Case{true, 2, 0, 10}, Case{true, 2, 2, 0}, Case{true, 16385, 1, 10}})
    {
        FSoftBodyFixture F;
        FPatchLog Log;
        AKvSBPatchActor* Actor =
            C.bDoor ? BuiltPatch<AKvSBStripDoorActor>(F, C.C, C.R, C.Width) : BuiltPatch(F, C.C, C.R, C.Width);
        EXPECT_EQ(Actor->SoftBody, nullptr) << C.C << " x " << C.R;
        // A refused size is reported once, by a line that names the actor. The count is asserted
        // first because the next check reads that line.
        ASSERT_EQ(Log.Lines.size(), 1u);
        EXPECT_NE(Log.Lines[0].find(Actor->GetName()), std::string::npos) << Log.Lines[0];
    }
}

/*-----------------------------------------------------------------------------
        The mesh.
-----------------------------------------------------------------------------*/

TEST(ClothPatch, TheMeshIsOneSerpentineStripBuiltOnce)
{
    FSoftBodyFixture F;
    AKvSBPatchActor* Actor = BuiltPatch(F, 3, 2);
    Actor->Texture = ConstructObject<UTexture>(UTexture::StaticClass(), F.Level->GetOuter(), FName("Canvas"));
    UKvSBPatch* Body = BodyOf(Actor);
    UStaticMesh* Mesh = Meshed(Body);
    ASSERT_NE(Mesh, nullptr);
    // Row 0 runs left to right and row 1 comes back right to left, so one strip covers both.
    // Vertex 7 appears twice at the turn, which makes two triangles without area: 16 indices give
    // 14 primitives, 12 of them real.
    EXPECT_EQ(IndicesOf(Mesh), std::vector<INT>({0, 4, 1, 5, 2, 6, 3, 7, 7, 11, 6, 10, 5, 9, 4, 8}));
    ASSERT_EQ(Mesh->Sections.Num(), 1);
    EXPECT_EQ(Mesh->Sections(0).IsStrip, 1);
    EXPECT_EQ(SectionFields(Mesh->Sections(0)), std::vector<INT>({0, 0, 15, 12, 14}));
    EXPECT_EQ(Mesh->RawTriangles.Num(), 12);
    ASSERT_EQ(Mesh->Materials.Num(), 1);
    EXPECT_EQ(Mesh->Materials(0).Material, Actor->Texture);
    EXPECT_EQ(Body->RenderVertices.Revision, 1);

    // Undisturbed: positions as built, normals +Y, UVs scaled.
    ASSERT_EQ(Mesh->VertexStream.Vertices.Num(), 12);
    ASSERT_EQ(Mesh->UVStreams.Num(), 1);
    ASSERT_EQ(Mesh->UVStreams(0).Vertices.Num(), 12);
    for (INT v = 0; v < 12; v++)
    {
        EXPECT_EQ(Mesh->VertexStream.Vertices(v).Position, Body->Vertices(v).Position) << v;
        // The flat patch faces +Y: at a corner, right (10, 0, 0) crossed with down (0, 0, -10)
        // gives (0, 100, 0).
        ExpectNear(Mesh->VertexStream.Vertices(v).Normal, FVector(0, 1, 0), "vertex " + std::to_string(v));
        EXPECT_EQ(Mesh->UVStreams(0).Vertices(v).U, Body->Vertices(v).U * 2.0f);
        EXPECT_EQ(Mesh->UVStreams(0).Vertices(v).V, Body->Vertices(v).V * 3.0f);
    }

    // A second update refills the streams only; the revision counts it.
    Mesh->IndexBuffer.Indices(0) = 99;
    Meshed(Body);
    EXPECT_EQ(Mesh->IndexBuffer.Indices(0), 99) << "the strip is built once";
    EXPECT_EQ(Mesh->Sections.Num(), 1);
    EXPECT_EQ(Body->RenderVertices.Revision, 2);
    EXPECT_EQ(Mesh->VertexStream.Vertices.Num(), 12);
}

TEST(ClothPatch, CornerNormalsTakeOneTermEdgesTwoAndInsideFour)
{
    FSoftBodyFixture F;
    // 1 x 1: four corners, a strip of four indices.
    UKvSBPatch* Square = BodyOf(BuiltPatch(F, 1, 1));
    // Lift the bottom right corner toward -Y: each corner sees its own two
    // neighbours only.
    Square->Vertices(3).Position = FVector(10, -10, -10);
    UStaticMesh* Mesh = Meshed(Square);
    EXPECT_EQ(IndicesOf(Mesh), std::vector<INT>({0, 2, 1, 3}));
    const FVector P0 = Square->Vertices(0).Position, P1 = Square->Vertices(1).Position;
    const FVector P2 = Square->Vertices(2).Position, P3 = Square->Vertices(3).Position;
    // The two edges of each corner are crossed in the order that gives +Y on a flat patch.
    // Swapping them would turn the normal round.
    const FVector Expected[4] = {((P1 - P0) ^ (P2 - P0)).SafeNormal(), ((P3 - P1) ^ (P0 - P1)).SafeNormal(),
                                 ((P0 - P2) ^ (P3 - P2)).SafeNormal(), ((P2 - P3) ^ (P1 - P3)).SafeNormal()};
    for (INT v = 0; v < 4; v++)
        ExpectNear(Mesh->VertexStream.Vertices(v).Normal, Expected[v], "corner " + std::to_string(v));

    // 2 x 2 with its middle pushed along +Y: the middle sums four terms
    // (up x right, right x down, down x left, left x up), an edge two.
    UKvSBPatch* Grid = BodyOf(BuiltPatch(F, 2, 2));
    Grid->Vertices(4).Position.Y = 10.0f;
    Mesh = Meshed(Grid);
    const FVector M = Grid->Vertices(4).Position;
    // Neighbours in the order up, right, down, left. Each is crossed with the next, and the
    // remainder in the loop below pairs left with up again.
    const FVector Around[4] = {Grid->Vertices(1).Position - M, Grid->Vertices(5).Position - M,
                               Grid->Vertices(7).Position - M, Grid->Vertices(3).Position - M};
    FVector Sum(0, 0, 0);
    for (INT n = 0; n < 4; n++)
        Sum += (Around[n] ^ Around[(n + 1) % 4]).SafeNormal();
    ExpectNear(Mesh->VertexStream.Vertices(4).Normal, Sum.SafeNormal(), "middle");
    // The four neighbours lie evenly around the raised vertex, so the sideways parts cancel and
    // the sum points along +Y.
    EXPECT_GT(Mesh->VertexStream.Vertices(4).Normal.Y, 0.9f);
    const FVector P = Grid->Vertices(1).Position, Left = Grid->Vertices(0).Position - P;
    const FVector Right = Grid->Vertices(2).Position - P, Down = Grid->Vertices(4).Position - P;
    ExpectNear(Mesh->VertexStream.Vertices(1).Normal,
               ((Right ^ Down).SafeNormal() + (Down ^ Left).SafeNormal()).SafeNormal(), "top edge");
}

/*-----------------------------------------------------------------------------
        Drawing.
-----------------------------------------------------------------------------*/

TEST(ClothPatch, DrawnThroughTheDeviceLitWithTheOwnersTexture)
{
    FSoftBodyFixture F;
    AKvSBPatchActor* Actor = BuiltPatch(F, 3, 2, 10.0f, FVector(0, 0, 100));
    UTexture* Texture = ConstructObject<UTexture>(UTexture::StaticClass(), F.Level->GetOuter(), FName("Canvas"));
    Actor->Texture = Texture;
    UKvSBPatch* Body = BodyOf(Actor);
    FDynamicActor Record(Actor);
    Record.AmbientColor = FColor(1, 2, 3, 4);
    FSkeletalDrawRecorder Device;
    // The tick count is global, so it is put back at the end for the tests that follow.
    const QWORD SavedTicks = GTicks;
    GTicks = 5;
    F.Info->TimeSeconds = 7.0f;

    // No mesh before the first step: stamped, nothing drawn.
    FClothDrawRecorder RI;
    Body->Render(&Record, nullptr, nullptr, &RI);
    EXPECT_EQ(Body->LastRenderTime, 7.0f);
    EXPECT_TRUE(RI.Calls.empty());

    // The first render stamped the body at 7, and the update takes that as its current time. It
    // makes the mesh that the next render draws.
    Meshed(Body);
    AActor* Lamp = F.Spawn();
    FDynamicLight Light0(Lamp), Light1(Lamp);
    Light0.Color = FPlane(1, 0, 0, 1);
    Light1.Color = FPlane(2, 0, 0, 1);
    // The list is linked back to front, because First needs the address of Second. Light0 is at
    // its head and so takes light slot 0.
    TList<FDynamicLight*> Second(&Light1), First(&Light0, &Second);
    Body->Render(&Record, nullptr, &First, &RI);
    // Notes any packet that came after the last recorded call. The checks at the end of the list
    // then prove that nothing is drawn once the lights are off.
    RI.BeforeRecord();
    EXPECT_EQ(Body->bPrecached, 1);
    ASSERT_NE(Body->PseudoMesh->Sections(0).PS2Data, nullptr);
    EXPECT_EQ(Body->PseudoMesh->IndexBuffer.Indices.Num(), 16) << "the precache keeps the strip";
    const std::vector<std::string>& C = RI.Calls;
    ASSERT_GE(C.size(), 8u);
    EXPECT_EQ(C[0].rfind("SetTransform(0,", 0), 0u);
    // The last row of the transform holds the actor's location, (0, 0, 100).
    EXPECT_NE(C[0].find(" 0 0 100 1)"), std::string::npos) << C[0];
    const std::vector<std::string> Expected = {
        "SetMaterial(Texture Canvas)", "EnableLighting(1, 1, 0, none, 0, 0 0 0 0)",
        "SetLight(0, 1 0 0 1)",        "SetLight(1, 2 0 0 1)",
        "SetAmbientLight(1, 2, 3, 4)", "DeviceCall"};
    for (size_t n = 0; n < Expected.size(); n++)
        EXPECT_EQ(C[1 + n], Expected[n]) << n;
    // Both light slots are cleared after the draw, so the lights do not carry over to what is
    // drawn next.
    EXPECT_EQ(C[C.size() - 2], "SetLight(0, none)");
    EXPECT_EQ(C.back(), "SetLight(1, none)");
    EXPECT_EQ(IndexOf(C, "SetDistanceFog"), -1);

    // Heat vision: a texture hidden there is neither converted nor drawn; an
    // unflagged one is.
    for (BYTE bHidden : {1, 0})
    {
        Texture->bHiddenInThermal = bHidden;
        // Clears the mark of the earlier render, so that its value afterwards tells whether this
        // render converted the mesh.
        Body->bPrecached = 0;
        RI.Calls.clear();
        // The recorded calls, the device chain and the count of entries seen are reset together,
        // so each pass sees only its own output.
        Device.Clear();
        RI.Seen = 0;
        RI.bHeatVision = 1;
        Body->Render(&Record, nullptr, nullptr, &RI);
        RI.BeforeRecord();
        EXPECT_EQ(Body->bPrecached, !bHidden) << (INT)bHidden;
        EXPECT_EQ(IndexOf(RI.Calls, "DeviceCall") >= 0, !bHidden) << (INT)bHidden;
        // A hidden texture stops the render before its first call, so not even a transform is set.
        EXPECT_EQ(RI.Calls.empty(), bHidden != 0) << (INT)bHidden;
    }
    GTicks = SavedTicks;
}

/*-----------------------------------------------------------------------------
        Hits.
-----------------------------------------------------------------------------*/

TEST(ClothPatchHits, LineCheckFindsTheFirstQuadInGridOrder)
{
    FSoftBodyFixture F;
    // Turned a quarter about Z: the owner's X is the world's Y, its Y the
    // world's -X.
    AKvSBPatchActor* Actor = BuiltPatch(F, 3, 2, 10.0f, FVector(100, 0, 50));
    // 16384 is a quarter of the 65536 units in a full turn. The vertices stay in the actor's own
    // space; the turn affects only the way to the world and back.
    Actor->Rotation = FRotator(0, 16384, 0);
    // The box the trace must enter first is 5 thick either side.
    Actor->CollisionRadius = 5.0f;
    Actor->Texture = ConstructObject<UTexture>(UTexture::StaticClass(), F.Level->GetOuter(), FName("Canvas"));
    UKvSBPatch* Body = BodyOf(Actor);
    // The trace meets the box before the quads, so the bounds must be brought up to date after
    // each change of place or shape and before a check.
    Body->UpdateBounds();
    auto Local = [&](FVector P) { return Actor->LocalToWorld().TransformFVector(P); };

    // Through quad (1, 1) at local (15, 0, -15), from local -Y toward +Y.
    FCheckResult Hit;
    // LineCheck takes the end of the trace before its start and answers 0 for a hit. This trace
    // therefore runs from Y = -20 to Y = 20 in local space.
    ASSERT_EQ(Body->LineCheck(Hit, nullptr, Local(FVector(15, 20, -15)), Local(FVector(15, -20, -15)), FVector(0, 0, 0),
                              0, 0),
              0);
    // Quad (1, 1) starts at vertex 1 + 4 = 5. Its right neighbour is 6, and the two below are 9
    // and 10.
    EXPECT_EQ(std::vector<INT>(Body->HitVertices, Body->HitVertices + 4), std::vector<INT>({5, 6, 9, 10}));
    EXPECT_EQ(Hit.Actor, Actor);
    EXPECT_EQ(Hit.Primitive, Body);
    EXPECT_EQ(Hit.Material, Actor->Texture);
    EXPECT_NEAR(Hit.Time, 0.5f, 1e-5f);
    ExpectNear(Hit.Location, Local(FVector(15, 0, -15)), "location");
    // The normal points back along the trace, to -Y, although the mesh normals of the flat cloth
    // point to +Y.
    ExpectNear(Hit.Normal, Actor->LocalToWorld().TransformNormal(FVector(0, -1, 0)), "against the trace");

    struct Case
    {
        const char* What;
        FVector Start, End;
        std::vector<INT> Quad; // empty: a miss
    };
    for (const Case& C : {
             // Quad (0, 0)'s shared diagonal runs from 4 to 1: its first half
             // (0, 4, 1) takes the trace.
             Case{"the diagonal", FVector(5, -20, -5), FVector(5, 20, -5), {0, 1, 4, 5}},
             Case{"ending short", FVector(15, -20, -15), FVector(15, -1, -15), {}},
             Case{"in the plane", FVector(-5, 0, -5), FVector(40, 0, -5), {}},
             Case{"beside the box", FVector(15, -20, 40), FVector(15, 20, 40), {}},
         })
    {
        // Without this reset, the vertices of the previous hit could pass for a result of this
        // case.
        for (INT& V : Body->HitVertices)
            V = -1;
        const UBOOL Missed = Body->LineCheck(Hit, nullptr, Local(C.End), Local(C.Start), FVector(0, 0, 0), 0, 0);
        EXPECT_EQ(Missed, C.Quad.empty()) << C.What;
        if (!C.Quad.empty())
        {
            EXPECT_EQ(std::vector<INT>(Body->HitVertices, Body->HitVertices + 4), C.Quad) << C.What;
        }
    }

    // Fold column 2 back over column 0, 10 behind it: a trace from -Y meets
    // quad (1, 0) first along its way, but quad (0, 0) comes first in grid
    // order.
    for (INT j : {0, 1, 2})
        Body->Vertices(2 + 4 * j).Position = FVector(0, -10, -10.0f * j);
    Body->UpdateBounds();
    ASSERT_EQ(
        Body->LineCheck(Hit, nullptr, Local(FVector(5, 20, -5)), Local(FVector(5, -20, -5)), FVector(0, 0, 0), 0, 0),
        0);
    EXPECT_EQ(Body->HitVertices[0], 0);
    // 0.5 is the time of quad (0, 0) and not of the nearer fold: the search ends at the first quad
    // hit in grid order.
    EXPECT_NEAR(Hit.Time, 0.5f, 1e-5f);
}

TEST(ClothPatchHits, BulletHitsPushTheQuadAndServersReplicateEvenNothing)
{
    for (BYTE NetMode : {0, 1})
    {
        FSoftBodyFixture F;
        F.Info->NetMode = NetMode;
        UKvSBPatch* Body = BodyOf(BuiltPatch(F, 3, 2));
        Body->SmoothDeltaTime = 0.5f;
        Body->UpdateBounds();
        FCheckResult Hit;
        // The check comes first because it leaves the quad in HitVertices, which BulletHit then
        // reads.
        ASSERT_EQ(Body->LineCheck(Hit, nullptr, FVector(15, 20, -15), FVector(15, -20, -15), FVector(0, 0, 0), 0, 0),
                  0);
        // Only the direction of the argument counts. Its length of 3 is replaced by 500, and
        // dividing by the step time of 0.5 gives the 1000 expected below.
        Body->BulletHit(FVector(0, 3, 0));
        // 500 long, over the smoothed step time.
        for (INT v = 0; v < 12; v++)
            EXPECT_EQ(Body->Vertices(v).Impulse,
                      (v == 5 || v == 6 || v == 9 || v == 10) ? FVector(0, 1000, 0) : FVector(0, 0, 0))
                << v;
        // BulletHit uses up the remembered quad, so one check can push the cloth only once.
        EXPECT_EQ(Body->HitVertices[2], -1);
        Body->BulletHit(FVector(0, 3, 0));
        EXPECT_EQ(Body->Vertices(5).Impulse, FVector(0, 1000, 0)) << "no new check: nothing pushed";
        // The server's event carries the impulse of 500, as it is before the division by the step
        // time. The second hit found no quad but is sent all the same, with a count of 0.
        if (NetMode == 1)
            EXPECT_EQ(GSoftBodyEvents, std::vector<std::string>({"ReplicateBulletHit (0 500 0) 4: 5 6 9 10",
                                                                 "ReplicateBulletHit (0 500 0) 0: 0 0 0 0"}));
        else
            EXPECT_TRUE(GSoftBodyEvents.empty());
    }
}

TEST(ClothPatchHits, ReplayedHitsPushTheirVerticesOnce)
{
    FSoftBodyFixture F;
    AKvSBPatchActor* Actor = BuiltPatch(F, 3, 2);
    UKvSBPatch* Body = BodyOf(Actor);
    Body->SmoothDeltaTime = 1.0f;
    // Entries of -1 are passed over, so only vertex 5 is pushed.
    Body->BulletHitReplicated(FVector(0, 7, 0), 5, -1, -1, -1);
    for (INT v = 0; v < 12; v++)
        EXPECT_EQ(Body->Vertices(v).Impulse.Y, v == 5 ? 7.0f : 0.0f) << v;

    struct Case
    {
        // A hit is recognised by a change of its number, not by a larger one. Going from 255 to 0
        // therefore still counts as new when the byte wraps round.
        BYTE Before, After;
        bool bReplays;
    };
    for (const Case& C : {Case{4, 4, false}, Case{4, 5, true}, Case{255, 0, true}})
    {
        // Cleared for each case, so a push left from the case before cannot be taken for a replay.
        for (FSBVertex& V : Body->Vertices)
            V.Impulse = FVector(0, 0, 0);
        Actor->BulletHitID = C.Before;
        // Keeps the old number before the new values arrive. PostNetReceive compares against it,
        // so the two calls must enclose the changes to the fields.
        Actor->PreNetReceive();
        EXPECT_EQ(GBulletHitID, C.Before);
        Actor->BulletHitID = C.After;
        const INT Sent[4] = {1, 2, 11, -1};
        for (INT k = 0; k < 4; k++)
            Actor->BulletHitVertices[k] = Sent[k];
        Actor->BulletHitImpulse = FVector(0, 7, 0);
        Actor->PostNetReceive();
        for (INT v = 0; v < 12; v++)
            EXPECT_EQ(Body->Vertices(v).Impulse.Y, C.bReplays && (v == 1 || v == 2 || v == 11) ? 7.0f : 0.0f)
                << (INT)C.After << " vertex " << v;
    }
    EXPECT_TRUE(GSoftBodyEvents.empty()) << "a replay is not replicated again";
}

TEST(ClothPatchHits, TraceFilter)
{
    FSoftBodyFixture F;
    AKvSBPatchActor* Patch = F.Spawn<AKvSBPatchActor>();
    AKvSBStripDoorActor* Door = F.Spawn<AKvSBStripDoorActor>();
    // Made from the bullet class without being spawned; the filter looks only at what kind of
    // actor the source is.
    AActor* Bullet = ConstructObject<AActor>(AKvAbstractBullet::StaticClass(), F.Level->GetOuter());
    AActor* Other = F.Spawn();
    struct Case
    {
        const char* What;
        bool bBody;
        DWORD Flags;
        AActor* Source;
        bool bProjTarget;
        bool bExpected;
    };
    // The same table runs for patch and door. Flags 0x2000 and 0x8000 pass even without a body,
    // while 0x400000 needs one. With flag 0x1 the source must be a bullet and the actor a
    // projectile target.
    for (AKvSBPatchActor* Actor : {(AKvSBPatchActor*)Patch, (AKvSBPatchActor*)Door})
        for (const Case& C : {
                 Case{"0x2000, no body", false, 0x2000, nullptr, false, true},
                 Case{"0x8000, no body", false, 0x8000, nullptr, false, true},
                 Case{"0x400000, no body", false, 0x400000, Bullet, true, false},
                 Case{"0x400000", true, 0x400000, nullptr, false, true},
                 Case{"a bullet, projectile target", true, 0x1, Bullet, true, true},
                 Case{"a bullet, not a target", true, 0x1, Bullet, false, false},
                 Case{"another source", true, 0x1, Other, true, false},
             })
        {
            // The fixture's body is lent here just to make the pointer non-null.
            Actor->SoftBody = C.bBody ? F.Body : nullptr;
            Actor->bProjTarget = C.bProjTarget;
            EXPECT_EQ(Actor->ShouldTrace(C.Source, C.Flags), C.bExpected) << Actor->GetName() << ": " << C.What;
        }
}

TEST(ClothPatchHits, AnActorWhoseSizesChangedKeepsTheMeshAndIsNotHit)
{
    FSoftBodyFixture F;
    AKvSBPatchActor* Actor = BuiltPatch(F, 3, 2);
    UKvSBPatch* Body = BodyOf(Actor);
    UStaticMesh* Mesh = Meshed(Body);
    Body->UpdateBounds();
    const FVector Before = Mesh->VertexStream.Vertices(11).Position;
    // The body was built for 3 columns and 12 vertices. Four columns would call for 15 vertices
    // and reach past its end, two would give rows of the wrong length, and zero leaves no quads.
    // All three must be refused.
    for (INT Columns : {4, 2, 0})
    {
        FPatchLog Log;
        Actor->NumColumns = Columns;
        // Moves a vertex so that a refill of the buffers would show: the stream must keep the old
        // position.
        Body->Vertices(11).Position = FVector(1, 2, 3);
        Body->UpdateBuffers();
        FCheckResult Hit;
        // 1 is the answer for a miss.
        EXPECT_EQ(Body->LineCheck(Hit, nullptr, FVector(15, 20, -15), FVector(15, -20, -15), FVector(0, 0, 0), 0, 0), 1)
            << Columns;
        EXPECT_EQ(Body->HitVertices[0], -1);
        EXPECT_EQ(Mesh->VertexStream.Vertices(11).Position, Before) << Columns;
        EXPECT_EQ(Body->RenderVertices.Revision, 1);
        // One line per body, on its first fault only.
        EXPECT_EQ(Log.Lines.size(), Columns == 4 ? 1u : 0u) << Columns;
    }
}

/*-----------------------------------------------------------------------------
        The strip door.
-----------------------------------------------------------------------------*/

TEST(StripDoor, TwoStripsOfOneSegment)
{
    FSoftBodyFixture F;
    AKvSBStripDoorActor* Door = BuiltPatch<AKvSBStripDoorActor>(F, 2, 1, 0.0f);
    EXPECT_EQ(Door->SoftBody, nullptr) << "no width";
    // This door is set up by hand, because BuiltPatch gives both spacings one value. Here the
    // strip width of 24 and the segment length of 16 must be told apart.
    Door = F.Spawn<AKvSBStripDoorActor>();
    Door->NumColumns = 2;
    Door->NumRows = 1;
    Door->ColumnSpacing = 24.0f;
    Door->RowSpacing = 16.0f;
    Door->TexUScale = 2.0f;
    Door->TexVScale = 1.0f;
    Door->Build();
    UKvSBPatch* Body = BodyOf(Door);
    ASSERT_TRUE(Body && Body->IsA(UKvSBStripDoor::StaticClass()));
    EXPECT_EQ(Body->Iterations, 3);
    // A strip has two sides of NumRows + 1 vertices, so two strips of one segment need 2 * 2 * 2 =
    // 8.
    ASSERT_EQ(Body->Vertices.Num(), 8);
    // Strip 0: left 0 (top), 1; right 2 (bottom), 3 (top). Strip 1 from 24.
    const FVector Positions[4] = {FVector(0, 0, 0), FVector(0, 0, -16), FVector(24, 0, -16), FVector(24, 0, 0)};
    for (INT s = 0; s < 2; s++)
        for (INT k = 0; k < 4; k++)
            EXPECT_EQ(Body->Vertices(4 * s + k).Position, Positions[k] + FVector(24.0f * s, 0, 0)) << s << " " << k;
    EXPECT_EQ(FixedOf(Body), std::vector<INT>({0, 3, 4, 7}));
    // For each strip the side rods come first, from the top down, then the one across the bottom.
    // The fixed top pair gets no rod, and none joins one strip to the next, so the strips can
    // swing apart.
    EXPECT_EQ(RodsOf(Body), (std::vector<std::pair<INT, INT>>{{0, 1}, {3, 2}, {1, 2}, {4, 5}, {7, 6}, {5, 6}}));
    EXPECT_EQ(Body->Rods(2).Length, 24.0f);
    EXPECT_EQ(Body->Rods(0).Length, 16.0f);
    // Each strip's sides share their U, a step of one strip's share apart;
    // the two strips draw their own.
    EXPECT_EQ(Body->Vertices(1).U, Body->Vertices(0).U);
    // Two strips share the texture width, so each takes 1 / 2 of it.
    EXPECT_NEAR(Body->Vertices(3).U - Body->Vertices(0).U, 0.5f, 1e-6f);
    EXPECT_NE(Body->Vertices(0).U, Body->Vertices(4).U);
    EXPECT_EQ(Body->Vertices(1).V, -1.0f);

    UStaticMesh* Mesh = Meshed(Body);
    // Strip 0 is walked downwards and strip 1 upwards. Repeating 2 and 5 links them by triangles
    // without area, so a single draw covers both.
    EXPECT_EQ(IndicesOf(Mesh), std::vector<INT>({0, 3, 1, 2, 2, 5, 5, 6, 4, 7}));
    EXPECT_EQ(Body->RenderIndices.Revision, 1);
    EXPECT_EQ(SectionFields(Mesh->Sections(0)), std::vector<INT>({0, 0, 9, 6, 8}));
    EXPECT_EQ(Mesh->RawTriangles.Num(), 6);
    // The top stays; texture U by strip, V by height.
    EXPECT_EQ(Body->Vertices(0).Position, FVector(0, 0, 0));
    EXPECT_EQ(Body->Vertices(7).Position, FVector(48, 0, 0));
    const TArray<FStaticMeshUV>& UV = Mesh->UVStreams(0).Vertices;
    // With a U scale of 2 over two strips, strip 0 runs from 0 to 1 and strip 1 from 1 to 2.
    EXPECT_EQ(UV(1).U, 0.0f);
    EXPECT_EQ(UV(2).U, 1.0f);
    EXPECT_EQ(UV(5).U, 1.0f);
    EXPECT_EQ(UV(6).U, 2.0f);
    EXPECT_EQ(UV(1).V, Body->Vertices(1).V);
    Meshed(Body);
    // A further update counts up the vertices but not the indices, as the order of the strip does
    // not change.
    EXPECT_EQ(Body->RenderIndices.Revision, 1);
    EXPECT_EQ(Body->RenderVertices.Revision, 2);
}

TEST(StripDoor, NormalsPerStripAndAStripSwungAlone)
{
    FSoftBodyFixture F;
    AKvSBStripDoorActor* Door = BuiltPatch<AKvSBStripDoorActor>(F, 2, 2, 10.0f);
    UKvSBPatch* Body = BodyOf(Door);
    // Strip 1's bottom pushed along +Y: strip 0's normals stay +Y.
    Body->Vertices(8).Position.Y = 10.0f;
    Body->Vertices(9).Position.Y = 10.0f;
    UStaticMesh* Mesh = Meshed(Body);
    for (INT v = 0; v < 6; v++)
        ExpectNear(Mesh->VertexStream.Vertices(v).Normal, FVector(0, 1, 0), "strip 0, vertex " + std::to_string(v));
    // Strip 1's middle left vertex (7): up x right and right x down.
    const FVector P = Body->Vertices(7).Position, Up = Body->Vertices(6).Position - P;
    const FVector Right = Body->Vertices(10).Position - P, Down = Body->Vertices(8).Position - P;
    ExpectNear(Mesh->VertexStream.Vertices(7).Normal,
               ((Up ^ Right).SafeNormal() + (Right ^ Down).SafeNormal()).SafeNormal(), "strip 1, vertex 7");
    // Its bottom right corner (9): one term, left x up.
    const FVector Q = Body->Vertices(9).Position;
    // The left neighbour of 9 is 8 and the one above it is 10, as the right side is numbered
    // upwards.
    ExpectNear(Mesh->VertexStream.Vertices(9).Normal,
               ((Body->Vertices(8).Position - Q) ^ (Body->Vertices(10).Position - Q)).SafeNormal(), "corner 9");
}

TEST(StripDoor, ABulletThroughAStripPushesItsQuadAsAPatchHit)
{
    FSoftBodyFixture F;
    // Mode 2 replicates hits just as mode 1 does in the patch test.
    F.Info->NetMode = 2;
    AKvSBStripDoorActor* Door = BuiltPatch<AKvSBStripDoorActor>(F, 2, 2, 10.0f);
    UKvSBPatch* Body = BodyOf(Door);
    Body->SmoothDeltaTime = 0.5f;
    Body->UpdateBounds();
    // Strip 1, segment 1: A = 6 + 1, A1 = 8, B = 6 + 4, B1 = 9.
    FCheckResult Hit;
    // Strip 1 spans X from 10 to 20, and a depth of 14 falls in its second segment, from 10 to 20
    // below the top.
    ASSERT_EQ(Body->LineCheck(Hit, nullptr, FVector(14, 20, -14), FVector(14, -20, -14), FVector(0, 0, 0), 0, 0), 0);
    // The order is A, A1, B1, B: down the left side, then up the right.
    EXPECT_EQ(std::vector<INT>(Body->HitVertices, Body->HitVertices + 4), std::vector<INT>({7, 8, 9, 10}));
    EXPECT_NEAR(Hit.Time, 0.5f, 1e-5f);
    Body->BulletHit(FVector(0, 1, 0));
    for (INT v = 0; v < 12; v++)
        EXPECT_EQ(Body->Vertices(v).Impulse.Y, v >= 7 && v <= 10 ? 1000.0f : 0.0f) << v;
    EXPECT_EQ(GSoftBodyEvents, std::vector<std::string>({"ReplicateBulletHit (0 500 0) 4: 7 8 9 10"}));

    // Through the second half of strip 0's top quad (A 0, A1 1, B 5, B1 4):
    // near its right side, below the diagonal from A1 to B.
    ASSERT_EQ(Body->LineCheck(Hit, nullptr, FVector(9, 20, -8), FVector(9, -20, -8), FVector(0, 0, 0), 0, 0), 0);
    EXPECT_EQ(std::vector<INT>(Body->HitVertices, Body->HitVertices + 4), std::vector<INT>({0, 1, 4, 5}));
    // A door whose strip count changed is not hit.
    Door->NumColumns = 3;
    EXPECT_EQ(Body->LineCheck(Hit, nullptr, FVector(9, 20, -8), FVector(9, -20, -8), FVector(0, 0, 0), 0, 0), 1);
}
