// UCanvas: the 2D drawing context of one viewport. Positions are canvas
// units; one unit is StretchX x StretchY viewport pixels. Every drawing
// operation builds a batcher on the stack and flushes it when done.
#pragma once

#include "core/XnColor.h"
#include "core/XnProp.h"

class UViewport;
class AActor;
class UFont;
class UMaterial;
class UFinalBlend;

class UCanvas : public UObject
{
    DECLARE_CLASS(UCanvas, UObject, CLASS_Transient, Engine)

public:
    UFont* Font;
    FLOAT SpacingX; // after every tile drawn at the pen and every glyph
    FLOAT SpacingY;
    FLOAT OriginX;
    FLOAT OriginY;
    FLOAT ClipX;
    FLOAT ClipY;
    FLOAT HalfClipX;
    FLOAT HalfClipY;
    FLOAT LastLineEndX;
    FLOAT LastLineY;
    FLOAT PosX; // the pen, from the origin
    FLOAT PosY;
    FLOAT Z;
    BYTE Style; // 0 draws nothing (the pen still moves)
    FLOAT LineHeight;
    FColor DrawColor;
    DWORD bCenter : 1; // centre each wrapped line in the clip width
    DWORD : 31;
    INT SizeX;
    INT SizeY;
    UFont* DefaultFont;
    UFont* SystemFont;
    UViewport* Viewport;
    INT Reserved;
    FLOAT StretchX;
    FLOAT StretchY;
    FLOAT VirtualSizeX;
    FLOAT VirtualSizeY;
    FLOAT SavedClipX;
    FLOAT SavedClipY;
    DWORD bCampaignComplete : 1;
    DWORD bBriefingNext : 1;
    DWORD : 1;
    DWORD bFading : 1;
    DWORD bFadeEnds : 1;
    DWORD : 27;
    FColor FadeStartColor;
    FColor FadeEndColor;
    FLOAT FadeDuration;
    FLOAT FadeTime;

    UCanvas();
    ~UCanvas() override { ConditionalDestroy(); }

    // The default font's package path.
    static constexpr const char* DefaultFontName = "KvFont.Talvern8_15pt_PAL";

    // Binds the viewport and loads the default font.
    virtual void Init(UViewport* InViewport);
    // Runs the script's "Reset", then takes the viewport's size as clip.
    virtual void Update();
    virtual void PushFullScreenMode();
    virtual void PopFullScreenMode();
    // One quad: absolute canvas units, texels, a float colour (fog and Z are
    // not used); a texture is drawn through the shared blend by Style.
    virtual void DrawTile(UMaterial* Material, FLOAT X, FLOAT Y, FLOAT XL, FLOAT YL, FLOAT U, FLOAT V, FLOAT UL,
                          FLOAT VL, FLOAT InZ, FPlane Color, FPlane Fog, FLOAT Rotation = 0.0f);
    virtual void DrawIcon(UMaterial* Material, FLOAT X, FLOAT Y, FLOAT XL, FLOAT YL, FLOAT InZ, FPlane Color,
                          FPlane Fog);
    virtual void DrawPattern(UMaterial* Material, FLOAT X, FLOAT Y, FLOAT XL, FLOAT YL, FLOAT Scale, FLOAT OrX,
                             FLOAT OrY, FLOAT InZ, FPlane Color, FPlane Fog);
    // Text: drawn and measured by the text layout (not built yet: nothing
    // drawn, zero sizes).
    virtual INT _DrawString(UFont* InFont, INT DrawX, INT DrawY, const char* Text, FPlane Color, UBOOL bClip,
                            UBOOL bHandleAmpersand, INT FixedWidth);
    virtual void WrappedStrLenf(UFont* InFont, INT& XL, INT& YL, const char* Fmt, ...);
    virtual void WrappedPrintf(UFont* InFont, UBOOL bInCenter, const char* Fmt, ...);
    virtual void SetClip(INT X, INT Y, INT XL, INT YL);
    // One line in pixels, in DrawColor.
    virtual void DrawLine(FLOAT X1, FLOAT Y1, FLOAT X2, FLOAT Y2);

    void SetStretch(FLOAT X, FLOAT Y)
    {
        StretchX = X;
        StretchY = Y;
    }
    void UseVirtualSize(UBOOL bUse, FLOAT X, FLOAT Y);
    // A tile at the pen, clipped to the clip rectangle; moves the pen.
    void DrawTileClipped(UMaterial* Material, FLOAT XL, FLOAT YL, FLOAT U, FLOAT V, FLOAT UL, FLOAT VL);
    // A chain of Segments lines from the corner (X, Y), in DrawColor.
    void DrawCircle(FLOAT X, FLOAT Y, FLOAT Radius, INT Segments);
    // Starts a fade from First to Second over Duration seconds; bit 0 of
    // Flag ends it when done.
    void StartFade(FColor First, FColor Second, FLOAT Duration, INT Flag);

    // One actor over the view, from the camera the viewport kept from the
    // engine's last draw, through an actor scene node with compressed depth;
    // DrawActorGlow draws its glow, with GDontUseWBuffer set meanwhile.
    // Nothing without a viewport, its actor or its render interface. (The
    // two switches are not read yet.)
    void DrawActor(AActor* Actor, INT bRendMapOne, INT bClearDepth);
    void DrawActorGlow(AActor* Actor, INT bRendMapOne, INT bClearDepth);

    // The blend textured tiles are drawn through; remade after a collection.
    static UFinalBlend* GetTileBlend();

private:
    void RecomputeHalfClip()
    {
        HalfClipX = ClipX * 0.5f;
        HalfClipY = ClipY * 0.5f;
    }
};
