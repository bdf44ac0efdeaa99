// The BSP builder's layout: the brush's face chain and hull run, a room's
// walls, planes between cells, split faces and zones.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <set>

#include "tests/fixtures/BuilderRooms.h"
#include "tests/fixtures/ThrowingError.h"
#include "physics/XnModelLight.h"
#include "render/lighting/XnLightMap.h"
#include "world/XnActor.h"

namespace
{
std::vector<INT> HullRun(UModel* Model, INT iNode)
{
    const INT First = Model->Nodes(iNode).iCollisionBound;
    std::vector<INT> Entries;
    for (INT k = First; Model->LeafHulls(k) != INDEX_NONE; k++)
        Entries.push_back(Model->LeafHulls(k));
    return Entries;
}

FBox RunBox(UModel* Model, INT iNode)
{
    INT k = Model->Nodes(iNode).iCollisionBound;
    while (Model->LeafHulls(k) != INDEX_NONE)
        k++;
    FLOAT F[6];
    for (INT i = 0; i < 6; i++)
        F[i] = std::bit_cast<FLOAT>(Model->LeafHulls(k + 1 + i));
    return FBox(FVector(F[0], F[1], F[2]), FVector(F[3], F[4], F[5]));
}
} // namespace

TEST(BspBuilder, BrushIsTheChainOfItsSixFaces)
{
    UModel* Model = BoxBrush(64);
    EXPECT_EQ(Model->RootOutside, 1);
    ASSERT_EQ(Model->Nodes.Num(), 6);
    const FPlane Planes[6] = {{FVector(1, 0, 0), 64},  {FVector(-1, 0, 0), 64}, {FVector(0, 1, 0), 64},
                              {FVector(0, -1, 0), 64}, {FVector(0, 0, 1), 64},  {FVector(0, 0, -1), 64}};
    for (INT i = 0; i < 6; i++)
    {
        const FBspNode& Node = Model->Nodes(i);
        EXPECT_TRUE(Node.Plane == Planes[i]) << i;
        EXPECT_EQ(Node.NumVertices, 4);
        EXPECT_EQ(Node.NodeFlags, 0);
        EXPECT_EQ(Node.iFront, INDEX_NONE);
        EXPECT_NE(Node.iLeaf[1], INDEX_NONE) << "the front is an empty leaf";
        EXPECT_EQ(Node.iBack, i < 5 ? i + 1 : INDEX_NONE);
        EXPECT_EQ(Node.iCollisionBound != INDEX_NONE, i == 5);
        // The polygon winds about the face's normal.
        const FVector* P[3];
        for (INT k = 0; k < 3; k++)
            P[k] = &Model->Points(Model->Verts(Node.iVertPool + k).pVertex);
        EXPECT_GT(((*P[1] - *P[0]) ^ (*P[2] - *P[1])) | Node.Plane, 0.0f);
    }
    EXPECT_EQ(Model->Nodes(5).iLeaf[0], INDEX_NONE) << "the solid leaf has no leaf record";
    EXPECT_EQ(HullRun(Model, 5), (std::vector<INT>{0, 1, 2, 3, 4, 5}));
    const FBox Box = RunBox(Model, 5);
    EXPECT_EQ(Box.Min, FVector(-64, -64, -64));
    EXPECT_EQ(Box.Max, FVector(64, 64, 64));
    ASSERT_NE(Model->Polys, nullptr);
    EXPECT_EQ(Model->Polys->Element.Num(), 6);
    EXPECT_EQ(Model->BoundingBox.Max, FVector(64, 64, 64));
}

TEST(BspBuilder, RoomWallsCellsSplitFacesAndZones)
{
    FBspBuilder Builder;
    Builder.Room = FBox(FVector(0, 0, 0), FVector(400, 400, 200));
    FBuilderBox Left(FBox(FVector(50, 50, 0), FVector(100, 100, 50)));
    Left.SplitFace = BF_NegX;
    Left.SplitAt = 75;
    Left.SplitSurface.PolyFlags = 0x20;
    Builder.Solids.push_back(Left);
    Builder.Solids.push_back(FBuilderBox(FBox(FVector(300, 300, 0), FVector(350, 350, 50))));
    // On the zone's edge: its +X face faces the zone, its cell is outside.
    Builder.Solids.push_back(FBuilderBox(FBox(FVector(150, 150, 0), FVector(200, 250, 50))));
    Builder.Zones.push_back({FBox(FVector(200, 0, 0), FVector(400, 400, 200)), 4});
    UModel* Model = Builder.Build();
    EXPECT_EQ(Model->RootOutside, 0);
    EXPECT_EQ(Model->NumZones, 5);

    // The walls face in, each backed by a solid cell bounded by the walls
    // before it (used negated) and itself.
    for (INT i = 0; i < 6; i++)
    {
        const FBspNode& Wall = Model->Nodes(i);
        EXPECT_GT(Wall.Plane.PlaneDot(FVector(200, 200, 100)), 0.0f) << i;
        EXPECT_EQ(Wall.iBack, INDEX_NONE);
        EXPECT_EQ(Wall.iFront, i + 1);
        std::vector<INT> Expected;
        for (INT j = 0; j < i; j++)
            Expected.push_back(j | 0x40000000);
        Expected.push_back(i);
        EXPECT_EQ(HullRun(Model, i), Expected) << i;
    }
    EXPECT_EQ(RunBox(Model, 2).Min, FVector(0, 400, -BUILDER_WORLD)) << "behind the +Y wall, between the X walls";

    // Planes between cells carry no polygon and keep the walks' state.
    INT Cells = 0, OffTree = 0;
    TArray<INT> Parents;
    Parents.AddZeroed(Model->Nodes.Num());
    for (const FBspNode& Node : Model->Nodes)
        for (INT Child : {Node.iBack, Node.iFront})
            if (Child != INDEX_NONE)
                Parents(Child)++;
    for (INT i = 0; i < Model->Nodes.Num(); i++)
    {
        const FBspNode& Node = Model->Nodes(i);
        if (!Node.NumVertices)
        {
            Cells++;
            EXPECT_EQ(Node.NodeFlags, 0x01);
        }
        if (i && !Parents(i) && Model->Surfs(Node.iSurf).PolyFlags == 0x20u)
        {
            // The split face's second piece: in the chain, off the tree.
            OffTree++;
            EXPECT_EQ(Model->Nodes(i - 1).iPlane, i);
            EXPECT_EQ(Model->Nodes(i - 1).Plane, Node.Plane);
        }
    }
    EXPECT_GT(Cells, 0);
    EXPECT_EQ(OffTree, 1);

    // Every face of the solids faces the zone in front of it.
    for (INT i = 0; i < Model->Nodes.Num(); i++)
    {
        const FBspNode& Node = Model->Nodes(i);
        if (!Node.NumVertices || Node.Plane.Z != 0.0f || Node.Plane.Y != 0.0f)
            continue;
        const FVector Point = Model->Points(Model->Verts(Node.iVertPool).pVertex);
        if (Point.X == 0 || Point.X == 400)
            continue;
        const FLOAT FrontX = Point.X + Node.Plane.X;
        EXPECT_EQ(Node.iZone[1], FrontX > 200 ? 4 : 0) << "the face at X " << Point.X;
    }

    // A wall is cut where the zone meets it: each piece in its chain faces
    // the zone in front of it, and the pieces cover the wall.
    for (INT i = 0; i < 6; i++)
    {
        FLOAT Area = 0.0f;
        INT Pieces = 0;
        for (INT iNode = i; iNode != INDEX_NONE; iNode = Model->Nodes(iNode).iPlane)
        {
            const FBspNode& Piece = Model->Nodes(iNode);
            EXPECT_EQ(Piece.Plane, Model->Nodes(i).Plane) << i;
            EXPECT_TRUE(iNode == i || !Parents(iNode)) << "later pieces stay off the tree";
            FBox Box(0);
            for (INT k = 0; k < Piece.NumVertices; k++)
                Box += Model->Points(Model->Verts(Piece.iVertPool + k).pVertex);
            const FVector Size = Box.Max - Box.Min;
            Area += std::max(Size.X, 1.0f) * std::max(Size.Y, 1.0f) * std::max(Size.Z, 1.0f);
            const FVector Centre = (Box.Min + Box.Max) * 0.5f;
            EXPECT_EQ(Piece.iZone[1], Centre.X > 200 ? 4 : 0) << i << " at " << Centre.X;
            EXPECT_EQ(Piece.iZone[0], 0);
            Pieces++;
        }
        const FVector Room = FVector(400, 400, 200);
        const FLOAT Whole = (i / 2 == 0 ? 1.0f : Room.X) * (i / 2 == 1 ? 1.0f : Room.Y) * (i / 2 == 2 ? 1.0f : Room.Z);
        EXPECT_EQ(Area, Whole) << i;
        EXPECT_EQ(Pieces, i < 2 ? 1 : 2) << i;
    }

    // Empty leaves take the zone of their cell.
    for (INT i = 0; i < Model->Leaves.Num(); i++)
    {
        const FBox& Cell = Builder.LeafCells[i];
        EXPECT_EQ(Model->Leaves(i).iZone, (Cell.Min.X + Cell.Max.X) * 0.5f > 200 ? 4 : 0) << i;
    }
}

TEST(BspBuilder, RefusesOverlappingBoxes)
{
    FBspBuilder Builder;
    Builder.Solids.push_back(FBuilderBox(FBox(FVector(0, 0, 0), FVector(10, 10, 10))));
    Builder.Solids.push_back(FBuilderBox(FBox(FVector(5, 5, 5), FVector(20, 20, 20))));
    FThrowingError Error;
    FOutputDeviceError* Saved = GError;
    GError = &Error;
    EXPECT_NE(FatalMessage([&] { Builder.Build(); }).find("overlap"), std::string::npos);
    GError = Saved;
}

/*-----------------------------------------------------------------------------
	Light maps.
-----------------------------------------------------------------------------*/

namespace
{
// A steady white point light.
AActor* PointLight(const FVector& At, FLOAT LightRadius, UBOOL bDynamic = 0)
{
    AActor* Light = ConstructObject<AActor>(AActor::StaticClass());
    Light->Location = At;
    Light->LightType = 1;
    Light->LightSaturation = 255;
    Light->LightBrightness = 255.0f;
    Light->LightRadius = LightRadius;
    Light->bLightIsDynamic = bDynamic;
    return Light;
}

// A room 1024 square and 512 high with a pillar on its floor east of the
// middle (its east face in the light's shadow), lit by Lights.
UModel* LitRoom(std::vector<AActor*> Lights, FBspBuilder* Out = nullptr)
{
    FBspBuilder Builder;
    Builder.Room = FBox(FVector(-512, -512, 0), FVector(512, 512, 512));
    Builder.Solids.push_back(FBuilderBox(FBox(FVector(0, -64, 0), FVector(64, 64, 384))));
    Builder.Portals.push_back({FBox(FVector(-512, -512, 500), FVector(512, 512, 500)), {nullptr, PF_Invisible}});
    Builder.bLightMaps = 1;
    Builder.Lights = std::move(Lights);
    UModel* Model = Builder.Build();
    if (Out)
        *Out = Builder;
    return Model;
}

// The page's colour (red, green, blue; alpha 0) at a point of the face of
// node iNode.
FColor PageColour(UModel* Model, INT iNode, const FVector& At)
{
    const FLightMap& Map = Model->LightMaps(Model->Nodes(iNode).iLightMap);
    const FVector D = At - Map.Pan;
    const INT X = (INT)((D | Map.UAxis) / Map.UAxis.SizeSquared()), Y = (INT)((D | Map.VAxis) / Map.VAxis.SizeSquared());
    FStaticLightMapTexture& Page = Model->LightMapTextures(Map.TextureIndex).StaticTexture;
    const FColor& C = Page.Palette[Page.Data[0]((Map.OffsetY + Y) * Page.Width + Map.OffsetX + X)];
    return FColor(C.R, C.G, C.B, 0);
}

// The node of the floor piece under a point.
INT FloorNode(UModel* Model, const FVector& At)
{
    for (INT i = 0; i < Model->Nodes.Num(); i++)
    {
        const FBspNode& Node = Model->Nodes(i);
        if (!Node.NumVertices || Node.Plane.Z < 0.9f || Node.Plane.W != 0.0f)
            continue;
        FBox Box(0);
        for (INT k = 0; k < Node.NumVertices; k++)
            Box += Model->Points(Model->Verts(Node.iVertPool + k).pVertex);
        if (At.X >= Box.Min.X && At.X <= Box.Max.X && At.Y >= Box.Min.Y && At.Y <= Box.Max.Y)
            return i;
    }
    return INDEX_NONE;
}
} // namespace

TEST(BspBuilderLightMaps, EveryDrawnFaceHasALightMapPlacedOnItsSectionsPage)
{
    UModel* Model = LitRoom({});
    for (INT s = 0; s < Model->Sections.Num(); s++)
    {
        const FBspSection& Section = Model->Sections(s);
        if (Section.PolyFlags & PF_Invisible)
        {
            EXPECT_EQ(Section.iLightMapTexture, INDEX_NONE) << "the invisible sheet";
            continue;
        }
        ASSERT_GE(Section.iLightMapTexture, 0);
        FLightMapTexture& Page = Model->LightMapTextures(Section.iLightMapTexture);
        const INT W = Page.StaticTexture.Width, H = Page.StaticTexture.Height;
        EXPECT_EQ(Page.StaticTexture.Format, TEXF_P8);
        EXPECT_TRUE(std::has_single_bit((DWORD)W) && std::has_single_bit((DWORD)H) && H <= W);
        EXPECT_EQ(Page.StaticTexture.Data[0].Num(), W * H);
        // The page's light maps lie on it apart from each other.
        std::vector<BYTE> Used((size_t)W * H, 0);
        for (INT i : Page.LightMaps)
        {
            const FLightMap& Map = Model->LightMaps(i);
            EXPECT_EQ(Map.TextureIndex, Section.iLightMapTexture);
            ASSERT_LE(Map.OffsetX + Map.SizeX, W);
            ASSERT_LE(Map.OffsetY + Map.SizeY, H);
            for (INT y = 0; y < Map.SizeY; y++)
                for (INT x = 0; x < Map.SizeX; x++)
                    EXPECT_EQ(Used[(size_t)(Map.OffsetY + y) * W + Map.OffsetX + x]++, 0);
        }
        // Without lights, outside a level: the faces as they are (127, the
        // device's 1.0).
        for (BYTE Index : Page.StaticTexture.Data[0])
            EXPECT_EQ(Page.StaticTexture.Palette[Index], FColor(127, 127, 127, 127));
    }
    // Each face's corners fall on the centres of its light map's corner
    // texels, a texel every 32 units at most.
    INT Faces = 0;
    for (const FBspNode& Node : Model->Nodes)
    {
        if (!Node.NumVertices || (Model->Surfs(Node.iSurf).PolyFlags & PF_Invisible))
            continue;
        Faces++;
        ASSERT_GE(Node.iLightMap, 0);
        const FLightMap& Map = Model->LightMaps(Node.iLightMap);
        EXPECT_LE(Map.UAxis.Size(), 32.0f);
        EXPECT_LE(Map.VAxis.Size(), 32.0f);
        const FLightMapTexture& Page = Model->LightMapTextures(Map.TextureIndex);
        const FBspSection& Section = Model->Sections(Node.iSection);
        for (INT k = 0; k < Node.NumVertices; k++)
        {
            const FBspVertex& V = Section.Vertices.Vertices(Node.iFirstVertex + k);
            const FLOAT X = V.U2 * Page.StaticTexture.Width - Map.OffsetX, Y = V.V2 * Page.StaticTexture.Height - Map.OffsetY;
            EXPECT_TRUE(std::fabs(X - 0.5f) < 1e-3f || std::fabs(X - (Map.SizeX - 0.5f)) < 1e-3f) << X;
            EXPECT_TRUE(std::fabs(Y - 0.5f) < 1e-3f || std::fabs(Y - (Map.SizeY - 0.5f)) < 1e-3f) << Y;
        }
    }
    EXPECT_EQ(Faces, Model->LightMaps.Num());
}

TEST(BspBuilderLightMaps, StaticLightsAreBakedWithTheirShadowsAndListedByTheLeavesTheyReach)
{
    AActor* Light = PointLight(FVector(-256, 0, 96), 15.0f); // reaches 400
    FBspBuilder Builder;
    UModel* Model = LitRoom({Light}, &Builder);
    const INT Under = FloorNode(Model, FVector(-256, 0, 0));
    const INT Behind = FloorNode(Model, FVector(150, 0, 0));
    const INT Far = FloorNode(Model, FVector(-256, 450, 0));
    ASSERT_GE(Under, 0);
    ASSERT_GE(Behind, 0);
    ASSERT_GE(Far, 0);
    // At the light's foot: full light on the neutral base (127 + 254, held
    // at 255); in the pillar's shadow and out of reach, the base alone.
    EXPECT_EQ(PageColour(Model, Under, FVector(-256, 0, 0)), FColor(255, 255, 255, 0));
    EXPECT_EQ(PageColour(Model, Behind, FVector(150, 0, 0)), FColor(127, 127, 127, 0)) << "shadowed";
    EXPECT_EQ(PageColour(Model, Far, FVector(-256, 500, 0)), FColor(127, 127, 127, 0)) << "out of reach";
    const FColor Side = PageColour(Model, Under, FVector(-256, 250, 0));
    EXPECT_GT(Side.R, 127);
    EXPECT_LT(Side.R, 255);
    // The floor piece under the light keeps the light's shadow bitmap: its
    // rectangle inside the light map, the light's foot seeing it.
    const FLightMap& Map = Model->LightMaps(Model->Nodes(Under).iLightMap);
    ASSERT_EQ(Map.Bitmaps.Num(), 1);
    const FLightBitmap& B = Map.Bitmaps(0);
    EXPECT_EQ(B.LightActor, Light);
    EXPECT_TRUE(LightBitmapFits(Map, B, false));
    for (const FBspNode& Node : Model->Nodes)
        if (Node.NumVertices && Node.Plane.X < -0.9f && Node.Plane.W == -512.0f)
        {
            EXPECT_EQ(Model->LightMaps(Node.iLightMap).Bitmaps.Num(), 0) << "the east wall lies out of reach";
        }

    // The leaves whose cells the light reaches list it, the others nothing.
    for (INT i = 0; i < Model->Leaves.Num(); i++)
    {
        const FBox& Cell = Builder.LeafCells[i];
        const FVector Nearest(std::clamp(-256.0f, Cell.Min.X, Cell.Max.X), std::clamp(0.0f, Cell.Min.Y, Cell.Max.Y),
                              std::clamp(96.0f, Cell.Min.Z, Cell.Max.Z));
        const INT First = Model->Leaves(i).iPermeating;
        if ((Nearest - Light->Location).SizeSquared() < 400.0f * 400.0f)
        {
            ASSERT_GE(First, 0) << i;
            EXPECT_EQ(Model->Lights(First), Light);
            EXPECT_EQ(Model->Lights(First + 1), nullptr);
        }
        else
            EXPECT_EQ(First, INDEX_NONE) << i;
    }
}

TEST(BspBuilderLightMaps, DynamicLightsAreNeitherBakedNorListed)
{
    UModel* Model = LitRoom({PointLight(FVector(-256, 0, 96), 15.0f, 1)});
    for (FLightMapTexture& Page : Model->LightMapTextures)
        for (BYTE Index : Page.StaticTexture.Data[0])
            EXPECT_EQ(Page.StaticTexture.Palette[Index], FColor(127, 127, 127, 127));
    EXPECT_EQ(Model->Lights.Num(), 0);
    for (const FLeaf& Leaf : Model->Leaves)
        EXPECT_EQ(Leaf.iPermeating, INDEX_NONE);
}

TEST(BspBuilderLightMaps, PagesAreReducedTo256Colours)
{
    // A few colours keep their exact values; a 64 x 64 gradient of 4,096
    // takes all 256 entries, each texel within a few steps of its colour.
    const struct
    {
        INT Colours;
        INT Tolerance;
    } Cases[] = {{3, 0}, {256, 0}, {4096, 8}};
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.Colours);
        std::vector<FColor> Texels;
        for (INT i = 0; i < Case.Colours; i++)
            Texels.push_back(FColor((BYTE)(4 * (i % 64)), (BYTE)(4 * (i / 64)), 90, 255));
        Texels.push_back(Texels[0]);
        FColor Palette[256];
        TArray<BYTE> Indices;
        ReduceToPalette(Texels, Palette, Indices);
        ASSERT_EQ(Indices.Num(), (INT)Texels.size());
        INT Worst = 0;
        std::set<BYTE> Used;
        for (size_t i = 0; i < Texels.size(); i++)
        {
            const FColor& P = Palette[Indices((INT)i)];
            Used.insert(Indices((INT)i));
            Worst = std::max({Worst, std::abs(P.R - Texels[i].R), std::abs(P.G - Texels[i].G), std::abs(P.B - Texels[i].B)});
        }
        EXPECT_LE(Worst, Case.Tolerance);
        EXPECT_EQ((INT)Used.size(), std::min(Case.Colours, 256));
    }
}
