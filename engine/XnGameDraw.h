// What the game engine's draw (XnGameDraw.cpp) shares among its parts: the
// flash-bang and floor-tag steps (XnGameDrawFlash.cpp) and the overlays
// (XnGameDrawOverlay.cpp); the device calls it makes; its state kept from
// call to call.
#pragma once

#include "core/XnColor.h"
#include "core/XnVector.h"

class APawn;
class APlayerController;
class FCameraSceneNode;
class FConvexVolume;
class FDynamicActor;
class ULevel;
class FSceneNode;
class UGameEngine;
class UTexture;
class UViewport;
template <class T>
class TArray;

// The PS2 device's calls the draw makes beside the render interface
// (render/PSX2RenderDraw.h); a test may point them elsewhere.
struct FDrawDeviceCalls
{
    void (*HandleFullScreenEffects)(FSceneNode* SceneNode, INT FlashStarted, INT FlashStrength);
    void (*FlashBangExploded)(FLOAT Seconds, bool bGreenTint);
    void (*DoFade)(FColor Colour);
    void (*SetScopeBlurMask)(UTexture* Texture);
    void (*SetScopeBlurAdd)(UTexture* Texture);
};
extern FDrawDeviceCalls GDrawDeviceCalls;

// Set while the menus and the text-only frame draw through the interactions.
extern UBOOL GIsRenderingMenus;
// The version line of the statistics overlay.
extern const char C_VERSION[];

// The flash-bang steps of one draw. Start: a flash pending on the
// controller's pawn is taken up (its screen place, distance and strength),
// the sound is deafened; answers the pawn whose flash started, or null.
// End: the deafness ends once its pawn is out of its stun.
APawn* StartDrawFlashBang(UGameEngine* Engine, UViewport* Viewport, FCameraSceneNode& SceneNode);
void EndDrawFlashBang(UGameEngine* Engine, APlayerController* Controller);
// The floor tag under the viewer, into the viewport and the view pawn.
void UpdateDrawFloorTag(UViewport* Viewport, FCameraSceneNode& SceneNode);

// The see-through pass's candidates, appended to Out in the level's actor
// order: warm pawns shown with a mesh, not the viewer's own, within range of
// the camera (less their radius) and inside or across the frustum.
void CollectSeeThroughCandidates(ULevel* Level, APlayerController* Viewer, const FVector& Camera,
                                 const FConvexVolume& Frustum, TArray<FDynamicActor>& Out);

// The overlays of a client frame: the HUD's timed messages, the version
// line, the console and the statistics.
void DrawFrameOverlays(UGameEngine* Engine, UViewport* Viewport);
// The console history of a text-only frame.
void DrawTextOnlyConsole(UGameEngine* Engine, UViewport* Viewport);

// Puts the state the draw keeps between calls back to its start (tests).
void ResetDrawState();
void ResetDrawFlashState();
void ResetDrawOverlayState();
