/*
 * Draws tiles, lines and circles on a viewport through an FCanvasUtil made for each call. Init
 * supplies the viewport and fonts, and Update then fits the clip area to the viewport's size;
 * without a render interface the drawing calls do nothing. DrawIcon, DrawPattern and
 * DrawTileClipped each work out a texel rectangle and pass it to DrawTile, which applies the
 * stretch and chooses the blending from Style. UseVirtualSize sets that stretch, so callers can
 * lay out in a fixed size whatever the real resolution is.
 */
#include "materials/XnCanvas.h"

#include <cmath>

#include "engine/XnGlobalTempObjects.h"
#include "engine/XnViewport.h"
#include "materials/XnFont.h"
#include "materials/XnTexture.h"
#include "world/XnController.h"
#include "render/FRenderInterface.h"
#include "render/scene/FActorSceneNode.h"
#include "render/util/FCanvasUtil.h"

IMPLEMENT_CLASS(UCanvas)

namespace
{
// The blend textured tiles share; nulled by each garbage collection.
UFinalBlend* GCanvasTileBlend = nullptr;

// These three accept a null viewport, so Update yields a zero clip area and the drawing methods
// return early instead of reading through null.
FLOAT ViewportWidth(const UViewport* Viewport) { return Viewport ? (FLOAT)Viewport->SizeX : 0.0f; }
FLOAT ViewportHeight(const UViewport* Viewport) { return Viewport ? (FLOAT)Viewport->SizeY : 0.0f; }
FRenderInterface* ViewportRI(const UViewport* Viewport) { return Viewport ? Viewport->RI : nullptr; }
} // namespace

UCanvas::UCanvas()
{
    // DrawTile multiplies every coordinate by these, so left at zero they would collapse each tile
    // to a point.
    StretchX = StretchY = 1.0f;
}

void UCanvas::Serialize(FArchive& Ar)
{
    Super::Serialize(Ar);
    // Reports the three fonts to the archive so that they stay reachable while the canvas is.
    SerializeRecordRef(Ar, Font);
    SerializeRecordRef(Ar, DefaultFont);
    SerializeRecordRef(Ar, SystemFont);
}

UFinalBlend* UCanvas::GetTileBlend()
{
    if (!GCanvasTileBlend)
    {
        GCanvasTileBlend = ConstructObject<UFinalBlend>(UFinalBlend::StaticClass());
        // Registers the address of the pointer, not just the object, so that a collection can null
        // it and the next call builds a new blend.
        KeepUntilCollected((UObject**)&GCanvasTileBlend);
    }
    return GCanvasTileBlend;
}

void UCanvas::Init(UViewport* InViewport)
{
    Viewport = InViewport;
    DefaultFont = Cast<UFont>(StaticLoadObject(UFont::StaticClass(), ANY_PACKAGE, DefaultFontName, nullptr, 2, nullptr));
    // Both names refer to the one loaded font. Sizes and clip are not set here; they come from
    // Update.
    SystemFont = DefaultFont;
}

void UCanvas::Update()
{
    // Reset runs first, so the sizes below replace whatever the script leaves in those fields. A
    // class without that function just skips it.
    if (UFunction* Reset = FindFunction(FName("Reset")))
        ProcessEvent(Reset, nullptr);
    ClipX = ViewportWidth(Viewport);
    ClipY = ViewportHeight(Viewport);
    SizeX = Viewport ? Viewport->SizeX : 0;
    SizeY = Viewport ? Viewport->SizeY : 0;
    RecomputeHalfClip();
}

void UCanvas::PushFullScreenMode()
{
    if (FRenderInterface* RI = ViewportRI(Viewport))
        RI->PushFullScreenDrawMode();
    // Drawing in this mode is laid out on a fixed 512 by 512 area, and the half clip is written
    // directly as 256.
    ClipX = ClipY = 512.0f;
    SizeX = SizeY = 512;
    HalfClipX = HalfClipY = 256.0f;
}

void UCanvas::PopFullScreenMode()
{
    if (FRenderInterface* RI = ViewportRI(Viewport))
        RI->PopFullScreenDrawMode();
    // The clip is refitted from the viewport, not from saved values, so a clip set before the push
    // has to be set again.
    Update();
}

void UCanvas::DrawTile(UMaterial* Material, FLOAT X, FLOAT Y, FLOAT XL, FLOAT YL, FLOAT U, FLOAT V, FLOAT UL,
                       FLOAT VL, FLOAT, FPlane Color, FPlane, FLOAT Rotation)
{
    // Without a render interface there is nothing to draw on.
    if (!ViewportRI(Viewport))
        return;
    FCanvasUtil Util(Viewport, ViewportRI(Viewport));
    // Only plain textures are wrapped in the shared blend. Other materials bring their own
    // blending, and a null material or style 0, 6 or 8 and above goes to the util as it is.
    if (Material && Material->IsA(UTexture::StaticClass()) && Style != 0 && Style != 6 && Style < 8)
    {
        UFinalBlend* Blend = GetTileBlend();
        Blend->Material = Material;
        // The blend is shared by all tiles, so each call clears the flags first; otherwise the
        // alpha test of a style 2 tile would carry over to the next one. AlphaRef can stay, as it
        // counts only with the alpha test on.
        Blend->bZWrite = Blend->bZTest = Blend->bAlphaTest = Blend->bTwoSided = 0;
        switch (Style)
        {
        case 1: Blend->FrameBufferBlending = 0; break;
        case 2:
            Blend->FrameBufferBlending = 0;
            Blend->bAlphaTest = 1;
            Blend->AlphaRef = 127;
            break;
        case 3: Blend->FrameBufferBlending = 4; break;
        case 4: Blend->FrameBufferBlending = 1; break;
        case 5: Blend->FrameBufferBlending = 2; break;
        case 7: Blend->FrameBufferBlending = 9; break;
        }
        Material = Blend;
    }
    const FColor TileColor(Color);
    // Corners are stretched, not just sizes: with StretchX 1.25, X 100 and XL 64 the tile spans
    // 125 to 205. The rotated call passes plain corners and leaves the stretch to the util.
    if (Rotation == 0.0f)
        Util.DrawTile(X * StretchX, Y * StretchY, (X + XL) * StretchX, (Y + YL) * StretchY, U, V, U + UL, V + VL, 0.0f,
                      Material, TileColor);
    else
        Util.DrawTileRotated(X, Y, X + XL, Y + YL, U, V, U + UL, V + VL, 0.0f, Material, TileColor, Rotation,
                             StretchX, StretchY);
}

// Maps the whole material onto the rectangle by using its full size as the texel size.
void UCanvas::DrawIcon(UMaterial* Material, FLOAT X, FLOAT Y, FLOAT XL, FLOAT YL, FLOAT InZ, FPlane Color,
                       FPlane Fog)
{
    const FLOAT W = Material ? (FLOAT)Material->MaterialUSize() : 0.0f;
    const FLOAT H = Material ? (FLOAT)Material->MaterialVSize() : 0.0f;
    DrawTile(Material, X, Y, XL, YL, 0.0f, 0.0f, W, H, InZ, Color, Fog, 0.0f);
}

void UCanvas::DrawPattern(UMaterial* Material, FLOAT X, FLOAT Y, FLOAT XL, FLOAT YL, FLOAT Scale, FLOAT OrX,
                          FLOAT OrY, FLOAT InZ, FPlane Color, FPlane Fog)
{
    const FLOAT W = Material ? (FLOAT)Material->MaterialUSize() : 0.0f;
    const FLOAT H = Material ? (FLOAT)Material->MaterialVSize() : 0.0f;
    // Texels follow the screen position relative to OrX and OrY, so neighbouring tiles join up.
    // With Scale 1, OrX 0 and W 64, a tile at 100 that is 50 wide ends at texel 214, where the
    // tile at 150 begins. The added W and H shift a repeating material by one whole period.
    DrawTile(Material, X, Y, XL, YL, Scale * (X - OrX) + W, Scale * (Y - OrY) + H, XL * Scale, YL * Scale, InZ, Color,
             Fog, 0.0f);
}

// XL and YL are a size, not a far corner. The pen returns to zero because it is measured from the
// origin set here.
void UCanvas::SetClip(INT X, INT Y, INT XL, INT YL)
{
    PosX = PosY = 0.0f;
    OriginX = (FLOAT)X;
    OriginY = (FLOAT)Y;
    ClipX = (FLOAT)XL;
    ClipY = (FLOAT)YL;
    RecomputeHalfClip();
}

void UCanvas::DrawLine(FLOAT X1, FLOAT Y1, FLOAT X2, FLOAT Y2)
{
    if (!ViewportRI(Viewport))
        return;
    FCanvasUtil Util(Viewport, ViewportRI(Viewport));
    // The points go to the util as given, without StretchX or StretchY.
    Util.DrawLine(X1, Y1, X2, Y2, DrawColor);
}

void UCanvas::UseVirtualSize(UBOOL bUse, FLOAT X, FLOAT Y)
{
    if (bUse)
    {
        // Saved before the virtual size replaces the clip. Use on and off in pairs, since each
        // turning on overwrites the saved clip with the current one.
        SavedClipX = ClipX;
        SavedClipY = ClipY;
        // A zero in either argument keeps the virtual size of an earlier call.
        if (X != 0.0f && Y != 0.0f)
        {
            VirtualSizeX = X;
            VirtualSizeY = Y;
        }
        // Without a positive virtual size (none set yet) the stretch stays
        // 1 and the clip as it is.
        if (VirtualSizeX > 0.0f && VirtualSizeY > 0.0f)
        {
            // A viewport 800 wide with a virtual width of 640 gives a stretch of 1.25, and the
            // clip becomes 640 so that it stays in the caller's units.
            StretchX = ViewportWidth(Viewport) / VirtualSizeX;
            StretchY = ViewportHeight(Viewport) / VirtualSizeY;
            ClipX = VirtualSizeX;
            ClipY = VirtualSizeY;
        }
        else
            StretchX = StretchY = 1.0f;
    }
    else
    {
        if (SavedClipX > 0.0f && SavedClipY > 0.0f)
        {
            ClipX = SavedClipX;
            ClipY = SavedClipY;
        }
        else
        {
            ClipX = ViewportWidth(Viewport);
            ClipY = ViewportHeight(Viewport);
        }
        StretchX = StretchY = 1.0f;
    }
    RecomputeHalfClip();
}

void UCanvas::DrawTileClipped(UMaterial* Material, FLOAT XL, FLOAT YL, FLOAT U, FLOAT V, FLOAT UL, FLOAT VL)
{
    if (XL <= 0.0f || YL <= 0.0f)
        return;
    if (PosX < 0.0f)
    {
        // Cuts off the part left of the clip and moves the texels along. With PosX -10, XL 100, U
        // 0 and UL 50, R is -5, leaving XL 90, U 5 and UL 45.
        const FLOAT R = PosX * UL / XL;
        XL += PosX;
        U -= R;
        UL += R;
        PosX = 0.0f;
    }
    if (PosY < 0.0f)
    {
        const FLOAT R = PosY * VL / YL;
        YL += PosY;
        V -= R;
        VL += R;
        PosY = 0.0f;
    }
    const FLOAT RemX = ClipX - PosX;
    if (XL > RemX)
    {
        // UL is reduced first because the ratio needs the old XL. With 40 units left, XL 100 and
        // UL 50, UL becomes 20 and XL 40.
        UL += UL * (RemX - XL) / XL;
        XL = RemX;
    }
    const FLOAT RemY = ClipY - PosY;
    if (YL > RemY)
    {
        VL += VL * (RemY - YL) / YL;
        YL = RemY;
    }
    // Style 0 draws nothing, yet the pen and line height below still move on, so the layout stays
    // the same.
    if (Style != 0)
        DrawTile(Material, OriginX + PosX, OriginY + PosY, XL, YL, U, V, UL, VL, Z, DrawColor.Plane(),
                 FPlane(0, 0, 0, 0), 0.0f);
    PosX += XL + SpacingX;
    if (YL > LineHeight)
        LineHeight = YL;
}

void UCanvas::DrawCircle(FLOAT X, FLOAT Y, FLOAT Radius, INT Segments)
{
    if (Segments <= 0 || !ViewportRI(Viewport))
        return;
    FCanvasUtil Util(Viewport, ViewportRI(Viewport));
    const FLOAT Step = 6.2831855f / (FLOAT)Segments;
    // The first chord leaves at half a step, and each later one turns by a full step, which closes
    // the polygon. (X, Y) is a corner of it, not the centre.
    FLOAT Angle = Step * 0.5f;
    const FLOAT R2 = 2.0f * Radius * Radius;
    // Chord length by the law of cosines: at stretch 1, radius 10 and four segments give the root
    // of 200, about 14.14.
    const FLOAT Chord = std::sqrt(std::fmax(R2 - R2 * std::cos(Step), 0.0f)) * StretchY;
    FLOAT PenX = X * StretchX, PenY = Y * StretchY;
    for (INT i = 0; i < Segments; i++)
    {
        const FLOAT NextX = PenX + StretchX * Chord * std::cos(Angle);
        const FLOAT NextY = PenY + StretchY * Chord * std::sin(Angle);
        Util.DrawLine(PenX, PenY, NextX, NextY, DrawColor);
        PenX = NextX;
        PenY = NextY;
        Angle += Step;
    }
}

// Only records the fade and draws nothing. A call during a running fade starts it over from time
// zero.
void UCanvas::StartFade(FColor First, FColor Second, FLOAT Duration, INT Flag)
{
    bFading = 1;
    FadeTime = 0.0f;
    FadeDuration = Duration;
    FadeStartColor = First;
    FadeEndColor = Second;
    // Only the lowest bit of Flag counts: 3 sets this, 2 clears it.
    bFadeEnds = Flag & 1;
}
