// The light projector: a square light thrown along a projector's volume
// onto the BSP nodes and actors inside it, kept in lists of its own that the
// level pass draws in its light-projector pass.
#pragma once

#include "render/projectors/AProjector.h"

class UTexture;

// One vertex of a light projection on the BSP: texture coordinates in
// units of the surface material's size.
struct FLightProjectorVertex
{
    FVector Position;
    FLOAT U, V;
};

// One BSP node a light projection lies on: its vertices are
// [FirstVertex, EndVertex) of the light's LitVertices, both -1 when the
// light does not clip.
struct FLightProjectorNodeInfo
{
    INT iNode;
    FVector Normal;
    INT FirstVertex;
    INT EndVertex;
};

class AKvLightProjector : public AProjector
{
    DECLARE_ENGINE_CLASS(AKvLightProjector, AProjector, 0, Engine)

public:
    // LightFlags bits.
    enum : BYTE
    {
        // The light darkens what it covers (a shadow) instead of adding light.
        LIGHT_Shadow = 0x1,
        // The level pass makes the light flicker.
        LIGHT_Flicker = 0x2,
    };
    BYTE LightFlags;
    // Side of the lit square, world units.
    FLOAT LightSize;
    FLOAT FlickerPeriod;
    FLOAT FlickerClock; // written by the level pass
    // What a shadow light's casters are drawn with in its view (null: black).
    UTexture* CasterTexture;
    // Drawn by the level pass inside this light's pass; filled by script.
    TArray<AActor*> PassActors;
    TArray<AActor*> LitActors; // may hold null entries: readers skip them
    TArray<FLightProjectorNodeInfo> LitNodes;
    TArray<FLightProjectorVertex> LitVertices;
    // The light pass's texture matrix, written when the light's view renders.
    FMatrix LightTextureMatrix;
    FColor LightColor;
    // The volume's corners' bounds in the actor's local space.
    FBox LocalBox;

    AKvLightProjector() {}
    ~AKvLightProjector() override;

    // The shared light-projector primitive.
    UPrimitive* GetPrimitive() const override;
    // Rebuilds the lists: keeps the player pawns lit, then lights the BSP
    // nodes and the actors in the volume whose zone lists this light.
    void Attach() override;
    // Empties the node lists and drops every lit actor but the player pawns
    // (and null entries); the argument is not used.
    void Detach(INT ClearRenderTime) override;
    // Adds (once) or removes an actor, null included, on LitActors.
    void AttachActor(AActor* Actor) override;
    void DetachActor(AActor* Actor) override;
    void Abandon() override { AProjector::Abandon(); }
    // The volume of a LightSize square, without a material, then LocalBox.
    void CalcMatrix() override;
    void UpdateParticleMaterial(UParticleMaterial* Material, INT Index) override
    {
        AProjector::UpdateParticleMaterial(Material, Index);
    }
};

// Whether Zone lets Light reach what lies in it: a zone without a zone info
// always does, one with lists the light among its light projectors.
class AZoneInfo;
UBOOL ZoneAdmitsLightProjector(const AZoneInfo* Zone, const AKvLightProjector* Light);
