/*
 * Registers the headless classes and sizes each new viewport from the client's full-screen
 * resolution.
 */
#include "program/XnHeadlessClient.h"

IMPLEMENT_CLASS(UHeadlessClient)
IMPLEMENT_CLASS(UHeadlessViewport)

UViewport* UHeadlessClient::NewViewport(FName Name, EViewportType Type)
{
    UHeadlessViewport* Viewport = ConstructObject<UHeadlessViewport>(UHeadlessViewport::StaticClass(), this, Name);
    Viewport->ViewportType = Type;
    Viewport->SizeX = FullscreenViewportX;
    // With a FullscreenViewportY of 480, either half is 240 high and the lower starts at 240.
    Viewport->SizeY = Type == VIEWPORT_Full ? FullscreenViewportY : FullscreenViewportY / 2;
    Viewport->ScreenOffsetY = Type == VIEWPORT_SplitLower ? Viewport->SizeY : 0;
    return Viewport;
}
