// The weapon family: the abstract weapon, first-person weapon, gadget and
// bullet of the game's abstract package, the weapons (one shot's bullets,
// the spread of AI and players, the player's reticule), gadgets and
// grenades, and the smoke cloud.
#pragma once

#include "world/XnEngineClasses.h"

class AKvPawn;
class AKvPlayerController;
class AEmitter;
class UCanvas;
class UMaterial;

// How a bullet meets a surface, for its impact effect.
enum EHitType : BYTE
{
    HIT_Impact = 0,   // nearly head-on, and every hit on the world
    HIT_Ricochet = 1, // glancing
    HIT_Exit = 2,     // the far side of a penetrated object
};

// The sounds a shot plays through its pawn.
enum EWeaponSound : BYTE
{
    WSOUND_SingleShot = 3,
    WSOUND_Burst = 5,
    WSOUND_FullAutoStart = 6,
    WSOUND_LastRound = 7,
    WSOUND_FullAutoStop = 10,
};

// Weapon categories the weapon code tells apart.
enum EWeaponCategory : BYTE
{
    WCAT_Handgun = 0,
    WCAT_Rifle = 3,
    WCAT_Sniper = 4,
    WCAT_Grenade = 6,
    WCAT_Gadget = 7,
};

class AKvAbstractWeapon : public AKvEngineWeapon
{
    DECLARE_ENGINE_CLASS(AKvAbstractWeapon, AKvEngineWeapon, 0, KvAbstract)
public:
    // The first-person weapon actor.
    AActor* m_FPWeapon;
    FStringNoInit m_szAbstractWeaponTexts[2];

    AKvAbstractWeapon() {}
};

class AKvAbstractFirstPersonWeapon : public AKvEngineFirstPersonWeapon
{
    DECLARE_ENGINE_CLASS(AKvAbstractFirstPersonWeapon, AKvEngineFirstPersonWeapon, 0, KvAbstract)
public:
    AKvAbstractFirstPersonWeapon() {}
};

// A gadget's script base; no native behaviour.
class AKvAbstractGadget : public AActor
{
    DECLARE_ENGINE_CLASS(AKvAbstractGadget, AActor, 0, KvAbstract)
public:
    AKvAbstractGadget() {}
};

class AKvAbstractBullet : public AActor
{
    DECLARE_ENGINE_CLASS(AKvAbstractBullet, AActor, 0, KvAbstract)
public:
    AKvAbstractBullet() {}
};

class AKvWeapons : public AKvAbstractWeapon
{
    DECLARE_ENGINE_CLASS(AKvWeapons, AKvAbstractWeapon, 0, KvWeapons)
public:
    // A tracer every so many bullets (0: none); bullets traced so far
    // (wrapping at 256); 0 single shot, 1 burst, 2 full auto.
    BYTE m_iTracerFrequency;
    BYTE m_iBulletCount;
    BYTE m_eRateOfFire;
    // The automatic fire's sound plays (script clears it); the last clip
    // was refilled. A word of their own, as script lays them out.
    DWORD : 0;
    DWORD m_bAutoSoundPlaying : 1;
    DWORD : 1;
    DWORD m_bLastClipRefilled : 1;
    DWORD : 29;
    // The reticule radii of the weapon: still, moving, aimed.
    FLOAT m_fReticuleStationary;
    FLOAT m_fReticuleMoving;
    FLOAT m_fReticuleAimed;
    // The player's reticule as last worked out: its radius, the aiming
    // radius and the zoom's factor.
    FLOAT m_fReticuleRadius;
    FLOAT m_fAimingRadius;
    FLOAT m_fZoomModifier;
    FLOAT m_fLastTracerTime;
    // The spread: the target the stance sets, the target last seen, the one
    // the next shot uses, its floor, and the recoil not yet taken in.
    FLOAT m_fTargetAccuracy;
    FLOAT m_fLastTargetAccuracy;
    FLOAT m_fEffectiveAccuracy;
    FLOAT m_fAccuracyFloor;
    FLOAT m_fPendingRecoil;
    // The bullet's energy at the muzzle, and its range in metres (100
    // units each).
    FLOAT m_fMuzzleEnergy;
    FLOAT m_fRange;
    FLOAT m_fSwayInput[4];
    // The muzzle effects seen in first and in third person; each holds its
    // sub-emitters (flash, smoke, ejection).
    AEmitter* m_pMuzzleEmitter1P;
    AEmitter* m_pMuzzleEmitter3P;
    // The spread standing, walking, moving as a team member, moving
    // otherwise (also its ceiling); the AI's recovery time scale; the
    // recoil of a shot.
    FLOAT m_fAccuracyStand;
    FLOAT m_fAccuracyWalk;
    FLOAT m_fAccuracyMoveTeam;
    FLOAT m_fAccuracyMove;
    FLOAT m_fStabilityTime;
    FLOAT m_fRecoilPerShot;
    FStringNoInit m_szWeaponsText;
    // What the HUD shows: the magazine's capacity, the weapon's name, and
    // a gadget's icon (a HUD-atlas region, or its own material).
    INT m_iClipCapacity;
    FStringNoInit m_szWeaponName;
    INT m_iHudIconRegion;
    UMaterial* m_pHudIconMaterial;

    AKvWeapons() {}
    ~AKvWeapons() override { ConditionalDestroy(); }

    // The player's spread after the state code (recoil kicks and decays).
    void ProcessState(FLOAT DeltaSeconds) override;
    // Not blocked by actors that weapons ignore (bPawnsPassThrough).
    UBOOL IsBlockedBy(const AActor* Other) const override;
    // The AI's spread, or the player's reticule.
    void TickAuthoritative(FLOAT DeltaSeconds) override;
    INT NumberOfBulletsLeftInClip() override { return m_iNbBulletsInWeapon; }
    // The first-person model placed at the viewer's eye with its sway and
    // drawn over the view (the main pass and the glow pass).
    void DrawFirstPerson(UCanvas* Canvas) override;
    void DrawFirstPersonGlow(UCanvas* Canvas) override;
    // Every tick: the muzzle effects of each shot, one shot a tick; a
    // remote shooter's shots are told from its falling clip count.
    void ShowWeaponParticles();
    INT GetRateOfFire() override { return m_eRateOfFire; }

    // One shot: the clip, the sound, the bullets, the recoil and the noise.
    void ServerFireBullet(FLOAT fAimCone);
    // Traces NumBullets bullets of one shot and applies their hits.
    void FireBullets(INT NumBullets, FLOAT fAimCone);
    // Where a shot starts and where it goes, spread by fSpread (the
    // player's direction offset, the AI's angle in degrees).
    void GetFiringDirection(FVector& Start, FRotator& Rotation, FLOAT fAimCone, FLOAT fSpread);
    // The sound of the shot about to leave (the clip not yet spent).
    void FireBulletSound();
    // Plays the level's pooled impact effect of EffectClass's name there.
    void SpawnSFX(UClass* EffectClass, FVector Location, FRotator Rotation, AActor* HitActor, EHitType HitType,
                  INT bRepeatHit);
    // The accuracy model: the player's aiming radius (0 for AI), the
    // scope's reticule factor, the AI's spread after a tick and its target.
    FLOAT GetAimingRadius(AKvPlayerController* PC);
    FLOAT GetAutoAimZoomModifier(AKvPlayerController* PC);
    FLOAT ComputeEffectiveAccuracy(FLOAT DeltaTime, FLOAT fStanceModifier);
    FLOAT GetMovingModifier(AKvPlayerController* PC, FLOAT, FLOAT);

    DECLARE_FUNCTION(execNativeInitialization)
    DECLARE_FUNCTION(execNativeServerFireBullet)

private:
    // The owner, when a game pawn.
    AKvPawn* OwnerPawn() const;
    // The player's reticule (TickAuthoritative of a player's weapon).
    void UpdatePlayerReticule(AKvPawn* Pawn, AKvPlayerController* PC);
    // Places the first-person model; the model when it is to be drawn.
    AActor* PlaceFirstPersonModel();
    // On a network client: whether a remote shot's bullet gets a tracer,
    // and that tracer.
    void RemoteShotTracer(APawn* Shooter);
};

// The memory a gadget's, grenade's and demolition gadget's records free.
class AKvGadget : public AKvWeapons
{
    DECLARE_ENGINE_CLASS(AKvGadget, AKvWeapons, 0, KvWeapons)
public:
    AKvGadget() {}
    ~AKvGadget() override { ConditionalDestroy(); }
};

class AKvGrenadeWeapon : public AKvGadget
{
    DECLARE_ENGINE_CLASS(AKvGrenadeWeapon, AKvGadget, 0, KvWeapons)
public:
    AKvGrenadeWeapon() {}
    ~AKvGrenadeWeapon() override { ConditionalDestroy(); }
};

class AKvDemolitionsGadget : public AKvGadget
{
    DECLARE_ENGINE_CLASS(AKvDemolitionsGadget, AKvGadget, 0, KvWeapons)
public:
    // The HUD shows no out-of-ammunition prompt for it.
    DWORD bNoOutOfAmmoPrompt : 1;
    AKvDemolitionsGadget() {}
    ~AKvDemolitionsGadget() override { ConditionalDestroy(); }
};

// A thrown grenade: stopped only by actors that block actors (and by the
// world as the engine's rule says), and never faster than the settings'
// grenade speed.
class AKvGrenade : public AKvAbstractBullet
{
    DECLARE_ENGINE_CLASS(AKvGrenade, AKvAbstractBullet, 0, KvWeapons)
public:
    AKvGrenade() {}
    ~AKvGrenade() override { ConditionalDestroy(); }
    UBOOL IsBlockedBy(const AActor* Other) const override;
    void BoundProjectileVelocity() override;
};

// A smoke cloud's volume: only traces that look (0x20000, without 0x80000)
// meet it, and nothing collides with it.
class AKvSmokeCloud : public AActor
{
    DECLARE_ENGINE_CLASS(AKvSmokeCloud, AActor, 0, KvWeapons)
public:
    AKvSmokeCloud() {}
    ~AKvSmokeCloud() override { ConditionalDestroy(); }
    UBOOL IsBlockedBy(const AActor*) const override { return 0; }
    UBOOL ShouldTrace(AActor* SourceActor, DWORD TraceFlags) override;
};
