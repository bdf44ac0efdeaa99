// The canvas's script natives: the pen, clip and colour, tiles and text at
// the pen, and the by-name table of those script binds by name.
#include <algorithm>

#include "materials/XnCanvas.h"
#include "materials/XnFont.h"
#include "materials/XnMaterial.h"
#include "materials/XnTexture.h"
#include "script/XnNative.h"
#include "world/XnEngineNatives.h"

namespace
{
// A script box: left, top, width and height in unscaled units.
struct FCanvasBox
{
    // Stack.Step writes the script's struct straight over these four INTs, so their order and size
    // have to match the script's declaration.
    INT Left = 0;
    INT Top = 0;
    INT Width = 0;
    INT Height = 0;
};
} // namespace

void UCanvas::execStrLen(FFrame& Stack, void*)
{
    P_GET_STR(Text);
    P_GET_FLOAT_REF(XL);
    P_GET_FLOAT_REF(YL);
    // The arguments are read in the script's order up to P_FINISH before the first return, here
    // and in the other natives; returning sooner would leave the script's code pointer in the
    // middle of the call.
    P_FINISH;
    if (!Font)
    {
        Stack.Logf("StrLen: No font");
        *XL = *YL = 0.0f;
        return;
    }
    // Measuring moves the pen; it goes back (in whole units) afterwards.
    const INT SavedX = appTrunc(PosX), SavedY = appTrunc(PosY);
    // WrappedPrint starts its first line at PosX, so a pen left at 50 would add 50 units to that
    // line's width and wrap it earlier.
    PosX = PosY = 0.0f;
    INT W = 0, H = 0;
    // The "%s" keeps percent signs in the script's text from being read as formats.
    WrappedStrLenf(Font, W, H, "%s", *Text);
    PosX = (FLOAT)SavedX;
    PosY = (FLOAT)SavedY;
    *XL = (FLOAT)W;
    *YL = (FLOAT)H;
}

void UCanvas::execDrawText(FFrame& Stack, void*)
{
    P_GET_STR(Text);
    P_GET_UBOOL_OPTX(bCR, 1);
    P_FINISH;
    if (!Font)
    {
        Stack.Logf("DrawText: No font");
        return;
    }
    // Both must start at 0: Style 0 skips WrappedPrint, and a negative clip makes it return
    // without writing them, yet they are added to the pen below.
    INT XL = 0, YL = 0;
    if (Style != 0)
        WrappedPrint(Style, XL, YL, Font, bCenter, *Text);
    // WrappedPrint sets PosX to 0 after each line it lays out, so the pen then stands at the width
    // of the widest line.
    PosX += (FLOAT)XL;
    LineHeight = std::max(LineHeight, (FLOAT)YL);
    if (bCR)
    {
        PosX = 0.0f;
        PosY += LineHeight;
        LineHeight = 0.0f;
    }
}

void UCanvas::execDrawTile(FFrame& Stack, void*)
{
    P_GET_OBJECT(UMaterial, Material);
    P_GET_FLOAT(XL);
    P_GET_FLOAT(YL);
    P_GET_FLOAT(U);
    P_GET_FLOAT(V);
    P_GET_FLOAT(UL);
    P_GET_FLOAT(VL);
    P_GET_FLOAT_OPTX(Rotation, 0.0f);
    P_FINISH;
    if (!Material)
    {
        Stack.Logf("DrawTile: Missing Material");
        return;
    }
    // DrawTile takes absolute canvas units, so the origin is added to the pen here. The clip
    // rectangle plays no part in this call; execDrawTileClipped is the clipped form.
    if (Style != 0)
        DrawTile(Material, OriginX + PosX, OriginY + PosY, XL, YL, U, V, UL, VL, Z, DrawColor.Plane(),
                 FPlane(0, 0, 0, 0), Rotation);
    // The pen advances for Style 0 too, so an undrawn tile keeps its room: from 10, a tile 64 wide
    // with SpacingX 2 leaves the pen at 76.
    PosX += XL + SpacingX;
    // LineHeight only grows here: a tile 32 high followed by one of 20 leaves 32, which
    // execDrawText adds to PosY at its next line feed.
    LineHeight = std::max(LineHeight, YL);
}

void UCanvas::execDrawTileClipped(FFrame& Stack, void*)
{
    P_GET_OBJECT(UMaterial, Material);
    P_GET_FLOAT(XL);
    P_GET_FLOAT(YL);
    P_GET_FLOAT(U);
    P_GET_FLOAT(V);
    P_GET_FLOAT(UL);
    P_GET_FLOAT(VL);
    P_FINISH;
    if (!Material)
    {
        Stack.Logf("DrawTileClipped: Missing Material");
        return;
    }
    // DrawTileClipped moves the pen itself, so moving it here as well would advance twice.
    DrawTileClipped(Material, XL, YL, U, V, UL, VL);
}

void UCanvas::execDrawTextClipped(FFrame& Stack, void*)
{
    P_GET_STR(Text);
    P_GET_UBOOL_OPTX(bCheckHotKey, 0);
    P_FINISH;
    if (!Font)
    {
        Stack.Logf("DrawTextClipped: No font");
        return;
    }
    // One line, clipped but never wrapped. DrawString works in whole units, so a pen at 12.9 draws
    // at 12, and its advance is dropped, which leaves the pen where it was.
    DrawString(Font, appTrunc(PosX), appTrunc(PosY), *Text, DrawColor.Plane(), 1, bCheckHotKey, 0, 0);
}

// Measures the text as one unwrapped line and returns the longest leading part that fits MaxWidth.
// Spacing comes from the argument, not from SpacingX, and the pen is not touched.
void UCanvas::execTextSize(FFrame& Stack, void* Result)
{
    P_GET_STR(Text);
    P_GET_FLOAT_REF(XL);
    P_GET_FLOAT_REF(YL);
    P_GET_INT(MaxWidth);
    P_GET_INT(Spacing);
    P_FINISH;
    if (!Font)
    {
        Stack.Logf("TextSize: No font");
        return;
    }
    // Fit starts at the whole length, which stands when the loop ends without reaching the limit.
    INT Total = 0, Height = 0, Fit = Text.Len();
    for (INT i = 0; i < Text.Len(); i++)
    {
        // The BYTE cast keeps characters above 127 from becoming negative codes where char is
        // signed. A character without a glyph measures 0 but still adds Spacing.
        const FFontCharacter* Glyph = Font->FindGlyph((BYTE)(*Text)[i]);
        const INT W = Glyph ? Glyph->USize : 0, H = Glyph ? Glyph->VSize : 0;
        // MaxWidth 0 means no limit. The candidate glyph is tested without its own spacing: with
        // glyphs 8 wide, Spacing 1 and MaxWidth 20, Total goes 9, 18, then 18 + 8 exceeds 20, so
        // two characters are returned with XL 18.
        if (MaxWidth != 0 && MaxWidth < Total + W)
        {
            Fit = i;
            break;
        }
        Total += Spacing + W;
        Height = std::max(Height, H);
    }
    *XL = (FLOAT)Total;
    *YL = (FLOAT)Height;
    *(FString*)Result = Text.Left(Fit);
}

void UCanvas::execUseVirtualSize(FFrame& Stack, void*)
{
    P_GET_UBOOL(bUse);
    P_GET_FLOAT(X);
    P_GET_FLOAT(Y);
    P_FINISH;
    UseVirtualSize(bUse, X, Y);
}

void UCanvas::execPushFullScreenMode(FFrame& Stack, void*)
{
    P_FINISH;
    PushFullScreenMode();
}

void UCanvas::execPopFullScreenMode(FFrame& Stack, void*)
{
    P_FINISH;
    PopFullScreenMode();
}

void UCanvas::execSetPos(FFrame& Stack, void*)
{
    P_GET_FLOAT(X);
    P_GET_FLOAT(Y);
    P_FINISH;
    PosX = X;
    PosY = Y;
}

void UCanvas::execSetOrigin(FFrame& Stack, void*)
{
    P_GET_FLOAT(X);
    P_GET_FLOAT(Y);
    P_FINISH;
    // The pen is counted from the origin and is not adjusted, so whatever is drawn at it next
    // shifts along with the origin.
    OriginX = X;
    OriginY = Y;
}

void UCanvas::execSetClip(FFrame& Stack, void*)
{
    P_GET_FLOAT(X);
    P_GET_FLOAT(Y);
    P_FINISH;
    ClipX = X;
    ClipY = Y;
    // The halves are stored rather than computed on use, so a change of ClipX or ClipY has to be
    // followed by this call.
    RecomputeHalfClip();
}

void UCanvas::execSetDrawColor(FFrame& Stack, void*)
{
    P_GET_BYTE(R);
    P_GET_BYTE(G);
    P_GET_BYTE(B);
    DWORD AlphaWord = 0; // optional: an omitted alpha stays 0
    Stack.Step(Stack.Object, &AlphaWord);
    P_FINISH;
    // Script colours are never fully transparent: alpha 0 is opaque.
    const BYTE A = (BYTE)(AlphaWord & 0xFF);
    // An omitted alpha and an explicit 0 both give 255, while 1 is kept, so 1 is the faintest
    // alpha a script can set.
    DrawColor = FColor(R, G, B, A ? A : 255);
}

void UCanvas::execDrawStretchedTextureSegmentNative(FFrame& Stack, void*)
{
    P_GET_FLOAT(X);
    P_GET_FLOAT(Y);
    P_GET_FLOAT(XL);
    P_GET_FLOAT(YL);
    P_GET_FLOAT(U);
    P_GET_FLOAT(V);
    P_GET_FLOAT(UL);
    P_GET_FLOAT(VL);
    P_GET_FLOAT(Scale);
    FCanvasBox Region;
    Stack.Step(Stack.Object, &Region);
    P_GET_OBJECT(UTexture, Texture);
    P_FINISH;
    // DrawTileClipped clips against the members, so the scaled box stands in for the origin and
    // clip during the call and both are put back afterwards. The pen is not restored.
    const FLOAT SavedOriginX = OriginX, SavedOriginY = OriginY, SavedClipX = ClipX, SavedClipY = ClipY;
    OriginX += (FLOAT)Region.Left * Scale;
    OriginY += (FLOAT)Region.Top * Scale;
    ClipX = (FLOAT)Region.Width * Scale;
    ClipY = (FLOAT)Region.Height * Scale;
    RecomputeHalfClip();
    // X and Y share the box's unscaled space. With Left 10, Scale 2 and X 15 the origin moves by
    // 20 and the pen is 10, which lands at 30, or 15 * 2. The texel rectangle stays unscaled.
    PosX = Scale * (X - (FLOAT)Region.Left);
    PosY = Scale * (Y - (FLOAT)Region.Top);
    DrawTileClipped(Texture, XL * Scale, YL * Scale, U, V, UL, VL);
    OriginX = SavedOriginX;
    OriginY = SavedOriginY;
    ClipX = SavedClipX;
    ClipY = SavedClipY;
    RecomputeHalfClip();
}

void UCanvas::execClipTextNative(FFrame& Stack, void*)
{
    P_GET_FLOAT(X);
    P_GET_FLOAT(Y);
    P_GET_STR(Text);
    P_GET_FLOAT(Scale);
    FCanvasBox Region;
    Stack.Step(Stack.Object, &Region);
    P_GET_UBOOL(bCheckHotKey);
    P_FINISH;
    // Tested before the origin and clip change, so this return has nothing to restore.
    if (!Font)
    {
        Stack.Logf("DrawTextClipped: No font");
        return;
    }
    const FLOAT SavedOriginX = OriginX, SavedOriginY = OriginY, SavedClipX = ClipX, SavedClipY = ClipY;
    OriginX += (FLOAT)Region.Left * Scale;
    OriginY += (FLOAT)Region.Top * Scale;
    ClipX = (FLOAT)Region.Width * Scale;
    ClipY = (FLOAT)Region.Height * Scale;
    RecomputeHalfClip();
    // Text starting left of the box gets a negative pen: X 5, Left 10 and Scale 2 give -10, and
    // DrawString then cuts 10 units off the left. Scale moves the text and sizes the box, but the
    // glyphs keep their own size.
    PosX = Scale * (X - (FLOAT)Region.Left);
    PosY = Scale * (Y - (FLOAT)Region.Top);
    DrawString(Font, appTrunc(PosX), appTrunc(PosY), *Text, DrawColor.Plane(), 1, bCheckHotKey, 0, 0);
    OriginX = SavedOriginX;
    OriginY = SavedOriginY;
    ClipX = SavedClipX;
    ClipY = SavedClipY;
    RecomputeHalfClip();
}

void UCanvas::execDrawCircle(FFrame& Stack, void*)
{
    P_GET_FLOAT(X);
    P_GET_FLOAT(Y);
    P_GET_FLOAT(Radius);
    P_GET_INT(Segments);
    P_FINISH;
    DrawCircle(X, Y, Radius, Segments);
}

// Draws at the X and Y given from the origin instead of at the pen, and answers the advance so the
// script can place what follows. The pen and LineHeight stay as they were.
void UCanvas::execDrawString(FFrame& Stack, void* Result)
{
    P_GET_INT(X);
    P_GET_INT(Y);
    P_GET_STR(Text);
    P_GET_UBOOL(bClip);
    P_GET_UBOOL(bHandleAmpersand);
    P_GET_INT(FixedWidth);
    P_FINISH;
    if (!Font)
    {
        Stack.Logf("DrawString: No font");
        *(INT*)Result = 0;
        return;
    }
    *(INT*)Result = DrawString(Font, X, Y, *Text, DrawColor.Plane(), bClip, bHandleAmpersand, FixedWidth, 0);
}

void UCanvas::execDrawLine(FFrame& Stack, void*)
{
    P_GET_FLOAT(X1);
    P_GET_FLOAT(Y1);
    P_GET_FLOAT(X2);
    P_GET_FLOAT(Y2);
    P_FINISH;
    DrawLine(X1, Y1, X2, Y2);
}

void UCanvas::execSetVirtualSize(FFrame& Stack, void*)
{
    P_GET_FLOAT(X);
    P_GET_FLOAT(Y);
    P_FINISH;
    // While the virtual screen is off (the clip is the one saved) the size
    // waits for it; while it is on, it applies at once.
    if (ClipX == SavedClipX && ClipY == SavedClipY)
    {
        // Only the numbers are stored here; the clip stays as it is until UseVirtualSize is
        // called.
        VirtualSizeX = X;
        VirtualSizeY = Y;
    }
    else
        UseVirtualSize(1, X, Y);
}

// Key and handler come from one token: SetPos gives "intUCanvasexecSetPos" and a thunk to
// UCanvas::execSetPos, so the two cannot drift apart.
#define XN_CANVAS_ENTRY(Func) {"intUCanvasexec" #Func, &NativeThunk<UCanvas, &UCanvas::exec##Func>},
// The header declares this array without a size, so the null pair marks its end and must stay
// last. A native without an entry here is not found by FindEngineUCanvasNative.
const FEngineNativeEntry GEngineUCanvasNatives[] = {
    XN_CANVAS_ENTRY(StrLen)
    XN_CANVAS_ENTRY(DrawText)
    XN_CANVAS_ENTRY(DrawTile)
    XN_CANVAS_ENTRY(DrawTileClipped)
    XN_CANVAS_ENTRY(DrawTextClipped)
    XN_CANVAS_ENTRY(TextSize)
    XN_CANVAS_ENTRY(DrawPortal)
    XN_CANVAS_ENTRY(UseVirtualSize)
    XN_CANVAS_ENTRY(SetMotionBlurIntensity)
    XN_CANVAS_ENTRY(Draw3DLine)
    XN_CANVAS_ENTRY(PushFullScreenMode)
    XN_CANVAS_ENTRY(PopFullScreenMode)
    XN_CANVAS_ENTRY(SetPos)
    XN_CANVAS_ENTRY(SetOrigin)
    XN_CANVAS_ENTRY(SetClip)
    XN_CANVAS_ENTRY(SetDrawColor)
    XN_CANVAS_ENTRY(DrawStretchedTextureSegmentNative)
    XN_CANVAS_ENTRY(ClipTextNative)
    XN_CANVAS_ENTRY(SetVirtualSize)
    {nullptr, nullptr}};
#undef XN_CANVAS_ENTRY

const Native* FindEngineUCanvasNative(const char* Name) { return FindInTable(GEngineUCanvasNatives, Name); }
