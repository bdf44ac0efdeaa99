// Skeletal meshes on VU1: the first model rebuilt from its skinning stream,
// the skinned patches and the mesh's chain, an instance's relocated copy,
// and what the VIF leaves in VU1 memory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/Addr32.h"
#include "console/host/DmaHost.h"
#include "console/host/GsHost.h"
#include "console/host/Vu1Host.h"
#include "console/vu1/Vif1.h"
#include "ps2render/XnPS2Dma.h"
#include "ps2render/geometry/XnPS2SkeletalMesh.h"
#include "ps2render/geometry/XnVU1StaticMeshPatch.h"
#include "ps2render/vu1/XnVU1Programs.h"
#include "tests/fixtures/SkinnedMeshBuilder.h"
#include "tests/ps2render/StaticMeshFixture.h"

namespace
{
// Puts itself in GLog for as long as it lives and collects each line logged meanwhile. Objects of
// this type must nest like any scoped guard, because the destructor puts back whatever GLog held
// when the object was made.
struct FSkinLog : FOutputDevice
{
    std::vector<std::string> Lines;
    // The member initialiser runs before the constructor body, so this reads the previous log. If
    // it were set after the body's assignment, the destructor would leave GLog pointing at a dead
    // object.
    FOutputDevice* Kept = GLog;
    FSkinLog() { GLog = this; }
    ~FSkinLog() override { GLog = Kept; }
    void Serialize(const char* V, EName) override { Lines.push_back(V); }
};

// The patches of section s: (address, the patch).
std::vector<FVU1StaticMeshPatch*> SkinnedPatches(USkeletalMesh* Mesh, INT s)
{
    // Patches lie end to end in the section's data, so each one's size has to be worked out from
    // its own counts to find the next. The returned pointers point into SectionData and last only
    // as long as that buffer does.
    std::vector<FVU1StaticMeshPatch*> Out;
    FSkelMeshSection& Section = Mesh->LodModels(0).SmoothSections(s);
    BYTE* At = Section.SectionData.GetTypedData();
    for (INT p = 0; p < Section.PS2PatchCount; p++)
    {
        FVU1StaticMeshPatch* P = reinterpret_cast<FVU1StaticMeshPatch*>(At);
        Out.push_back(P);
        const INT N = P->GetVertexCount(), C = (INT)(QwordWord(P, 6, 2) & 0x7FFF);
        // Sizes are in quadwords of 16 bytes, and the divisions round up to whole ones. For N = 3
        // and C = 3 this is 14 + 3 + 3 + 4 + 1 = 25 quadwords, or 400 bytes; for N = 18 and C = 48
        // it is 104 quadwords.
        At += 16 * (14 + N + C + 2 * ((N + 1) / 2) + (C + 7) / 8);
    }
    return Out;
}

// The wedge slot of each corner of a patch's strip, and whether it kicks.
std::vector<std::pair<INT, bool>> Corners(FVU1StaticMeshPatch* P)
{
    std::vector<std::pair<INT, bool>> Out;
    // The corner count is the low 15 bits of its word; without the mask the bits above would be
    // counted in.
    const INT C = (INT)(QwordWord(P, 6, 2) & 0x7FFF);
    for (INT k = 0; k < C; k++)
    {
        _WORD Entry;
        std::memcpy(&Entry, P->GetStripEntries() + 2 * k, 2);
        // The low 15 bits are an output address, turned back into a slot by removing the base and
        // dividing by the stride. Bit 15 set means the corner does not kick, so the pair's bool is
        // true when that bit is clear.
        Out.push_back({((Entry & 0x7FFF) - VU1_OUTPUT_VERTICES) / VU1_OUTPUT_STRIDE, (Entry & 0x8000) == 0});
    }
    return Out;
}

TEST(SkeletalStream, RecordsRebuildTheFirstModel)
{
    FSkinnedMeshBuilder B(4);
    const INT A = B.Vertex(FVector(1, 2, 3), {{2, 0.3f}}, 0.25f, 0.5f);
    // The last argument keeps this vertex for later repeats. A is not kept, so C becomes kept
    // vertex 0 although it is wedge 1 and point 1.
    const INT C = B.Vertex(FVector(4, 5, 6), {{0, 0.5f}, {1, 0.25f}, {3, 0.25f}}, 1, 0, true);
    // The 0 counts kept vertices, not wedges or points, so it names C. The repeat adds a third
    // wedge but no third point.
    const INT D = B.Repeat(0, 0.75f, 1);
    B.Face(A, C, D);
    B.Section(0, 1);
    USkeletalMesh* Mesh = B.Finish();
    FStaticLODModel& M = Mesh->LodModels(0);
    // A takes words 0 to 2 of the stream, so C's influences begin at word 3. Expected weights are
    // computed from these words because the low 28 bits also hold the bone number times 8, which
    // shifts the value slightly away from a round 0.5 or 0.25.
    const DWORD ThreeFirst = M.SkinCommands(3), ThreeSecond = M.SkinCommands(4);
    EXPECT_EQ(ThreeFirst >> 28, 0xAu) << "three influences, kept";
    // The arrays checked below are filled by this call, so a failure has to stop the test here
    // before they are indexed.
    ASSERT_TRUE(TestSkeletalMesh(*Mesh));

    // One influence weighs 1 whatever its bits; three weigh their words'
    // low 28 bits x 2^-28; bones in the writer's unit of 8.
    ASSERT_EQ(M.Influences.Num(), 4);
    const struct
    {
        INT Point, Bone;
        // The last row's 0 is only a filler: the loop compares three rows, and the fourth
        // influence is checked for its bone alone.
        FLOAT Weight;
    } Want[] = {{0, 2, 1.0f},
                {1, 0, (FLOAT)(ThreeFirst & 0x0FFFFFFF) / 268435456.0f},
                {1, 1, (FLOAT)(ThreeSecond & 0x0FFFFFFF) / 268435456.0f},
                {1, 3, 0.0f}};
    for (INT i = 0; i < 3; i++)
    {
        EXPECT_EQ(M.Influences(i).PointIndex, Want[i].Point) << i;
        EXPECT_EQ(M.Influences(i).BoneIndex, Want[i].Bone) << i;
        EXPECT_EQ(M.Influences(i).Weight, Want[i].Weight) << i;
    }
    EXPECT_EQ(M.Influences(3).BoneIndex, 3);
    // The repeated vertex: a wedge on the kept point, its own UV.
    ASSERT_EQ(M.Wedges.Num(), 3);
    EXPECT_EQ(M.Wedges(2).PointIndex, 1);
    EXPECT_EQ(M.Wedges(2).U, 0.75f);
    ASSERT_EQ(M.Points.Num(), 2);
    EXPECT_EQ(M.Points(1), FVector(4, 5, 6));
    ASSERT_EQ(M.Faces.Num(), 1);
    EXPECT_EQ(M.Faces(0).WedgeIndex[2], 2);
    EXPECT_EQ(M.Faces(0).MaterialIndex, 0);
}

TEST(SkeletalStream, DamagedStreamsGiveNoChain)
{
    struct FCase
    {
        // Serves both as the label of a failed check and as the phrase the log line must contain,
        // so its wording has to match the message that the precache logs.
        const char* Name;
        // Each damage breaks one rule of a mesh with four bones, four wedges and one face. Bone 4
        // is stored as 4 x 8 = 32 and is the first past bones 0 to 3, wedge 9 is past wedge 3, and
        // a count of 2 runs past the only face.
        void (*Damage)(FStaticLODModel&);
    } Cases[] = {
        {"ends before its end word", [](FStaticLODModel& M) { M.SkinCommands.Remove(M.SkinCommands.Num() - 2, 2); }},
        {"repeats a vertex it did not keep",
         [](FStaticLODModel& M) { M.SkinCommands(M.SkinCommands.Num() - 4) = 0xF0000000u | 6 * 5; }},
        {"has more new vertices than skin points", [](FStaticLODModel& M) { M.SkinPoints.Remove(2); }},
        {"names a bone the mesh does not have", [](FStaticLODModel& M) { M.SkinCommands(0) = 0x0FFFF000u | 4 * 8; }},
        {"has a face on a wedge it does not make", [](FStaticLODModel& M) { M.SmoothIndexBuffer.Indices(1) = 9; }},
        {"has a section past its faces", [](FStaticLODModel& M) { M.SmoothSections(0).TotalFaces = 2; }},
    };
    for (const FCase& C : Cases)
    {
        // The damage is done in place, so every case needs a mesh of its own. The name given here
        // is looked for in the log line.
        FSkinnedMeshBuilder B(4, "DamagedSkin");
        const INT A = B.Vertex(FVector(0, 0, 0), {{0, 1.0f}}, 0, 0, true);
        const INT Bw = B.Vertex(FVector(1, 0, 0), {{1, 1.0f}}, 1, 0);
        const INT Cw = B.Vertex(FVector(1, 1, 0), {{2, 1.0f}}, 1, 1);
        // No face uses this wedge. It is there so that the stream holds a repeat command for the
        // second case to overwrite.
        const INT D = B.Repeat(0, 0, 1);
        B.Face(A, Bw, Cw);
        B.Section(0, 1);
        USkeletalMesh* Mesh = B.Finish();
        (void)D;
        C.Damage(Mesh->LodModels(0));
        // Made after the mesh is built, so that only lines from the precache calls are counted.
        FSkinLog Log;
        PreCachePS2SkeletalMesh(*Mesh);
        // A refused mesh must end with an empty chain and zero patches, so that nothing half built
        // is left to draw.
        EXPECT_EQ(Mesh->PrecacheData.Num(), 0) << C.Name;
        EXPECT_EQ(Mesh->LodModels(0).SmoothSections(0).PS2PatchCount, 0) << C.Name;
        ASSERT_EQ(Log.Lines.size(), 1u) << C.Name;
        EXPECT_NE(Log.Lines[0].find("DamagedSkin"), std::string::npos) << Log.Lines[0];
        EXPECT_NE(Log.Lines[0].find(C.Name), std::string::npos) << Log.Lines[0];
        // No copy of an empty chain; the next draw's precache stays quiet.
        USkeletalMeshInstance* Instance = FSkinnedMeshBuilder::Instance(Mesh);
        PreCachePS2SkeletalMeshInstance(*Mesh, Instance);
        EXPECT_EQ(Instance->InstanceVU1Data.Num(), 0) << C.Name;
        PreCachePS2SkeletalMesh(*Mesh);
        EXPECT_EQ(Log.Lines.size(), 1u) << C.Name;
        Mesh->ConditionalDestroy();
    }
}

TEST(SkeletalPatches, FourInfluencesAPointAndAtMostSixBonesAPatch)
{
    FSkinnedMeshBuilder B(8);
    // A point of five influences, then a face whose points reach bones 0-6.
    const INT Five = B.Vertex(FVector(0, 0, 0), {{0, 0.4f}, {1, 0.2f}, {2, 0.2f}, {3, 0.1f}, {4, 0.1f}}, 0, 0);
    const INT P = B.Vertex(FVector(1, 0, 0), {{5, 1.0f}}, 1, 0);
    const INT Q = B.Vertex(FVector(1, 1, 0), {{3, 1.0f}}, 1, 1);
    // This face reaches bones 0, 1, 2, then 3, 4, then 5, 6. Seven is one more than a patch may
    // hold, and a face cannot be split, so it has no patch to go to.
    const INT X = B.Vertex(FVector(0, 0, 1), {{0, 0.5f}, {1, 0.3f}, {2, 0.2f}}, 0, 0);
    const INT Y = B.Vertex(FVector(1, 0, 1), {{3, 0.5f}, {4, 0.5f}}, 0, 0);
    const INT Z = B.Vertex(FVector(1, 1, 1), {{5, 0.5f}, {6, 0.5f}}, 0, 0);
    B.Face(Five, P, Q);
    B.Face(X, Y, Z);
    B.Section(0, 2);
    USkeletalMesh* Mesh = B.Finish();
    PreCachePS2SkeletalMesh(*Mesh);
    const auto Patches = SkinnedPatches(Mesh, 0);
    ASSERT_EQ(Patches.size(), 1u) << "the face on seven bones is left out";
    FVU1StaticMeshPatch* Patch = Patches[0];
    EXPECT_EQ(Corners(Patch).size(), 3u);
    // Bones 0-3 of the first point (the fifth dropped), 5, 3: five bones.
    EXPECT_EQ(QwordWord(Patch, 1, 2), 7u + 4 * 5) << "the records after five matrices";
    // Each wedge has eight bytes here, the matrix addresses in the last four. Wedge 0's are bytes
    // 4 to 7 and wedge 1's start at byte 12.
    const BYTE* Bytes = Patch->GetNormals();
    for (INT k = 0; k < 4; k++)
    {
        EXPECT_EQ(Bytes[4 + k], 7 + 4 * k) << "influence " << k << "'s matrix in slot " << k;
        // The four kept weights are expected unchanged, not scaled up to make good the dropped
        // fifth: 0.4 + 0.2 + 0.2 + 0.1 comes to about 0.9.
        EXPECT_EQ(QwordFloat(Patch->GetColors(), 0, k), (FLOAT)(B.Influence(k, k == 0 ? 0.4f : k < 3 ? 0.2f : 0.1f) &
                                                               0x0FFFFFFF) / 268435456.0f);
    }
    EXPECT_EQ(Bytes[8 + 4], 7 + 4 * 4) << "the second wedge's bone 5 in slot 4";
    // Matrix addresses start at 7, so 0 can never name a matrix and is free to mean an unused
    // influence.
    EXPECT_EQ(Bytes[8 + 5], 0) << "no second influence";
    EXPECT_EQ(QwordFloat(Patch->GetColors(), 1, 1), 0.0f);
}

TEST(SkeletalPatches, TheSeventeenthFaceOrTheThirtyThirdWedgeStartsAPatch)
{
    // A fan of 17 faces on 19 wedges; eleven faces of their own wedges.
    FSkinnedMeshBuilder B(2);
    std::vector<INT> Fan;
    // Bones alternate between 0 and 1, so the limit on bones never comes into play and the faces
    // alone decide where the fan is split.
    for (INT i = 0; i < 19; i++)
        Fan.push_back(B.Vertex(FVector((FLOAT)i, 0, 0), {{i & 1, 1.0f}}, 0, 0));
    for (INT i = 1; i <= 17; i++)
        B.Face(Fan[0], Fan[i], Fan[i + 1]);
    // Eleven faces stay under the face limit but need 33 wedges. Ten faces take 30, and the
    // eleventh would pass 32, so here the wedge limit makes the split.
    for (INT f = 0; f < 11; f++)
    {
        const INT A = B.Vertex(FVector(0, (FLOAT)f, 0), {{0, 1.0f}}, 0, 0);
        const INT C = B.Vertex(FVector(1, (FLOAT)f, 0), {{0, 1.0f}}, 1, 0);
        const INT D = B.Vertex(FVector(1, (FLOAT)f, 1), {{1, 1.0f}}, 1, 1);
        B.Face(A, C, D);
    }
    B.Section(0, 17);
    B.Section(17, 11);
    USkeletalMesh* Mesh = B.Finish();
    PreCachePS2SkeletalMesh(*Mesh);

    const auto Fans = SkinnedPatches(Mesh, 0);
    ASSERT_EQ(Fans.size(), 2u);
    // Sixteen faces of three corners fill the first patch, leaving one face for the second. Those
    // sixteen use only wedges 0 to 17 of the fan, which gives the 18 vertices checked below.
    EXPECT_EQ(Corners(Fans[0]).size(), 48u);
    EXPECT_EQ(Corners(Fans[1]).size(), 3u);
    EXPECT_EQ(Fans[0]->GetVertexCount(), 18);
    EXPECT_EQ(Fans[0]->GetStripEntriesSize(), 48);
    // Independent triangles: corner k is slot-addressed, kicked at every
    // third.
    const auto First = Corners(Fans[0]);
    for (size_t k = 0; k < First.size(); k++)
        EXPECT_EQ(First[k].second, k % 3 == 2) << k;
    // Slots are given in the order wedges are first met. The first face takes 0, 1, 2 and the
    // second is the centre, wedge 2 and wedge 3, so corners 3 and 5 are in slots 0 and 3.
    EXPECT_EQ(First[3].first, 0) << "the fan's centre keeps slot 0";
    EXPECT_EQ(First[5].first, 3);

    const auto Own = SkinnedPatches(Mesh, 1);
    ASSERT_EQ(Own.size(), 2u);
    EXPECT_EQ(Own[0]->GetVertexCount(), 30);
    EXPECT_EQ(Own[1]->GetVertexCount(), 3);
}

TEST(SkeletalChain, WordsMatricesRefsCallsAndTheInstanceCopy)
{
    FSkinnedMeshBuilder B(3);
    const INT A = B.Vertex(FVector(0, 0, 0), {{2, 1.0f}}, 0, 0);
    const INT C = B.Vertex(FVector(1, 0, 0), {{0, 0.5f}, {2, 0.5f}}, 1, 0);
    const INT D = B.Vertex(FVector(1, 1, 0), {{1, 1.0f}}, 1, 1);
    B.Face(A, C, D);
    // The same wedges in reverse order, so that the second section meets the bones in another
    // order and its refs must differ from the first's.
    B.Face(D, C, A);
    B.Section(0, 1);
    B.Section(1, 1);
    USkeletalMesh* Mesh = B.Finish();
    PreCachePS2SkeletalMesh(*Mesh);
    const TArray<BYTE>& Chain = Mesh->PrecacheData;
    // T = 4 x 3 rounded to 16; three bones' two halves; per section three
    // refs, a call and a ret.
    ASSERT_EQ(Chain.Num(), 16 + 16 * (3 * 8 + 2 + 2 * (3 + 1)));
    const BYTE* Data = Chain.GetTypedData();
    // Word 0 is the offset of the matrices and words 1 and 2 those of the sections' runs: 16, then
    // 16 + 384 = 400, then 400 + 5 x 16 = 480. The second run ends at 560, the size of the chain.
    EXPECT_EQ(QwordWord(Data, 0, 0), 16u);
    EXPECT_EQ(QwordWord(Data, 0, 1), 16u + 3 * 128);
    EXPECT_EQ(QwordWord(Data, 0, 2), 16u + 3 * 128 + 5 * 16);
    EXPECT_EQ(QwordWord(Data, 0, 3), 0u);
    for (INT s = 0; s < 2; s++)
    {
        const BYTE* Run = Data + QwordWord(Data, 0, 1 + s);
        // The bones in the order the wedges meet them: 2, 0, 1 (A first),
        // 1, 0, 2 (D first).
        const INT Bones[2][3] = {{2, 0, 1}, {1, 0, 2}};
        for (INT k = 0; k < 3; k++)
        {
            EXPECT_EQ(QwordWord(Run, k, 0), 4u | DMATAG_REF << 28);
            // In the mesh's own chain a ref holds an offset from the chain's start, not an
            // address. It becomes usable for DMA only once an instance's copy adds its base.
            EXPECT_EQ(QwordWord(Run, k, 1), 16u + 64 * Bones[s][k]);
            EXPECT_EQ(QwordWord(Run, k, 2), 0u);
            EXPECT_EQ(QwordWord(Run, k, 3), VifUnpack(3, 0, 4, 7 + 4 * k, true));
        }
        EXPECT_EQ(QwordWord(Run, 3, 0), (DWORD)DMATAG_CALL << 28);
        // The patch's address is absolute already, so the copy must leave calls alone.
        EXPECT_EQ(QwordWord(Run, 3, 1), PtrToAddr32(SkinnedPatches(Mesh, s)[0]));
        EXPECT_EQ(QwordWord(Run, 4, 0), (DWORD)DMATAG_RET << 28);
    }

    // The copy: its base added to words 0-2 and to every ref, nowhere else.
    USkeletalMeshInstance* Instance = FSkinnedMeshBuilder::Instance(Mesh);
    PreCachePS2SkeletalMeshInstance(*Mesh, Instance);
    const BYTE* Copy = Instance->InstanceVU1Data.GetTypedData();
    const DWORD Base = PtrToAddr32(Copy);
    ASSERT_EQ(Instance->InstanceVU1Data.Num(), Chain.Num());
    for (INT q = 0; q < Chain.Num() / 16; q++)
        for (INT w = 0; w < 4; w++)
        {
            const bool Word = q == 0 && w <= 2;
            // The last condition skips the matrices, whose floats could by chance have the bits of
            // a ref tag.
            const bool Ref = q > 0 && w == 1 && (QwordWord(Data, q, 0) >> 28 & 7) == DMATAG_REF &&
                             (DWORD)(16 * q) >= QwordWord(Data, 0, 1);
            EXPECT_EQ(QwordWord(Copy, q, w), QwordWord(Data, q, w) + (Word || Ref ? Base : 0)) << q << " " << w;
        }
}

TEST(SkeletalChain, FindMatrixCacheIndex)
{
    INT Cache[64];
    // A value of -1 stands for nothing cached yet, so the table must be filled with it before the
    // first lookup.
    for (INT& S : Cache)
        S = -1;
    FVU1QWdata Refs[4] = {};
    FVU1QWdata* Out = Refs;
    // A result of 0 means slot 0 as well as no bone, no cache or a full one. Whether a ref was
    // written shows only in Out, which moves on by one for each newly cached bone.
    EXPECT_EQ(FindMatrixCacheIndex(Cache, 255, 6, Out, 32), 0) << "no bone";
    EXPECT_EQ(FindMatrixCacheIndex(Cache, 3, 0, Out, 32), 0) << "no cache";
    EXPECT_EQ(Out, Refs);
    EXPECT_EQ(FindMatrixCacheIndex(Cache, 3, 2, Out, 32), 0);
    EXPECT_EQ(FindMatrixCacheIndex(Cache, 5, 2, Out, 32), 1);
    EXPECT_EQ(FindMatrixCacheIndex(Cache, 3, 2, Out, 32), 0) << "cached";
    EXPECT_EQ(Out, Refs + 2);
    // Bone 5 is the second one cached, so its ref is Refs[1], its matrix lies at 32 + 320 = 352
    // and it unpacks to 7 + 4 x 1 = 11.
    EXPECT_EQ(Refs[1].W[1], 32u + 64 * 5);
    EXPECT_EQ(Refs[1].W[3], VifUnpack(3, 0, 4, 11, true));
    EXPECT_EQ(FindMatrixCacheIndex(Cache, 9, 2, Out, 32), 0) << "full";
    EXPECT_EQ(Out, Refs + 2);
}

// What the VIF leaves in VU1 memory when a section's chain runs.
alignas(16) BYTE GSkinnedUnpacked[239 * 16];
DWORD CaptureSkinnedPatch(DWORD Entry)
{
    // Runs in place of the VU1 program and copies its input while it is still there. Itops counts
    // quadwords, hence the factor of 16.
    std::memcpy(GSkinnedUnpacked, Vu1DataMemory() + Vu1Itops() * 16, sizeof(GSkinnedUnpacked));
    return Entry;
}

TEST(SkeletalChain, TheVifUnpacksMatricesAndRecords)
{
    GsHostReset();
    DmaHostReset();
    Vif1Reset();
    Vu1Reset();
    Vu1HostSetProgram(VU1_PROGRAM_STATIC_MESH, CaptureSkinnedPatch);
    FSkinnedMeshBuilder B(2);
    const INT A = B.Vertex(FVector(1, 2, 3), {{1, 1.0f}}, 0.25f, 0.5f, false, FVector(0, -1, 0));
    const INT C = B.Vertex(FVector(4, 5, 6), {{0, 0.75f}, {1, 0.25f}}, 1, 0);
    const INT D = B.Vertex(FVector(7, 8, 9), {{0, 1.0f}}, 1, 1);
    B.Face(A, C, D);
    B.Section(0, 1);
    USkeletalMesh* Mesh = B.Finish();
    PreCachePS2SkeletalMesh(*Mesh);
    USkeletalMeshInstance* Instance = FSkinnedMeshBuilder::Instance(Mesh);
    PreCachePS2SkeletalMeshInstance(*Mesh, Instance);
    // Bone b's live matrix: every float 10 b + its index.
    BYTE* Copy = Instance->InstanceVU1Data.GetTypedData();
    // Word 0 of the copy has been relocated to an address, so the copy's own address is taken off
    // again to get the offset into the host buffer.
    FLOAT* Live = (FLOAT*)(Copy + (QwordWord(Copy, 0, 0) - PtrToAddr32(Copy)));
    for (INT i = 0; i < 32; i++)
        Live[i] = (FLOAT)(10 * (i / 16) + i % 16);

    ResetDmaBuffer();
    WhichDeferredRenderer = 0;
    FDeferredRenderer& R = CurrentDeferredRenderer();
    R.InitializeFrame();
    // The program's packet goes ahead of the section's chain, since the patch at the end of that
    // chain starts the program.
    R.AddStaticData(const_cast<BYTE*>(VU1StaticMeshCode.Packet));
    R.AddStaticData(Addr32ToPtr<BYTE>(QwordWord(Copy, 0, 1)));
    R.KickFrame();
    Vu1HostClearPrograms();

    // The cache: bone 1 (met first) in slot 0, bone 0 in slot 1.
    const BYTE* U = GSkinnedUnpacked;
    EXPECT_EQ(QwordFloat(U, 7, 0), 10.0f);
    EXPECT_EQ(QwordFloat(U, 11, 1), 1.0f);
    // Quadword 14 is the last row of slot 1, so this is float 15 of bone 0. Bone 1's would read
    // 25.
    EXPECT_EQ(QwordFloat(U, 14, 3), 15.0f);
    const INT Records = 7 + 4 * 2;
    EXPECT_EQ(QwordWord(U, 0, 2), (DWORD)Records);
    const FVector Positions[3] = {FVector(1, 2, 3), FVector(4, 5, 6), FVector(7, 8, 9)};
    // Addresses by influence, with 7 for slot 0 and 11 for slot 1. C lists bone 0 before bone 1
    // and so gets 11, 7; the other two have a single influence and a 0 after it.
    const DWORD Matrices[3][2] = {{7, 0}, {11, 7}, {11, 0}};
    for (INT i = 0; i < 3; i++)
    {
        // A record is five quadwords: position, normal, matrix addresses, texture coordinates and
        // weights. The three start at 15, 20 and 25, and the strip entries follow at 30.
        const INT Rec = Records + 5 * i;
        EXPECT_EQ(QwordFloat(U, Rec, 0), Positions[i].X);
        EXPECT_EQ(QwordFloat(U, Rec, 3), 0.0f);
        // Sign-extended; the stored normal unpacks to -0.99999, truncated.
        EXPECT_EQ((INT)QwordWord(U, Rec + 1, 1), i == 0 ? -126 : 0);
        EXPECT_EQ(QwordWord(U, Rec + 1, 3), 0u);
        EXPECT_EQ(QwordWord(U, Rec + 2, 0), Matrices[i][0]);
        EXPECT_EQ(QwordWord(U, Rec + 2, 1), Matrices[i][1]);
        EXPECT_EQ(QwordFloat(U, Rec + 3, 0), i == 0 ? 0.25f : 1.0f);
        EXPECT_EQ(QwordFloat(U, Rec + 4, 1), i == 1 ? (FLOAT)(B.Influence(1, 0.25f) & 0x0FFFFFFF) / 268435456.0f : 0.0f);
    }
    // Entries are 16 bits and unpack sign-extended, so a corner that does not kick fills the upper
    // half with ones. Corner 2 kicks and stays positive; its slot 2 lies 6 past 339.
    EXPECT_EQ(QwordWord(U, Records + 15, 0), 0xFFFF8000u | 339u);
    EXPECT_EQ(QwordWord(U, Records + 17, 0), 345u);
}
} // namespace
