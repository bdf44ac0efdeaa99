// Materials on the device: SetMaterial reduces a material tree to the state
// the draws turn into GS registers (one texture slot and an optional
// lightmap slot, blend and test flags, the texture matrix, pan, scale and
// clamping, an environment map), read by SetTextureRegs at each draw.
#pragma once

#include "core/XnCoords.h"
#include "ps2render/XnPS2FrameState.h"

class UMaterial;
class UBitmapMaterial;
struct FTexItem;

// PolyFlags bits the material state sets.
enum EPS2PolyFlags : DWORD
{
    PS2PF_Masked = 0x2,
    PS2PF_Translucent = 0x4, // additive at half
    PS2PF_Modulated = 0x40,
    PS2PF_Subtractive = 0x400, // subtractive at half
    PS2PF_AlphaBlend = 0x1000,
    PS2PF_ColourMasked = 0x40000000, // depth only: the frame's colour kept
    PS2PF_KeepZWrite = 0x80000000, // depth writes stay on although blended
};

// The time textures animate and pan at; null: the running level's time.
extern FLOAT (*GPSX2MaterialTime)();

// The PolyFlags and depth settings a final blend adds: blending 1 modulates,
// 2 alpha-blends (keeping depth writes when both depth flags are set), 4 and
// 6 add at half, 5 subtract at half, 7 writes no colour (depth only); the
// depth test follows its flag and a clear depth-write flag drops the kept
// depth writes.
class UFinalBlend;
void ApplyFinalBlend(const UFinalBlend* Blend);
