// The weapons' shots: the clip and the fire sound, the bullets of a shot
// traced through the level (energy lost with distance and through what
// they pierce, the hits handed to pawns and objects), the impact effects,
// the fly-by sound of nearby players and the tracer.
#include "game/pawns/XnKvWeapons.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/XnMem.h"
#include "engine/XnClient.h"
#include "engine/XnEngine.h"
#include "engine/XnEngineNames.h"
#include "engine/XnEventNames.h"
#include "engine/XnGame.h"
#include "engine/XnGameplaySettings.h"
#include "engine/XnViewport.h"
#include "game/XnKvGame.h"
#include "game/XnKvNatives.h"
#include "game/objects/XnKvInteractiveObject.h"
#include "game/objects/XnKvWallHit.h"
#include "game/pawns/XnKvPawn.h"
#include "game/pawns/XnKvPlayerController.h"
#include "game/pawns/XnKvWeaponsManager.h"
#include "materials/XnMaterial.h"
#include "physics/XnModel.h"
#include "ps2render/XnPSX2RenderInterface.h"
#include "ps2render/effects/XnPS2Bullets.h"
#include "script/XnStack.h"
#include "world/XnActCol.h"
#include "world/XnLevel.h"

IMPLEMENT_CLASS(AKvAbstractWeapon)
IMPLEMENT_CLASS(AKvAbstractFirstPersonWeapon)
IMPLEMENT_CLASS(AKvAbstractGadget)
IMPLEMENT_CLASS(AKvAbstractBullet)
IMPLEMENT_CLASS(AKvWeapons)
IMPLEMENT_CLASS(AKvGadget)
IMPLEMENT_CLASS(AKvGrenadeWeapon)
IMPLEMENT_CLASS(AKvDemolitionsGadget)
IMPLEMENT_CLASS(AKvGrenade)
IMPLEMENT_CLASS(AKvSmokeCloud)

XN_GAME_NATIVE(AKvWeapons, NativeInitialization)
XN_GAME_NATIVE(AKvWeapons, NativeServerFireBullet)

namespace
{
// The traces of a bullet: its path (every bullet target, the world, the
// materials) and the probe back out of what it pierces.
constexpr DWORD BulletTraceFlags = 0x51109F;
// The bullet's flags without bit 0x10000.
constexpr DWORD ExitTraceFlags = 0x50109F;
// A BSP surface that takes neither holes nor impact effects.
constexpr DWORD PolyNoImpact = 0x80;
// No energy survives penetration above this; no stun value of a pawn hit
// is above this.
constexpr FLOAT MaxEnergy = 5000.0f;
// Caps the stun of a pawn hit only; object hits pass theirs uncapped.
constexpr FLOAT MaxStunValue = 3500.0f;
// A bullet entering within about 40 degrees of head-on makes an impact,
// otherwise a ricochet.
constexpr FLOAT HeadOnCosine = -0.76f;
// The deepest a bullet's exit is looked for.
constexpr FLOAT MaxProbeDepth = 20.0f;
// A shotgun pellet's deviation from the shot's direction, in rotation
// units either way, and the pellets of one shot.
constexpr FLOAT PelletSpread = 275.0f;
constexpr INT ShotgunPellets = 9;
// Fly-by: at most one check every so many seconds per player, and the
// reach of the sound from the bullet's line.
constexpr FLOAT FizzInterval = 0.1f;
constexpr FLOAT FizzReach = 140.0f;
// The gunshot noise AI hears.
constexpr INT NoiseGunshot = 1;

// The actors a shot has hit: a small hash set on the frame's memory, 8
// buckets at first, twice as many once it holds more than 2 x buckets + 8.
class FShotHitSet
{
public:
    // NumBuckets is still 0 here, so this first Rehash moves nothing and just makes the table. The
    // size must be a power of two for the mask in Bucket, and doubling keeps it one.
    explicit FShotHitSet(FMemStack& InMem) : Mem(InMem) { Rehash(8); }

    // True when Actor was hit before; else it is added.
    UBOOL Seen(AActor* Actor)
    {
        FEntry*& Head = Buckets[Bucket(Actor)];
        for (FEntry* E = Head; E; E = E->Next)
            if (E->Actor == Actor)
                return 1;
        // Entries are not freed one by one; they go when the caller pops its memory mark, so the
        // set must not be used after that.
        FEntry* E = New<FEntry>(Mem);
        E->Actor = Actor;
        E->Next = Head;
        Head = E;
        // With 8 buckets the limit is 24, so the 25th actor makes 16, and the 41st makes 32. This
        // has to come last, because Head refers into the table that Rehash replaces.
        if (++Count > 2 * NumBuckets + 8)
            Rehash(NumBuckets * 2);
        return 0;
    }

private:
    struct FEntry
    {
        AActor* Actor;
        FEntry* Next;
    };
    FMemStack& Mem;
    FEntry** Buckets = nullptr;
    INT NumBuckets = 0;
    INT Count = 0;

    INT Bucket(const AActor* Actor) const
    {
        // The low four bits are dropped since aligned addresses barely differ in them, and higher
        // bits are mixed in. Address 0x1230 gives key 0x123, mixed 0x121, and with 8 buckets lands
        // in bucket 1.
        const uintptr_t Key = (uintptr_t)Actor >> 4;
        return (INT)((Key ^ (Key >> 7)) & (uintptr_t)(NumBuckets - 1));
    }
    void Rehash(INT NewBuckets)
    {
        FEntry** Old = Buckets;
        const INT OldNum = NumBuckets;
        // The old table is not released; it stays on the frame's memory until the mark is popped.
        Buckets = NewZeroed<FEntry*>(Mem, NewBuckets);
        NumBuckets = NewBuckets;
        for (INT i = 0; i < OldNum; i++)
            for (FEntry* E = Old[i]; E;)
            {
                // Taken before E is relinked, since that overwrites E->Next. The entries
                // themselves are moved, not copied.
                FEntry* Next = E->Next;
                FEntry*& Head = Buckets[Bucket(E->Actor)];
                E->Next = Head;
                Head = E;
                E = Next;
            }
    }
};

// The controllers whose pawns a shot hit, on the frame's memory.
struct FHitController
{
    AController* Controller;
    FHitController* Next;
};

// An empty list is a null pointer and holds nobody.
UBOOL ListHolds(const FHitController* List, const AController* Controller)
{
    for (; List; List = List->Next)
        if (List->Controller == Controller)
            return 1;
    return 0;
}

// Compares the object's exact class without regard to case; an object of a derived class does not
// match. Object must not be null.
UBOOL IsClassNamed(const UObject* Object, const char* Name)
{
    return appStricmp(Object->GetClass()->GetName(), Name) == 0;
}

// A bullet's hit of an object that is not a pawn: its script hears of it.
void SendObjectDamage(AActor* Target, INT Kill, INT Stun, APawn* Instigator, const FVector& HitLocation,
                      const FVector& Momentum, INT PreviousHits)
{
    // Handed to script as raw memory with its size, so the members' order and types must agree
    // with the event's parameters. The 1 in the initializer is the damage type, and nobody reads
    // ReturnValue back.
    struct
    {
        INT Kill;
        INT Stun;
        APawn* Instigator;
        FEventVector HitLocation;
        FEventVector Momentum;
        BYTE DamageType;
        INT PreviousHits;
        INT ReturnValue;
    } Parms{Kill, Stun, Instigator, HitLocation, Momentum, 1, PreviousHits, 0};
    ProcessPackedEvent(Target, Target->FindFunctionChecked(ENGINE_KvTakeDamage), &Parms, (INT)sizeof(Parms));
}

// The surface of a BSP hit takes holes and effects unless flagged.
UBOOL SurfaceTakesImpacts(const ALevelInfo* Level, const FCheckResult& Hit)
{
    // A hit without a BSP node takes no impacts, while a node that cannot be looked up in the
    // model counts as taking them.
    if (Hit.Item == INDEX_NONE)
        return 0;
    const UModel* Model = Level && Level->XLevel ? Level->XLevel->Model : nullptr;
    if (!Model || !Model->Nodes.IsValidIndex(Hit.Item))
        return 1;
    const INT Surf = Model->Nodes(Hit.Item).iSurf;
    return !Model->Surfs.IsValidIndex(Surf) || !(Model->Surfs(Surf).PolyFlags & PolyNoImpact);
}

void QueueBulletHole(const UMaterial* Material, const FCheckResult& Hit)
{
    // No renderer, no hole. Material must not be null; the callers test it together with its hole
    // texture.
    if (!PSX2RenderInterface)
        return;
    BulletHoleStruc Hole;
    Hole.Size = Material->m_fBulletHoleSize;
    Hole.Alpha = Material->m_eBulletHoleType;
    Hole.Material = (UMaterial*)Material->m_pBulletHoleTexture;
    Hole.Location = Hit.Location;
    Hole.Normal = Hit.Normal;
    PSX2RenderInterface->AddBulletHole(&Hole);
}
} // namespace

AKvPawn* AKvWeapons::OwnerPawn() const
{
    return Cast<AKvPawn>(Owner);
}

UBOOL AKvWeapons::IsBlockedBy(const AActor* Other) const
{
    if (Other && Other->bPawnsPassThrough)
        return 0;
    return AActor::IsBlockedBy(Other);
}

/*-----------------------------------------------------------------------------
	Grenades and smoke.
-----------------------------------------------------------------------------*/

UBOOL AKvGrenade::IsBlockedBy(const AActor* Other) const
{
    if (!Other)
        return 0;
    // This test goes first so that a blocking actor stops the grenade whatever else it is; only
    // the level goes on to the engine's rule.
    if (Other->bBlockActors)
        return 1;
    // Every other actor but the world lets the grenade through.
    if (Other != (const AActor*)Level)
        return 0;
    return AActor::IsBlockedBy(Other);
}

void AKvGrenade::BoundProjectileVelocity()
{
    if (!GGameplaySettings)
        return;
    const FLOAT MaxSpeed = GGameplaySettings->m_fGrenadeMaxSpeed;
    // Comparing squares avoids a root for grenades within the limit. With a limit of 1000, a
    // velocity of (3000, 4000, 0) becomes (600, 800, 0), its direction kept. Without settings
    // there is no limit.
    if (Velocity.SizeSquared() <= MaxSpeed * MaxSpeed)
        return;
    Velocity = Velocity.SafeNormal() * MaxSpeed;
}

UBOOL AKvSmokeCloud::ShouldTrace(AActor*, DWORD TraceFlags)
{
    // This flag overrules line of sight when a trace carries both. BulletTraceFlags has neither
    // bit, so the answer for a bullet's trace is no.
    if (TraceFlags & TRACE_NoTriggers)
        return 0;
    return (TraceFlags & TRACE_LineOfSight) != 0;
}

void AKvWeapons::execNativeInitialization(FFrame& Stack, void*)
{
    P_FINISH;
    const FString Path = GetClass()->GetPathName();
    // Both names are looked up by the class's path. Grenades and gadgets use the full name as
    // their short name too.
    m_szWeaponName = UKvWeaponsManager::GetWeaponName(Path);
    m_szWeaponShortName = m_eWeaponCategory == WCAT_Grenade || m_eWeaponCategory == WCAT_Gadget
                              ? m_szWeaponName
                              : UKvWeaponsManager::GetWeaponShortName(Path);
}

void AKvWeapons::execNativeServerFireBullet(FFrame& Stack, void*)
{
    P_GET_FLOAT(fAimCone);
    P_FINISH;
    ServerFireBullet(fAimCone);
}

// Runs one shot in a fixed order: sound, clip, animation, bullets, round statistics, recoil and
// noise. The steps that call out to other code can destroy the weapon, so bDeleteMe is tested
// after the animation and after the bullets.
void AKvWeapons::ServerFireBullet(FLOAT fAimCone)
{
    AKvPawn* Pawn = OwnerPawn();
    // With an empty clip, or an owner that is not a game pawn, nothing happens, not even a sound.
    if (!m_iNbBulletsInWeapon || !Pawn)
        return;
    // Must precede the decrement: the sound is chosen from a count that still includes this round.
    FireBulletSound();
    // The round that empties the magazine also uses up a clip, except for the pump shotgun. With
    // refilling on and one clip left, that clip is kept and marked refilled instead, and a
    // player's reserve is set from the settings.
    if (--m_iNbBulletsInWeapon == 0 && !IsClassNamed(this, "KvPumpShotgun"))
    {
        if (m_bRefillLastClip && m_iNbOfClips == 1)
        {
            m_bLastClipRefilled = 1;
            if (Pawn->bIsPlayer && GGameplaySettings)
                m_iReserveOnEmpty = GGameplaySettings->m_iPlayerLastClipRefill;
        }
        else
            m_iNbOfClips--;
    }
    m_bJustFired = 1;
    Pawn->PlayWeaponAnimation();
    if (bDeleteMe)
        return;
    // The exact class name decides: a KvShotgun sends nine pellets for the one round taken from
    // the clip, and a KvPumpShotgun sends a single bullet.
    FireBullets(IsClassNamed(this, "KvShotgun") ? ShotgunPellets : 1, fAimCone);
    if (bDeleteMe)
        return;
    if (Level && Level->Game)
    {
        struct
        {
            APawn* Shooter;
        } Parms{Pawn};
        Level->Game->ProcessEvent(Level->Game->FindFunctionChecked(ENGINE_IncrementRoundsFired), &Parms);
    }
    // Added after the bullets have left, so a shot's recoil cannot widen its own spread, only that
    // of later ones.
    m_fPendingRecoil += m_fRecoilPerShot;
    KvMakeNoise(NoiseGunshot);
    bNetUpdatePending = 1;
}

void AKvWeapons::FireBulletSound()
{
    AKvPawn* Pawn = OwnerPawn();
    // While the automatic sound runs, further shots start no sound of their own.
    if (m_bAutoSoundPlaying || !Pawn)
        return;
    // The count still includes the round being fired, so two or more means that another is left
    // after it.
    const UBOOL bSeveral = m_iNbBulletsInWeapon >= 2;
    BYTE Sound;
    switch (m_eRateOfFire)
    {
    case 0:
        Sound = bSeveral ? WSOUND_SingleShot : WSOUND_LastRound;
        break;
    case 1:
        Sound = bSeveral ? WSOUND_Burst : WSOUND_SingleShot;
        m_bAutoSoundPlaying = !bSeveral;
        break;
    case 2:
        Sound = bSeveral ? WSOUND_FullAutoStart : WSOUND_SingleShot;
        // Set on the first shot, so full automatic fire starts its sound once and not with every
        // bullet.
        m_bAutoSoundPlaying = 1;
        break;
    default:
        return;
    }
    Pawn->PawnWeaponSound(Sound);
}

void AKvWeapons::FireBullets(INT NumBullets, FLOAT fAimCone)
{
    AKvPawn* Shooter = OwnerPawn();
    if (!Shooter || !XLevel)
        return;
    // Nothing to reach: no trace (and no energy per unit to lose).
    const FLOAT Reach = 100.0f * m_fRange;
    // Written as a negated comparison so that a NaN range is refused too. Passing it makes the
    // division by Reach below valid.
    if (!(Reach > 0.0f))
        return;
    APawn* const PlayerPawn = Shooter->GetPlayerPawn();
    AKvPlayerController* const Player = PlayerPawn ? Cast<AKvPlayerController>(PlayerPawn->Controller) : nullptr;
    // The aiming radius is 0 for AI, so their spread is the effective accuracy alone.
    const FLOAT Spread = m_fEffectiveAccuracy + GetAimingRadius(Player);
    FVector Start;
    FRotator Aim;
    GetFiringDirection(Start, Aim, fAimCone, Spread);

    // The hit set, the controller list and the trace results all lie on GMem above this mark and
    // are released together by the Pop at the end.
    FMemStackMark Mark(GMem);
    // Shared by all pellets of the shot, so an actor struck by a second pellet counts as a repeat
    // hit.
    FShotHitSet HitSet(GMem);
    FHitController* HitControllers = nullptr;
    APawn* const I = Instigator;
    // Energy lost per unit, reaching zero exactly at full range. An energy of 1000 over 50 metres
    // (5000 units) loses 0.2 a unit, leaving 600 at 2000 units.
    const FLOAT PerUnit = m_fMuzzleEnergy / Reach;
    for (INT Bullet = 0; Bullet < NumBullets && !bDeleteMe; Bullet++)
    {
        FRotator R = Aim;
        // The first bullet keeps the aimed direction; each further one strays by up to 275 units
        // in pitch and in yaw.
        if (Bullet > 0)
        {
            R.Pitch = appTrunc(R.Pitch + (2.0f * PelletSpread * appFrand() - PelletSpread));
            R.Yaw = appTrunc(R.Yaw + (2.0f * PelletSpread * appFrand() - PelletSpread));
        }
        const FVector D = R.Vector();
        const FVector End = Start + D * Reach;
        FLOAT E = m_fMuzzleEnergy;
        FVector P = Start;
        // One trace gathers everything along the path. The walk charges energy from one hit to the
        // next, so it relies on the list running from near to far.
        FCheckResult* Hit = XLevel->MultiLineCheck(GMem, End, Start, FVector(0, 0, 0), Level, BulletTraceFlags, this);
        for (; Hit; Hit = Hit->Next)
        {
            AActor* const Other = Hit->Actor;
            // Passes over actors that are no target for bullets, and the shooter's own pawn along
            // with its collision boxes. P stays put, so the distance to a skipped hit is charged
            // at the next one that counts.
            if (!Other || !(Other->bProjTarget || Other->bWorldGeometry || Other->m_bBulletTarget) ||
                (I && Other->GetPawnOrColBoxOwner() == I))
                continue;
            const INT bRepeat = HitSet.Seen(Other);
            E -= PerUnit * (Hit->Location - P).Size();
            P = Hit->Location;
            // Leaving the walk by break keeps Hit set, and the code after the loop takes its
            // location as the bullet's end.
            if (E < 0.0f)
                break;
            UMaterial* const Material = Hit->Material;
            // The world always ends the bullet, whatever its material, and its effect is always
            // the impact kind. Holes are queued on clients only.
            if (Other == Level)
            {
                const UBOOL bImpacts = SurfaceTakesImpacts(Level, *Hit);
                if (Material && Material->m_pBulletHoleTexture && GIsClient && bImpacts)
                    QueueBulletHole(Material, *Hit);
                if (Material && Material->m_pHitEffectClass && bImpacts)
                    SpawnSFX(Material->m_pHitEffectClass, P, Hit->Normal.Rotation(), Other, HIT_Impact, bRepeat);
                break;
            }
            if (Material && Material->m_pBulletHoleTexture && GIsClient)
                QueueBulletHole(Material, *Hit);
            if (APawn* Victim = Cast<APawn>(Other->GetPawnOrColBoxOwner()))
            {
                // Noted before the friend test, so the controller of a spared friend is also left
                // out of the fly-by below.
                if (Victim->Controller && !ListHolds(HitControllers, Victim->Controller))
                {
                    FHitController* Entry = New<FHitController>(GMem);
                    *Entry = {Victim->Controller, HitControllers};
                    HitControllers = Entry;
                }
                // A friend or neutral whom the shooter may not hurt still stops the bullet; he
                // just takes no damage.
                if (I && ((!I->bCanHurtFriends && I->IsFriend(Victim)) ||
                          (!I->bCanHurtNeutrals && I->IsNeutral(Victim))))
                    break;
                // Scaled by the number of pellets, then capped: energy 400 gives 500 for a single
                // bullet, but 4500 with nine pellets, cut to 3500.
                const INT Stun = appTrunc(std::min(1.25f * E * NumBullets, MaxStunValue));
                // The return value becomes the bullet's remaining energy. A negative one ends the
                // flight; otherwise the bullet goes on behind the victim.
                E = (FLOAT)Victim->KvTakeDamage(appTrunc(E), Stun, I, P, D, (eTypeOfDamage)1, bRepeat);
                if (bDeleteMe || E < 0.0f)
                    break;
                continue;
            }
            if (!Other->m_bNoBulletDamageEvent)
            {
                // A rotating door is always told of an earlier hit, even on its first. The stun
                // here is not scaled by the pellets.
                SendObjectDamage(Other, appTrunc(E), appTrunc(1.25f * E), I, P, D,
                                 bRepeat || Other->IsA(AKvIORotatingDoor::StaticClass()));
                if (bDeleteMe)
                    break;
            }
            // Without a material there is no resistance to reckon with, so the bullet ends here.
            if (!Material)
                break;
            if (Material->m_pHitEffectClass)
                SpawnSFX(Material->m_pHitEffectClass, P, Hit->Normal.Rotation(), Other,
                         (D | Hit->Normal) <= HeadOnCosine ? HIT_Impact : HIT_Ricochet, bRepeat);
            // Such an object costs no energy; it has had its damage event and effect already.
            if (Other->bShootThrough)
                continue;
            // Through the object: probe back from as deep as the energy
            // carries for the far side.
            const FLOAT Q = (FLOAT)Material->m_iPenetrationResistance;
            // A resistance of 0 marks a material that cannot be pierced, not one that offers none.
            // Otherwise the energy must exceed it.
            if (Q == 0.0f || E <= Q)
                break;
            const FLOAT Density = std::max((FLOAT)Material->m_iPenetrationDensity, PerUnit);
            // The energy above the resistance, divided by the density, gives the depth: 600
            // against 200 at density 40 reaches 10 units, and at density 10 the 40 units are cut
            // to 20.
            const FLOAT Depth = Density > 0.0f ? std::clamp((E - Q) / Density, 0.0f, MaxProbeDepth) : MaxProbeDepth;
            FCheckResult Exit(1.0f);
            // The end comes before the start in this call, so the line runs from the deep point
            // back to the entry and meets the far side from behind.
            if (!XLevel->SingleLineCheck(Exit, this, P, P + D * Depth, ExitTraceFlags))
            {
                UMaterial* const ExitMaterial = Exit.Material;
                const FLOAT Q2 = ExitMaterial ? (FLOAT)ExitMaterial->m_iPenetrationResistance : 0.0f;
                // The greater of the two resistances is charged: 600 with 200 at the entry and 250
                // at the exit leaves 350.
                if (Q2 != 0.0f && Q2 < E)
                    E = std::min(E - std::max(Q, Q2), MaxEnergy);
                if (ExitMaterial && ExitMaterial->m_pHitEffectClass)
                    SpawnSFX(ExitMaterial->m_pHitEffectClass, Exit.Location, Exit.Normal.Rotation(), Exit.Actor,
                             HIT_Exit, bRepeat);
            }
            if (bDeleteMe || E < 0.0f)
                break;
        }
        // A weapon destroyed during the walk gives no fly-by and no tracer; only the memory mark
        // is still popped.
        if (bDeleteMe)
            break;
        // Where the walk stopped, or the end of the reach.
        const FVector BulletEnd = Hit ? Hit->Location : End;

        // The fly-by of the players the bullet passed near.
        if (Level)
            for (APlayerController* Each : Level->PlayerControllers)
            {
                AKvPlayerController* C = Cast<AKvPlayerController>(Each);
                if (!C || !C->Pawn)
                    continue;
                // In net mode 0 nobody hears it when the shooter is a team member or missing, nor
                // does a pawn whose health state is 4 or more. In other modes only the shooter
                // himself is left out.
                if (Level->NetMode == 0 ? (C->Pawn->HealthState >= 4 || !I || I->PawnType == PAWN_TeamMember)
                                        : C->Pawn == I)
                    continue;
                // A controller whose pawn was struck by this shot hears no fly-by on top of the
                // hit.
                if (ListHolds(HitControllers, C) || !(C->FizzTimer > FizzInterval))
                    continue;
                // Reset before the distance is known, so a bullet that passes too far away uses up
                // the interval as well.
                C->FizzTimer = 0.0f;
                const FVector Path = BulletEnd - Start;
                const FLOAT Length = Path.Size();
                if (Length <= 0.0f)
                    continue;
                // T is how far along the path the point nearest the player lies. With the player
                // 1000 units along and 90 aside, T is 1000 and 90 is within reach, so the sound
                // runs from 950 to 1100 units along the line.
                const FLOAT T = (Path | (C->Pawn->Location - Start)) / Length;
                if ((C->Pawn->Location - (Start + D * T)).Size() < FizzReach)
                {
                    struct
                    {
                        FEventVector From;
                        FEventVector To;
                    } Parms{Start + D * (T - 50.0f), Start + D * (T + 100.0f)};
                    ProcessPackedEvent(C, C->FindFunctionChecked(KvENGINE_ClientPlaySoundFizz), &Parms,
                                       (INT)sizeof(Parms));
                    if (bDeleteMe)
                        break;
                }
            }

        // The tracer, seen by everybody but the shooter.
        if (m_iTracerFrequency && (BulletEnd - Start).Size() > 100.0f)
        {
            UClient* Client = g_pEngine ? g_pEngine->Client : nullptr;
            UViewport* Viewport = Client && Client->Viewports.Num() ? Client->Viewports(0) : nullptr;
            APlayerController* Viewer = Viewport ? Viewport->Actor : nullptr;
            // Only the first viewport's player is considered, and the shooter does not see his own
            // tracer.
            if (Viewer && Viewer->Pawn != I)
                AddBulletTracer(Start + D * 100.0f, BulletEnd, I);
        }
        m_iBulletCount++;
    }
    // Every way out of the loop leads here; a return from inside it would leave the frame's memory
    // marked.
    Mark.Pop();
}

// A player's shot is bent by a random offset around the reticule's aim. Anyone else's is spread by
// an angle that also depends on the distance to the enemy. Start and Rotation are set on every
// path.
void AKvWeapons::GetFiringDirection(FVector& Start, FRotator& Rotation, FLOAT fAimCone, FLOAT fSpread)
{
    AKvPawn* Pawn = OwnerPawn();
    if (!Pawn)
    {
        Start = Location;
        // The parameter hides the member of the same name, hence this->.
        Rotation = this->Rotation;
        return;
    }
    Start = Pawn->GetFiringStartPoint();
    const FVector Up(0, 0, 1);
    if (AKvPlayerController* PC = Cast<AKvPlayerController>(Pawn->Controller))
    {
        FVector D = Pawn->GetFiringRotation().Vector();
        if (m_eWeaponCategory != WCAT_Grenade && m_eWeaponCategory != WCAT_Gadget)
        {
            // Must run before m_AimTarget is read, as the aim below depends on the reticule's
            // present state. Grenades and gadgets skip it and follow the firing rotation.
            PC->UpdateReticule(fAimCone);
            if (PC->m_AimTarget)
            {
                D = PC->m_vAimPoint - Start;
                // A zero vector has no direction, so it is left alone rather than divided by its
                // length.
                if (D.Size() >= 1e-7f)
                    D.Normalize();
            }
        }
        // P and U span the plane across the direction, P lying level; the miss is laid out in it
        // by angle and radius.
        const FVector P = D ^ Up;
        const FVector U = D ^ P;
        const FLOAT A = 2.0f * PI * appFrand();
        // Reticule units into a direction offset (the float 0x3F49234E).
        const FLOAT R = fSpread * 0.785695f * appFrand();
        D += P * (R * std::sin(A)) + U * (R * std::cos(A));
        if (D.Size() >= 1e-7f)
            D.Normalize();
        Rotation = D.Rotation();
        return;
    }

    // Only a terrorist with bFireAlongView shoots along his view; the other pawns use their firing
    // rotation.
    const FRotator Base = Pawn->bFireAlongView && Pawn->PawnType == PAWN_Terrorist ? Pawn->GetViewRotation()
                                                                                    : Pawn->GetFiringRotation();
    const FVector D = Base.Vector();
    const FVector P = D ^ Up;
    const FVector U = D ^ P;
    const FLOAT A = 2.0f * PI * appFrand();
    // Here the spread is an angle in degrees, turned into an offset per unit of distance: 2
    // degrees give at most 0.035.
    FLOAT S = std::tan(fSpread * PI / 180.0f) * appFrand();
    AController* Controller = Pawn->Controller;
    APawn* Enemy = Controller ? Controller->Enemy : nullptr;
    const FLOAT Distance = Enemy && Controller->Pawn ? (Enemy->Location - Controller->Pawn->Location).Size() : 5000.0f;
    // The miss grows with the enemy's distance: factor 0.5 at 0, about 0.81 at 1000 and 1.5 at
    // 5000, where it joins the constant used beyond. Without an enemy the distance counts as 5000.
    S *= Distance > 5000.0f ? 1.5f : 0.5f + std::sin(PI * Distance / 10000.0f);
    FLOAT H = S * std::sin(A);
    const FLOAT V = S * std::cos(A);
    // At a player the horizontal miss goes to the side he does not face.
    if (Enemy && Enemy->bIsPlayer && Controller->IsA(AKvAIController::StaticClass()))
    {
        const FVector T = Enemy->Rotation.Vector() ^ Up;
        // Only the sign is chosen here; the size of the horizontal miss and the vertical one stay
        // random.
        H = (U | T) < 0.0f ? std::fabs(H) : -std::fabs(H);
    }
    Rotation = (D + P * H + U * V).Rotation();
}

void AKvWeapons::SpawnSFX(UClass* EffectClass, FVector HitLocation, FRotator HitRotation, AActor*, EHitType HitType,
                          INT bRepeatHit)
{
    if (!EffectClass)
        return;
    AKvWallHit* Effect = nullptr;
    // Takes the first effect in the level's pool whose class has the same name. Nothing is
    // created, so an effect without a pooled instance does not show.
    for (INT i = 0; i < loopbound && i < WALLHIT_SLOTS && !Effect; i++)
        if (AllWallHit[i] && AllWallHit[i]->GetClass()->GetFName() == EffectClass->GetFName())
            Effect = AllWallHit[i];
    if (!Effect)
        return;
    Effect->Location = HitLocation;
    Effect->Rotation = HitRotation;
    // Without audio the zone, the sound flag and the hit type keep what the effect's last use left
    // in them.
    if (g_pEngine && g_pEngine->Audio)
    {
        Effect->SetZone(0, 1);
        // A repeat hit of the same actor in one shot is silent, so nine pellets do not stack nine
        // sounds.
        Effect->m_bPlaySound = !bRepeatHit;
        Effect->m_eHitType = HitType;
    }
    // Has to come last, since it plays the effect with the place and values set above.
    Effect->TriggerSFX();
}
