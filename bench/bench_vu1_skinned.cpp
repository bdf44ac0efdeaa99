// Skinned meshes and BSP nodes on VU1:
// - the static-mesh program's skinned patches: 1,000 patches of 32 wedges,
//   6 bones and four weights a wedge (16 faces each), called through an
//   instance's chain (each patch's six matrix refs, then the patch) after
//   one environment block: the DMA walk, VIF1's unpacks, the program's
//   blend, transform, clip test and projection into GS packets, counted, not
//   drawn; against a plain loop blending the same four matrices and
//   projecting into the same packet words from the same data; the packets
//   are checked to draw the same primitives before timing (Mvertices/s);
// - RenderBspNodes of 200 light-mapped nodes a list, against copying the
//   816-byte environment block and the 544-byte register packet, adding 200
//   chain references and the two registers set after a draw; the two chains
//   are checked equal.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "bench/support/BenchMain.h"
#include "bench/support/GsTrace.h"
#include "console/Addr32.h"
#include "console/Dma.h"
#include "console/Gs.h"
#include "console/Kernel.h"
#include "console/host/DmaHost.h"
#include "console/host/GsHost.h"
#include "console/host/Vu1Host.h"
#include "materials/XnTexture.h"
#include "mesh/XnSkeletalMesh.h"
#include "mesh/XnSkeletalMeshInstance.h"
#include "physics/XnModel.h"
#include "ps2render/XnPS2Dma.h"
#include "ps2render/XnPS2TextureCache.h"
#include "ps2render/XnPSX2RenderInterface.h"
#include "ps2render/geometry/XnPS2BspNode.h"
#include "ps2render/geometry/XnPS2SkeletalMesh.h"
#include "ps2render/geometry/XnVU1StaticMeshEnv.h"
#include "ps2render/geometry/XnVU1StaticMeshPatch.h"
#include "ps2render/vu1/XnVU1Programs.h"
#include "tests/fixtures/SkinnedMeshBuilder.h"
#include "world/XnEngineClasses.h"

namespace
{
constexpr INT Patches = 1000;
constexpr INT Wedges = 32;
constexpr INT Faces = 16;
constexpr INT Bones = 6;
// Every face is stored as three separate corners, so a patch has 48 of them over its 32 wedges.
constexpr INT Corners = 3 * Faces;
// One GIF tag, then three quadwords a corner (texture coordinates, colour, position): 1 + 3 * 48 =
// 145.
constexpr INT StripQwords = 1 + 3 * Corners;

// The copy gives the float's bit pattern, not its converted value, without breaking the aliasing
// rules.
DWORD Bits(FLOAT F)
{
    DWORD B;
    std::memcpy(&B, &F, 4);
    return B;
}

// Writes one quadword, with A at the lowest address. The copy lets At have any alignment.
void Put(BYTE* At, DWORD A, DWORD B, DWORD C, DWORD D)
{
    const DWORD Q[4] = {A, B, C, D};
    std::memcpy(At, Q, 16);
}

// Both scenes call this, so the flag keeps the object system from being set up twice.
void StartObjects()
{
    static bool Started = false;
    if (Started)
        return;
    Started = true;
    BenchQuietBegin();
    FName::StaticInit();
    RegisterEngineClasses();
    UObject::StaticInit();
    BenchQuietEnd();
}

// One patch as the reference reads it: per wedge its position, four
// matrices (the bone's live matrix, null for none) and weights, UV; the
// strip's wedge slots.
struct FSkinPatchData
{
    FLOAT P[Wedges][3];
    // These point into the instance's own matrices rather than at copies, so the arrays are valid
    // only while the instance's data stays where it is.
    const FLOAT* M[Wedges][4];
    FLOAT W[Wedges][4];
    FLOAT UV[Wedges][2];
    // Values are wedge indices from 0 to 31, turned back from output addresses by ReadPatches.
    INT Strip[Corners];
};

// The camera 150 ahead, no lights, one constant colour, the guard band.
struct FSkinEnv
{
    // Points are row vectors, so the last row is the move: a point at z = 10 ends up 160 in front
    // of the camera.
    FLOAT Matrix[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 150, 1}};
    // GS positions have four fraction bits, hence the factor 16: the centre is 16 * 2048.5 =
    // 32776, and one pixel is 16 steps.
    FLOAT Centre = 16.0f * 2048.5f, Scale = 16.0f * 256.0f, ScaleZ = 33553920.0f, Texture = 256.0f;
    FLOAT Planes[5][4];
    FSkinEnv()
    {
        const FLOAT T = 1.0992f, K = 8.0f / 1.2f;
        // A point is outside a plane when the plane's dot product with it is above zero. The first
        // rejects z below 0; the others bound x and y by T * K * z, about 7.33 * z, so at z = 150
        // the limit is about 1099 either way, far beyond these meshes.
        const FLOAT P[5][4] = {{0, 0, -1, 0}, {0, 1, -T * K, 0}, {0, -1, -T * K, 0}, {1, 0, -T * K, 0}, {-1, 0, -T * K, 0}};
        std::memcpy(Planes, P, sizeof(P));
    }
};
// Both sides take their numbers from here: BuildChain writes them into the environment block and
// FSkinReference reads them directly. A change therefore reaches both, and the traces can still
// agree.
const FSkinEnv GSkinEnv;

struct FSkinScene
{
    USkeletalMesh* Mesh = nullptr;
    USkeletalMeshInstance* Instance = nullptr;
    std::vector<FSkinPatchData> Data;
    BYTE* Chain = nullptr;

    FSkinScene()
    {
        StartObjects();
        // Patch g: 32 wedges of four bones among the six, 16 faces over them.
        FSkinnedMeshBuilder B(Bones);
        for (INT g = 0; g < Patches; g++)
        {
            const INT First = g * Wedges;
            for (INT i = 0; i < Wedges; i++)
            {
                const FVector P((FLOAT)(i / 2) * 6.0f - 45.0f + (FLOAT)(g % 7), (FLOAT)(i & 1) * 10.0f - 5.0f,
                                (FLOAT)(g % 11) + 0.5f * (FLOAT)(i % 3));
                // Wedge 5 of patch 0 gets bones 5, 0, 1 and 2. The weights add up to 1, and 32
                // successive wedges bring all six bones into each patch.
                const INT b = (i + g) % Bones;
                B.Vertex(P, {{b, 0.4f}, {(b + 1) % Bones, 0.3f}, {(b + 2) % Bones, 0.2f}, {(b + 3) % Bones, 0.1f}},
                         (FLOAT)(i / 2) / 15.0f, (FLOAT)(i & 1));
            }
            for (INT f = 0; f < Faces; f++)
                B.Face(First + 2 * f, First + 2 * f + 1, First + (2 * f + 2) % Wedges);
        }
        B.Section(0, Patches * Faces);
        Mesh = B.Finish();
        PreCachePS2SkeletalMesh(*Mesh);
        Instance = FSkinnedMeshBuilder::Instance(Mesh);
        PreCachePS2SkeletalMeshInstance(*Mesh, Instance);
        BYTE* Copy = Instance->InstanceVU1Data.GetTypedData();
        // The bones' live matrices: small turns and moves.
        FLOAT* Live = (FLOAT*)(Copy + (QwordWord(Copy, 0) - PtrToAddr32(Copy)));
        for (INT b = 0; b < Bones; b++)
        {
            const FLOAT A = 0.05f * b, C = std::cos(A), S = std::sin(A);
            // A turn about z by 0.05 * b radians, with the move in the last row. Bone 0 is the
            // identity; bone 5 turns by 0.25 and moves by (5, 2.5, 1.25).
            const FLOAT Rows[16] = {C, S, 0, 0, -S, C, 0, 0, 0, 0, 1, 0, (FLOAT)b, 0.5f * b, 0.25f * b, 1};
            std::memcpy(Live + 16 * b, Rows, 64);
        }
        ReadPatches(Copy, Live);
        BuildChain(Copy);
    }

    // Reads the given 32-bit word, counted from At; word 0 of a DMA tag holds its id and word 1
    // its address.
    static DWORD QwordWord(const BYTE* At, INT Word)
    {
        DWORD W;
        std::memcpy(&W, At + 4 * Word, 4);
        return W;
    }

    // The reference's data, read from the patches and the chain's refs.
    void ReadPatches(const BYTE* Copy, const FLOAT* Live)
    {
        Data.resize(Patches);
        const DWORD Base = PtrToAddr32(Copy), LiveAddr = PtrToAddr32(Live);
        // The second word of the instance data is the address of the chain's first tag, turned
        // into a host pointer through the same offset.
        const BYTE* Run = Copy + (QwordWord(Copy, 1) - Base);
        for (INT p = 0; p < Patches; p++)
        {
            FSkinPatchData& D = Data[p];
            INT SlotBone[Bones];
            INT Slots = 0;
            // Each ref before a patch uploads one bone matrix. The order of the refs decides the
            // slot a matrix takes in VU1 memory, so SlotBone maps that slot back to the bone: an
            // address 128 bytes past the first matrix is bone 2.
            while ((QwordWord(Run, 0) >> 28 & 7) == DMATAG_REF)
            {
                SlotBone[Slots++] = (INT)(QwordWord(Run, 1) - LiveAddr) / 64;
                Run += 16;
            }
            // The loop stops at the first tag that is not a ref, and that tag's address is the
            // patch itself.
            FVU1StaticMeshPatch& Patch = *Addr32ToPtr<FVU1StaticMeshPatch>(QwordWord(Run, 1));
            Run += 16;
            for (INT i = 0; i < Wedges; i++)
            {
                std::memcpy(D.P[i], Patch.GetPositions() + 16 * i, 12);
                std::memcpy(D.W[i], Patch.GetColors() + 16 * i, 16);
                std::memcpy(D.UV[i], Patch.GetUVs() + 8 * i, 8);
                for (INT k = 0; k < 4; k++)
                {
                    const BYTE Address = Patch.GetNormals()[8 * i + 4 + k];
                    // The byte is the matrix's address in VU1 memory, and zero means no bone.
                    // Matrices start at 7 and take four quadwords each, so 7 is slot 0, 11 is slot
                    // 1 and 27 is slot 5.
                    D.M[i][k] = Address ? Live + 16 * SlotBone[(Address - 7) / 4] : nullptr;
                }
            }
            for (INT k = 0; k < Corners; k++)
            {
                _WORD Entry;
                std::memcpy(&Entry, Patch.GetStripEntries() + 2 * k, 2);
                // The top bit is not part of the address. The rest is where the program writes the
                // wedge's output, so taking off the start and dividing by the stride gives the
                // wedge's index.
                D.Strip[k] = ((Entry & 0x7FFF) - VU1_OUTPUT_VERTICES) / VU1_OUTPUT_STRIDE;
            }
        }
    }

    // The environment block, a call of the section's chain, the end.
    void BuildChain(const BYTE* Copy)
    {
        BYTE Env[VU1_STATIC_MESH_ENV_BYTES];
        // The changes go into a local copy, so the shared block keeps its own values for other
        // draws.
        std::memcpy(Env, VU1StaticMeshEnv, sizeof(Env));
        std::memcpy(Env + ENV_LOCAL_TO_CAMERA, GSkinEnv.Matrix, 64);
        Put(Env + 0x110, 0, 0, 0, 0);
        Put(Env + ENV_CENTRE, Bits(GSkinEnv.Centre), Bits(GSkinEnv.Centre), 0, 0);
        Put(Env + ENV_SCALE, Bits(GSkinEnv.Scale), Bits(GSkinEnv.Scale), Bits(GSkinEnv.ScaleZ), Bits(1.0f));
        Put(Env + ENV_AMBIENT, 0, 0, 0, Bits(0.0f));
        Put(Env + ENV_DIRECTIONAL_COUNT, 0, 0, 0, Bits(128.0f));
        std::memcpy(Env + ENV_GUARD_PLANES, GSkinEnv.Planes, sizeof(GSkinEnv.Planes));
        Put(Env + ENV_TEXTURE_SCALE, Bits(GSkinEnv.Texture), Bits(GSkinEnv.Texture), Bits(GSkinEnv.Texture), 0);
        SetEnvInt(Env, ENV_PASS, 0);
        // Planes are numbered from 0, so 4 makes the program test all five.
        SetEnvInt(Env, ENV_LAST_PLANE, 4);
        Put(Env + ENV_PAN, 0, 0, 0, Bits(1.0f));
        SetEnvDoubleBuffer(Env, VU1_SKINNED_BUFFER_OFFSET, VU1_SKINNED_BUFFER_BASE);
        // The extra 32 bytes hold the two tags that follow the block.
        Chain = (BYTE*)appMalloc(VU1_STATIC_MESH_ENV_BYTES + 32, "BenchSkinChain");
        std::memcpy(Chain, Env, sizeof(Env));
        // Tag id 5 is a call: the DMA goes to the instance's chain and, on its return, reads the
        // next tag here. That is the end tag, id 7, with no data.
        Put(Chain + sizeof(Env), 5u << 28, QwordWord(Copy, 1), 0, 0);
        Put(Chain + sizeof(Env) + 16, 7u << 28, 0, 0, 0);
        // The matrices, block and tags were written by the CPU; the data cache must be written
        // back before the DMA reads them from memory.
        FlushCache(0);
    }

    // Sends the whole chain once. The tag address comes first and writing 2 clears channel 1's
    // finished flag; the control write must be last because it starts the transfer. 0x145 is from
    // memory, chain mode, tags passed to VIF1, start.
    void Kick() const
    {
        DmaPutReg(D1_TADR, PtrToAddr32(Chain));
        DmaPutReg(D_STAT, 2);
        DmaPutReg(D1_CHCR, 0x145);
    }
};

FSkinScene& SkinScene()
{
    // The order matters: the resets come first, then the program's code is sent to VU1, since a
    // reset after the upload could lose it. The scene is built once and kept until the process
    // ends.
    static FSkinScene* Scene = [] {
        GsHostReset();
        DmaHostReset();
        Vif1Reset();
        Vu1Reset();
        InitVU1StaticMeshEnv();
        DmaPutReg(D1_TADR, PtrToAddr32(VU1StaticMeshCode.Packet));
        DmaPutReg(D_STAT, 2);
        DmaPutReg(D1_CHCR, 0x145);
        return new FSkinScene;
    }();
    return *Scene;
}

// The reference: the same blend, transform, clip test and projection from
// the arrays, each patch's strip packet written into Out.
struct FSkinReference
{
    // A wedge's three finished packet quadwords, plus one bit for each plane it lies outside.
    struct FOut
    {
        DWORD Q[3][4];
        DWORD Outside;
    };
    FOut Vertices[Wedges];

    static DWORD Saturate(FLOAT F, DWORD Max)
    {
        // Adding a half before the cast rounds to nearest: 0.7 gives 1 and 32776.4 gives 32776.
        // Both ends are clamped before the cast, so it never meets a value a DWORD can't hold.
        const FLOAT R = F + 0.5f;
        return R < 1.0f ? 0u : R >= (FLOAT)Max ? Max : (DWORD)R;
    }

    // Works in two passes: each wedge is transformed once into Vertices, then the 48 corners copy
    // from there. Out must have room for StripQwords quadwords.
    void Patch(const FSkinPatchData& D, DWORD* Out)
    {
        const FSkinEnv& E = GSkinEnv;
        for (INT i = 0; i < Wedges; i++)
        {
            FOut& O = Vertices[i];
            FLOAT S[3] = {0, 0, 0};
            for (INT k = 0; k < 4; k++)
                if (const FLOAT* M = D.M[i][k])
                    for (INT j = 0; j < 3; j++)
                        S[j] += D.W[i][k] * (D.P[i][0] * M[j] + D.P[i][1] * M[4 + j] + D.P[i][2] * M[8 + j] + M[12 + j]);
            FLOAT Cam[3];
            for (INT j = 0; j < 3; j++)
                Cam[j] = S[0] * E.Matrix[0][j] + S[1] * E.Matrix[1][j] + S[2] * E.Matrix[2][j] + E.Matrix[3][j];
            O.Outside = 0;
            for (INT p = 0; p < 5; p++)
                O.Outside |= (DWORD)!(E.Planes[p][0] * Cam[0] + E.Planes[p][1] * Cam[1] + E.Planes[p][2] * Cam[2] +
                                          E.Planes[p][3] <=
                                      0.0f)
                             << p;
            // The floor keeps a point at or behind the camera from dividing by zero or flipping
            // sign.
            const FLOAT W = 1.0f / (Cam[2] > 1e-6f ? Cam[2] : 1e-6f);
            // The GS divides S and T by Q, so the common factor cancels: U = 0.5 gives 128 * W
            // over 256 * W, again 0.5.
            const FLOAT U = D.UV[i][0] * E.Texture, V = D.UV[i][1] * E.Texture, Q = 1.0f * E.Texture;
            O.Q[0][0] = Bits(U * W), O.Q[0][1] = Bits(V * W), O.Q[0][2] = Bits(Q * W), O.Q[0][3] = 0;
            O.Q[1][0] = O.Q[1][1] = O.Q[1][2] = O.Q[1][3] = 128;
            // A camera x of 50 at z = 150 gives 32776 + 4096 / 3, about 34141.3, stored as 34141.
            O.Q[2][0] = Saturate(E.Centre + E.Scale * Cam[0] * W, 0xFFFF);
            O.Q[2][1] = Saturate(E.Centre + E.Scale * Cam[1] * W, 0xFFFF);
            // Depth grows towards the camera: z = 150 gives about 223,693, and half that distance
            // twice as much.
            O.Q[2][2] = Saturate(E.ScaleZ * W + 0.0f, 0x0FFFFFFF);
            // Full fog value, 255, in the field that starts at bit 4; bit 15 is left clear for the
            // kick flag set below.
            O.Q[2][3] = 255u << 4;
        }
        // Independent triangles: a kick at every third corner, none for a
        // triangle crossing a plane (this data has none).
        const DWORD Tag[4] = {0x8000u | Corners, (DWORD)(1u << 14 | 0x7Cu << 15 | 3u << 28), 0x412, 0};
        std::memcpy(Out, Tag, 16);
        for (INT k = 0; k < Corners; k++)
        {
            const INT Slot = D.Strip[k];
            // Skips the tag's four words, then twelve words for each earlier corner.
            DWORD* To = Out + 4 + 12 * k;
            std::memcpy(To, Vertices[Slot].Q, 48);
            // The test on k comes first, so k - 2 is not evaluated as an index for the first two
            // corners.
            const bool Kick = k % 3 == 2 &&
                              !(Vertices[D.Strip[k - 2]].Outside | Vertices[D.Strip[k - 1]].Outside |
                                Vertices[Slot].Outside);
            // Bit 15 of the position's last word stops the GS from drawing at that vertex. Corners
            // 0 and 1 have it set and corner 2 clears it, which draws the triangle of those three.
            To[11] = (To[11] & ~0x8000u) | (Kick ? 0u : 0x8000u);
        }
    }
};

void BM_SkinnedProgram(benchmark::State& State)
{
    const FSkinScene& S = SkinScene();
    // Counting is on only around the timed loop, so the traced kick in BM_ReferenceSkinning runs
    // with it off whichever benchmark goes first.
    Vu1HostCountKicks(true);
    for (auto _ : State)
        S.Kick();
    Vu1HostCountKicks(false);
    State.SetItemsProcessed(State.iterations() * Patches * Wedges);
    State.counters["Mvertices/s"] =
        benchmark::Counter((double)State.iterations() * Patches * Wedges / 1e6, benchmark::Counter::kIsRate);
}

void BM_ReferenceSkinning(benchmark::State& State)
{
    const FSkinScene& S = SkinScene();
    static FSkinReference R;
    // Static, so repeated calls with other iteration counts reuse the 2,320,000 bytes and no
    // allocation falls into the timing.
    static std::vector<DWORD> Packets((size_t)Patches * StripQwords * 4);
    for (auto _ : State)
    {
        for (INT p = 0; p < Patches; p++)
            R.Patch(S.Data[p], &Packets[(size_t)p * StripQwords * 4]);
        // Makes the compiler treat the packets as read, so the stores can't be dropped.
        benchmark::DoNotOptimize(Packets.data());
    }
    State.SetItemsProcessed(State.iterations() * Patches * Wedges);
    State.counters["Mvertices/s"] =
        benchmark::Counter((double)State.iterations() * Patches * Wedges / 1e6, benchmark::Counter::kIsRate);

    // The check sits outside the timed loop and uses the packets the loop left behind. GifFeed
    // gives them to the GS by the path VU1's kicks use, so the two traces can be compared.
    const auto Engine = Traced([] { SkinScene().Kick(); });
    const auto Plain = Traced([] {
        for (INT p = 0; p < Patches; p++)
            GifFeed(GIF_PATH1, (const BYTE*)&Packets[(size_t)p * StripQwords * 4], StripQwords);
    });
    // The count, 1,000 * 16 = 16,000, is tested as well because two empty traces would also
    // compare equal.
    if (Engine.size() != (size_t)Patches * Faces || !SameTrace(Engine, Plain))
        State.SkipWithError("the program and the reference draw different primitives");
}

// RenderBspNodes of 200 nodes a list, 10 lists a chain.
constexpr INT BspNodes = 200, ListsPerChain = 10, BspLists = 40;

struct FBspScene
{
    FPSX2RenderInterface RI;
    UModel* Model;
    std::vector<INT> Nodes;
    std::vector<BYTE> Env, Packet;
    // The lighting call gets this by address, so it lives in the scene and not on the
    // constructor's stack.
    FLightMapTexture Page;

    FBspScene()
    {
        StartObjects();
        PSX2RenderInterface = &RI;
        RI.Width = RI.Height = 512;
        RI.DepthBase = 192;
        ResetDmaBuffer();
        InitVU1StaticMeshEnv();
        WhichDeferredRenderer = 0;
        CurrentDeferredRenderer().InitializeFrame();
        RemoveAllTextureCache();
        ResetTextureAddress(false);
        RI.SetViewport(0, 0, 512, 512);
        RI.ProjectionScale = 256.0f;
        // 200 quads of one section, each with a light map.
        Model = ConstructObject<UModel>(UModel::StaticClass());
        FBspSection& Section = *new (Model->Sections) FBspSection;
        for (INT n = 0; n < BspNodes; n++)
        {
            FBspNode& Node = *new (Model->Nodes) FBspNode;
            Node.iSection = 0;
            // Taken before the node's own vertices are added, so node n starts at 4 * n.
            Node.iFirstVertex = Section.Vertices.Vertices.Num();
            Node.NumVertices = 4;
            Node.iLightMap = n;
            for (INT k = 0; k < 4; k++)
            {
                FBspVertex V;
                // A grid 20 nodes wide. Bit 0 of k picks the x side and bit 1 the y side: node 23
                // is column 3, row 1, covering x from 192 to 256 and y from 64 to 128.
                V.Position = FVector((FLOAT)(n % 20) * 64 + (k & 1) * 64, (FLOAT)(n / 20) * 64 + (k >> 1) * 64, 0);
                V.Normal = FVector(0, 0, 1);
                V.U = V.Position.X, V.V = V.Position.Y, V.U2 = (FLOAT)(k & 1), V.V2 = (FLOAT)(k >> 1);
                Section.Vertices.Vertices.AddItem(V);
            }
            Nodes.push_back(n);
        }
        for (INT n = 0; n < BspNodes; n++)
            PreCachePS2BspNode(Model, Model->Nodes(n), n);
        FStaticLightMapTexture& T = Page.StaticTexture;
        T.Format = TEXF_P8;
        T.Width = T.Height = 16;
        // 256 bytes fill the 16 by 16 page with every palette index once, over a grey ramp.
        for (INT i = 0; i < 256; i++)
            T.Data[0].AddItem((BYTE)i), T.Palette[i] = FColor((BYTE)i, (BYTE)i, (BYTE)i, 255);
        RI.EnableLighting(0, 0, 1, &Page, 0, FSphere());
        UTexture* Texture = ConstructObject<UTexture>(UTexture::StaticClass());
        Texture->Format = TEXF_P8;
        Texture->Init(16, 16);
        RI.SetMaterial(Texture, nullptr, nullptr);
        // The block and packet as a draw leaves them, for the reference.
        CurrentDeferredRenderer().InitializeFrame();
        Draw();
        Env.assign(VU1BSPEnv, VU1BSPEnv + VU1_BSP_ENV_BYTES);
        // The first ref tag, walking the chain's tags.
        const BYTE* P = CurrentDeferredRenderer().FirstBlock();
        for (DWORD Tag; std::memcpy(&Tag, P, 4), (Tag >> 28 & 7) != DMATAG_REF;)
            P += 16 * (1 + ((Tag >> 28 & 7) == DMATAG_CNT ? (Tag & 0xFFFF) : 0));
        Packet.assign(P, P + BSP_REGISTER_PACKET_BYTES);
        CurrentDeferredRenderer().InitializeFrame();
    }
    void Draw() { RI.RenderBspNodes(Model, Nodes.data(), (INT)Nodes.size(), 0); }
    // The reference for Draw: it adds the saved bytes and the nodes' packets in the order a draw
    // does. BM_ReferenceBspNodes compares the results byte for byte, so any change in that order
    // shows up there.
    void Copy()
    {
        // The register added at the end of one list may still be waiting in the DMA buffer; it has
        // to enter the chain before the next list's block.
        if (!DmaHalfEmpty())
            FlushDMA(1, 0);
        FDeferredRenderer& R = CurrentDeferredRenderer();
        R.AddUniqueData(Env.data(), VU1_BSP_ENV_BYTES, 0);
        R.AddUniqueData(Packet.data(), BSP_REGISTER_PACKET_BYTES, 2);
        for (const INT n : Nodes)
            R.AddStaticData(Model->Nodes(n).RenderPacket);
        DmaAddAD(GS_REG_FRAME_1, CurrentTargetFrame(0));
    }
};

FBspScene& BspScene()
{
    // After the skinned scene, whose set-up resets the environment blocks
    // the draws start from (the benchmarks run in any order).
    static FBspScene* Scene = (SkinScene(), new FBspScene);
    return *Scene;
}

std::vector<BYTE> BspChainBytes()
{
    // Registers still waiting in the DMA buffer must reach the chain before it is copied. Used
    // counts quadwords, hence the 16.
    FlushDMA(1, 0);
    const FDeferredRenderer& R = CurrentDeferredRenderer();
    return std::vector<BYTE>(R.FirstBlock(), R.FirstBlock() + 16 * (size_t)R.Used());
}

// The step is a template argument, so Draw and Copy are timed by the same loop and the choice
// between them is made at compile time.
template <void (FBspScene::*Step)()>
void RunLists(benchmark::State& State)
{
    FBspScene& S = BspScene();
    for (auto _ : State)
        for (INT c = 0; c < BspLists / ListsPerChain; c++)
        {
            // Empties the chain after every ten lists, so its length does not depend on the
            // iteration count.
            CurrentDeferredRenderer().InitializeFrame();
            for (INT l = 0; l < ListsPerChain; l++)
                (S.*Step)();
        }
    State.SetItemsProcessed(State.iterations() * BspLists * BspNodes);
}

void BM_RenderBspNodes(benchmark::State& State)
{
    RunLists<&FBspScene::Draw>(State);
}

void BM_ReferenceBspNodes(benchmark::State& State)
{
    RunLists<&FBspScene::Copy>(State);
    FBspScene& S = BspScene();
    // Both sides start from a reset buffer and an empty chain, so the bytes can be compared whole.
    // Two lists are made on each side so that the passage from one list to the next is checked
    // too.
    ResetDmaBuffer();
    CurrentDeferredRenderer().InitializeFrame();
    S.Draw();
    S.Draw();
    const std::vector<BYTE> Drawn = BspChainBytes();
    ResetDmaBuffer();
    CurrentDeferredRenderer().InitializeFrame();
    S.Copy();
    S.Copy();
    if (BspChainBytes() != Drawn)
        State.SkipWithError("RenderBspNodes and the reference made different chains");
    // Leaves an empty chain for whichever benchmark runs next.
    CurrentDeferredRenderer().InitializeFrame();
}

BENCHMARK(BM_SkinnedProgram)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceSkinning)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderBspNodes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReferenceBspNodes)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    // Each row pairs a benchmark with its reference by registered name, so renaming one of those
    // functions means changing its string here.
    return RunBenchmarks(argc, argv,
                         {{"skinned program: 1,000 patches of 32 wedges and 6 bones through DMA, VIF1 and VU1 vs a "
                           "plain loop",
                           "BM_SkinnedProgram", "BM_ReferenceSkinning", 1.5},
                          {"RenderBspNodes of 200 nodes vs copying the block and the packet and 200 references",
                           "BM_RenderBspNodes", "BM_ReferenceBspNodes", 1.5}});
}
