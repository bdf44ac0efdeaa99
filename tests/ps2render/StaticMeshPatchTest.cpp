// Static-mesh strips precached into VU1 patches, the instance colour chain,
// and what the VIF makes of both in VU1 memory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/host/DmaHost.h"
#include "console/host/GsHost.h"
#include "console/host/Vu1Host.h"
#include "console/Addr32.h"
#include "console/vu1/Vif1.h"
#include "ps2render/XnPS2Dma.h"
#include "ps2render/vu1/XnVU1Programs.h"
#include "tests/ps2render/StaticMeshFixture.h"

namespace
{
// The range is half open: Range(28, 40) gives the 12 indices 28 to 39.
std::vector<_WORD> Range(INT From, INT To)
{
    std::vector<_WORD> Out;
    for (INT i = From; i < To; i++)
        Out.push_back((_WORD)i);
    return Out;
}

// Colors may hold fewer entries than the mesh has vertices, or none. The chain tests use a short
// or empty list to see the mesh's own colours come through.
UStaticMeshInstance* MakeInstance(std::vector<FColor> Colors)
{
    UStaticMeshInstance* Instance = (UStaticMeshInstance*)UObject::StaticConstructObject(
        UStaticMeshInstance::StaticClass(), (UObject*)UObject::GetTransientPackage());
    for (const FColor& C : Colors)
        Instance->ColorStream.Colors.AddItem(C);
    return Instance;
}

// While one of these lives it stands in for GLog, and its destructor puts the former device back,
// also when a failed ASSERT returns early. Nested captures must end in reverse order, as scopes
// do.
struct FCapturedLog : FOutputDevice
{
    std::vector<std::string> Lines;
    // Initialised before the constructor's body runs, so it holds the former device. Saving it
    // after GLog = this would make the destructor restore a dead object.
    FOutputDevice* Kept = GLog;
    FCapturedLog() { GLog = this; }
    ~FCapturedLog() override { GLog = Kept; }
    void Serialize(const char* V, EName) override { Lines.push_back(V); }
};

TEST(StaticMeshPatch, AShortStripIsOnePatchInTheStoredLayout)
{
    UStaticMesh* Mesh = MakeStripMesh(4, {0, 1, 2, 3});
    PreCachePS2StaticMesh(Mesh);
    void* Block = Mesh->Sections(0).PS2Data;
    ASSERT_NE(Block, nullptr);
    EXPECT_EQ(QwordWord(Block, 0, 0), 1u);
    const auto Patches = SectionPatches(Mesh->Sections(0));
    ASSERT_EQ(Patches.size(), 1u);
    // One qword for the patch count, then the patch's tag and the 19 qwords it counts: 16 * (1 +
    // 20) = 336.
    EXPECT_EQ((BYTE*)Patches[0]->Next() - (BYTE*)Block, 336) << "the section block's size";

    // Qwords of the patch as stored (positions, normals and UVs below).
    const BYTE* P = (const BYTE*)Patches[0];
    // The tag's QWC of 19 takes in the whole patch, so the later "tag" qwords 7, 12, 14 and 17
    // reach the VIF as data: two zero words, which are NOPs, then STCYCL and UNPACK. STCYCL 0x0104
    // writes one qword in every four, which interleaves positions, normals and UVs into four-qword
    // vertex records from 6. In qword 18 the low half comes first: 0x8153 and 0x8156 have the top
    // bit set and draw nothing, 0x159 and 0x15C draw. Vertices lie 3 apart. Qword 19 ends in
    // MSCNT, which runs the program once all is unpacked.
    const struct
    {
        INT Qword;
        DWORD W[4];
    } Stored[] = {
        {0, {0x60000013, 0, 0x01000101, 0x6C068000}}, // ret tag QWC 19; STCYCL; UNPACK header and commands
        {1, {2, 6, 6, 22}},
        {2, {30, 91, 0x00020104, 0x08040004}}, // sizes 4, 1, 2, 0 and 4, 0, 4, 8
        {3, {2, 0, 4, 4}},
        {4, {4, 0, 4, 4}},
        {5, {12, 0, 4 | 0x8000, 4}},
        {6, {0, 0, 0, 0}},
        {7, {0, 0, 0x01000104, 0x6C048006}},  // positions: V4-32 to 6
        {12, {0, 0, 0x01000104, 0x6A048007}}, // normals: V3-8 to 7
        {14, {0, 0, 0x01000104, 0x64048009}}, // UVs: V2-32 to 9
        {17, {0, 0, 0x01000101, 0x71088016}}, // strip: S-16 masked, NUM 8, to 22
        {18, {0x81568153, 0x015C0159, 0, 0}},
        {19, {0, 0, 0, 0x17000000}},
    };
    for (const auto& S : Stored)
        for (INT i = 0; i < 4; i++)
            EXPECT_EQ(QwordWord(P, S.Qword, i), S.W[i]) << "qword " << S.Qword << " word " << i;
    for (INT v = 0; v < 4; v++)
    {
        // Positions take a qword for each vertex, normals three packed bytes, and UVs half a
        // qword. Vertex 3 therefore has its normal z at byte 11 of qword 13 and its u in word 2 of
        // qword 16.
        EXPECT_EQ(QwordFloat(P, 8 + v, 0), (FLOAT)v);
        EXPECT_EQ(QwordFloat(P, 8 + v, 2), 3.0f * v);
        EXPECT_EQ(QwordFloat(P, 8 + v, 3), (FLOAT)v) << "w: the vertex index";
        EXPECT_EQ(P[13 * 16 + 3 * v + 2], 127) << "normal z";
        EXPECT_EQ(QwordFloat(P, 15 + v / 2, 2 * (v % 2)), v / 8.0f) << "u";
    }
    // The accessors find the same blocks from bytes 40-47.
    FVU1StaticMeshPatch* Patch = Patches[0];
    EXPECT_EQ(Patch->GetDMATag2() - P, 7 * 16);
    EXPECT_EQ(Patch->GetDMATag3() - P, 12 * 16);
    EXPECT_EQ(Patch->GetDMATag4() - P, 14 * 16);
    EXPECT_EQ(Patch->GetDMATag5(), Patch->GetDMATag4()) << "no colour block";
    EXPECT_EQ(Patch->GetUVs() - P, 15 * 16);
    EXPECT_EQ(Patch->GetLastQword() - P, 19 * 16);
    EXPECT_EQ(Patch->GetQwc(), 19);
}

// Works out block places from the size bytes alone. No patch follows the header in memory, so the
// returned pointers may be compared but must not be read.
TEST(StaticMeshPatch, AccessorsSkipAbsentBlocks)
{
    alignas(16) BYTE Header[48] = {};
    const BYTE Sizes[8] = {5, 0, 3, 0, 4, 2, 5, 0}; // no normals, two GS registers, no strip entries
    std::memcpy(Header + 40, Sizes, 8);
    FVU1StaticMeshPatch* P = reinterpret_cast<FVU1StaticMeshPatch*>(Header);
    EXPECT_EQ(P->GetGSRegisters() - Header, 48 + 4 * 16);
    // Three header qwords, four of commands and two of GS registers put the positions' tag at
    // qword 9. Five qwords of positions end at 14, so the UV tag is at 15, the UVs are at 16 to 18
    // and the last qword is 19.
    EXPECT_EQ(P->GetDMATag2() - Header, 48 + 6 * 16);
    EXPECT_EQ(P->GetDMATag3(), P->GetDMATag4()) << "the normals' tag place is the colour tag's";
    EXPECT_EQ(P->GetDMATag5(), P->GetDMATag3()) << "the UV tag follows the positions";
    EXPECT_EQ(P->GetLastQword(), P->GetUVs() + 3 * 16) << "no strip entries: the qword after the UVs";
}

// Strips cut into patches: each patch's vertex indices in strip order.
TEST(StaticMeshPatch, StripsAreCutAtThirtyTwoVerticesOrFortySixPositions)
{
    // Sixty positions over only 20 vertices: a repeated index shares its slot, so this strip meets
    // the limit on positions long before the one on vertices.
    std::vector<_WORD> Cycle;
    for (INT i = 0; i < 60; i++)
        Cycle.push_back((_WORD)(i % 20));
    struct FCase
    {
        const char* Name;
        INT Vertices;
        std::vector<_WORD> Strip;
        std::vector<std::vector<_WORD>> Patches; // each patch's strip
        // Vertex slots as the patch counts them, which can exceed the distinct indices in its
        // strip: the first case has 32 slots for 31 vertices.
        std::vector<INT> N;
    } Cases[] = {
        {"forty distinct vertices", 40, Range(0, 40), {Range(0, 31), Range(28, 40)}, {32, 12}},
        {"a strip cycling over twenty", 20, Cycle, {}, {20, 18}},
    };
    // The expected cut is after position 45, and the second patch starts again at position 42. The
    // resize must come before the first index into Patches, which starts empty; on later passes it
    // changes nothing.
    for (INT i = 0; i < 46; i++)
        Cases[1].Patches.resize(2), Cases[1].Patches[0].push_back((_WORD)(i % 20));
    // Positions 42 to 59 are vertices 2 to 19, hence the 18 slots expected of this patch. Both
    // cases restart at an even position, 28 and 42, so the strip's alternating winding is kept.
    for (INT i = 42; i < 60; i++)
        Cases[1].Patches[1].push_back((_WORD)(i % 20));
    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(C.Name);
        UStaticMesh* Mesh = MakeStripMesh(C.Vertices, C.Strip);
        PreCachePS2StaticMesh(Mesh);
        const auto Patches = SectionPatches(Mesh->Sections(0));
        ASSERT_EQ(Patches.size(), C.Patches.size());
        EXPECT_EQ(QwordWord(Mesh->Sections(0).PS2Data, 0, 0), (DWORD)C.Patches.size());
        for (size_t p = 0; p < Patches.size(); p++)
        {
            const FPatchStrip S = ReadPatchStrip(Patches[p]);
            EXPECT_EQ(S.N, C.N[p]) << "patch " << p;
            ASSERT_EQ(S.Strip.size(), C.Patches[p].size()) << "patch " << p;
            for (size_t k = 0; k < S.Strip.size(); k++)
            {
                // ReadPatchStrip takes the index from the w of the slot's position, so this
                // compares mesh vertices and not slot numbers, which start afresh in each patch.
                EXPECT_EQ(S.Strip[k].first, C.Patches[p][k]) << "patch " << p << " entry " << k;
                // A patch's first two entries only prime the strip; without the overlap with the
                // patch before, triangles at the cut would be lost.
                EXPECT_EQ(S.Strip[k].second, k >= 2) << "patch " << p << " entry " << k;
            }
            // QWC leaves out the tag's own qword, hence the added one.
            EXPECT_EQ((BYTE*)Patches[p]->Next() - (BYTE*)Patches[p], 16 * (Patches[p]->GetQwc() + 1));
        }
    }
    // The 32nd vertex cut the first patch: its last slot below N is unused.
    UStaticMesh* Mesh = MakeStripMesh(40, Range(0, 40));
    PreCachePS2StaticMesh(Mesh);
    FVU1StaticMeshPatch* First = SectionPatches(Mesh->Sections(0))[0];
    EXPECT_EQ(QwordWord(First, 3, 2), 31u) << "slots used";
    EXPECT_EQ(QwordFloat(First->GetPositions(), 31, 3), -1.0f);
}

TEST(StaticMeshPatch, ADegenerateJoinDrawsNoTriangleAcrossIt)
{
    // The repeated 7 and 8 join two ribbons, 0 to 7 and 8 to 11, in one strip.
    UStaticMesh* Mesh = MakeStripMesh(12, {0, 1, 2, 3, 4, 5, 6, 7, 7, 8, 8, 9, 10, 11});
    PreCachePS2StaticMesh(Mesh);
    const auto Patches = SectionPatches(Mesh->Sections(0));
    ASSERT_EQ(Patches.size(), 1u);
    const FPatchStrip S = ReadPatchStrip(Patches[0]);
    // The second 7 and the first 8 are fillers; 8 and 9 start the next
    // ribbon without a triangle.
    const std::vector<std::pair<INT, bool>> Expected = {{0, false}, {1, false}, {2, true},  {3, true},
                                                         {4, true},  {5, true},  {6, true},  {7, true},
                                                         {8, false}, {9, false}, {10, true}, {11, true}};
    // With the fillers gone, 8 follows 7 directly, so the triangles 6, 7, 8 and 7, 8, 9 would
    // bridge the ribbons if entries 8 and 9 were drawn. The first triangle of the new ribbon is 8,
    // 9, 10.
    EXPECT_EQ(S.Strip, Expected);
    EXPECT_EQ(S.Used, 12);
    EXPECT_EQ(Patches[0]->GetStripEntriesSize(), 16) << "14 positions, of which the plan counts 2 fillers";
}

TEST(StaticMeshPatch, UVsAreMovedByTheMiddleOfTheirRangeAndNormalsAreBytes)
{
    UStaticMesh* Mesh = MakeStripMesh(4, {0, 1, 2, 3});
    // U runs from 3.2 to 5.9 with its middle at 4.55, and V from -3 to -0.5 with its middle at
    // -1.75. The shift is the middle cut towards zero, 4 and -1. Whole numbers leave a repeating
    // texture looking the same.
    const FLOAT U[4] = {3.2f, 4.0f, 5.9f, 4.5f}, V[4] = {-0.5f, -3.0f, -1.0f, -2.0f};
    for (INT i = 0; i < 4; i++)
        Mesh->UVStreams(0).Vertices(i) = FStaticMeshUV{U[i], V[i]};
    Mesh->VertexStream.Vertices(1).Normal = FVector(0.6f, -0.8f, 0.0f);
    PreCachePS2StaticMesh(Mesh);
    FVU1StaticMeshPatch* P = SectionPatches(Mesh->Sections(0))[0];
    for (INT i = 0; i < 4; i++)
    {
        EXPECT_FLOAT_EQ(QwordFloat(P->GetUVs(), i / 2, 2 * (i % 2)), U[i] - 4.0f) << i;
        EXPECT_FLOAT_EQ(QwordFloat(P->GetUVs(), i / 2, 2 * (i % 2) + 1), V[i] + 1.0f) << i;
    }
    // Bytes 3 to 5 are vertex 1's normal. Components are scaled by 127 and cut towards zero: 76.2
    // gives 76 and -101.6 gives -101.
    EXPECT_EQ((SBYTE)P->GetNormals()[3], 76);
    EXPECT_EQ((SBYTE)P->GetNormals()[4], -101);
    EXPECT_EQ((SBYTE)P->GetNormals()[5], 0);
}

TEST(StaticMeshPatch, BadStripsGetNoDataAndOneLineNamingMeshAndSection)
{
    // Valid indices for four vertices are 0 to 3, so 4 is the first bad one. In the second case 5
    // primitives need 7 indices where the buffer has 4.
    struct FCase
    {
        const char* Name;
        std::vector<_WORD> Strip;
        INT Primitives;
    } Cases[] = {
        {"an index at the vertex count", {0, 1, 4, 2}, 2},
        {"past the index buffer", {0, 1, 2, 3}, 5},
    };
    for (const FCase& C : Cases)
    {
        UStaticMesh* Mesh = MakeStripMesh(4, C.Strip, "BadStrip");
        Mesh->Sections(0).NumPrimitives = (_WORD)C.Primitives;
        // Made after the mesh, so that only lines logged from the precache on are counted.
        FCapturedLog Log;
        PreCachePS2StaticMesh(Mesh);
        EXPECT_EQ(Mesh->Sections(0).PS2Data, nullptr) << C.Name;
        ASSERT_EQ(Log.Lines.size(), 1u) << C.Name;
        EXPECT_NE(Log.Lines[0].find("BadStrip"), std::string::npos) << Log.Lines[0];
        EXPECT_NE(Log.Lines[0].find("section 0"), std::string::npos) << Log.Lines[0];
    }
}

TEST(StaticMeshPatch, ReuseRewritesTheBlockInPlaceAndKeepsTheMeshData)
{
    UStaticMesh* Mesh = MakeStripMesh(6, {0, 1, 2, 3, 4, 5});
    // The flag is global and governs both precaches below. It has to be off again before the last
    // one, which checks the behaviour without reuse.
    g_bNeedReusePS2Data = 1;
    PreCachePS2StaticMesh(Mesh);
    void* Block = Mesh->Sections(0).PS2Data;
    ASSERT_NE(Block, nullptr);
    EXPECT_EQ(Mesh->IndexBuffer.Indices.Num(), 6);
    Mesh->VertexStream.Vertices(2).Position = FVector(7, 8, 9);
    PreCachePS2StaticMesh(Mesh);
    g_bNeedReusePS2Data = 0;
    EXPECT_EQ(Mesh->Sections(0).PS2Data, Block);
    EXPECT_EQ(QwordFloat(SectionPatches(Mesh->Sections(0))[0]->GetPositions(), 2, 0), 7.0f);

    // Once converted, a precache without reuse leaves the block and drops
    // the indices and UVs.
    PreCachePS2StaticMesh(Mesh);
    EXPECT_EQ(Mesh->Sections(0).PS2Data, Block);
    // Counts cannot be negative, so a sum of zero means both arrays are empty.
    EXPECT_EQ(Mesh->IndexBuffer.Indices.Num() + Mesh->UVStreams(0).Vertices.Num(), 0);
    EXPECT_EQ(Mesh->VertexStream.Revision, 6);
}

// Colour-word bytes (R, G, B, A) of slot i of the first patch in section s's
// sub-chain.
struct FChainView
{
    // The lighting data opens with a table of 32-bit addresses, one for each section, padded to a
    // whole qword.
    BYTE* Chain;
    // Entries are console addresses and not host pointers, so they must go through Addr32ToPtr.
    BYTE* Section(INT s) const
    {
        DWORD Addr;
        std::memcpy(&Addr, Chain + 4 * s, 4);
        return Addr32ToPtr<BYTE>(Addr);
    }
};

TEST(StaticMeshChain, ColoursAreTheMeshsPlusTheInstancesLimitedTo240)
{
    struct FCase
    {
        const char* Name;
        bool UseVertexColor;
        INT InstanceColours;
        // Red is 200 + 60 = 260 and green 100 + 200 = 300, both held at 240, while blue is 50 + 10
        // = 60. Alpha stays 255 although the instance's colours carry 0.
        BYTE Expected[4][4];
    } Cases[] = {
        {"both", true, 4, {{240, 240, 60, 255}, {240, 240, 60, 255}, {240, 240, 60, 255}, {240, 240, 60, 255}}},
        {"instance alone", false, 4, {{60, 200, 10, 255}, {60, 200, 10, 255}, {60, 200, 10, 255}, {60, 200, 10, 255}}},
        {"the mesh's past the instance's", true, 2, {{240, 240, 60, 255}, {240, 240, 60, 255}, {200, 100, 50, 255},
                                                       {200, 100, 50, 255}}},
    };
    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(C.Name);
        UStaticMesh* Mesh = MakeStripMesh(4, {0, 1, 2, 3});
        Mesh->UseVertexColor = C.UseVertexColor;
        for (FColor& Own : Mesh->ColorStream.Colors)
            Own = FColor(200, 100, 50, 255);
        PreCachePS2StaticMesh(Mesh);
        UStaticMeshInstance* Instance = MakeInstance(std::vector<FColor>(C.InstanceColours, FColor(60, 200, 10, 0)));
        PreCachePS2StaticMeshLighting(Mesh, Instance);
        const FChainView View{(BYTE*)Instance->PS2LightingData};
        BYTE* Sub = View.Section(0);
        EXPECT_EQ(Sub - View.Chain, 16);
        FVU1StaticMeshPatch* Patch = SectionPatches(Mesh->Sections(0))[0];
        // A DMA call sends the qwords after its tag, then the patch at its address, and the
        // patch's ret tag comes back to the qword after the colours. The colours thus reach VU1
        // memory before the patch's closing MSCNT. Address 8 is the third qword of the first
        // vertex record.
        EXPECT_EQ(QwordWord(Sub, 0, 0), 0x50000001u) << "call, QWC 1";
        EXPECT_EQ(QwordWord(Sub, 0, 1), PtrToAddr32(Patch));
        EXPECT_EQ(QwordWord(Sub, 0, 2), 0x01000104u);
        EXPECT_EQ(QwordWord(Sub, 0, 3), 0x6E04C008u) << "V4-8 unsigned, NUM 4, to 8";
        for (INT v = 0; v < 4; v++)
            EXPECT_EQ(std::memcmp(Sub + 16 + 4 * v, C.Expected[v], 4), 0) << "vertex " << v;
        EXPECT_EQ(QwordWord(Sub, 2, 0), 0x60000000u) << "ret";
        EXPECT_EQ(QwordWord(Sub, 2, 3), 0u);
    }
}

TEST(StaticMeshChain, UnusedSlotsAndSectionsWithoutDataStayEmpty)
{
    UStaticMesh* Mesh = MakeStripMesh(40, Range(0, 40));
    FStaticMeshSection* List = new (Mesh->Sections) FStaticMeshSection;
    List->NumPrimitives = 1; // a list: no PS2 data
    // Puts the section without data first, so the test shows that it still gets a table entry and
    // that the next section's sub-chain is found behind it.
    std::swap(Mesh->Sections(0), Mesh->Sections(1));
    Mesh->UseVertexColor = 1;
    PreCachePS2StaticMesh(Mesh);
    ASSERT_EQ(Mesh->Sections(0).PS2Data, nullptr);
    UStaticMeshInstance* Instance = MakeInstance({});
    PreCachePS2StaticMeshLighting(Mesh, Instance);
    const FChainView View{(BYTE*)Instance->PS2LightingData};
    EXPECT_EQ(View.Section(0) - View.Chain, 16);
    EXPECT_EQ(QwordWord(View.Section(0), 0, 0), 0x60000000u) << "its ret qword alone";
    BYTE* Sub = View.Section(1);
    // The table's two addresses fill one padded qword and section 0's ret another, so section 1
    // starts at byte 32.
    EXPECT_EQ(Sub - View.Chain, 32);
    // The first patch has N 32, slot 31 unused.
    EXPECT_EQ(QwordWord(Sub, 0, 0), 0x50000008u);
    DWORD Last;
    std::memcpy(&Last, Sub + 16 + 4 * 31, 4);
    EXPECT_EQ(Last, 0u);
    std::memcpy(&Last, Sub + 16 + 4 * 30, 4);
    EXPECT_EQ(Last, 0xFF000000u | 90u << 16 | 60u << 8 | 30u) << "vertex 30's own colour";
}

// What the VIF leaves in VU1 memory when the chain calls a patch.
alignas(16) BYTE GUnpacked[236 * 16];
// Runs in place of the static-mesh program, at the moment the VIF starts it, and copies the input
// buffer from where ITOPS points.
DWORD CapturePatch(DWORD Entry)
{
    std::memcpy(GUnpacked, Vu1DataMemory() + Vu1Itops() * 16, sizeof(GUnpacked));
    return Entry;
}

TEST(StaticMeshChain, TheVifUnpacksPatchAndColoursIntoVertexRecords)
{
    GsHostReset();
    DmaHostReset();
    Vif1Reset();
    Vu1Reset();
    // Must be set before the kick, since the capture happens while the chain is being sent.
    Vu1HostSetProgram(VU1_PROGRAM_STATIC_MESH, CapturePatch);
    UStaticMesh* Mesh = MakeStripMesh(6, {0, 1, 2, 3, 4, 5});
    Mesh->UseVertexColor = 1;
    Mesh->VertexStream.Vertices(1).Normal = FVector(0, -1, 0);
    PreCachePS2StaticMesh(Mesh);
    UStaticMeshInstance* Instance = MakeInstance({});
    PreCachePS2StaticMeshLighting(Mesh, Instance);

    ResetDmaBuffer();
    WhichDeferredRenderer = 0;
    FDeferredRenderer& R = CurrentDeferredRenderer();
    R.InitializeFrame();
    // The code packet goes ahead of the mesh's chain, so the VIF has dealt with it before the
    // patch starts the program.
    R.AddStaticData(const_cast<BYTE*>(VU1StaticMeshCode.Packet));
    DWORD Entry;
    // The first table entry is section 0's sub-chain, the same address FChainView::Section(0)
    // reads.
    std::memcpy(&Entry, Instance->PS2LightingData, 4);
    R.AddStaticData(Addr32ToPtr<BYTE>(Entry));
    R.KickFrame();
    Vu1HostClearPrograms();

    const INT N = 6;
    for (INT v = 0; v < N; v++)
    {
        // A record is position, normal, colour and UV, a qword each. Vertex 5 starts at 26 and
        // ends at 29, just below the strip entries at 30.
        const INT Rec = 6 + 4 * v;
        EXPECT_EQ(QwordFloat(GUnpacked, Rec, 1), 2.0f * v);
        EXPECT_EQ(QwordFloat(GUnpacked, Rec, 3), (FLOAT)v);
        EXPECT_EQ((INT)QwordWord(GUnpacked, Rec + 1, 1), v == 1 ? -127 : 0) << "sign-extended normal";
        EXPECT_EQ(QwordWord(GUnpacked, Rec + 1, 2), v == 1 ? 0u : 127u);
        EXPECT_EQ(QwordWord(GUnpacked, Rec + 2, 0), (DWORD)v) << "red";
        EXPECT_EQ(QwordWord(GUnpacked, Rec + 2, 2), (DWORD)(3 * v)) << "blue";
        EXPECT_EQ(QwordWord(GUnpacked, Rec + 2, 3), 255u);
        EXPECT_FLOAT_EQ(QwordFloat(GUnpacked, Rec + 3, 0), v / 8.0f - 0.0f);
    }
    // Header and commands at 0-5; the strip entries one a qword from 6 + 4N,
    // their x alone written.
    EXPECT_EQ(QwordWord(GUnpacked, 0, 3), (DWORD)(6 + 4 * N));
    // The patch's qwords 1 to 6 land at 0 to 5, so this is word 0 of stored qword 3, and the 12
    // below comes from stored qword 5.
    EXPECT_EQ(QwordWord(GUnpacked, 2, 0), 2u);
    EXPECT_EQ(QwordWord(GUnpacked, 4, 0), 12u);
    // S-16 data is sign-extended, so the no-draw bit of 0x8153 fills the upper half. Drawn entries
    // stay positive: entry 2 is 0x153 + 3 * 2 = 0x159 and entry 5 is 0x153 + 3 * 5 = 0x162.
    EXPECT_EQ(QwordWord(GUnpacked, 6 + 4 * N, 0), 0xFFFF8153u);
    EXPECT_EQ(QwordWord(GUnpacked, 6 + 4 * N + 2, 0), 0x159u);
    EXPECT_EQ(QwordWord(GUnpacked, 6 + 4 * N + 5, 0), 0x162u);
}
} // namespace
