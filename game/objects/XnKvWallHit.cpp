/*
 * Plays the sound, noise and sparks of bullet impacts, marks grenade blasts and moves the bullet
 * fly-by actor. InitAllWallHit fills a pool with one hit actor and one spark emitter per surface
 * kind, and SpawnEffects moves the matching emitter to the impact instead of spawning a new one.
 * SerializeAllHit shows the pooled actors to the collector, and EmptyWallHitPools forgets them.
 * The pools are globals shared by all wall hits, so they must be filled before sparks can appear.
 */
#include "game/objects/XnKvWallHit.h"

#include <algorithm>

#include "core/XnPSX2.h"
#include "engine/XnEngine.h"
#include "engine/XnGame.h"
#include "game/objects/XnKvDecal.h"
#include "game/pawns/XnKvWeapons.h"
#include "materials/particles/XnParticleEmitter.h"
#include "materials/particles/XnParticleSystem.h"
#include "sound/XnAudioSubsystem.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

IMPLEMENT_CLASS(AKvDecalsBase)
IMPLEMENT_CLASS(AKvWallHit)
IMPLEMENT_CLASS(AKvGrenadeDecal)
IMPLEMENT_CLASS(AKvBulletFizz)

DOUBLE GLastSparksTime = -1.0;
// The three arrays run in parallel: slot i holds one surface kind's class, its hit actor and its
// emitter, and an entry is null where loading or spawning failed.
UClass* WallHitClassName[WALLHIT_SLOTS];
AKvWallHit* AllWallHit[WALLHIT_SLOTS];
AEmitter* AllmSparksIn[WALLHIT_SLOTS];
// Zero until the pools are filled, which makes the loops over them do nothing before that.
INT loopbound = 0;

namespace
{
// The surface kinds' effect classes, in slot order.
const char* const WallHitClassPaths[WALLHIT_KINDS] = {
    "KvSFX.KvBrickEffect",     "KvSFX.KvConcreteEffect", "KvSFX.KvBloodEffect",      "KvSFX.KvChainEffect",
    "KvSFX.KvBoomyWoodEffect", "KvSFX.KvDirtEffect",     "KvSFX.KvGlassEffect",      "KvSFX.KvHardMetalEffect",
    "KvSFX.KvWaterEffect",     "KvSFX.kvffsteameffect",  "KvSFX.kvgenericeffect",    "KvSFX.KvHardWoodEffect",
    "KvSFX.kvmarbleeffect",    "KvSFX.KvMeatEffect",     "KvSFX.KvMetalFenceEffect", "KvSFX.KvPianoEffect",
    "KvSFX.kvplatreeffect",    "KvSFX.KvPlushEffect",    "KvSFX.KvResonMetalEffect", "KvSFX.KvSandBagEffect",
    "KvSFX.KvSheetMetalEffect", "KvSFX.KvSnowEffect",
};

UAudioSubsystem* EngineAudio(const AActor* Actor)
{
    return Actor->XLevel && Actor->XLevel->Engine ? Actor->XLevel->Engine->Audio : nullptr;
}
} // namespace

/*-----------------------------------------------------------------------------
	Wall hits.
-----------------------------------------------------------------------------*/

void AKvWallHit::TriggerSFX()
{
    if (!EngineAudio(this))
        return;
    const BYTE NetMode = Level ? Level->NetMode : 0;
    // Comes before the net mode 1 exit, so noise is still made in that mode while sound and sparks
    // are skipped.
    if (Instigator && NetMode != 3)
        KvMakeNoise(m_eNoiseType);
    if (NetMode == 1)
        return;
    if (m_bPlaySound)
        SpawnSound();
    SpawnEffects();
}

void AKvWallHit::SpawnSound()
{
    UAudioSubsystem* Audio = EngineAudio(this);
    if (!Audio)
        return;
    USound* Sound = nullptr;
    switch (m_eHitType)
    {
    case HIT_Impact:
        Sound = m_ImpactSound;
        break;
    case HIT_Ricochet:
        // A ricochet falls back to the impact sound; an exit without a sound of its own stays
        // silent.
        Sound = m_RicochetSound ? m_RicochetSound : m_ImpactSound;
        break;
    case HIT_Exit:
        Sound = m_ExitSound;
        break;
    default:
        break;
    }
    if (Sound)
        Audio->PlaySound(this, Sound, 3, 0);
}

void AKvWallHit::SpawnEffects()
{
    if (Level)
        LastRenderTime = Level->TimeSeconds;
    if (!m_SparksClass)
        return;
    const DOUBLE Now = appSeconds();
    if (GLastSparksTime < 0.0)
        GLastSparksTime = Now;
    // The time stamp is global, so all surfaces share one limit: after sparks at 10.0 a hit at
    // 10.4 shows none and one at 10.6 does.
    if (Now - GLastSparksTime <= 0.5)
        return;
    GLastSparksTime = Now;
    AEmitter* Sparks = nullptr;
    for (INT i = 0; i < loopbound && i < WALLHIT_SLOTS && !Sparks; i++)
        if (WallHitClassName[i] && WallHitClassName[i]->GetFName() == GetClass()->GetFName())
        {
            Sparks = AllmSparksIn[i];
            // The kind was found but has no emitter, so searching further is pointless.
            if (!Sparks)
                return;
        }
    if (!Sparks)
        return;
    // The burst replays from the start where the bullet hit.
    Sparks->Location = Location;
    Sparks->Rotation = Rotation;
    Sparks->EmitterActorFlags &= ~AF_Finished;
    for (UParticleEmitter* Emitter : Sparks->Emitters)
        if (Emitter)
            Emitter->EmitterFlags &= ~EF_Initialized;
}

/*-----------------------------------------------------------------------------
	Grenade marks and fly-bys.
-----------------------------------------------------------------------------*/

void AKvGrenadeDecal::Spawned()
{
    if (!Level || Level->NetMode == 1 || !Level->m_DecalManager)
        return;
    const FVector Where = Location;
    // A full turn is 65536 units, so a pitch of 49152 is 270 degrees, straight down. The random
    // roll keeps the marks from all looking alike.
    const FRotator Down(49152, 0, (INT)(65535.0f * appFrand()));
    Level->m_DecalManager->AddDecal(Where, Down, m_DecalTexture, DECAL_GrenadeMark, 1, 0.0f, 0.0f, 50.0f);
}

UBOOL AKvBulletFizz::Tick(FLOAT DeltaTime, ELevelTick TickType)
{
    if (m_vFizzPosition != m_vFizzEnd)
    {
        // The flight takes 0.2 seconds, and the clamp stops it from overshooting. The position is
        // worked out afresh from the start: at 0.05 seconds a length of 1000 gives 250.
        m_fFizzTime = std::min(m_fFizzTime + DeltaTime, 0.2f);
        m_vFizzPosition = m_vFizzStart + m_vFizzDirection * (m_fFizzLength * m_fFizzTime / 0.2f);
        if (XLevel)
            XLevel->FarMoveActor(this, m_vFizzPosition, 0, 0);
    }
    return AActor::Tick(DeltaTime, TickType);
}

/*-----------------------------------------------------------------------------
	The impact-effect pools.
-----------------------------------------------------------------------------*/

void InitAllWallHit(ULevel* Level)
{
    loopbound = WALLHIT_KINDS;
    for (INT i = 0; i < loopbound; i++)
    {
        WallHitClassName[i] = Cast<UClass>(
            UObject::StaticLoadObject(UClass::StaticClass(), nullptr, WallHitClassPaths[i], "KvSFX", LoadQuiet, nullptr));
        // Cleared before anything can fail, so a skipped slot never keeps a pointer from an
        // earlier fill.
        AllWallHit[i] = nullptr;
        AllmSparksIn[i] = nullptr;
        if (!WallHitClassName[i])
            continue;
        AKvWallHit* Hit = Cast<AKvWallHit>(Level->SpawnActor(WallHitClassName[i]));
        if (!Hit)
            continue;
        AllWallHit[i] = Hit;
        // A life span of 0 means no expiry; the pooled actor has to outlast single impacts.
        Hit->LifeSpan = 0.0f;
        Hit->bNoDelete = 1;
        if (!Hit->m_SparksClass)
            continue;
        if (AEmitter* Sparks = Cast<AEmitter>(Level->SpawnActor(Hit->m_SparksClass)))
        {
            AllmSparksIn[i] = Sparks;
            Sparks->RemoteRole = ROLE_None;
            // The emitter finishes after each burst and must survive that to be replayed.
            Sparks->bAutoDestroy = 0;
            Sparks->LifeSpan = 0.0f;
        }
    }
}

void EmptyWallHitPools()
{
    // Only the pointers are dropped, in every slot whatever loopbound says; the actors themselves
    // are not destroyed here.
    for (INT i = 0; i < WALLHIT_SLOTS; i++)
    {
        WallHitClassName[i] = nullptr;
        AllWallHit[i] = nullptr;
        AllmSparksIn[i] = nullptr;
    }
}

void SerializeAllHit(FArchive& Ar, DWORD, DWORD, TArray<UClass*>*)
{
    // The collector may drop a reference (an actor of a purged level): the
    // slot takes what it hands back.
    for (INT i = 0; i < loopbound && i < WALLHIT_SLOTS; i++)
    {
        if (AllWallHit[i])
        {
            // The archive works on a UObject reference, hence the local copy and the write back to
            // the slot.
            UObject* Hit = AllWallHit[i];
            Ar << Hit;
            AllWallHit[i] = (AKvWallHit*)Hit;
        }
        if (AllmSparksIn[i])
        {
            UObject* Sparks = AllmSparksIn[i];
            Ar << Sparks;
            AllmSparksIn[i] = (AEmitter*)Sparks;
        }
    }
}
