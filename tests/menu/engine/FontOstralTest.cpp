// Menu fonts through the engine: the pixmap font's texture and quads, and
// external fonts over engine fonts.
#include "materials/XnFont.h"
#include "menu/interaction/FNT_PixmapFontOstral.h"
#include "menu/framework/FNT_FontServer.h"
#include "tests/fixtures/MenuEngineFixture.h"

namespace
{
// A pixmap font of 4 x 4 texels whose glyphs are all 2 wide, 3 high, with
// offset 1, top 2 and advance 3 ('i' advances 1).
class FontOstralTest : public MenuEngineTest
{
protected:
    FNT_CPixmapFontOstral Font;

    void SetUp() override
    {
        MenuEngineTest::SetUp();
        Font.SetName("Menu");
        Font.m_nTextureWidth = Font.m_nTextureHeight = 4;
        Font.m_pPixels = new BYTE[32];
        for (INT i = 0; i < 16; i++)
        {
            Font.m_pPixels[2 * i] = 255;
            Font.m_pPixels[2 * i + 1] = (BYTE)(i * 10);
        }
        for (auto& G : Font.m_axGlyphs)
        {
            G.m_nWidth = 2;
            G.m_nHeight = 3;
            G.m_nXOffset = 1;
            G.m_nTop = 2;
            G.m_nAdvance = 3;
            G.m_fLeftU = 0.25f;
            G.m_fRightU = 0.75f;
            G.m_fTopV = 0.0f;
            G.m_fBottomV = 0.5f;
        }
        Font.m_axGlyphs['i' - 32].m_nAdvance = 1;
        Font.m_fUnderlineOffset = -2.0f;
        Font.m_fUnderlineThickness = 1.0f;
        Font.InitializeRenderer();
    }
};
} // namespace

TEST_F(FontOstralTest, TheCoverageBecomesAnAlphaTexture)
{
    ASSERT_NE(Font.m_pTexture, nullptr);
    EXPECT_EQ(Font.m_pPixels, nullptr) << "the pixel buffer is freed";
    // Names match without case; the first spelling the process made is kept.
    EXPECT_STRCASEEQ(Font.m_pTexture->GetName(), "Menu");
    EXPECT_EQ(Font.m_pTexture->Format, TEXF_P8);
    EXPECT_EQ(Font.m_pTexture->MaterialUSize(), 4);
    EXPECT_TRUE(Font.m_pTexture->RequiresSorting());
    EXPECT_EQ(Font.m_pTexture->Mips(0).DataArray(5), 50);
    UPalette* Palette = Font.m_pTexture->Palette;
    ASSERT_NE(Palette, nullptr);
    ASSERT_EQ(Palette->Colors.Num(), 256);
    EXPECT_EQ(Palette->Colors(77).A, 77);
    EXPECT_EQ(Palette->Colors(77).R, 255);
    // A second font shares the palette.
    FNT_CPixmapFontOstral Other;
    Other.SetName("Other");
    Other.m_nTextureWidth = Other.m_nTextureHeight = 2;
    Other.InitializeRenderer();
    EXPECT_EQ(Other.m_pTexture->Palette, Palette);
}

TEST_F(FontOstralTest, GlyphsScaleAndThePenIsTruncated)
{
    Canvas->SetStretch(2.0f, 1.0f);
    Font.DrawString("AB", 10, 100, 1.0f, 0xFF0000FFu, false, false, false, 2);
    std::vector<FOrthoVertex> C = Corners();
    ASSERT_EQ(C.size(), 8u);
    // left = 10 + (1 - 0.5), right = 10 + (1 + 2 + 0.5), both stretched by 2;
    // top = 480 - (100 + 2.5); the height (4) is not stretched.
    EXPECT_FLOAT_EQ(C[0].X, 21.0f);
    EXPECT_FLOAT_EQ(C[1].X, 27.0f);
    EXPECT_FLOAT_EQ(C[0].Y, 377.5f);
    EXPECT_FLOAT_EQ(C[2].Y, 381.5f);
    EXPECT_FLOAT_EQ(C[4].X, 27.0f) << "the pen advanced 3";
    EXPECT_EQ(C[0].Color.R, 127);
    EXPECT_EQ(C[0].Color.A, 127);
    UFinalBlend* Blend = Cast<UFinalBlend>(RI.Batches[0].Material);
    ASSERT_NE(Blend, nullptr);
    EXPECT_EQ(Blend->Material, Font.m_pTexture);
    EXPECT_EQ(Blend->FrameBufferBlending, 2);

    // Scale 2 doubles offsets and advance.
    Canvas->SetStretch(1.0f, 1.0f);
    RI.Batches.clear();
    Font.DrawString("AB", 10, 100, 2.0f, 0xFFFFFFFFu, false, false, false, 2);
    C = Corners();
    ASSERT_EQ(C.size(), 8u);
    EXPECT_FLOAT_EQ(C[0].X, 11.0f);
    EXPECT_FLOAT_EQ(C[4].X, 17.0f);
    EXPECT_FLOAT_EQ(C[2].Y - C[0].Y, 8.0f);

    // At 1.5 the pen is truncated after each character: 'i' advances 1.5
    // and the pen keeps 1 of it.
    RI.Batches.clear();
    Font.DrawString("iiA", 0, 100, 1.5f, 0xFFFFFFFFu, false, false, false, 3);
    C = Corners();
    ASSERT_EQ(C.size(), 12u);
    EXPECT_FLOAT_EQ(C[8].X - C[0].X, 2.0f) << "1.5 x 2 would be 3";
}

TEST_F(FontOstralTest, CountEndsBoldItalicUnderlineAndOddCharacters)
{
    // The text ends before count; characters outside 32..127 draw nothing
    // and do not advance.
    Font.DrawString("A\x01\xC8" "B", 10, 100, 1.0f, 0xFFFFFFFFu, false, false, false, 40);
    std::vector<FOrthoVertex> C = Corners();
    ASSERT_EQ(C.size(), 8u);
    EXPECT_FLOAT_EQ(C[4].X - C[0].X, 3.0f);

    // Bold draws each glyph again one unit right; italic shears the top.
    RI.Batches.clear();
    Font.DrawString("A", 10, 100, 1.0f, 0xFFFFFFFFu, true, true, false, 1);
    C = Corners();
    ASSERT_EQ(C.size(), 8u);
    EXPECT_FLOAT_EQ(C[4].X - C[0].X, 1.0f);
    EXPECT_FLOAT_EQ(C[0].X - C[3].X, 0.5f) << "0.25 x the width of '@'";

    // Count 0 with underline: only the underline, the whole text long.
    RI.Batches.clear();
    Font.DrawString("AB", 10, 100, 1.0f, 0xFFFFFFFFu, false, false, true, 0);
    EXPECT_TRUE(Corners().empty());
    const auto Tiles = RI.Tiles();
    ASSERT_EQ(Tiles.size(), 1u);
    EXPECT_FLOAT_EQ(Tiles[0].first.X, 9.5f);
    EXPECT_FLOAT_EQ(Tiles[0].second.X, 16.5f);
    EXPECT_FLOAT_EQ(Tiles[0].first.Y, 383.0f); // 480 - (y + (offset - thickness))
    EXPECT_FLOAT_EQ(Tiles[0].second.Y, 382.0f); // 480 - (y + offset)
    EXPECT_FLOAT_EQ(Tiles[0].first.U, 1.0f) << "the glyph of '_' in texels";

    // No viewport: nothing.
    RI.Batches.clear();
    Client->Viewports.Empty();
    Font.DrawString("AB", 10, 100, 1.0f, 0xFFFFFFFFu, false, false, true, 2);
    EXPECT_TRUE(RI.Batches.empty());
}

TEST_F(FontOstralTest, ExternalFontsAreEngineFonts)
{
    UFont* Engine = MakeObject<UFont>(UObject::CreatePackage(nullptr, "KvFont"), "Talvern8_15pt_PAL");
    Engine->CharsPerPage = 256;
    FFontPage& Page = *new (Engine->Pages) FFontPage();
    Page.Texture = MakeTexture(256, 16);
    Page.Material = MakeObject<UFinalBlend>();
    Page.Material->Material = Page.Texture;
    for (INT Code = 0; Code < 256; Code++)
        *new (Page.Characters) FFontCharacter() = {0, 0, Code == 'W' ? 9 : 4, 10};
    FNT_CExternalFontOstral Font15;
    ASSERT_TRUE(Font15.Load("ignored", "KvFont.Talvern8_15pt"));
    EXPECT_STREQ(Font15.m_szName, "kvfont.talvern8_15pt_pal");
    EXPECT_EQ(Font15.m_pFont, Engine);
    EXPECT_EQ(Font15.GetCharLength('W'), 9);
    EXPECT_EQ(Font15.GetStringLength("WA\nWWW"), 13) << "up to the line feed";

    // A font the engine lacks: a warning, and the font server drops it.
    FNT_CExternalFontOstral Missing;
    EXPECT_FALSE(Missing.Load("", "KvFont.Nothing"));
    EXPECT_STREQ(Missing.m_szName, "kvfont.nothing");
    EXPECT_EQ(Missing.GetCharLength('W'), 0);
    EXPECT_EQ(Missing.GetStringLength("WA"), 0) << "measured without an engine font";
    FNT_CFontServer::CreateSingleton(new FNT_CFactoryOstral);
    EXPECT_EQ(FNT_CFontServer::S()->RequestFont("KvFont.Nothing", FNT_CFont::External), nullptr);
    EXPECT_TRUE(FNT_CFontServer::S()->m_lstManagedFonts.empty());
    EXPECT_EQ(FNT_CFontServer::S()->MakeFont(FNT_CFont::Vector), nullptr);
    FNT_CFontServer::DeleteSingleton();

    // Drawn through the canvas at 480 - (y + size) + the vertical offset.
    Font15.m_nSize = 15;
    Font15.m_nOffsetY = 2;
    Font15.DrawString("WA", 10, 100, 3.0f, 0xFFFFFFFFu, true, true, true, 2);
    const std::vector<FOrthoVertex> T = RI.VerticesOf(PT_SpriteList);
    ASSERT_EQ(T.size(), 4u);
    EXPECT_FLOAT_EQ(T[0].X, 10.0f);
    EXPECT_FLOAT_EQ(T[0].Y, 367.0f);
    Client->Viewports.Empty();
    EXPECT_EQ(Font15.GetStringLength("WA"), 0) << "no viewport";
}
