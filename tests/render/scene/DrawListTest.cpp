/*
 * Builds small BSP models by hand and checks what the draw lists make of them. Nodes go into a
 * list one at a time with AddNode, which also sorts in the dynamic lights and projections that
 * touch them; Render or an index buffer then turns the list into device calls or indices. The
 * recording render interface logs those calls as text, and the tests compare that log and the
 * lists' counters. Light lists sit in GSceneMem and last until the fixture pops its mark, while
 * projections are reference counted and released by the model helper.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "SceneFixture.h"
#include "core/XnMem.h"
#include "materials/XnTexture.h"
#include "render/lighting/FDynamicLight.h"
#include "render/projectors/FProjectorRenderInfo.h"
#include "render/scene/FBspDrawList.h"
#include "tests/fixtures/BareLightActor.h"

namespace
{
// One section of Room nodes; node i has NodeVerts[i] vertices from vertex
// 10 * i (-1: no polygon), its plane facing +Z and a sphere of radius 10 at
// (100 * i, 0, 0).
struct FListModel
{
    UModel* Model = ConstructObject<UModel>(UModel::StaticClass());

    // Room is the section's NumNodes and is independent of how many nodes are listed, so a test
    // can offer a draw list more nodes than it has room for.
    FListModel(std::initializer_list<INT> NodeVerts, INT Room, DWORD SectionFlags = 0, DWORD SurfFlags = 0)
    {
        FBspSection* Section = new (Model->Sections) FBspSection;
        Section->NumNodes = Room;
        Section->PolyFlags = SectionFlags;
        Section->iLightMapTexture = 0;
        FBspSurf* Surf = new (Model->Surfs) FBspSurf;
        Surf->PolyFlags = SurfFlags;
        INT i = 0;
        for (INT Verts : NodeVerts)
        {
            FBspNode* Node = new (Model->Nodes) FBspNode;
            Node->Plane = FPlane(0, 0, 1, 0);
            Node->iSurf = 0;
            Node->iSection = 0;
            // Spacing the first vertices by ten makes an index reveal its node: vertex 2 of node 1
            // is 12. A node without a polygon gets INDEX_NONE but keeps a count of 3, so the
            // missing first vertex alone has to disqualify it.
            Node->iFirstVertex = Verts < 0 ? INDEX_NONE : 10 * i;
            Node->NumVertices = (BYTE)(Verts < 0 ? 3 : Verts);
            Node->ExclusiveSphereBound = FSphere(FVector(100.0f * i, 0, 0), 10.0f);
            i++;
        }
    }
    // Drops the reference held by each entry still attached. Taking entry 0 until none remain
    // copes with the array closing up after a removal. Entries a draw list has already removed are
    // not released again.
    ~FListModel()
    {
        for (INT n = 0; n < Model->Nodes.Num(); n++)
            while (Model->Nodes(n).Projectors.Num)
            {
                ReleaseProjectorRenderInfo(Model->Nodes(n).Projectors(0).RenderInfo);
                Model->Nodes(n).Projectors.Remove(0);
            }
    }
};

// Starts with one reference, meant for the single node entry that Attach will create. A test that
// shares the projection or inspects it after removal must raise the count itself.
FProjectorRenderInfo* NewProjection(UObject* Material, DWORD Flags, FLOAT Expires = 0.0f)
{
    FProjectorRenderInfo* Info =
        new (appMalloc(sizeof(FProjectorRenderInfo), "FProjectorRenderInfo")) FProjectorRenderInfo();
    Info->ReferenceCount = 1;
    Info->Material = (UMaterial*)Material;
    Info->Flags = Flags;
    Info->Expires = Expires;
    return Info;
}

// Takes over a reference without adding one, so the same projection on two nodes needs a count of
// 2. The clipped vertices are all zero because just their number matters to these tests.
void Attach(UModel* Model, INT iNode, FProjectorRenderInfo* Info, INT ClippedVerts = 0)
{
    FBspNodeProjectorInfo* Entry = new (Model->Nodes(iNode).Projectors) FBspNodeProjectorInfo;
    Entry->RenderInfo = Info;
    for (INT v = 0; v < ClippedVerts; v++)
        new (Entry->Vertices) FVector(0, 0, 0);
}

// Each light is put in front of the previous ones, so the list runs in reverse: {a, b} gives b, a.
// No lights give a null list, the same as passing nullptr to AddNode.
TList<FDynamicLight*>* LightList(std::initializer_list<FDynamicLight*> Lights)
{
    TList<FDynamicLight*>* Head = nullptr;
    for (FDynamicLight* L : Lights)
        Head = new (New<TList<FDynamicLight*>>(GSceneMem)) TList<FDynamicLight*>(L, Head);
    return Head;
}

class DrawListTest : public ::testing::Test
{
protected:
    FSceneFixture F;
    // Marks the scene memory before the test body runs. Popping it in TearDown frees the light
    // lists in one go, so pointers into them must not outlive the test.
    FMemStackMark Mark{GSceneMem};

    void TearDown() override { Mark.Pop(); }
};

TEST_F(DrawListTest, NodesAreCountedAndBadOnesLeftOut)
{
    FListModel M({5, -1, 3}, 2);
    FBspDrawList* List = FBspDrawList::Create(M.Model, 0);
    for (INT iNode : {0, 1, 2, 2, 7, -1})
        List->AddNode(iNode, nullptr);
    // Node 1 has no polygon, the second node 2 finds no room, 7 and -1 are
    // outside the model.
    ASSERT_EQ(List->NumNodes, 2);
    // Nodes are stored in the order added, and the rejected node 1 leaves no gap between 0 and 2.
    EXPECT_EQ(List->Nodes[0], 0);
    EXPECT_EQ(List->Nodes[1], 2);
    // A polygon of n vertices is a fan of n - 2 triangles: 5 gives 3 and 3 gives 1. Rejected nodes
    // must not add to the sum.
    EXPECT_EQ(List->NumTriangles, 3 + 1);

    FBspDrawList* Empty = FBspDrawList::Create(M.Model, 0);
    Empty->AddNode(1, nullptr);
    EXPECT_EQ(Empty->NumTriangles, 0);
    FCameraSceneNode Node = F.Camera();
    // Cleared after the camera node is built, so whatever remains in the log comes from Render. An
    // empty list may not even push and pop state.
    F.RI.Calls.clear();
    Empty->Render(&Node, &F.RI);
    EXPECT_TRUE(F.RI.Calls.empty());
}

TEST_F(DrawListTest, LightsJoinTheNodesTheyReach)
{
    FDynamicLight Sun(nullptr);
    Sun.Dynamic = 1;
    FBareLightActor SunActor(20);
    Sun.Actor = SunActor.Actor;
    struct FCase
    {
        const char* Name;
        // Compared with the node's +Z normal: (0, 0, -1) runs against it and lights the front, (1,
        // 0, 0) is perpendicular and lights neither face, (0, 0, 1) arrives from behind and counts
        // only with surface flag 0x100.
        FVector Direction;
        DWORD SurfFlags;
        DWORD SectionFlags;
        bool bAdded;
    } Cases[] = {
        {"edge-on", FVector(1, 0, 0), 0, 0, false},
        {"in front", FVector(0, 0, -1), 0, 0, true},
        {"behind", FVector(0, 0, 1), 0, 0, false},
        {"behind, lit from behind", FVector(0, 0, 1), 0x100, 0, true},
        {"unlit section", FVector(0, 0, -1), 0, 0x00400000, false},
    };
    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(C.Name);
        FListModel M({4}, 1, C.SectionFlags, C.SurfFlags);
        Sun.Direction = C.Direction;
        FBspDrawList* List = FBspDrawList::Create(M.Model, 0);
        List->AddNode(0, LightList({&Sun}));
        // Asserted, not expected, because the check below dereferences the list.
        ASSERT_EQ(List->DynamicLights != nullptr, C.bAdded);
        if (C.bAdded)
        {
            EXPECT_EQ(List->DynamicLights->Element->NumTriangles, 2);
        }
    }

    // A point light reaches a node when its radius plus the sphere's is at
    // least the distance; a light that is not dynamic never does.
    FListModel M({3, 3}, 2);
    // Node 0's sphere is 30 away with radius 10. Touching reaches exactly, 20 + 10 = 30, while
    // Short stops at 19.5 + 10 = 29.5. Node 1 is about 104 away and out of reach of all three.
    // Static has Touching's radius, so only its unset Dynamic flag can exclude it.
    FDynamicLight Touching(nullptr), Short(nullptr), Static(nullptr);
    Touching.Dynamic = Short.Dynamic = 1;
    Touching.Position = Short.Position = Static.Position = FVector(0, 30, 0);
    Touching.Radius = Static.Radius = 20.0f;
    Short.Radius = 19.5f;
    FBspDrawList* List = FBspDrawList::Create(M.Model, 0);
    List->AddNode(0, LightList({&Touching, &Short, &Static}));
    List->AddNode(1, LightList({&Touching, &Short, &Static}));
    ASSERT_NE(List->DynamicLights, nullptr);
    EXPECT_EQ(List->DynamicLights->Element->Light, &Touching);
    EXPECT_EQ(List->DynamicLights->Element->NumNodes, 1);
    // Lights that reach nothing must not leave an empty list behind.
    EXPECT_EQ(List->DynamicLights->Next, nullptr);
}

TEST_F(DrawListTest, ProjectionsAreKeptCurrentAndOrderedByMaterial)
{
    UTexture* A = ConstructObject<UTexture>(UTexture::StaticClass());
    UTexture* B = ConstructObject<UTexture>(UTexture::StaticClass());
    // Lists are ordered by the material's address, and allocation order does not settle which
    // texture has the lower one, so the two are sorted out at run time.
    UTexture* Low = A < B ? A : B;
    UTexture* High = A < B ? B : A;
    FListModel M({4, 4}, 2, 0x00400000);
    FProjectorRenderInfo* Expired = NewProjection(High, 0x02, -1.0f); // already gone
    FProjectorRenderInfo* OnUnlit = NewProjection(High, 0x02);
    FProjectorRenderInfo* LitOnly = NewProjection(Low, 0);
    FProjectorRenderInfo* Second = NewProjection(High, 0x02);
    FProjectorRenderInfo* First = NewProjection(Low, 0x02);
    // The second reference keeps the projection alive after the node lets go of it, so its count
    // can still be read; the test gives that reference up further down.
    Expired->ReferenceCount = 2; // still held by its projector
    OnUnlit->ReferenceCount = 2; // on two nodes
    Attach(M.Model, 0, Expired);
    Attach(M.Model, 0, OnUnlit, 5);
    Attach(M.Model, 0, LitOnly);
    Attach(M.Model, 0, Second);
    Attach(M.Model, 1, First);
    Attach(M.Model, 1, OnUnlit, 0);

    FBspDrawList* List = FBspDrawList::Create(M.Model, 0);
    List->AddNode(0, nullptr);
    List->AddNode(1, nullptr);

    // The expired entry left the node and lost its reference; the entry that
    // moved into its place was still listed.
    EXPECT_EQ(M.Model->Nodes(0).Projectors.Num, 3);
    EXPECT_EQ(Expired->ReferenceCount, 1);
    ReleaseProjectorRenderInfo(Expired);
    EXPECT_GT(OnUnlit->LastRenderTime, 0.0f);

    // Unlit section: only projections onto unlit surfaces; ascending by
    // material, a later list ahead of an earlier one with the same material.
    std::vector<FProjectorRenderInfo*> Order;
    for (TList<FBspProjectorDrawList*>* L = List->Projectors; L; L = L->Next)
        Order.push_back(L->Element->RenderInfo);
    // Node 0 lists OnUnlit, then Second goes ahead of it with the same material. Node 1 puts First
    // in front for its lower material and then joins OnUnlit's existing list. LitOnly lacks flag
    // 0x02 and Expired is gone, so neither appears.
    EXPECT_EQ(Order, (std::vector<FProjectorRenderInfo*>{First, Second, OnUnlit}));
    const FBspProjectorDrawList* Clipped = List->Projectors->Next->Next->Element;
    EXPECT_EQ(Clipped->ClippedVertices, 1);
    // One list serves both nodes. Each entry adds its vertex count minus two, and an entry with no
    // vertices adds 0 - 2 = -2, which makes the total 1.
    EXPECT_EQ(Clipped->NumNodes, 2);
    // Five clipped vertices on node 0; node 1's entry has none.
    EXPECT_EQ(Clipped->NumTriangles, 3 + -2);
}

TEST_F(DrawListTest, RenderIssuesItsStateAndSkipsPassesWhileHitTesting)
{
    FListModel M({4}, 1, 0x100);
    FBspDrawList* List = FBspDrawList::Create(M.Model, 0);
    List->AddNode(0, nullptr);
    FCameraSceneNode Node = F.Camera();
    // Hit testing is switched on for this one Render and off again before the assertions, since a
    // failed ASSERT returns from the test at once.
    F.Viewport->HitTesting = 1;
    F.RI.Calls.clear();
    List->Render(&Node, &F.RI);
    F.Viewport->HitTesting = 0;
    ASSERT_EQ(F.RI.Calls.size(), 5u);
    EXPECT_EQ(F.RI.Calls[0], "PushState");
    // Matches only the start of the text; rfind from position 0 is a prefix test, so the remaining
    // arguments are left open.
    EXPECT_EQ(F.RI.Calls[1].rfind("EnableLighting(0, 0, 1,", 0), 0u) << F.RI.Calls[1];
    EXPECT_EQ(F.RI.Calls[2], "SetStencilOp(8, 0x0, 0x80, 1, 1, 3, 0x80)");
    EXPECT_EQ(F.RI.Calls[3], "SetCullMode(2)");
    EXPECT_EQ(F.RI.Calls[4], "PopState");
    EXPECT_EQ(F.RI.HeatIntensity, 16);

    F.RI.Calls.clear();
    // The same list without hit testing must go on to its passes, recognised here by a material
    // call that the five-call log above does not contain.
    List->Render(&Node, &F.RI);
    EXPECT_NE(std::find(F.RI.Calls.begin(), F.RI.Calls.end(), "SetMaterial(none)"), F.RI.Calls.end());
}

TEST_F(DrawListTest, TheStencilListDrawsFansOfItsNodes)
{
    FListModel M({4, 3}, 2);
    FBspStencilDrawList* List = FBspStencilDrawList::Create(M.Model, 0);
    List->StencilMask = 2;
    List->AddNode(0);
    List->AddNode(1);
    FBspIndexBuffer Buffer(List);
    // Two triangles for node 0 and one for node 1, each three 16-bit indices or 6 bytes, make 18
    // bytes: exactly the nine words read below.
    ASSERT_EQ(Buffer.GetSize(), 3 * 6);
    _WORD Indices[9];
    Buffer.GetContents(Indices);
    // Each fan keeps its first vertex and takes the other two in reverse: (0, 2, 1), (0, 3, 2),
    // then (10, 12, 11) for the node starting at vertex 10.
    const _WORD Expected[9] = {0, 2, 1, 0, 3, 2, 10, 12, 11};
    for (INT i = 0; i < 9; i++)
        EXPECT_EQ(Indices[i], Expected[i]) << i;
    EXPECT_EQ(Buffer.MinIndex, 0);
    EXPECT_EQ(Buffer.MaxIndex, 12);

    // At top level the stencil compares against the complement of the mask.
    FCameraSceneNode Node = F.Camera();
    F.RI.Calls.clear();
    List->Render(&Node, &F.RI);
    EXPECT_NE(std::find(F.RI.Calls.begin(), F.RI.Calls.end(), "SetStencilOp(3, 0xfffffffd, 0xfffffffd, 1, 1, 3, 0x2)"),
              F.RI.Calls.end());
}

// Keeps the material of the last SetMaterial.
struct FMaterialKeeper : FRecordingRenderInterface
{
    UMaterial* Last = nullptr;
    // Passes the call on to the recorder, because the test needs the log as well as the pointer to
    // find the draw that follows the material.
    INT SetMaterial(UMaterial* Material, FString* Error, UMaterial** ErrorMaterial) override
    {
        Last = Material;
        return FRecordingRenderInterface::SetMaterial(Material, Error, ErrorMaterial);
    }
};

// The marks are drawn in mid grey through a blend of their own that writes
// depth on both faces (a device without stencil shows them); the next marks
// take the same blend.
TEST_F(DrawListTest, StencilMarksDrawMidGreyThroughTheirOwnBlend)
{
    FListModel M({4}, 1);
    FBspStencilDrawList* List = FBspStencilDrawList::Create(M.Model, 0);
    List->StencilMask = 1;
    List->AddNode(0);
    FCameraSceneNode Node = F.Camera();
    // The depth test stays as a new blend has it.
    const UBOOL bZTest = ConstructObject<UFinalBlend>(UFinalBlend::StaticClass())->bZTest;
    UMaterial* First = nullptr;
    for (INT Pass = 0; Pass < 2; Pass++)
    {
        // A new recorder for each pass, so Last cannot be left over from the pass before.
        FMaterialKeeper RI;
        List->Render(&Node, &RI);
        UFinalBlend* Blend = Cast<UFinalBlend>(RI.Last);
        ASSERT_NE(Blend, nullptr) << Pass;
        EXPECT_EQ(Blend->FrameBufferBlending, 7) << "depth only: no colour over the mirror's view";
        EXPECT_TRUE(Blend->bZWrite && Blend->bTwoSided && Blend->bRunTime);
        EXPECT_EQ(Blend->bZTest, bZTest);
        UProxyBitmapMaterial* Proxy = Cast<UProxyBitmapMaterial>(Blend->Material);
        ASSERT_NE(Proxy, nullptr);
        EXPECT_TRUE(Proxy->bRunTime);
        ASSERT_NE(Proxy->TextureInterface, nullptr);
        EXPECT_EQ(Proxy->USize, 1);
        EXPECT_EQ(Proxy->VSize, 1);
        // Zeroed first, so a read that writes nothing fails the comparison with 128.
        BYTE Texel[4] = {};
        Proxy->TextureInterface->GetTextureInterface()->GetTextureData(0, Texel, 4, TEXF_RGBA8, 0);
        EXPECT_EQ(Texel[0], 128);
        EXPECT_EQ(Texel[1], 128);
        EXPECT_EQ(Texel[2], 128);
        EXPECT_EQ(Texel[3], 255);
        // The draw follows the material.
        const auto At = std::find(RI.Calls.begin(), RI.Calls.end(), "SetMaterial(" + RI.MaterialText(Blend) + ")");
        ASSERT_NE(At, RI.Calls.end());
        // The search begins at the material call; a draw issued earlier would not have used this
        // blend.
        EXPECT_NE(std::find_if(At, RI.Calls.end(), [](const std::string& C) { return C.rfind("DrawPrimitive", 0) == 0; }),
                  RI.Calls.end());
        if (Pass)
        {
            // The same object is required, not an equal one: a new blend for every set of marks
            // would fail here.
            EXPECT_EQ(Blend, First);
        }
        First = Blend;
    }
}
} // namespace
