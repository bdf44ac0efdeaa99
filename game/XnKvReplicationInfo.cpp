/*
 * Plays a weapon's sounds from an actor that follows its pawn, and copies a team member's state
 * for the net. A script call packs the sound into one byte, then picks the layers from a table,
 * looks up each sound in the script's sound set and hands it to the audio subsystem. The last
 * weapon sound is the state that links the calls: it tells whether a full-auto loop is running,
 * and so whether a new sound must end it first.
 */
#include "game/XnKvReplicationInfo.h"

#include "core/XnClass.h"
#include "engine/XnClient.h"
#include "engine/XnEngine.h"
#include "engine/XnViewport.h"
#include "game/XnKvNatives.h"
#include "game/pawns/XnKvPawn.h"
#include "game/pawns/XnKvPlayerController.h"
#include "sound/XnAudioSubsystem.h"
#include "sound/XnSound.h"
#include "world/XnLevel.h"

IMPLEMENT_CLASS(AKvSoundReplicationInfo)
IMPLEMENT_CLASS(AKvTeamMemberReplicationInfo)
IMPLEMENT_CLASS(AKvGameReplicationInfo)

XN_GAME_NATIVE(AKvSoundReplicationInfo, PlayWeaponSound)
XN_GAME_NATIVE(AKvSoundReplicationInfo, StopWeaponSound)

namespace
{
// Weapon sounds (EWeaponSound).
enum : BYTE
{
    // The values are row numbers of GWeaponSoundLayers and also travel in the low four bits of the
    // replicated byte, so they must stay below 16.
    WSOUND_Extra2 = 2,
    WSOUND_SingleShot = 3,
    WSOUND_Extra4 = 4,
    WSOUND_Burst = 5,
    WSOUND_FullAutoStart = 6,
    WSOUND_LastRound = 7,
    WSOUND_Extra8 = 8,
    WSOUND_Extra9 = 9,
    WSOUND_FullAutoStop = 10,
};

// Sound slots of the weapon layers and of the distance tails.
constexpr INT LayerSlot = 2;
constexpr INT TailSlot = 3;
// A tail is near within 1500 units and far within 10000.
constexpr FLOAT NearSquared = 2.25e6f;
constexpr FLOAT FarSquared = 1e8f;
// Group 0 is a real group, so an absent one needs a negative value.
constexpr INT NoGroup = -1;
enum : INT
{
    GROUP_Near = 13,
    GROUP_Far = 14,
};

// The layers of each weapon sound: the sound set's groups played always,
// and the one played for the local player only. The single shot, the loop's
// stop and the loop's start add a tail or conditions of their own (below).
struct FWeaponSoundLayers
{
    INT Groups[3];
    INT LocalGroup;
    UBOOL bTail;
};
// Rows are indexed by the sound's value and must keep its order. A single shot, for example, plays
// groups 0 and 1, a near or far tail, and group 9 if the weapon's owner is the local player.
constexpr FWeaponSoundLayers GWeaponSoundLayers[11] = {
    {{NoGroup, NoGroup, NoGroup}, NoGroup, 0}, // 0: nothing
    {{NoGroup, NoGroup, NoGroup}, NoGroup, 0}, // 1: nothing
    {{0, NoGroup, NoGroup}, NoGroup, 0},       // WSOUND_Extra2
    {{0, 1, NoGroup}, 9, 1},                   // WSOUND_SingleShot
    {{2, NoGroup, NoGroup}, NoGroup, 0},       // WSOUND_Extra4
    {{0, 3, NoGroup}, 10, 0},                  // WSOUND_Burst
    {{0, 4, NoGroup}, 11, 0},                  // WSOUND_FullAutoStart
    {{0, 1, 6}, NoGroup, 0},                   // WSOUND_LastRound
    {{7, NoGroup, NoGroup}, NoGroup, 0},       // WSOUND_Extra8
    {{8, NoGroup, NoGroup}, NoGroup, 0},       // WSOUND_Extra9
    {{5, NoGroup, NoGroup}, 12, 1},            // WSOUND_FullAutoStop
};

// The weapon's sound set, a script object read through its fields by name.
struct FSoundSet
{
    UObject* Set;
    UBoolProperty* Stopped;
    UObjectProperty* Controller;
    UObjectProperty* Sounds;

    // Looks the fields up once per call. A null set leaves all three properties null, and the
    // readers below then answer 0 or null and the setter does nothing.
    explicit FSoundSet(UObject* InSet) : Set(InSet), Stopped(nullptr), Controller(nullptr), Sounds(nullptr)
    {
        if (!Set)
            return;
        UClass* Class = Set->GetClass();
        Stopped = FindField<UBoolProperty>(Class, "m_bAutoFireStopped");
        Controller = FindField<UObjectProperty>(Class, "m_Controller");
        Sounds = FindField<UObjectProperty>(Class, "m_aSounds");
        // Sound() indexes the array without a check of its own, so an array that is too short or
        // holds something other than sounds is refused here.
        if (Sounds && (Sounds->ArrayDim < AKvSoundReplicationInfo::SoundGroups * AKvSoundReplicationInfo::SoundVariants ||
                       !Sounds->PropertyClass || !Sounds->PropertyClass->IsChildOf(USound::StaticClass())))
            Sounds = nullptr;
        // The field may be declared as AController or one of its bases; Owner() casts the object
        // it finds.
        if (Controller && (!Controller->PropertyClass || !AController::StaticClass()->IsChildOf(Controller->PropertyClass)))
            Controller = nullptr;
    }
    UBOOL AutoFireStopped() const { return Stopped && (*(DWORD*)((BYTE*)Set + Stopped->Offset) & Stopped->BitMask); }
    void SetAutoFireStopped() const
    {
        // Script booleans share a DWORD, so only this one's bit is set and its neighbours keep
        // their values.
        if (Stopped)
            *(DWORD*)((BYTE*)Set + Stopped->Offset) |= Stopped->BitMask;
    }
    AController* Owner() const
    {
        return Controller ? Cast<AController>(*(UObject**)((BYTE*)Set + Controller->Offset)) : nullptr;
    }
    USound* Sound(INT Group, INT Variant) const
    {
        if (!Sounds)
            return nullptr;
        // The array is flat, with four variants per group: group 14, variant 2 is element 14 * 4 +
        // 2 = 58.
        const INT Index = Group * AKvSoundReplicationInfo::SoundVariants + Variant;
        return *(USound**)((BYTE*)Set + Sounds->Offset + Index * Sounds->ElementSize);
    }
};

UAudioSubsystem* InfoAudio(const AActor* Actor)
{
    return Actor->XLevel && Actor->XLevel->Engine ? Actor->XLevel->Engine->Audio : nullptr;
}

// The listener's place: the camera of the client's first viewport.
UBOOL ListenerLocation(const AActor* Actor, FVector& Location)
{
    UEngine* Engine = Actor->XLevel ? Actor->XLevel->Engine : nullptr;
    UClient* Client = Engine ? Engine->Client : nullptr;
    // Without a viewport Location stays untouched, and the caller must heed the 0.
    if (!Client || !Client->Viewports.Num() || !Client->Viewports(0))
        return 0;
    Location = Client->Viewports(0)->CameraLocation;
    return 1;
}
} // namespace

/*-----------------------------------------------------------------------------
	Weapon sounds.
-----------------------------------------------------------------------------*/

void AKvSoundReplicationInfo::PlayWeaponSound(BYTE Sound, BYTE Variant)
{
    // Without a sound set nothing plays and the last sound is not changed. The nested calls below
    // end after one level: the stop does not meet the loop test again, and the single shot is only
    // reached when no loop runs.
    const FSoundSet Set(m_WeaponSoundSet);
    if (!Set.Set)
        return;
    // Any other sound ends the full-auto loop first, with its tail.
    if (m_eLastWeaponSound == WSOUND_FullAutoStart && Sound != WSOUND_FullAutoStop)
        PlayWeaponSound(WSOUND_FullAutoStop, Variant);

    UAudioSubsystem* Audio = InfoAudio(this);
    // A sound past the table, or a missing audio subsystem, plays nothing but is still recorded
    // below.
    if (Audio && Sound < ARRAY_COUNT(GWeaponSoundLayers))
    {
        // Each group holds four variants: another variant plays nothing.
        const UBOOL bVariantOK = Variant < SoundVariants;
        // The set is remembered so that the warning comes once, not at each shot, until another
        // set with a bad variant takes its place.
        if (!bVariantOK && BadVariantSet != Set.Set)
        {
            BadVariantSet = Set.Set;
            GLog->Logf(NAME_Warning, "%s: sound variant %i of %s is not 0-3; its weapon sounds stay silent", GetName(),
                       (INT)Variant, Set.Set->GetName());
        }
        FVector Listener;
        // With no listener the distance counts as exactly the far limit, which the test for far
        // includes, so the far tail plays. At 1500 units a tail is already far, and past 10000
        // there is none.
        const FLOAT DistSquared = ListenerLocation(this, Listener) ? (Location - Listener).SizeSquared() : FarSquared;
        const UBOOL bNear = DistSquared < NearSquared;
        const UBOOL bFar = DistSquared <= FarSquared;
        APlayerController* Owner = Cast<APlayerController>(Set.Owner());
        const UBOOL bLocal = Owner && Owner->LocalPlayerController();
        auto Play = [&](INT Group, INT Slot) {
            if (bVariantOK && Group != NoGroup)
                Audio->PlaySound(this, Set.Sound(Group, Variant), Slot, 0);
        };
        auto PlayLayers = [&](BYTE Which) {
            const FWeaponSoundLayers& Layers = GWeaponSoundLayers[Which];
            for (INT Group : Layers.Groups)
                Play(Group, LayerSlot);
            if (Layers.bTail)
                Play(bNear ? GROUP_Near : bFar ? GROUP_Far : NoGroup, TailSlot);
            if (bLocal)
                Play(Layers.LocalGroup, LayerSlot);
        };
        switch (Sound)
        {
        case WSOUND_FullAutoStart:
            // A start repeated during the loop has already gone through the stop above, so the
            // loop ends with its tail and begins again. Once the set's auto fire is marked
            // stopped, no loop starts.
            if (m_eLastWeaponSound != WSOUND_FullAutoStart && !Set.AutoFireStopped())
                PlayLayers(Sound);
            break;
        case WSOUND_FullAutoStop:
            if (m_eLastWeaponSound == WSOUND_FullAutoStart)
                PlayLayers(Sound);
            else if (m_bShotOnAutoStop && !Set.AutoFireStopped())
            {
                // The stop of a loop that never ran fires the shot it owes.
                m_bShotOnAutoStop = 0;
                // The flag is cleared first, so one debt gives one shot. The nested call records
                // the single shot, and the end of this call then records the stop over it.
                PlayWeaponSound(WSOUND_SingleShot, Variant);
            }
            break;
        default:
            PlayLayers(Sound);
            break;
        }
    }
    // Recorded after the layers, because the cases above compare with the sound before this one.
    m_bSoundPlayed = 1;
    m_eLastWeaponSound = Sound;
}

void AKvSoundReplicationInfo::StopWeaponSound()
{
    if (UAudioSubsystem* Audio = InfoAudio(this))
        Audio->StopAllSoundsActor(this, LayerSlot);
    // With the last sound at 0, a later stop finds no loop to end and plays no tail.
    m_iSoundVariant = 0;
    m_eLastWeaponSound = 0;
    // From here until the mark is cleared, PlayWeaponSound starts no loop and fires no owed shot.
    FSoundSet(m_WeaponSoundSet).SetAutoFireStopped();
}

void AKvSoundReplicationInfo::execPlayWeaponSound(FFrame& Stack, void*)
{
    // The parameters are read to their end before any return, or the script would resume in the
    // middle of the call.
    P_GET_BYTE(Sound);
    P_FINISH;
    if (!m_WeaponSoundSet)
        return;
    const BYTE NetMode = Level ? Level->NetMode : 0;
    if (Role == ROLE_Authority && NetMode != 0)
    {
        // The top three bits count the calls, so the byte changes even when the same sound comes
        // twice; 7 wraps to 0. Bit 4 tells whether the loop was running, and must be taken before
        // PlayWeaponSound changes it. From 0x23 with the loop running, a stop (10) gives (2 * 2 +
        // 1) * 16 + 10 = 0x5A.
        const INT Counter = ((m_u8ReplicatedSound >> 5) + 1) & 7;
        m_u8ReplicatedSound = (BYTE)((Counter * 2 + (m_eLastWeaponSound == WSOUND_FullAutoStart ? 1 : 0)) * 16 + Sound);
        bNetDirty = 1;
    }
    if (NetMode != 1)
        PlayWeaponSound(Sound, m_iSoundVariant);
    // In net mode 1 PlayWeaponSound is not called, so this alone keeps track of the loop there.
    m_eLastWeaponSound = Sound;
}

void AKvSoundReplicationInfo::execStopWeaponSound(FFrame& Stack, void*)
{
    P_FINISH;
    StopWeaponSound();
}

/*-----------------------------------------------------------------------------
	Following the pawn.
-----------------------------------------------------------------------------*/

void AKvSoundReplicationInfo::TickSpecial(FLOAT DeltaTime)
{
    AKvAbstractSoundReplicationInfo::TickSpecial(DeltaTime);
    if (!m_PawnOwner)
        return;
    // The sounds are played on this actor and their tail distance is measured from it, so it must
    // move with the pawn at each tick.
    Location = m_PawnOwner->Location;
    Region = m_PawnOwner->Region;
    Velocity = m_PawnOwner->Velocity;
    if (Role == ROLE_Authority && Level && Level->NetMode != 0)
    {
        m_fLocationTimer += DeltaTime;
        // The location for the net is refreshed only once per period. The timer restarts from zero
        // and drops the excess: with a period of 0.5 and ticks of 0.2, it is sent at every third
        // tick.
        if (m_fLocationTimer > m_fLocationPeriod)
        {
            m_vReplicatedLocation = m_PawnOwner->Location;
            m_fLocationTimer = 0.0f;
            bNetDirty = 1;
        }
    }
}

UBOOL AKvSoundReplicationInfo::GetAudioSwitch(INT Switch, INT& Value)
{
    switch (Switch)
    {
    case 0:
        Value = m_eSurfaceSwitch;
        break;
    case 1:
        Value = m_eMovementSwitch;
        break;
    case 2:
        Value = m_eZoneSwitch;
        break;
    // Tells whether the pawn is the local player's; a missing pawn or controller gives 0.
    case 6:
        Value = m_PawnOwner && m_PawnOwner->Controller && m_PawnOwner->Controller->LocalPlayerController() ? 1 : 0;
        break;
    // An unknown switch reads as 0 and still counts as answered.
    default:
        Value = 0;
        break;
    }
    return 1;
}

void AKvSoundReplicationInfo::VoiceStarted(USound* Sound)
{
    // A voice played on this actor moves the lips of the pawn it follows.
    if (m_PawnOwner)
        m_PawnOwner->StartLipSynch(Sound);
}

void AKvSoundReplicationInfo::Destroy()
{
    if (Level)
    {
        // The level's list must lose its pointer before the actor goes, or it would keep one to a
        // destroyed actor.
        const INT Index = Level->SoundReplicationInfos.FindItem(this);
        if (Index != INDEX_NONE)
            Level->SoundReplicationInfos.Remove(Index);
    }
    AKvAbstractSoundReplicationInfo::Destroy();
}

/*-----------------------------------------------------------------------------
	Team members.
-----------------------------------------------------------------------------*/

void AKvTeamMemberReplicationInfo::TickSpecial(FLOAT DeltaTime)
{
    AActor::TickSpecial(DeltaTime);
    if (!Level || (Level->NetMode != 1 && Level->NetMode != 2))
        return;
    // The timer also runs while there is no member, so one that appears after the period has
    // passed is copied at the next tick.
    m_fUpdateTimer += DeltaTime;
    AKvTalvern* Member = Cast<AKvTalvern>(Instigator);
    if (m_fUpdateTimer <= m_fUpdatePeriod || !Member)
        return;
    m_vLocation = Member->Location;
    m_iTeamID = Member->Team;
    // The character's own name stands in while the pawn has no replication info.
    m_szName = Member->PawnReplicationInfo ? Member->PawnReplicationInfo->m_szPawnName : Member->CharacterName;
    m_eHealthState = Member->HealthState;
    m_fUpdateTimer = 0.0f;
    bNetDirty = 1;
    // The manager is looked for at each update until one is found, and then kept; only a member
    // controlled by a player can supply it.
    if (!m_TeamManagerRef)
        if (AKvPlayerController* Player = Cast<AKvPlayerController>(Member->Controller))
            m_TeamManagerRef = Player->m_TeamManager;
}
