#include "materials/XnCanvas.h"

#include <cstdarg>

IMPLEMENT_CLASS(UCanvas)

void UCanvas::Init(UViewport* InViewport)
{
    Viewport = InViewport;
}

void UCanvas::StartFade(FColor First, FColor Second, FLOAT Time, INT Flag)
{
    bFading = 1;
    FadeElapsed = 0.0f;
    FadeFrom = First;
    FadeTo = Second;
    FadeTime = Time;
    FadeFlag = Flag;
}

void UCanvas::WrappedPrintf(UFont*, INT, const char* Format, ...)
{
    char Text[4096];
    va_list Args;
    va_start(Args, Format);
    appVsnprintf(Text, (INT)sizeof(Text), Format, Args);
    va_end(Args);
    LastText = Text;
    LastTextX = CurX;
    LastTextY = CurY;
    TextCount++;
}
