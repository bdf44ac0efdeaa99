// The render device's main-processor paths. DrawPrimitive of a lit, fogged
// list of 1,000 on-screen triangles against a plain loop computing the same
// A+D qwords into a reserved vector; and a draw's texture set-up (the cache
// lookup of UploadTexture and SetTextureRegs' registers) over 50 resident
// textures against std::unordered_map lookups and the same registers from
// the same state.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "bench/support/BenchMain.h"
#include "console/Gs.h"
#include "core/XnCacheID.h"
#include "materials/XnTexture.h"
#include "ps2render/XnPS2Dma.h"
#include "ps2render/XnPS2Material.h"
#include "ps2render/XnPS2TextureCache.h"
#include "ps2render/XnPSX2RenderInterface.h"
#include "ps2render/XnVU1Env.h"
#include "render/lighting/FDynamicLight.h"
#include "render/XnRenderInterface.h"

namespace
{
// One A+D qword: Lo carries the register's value, Hi its address. The equality operator is what
// lets BM_ReferenceList compare two whole vectors of them.
struct alignas(16) FQ
{
    QWORD Lo, Hi;
    bool operator==(const FQ& O) const { return Lo == O.Lo && Hi == O.Hi; }
};

struct FBenchVertex
{
    FLOAT P[4];
    FColor C;
    FLOAT UV[2];
};

class FBenchStream : public TArrayVertexStream<FBenchVertex>
{
public:
    // Three entries are filled and the count returned must match them, in the order position,
    // colour, texture coordinates of FBenchVertex.
    INT GetComponents(FVertexComponent* Components) override
    {
        Components[0] = {1, 0};
        Components[1] = {4, 2};
        Components[2] = {2, 4};
        return 3;
    }
};

constexpr INT Triangles = 1000;
// Keeps the list on screen: the largest x after the move is 21 and the nearest depth 40, so a
// vertex lies at most 21 * 256 / 40 = 134 pixels sideways from the view's centre.
constexpr FLOAT ProjScale = 256.0f;

FPSX2RenderInterface& Interface()
{
    static FPSX2RenderInterface RI;
    return RI;
}

// The device state keeps plain pointers to these two (SavedVertexStreams and Lights), so they live
// as long as the program.
FBenchStream GStream;
FDynamicLight GLight(nullptr);

// A lit, fogged, panned list in front of the camera.
void PrepareList()
{
    FPSX2RenderInterface& RI = Interface();
    PSX2RenderInterface = &RI;
    RI.Width = RI.Height = 512;
    ResetDmaBuffer();
    WhichDeferredRenderer = 0;
    CurrentDeferredRenderer().InitializeFrame();
    RI.SetViewport(0, 0, 512, 512);
    RI.ProjectionScale = ProjScale;
    RI.LightingEnabled = 1;
    RI.AmbientColor = FColor(60, 80, 100);
    GLight.Color = FPlane(0.3f, 0.2f, 0.1f, 1.0f);
    RI.Lights[0] = &GLight;
    SetEnvFog(0.5f, 1.0f, 600.0f);
    // The last row moves the list by (3, -2, 40): depths of 0 to 49 become 40 to 89, so no vertex
    // reaches the eye and the division by depth is sound.
    SavedLocalToWorld = FMatrix(FPlane(1, 0, 0, 0), FPlane(0, 1, 0, 0), FPlane(0, 0, 1, 0), FPlane(3, -2, 40, 1));
    SavedWorldToCamera = FMatrix::Identity;
    // The third row is the pan. It takes effect because the coordinates are transformed as (u, v,
    // 1, 0): u = 0.5 gives 2 * 0.5 + 0.25 = 1.25.
    SavedTextureMatrix = FMatrix(FPlane(2, 0, 0, 0), FPlane(0, 2, 0, 0), FPlane(0.25f, 0.5f, 1, 0), FPlane(0, 0, 0, 1));
    SavedTextureInfo[0] = nullptr;
    SavedMaterial = nullptr;
    SavedPolyFlags = 0;
    // Without an index buffer the vertices are drawn in stream order, the order in which
    // ReferenceList walks them.
    SavedIndexBuffer = nullptr;
    GStream.Vertices.Empty();
    // The periods 37, 23 and 50 share no factor, so a position would repeat only after 42,550
    // vertices and the 3,000 here all differ.
    for (INT i = 0; i < 3 * Triangles; i++)
        GStream.Vertices.AddItem({{(FLOAT)(i % 37) - 18.0f, (FLOAT)(i % 23) - 11.0f, (FLOAT)(i % 50), 0.0f},
                                  FColor((BYTE)i, (BYTE)(i * 3), (BYTE)(i * 7), (BYTE)(i * 11)),
                                  {(i % 17) / 17.0f, (i % 13) / 13.0f}});
    SavedVertexStreams[0] = &GStream;
}

// The qwords DrawPrimitive left in the immediate buffer (after the flushed
// texture registers: the primitive and the vertices).
std::vector<FQ> ImmediateQwords()
{
    std::vector<FQ> Out;
    // dmaFlip picks the half of the buffer in use and dmaPtr is its write position. The 32 bytes
    // skipped are the two qwords at the head of the half that BM_DrawPrimitiveList also keeps, so
    // this holds only for a single draw made after RewindList.
    for (const BYTE* P = dmaBuf + dmaFlip * DMA_HALF_QWORDS * 16 + 32; P < dmaPtr; P += 16)
    {
        FQ Q;
        std::memcpy(&Q, P, 16);
        Out.push_back(Q);
    }
    return Out;
}

void RewindList()
{
    // Both the immediate buffer and the chain start afresh, so the next draw's qwords land where
    // ImmediateQwords looks for them and nothing is left for a later benchmark.
    ResetDmaBuffer();
    CurrentDeferredRenderer().InitializeFrame();
}

void BM_DrawPrimitiveList(benchmark::State& State)
{
    PrepareList();
    INT Calls = 0;
    for (auto _ : State)
    {
        Interface().DrawPrimitive(PT_TriangleList, 0, Triangles, 0, 3 * Triangles - 1);
        benchmark::DoNotOptimize(dmaPtr);
        // The vertices are dropped (the open packet stays); the chain, which
        // takes only the flushed texture registers, starts afresh now and then.
        dmaPtr = dmaBuf + dmaFlip * DMA_HALF_QWORDS * 16 + 32;
        // Each draw adds a little to the chain, and the number of iterations has no bound here. A
        // restart on every 1,024th call keeps it short while its cost is spread over 1,024 draws.
        if (++Calls % 1024 == 0)
            CurrentDeferredRenderer().InitializeFrame();
    }
}

DWORD Bits(FLOAT F)
{
    // Copies the bit pattern, where a cast would convert the value: 1.0f gives 0x3F800000, not 1.
    DWORD B;
    std::memcpy(&B, &F, 4);
    return B;
}

// The reference: the same transform, projection, fog, light and texture
// coordinates, appended as A+D qwords to a reserved vector.
void ReferenceList(std::vector<FQ>& Out)
{
    const FPSX2RenderInterface& RI = Interface();
    // clear keeps the reserved capacity, so the timed loop appends without allocating.
    Out.clear();
    Out.push_back({0x7B, GS_REG_PRIM});
    const FMatrix M = SavedLocalToWorld * SavedWorldToCamera;
    const FLOAT FogScale = GetEnvFloat(VU1StaticMeshEnv, ENV_FOG_STATIC_MESH);
    const FLOAT FogStart = GetEnvFloat(VU1StaticMeshEnv, ENV_FOG_STATIC_MESH + 4);
    // Lighting uses neither position nor normal, so one sum serves the whole list. The ambient
    // colour counts half: red 60 gives 30, and the light adds 32 * 0.3 = 9.6 (at the factor 32),
    // which Channel cuts from 39.6 to 39.
    FLOAT Sum[3] = {RI.AmbientColor.R / 2.0f, RI.AmbientColor.G / 2.0f, RI.AmbientColor.B / 2.0f};
    for (const FDynamicLight* L : RI.Lights)
        if (L)
        {
            const FLOAT K = L->Effect() == 20 ? 128.0f : 32.0f;
            Sum[0] += K * L->Color.X, Sum[1] += K * L->Color.Y, Sum[2] += K * L->Color.Z;
        }
    // Clamps before the conversion to QWORD; a negative value would otherwise set the high bits
    // and spoil the channels packed beside it.
    auto Channel = [](FLOAT F) { return (QWORD)(F < 0 ? 0 : F > 255 ? 255 : (INT)F); };
    // Only red, green and blue are lit. Alpha comes from each vertex, whose own colour channels go
    // unused.
    const QWORD Lit = Channel(Sum[0]) | Channel(Sum[1]) << 8 | Channel(Sum[2]) << 16;
    // Offsets in sixteenths of a pixel that centre the frame in the 4096-wide drawing space: for a
    // width of 512, (4096 - 512) * 8 = 28672, which is 1792 pixels.
    const INT OffX = SavedViewX * 16 + (4096 - RI.Width) * 8, OffY = SavedViewY * 16 + (4096 - RI.Height) * 8;
    // All ones marks the fog as not yet computed. It cannot be mistaken for a result, which stays
    // within 0 to 255.
    QWORD Fog = ~0ull;
    const FBenchVertex* V = &GStream.Vertices(0);
    for (INT i = 0; i < 3 * Triangles; i++)
    {
        const FVector C = M.TransformFVector(FVector(V[i].P[0], V[i].P[1], V[i].P[2]));
        const FLOAT W = 1.0f / C.Z, S = RI.ProjectionScale * W;
        const FLOAT Sx = RI.ViewHalfPlus[0] + C.X * S, Sy = RI.ViewHalfPlus[1] + C.Y * S;
        // Written as a negated comparison so that a depth that is not a number is refused too.
        // Leaving early makes Out too short, which the size check in BM_ReferenceList reports.
        if (!(C.Z >= 0) || Sx < -1024 || Sx > 1024 || Sy < -1024 || Sy > 1024)
            return; // not in this data
        // The first vertex sets the fog for the whole list; later depths do not change it. A scale
        // of zero means no fog, written as 0xFF.
        if (Fog == ~0ull)
        {
            const INT F = 255 - (INT)(FogScale * (C.Z - FogStart));
            Fog = FogScale == 0.0f ? 0xFF : (QWORD)(F < 0 ? 0 : F > 255 ? 255 : F);
        }
        const FPlane T = SavedTextureMatrix.TransformFPlane(FPlane(V[i].UV[0], V[i].UV[1], 1.0f, 0.0f));
        // Rounds to the nearest sixteenth of a pixel: 100.25 becomes 1604, and with the offset
        // 28672 of a view at 0 the register gets 30276. The mask keeps a negative sum from running
        // into the fields above.
        const QWORD X = (QWORD)(OffX + (INT)(16.0 * Sx + 0.5)) & 0xFFFF;
        const QWORD Y = (QWORD)(OffY + (INT)(16.0 * Sy + 0.5)) & 0xFFFF;
        // Taking off 32768 before the conversion and adding it back after is not neutral.
        // Conversion cuts towards zero, so a negative difference rounds up: 111.2 becomes
        // -32656.3, then -32656, then 112, and 112 >> 4 is 7, where converting directly would give
        // 111 and 6.
        const QWORD Z = (QWORD)(((INT)((double)SCALEZ * W - 32768.0 + 0.5) + 32768) >> 4) & 0xFFFFFF;
        Out.push_back({Lit | (QWORD)V[i].C.A << 24 | (QWORD)Bits(S) << 32, GS_REG_RGBAQ});
        // The coordinates are multiplied by the same S that goes into the upper half of RGBAQ as
        // Q. The GS divides by Q for each pixel, which gives perspective-correct texturing.
        Out.push_back({Bits(RI.UScale * T.X * S) | (QWORD)Bits(RI.VScale * T.Y * S) << 32, GS_REG_ST});
        // Must come last of the three: writing XYZF2 is what submits the vertex, with the colour
        // and coordinates set before it.
        Out.push_back({X | Y << 16 | Z << 32 | Fog << 56, GS_REG_XYZF2});
    }
}

void BM_ReferenceList(benchmark::State& State)
{
    PrepareList();
    std::vector<FQ> Out;
    Out.reserve(1 + 9 * Triangles);
    for (auto _ : State)
    {
        ReferenceList(Out);
        benchmark::DoNotOptimize(Out.data());
    }
    // The comparison runs outside the timed loop. The list state is still that of PrepareList, so
    // one real draw must give the same 1 + 3 * 3,000 = 9,001 qwords.
    RewindList();
    Interface().DrawPrimitive(PT_TriangleList, 0, Triangles, 0, 3 * Triangles - 1);
    if (Out.size() != 1 + 9 * (size_t)Triangles || ImmediateQwords() != Out)
        State.SkipWithError("DrawPrimitive and the reference wrote different qwords");
    RewindList();
}

/*-----------------------------------------------------------------------------
	Texture set-up.
-----------------------------------------------------------------------------*/

constexpr INT Textures = 50; // the normal layout's classes 4 to 8: 10 slots each

// A square texture of one byte per texel with a single mip. Its cache id is taken once and its
// revision never changes, so after the first upload the cache can find it resident.
class FBenchTexture : public FTexture
{
public:
    QWORD CacheId = MakeCacheID(CID_RenderTexture);
    INT Size;
    std::vector<BYTE> Texels;
    explicit FBenchTexture(INT InSize) : Size(InSize), Texels((size_t)InSize * InSize, 7) {}
    QWORD GetCacheId() override { return CacheId; }
    INT GetRevision() override { return 1; }
    INT GetWidth() override { return Size; }
    INT GetHeight() override { return Size; }
    INT GetNumMips() override { return 1; }
    ETextureFormat GetFormat() override { return TEXF_P8; }
    void* GetRawTextureData(INT) override { return Texels.data(); }
};

std::vector<FBenchTexture*>& BenchTextures()
{
    static std::vector<FBenchTexture*> T;
    return T;
}

// 50 textures of 16 to 256 texels made resident.
void PrepareTextures()
{
    FPSX2RenderInterface& RI = Interface();
    PSX2RenderInterface = &RI;
    RI.Width = RI.Height = 512;
    RI.DepthBase = 192;
    RI.BackBase = 64;
    RI.FramePsm = SCE_GS_PSMCT32;
    RI.DepthPsm = SCE_GS_PSMZ16S;
    SavedUClamp = SavedVClamp = 0;
    SavedZTest = 1;
    SavedEnvMapMask = 0;
    ResetDmaBuffer();
    WhichDeferredRenderer = 0;
    CurrentDeferredRenderer().InitializeFrame();
    // The cache and the addresses are cleared before the uploads, so textures left from an earlier
    // benchmark neither take up room nor count as resident.
    RemoveAllTextureCache();
    ResetTextureAddress(false);
    std::vector<FBenchTexture*>& T = BenchTextures();
    // The textures are made once and kept, so their cache ids last across benchmarks. 16 << (i %
    // 5) gives 16, 32, 64, 128 and 256, ten of each.
    if (T.empty())
        for (INT i = 0; i < Textures; i++)
            T.push_back(new FBenchTexture(16 << (i % 5)));
    for (FBenchTexture* Each : T)
        UploadTexture(Each, 0, 0, 0);
    // The upload packets are moved into the chain and then dropped without a kick. Only the
    // cache's records matter here, since neither benchmark draws.
    FlushDMA(1, 0);
    CurrentDeferredRenderer().InitializeFrame();
}

alignas(16) BYTE GRegs[Textures * 9 * 16];

INT TextureSetUp()
{
    BYTE* Out = GRegs;
    INT Written = 0;
    // Out is not advanced in this loop: SetTextureRegs has to move it past what it wrote, or each
    // texture would overwrite the last one's registers.
    for (FBenchTexture* T : BenchTextures())
        Written += SetTextureRegs(UploadTexture(T, 0, 0, 0), 0, 0, 0, Out, 0, TEXREGS_Packet);
    return Written;
}

void BM_TextureSetUp(benchmark::State& State)
{
    PrepareTextures();
    INT Written = 0;
    for (auto _ : State)
    {
        Written = TextureSetUp();
        benchmark::DoNotOptimize(Written);
    }
    // Nine registers for each of 50 textures, 450 in all; another count means the draw skipped or
    // added some, and the timing would not match the reference's work.
    if (Written != Textures * 9)
        State.SkipWithError("a draw wrote other registers");
}

// The reference's slot: where the texture lies, its revision and its
// palette.
struct FRefSlot
{
    _WORD MipBase[4];
    _WORD MipCount, GsFormat;
    ETextureFormat TextureFormat;
    INT Width, Height, Revision;
    QWORD PaletteId;
    // Written at each lookup and not read back: it gives the reference the use-tracking cost of a
    // cache.
    INT LastUsed;
};
struct FRefPalette
{
    _WORD Base, Format;
    INT LastUsed;
};

void PutReg(BYTE*& P, DWORD Reg, QWORD Value)
{
    // Value in the low eight bytes, register address in the high eight. P is a reference, so
    // successive calls fill consecutive qwords.
    std::memcpy(P, &Value, 8);
    const QWORD R = Reg;
    std::memcpy(P + 8, &R, 8);
    P += 16;
}

// A draw's registers for a resident texture, read from the same state the
// device reads: clamp modes, filtering and mip settings, the blend by pass
// and flags, the alpha and depth tests, depth writes and the render target.
void ReferenceRegs(const FRefSlot& S, const FRefPalette& Pal, DWORD PolyFlags, BYTE*& P)
{
    const FPSX2RenderInterface& RI = Interface();
    // Buffer widths count in units of 64 texels and may not fall to zero: a width of 256 gives 4,
    // 2, 1, 1 and a width of 16 gives 1 throughout.
    INT Dbw[4] = {std::max(1, S.Width / 64)};
    for (INT i = 1; i < 4; i++)
        Dbw[i] = std::max(1, Dbw[i - 1] / 2);
    const QWORD Wl = appCeilLogTwo((DWORD)S.Width), Hl = appCeilLogTwo((DWORD)S.Height);
    PutReg(P, GS_REG_MIPTBP1_1, S.MipBase[1] | (QWORD)Dbw[1] << 14 | (QWORD)S.MipBase[2] << 20 | (QWORD)Dbw[2] << 34 |
                                    (QWORD)S.MipBase[3] << 40 | (QWORD)Dbw[3] << 54);
    PutReg(P, GS_REG_TEX0_1, S.MipBase[0] | (QWORD)Dbw[0] << 14 | (QWORD)S.GsFormat << 20 | Wl << 26 | Hl << 30 |
                                 (QWORD)1 << 34 | (QWORD)Pal.Base << 37 | (QWORD)Pal.Format << 51 | (QWORD)2 << 61);
    // When wrapping, the size less one serves as a bit mask, so sizes must be powers of two: at
    // 256, texel 260 & 255 is 4. When clamping, it is the highest coordinate allowed.
    const QWORD U = SavedUClamp ? 2 | (QWORD)(S.Width - 1) << 14 : 3 | (QWORD)(S.Width - 1) << 4;
    const QWORD V = SavedVClamp ? 2 << 2 | (QWORD)(S.Height - 1) << 34 : 3 << 2 | (QWORD)(S.Height - 1) << 24;
    PutReg(P, GS_REG_CLAMP_1, U | V);
    const QWORD Mag = (PolyFlags & 0x800) ? 0 : 1, Min = S.MipCount >= 2 ? 5 : Mag;
    // The bias is cut to 12 bits so that a negative one stays in its field: -1 becomes 0xFFF.
    PutReg(P, GS_REG_TEX1_1, (QWORD)(S.MipCount - 1) << 2 | Mag << 5 | Min << 6 | (QWORD)(SavedMipScale & 3) << 19 |
                                 (QWORD)(SavedMipBias & 0xFFF) << 32);
    QWORD Alpha = 0;
    // The first match wins, so the order is part of the result: the environment map and bump
    // passes override the flags, and flags 0x1004 blend as 0x1000, not as 0x4.
    if (SavedEnvMapMask)
        Alpha = EnvMapPass ? 0x19 : 0x00;
    else if (BumpPass == 1 || BumpPass == 2)
        Alpha = (BumpPass == 1 ? 0x62 : 0x68) | (QWORD)0x30 << 32;
    else if (PolyFlags & 0x1000)
        Alpha = 0x44;
    else if (PolyFlags & 0x4)
        Alpha = 0x68 | (QWORD)0x40 << 32;
    else if (PolyFlags & 0x400)
        Alpha = 0x62 | (QWORD)0x40 << 32;
    else if (PolyFlags & 0x10)
        Alpha = 0x48;
    else if (PolyFlags & 0x40)
        Alpha = 0x89;
    PutReg(P, GS_REG_ALPHA_1, Alpha);
    const bool ZTest = SavedZTest && !RI.EffectNoZTest;
    PutReg(P, GS_REG_TEST_1,
           ((PolyFlags & 0x2) ? 1 | 6 << 1 | 0x79 << 4 : 0) | 1 << 15 | 1 << 16 | (QWORD)(ZTest ? 2 : 1) << 17);
    // Any flag in 0x1047 stops depth writes unless a flag in 0x80000002 is set too: 0x4 alone
    // stops them, 0x6 keeps them. EffectNoZWrite stops them in either case, and is the only test
    // in an environment map pass.
    const bool NoZWrite = SavedEnvMapMask ? RI.EffectNoZWrite != 0
                                          : ((PolyFlags & 0x1047) && !(PolyFlags & 0x80000002)) || RI.EffectNoZWrite;
    // A non-zero first entry switches both the depth buffer here and the frame register below to
    // the override.
    const _WORD* Target = RI.RenderTargetOverride;
    const QWORD ZBase = Target[0] ? Target[4] : RI.DepthBase, ZPsm = Target[0] ? Target[5] : RI.DepthPsm;
    PutReg(P, GS_REG_ZBUF_1, ZBase | (ZPsm & 0xF) << 24 | (QWORD)NoZWrite << 32);
    const QWORD Dither = S.TextureFormat == TEXF_P8 ? 0x3030121230301212ull : 0x0303212103032121ull;
    PutReg(P, GS_REG_DIMX, (PolyFlags & 0x1046) ? Dither : 0x1706534206174253ull);
    PutReg(P, GS_REG_FRAME_1, Target[0] ? Target[0] | (QWORD)(Target[2] / 64) << 16 | (QWORD)Target[1] << 24
                                        : RI.DrawnBase() | (QWORD)(RI.Width / 64) << 16 | (QWORD)RI.FramePsm << 24);
}

void BM_ReferenceSetUp(benchmark::State& State)
{
    PrepareTextures();
    std::unordered_map<QWORD, FRefSlot> Slots;
    std::unordered_map<QWORD, FRefPalette> Palettes;
    for (FBenchTexture* T : BenchTextures())
    {
        // Addresses and formats are copied from the device's cache, so the reference writes the
        // same values and the timed loop covers only lookups and register building. Find must
        // succeed, which PrepareTextures sees to by uploading every texture first.
        const FTexItem* Item = TextureCacheHolder.Find(T->CacheId);
        FRefSlot S{};
        std::memcpy(S.MipBase, Item->MipBase, sizeof(S.MipBase));
        S.MipCount = Item->MipCount, S.GsFormat = Item->GsFormat, S.Width = T->Size, S.Height = T->Size;
        S.Revision = T->GetRevision();
        S.TextureFormat = T->GetTextureInterface()->GetFormat();
        S.PaletteId = Item->Palette->CacheId;
        Slots[T->CacheId] = S;
        Palettes[S.PaletteId] = {Item->Palette->MipBase[0], Item->Palette->GsFormat, 0};
    }
    alignas(16) static BYTE Out[Textures * 9 * 16];
    INT Clock = 0;
    for (auto _ : State)
    {
        BYTE* P = Out;
        for (FBenchTexture* T : BenchTextures())
        {
            // Through the texture's interface, as a draw finds it; a changed
            // revision would send the texels again, a changed palette (the
            // owner's, or none) would be looked up afresh.
            FTexture* Tex = T->GetTextureInterface();
            // The result of find is used unchecked, as the loop above gave every texture a slot.
            FRefSlot& S = Slots.find(Tex->GetCacheId())->second;
            if (S.Revision != Tex->GetRevision())
                State.SkipWithError("a texture changed");
            S.LastUsed = ++Clock;
            const UTexture* Owner = Tex->GetUTexture();
            const UPalette* Colours = Owner ? Owner->Palette : nullptr;
            // With no owner or no palette the index counts as 0 and the id is PALETTE_CACHE_KIND
            // alone.
            const QWORD PaletteId = ((QWORD)(Colours ? Colours->GetIndex() : 0) << 8) + PALETTE_CACHE_KIND;
            if (PaletteId != S.PaletteId)
                State.SkipWithError("a palette changed");
            FRefPalette& Pal = Palettes.find(PaletteId)->second;
            Pal.LastUsed = ++Clock;
            ReferenceRegs(S, Pal, 0, P);
        }
        benchmark::DoNotOptimize(P);
    }
    // Fills GRegs from the state the timed loop read, so both buffers hold the same 50 textures in
    // the same order and can be compared byte for byte.
    TextureSetUp();
    if (std::memcmp(Out, GRegs, sizeof(Out)) != 0)
        State.SkipWithError("the texture set-up and the reference wrote different registers");
}

BENCHMARK(BM_DrawPrimitiveList)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReferenceList)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextureSetUp)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReferenceSetUp)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    // The strings repeat the names of the registered functions, so renaming a benchmark means
    // changing them here as well.
    return RunBenchmarks(argc, argv,
                         {{"DrawPrimitive of a lit, fogged 1,000-triangle list vs a plain loop into a vector",
                           "BM_DrawPrimitiveList", "BM_ReferenceList", 1.3},
                          {"texture set-up of 50 resident textures vs unordered_map lookups and the same registers",
                           "BM_TextureSetUp", "BM_ReferenceSetUp", 1.5}});
}
