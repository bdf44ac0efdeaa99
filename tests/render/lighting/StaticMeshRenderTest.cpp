// Static-mesh drawing as the render interface sees it: lighting, the two
// section passes and the sort distance, stencil marks, projections; the
// sorted index buffer and its sort; the instance's lit colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "mesh/XnStaticMeshActor.h"
#include "ps2render/XnPS2FrameState.h"
#include "render/lighting/FDynamicLight.h"
#include "render/lighting/XnStaticMeshRender.h"
#include "render/projectors/AProjector.h"
#include "render/scene/FDynamicActor.h"
#include "tests/render/scene/SceneFixture.h"

namespace
{
// The recorded calls show a texture by its name, as in "SetMaterial(Texture Glass)", so names must
// differ within a test. bBlended decides whether a section can be put off to the sorted pass.
UTexture* Named(UObject* Outer, const char* Name, UBOOL bBlended)
{
    UTexture* T = ConstructObject<UTexture>(UTexture::StaticClass(), Outer, FName(Name));
    T->bBlendedAlpha = bBlended;
    return T;
}

// A mesh of five vertices along X (0, 10, .. 40), facing up, with sections
// as given over its index list.
UStaticMesh* MeshOf(UObject* Outer, std::vector<_WORD> Indices, std::vector<FStaticMeshSection> Sections)
{
    UStaticMesh* Mesh = ConstructObject<UStaticMesh>(UStaticMesh::StaticClass(), Outer);
    // All five vertices lie on one line, so the triangles have no area; the tests need only their
    // distances and indices.
    for (INT i = 0; i < 5; i++)
    {
        FStaticMeshVertex V;
        V.Position = FVector(10.0f * i, 0, 0);
        V.Normal = FVector(0, 0, 1);
        Mesh->VertexStream.Vertices.AddItem(V);
    }
    for (_WORD I : Indices)
        Mesh->IndexBuffer.Indices.AddItem(I);
    for (const FStaticMeshSection& S : Sections)
        Mesh->Sections.AddItem(S);
    // The bounds are set by hand around the mesh's origin and ignore the vertices, which reach x =
    // 40. An actor's distance from the eye is therefore simply that of its location.
    Mesh->BoundingBox = FBox(FVector(-1, -1, -1), FVector(1, 1, 1));
    Mesh->BoundingSphere = FSphere(FVector(0, 0, 0), 1.0f);
    return Mesh;
}

// First counts indices, not triangles, so a second one-triangle list starts at 3. Triangles and
// Primitives are passed separately because some tests let them disagree.
FStaticMeshSection ListSection(_WORD First, _WORD Triangles, _WORD Primitives)
{
    FStaticMeshSection S;
    S.FirstIndex = First;
    S.NumTriangles = Triangles;
    S.NumPrimitives = Primitives;
    return S;
}

// Each test draws into the recording render interface F.RI and then compares the calls, as text,
// by content and position. Light() must come before the Draw() that is to see it, since Draw()
// passes on the list as it stands. Level actors and recorded state belong to the scene fixture,
// while the light records are freed here.
class StaticMeshRenderTest : public ::testing::Test
{
protected:
    FSceneFixture F;
    FMemStackMark Mark{GSceneMem};
    UStaticMesh* Mesh = nullptr;
    // Owns the light records. LightList links the same records through nodes in scene memory,
    // which vanish when Mark is popped.
    std::vector<FDynamicLight*> Lights;
    TList<FDynamicLight*>* LightList = nullptr;

    void SetUp() override
    {
        // Section 0 blended ("Glass"), section 1 opaque ("Wood").
        Mesh = MeshOf(F.Package, {0, 1, 2, 1, 2, 3}, {ListSection(0, 1, 1), ListSection(3, 1, 1)});
        // Materials are appended in section order, because a section finds its material under its
        // own index.
        for (const char* Name : {"Glass", "Wood"})
        {
            FStaticMeshMaterial* M = new (Mesh->Materials) FStaticMeshMaterial;
            M->Material = Named(F.Package, Name, Name[0] == 'G');
        }
    }
    void TearDown() override
    {
        for (FDynamicLight* L : Lights)
            delete L;
        Mark.Pop();
        // A global that would otherwise carry a projector into the next test.
        SavedProjector = nullptr;
    }
    AStaticMeshActor* Crate(FVector Location)
    {
        AStaticMeshActor* A = (AStaticMeshActor*)F.Level->SpawnActor(AStaticMeshActor::StaticClass(), NAME_None, Location);
        A->DrawType = DT_StaticMesh;
        A->StaticMesh = Mesh;
        A->DrawScale = 1.0f;
        A->DrawScale3D = FVector(1, 1, 1);
        return A;
    }
    // A light whose colour's red is Id, pushed at the head of the list (so
    // the lights are met newest first).
    FDynamicLight* Light(FLOAT Id, INT bDynamic, INT bChanged, UBOOL bExcluded = 0)
    {
        AActor* A = F.Spawn(FVector(0, 0, 100));
        A->bExcludeGeometry = bExcluded;
        FDynamicLight* L = new FDynamicLight(A);
        // Replaces the colour taken from the actor, so that a recorded "SetLight(0, 1 0 0 1)"
        // tells which light went to which index.
        L->Color = FPlane(Id, 0, 0, 1);
        L->Dynamic = bDynamic;
        L->Changed = bChanged;
        Lights.push_back(L);
        // The old head becomes the new node's next link, which is why the order is reversed.
        LightList = new (New<TList<FDynamicLight*>>(GSceneMem)) TList<FDynamicLight*>(L, LightList);
        return L;
    }
    // Draws A from Eye through Node (a fresh camera when null).
    std::vector<std::string> Draw(AActor* A, FVector Eye = FVector(0, 0, 0), FLevelSceneNode* Node = nullptr)
    {
        // Drops the calls of an earlier draw, so indices and counts refer to this one alone.
        F.RI.Reset();
        FCameraSceneNode Camera = F.Camera(Eye);
        FDynamicActor Record(A);
        RenderStaticMesh(&Record, Node ? Node : &Camera, LightList, &F.RI);
        return F.RI.Done();
    }
    static INT IndexOf(const std::vector<std::string>& Calls, const std::string& Prefix)
    {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The first match wins, and -1 means none.
        for (size_t i = 0; i < Calls.size(); i++)
            if (Calls[i].rfind(Prefix, 0) == 0)
                return (INT)i;
        return -1;
    }
    static std::vector<std::string> Matching(const std::vector<std::string>& Calls, const std::string& Prefix)
    {
        std::vector<std::string> Out;
        for (const std::string& C : Calls)
            if (C.rfind(Prefix, 0) == 0)
                Out.push_back(C);
        return Out;
    }
};
} // namespace

TEST_F(StaticMeshRenderTest, NearTranslucentSectionsAreSortedAfterTheOpaqueOnes)
{
    // 8191 and 8192 pin the limit: a blended section is sorted strictly below 8192 and is drawn in
    // its own place from there on.
    struct FCase
    {
        FLOAT Distance;
        bool bSorted;
    } Cases[] = {{100.0f, true}, {8191.0f, true}, {8192.0f, false}, {9000.0f, false}};
    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(C.Distance);
        const auto Calls = Draw(Crate(FVector(C.Distance, 0, 0)));
        const INT Glass = IndexOf(Calls, "SetMaterial(Texture Glass)");
        const INT Wood = IndexOf(Calls, "SetMaterial(Texture Wood)");
        ASSERT_GE(Glass, 0);
        ASSERT_GE(Wood, 0);
        // Glass is section 0, so in plain section order it comes before Wood. Finding it later
        // means it was held back for the second pass.
        EXPECT_EQ(Glass > Wood, C.bSorted) << "sorted sections come in pass 1";
        // The sorted indices must be bound right after the material. Without sorting IndexOf gives
        // -1, which cannot equal Glass + 1, as Glass is at least 0.
        EXPECT_EQ(IndexOf(Calls, "SetDynamicIndexBuffer(3, 0)") == Glass + 1, C.bSorted);
        // The stencil mark before each section, the reset at the end.
        EXPECT_EQ(Matching(Calls, "SetStencilOp(8, 0x0, 0x80, 1, 1, 3, 0x80)").size(), 2u);
        // It differs from the marks above in the sixth argument, 1 instead of 3.
        EXPECT_EQ(Calls.back(), "SetStencilOp(8, 0x0, 0x80, 1, 1, 1, 0x80)");
    }
}

TEST_F(StaticMeshRenderTest, LightsAreChosenByTheBakedColoursTheOwnerAndTheExclusionBit)
{
    AStaticMeshActor* A = Crate(FVector(200, 0, 0));
    UStaticMeshInstance* Instance = ConstructObject<UStaticMeshInstance>(UStaticMeshInstance::StaticClass(), F.Package);
    // One baked colour for each of the mesh's five vertices.
    Instance->ColorStream.Colors.AddZeroed(5);
    A->StaticMeshInstance = Instance;
    Light(4, 1, 0, 1); // dynamic but excluded from geometry
    Light(3, 0, 0);    // baked
    Light(2, 0, 1);    // changed
    Light(1, 1, 0);    // dynamic (met first)

    // Baked colours in use: the baked light is skipped without using an
    // index, the excluded one always.
    auto Calls = Draw(A);
    EXPECT_EQ(Matching(Calls, "EnableLighting")[0], "EnableLighting(1, 1, 1, none, 0, 200 0 0 1)");
    // The space after the 1 keeps the prefix from matching a colour such as 10, and index 0 must
    // take this light exactly once.
    EXPECT_EQ(Matching(Calls, "SetLight(0, 1 "), std::vector<std::string>{"SetLight(0, 1 0 0 1)"});
    EXPECT_EQ(Matching(Calls, "SetLight(1, 2 "), std::vector<std::string>{"SetLight(1, 2 0 0 1)"});
    // Index 2 stays free: the baked light, third in the list, is passed over and must not leave a
    // gap or take a place.
    EXPECT_EQ(Matching(Calls, "SetLight(2, 3"), std::vector<std::string>{});
    EXPECT_EQ(IndexOf(Calls, "SetLight(2, 4"), -1);
    EXPECT_EQ(A->StaticMeshInstance, Instance) << "put back";

    // Dirty lighting: no baked colours, so the static light is set too.
    A->bLightingDirty = 1;
    Calls = Draw(A);
    // The order met is 1, 2, 3, so the static light lands on index 2. The excluded one would have
    // been next, at index 3.
    EXPECT_GE(IndexOf(Calls, "SetLight(2, 3 0 0 1)"), 0);
    EXPECT_EQ(IndexOf(Calls, "SetLight(3, 4"), -1);

    // Lit from its owner: four lights at most out of seven.
    for (INT i = 5; i <= 8; i++)
        Light((FLOAT)i, 1, 0);
    A->bLightingFromOwner = 1;
    Calls = Draw(A);
    EXPECT_GE(IndexOf(Calls, "SetLight(3, "), 0);
    EXPECT_EQ(IndexOf(Calls, "SetLight(4, "), -1);
    EXPECT_EQ(Matching(Calls, "SetLight(3, none)").size(), 2u) << "cleared after the sections and at the end";

    // Unlit actor, and an unlit view: white ambient, no light.
    for (INT Case = 0; Case < 2; Case++)
    {
        A->bLightingFromOwner = 0;
        A->bUnlit = Case == 0;
        F.Viewer->RenderMode = Case == 0 ? 5 : 1;
        Calls = Draw(A);
        EXPECT_EQ(Matching(Calls, "EnableLighting")[0], "EnableLighting(1, 1, 0, none, 0, 200 0 0 1)");
        EXPECT_GE(IndexOf(Calls, "SetAmbientLight(255, 255, 255, 255)"), 0);
        // Calls that clear an index are still allowed, so the check is that no call carries a
        // colour.
        for (const std::string& C : Matching(Calls, "SetLight"))
            EXPECT_NE(C.find("none"), std::string::npos) << C;
    }
    F.Viewer->RenderMode = 5;
}

TEST_F(StaticMeshRenderTest, ProjectionsDropExpiredRecordsAndMirrorsMarkNoStencil)
{
    AStaticMeshActor* A = Crate(FVector(200, 0, 0));
    A->bAcceptsProjectors = 1;
    A->bCollideActors = 1; // its own projector base
    F.Viewer->ShowFlags |= 0x20000000;
    // Kept so the viewer gets its level back at the end; the actor was spawned while it was still
    // in place.
    ULevel* const Level = F.Viewer->XLevel;
    F.Viewer->XLevel = nullptr; // a level without nodes shows as wireframe
    UTexture* Grid = Named(F.Package, "Grid", 0);
    const auto Record = [&](FLOAT Expires) {
        FProjectorRenderInfo* R = new (appMalloc(sizeof(FProjectorRenderInfo), "FProjectorRenderInfo")) FProjectorRenderInfo;
        // The actor's entry is the record's one holder, so a single release gives it up.
        R->ReferenceCount = 1;
        R->Expires = Expires;
        R->Material = Grid;
        FProjectorRelativeRenderInfo Entry;
        Entry.RenderInfo = R;
        A->Projectors.AddItem(Entry);
        return R;
    };
    // Makes sure that the clock has moved on from 0. Otherwise Past could be 0, which means that a
    // record does not expire.
    appSleep(0.001f);
    const FLOAT Past = (FLOAT)appSeconds() * 0.5f; // expired, yet not the "never" of 0
    // Two expired entries in a row: removing the first moves the second into its slot, and a walk
    // that then stepped on would miss it.
    Record(Past);
    Record(Past);
    FProjectorRenderInfo* Live = Record(0.0f);

    auto Calls = Draw(A);
    // Asserted, not just expected, because the next check reads entry 0.
    ASSERT_EQ(A->Projectors.Num(), 1) << "both expired entries went in one step";
    EXPECT_EQ(A->Projectors(0).RenderInfo, Live);
    EXPECT_EQ(Matching(Calls, "EnableLighting(0, 0, 0, none, 0, 0 0 0 0)").size(), 1u);
    // One projection draw per section, each raising the depth bias.
    EXPECT_EQ(Matching(Calls, "SetMaterial(FinalBlend").size(), 2u);
    EXPECT_EQ(Matching(Calls, "IncrementZBias").size(), 2u);
    EXPECT_GE(IndexOf(Calls, "SetStencilOp(8, 0x0, 0x80, 1, 1, 1, 0x80)"), 0);
    EXPECT_EQ(SavedProjector, nullptr);
    EXPECT_EQ(Calls.front(), "EnableLighting(1, 1, 1, none, 0, 200 0 0 1)");
    EXPECT_GE(IndexOf(Calls, "PushState"), 0) << "projections to come";

    // Seen through a mirror: only the final reset touches the stencil.
    FCameraSceneNode Parent = F.Camera();
    FLevelSceneNode Mirror(&Parent, 0, FMatrix::Identity);
    Calls = Draw(A, FVector(0, 0, 0), &Mirror);
    EXPECT_EQ(Matching(Calls, "SetStencilOp"), std::vector<std::string>{"SetStencilOp(8, 0x0, 0x80, 1, 1, 1, 0x80)"});
    // The mirror drops the stencil marks but not the projections: both sections are still drawn.
    EXPECT_EQ(Matching(Calls, "SetMaterial(FinalBlend").size(), 2u);
    ReleaseProjectorRenderInfo(Live);
    A->Projectors.Empty();
    F.Viewer->XLevel = Level;
}

TEST_F(StaticMeshRenderTest, ClippedProjectionsDrawTheirTrianglesUnlessTwoPass)
{
    AStaticMeshActor* A = Crate(FVector(200, 0, 0));
    UStaticMeshInstance* Instance = ConstructObject<UStaticMeshInstance>(UStaticMeshInstance::StaticClass(), F.Package);
    A->StaticMeshInstance = Instance;
    F.Viewer->ShowFlags |= 0x20000000;
    ULevel* const Level = F.Viewer->XLevel;
    F.Viewer->XLevel = nullptr;
    UTexture* Grid = Named(F.Package, "Grid", 0);
    appSleep(0.001f);
    const FLOAT Past = (FLOAT)appSeconds() * 0.5f;
    // The expired entry comes first, so the live one has to be reached after a removal. This time
    // the entries sit in the instance's list of clipped projections, not in the actor's own.
    for (FLOAT Expires : {Past, 0.0f})
    {
        FProjectorRenderInfoClipped& Entry = *new (Instance->ClippedProjectors) FProjectorRenderInfoClipped;
        Entry.RenderInfo = new (appMalloc(sizeof(FProjectorRenderInfo), "FProjectorRenderInfo")) FProjectorRenderInfo;
        Entry.RenderInfo->ReferenceCount = 1;
        Entry.RenderInfo->Expires = Expires;
        Entry.RenderInfo->Material = Grid;
        Entry.IndexBuffer = new FRawIndexBuffer;
        // Seven indices make two triangles, 7 / 3 rounded down. The odd one at the end must not
        // count, hence the 2 in the draw call expected below.
        for (_WORD I : {0, 1, 2, 1, 2, 3, 4})
            Entry.IndexBuffer->Indices.AddItem(I);
        Entry.MinVertexIndex = 0;
        Entry.MaxVertexIndex = 4;
    }
    auto Calls = Draw(A);
    EXPECT_EQ(Instance->ClippedProjectors.Num(), 1) << "the expired entry went";
    const INT At = IndexOf(Calls, "DrawPrimitive(0, 0, 2, 0, 4)");
    // The checks that follow look back as far as At - 4, which must not fall before the first
    // call.
    ASSERT_GE(At, 5);
    // Read backwards from the draw, the order is stencil, index buffer, material, depth bias,
    // triangles.
    EXPECT_EQ(Calls[At - 1], "IncrementZBias");
    EXPECT_EQ(Calls[At - 2].rfind("SetMaterial(FinalBlend", 0), 0u) << "the record's material chain";
    EXPECT_EQ(Calls[At - 3], "SetIndexBuffer(0)");
    EXPECT_EQ(Calls[At - 4], "SetStencilOp(8, 0x0, 0x80, 1, 1, 1, 0x80)") << "no projector: the stencil is kept";

    F.Viewport->RenderFlags |= 1;
    Calls = Draw(A);
    // Cleared before the check, so that a failure cannot leave the flag set.
    F.Viewport->RenderFlags &= ~1u;
    EXPECT_EQ(IndexOf(Calls, "DrawPrimitive"), -1) << "the two-pass view draws none";
    F.Viewer->XLevel = Level;
}

TEST_F(StaticMeshRenderTest, ALightProjectorsDrawHandsItsTextureMatrixOn)
{
    AStaticMeshActor* A = Crate(FVector(200, 0, 0));
    FDynamicActor Record(A);
    AProjector* Projector = (AProjector*)F.Level->SpawnActor(AProjector::StaticClass(), NAME_None, FVector(0, 0, 0));
    // The matrices, the process flag and the saved projector are globals. They are put back below
    // because later tests read the same ones.
    const FMatrix Before = SavedTextureMatrix;
    // Three different factors, so the 3 expected at [1][1] cannot come from another axis or from
    // an identity matrix.
    g_LightProjectorTextureMatrix = FScaleMatrix(FVector(2, 3, 4));
    SavedProjector = Projector;
    DrawSection(Mesh, &Record, 1, Mesh->Materials(1).Material, &F.RI, 1);
    EXPECT_EQ(SavedTextureMatrix.M[1][1], Before.M[1][1]) << "not while no light projector is applied";
    // Nothing but this flag changes between the two draws, so the matrix handed on is its doing
    // alone.
    g_LightProjectorProcess = 1;
    DrawSection(Mesh, &Record, 1, Mesh->Materials(1).Material, &F.RI, 1);
    EXPECT_EQ(SavedTextureMatrix.M[1][1], 3.0f);
    g_LightProjectorProcess = 0;
    SavedProjector = nullptr;
    SavedTextureMatrix = Before;
    g_LightProjectorTextureMatrix = FMatrix::Identity;
    EXPECT_EQ(F.RI.Index("StartBumpProcessing"), -1) << "no bump pass in a projection";
}

TEST_F(StaticMeshRenderTest, HeatVisionHidesAFlaggedSectionAfterItsMaterial)
{
    AStaticMeshActor* A = Crate(FVector(20000, 0, 0)); // far: both sections in pass 0
    // Section 1, Wood, is the flagged one. Section 0 gets its Glass wrapped in a bump material
    // below, so one mesh serves both halves of the test.
    Mesh->Materials(1).Material->bHiddenInThermal = 1;
    UEBumpmap* Bump = ConstructObject<UEBumpmap>(UEBumpmap::StaticClass(), F.Package);
    Bump->Material = Mesh->Materials(0).Material;
    Bump->BumpMaterial = Named(F.Package, "Bumps", 0);
    Mesh->Materials(0).Material = Bump;
    auto Calls = Draw(A);
    // The two passes belong to section 0 alone; Wood has no bump material.
    EXPECT_EQ(Matching(Calls, "SetBumpProcessingPass").size(), 2u) << "bump passes 1 and 2";
    EXPECT_EQ(Matching(Calls, "SetMaterial(Texture Bumps)").size(), 2u);
    EXPECT_GT(IndexOf(Calls, "EndBumpProcessing"), IndexOf(Calls, "SetMaterial(Texture Bumps)"));

    F.RI.bHeatVision = 1;
    Calls = Draw(A);
    F.RI.bHeatVision = 0;
    // The hidden section is given up after its material is set, so finding the material does not
    // mean that the section was drawn.
    EXPECT_GE(IndexOf(Calls, "SetMaterial(Texture Wood)"), 0) << "the material is set before the test";
    EXPECT_EQ(IndexOf(Calls, "StartBumpProcessing"), -1);
}

TEST(SortedIndexBuffer, StripsKeepTheirWindingAndComeFarthestFirst)
{
    // Strip 0 1 2 2 3 4: triangles (0 1 2), two degenerate, (2 3 4) odd,
    // so turned to (3 2 4).
    UStaticMesh* Mesh = MeshOf((UObject*)UObject::GetTransientPackage(), {0, 1, 2, 2, 3, 4}, {ListSection(0, 2, 4)});
    // The strip's four primitives are (0 1 2), (1 2 2), (2 2 3) and (2 3 4). The middle two repeat
    // a vertex and drop out, leaving the two triangles claimed. The last stands at odd position 3,
    // so its first two indices change places to keep its facing.
    Mesh->Sections(0).IsStrip = 1;
    // From x = 100 the triangle over x 0..20 is the farther one and comes first; from x = -100 it
    // is the one over 20..40.
    struct FCase
    {
        FLOAT EyeX;
        std::vector<_WORD> Expected;
    } Cases[] = {{100.0f, {0, 1, 2, 3, 2, 4}}, {-100.0f, {3, 2, 4, 0, 1, 2}}};
    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(C.EyeX);
        FSortedIndexBuffer Buffer(Mesh, 0, FVector(C.EyeX, 0, 0));
        // Size is in bytes: 2 triangles * 3 indices * 2 bytes.
        ASSERT_EQ(Buffer.GetSize(), 12);
        std::vector<_WORD> Out(6);
        Buffer.GetContents(Out.data());
        EXPECT_EQ(Out, C.Expected);
    }
    FSortedIndexBuffer A(Mesh, 0, FVector(0, 0, 0)), B(Mesh, 0, FVector(0, 0, 0));
    // Two buffers over the same section and eye still differ in id, as a sorted list must not be
    // mistaken for another's.
    EXPECT_NE(A.GetCacheId(), B.GetCacheId());
    EXPECT_EQ(A.GetCacheId() & 0xFF, 0xE2u);
    delete Mesh;
}

TEST(SortedIndexBuffer, ASectionWithMorePrimitivesWritesNoMoreThanItsSize)
{
    // Three sound triangles where one is claimed, and one naming a vertex
    // past the five there are.
    UStaticMesh* Mesh =
        MeshOf((UObject*)UObject::GetTransientPackage(), {0, 1, 2, 1, 2, 3, 2, 3, 4, 3, 4, 9}, {ListSection(0, 1, 4)});
    // The size follows the claimed count: 1 triangle * 3 indices * 2 bytes = 6. The caller's
    // memory is laid out for that, whatever the primitives hold.
    FSortedIndexBuffer Buffer(Mesh, 0, FVector(-100, 0, 0));
    ASSERT_EQ(Buffer.GetSize(), 6);
    // Longer than the buffer's size and filled with a marker, so a write past the third index can
    // be seen.
    std::vector<_WORD> Out(12, 0xAAAA);
    Buffer.GetContents(Out.data());
    // Seen from x = -100, (2 3 4) lies farther than (0 1 2) and (1 2 3). The sort must run before
    // the list is cut, or the first triangle found would be kept instead.
    EXPECT_EQ(std::vector<_WORD>(Out.begin(), Out.begin() + 3), (std::vector<_WORD>{2, 3, 4})) << "the farthest";
    EXPECT_EQ(Out[3], 0xAAAA) << "nothing past the size given";
    // The claimed 1 is replaced by the three sound triangles; (3 4 9) is left out because the mesh
    // has no vertex 9.
    EXPECT_EQ(Mesh->Sections(0).NumTriangles, 3) << "the section counts what it holds";

    // Fewer sound triangles than claimed: the rest degenerate.
    Mesh->Sections(0).NumTriangles = 5;
    Mesh->Sections(0).NumPrimitives = 1;
    std::fill(Out.begin(), Out.end(), 0xAAAA);
    // Five claimed triangles need 5 * 3 = 15 indices. fill covered the old 12, and resize marks
    // the three added.
    Out.resize(15, 0xAAAA);
    FSortedIndexBuffer Short(Mesh, 0, FVector(0, 0, 0));
    Short.GetContents(Out.data());
    // A triangle of three equal indices covers nothing, so the places left over can be drawn
    // without harm to the picture.
    EXPECT_EQ(std::vector<_WORD>(Out.begin(), Out.begin() + 6), (std::vector<_WORD>{0, 1, 2, 0, 0, 0}));
    delete Mesh;
}

TEST(SortedIndexBuffer, SortOrdersByFarthestDistanceWithinOneUnit)
{
    using FInfo = FSortedIndexBuffer::FTriangleSortInfo;
    std::mt19937 Random(7);
    // 8 and 9 stand on either side of the size up to which a range is sorted by selection.
    for (INT Count : {0, 1, 2, 8, 9, 100, 5000})
    {
        SCOPED_TRACE(Count);
        std::vector<FInfo> Records(Count);
        for (INT i = 0; i < Count; i++)
            Records[i] = {(FLOAT)(Random() % 4000) * 0.75f, i, i, i};
        // A negative key on a lone record shows that nothing touches it when there is nothing to
        // sort.
        if (Count == 1)
            Records[0].DistanceSquared = -3.0f;
        std::vector<FInfo> Before = Records;
        FSortedIndexBuffer::Sort(Records.data(), Count);
        // The order runs downwards, but keys are compared in whole units, so 6.0 may stand before
        // 6.75. A rise of 1 or more is an error.
        for (INT i = 1; i < Count; i++)
            EXPECT_LT(Records[i].DistanceSquared - Records[i - 1].DistanceSquared, 1.0f) << i;
        // Index0 began as the record's position, so the sorted indices must give 0 to Count - 1
        // again if no record was lost or doubled.
        std::vector<INT> Seen;
        for (const FInfo& R : Records)
            Seen.push_back(R.Index0);
        std::sort(Seen.begin(), Seen.end());
        for (INT i = 0; i < Count; i++)
            ASSERT_EQ(Seen[i], i) << "a permutation";
        if (Count == 1)
        {
            EXPECT_EQ(Records[0].DistanceSquared, Before[0].DistanceSquared);
        }
    }
    // Up to eight records a selection: the nearest goes last.
    std::vector<FInfo> Few = {{5.0f, 0, 0, 0}, {2.0f, 1, 1, 1}, {9.0f, 2, 2, 2}};
    FSortedIndexBuffer::Sort(Few.data(), 3);
    EXPECT_EQ(Few[0].Index0, 2);
    EXPECT_EQ(Few[2].Index0, 1);
}

namespace
{
// The sort written as the plain scanning quicksort, one comparison at a time:
// the order the block-scanning sort must reproduce exactly, ties included.
void PlainFarthestFirst(std::vector<FSortedIndexBuffer::FTriangleSortInfo>& R)
{
    // Both ends are included, so a range with Max below Min is empty.
    struct FRange
    {
        INT Min, Max;
    };
    std::vector<FRange> Stack = {{0, (INT)R.size() - 1}};
    while (!Stack.empty() && R.size() > 1)
    {
        FRange Range = Stack.back();
        Stack.pop_back();
        for (;;)
        {
            const INT Size = Range.Max - Range.Min + 1;
            // Small ranges are sorted by selection: the nearest record goes to the end and the end
            // moves in. The strict comparison takes the first among equal keys, which fixes where
            // ties land.
            if (Size <= 8)
            {
                for (INT Max = Range.Max; Max > Range.Min; Max--)
                {
                    INT Best = Range.Min;
                    for (INT j = Range.Min + 1; j <= Max; j++)
                        if (R[j].DistanceSquared < R[Best].DistanceSquared)
                            Best = j;
                    std::swap(R[Best], R[Max]);
                }
                break;
            }
            // The middle record becomes the pivot and waits at the front: for range 0..8 that is
            // index 4. Sorted input thereby splits evenly.
            std::swap(R[Range.Min + Size / 2], R[Range.Min]);
            const FLOAT Pivot = R[Range.Min].DistanceSquared;
            // Both start one step outside what is to be scanned, because the loops below move
            // before they look.
            INT A = Range.Min, Z = Range.Max + 1;
            for (;;)
            {
                // Equal keys are passed over by both scans. With nine equal keys A runs to 9 and Z
                // to 0, both sides come out empty, and the range is done in a single pass.
                while (++A <= Range.Max && R[A].DistanceSquared >= Pivot)
                    ;
                while (--Z > Range.Min && R[Z].DistanceSquared <= Pivot)
                    ;
                // A can equal Z here only at a key that is not a number, since both comparisons
                // fail on it. The record is then swapped with itself and the scans move on.
                if (A > Z)
                    break;
                std::swap(R[A], R[Z]);
            }
            // Z has stopped at the last record that belongs before the pivot, or at the pivot
            // itself, so this swap puts the pivot in its final place.
            std::swap(R[Range.Min], R[Z]);
            // The larger side is stacked and the smaller one done at once, which keeps the stack
            // shallow. The choice on equal sizes affects only the order of work, as the two sides
            // do not overlap.
            const bool bLeftLarger = Z - 1 - Range.Min >= Range.Max - A;
            const FRange Low = {Range.Min, Z - 1}, High = {A, Range.Max};
            const FRange Larger = bLeftLarger ? Low : High, Smaller = bLeftLarger ? High : Low;
            if (Larger.Max > Larger.Min)
                Stack.push_back(Larger);
            // A side of one record or none is finished, so the next range comes from the stack.
            if (Smaller.Max <= Smaller.Min)
                break;
            Range = Smaller;
        }
    }
}
} // namespace

TEST(SortedIndexBuffer, SortKeepsThePlainQuicksortOrderWithTies)
{
    using FInfo = FSortedIndexBuffer::FTriangleSortInfo;
    std::mt19937 Random(11);
    // Few distinct keys (long runs of ties), many, sorted and reversed input,
    // and keys no comparison holds for.
    for (INT Count : {9, 64, 127, 128, 129, 300, 1000, 5000})
        for (INT Kind = 0; Kind < 5; Kind++)
        {
            SCOPED_TRACE(testing::Message() << Count << " kind " << Kind);
            std::vector<FInfo> Records(Count);
            for (INT i = 0; i < Count; i++)
            {
                // These keys are whole numbers or not numbers at all, so comparing in whole units
                // cannot alter the order. Kind 4 makes about one key in seven a NaN, for which
                // both >= and <= are false.
                const FLOAT Key = Kind == 0   ? (FLOAT)(Random() % 3)
                                  : Kind == 1 ? (FLOAT)(Random() % 100000)
                                  : Kind == 2 ? (FLOAT)i
                                  : Kind == 3 ? (FLOAT)(Count - i)
                                              : (Random() % 7 == 0 ? std::nanf("") : (FLOAT)(Random() % 50));
                Records[i] = {Key, i, i, i};
            }
            std::vector<FInfo> Plain = Records;
            PlainFarthestFirst(Plain);
            FSortedIndexBuffer::Sort(Records.data(), Count);
            for (INT i = 0; i < Count; i++)
                ASSERT_EQ(Records[i].Index0, Plain[i].Index0) << i;
        }
}

TEST(SortedIndexBuffer, SortComparesWholeUnitsButLeavesEveryKeyAsItWas)
{
    using FInfo = FSortedIndexBuffer::FTriangleSortInfo;
    std::mt19937 Random(5);
    // One record (nothing to sort), a selection, and partitions.
    for (INT Count : {1, 8, 9, 300})
    {
        SCOPED_TRACE(Count);
        std::vector<FInfo> Records(Count);
        // Quarter steps put several different keys into one unit: 7.0, 7.25 and 7.75 must count as
        // ties.
        for (INT i = 0; i < Count; i++)
            Records[i] = {Count == 1 ? 3.75f : (FLOAT)(Random() % 40) + (FLOAT)(Random() % 4) * 0.25f, i, i, i};
        // The order: the plain sort's on the keys in whole units.
        std::vector<FInfo> Plain = Records;
        // Only the reference copy loses its fractions; the sort under test gets the full keys.
        for (FInfo& R : Plain)
            R.DistanceSquared = std::floor(R.DistanceSquared);
        PlainFarthestFirst(Plain);
        const std::vector<FInfo> Before = Records;
        FSortedIndexBuffer::Sort(Records.data(), Count);
        for (INT i = 0; i < Count; i++)
        {
            EXPECT_EQ(Records[i].Index0, Plain[i].Index0) << i;
            // Index0 is also the record's old position, so it leads back to the key the record
            // started with. A sort that left rounded keys behind would fail here.
            EXPECT_EQ(Records[i].DistanceSquared, Before[Records[i].Index0].DistanceSquared) << i;
        }
    }
}

namespace
{
// A lit actor of three upward vertices under directional lights pointing
// down, each adding 204 of red.
struct FLightingFixture
{
    FSceneFixture F;
    UStaticMesh* Mesh = nullptr;
    AStaticMeshActor* Owner = nullptr;
    UStaticMeshInstance* Instance = nullptr;

    FLightingFixture()
    {
        // MeshOf still makes five vertices although the one triangle uses three, so colours and
        // visibility bits are needed for five.
        Mesh = MeshOf(F.Package, {0, 1, 2}, {ListSection(0, 1, 1)});
        // Alpha is 10 times the vertex number and red is about half, so the tests can tell which
        // mesh colour was applied and whether it scaled the light.
        for (INT i = 0; i < 5; i++)
            Mesh->ColorStream.Colors.AddItem(FColor(128, 255, 255, (BYTE)(10 * i)));
        Owner = (AStaticMeshActor*)F.Level->SpawnActor(AStaticMeshActor::StaticClass(), NAME_None, FVector(0, 0, 0));
        Owner->StaticMesh = Mesh;
        Owner->bStaticLit = 1;
        Owner->DrawScale = 1.0f;
        Owner->DrawScale3D = FVector(1, 1, 1);
        Instance = ConstructObject<UStaticMeshInstance>(UStaticMeshInstance::StaticClass(), F.Package);
        Instance->ColorStream.Colors.AddZeroed(5);
    }
    ~FLightingFixture()
    {
        for (FStaticMeshLightInfo& Info : Instance->LightInfos)
            if (Info.LightActor)
            {
                // AddLight hung these records on the actors. The pointers are cleared so that no
                // actor is left with a freed one.
                delete Info.LightActor->DynamicLight;
                Info.LightActor->DynamicLight = nullptr;
            }
    }
    // The returned reference points into the LightInfos array, so use it before adding another
    // light, which may move the entries.
    FStaticMeshLightInfo& AddLight(INT bDynamic, BYTE Bits = 0xFF)
    {
        AActor* A = F.Spawn(FVector(0, 0, 100));
        A->LightEffect = 20;
        FDynamicLight* D = new FDynamicLight(A);
        D->Direction = FVector(0, 0, -1);
        // The light shines straight down on upward normals, so nothing is lost to the angle: 0.8 *
        // 255 = 204.
        D->Color = FPlane(0.8f, 0, 0, 1);
        D->Dynamic = bDynamic;
        D->Changed = 0;
        A->DynamicLight = D;
        FStaticMeshLightInfo& Info = *new (Instance->LightInfos) FStaticMeshLightInfo;
        Info.LightActor = A;
        // One bit per vertex, so a single byte is enough for the mesh's five.
        Info.VisibilityBits.AddItem(Bits);
        return Info;
    }
};
} // namespace

TEST(StaticMeshLightingColours, LightsAddAndSaturateThenTheMeshColoursApply)
{
    FLightingFixture L;
    L.AddLight(0);
    // 0x1B is binary 11011: bit 2 is clear, so vertex 2 misses this light.
    L.AddLight(0, 0x1B); // vertices 0, 1, 3, 4
    L.AddLight(0);
    L.AddLight(1);       // dynamic: drawn live, not baked
    new (L.Instance->LightInfos) FStaticMeshLightInfo; // its light gone
    const INT Revision = L.Instance->ColorStream.Revision;

    CalculateLighting(L.Mesh, L.Instance, L.Owner);
    EXPECT_EQ(L.Instance->ColorStream.Revision, Revision + 1);
    // Five entries went in; the one without an actor is removed and the dynamic one stays.
    ASSERT_EQ(L.Instance->LightInfos.Num(), 4) << "the entry without a light went";
    EXPECT_EQ(L.Instance->LightInfos(0).Applied, 1);
    // The dynamic light's entry, now last, is kept but marked as not baked in.
    EXPECT_EQ(L.Instance->LightInfos(3).Applied, 0);
    // Refers to the array itself, not to a copy, so the checks after later calls see the new
    // colours.
    const TArray<FColor>& C = L.Instance->ColorStream.Colors;
    // Without modulation: red saturated, alpha from the mesh colours.
    EXPECT_EQ(C(0).R, 255);
    EXPECT_EQ(C(0).G, 0);
    EXPECT_EQ(C(3).A, 30);
    L.Mesh->UseVertexColor = 1;
    CalculateLighting(L.Mesh, L.Instance, L.Owner);
    // 255 * 128 = 32640, and shifted down by 8 bits that is 127.
    EXPECT_EQ(C(0).R, (255 * 128) >> 8) << "modulated by the mesh's red";
    EXPECT_EQ(C(4).A, 40);

    // A static-mesh actor kept out of static lighting: nothing changes.
    L.Owner->bStaticLit = 0;
    // An unchanged revision shows that the colours were not even rewritten with equal values.
    const INT Kept = L.Instance->ColorStream.Revision;
    CalculateLighting(L.Mesh, L.Instance, L.Owner);
    EXPECT_EQ(L.Instance->ColorStream.Revision, Kept);
    EXPECT_EQ(C(0).R, (255 * 128) >> 8);
}

TEST(StaticMeshLightingColours, ShortArraysAreWalkedOnlyAsFarAsTheyGo)
{
    FLightingFixture L;
    L.Instance->ColorStream.Colors.Empty();
    L.Instance->ColorStream.Colors.AddZeroed(2); // fewer colours than vertices
    L.AddLight(0);
    FStaticMeshLightInfo& NoBits = L.AddLight(0);
    // The light itself is sound and would add another 204; without bits it must count as unseen,
    // not as seen everywhere.
    NoBits.VisibilityBits.Empty();
    L.Mesh->ColorStream.Colors.Empty();
    L.Mesh->ColorStream.Colors.AddItem(FColor(0, 0, 0, 99)); // one mesh colour
    CalculateLighting(L.Mesh, L.Instance, L.Owner);
    const TArray<FColor>& C = L.Instance->ColorStream.Colors;
    ASSERT_EQ(C.Num(), 2);
    // Two lights would have made 408 and so 255, which is why 204 proves that exactly one was
    // added.
    EXPECT_EQ(C(1).R, 204) << "one light only: the other has no bits";
    EXPECT_EQ(C(0).A, 99);
    EXPECT_EQ(C(1).A, 0) << "no mesh colour for it";
}

TEST_F(StaticMeshRenderTest, OnlySectionsWithAGlowMaterialDrawInTheGlowPassUnderTheirColour)
{
    // Four sections: plain, glowing, a glow modifier without a glow material,
    // plain again.
    Mesh = MeshOf(F.Package, {0, 1, 2, 1, 2, 3},
                  {ListSection(0, 1, 1), ListSection(3, 1, 1), ListSection(0, 1, 1), ListSection(3, 1, 1)});
    // Wraps a named texture in a glow modifier. A null GlowMaterial is allowed and stands for a
    // modifier that has nothing to draw in this pass.
    const auto GlowOf = [&](const char* Inner, UMaterial* GlowMaterial, FColor Colour) {
        UEGlow* Glow = ConstructObject<UEGlow>(UEGlow::StaticClass(), F.Package);
        Glow->Material = Named(F.Package, Inner, 0);
        Glow->GlowMaterial = GlowMaterial;
        Glow->GlowColor = Colour;
        return Glow;
    };
    UMaterial* Section[4] = {Named(F.Package, "Plain", 0), GlowOf("Lid", Named(F.Package, "Shine", 0), FColor(9, 8, 7, 6)),
                             GlowOf("Dull", nullptr, FColor(1, 2, 3, 4)), Named(F.Package, "Other", 0)};
    for (UMaterial* M : Section)
        (new (Mesh->Materials) FStaticMeshMaterial)->Material = M;
    // Comes after the new mesh is assigned, because Crate() takes whatever Mesh points to at that
    // moment.
    AStaticMeshActor* A = Crate(FVector(200, 0, 0));
    Light(1, 1, 0);
    ULevel* const Level = F.Viewer->XLevel;
    F.Viewer->XLevel = nullptr; // a level without nodes shows as wireframe
    // The counterpart of Draw() for the glow pass, with the same reset, camera and record but the
    // other entry point.
    const auto Glow = [&] {
        F.RI.Reset();
        FCameraSceneNode Camera = F.Camera(FVector(0, 0, 0));
        FDynamicActor Record(A);
        RenderStaticMeshGlow(&Record, &Camera, LightList, &F.RI);
        return F.RI.Done();
    };
    auto Calls = Glow();
    // The whole list is compared, so the inner textures Plain, Lid, Dull and Other must not be set
    // at all, not even for the glowing section.
    EXPECT_EQ(Matching(Calls, "SetMaterial"), std::vector<std::string>{"SetMaterial(Texture Shine)"});
    const INT Drawn = IndexOf(Calls, "SetMaterial(Texture Shine)");
    // Must be above 0, since the call before it is read next.
    ASSERT_GT(Drawn, 0);
    EXPECT_EQ(Calls[Drawn - 1], "SetAmbientLight(9, 8, 7, 6)") << "the glow colour right before its section";
    EXPECT_EQ(IndexOf(Calls, "SetAmbientLight(1, 2, 3, 4)"), -1) << "a modifier without glow material changes nothing";
    EXPECT_EQ(IndexOf(Calls, "SetStencilOp"), -1);
    EXPECT_GE(IndexOf(Calls, "SetLight(0, 1 0 0 1)"), 0);
    EXPECT_EQ(Calls.back(), "SetLight(0, none)") << "no light left set";

    // Wireframe draws no section.
    F.Viewer->RenderMode = 1;
    Calls = Glow();
    EXPECT_EQ(IndexOf(Calls, "SetMaterial"), -1);
    // The wireframe test changed the render mode and the level was taken away at the start; both
    // go back before the fixture is torn down.
    F.Viewer->RenderMode = 5;
    F.Viewer->XLevel = Level;
}
