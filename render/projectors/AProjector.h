// The projector actor: the volume and matrices it throws its material
// along, the shared record it hands to the receivers in that volume, its
// script natives; the one primitive every projector collides through (which
// answers from the volume's box), and the light projector's lists.
#pragma once

#include "mesh/XnPrimitive.h"
#include "script/XnStack.h"
#include "render/FProjectorRenderInfo.h"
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

private:
    void BuildVolume(FLOAT Width, FLOAT Height);
};

// The projector natives found by name ("int" + class + "exec" + function);
// null for any other name.
const Native* FindEngineAProjectorNative(const char* Name);

// One vertex of a light projection on the BSP: texture coordinates in
// units of the surface material's size.
struct FLightProjectorVertex
{
    FVector Position;
    FLOAT U, V;
};

// One BSP node a light projection lies on: its vertices are
// [FirstVertex, EndVertex) of the projector's BspVertices, both -1 when the
// projector does not clip.
struct FLightProjectorNode
{
    INT iNode;
    FVector Normal;
    INT FirstVertex;
    INT EndVertex;
};

// A projector of light: it keeps the actors it lights and the BSP
// polygons it lies on.
class AKvLightProjector : public AProjector
{
    DECLARE_ENGINE_CLASS(AKvLightProjector, AProjector, 0, Engine)

public:
    // LightFlags bits.
    enum : BYTE
    {
        // The light darkens what it covers (a shadow) instead of adding light.
        LIGHT_Shadow = 0x1,
        LIGHT_Flicker = 0x2,
    };
    BYTE LightFlags;
    // What a shadow light's casters are drawn with in its view (null: black).
    UTexture* CasterTexture;
    TArray<AActor*> LitActors;
    TArray<FLightProjectorNode> BspNodes;
    TArray<FLightProjectorVertex> BspVertices;

    AKvLightProjector() {}
    ~AKvLightProjector() override { ConditionalDestroy(); }
};

class UProjectorPrimitive : public UPrimitive
{
    DECLARE_ENGINE_CLASS(UProjectorPrimitive, UPrimitive, 0, Engine)

public:
    UProjectorPrimitive() {}

    // The owning projector's VolumeBox; other owners are hit nowhere.
    UBOOL PointCheck(FCheckResult& Result, AActor* Owner, FVector Location, FVector Extent,
                     DWORD ExtraNodeFlags) override;
    UBOOL LineCheck(FCheckResult& Result, AActor* Owner, FVector End, FVector Start, FVector Extent,
                    DWORD ExtraNodeFlags, DWORD TraceFlags) override;
    FBox GetCollisionBoundingBox(const AActor* Owner) const override;
};

// The one projector primitive; made on first use.
extern UProjectorPrimitive* GProjectorPrimitive;
