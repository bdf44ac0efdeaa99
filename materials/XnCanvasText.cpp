// The canvas's text layout: strings drawn glyph by glyph from the font's
// pages, hot-key underlines, clipping, and word-wrapped printing and
// measuring.
#include <cstdarg>

#include "engine/XnViewport.h"
#include "materials/XnCanvas.h"
#include "materials/XnFont.h"
#include "render/util/FCanvasUtil.h"

namespace
{
// One drawer per font page, kept for the program's life: a drawer holds a
// whole batch of vertices, so building one per string would cost an
// allocation and its clearing every time. Grown to the largest page count
// drawn; re-targeted at the drawing canvas's viewport on every string.
FCanvasUtil** GTextPageUtils = nullptr;
INT GTextPageUtilCount = 0;

// The drawers for Pages pages, bound to Viewport and RI.
FCanvasUtil** TextPageUtils(INT Pages, UViewport* Viewport, FRenderInterface* RI)
{
    if (Pages > GTextPageUtilCount)
    {
        GTextPageUtils = (FCanvasUtil**)appRealloc(GTextPageUtils, Pages * (INT)sizeof(FCanvasUtil*), "TextPages");
        for (INT i = GTextPageUtilCount; i < Pages; i++)
            GTextPageUtils[i] = new FCanvasUtil(Viewport, RI);
        GTextPageUtilCount = Pages;
    }
    for (INT i = 0; i < Pages; i++)
        GTextPageUtils[i]->ReInit(Viewport, RI);
    return GTextPageUtils;
}

// Fonts made for PAL screens draw at their texel width; the others are
// narrowed to the PAL pixel's aspect.
FLOAT FontWidthScale(const UFont* Font)
{
    return appStrstr(Font->GetName(), "_PAL") ? 1.0f : 0.875f;
}
} // namespace

void UCanvas::StaticExit()
{
    for (INT i = 0; i < GTextPageUtilCount; i++)
    {
        GTextPageUtils[i]->NumVertices = 0; // nothing is left to draw at exit
        delete GTextPageUtils[i];
    }
    appFree(GTextPageUtils);
    GTextPageUtils = nullptr;
    GTextPageUtilCount = 0;
}

INT UCanvas::DrawString(UFont* InFont, INT X, INT Y, const char* Text, FPlane Color, UBOOL bClip,
                        UBOOL bHandleAmpersand, INT FixedWidth, INT MaxChars)
{
    if (!InFont || !Text || InFont->Pages.Num() == 0)
        return 0;
    FRenderInterface* RI = Viewport ? Viewport->RI : nullptr;
    // Without a render interface the string is only walked (its advance).
    const UBOOL bDraw = Style != 0 && RI;
    FCanvasUtil** Utils = bDraw ? TextPageUtils(InFont->Pages.Num(), Viewport, RI) : nullptr;
    const FLOAT WidthScale = FontWidthScale(InFont);
    const FColor TileColor(Color);
    const FFontPage* const FirstPage = &InFont->Pages(0);

    INT Pen = 0;
    UBOOL bPrevMarker = 0;
    INT MarkedWidth = 0;
    for (INT i = 0; Text[i] && (MaxChars == 0 || i < MaxChars); i++)
    {
        const char C = Text[i];
        BYTE Code = (BYTE)C;
        UBOOL bMarker = 0, bDoubled = 0;
        if (bHandleAmpersand)
        {
            if (bPrevMarker)
                Code = (BYTE)'_';
            if (C == '&')
            {
                if (Text[i + 1] == 0)
                    break; // a trailing '&' marks nothing
                if (Text[i + 1] != '&')
                {
                    bMarker = 1;
                    Code = (BYTE)Text[i + 1];
                }
                else
                    bDoubled = 1; // one '&' glyph; the second '&' marks nothing
            }
        }
        const FFontPage* Page = nullptr;
        const FFontCharacter* Glyph = InFont->FindGlyph(Code, &Page);
        if (!Glyph || !Page->Texture)
        {
            // Without an underline glyph the marked character still takes
            // its room, so the rest of the string is not taken for
            // underlines too.
            if (bPrevMarker)
            {
                Pen += FixedWidth ? FixedWidth : appTrunc((FLOAT)MarkedWidth + SpacingX);
                bPrevMarker = 0;
            }
            i += bDoubled;
            continue;
        }
        INT W = Glyph->USize;
        if (bPrevMarker && MarkedWidth < W)
            W = MarkedWidth;
        INT DrawX = X + Pen, DrawY = Y;
        INT U = Glyph->StartU, V = Glyph->StartV, UW = W, VH = Glyph->VSize;
        UBOOL bVisible = 1;
        if (bClip)
        {
            if (DrawX + UW <= 0 || (FLOAT)DrawX > ClipX || DrawY + VH <= 0 || (FLOAT)DrawY > ClipY)
                bVisible = 0;
            else
            {
                if (DrawX < 0)
                {
                    U -= DrawX;
                    UW += DrawX;
                    DrawX = 0;
                }
                if (DrawY < 0)
                {
                    V -= DrawY;
                    VH += DrawY;
                    DrawY = 0;
                }
                if ((FLOAT)(DrawX + UW) > ClipX)
                    UW = appTrunc(ClipX - (FLOAT)DrawX);
                if ((FLOAT)(DrawY + VH) > ClipY)
                    VH = appTrunc(ClipY - (FLOAT)DrawY);
            }
        }
        if (bDraw && bVisible)
        {
            const INT Offset = FixedWidth ? appTrunc((FLOAT)FixedWidth * 0.5f - (FLOAT)UW * 0.5f) : 0;
            const FLOAT X1 = StretchX * (OriginX + (FLOAT)(DrawX + Offset));
            const FLOAT Y1 = StretchY * (OriginY + (FLOAT)DrawY);
            Utils[Page - FirstPage]->DrawTile(X1, Y1, X1 + (FLOAT)UW * WidthScale, Y1 + (FLOAT)VH, (FLOAT)U, (FLOAT)V,
                                              (FLOAT)(U + UW), (FLOAT)(V + VH), 0.0f, Page->Material, TileColor);
        }
        // The marker's glyph takes no room: the underline drawn over it
        // next advances by the marked glyph's width.
        if (bPrevMarker)
            W = MarkedWidth;
        if (bMarker)
            MarkedWidth = Glyph->USize;
        else
            Pen += FixedWidth ? FixedWidth : appTrunc((FLOAT)W + SpacingX);
        bPrevMarker = bMarker;
        i += bDoubled;
    }
    if (bDraw)
        for (INT i = 0; i < InFont->Pages.Num(); i++)
            Utils[i]->Flush();
    return Pen;
}

void UCanvas::WrappedPrint(BYTE InStyle, INT& XL, INT& YL, UFont* InFont, UBOOL bInCenter, const char* Text)
{
    if (ClipX < 0.0f || ClipY < 0.0f)
        return;
    const FPlane Color = DrawColor.Plane();
    XL = YL = 0;
    if (!InFont || !Text)
        return;
    const char* Line = Text;
    while (*Line)
    {
        // Scan the line: every position up to the first break fits (a word
        // wider than the clip splits after its last fitting character),
        // after it only the breaks do.
        INT Pen = appTrunc(PosX);
        INT LineHeight = 0, Fit = 0, FitWidth = 0, FitHeight = 0;
        UBOOL bBreakSeen = 0;
        for (INT i = 0; Line[i] && Line[i] != '\n';)
        {
            const FFontCharacter* Glyph = InFont->FindGlyph((BYTE)Line[i]);
            Pen += appTrunc((FLOAT)(Glyph ? Glyph->USize : 0) + SpacingX);
            const INT Height = appTrunc((FLOAT)(Glyph ? Glyph->VSize : 0) + SpacingY);
            if (Height > LineHeight)
                LineHeight = Height;
            if ((FLOAT)Pen > ClipX)
                break;
            i++;
            const UBOOL bBreak = Line[i] == ' ' || Line[i] == '\n' || Line[i] == 0;
            if (bBreak || !bBreakSeen)
            {
                Fit = i;
                FitWidth = Pen;
                FitHeight = LineHeight;
                bBreakSeen |= bBreak;
            }
        }
        // Nothing fits (or an empty line): the rest is left out.
        if (Fit == 0)
            return;
        if (InStyle != 0 && OriginY + PosY + (FLOAT)FitHeight > 0.0f)
        {
            const INT DrawX = bInCenter ? appTrunc(PosX + (ClipX - (FLOAT)FitWidth) * 0.5f) : appTrunc(PosX);
            const INT Advance = DrawString(InFont, DrawX, appTrunc(PosY), Line, Color, 0, 0, 0, Fit);
            PosX = LastLineEndX = (FLOAT)(DrawX + Advance);
            LastLineY = PosY;
        }
        PosX = 0.0f;
        PosY += (FLOAT)FitHeight;
        YL += FitHeight;
        if (FitWidth > XL)
            XL = FitWidth;
        Line += Fit;
        if (*Line == '\n')
            Line++;
        while (*Line == ' ')
            Line++;
    }
}

INT UCanvas::_DrawString(UFont* InFont, INT DrawX, INT DrawY, const char* Text, FPlane Color, UBOOL bClip,
                         UBOOL bHandleAmpersand, INT FixedWidth)
{
    return DrawString(InFont, DrawX, DrawY, Text, Color, bClip, bHandleAmpersand, FixedWidth, 0);
}

void UCanvas::WrappedStrLenf(UFont* InFont, INT& XL, INT& YL, const char* Fmt, ...)
{
    char Text[4096];
    va_list Args;
    va_start(Args, Fmt);
    appVsnprintf(Text, (INT)sizeof(Text), Fmt, Args);
    va_end(Args);
    // A negative clip measures nothing: the sizes are then 0.
    XL = YL = 0;
    WrappedPrint(0, XL, YL, InFont, 0, Text);
}

void UCanvas::WrappedPrintf(UFont* InFont, UBOOL bInCenter, const char* Fmt, ...)
{
    char Text[4096];
    va_list Args;
    va_start(Args, Fmt);
    appVsnprintf(Text, (INT)sizeof(Text), Fmt, Args);
    va_end(Args);
    INT XL = 0, YL = 0;
    WrappedPrint(1, XL, YL, InFont, bInCenter, Text);
}
