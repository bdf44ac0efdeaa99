// The skeletal mesh's model tools: generated models (reduction, renumbering,
// weights, normals, the skinning stream, sections), the conversion of old
// data and the bounds from the raw points.
#include <gtest/gtest.h>

#include <vector>

#include "MeshFixture.h"

namespace
{
struct FRawFace
{
    INT W0, W1, W2, Material = 0;
};
struct FRawInfluence
{
    FLOAT Weight;
    INT Point, Bone;
};

// A raw mesh: point i at Points[i] (by default (i, 0, 0)), wedge i on point
// WedgePoints[i] with U = i, V = -i, and Bones bones in a chain.
USkeletalMesh* MakeRawMesh(const std::vector<INT>& WedgePoints, const std::vector<FRawFace>& Faces,
                           const std::vector<FRawInfluence>& Influences, INT NumPoints, INT Bones = 2)
{
    USkeletalMesh* Mesh = NewMeshObject<USkeletalMesh>();
    Mesh->LodVersion = 2;
    for (INT b = 0; b < Bones; b++)
        AddBone(Mesh, b == 0 ? "Root" : "Bone", b ? b - 1 : 0);
    for (INT p = 0; p < NumPoints; p++)
        Mesh->RawPoints.AddItem(FVector((FLOAT)p, 0, 0));
    for (size_t w = 0; w < WedgePoints.size(); w++)
        *new (Mesh->RawWedges) FMeshWedge() = {(_WORD)WedgePoints[w], (FLOAT)w, -(FLOAT)w};
    for (const FRawFace& F : Faces)
        *new (Mesh->RawFaces) VTriangle() = {{(_WORD)F.W0, (_WORD)F.W1, (_WORD)F.W2}, (BYTE)F.Material, 0, 1};
    for (const FRawInfluence& I : Influences)
        *new (Mesh->RawInfluences) FVertInfluence() = {I.Weight, (_WORD)I.Point, (_WORD)I.Bone};
    return Mesh;
}

// The stream a model's wedges make: per wedge its words, then U and V as
// MakeRawMesh gives them (the wedge's raw index).
std::vector<DWORD> Stream(std::initializer_list<std::pair<INT, std::vector<DWORD>>> Groups)
{
    std::vector<DWORD> S;
    for (const auto& [RawWedge, Words] : Groups)
    {
        S.insert(S.end(), Words.begin(), Words.end());
        S.push_back(Bits((FLOAT)RawWedge));
        S.push_back(Bits(-(FLOAT)RawWedge));
    }
    S.push_back(0xFFFFFFFFu);
    return S;
}

std::vector<DWORD> Commands(const FStaticLODModel& M)
{
    return std::vector<DWORD>(M.SkinCommands.begin(), M.SkinCommands.end());
}

// The raw index of each model point, in the model's order (points lie at
// (raw index, 0, 0)).
std::vector<INT> RawPointsOf(const FStaticLODModel& M)
{
    std::vector<INT> Out;
    for (const FVector& P : M.Points)
        Out.push_back((INT)P.X);
    return Out;
}
} // namespace

TEST(SkeletalTools, SkinningWordsPerInfluenceCount)
{
    struct FCase
    {
        const char* What;
        std::vector<INT> WedgePoints;
        std::vector<FRawFace> Faces;
        std::vector<FRawInfluence> Influences;
        std::vector<DWORD> Expected;
        INT Shared;
    } Cases[] = {
        {"one, two and no influences",
         {0, 1, 2},
         {{0, 1, 2}},
         {{1.0f, 0, 1}, {0.5f, 1, 1}, {0.5f, 1, 0}},
         Stream({{0, {0x0FFFF008}}, {1, {0x17FFF000, 0x07FFF008}}, {2, {0x0FFFF000}}}),
         0},
        {"a shared point is stored by its first wedge and reused",
         {0, 1, 2, 1},
         {{0, 1, 2}, {0, 2, 3}},
         {{0.5f, 1, 0}, {0.5f, 1, 1}},
         Stream({{0, {0x0FFFF000}}, {1, {0x97FFF000, 0x07FFF008}}, {2, {0x0FFFF000}}, {3, {0xF0000000}}}),
         1},
        {"weights summing to 0.5 double; 0.25 + 0.75 stays",
         {0, 1, 2},
         {{0, 1, 2}},
         {{0.25f, 0, 0}, {0.25f, 0, 1}, {0.75f, 1, 1}, {0.25f, 1, 0}},
         Stream({{0, {0x17FFF000, 0x07FFF008}}, {1, {0x1BFFF008, 0x03FFF000}}, {2, {0x0FFFF000}}}),
         0},
        {"a bone past the skeleton is written as bone 0",
         {0, 1, 2},
         {{0, 1, 2}},
         {{1.0f, 0, 9}},
         Stream({{0, {0x0FFFF000}}, {1, {0x0FFFF000}}, {2, {0x0FFFF000}}}),
         0},
        // Mend: without the store bit the second wedge would read a slot
        // nothing wrote.
        {"a shared point without influences is still stored",
         {0, 1, 0},
         {{0, 1, 2}},
         {},
         Stream({{0, {0x8FFFF000}}, {1, {0x0FFFF000}}, {2, {0xF0000000}}}),
         1},
    };
    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(C.What);
        USkeletalMesh* Mesh = MakeRawMesh(C.WedgePoints, C.Faces, C.Influences, 3);
        Mesh->GenerateLodModel(0, 1.0f, 1.0f, 4, 0);
        ASSERT_EQ(Mesh->LodModels.Num(), 1);
        const FStaticLODModel& M = Mesh->LodModels(0);
        EXPECT_EQ(Commands(M), C.Expected);
        EXPECT_EQ(M.SharedVertexCount, C.Shared);
        EXPECT_EQ(M.StreamVertexCount, (INT)C.WedgePoints.size());
        // The loader's checks accept what was generated.
        TArray<BYTE> Source = ArrayOf(SaveObject(Mesh));
        FRecordReader Reader(Source, FRecordVersions());
        EXPECT_EQ(LoadObject(NewMeshObject<USkeletalMesh>(), Reader), "");
    }
}

TEST(SkeletalTools, TenInfluencesKeepTheSevenHeaviest)
{
    std::vector<FRawInfluence> Influences;
    for (INT b = 0; b < 10; b++)
        Influences.push_back({(FLOAT)(b + 1), 0, b});
    USkeletalMesh* Mesh = MakeRawMesh({0, 1, 2}, {{0, 1, 2}}, Influences, 3, 10);
    Mesh->GenerateLodModel(0, 1.0f, 1.0f, 8, 0);
    const FStaticLODModel& M = Mesh->LodModels(0);
    EXPECT_EQ(M.MaxInfluences, 7);
    // Normalised by 55, heaviest first.
    EXPECT_FLOAT_EQ(M.Influences(0).Weight, 10.0f / 55.0f);
    EXPECT_EQ(M.Influences(0).BoneIndex, 9);
    ASSERT_GE(M.SkinCommands.Num(), 9);
    EXPECT_EQ(M.SkinCommands(0) >> 28, 6u);
    for (INT k = 0; k < 7; k++)
        EXPECT_EQ(M.SkinCommands(k) & 0xFFF, (DWORD)(9 - k) * 8) << k;
    // Then U and V: the three lightest are not written.
    EXPECT_EQ(M.SkinCommands(7), Bits(0.0f));
    EXPECT_EQ(M.SkinCommands(9), 0x0FFFF000u);

    Mesh->GenerateLodModel(1, 1.0f, 1.0f, 0, 0);
    EXPECT_EQ(Mesh->LodModels(1).MaxInfluences, 1);
}

TEST(SkeletalTools, UnusedWedgesAndPointsAreDropped)
{
    // Point 3 (wedge 3) is in no triangle; point 1 is reached by wedge 4.
    USkeletalMesh* Mesh = MakeRawMesh({0, 1, 2, 3, 1}, {{2, 4, 0}}, {{1.0f, 3, 1}, {1.0f, 2, 1}}, 4);
    Mesh->GenerateLodModel(0, 1.0f, 1.0f, 4, 0);
    const FStaticLODModel& M = Mesh->LodModels(0);
    EXPECT_EQ(RawPointsOf(M), (std::vector<INT>{2, 1, 0}));
    ASSERT_EQ(M.Wedges.Num(), 3);
    EXPECT_EQ(M.Wedges(1).U, 4.0f);
    EXPECT_EQ(M.Wedges(1).PointIndex, 1);
    EXPECT_EQ(M.Faces(0).WedgeIndex[0], 0);
    EXPECT_EQ(M.Faces(0).WedgeIndex[1], 1);
    EXPECT_EQ(M.Faces(0).WedgeIndex[2], 2);
    // The dropped point's influence sorts last and is not in the stream.
    ASSERT_EQ(M.Influences.Num(), 2);
    EXPECT_EQ(M.Influences(0).PointIndex, 0);
    EXPECT_EQ(M.Influences(1).PointIndex, 65535);
    EXPECT_EQ(Commands(M), Stream({{2, {0x0FFFF008}}, {4, {0x0FFFF000}}, {0, {0x0FFFF000}}}));
    EXPECT_EQ(M.SmoothIndexBuffer.Indices.Num(), 3);
}

TEST(SkeletalTools, NormalsAreSummedAndPacked)
{
    // Counter-clockwise seen from +Z: the normal is +Z.
    USkeletalMesh* Mesh = MakeRawMesh({0, 1, 2}, {{0, 1, 2}}, {}, 3);
    Mesh->RawPoints(1) = FVector(0, 10, 0);
    Mesh->RawPoints(2) = FVector(10, 0, 0);
    Mesh->GenerateLodModel(0, 1.0f, 1.0f, 1, 0);
    ASSERT_EQ(Mesh->RawNormals.Num(), 3);
    for (const FSkinPoint& P : Mesh->LodModels(0).SkinPoints)
    {
        EXPECT_EQ(P.Normal.Component(0), 511u);
        EXPECT_EQ(P.Normal.Component(1), 511u);
        EXPECT_EQ(P.Normal.Component(2), 1022u);
    }
    EXPECT_EQ(Mesh->RawNormals(0).Packed, Mesh->LodModels(0).SkinPoints(0).Normal.Packed);
}

TEST(SkeletalTools, ReductionKeepsPointsBelowTheTarget)
{
    // 1,000 points on as many wedges; each wedge collapses to the one below.
    std::vector<INT> WedgePoints;
    for (INT i = 0; i < 1000; i++)
        WedgePoints.push_back(i);
    USkeletalMesh* Mesh =
        MakeRawMesh(WedgePoints,
                    {{0, 1, 150}, {0, 1, 2}, {3, 4, 5}, {100, 0, 1}, {101, 100, 5}, {5, 101, 100}, {7, 7, 8}}, {},
                    1000);
    for (INT i = 0; i < 1000; i++)
        Mesh->RawWedgeCollapse.AddItem((_WORD)(i ? i - 1 : 0));
    for (INT Level : {0, 100, 101, 0, 0, 0, 200})
        Mesh->RawFaceLevels.AddItem((_WORD)Level);

    // 0.1 of 1,000 points: T = 100 (points 0 to 99 stay).
    Mesh->GenerateLodModel(0, 0.1f, 0.5f, 1, 0);
    const FStaticLODModel& M = Mesh->LodModels(0);
    EXPECT_EQ(M.DisplayFactor, 0.5f);
    EXPECT_EQ(M.SwitchMargin, 0.01f);
    // Kept: (0, 1, 99), (0, 1, 2), (99, 0, 1) and (5, 99, 99), whose second
    // and third corners are not compared; levels 101 and 200 and (99, 99, 5)
    // dropped.
    ASSERT_EQ(M.Faces.Num(), 4);
    EXPECT_EQ(RawPointsOf(M), (std::vector<INT>{0, 1, 99, 2, 5}));

    // Reduction 1 copies every triangle, degenerate ones too.
    Mesh->GenerateLodModel(1, 1.0f, 1.0f, 1, 0);
    EXPECT_EQ(Mesh->LodModels(1).Faces.Num(), 7);

    // LodSettings[2] (an integer) above the point count keeps every point;
    // a reduced model still drops the degenerate face.
    Mesh->LodSettings[2] = 5000;
    Mesh->GenerateLodModel(2, 0.1f, 0.5f, 1, 0);
    EXPECT_EQ(Mesh->LodModels(2).Faces.Num(), 6);
}

TEST(SkeletalTools, MinimumPointCountOutweighsASmallerReduction)
{
    // Half of 4 points is 2, but at least 3 are kept: (2, 0, 1) stays whole
    // and wedge 3 collapses onto wedge 2. A minimum of 2 (or one that is
    // ignored) would collapse point 2 and drop both faces.
    USkeletalMesh* Mesh = MakeRawMesh({0, 1, 2, 3}, {{2, 0, 1}, {3, 0, 1}}, {}, 4);
    for (INT C : {0, 0, 1, 2})
        Mesh->RawWedgeCollapse.AddItem((_WORD)C);
    struct FCase
    {
        INT MinPoints;
        std::vector<INT> Points;
    } Cases[] = {{3, {2, 0, 1}}, {2, {}}, {-7, {}}, {4, {2, 0, 1, 3}}};
    for (const FCase& C : Cases)
    {
        Mesh->LodSettings[2] = (DWORD)C.MinPoints;
        Mesh->GenerateLodModel(0, 0.5f, 0.5f, 1, 0);
        EXPECT_EQ(RawPointsOf(Mesh->LodModels(0)), C.Points) << C.MinPoints;
    }
}

TEST(SkeletalTools, UntrustedReductionData)
{
    // Points 0 and 1 stay (T = 2); wedges 2 and 3 collapse onto each other.
    USkeletalMesh* Mesh = MakeRawMesh({0, 1, 2, 3, 9}, {{1, 2, 0}, {1, 0, 3}, {1, 0, 7}, {1, 0, 4}, {0, 1, 5}}, {}, 4);
    for (INT C : {0, 0, 3, 2})
        Mesh->RawWedgeCollapse.AddItem((_WORD)C); // wedge 4 has none: 0
    Mesh->RawFaceLevels.AddItem(0);                // the other faces have none: 0
    Mesh->LodSettings[2] = 2;
    Mesh->GenerateLodModel(0, 0.5f, 1.0f, 1, 0);
    const FStaticLODModel& M = Mesh->LodModels(0);
    // The cycle (2, 3) ends at wedge 0: faces 0 and 1 become (1, 0, 0) and
    // stay; wedge 4 (on the missing point 9) has no collapse entry and goes to
    // 0, so face 3 stays too; wedges 7 and 5 do not exist: faces 2 and 4 go.
    ASSERT_EQ(M.Faces.Num(), 3);
    EXPECT_EQ(RawPointsOf(M), (std::vector<INT>{1, 0}));

    // At reduction 1 the faces reaching past the wedges or points (3, 2, 4)
    // are dropped.
    Mesh->GenerateLodModel(1, 1.0f, 1.0f, 1, 0);
    EXPECT_EQ(Mesh->LodModels(1).Faces.Num(), 2);
}

TEST(SkeletalTools, ZeroReductionRemovesOnlyTheLastModel)
{
    USkeletalMesh* Mesh = MakeRawMesh({0, 1, 2}, {{0, 1, 2}}, {}, 3);
    for (INT i = 0; i < 3; i++)
        Mesh->GenerateLodModel(i, 1.0f, 1.0f - 0.25f * i, 1, 0);
    Mesh->GenerateLodModel(1, 0.0f, 1.0f, 1, 0);
    EXPECT_EQ(Mesh->LodModels.Num(), 3);
    Mesh->GenerateLodModel(5, 0.0f, 1.0f, 1, 0);
    EXPECT_EQ(Mesh->LodModels.Num(), 3);
    Mesh->GenerateLodModel(2, 0.0f, 1.0f, 1, 0);
    ASSERT_EQ(Mesh->LodModels.Num(), 2);
    EXPECT_EQ(Mesh->LodModels(1).DisplayFactor, 0.75f);
    // A later index fills the gap with fresh models.
    Mesh->GenerateLodModel(4, 1.0f, 0.1f, 1, 0);
    ASSERT_EQ(Mesh->LodModels.Num(), 5);
    EXPECT_EQ(Mesh->LodModels(3).Faces.Num(), 0);
    EXPECT_NE(Mesh->LodModels(3).SmoothIndexBuffer.CacheId, Mesh->LodModels(4).SmoothIndexBuffer.CacheId);
}

TEST(SkeletalTools, SectionsFollowMaterialRuns)
{
    USkeletalMesh* Mesh =
        MakeRawMesh({0, 1, 2, 3, 4}, {{0, 1, 2, 0}, {1, 3, 2, 0}, {2, 3, 4, 1}, {0, 3, 4, 0}}, {}, 5);
    Mesh->GenerateLodModel(0, 1.0f, 1.0f, 1, 0);
    const FStaticLODModel& M = Mesh->LodModels(0);
    struct FSec
    {
        INT Material, First, Total, Min, Max;
    } Expected[] = {{0, 0, 2, 0, 3}, {1, 2, 1, 2, 4}, {0, 3, 1, 0, 4}};
    ASSERT_EQ(M.SmoothSections.Num(), 3);
    for (INT s = 0; s < 3; s++)
    {
        const FSkelMeshSection& S = M.SmoothSections(s);
        EXPECT_EQ(S.MaterialIndex, Expected[s].Material) << s;
        EXPECT_EQ(S.FirstFace, Expected[s].First) << s;
        EXPECT_EQ(S.TotalFaces, Expected[s].Total) << s;
        EXPECT_EQ(S.MinWedgeIndex, Expected[s].Min) << s;
        EXPECT_EQ(S.MaxWedgeIndex, Expected[s].Max) << s;
    }
    const _WORD Indices[] = {0, 1, 2, 1, 3, 2, 2, 3, 4, 0, 3, 4};
    ASSERT_EQ(M.SmoothIndexBuffer.Indices.Num(), 12);
    for (INT i = 0; i < 12; i++)
        EXPECT_EQ(M.SmoothIndexBuffer.Indices(i), Indices[i]) << i;
}

TEST(SkeletalTools, CoherenceSortPlacesNeighboursNext)
{
    // After (0, 1, 2): (5, 6, 7) shares nothing, (2, 1, 3) two wedges, and
    // (1, 2, 8) two as well but another material; then the lowest index.
    USkeletalMesh* Mesh = MakeRawMesh({0, 1, 2, 3, 4, 5, 6, 7, 8},
                                      {{0, 1, 2}, {5, 6, 7}, {1, 2, 8, 1}, {2, 1, 3}}, {}, 9);
    Mesh->GenerateLodModel(0, 1.0f, 1.0f, 1, 1);
    // In placed order, points renumbered as they are met.
    EXPECT_EQ(RawPointsOf(Mesh->LodModels(0)), (std::vector<INT>{0, 1, 2, 3, 5, 6, 7, 8}));
    Mesh->GenerateLodModel(0, 1.0f, 1.0f, 1, 0);
    EXPECT_EQ(RawPointsOf(Mesh->LodModels(0)), (std::vector<INT>{0, 1, 2, 5, 6, 7, 8, 3}));
}

TEST(SkeletalTools, OldDataBecomesTheRawMesh)
{
    USkeletalMesh* Mesh = NewMeshObject<USkeletalMesh>();
    Mesh->LodVersion = 1;
    AddBone(Mesh, "Root", 0);
    AddBone(Mesh, "Tip", 0);
    for (INT p = 0; p < 3; p++)
        Mesh->OldPoints.AddItem(FVector(0, (FLOAT)(p == 1) * 10, (FLOAT)(p == 2) * 10));
    for (INT w = 0; w < 3; w++)
        Mesh->LodWedges.AddItem({(_WORD)w, 0.5f, 0.5f});
    Mesh->LodFaces.AddItem({{0, 1, 2}, 0x1203});
    Mesh->LodWedgeCollapse.AddItem(0);
    Mesh->LodFaceLevels.AddItem(3);
    VWeightIndex& Rigid = *new (Mesh->OldWeightGroups) VWeightIndex();
    Rigid.PointIndices.AddItem(0);
    Rigid.WeightBase = 0;
    VWeightIndex& Pairs = *new (Mesh->OldWeightGroups) VWeightIndex();
    Pairs.PointIndices.AddItem(1);
    Pairs.PointIndices.AddItem(2);
    Pairs.WeightBase = 1;
    // The second pair has one entry left, naming a bone past the skeleton.
    for (VBoneInfluence I : std::initializer_list<VBoneInfluence>{{999, 1}, {32768, 0}, {32767, 1}, {100, 5}})
        Mesh->OldBoneInfluences.AddItem(I);
    Mesh->OldVertInfIndex.AddZeroed(2);

    Mesh->ReconstructRawMesh();
    struct FInf
    {
        FLOAT Weight;
        INT Point, Bone;
    } Expected[] = {{1.0f, 0, 1}, {32768 / 65535.0f, 1, 0}, {32767 / 65535.0f, 1, 1}, {0.0f, 2, 0}};
    ASSERT_EQ(Mesh->RawInfluences.Num(), 4);
    for (INT i = 0; i < 4; i++)
    {
        EXPECT_FLOAT_EQ(Mesh->RawInfluences(i).Weight, Expected[i].Weight) << i;
        EXPECT_EQ(Mesh->RawInfluences(i).PointIndex, Expected[i].Point) << i;
        EXPECT_EQ(Mesh->RawInfluences(i).BoneIndex, Expected[i].Bone) << i;
    }
    ASSERT_EQ(Mesh->RawFaces.Num(), 1);
    EXPECT_EQ(Mesh->RawFaces(0).MaterialIndex, 3);
    EXPECT_EQ(Mesh->RawFaces(0).SmoothingMask, 1u);
    EXPECT_EQ(Mesh->RawWedges.Num(), 3);
    EXPECT_EQ(Mesh->RawPoints.Num(), 3);
    EXPECT_EQ(Mesh->RawFaceLevels(0), 3);
    EXPECT_EQ(Mesh->RawNormals.Num(), 3);
    // The old arrays are emptied (the face levels are left).
    EXPECT_EQ(Mesh->OldPoints.Num() + Mesh->LodFaces.Num() + Mesh->LodWedges.Num() + Mesh->LodWedgeCollapse.Num() +
                  Mesh->OldWeightGroups.Num() + Mesh->OldBoneInfluences.Num() + Mesh->OldVertInfIndex.Num(),
              0);
    EXPECT_EQ(Mesh->LodFaceLevels.Num(), 1);

    // After loading, the converted mesh gets its four models (two kept).
    USkeletalMesh* Old = NewMeshObject<USkeletalMesh>();
    Old->LodVersion = 1;
    AddBone(Old, "Root", 0);
    Old->OldPoints = Mesh->RawPoints;
    for (const FMeshWedge& W : Mesh->RawWedges)
        Old->LodWedges.AddItem(W);
    Old->LodFaces.AddItem({{0, 1, 2}, 0});
    Old->PostLoad();
    ASSERT_EQ(Old->LodModels.Num(), 2);
    EXPECT_EQ(Old->LodModels(0).SmoothSections(0).PS2PatchCount, 1) << "its face precached into a patch";
    EXPECT_EQ(Old->LodModels(0).SkinCommands.Num(), 3 * 3 + 1);
}

TEST(SkeletalTools, BoundsFromTheRawPoints)
{
    USkeletalMesh* Mesh = MakeRawMesh({}, {}, {}, 0);
    Mesh->RawPoints.AddItem(FVector(0, 0, 0));
    Mesh->RawPoints.AddItem(FVector(2, 2, 2));
    Mesh->RawPoints.AddItem(FVector(1, 2, 0));
    USkeletalMeshInstance* Instance = NewMeshObject<USkeletalMeshInstance>();
    Instance->SetMesh(Mesh);
    const FSphere Plain(&Mesh->RawPoints(0), 3);
    Instance->MeshBuildBounds();
    EXPECT_EQ(Mesh->BoundingBox.Min, FVector(-1, -1, -0.1f));
    EXPECT_EQ(Mesh->BoundingBox.Max, FVector(3, 3, 3));
    EXPECT_TRUE(Mesh->BoundingBox.IsValid);
    EXPECT_FLOAT_EQ(Mesh->BoundingSphere.W, Plain.W * 1.4f);
    EXPECT_EQ(FVector(Mesh->BoundingSphere), FVector(Plain));
}
