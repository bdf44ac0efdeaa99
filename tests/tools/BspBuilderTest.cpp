// The BSP builder's layout: the brush's face chain and hull run, a room's
// walls, planes between cells, split faces and zones.
#include <gtest/gtest.h>

#include <bit>

#include "tests/fixtures/BuilderRooms.h"
#include "tests/fixtures/ThrowingError.h"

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
        if (i && !Parents(i))
        {
            // The split face's second piece: in the chain, off the tree.
            OffTree++;
            EXPECT_EQ(Model->Surfs(Node.iSurf).PolyFlags, 0x20u);
            EXPECT_EQ(Model->Nodes(i - 1).iPlane, i);
            EXPECT_EQ(Model->Nodes(i - 1).Plane, Node.Plane);
        }
    }
    EXPECT_GT(Cells, 0);
    EXPECT_EQ(OffTree, 1);

    // Empty leaves take the zone of their cell.
    for (INT i = 0; i < Model->Leaves.Num(); i++)
    {
        const FBox& Cell = Builder.LeafCells[i];
        EXPECT_EQ(Model->Leaves(i).iZone, Cell.Min.X >= 200 ? 4 : 0) << i;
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
