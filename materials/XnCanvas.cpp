#include "materials/XnCanvas.h"

IMPLEMENT_CLASS(UCanvas)

void UCanvas::Init(UViewport* InViewport)
{
    Viewport = InViewport;
}
