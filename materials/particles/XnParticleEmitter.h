// The particle emitter: designer settings, a fixed pool of particles and
// the run-time counters every emitter kind shares; spawning and the
// per-frame update of its particles. Every random draw comes from appFrand
// (appSRand for the collision-sound chance) in a fixed order, so a seeded
// generator replays an effect exactly.
#pragma once

#include "core/XnList.h"
#include "materials/particles/XnRange.h"
#include "script/XnStack.h"
#include "world/XnActor.h"

class AEmitter;
class UMaterial;
class USound;
class FDynamicActor;
class FDynamicLight;
class FLevelSceneNode;
class FRenderInterface;

struct FParticleColorScale
{
    FLOAT RelativeTime; // 0..1 of a life cycle
    FColor Color;
};

struct FParticleTimeScale
{
    FLOAT RelativeTime;
    FLOAT RelativeSize;
};

struct FParticleSound
{
    USound* Sound;
    // Per-sound settings the emitter never reads.
    DWORD Unread[7];
    FRange Probability;
};

// FParticle::Flags.
enum EParticleFlags : DWORD
{
    PTF_Active = 0x1,
    PTF_Resting = 0x2,     // came to rest after a bounce
    PTF_JustSpawned = 0x4, // rate-spawned this frame: the next update neither ages nor moves it
};

struct FParticle
{
    FVector Location; // world space, or owner-local in PCS_Relative
    FVector OldLocation;
    FVector Velocity;
    FVector StartSize;
    FVector SpinRate;  // rotation units per second (already times 65535)
    FVector StartSpin; // rotation units (already times 65535)
    FVector Size;
    FVector StartLocation;
    FVector ColorMultiplier; // X red, Y green, Z blue
    FColor Color;
    FLOAT Time;
    FLOAT MaxLifetime; // 0: no relative age
    FLOAT InvMass;     // 0 for a zero mass: no actor forces
    INT HitCount;
    DWORD Flags;
    INT Subdivision; // -1 picks the texture cell by relative time
    FLOAT FloorHeight;
};

// The height that marks a particle not yet traced for PredictFloor.
constexpr FLOAT PARTICLE_NO_FLOOR = -99999.0f;

enum EParticleCollisionSound : BYTE
{
    PSND_None,
    PSND_EmitterSequence,
    PSND_ParticleSequence,
    PSND_Fixed,
};

enum EParticleCoordSystem : BYTE
{
    PCS_World,
    PCS_Relative,
    PCS_Absolute,
};

enum EParticleNormalAxis : BYTE
{
    PNA_AlongX,
    PNA_AlongZ,
};

enum EParticleStartShape : BYTE
{
    PSS_Box,
    PSS_Sphere,
    PSS_Polar,
};

enum EParticleOrientationSource : BYTE
{
    POS_None,
    POS_Owner,
    POS_Offset,
    POS_Normal,
};

enum EParticleDrawStyle : BYTE
{
    DS_Regular,
    DS_AlphaBlend,
    DS_Modulated,
    DS_Translucent,
    DS_AlphaModulate,
    DS_Darken,
    DS_Brighten,
};

enum EParticleVelocityDirection : BYTE
{
    PVD_None,
    PVD_Reversed,
    PVD_Scaled,
    PVD_Radial,
};

// UParticleEmitter::EmitterFlags.
enum EEmitterFlags : BYTE
{
    EF_Initialized = 0x01,
    EF_Unseen = 0x02, // set after each update, cleared whenever drawn
    EF_AllDead = 0x08,
    EF_WarmedUp = 0x10,
    EF_StopSpawning = 0x20, // no rate, script or respawning
};

class UParticleEmitter : public UObject
{
    DECLARE_ENGINE_CLASS(UParticleEmitter, UObject, 0, Engine)

public:
    // Settings from the script package.
    BYTE CollisionSound;     // EParticleCollisionSound
    BYTE CoordinateSystem;   // EParticleCoordSystem
    BYTE NormalAxis;         // EParticleNormalAxis
    BYTE StartShape;         // EParticleStartShape
    BYTE OrientationSource;  // EParticleOrientationSource
    BYTE DrawStyle;          // EParticleDrawStyle
    BYTE VelocityDirection;  // EParticleVelocityDirection
    INT CollisionSpawnEmitter; // index into the owner's emitters, negative: none
    INT CollisionSpawnCount;
    INT MaxParticles;
    INT LocationSourceEmitter; // negative: none
    INT AlphaRef;
    INT USubdivisions;
    INT VSubdivisions;
    INT SubdivisionStart;
    INT SubdivisionEnd;
    INT VelocitySourceEmitter; // negative: none
    INT PredictFloor;          // one trace per particle, then a height test
    INT SpawningDisabled;
    DWORD bCollideWorld : 1;
    DWORD bCollidePlanes : 1;
    DWORD bLimitBounces : 1;
    DWORD bScaleSpawnedVelocity : 1;
    DWORD bColorScale : 1;
    DWORD bFadeOut : 1;
    DWORD bFadeIn : 1;
    DWORD bActorForces : 1;
    DWORD bResetOnEdit : 1;
    DWORD bRespawnDead : 1;
    DWORD bDisableWhenDead : 1;
    DWORD bAutoReset : 1;
    DWORD bDisabled : 1;
    DWORD bUnusedFlag13 : 1;
    DWORD bAlphaTest : 1;
    DWORD bAcceptsProjectors : 1;
    DWORD bZTest : 1;
    DWORD bZWrite : 1;
    DWORD bSpin : 1;
    DWORD bDampSpinOnBounce : 1;
    DWORD bSizeScale : 1;
    DWORD bSizeByAge : 1;
    DWORD bUniformSize : 1;
    DWORD bAutoInitialRate : 1;
    DWORD bBlendSubdivisions : 1;
    DWORD bSubdivisionScale : 1;
    DWORD bRandomSubdivision : 1;
    DWORD bUnusedFlag27 : 1;
    DWORD bNoStencilMark : 1;
    DWORD : 3;
    FLOAT ColorScaleRepeats;
    FLOAT FadeOutStart;
    FLOAT FadeInEnd;
    FLOAT SizeScaleRepeats;
    FLOAT SpawnRate;        // per second once the pool is full
    FLOAT InitialSpawnRate; // per second while it fills
    FLOAT InactiveTimeout;  // seconds unseen before updates stop; 0 never
    FLOAT RestSpeedSquared; // 0: bounced particles never rest
    FLOAT MaxUpdateTime;    // older particles are frozen
    FLOAT WarmupRate;
    FLOAT WarmupLifetimes;
    UMaterial* Texture;
    UMaterial* GlowMaterial;
    TArrayNoInit<FPlane> CollisionPlanes;
    TArrayNoInit<FParticleSound> Sounds;
    TArrayNoInit<FParticleColorScale> ColorScale; // ascending RelativeTime
    TArrayNoInit<FParticleTimeScale> SizeScale;   // ascending RelativeTime
    TArrayNoInit<FLOAT> SubdivisionScale;
    FVector Acceleration;
    FVector CollisionExtent;
    FRangeVector BounceDamping;
    FRange MaxBounces;
    FRangeVector SpawnedVelocityScale;
    FRange CollisionSoundIndex;
    FRange CollisionSoundChance;
    FRangeVector ColorMultiplierRange;
    FPlane FadeOutFactor; // X red, Y green, Z blue, W alpha
    FPlane FadeInFactor;
    FRange AutoResetDelay;
    FVector StartOffset;
    FRangeVector StartBoxRange;
    FRange StartSphereRadius;
    FRangeVector StartPolarRange; // X azimuth and Y polar angle in degrees, Z radius
    FRange MassRange;
    FRotator OrientationOffset;
    FVector SpinDirectionChance;
    FRangeVector SpinRateRange;  // turns per second
    FRangeVector StartSpinRange; // turns
    FRangeVector SpinDamping;
    FVector OrientationNormal;
    FRangeVector StartSizeRange;
    FRange StartAge;
    FRange Lifetime;
    FRange StartDelay;
    FRangeVector StartVelocityRange;
    FRange StartRadialSpeed;
    FVector MaxVelocity; // per-axis limit, 0: none
    FRangeVector VelocityLoss;
    FRangeVector InheritedVelocityScale;
    FStringNoInit EmitterName;

    // Run-time state.
    INT ParticleIndex;   // next pool slot to fill
    INT ActiveParticles; // leading slots in use
    INT SpawnCount;      // since the last reset
    void* RenderData;    // the renderer's per-draw buffer; freed by CleanUp
    INT MaxActiveParticles;
    INT CollisionSoundCounter;
    INT KillPending; // non-zero: nothing spawns any more
    BYTE EmitterFlags; // EEmitterFlags
    FLOAT UnseenTime;
    FLOAT SpawnFraction;
    FLOAT StartDelayLeft;
    FLOAT AutoResetLeft;
    FLOAT MaxSizeScale;
    AEmitter* Owner; // set by the owner before every update and draw
    TArrayNoInit<FParticle> Particles;
    FBox BoundingBox; // of the live particles, world space
    FVector ScaledCollisionExtent;
    FVector GlobalOffset;

    UParticleEmitter() {}
    ~UParticleEmitter() override;

    void PostLoad() override;
    void PostEditChange() override;
    void Destroy() override;

    // Sizes the pool to exactly MaxParticles slots and resets the emitter.
    virtual void Initialize(INT InMaxParticles);
    // Frees the pool and the render buffer.
    virtual void CleanUp();
    // Restarts in place: no active particles, delays drawn again, no owner.
    virtual void Reset();
    // Scales the start box, size, velocity, polar radius and MaxVelocity.
    virtual void Scale(FLOAT Factor);
    // Pushes the particles near an actor of force type 1 along its motion.
    virtual void HandleActorForce(AActor* Actor, FLOAT DeltaTime);
    // Spawns the particles due at Rate over DeltaTime; returns the fraction
    // carried to the next frame.
    virtual FLOAT SpawnParticles(FLOAT OldLeftover, FLOAT Rate, FLOAT DeltaTime);
    // (Re)initialises slot Index, born SpawnTime before the end of the frame.
    virtual void SpawnParticle(INT Index, FLOAT SpawnTime, INT Flags, INT SpawnFlags, const FVector& LocalOffset);
    // Spawns, ages, moves and collides the particles; returns the live count.
    virtual INT UpdateParticles(FLOAT DeltaTime);
    // Draws the particles; returns how many. The base only marks the emitter
    // seen.
    virtual INT RenderParticles(FDynamicActor* DynActor, FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights,
                                FRenderInterface* RI, INT GlowPass);
    // Spawns Count particles now (0 to the pool size).
    virtual void SpawnIndividualParticles(INT Count);

    // Moves the ring on past the slot just filled.
    void AdvanceRing();
    // A new emitter in Outer with this one's settings and no particles; it
    // initialises at its first tick.
    UParticleEmitter* MakeCopy(UObject* InOuter) const;

    DECLARE_FUNCTION(execSpawnParticle)

protected:
    // A copy made by MakeCopy drops what it took from the original that is
    // the original's alone (native arrays and buffers); a kind with native
    // arrays of its own adds them.
    virtual void ForgetCopiedState();

private:
    // The emitter of the owner's list at Index, null when there is none.
    UParticleEmitter* OwnerEmitter(INT Index) const;
    // One spawn of SpawnParticle; false when nothing was spawned.
    UBOOL SpawnOnce(INT Index, FLOAT SpawnTime, INT Flags, INT SpawnFlags, const FVector& LocalOffset);
    FVector Orient(const FVector& V, UBOOL bNormalAxis) const;
    void PlayCollisionSound(FParticle& P);
};

// The particle emitter's natives found by name; null for any other name.
const Native* FindEngineUParticleEmitterNative(const char* Name);
