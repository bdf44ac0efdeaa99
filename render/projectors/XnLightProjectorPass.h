// The light projector's pass: its view rendered into the device's shadow
// texture (the light-view material and its scene node), and the render
// interface through which the level pass draws what the light reaches once
// more, every material replaced by the light's chain.
#pragma once

#include "materials/XnTexture.h"
#include "render/FRenderInterface.h"
#include "render/scene/FSceneNode.h"

class AKvLightProjector;

// Stands for a light projector's shadow texture; Get renders the light's
// view while the material is dirty.
class UKvLightBitmapMaterial : public UBitmapMaterial
{
    DECLARE_CLASS(UKvLightBitmapMaterial, UBitmapMaterial, 0, Engine)

public:
    BYTE Dirty : 1;
    BYTE : 7;
    AKvLightProjector* LightProjector;
    // Owned; nothing here sets it.
    FBaseTexture* RenderInterface;

    UKvLightBitmapMaterial() {}
    ~UKvLightBitmapMaterial() override { ConditionalDestroy(); }

    void Destroy() override;
    FBaseTexture* GetRenderInterface() override { return RenderInterface; }
    // While dirty: renders the light's view for Viewport into the device's
    // shadow texture and writes the light's LightTextureMatrix, the view
    // actor and viewport put back as they were. Always the material itself.
    UBitmapMaterial* Get(FTime Time, UViewport* Viewport) override;
    virtual void SetDirty() { Dirty = 1; }
};

// The view from behind a light projector: square, its near plane at the
// light, reaching the light's range beyond it.
class FLightProjectorSceneNode : public FCameraSceneNode
{
public:
    AKvLightProjector* LightProjector;

    FLightProjectorSceneNode(UViewport* InViewport, AKvLightProjector* InLightProjector, AActor* InViewActor,
                             FVector InViewOrigin, FRotator InViewRotation, FLOAT InFOV);

    // Draws the light's lit actors as shadow casters (no static-mesh
    // actors), pruning null and destroyed entries; their last-rendered tick
    // is left as it was.
    void Render(FRenderInterface* RI) override;
    FCameraSceneNode* GetCameraSceneNode() override { return this; }
    using FCameraSceneNode::UpdateMatrices;
    // The light's square projection over the camera's world-to-camera.
    void UpdateMatrices();
};

// Wraps the frame's interface for one light projector's pass: lighting,
// fog, cull and detail calls are dropped, every material becomes the
// additive light chain, vertex shader 5 becomes 6; the rest is forwarded.
class FLightProjectorPassRenderInterface : public FRenderInterface
{
public:
    FRenderInterface* Wrapped;
    AKvLightProjector* LightProjector;
    UKvLightBitmapMaterial* LightView;

    // Takes the light-projector flag and copies the wrapped interface's
    // flags 1, 5 and 6 and both intensities; the builder then pushes the
    // wrapped interface's state, which the destructor pops.
    FLightProjectorPassRenderInterface(FRenderInterface* InWrapped, AKvLightProjector* InLightProjector,
                                       UKvLightBitmapMaterial* InLightView);
    // Clears the wrapped interface's eight lights and pops its state.
    ~FLightProjectorPassRenderInterface() override;

    void PushState() override { Wrapped->PushState(); }
    void PopState() override { Wrapped->PopState(); }
    INT SetRenderTarget(FRenderTarget* Target) override { return Wrapped->SetRenderTarget(Target); }
    void SetViewport(INT X, INT Y, INT Width, INT Height) override { Wrapped->SetViewport(X, Y, Width, Height); }
    void Clear(INT UseColor, FColor Color, INT UseDepth, FLOAT Depth, INT UseStencil, DWORD Stencil) override
    {
        Wrapped->Clear(UseColor, Color, UseDepth, Depth, UseStencil, Stencil);
    }
    void PushHit(const BYTE* Data, INT Count) override { Wrapped->PushHit(Data, Count); }
    void PopHit(INT Count, INT Force) override { Wrapped->PopHit(Count, Force); }
    void SetCullMode(ECullMode) override {}
    void SetAmbientLight(FColor) override {}
    void EnableLighting(INT, INT, INT, FBaseTexture*, INT, FSphere) override {}
    void SetLight(INT, FDynamicLight*) override {}
    void SetDistanceFog(INT, FLOAT, FLOAT, FColor) override {}
    void SetGlobalColor(FColor) override {}
    void SetTransform(ETransformType Type, FMatrix& Matrix) override { Wrapped->SetTransform(Type, Matrix); }
    // The receiver's diffuse (or default material) times the light's
    // texture times the shadow texture, added to the frame.
    INT SetMaterial(UMaterial* Material, FString* ErrorString, UMaterial** ErrorMaterial) override;
    INT SetConstantColorMaterial(UMaterial* Material, FColor Color, FString* ErrorString,
                                 UMaterial** ErrorMaterial) override
    {
        return Wrapped->SetConstantColorMaterial(Material, Color, ErrorString, ErrorMaterial);
    }
    void SetStencilOp(ECompareFunction Test, DWORD Ref, DWORD Mask, EStencilOp FailOp, EStencilOp ZFailOp,
                      EStencilOp PassOp, DWORD WriteMask) override
    {
        Wrapped->SetStencilOp(Test, Ref, Mask, FailOp, ZFailOp, PassOp, WriteMask);
    }
    void SetPrecacheMode(EPrecacheMode Mode) override { Wrapped->SetPrecacheMode(Mode); }
    void SetZBias(INT ZBias) override { Wrapped->SetZBias(ZBias); }
    void IncrementZBias() override { Wrapped->IncrementZBias(); }
    INT SetVertexStreams(EVertexShader Shader, FVertexStream** Streams, INT NumStreams) override
    {
        return Wrapped->SetVertexStreams(Shader == EVertexShader(5) ? EVertexShader(6) : Shader, Streams, NumStreams);
    }
    INT SetDynamicStream(EVertexShader Shader, FVertexStream* Stream) override
    {
        return Wrapped->SetDynamicStream(Shader, Stream);
    }
    INT SetIndexBuffer(FIndexBuffer* IndexBuffer, INT BaseIndex) override
    {
        return Wrapped->SetIndexBuffer(IndexBuffer, BaseIndex);
    }
    INT SetDynamicIndexBuffer(FIndexBuffer* IndexBuffer, INT BaseIndex) override
    {
        return Wrapped->SetDynamicIndexBuffer(IndexBuffer, BaseIndex);
    }
    void DrawPrimitive(EPrimitiveType Type, INT FirstIndex, INT NumPrimitives, INT MinIndex, INT MaxIndex) override
    {
        Wrapped->DrawPrimitive(Type, FirstIndex, NumPrimitives, MinIndex, MaxIndex);
    }
    void SetSkinningInfo(USkeletalMesh* Mesh, USkeletalMeshInstance* Instance) override
    {
        Wrapped->SetSkinningInfo(Mesh, Instance);
    }
    void SetAlphaModulateMode(INT Enable, BYTE Alpha) override { Wrapped->SetAlphaModulateMode(Enable, Alpha); }
    void SetDetailTexture(UMaterial*) override {}
    void SetCurrentMeshModifier(UEModifier* Modifier) override { Wrapped->SetCurrentMeshModifier(Modifier); }
    void UpdateOceanTexture(AEOceanInfo* Ocean) override { Wrapped->UpdateOceanTexture(Ocean); }
    void SetOceanMaterial(AEOceanInfo* Ocean) override { Wrapped->SetOceanMaterial(Ocean); }
    void SetClipRect(FLOAT MinX, FLOAT MinY, FLOAT MaxX, FLOAT MaxY) override
    {
        Wrapped->SetClipRect(MinX, MinY, MaxX, MaxY);
    }

private:
    // The chain this interface placed its light in (null: not yet).
    UMaterial* PlacedChain = nullptr;
    // Makes the shared chain when missing and places this light's texture,
    // shadow texture and matrices in it.
    void PlaceLight();
};
