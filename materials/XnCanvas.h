// UCanvas: the 2D drawing surface of a viewport. Least form: the viewport it
// draws on and the drawing state the rest of the engine reads; drawing
// itself comes with the fonts and materials.
#pragma once

#include "core/XnColor.h"
#include "core/XnProp.h"

class UFont;
class UViewport;

class UCanvas : public UObject
{
    DECLARE_CLASS(UCanvas, UObject, CLASS_Transient, Engine)

public:
    FLOAT OrgX;
    FLOAT OrgY;
    FLOAT ClipX;
    FLOAT ClipY;
    FLOAT CurX;
    FLOAT CurY;
    FColor DrawColor;
    BYTE Style; // 0 draws nothing, 5 alpha-blended
    INT SizeX;
    INT SizeY;
    UViewport* Viewport;
    // The font text is drawn and measured in.
    UFont* Font;
    // The fade over the screen: running, time since it started, the colours
    // it goes from and to, its length and its flag. Drawing it comes with the
    // canvas utilities.
    UBOOL bFading;
    FLOAT FadeElapsed;
    FColor FadeFrom;
    FColor FadeTo;
    FLOAT FadeTime;
    INT FadeFlag;
    // Text drawing comes with the fonts: until then the canvas keeps the last
    // text printed, where it went, and how many were printed.
    FString LastText;
    FLOAT LastTextX;
    FLOAT LastTextY;
    INT TextCount;
    // The font every frame starts from.
    UFont* DefaultFont;

    UCanvas() {}
    ~UCanvas() override { ConditionalDestroy(); }

    // Binds the canvas to the viewport it draws on.
    virtual void Init(UViewport* InViewport);
    // Starts a fade from First to Second over Time seconds.
    void StartFade(FColor First, FColor Second, FLOAT Time, INT Flag);
    // Formats and draws text at the current position.
    void WrappedPrintf(UFont* InFont, INT bCenter, const char* Format, ...) XN_PRINTF(4, 5);
};
