// The ocean: its surface grid and stream, time, what package archives and
// reference walks do with the primitive, editing, and drawing.
#include <gtest/gtest.h>

#include <vector>

#include "core/FBufferArchive.h"
#include "core/XnPackage.h"
#include "engine/XnViewport.h"
#include "materials/XnTexture.h"
#include "mesh/AEOceanInfo.h"
#include "ps2render/effects/XnPS2Ocean.h"
#include "render/scene/FSceneNode.h"
#include "tests/fixtures/DeviceChain.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/RecordingRenderInterface.h"
#include "tests/fixtures/SkeletalDrawRecorder.h"
#include "world/XnController.h"

namespace
{
UPackage* OceanPackage()
{
    // Made on the first call and shared by the tests of this program, so objects of earlier tests
    // may still be in it.
    static UPackage* Package = UObject::CreatePackage(nullptr, "OceanTests");
    return Package;
}

// The ocean is constructed directly in the package and belongs to no level. Its sizes are set
// afterwards, so a primitive has to be made later than this to get the right grid.
AEOceanInfo* NewOcean(FLOAT SizeX = 1000.0f, FLOAT SizeY = 600.0f)
{
    AEOceanInfo* Ocean = ConstructObject<AEOceanInfo>(AEOceanInfo::StaticClass(), OceanPackage());
    Ocean->SizeX = SizeX;
    Ocean->SizeY = SizeY;
    return Ocean;
}

// A reference walk (neither loading nor saving) that lists what it is shown.
struct FReferenceList : FArchive
{
    std::vector<UObject*> Seen;
    // Notes the pointer as it is at this moment and leaves it unchanged. Null references are
    // listed as well.
    FArchive& operator<<(UObject*& Object) override
    {
        Seen.push_back(Object);
        return *this;
    }
};

UBOOL Saw(const FReferenceList& Walk, const UObject* Object)
{
    for (UObject* Seen : Walk.Seen)
        if (Seen == Object)
            return 1;
    return 0;
}
} // namespace

// The surface is three by three vertices, numbered row by row along X. Vertex 5 is row 1, column
// 2: with sizes 1000 and 600 it lies at (500, 0) with U 1 and V 0.5. Both texture coordinate pairs
// hold the same values.
TEST(OceanSurface, GridCoversTheExtentCentredOnTheActor)
{
    UEOceanPrimitive* P = new (OceanPackage()) UEOceanPrimitive(NewOcean(1000.0f, 600.0f));
    EXPECT_EQ(P->Ocean->OceanPrimitive, nullptr) << "the actor keeps its own reference";
    const TArray<FOceanVertex>& V = P->VertexStream.Vertices;
    // ASSERT, because the rows below index up to vertex 8.
    ASSERT_EQ(V.Num(), 9);
    const struct
    {
        INT Index;
        FLOAT X, Y, UV0, UV1;
    } Rows[] = {
        {0, -500, -300, 0, 0}, {1, 0, -300, 0.5f, 0}, {3, -500, 0, 0, 0.5f},
        {4, 0, 0, 0.5f, 0.5f}, {5, 500, 0, 1, 0.5f},  {8, 500, 300, 1, 1},
    };
    for (const auto& R : Rows)
    {
        const FOceanVertex& Vertex = V(R.Index);
        EXPECT_EQ(Vertex.Position, FVector(R.X, R.Y, 0)) << R.Index;
        EXPECT_EQ(Vertex.U0, R.UV0) << R.Index;
        EXPECT_EQ(Vertex.U1, R.UV0) << R.Index;
        EXPECT_EQ(Vertex.V0, R.UV1) << R.Index;
        EXPECT_EQ(Vertex.V1, R.UV1) << R.Index;
    }
    // Two by two cells of two triangles each give 4 * 2 * 3 = 24 indices. The first cell has
    // corners 0, 1, 3 and 4 and becomes 0, 3, 1 and 1, 3, 4.
    const _WORD Expected[24] = {0, 3, 1, 1, 3, 4, 1, 4, 2, 2, 4, 5, 3, 6, 4, 4, 6, 7, 4, 7, 5, 5, 7, 8};
    ASSERT_EQ(P->IndexBuffer.Indices.Num(), 24);
    for (INT i = 0; i < 24; i++)
        EXPECT_EQ(P->IndexBuffer.Indices(i), Expected[i]) << i;
    // Filling the buffers raises the revision once; the empty form made by the class system stays
    // at 0.
    EXPECT_EQ(P->IndexBuffer.Revision, 1);
    EXPECT_EQ(P->VertexStream.Revision, 1);
    EXPECT_EQ(P->BoundingBox.IsValid, 0) << "the bounds stay zero";
    EXPECT_EQ(P->BoundingSphere.W, 0.0f);
}

TEST(OceanSurface, StreamReportsItsLayoutAndData)
{
    UEOceanPrimitive* P = new (OceanPackage()) UEOceanPrimitive(NewOcean(200.0f, 100.0f));
    FOceanVertexStream& S = P->VertexStream;
    // The position and two coordinate pairs reported below account for 12 + 8 + 8 = 28 bytes of
    // the stride, so the stride cannot be derived from the components.
    EXPECT_EQ(S.GetStride(), 32);
    EXPECT_EQ(S.GetSize(), 9 * 32);
    // The low byte tells a vertex stream from an index buffer. The bits above it have to tell one
    // stream from another.
    EXPECT_EQ(S.GetCacheId() & 0xFF, 0xE1u);
    EXPECT_EQ(P->IndexBuffer.GetCacheId() & 0xFF, 0xE2u);
    EXPECT_NE(S.GetCacheId(), (new (OceanPackage()) UEOceanPrimitive(NewOcean()))->VertexStream.GetCacheId())
        << "fresh per stream";
    FVertexComponent C[8];
    ASSERT_EQ(S.GetComponents(C), 3);
    const INT Types[3][2] = {{CT_Float3, FVF_Position}, {CT_Float2, FVF_TexCoord0}, {CT_Float2, FVF_TexCoord1}};
    for (INT i = 0; i < 3; i++)
    {
        EXPECT_EQ(C[i].Type, Types[i][0]) << i;
        EXPECT_EQ(C[i].Function, Types[i][1]) << i;
    }
    // GetStreamData fills the caller's memory, here all 288 bytes, while GetRawStreamData hands
    // out a pointer into the stream's own array, which is valid only as long as that array is not
    // resized.
    FOceanVertex Copy[9];
    S.GetStreamData(Copy);
    EXPECT_EQ(appMemcmp(Copy, S.Vertices.GetData(), sizeof(Copy)), 0);
    void* Raw = nullptr;
    S.GetRawStreamData(&Raw, 4);
    EXPECT_EQ(Raw, &S.Vertices(4));

    // The class system's empty form: no grid, no ocean.
    UEOceanPrimitive* Empty = ConstructObject<UEOceanPrimitive>(UEOceanPrimitive::StaticClass(), OceanPackage());
    // The class system constructs without an ocean, so nothing may be read through the pointer and
    // no grid can be sized.
    EXPECT_EQ(Empty->Ocean, nullptr);
    EXPECT_EQ(Empty->VertexStream.GetSize(), 0);
    EXPECT_EQ(Empty->VertexStream.Revision, 0);
    EXPECT_EQ(Empty->IndexBuffer.Indices.Num(), 0);
    EXPECT_EQ(Empty->IndexBuffer.Revision, 0);
}

TEST(OceanActor, TicksAddUpTime)
{
    FLevelFixture F;
    AEOceanInfo* Ocean = F.Spawn<AEOceanInfo>();
    ASSERT_NE(Ocean, nullptr);
    // Later checks use the difference, so the test does not depend on the time a spawned ocean
    // starts with.
    const FLOAT Start = Ocean->Time;
    EXPECT_TRUE(Ocean->Tick(0.25f, LEVELTICK_All));
    EXPECT_TRUE(Ocean->Tick(0.25f, LEVELTICK_All));
    EXPECT_EQ(Ocean->Time - Start, 0.5f);
    // The actor's own answer passes through; the time still runs.
    Ocean->bNeverTick = 1;
    // The flag does not stop the clock: this tick adds 1.0 to the 0.5 already gathered, and the
    // answer is still true.
    EXPECT_TRUE(Ocean->Tick(1.0f, LEVELTICK_TimeOnly));
    EXPECT_EQ(Ocean->Time - Start, 1.5f);
}

TEST(OceanActor, PackagesNeverHoldThePrimitiveAReferenceWalkMakesIt)
{
    AEOceanInfo* Ocean = NewOcean();
    // Set so that PostLoad has something to clear on the loaded copy.
    Ocean->bStatic = 1;
    FBufferArchive Writer;
    Ocean->Serialize(Writer);
    EXPECT_EQ(Ocean->OceanPrimitive, nullptr) << "saving makes none";

    // With a primitive the stored form is the same: it is not stored.
    Ocean->PostEditChange();
    ASSERT_NE(Ocean->OceanPrimitive, nullptr);
    FBufferArchive Again;
    Ocean->Serialize(Again);
    // The lengths are compared before the bytes, so appMemcmp stays inside both buffers. Equal
    // bytes show that the primitive leaves no trace in the record.
    ASSERT_EQ(Again.Bytes.Num(), Writer.Bytes.Num());
    EXPECT_EQ(appMemcmp(Again.Bytes.GetData(), Writer.Bytes.GetData(), Writer.Bytes.Num()), 0);

    AEOceanInfo* Back = ConstructObject<AEOceanInfo>(AEOceanInfo::StaticClass(), OceanPackage());
    FBufferReader Reader(Writer.Bytes);
    Back->Serialize(Reader);
    EXPECT_EQ(Back->OceanPrimitive, nullptr) << "loading makes none";
    // Serialize alone does not run this step, so the test calls it as a loader would.
    Back->PostLoad();
    EXPECT_EQ(Back->bStatic, 0u) << "a loaded ocean is never static";

    // A reference walk makes the primitive inside the ocean and reports it.
    Back->SizeX = 1000.0f;
    // The sizes must be in place before the walk, because the grid is built at the moment the
    // primitive is made. Vertex 8 then lies at half of each size, (500, 300).
    Back->SizeY = 600.0f;
    FReferenceList Walk;
    Back->Serialize(Walk);
    UEOceanPrimitive* Made = Back->OceanPrimitive;
    ASSERT_NE(Made, nullptr);
    EXPECT_EQ(Made->GetOuter(), Back);
    EXPECT_EQ(Made->Ocean, Back);
    EXPECT_EQ(Made->VertexStream.Vertices(8).Position, FVector(500, 300, 0));
    // The walk that makes the primitive must also list it; otherwise that walk would miss an
    // object the ocean already refers to.
    EXPECT_TRUE(Saw(Walk, Made));
    // The next walk reports the same one.
    FReferenceList Next;
    Back->Serialize(Next);
    EXPECT_EQ(Back->OceanPrimitive, Made);
    EXPECT_TRUE(Saw(Next, Made));
}

TEST(OceanActor, EditingReplacesThePrimitiveAndFreesTheOld)
{
    AEOceanInfo* Ocean = NewOcean(100.0f, 100.0f);
    Ocean->PostEditChange();
    UEOceanPrimitive* Old = Ocean->OceanPrimitive;
    ASSERT_NE(Old, nullptr);
    // The index is read while the old primitive is alive, since its pointer must not be followed
    // after the edit.
    const INT OldIndex = Old->GetIndex();
    Ocean->SizeX = 400.0f;
    Ocean->PostEditChange();
    ASSERT_NE(Ocean->OceanPrimitive, nullptr);
    // The old one left the object table (its slot is free or reused by the new one).
    const UObject* Slot = UObject::GObjObjects(OldIndex);
    EXPECT_TRUE(Slot == nullptr || Slot == Ocean->OceanPrimitive);
    EXPECT_EQ(Ocean->OceanPrimitive->GetOuter(), Ocean);
    // The grid follows the new size: 400 by 100 puts the first corner at (-200, -50). A kept
    // primitive would still have it at -50 in X.
    EXPECT_EQ(Ocean->OceanPrimitive->VertexStream.Vertices(0).Position, FVector(-200, -50, 0));
}

namespace
{
struct FOceanView
{
    // Viewport is declared before Node on purpose: members are initialised in this order, and Node
    // is built from it.
    UNullViewport* Viewport = NewBareObject<UNullViewport>("OceanViewport");
    APlayerController* Viewer = NewBareObject<APlayerController>("OceanViewer");
    FCameraSceneNode Node{Viewport, nullptr, FVector(0, 0, 0), FRotator(0, 0, 0), 90.0f};
    FRecordingRenderInterface RI;
    FSkeletalDrawRecorder Device;

    // Joins the viewer to the viewport, so that a render mode set on Viewer can reach the draw.
    FOceanView() { Viewport->Actor = Viewer; }
    // The calls one draw makes; the device's draws are in its chain.
    std::vector<std::string> Draw(AEOceanInfo* Ocean, FLevelSceneNode* SceneNode = nullptr)
    {
        RI.Calls.clear();
        // Both records are emptied before each draw, so what is read afterwards belongs to this
        // draw alone.
        Device.Clear();
        Ocean->Render(SceneNode ? SceneNode : &Node, &RI, nullptr, nullptr);
        // Returned by value, so a list a test keeps does not change with the next draw.
        return RI.Calls;
    }
    // The oceans the device drew since the last draw began.
    INT DeviceOceans() const
    {
        INT N = 0;
        // The interface calls and the device's chain are separate records: RI lists the setup, and
        // the ocean itself shows up only here.
        for (const FChainEntry& E : ReadDeviceChain())
            N += E.IsOceanEnv();
        return N;
    }
};
} // namespace

TEST(OceanRender, SetsUpTheInterfaceAndHandsTheOceanToTheDevice)
{
    FOceanView View;
    AEOceanInfo* Ocean = NewOcean();
    Ocean->OceanTexture = ConstructObject<UTexture>(UTexture::StaticClass(), OceanPackage());
    Ocean->Location = FVector(10, 20, 30);
    // This makes the primitive; with a texture alone the ocean would draw nothing.
    Ocean->PostEditChange();
    View.Viewer->RenderMode = 5;

    const std::vector<std::string> Calls = View.Draw(Ocean);
    ASSERT_EQ(Calls.size(), 5u);
    EXPECT_EQ(Calls[0], "UpdateOceanTexture");
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. The matrix values that follow are left open here.
    EXPECT_EQ(Calls[1].rfind("SetTransform(0,", 0), 0u);
    // The actor's location must end the matrix as its last row, followed by 1.
    EXPECT_NE(Calls[1].find(" 10 20 30 1)"), std::string::npos) << Calls[1];
    EXPECT_EQ(Calls[2], "SetCullMode(0)");
    EXPECT_EQ(Calls[3], "SetIndexBuffer(0)");
    EXPECT_EQ(Calls[4], "SetOceanMaterial");
    EXPECT_EQ(View.DeviceOceans(), 1);

    // Render modes that leave the texture alone; the rest of the draw stays.
    for (const INT Mode : {1, 13, 14, 15})
    {
        View.Viewer->RenderMode = Mode;
        const std::vector<std::string> Skipped = View.Draw(Ocean);
        // One call fewer than before: UpdateOceanTexture is gone and SetTransform moves to the
        // front. The device still gets its ocean.
        ASSERT_EQ(Skipped.size(), 4u) << Mode;
        EXPECT_EQ(Skipped[0].rfind("SetTransform", 0), 0u) << Mode;
        EXPECT_EQ(View.DeviceOceans(), 1) << Mode;
    }
    View.Viewer->RenderMode = 5;
    // A mirrored scene turns the cull mode.
    View.Node.Determinant = -1.0f;
    // The negative determinant marks the mirrored view. Index 2 is the cull call because the
    // render mode is back at 5 and the texture update comes first again.
    EXPECT_EQ(View.Draw(Ocean)[2], "SetCullMode(1)");
}

TEST(OceanRender, DrawsNothingWithoutTextureOrPrimitiveOrFromAChildNode)
{
    FOceanView View;
    AEOceanInfo* Ocean = NewOcean();
    UTexture* Texture = ConstructObject<UTexture>(UTexture::StaticClass(), OceanPackage());
    FCameraSceneNode Child{View.Viewport, nullptr, FVector(0, 0, 0), FRotator(0, 0, 0), 90.0f};
    // The child is set up with the same view as the main node, so its parent is the only reason
    // for it to draw nothing.
    Child.Parent = &View.Node;
    const struct
    {
        const char* Case;
        UBOOL bTexture, bPrimitive;
        FLevelSceneNode* Node;
    } Cases[] = {
        {"no texture", 0, 1, nullptr},
        {"no primitive (loaded, not yet walked)", 1, 0, nullptr},
        {"a child scene node", 1, 1, &Child},
    };
    for (const auto& C : Cases)
    {
        // The rows share one ocean and depend on what the row before left: the first makes the
        // primitive, the second deletes it, and the third makes it anew.
        Ocean->OceanTexture = C.bTexture ? Texture : nullptr;
        if (C.bPrimitive && !Ocean->OceanPrimitive)
            Ocean->PostEditChange();
        if (!C.bPrimitive)
        {
            delete Ocean->OceanPrimitive;
            // Cleared right after the delete, as both the draw and the next row's check read this
            // pointer.
            Ocean->OceanPrimitive = nullptr;
        }
        // Both records must be empty: no setup call may reach the interface, and no ocean the
        // device.
        EXPECT_TRUE(View.Draw(Ocean, C.Node).empty()) << C.Case;
        EXPECT_EQ(View.DeviceOceans(), 0) << C.Case;
    }
}
