// What a model rebuilds after loading, the bound of a brush and the leaves
// a box reaches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/KvTimers.h"
#include "tests/fixtures/BuilderRooms.h"

namespace
{
// A model of hand-made nodes on surface 0 (reflective) with the given vertex
// counts, their positions in section 0; node 1 of three vertices has no
// section when bSectionless.
UModel* ReflectiveNodes(const std::vector<std::vector<FVector>>& Polygons, UBOOL bSectionless = 0)
{
    UModel* Model = ConstructObject<UModel>(UModel::StaticClass());
    // Surf is filled in before the second surface is appended, because an append may move the
    // array and leave the pointer stale.
    FBspSurf* Surf = new (Model->Surfs) FBspSurf;
    Surf->PolyFlags = PF_Reflective;
    new (Model->Surfs) FBspSurf;
    // The section pointer stays usable through the whole loop only because no other section is
    // appended after it.
    FBspSection* Section = new (Model->Sections) FBspSection;
    for (size_t i = 0; i < Polygons.size(); i++)
    {
        FBspNode* Node = new (Model->Nodes) FBspNode;
        Node->iSurf = 0;
        Node->NumVertices = (BYTE)Polygons[i].size();
        Node->iSection = bSectionless && i == 1 ? INDEX_NONE : 0;
        // Taken before this polygon's vertices are appended, so it is the start of its run.
        // Polygons of 4, 3 and 5 vertices start at 0, 4 and 7. A sectionless node's vertices are
        // appended too, so later starts do not shift.
        Node->iFirstVertex = Section->Vertices.Vertices.Num();
        for (const FVector& P : Polygons[i])
        {
            FBspVertex Vertex{};
            Vertex.Position = P;
            Section->Vertices.Vertices.AddItem(Vertex);
        }
    }
    // A node of the other surface between them.
    FBspNode* Other = new (Model->Nodes) FBspNode;
    // This node is appended after the loop, so the polygon nodes keep the indices 0 to
    // Polygons.size() - 1 that the tests rely on.
    Other->iSurf = 1;
    return Model;
}

std::vector<INT> Sorted(const TArray<INT>& Leaves)
{
    // Works on a copy, so the caller's array keeps the order of the walk. Duplicates are kept, so
    // a leaf reported twice still fails a comparison.
    std::vector<INT> Result(Leaves.begin(), Leaves.end());
    std::sort(Result.begin(), Result.end());
    return Result;
}
} // namespace

TEST(ModelAfterLoad, RebuildsNodeListsAndFreesWhatThePacketsHold)
{
    UModel* Model = LoadModel(SaveModel(RandomRoom(12, 3).Build()));
    new (Model->LightMaps) FLightMap;
    // Read before PostLoad to show that freeing the vertices leaves the id of the vertex stream as
    // it was.
    const QWORD CacheId = Model->Sections(0).Vertices.CacheId;

    Model->PostLoad();
    // Built by one pass in node order, so each surface's list must be ascending and name each of
    // its nodes once. A missing, repeated or misplaced node fails the comparison below.
    std::vector<std::vector<INT>> Expected(Model->Surfs.Num());
    for (INT i = 0; i < Model->Nodes.Num(); i++)
        Expected[Model->Nodes(i).iSurf].push_back(i);
    for (INT i = 0; i < Model->Surfs.Num(); i++)
        EXPECT_EQ(std::vector<INT>(Model->Surfs(i).Nodes.begin(), Model->Surfs(i).Nodes.end()), Expected[i]);
    EXPECT_EQ(Model->LightMaps.Num(), 0);
    for (const FBspSection& Section : Model->Sections)
        EXPECT_EQ(Section.Vertices.Vertices.Num(), 0);
    EXPECT_EQ(Model->Sections(0).Vertices.CacheId, CacheId);
    // Every node with a polygon got its patch; the planes between cells
    // none.
    for (INT i = 0; i < Model->Nodes.Num(); i++)
        EXPECT_EQ(Model->Nodes(i).RenderPacket != nullptr, Model->Nodes(i).NumVertices > 0) << "node " << i;
    EXPECT_EQ(Model->ReflectSurfs.Num(), 0);
}

TEST(ModelAfterLoad, ReflectiveSurfacesGetTheirPolygonsAndEdgeLines)
{
    const std::vector<FVector> Square{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
    UModel* Model = ReflectiveNodes({Square, {{0, 0, 1}, {5, 0, 1}, {0, 5, 1}},
                                     {{0, 0, 2}, {4, 0, 2}, {6, 3, 2}, {2, 6, 2}, {-1, 3, 2}}});
    Model->PostLoad();
    ASSERT_EQ(Model->ReflectSurfs.Num(), 1);
    EXPECT_EQ(Model->ReflectSurfs(0), 0);
    EXPECT_EQ(Model->Surfs(1).ReflectInfo, nullptr);
    const FReflectInfo* Info = Model->Surfs(0).ReflectInfo;
    ASSERT_NE(Info, nullptr);
    // One polygon for each node of surface 0. The extra node of surface 1 must not be counted.
    ASSERT_EQ(Info->Count, 3);
    const INT Counts[3] = {4, 3, 5};
    for (INT k = 0; k < 3; k++)
        EXPECT_EQ(Info->Polys[k].NumVertices, Counts[k]);
    // Each line is (a, b, c) with a*x + b*y + c = 0 along the edge from vertex k to k + 1, the
    // last edge closing to vertex 0. For edge 1, from (10,0) to (10,10), a = 0 - 10, b = 10 - 10
    // and c = 100. At the centre (5,5) all four lines give +50, so inside is positive for this
    // winding.
    const FLOAT Lines[4][3] = {{0, 10, 0}, {-10, 0, 100}, {0, -10, 100}, {10, 0, 0}};
    for (INT k = 0; k < 4; k++)
    {
        EXPECT_EQ(Info->Polys[0].Vertices[k], Square[k]);
        for (INT c = 0; c < 3; c++)
            EXPECT_EQ(Info->Polys[0].EdgeLines[k][c], Lines[k][c]) << k << " " << c;
    }

    // A node without section vertices gets zero positions (and lines).
    UModel* Sectionless = ReflectiveNodes({Square, {{1, 1, 1}, {5, 1, 1}, {1, 5, 1}}}, 1);
    Sectionless->PostLoad();
    // Entry 1 belongs to node 1, the one without a section. Its vertex count still comes from the
    // node, so the polygon is kept and not skipped.
    const FReflectPoly& Empty = Sectionless->Surfs(0).ReflectInfo->Polys[1];
    ASSERT_EQ(Empty.NumVertices, 3);
    for (INT k = 0; k < 3; k++)
    {
        EXPECT_EQ(Empty.Vertices[k], FVector(0, 0, 0));
        EXPECT_EQ(Empty.EdgeLines[k][0] + Empty.EdgeLines[k][1] + Empty.EdgeLines[k][2], 0.0f);
    }
}

TEST(ModelAfterLoad, BuildBoundFromThePolygons)
{
    UModel* Model = ConstructObject<UModel>(UModel::StaticClass());
    // A newly constructed model has a null Polys, and this call creates the list that the next
    // line appends to.
    Model->EmptyModel(1, 1);
    FPoly* Quad = new (Model->Polys->Element) FPoly;
    Quad->NumVertices = 4;
    Quad->Vertex[0] = FVector(0, 0, 0);
    Quad->Vertex[1] = FVector(10, 0, 0);
    Quad->Vertex[2] = FVector(10, 20, 0);
    Quad->Vertex[3] = FVector(0, 20, 0);
    Quad->Vertex[4] = FVector(99, 99, 99); // past NumVertices: not a vertex
    Model->BuildBound();
    EXPECT_TRUE(Model->BoundingBox.IsValid);
    EXPECT_EQ(Model->BoundingBox.Min, FVector(0, 0, 0));
    EXPECT_EQ(Model->BoundingBox.Max, FVector(10, 20, 0));
    EXPECT_EQ(FVector(Model->BoundingSphere), FVector(5, 10, 0));
    // The centre (5, 10) is sqrt(25 + 100) = 11.18 from each corner, and the radius is that
    // distance enlarged by a thousandth, about 11.19.
    EXPECT_NEAR(Model->BoundingSphere.W, sqrtf(125.0f) * 1.001f, 1e-4f);

    // No polygons: the box becomes empty, the sphere stays.
    Model->Polys->Element.Empty();
    Model->BuildBound();
    EXPECT_FALSE(Model->BoundingBox.IsValid);
    EXPECT_EQ(Model->BoundingBox.Max, FVector(0, 0, 0));
    EXPECT_EQ(FVector(Model->BoundingSphere), FVector(5, 10, 0));
    Model->Polys = nullptr;
    // A valid box is set first, so the check shows that BuildBound resets it even when there is no
    // polygon list to read.
    Model->BoundingBox = FBox(FVector(1, 1, 1), FVector(2, 2, 2));
    Model->BuildBound();
    EXPECT_FALSE(Model->BoundingBox.IsValid);
}

TEST(ModelAfterLoad, BoxLeavesOfOneNode)
{
    UModel* Model = ConstructObject<UModel>(UModel::StaticClass());
    FBspNode* Node = new (Model->Nodes) FBspNode;
    // The plane is z = 0 facing up, so leaf 0 lies behind it (below) and leaf 1 in front (above).
    Node->Plane = FPlane(FVector(0, 0, 1), 0.0f);
    Node->iLeaf[0] = 0;
    Node->iLeaf[1] = 1;
    // The counter is global and other tests may have raised it, so only its growth is checked.
    const INT Runs = stKvProfStats[KVPROF_BoxLeaves].StopCount;

    TArray<INT> Leaves;
    Model->BoxLeaves(FBox(FVector(-1, -1, 0), FVector(1, 1, 10)), Leaves);
    EXPECT_EQ(std::vector<INT>(Leaves.begin(), Leaves.end()), (std::vector<INT>{1})) << "touching reaches no further";
    // The same array is passed again without clearing it. The result is {0, 1} and not {1, 0, 1},
    // so each call starts from an empty list.
    Model->BoxLeaves(FBox(FVector(-1, -1, -5), FVector(1, 1, 5)), Leaves);
    EXPECT_EQ(std::vector<INT>(Leaves.begin(), Leaves.end()), (std::vector<INT>{0, 1})) << "back first";
    EXPECT_EQ(stKvProfStats[KVPROF_BoxLeaves].StopCount, Runs + 2);

    // No nodes: nothing, the array keeping its buffer.
    UModel* Empty = ConstructObject<UModel>(UModel::StaticClass());
    const INT Capacity = Leaves.Capacity;
    const void* Buffer = Leaves.GetData();
    Empty->BoxLeaves(FBox(FVector(0, 0, 0), FVector(1, 1, 1)), Leaves);
    EXPECT_EQ(Leaves.Num(), 0);
    EXPECT_EQ(Leaves.Capacity, Capacity);
    EXPECT_EQ(Leaves.GetData(), Buffer);
}

TEST(ModelAfterLoad, BoxLeavesAreTheCellsTheBoxOverlaps)
{
    // Random boxes in a random room: the leaves BoxLeaves finds are exactly
    // those whose cells the box overlaps (touching does not count), each
    // once.
    FBspBuilder Builder = RandomRoom(60, 11);
    Builder.Zones.push_back({FBox(FVector(-300, -300, 0), FVector(0, 0, 200)), 3});
    UModel* Model = Builder.Build();
    // The cells are indexed by leaf number below, which is only meaningful when there is one cell
    // for each leaf.
    ASSERT_EQ((INT)Builder.LeafCells.size(), Model->Leaves.Num());
    DWORD Seed = 5;
    auto Random = [&Seed](FLOAT Range) {
        // The multiplication wraps at 32 bits by design. The top 24 bits divided by 2^24 give a
        // fraction from 0 up to 1 that a float holds exactly, and the fixed seed makes the
        // sequence repeatable.
        Seed = Seed * 1664525u + 1013904223u;
        return (FLOAT)(Seed >> 8) / 16777216.0f * Range;
    };
    const FBox& Room = Builder.Room;
    TArray<INT> Leaves;
    for (INT i = 0; i < 300; i++)
    {
        const FVector Min(Room.Min.X + Random(Room.Max.X - Room.Min.X), Room.Min.Y + Random(Room.Max.Y - Room.Min.Y),
                          Random(600) - 50);
        // Sides run from 1 to 121 units, so no box is flat and each has a volume that can overlap
        // a cell.
        const FBox Box(Min, Min + FVector(1 + Random(120), 1 + Random(120), 1 + Random(120)));
        Model->BoxLeaves(Box, Leaves);
        std::vector<INT> Expected;
        for (INT Leaf = 0; Leaf < (INT)Builder.LeafCells.size(); Leaf++)
        {
            const FBox& Cell = Builder.LeafCells[Leaf];
            // Strict comparisons leave out cells that only share a face with the box. Leaves are
            // added in ascending order, which is why the found ones are sorted before comparing.
            if (Box.Min.X < Cell.Max.X && Box.Max.X > Cell.Min.X && Box.Min.Y < Cell.Max.Y &&
                Box.Max.Y > Cell.Min.Y && Box.Min.Z < Cell.Max.Z && Box.Max.Z > Cell.Min.Z)
                Expected.push_back(Leaf);
        }
        ASSERT_EQ(Sorted(Leaves), Expected) << "box " << i;
    }
    // The node stack is shared by all models, so after these walks it has room for at least every
    // node of this one.
    EXPECT_GE(NodeCache.Num(), Model->Nodes.Num());

    // The stack never shrinks.
    const INT Stack = NodeCache.Num();
    BoxBrush()->BoxLeaves(FBox(FVector(0, 0, 0), FVector(1, 1, 1)), Leaves);
    EXPECT_EQ(NodeCache.Num(), Stack);
}
