// Materials on the device: SetMaterial reduces a material tree to the state
// the draws turn into GS registers (one texture slot and an optional
// lightmap slot, blend and test flags, the texture matrix, pan, scale and
// clamping, an environment map), read by SetTextureRegs at each draw.
#pragma once

#include "core/XnCoords.h"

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
    PS2PF_KeepZWrite = 0x80000000, // depth writes stay on although blended
};

extern UMaterial* SavedMaterial;
extern DWORD SavedPolyFlags;
extern INT SavedZTest;
extern FMatrix SavedTextureMatrix;
extern FLOAT SavedUPan, SavedVPan;
extern FLOAT SavedUScale, SavedVScale;
extern INT SavedUClamp, SavedVClamp;
extern INT SavedMipBias, SavedMipScale;
extern UBitmapMaterial* SavedEnvMap;
extern INT SavedEnvMapMask;
extern UBitmapMaterial* SavedSelfIllumination;
// [0] the texture's slot, [1] the lightmap's.
extern FTexItem* SavedTextureInfo[4];
// The environment-map pass being drawn (-1 outside a draw) and the bump pass
// (-1 when none): set by the mesh and effect passes.
extern INT EnvMapPass;
extern INT BumpPass;
// The time textures animate and pan at; null: the running level's time.
extern FLOAT (*GPSX2MaterialTime)();

// The PolyFlags and depth settings a final blend adds: blending 1 modulates,
// 2 alpha-blends (keeping depth writes when both depth flags are set), 4 and
// 6 add at half, 5 subtract at half; the depth test follows its flag and a
// clear depth-write flag drops the kept depth writes.
class UFinalBlend;
void ApplyFinalBlend(const UFinalBlend* Blend);
