/*
 * Builds small BMP, PCX, TGA and DDS images in memory, hands them to the texture factory's binary
 * import and checks the textures, palettes and warnings that come back. Fixture tests share one
 * path: Import passes the bytes in, keeps how far the factory moved the buffer in Advanced, and
 * lets warnings gather in Warn. Good images are compared byte by byte, while many of the bad ones
 * are good images with a field changed or the end cut off. The last test needs no factory and
 * compares the sample images with the stored fuzz seeds.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "core/XnPackage.h"
#include "materials/XnTexture.h"
#include "materials/XnTextureFactory.h"
#include "tests/fixtures/EventStandIns.h"
#include "tests/fixtures/HostTree.h"
#include "tests/fixtures/ObjectCleanup.h"
#include "tests/support/SourceDir.h"
#include "tools/SampleImages.h"

using SampleImages::AllSampleImages;
using SampleImages::BmpPaletteEntry;
using SampleImages::FSampleImage;
using SampleImages::MakeBmp;
using SampleImages::MakeDds;
using SampleImages::MakePcx;
using SampleImages::MakeTga;
using SampleImages::SampleTexel;
using FImageBytes = SampleImages::FBytes;

namespace
{
// Writes V low byte first over four existing bytes; B is not grown, so At + 4 must lie within it.
// Putting 0x44434241 at 84 stores 41 42 43 44, ABCD in file order.
void ImagePut32(FImageBytes& B, size_t At, unsigned V)
{
    for (int i = 0; i < 4; i++)
        B[At + i] = (uint8_t)(V >> (8 * i));
}
void ImagePut16(FImageBytes& B, size_t At, unsigned V)
{
    B[At] = (uint8_t)V;
    B[At + 1] = (uint8_t)(V >> 8);
}

// A PCX header of W x H, Planes planes of 8 bits, followed by Runs (and,
// for one plane, a palette of 256 entries (i, i, i)).
FImageBytes PcxWith(int W, int H, int Planes, FImageBytes Runs)
{
    FImageBytes B(128, 0);
    B[0] = 0x0A, B[3] = 8, B[65] = (uint8_t)Planes;
    // The maximum corner at 8 and 10 is inclusive, hence the minus one: an 8 x 1 image stores 7
    // and 0. The minimum corner stays 0 from the zeroed header.
    ImagePut16(B, 8, (unsigned)W - 1), ImagePut16(B, 10, (unsigned)H - 1), ImagePut16(B, 66, (unsigned)W);
    B.insert(B.end(), Runs.begin(), Runs.end());
    // The bytes are i / 3, so bytes 15, 16 and 17 are all 5 and make entry 5 grey. No 0x0C byte
    // goes before them, as is usual in PCX files, and the run test below still expects the import
    // to succeed.
    if (Planes == 1)
        for (int i = 0; i < 768; i++)
            B.push_back((uint8_t)(i / 3));
    return B;
}

// B is taken by value, so an edit changes a copy and the good image it came from can serve the
// next case.
FImageBytes Edited(FImageBytes B, std::function<void(FImageBytes&)> Edit)
{
    Edit(B);
    return B;
}
} // namespace

// Gives each test a package to import into and a factory of its own. Import may be called many
// times in one test: the textures pile up in Package and the warnings in Warn, while Advanced
// tells of the last call alone.
class TextureImport : public testing::Test
{
protected:
    UPackage* Package = nullptr;
    UTextureFactory* Factory = nullptr;
    FWarnLines Warn;
    ptrdiff_t Advanced = 0;

    void SetUp() override
    {
        Package = UObject::CreatePackage(nullptr, "TextureImport");
        // As a menu package makes its importer: allocated in the transient
        // package, constructed and given its class defaults.
        UObject* Made = UObject::StaticAllocateObject(UTextureFactory::StaticClass());
        Factory = new ((EInternal*)Made) UTextureFactory;
        Factory->StaticConstructor();
    }
    void TearDown() override
    {
        // The factory was not allocated in Package, so emptying the package does not reach it and
        // it needs its own delete.
        DeleteObjectsIn(Package, true);
        delete Factory;
    }

    UTexture* Import(const FImageBytes& Data, const char* Name = "Image", DWORD Flags = OF_Public)
    {
        // Start stays put because the factory moves Buffer; their difference is what it used up.
        // The end passed is one past the last byte, so an empty image gives equal pointers.
        const BYTE* Start = Data.data();
        const BYTE* Buffer = Start;
        UObject* Made = Factory->FactoryCreateBinary(UTexture::StaticClass(), Package, FName(Name), Flags, nullptr,
                                                     "", Buffer, Start + Data.size(), &Warn);
        Advanced = Buffer - Start;
        return Cast<UTexture>(Made);
    }
    std::vector<UTexture*> TexturesMade()
    {
        std::vector<UTexture*> Found;
        for (const auto& [Slot, Object] : ObjectsIn(Package))
            if (UTexture* T = Cast<UTexture>(Object))
                Found.push_back(T);
        return Found;
    }
};

TEST_F(TextureImport, TheFactoryClassDefaults)
{
    UClass* Class = UTextureFactory::StaticClass();
    EXPECT_STREQ(Class->GetOuter()->GetName(), "Editor");
    UTextureFactory* Defaults = (UTextureFactory*)Class->GetDefaultObject();
    ASSERT_TRUE(Defaults);
    EXPECT_EQ(Defaults->CreatedClass, UTexture::StaticClass());
    ASSERT_EQ(Defaults->Formats.Num(), 1);
    EXPECT_STREQ(*Defaults->Formats(0), "bmp;Bitmap files;pcx;PC Painbrush files");
    EXPECT_EQ(Defaults->FactoryFlags & 1u, 0u);
}

// Every sample image: its format, sizes and each texel of its top level
// (rows top first whatever the file's order), and how far the buffer moved.
TEST_F(TextureImport, SampleImagesImportTexelForTexel)
{
    using FTexel = std::array<BYTE, 4>;
    const struct
    {
        const char* Name;
        BYTE Format;
        INT W, H, TexelBytes;
        bool bMovesPastHeader; // PCX: past its header; DDS: past all it used
        std::function<FTexel(INT, INT)> Texel;
    } Cases[] = {
        {"bmp8", TEXF_P8, 16, 8, 1, false, [](INT X, INT Y) { return FTexel{(BYTE)(SampleTexel(X, Y, 0) % 16)}; }},
        {"bmp24", TEXF_RGBA8, 8, 4, 4, false,
         [](INT X, INT Y) { return FTexel{SampleTexel(X, Y, 0), SampleTexel(X, Y, 1), SampleTexel(X, Y, 2), 255}; }},
        {"pcx8", TEXF_P8, 16, 8, 1, true, [](INT X, INT Y) { return FTexel{SampleTexel(X, Y, 0)}; }},
        // Planes red, green, blue into the bytes blue, green, red; alpha 0.
        {"pcx24", TEXF_RGBA8, 8, 8, 4, true,
         [](INT X, INT Y) { return FTexel{SampleTexel(X, Y, 2), SampleTexel(X, Y, 1), SampleTexel(X, Y, 0), 0}; }},
        {"tga32", TEXF_RGBA8, 8, 4, 4, false,
         [](INT X, INT Y) {
             return FTexel{SampleTexel(X, Y, 0), SampleTexel(X, Y, 1), SampleTexel(X, Y, 2), SampleTexel(X, Y, 3)};
         }},
        {"tgagrey", TEXF_L8, 16, 4, 1, false, [](INT X, INT Y) { return FTexel{SampleTexel(X, Y, 0)}; }},
    };
    std::vector<FSampleImage> Images = AllSampleImages();
    // An unknown name gives no bytes, which the factory refuses, so a misspelt case fails at the
    // texture check below.
    auto Find = [&](const std::string& Name) {
        for (const FSampleImage& I : Images)
            if (I.Name == Name)
                return I.Bytes;
        return FImageBytes();
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        const FImageBytes Bytes = Find(Case.Name);
        UTexture* T = Import(Bytes, Case.Name);
        ASSERT_TRUE(T);
        EXPECT_EQ(T->Format, Case.Format);
        EXPECT_EQ(T->USize, Case.W);
        EXPECT_EQ(T->VSize, Case.H);
        // 128 is the size of a PCX header. The buffer is left there although runs and a palette
        // follow it; for BMP and TGA it stays at the start.
        EXPECT_EQ(Advanced, Case.bMovesPastHeader ? 128 : 0);
        ASSERT_EQ(T->Mips.Num(), 1);
        const FMipmap& Mip = T->Mips(0);
        // At least, not exactly: a level may hold more bytes than its texels need, but with fewer
        // the indexing below would run past the end.
        ASSERT_GE(Mip.DataArray.Num(), Case.W * Case.H * Case.TexelBytes);
        for (INT Y = 0; Y < Case.H; Y++)
            for (INT X = 0; X < Case.W; X++)
            {
                const FTexel Want = Case.Texel(X, Y);
                for (INT C = 0; C < Case.TexelBytes; C++)
                    ASSERT_EQ(Mip.DataArray((Y * Case.W + X) * Case.TexelBytes + C), Want[C])
                        << "texel " << X << "," << Y << " byte " << C;
            }
        // 8-bit images carry a full palette; the others keep PostLoad's.
        ASSERT_TRUE(T->Palette);
        ASSERT_EQ(T->Palette->Colors.Num(), 256);
        if (std::string(Case.Name) == "pcx8")
        {
            EXPECT_EQ(T->Palette->Colors(200), FColor(200, 55, 100, 255));
        }
    }
    EXPECT_TRUE(Warn.Lines.empty());

    // The DDS sample: every level stored, the buffer past all of them.
    const FImageBytes Dds = Find("dds_dxt1");
    UTexture* T = Import(Dds, "dds");
    ASSERT_TRUE(T);
    EXPECT_EQ(T->Format, TEXF_DXT1);
    EXPECT_EQ(Advanced, (ptrdiff_t)Dds.size());
    ASSERT_EQ(T->Mips.Num(), 5);
    // Width, height and bytes of each level. DXT1 stores 8 bytes per 4 x 4 block, so 16 x 8 is 4 x
    // 2 blocks or 64 bytes, and the levels from 4 x 2 down still take one whole block. The five
    // levels add up to 104 bytes.
    const INT Sizes[5][3] = {{16, 8, 64}, {8, 4, 16}, {4, 2, 8}, {2, 1, 8}, {1, 1, 8}};
    for (INT L = 0; L < 5; L++)
    {
        EXPECT_EQ(T->Mips(L).USize, Sizes[L][0]);
        EXPECT_EQ(T->Mips(L).VSize, Sizes[L][1]);
        ASSERT_EQ(T->Mips(L).DataArray.Num(), Sizes[L][2]);
        for (INT i = 0; i < Sizes[L][2]; i++)
            ASSERT_EQ(T->Mips(L).DataArray(i), SampleTexel(i, L, 0));
    }
}

TEST_F(TextureImport, BmpPalettesAreFilledToFullAndSharedWhenEqual)
{
    // 16 colours used of a 64 x 32 image: the file's 16, then opaque black.
    UTexture* T = Import(MakeBmp(64, 32, 8, 16, 16), "Sixteen");
    ASSERT_TRUE(T);
    const TArray<FColor>& Colors = T->Palette->Colors;
    ASSERT_EQ(Colors.Num(), 256);
    for (INT i = 0; i < 16; i++)
    {
        // E is in file order, blue, green, red and a fourth byte, while FColor takes red first, so
        // the bytes go in backwards.
        BYTE E[4];
        BmpPaletteEntry(i, false, E);
        EXPECT_EQ(Colors(i), FColor(E[2], E[1], E[0], 255)) << i;
    }
    for (INT i = 16; i < 256; i++)
        ASSERT_EQ(Colors(i), FColor(0, 0, 0, 255)) << i;
    // The row order: file rows are bottom-up.
    EXPECT_EQ(T->Mips(0).DataArray(64 * 31 + 9), SampleTexel(9, 31, 0) % 16);
    // An equal palette is taken, the new one deleted.
    UTexture* Again = Import(MakeBmp(64, 32, 8, 16, 16), "SixteenAgain");
    ASSERT_TRUE(Again);
    EXPECT_EQ(Again->Palette, T->Palette);

    // A fourth byte anywhere: all four bytes are colour, and the texture's
    // flags gain 0x1000 and lose 2.
    UTexture* Alpha = Import(MakeBmp(4, 4, 8, 4, 4, true), "Alpha", OF_Public | 2);
    ASSERT_TRUE(Alpha);
    BYTE E[4];
    BmpPaletteEntry(3, true, E);
    EXPECT_EQ(Alpha->Palette->Colors(3), FColor(E[2], E[1], E[0], E[3]));
    EXPECT_EQ(Alpha->GetFlags() & (0x1000 | 2), 0x1000u);
    EXPECT_TRUE(Alpha->GetFlags() & OF_Public);
}

TEST_F(TextureImport, BmpRowsArePaddedToFourBytes)
{
    // 2 x 2 of 24 bits: 6 bytes of texels and 2 of padding per row.
    const FImageBytes Bytes = MakeBmp(2, 2, 24);
    // 54 is the 14-byte file header plus the 40-byte info header, with no palette at 24 bits; 16
    // is two rows of 8.
    ASSERT_EQ(Bytes.size(), 54u + 16u);
    UTexture* T = Import(Bytes);
    ASSERT_TRUE(T);
    for (INT Y = 0; Y < 2; Y++)
        for (INT X = 0; X < 2; X++)
            for (INT C = 0; C < 3; C++)
                EXPECT_EQ(T->Mips(0).DataArray((Y * 2 + X) * 4 + C), SampleTexel(X, Y, C));
    // 16 bits: two bytes per texel, rows of 4 padded too.
    T = Import(MakeBmp(2, 4, 16), "Sixteen");
    ASSERT_TRUE(T);
    EXPECT_EQ(T->Format, TEXF_G16);
    // Index 15 is the last byte of the level: row 3 starts at 12, its texel 1 at 14, and the
    // second byte follows.
    EXPECT_EQ(T->Mips(0).DataArray(2 * 3 * 2 + 2 + 1), SampleTexel(1, 3, 1));
}

TEST_F(TextureImport, PcxRunsStopAtTheLevelsEndAndAtEachRow)
{
    // 0xC5 0x07 is five texels of 7; a run past the level's end is cut.
    UTexture* T = Import(PcxWith(8, 1, 1, {0xC5, 0x07, 0x01, 0xC5, 0x09}));
    // Two set top bits mark a run and the low six give its length, so 0xC5 is five. Five 7s and
    // the single 1 leave room for only two of the last five 9s.
    ASSERT_TRUE(T);
    const BYTE Want[8] = {7, 7, 7, 7, 7, 1, 9, 9};
    for (INT i = 0; i < 8; i++)
        EXPECT_EQ(T->Mips(0).DataArray(i), Want[i]) << i;
    EXPECT_EQ(T->Palette->Colors(5), FColor(5, 5, 5, 255));

    // Three planes of 4: a run of 14 fills row 0's red, green and blue and
    // its last two are dropped at the row's end.
    T = Import(PcxWith(4, 2, 3, {0xCE, 0x05, 0xCC, 0x06}), "Planes");
    // 0xCE is fourteen, and a row takes 4 x 3 = 12 bytes. If the two extra were carried over,
    // texels 4 and 5 would have 5 in byte 2, their red; instead 0xCC starts row 1 afresh with
    // twelve 6s.
    ASSERT_TRUE(T);
    for (INT i = 0; i < 8; i++)
    {
        const BYTE V = i < 4 ? 5 : 6;
        EXPECT_EQ(T->Mips(0).DataArray(i * 4 + 0), V) << i;
        EXPECT_EQ(T->Mips(0).DataArray(i * 4 + 1), V) << i;
        EXPECT_EQ(T->Mips(0).DataArray(i * 4 + 2), V) << i;
        EXPECT_EQ(T->Mips(0).DataArray(i * 4 + 3), 0) << i;
    }
    EXPECT_TRUE(Warn.Lines.empty());
}

TEST_F(TextureImport, DdsLevelsFollowTheMipCountWithinTheSize)
{
    // A stored count of 0 means one level: DXT1 at 256 x 256 is 64 x 64 blocks of 8 bytes, 32768.
    // Nine levels go from 256 down to 1, and the last is a single block, 8 bytes for DXT1 and 16
    // for the other two.
    const struct
    {
        char Variant;
        INT StoredCount, Levels, SmallestBytes;
    } Cases[] = {
        {'1', 0, 1, 32768}, {'1', 9, 9, 8}, {'3', 9, 9, 16}, {'5', 9, 9, 16},
        {'1', 40, 9, 8}, // more than the size allows: cut to nine
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(testing::Message() << "DXT" << Case.Variant << " count " << Case.StoredCount);
        // The writer stores the levels the header says; a cut count uses
        // the first nine.
        const FImageBytes Bytes = MakeDds(256, 256, Case.Variant, Case.StoredCount);
        UTexture* T = Import(Bytes, "Dds");
        ASSERT_TRUE(T);
        EXPECT_EQ(T->Format, Case.Variant == '1' ? TEXF_DXT1 : Case.Variant == '3' ? TEXF_DXT3 : TEXF_DXT5);
        ASSERT_EQ(T->Mips.Num(), Case.Levels);
        EXPECT_EQ(T->Mips(0).USize, 256);
        EXPECT_EQ(T->Mips.Last().DataArray.Num(), Case.SmallestBytes);
        EXPECT_EQ(T->Mips.Last().USize, 1 << (9 - Case.Levels));
        SQWORD Used = 128;
        for (const FMipmap& Mip : T->Mips)
            Used += Mip.DataArray.Num();
        // Nine DXT1 levels hold 43704 bytes, so the buffer moves 43832. With a count of 40 it
        // stops at the same place, in front of the levels that were cut.
        EXPECT_EQ(Advanced, Used);
        DeleteObjectsIn(Package);
    }
}

TEST_F(TextureImport, NumberedTexturesLinkIntoAnimationChains)
{
    UTexture* Zero = Import(MakeTga(4, 4, 3, 8), "Fire_A00");
    UTexture* One = Import(MakeTga(4, 4, 3, 8), "Fire_A01");
    ASSERT_TRUE(Zero && One);
    EXPECT_EQ(Zero->AnimNext, One);
    EXPECT_EQ(One->AnimNext, nullptr);

    // The other order, the letter in lower case: linked forward.
    UTexture* Later = Import(MakeTga(4, 4, 3, 8), "Smoke_a01");
    UTexture* Earlier = Import(MakeTga(4, 4, 3, 8), "Smoke_a00");
    ASSERT_TRUE(Later && Earlier);
    EXPECT_EQ(Earlier->AnimNext, Later);

    // Not a chain name, and the ends of the numbering.
    UTexture* Plain = Import(MakeTga(4, 4, 3, 8), "Smoke_b02");
    UTexture* Last = Import(MakeTga(4, 4, 3, 8), "Ring_A99");
    UTexture* First = Import(MakeTga(4, 4, 3, 8), "Ring_A00");
    ASSERT_TRUE(Plain && Last && First);
    // Smoke_b02 follows a01 in number but not in letter, so it is not taken into the chain.
    // Ring_A00 came in after Ring_A99, so numbering that wrapped round would link the two; with no
    // A01 the first frame has no successor either.
    EXPECT_EQ(Later->AnimNext, nullptr);
    EXPECT_EQ(Last->AnimNext, nullptr);
    EXPECT_EQ(First->AnimNext, nullptr);
}

// Every refusal: one warning, null, the buffer where it was, and nothing
// made in the package (no texture, no palette).
TEST_F(TextureImport, MalformedImagesAreRefusedBeforeAnythingIsMade)
{
    const FImageBytes Bmp8 = MakeBmp(4, 4, 8, 16, 16), Bmp24 = MakeBmp(4, 4, 24), Tga = MakeTga(4, 4, 2, 32);
    // PCX corners sit at 4 and 6 for the minimum and at 8 and 10 for the maximum, so a minimum of
    // 0 and a maximum of 8191 make 8192.
    const FImageBytes Pcx8 = MakePcx(8, 8, 1), Pcx24 = MakePcx(8, 8, 3), Dds = MakeDds(16, 16, '1', 3);
    // Lengths must be judged without 32-bit wrap: a pixel offset of 0xFFFFFFF0 plus 48 bytes of
    // rows would come round to 32 and seem to fit.
    const std::string Short = "Image data shorter than its header says";
    // Zero and negative sizes get this message. Powers of two that are too big, 8192 included, get
    // the next one; the DDS height of 2^31 is among them, so it must not be taken for a negative
    // number.
    const std::string Pow2 = "Texture dimensions are not powers of two";
    const std::string Large = "Texture dimensions are too large";
    // In the zero-run case 64 bytes of 0xC0 use up input without making a texel, so decoding has
    // to end with the input. In the case of cut runs five of eight texels are there and the
    // palette follows, whose bytes must not be taken for runs.
    const struct
    {
        const char* What;
        FImageBytes Bytes;
        std::string Message;
    } Cases[] = {
        {"empty", {}, "Bad image format for texture import"},
        {"BMP header cut", FImageBytes{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0}, "Bad image format for texture import"},
        {"TGA type 10", Edited(Tga, [](FImageBytes& B) { B[2] = 10; }), "Bad image format for texture import"},
        {"BMP 3 x 4", MakeBmp(3, 4, 24), Pow2},
        {"BMP width 0", Edited(Bmp24, [](FImageBytes& B) { ImagePut32(B, 18, 0); }), Pow2},
        {"BMP height -4", Edited(Bmp24, [](FImageBytes& B) { ImagePut32(B, 22, (unsigned)-4); }), Pow2},
        {"BMP 8192 wide", Edited(Bmp24, [](FImageBytes& B) { ImagePut32(B, 18, 8192); }), Large},
        {"BMP 2^30 high", Edited(Bmp24, [](FImageBytes& B) { ImagePut32(B, 22, 1u << 30); }), Large},
        {"BMP RLE", Edited(Bmp8, [](FImageBytes& B) { ImagePut32(B, 30, 1); }), "RLE compression of BMP images not supported"},
        {"BMP 4 bits", Edited(Bmp8, [](FImageBytes& B) { ImagePut16(B, 28, 4); }), "BMP uses an unsupported format (1/4)"},
        {"BMP 2 planes", Edited(Bmp24, [](FImageBytes& B) { ImagePut16(B, 26, 2); }), "BMP uses an unsupported format (2/24)"},
        {"BMP rows cut", FImageBytes(Bmp24.begin(), Bmp24.end() - 1), Short},
        {"BMP pixels past the end", Edited(Bmp24, [](FImageBytes& B) { ImagePut32(B, 10, 0xFFFFFFF0u); }), Short},
        {"BMP palette past the end", Edited(Bmp8, [](FImageBytes& B) { ImagePut32(B, 46, 250); }), Short},
        {"PCX 6 wide", Edited(Pcx8, [](FImageBytes& B) { ImagePut16(B, 8, 7); }), Pow2},
        {"PCX max before min", Edited(Pcx8, [](FImageBytes& B) { ImagePut16(B, 4, 500); }), Pow2},
        {"PCX 8192 high", Edited(Pcx8, [](FImageBytes& B) { ImagePut16(B, 6, 0), ImagePut16(B, 10, 8191); }), Large},
        {"PCX 2 planes", Edited(Pcx8, [](FImageBytes& B) { B[65] = 2; }), "PCX uses an unsupported format (2/8)"},
        {"PCX 1 bit", Edited(Pcx8, [](FImageBytes& B) { B[3] = 1; }), "PCX uses an unsupported format (1/1)"},
        {"PCX runs cut", PcxWith(8, 1, 1, {0xC5, 0x07}), Short},
        {"PCX run byte last", PcxWith(8, 1, 1, {1, 2, 3, 4, 5, 6, 7, 0xC2}), Short},
        {"PCX no room for its palette", FImageBytes(Pcx8.begin(), Pcx8.begin() + 700), Short},
        {"PCX planes cut", FImageBytes(Pcx24.begin(), Pcx24.end() - 1), Short},
        {"PCX zero runs only", PcxWith(4, 1, 3, FImageBytes(64, 0xC0)), Short},
        {"TGA 24 bits", Edited(Tga, [](FImageBytes& B) { B[16] = 24; }), "TGA uses an unsupported bit-depth: 24"},
        {"TGA width 0", Edited(Tga, [](FImageBytes& B) { ImagePut16(B, 12, 0); }), Pow2},
        {"TGA 8192 wide", Edited(Tga, [](FImageBytes& B) { ImagePut16(B, 12, 8192); }), Large},
        {"TGA rows cut", FImageBytes(Tga.begin(), Tga.end() - 1), Short},
        {"TGA colour map past the end", Edited(Tga, [](FImageBytes& B) { ImagePut16(B, 5, 0xFFFF), B[7] = 32; }), Short},
        {"DDS without linear size", Edited(Dds, [](FImageBytes& B) { B[10] = 0; }), "DDSD_LINEARSIZE flag is not set"},
        {"DDS not DXT", Edited(Dds, [](FImageBytes& B) { ImagePut32(B, 84, 0x44434241); }), "Format 44434241 is not DXTn"},
        {"DDS DXT2", Edited(Dds, [](FImageBytes& B) { B[87] = '2'; }), "DXT2 is not currently supported."},
        {"DDS height 0", Edited(Dds, [](FImageBytes& B) { ImagePut32(B, 12, 0); }), Pow2},
        {"DDS 8192 wide", Edited(Dds, [](FImageBytes& B) { ImagePut32(B, 16, 8192); }), Large},
        {"DDS 2^31 high", Edited(Dds, [](FImageBytes& B) { ImagePut32(B, 12, 0x80000000u); }), Large},
        {"DDS levels cut", FImageBytes(Dds.begin(), Dds.end() - 1), Short},
        {"DDS header only", FImageBytes(Dds.begin(), Dds.begin() + 128), Short},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        // Warn lasts for the whole test, so without this the comparison below would also see the
        // lines of earlier cases.
        Warn.Lines.clear();
        EXPECT_FALSE(Import(Case.Bytes));
        EXPECT_EQ(Warn.Lines, std::vector<std::string>{Case.Message});
        EXPECT_EQ(Advanced, 0);
        EXPECT_TRUE(ObjectsIn(Package).empty());
    }
}

// The import's fuzz target starts from the sample images as they are written.
TEST(TextureImportSeeds, AreTheSampleImages)
{
    for (const FSampleImage& Image : AllSampleImages())
    {
        // Seeds are compared byte for byte, so a change to what the image writers produce needs
        // the stored files written again.
        const std::string Seed =
            ReadFile(fs::path(TestSourceDir()) / "fuzz/corpus/fuzz_texture_import" / Image.Name);
        // Comparing inside EXPECT_TRUE makes a mismatch name the image instead of printing its
        // binary data.
        EXPECT_TRUE(Seed == std::string(Image.Bytes.begin(), Image.Bytes.end())) << Image.Name;
    }
}
