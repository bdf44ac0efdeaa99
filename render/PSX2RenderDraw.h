// The PS2 render device's calls and fields that the game engine's draw uses
// beside the render interface (the device defines them). The PSX2Render_
// calls act on the device's one render interface; without one they do
// nothing.
#pragma once

#include "core/XnColor.h"

class FSceneNode;
class UTexture;
class URenderDevice;

// The full-screen pass (vision modes, scope blur, the flash-bang's
// after-image at FlashStrength, 0..255) over the frame of SceneNode.
void PSX2Render_HandleFullScreenEffects(FSceneNode* SceneNode, INT FlashStarted, INT FlashStrength);
// Starts a flash-bang after-image of Duration seconds (nothing when not
// above 0), with a green tint when asked.
void PSX2Render_FlashBangExploded(FLOAT Duration, bool bGreenTint);
// Blends Colour (its alpha is the GS alpha, 0x80 opaque) over the screen.
void PSX2Render_DoFade(FColor Colour);
// The scope textures the draw sets every frame (null: none).
void PSX2Render_SetScopeBlurMask(UTexture* Texture);
void PSX2Render_SetScopeBlurAdd(UTexture* Texture);

// The device's own fields: its request that the next drawn frame render the
// scene in both precache modes (the draw clears it once served), and its
// copies of the scope textures. A device of another class has neither: no
// request, nothing stored.
UBOOL PSX2Render_PrecacheRequested(URenderDevice* Device);
void PSX2Render_ClearPrecacheRequest(URenderDevice* Device);
void PSX2Render_StoreScopeBlur(URenderDevice* Device, UTexture* Mask, UTexture* Add);
