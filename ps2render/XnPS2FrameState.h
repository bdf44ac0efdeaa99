// The render device's frame state: every global its parts share from draw
// to draw and from frame to frame, declared together, with the one reset
// that puts them back to their start-up values. What a draw leaves here
// (the material and render state, the last upload and register set, the
// deferred renderer collecting the frame) is what the next draw starts
// from; the reset makes a draw independent of every earlier one.
#pragma once

#include "core/XnCoords.h"

class AProjector;
class UMaterial;
class UBitmapMaterial;
class FRenderTarget;
class FBaseTexture;
class FVertexStream;
class FIndexBuffer;
struct FTexItem;

enum
{
    RENDER_VERTEX_STREAMS = 4,
};

// The buffer the device draws into: its lowest bit selects it (1: the back
// buffer). The log device's loading screens, below the device, read its
// parity too: it is defined and first set there, at the console's set-up
// (platform/FOutputDevicePSX2Log.h). SetRes sets it to 1 and no draw changes
// it, so the reset leaves it.
extern INT frameCount;

// The present: the device's own count of vertical blanks (the movie player
// keeps another), the page shown and the display registers' images, the
// movie fade, the motion blur, the locked viewport's glow buffer, the depth
// scale the VU1 programs take.
namespace PSX2Render
{
extern INT frameVSync;
}
extern INT frameShow;
extern QWORD dispfb1, dispfb2;
extern INT MovieFade;
extern FLOAT G_MotionBlurRatio, G_MotionBlurRatioDecreaseRate, G_MotionBlurStartTime;
extern void* LockedGlowBuffer;
extern FLOAT SCALEZ;

// The viewport and the render target an effect saved.
extern INT SavedViewX, SavedViewY, SavedViewW, SavedViewH;
// The part of the viewport drawing is bounded to (SetClipRect), in frame
// pixels, both ends included; the whole viewport after SetViewport.
extern INT SavedClipX0, SavedClipY0, SavedClipX1, SavedClipY1;
extern FRenderTarget* SavedRenderTarget;

// The render state the drawing parts read.
extern FMatrix SavedLocalToWorld, SavedWorldToCamera, SavedCameraToScreen;
extern FBaseTexture* SavedLightmap;
extern FLOAT SavedLightModulate;
extern INT SavedCullMode;
extern FVertexStream* SavedVertexStreams[RENDER_VERTEX_STREAMS];
extern FIndexBuffer* SavedIndexBuffer;
extern INT SavedBaseIndex;

// The material state SetMaterial leaves for SetTextureRegs.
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
// The projector of the current light-projector pass (set by the scene
// renderer): the projector passes read its side planes and its flag.
extern AProjector* SavedProjector;
// 1 while a static-mesh actor wholly inside the view's overflow frustum is
// drawn (set by the scene's actor drawing): its sections skip clipping.
extern INT GStaticMeshNoClip;
// The environment-map pass being drawn (-1 outside a draw) and the bump pass
// (-1 when none): set by the mesh and effect passes.
extern INT EnvMapPass;
extern INT BumpPass;

// The texture cache's memory of the last draw: what the last UploadTexture
// answered (a repeat of the same upload answers it again), and the
// registers last written to the immediate buffer or for a lightmap channel
// with the frame register last written there (a repeat is left out).
// Clear and RemoveAllTextureCache forget both (ClearTextureStateCaches).
struct FLastUpload
{
    QWORD CacheId = 0;
    QWORD PaletteId = 0;
    DWORD PolyFlags = 0;
    FTexItem* Item = nullptr;
};
struct FLastRegs
{
    QWORD CacheId = 0;
    INT Stage = -1;
    INT PolyFlags = 0;
    bool bValid = false;
    QWORD Frame = 0;
    bool bFrameValid = false;
};
extern FLastUpload LastUpload;
extern FLastRegs LastRegs;

// The screen effects: the heat-vision grain's and the night-vision grain's
// window indices (0..3, advanced before each use), the view the outermost
// full-screen push saved (the view rectangle, then 16 view words) and the
// push count; the glow chain's writer (its pointer, the open segment's
// three header qwords) and the last chain's size in qwords.
extern INT NoiseFrame, NightNoiseFrame;
extern DWORD PushData[20];
extern INT g_pushCount;
extern BYTE* GlowPtr;
extern BYTE *dmaHeaderPtr, *gifHeaderPtr, *gifHeaderPtr2;
extern INT GlowDmaSize;

// The deferred renderer collecting the current frame (of the two in
// DeferredRenderers); set: the next Lock starts it afresh; 1 once a frame's
// chain has been kicked.
extern INT WhichDeferredRenderer;
extern INT NeedToInitializeDeferredRenderer;
extern INT sentDMA;

// Puts every global above but frameCount, and the VU1 environment blocks
// (XnVU1Env.h), back to their start-up values. The render interface's Init
// calls it first; tests that draw start from it (a fresh interface's Init). The immediate buffer (ResetDmaBuffer, also in
// Init), the texture cache's slots (laid out by SetRes) and the frames the
// world asks to skip (g_need_skip_ps2buffer) have resets of their own.
void ResetDeviceFrameState();
