/*
 * Checks the pixels that a texture's render interface writes into a caller's buffer: conversions
 * to colour, plain copies, flat colours per level, and the faces of a cube map. GetTextureData
 * takes a level, a destination, the bytes from one row to the next, a target format and a switch
 * that replaces the pixels with the level's colour. Most destinations are filled with a known
 * value first, so that written, zeroed and untouched bytes can be told apart.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/XnCacheID.h"
#include "materials/XnTexture.h"
#include "tests/materials/MaterialFixture.h"

namespace
{
// One level of W x H in Format holding Bytes, with a palette of Colours.
UTexture* OneLevel(BYTE Format, INT W, INT H, std::vector<BYTE> Bytes, std::vector<FColor> Colours = {})
{
    UTexture* T = Make<UTexture>();
    T->Format = Format;
    T->USize = W;
    T->VSize = H;
    FMipmap& Mip = *new (T->Mips) FMipmap();
    Mip.USize = W;
    Mip.VSize = H;
    // The data is as long as Bytes and not W x H, which is how the tests make a level that is too
    // short.
    for (BYTE B : Bytes)
        Mip.DataArray.AddItem(B);
    // Without colours the texture has no palette at all, a case the tests rely on.
    if (!Colours.empty())
    {
        T->Palette = Make<UPalette>();
        for (FColor C : Colours)
            T->Palette->Colors.AddItem(C);
    }
    return T;
}

std::vector<FColor> Converted(UTexture* T, INT Texels)
{
    // The fill of 9 shows whether a texel that should be zero was really written. Texels must
    // cover the whole level, since the call below is told only the row pitch and not the buffer's
    // size.
    std::vector<FColor> Out(Texels, FColor(9, 9, 9, 9));
    T->RenderInterface->GetTextureData(0, Out.data(), T->Mips(0).USize * 4, TEXF_RGBA8, 0);
    return Out;
}
} // namespace

TEST(TextureData, ConversionsToColour)
{
    // Index i has red i + 1, so even index 0 differs from the black that stands for missing data.
    const std::vector<FColor> Sixteen = {FColor(1, 0, 0), FColor(2, 0, 0), FColor(3, 0, 0), FColor(4, 0, 0),
                                         FColor(5, 0, 0), FColor(6, 0, 0), FColor(7, 0, 0), FColor(8, 0, 0),
                                         FColor(9, 0, 0), FColor(10, 0, 0), FColor(11, 0, 0), FColor(12, 0, 0),
                                         FColor(13, 0, 0), FColor(14, 0, 0), FColor(15, 0, 0), FColor(16, 0, 0)};
    // Four bits: the low nibble is the first texel.
    for (BYTE Format : {TEXF_P4, TEXF_P4_PADDED})
    {
        // The byte 0x21 holds index 1 in its low nibble and index 2 in its high one.
        const std::vector<FColor> Out = Converted(OneLevel(Format, 2, 1, {0x21}, Sixteen), 2);
        EXPECT_EQ(Out[0], Sixteen[1]);
        EXPECT_EQ(Out[1], Sixteen[2]);
    }
    // Eight bits, masked: index 0 transparent black; past a 16-colour
    // palette: zero, never stale memory.
    UTexture* Masked = OneLevel(TEXF_P8, 4, 1, {0, 1, 200, 15}, Sixteen);
    Masked->bMaskedAlpha = 1;
    const std::vector<FColor> Out = Converted(Masked, 4);
    // Without the mask this texel would be the first palette colour, with red 1.
    EXPECT_EQ(Out[0], FColor(0, 0, 0, 0));
    EXPECT_EQ(Out[1], Sixteen[1]);
    EXPECT_EQ(Out[2], FColor(0, 0, 0, 0));
    EXPECT_EQ(Out[3], Sixteen[15]);
    // Sixteen bits: the high byte as grey.
    EXPECT_EQ(Converted(OneLevel(TEXF_G16, 1, 1, {0x12, 0xAB}), 1)[0], FColor(0xAB, 0xAB, 0xAB, 255));

    // A level shorter than its sizes: what it holds, then zero.
    const std::vector<FColor> Short = Converted(OneLevel(TEXF_P8, 4, 2, {1, 2, 3}, Sixteen), 8);
    EXPECT_EQ(Short[2], Sixteen[3]);
    // Missing texels are zero colours and not the palette's entry 0, so absent data is not read as
    // index 0.
    for (INT i = 3; i < 8; i++)
        EXPECT_EQ(Short[i], FColor(0, 0, 0, 0)) << i;

    // No conversion, no palette, no such level: nothing written.
    std::vector<BYTE> Dest(64, 0x5A);
    // Four requests share one buffer, so the single comparison at the end covers them all: P8 as
    // G16, P8 without a palette, DXT1 as RGBA8, and level 1 of a texture that has only level 0.
    OneLevel(TEXF_P8, 4, 1, {1, 2, 3, 4}, Sixteen)->RenderInterface->GetTextureData(0, Dest.data(), 16, TEXF_G16, 0);
    OneLevel(TEXF_P8, 4, 1, {1, 2, 3, 4})->RenderInterface->GetTextureData(0, Dest.data(), 16, TEXF_RGBA8, 0);
    OneLevel(TEXF_DXT1, 4, 4, {})->RenderInterface->GetTextureData(0, Dest.data(), 16, TEXF_RGBA8, 0);
    OneLevel(TEXF_P8, 4, 1, {1})->RenderInterface->GetTextureData(1, Dest.data(), 16, TEXF_P8, 0);
    EXPECT_EQ(Dest, std::vector<BYTE>(64, 0x5A));
}

TEST(TextureData, BlockAndRowCopies)
{
    // A 16 x 16 DXT1 level is 4 x 4 blocks of 8 bytes: 32 bytes a row, 128 in all. The values run
    // from 1 to 128, so neither 0 nor 0xEE can be mistaken for data.
    std::vector<BYTE> Blocks(128);
    for (INT i = 0; i < 128; i++)
        Blocks[i] = (BYTE)(i + 1);
    UTexture* Dxt = OneLevel(TEXF_DXT1, 16, 16, Blocks);
    std::vector<BYTE> Tight(128, 0), Wide(160, 0xEE);
    Dxt->RenderInterface->GetTextureData(0, Tight.data(), 32, TEXF_DXT1, 0);
    EXPECT_EQ(Tight, Blocks);
    // A pitch of 40 leaves 8 bytes after each 32-byte row of blocks. Rows here are rows of blocks,
    // not of texels.
    Dxt->RenderInterface->GetTextureData(0, Wide.data(), 40, TEXF_DXT1, 0);
    for (INT Row = 0; Row < 4; Row++)
    {
        EXPECT_EQ(std::vector<BYTE>(Wide.begin() + Row * 40, Wide.begin() + Row * 40 + 32),
                  std::vector<BYTE>(Blocks.begin() + Row * 32, Blocks.begin() + Row * 32 + 32));
        EXPECT_EQ(Wide[Row * 40 + 32], 0xEE) << "gaps untouched";
    }

    // Same format, rows apart; a short level's rest is zero.
    UTexture* Rows = OneLevel(TEXF_P8, 3, 2, {1, 2, 3, 4});
    std::vector<BYTE> Dest(10, 0xEE);
    Rows->RenderInterface->GetTextureData(0, Dest.data(), 5, TEXF_P8, 0);
    // Each row takes 3 bytes of a pitch of 5. The level holds 4 of its 6 texels, so the second row
    // gets the 4 and two zeros, and the gaps keep 0xEE.
    EXPECT_EQ(Dest, (std::vector<BYTE>{1, 2, 3, 0xEE, 0xEE, 4, 0, 0, 0xEE, 0xEE}));
}

TEST(TextureData, LevelColours)
{
    UTexture* T = OneLevel(TEXF_P8, 8, 8, std::vector<BYTE>(64, 1));
    std::vector<BYTE> Dxt(32, 0xEE);
    // The last argument asks for the level's colour, so the P8 contents play no part. An 8 x 8
    // level is 2 x 2 DXT1 blocks, 16 bytes a row.
    T->RenderInterface->GetTextureData(0, Dxt.data(), 16, TEXF_DXT1, 1);
    for (INT Block = 0; Block < 4; Block++)
    {
        const BYTE* B = Dxt.data() + Block * 8;
        // The two end colours of the block are equal, which makes the block one flat colour.
        EXPECT_EQ(B[0], B[2]);
        EXPECT_EQ(B[1], B[3]);
        // With equal end colours DXT1 reads index 3 as transparent black, so the indices matter
        // even in a flat block.
        EXPECT_EQ(B[4] | B[5] | B[6] | B[7], 0) << "indices 0";
    }
    // The four extra texels lie past the 64 of the level and must keep their fill.
    std::vector<FColor> Colour(8 * 8 + 4, FColor(1, 1, 1, 1));
    T->RenderInterface->GetTextureData(0, Colour.data(), 8 * 4, TEXF_RGBA8, 1);
    for (INT i = 0; i < 64; i++)
        EXPECT_EQ(Colour[i].A, 128);
    EXPECT_EQ(Colour[64], FColor(1, 1, 1, 1));

    // Another level, another colour.
    UTexture* Two = OneLevel(TEXF_P8, 8, 8, std::vector<BYTE>(64, 1));
    new (Two->Mips) FMipmap(2, 2, 16);
    std::vector<FColor> Second(16);
    Two->RenderInterface->GetTextureData(1, Second.data(), 16, TEXF_RGBA8, 1);
    std::vector<FColor> First(64);
    Two->RenderInterface->GetTextureData(0, First.data(), 32, TEXF_RGBA8, 1);
    // Comparing one texel of each is enough, since a level has a single colour.
    EXPECT_NE(First[0], Second[0]);
}

TEST(TextureData, CubeMapFaces)
{
    UCubemap* Cube = Make<UCubemap>();
    FStaticCubemap* R = Cube->CubemapRenderInterface;
    EXPECT_EQ(R->GetWidth(), 4);
    EXPECT_EQ(R->GetHeight(), 4);
    EXPECT_EQ(R->GetFormat(), TEXF_RGBA8);
    EXPECT_EQ(R->GetNumMips(), 1);
    EXPECT_EQ(R->GetFirstMip(), 0);
    // Null both for a valid index whose face is unset and for indices outside 0..5.
    EXPECT_EQ(R->GetFace(0), nullptr);
    EXPECT_EQ(R->GetFace(6), nullptr);
    EXPECT_EQ(R->GetFace(-1), nullptr);
    EXPECT_EQ(R->GetCubemapInterface(), R);
    EXPECT_EQ(R->GetTextureInterface(), nullptr);

    UTexture* Face = OneLevel(TEXF_P8, 32, 16, std::vector<BYTE>(512, 0));
    Face->UClampMode = 1;
    Cube->Faces[0] = Face;
    // Taken just before the three getters, each of which moves the global counter on by one.
    // Another getter placed between here and the check would break the sum.
    const DWORD Counter = GCacheIndex;
    EXPECT_EQ(R->GetWidth(), 32);
    EXPECT_EQ(R->GetFormat(), TEXF_P8);
    EXPECT_EQ(R->GetUClamp(), 1);
    EXPECT_EQ(GCacheIndex, Counter + 3) << "a new wrapper each time";
    EXPECT_EQ(R->GetFace(0), Face->RenderInterface);

    // An animated face answers the frame at the cube's time.
    UTexture* Next = OneLevel(TEXF_P8, 32, 16, std::vector<BYTE>(512, 0));
    Face->AnimNext = Next;
    // The cube's time is put one second past the face's own update, which is what makes the lookup
    // move on to AnimNext while Faces[0] stays as it was.
    Cube->LastUpdateTime = Face->LastUpdateTime + 1.0f;
    EXPECT_EQ(R->GetFace(0), Next->RenderInterface);
}
