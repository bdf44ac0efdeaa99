// The projector actor: the volume and matrices it throws its material
// along, the shared record it hands to the receivers in that volume, its
// script natives.
#pragma once

#include "mesh/XnPrimitive.h"
#include "script/XnStack.h"
#include "render/projectors/FProjectorRenderInfo.h"
#include "render/projectors/UProjectorPrimitive.h"
#include "world/XnActor.h"

class UMaterial;
class UTexture;
class UParticleMaterial;
class FRenderInterface;

class AProjector : public AActor
{
    DECLARE_ENGINE_CLASS(AProjector, AActor, 0, Engine)

public:
    // ProjectorFlags bits.
    enum : DWORD
    {
        bOntoBsp = 0x1,
        bOntoTerrain = 0x2,
        bOntoActors = 0x4,
        bOntoParticles = 0x8,
        bDetachedRecord = 0x20,
        bTrimBspToVolume = 0x40,
        bTrimMeshesToVolume = 0x80,
        bRelativeToMovers = 0x100,
        bOntoTranslucent = 0x200,
        bOnlyUpFacing = 0x400,
        bOnlyMarkedActors = 0x800,
        bOntoUnlit = 0x1000,
        bUseGradient = 0x2000,
        bReceiverAlpha = 0x4000,
        bLightAnyFacing = 0x8000,
        bShadowBufferOption = 0x10000,
    };

    BYTE MaterialBlendOp;
    BYTE FrameBlendOp;
    // Full field of view in degrees; 0 makes the volume a box.
    INT ProjectionFov;
    // Depth of the volume beyond the projector, in world units.
    INT ProjectionRange;
    DWORD ProjectorFlags;
    // Vertical scale of the projected rectangle; 0 is stored back as 1.
    FLOAT ProjectionAspect;
    // Caps the facing threshold with which BSP nodes are picked, degrees.
    FLOAT ReceiverAngleLimit;
    UMaterial* ProjectedMaterial;
    UTexture* GradientRamp;
    INT ScriptOnlyProperty; // declared by script; no native code reads it
    // When not None, only actors of this tag receive the projection.
    FName ReceiverTag;
    // 0 near, 1 to 4 sides, 5 far; every normal points into the volume.
    FPlane VolumePlanes[6];
    // 0 to 3 the near rectangle, 4 to 7 the far ends of the same edges.
    FVector VolumeCorners[8];
    FBox VolumeBox;
    // World point to gradient-ramp and to projected-texture coordinates.
    FMatrix GradientRampMatrix;
    FMatrix TextureMatrix;
    FVector LastEditLocation;
    // The shared record; null while detached. Holds one reference.
    FProjectorRenderInfo* ProjectionRecord;

    AProjector() {}
    ~AProjector() override { ConditionalDestroy(); }

    void Destroy() override;
    void PostEditChange() override;
    void PostEditMove() override;
    void PostEditLoad() override;
    UBOOL ShouldTrace(AActor* Other, DWORD TraceFlags) override;
    // The shared projector primitive.
    UPrimitive* GetPrimitive() const override;
    void TickSpecial(FLOAT DeltaSeconds) override;
    // The wireframe, then the actor's selection overlays.
    void RenderEditorSelected(FLevelSceneNode* SceneNode, FRenderInterface* RI, FDynamicActor* FDA) override;

    // Computes the volume and matrices and hands the record to every
    // receiver inside the volume.
    virtual void Attach();
    // Ends the projection now and drops this projector's reference.
    virtual void Detach(INT ClearRenderTime);
    // Drops this projector's reference; receivers keep the projection until
    // the record expires (never when its Expires is 0).
    virtual void Abandon();
    // Adds or removes this projector's record on one actor (null: nothing).
    virtual void AttachActor(AActor* Actor);
    virtual void DetachActor(AActor* Actor);
    // Recomputes the volume, box and matrices from the projected material's
    // size; nothing without a material.
    virtual void CalcMatrix();
    // The same with the texture size given in texels.
    virtual void CalcMatrix2(INT Width, INT Height);
    // Fills projector slot Index (0 to 7; others write nothing) of Material.
    virtual void UpdateParticleMaterial(UParticleMaterial* Material, INT Index);

    // Draws the volume's edges and box.
    void RenderWireframe(FRenderInterface* RI);

    DECLARE_FUNCTION(execAttachProjector)
    DECLARE_FUNCTION(execDetachProjector)
    DECLARE_FUNCTION(execAbandonProjector)
    DECLARE_FUNCTION(execAttachActor)
    DECLARE_FUNCTION(execDetachActor)
    DECLARE_FUNCTION(execCalcMatrix)

protected:
    // The volume's planes and corners, TextureMatrix and VolumeBox for a
    // near rectangle of Width x Height (aspect S on the projection).
    void BuildVolume(FLOAT Width, FLOAT Height, FLOAT S, UBOOL bSpinning);

private:
    void CalcMatrixSized(FLOAT TexWidth, FLOAT TexHeight);
};

// The projector natives found by name ("int" + class + "exec" + function);
// null for any other name.
const Native* FindEngineAProjectorNative(const char* Name);
