#include "materials/XnCanvas.h"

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
