#include <gtest/gtest.h>

#include <string>

#include "core/FMalloc.h"
#include "engine/XnGlobalTempObjects.h"
#include "materials/XnCanvas.h"
#include "materials/XnFont.h"
#include "materials/XnMaterial.h"
#include "materials/XnTexture.h"
#include "tests/fixtures/NullClient.h"
#include "tests/fixtures/OrthoRecorder.h"
#include "tests/materials/MaterialFixture.h"

namespace
{
// Glyph widths that tell the characters apart; every glyph is 10 high but
// 'T' (12). Codes from 128 lie on the second page.
INT GlyphWidth(INT Code)
{
    switch (Code)
    {
    case 'F': return 6;
    case 'i': return 3;
    case 'l': return 4;
    case 'e': return 5;
    case '_': return 7;
    case '&': return 8;
    case 'A': return 9;
    case ' ': return 2;
    default: return 5;
    }
}

// A font of two pages of 128 codes: glyph c at texel (2c mod 256, 16 x
// page), each page its own texture and blend. Without bUnderline '_' is
// remapped to code 255, which has no glyph.
UFont* MakeFont(const char* Name, UBOOL bUnderline = 1)
{
    UFont* Font = ConstructObject<UFont>(UFont::StaticClass(), UObject::GetTransientPackage(), FName(Name));
    Font->CharsPerPage = 128;
    for (INT Page = 0; Page < 2; Page++)
    {
        FFontPage& P = *new (Font->Pages) FFontPage();
        P.Texture = Make<UTexture>();
        P.Material = Make<UFinalBlend>();
        P.Material->Material = P.Texture;
        for (INT Code = Page * 128; Code < (Page + 1) * 128 && Code < (bUnderline ? 256 : 255); Code++)
            *new (P.Characters) FFontCharacter() = {(2 * Code) % 256, 16 * Page, GlyphWidth(Code),
                                                    Code == 'T' ? 12 : 10};
    }
    if (!bUnderline)
    {
        Font->bRemapped = 1;
        for (INT Code = 0; Code < 256; Code++)
            Font->RemapTable.Set((BYTE)Code, Code == '_' ? (BYTE)255 : (BYTE)Code);
    }
    return Font;
}

// A canvas on a 640 x 480 viewport with a PAL font, its drawers' packets
// recorded.
class CanvasTextTest : public ::testing::Test
{
protected:
    FOrthoRecorder RI;
    UNullViewport* Viewport = nullptr;
    UCanvas* Canvas = nullptr;
    UFont* Font = nullptr;

    void SetUp() override
    {
        if (!GGlobalTempObjects)
            GGlobalTempObjects = Make<UGlobalTempObjects>();
        Viewport = NewBareObject<UNullViewport>("TextViewport");
        Viewport->SizeX = 640;
        Viewport->SizeY = 480;
        Viewport->RI = &RI;
        Canvas = Make<UCanvas>();
        Canvas->Viewport = Viewport;
        Canvas->Update();
        Canvas->Style = 1;
        Canvas->DrawColor = FColor(200, 100, 50, 255);
        Font = MakeFont("TextFont_PAL");
        Canvas->Font = Font;
    }
    void TearDown() override
    {
        delete Font;
        appFree(Viewport);
    }
    struct FGlyphTile
    {
        FLOAT X1, Y1, X2, Y2, U1, V1, U2, V2;
        UMaterial* Material;
    };
    std::vector<FGlyphTile> Tiles() const
    {
        std::vector<FGlyphTile> Out;
        for (const FOrthoBatch& B : RI.Batches)
            for (size_t i = 0; i + 1 < B.Vertices.size(); i += 2)
            {
                const FOrthoVertex &A = B.Vertices[i], &Z = B.Vertices[i + 1];
                Out.push_back({A.X, A.Y, Z.X, Z.Y, A.U, A.V, Z.U, Z.V, B.Material});
            }
        return Out;
    }
    // The glyphs drawn, told apart by their first texel.
    std::string Drawn() const
    {
        std::string Out;
        for (const FGlyphTile& T : Tiles())
            Out += (char)(appTrunc(T.U1) / 2 + 128 * appTrunc(T.V1 / 16));
        return Out;
    }
    INT Draw(const char* Text, UBOOL bClip = 0, UBOOL bAmpersand = 1, INT FixedWidth = 0, INT MaxChars = 0,
             INT X = 10, INT Y = 20)
    {
        return Canvas->DrawString(Font, X, Y, Text, Canvas->DrawColor.Plane(), bClip, bAmpersand, FixedWidth,
                                  MaxChars);
    }
};
} // namespace

TEST_F(CanvasTextTest, HotKeysDrawTheMarkedLetterUnderlined)
{
    // F, then 'i' at the '&' (no advance), '_' over it no wider than 'i',
    // then l and e: four advances.
    EXPECT_EQ(Draw("F&ile"), 6 + 3 + 4 + 5);
    EXPECT_EQ(Drawn(), "Fi_le");
    const std::vector<FGlyphTile> T = Tiles();
    ASSERT_EQ(T.size(), 5u);
    EXPECT_FLOAT_EQ(T[1].X1, 16);
    EXPECT_FLOAT_EQ(T[2].X1, 16) << "the underline lies under the marked letter";
    EXPECT_FLOAT_EQ(T[2].X2 - T[2].X1, 3) << "and is no wider than it";
    EXPECT_FLOAT_EQ(T[2].U2 - T[2].U1, 3);
    EXPECT_FLOAT_EQ(T[3].X1, 19);
    EXPECT_EQ(T[0].Material, Font->Pages(0).Material) << "glyphs draw through their page's blend";

    struct FCase
    {
        const char* Text;
        UBOOL bAmpersand;
        const char* Drawn;
        INT Advance;
    } Cases[] = {
        {"A&&", 1, "A&", 9 + 8},  // a doubled '&' is one '&'
        {"A&", 1, "A", 9},        // a trailing '&' marks nothing
        {"&&e", 1, "&e", 8 + 5},  // the second '&' of a pair marks nothing
        {"F&ile", 0, "F&ile", 6 + 8 + 3 + 4 + 5},
    };
    for (const FCase& C : Cases)
    {
        RI.Batches.clear();
        EXPECT_EQ(Draw(C.Text, 0, C.bAmpersand), C.Advance) << C.Text;
        EXPECT_EQ(Drawn(), C.Drawn) << C.Text;
    }

    // Without an underline glyph the marked letter still takes its room and
    // the rest of the text draws.
    UFont* Plain = MakeFont("NoUnderline_PAL", 0);
    RI.Batches.clear();
    EXPECT_EQ(Canvas->DrawString(Plain, 0, 0, "F&ile", FPlane(1, 1, 1, 1), 0, 1, 0, 0), 6 + 3 + 4 + 5);
    EXPECT_EQ(Drawn(), "File");
    delete Plain;
}

TEST_F(CanvasTextTest, PlacementWidthScaleAndStyle)
{
    Canvas->OriginX = 100;
    Canvas->OriginY = 50;
    Canvas->SetStretch(2.0f, 1.0f);
    Canvas->SpacingX = 1.5f;
    EXPECT_EQ(Draw("AT"), (9 + 1) + (5 + 1)) << "spacing added, then truncated";
    std::vector<FGlyphTile> T = Tiles();
    ASSERT_EQ(T.size(), 2u);
    EXPECT_FLOAT_EQ(T[0].X1, 2 * (100 + 10));
    EXPECT_FLOAT_EQ(T[0].Y1, 50 + 20);
    EXPECT_FLOAT_EQ(T[0].X2 - T[0].X1, 9) << "the stretch moves glyphs, it does not widen them";
    EXPECT_FLOAT_EQ(T[1].X1, 2 * (100 + 10 + 10));
    EXPECT_FLOAT_EQ(T[1].Y2 - T[1].Y1, 12);
    EXPECT_EQ(RI.Batches[0].Vertices[0].Color, FColor(100, 50, 25, 127)) << "halved for the GS";

    // A font named without "_PAL" draws each glyph 0.875 as wide and
    // advances by the whole width.
    UFont* Narrow = MakeFont("NarrowFont");
    RI.Batches.clear();
    Canvas->SetStretch(1.0f, 1.0f);
    Canvas->OriginX = Canvas->OriginY = 0;
    Canvas->SpacingX = 0;
    EXPECT_EQ(Canvas->DrawString(Narrow, 0, 0, "AA", FPlane(1, 1, 1, 1), 0, 0, 0, 0), 18);
    T = Tiles();
    ASSERT_EQ(T.size(), 2u);
    EXPECT_NEAR(T[0].X2 - T[0].X1, 9 * 0.875f, 1.0 / 16);
    EXPECT_FLOAT_EQ(T[0].U2 - T[0].U1, 9) << "all of the glyph's texels";
    EXPECT_FLOAT_EQ(T[1].X1, 9);
    delete Narrow;

    // Style 0 walks the text without drawing; so does a canvas without a
    // render interface.
    RI.Batches.clear();
    Canvas->Style = 0;
    EXPECT_EQ(Draw("AA"), 18);
    Canvas->Style = 1;
    Viewport->RI = nullptr;
    EXPECT_EQ(Draw("AA"), 18);
    Viewport->RI = &RI;
    EXPECT_TRUE(RI.Batches.empty());
}

TEST_F(CanvasTextTest, ClippingCellsAndLimits)
{
    Canvas->SetClip(0, 0, 20, 15);
    // A glyph across the left edge loses its left texels; one past the
    // right edge is cut to whole units; one wholly outside is not drawn but
    // still advances.
    EXPECT_EQ(Canvas->DrawString(Font, -4, 0, "AAAA", FPlane(1, 1, 1, 1), 1, 0, 0, 0), 36);
    std::vector<FGlyphTile> T = Tiles();
    ASSERT_EQ(T.size(), 3u);
    EXPECT_FLOAT_EQ(T[0].X1, 0);
    EXPECT_FLOAT_EQ(T[0].X2, 5);
    EXPECT_FLOAT_EQ(T[0].U1, 2 * 'A' + 4);
    EXPECT_FLOAT_EQ(T[2].X1, 14);
    EXPECT_FLOAT_EQ(T[2].X2, 20);
    EXPECT_FLOAT_EQ(T[2].U2 - T[2].U1, 6);
    RI.Batches.clear();
    Canvas->DrawString(Font, 0, 8, "A", FPlane(1, 1, 1, 1), 1, 0, 0, 0);
    ASSERT_EQ(Tiles().size(), 1u);
    EXPECT_FLOAT_EQ(Tiles()[0].Y2, 15) << "cut at the bottom";
    RI.Batches.clear();
    Canvas->DrawString(Font, 0, -10, "A", FPlane(1, 1, 1, 1), 1, 0, 0, 0);
    EXPECT_TRUE(RI.Batches.empty()) << "wholly above";

    // Fixed cells: each glyph centred in its cell, the pen moving by the
    // cell; a character limit.
    RI.Batches.clear();
    Canvas->SetClip(0, 0, 640, 480);
    EXPECT_EQ(Draw("il", 0, 0, 10, 0, 0, 0), 20);
    T = Tiles();
    ASSERT_EQ(T.size(), 2u);
    EXPECT_FLOAT_EQ(T[0].X1, 3) << "5 - 1.5 truncated";
    EXPECT_FLOAT_EQ(T[1].X1, 10 + 3);
    EXPECT_EQ(Draw("Aeee", 0, 0, 0, 2), 14);
}

TEST_F(CanvasTextTest, PagesBatchApartAndTextAllocatesNothingOnceGrown)
{
    const char Text[] = {'A', (char)200, 'e', (char)201, 0};
    Draw(Text);
    ASSERT_EQ(RI.Batches.size(), 2u) << "one batch per page";
    EXPECT_EQ(RI.Batches[0].Material, Font->Pages(0).Material);
    EXPECT_EQ(RI.Batches[0].Vertices.size(), 4u);
    EXPECT_EQ(RI.Batches[1].Material, Font->Pages(1).Material);
    EXPECT_FLOAT_EQ(RI.Batches[1].Vertices[0].X, 10 + 9) << "the second page's glyph in its place";

    struct FCounting : FMalloc
    {
        FMalloc* Inner;
        INT Calls = 0;
        explicit FCounting(FMalloc* In) : Inner(In) {}
        void* Malloc(unsigned int Size, const char* Tag) override { return Calls++, Inner->Malloc(Size, Tag); }
        void* Realloc(void* B, unsigned int Size, const char* Tag) override
        {
            return Calls++, Inner->Realloc(B, Size, Tag);
        }
        void Free(void* B) override { Inner->Free(B); }
    } Counting(GMalloc);
    // An interface that keeps nothing: the recorder's own lists would count.
    FRenderInterface Quiet;
    Viewport->RI = &Quiet;
    FMalloc* Saved = GMalloc;
    GMalloc = &Counting;
    for (INT i = 0; i < 10; i++)
        Draw(Text);
    INT XL, YL;
    Canvas->WrappedStrLenf(Font, XL, YL, "%s %i", "measured", 7);
    GMalloc = Saved;
    Viewport->RI = &RI;
    EXPECT_EQ(Counting.Calls, 0);
}

TEST_F(CanvasTextTest, WrappedPrintBreaksAtSpacesAndSplitsLongWords)
{
    INT XL = -1, YL = -1;
    // "Ae Ae Ae": 9 + 5 = 14 a word, 2 a space; a clip of 32 takes two words
    // (30), the third goes to the next line without its space.
    Canvas->SetClip(0, 0, 32, 100);
    Canvas->WrappedPrint(1, XL, YL, Font, 0, "Ae Ae Ae");
    EXPECT_EQ(Drawn(), "Ae AeAe");
    EXPECT_EQ(XL, 30);
    EXPECT_EQ(YL, 20);
    EXPECT_FLOAT_EQ(Canvas->PosY, 20);
    EXPECT_FLOAT_EQ(Canvas->PosX, 0);
    EXPECT_FLOAT_EQ(Canvas->LastLineEndX, 14);
    EXPECT_FLOAT_EQ(Canvas->LastLineY, 10);
    ASSERT_EQ(Tiles().size(), 7u);
    EXPECT_FLOAT_EQ(Tiles()[5].Y1, 10);

    struct FCase
    {
        const char* Text;
        FLOAT ClipX;
        UBOOL bCenter;
        const char* Drawn;
        INT XL, YL;
        FLOAT FirstX; // of the first glyph
    } Cases[] = {
        {"Ae\n\nAe", 100, 0, "Ae", 14, 10, 0},   // an empty line ends the text
        {"AAAAA", 20, 0, "AAAAA", 18, 30, 0},    // a word wider than the clip splits
        {"A", 8, 0, "", 0, 0, 0},                // a first glyph wider than the clip
        {"  Ae", 100, 0, "  Ae", 18, 10, 0},     // leading spaces of the first line stay
        {"Ae", 100, 1, "Ae", 14, 10, 43},        // centred: (100 - 14) / 2
        {"Ae\nAe", 100, 0, "AeAe", 14, 20, 0},   // a break
    };
    for (const FCase& C : Cases)
    {
        RI.Batches.clear();
        Canvas->SetClip(0, 0, (INT)C.ClipX, 100);
        Canvas->WrappedPrint(1, XL, YL, Font, C.bCenter, C.Text);
        EXPECT_EQ(Drawn(), C.Drawn) << C.Text;
        EXPECT_EQ(XL, C.XL) << C.Text;
        EXPECT_EQ(YL, C.YL) << C.Text;
        if (!Tiles().empty())
        {
            EXPECT_FLOAT_EQ(Tiles()[0].X1, C.FirstX) << C.Text;
        }
        // Measuring moves the pen as drawing does.
        const FLOAT DrawnY = Canvas->PosY;
        Canvas->PosX = Canvas->PosY = 0;
        RI.Batches.clear();
        Canvas->WrappedPrint(0, XL, YL, Font, C.bCenter, C.Text);
        EXPECT_TRUE(RI.Batches.empty());
        EXPECT_FLOAT_EQ(Canvas->PosY, DrawnY) << C.Text;
        EXPECT_EQ(YL, C.YL) << C.Text;
    }

    // A negative clip does nothing, not even the sizes.
    Canvas->ClipX = -1;
    XL = YL = 77;
    Canvas->WrappedPrint(1, XL, YL, Font, 0, "Ae");
    EXPECT_EQ(XL, 77);
    // The formatted forms: printing in style 1, measuring from the pen.
    Canvas->SetClip(0, 0, 640, 480);
    RI.Batches.clear();
    Canvas->WrappedPrintf(Font, 0, "%s%i", "A", 7);
    EXPECT_EQ(Drawn(), "A7");
    Canvas->PosX = Canvas->PosY = 0;
    Canvas->WrappedStrLenf(Font, XL, YL, "%s", "AT");
    EXPECT_EQ(XL, 14);
    EXPECT_EQ(YL, 12);
}
