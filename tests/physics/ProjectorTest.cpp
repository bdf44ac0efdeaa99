// Projections on the BSP: the convex-volume node query, the six-plane clip,
// projection entries with their expiry, and light projections.
#include <gtest/gtest.h>

#include <vector>

#include "materials/XnMaterial.h"
#include "physics/XnModel.h"
#include "render/projectors/AKvLightProjector.h"
#include "world/XnEngineClasses.h"

// A material of a given size in texels.
class UProjectorTestMaterial : public UMaterial
{
    DECLARE_ENGINE_CLASS(UProjectorTestMaterial, UMaterial, 0, ProjectorTest)
public:
    INT Size = 0;
    UProjectorTestMaterial() {}
    INT MaterialUSize() override { return Size; }
    INT MaterialVSize() override { return Size; }
};
IMPLEMENT_CLASS(UProjectorTestMaterial)

namespace
{
// A model put together node by node: each node gets its own surface (with
// normal, texture axes along X and Y, base at the origin) and polygon.
struct FProjectorModel
{
    UModel* Model = ConstructObject<UModel>(UModel::StaticClass());

    INT Node(const FPlane& Plane, std::vector<FVector> Polygon = {}, DWORD PolyFlags = 0)
    {
        FBspSurf& Surf = *new (Model->Surfs) FBspSurf;
        Surf.PolyFlags = PolyFlags;
        Surf.pBase = Model->Points.AddItem(FVector(0, 0, 0));
        Surf.vNormal = Model->Vectors.AddItem(Plane);
        Surf.vTextureU = Model->Vectors.AddItem(FVector(1, 0, 0));
        Surf.vTextureV = Model->Vectors.AddItem(FVector(0, 1, 0));
        FBspNode& Node = *new (Model->Nodes) FBspNode;
        Node.Plane = Plane;
        Node.iSurf = Model->Surfs.Num() - 1;
        Node.iVertPool = Model->Verts.Num();
        Node.NumVertices = (BYTE)Polygon.size();
        for (const FVector& P : Polygon)
        {
            FVert& Vert = *new (Model->Verts) FVert;
            Vert.pVertex = Model->Points.AddItem(P);
        }
        return Model->Nodes.Num() - 1;
    }
};

const std::vector<FVector> Square = {FVector(0, 0, 0), FVector(10, 0, 0), FVector(10, 10, 0), FVector(0, 10, 0)};

// Six planes keeping the box [-100, 100]^3, the fourth replaced by Fourth.
struct FProjectorFrustum
{
    FPlane Planes[6] = {FPlane(1, 0, 0, -100), FPlane(-1, 0, 0, -100), FPlane(0, 1, 0, -100),
                        FPlane(0, -1, 0, -100), FPlane(0, 0, 1, -100), FPlane(0, 0, -1, -100)};
    explicit FProjectorFrustum(const FPlane* Fourth = nullptr)
    {
        if (Fourth)
            Planes[3] = *Fourth;
    }
};

FProjectorRenderInfo* NewRenderInfo(INT References, FLOAT Expires = 0.0f)
{
    FProjectorRenderInfo* Info = new (appMalloc(sizeof(FProjectorRenderInfo), "Test")) FProjectorRenderInfo;
    Info->ReferenceCount = References;
    Info->Expires = Expires;
    return Info;
}

std::vector<FVector> VerticesOf(const FBspNodeProjectorInfo& Entry)
{
    return std::vector<FVector>(Entry.Vertices.begin(), Entry.Vertices.end());
}
} // namespace

TEST(BspProjection, ConvexVolumeCollectsFacingNodesThroughTheBoxThenFiltersByPlanes)
{
    FProjectorModel M;
    // The box (0,0,0) +- 10 is searched as +- 11. Node 0 lies 11.5 below:
    // only its front is walked (node 5 never is); node 1 lies 10.5 above
    // and faces the direction; its coplanar node 3 faces away; node 2 passes
    // the centre with normal . Direction exactly the threshold; node 4 does.
    M.Node(FPlane(0, 0, 1, -11.5f));
    M.Node(FPlane(0, 0, 1, 10.5f), {FVector(-5, -5, 10.5f), FVector(5, 0, 10.5f), FVector(-5, 5, 10.5f)});
    M.Node(FPlane(0, 0.8660254f, -0.5f, 0));
    M.Node(FPlane(0, 0, -1, -10.5f));
    M.Node(FPlane(1, 0, 0, 0), {FVector(0, -5, -5), FVector(0, 5, -5), FVector(0, 5, 5), FVector(0, -5, 5)});
    M.Node(FPlane(1, 0, 0, 0));
    UModel* Model = M.Model;
    Model->Nodes(0).iFront = 1, Model->Nodes(0).iBack = 5;
    Model->Nodes(1).iBack = 2, Model->Nodes(1).iPlane = 3;
    Model->Nodes(2).iFront = 4;

    FBox Box(FVector(-10, -10, -10), FVector(10, 10, 10));
    const FVector Direction(0, 0, -1);
    auto Run = [&](std::vector<FPlane> Planes) {
        TArray<INT> Result;
        Result.AddItem(99);
        const INT Count = Model->ConvexVolumeMultiCheck(Box, Planes.data(), (INT)Planes.size(), Direction, Result, 0.5f);
        EXPECT_EQ(Count, Result.Num());
        return std::vector<INT>(Result.begin(), Result.end());
    };
    EXPECT_EQ(Run({}), (std::vector<INT>{1, 4}));
    // Node 4's polygon lies on x = 0 (no vertex in front): removed.
    EXPECT_EQ(Run({FPlane(0, 0, 1, -50), FPlane(1, 0, 0, 0)}), (std::vector<INT>{1}));
    // Node 1 touches x = 5 with one vertex and lies behind otherwise.
    EXPECT_EQ(Run({FPlane(1, 0, 0, 5)}), (std::vector<INT>{}));
    // A surface with flag 0x1 stays whatever the planes.
    Model->Surfs(Model->Nodes(4).iSurf).PolyFlags = 0x1;
    EXPECT_EQ(Run({FPlane(1, 0, 0, 5)}), (std::vector<INT>{4}));

    // No nodes: 0, and the result emptied.
    UModel* Empty = ConstructObject<UModel>(UModel::StaticClass());
    TArray<INT> Result;
    Result.AddItem(7);
    EXPECT_EQ(Empty->ConvexVolumeMultiCheck(Box, nullptr, 0, Direction, Result, 0.5f), 0);
    EXPECT_EQ(Result.Num(), 0);
}

TEST(BspProjection, ClipKeepsInsideVerticesReversedAndCutsAtPlanes)
{
    const FPlane HalfX(-1, 0, 0, -5), UpToTen(-1, 0, 0, -10), BeyondTwenty(1, 0, 0, 20);
    struct FCase
    {
        const char* Name;
        const FPlane* Fourth;
        std::vector<FVector> Want;
    } Cases[] = {
        {"inside", nullptr, {FVector(0, 10, 0), FVector(10, 10, 0), FVector(10, 0, 0), FVector(0, 0, 0)}},
        {"x <= 5", &HalfX, {FVector(0, 10, 0), FVector(5, 10, 0), FVector(5, 0, 0), FVector(0, 0, 0)}},
        {"on x = 10", &UpToTen, {FVector(0, 10, 0), FVector(10, 10, 0), FVector(10, 0, 0), FVector(0, 0, 0)}},
        {"outside", &BeyondTwenty, {}},
    };
    for (const FCase& C : Cases)
    {
        FProjectorModel M;
        const INT iNode = M.Node(FPlane(0, 0, 1, 0), Square);
        FProjectorRenderInfo* Info = NewRenderInfo(2);
        FProjectorFrustum Frustum(C.Fourth);
        M.Model->AttachProjector(iNode, Info, Frustum.Planes);
        const auto& Projectors = M.Model->Nodes(iNode).Projectors;
        if (C.Want.empty())
        {
            // Clipped to nothing: the entry goes, with the reference it held.
            EXPECT_EQ(Projectors.Num, 0) << C.Name;
            EXPECT_EQ(Info->ReferenceCount, 1) << C.Name;
        }
        else
        {
            ASSERT_EQ(Projectors.Num, 1) << C.Name;
            EXPECT_EQ(Projectors(0).RenderInfo, Info);
            EXPECT_EQ(VerticesOf(Projectors(0)), C.Want) << C.Name;
            EXPECT_EQ(Info->ReferenceCount, 2) << C.Name;
        }
        M.Model->ConditionalDestroy();
        ReleaseProjectorRenderInfo(Info);
    }

    // Without planes the entry covers the whole node, no vertices.
    FProjectorModel M;
    const INT iNode = M.Node(FPlane(0, 0, 1, 0), Square);
    FProjectorRenderInfo* Info = NewRenderInfo(2);
    M.Model->AttachProjector(iNode, Info, nullptr);
    ASSERT_EQ(M.Model->Nodes(iNode).Projectors.Num, 1);
    EXPECT_EQ(M.Model->Nodes(iNode).Projectors(0).Vertices.Num, 0);
    M.Model->ConditionalDestroy();
    ReleaseProjectorRenderInfo(Info);
}

TEST(BspProjection, AttachDropsExpiredEntriesAndStampsTheRest)
{
    FProjectorModel M;
    const INT iNode = M.Node(FPlane(0, 0, 1, 0), Square);
    const FLOAT Now = (FLOAT)appSeconds();
    FProjectorRenderInfo* Expired = NewRenderInfo(2, Now);
    FProjectorRenderInfo* Never = NewRenderInfo(2, 0.0f);
    FProjectorRenderInfo* Later = NewRenderInfo(2, Now + 1000.0f);
    FProjectorRenderInfo* Fresh = NewRenderInfo(2);
    for (FProjectorRenderInfo* Info : {Expired, Never, Later})
        M.Model->AttachProjector(iNode, Info, nullptr);
    // Now reaches Expired's time (its float may lie a little ahead).
    while (appSeconds() < (DOUBLE)Expired->Expires)
    {
    }
    // The first attach ran while Expired was live; the next one drops it.
    M.Model->AttachProjector(iNode, Fresh, nullptr);
    const auto& Projectors = M.Model->Nodes(iNode).Projectors;
    ASSERT_EQ(Projectors.Num, 3);
    EXPECT_EQ(Projectors(0).RenderInfo, Never);
    EXPECT_EQ(Projectors(1).RenderInfo, Later);
    EXPECT_EQ(Projectors(2).RenderInfo, Fresh);
    EXPECT_EQ(Expired->ReferenceCount, 1);
    EXPECT_GE(Never->LastRenderTime, Now);
    EXPECT_GE(Later->LastRenderTime, Now);
    M.Model->ConditionalDestroy();
    for (FProjectorRenderInfo* Info : {Expired, Never, Later, Fresh})
        ReleaseProjectorRenderInfo(Info);
}

TEST(BspProjection, LightProjectionsFacingFlagsTextureCoordinatesAndLift)
{
    AKvLightProjector* Light = ConstructObject<AKvLightProjector>(AKvLightProjector::StaticClass());
    Light->Rotation = FRotator(0, 0, 0); // looks along +X
    Light->ProjectionFov = 90;
    FProjectorFrustum Frustum;

    // A surface whose normal . the light's direction is 0.8, above sin 45.
    {
        FProjectorModel M;
        const INT iNode = M.Node(FPlane(0.8f, 0.6f, 0, 0), Square);
        M.Model->AttachLightProjector(Light, iNode, Frustum.Planes);
        EXPECT_EQ(Light->LitNodes.Num(), 0);
        Light->ProjectorFlags |= AProjector::bLightAnyFacing;
        M.Model->AttachLightProjector(Light, iNode, nullptr);
        ASSERT_EQ(Light->LitNodes.Num(), 1);
        const FLightProjectorNodeInfo& Record = Light->LitNodes(0);
        EXPECT_EQ(Record.iNode, iNode);
        EXPECT_EQ(Record.Normal, FVector(0.8f, 0.6f, 0));
        EXPECT_EQ(Record.FirstVertex, -1);
        EXPECT_EQ(Record.EndVertex, -1);
        Light->ProjectorFlags &= ~AProjector::bLightAnyFacing;
        Light->LitNodes.Empty();
    }
    // Flag 0x80 on the surface: nothing.
    {
        FProjectorModel M;
        const INT iNode = M.Node(FPlane(0, 0, 1, 0), Square, 0x80);
        M.Model->AttachLightProjector(Light, iNode, Frustum.Planes);
        EXPECT_EQ(Light->LitNodes.Num(), 0);
    }
    // A 64 x 64 material: a point 32 along the U axis from the base has U
    // 0.5; the vertices lie 0.5 off the face, reversed; a clip to nothing
    // still leaves a record. Without a section, or a size, U and V are 0.
    UProjectorTestMaterial* Material = ConstructObject<UProjectorTestMaterial>(UProjectorTestMaterial::StaticClass());
    for (INT Size : {64, 0, -1})
    {
        FProjectorModel M;
        const INT iNode = M.Node(FPlane(0, 0, 1, 0), {FVector(32, 0, 0), FVector(32, 16, 0), FVector(0, 16, 0)});
        Material->Size = Size < 0 ? 64 : Size;
        if (Size >= 0)
        {
            new (M.Model->Sections) FBspSection;
            M.Model->Sections(0).Material = Material;
            M.Model->Nodes(iNode).iSection = 0;
        }
        M.Model->AttachLightProjector(Light, iNode, Frustum.Planes);
        ASSERT_EQ(Light->LitNodes.Num(), 1);
        EXPECT_EQ(Light->LitNodes(0).FirstVertex, 0);
        ASSERT_EQ(Light->LitNodes(0).EndVertex, 3);
        const FLightProjectorVertex& Last = Light->LitVertices(0); // the polygon's last vertex first
        EXPECT_EQ(Last.Position, FVector(0, 16, 0.5f));
        const FLightProjectorVertex& First = Light->LitVertices(2);
        EXPECT_EQ(First.Position, FVector(32, 0, 0.5f));
        EXPECT_EQ(First.U, Size == 64 ? 0.5f : 0.0f) << Size;
        EXPECT_EQ(Last.V, Size == 64 ? 0.25f : 0.0f) << Size;
        const FPlane Away(1, 0, 0, 50);
        FProjectorFrustum Outside(&Away);
        M.Model->AttachLightProjector(Light, iNode, Outside.Planes);
        ASSERT_EQ(Light->LitNodes.Num(), 2);
        EXPECT_EQ(Light->LitNodes(1).FirstVertex, 3);
        EXPECT_EQ(Light->LitNodes(1).EndVertex, 3);
        Light->LitNodes.Empty();
        Light->LitVertices.Empty();
    }
}

TEST(BspProjection, LightProjectionInterpolatesTextureCoordinatesAtCuts)
{
    AKvLightProjector* Light = ConstructObject<AKvLightProjector>(AKvLightProjector::StaticClass());
    Light->Rotation = FRotator(0, 0, 0);
    Light->ProjectionFov = 90;
    UProjectorTestMaterial* Material = ConstructObject<UProjectorTestMaterial>(UProjectorTestMaterial::StaticClass());
    Material->Size = 10;
    FProjectorModel M;
    const INT iNode = M.Node(FPlane(0, 0, 1, 0), Square);
    new (M.Model->Sections) FBspSection;
    M.Model->Sections(0).Material = Material;
    M.Model->Nodes(iNode).iSection = 0;
    const FPlane HalfX(-1, 0, 0, -5);
    FProjectorFrustum Frustum(&HalfX);
    M.Model->AttachLightProjector(Light, iNode, Frustum.Planes);
    ASSERT_EQ(Light->LitVertices.Num(), 4);
    // The cut at x = 5 lies halfway along U.
    EXPECT_EQ(Light->LitVertices(1).Position, FVector(5, 10, 0.5f));
    EXPECT_FLOAT_EQ(Light->LitVertices(1).U, 0.5f);
    EXPECT_FLOAT_EQ(Light->LitVertices(1).V, 1.0f);
}
