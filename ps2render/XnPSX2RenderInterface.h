// The console's render interface: the one object behind the render device
// that builds every frame for the GS. This file holds the frame: the GS and
// display set-up of the first Lock, locking a viewport, clearing, the
// viewport rectangle, presenting at the vertical blank with the back buffer
// copied (and motion-blurred) into the displayed front buffer, and the
// interrupt handlers.
//
// GS memory: front buffer pages 0-63 (512 x 512 PSMCT16S, the only buffer
// displayed), back buffer 64-191 (PSMCT32, drawn every frame), depth buffer
// 192-255 (PSMZ16S), textures and effect buffers above.
#pragma once

#include "core/XnArray.h"
#include "core/XnColor.h"
#include "core/XnCoords.h"
#include "core/XnString.h"
#include "ps2render/XnPS2Effects.h"
#include "ps2render/XnPS2FrameState.h"
#include "ps2render/XnPS2Material.h"
#include "ps2render/XnVU1Env.h"
#include "render/FRenderInterface.h"

class UViewport;
class FOutputDevice;
class UModel;
class AProjector;
class UStaticMesh;
class UStaticMeshInstance;
struct FVU1ParticleData;
class AEOceanInfo;
class FLevelSceneNode;

// What the device reads of the console's viewport class, which lives above
// the engine: the slot of its glow buffer (its type is GPSX2ViewportType).
// The client installs it; without it no viewport has a slot.
extern void** (*GPSX2ViewportGlowBuffer)(UViewport* Viewport);

// One PushState's record.
struct FSavedState
{
    FMatrix LocalToWorld, WorldToCamera, CameraToScreen;
    INT LightingEnabled;
    FLOAT FogScale;
};

enum
{
    RENDER_STATE_STACK = 16,
    RANDOM_TABLE_SIZE = 1023,
};

// The four environment blocks' viewport-changed flags.
enum EViewportChanged
{
    VIEWPORT_CHANGED_STATIC_MESH,
    VIEWPORT_CHANGED_BSP,
    VIEWPORT_CHANGED_TERRAIN,
    VIEWPORT_CHANGED_PARTICLES,
    VIEWPORT_CHANGED_COUNT,
};

struct FBspSurf;
class UTexture;
class FSceneNode;

class FPSX2RenderInterface : public FRenderInterface
{
public:
    // The frame.
    INT Interlace = 0;
    INT Width = 0, Height = 0;
    INT Width2 = 0, Height2 = 0;
    INT TexWidthLog = 0, TexHeightLog = 0; // the back buffer read as a texture
    _WORD FramePsm = 0, DisplayPsm = 0, DepthPsm = 0;
    _WORD FrontBase = 0, BackBase = 0, DepthBase = 0; // pages
    _WORD ClearOnLock = 0;
    _WORD GsMemoryLimit = 0; // blocks
    _WORD EffectAreaBase = 0;
    // The target an effect draws into: frame base page (0: none), format,
    // width, height, depth base page, depth format.
    _WORD RenderTargetOverride[6] = {};
    BYTE ClutIndex[256] = {};   // i with bits 3 and 4 exchanged
    DWORD AlphaRamp[256] = {}; // alpha = ClutIndex[i], colour 0
    UViewport* LockedViewport = nullptr;
    // Type, X, Y, width, height, 10, 8 (half screen) or 9 (full).
    INT ViewportRecord[7] = {};
    INT StatTextures = 0, StatSurfaces = 0;
    INT SfxCounter = 0;
    // The VU1 program resident: -1 when unknown (after a discarded frame).
    INT CurrentProgram = 0;
    // The texture-coordinate scales of the material drawn.
    FLOAT UScale = 1.0f, VScale = 1.0f;
    // Set by the effects around draws that must not test or write depth.
    INT EffectNoZTest = 0, EffectNoZWrite = 0;
    // The random table Init fills (31-bit values) and its cursor
    // (NextRandom).
    INT RandomTable[RANDOM_TABLE_SIZE] = {};
    INT RandomCursor = 0;
    // The effect textures Init loads (kept from collection).
    UTexture* NoiseTexture = nullptr;
    UTexture* WhiteTexture = nullptr;
    UTexture* HeatReferenceTexture = nullptr;
    UTexture* ActorHeatTexture = nullptr;
    UTexture* HandHeatTexture = nullptr;
    UTexture* BulletTraceTexture = nullptr;
    UTexture* PureWhiteTexture = nullptr;
    UTexture* PureBlackTexture = nullptr;
    // The viewport as floats for the transforms: size, half size, half of
    // size + 1.000001, origin.
    FLOAT ViewSize[2] = {}, ViewHalf[2] = {}, ViewHalfPlus[2] = {}, ViewOrigin[2] = {};
    // Screen units per camera unit at depth 1: 0.5 x width / tan(FOV / 2).
    FLOAT ProjectionScale = 1.0f;

    // One-time set-up at the device's creation: the vertical-blank handler,
    // the immediate buffer, the effect textures, the random table. Answers 1.
    INT Init();
    // Loads the eight effect textures of the disc's "VODazudod"; a missing one
    // is fatal.
    void LoadEffectTextures();
    // The render state.
    FSavedState SavedStates[RENDER_STATE_STACK] = {};
    INT StateDepth = 0;
    INT LightingEnabled = 0;
    FDynamicLight* Lights[4] = {};
    FColor AmbientColor = FColor(0, 0, 0, 0);
    FLOAT FogStart = 0.0f, FogEnd = 0.0f, FogScale = 0.0f;
    USkeletalMesh* SkinningMesh = nullptr;
    USkeletalMeshInstance* SkinningInstance = nullptr;
    // The skeletal instances whose bone matrices were staged this frame:
    // presenting the frame makes them live.
    TArray<USkeletalMeshInstance*> SkeletalInstances;
    INT ViewportChanged[VIEWPORT_CHANGED_COUNT] = {};
    // The actor drawn now is cold in heat vision (its heat below 127).
    BYTE bColdActor = 0;
    // The heat colour table is in use for the material drawn (the heat
    // proxy sets it and HeatIntensity).
    BYTE bHeatTableActive = 0;
    // The multi-pass brackets the mesh renderers read: fur (null: none), its
    // pass, bump mapping (BumpPass is the material state's), the mesh
    // modifier.
    UEFur* CurrentFur = nullptr;
    INT FurPass = 0;
    BYTE bBumpActive = 0;
    FLOAT BumpScale = 0.0f;
    UEModifier* CurrentMeshModifier = nullptr;
    // The glow target is the render target: static meshes draw with the glow
    // program.
    BYTE bGlowTargetActive = 0;
    // The shadow target is the render target (a projector's casters are
    // drawn): the projector, and the texture casters are drawn with.
    BYTE bShadowTargetActive = 0;
    AProjector* ShadowProjector = nullptr;
    UTexture* ShadowCasterTexture = nullptr;
    // The camera is drawing the player's first-person weapon.
    BYTE bWeaponPass = 0;
    // The heat haze (effects/XnPS2HotAir.h).
    HotAirPS2 HotAir;
    // The flash-bang's after-image (effects/XnPS2FlashBang.h): when it
    // started (seconds, moved on by pauses) and its length (0: none runs;
    // above 0 the flash buffer is reserved), the paused clock.
    FLOAT FlashStartTime = 0.0f, FlashDuration = 0.0f;
    BYTE bFlashPaused = 0;
    FLOAT FlashPauseTime = 0.0f;
    // The ring of the latest bullet holes (effects/XnPS2Bullets.h): the
    // holes stored (0..50) and the slot the next one overwrites.
    BulletHoleStruc BulletHoles[BULLET_HOLE_SLOTS];
    INT BulletHoleCount = 0, BulletHoleNext = 0;
    // The scope overlay's textures (null: none; effects/XnPS2FullScreen.h).
    UTexture* ScopeMaskTexture = nullptr;
    UTexture* ScopeAddTexture = nullptr;
    // The depth blur runs (set by SetRes).
    BYTE bDepthBlurEnabled = 0;
    // The glow chain is being pre-cached: its commands go into GlowBuffer.
    BYTE bGlowPrecaching = 0;
    // Debug values the console commands store; nothing drawn reads them.
    INT RemapRedModulatedToGreen = 0, TexDebug = 0, DebugA = 0, DebugB = 0;
    FString DebugText;

    // Sets the GS and the display up for a frame of Viewport; answers 1.
    INT SetRes(UViewport* Viewport);
    // Begins a frame of Viewport: the frame's registers in the immediate
    // buffer and, with clear-on-lock, the colour buffer cleared.
    void Lock(UViewport* Viewport);
    // Ends the frame: waits for the vertical blank, shows the previous one
    // and sends this one.
    void Present(UViewport* Viewport);
    // Copies the back buffer into the front buffer with the motion blur.
    void PresentBackBuffer();
    // The device's console commands (XnPS2DeviceServices.cpp): the debug
    // switches, the mip settings and the debug values; 1 when the command
    // was one of them. Nothing is written to Ar.
    INT Exec(const char* Cmd, FOutputDevice& Ar);
    // Reads the front buffer back as width x height colours (16-bit pixels,
    // each channel's five bits times 8, alpha 255).
    void ReadPixels(UViewport* Viewport, FColor* Pixels);

    void PushState() override;
    void PopState() override;
    void SetCullMode(ECullMode CullMode) override;
    void SetAmbientLight(FColor Color) override;
    void EnableLighting(INT UseDynamic, INT UseStatic, INT Modulate2X, FBaseTexture* Lightmap, INT LightingOnly,
                        FSphere LitSphere) override;
    void SetLight(INT LightIndex, FDynamicLight* Light) override;
    void SetDistanceFog(INT Enable, FLOAT Start, FLOAT End, FColor Color) override;
    void SetTransform(ETransformType Type, FMatrix& Matrix) override;
    INT SetVertexStreams(EVertexShader Shader, FVertexStream** Streams, INT NumStreams) override;
    INT SetDynamicStream(EVertexShader Shader, FVertexStream* Stream) override;
    INT SetIndexBuffer(FIndexBuffer* IndexBuffer, INT BaseIndex) override;
    INT SetDynamicIndexBuffer(FIndexBuffer* IndexBuffer, INT BaseIndex) override;
    void SetSkinningInfo(USkeletalMesh* Mesh, USkeletalMeshInstance* Instance) override;
    // The multi-pass brackets: a start inside an open bracket, or a pass or
    // an end outside one, is fatal (SetBumpProcessingPass is not checked).
    INT StartFurProcessing(UEFur* Fur) override;
    void SetFurPass(INT Pass) override;
    void EndFurProcessing() override;
    INT StartBumpProcessing(FLOAT Scale) override;
    void SetBumpProcessingPass(INT Pass) override;
    void EndBumpProcessing() override;
    void SetCurrentMeshModifier(UEModifier* Modifier) override;

    // Reduces Material to the material state and makes its texture (and the
    // lightmap set) resident. Answers 1 when a texture was set.
    INT SetMaterial(UMaterial* Material, FString* ErrorString, UMaterial** ErrorMaterial) override;

    // Draws one section of Mesh (ps2render/geometry/XnPS2StaticMeshRender.h).
    void RenderStaticMesh(UStaticMesh* Mesh, UStaticMeshInstance* Instance, INT SectionIndex, INT ProjectorPass);
    // Fills the per-draw parts of a static-mesh environment block and makes
    // the static-mesh, heat-vision or glow program resident.
    void UpdateVU1StaticMeshEnv(FVU1StaticMeshEnv& Env, INT Lighting, INT& ViewportChanged, FLOAT GuardBand);
    // Sets the environment map's texture and the block up for its pass.
    void SetEnvMap(FVU1StaticMeshEnv& Env);
    // Draws the listed BSP nodes with the material set
    // (ps2render/geometry/XnPS2BspNode.h).
    void RenderBspNodes(UModel* Model, INT* Nodes, INT NumNodes, INT ProjectorPass);
    // Draws one skeletal section with the bone frames: as posed, or mirrored
    // in a horizontal floor at Height (the surface is not used)
    // (ps2render/geometry/XnPS2SkeletalMesh.h).
    void RenderSkeletalMesh(USkeletalMeshInstance* Instance, INT Section, TArray<FCoords>& BoneFrames, INT Pass);
    void RenderSkeletalMeshReflect(USkeletalMeshInstance* Instance, INT Section, TArray<FCoords>& BoneFrames,
                                   INT Pass, FBspSurf* Surf, FLOAT Height);
    // Draws one layer of a packed terrain sector: its chain, after the
    // environment block and the texture's registers when SetUp is set
    // (ps2render/geometry/XnPS2Terrain.h).
    void RenderTerrainSector(void* Data, INT Layer, INT Columns, INT Rows, INT OffsetX, INT OffsetY, INT SetUp,
                             INT FullTextureMatrix);
    // Draws a filled run of particle patches under the blend of the draw
    // style (ps2render/geometry/XnPS2Particles.h).
    void RenderEmitter(FVU1ParticleData* Data, INT Lines, INT Style);
    // Draws one ocean through the ocean program; the scene node is not used
    // (ps2render/effects/XnPS2Ocean.h).
    void RenderOcean(AEOceanInfo* Ocean, FLevelSceneNode* SceneNode);

    // Makes program Id resident for the draws that follow: the immediate
    // buffer is flushed, then the program's packet joins the frame's chain
    // unless it is the resident one.
    void UseVU1Program(INT Id);

    // Draws from the first stream (and the index buffer) on the main
    // processor: 0 triangle lists, 2 fans, 3 particle quads, 4 particle lines
    // (MinIndex: the particle draw style); other types draw nothing.
    void DrawPrimitive(EPrimitiveType Type, INT FirstIndex, INT NumPrimitives, INT MinIndex, INT MaxIndex) override;
    // Copies the canvas's finished DMA fragment (NumPrimitives qwords of the
    // first stream) into the frame after the texture registers.
    void DrawPrimitiveOrtho(EPrimitiveType Type, INT FirstIndex, INT NumPrimitives, INT MinIndex, INT MaxIndex,
                            INT Param1, INT Param2) override;

    INT SetRenderTarget(FRenderTarget* Target) override;
    void SetViewport(INT X, INT Y, INT Width, INT Height) override;
    // The scissor on the part of the viewport given; effects that change the
    // scissor come back to it.
    void SetClipRect(FLOAT MinX, FLOAT MinY, FLOAT MaxX, FLOAT MaxY) override;
    void Clear(INT UseColor, FColor Color, INT UseDepth, FLOAT Depth, INT UseStencil, DWORD Stencil) override;

    // The bullet holes (effects/XnPS2Bullets.h): one copied into the ring;
    // every stored one drawn as a square decal.
    void AddBulletHole(BulletHoleStruc* Hole);
    void RenderBulletHoles();
    // A bullet tracer: the helper program made ready once for a batch, then
    // each tracer drawn as two crossed ribbons.
    void StartRenderBulletTracer();
    void RenderBulletTracerLine(const FVector& Start, const FVector& End, const FColor& StartColour,
                                const FColor& EndColour);
    // The flash-bang's after-image (effects/XnPS2FlashBang.h): the last
    // presented frame captured, brightened, into the flash buffer; drawn over
    // the frame with a falling alpha, or the effect ended when its time is up.
    void CaptureScreenToFlashBuffer(bool bGreenTint);
    void RenderFlashBang();
    // The flash state and the hole ring back to none (the resolution's
    // set-up).
    void ResetEffects();
    // The projector shadow buffer (effects/XnPS2ShadowBuffer.h): the shadow
    // target made the render target for a projector's casters; blurred into
    // the shadow buffer afterwards.
    void SetRenderTargetShadowTexture(AProjector* Projector) override;
    void ShadowPostProcessing() override;
    void BlurShadowBuffer();
    // Redraws the listed BSP nodes with the shadow buffer projected by
    // SavedProjector (stops the program without one).
    void RenderBspNodesShadow(UModel* Model, INT* Nodes, INT NumNodes);
    // The next value of the random table (31 bits), advancing its cursor.
    INT NextRandom()
    {
        RandomCursor = RandomCursor + 1 < RANDOM_TABLE_SIZE ? RandomCursor + 1 : 0;
        return RandomTable[RandomCursor];
    }

    // The full-screen draw mode: an unprojected view of the whole screen;
    // pushes nest by count, the outermost saves the view and its pop
    // restores it.
    void PushFullScreenDrawMode() override;
    void PopFullScreenDrawMode() override;
    // The glow target (effects/XnPS2Glow.h): set it as the render target and
    // clear it; blur it at four sizes, add them over the frame and give the
    // effect memory back.
    void SetRenderTargetGlowTexture(INT Width, INT Height) override;
    void GlowPostProcessing(INT Width, INT Height) override;
    // The glow chain's steps, written at Packet (the immediate list's dmaPtr,
    // or GlowPtr while pre-caching).
    void CopyGlowTexture(BYTE*& Packet, INT SrcBase, INT SrcFormat, INT SrcWidth, INT SrcHeight, INT SrcWidthExp,
                         INT SrcHeightExp, INT DstBase, INT DstFormat, INT DstWidth, INT DstHeight);
    void BuildGlowTexture(BYTE*& Packet, INT SrcBase, INT SrcFormat, DWORD SrcWidth, INT SrcHeight, INT DstPage,
                          INT DstFormat, INT DstWidth, INT DstHeight);
    void ApplyGlowTexture(BYTE*& Packet, INT Level);
    // The four levels into the immediate list: a call of the viewport's
    // chain, or (during a flash-bang, or without a chain) the levels built.
    void SendGlowLevels();
    // The depth blur (effects/XnPS2DepthBlur.cpp): distant pixels take a
    // blurred quarter-size copy of the frame.
    void DoDepthBlur();
    // The night-vision pass (effects/XnPS2Vision.cpp).
    void RenderFullScreenNightVision();
    // The scope's mask multiplied in, its additive texture added.
    void DrawScopeOverlay();
    // The full-screen pass after the scene: night vision, the heat-vision
    // grain, the scope overlay. The scene node and integers are not used.
    virtual void HandleFullScreenEffects(FSceneNode* SceneNode, INT, INT);

    // The opening and closing of an effect-memory level (SfxCounter): the
    // texture cache is laid out for effects while any is open.
    void LockShadowBuffer();
    void UnlockShadowBuffer();

    // The screen-space size: the override target's while one is set.
    INT TargetWidth() const { return RenderTargetOverride[0] ? RenderTargetOverride[2] : Width; }
    INT TargetHeight() const { return RenderTargetOverride[0] ? RenderTargetOverride[3] : Height; }
    // The base page of buffer (frameCount & 1): 1 the back buffer.
    _WORD DrawnBase() const;

private:
    INT SetMaterialOnce(UMaterial* Material, FString* ErrorString, UMaterial** ErrorMaterial, bool bMayRetry);
};

extern FPSX2RenderInterface* PSX2RenderInterface;

// Set by the 2D drawer around its packets (defined beside it).
extern INT GOrthoTiles;

void PSX2Render_StartMotionBlur(FLOAT Ratio, FLOAT Duration);
void PSX2Render_SetMotionBlurRatio(FLOAT Ratio);
void PSX2Render_LockShadowBuffer();
void PSX2Render_UnlockShadowBuffer();

// The interrupt handlers: the vertical blank counts frameVSync; the end of
// channel 1's DMA does nothing.
INT VSyncHandler(INT Cause);
INT DmaHandler(INT Channel);
