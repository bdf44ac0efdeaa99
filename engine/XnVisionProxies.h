// The heat-vision and night-vision render proxies: decorators of a viewport's
// render interface that change how the scene is lit and coloured without
// touching the scene renderer. Each forwards every operation to the interface
// it wraps, except the few it changes or drops; both answer SetRenderTarget
// with 0, so nothing renders into another target through a proxy.
#pragma once

#include "render/FRenderInterface.h"

class UViewport;
class ALevelInfo;
class ULevel;
class FDynamicLight;

// The forwarding both proxies share: every operation that either passes on
// unchanged goes to the wrapped interface with the same arguments; the
// drawing into other targets, the orthographic draw, the output mask and the
// glow, bump, fur, shadow and full-screen passes keep the empty defaults.
class FRenderInterfaceProxy : public FRenderInterface
{
public:
    // The wrapped (real) render interface and the owning viewport.
    FRenderInterface* RenderInterface;
    UViewport* Viewport;

    FRenderInterfaceProxy() : RenderInterface(nullptr), Viewport(nullptr) {}

    void PushState() override;
    void PopState() override;
    void SetViewport(INT X, INT Y, INT Width, INT Height) override;
    void Clear(INT UseColor, FColor Color, INT UseDepth, FLOAT Depth, INT UseStencil, DWORD Stencil) override;
    void PushHit(const BYTE* Data, INT Count) override;
    void PopHit(INT Count, INT Force) override;
    void SetCullMode(ECullMode CullMode) override;
    void SetAmbientLight(FColor Color) override;
    void EnableLighting(INT UseDynamic, INT UseStatic, INT Modulate2X, FBaseTexture* Lightmap, INT LightingOnly,
                        FSphere LitSphere) override;
    void SetLight(INT LightIndex, FDynamicLight* Light) override;
    void SetDistanceFog(INT Enable, FLOAT FogStart, FLOAT FogEnd, FColor Color) override;
    void SetGlobalColor(FColor Color) override;
    void SetTransform(ETransformType Type, FMatrix& Matrix) override;
    INT SetMaterial(UMaterial* Material, FString* ErrorString, UMaterial** ErrorMaterial) override;
    INT SetConstantColorMaterial(UMaterial* Material, FColor Color, FString* ErrorString,
                                 UMaterial** ErrorMaterial) override;
    void SetStencilOp(ECompareFunction Test, DWORD Ref, DWORD Mask, EStencilOp FailOp, EStencilOp ZFailOp,
                      EStencilOp PassOp, DWORD WriteMask) override;
    void SetPrecacheMode(EPrecacheMode Mode) override;
    void SetZBias(INT ZBias) override;
    void IncrementZBias() override;
    INT SetVertexStreams(EVertexShader Shader, FVertexStream** Streams, INT NumStreams) override;
    INT SetDynamicStream(EVertexShader Shader, FVertexStream* Stream) override;
    INT SetIndexBuffer(FIndexBuffer* IndexBuffer, INT BaseIndex) override;
    INT SetDynamicIndexBuffer(FIndexBuffer* IndexBuffer, INT BaseIndex) override;
    void DrawPrimitive(EPrimitiveType Type, INT FirstIndex, INT NumPrimitives, INT MinIndex, INT MaxIndex) override;
    void SetLightBeamActor(AKvLightBeam* Actor) override;
    void SetSkinningInfo(USkeletalMesh* Mesh, USkeletalMeshInstance* Instance) override;
    void SetPolygonOffset(FLOAT Factor, FLOAT Units) override;
    void SetAlphaModulateMode(INT Enable, BYTE Alpha) override;
    void SetDetailTexture(UMaterial* Material) override;
    void SetCurrentMeshModifier(UEModifier* Modifier) override;
    void UpdateOceanTexture(AEOceanInfo* Ocean) override;
    void SetOceanMaterial(AEOceanInfo* Ocean) override;
    void SetClipRect(FLOAT MinX, FLOAT MinY, FLOAT MaxX, FLOAT MaxY) override;
};

// Night vision: brightens the ambient colour and the lights, and never lets
// the scene draw lighting only.
class FNightVisionRIProxy final : public FRenderInterfaceProxy
{
public:
    void SetAmbientLight(FColor Color) override;
    void EnableLighting(INT UseDynamic, INT UseStatic, INT Modulate2X, FBaseTexture* Lightmap, INT LightingOnly,
                        FSphere LitSphere) override;
    void SetLight(INT LightIndex, FDynamicLight* Light) override;
};

// What opening the heat proxy takes of its viewport, resolved by the caller
// (the game engine's draw).
struct FHeatVisionView
{
    FRenderInterface* RI; // the viewport's render interface
    DWORD* ShowFlags;     // the viewing player controller's show flags
    FLOAT FOV;            // its field of view, in degrees
};

// Heat vision: the scene is lit by one light along the view direction, with
// a fixed ambient colour and blue distance fog, and each material is drawn
// through the device's heat table.
class FHeatVisionRIProxy final : public FRenderInterfaceProxy
{
public:
    // The controller's show flags as Open found them; Close writes them back.
    DWORD SavedShowFlags;
    // The heat-vision light, built on the first Open and kept; rebuilt when
    // its light actor was collected.
    FDynamicLight* Light;

    FHeatVisionRIProxy() : SavedShowFlags(0), Light(nullptr) {}
    ~FHeatVisionRIProxy() override;

    // Prepares the proxy for one frame: wraps the viewport's interface, pushes
    // its state, hides what heat vision does not show and sets the heat
    // light, ambient colour and fog on it.
    void Open(UViewport* InViewport, const FHeatVisionView& View, ULevel* Level, FRotator Rotation);
    // Undoes Open at the end of the frame.
    void Close(DWORD& ShowFlags);

    // Only the light, ambient colour and fog that Open sets apply.
    void SetAmbientLight(FColor /*Color*/) override {}
    void SetLight(INT /*LightIndex*/, FDynamicLight* /*Light*/) override {}
    void SetDistanceFog(INT /*Enable*/, FLOAT /*FogStart*/, FLOAT /*FogEnd*/, FColor /*Color*/) override {}
    void SetLightBeamActor(AKvLightBeam* /*Actor*/) override {}

    void EnableLighting(INT UseDynamic, INT UseStatic, INT Modulate2X, FBaseTexture* Lightmap, INT LightingOnly,
                        FSphere LitSphere) override;
    void SetGlobalColor(FColor Color) override;
    INT SetMaterial(UMaterial* Material, FString* ErrorString, UMaterial** ErrorMaterial) override;
    INT SetVertexStreams(EVertexShader Shader, FVertexStream** Streams, INT NumStreams) override;

private:
    // Builds the heat light on first use and points it along Rotation.
    void AimLight(ALevelInfo* LevelInfo, FRotator Rotation);
};
