#include <set>
#include <vector>

#include "GraphicsFixture.h"

namespace
{
// The byte that holds pixel (X, Y).
DWORD ByteOf(INT Psm, DWORD Base, DWORD Bw, DWORD X, DWORD Y)
{
    const DWORD Unit = GsPixelAddress(Psm, Base, Bw, X, Y);
    return (DWORD)((QWORD)Unit * (DWORD)GsLayoutOf(Psm)->Bits / 8);
}

// The blocks a W x H picture at (0, 0) of a buffer touches.
std::set<DWORD> BlocksOf(INT Psm, DWORD Base, DWORD Bw, DWORD W, DWORD H)
{
    std::set<DWORD> Blocks;
    for (DWORD y = 0; y < H; y++)
        for (DWORD x = 0; x < W; x++)
            Blocks.insert(ByteOf(Psm, Base, Bw, x, y) / GS_BLOCK_BYTES);
    return Blocks;
}

const INT AllFormats[] = {SCE_GS_PSMCT32, SCE_GS_PSMCT24, SCE_GS_PSMCT16, SCE_GS_PSMCT16S, SCE_GS_PSMT8,
                          SCE_GS_PSMT4,   SCE_GS_PSMZ32,  SCE_GS_PSMZ24,  SCE_GS_PSMZ16,   SCE_GS_PSMZ16S};
} // namespace

TEST(GsMemoryTest, PixelsLieWhereTheHardwarePutsThem)
{
    struct FCase
    {
        INT Psm;
        DWORD X, Y, Byte;
    };
    // Base 0, width 1.
    const FCase Cases[] = {
        {SCE_GS_PSMCT32, 2, 0, 16},    {SCE_GS_PSMCT32, 0, 8, 512},   {SCE_GS_PSMCT32, 1, 1, 12},
        {SCE_GS_PSMCT16, 8, 0, 2},     {SCE_GS_PSMCT16, 0, 32, 4096}, {SCE_GS_PSMCT16S, 0, 32, 1024},
        {SCE_GS_PSMZ16S, 0, 0, 6144},  {SCE_GS_PSMZ32, 0, 0, 6144},   {SCE_GS_PSMT8, 16, 0, 256},
        {SCE_GS_PSMT8, 1, 1, 17},      {SCE_GS_PSMT4, 32, 0, 512},    {SCE_GS_PSMCT32, 64, 0, 8192},
    };
    for (const FCase& C : Cases)
        EXPECT_EQ(ByteOf(C.Psm, 0, 1, C.X, C.Y), C.Byte) << "format 0x" << std::hex << C.Psm << " (" << std::dec
                                                          << C.X << ", " << C.Y << ")";
    // Coordinates wrap at 2048, addresses at 4 MB.
    EXPECT_EQ(GsPixelAddress(SCE_GS_PSMCT32, 0, 1, 2048 + 5, 2048 + 3), GsPixelAddress(SCE_GS_PSMCT32, 0, 1, 5, 3));
    EXPECT_EQ(GsPixelAddress(SCE_GS_PSMCT32, 16383, 1, 0, 8), GsPixelAddress(SCE_GS_PSMCT32, 1, 1, 0, 0));
}

TEST(GsMemoryTest, EachFormatMapsAPageOntoItsEightKilobytesOnce)
{
    for (INT Psm : AllFormats)
    {
        const FGsLayout& L = *GsLayoutOf(Psm);
        const DWORD W = 1u << L.PageShiftX, H = 1u << L.PageShiftY;
        std::set<DWORD> Units;
        bool Inside = true;
        for (DWORD y = 0; y < H; y++)
            for (DWORD x = 0; x < W; x++)
            {
                const DWORD U = GsPixelAddress(Psm, 3 * GS_PAGE_BLOCKS, W / 64, x, y);
                Units.insert(U);
                Inside &= U / (W * H) == 3;
            }
        EXPECT_EQ(Units.size(), (size_t)W * H) << "format 0x" << std::hex << Psm;
        EXPECT_TRUE(Inside) << "format 0x" << std::hex << Psm;
    }
}

TEST(GsMemoryTest, TexturesStayInsideTheirCacheSlots)
{
    // A 16 x 16 8-bit picture is one block, a 32-bit one four.
    EXPECT_EQ(BlocksOf(SCE_GS_PSMT8, 8192, 1, 16, 16), (std::set<DWORD>{8192}));
    EXPECT_EQ(BlocksOf(SCE_GS_PSMCT32, 8192, 1, 16, 16), (std::set<DWORD>{8192, 8193, 8194, 8195}));

    // A slot of size class n holds 2^n x 2^n 8-bit texels in 4^n / 256
    // blocks and its three smaller levels in a quarter each (at least one);
    // 4-bit textures take their own class, 32-bit ones the class above.
    // Each level, DBW halved per level, stays in its blocks, from a base that
    // is not page-aligned.
    struct FFormat
    {
        INT Psm, ClassUp;
    };
    for (const FFormat& F : {FFormat{SCE_GS_PSMT8, 0}, FFormat{SCE_GS_PSMT4, 0}, FFormat{SCE_GS_PSMCT32, 1}})
        for (INT Size = 4; Size + F.ClassUp <= 9; Size++)
        {
            const INT Class = Size + F.ClassUp;
            DWORD Blocks = (1u << (2 * Class)) / 256, Base = 8192 + 5;
            const DWORD Width = 1u << Size;
            for (INT Level = 0; Level < 4; Level++)
            {
                const DWORD W = Width >> Level, Dbw = std::max<DWORD>(1, (Width / 64) >> Level);
                for (DWORD Block : BlocksOf(F.Psm, Base, Dbw, W, W))
                    EXPECT_TRUE(Block >= Base && Block < Base + Blocks)
                        << "format 0x" << std::hex << F.Psm << std::dec << " width " << Width << " level " << Level;
                Base += Blocks;
                Blocks = std::max<DWORD>(1, Blocks / 4);
            }
        }
}

TEST(GsMemoryTest, SixteenBitPicturesPairTheHalvesOfThirtyTwoBitWords)
{
    // A 16-bit picture twice as wide as a 32-bit buffer covers the same
    // words, and (16i + k, y), (16i + 8 + k, y) are one word's low and high
    // halves.
    std::set<DWORD> Words32;
    for (DWORD y = 0; y < 128; y++)
        for (DWORD x = 0; x < 128; x++)
            Words32.insert(GsPixelAddress(SCE_GS_PSMCT32, 100, 2, x, y));
    for (INT Psm : {SCE_GS_PSMCT16, SCE_GS_PSMCT16S})
    {
        std::set<DWORD> Words16;
        bool Paired = true;
        for (DWORD y = 0; y < 128; y++)
            for (DWORD x = 0; x < 256; x++)
            {
                const DWORD Half = GsPixelAddress(Psm, 100, 4, x, y);
                Words16.insert(Half / 2);
                if ((x & 15) < 8)
                    Paired &= (Half & 1) == 0 && GsPixelAddress(Psm, 100, 4, x + 8, y) == Half + 1;
            }
        EXPECT_EQ(Words16, Words32) << "format 0x" << std::hex << Psm;
        EXPECT_TRUE(Paired) << "format 0x" << std::hex << Psm;
    }
}

TEST(GsMemoryTest, TransfersRoundTripInEveryFormat)
{
    ResetGraphics();
    struct FShape
    {
        INT W, H, X, Y;
        size_t Piece; // bytes handed over at a time
    };
    // An odd width (4-bit rows split bytes) in pieces that split pixels; and
    // whole rows of blocks in one piece.
    const FShape Shapes[] = {{37, 11, 5, 3, 13}, {64, 32, 32, 16, 1 << 20}};
    for (const FShape& Sh : Shapes)
        for (INT Psm : AllFormats)
        {
            const DWORD Bits = (DWORD)GsTransferBits(Psm);
            const size_t Bytes = ((size_t)Sh.W * Sh.H * Bits + 7) / 8;
            std::vector<BYTE> In(Bytes), Out(Bytes);
            for (size_t i = 0; i < Bytes; i++)
                In[i] = (BYTE)(i * 7 + 1);
            if (Bits == 4 && ((size_t)Sh.W * Sh.H) % 2)
                In.back() &= 15;
            WriteRegisters({{GS_REG_BITBLTBUF, (QWORD)700 << 32 | (QWORD)2 << 48 | (QWORD)Psm << 56},
                            {GS_REG_TRXPOS, (QWORD)Sh.X << 32 | (QWORD)Sh.Y << 48},
                            {GS_REG_TRXREG, (QWORD)Sh.W | (QWORD)Sh.H << 32},
                            {GS_REG_TRXDIR, 0}});
            for (size_t At = 0; At < Bytes; At += Sh.Piece)
                GsWriteImage(In.data() + At, std::min<size_t>(Sh.Piece, Bytes - At));
            sceGsStoreImage Store;
            sceGsSetDefStoreImage(&Store, 700, 2, (short)Psm, (short)Sh.X, (short)Sh.Y, (short)Sh.W, (short)Sh.H);
            sceGsExecStoreImage(&Store, Out.data());
            EXPECT_EQ(Out, In) << "format 0x" << std::hex << Psm << std::dec << ", width " << Sh.W;
            // The pixels lie where the address function puts them: pixel 1
            // of the first row, and the first of the second.
            auto Pixel = [&](size_t i) {
                const size_t Bit = i * Bits;
                DWORD V = 0;
                for (DWORD b = 0; b < Bits; b += 8)
                    V |= (DWORD)In[Bit / 8 + b / 8] << b;
                return Bits == 4 ? (V >> (Bit % 8)) & 15 : V;
            };
            EXPECT_EQ(GsReadPixel(Psm, 700, 2, Sh.X + 1, Sh.Y), Pixel(1)) << "format 0x" << std::hex << Psm;
            EXPECT_EQ(GsReadPixel(Psm, 700, 2, Sh.X, Sh.Y + 1), Pixel(Sh.W)) << "format 0x" << std::hex << Psm;
        }
    // A 24-bit transfer keeps the words' top bytes.
    GsWritePixel(SCE_GS_PSMCT32, 0, 1, 0, 0, 0xAB000000);
    const BYTE Rgb[3] = {1, 2, 3};
    sceGsLoadImage Load;
    sceGsSetDefLoadImage(&Load, 0, 1, SCE_GS_PSMCT24, 0, 0, 1, 1);
    sceGsExecLoadImage(&Load, Rgb);
    EXPECT_EQ(GsReadPixel(SCE_GS_PSMCT32, 0, 1, 0, 0), 0xAB030201u);
}

TEST(GsMemoryTest, LocalCopiesAndDataPastTheRectangle)
{
    ResetGraphics();
    for (DWORD i = 0; i < 16; i++)
        GsWritePixel(SCE_GS_PSMCT32, 0, 1, i, 0, i + 1);
    // Copy (0..7, 0) onto (4..11, 0): right to left (DIR 1) keeps the source
    // intact while it is read.
    WriteRegisters({{GS_REG_BITBLTBUF, 0 | (QWORD)1 << 16 | (QWORD)0 << 32 | (QWORD)1 << 48},
                    {GS_REG_TRXPOS, 0 | (QWORD)4 << 32 | (QWORD)1 << 59},
                    {GS_REG_TRXREG, 8 | (QWORD)1 << 32},
                    {GS_REG_TRXDIR, 2}});
    for (DWORD i = 0; i < 12; i++)
        EXPECT_EQ(GsReadPixel(SCE_GS_PSMCT32, 0, 1, i, 0), i < 4 ? i + 1 : i - 3) << i;

    // Data beyond the rectangle, or with no transfer started, is dropped.
    const DWORD Data[3] = {7, 8, 9};
    WriteRegisters({{GS_REG_BITBLTBUF, (QWORD)1 << 48},
                    {GS_REG_TRXPOS, (QWORD)20 << 32},
                    {GS_REG_TRXREG, 2 | (QWORD)1 << 32},
                    {GS_REG_TRXDIR, 0}});
    GsWriteImage((const BYTE*)Data, sizeof(Data));
    GsWriteImage((const BYTE*)Data, sizeof(Data));
    EXPECT_EQ(GsReadPixel(SCE_GS_PSMCT32, 0, 1, 20, 0), 7u);
    EXPECT_EQ(GsReadPixel(SCE_GS_PSMCT32, 0, 1, 21, 0), 8u);
    EXPECT_EQ(GsReadPixel(SCE_GS_PSMCT32, 0, 1, 22, 0), 0u);
}

TEST(GsMemoryTest, ClutLoadsFollowCld)
{
    ResetGraphics();
    // A 256-colour palette stored in CSM1 order: entry j at position j with
    // bits 3 and 4 exchanged, 16 positions to a row.
    auto Swap34 = [](DWORD j) { return (j & 0xE7) | (j & 0x10) >> 1 | (j & 0x08) << 1; };
    for (DWORD j = 0; j < 256; j++)
        GsWritePixel(SCE_GS_PSMCT32, 9000, 1, Swap34(j) & 15, Swap34(j) >> 4, 0x01000000 * j + j);
    const QWORD T8 = GsTex0(8192, 1, SCE_GS_PSMT8, 4, 4, 1, 0, 9000, SCE_GS_PSMCT32);
    WriteRegisters({{GS_REG_TEX0_1, T8 | (QWORD)1 << 61}});
    bool Same = true;
    for (INT j = 0; j < 256; j++)
        Same &= GsClutEntry(j) == 0x01000000u * (DWORD)j + (DWORD)j;
    EXPECT_TRUE(Same);

    // CLD 0 keeps the CLUT; CLD 4 loads only when CBP differs from CBP0,
    // which CLD 2 sets.
    GsWritePixel(SCE_GS_PSMCT32, 9000, 1, 0, 0, 0x55);
    WriteRegisters({{GS_REG_TEX0_1, T8}});
    EXPECT_EQ(GsClutEntry(0), 0u);
    WriteRegisters({{GS_REG_TEX0_2, T8 | (QWORD)2 << 61}});
    EXPECT_EQ(GsClutEntry(0), 0x55u);
    GsWritePixel(SCE_GS_PSMCT32, 9000, 1, 0, 0, 0x66);
    WriteRegisters({{GS_REG_TEX0_1, T8 | (QWORD)4 << 61}});
    EXPECT_EQ(GsClutEntry(0), 0x55u);

    // A 16-colour palette (8 x 2) goes to CSA x 16; 16-bit entries too.
    for (DWORD j = 0; j < 16; j++)
        GsWritePixel(SCE_GS_PSMCT16, 9100, 1, j & 7, j >> 3, 0x100 + j);
    WriteRegisters({{GS_REG_TEX0_1, GsTex0(8192, 1, SCE_GS_PSMT4, 4, 4, 1, 0, 9100, SCE_GS_PSMCT16, 0, 3, 1)}});
    EXPECT_EQ(GsClutEntry(48), 0x100u);
    EXPECT_EQ(GsClutEntry(63), 0x10Fu);

    // 32- and 24-bit palettes in CSM1 (by whole columns of a block): 256
    // colours across the end of memory, 16 colours to a CSA past 255 (the
    // 32-bit entries wrap at 256). Entry j holds 0xA5000000 + 0x10101 j + 7;
    // a 24-bit one without the word's top byte.
    struct
    {
        INT Psm, Cpsm;
        DWORD Cbp;
        INT Csa;
    } Palettes[] = {{SCE_GS_PSMT8, SCE_GS_PSMCT24, 16382, 0},
                    {SCE_GS_PSMT8, SCE_GS_PSMCT32, 16381, 0},
                    {SCE_GS_PSMT4, SCE_GS_PSMCT32, 9300, 21},
                    {SCE_GS_PSMT4, SCE_GS_PSMCT24, 9300, 3}};
    for (const auto& C : Palettes)
    {
        SCOPED_TRACE(testing::Message() << "CBP " << C.Cbp << " CSA " << C.Csa);
        const DWORD Count = C.Psm == SCE_GS_PSMT8 ? 256 : 16;
        for (DWORD j = 0; j < Count; j++)
        {
            const DWORD P = Count == 256 ? Swap34(j) : j, Columns = Count == 256 ? 16 : 8;
            GsWritePixel(SCE_GS_PSMCT32, C.Cbp, 1, P % Columns, P / Columns, 0xA5000000 + 0x10101 * j + 7);
        }
        WriteRegisters({{GS_REG_TEX0_1, GsTex0(8192, 1, C.Psm, 4, 4, 1, 0, C.Cbp, C.Cpsm, 0, C.Csa, 1)}});
        const DWORD Kept = C.Cpsm == SCE_GS_PSMCT24 ? 0xFFFFFF : ~0u;
        for (DWORD j = 0; j < Count; j++)
            ASSERT_EQ(GsClutEntry((INT)((C.Csa * 16 + j) & 255)), (0xA5000000 + 0x10101 * j + 7) & Kept) << j;
    }

    // CSM2: one line at (COU * 16, COV) of a buffer CBW wide, in order; a
    // PSMCT24 palette has no alpha.
    for (DWORD j = 0; j < 256; j++)
    {
        GsWritePixel(SCE_GS_PSMCT16S, 9200, 8, 32 + j, 5, 0x200 + j);
        GsWritePixel(SCE_GS_PSMCT32, 9400, 8, 48 + j, 3, 0xAB000000 + j);
    }
    WriteRegisters({{GS_REG_TEXCLUT, 8 | 2 << 6 | 5 << 12},
                    {GS_REG_TEX0_1, GsTex0(8192, 1, SCE_GS_PSMT4, 4, 4, 1, 0, 9200, SCE_GS_PSMCT16S, 1, 2, 1)}});
    EXPECT_EQ(GsClutEntry(32), 0x200u);
    EXPECT_EQ(GsClutEntry(47), 0x20Fu);
    WriteRegisters({{GS_REG_TEXCLUT, 8 | 3 << 6 | 3 << 12},
                    {GS_REG_TEX0_1, GsTex0(8192, 1, SCE_GS_PSMT8, 4, 4, 1, 0, 9400, SCE_GS_PSMCT24, 1, 0, 1)}});
    EXPECT_EQ(GsClutEntry(0), 0x000000u);
    EXPECT_EQ(GsClutEntry(255), 0x0000FFu);
}
