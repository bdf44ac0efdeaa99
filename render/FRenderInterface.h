// FRenderInterface: the drawing interface the render device hands to whoever
// draws. Everything that reaches the screen passes through its virtual
// operations, declared here in their table order. The base implements every
// operation as an empty default (operations that answer a value answer 0), so
// a device or a decorator overrides only what it does.
#pragma once

#include "core/XnColor.h"

struct FMatrix;
class FString;
class FVertexStream;
class FIndexBuffer;
class FDynamicLight;
class FRenderTarget;
class FBaseTexture;
class UMaterial;
class UEModifier;
class UEFur;
class USkeletalMesh;
class USkeletalMeshInstance;
class AKvLightBeam;
class AProjector;
class AEOceanInfo;

// The engine's enumerations passed through the interface; the values the
// engine names are listed, any other value passes unchanged.
enum ETransformType : INT
{
    TT_LocalToWorld = 0,
    TT_WorldToCamera = 1,
    TT_CameraToScreen = 2,
};
enum ECullMode : INT
{
    CM_Normal = 0,
    CM_Mirrored = 1,
    CM_BothFaces = 2,
};
enum EPrimitiveType : INT
{
    PT_TriangleList = 0,
    PT_TriangleFan = 2,
    PT_LineList = 4,
    PT_SpriteList = 5,
};
enum EVertexShader : INT
{
};
enum ECompareFunction : INT
{
};
enum EStencilOp : INT
{
};
enum EPrecacheMode : INT
{
};

class FRenderInterface
{
public:
    // The effect state, written by the engine's draw every frame before the
    // scene is drawn and copied into the vision proxies that wrap an
    // interface.
    BYTE bEffectFlag0 : 1;
    BYTE bEffectsActive : 1; // a full-screen effect is active this frame
    BYTE bNightVision : 1;
    BYTE bHeatVision : 1;
    BYTE bPassThrough : 1; // the next material (and lighting) passes the heat proxy unchanged
    BYTE bScopeOverlay : 1;
    BYTE bEffectFlag6 : 1;
    BYTE bEffectFlag7 : 1;
    BYTE HeatIntensity;
    BYTE MotionBlurIntensity;

    // The whole effect state starts clear (bits 0 and 6 are the ones the
    // device relies on; nothing is left indeterminate).
    FRenderInterface() { ClearEffectState(); }
    virtual ~FRenderInterface() = default;

    // The flag byte as one value: bit 0 is bEffectFlag0, bit 1 bEffectsActive
    // and so on.
    BYTE GetEffectFlags() const;
    void SetEffectFlags(BYTE Flags);
    // Takes the flag byte and both intensities of another interface.
    void CopyEffectState(const FRenderInterface& Other);
    void ClearEffectState();

    virtual void PushState() {}
    virtual void PopState() {}
    virtual INT SetRenderTarget(FRenderTarget* /*RenderTarget*/) { return 0; }
    virtual void SetViewport(INT /*X*/, INT /*Y*/, INT /*Width*/, INT /*Height*/) {}
    virtual void Clear(INT /*UseColor*/, FColor /*Color*/, INT /*UseDepth*/, FLOAT /*Depth*/, INT /*UseStencil*/,
                       DWORD /*Stencil*/)
    {
    }
    virtual void PushHit(const BYTE* /*Data*/, INT /*Count*/) {}
    virtual void PopHit(INT /*Count*/, INT /*Force*/) {}
    virtual void SetCullMode(ECullMode /*CullMode*/) {}
    virtual void SetAmbientLight(FColor /*Color*/) {}
    virtual void EnableLighting(INT /*UseDynamic*/, INT /*UseStatic*/, INT /*Modulate2X*/, FBaseTexture* /*Lightmap*/,
                                INT /*LightingOnly*/, FSphere /*LitSphere*/)
    {
    }
    virtual void SetLight(INT /*LightIndex*/, FDynamicLight* /*Light*/) {}
    virtual void SetDistanceFog(INT /*Enable*/, FLOAT /*FogStart*/, FLOAT /*FogEnd*/, FColor /*Color*/) {}
    virtual void SetGlobalColor(FColor /*Color*/) {}
    virtual void SetTransform(ETransformType /*Type*/, FMatrix& /*Matrix*/) {}
    virtual INT SetMaterial(UMaterial* /*Material*/, FString* /*ErrorString*/, UMaterial** /*ErrorMaterial*/)
    {
        return 0;
    }
    virtual INT SetConstantColorMaterial(UMaterial* /*Material*/, FColor /*Color*/, FString* /*ErrorString*/,
                                         UMaterial** /*ErrorMaterial*/)
    {
        return 0;
    }
    virtual void SetStencilOp(ECompareFunction /*Test*/, DWORD /*Ref*/, DWORD /*Mask*/, EStencilOp /*FailOp*/,
                              EStencilOp /*ZFailOp*/, EStencilOp /*PassOp*/, DWORD /*WriteMask*/)
    {
    }
    virtual void SetPrecacheMode(EPrecacheMode /*Mode*/) {}
    virtual void SetZBias(INT /*ZBias*/) {}
    virtual void IncrementZBias() {}
    virtual INT SetVertexStreams(EVertexShader /*Shader*/, FVertexStream** /*Streams*/, INT /*NumStreams*/)
    {
        return 0;
    }
    virtual INT SetDynamicStream(EVertexShader /*Shader*/, FVertexStream* /*Stream*/) { return 0; }
    virtual INT SetIndexBuffer(FIndexBuffer* /*IndexBuffer*/, INT /*BaseIndex*/) { return 0; }
    virtual INT SetDynamicIndexBuffer(FIndexBuffer* /*IndexBuffer*/, INT /*BaseIndex*/) { return 0; }
    virtual void DrawPrimitive(EPrimitiveType /*Type*/, INT /*FirstIndex*/, INT /*NumPrimitives*/, INT /*MinIndex*/,
                               INT /*MaxIndex*/)
    {
    }
    virtual void DrawPrimitiveOrtho(EPrimitiveType /*Type*/, INT /*FirstIndex*/, INT /*NumPrimitives*/,
                                    INT /*MinIndex*/, INT /*MaxIndex*/, INT /*Param1*/, INT /*Param2*/)
    {
    }
    virtual void SetLightBeamActor(AKvLightBeam* /*Actor*/) {}
    virtual void SetSkinningInfo(USkeletalMesh* /*Mesh*/, USkeletalMeshInstance* /*Instance*/) {}
    virtual void SetPolygonOffset(FLOAT /*Factor*/, FLOAT /*Units*/) {}
    virtual void SetOutputMask(INT /*Red*/, INT /*Green*/, INT /*Blue*/, INT /*Alpha*/) {}
    virtual void SetAlphaModulateMode(INT /*Enable*/, BYTE /*Alpha*/) {}
    virtual void SetDetailTexture(UMaterial* /*Material*/) {}
    virtual void SetCurrentMeshModifier(UEModifier* /*Modifier*/) {}
    virtual void SetRenderTargetGlowTexture(INT /*Width*/, INT /*Height*/) {}
    virtual void GlowPostProcessing(INT /*Width*/, INT /*Height*/) {}
    virtual INT StartBumpProcessing(FLOAT /*Scale*/) { return 0; }
    virtual void SetBumpProcessingPass(INT /*Pass*/) {}
    virtual void EndBumpProcessing() {}
    virtual INT StartFurProcessing(UEFur* /*Fur*/) { return 0; }
    virtual void SetFurPass(INT /*Pass*/) {}
    virtual void EndFurProcessing() {}
    virtual void SetRenderTargetShadowTexture(AProjector* /*Projector*/) {}
    virtual void ShadowPostProcessing() {}
    virtual void PushFullScreenDrawMode() {}
    virtual void PopFullScreenDrawMode() {}
    virtual void UpdateOceanTexture(AEOceanInfo* /*Ocean*/) {}
    virtual void SetOceanMaterial(AEOceanInfo* /*Ocean*/) {}
    // Bounds drawing (clears included) to a rectangle of the viewport in
    // screen coordinates (-1 to +1 across it, +Y up): a device without a
    // stencil clips a mirror's view to the mirror's bounds with it. The whole
    // rectangle (-1, -1, 1, 1) lifts the bound, and so does SetViewport.
    virtual void SetClipRect(FLOAT /*MinX*/, FLOAT /*MinY*/, FLOAT /*MaxX*/, FLOAT /*MaxY*/) {}
};
