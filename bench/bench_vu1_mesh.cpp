// Static meshes on VU1:
// - the static-mesh program: 1,000 patches of 32 vertices and 46 strip
//   entries, each called through its colour call as an instance's chain
//   sends it, after one environment block (two lights, clipping on): the DMA
//   walk, VIF1's unpacks, the program's transform, lighting, clip test and
//   projection into GS packets, which are counted, not drawn; against a
//   plain loop doing the same transform, lighting, clip test and projection
//   from arrays into the same packet words; the packets are checked to draw
//   the same primitives before timing (Mvertices/s);
// - RenderStaticMesh of 2,000 sections (two patches each, no instance),
//   against copying the 816-byte environment block and adding two chain
//   references a section; the two chains are checked equal.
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
#include "mesh/XnStaticMesh.h"
#include "ps2render/XnPS2Dma.h"
#include "ps2render/XnPS2TextureCache.h"
#include "ps2render/XnPSX2RenderInterface.h"
#include "ps2render/geometry/XnPS2StaticMesh.h"
#include "ps2render/geometry/XnVU1StaticMeshEnv.h"
#include "ps2render/geometry/XnVU1StaticMeshPatch.h"
#include "ps2render/vu1/XnVU1Programs.h"
#include "world/XnEngineClasses.h"

namespace
{
constexpr INT Patches = 1000;
constexpr INT Slots = 32;
constexpr INT Entries = 46;
// One tag quadword and three quadwords per strip entry: 1 + 3 * 46 = 139. A patch's packet is
// therefore 556 words, the step between packets in the reference's buffer.
constexpr INT StripQwords = 1 + 3 * Entries;

// Copies the bit pattern instead of converting the value, so 1.0f becomes 0x3F800000.
DWORD Bits(FLOAT F)
{
    DWORD B;
    std::memcpy(&B, &F, 4);
    return B;
}

// Writes one quadword, A at the lowest address. Going through memcpy means At needs no particular
// alignment.
void Put(BYTE* At, DWORD A, DWORD B, DWORD C, DWORD D)
{
    const DWORD Q[4] = {A, B, C, D};
    std::memcpy(At, Q, 16);
}

// One patch as arrays: positions, normals (the stored bytes), UVs, colours
// and strip entries (slots, bit 15 no kick).
struct FPatchData
{
    FLOAT P[Slots][3];
    SBYTE N[Slots][3];
    FLOAT UV[Slots][2];
    // Copied whole into the chain as the data of the colour call: 32 * 4 = 128 bytes, exactly the
    // Slots / 4 = 8 quadwords its tag announces.
    BYTE C[Slots][4];
    _WORD E[Entries];
};

// The environment the program runs with: a camera 150 ahead, a directional
// and a point light, the guard band's five planes.
struct FEnvValues
{
    // Rows times a row vector, with the translation in the last row: a vertex at z 0 comes out at
    // camera depth 150.
    FLOAT Matrix[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 150, 1}};
    FLOAT Dir[3] = {0.3f, -0.5f, 0.812404f}, DirColour[3] = {60, 50, 40};
    FLOAT Lamp[3] = {0, 0, -20}, Radius = 80.0f, LampColour[3] = {100, 80, 60};
    FLOAT Ambient[3] = {20, 20, 20};
    // Screen position is Centre + Scale * x / z in sixteenths of a pixel. With x = -45 and z = 150
    // that is 32776 - 4096 * 0.3 = 31547.2, stored as 31547.
    FLOAT Centre = 16.0f * 2048.5f, Scale = 16.0f * 256.0f, ScaleZ = 33553920.0f;
    FLOAT Texture = 256.0f;
    FLOAT Planes[5][4];
    FEnvValues()
    {
        const FLOAT T = 1.0992f, K = 8.0f / 1.2f;
        // A positive distance is outside. T * K is 7.328, so at depth 150 the side planes lie at x
        // and y = +-1099.2, far beyond the patches' coordinates; the first plane rejects negative
        // depth.
        const FLOAT P[5][4] = {{0, 0, -1, 0}, {0, 1, -T * K, 0}, {0, -1, -T * K, 0}, {1, 0, -T * K, 0}, {-1, 0, -T * K, 0}};
        std::memcpy(Planes, P, sizeof(P));
    }
};
// Both the environment block and the plain loop read these values, so a change here reaches both
// sides and their packets stay comparable.
const FEnvValues GEnv;

// Owns the source arrays and the DMA memory built from them. The constructor's order matters:
// patches are packed from Data, and the chain stores the patches' addresses, so PatchMemory must
// not move or be freed while the chain is in use.
struct FProgramScene
{
    std::vector<FPatchData> Data;
    BYTE* Chain = nullptr;
    BYTE* PatchMemory = nullptr;

    FProgramScene()
    {
        Data.resize(Patches);
        for (INT p = 0; p < Patches; p++)
        {
            FPatchData& D = Data[p];
            for (INT i = 0; i < Slots; i++)
            {
                // A zigzag of 16 columns, 6 apart, running from x = -45 to 45 with y alternating
                // between -5 and 5. The terms in p shift each patch a little, so neighbouring
                // patches give different packets.
                D.P[i][0] = (FLOAT)(i / 2) * 6.0f - 45.0f + (FLOAT)(p % 7);
                D.P[i][1] = (FLOAT)(i & 1) * 10.0f - 5.0f + (FLOAT)(p % 5);
                D.P[i][2] = (FLOAT)(p % 11) + 0.5f * (FLOAT)(i % 3);
                // The z of -4 keeps the vector from being zero, and unit length keeps 127 times a
                // component within a signed byte. Slot 0 has (-2, -1, -4), stored truncated as
                // (-55, -27, -110).
                const FVector Normal = FVector((FLOAT)(i % 5) - 2.0f, (FLOAT)(i % 3) - 1.0f, -4.0f).SafeNormal();
                D.N[i][0] = (SBYTE)(INT)(127.0f * Normal.X);
                D.N[i][1] = (SBYTE)(INT)(127.0f * Normal.Y);
                D.N[i][2] = (SBYTE)(INT)(127.0f * Normal.Z);
                D.UV[i][0] = (FLOAT)(i / 2) / 15.0f;
                D.UV[i][1] = (FLOAT)(i & 1);
                // The first channel wraps at 256: patch 999, slot 31 gives 3 * 1030 = 3090, stored
                // as 18.
                const BYTE C[4] = {(BYTE)(3 * (p + i)), (BYTE)(100 + i), (BYTE)(200 - i), 255};
                std::memcpy(D.C[i], C, 4);
            }
            // An entry holds the output address of its slot. The 46 entries run past the 32 slots
            // and start again, so entry 33 names slot 1. The first two carry bit 15, as no
            // triangle is complete yet, which leaves 44 triangles.
            for (INT k = 0; k < Entries; k++)
                D.E[k] = (_WORD)((VU1_OUTPUT_VERTICES + VU1_OUTPUT_STRIDE * (k % Slots)) | (k < 2 ? 0x8000 : 0));
        }
        BuildPatches();
        BuildChain();
    }

    // Each patch in the stored layout: N 32, U 32, E 46, A 48.
    static constexpr INT PatchBytes = 16 * (12 + Slots + 6 + Slots / 2 + 6);
    // Packs each patch into 72 quadwords, 1152 bytes: 12 for header, tags and closing codes, 32 of
    // positions, 6 of normals, 16 of UVs and 6 of strip entries. The colours are absent, since the
    // chain supplies them.
    void BuildPatches()
    {
        PatchMemory = (BYTE*)appMalloc(PatchBytes * Patches, "BenchPatches");
        // Clears the parts the loop leaves unwritten, among them the two padding strip entries: 48
        // are sent but D.E holds 46.
        std::memset(PatchMemory, 0, (size_t)PatchBytes * Patches);
        for (INT p = 0; p < Patches; p++)
        {
            const FPatchData& D = Data[p];
            BYTE* At = PatchMemory + (size_t)PatchBytes * p;
            // Vertex input starts at VU address 6 and takes four quadwords a slot, so the strip
            // entries begin at 6 + 4 * 32 = 134.
            const DWORD Strip = 6 + 4 * Slots;
            // The count covers the 71 quadwords after this tag, and the tag kind returns to the
            // chain once they are sent. Changing the patch's size must change this count too.
            Put(At, (DWORD)(PatchBytes / 16 - 1) | 6u << 28, 0, VifStcycl(1, 1), VifUnpack(3, 0, 6, 0, true));
            Put(At + 16, 2, 6, 6, Strip);
            Put(At + 32, Strip + 48, 91, Slots | 6 << 8 | 16 << 16, 4 | Slots << 16 | 48u << 24);
            Put(At + 48, 2, 0, Slots, 4);
            Put(At + 64, 4, 0, Slots, 4);
            Put(At + 80, 12, 0, Entries | 0x8000, 4);
            Put(At + 96, 0, 0, 0, 0);
            FVU1StaticMeshPatch& P = *reinterpret_cast<FVU1StaticMeshPatch*>(At);
            // The unpacks write one quadword and step four, interleaving the streams: positions
            // from address 6, normals from 7, UVs from 9. Slot 5 thus has its position at 26 and
            // its UV at 29. Address 8 is left for the colours, unpacked by the chain's call.
            Put(P.GetDMATag2(), 0, 0, VifStcycl(1, 4), VifUnpack(3, 0, Slots, 6, true));
            Put(P.GetDMATag3(), 0, 0, VifStcycl(1, 4), VifUnpack(2, 2, Slots, 7, true));
            Put(P.GetDMATag5(), 0, 0, VifStcycl(1, 4), VifUnpack(1, 0, Slots, 9, true));
            // Back to a step of one: each 16-bit entry fills its own quadword, at addresses 134 to
            // 181.
            Put(P.GetStripTag(), 0, 0, VifStcycl(1, 1), VifUnpack(0, 1, 48, Strip, true, false, true));
            for (INT i = 0; i < Slots; i++)
            {
                Put(P.GetPositions() + 16 * i, Bits(D.P[i][0]), Bits(D.P[i][1]), Bits(D.P[i][2]), Bits((FLOAT)i));
                std::memcpy(P.GetNormals() + 3 * i, D.N[i], 3);
                std::memcpy(P.GetUVs() + 8 * i, D.UV[i], 8);
            }
            std::memcpy(P.GetStripEntries(), D.E, sizeof(D.E));
            // The program is started by the patch's last code, after the unpacks before it. The
            // colours are in place by then too, because a call sends its own data before it goes
            // to the patch.
            Put(P.GetLastQword(), 0, 0, 0, VIFCODE_MSCNT);
        }
    }

    // The environment block, then each patch's colour call (the colours as
    // its data), then the end.
    void BuildChain()
    {
        BYTE Env[VU1_STATIC_MESH_ENV_BYTES];
        // Starts from the initialized template, so whatever is not overwritten below keeps its
        // set-up value. InitVU1StaticMeshEnv must have run before this.
        std::memcpy(Env, VU1StaticMeshEnv, sizeof(Env));
        std::memcpy(Env + ENV_LOCAL_TO_CAMERA, GEnv.Matrix, 64);
        BYTE* Dir = Env + ENV_LIGHTS;
        Put(Dir + 16, Bits(GEnv.Dir[0]), Bits(GEnv.Dir[1]), Bits(GEnv.Dir[2]), 0);
        Put(Dir + 32, Bits(GEnv.DirColour[0]), Bits(GEnv.DirColour[1]), Bits(GEnv.DirColour[2]), 0);
        BYTE* Lamp = Env + ENV_LIGHTS + ENV_LIGHT_BYTES;
        Put(Lamp, Bits(GEnv.Lamp[0]), Bits(GEnv.Lamp[1]), Bits(GEnv.Lamp[2]), Bits(1.0f));
        // Holds the radius and 2 / 80 = 0.025. The reference halves the latter to get a falloff of
        // 0.0125 per unit of distance.
        Put(Lamp + 16, Bits(GEnv.Radius), 0, Bits(2.0f / GEnv.Radius), 0);
        Put(Lamp + 32, Bits(GEnv.LampColour[0]), Bits(GEnv.LampColour[1]), Bits(GEnv.LampColour[2]), 0);
        Put(Env + 0x110, 0, 0, 0, 0); // no fog
        Put(Env + ENV_CENTRE, Bits(GEnv.Centre), Bits(GEnv.Centre), 0, 0);
        Put(Env + ENV_SCALE, Bits(GEnv.Scale), Bits(GEnv.Scale), Bits(GEnv.ScaleZ), Bits(1.0f));
        Put(Env + ENV_AMBIENT, Bits(GEnv.Ambient[0]), Bits(GEnv.Ambient[1]), Bits(GEnv.Ambient[2]), Bits(1.0f));
        Put(Env + ENV_DIRECTIONAL_COUNT, 1, 1, 0, 0);
        std::memcpy(Env + ENV_GUARD_PLANES, GEnv.Planes, sizeof(GEnv.Planes));
        Put(Env + ENV_TEXTURE_SCALE, Bits(GEnv.Texture), Bits(GEnv.Texture), Bits(GEnv.Texture), 0);
        SetEnvInt(Env, ENV_PASS, 0);
        // The index of the last plane, not a count: five planes are numbered 0 to 4.
        SetEnvInt(Env, ENV_LAST_PLANE, 4);
        Put(Env + ENV_PAN, 0, 0, 0, Bits(1.0f));

        // 816 / 16 = 51 quadwords of environment, 9 for each of the 1,000 calls and one end tag:
        // 9,052 in all. The writes below are unchecked against this size.
        const INT Qwords = VU1_STATIC_MESH_ENV_BYTES / 16 + Patches * (1 + Slots / 4) + 1;
        Chain = (BYTE*)appMalloc(16 * Qwords, "BenchChain");
        BYTE* At = Chain;
        std::memcpy(At, Env, sizeof(Env));
        At += sizeof(Env);
        for (INT p = 0; p < Patches; p++)
        {
            // Sends the 8 quadwords of colours that follow the tag, then continues at the patch.
            // The patch's return resumes just after the colours, at the next call. The codes
            // unpack them to address 8 of each slot, stepping four as the patch's streams do.
            Put(At, (Slots / 4) | 5u << 28, PtrToAddr32(PatchMemory + (size_t)PatchBytes * p), VifStcycl(1, 4),
                VifUnpack(3, 2, Slots, 8, true, true));
            std::memcpy(At + 16, Data[p].C, sizeof(Data[p].C));
            At += 16 * (1 + Slots / 4);
        }
        Put(At, 7u << 28, 0, 0, 0);
        // DMA reads main memory, so the patches and chain just written must leave the data cache
        // before the first kick.
        FlushCache(0);
    }

    // Sends the whole chain. The tag address has to be set before the write to CHCR, which starts
    // the transfer. The chain is not modified, so it can be kicked repeatedly.
    void Kick() const
    {
        DmaPutReg(D1_TADR, PtrToAddr32(Chain));
        DmaPutReg(D_STAT, 2);
        DmaPutReg(D1_CHCR, 0x145);
    }
};

// Builds the scene on the first call and returns the same one afterwards. The host resets come
// first, since they would undo the program upload, and the environment template is initialized
// before FProgramScene copies it.
FProgramScene& ProgramScene()
{
    static FProgramScene* Scene = [] {
        GsHostReset();
        DmaHostReset();
        Vif1Reset();
        Vu1Reset();
        InitVU1StaticMeshEnv();
        // The program goes up once.
        DmaPutReg(D1_TADR, PtrToAddr32(VU1StaticMeshCode.Packet));
        DmaPutReg(D_STAT, 2);
        DmaPutReg(D1_CHCR, 0x145);
        return new FProgramScene;
    }();
    return *Scene;
}

// The reference: the same arithmetic from the arrays, each patch's strip
// packet written into Out (the output vertices first, then the packet).
struct FReference
{
    // One transformed vertex: Q is the three quadwords copied into the packet, Cam its
    // camera-space position, and Outside has bit p set when it lies beyond plane p.
    struct FOut
    {
        DWORD Q[3][4];
        FLOAT Cam[3];
        DWORD Outside;
    };
    // Scratch space overwritten by each patch. Every slot is computed once here, then copied for
    // as many entries as name it.
    FOut Vertices[Slots];

    // Rounds to nearest and limits to 0..Max. The limits are tested before the cast, which is
    // undefined for values out of range: 0.4 gives 0, 0.6 gives 1, and negative values give 0.
    static DWORD Saturate(FLOAT F, DWORD Max)
    {
        const FLOAT R = F + 0.5f;
        return R < 1.0f ? 0u : R >= (FLOAT)Max ? Max : (DWORD)R;
    }

    // Out must have room for StripQwords * 4 = 556 words. All slots are finished before the strip
    // is written, because a triangle's kick depends on the Outside masks of three vertices.
    void Patch(const FPatchData& D, DWORD* Out)
    {
        const FEnvValues& E = GEnv;
        for (INT i = 0; i < Slots; i++)
        {
            FOut& O = Vertices[i];
            const FLOAT X = D.P[i][0], Y = D.P[i][1], Z = D.P[i][2];
            for (INT j = 0; j < 3; j++)
                O.Cam[j] = X * E.Matrix[0][j] + Y * E.Matrix[1][j] + Z * E.Matrix[2][j] + E.Matrix[3][j];
            O.Outside = 0;
            for (INT p = 0; p < 5; p++)
            {
                const FLOAT Dist = E.Planes[p][0] * O.Cam[0] + E.Planes[p][1] * O.Cam[1] +
                                   E.Planes[p][2] * O.Cam[2] + E.Planes[p][3];
                // A point exactly on a plane counts as inside. The negated test also marks a NaN
                // distance as outside.
                O.Outside |= (DWORD)!(Dist <= 0.0f) << p;
            }
            // Lighting: normal unit, the light terms, limited.
            FLOAT N[3], Size2 = 0.0f;
            // Truncation to bytes shortens the normal: (-55, -27, -110) has length 125.9, not 127.
            // It is scaled back to unit length here, which needs a normal that is not zero.
            for (INT j = 0; j < 3; j++)
                N[j] = (FLOAT)D.N[i][j] * (1.0f / 127.0f), Size2 += N[j] * N[j];
            const FLOAT Unit = 1.0f / std::sqrt(Size2);
            for (INT j = 0; j < 3; j++)
                N[j] *= Unit;
            FLOAT Col[3];
            for (INT c = 0; c < 3; c++)
                Col[c] = (FLOAT)D.C[i][c] * 1.0f + 0.0f + E.Ambient[c];
            const FLOAT Facing = N[0] * E.Dir[0] + N[1] * E.Dir[1] + N[2] * E.Dir[2];
            if (Facing > 0.0f)
                for (INT c = 0; c < 3; c++)
                    Col[c] += Facing * E.DirColour[c];
            FLOAT L[3];
            // Taken from the untransformed position: the lamp and the normals are both in the
            // patch's own space.
            for (INT j = 0; j < 3; j++)
                L[j] = E.Lamp[j] - D.P[i][j];
            const FLOAT Dist = std::sqrt(L[0] * L[0] + L[1] * L[1] + L[2] * L[2]);
            if (Dist < E.Radius)
            {
                // A vertex on the lamp has no direction to it; it counts as fully facing, which
                // avoids dividing by zero.
                const FLOAT Towards = Dist > 1e-6f ? (N[0] * L[0] + N[1] * L[1] + N[2] * L[2]) * (1.0f / Dist) : 1.0f;
                // Falls linearly to 0 at the radius. At distance 20 of 80 the factor is 1 - 20 *
                // 0.0125 = 0.75, so a vertex facing the lamp gains (75, 60, 45).
                const FLOAT Factor = (Towards > 0.0f ? Towards : 0.0f) * (1.0f - Dist * (0.5f * (2.0f / E.Radius)));
                if (Factor > 0.0f)
                    for (INT c = 0; c < 3; c++)
                        Col[c] += Factor * E.LampColour[c];
            }
            // Projection.
            const FLOAT W = 1.0f / (O.Cam[2] > 1e-6f ? O.Cam[2] : 1e-6f);
            // U, V and Q are all multiplied by W below, and dividing by Q recovers the coordinate:
            // a UV of 0.5 gives 128 * W over 256 * W.
            const FLOAT U = D.UV[i][0] * E.Texture, V = D.UV[i][1] * E.Texture, Q = 1.0f * E.Texture;
            DWORD(&Qw)[3][4] = O.Q;
            Qw[0][0] = Bits(U * W), Qw[0][1] = Bits(V * W), Qw[0][2] = Bits(Q * W), Qw[0][3] = 0;
            for (INT c = 0; c < 3; c++)
                Qw[1][c] = Saturate(Col[c] < 0.0f ? 0.0f : Col[c] > 255.0f ? 255.0f : Col[c], 255);
            Qw[1][3] = 128;
            Qw[2][0] = Saturate(E.Centre + E.Scale * O.Cam[0] * W, 0xFFFF);
            Qw[2][1] = Saturate(E.Centre + E.Scale * O.Cam[1] * W, 0xFFFF);
            Qw[2][2] = Saturate(E.ScaleZ * W + 0.0f, 0x0FFFFFFF);
            // Bit 15 stays clear here, as one vertex can serve several entries that each need
            // their own kick bit.
            Qw[2][3] = 255u << 4;
        }
        // The strip packet: the template tag with NLOOP and EOP, then each
        // entry's vertex with its kick bit; a triangle crossing a plane is
        // not kicked (this data has none).
        const DWORD Tag[4] = {0x8000u | Entries, (DWORD)(1u << 14 | 0x7Cu << 15 | 3u << 28), 0x412, 0};
        std::memcpy(Out, Tag, 16);
        for (INT k = 0; k < Entries; k++)
        {
            // Undoes the address stored in the entry: with the base subtracted, dividing by the
            // stride gives the slot.
            const INT Slot = ((D.E[k] & 0x7FFF) - VU1_OUTPUT_VERTICES) / VU1_OUTPUT_STRIDE;
            DWORD* To = Out + 4 + 12 * k;
            std::memcpy(To, Vertices[Slot].Q, 48);
            bool NoKick = (D.E[k] & 0x8000) != 0;
            // A triangle is made of this entry and the two before it, so there is nothing to look
            // back at until k is 2.
            if (k >= 2 && !NoKick)
            {
                const INT A = ((D.E[k - 2] & 0x7FFF) - VU1_OUTPUT_VERTICES) / 3;
                const INT B = ((D.E[k - 1] & 0x7FFF) - VU1_OUTPUT_VERTICES) / 3;
                NoKick = (Vertices[A].Outside | Vertices[B].Outside | Vertices[Slot].Outside) != 0;
            }
            // Word 11 is the last word of the third quadword. The vertex is written even when not
            // kicked, because the next two triangles still use it.
            To[11] = (To[11] & ~0x8000u) | (NoKick ? 0x8000u : 0u);
        }
    }
};

// The scene is fetched before the loop, so building it is not timed. Kicks are counted only around
// the loop; the trace in BM_ReferenceProgram runs with counting off.
void BM_StaticMeshProgram(benchmark::State& State)
{
    const FProgramScene& S = ProgramScene();
    Vu1HostCountKicks(true);
    for (auto _ : State)
        S.Kick();
    Vu1HostCountKicks(false);
    // Counts distinct vertices, 32 a patch and 32,000 an iteration, not the 46 strip entries. The
    // reference counts the same way, so the rates compare.
    State.SetItemsProcessed(State.iterations() * Patches * Slots);
    State.counters["Mvertices/s"] =
        benchmark::Counter((double)State.iterations() * Patches * Slots / 1e6, benchmark::Counter::kIsRate);
}

void BM_ReferenceProgram(benchmark::State& State)
{
    const FProgramScene& S = ProgramScene();
    static FReference R;
    // 1,000 * 139 * 4 = 556,000 words, allocated outside the timed loop. The contents left by the
    // last iteration are what the check below feeds to the GIF.
    static std::vector<DWORD> Packets((size_t)Patches * StripQwords * 4);
    QWORD Counted = 0;
    for (auto _ : State)
    {
        for (INT p = 0; p < Patches; p++)
        {
            R.Patch(S.Data[p], &Packets[(size_t)p * StripQwords * 4]);
            Counted += StripQwords;
        }
        benchmark::DoNotOptimize(Packets.data());
    }
    benchmark::DoNotOptimize(Counted);
    State.SetItemsProcessed(State.iterations() * Patches * Slots);
    State.counters["Mvertices/s"] =
        benchmark::Counter((double)State.iterations() * Patches * Slots / 1e6, benchmark::Counter::kIsRate);

    // The program's packets and the reference's draw the same primitives.
    const auto Engine = Traced([] { ProgramScene().Kick(); });
    const auto Plain = Traced([] {
        for (INT p = 0; p < Patches; p++)
            GifFeed(GIF_PATH1, (const BYTE*)&Packets[(size_t)p * StripQwords * 4], StripQwords);
    });
    // Expects 1,000 * 44 = 44,000 primitives. The count is tested as well as equality, so two
    // empty traces cannot pass as a match.
    if (Engine.size() != (size_t)Patches * (Entries - 2) || !SameTrace(Engine, Plain))
        State.SkipWithError("the program and the reference draw different primitives");
}

// RenderStaticMesh of 2,000 sections in chains of 500.
constexpr INT Sections = 2000, PerChain = 500;

// The render interface, mesh and saved environment block for the section benchmarks.
// PSX2RenderInterface is pointed at RI, so the scene must outlive every draw.
struct FDrawScene
{
    FPSX2RenderInterface RI;
    UStaticMesh* Mesh;
    std::vector<BYTE> Env;

    FDrawScene()
    {
        BenchQuietBegin();
        // Names and classes have to be set up before the ConstructObject calls below.
        FName::StaticInit();
        RegisterEngineClasses();
        UObject::StaticInit();
        BenchQuietEnd();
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
        // Two patches: a strip of 40 different vertices.
        Mesh = ConstructObject<UStaticMesh>(UStaticMesh::StaticClass());
        FStaticMeshUVStream* UVs = new (Mesh->UVStreams) FStaticMeshUVStream;
        for (INT i = 0; i < 40; i++)
        {
            FStaticMeshVertex& V = *new (Mesh->VertexStream.Vertices) FStaticMeshVertex;
            V.Position = FVector((FLOAT)(i / 2), (FLOAT)(i & 1), 0);
            V.Normal = FVector(0, 0, 1);
            UVs->Vertices.AddItem(FStaticMeshUV{(FLOAT)i, 0});
            Mesh->IndexBuffer.Indices.AddItem((_WORD)i);
        }
        FStaticMeshSection* Section = new (Mesh->Sections) FStaticMeshSection;
        Section->IsStrip = 1;
        // A strip of 40 indices makes 40 - 2 = 38 triangles.
        Section->NumPrimitives = 38;
        // Must follow the filling of the streams and the section. CopySections later takes the
        // patches from the section's PS2Data.
        PreCachePS2StaticMesh(Mesh);
        UTexture* Texture = ConstructObject<UTexture>(UTexture::StaticClass());
        Texture->Format = TEXF_P8;
        Texture->Init(16, 16);
        RI.SetMaterial(Texture, nullptr, nullptr);
        // The block as a draw leaves it, for the reference to copy.
        RI.RenderStaticMesh(Mesh, nullptr, 0, 0);
        // Copied right after the draw, so that CopySections adds the same bytes as later draws
        // with the same state.
        Env.assign(VU1StaticMeshEnv, VU1StaticMeshEnv + VU1_STATIC_MESH_ENV_BYTES);
    }
};

FDrawScene& DrawScene()
{
    // After the program's scene, whose set-up resets the environment block
    // the draws start from (the benchmarks run in any order).
    static FDrawScene* Scene = (ProgramScene(), new FDrawScene);
    return *Scene;
}

// Used() is in quadwords, hence the 16. The result is a copy, so it survives the InitializeFrame
// that starts the next chain.
std::vector<BYTE> ChainBytes()
{
    const FDeferredRenderer& R = CurrentDeferredRenderer();
    return std::vector<BYTE>(R.FirstBlock(), R.FirstBlock() + 16 * (size_t)R.Used());
}

// Appends to the current chain without restarting it; callers run InitializeFrame first.
void DrawSections(INT Count)
{
    FDrawScene& S = DrawScene();
    for (INT i = 0; i < Count; i++)
        S.RI.RenderStaticMesh(S.Mesh, nullptr, 0, 0);
}

// Adds by hand what a draw adds: the block, then one reference to each patch. It relies on the
// section having exactly two patches and on the order First, Second, since the chains are compared
// byte for byte.
void CopySections(INT Count)
{
    FDrawScene& S = DrawScene();
    FDeferredRenderer& R = CurrentDeferredRenderer();
    void* Block = S.Mesh->Sections(0).PS2Data;
    FVU1StaticMeshPatch* First = SectionFirstPatch(Block);
    FVU1StaticMeshPatch* Second = First->Next();
    for (INT i = 0; i < Count; i++)
    {
        R.AddUniqueData(S.Env.data(), VU1_STATIC_MESH_ENV_BYTES, 0);
        R.AddStaticData(First);
        R.AddStaticData(Second);
    }
}

void BM_RenderStaticMesh(benchmark::State& State)
{
    DrawScene();
    for (auto _ : State)
        for (INT c = 0; c < Sections / PerChain; c++)
        {
            // Restarts the chain every 500 sections, four times an iteration, which bounds its
            // length. The reference does the same inside its timed loop, so the cost falls on both
            // sides.
            CurrentDeferredRenderer().InitializeFrame();
            DrawSections(PerChain);
        }
    State.SetItemsProcessed(State.iterations() * Sections);
}

void BM_ReferenceSections(benchmark::State& State)
{
    DrawScene();
    for (auto _ : State)
        for (INT c = 0; c < Sections / PerChain; c++)
        {
            CurrentDeferredRenderer().InitializeFrame();
            CopySections(PerChain);
        }
    State.SetItemsProcessed(State.iterations() * Sections);
    // Eight sections each way are enough to compare the chains, outside the timing. Each side
    // starts from a fresh frame, and the last call leaves an empty chain for whichever benchmark
    // runs next.
    CurrentDeferredRenderer().InitializeFrame();
    DrawSections(8);
    const std::vector<BYTE> Drawn = ChainBytes();
    CurrentDeferredRenderer().InitializeFrame();
    CopySections(8);
    if (ChainBytes() != Drawn)
        State.SkipWithError("RenderStaticMesh and the reference made different chains");
    CurrentDeferredRenderer().InitializeFrame();
}

BENCHMARK(BM_StaticMeshProgram)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceProgram)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderStaticMesh)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReferenceSections)->Unit(benchmark::kMicrosecond);
} // namespace

// The benchmark names in each pair must match the functions registered above.
int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"static-mesh program: 1,000 patches through DMA, VIF1 and VU1 vs a plain loop",
                           "BM_StaticMeshProgram", "BM_ReferenceProgram", 1.5},
                          {"RenderStaticMesh of 2,000 sections vs copying the block and two references",
                           "BM_RenderStaticMesh", "BM_ReferenceSections", 2.0}});
}
