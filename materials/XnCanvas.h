// UCanvas: the 2D drawing context of one viewport. Positions are canvas
// units; one unit is StretchX x StretchY viewport pixels. Every drawing
// operation builds a batcher on the stack and flushes it when done.
#pragma once

#include "core/XnColor.h"
#include "core/XnProp.h"
#include "core/XnVector.h"
#include "render/scene/FCameraView.h"
#include "script/XnStack.h"

class UViewport;
class AActor;
class UFont;
class UMaterial;
class UFinalBlend;
struct FEngineNativeEntry;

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
    // The state word's first three bits last a frame each: the engine's draw
    // clears the lowest one set at the end of every frame.
    DWORD bCampaignComplete : 1;
    DWORD bBriefingNext : 1;
    DWORD bStateFlag2 : 1;
    DWORD bFading : 1;
    DWORD bFadeEnds : 1;
    DWORD : 27;
    FColor FadeStartColor;
    FColor FadeEndColor;
    FLOAT FadeDuration;
    FLOAT FadeTime;

    UCanvas();
    ~UCanvas() override { ConditionalDestroy(); }
    // Reports the fonts to the collector: the canvas is transient and its
    // script declares none of them.
    void Serialize(FArchive& Ar) override;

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
    // DrawString with no character limit.
    virtual INT _DrawString(UFont* InFont, INT DrawX, INT DrawY, const char* Text, FPlane Color, UBOOL bClip,
                            UBOOL bHandleAmpersand, INT FixedWidth);
    // The size of the formatted text wrapped to the clip width (the pen
    // moves as drawing it would).
    virtual void WrappedStrLenf(UFont* InFont, INT& XL, INT& YL, const char* Fmt, ...) XN_PRINTF(5, 6);
    // The formatted text wrapped to the clip width at the pen.
    virtual void WrappedPrintf(UFont* InFont, UBOOL bInCenter, const char* Fmt, ...) XN_PRINTF(4, 5);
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
    // engine's last draw, through an actor scene node with compressed depth
    // into the interface of the vision in use; DrawActorGlow draws its glow,
    // with GDontUseWBuffer set meanwhile. bRendMapOne draws in render map 1;
    // bClearDepth clears the depth first. The actor ends hidden. Nothing
    // without a viewport, its actor or its render interface, while the
    // viewport draws no actors, or (DrawActor) while the shadow buffer holds
    // the menus' textures or the actor's level draws no post-render,
    // (DrawActorGlow) in a view from behind.
    void DrawActor(AActor* Actor, INT bRendMapOne, INT bClearDepth);
    void DrawActorGlow(AActor* Actor, INT bRendMapOne, INT bClearDepth);

    // Text at (X, Y) from the origin, glyph by glyph in the font's page
    // blends: clipped to the clip rectangle (bClip), with '&' marking the
    // next character as a hot key drawn underlined ("&&" is one '&'), in
    // cells of FixedWidth (0: each glyph's width), at most MaxChars
    // characters (0: all). Answers the pen's advance in canvas units; draws
    // only while Style is not 0.
    INT DrawString(UFont* InFont, INT X, INT Y, const char* Text, FPlane Color, UBOOL bClip, UBOOL bHandleAmpersand,
                   INT FixedWidth, INT MaxChars);
    // Text broken into lines that fit the clip width, at the pen, each drawn
    // (InStyle not 0) or only measured; the pen ends on the line after the
    // block. XL, YL: the widest line and the lines' heights. A line that
    // fits nothing (or is empty) ends the text.
    void WrappedPrint(BYTE InStyle, INT& XL, INT& YL, UFont* InFont, UBOOL bInCenter, const char* Text);

    // Scene views. The screen position of a world point seen from the view
    // (always written); whether it lies on the screen and before the eye.
    // Leaves the virtual size off.
    INT GetScreenCoordinate(UViewport* InViewport, FLOAT* OutX, FLOAT* OutY, FVector Point, FVector ViewLocation,
                            FRotator ViewRotation, FLOAT FOV);

    // Script natives.
    DECLARE_FUNCTION(execStrLen)
    DECLARE_FUNCTION(execDrawText)
    DECLARE_FUNCTION(execDrawTile)
    DECLARE_FUNCTION(execDrawTileClipped)
    DECLARE_FUNCTION(execDrawTextClipped)
    DECLARE_FUNCTION(execTextSize)
    DECLARE_FUNCTION(execDrawPortal)
    DECLARE_FUNCTION(execUseVirtualSize)
    DECLARE_FUNCTION(execSetMotionBlurIntensity)
    DECLARE_FUNCTION(execDraw3DLine)
    DECLARE_FUNCTION(execEnableAlphaWrite)
    DECLARE_FUNCTION(execPushFullScreenMode)
    DECLARE_FUNCTION(execPopFullScreenMode)
    DECLARE_FUNCTION(execSetPos)
    DECLARE_FUNCTION(execSetOrigin)
    DECLARE_FUNCTION(execSetClip)
    DECLARE_FUNCTION(execSetDrawColor)
    DECLARE_FUNCTION(execDrawStretchedTextureSegmentNative)
    DECLARE_FUNCTION(execClipTextNative)
    DECLARE_FUNCTION(execDrawCircle)
    DECLARE_FUNCTION(execDrawString)
    DECLARE_FUNCTION(execDrawLine)
    DECLARE_FUNCTION(execSetVirtualSize)

    // The blend textured tiles are drawn through; remade after a collection.
    static UFinalBlend* GetTileBlend();
    // Releases the text's page drawers (at engine exit).
    static void StaticExit();

private:
    // GetScreenCoordinate's last view and its matrices (the names over the
    // heads project many points a frame from one camera). Only a memo: a
    // view equal bit for bit gives the same matrices, whatever came between.
    struct FProjectionMemo
    {
        UBOOL bValid = 0;
        FCameraView View;
        FMatrix WorldToScreen;
        FMatrix ClipToPixel;
    } ProjectionMemo;

    void RecomputeHalfClip()
    {
        HalfClipX = ClipX * 0.5f;
        HalfClipY = ClipY * 0.5f;
    }
};

// The canvas's natives found by name ("intUCanvasexec" and the function's
// name; case-sensitive), and their lookup: the entry's handler or null.
extern const FEngineNativeEntry GEngineUCanvasNatives[];
const Native* FindEngineUCanvasNative(const char* Name);
