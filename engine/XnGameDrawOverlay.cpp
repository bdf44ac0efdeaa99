// The last 2D layers of a drawn viewport: the HUD's three timed message
// lists, the version line, the drop-down console with the engine's console
// history, and the statistics overlay; and the console history of a
// text-only frame. They draw straight onto the viewport's canvas.
#include "engine/XnGameDraw.h"

#include <algorithm>

#include "console/KeptState.h"
#include "core/SmallMalloc.h"
#include "core/ps2malloc.h"
#include "core/XnLocalize.h"
#include "engine/XnGame.h"
#include "engine/XnGlobalTempObjects.h"
#include "engine/XnInput.h"
#include "engine/XnInteraction.h"
#include "engine/XnViewport.h"
#include "materials/XnCanvas.h"
#include "materials/XnMaterial.h"
#include "materials/XnTexture.h"
#include "platform/PSX2Main.h"
#include "render/util/FCanvasUtil.h"
#include "render/util/FSolidColorTexture.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

const char C_VERSION[] = "Demo 1.10    Build 031126_V105";

namespace
{
// The console's opacity (0 closed, up to 216) and the free heap bytes last
// sampled; a level change keeps both.
XN_KEPT FLOAT fConsoleAlpha = 0.0f;
XN_KEPT INT free_mem = 0;

constexpr FLOAT ConsoleMaxAlpha = 216.0f;
constexpr FLOAT ConsoleOpenRate = 512.0f, ConsoleCloseRate = 1024.0f;
// The console's background stops this far above the bottom; its lines start
// this far up.
constexpr INT ConsoleBottomMargin = 67, ConsoleLinesMargin = 75;
// The HUD's lists start at 53 of 600 lines; the top list keeps to the left
// 0.6 of the width, the right list starts there at the latest.
constexpr INT MessageTop = 53, MessageTopOf = 600;
constexpr FLOAT MessageSplit = 0.6f;
// Canvas draw styles.
constexpr BYTE STY_None = 0, STY_Alpha = 5;
// The free heap is sampled every this many main-loop frames.
constexpr INT FreeMemPeriod = 30;

// The canvas fonts of the overlays: the text font and the message font.
UFont* TextFont(UCanvas* Canvas)
{
    return Canvas->DefaultFont;
}
UFont* MessageFont(UCanvas* Canvas)
{
    return Canvas->SystemFont;
}

// A canvas line's colour: the history colour's channels, alpha A.
FPlane LineColor(FColor C, FLOAT A)
{
    return FPlane(C.R / 255.0f, C.G / 255.0f, C.B / 255.0f, A);
}

// Ages a list: the first entry whose lifetime falls below 0 goes (the later
// ones move up, the last becomes empty), and ageing stops there this frame.
void AgeMessages(FStringNoInit* Texts, FLOAT* Lifetimes, INT Count, FLOAT DeltaSeconds)
{
    for (INT i = 0; i < Count && Texts[i].Len(); i++)
    {
        Lifetimes[i] -= DeltaSeconds;
        if (Lifetimes[i] >= 0.0f)
            continue;
        for (INT j = i; j < Count - 1; j++)
        {
            Texts[j] = Texts[j + 1];
            Lifetimes[j] = Lifetimes[j + 1];
        }
        Texts[Count - 1] = "";
        Lifetimes[Count - 1] = 0.0f;
        return;
    }
}

// The list's font becomes the canvas's; the height of "X" in it (and its
// width in XL).
INT MeasureX(UCanvas* Canvas, UFont* Font, INT& XL)
{
    Canvas->Font = Font;
    INT YL = 0;
    XL = 0;
    Canvas->WrappedStrLenf(Font, XL, YL, "X");
    return YL;
}

// A string's width without drawing it (style 0 draws nothing).
INT MeasureString(UCanvas* Canvas, UFont* Font, INT X, INT Y, const FString& Text)
{
    Canvas->Style = STY_None;
    return Canvas->_DrawString(Font, X, Y, *Text, FPlane(1, 1, 1, 0), 0, 0, 0);
}

void DrawMessageLists(UCanvas* Canvas, AHUD* HUD, INT Width, INT Height, BYTE NetMode)
{
    const FPlane White(1, 1, 1, 0);
    const INT Top = MessageTop * Height / MessageTopOf;
    INT XL = 0;

    // Along the top, clipped to the left part.
    UFont* Font = MessageFont(Canvas);
    INT YL = MeasureX(Canvas, Font, XL);
    Canvas->SetClip(0, 0, (INT)(MessageSplit * Width), Height);
    INT Y = Top;
    for (INT i = 0; i < 6 && HUD->TopMessages[i].Len(); i++)
    {
        Canvas->Style = STY_Alpha;
        Canvas->_DrawString(Font, 4, Y, *HUD->TopMessages[i], White, 1, 0, 0);
        Y += YL + 1;
    }

    // On the right, right-aligned but never left of the split.
    YL = MeasureX(Canvas, Font, XL);
    Canvas->SetClip(0, 0, Width, Height);
    Y = Top;
    INT LastWidth = XL;
    for (INT i = 0; i < 4 && HUD->RightMessages[i].Len(); i++)
    {
        const INT TextWidth = MeasureString(Canvas, Font, Width - LastWidth - 4, Y, HUD->RightMessages[i]);
        Canvas->Style = STY_Alpha;
        Canvas->_DrawString(Font, std::max((INT)(MessageSplit * Width), Width - TextWidth - 4), Y,
                            *HUD->RightMessages[i], White, 1, 0, 0);
        LastWidth = TextWidth;
        Y += YL + 1;
    }

    // Centred, lower when the owner asks in a standalone game.
    Font = TextFont(Canvas);
    YL = MeasureX(Canvas, Font, XL);
    const APlayerController* Owner = Cast<APlayerController>(HUD->Owner);
    Y = NetMode == 0 && Owner && Owner->bLowerCentreMessages ? Top : 0;
    for (INT i = 0; i < 3 && HUD->CentreMessages[i].Len(); i++)
    {
        const INT TextWidth = MeasureString(Canvas, Font, 0, Y, HUD->CentreMessages[i]);
        Canvas->Style = STY_Alpha;
        Canvas->_DrawString(Font, Width / 2 - TextWidth / 2, Y, *HUD->CentreMessages[i], FPlane(1, 1, 1, 1), 0, 0,
                            0);
        Y += YL;
    }
}

// The console's background: a dark solid colour blended over the frame.
UMaterial* ConsoleBackground()
{
    static UFinalBlend* FinalBlend = nullptr;
    static FSolidColorTexture WhiteColor(FColor(16, 16, 16, 255));
    static UProxyBitmapMaterial* WhiteTexture = nullptr;
    if (!WhiteTexture)
    {
        WhiteTexture = ConstructObject<UProxyBitmapMaterial>(UProxyBitmapMaterial::StaticClass());
        WhiteTexture->SetTextureInterface(&WhiteColor);
        WhiteTexture->bRunTime = 1;
        KeepUntilCollected((UObject**)&WhiteTexture);
    }
    if (!FinalBlend)
    {
        FinalBlend = ConstructObject<UFinalBlend>(UFinalBlend::StaticClass());
        FinalBlend->FrameBufferBlending = 2;
        FinalBlend->bZWrite = 0;
        FinalBlend->bZTest = 0;
        KeepUntilCollected((UObject**)&FinalBlend);
    }
    FinalBlend->Material = WhiteTexture;
    return FinalBlend;
}

// The console is open while both its open bits are set.
bool IsConsoleOpen(UPlayer* Viewport)
{
    const UConsole* Console = Cast<UConsole>(Viewport->Console);
    return Console && Console->bFocusEnabled && Console->bKeepsPlace;
}

void DrawConsole(UGameEngine* Engine, UViewport* Viewport, INT Width, INT Height)
{
    const bool bOpen = IsConsoleOpen(Viewport);
    if (bOpen && fConsoleAlpha == 0.0f && Viewport->Input)
        Viewport->Input->ResetInput();
    if (!bOpen && fConsoleAlpha <= 0.0f)
        return;
    if (ALevelInfo* Info = Engine->GLevel ? Engine->GLevel->GetLevelInfo() : nullptr)
        Info->bSkipMotionBlurOnce = 1;

    // Background and lines with the last frame's opacity.
    {
        FCanvasUtil Background(Viewport, Viewport->RI, 1, 0);
        Background.DrawTile(0.0f, 0.0f, (FLOAT)Width, (FLOAT)(Height - ConsoleBottomMargin), 0.0f, 0.0f,
                            (FLOAT)Width, (FLOAT)Height * Height / Width, 1.0f, ConsoleBackground(),
                            FColor(255, 255, 255, (BYTE)(INT)fConsoleAlpha));
    }
    UCanvas* Canvas = Viewport->Canvas;
    INT XL = 0, YL = 0;
    Canvas->WrappedStrLenf(Canvas->Font, XL, YL, "X");
    Canvas->Style = STY_Alpha;
    INT Y = Height - ConsoleLinesMargin - YL;
    for (INT i = 0; i < Engine->ConsoleMessageCount && Y > 0; i++)
    {
        Canvas->_DrawString(TextFont(Canvas), 32, Y, *Engine->ConsoleMessages[i],
                            LineColor(Engine->ConsoleMessageColors[i], 0.0f), 0, 0, XL);
        Y -= YL;
    }

    if (bOpen && fConsoleAlpha < ConsoleMaxAlpha)
        fConsoleAlpha += ConsoleOpenRate * Engine->LastDeltaSeconds;
    else if (!bOpen && fConsoleAlpha > 0.0f)
        fConsoleAlpha -= ConsoleCloseRate * Engine->LastDeltaSeconds;
    fConsoleAlpha = std::clamp(fConsoleAlpha, 0.0f, ConsoleMaxAlpha);
}

// A statistics line at the pen's height Y.
void PrintStat(UCanvas* Canvas, FLOAT Y, const FString& Line)
{
    Canvas->PosX = 10.0f;
    Canvas->PosY = Y;
    Canvas->WrappedPrintf(TextFont(Canvas), 0, "%s", *Line);
}

void DrawStatistics(UCanvas* Canvas)
{
    Canvas->DrawColor = FColor(255, 255, 0, 255);
    Canvas->Font = TextFont(Canvas);
    PrintStat(Canvas, 309.0f, FString::Printf("%d FPS", gFrameRate));
    if (loop_count % FreeMemPeriod == 0)
        free_mem = GetMemFree(1);
    PrintStat(Canvas, 329.0f, FString::Printf("fm %5.2f M", free_mem / 1024.0f / 1024.0f));
    PrintStat(Canvas, 349.0f, FString::Printf("mb %5.2f M", max_s0 / 1024.0f / 1024.0f));
    PrintStat(Canvas, 9.0f, FString::Printf("%s", C_VERSION));
}
} // namespace

void ResetDrawOverlayState()
{
    fConsoleAlpha = 0.0f;
    free_mem = 0;
}

void DrawFrameOverlays(UGameEngine* Engine, UViewport* Viewport)
{
    UCanvas* Canvas = Viewport->Canvas;
    FRenderInterface* RI = Viewport->RI;
    if (!Canvas)
        return;
    RI->PushState();
    RI->EnableLighting(0, 1, 0, nullptr, 0, FSphere(FVector(0, 0, 0), 0.0f));
    const INT OriginX = (INT)Canvas->OriginX, OriginY = (INT)Canvas->OriginY;
    const INT ClipX = (INT)Canvas->ClipX, ClipY = (INT)Canvas->ClipY;
    const FLOAT StretchX = Canvas->StretchX, StretchY = Canvas->StretchY;
    Canvas->SetStretch(1.0f, 1.0f);
    Canvas->Style = STY_Alpha;
    const INT Width = Viewport->SizeX, Height = Viewport->SizeY;

    APlayerController* Controller = Viewport->Actor;
    if (AHUD* HUD = Controller ? Controller->PlayerHUD : nullptr)
    {
        const FLOAT Delta = Engine->LastDeltaSeconds;
        AgeMessages(HUD->TopMessages, HUD->TopMessageLifetimes, 6, Delta);
        AgeMessages(HUD->RightMessages, HUD->RightMessageLifetimes, 4, Delta);
        AgeMessages(HUD->CentreMessages, HUD->CentreMessageLifetimes, 3, Delta);
        const ALevelInfo* Info = Engine->GLevel ? Engine->GLevel->GetLevelInfo() : nullptr;
        DrawMessageLists(Canvas, HUD, Width, Height, Info ? Info->NetMode : 0);
    }
    if (Engine->bShowVersion)
    {
        Canvas->PosX = Canvas->PosY = 0.0f;
        Canvas->DrawColor = FColor(255, 255, 255, 255);
        Canvas->WrappedPrintf(TextFont(Canvas), 0, "%s %s %d.%d (build %d) %s", LocalizeGeneral("Product", "Core"),
                              "Beta", 183, 0, 183, "mer. 2003-09-17  4:59:01,87 ");
    }
    if (!Viewport->bNoConsole)
        DrawConsole(Engine, Viewport, Width, Height);
    if (Engine->bShowFrameRate)
        DrawStatistics(Canvas);

    Canvas->SetStretch(StretchX, StretchY);
    Canvas->OriginX = (FLOAT)OriginX;
    Canvas->OriginY = (FLOAT)OriginY;
    Canvas->ClipX = (FLOAT)ClipX;
    Canvas->ClipY = (FLOAT)ClipY;
    Canvas->HalfClipX = Canvas->ClipX * 0.5f;
    Canvas->HalfClipY = Canvas->ClipY * 0.5f;
    RI->PopState();
}

void DrawTextOnlyConsole(UGameEngine* Engine, UViewport* Viewport)
{
    UCanvas* Canvas = Viewport->Canvas;
    if (!Canvas)
        return;
    INT XL = 0, YL = 0;
    Canvas->WrappedStrLenf(Canvas->Font, XL, YL, "W");
    Canvas->Style = STY_Alpha;
    INT Y = Viewport->SizeY - 54;
    for (INT i = 0; i < Engine->ConsoleMessageCount && Y >= 49; i++)
    {
        Canvas->_DrawString(TextFont(Canvas), 32, Y, *Engine->ConsoleMessages[i],
                            LineColor(Engine->ConsoleMessageColors[i], 216.0f / 255.0f), 0, 0, 0);
        Y -= YL + 2;
    }
}
