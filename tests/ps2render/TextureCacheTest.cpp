// The GS texture cache: its layouts, slot classes and replacement, uploads
// of textures and palettes through the frame's chain into GS memory, and the
// registers of a draw.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "console/Gs.h"
#include "console/host/DmaHost.h"
#include "console/host/GsHost.h"
#include "core/XnCacheID.h"
#include "core/XnObj.h"
#include "materials/XnTexture.h"
#include "physics/XnModelLight.h"
#include "ps2render/XnPS2Dma.h"
#include "ps2render/XnPS2Material.h"
#include "ps2render/XnPS2TextureCache.h"
#include "ps2render/XnPSX2RenderInterface.h"
#include "tests/fixtures/ThrowingError.h"

namespace
{
using ::testing::HasSubstr;

// A texture resource of any size and format, its texels made on demand.
class FFakeTexture : public FTexture
{
public:
    QWORD CacheId = MakeCacheID(CID_RenderTexture);
    INT Width, Height, Mips = 1, Revision = 1;
    ETextureFormat Format;
    UTexture* Owner = nullptr;
    std::vector<std::vector<BYTE>> Levels;

    FFakeTexture(INT InWidth, INT InHeight, ETextureFormat InFormat)
        : Width(InWidth), Height(InHeight), Format(InFormat)
    {
    }
    QWORD GetCacheId() override { return CacheId; }
    INT GetRevision() override { return Revision; }
    INT GetWidth() override { return Width; }
    INT GetHeight() override { return Height; }
    INT GetNumMips() override { return Mips; }
    ETextureFormat GetFormat() override { return Format; }
    UTexture* GetUTexture() override { return Owner; }
    void* GetRawTextureData(INT Mip) override
    {
        const INT Bits = Format == TEXF_RGBA8 ? 32 : Format == TEXF_P4 ? 4 : 8;
        Levels.resize(Mips);
        std::vector<BYTE>& L = Levels[Mip];
        L.assign((size_t)std::max(1, (Width >> Mip) * (Height >> Mip) * Bits / 8), (BYTE)(Mip + 1));
        return L.data();
    }
};

class TextureCacheTest : public ::testing::Test
{
protected:
    FPSX2RenderInterface RI;

    void SetUp() override
    {
        GsHostReset();
        DmaHostReset();
        PSX2RenderInterface = &RI;
        RI.Width = RI.Height = 512;
        RI.DepthBase = 192;
        RI.BackBase = 64;
        RI.FramePsm = SCE_GS_PSMCT32;
        RI.DepthPsm = SCE_GS_PSMZ16S;
        for (INT i = 0; i < 256; i++)
        {
            RI.ClutIndex[i] = (BYTE)((i & 0xE7) + ((i & 0x10) >> 1) + ((i & 0x08) << 1));
            RI.AlphaRamp[i] = (DWORD)RI.ClutIndex[i] << 24;
        }
        RI.FlashDuration = 0.0f;
        ResetDeviceFrameState();
        ResetDmaBuffer();
        CurrentDeferredRenderer().InitializeFrame();
        RemoveAllTextureCache();
        ResetTextureAddress(false);
    }
    void TearDown() override
    {
        RemoveAllTextureCache();
        PSX2RenderInterface = nullptr;
    }
    // The class of the slot holding Item.
    static INT ClassOf(const FTexItem* Item)
    {
        for (INT c = 0; c < TEXCACHE_CLASSES; c++)
            for (FTexItem* S : TextureSlots[0][c])
                if (S == Item)
                    return c;
        return -1;
    }
    // Sends what was queued to the GS.
    static void SendFrame()
    {
        FlushDMA(1, 0);
        CurrentDeferredRenderer().KickFrame();
        WaitDma1();
        CurrentDeferredRenderer().InitializeFrame();
    }
    static DWORD PaletteEntry(const FTexItem* Palette, INT Index)
    {
        // CLUT entries lie in CSM1 order: 16 x 16 32-bit texels.
        return GsReadPixel(SCE_GS_PSMCT32, Palette->MipBase[0], 1, Index % 16, Index / 16);
    }
    // The register values of an A+D run written at Out.
    static std::vector<std::pair<DWORD, QWORD>> Decode(const BYTE* P, INT Qwords)
    {
        std::vector<std::pair<DWORD, QWORD>> Out;
        for (INT i = 0; i < Qwords; i++)
        {
            QWORD Lo, Hi;
            std::memcpy(&Lo, P + 16 * i, 8);
            std::memcpy(&Hi, P + 16 * i + 8, 8);
            Out.push_back({(DWORD)Hi, Lo});
        }
        return Out;
    }
    static QWORD Reg(const std::vector<std::pair<DWORD, QWORD>>& Regs, DWORD R)
    {
        for (const auto& [Number, Value] : Regs)
            if (Number == R)
                return Value;
        return ~0ull;
    }
};
} // namespace

TEST_F(TextureCacheTest, LayoutsFillTheTextureArea)
{
    struct FCase
    {
        bool Effects;
        FLOAT Flash;
        INT Blocks, Top, Class9, Class8;
    } Cases[] = {
        {false, 0.0f, 7370, 16384, 2, 10},
        {true, 0.0f, 2481, 11904, 1, 2},
        {false, 1.0f, 7370 - 1360, 16384 - 512, 1, 10},
        {true, 1.0f, 2481 - 340 - 85 - 85, 11904 - 512, 1, 1},
    };
    for (const FCase& C : Cases)
    {
        RI.FlashDuration = C.Flash;
        RemoveAllTextureCache();
        ResetTextureAddress(C.Effects);
        EXPECT_EQ(mipOfs, 8192);
        EXPECT_EQ(TextureBlocksAllocated, C.Blocks) << C.Effects << C.Flash;
        EXPECT_EQ(RI.EffectAreaBase, C.Top);
        INT Nine = 0, Eight = 0;
        for (INT e = 0; e < TEXCACHE_ENTRIES; e++)
        {
            Nine += TextureSlots[0][9][e] != nullptr;
            Eight += TextureSlots[0][8][e] != nullptr;
        }
        EXPECT_EQ(Nine, C.Class9);
        EXPECT_EQ(Eight, C.Class8);
    }
    RI.FlashDuration = 0.0f;
    RemoveAllTextureCache();
    ResetTextureAddress(false);
    const FTexItem* First = TextureSlots[0][9][0];
    EXPECT_EQ(std::vector<INT>(First->MipBase, First->MipBase + 4), (std::vector<INT>{8192, 9216, 9472, 9536}));
    EXPECT_EQ(TextureSlots[0][4][9]->MipBase[3] + 1, 8192 + 7370);
    EXPECT_THAT(FatalMessage([] { addHeightSlots(0, 4, 1); }), HasSubstr("no room"));
    EXPECT_THAT(FatalMessage([] { addHeightSlots(2, 4, 1); }), HasSubstr("out of range"));
}

// An effect's lock and unlock swap the layouts; each must come back with
// every slot as laying it out afresh leaves it, whether or not a texture took
// a slot of either layout in between.
TEST_F(TextureCacheTest, RelayoutsLeaveEverySlotFresh)
{
    auto Table = [] {
        std::vector<std::vector<INT>> Out;
        for (const auto& Set : TextureSlots)
            for (const auto& Class : Set)
                for (const FTexItem* S : Class)
                    if (S)
                        Out.push_back({S->MipBase[0], S->MipBase[1], S->MipBase[2], S->MipBase[3]});
        return Out;
    };
    auto ExpectFresh = [](const char* When) {
        for (const auto& Set : TextureSlots)
            for (const auto& Class : Set)
                for (const FTexItem* S : Class)
                    if (S)
                    {
                        const bool Fresh = !S->CacheId && !S->Palette && !S->LightmapPalettes[0] &&
                                           !S->LightmapPalettes[1] && !S->LightmapPalettes[2] && !S->Owner &&
                                           S->LastUsed == timeCount - 0x10000 && !S->Revision && !S->MipCount &&
                                           !S->BitsPerTexel && !S->GsFormat && !S->TextureFormat && !S->MipTbp &&
                                           !S->Tex0 && !S->ClampU[0] && !S->ClampU[1] && !S->ClampV[0] &&
                                           !S->ClampV[1] && !S->Mode && !S->Locked;
                        EXPECT_TRUE(Fresh) << When;
                    }
    };
    const auto Normal = Table();
    RemoveAllTextureCache();
    ResetTextureAddress(true);
    const auto Effects = Table();
    const INT EffectBlocks = TextureBlocksAllocated;

    FFakeTexture A(32, 32, TEXF_RGBA8), B(64, 64, TEXF_RGBA8);
    struct FCase
    {
        const char* Name;
        FFakeTexture* InNormal;
        FFakeTexture* InEffects;
    } Cases[] = {{"nothing uploaded", nullptr, nullptr},
                 {"a texture in the frame's layout", &A, nullptr},
                 {"a texture in the effects' layout", nullptr, &B},
                 {"nothing uploaded again", nullptr, nullptr}};
    for (const FCase& C : Cases)
    {
        RemoveAllTextureCache();
        ResetTextureAddress(false);
        EXPECT_EQ(Table(), Normal) << C.Name;
        EXPECT_EQ(TextureBlocksAllocated, 7370) << C.Name;
        ExpectFresh(C.Name);
        if (C.InNormal)
        {
            ASSERT_NE(UploadTexture(C.InNormal, 0, 0, 0), nullptr);
        }
        RemoveAllTextureCache();
        ResetTextureAddress(true);
        EXPECT_EQ(Table(), Effects) << C.Name;
        EXPECT_EQ(TextureBlocksAllocated, EffectBlocks) << C.Name;
        EXPECT_EQ(RI.EffectAreaBase, 11904) << C.Name;
        ExpectFresh(C.Name);
        if (C.InEffects)
        {
            ASSERT_NE(UploadTexture(C.InEffects, 0, 0, 0), nullptr);
        }
    }
    // A layout over a table still laid out appends to it, which overflows.
    RemoveAllTextureCache();
    ResetTextureAddress(false);
    EXPECT_THAT(FatalMessage([] { ResetTextureAddress(false); }), HasSubstr("no room"));
}

TEST_F(TextureCacheTest, SlotClassesFollowTheLargerSide)
{
    struct FCase
    {
        INT Width, Height;
        ETextureFormat Format;
        INT Class;
    } Cases[] = {
        {256, 128, TEXF_RGBA8, 9}, // a class up for 32 bits
        {16, 16, TEXF_P8, 4},
        {4, 4, TEXF_P8, 4}, // no class below 3 + its palette-sized neighbour
        {64, 256, TEXF_P8, 8}, // tall: the height decides
        {128, 32, TEXF_P4, 7},
    };
    std::vector<FFakeTexture*> Keep;
    for (const FCase& C : Cases)
    {
        FFakeTexture* T = new FFakeTexture(C.Width, C.Height, C.Format);
        Keep.push_back(T);
        FTexItem* Item = UploadTexture(T, 0, 0, 0);
        ASSERT_NE(Item, nullptr);
        EXPECT_EQ(ClassOf(Item), C.Class) << C.Width << "x" << C.Height;
        EXPECT_EQ(Item->Owner, T);
    }
    // A 4 x 4 fits class 3's none, so class 4; with every class-4 slot
    // locked a 16 x 16 goes a class up.
    for (FTexItem* S : TextureSlots[0][4])
        S->Locked = 1;
    FFakeTexture Small(16, 16, TEXF_P8);
    EXPECT_EQ(ClassOf(UploadTexture(&Small, 0, 0, 0)), 5);
    for (FTexItem* S : TextureSlots[0][4])
        S->Locked = 0;

    // No class holds a 512 x 512 32-bit texture: untextured, not fatal.
    FFakeTexture Huge(512, 512, TEXF_RGBA8);
    EXPECT_EQ(UploadTexture(&Huge, 0, 0, 0), nullptr);
    EXPECT_EQ(UploadTexture(nullptr, 0, 0, 0), nullptr);
    for (FFakeTexture* T : Keep)
        delete T;
}

TEST_F(TextureCacheTest, RepeatsHitsAndReplacement)
{
    FFakeTexture A(32, 32, TEXF_P8), B(32, 32, TEXF_P8);
    RI.StatTextures = 0;
    FTexItem* Slot = UploadTexture(&A, 0, 0, 0);
    const INT Clock = timeCount;
    EXPECT_EQ(UploadTexture(&A, 0, 0, 0), Slot);
    EXPECT_EQ(timeCount, Clock); // the repeat touches nothing
    EXPECT_EQ(UploadTexture(&B, 0, 0, 0)->Owner, &B);
    EXPECT_EQ(UploadTexture(&A, 0, 0, 0), Slot); // a hit
    EXPECT_GT(timeCount, Clock);
    EXPECT_EQ(RI.StatTextures, 2);
    A.Revision = 2;
    EXPECT_EQ(UploadTexture(&A, 0, 0, 0), Slot);
    EXPECT_EQ(RI.StatTextures, 3); // a new revision is sent again

    // Ten class-5 slots: the eleventh 32 x 32 texture takes the least
    // recently used one, which forgets its id.
    std::vector<FFakeTexture*> More;
    for (INT i = 0; i < 9; i++)
    {
        More.push_back(new FFakeTexture(32, 32, TEXF_P8));
        UploadTexture(More.back(), 0, 0, 0);
    }
    EXPECT_EQ(TextureCacheHolder.Find(B.CacheId), nullptr);
    EXPECT_EQ(TextureCacheHolder.Find(A.CacheId), Slot);

    // Another resource under a held id is a programming error.
    FFakeTexture Impostor(32, 32, TEXF_P8);
    Impostor.CacheId = A.CacheId;
    EXPECT_THAT(FatalMessage([&] { UploadTexture(&Impostor, 0, 0, 0); }), HasSubstr("another texture"));

    // After the layout changes every first draw is an upload again.
    RemoveAllTextureCache();
    ResetTextureAddress(true);
    RI.StatTextures = 0;
    UploadTexture(&A, 0, 0, 0);
    UploadTexture(More[0], 0, 0, 0);
    EXPECT_EQ(RI.StatTextures, 2);
    for (FFakeTexture* T : More)
        delete T;
}

TEST_F(TextureCacheTest, PalettesReachTheGsPerVariantAndRevision)
{
    UTexture* Owner = ConstructObject<UTexture>(UTexture::StaticClass());
    UPalette* Palette = ConstructObject<UPalette>(UPalette::StaticClass());
    for (INT i = 0; i < 256; i++)
        Palette->Colors.AddItem(FColor((BYTE)i, 2, 3, 255)); // R, G, B, A
    Owner->Palette = Palette;
    FFakeTexture T(16, 16, TEXF_P8);
    T.Owner = Owner;

    FTexItem* Plain = UploadTexture(&T, 0, 0, 0)->Palette;
    FTexItem* Masked = UploadTexture(&T, PS2PF_Masked, 0, 0)->Palette;
    ASSERT_NE(Plain, Masked);
    EXPECT_EQ(Plain->CacheId, ((QWORD)Palette->GetIndex() << 8) + 0x25);
    EXPECT_EQ(Masked->CacheId, Plain->CacheId | (QWORD)1 << 32);
    SendFrame();
    // GS entry i holds palette entry ClutIndex[i], red in the low byte,
    // alpha halved; index 0 transparent only in the masked variant.
    EXPECT_EQ(PaletteEntry(Plain, 0), 0x80030200u);
    EXPECT_EQ(PaletteEntry(Masked, 0), 0x00030200u);
    EXPECT_EQ(PaletteEntry(Plain, 8), 0x80030200u | 16);
    EXPECT_EQ(PaletteEntry(Masked, 8), 0x80030200u | 16);

    // A palette changed with a new revision of the texture is sent again.
    Palette->Colors(8) = FColor(77, 2, 3, 255);
    T.Revision = 2;
    UploadTexture(&T, 0, 0, 0);
    SendFrame();
    EXPECT_EQ(PaletteEntry(Plain, 16), 0x80030200u | 77);

    // Not indexed: the shared placeholder, the alpha ramp.
    FFakeTexture Colour(16, 16, TEXF_RGBA8);
    Colour.Owner = Owner;
    FTexItem* Ramp = UploadTexture(&Colour, 0, 0, 0)->Palette;
    EXPECT_EQ(Ramp->CacheId, 1u);
    SendFrame();
    EXPECT_EQ(PaletteEntry(Ramp, 8), 16u << 24);
}

TEST_F(TextureCacheTest, TextureLevelsReachTheirMipBases)
{
    FFakeTexture T(64, 64, TEXF_P8);
    T.Mips = 6;
    FTexItem* Item = UploadTexture(&T, 0, 0, 0);
    ASSERT_EQ(Item->MipCount, 4);
    SendFrame();
    // Level m was filled with m + 1.
    for (INT m = 0; m < 4; m++)
        EXPECT_EQ(GsReadPixel(SCE_GS_PSMT8, Item->MipBase[m], std::max(1, 1 >> m), 0, 0), (DWORD)m + 1) << m;
}

TEST_F(TextureCacheTest, DrawRegistersFollowFlagsAndRepeatNothing)
{
    FFakeTexture T(64, 32, TEXF_P8);
    alignas(16) BYTE Packet[16 * 32];
    auto Regs = [&](INT PolyFlags, INT Channel = 0) {
        BYTE* Out = Packet;
        const INT N = SetTextureRegs(UploadTexture(&T, PolyFlags, 0, 0), 0, PolyFlags, Channel, Out, 0, TEXREGS_Packet);
        EXPECT_EQ(Out, Packet + 16 * N);
        return Decode(Packet, N);
    };
    const auto Plain = Regs(0);
    const FTexItem* Item = TextureCacheHolder.Find(T.CacheId);
    const QWORD Tex0 = Reg(Plain, GS_REG_TEX0_1);
    EXPECT_EQ(Tex0 & 0x3FFF, Item->MipBase[0]);
    EXPECT_EQ((Tex0 >> 20) & 0x3F, (QWORD)SCE_GS_PSMT8);
    EXPECT_EQ((Tex0 >> 26) & 0xF, 6u); // TW
    EXPECT_EQ((Tex0 >> 30) & 0xF, 5u); // TH
    EXPECT_EQ((Tex0 >> 37) & 0x3FFF, Item->Palette->MipBase[0]);
    EXPECT_EQ(Tex0 >> 61, 2u);
    EXPECT_EQ(Reg(Plain, GS_REG_ALPHA_1), 0u);
    EXPECT_EQ(Reg(Plain, GS_REG_TEST_1), 0x58000u); // DATM, ZTE, GEQUAL
    EXPECT_EQ(Reg(Plain, GS_REG_CLAMP_1), 3 | 3 << 2 | 63 << 4 | (QWORD)31 << 24);
    EXPECT_EQ(Reg(Plain, GS_REG_FRAME_1) >> 32, 0u);

    struct FCase
    {
        INT PolyFlags, Channel;
        QWORD Alpha, FrameMask;
    } Cases[] = {
        {0x4, 0, 0x68 | (QWORD)0x40 << 32, 0},
        {0x1000, 0, 0x44, 0},
        {0x400, 0, 0x62 | (QWORD)0x40 << 32, 0},
        {0x40, 0, 0x89, 0},
        {0x10, 0, 0x48, 0},
        {0, 1, 0x09, 0xFF00FFFF},
        {0, 2, 0x09, 0xFFFF00FF},
        {0, 3, 0x09, 0xFFFFFF00},
    };
    for (const FCase& C : Cases)
    {
        ClearTextureRegsCache();
        const auto R = Regs(C.PolyFlags, C.Channel);
        EXPECT_EQ(Reg(R, GS_REG_ALPHA_1), C.Alpha) << C.PolyFlags << " " << C.Channel;
        EXPECT_EQ(Reg(R, GS_REG_FRAME_1) >> 32, C.FrameMask) << C.PolyFlags << " " << C.Channel;
    }
    // A further lightmap channel of the same draw rewrites only its palette,
    // clamping and frame mask.
    const auto Green = Regs(0, 2);
    ASSERT_EQ(Green.size(), 3u);
    EXPECT_EQ(Green[0].first, (DWORD)GS_REG_TEX0_1);
    EXPECT_EQ(Green[1], (std::pair<DWORD, QWORD>{GS_REG_CLAMP_1, 3 | 3 << 2 | 63 << 4 | (QWORD)31 << 24}));
    EXPECT_EQ(Green[2].second >> 32, 0xFFFF00FFu);

    const auto Masked = Regs(0x2);
    EXPECT_EQ(Reg(Masked, GS_REG_TEST_1), 0x58000u | 1 | 6 << 1 | 0x79 << 4);
    EXPECT_EQ(Reg(Masked, GS_REG_ZBUF_1) >> 32, 0u);
    EXPECT_EQ(Reg(Regs(0x1000), GS_REG_ZBUF_1) >> 32, 1u); // blended: no depth writes
    EXPECT_EQ(Reg(Regs(0x80001000), GS_REG_ZBUF_1) >> 32, 0u);

    // Into the immediate buffer a repeat writes nothing, and the frame
    // register only when it changes.
    FTexItem* Slot = UploadTexture(&T, 0, 0, 0);
    const INT First = SetTextureRegs(Slot, 0, 0, 0, dmaPtr, 0, TEXREGS_Immediate);
    EXPECT_EQ(First, 9);
    EXPECT_EQ(SetTextureRegs(Slot, 0, 0, 0, dmaPtr, 0, TEXREGS_Immediate), 0);
    // An untextured draw between two textured ones makes the second write
    // its registers again (the blend changed under it).
    EXPECT_EQ(SetTextureRegs(nullptr, 0, 0, 0, dmaPtr, 0, TEXREGS_Immediate), 2);
    EXPECT_EQ(SetTextureRegs(Slot, 0, 0, 0, dmaPtr, 0, TEXREGS_Immediate), First);
}

TEST_F(TextureCacheTest, DitherMatrixFollowsTheTexturesFormatAndFlags)
{
    // The texture's own format decides (8-bit indexed against any other),
    // not the pixel format of the slot it lies in.
    constexpr QWORD Indexed = 0x3030121230301212ull, Other = 0x0303212103032121ull, Plain = 0x1706534206174253ull;
    struct FCase
    {
        ETextureFormat Format;
        INT PolyFlags;
        QWORD Dimx;
    } Cases[] = {
        {TEXF_P8, 0x1004, Indexed},    {TEXF_P8, 0x404, Indexed},   {TEXF_P8, 0x50, Indexed},
        {TEXF_P8, 0x40, Indexed},      {TEXF_P8, 0x1002, Indexed},  {TEXF_P8, (INT)0x80001000, Indexed},
        {TEXF_P8, 0x2, Indexed},       {TEXF_RGBA8, 0x1000, Other}, {TEXF_RGBA8, 0x4, Other},
        {TEXF_P4, 0x40, Other},        {TEXF_P8, 0, Plain},         {TEXF_P8, 0x10, Plain},
        {TEXF_RGBA8, 0x800, Plain},    {TEXF_RGBA8, 0, Plain},
    };
    alignas(16) BYTE Packet[16 * 32];
    for (const FCase& C : Cases)
    {
        FFakeTexture T(32, 32, C.Format);
        ClearTextureRegsCache();
        BYTE* Out = Packet;
        const INT N = SetTextureRegs(UploadTexture(&T, C.PolyFlags, 0, 0), 0, C.PolyFlags, 0, Out, 0, TEXREGS_Packet);
        EXPECT_EQ(Reg(Decode(Packet, N), GS_REG_DIMX), C.Dimx) << "format " << (INT)C.Format << std::hex << " flags 0x"
                                                               << C.PolyFlags;
    }
}

TEST_F(TextureCacheTest, LightmapPagesGetChannelPalettesAndAlignedTexels)
{
    FLightMapTexture Page;
    FStaticLightMapTexture& Static = Page.StaticTexture;
    Static.Format = TEXF_P8;
    Static.Width = Static.Height = 16;
    for (INT i = 0; i < 256; i++)
        Static.Data[0].AddItem((BYTE)i);
    Static.Palette[5] = FColor(7, 210, 200, 0); // R, G, B: blue 200, green 210
    Static.Palette[20] = FColor(255, 0, 0, 0);

    FFakeTexture Plain(16, 16, TEXF_P8);
    struct FOtherComposite : FCompositeTexture
    {
        QWORD GetCacheId() override { return 0; }
        INT GetRevision() override { return 0; }
    } Other;
    EXPECT_EQ(CatchLightmapTexture(nullptr), nullptr);
    EXPECT_EQ(CatchLightmapTexture(&Plain), &Plain);
    EXPECT_EQ(CatchLightmapTexture(&Other), nullptr);

    ASSERT_EQ(CatchLightmapTexture(&Page), &Static);
    const BYTE* Texels = (const BYTE*)Static.GetRawTextureData(0);
    ASSERT_NE(Texels, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(Texels) % 128, 0u);
    EXPECT_GT(Texels, (const BYTE*)Static.Data[0].GetData());
    for (INT i = 0; i < 256; i++)
        ASSERT_EQ(Texels[i], i);
    // A second use finds the page prepared: nothing moves again.
    UPalette* Blue = Static.PS2Palettes[0];
    EXPECT_EQ(CatchLightmapTexture(&Page), &Static);
    EXPECT_EQ(Static.GetRawTextureData(0), Texels);
    EXPECT_EQ(Static.PS2Palettes[0], Blue);
    EXPECT_NE(Blue->GetFlags() & OF_Native, 0u);

    // Entry k lies at CLUT position ClutIndex[k]; night vision adds 48,
    // saturating from 208.
    struct FCase
    {
        INT Channel, Entry;
        BYTE Plain, Night;
    } Cases[] = {{0, 5, 200, 248}, {1, 5, 210, 255}, {2, 5, 7, 55}, {2, 20, 255, 255}, {0, 20, 0, 48}};
    for (const FCase& C : Cases)
    {
        const INT At = RI.ClutIndex[C.Entry];
        EXPECT_EQ(Static.PS2Palettes[C.Channel]->Colors(At).A, C.Plain) << C.Channel << " " << C.Entry;
        EXPECT_EQ(Static.PS2NVPalettes[C.Channel]->Colors(At).A, C.Night) << C.Channel << " " << C.Entry;
    }

    // The upload sends the channel palettes, or their night-vision twins, as
    // they stand.
    for (const bool Night : {false, true})
    {
        RI.bNightVision = Night;
        ClearTextureStateCaches(); // a new frame
        FTexItem* Item = UploadTexture(&Static, 0, 1, 0);
        ASSERT_NE(Item, nullptr);
        SendFrame();
        EXPECT_EQ(PaletteEntry(Item->LightmapPalettes[0], 5) >> 24, Night ? 248u : 200u);
        EXPECT_EQ(PaletteEntry(Item->LightmapPalettes[1], 5) >> 24, Night ? 255u : 210u);
        EXPECT_EQ(GsReadPixel(SCE_GS_PSMT8, Item->MipBase[0], 1, 3, 1), 19u);
    }
    RI.bNightVision = 0;

    // A 4-bit page fills 16 entries; another format halts.
    FLightMapTexture Small;
    Small.StaticTexture.Format = TEXF_P4;
    Small.StaticTexture.Palette[9] = FColor(0, 0, 100, 0);
    Small.StaticTexture.Palette[16] = FColor(0, 0, 100, 0);
    ASSERT_EQ(CatchLightmapTexture(&Small), &Small.StaticTexture);
    EXPECT_EQ(Small.StaticTexture.PS2Palettes[0]->Colors(RI.ClutIndex[9]).A, 100);
    EXPECT_EQ(Small.StaticTexture.PS2Palettes[0]->Colors(RI.ClutIndex[16]).A, 0);
    EXPECT_EQ(Small.StaticTexture.GetRawTextureData(0), nullptr); // no texels
    FLightMapTexture Wrong;
    Wrong.StaticTexture.Format = TEXF_RGBA8;
    EXPECT_THAT(FatalMessage([&] { CatchLightmapTexture(&Wrong); }), HasSubstr("format 5"));
}
