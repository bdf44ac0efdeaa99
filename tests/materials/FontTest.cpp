#include <gtest/gtest.h>

#include <string>

#include "materials/XnFont.h"
#include "materials/XnTexture.h"
#include "tests/fixtures/RecordBytes.h"
#include "tests/materials/MaterialFixture.h"

namespace
{
// A font of Pages pages of PerPage glyphs each, glyph i of page p at
// (p, i) on its page; no textures.
UFont* PagedFont(INT PerPage, INT PageCount)
{
    UFont* Font = Make<UFont>();
    Font->CharsPerPage = PerPage;
    for (INT p = 0; p < PageCount; p++)
    {
        FFontPage& Page = *new (Font->Pages) FFontPage();
        for (INT i = 0; i < PerPage; i++)
            *new (Page.Characters) FFontCharacter() = {p, i, 8, 16};
    }
    return Font;
}

// Where a font's glyph for C lies ((page, index) as StartU, StartV), or -1.
INT GlyphOf(UFont* Font, BYTE C)
{
    const FFontCharacter* Glyph = Font->FindGlyph(C);
    return Glyph ? Glyph->StartU * 256 + Glyph->StartV : -1;
}
} // namespace

TEST(Fonts, GlyphLookupOverPagesAndRemapping)
{
    UFont* Font = PagedFont(64, 3);
    EXPECT_EQ(GlyphOf(Font, 0), 0);
    EXPECT_EQ(GlyphOf(Font, 65), 256 + 1);
    EXPECT_EQ(GlyphOf(Font, 191), 2 * 256 + 63);
    for (INT C : {192, 200, 255})
        EXPECT_EQ(GlyphOf(Font, (BYTE)C), -1) << C;
    const FFontPage* Page = nullptr;
    Font->FindGlyph(130, &Page);
    EXPECT_EQ(Page, &Font->Pages(2));

    // A page with fewer glyphs than codes.
    Font->Pages(1).Characters.Remove(10, 54);
    EXPECT_EQ(GlyphOf(Font, 64 + 9), 256 + 9);
    EXPECT_EQ(GlyphOf(Font, 64 + 10), -1);

    // Remapped: a code without an entry draws as ' '.
    Font->RemapTable.Set((BYTE)'A', (BYTE)'B');
    Font->bRemapped = 1;
    EXPECT_EQ(GlyphOf(Font, 'A'), 256 + 2);
    EXPECT_EQ(GlyphOf(Font, 'C'), 32);
    EXPECT_EQ(GlyphOf(Font, 'B'), 32) << "the table is the only source";

    // A font made in memory without a positive count has no glyph.
    for (INT PerPage : {0, -3})
    {
        UFont* Broken = PagedFont(4, 1);
        Broken->CharsPerPage = PerPage;
        EXPECT_EQ(GlyphOf(Broken, 1), -1) << PerPage;
    }
}

TEST(Fonts, StoredFormHoldsNoWrapperAndLoadingMakesOne)
{
    UFont* Font = PagedFont(2, 2);
    Font->Pages(0).Material = Make<UFinalBlend>();
    Font->RemapTable.Set(7, 1);
    Font->RemapTable.Set(9, 2);
    Font->bRemapped = 1;
    FRecordWriter Writer;
    Font->Serialize(Writer);
    // None, then per page a reference and its glyphs, the count per page,
    // the two pairs and the switch.
    EXPECT_EQ(Writer.Bytes.Num(), 4 + 1 + 2 * (4 + 1 + 2 * 16) + 4 + 1 + 2 * 2 + 4);

    UFont* Back = Make<UFont>();
    FRecordReader Reader(Writer.Bytes);
    Back->Serialize(Reader);
    EXPECT_FALSE(Reader.ErrorFlag);
    ASSERT_EQ(Back->Pages.Num(), 2);
    EXPECT_EQ(Back->CharsPerPage, 2);
    EXPECT_EQ(Back->bRemapped, 1);
    EXPECT_EQ(GlyphOf(Back, 7), GlyphOf(Font, 7));
    ASSERT_NE(Back->RemapTable.Find(9), nullptr);
    EXPECT_EQ(*Back->RemapTable.Find(9), 2);
    for (FFontPage& Page : Back->Pages)
    {
        ASSERT_NE(Page.Material, nullptr);
        EXPECT_NE(Page.Material, Font->Pages(0).Material);
        EXPECT_EQ(Page.Material->FrameBufferBlending, 2);
        EXPECT_FALSE(Page.Material->bZWrite);
        EXPECT_FALSE(Page.Material->bZTest);
        EXPECT_EQ(Page.Material->Material, Page.Texture);
    }

    // The content tool builds no wrapper.
    GIsUCC = 1;
    UFont* Tool = Make<UFont>();
    FRecordReader ToolReader(Writer.Bytes);
    Tool->Serialize(ToolReader);
    GIsUCC = 0;
    EXPECT_EQ(Tool->Pages(1).Material, nullptr);
}

TEST(Fonts, LoadingFailsOnACountPerPageThatIsNotPositive)
{
    for (INT PerPage : {0, -1})
    {
        UFont* Font = PagedFont(1, 1);
        Font->CharsPerPage = PerPage;
        FRecordWriter Writer;
        Font->Serialize(Writer);
        UFont* Back = Make<UFont>();
        FRecordReader Reader(Writer.Bytes);
        try
        {
            Back->Serialize(Reader);
            ADD_FAILURE() << PerPage;
        }
        catch (const char* Message)
        {
            EXPECT_NE(std::string(Message).find("Font"), std::string::npos) << Message;
        }
    }
}
