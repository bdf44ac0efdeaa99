/*
 * Holds the storage of the state that the device's draws share, and one function that writes
 * start-up values back into it. The values stand twice, in the initialisers and as assignments in
 * ResetDeviceFrameState, so a new start value has to be changed in both places; the depth scale is
 * taken from StartScaleZ in both. The reset drops pointers without freeing what they point at. It
 * zeroes the VU1 environment blocks last, so whatever fills those has to run after it.
 */
#include "ps2render/XnPS2FrameState.h"

#include <cstring>

#include "ps2render/XnVU1Env.h"

namespace
{
// The depth scale without a stencil.
constexpr FLOAT StartScaleZ = 33553920.0f;
} // namespace

namespace PSX2Render
{
INT frameVSync = 0;
}
INT frameShow = 0;
QWORD dispfb1 = 0, dispfb2 = 0;
INT MovieFade = 0;
FLOAT G_MotionBlurRatio = 0.0f, G_MotionBlurRatioDecreaseRate = 0.0f, G_MotionBlurStartTime = 0.0f;
void* LockedGlowBuffer = nullptr;
FLOAT SCALEZ = StartScaleZ;

INT SavedViewX = 0, SavedViewY = 0, SavedViewW = 0, SavedViewH = 0;
// Both ends count as inside, so 0 to -1 is an empty range: -1 - 0 + 1 = 0 pixels. Ends of 0 would
// already admit pixel (0, 0).
INT SavedClipX0 = 0, SavedClipY0 = 0, SavedClipX1 = -1, SavedClipY1 = -1;
FRenderTarget* SavedRenderTarget = nullptr;

FMatrix SavedLocalToWorld = FMatrix::Identity, SavedWorldToCamera = FMatrix::Identity,
        SavedCameraToScreen = FMatrix::Identity;
FBaseTexture* SavedLightmap = nullptr;
FLOAT SavedLightModulate = 1.0f;
INT SavedCullMode = 0;
FVertexStream* SavedVertexStreams[RENDER_VERTEX_STREAMS] = {};
FIndexBuffer* SavedIndexBuffer = nullptr;
INT SavedBaseIndex = 0;

UMaterial* SavedMaterial = nullptr;
DWORD SavedPolyFlags = 0;
INT SavedZTest = 1;
FMatrix SavedTextureMatrix = FMatrix::Identity;
FLOAT SavedUPan = 0.0f, SavedVPan = 0.0f;
FLOAT SavedUScale = 1.0f, SavedVScale = 1.0f;
INT SavedUClamp = 0, SavedVClamp = 0;
INT SavedMipBias = 0, SavedMipScale = 0;
UBitmapMaterial* SavedEnvMap = nullptr;
INT SavedEnvMapMask = 0;
UBitmapMaterial* SavedSelfIllumination = nullptr;
FTexItem* SavedTextureInfo[4] = {};
AProjector* SavedProjector = nullptr;
INT GStaticMeshNoClip = 0;
INT EnvMapPass = -1;
INT BumpPass = -1;

FLastUpload LastUpload;
FLastRegs LastRegs;

INT NoiseFrame = 0, NightNoiseFrame = 0;
DWORD PushData[20] = {};
INT g_pushCount = 0;
BYTE* GlowPtr = nullptr;
BYTE *dmaHeaderPtr = nullptr, *gifHeaderPtr = nullptr, *gifHeaderPtr2 = nullptr;
INT GlowDmaSize = 0;

INT WhichDeferredRenderer = 0;
// Set from the start, so that the first Lock opens a chain before anything is added to it.
INT NeedToInitializeDeferredRenderer = 1;
INT sentDMA = 0;

void ResetDeviceFrameState()
{
    PSX2Render::frameVSync = 0;
    frameShow = 0;
    dispfb1 = dispfb2 = 0;
    MovieFade = 0;
    G_MotionBlurRatio = G_MotionBlurRatioDecreaseRate = G_MotionBlurStartTime = 0.0f;
    LockedGlowBuffer = nullptr;
    SCALEZ = StartScaleZ;

    SavedViewX = SavedViewY = SavedViewW = SavedViewH = 0;
    SavedClipX0 = SavedClipY0 = 0;
    SavedClipX1 = SavedClipY1 = -1;
    SavedRenderTarget = nullptr;

    SavedLocalToWorld = SavedWorldToCamera = SavedCameraToScreen = FMatrix::Identity;
    SavedLightmap = nullptr;
    SavedLightModulate = 1.0f;
    SavedCullMode = 0;
    // The loop variable is a reference to the array's element; with a plain pointer only the copy
    // would be cleared.
    for (FVertexStream*& Stream : SavedVertexStreams)
        Stream = nullptr;
    SavedIndexBuffer = nullptr;
    SavedBaseIndex = 0;

    SavedMaterial = nullptr;
    SavedPolyFlags = 0;
    SavedZTest = 1;
    SavedTextureMatrix = FMatrix::Identity;
    SavedUPan = SavedVPan = 0.0f;
    SavedUScale = SavedVScale = 1.0f;
    SavedUClamp = SavedVClamp = 0;
    SavedMipBias = SavedMipScale = 0;
    SavedEnvMap = nullptr;
    SavedEnvMapMask = 0;
    SavedSelfIllumination = nullptr;
    for (FTexItem*& Item : SavedTextureInfo)
        Item = nullptr;
    SavedProjector = nullptr;
    EnvMapPass = -1;
    BumpPass = -1;

    // Assigned from fresh objects rather than zero-filled: Stage starts at -1, not 0, and both
    // valid flags have to be false so that nothing counts as remembered.
    LastUpload = FLastUpload();
    LastRegs = FLastRegs();

    NoiseFrame = NightNoiseFrame = 0;
    for (DWORD& Word : PushData)
        Word = 0;
    g_pushCount = 0;
    GlowPtr = dmaHeaderPtr = gifHeaderPtr = gifHeaderPtr2 = nullptr;
    GlowDmaSize = 0;

    // Only the selection goes back to renderer 0. The renderers' blocks and chains are not touched
    // here; the flag below leaves that to the next Lock.
    WhichDeferredRenderer = 0;
    NeedToInitializeDeferredRenderer = 1;
    sentDMA = 0;
    // The VU1 environment blocks start empty: Init writes their templates,
    // and the static-mesh block's copy for the BSP block must not take what
    // earlier draws left in it.
    std::memset(VU1StaticMeshEnv, 0, sizeof(VU1StaticMeshEnv));
    std::memset(VU1BSPEnv, 0, sizeof(VU1BSPEnv));
    std::memset(VU1TerrainEnv, 0, sizeof(VU1TerrainEnv));
    std::memset(VU1ParticlesEnv, 0, sizeof(VU1ParticlesEnv));
}
