// The GS drawing on worker threads: local memory, what the EE reads back
// and the CLUT come out as drawing inline leaves them, whatever the number
// of workers; and the switch that sets them.
#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "GraphicsFixture.h"
#include "console/gs/GsMemory.h"
#include "console/gs/GsRegisters.h"
#include "console/host/HostSwitches.h"

namespace
{
// A 512 x 512 PSMCT32 frame at page 0 with a PSMZ32 depth buffer at page
// 128; a 64 x 64 texture at page 256, a 64 x 64 target drawn and then read
// as a texture at page 300, a copy's destination at page 400, a 16 x 16
// palette drawn at page 450 and an 8-bit texture at page 460.
constexpr DWORD TextureBlock = 256 * 32, TargetPage = 300, CopyBlock = 400 * 32, PalettePage = 450,
                IndexBlock = 460 * 32;

constexpr QWORD PrimTriangle = 3, PrimSprite = 6, Gouraud = 8, Textured = 16, ByUv = 256;

// What a scene leaves: local memory, the frame read back midway and the CLUT.
struct FOutcome
{
    std::vector<BYTE> Memory, ReadBack;
    std::vector<DWORD> Clut;
};

void UseFrame(DWORD Fbp, DWORD Fbw, bool Depth, DWORD Size)
{
    WriteRegisters({{GS_REG_FRAME_1, GsFrame(Fbp, Fbw, SCE_GS_PSMCT32)},
                    {GS_REG_ZBUF_1, 128 | (Depth ? 0 : (QWORD)1 << 32)},
                    {GS_REG_TEST_1, Depth ? 0x50000 : 0x30000},
                    {GS_REG_XYOFFSET_1, 0},
                    {GS_REG_SCISSOR_1, GsScissor(0, Size - 1, 0, Size - 1)},
                    {GS_REG_TEX1_1, 0},
                    {GS_REG_CLAMP_1, 0},
                    {GS_REG_ALPHA_1, 0x44},
                    {GS_REG_PRMODECONT, 1}});
}

void Upload(DWORD Block, DWORD Bw, INT Psm, INT W, INT H, std::mt19937& Random)
{
    std::vector<BYTE> Data((size_t)W * H * (size_t)GsTransferBits(Psm) / 8);
    for (BYTE& B : Data)
        B = (BYTE)Random();
    sceGsLoadImage Load;
    sceGsSetDefLoadImage(&Load, (short)Block, (short)Bw, (short)Psm, 0, 0, (short)W, (short)H);
    sceGsExecLoadImage(&Load, Data.data());
}

// Triangles of every size all over the frame, depth-tested, some textured.
void Triangles(std::mt19937& Random, INT Count, QWORD Tex0)
{
    WriteRegisters({{GS_REG_TEX0_1, Tex0}});
    for (INT i = 0; i < Count; i++)
    {
        const INT Size = i % 3 == 0 ? 400 : i % 3 == 1 ? 60 : 8;
        const INT X = (INT)(Random() % 512), Y = (INT)(Random() % 512);
        const bool Tex = i % 2 == 0;
        WriteRegisters({{GS_REG_PRIM, PrimTriangle | Gouraud | (Tex ? Textured | ByUv : 0) | (i % 5 == 0 ? 64 : 0)}});
        for (INT v = 0; v < 3; v++)
        {
            const DWORD Px = (DWORD)std::clamp(X + (INT)(Random() % (2 * Size)) - Size, 0, 600);
            const DWORD Py = (DWORD)std::clamp(Y + (INT)(Random() % (2 * Size)) - Size, 0, 600);
            WriteRegisters({{GS_REG_RGBAQ, GsRgbaq(Random() & 255, Random() & 255, Random() & 255, Random() & 255)},
                            {GS_REG_UV, GsUv(Random() % 1024, Random() % 1024)},
                            {GS_REG_XYZ2, GsXyz(Px * 16, Py * 16, Random() & 0xFFFFFF)}});
        }
    }
}

// A sprite from (X0, Y0) to (X1, Y1) in sixteenths of a pixel, at depth Z.
void FineSprite(INT X0, INT Y0, INT X1, INT Y1, INT U0, INT V0, INT U1, INT V1, DWORD Colour, bool Tex, DWORD Z = 1)
{
    WriteRegisters({{GS_REG_PRIM, PrimSprite | (Tex ? Textured | ByUv : 0)},
                    {GS_REG_RGBAQ, GsRgbaq(Colour & 255, Colour >> 8 & 255, Colour >> 16 & 255, 128)},
                    {GS_REG_UV, GsUv((DWORD)U0 * 16, (DWORD)V0 * 16)},
                    {GS_REG_XYZ2, GsXyz((DWORD)X0, (DWORD)Y0, Z)},
                    {GS_REG_UV, GsUv((DWORD)U1 * 16, (DWORD)V1 * 16)},
                    {GS_REG_XYZ2, GsXyz((DWORD)X1, (DWORD)Y1, Z)}});
}

void Sprite(INT X0, INT Y0, INT X1, INT Y1, INT U0, INT V0, INT U1, INT V1, DWORD Colour, bool Tex)
{
    FineSprite(X0 * 16, Y0 * 16, X1 * 16, Y1 * 16, U0, V0, U1, V1, Colour, Tex);
}

// Every kind of order the queue keeps: textures uploaded over a texture in
// use, a target drawn then read as a texture, the frame read back, copied
// and read as its own texture, a palette drawn then loaded as the CLUT.
FOutcome DrawScene(INT Workers)
{
    ResetGraphics();
    GsHostSetThreads(Workers);
    std::mt19937 Random(17);
    const QWORD Texture = GsTex0(TextureBlock, 1, SCE_GS_PSMCT32, 6, 6, 1, 0);
    Upload(TextureBlock, 1, SCE_GS_PSMCT32, 64, 64, Random);
    UseFrame(0, 8, true, 512);
    Triangles(Random, 150, Texture);
    // The texture's memory replaced while triangles wait to read it.
    Upload(TextureBlock, 1, SCE_GS_PSMCT32, 64, 64, Random);
    Triangles(Random, 60, Texture);

    // A target drawn, then read as a texture over the frame.
    UseFrame(TargetPage, 1, false, 64);
    WriteRegisters({{GS_REG_TEX0_1, Texture}});
    for (INT i = 0; i < 8; i++)
        Sprite(i * 8, 0, i * 8 + 8, 64, 0, i * 8, 64, i * 8 + 8, (DWORD)Random(), i % 2 == 1);
    UseFrame(0, 8, true, 512);
    WriteRegisters({{GS_REG_TEX0_1, GsTex0(TargetPage * 32, 1, SCE_GS_PSMCT32, 6, 6, 1, 0)}});
    for (INT i = 0; i < 6; i++)
        Sprite(i * 80, i * 70, i * 80 + 100, i * 70 + 100, 0, 0, 64, 64, 0x808080, true);
    // Tall narrow sprites a few pixels wide at fractions of a pixel, side
    // by side over the frame as a pass over a buffer draws them (in front
    // of what is there, none over another): the first or last column of
    // some is the last or first of a band's.
    for (INT i = 0; i < 100; i++)
    {
        const INT X = i * 80 + i % 3 * 5;
        FineSprite(X, 16 * 8 + i % 5, X + 40 + i % 4 * 11, 16 * 60 + i % 7, 0, 0, 8, 64, (DWORD)Random(), i % 2 == 0,
                   0xFFFFFF);
    }

    // The frame read back and copied while drawn, the copy then a texture.
    FOutcome Out;
    Out.ReadBack.resize(256 * 256 * 4);
    sceGsStoreImage Store;
    sceGsSetDefStoreImage(&Store, 0, 8, SCE_GS_PSMCT32, 128, 100, 256, 256);
    sceGsExecStoreImage(&Store, Out.ReadBack.data());
    WriteRegisters({{GS_REG_BITBLTBUF, 0 | (QWORD)8 << 16 | (QWORD)CopyBlock << 32 | (QWORD)1 << 48},
                    {GS_REG_TRXPOS, 100 | (QWORD)100 << 16},
                    {GS_REG_TRXREG, 64 | (QWORD)64 << 32},
                    {GS_REG_TRXDIR, 2}});
    WriteRegisters({{GS_REG_TEX0_1, GsTex0(CopyBlock, 1, SCE_GS_PSMCT32, 6, 6, 1, 0)}});
    Sprite(300, 20, 500, 220, 0, 0, 64, 64, 0x808080, true);
    // The frame as its own texture: a sprite shifted over itself.
    WriteRegisters({{GS_REG_TEX0_1, GsTex0(0, 8, SCE_GS_PSMCT32, 9, 9, 1, 0)}});
    Sprite(10, 200, 250, 440, 30, 180, 270, 420, 0x808080, true);

    // A palette drawn, then loaded as the CLUT of an 8-bit texture.
    UseFrame(PalettePage, 1, false, 16);
    for (INT i = 0; i < 4; i++)
        Sprite(i % 2 * 8, i / 2 * 8, i % 2 * 8 + 8, i / 2 * 8 + 8, 0, 0, 0, 0, (DWORD)Random(), false);
    Upload(IndexBlock, 1, SCE_GS_PSMT8, 64, 64, Random);
    UseFrame(0, 8, true, 512);
    WriteRegisters({{GS_REG_TEX0_1, GsTex0(IndexBlock, 1, SCE_GS_PSMT8, 6, 6, 1, 1, PalettePage * 32, 0, 0, 0, 1)}});
    Sprite(40, 300, 200, 500, 0, 0, 64, 64, 0x808080, true);
    Triangles(Random, 40, GsTex0(IndexBlock, 1, SCE_GS_PSMT8, 6, 6, 1, 0, PalettePage * 32));

    Out.Memory.assign(GsHostMemory(), GsHostMemory() + GS_MEMORY_SIZE);
    for (INT i = 0; i < 256; i++)
        Out.Clut.push_back(GsClutEntry(i));
    GsHostSetThreads(0);
    return Out;
}
} // namespace

TEST(GsWorkersTest, AnyNumberOfWorkersDrawsAsInline)
{
    const FOutcome Inline = DrawScene(0);
    for (INT Workers : {1, 2, 3, 7})
    {
        const FOutcome Drawn = DrawScene(Workers);
        const size_t First =
            (size_t)(std::mismatch(Inline.Memory.begin(), Inline.Memory.end(), Drawn.Memory.begin()).first -
                     Inline.Memory.begin());
        EXPECT_EQ(First, Inline.Memory.size()) << Workers << " workers: local memory differs first at byte " << First;
        EXPECT_TRUE(Drawn.ReadBack == Inline.ReadBack) << Workers << " workers: the frame read back differs";
        EXPECT_EQ(Drawn.Clut, Inline.Clut) << Workers << " workers";
    }
}

// Narrow buffers, where every band's share is a few columns: a 64-pixel
// wide target and a 16-bit one, depth-tested and blended, drawn over and
// over by triangles across their whole width. The back ends read and write
// sixteen columns at a time, so no two bands may share them.
TEST(GsWorkersTest, NarrowBuffersDrawAsInline)
{
    auto Draw = [](INT Workers) {
        ResetGraphics();
        GsHostSetThreads(Workers);
        std::mt19937 Random(29);
        for (INT Round = 0; Round < 2; Round++)
        {
            UseFrame(TargetPage, 1, true, 64);
            Triangles(Random, 400, 0);
            UseFrame(TargetPage + 8, 2, true, 128);
            WriteRegisters({{GS_REG_FRAME_1, GsFrame(TargetPage + 8, 2, SCE_GS_PSMCT16)}});
            Triangles(Random, 400, 0);
        }
        std::vector<BYTE> Memory(GsHostMemory(), GsHostMemory() + GS_MEMORY_SIZE);
        GsHostSetThreads(0);
        return Memory;
    };
    const std::vector<BYTE> Inline = Draw(0);
    for (INT Workers : {3, 7, 15})
        for (INT Run = 0; Run < 3; Run++)
        {
            const std::vector<BYTE> Drawn = Draw(Workers);
            const size_t First =
                (size_t)(std::mismatch(Inline.begin(), Inline.end(), Drawn.begin()).first - Inline.begin());
            EXPECT_EQ(First, Inline.size()) << Workers << " workers: local memory differs first at byte " << First;
        }
}

TEST(GsWorkersTest, TheSwitchTakesANumberFrom0To64)
{
    struct FCase
    {
        const char* Value;
        bool Ok;
        INT Threads;
    };
    for (const FCase& C : {FCase{"0", true, 0}, {"3", true, 3}, {"64", true, 64}, {"65", false, 0}, {"-1", false, 0},
                           {"two", false, 0}, {"3x", false, 0}, {"", false, 0}})
    {
        char Program[] = "xn", Switch[] = "--gs-threads";
        std::string Value = C.Value;
        char* Argv[] = {Program, Switch, Value.data(), nullptr};
        int Argc = 3;
        FHostSwitches Out;
        char Error[128] = "";
        EXPECT_EQ(HostSwitchesParse(Argc, Argv, Out, Error, sizeof(Error)), C.Ok) << C.Value;
        if (C.Ok)
            EXPECT_EQ(Out.GsThreads, C.Threads);
        else
            EXPECT_NE(std::strstr(Error, "--gs-threads"), nullptr) << Error;
    }
    // Left out, the host's default.
    char Program[] = "xn";
    char* Argv[] = {Program, nullptr};
    int Argc = 1;
    FHostSwitches Out;
    char Error[128] = "";
    ASSERT_TRUE(HostSwitchesParse(Argc, Argv, Out, Error, sizeof(Error)));
    EXPECT_LT(Out.GsThreads, 0);
}
