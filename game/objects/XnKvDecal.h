// Decals: projectors pooled per decal type and recycled in ring order. The
// level's decal manager spawns one group per type when it is spawned; each
// group spawns its decals once and moves the oldest to every new place.
#pragma once

#include "render/projectors/AProjector.h"

class UTexture;

// The pool a decal is taken from: 0 footprints, 1 the thinned-out type, 2
// and 3 only with full decal detail, 4 grenade marks.
enum EDecalType : BYTE
{
    DECAL_Footprint = 0,
    DECAL_Thinned = 1,
    DECAL_Detail2 = 2,
    DECAL_Scaling = 3,
    DECAL_GrenadeMark = 4,
    DECAL_TypeCount = 5,
};

// One pooled decal: attached somewhere (in use), and for a type-3 decal
// animated by the script state "ScaleProjector" with its two words.
class AKvDecal : public AProjector
{
    DECLARE_ENGINE_CLASS(AKvDecal, AProjector, 0, Engine)
public:
    DWORD m_bDecalInUse : 1;
    DWORD m_bDecalScaling : 1;
    DWORD : 30;
    FLOAT m_fScaleTime;
    FLOAT m_fScaleValue;

    AKvDecal() {}
    void PostLoadGame() override {}

    // Hidden and taken off its receivers.
    void Hide();
};

// One pool: its type and size, the ring index of the decal used next, and
// the decals (spawned by the first activation, destroyed with the group).
class AKvDecalGroup : public AActor
{
    DECLARE_ENGINE_CLASS(AKvDecalGroup, AActor, 0, Engine)
public:
    BYTE m_eDecalType;
    INT m_iNbDecals;
    INT m_iNextDecal;
    DWORD m_bActive : 1;
    DWORD : 31;
    TArrayNoInit<AKvDecal*> m_Decals;

    AKvDecalGroup() {}
    ~AKvDecalGroup() override { ConditionalDestroy(); }
    void Spawned() override {}
    // Takes the decals off and destroys them.
    void PostScriptDestroyed() override;

    // Spawns the pool when it is empty ("Engine.KvDecal"; none when that
    // class cannot be loaded), then activates the group.
    void ActivateGroup();
    // Moves the next decal of the ring to Location (Texture projected along
    // Rotation) and attaches it; Duration 0 keeps it until it is recycled,
    // Elapsed backdates it. False for an inactive or empty group or without
    // a texture.
    UBOOL AddDecal(const FVector& Location, const FRotator& Rotation, UTexture* Texture, INT FOV, FLOAT Duration,
                   FLOAT Elapsed, FLOAT ProjectionDepth);
    // Takes every decal in use off its place (the ring stays where it is).
    void Reset();
    // Adds fail until the group is activated again; the decals stay.
    void DeActivateGroup() { m_bActive = 0; }

    DECLARE_FUNCTION(execAddDecal)
    DECLARE_FUNCTION(execActivateGroup)
    DECLARE_FUNCTION(execDeActivateGroup)

private:
    // A new decal's settings for the group's type.
    void Configure(AKvDecal* Decal) const;
};

// The level's decal manager: one group per decal type (types 2 and 3 only
// with full decal detail) and the wall hits' list.
class AKvDecalManager : public AActor
{
    DECLARE_ENGINE_CLASS(AKvDecalManager, AActor, 0, Engine)
public:
    AKvDecalGroup* m_DecalGroups[DECAL_TypeCount];
    TArrayNoInit<class AKvWallHit*> m_WallHits;

    AKvDecalManager() {}
    ~AKvDecalManager() override { ConditionalDestroy(); }
    // Spawns and activates the groups.
    void Spawned() override;

    // A decal of Type at Location through its group; a type-1 decal behind
    // the camera is thinned to one in sixteen, which is added but still
    // answers false.
    UBOOL AddDecal(const FVector& Location, const FRotator& Rotation, UTexture* Texture, BYTE Type, INT FOV,
                   FLOAT Duration, FLOAT Elapsed, FLOAT ProjectionDepth);
    // Resets every group.
    void ResetDecals();

    DECLARE_FUNCTION(execAddDecal)
    DECLARE_FUNCTION(execResetDecals)
};
