// A text in a rectangle: one line per newline, optionally wrapped, cut with
// an ellipsis, aligned, clipped, shadowed and scrolled.
#pragma once

#include <string>

#include "menu/framework/MNU_Widget.h"

class FNT_CFont;

class MNU_CText : public MNU_CWidget
{
public:
    // The order of the alignment tag table.
    enum TAlignment : INT
    {
        LEFT = 0,
        CENTER = 1,
        RIGHT = 2
    };
    enum
    {
        FLAG_Bold = 1,
        FLAG_Underlined = 2,
        FLAG_Italics = 4,
        FLAG_Wrapping = 8,
        FLAG_Clipping = 16,
        FLAG_Ellipsis = 32,
        FLAG_LastLineReached = 64, // results of the last Draw
        FLAG_Overflow = 128
    };

    FNT_CFont* m_pFont = nullptr; // not owned
    std::string m_strText = "New text";
    INT m_nAlignment = LEFT;
    BYTE m_nFlags = 0;

    MNU_CText() { m_pState = new MNU_CTextState; }
    void Accept(MNU_CVisitor& visitor) override { visitor.VisitText(this); }
    void Draw() override;
    TType GetType() const override { return TEXT; }
    // Breaks s into lines of the rectangle's width in place; the line count.
    INT Wrap(std::string& s) const;

private:
    // The scale a text height gives the font (1 for fonts that do not scale,
    // and for a font of size 0).
    FLOAT Scale(FLOAT height) const;
};
