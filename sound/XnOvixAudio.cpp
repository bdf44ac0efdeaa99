/*
 * Connects the engine's sounds to the SND_fn_ sound library. SetViewport starts the library once
 * and gives it callbacks through which it asks for the positions, speeds and roll-off of listener
 * and actors. PlaySound filters by earshot, slot and level state; Request then starts the event
 * and records it in PlayingSounds, which the stop and query methods search and UpdateSoundList
 * prunes. Fades are set up per slot and stepped by TickUpdate. Banks are listed and marked first,
 * then loaded or unloaded by CleanUp, and UpdateAmbientSounds runs the ambience of zones and
 * listed actors.
 */
#include "sound/XnOvixAudio.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "console/Addr32.h"
#include "core/FFileManager.h"
#include "core/XnParse.h"
#include "engine/KvTimers.h"
#include "engine/UKvGameOptions.h"
#include "engine/XnViewport.h"
#include "physics/XnMover.h"
#include "platform/IopLink.h"
#include "platform/PSX2Main.h"
#include "platform/SndRpc.h"
#include "sound/XnSound.h"
#include "sound/core/Snd3D.h"
#include "sound/core/SndBank.h"
#include "sound/core/SndDirectory.h"
#include "sound/core/SndEngineConf.h"
#include "sound/core/SndEvent.h"
#include "sound/core/SndInit.h"
#include "sound/core/SndMalloc.h"
#include "sound/core/SndMaps.h"
#include "sound/core/SndMicro.h"
#include "sound/core/SndObjectType.h"
#include "sound/core/SndProject.h"
#include "world/XnController.h"
#include "world/XnLevel.h"
#include "world/XnActCol.h"

IMPLEMENT_CLASS(UOvixAudioSubsystem)

UBOOL UOvixAudioSubsystem::m_bInitialized = 0;
// Static, so that the plain functions given to the library as callbacks can reach the listener
// without an instance.
UViewport* UOvixAudioSubsystem::m_pViewport = nullptr;
AActor* UOvixAudioSubsystem::m_pLastViewPortActor = nullptr;
AActor* UOvixAudioSubsystem::m_pLastAmbienceObject = nullptr;
// The volume in decibels of each slot as read back after a reset. Fades start from it, and it is
// restored after a fade that stops its slot.
FLOAT UOvixAudioSubsystem::m_VolumeInit[SOUND_SLOTS] = {};

namespace
{
// Set ahead of a level load and emptied by LoadBankMap once the map has loaded.
char g_SoundMapName[64];

// The line table: which handle (music, voices, effects, fourth) feeds the
// sound object type of each slot.
constexpr INT SlotLine[SOUND_SLOTS] = {-1, 2, 2, 2, 3, 0, 1, 1, 1, 2, 1, 2};

APlayerController* ViewportPlayer()
{
    UViewport* Viewport = UOvixAudioSubsystem::m_pViewport;
    return Viewport ? Viewport->Actor : nullptr;
}

// The view target that places the listener, or null (not started, no
// viewport, player or target).
AActor* ListenerTarget()
{
    if (!UOvixAudioSubsystem::m_bInitialized)
        return nullptr;
    APlayerController* Player = ViewportPlayer();
    return Player ? Player->ViewTarget : nullptr;
}

// Reverses ActorObject. The library carries objects as an INT, so an actor travels as its 32-bit
// address, and -1 stands for a sound without an object.
AActor* ObjectActor(INT Object)
{
    return Object == -1 ? nullptr : Addr32ToPtr<AActor>((DWORD)Object);
}

INT ActorObject(AActor* Actor)
{
    return (INT)PtrToAddr32(Actor);
}

// Engine units to the sound engine's: scaled by 0.01, y mirrored.
void ToSound(const FVector& V, _SND_tdstVectorFloat* Out, FLOAT Scale = 0.01f)
{
    // For example, (100, 200, 50) becomes (1, -2, 0.5).
    Out->x = Scale * V.X;
    Out->y = -Scale * V.Y;
    Out->z = Scale * V.Z;
}

void SetVector(_SND_tdstVectorFloat* Out, FLOAT X, FLOAT Y, FLOAT Z)
{
    Out->x = X;
    Out->y = Y;
    Out->z = Z;
}

void GetMicroPos(INT, _SND_tdstVectorFloat* Out)
{
    // Without a target the listener gets a fixed stand-by vector, so the library still receives
    // defined values.
    if (AActor* Target = ListenerTarget())
        ToSound(Target->Location, Out);
    else
        SetVector(Out, 1.0f, 0.0f, 0.0f);
}

void GetMicroSpeed(INT, _SND_tdstVectorFloat* Out)
{
    if (AActor* Target = ListenerTarget())
        ToSound(Target->Velocity, Out);
    else
        SetVector(Out, 1.0f, 0.0f, 0.0f);
}

void GetMicroNormal(INT, _SND_tdstVectorFloat* Out)
{
    // A direction, not a distance: scale 1 keeps the axis at unit length, while y is still
    // mirrored.
    if (AActor* Target = ListenerTarget())
        ToSound((GMath.IdentityCoords / Target->Rotation).XAxis, Out, 1.0f);
    else
        SetVector(Out, 1.0f, 0.0f, 0.0f);
}

// The stand-by value (0, -1, 0) is the engine's Y axis after the mirroring in ToSound.
void GetMicroTangeant(INT, _SND_tdstVectorFloat* Out)
{
    if (AActor* Target = ListenerTarget())
        ToSound((GMath.IdentityCoords / Target->Rotation).YAxis, Out, 1.0f);
    else
        SetVector(Out, 0.0f, -1.0f, 0.0f);
}

void GetActorPos(INT Object, _SND_tdstVectorFloat* Out)
{
    // Without an actor Out keeps whatever the caller put there.
    AActor* Actor = ObjectActor(Object);
    if (!Actor)
        return;
    // A rotating door sounds from its swinging edge.
    ToSound(Actor->GetAudioLocation(), Out);
}

void GetActorSpeed(INT Object, _SND_tdstVectorFloat* Out)
{
    if (AActor* Actor = ObjectActor(Object))
        ToSound(Actor->Velocity, Out);
}

void GetSoundExtraCoef(INT, const _SND_tdstBlockEvent*, FLOAT*, FLOAT*, FLOAT*) {}

INT GetActorSwitch(INT Object, INT Switch)
{
    // The actor's own answer comes first. Only when it gives none is the zone consulted, and then
    // for switch 2 alone; other switches answer 0.
    AActor* Actor = ObjectActor(Object);
    if (!Actor)
        return 0;
    // A pawn's sound actor gives its pawn's switches.
    if (INT Value = 0; Actor->GetAudioSwitch(Switch, Value))
        return Value;
    // Switch 2: whether the actor's zone takes the alternate sounds.
    return Switch == 2 && Actor->Region.Zone && Actor->Region.Zone->bAltSoundZone ? 1 : 0;
}

INT GetActorMultiLayer(INT, INT, INT)
{
    return 0;
}

UBOOL GetActorMicroLink(INT, INT)
{
    return 1;
}

UBOOL GetActorRollOff(INT Object, _SND_tdstRollOffParam* Out)
{
    AActor* Actor = ObjectActor(Object);
    if (!Actor)
        return 0;
    // Distances get the same 0.01 scale as positions, so a RollOffSaturation of 300 becomes 3. The
    // two must agree, or sounds would fade at the wrong range.
    Out->fDistSatur = 0.01f * Actor->RollOffSaturation;
    Out->fDistBackGround = -1.0f;
    Out->fDistTransitLinear = 0.01f * Actor->RollOffTransition;
    Out->fDistInaudible = 0.01f * Actor->RollOffInaudible;
    return 1;
}

void GetActorInfo(INT Object, char* Text, INT Size)
{
    if (Size <= 0)
        return;
    AActor* Actor = ObjectActor(Object);
    // Zero-filled when shorter; not terminated when the name fills Size.
    std::strncpy(Text, Actor ? Actor->GetName() : "Dadaved", (size_t)Size);
}

// The two sound types that PlaySound is willing to start.
bool IsSoundKind(USound* Sound)
{
    return Sound->TypeName == FName("OvixEvent") || Sound->TypeName == FName("OvixGen");
}

bool InSlots(INT Slot, std::initializer_list<INT> Slots)
{
    for (INT S : Slots)
        if (S == Slot)
            return true;
    return false;
}
} // namespace

// 100 percent gives 0 dB, 50 about -6 and 10 gives -20. Zero and below have no logarithm and take
// -96 as silence.
FLOAT SndPercentToDb(FLOAT Percent)
{
    if (Percent <= 0.0f)
        return -96.0f;
    return (FLOAT)(20.0 * std::log(Percent / 100.0) / std::log(10.0));
}

void SND_vSetSoundMapName(const char* Map)
{
    appStrncpy(g_SoundMapName, Map ? Map : "", (INT)sizeof(g_SoundMapName));
}

UOvixAudioSubsystem::~UOvixAudioSubsystem()
{
    // Called in this destructor, not left to the base, because by the time the base destructor
    // runs, virtual calls no longer reach this class's Destroy.
    ConditionalDestroy();
}

/*-----------------------------------------------------------------------------
	Start-up, update, shut-down.
-----------------------------------------------------------------------------*/

UBOOL UOvixAudioSubsystem::SetViewport(UViewport* InViewport)
{
    if (InViewport == AUDIO_VIEWPORT_MARKER)
        return 1;
    // Stored before the start-up check, so a later call simply changes the listener while the
    // library keeps running.
    m_pViewport = InViewport;
    if (m_bInitialized)
        return 1;
    bNo3DSound = 0;
    SND_fn_vSetMasterDirectory("Sounds\\");
    _SND_tdstInitStruct InitStruct = {1, 0, "host0:.\\"};
    // On failure m_bInitialized stays 0, so the next call with a viewport tries the start again.
    if (!SND_fn_eInitSound(&InitStruct))
        return 0;
    SND_bSetAudioMode(3);
    SND_fn_vSetCurrentLanguage(UObject::GetLanguage());
    const SND_td_pfn_vRetMicroSound MicroCallbacks[SND_MICRO_CALLBACKS] = {GetMicroPos, GetMicroSpeed, GetMicroNormal,
                                                                           GetMicroTangeant};
    SND_fn_vSetRetSoundMicros(MicroCallbacks);
    MicroHandle = SND_fn_lCreateSoundMicro();
    const FLOAT RollOff[4] = {3.0f, -1.0f, 10.0f, 29.0f};
    SND_fn_vSetDefaultSoundRollOff(RollOff);
    // The line handles must exist before CreateSoundTypes, which ties each slot's type to one of
    // them.
    for (INT& Line : VolumeLineHandles)
        Line = SND_fn_lAddSoundVolumeLine();
    CreateSoundTypes();
    SND_fn_bInitDataLoadSnd("Quellbar");
    SND_SetSoundOptions();
    USound::Audio = this;
    m_bInitialized = 1;
    // Loads banks that were listed before the library was running.
    CleanUp();
    return 1;
}

void UOvixAudioSubsystem::CreateSoundTypes()
{
    const _SND_tdstAllRetSoundObject Callbacks = {GetActorPos,        GetActorSpeed,     GetSoundExtraCoef,
                                                  GetActorSwitch,     GetActorMultiLayer, GetActorMicroLink,
                                                  {nullptr, nullptr, nullptr}};
    // The rest of the code passes a slot number directly as the library's type, so types are added
    // in slot order. Slot 0 is skipped: its SlotLine entry is -1 and would index outside the
    // handles.
    for (INT Slot = 1; Slot < SOUND_SLOTS; Slot++)
    {
        const INT Type = SND_fn_lAddSoundObjectType(&Callbacks, VolumeLineHandles[SlotLine[Slot]]);
        SND_fn_vSetRetInfoSoundObjectType(Type, GetActorInfo);
        SND_fn_vSetRetRollOffSoundObjectType(Type, GetActorRollOff);
    }
    // Also fills m_VolumeInit and the fade state, so it has to follow the creation of the types.
    SND_ResetVolume_AllTypeSound();
}

void UOvixAudioSubsystem::SND_SetSoundOptions()
{
    // The list is rebuilt from nothing, so repeated calls do not pile up directories.
    SND_fn_vPurgeAllDirectories();
    // With a CD path the master directory lies under it, and "Sounds\\" is added relative to it.
    // Without one the master is the local "Sounds\\".
    if (GCdPath[0])
    {
        char Master[300];
        appSnprintf(Master, (INT)sizeof(Master), "%sSounds\\", GCdPath);
        SND_fn_vSetMasterDirectory(Master);
        SND_fn_vAddPartialDirectory("Sounds\\");
    }
    else
        SND_fn_vSetMasterDirectory("Sounds\\");
    SND_fn_vAddPartialDirectory("Sounds\\");
    char Language[300];
    appSnprintf(Language, (INT)sizeof(Language), "Sounds\\%s\\", UObject::GetLanguage());
    SND_fn_vAddPartialDirectory(Language);
    if (!GGameOptions)
        return;
    SetAudioOutputVoice(GGameOptions->m_eAudioOutput);
    // An option step is worth 10 percent, capped at 100: a setting of 7 gives 70 percent, about
    // -3.1 dB. The slot only selects the volume lines to set, so 3 stands for the effects group
    // and 6 for the voices.
    const INT Settings[3][2] = {{3, GGameOptions->m_bySoundVolume},
                                {SLOT_Music, GGameOptions->m_byMusicVolume},
                                {6, GGameOptions->m_byVoiceVolume}};
    for (const auto& Setting : Settings)
        SND_ChangeVolumeLinear_TypeSound(Setting[0], std::min(Setting[1] * 10, 100));
}

void UOvixAudioSubsystem::Update(FSceneNode* Scene)
{
    if (!m_bInitialized)
        return;
    // A call without a scene leaves the ambience and its warm-up count untouched, but still
    // synchronises and prunes.
    if (Scene)
    {
        FCoords Unused = GMath.IdentityCoords;
        UpdateAmbientSounds(Unused);
    }
    SND_fn_vSynchroSound();
    UpdateSoundList();
}

UBOOL UOvixAudioSubsystem::Exec(const char* Cmd, FOutputDevice& /*Ar*/)
{
    FKvTimerScope Timer(stKvProfStats[KVPROF_AudioSubSystem]);
    const char* Str = Cmd;
    if (ParseCommand(&Str, "PLAY"))
    {
        char Name[256] = "";
        if (Parse(Str, "NAME=", Name, (INT)sizeof(Name)) && Name[0] && appStricmp(Name, "None") != 0)
        {
            // A named event is sent without an object and without a record in PlayingSounds, so
            // StopSound cannot find it. PLAY with no name, or with None, goes to StopAllSounds
            // instead.
            const DWORD Id = SND_fn_ulGetEditorIdFromSoundEventName(Name);
            SND_fn_lSendSoundRequestOnChannel(-1, -1, 0, SND_fn_hGetSoundEventHandleFromEditorId(Id), 0);
        }
        else
            StopAllSounds();
    }
    else if (ParseCommand(&Str, "STOP"))
        SND_fn_vKillAllSoundObjectTypes();
    return 0;
}

void UOvixAudioSubsystem::Destroy()
{
    UAudioSubsystem::Destroy();
    // The library is called here only if it was started, and its sounds are ended before it shuts
    // down.
    if (m_bInitialized)
    {
        StopAllSounds();
        StopAllMusic();
        SND_fn_bDesInitDataLoadSnd();
        SND_fn_vDesInitSound();
    }
    StopSoundPlaying(FString());
    for (stSoundBankInfo* Bank : SoundBanks)
        delete Bank;
    SoundBanks.Empty();
    AmbientActors.Empty();
    // Cleared only while it still points here, so that another subsystem that has taken over stays
    // registered.
    if (USound::Audio == this)
        USound::Audio = nullptr;
    // The flag and pointers are static and outlive this object; resetting them lets a later
    // instance start the library afresh.
    m_bInitialized = 0;
    m_pViewport = nullptr;
    m_pLastViewPortActor = nullptr;
    m_pLastAmbienceObject = nullptr;
}

void UOvixAudioSubsystem::ShutdownAfterError()
{
    UAudioSubsystem::ShutdownAfterError();
}

void UOvixAudioSubsystem::PostEditChange()
{
    UAudioSubsystem::PostEditChange();
}

/*-----------------------------------------------------------------------------
	Playing and stopping.
-----------------------------------------------------------------------------*/

INT UOvixAudioSubsystem::Request(USound* Sound, AActor* Actor, INT Object, ESoundSlot Slot)
{
    // Sends the sound's event to the library and returns the request's handle, or -1 when it was
    // refused or could not be recorded. A successful start always leaves one record, which later
    // stops depend on.
    const _SND_tdstBlockEvent* Event;
    {
        FKvTimerScope EventTimer(stKvProfStats[KVPROF_GetEventPointer]);
        Event = SND_fn_hGetSoundEventHandleFromEditorId(Sound->EventId);
    }
    INT Handle;
    {
        FKvTimerScope RequestTimer(stKvProfStats[KVPROF_SendRequestSound]);
        Handle = SND_fn_lSendSoundRequestOnChannel(-1, Object, Slot, Event, 0);
    }
    if (Handle == -1)
        return Handle;
    // (Kept records: a sound played every frame makes no allocation.)
    SoundInfo* Info = SndNewKeptRecord<SoundInfo>();
    // A request without a record could not be found again to stop it, so it is ended at once.
    if (!Info)
    {
        SND_fn_vStopSoundRequest(Handle);
        return -1;
    }
    *Info = {Sound, Actor, Handle, Slot};
    PlayingSounds.AddItem(Info);
    return Handle;
}

void UOvixAudioSubsystem::RemoveAt(INT Index)
{
    // Frees the record, then closes the gap, so later entries move down by one. A forward loop
    // must stay on the same index after this call; the others walk backward.
    SndFreeKeptRecord(PlayingSounds(Index));
    PlayingSounds.Remove(Index);
}

UBOOL UOvixAudioSubsystem::PlaySound(AActor* Actor, USound* Sound, ESoundSlot Slot, INT Flags)
{
    APlayerController* Player = ViewportPlayer();
    // An actor already marked for deletion is refused, so no new record refers to it.
    if (!Player || !Actor || Actor->bDeleteMe || !Sound)
        return 0;
    FKvTimerScope Timer(stKvProfStats[KVPROF_PlaySound]);
    // Earshot: the radius around the camera, then the zones' audibility.
    bool bAudible = (Actor->Location - m_pViewport->CameraLocation).SizeSquared() <=
                    Actor->AudibleRadius * Actor->AudibleRadius;
    if (bAudible && Player->ViewTarget)
    {
        // Across zones, bit ZoneB of LinkedZones[ZoneA] decides. An actor in zone 2 and a view
        // target in zone 5 test bit 5 of entry 2. Without a Level a sound from another zone is not
        // heard.
        const INT ZoneA = Actor->Region.ZoneNumber;
        const INT ZoneB = Player->ViewTarget->Region.ZoneNumber;
        // Zone indices past the masks' 64 bits are not heard.
        if (ZoneA != ZoneB &&
            !(Actor->Level && ZoneA < 64 && ZoneB < 64 && ((Actor->Level->LinkedZones[ZoneA] >> ZoneB) & 1)))
            bAudible = false;
    }
    // Out of earshot only slots 1, 3, 4 and 6 are refused, and the actor's running sounds in those
    // slots are stopped as well. Other slots, and calls with Flags set, go on to the checks below.
    if (!bAudible && Flags == 0 && InSlots(Slot, {1, 3, 4, 6}))
    {
        for (INT Stop : {3, 6, 1, 4})
            StopAllSoundsActor(Actor, Stop);
        return 0;
    }
    // A pawn's voice moves its lips.
    if (Slot == 6 || Slot == 8)
        Actor->VoiceStarted(Sound);
    if (!IsSoundKind(Sound))
        return 0;
    // Bit 1 of the actor's level's SoundFlags opens the slots listed here; 5, 7 and 9, for
    // example, pass without it.
    if (Actor->Level && !(Actor->Level->SoundFlags & 1) && InSlots(Slot, {1, 2, 3, 4, 6, 8, 10, 11}))
        return 0;
    // These slots also wait until UpdateAmbientSounds has counted three warm-up updates and bit 2
    // of the player's level is set.
    if (InSlots(Slot, {1, 2, 3, 4, 6, 7, 8, 11}) &&
        (m_pViewport->AudioWarmUp < 3 || !Player->Level || !(Player->Level->SoundFlags & 2)))
        return 0;
    // An object ties the sound to its actor's position; -1 leaves it unplaced. Slots 1, 2, 3, 4, 6
    // and 11 are tied only for positional actors while 3D sound is on, slot 8 in either case.
    INT Object = -1;
    if (InSlots(Slot, {1, 2, 3, 4, 6, 11}))
        Object = !bNo3DSound && Actor->bPositionalSound ? ActorObject(Actor) : -1;
    else if (Slot == 8)
        Object = ActorObject(Actor);
    else if (Slot == SLOT_Deferred && Actor->bSoundAlternate)
    {
        // Plays the sound held back last time and holds this one back.
        INT Handle = -1;
        // Runs one sound behind: called with A, B and C, it plays nothing, then A, then B, and
        // still holds C. The result tells whether the held sound started, not the new one.
        if (DeferredSound)
            Handle = Request(DeferredSound, Actor, -1, SLOT_Deferred);
        DeferredSound = Sound;
        return Handle != -1;
    }
    return Request(Sound, Actor, Object, Slot) != -1;
}

UBOOL UOvixAudioSubsystem::StopSound(AActor* Actor, USound* Sound)
{
    FKvTimerScope Timer(stKvProfStats[KVPROF_StopSound]);
    // Null for both arguments means stop everything, which StopAllSounds does without touching the
    // music.
    if (!Actor && !Sound)
        StopAllSounds();
    for (INT i = 0; i < PlayingSounds.Num(); i++)
        if (PlayingSounds(i)->SourceActor == Actor && PlayingSounds(i)->PlayedSound == Sound)
        {
            // Ends the first match only; a sound started twice by the same actor takes two calls.
            SND_fn_vStopSoundRequest(PlayingSounds(i)->RequestHandle);
            RemoveAt(i);
            return 1;
        }
    return 0;
}

void UOvixAudioSubsystem::StopAllSoundsActor(AActor* Actor, ESoundSlot Slot)
{
    for (INT i = 0; i < PlayingSounds.Num();)
    {
        SoundInfo* Info = PlayingSounds(i);
        // Slot 0 matches each of the actor's records, any other value just that slot. The index
        // stays put after a removal.
        if (Info->SourceActor != Actor || (Slot != 0 && Info->SoundSlot != Slot))
            i++;
        else if (Info->SoundSlot == SLOT_Music || Info->SoundSlot == SLOT_Menu)
        {
            // Music and menu sounds play on, detached.
            Info->SourceActor = nullptr;
            i++;
        }
        else
        {
            SND_fn_vStopSoundRequest(Info->RequestHandle);
            RemoveAt(i);
        }
    }
}

void UOvixAudioSubsystem::StopAllSoundsType(ESoundSlot Slot)
{
    // Unlike in StopAllSoundsActor, slot 0 does not mean all slots here: 0 and 12 do nothing.
    if (Slot == 0 || Slot == 12)
        return;
    SND_fn_vKillAllSoundObjects(Slot);
    // Backward, so a removal shifts only entries already visited.
    for (INT i = PlayingSounds.Num() - 1; i >= 0; i--)
        if (PlayingSounds(i)->SoundSlot == Slot)
            RemoveAt(i);
}

void UOvixAudioSubsystem::StopAllSounds()
{
    SND_fn_vKillAllSoundObjectTypesButOne(SLOT_Music);
    // Music and menu records stay listed; UpdateSoundList drops them once the library reports them
    // finished.
    for (INT i = PlayingSounds.Num() - 1; i >= 0; i--)
        if (PlayingSounds(i)->SoundSlot != SLOT_Music && PlayingSounds(i)->SoundSlot != SLOT_Menu)
            RemoveAt(i);
    SND_ResetVolume_ButOneTypeSound(SLOT_Music);
    // Cancels a pause waiting for the fades and lifts one already in force, so sounds started
    // afterwards are not held silent.
    bPauseWhenFadesDone = 0;
    SND_fn_vResumeAllSoundObjectTypes();
}

void UOvixAudioSubsystem::StopSoundPlaying(FString)
{
    // Ignores its argument and ends every recorded request, music included. Each round removes the
    // first entry, so the loop ends with an empty list.
    while (PlayingSounds.Num())
    {
        SND_fn_vStopSoundRequest(PlayingSounds(0)->RequestHandle);
        RemoveAt(0);
    }
}

UBOOL UOvixAudioSubsystem::SND_IsSoundPlaying(AActor* Actor, USound* Sound)
{
    for (SoundInfo* Info : PlayingSounds)
        if (Info->SourceActor == Actor && Info->PlayedSound == Sound)
            return 1;
    return 0;
}

FLOAT UOvixAudioSubsystem::GetPosition(AActor* Actor, USound* Sound)
{
    // The first match answers. The 0 for a sound that is not playing looks the same as one at its
    // very start, so SND_IsSoundPlaying is the way to tell them apart.
    for (SoundInfo* Info : PlayingSounds)
        if (Info->SourceActor == Actor && Info->PlayedSound == Sound)
            return SND_fn_fGetPosSoundRequest(Info->RequestHandle);
    return 0.0f;
}

FLOAT UOvixAudioSubsystem::GetDuration(USound* Sound)
{
    const _SND_tdstBlockEvent* Event = Sound ? SND_fn_hGetSoundEventHandleFromEditorId(Sound->EventId) : nullptr;
    return Event ? SND_fn_fGetLengthSoundEvent(Event) : 0.0f;
}

void UOvixAudioSubsystem::RegisterSound(USound* Sound)
{
    if (Sound && Sound->TypeName == FName("OvixGen"))
        AddAndFindBankInSound(Sound, 2);
}

void UOvixAudioSubsystem::UpdateSoundList()
{
    FKvTimerScope Timer(stKvProfStats[KVPROF_StopSound]);
    // Gathered over the whole list, because several music records can exist and the flag may fall
    // only when none is left. Once it falls, PlayMusic accepts a new piece without Force.
    UBOOL bMusicStillPlaying = 0;
    for (INT i = 0; i < PlayingSounds.Num();)
        if (!SND_fn_bIsSoundRequestPlaying(PlayingSounds(i)->RequestHandle))
            RemoveAt(i);
        else
        {
            if (PlayingSounds(i)->SoundSlot == SLOT_Music)
                bMusicStillPlaying = 1;
            i++;
        }
    if (bMusicPlaying && !bMusicStillPlaying)
        bMusicPlaying = 0;
}

INT UOvixAudioSubsystem::PlayMusic(USound* Sound, INT Force)
{
    // While music plays, a new piece is ignored unless Force is set.
    if (!Sound || (bMusicPlaying && !Force))
        return 0;
    // An earlier fade may have left the slot quiet or marked to stop. Restoring the volume and
    // setting target and current both to 100 keeps TickUpdate from acting on the new piece.
    SND_ChangeVolume_TypeSound(SLOT_Music, SND_GetVolumeInit_TypeSound(SLOT_Music));
    FadeTarget[SLOT_Music] = FadeCurrent[SLOT_Music] = 100.0f;
    FadeStopWhenDone[SLOT_Music] = 0.0f;
    if (APlayerController* Player = ViewportPlayer())
        if (PlaySound(Player, Sound, SLOT_Music, 0))
            bMusicPlaying = 1;
    return 0;
}

INT UOvixAudioSubsystem::StopMusic(USound* Sound)
{
    // The stop is the sound engine event the sound names.
    APlayerController* Player = ViewportPlayer();
    // The stop event passes through PlaySound like any other and gets its own record.
    // bMusicPlaying therefore stays set until UpdateSoundList finds no music request playing.
    if (Sound && bMusicPlaying && Player)
        PlaySound(Player, Sound, SLOT_Music, 0);
    return 0;
}

void UOvixAudioSubsystem::StopAllMusic()
{
    // Ends the music at once instead of through an event, so the flag can be cleared here
    // directly.
    SND_fn_vKillAllSoundObjects(SLOT_Music);
    for (INT i = PlayingSounds.Num() - 1; i >= 0; i--)
        if (PlayingSounds(i)->SoundSlot == SLOT_Music)
            RemoveAt(i);
    bMusicPlaying = 0;
    SND_ResetVolumeSoundObjectType(SLOT_Music);
}

/*-----------------------------------------------------------------------------
	Volumes and fades.
-----------------------------------------------------------------------------*/

void UOvixAudioSubsystem::SND_ChangeVolume_TypeSound(ESoundSlot Slot, FLOAT Db)
{
    SND_fn_vChangeVolumeSoundObjectType(Slot, Db);
}

FLOAT UOvixAudioSubsystem::SND_GetVolume_TypeSound(ESoundSlot Slot)
{
    return SND_fn_fGetVolumeSoundObjectType(Slot);
}

void UOvixAudioSubsystem::SND_ChangeVolume_Actor(AActor* Actor, ESoundSlot Slot, FLOAT Db)
{
    if (Actor)
        SND_fn_vChangeVolumeSoundObject(ActorObject(Actor), Slot, Db);
}

void UOvixAudioSubsystem::SND_ChangeVolume_AllTypeSound(FLOAT Db)
{
    SND_fn_vChangeVolumeAllSoundObjectTypes(Db);
}

void UOvixAudioSubsystem::SND_ChangeVolume_AllButOneTypeSound(ESoundSlot Slot, FLOAT Db)
{
    SND_fn_vChangeVolumeAllSoundObjectTypesButOne(Slot, Db);
}

void UOvixAudioSubsystem::SND_Pause(ESoundSlot Slot)
{
    SND_fn_vPauseSoundObjectType(Slot);
}

void UOvixAudioSubsystem::SND_UnPause(ESoundSlot Slot)
{
    SND_fn_vResumeSoundObjectType(Slot);
}

FLOAT UOvixAudioSubsystem::SND_GetVolumeInit_TypeSound(ESoundSlot Slot)
{
    // Slots outside the table report 0 dB, meaning no change in level.
    return Slot > 0 && Slot < SOUND_SLOTS ? m_VolumeInit[Slot] : 0.0f;
}

FLOAT UOvixAudioSubsystem::SND_GetVolumeLine(ESoundVolume Line)
{
    return Line >= 0 && Line < 4 ? SND_fn_fGetSoundVolumeLine(VolumeLineHandles[Line]) : 0.0f;
}

void UOvixAudioSubsystem::SND_SetVolumeLine(ESoundVolume Line, FLOAT Db)
{
    if (Line >= 0 && Line < 4)
        SND_fn_vSetSoundVolumeLine(VolumeLineHandles[Line], Db);
}

void UOvixAudioSubsystem::SND_ChangeVolumeLinear_TypeSound(ESoundSlot Slot, INT Percent)
{
    // Sets volume lines, not the slot itself, so one call affects the whole group: 50 for slot 3
    // puts the effects and fourth lines at about -6 dB. Slots 0 and 11 match no group and change
    // nothing.
    const FLOAT Db = SndPercentToDb((FLOAT)Percent);
    if (InSlots(Slot, {1, 2, 3, 4, 9}))
    {
        SND_fn_vSetSoundVolumeLine(VolumeLineHandles[2], Db);
        SND_fn_vSetSoundVolumeLine(VolumeLineHandles[3], Db);
    }
    else if (Slot == SLOT_Music)
        SND_fn_vSetSoundVolumeLine(VolumeLineHandles[0], Db);
    else if (InSlots(Slot, {6, 7, 8, 10}))
        SND_fn_vSetSoundVolumeLine(VolumeLineHandles[1], Db);
}

void UOvixAudioSubsystem::ResetFadeState(ESoundSlot Slot)
{
    // Must follow the volume change, because the value read back becomes the slot's base. Equal
    // target and current mean that no fade is running. Callers check the range, as Slot indexes
    // the arrays directly.
    m_VolumeInit[Slot] = SND_GetVolume_TypeSound(Slot);
    FadeTarget[Slot] = FadeCurrent[Slot] = FadeStart[Slot] = SavedFadeTarget[Slot] = 100.0f;
    FadeDuration[Slot] = FadeElapsed[Slot] = 0.0f;
    FadeStopWhenDone[Slot] = 0.0f;
}

void UOvixAudioSubsystem::SND_ResetVolumeSoundObjectType(ESoundSlot Slot)
{
    SND_fn_vChangeVolumeSoundObjectType(Slot, 0.0f);
    if (Slot > 0 && Slot < SOUND_SLOTS)
        ResetFadeState(Slot);
}

void UOvixAudioSubsystem::SND_ResetVolume_AllTypeSound()
{
    SND_fn_vChangeVolumeAllSoundObjectTypes(0.0f);
    for (INT Slot = 1; Slot < SOUND_SLOTS; Slot++)
        ResetFadeState(Slot);
}

void UOvixAudioSubsystem::SND_ResetVolume_ButOneTypeSound(ESoundSlot Kept)
{
    // The kept slot retains its volume and also any fade in progress.
    SND_fn_vChangeVolumeAllSoundObjectTypesButOne(Kept, 0.0f);
    for (INT Slot = 1; Slot < SOUND_SLOTS; Slot++)
        if (Slot != Kept)
            SND_ResetVolumeSoundObjectType(Slot);
}

void UOvixAudioSubsystem::SND_FadeSound(FLOAT Seconds, INT Percent, ESoundSlot Slot)
{
    if (Slot <= 0 || Slot >= SOUND_SLOTS)
        return;
    // Starts from the present percentage, so a fade that interrupts another continues from there
    // without a jump.
    FadeStart[Slot] = FadeCurrent[Slot];
    FadeTarget[Slot] = (FLOAT)std::clamp(Percent, 0, 100);
    FadeDuration[Slot] = Seconds;
    FadeElapsed[Slot] = 0.0f;
    // Wakes TickUpdate, which does nothing while this flag is set.
    bFadesIdle = 0;
    FadeBaseVolume[Slot] = SND_GetVolumeInit_TypeSound(Slot);
}

void UOvixAudioSubsystem::SND_FadeSoundAndStop(FLOAT Seconds, ESoundSlot Slot)
{
    if (Slot <= 0 || Slot >= SOUND_SLOTS)
        return;
    // TickUpdate acts on this mark once the fade has come within 0.5 of its target.
    FadeStopWhenDone[Slot] = 1.0f;
    SND_FadeSound(Seconds, 0, Slot);
}

void UOvixAudioSubsystem::TickUpdate(FLOAT DeltaSeconds, ALevelInfo* LevelInfo)
{
    // A tick longer than 0.2 seconds is skipped, so a hitch does not make the fades leap ahead.
    if (DeltaSeconds > 0.2f || bFadesIdle)
        return;
    UBOOL bFading = 0;
    for (INT Slot = 1; Slot < SOUND_SLOTS; Slot++)
    {
        // Half a percent from the target counts as arrived, so the comparison does not depend on
        // exact floats.
        if (std::fabs(FadeTarget[Slot] - FadeCurrent[Slot]) > 0.5f)
        {
            bFading = 1;
            if (DeltaSeconds < FadeDuration[Slot])
                FadeElapsed[Slot] += DeltaSeconds;
            FadeElapsed[Slot] = std::min(FadeElapsed[Slot], FadeDuration[Slot]);
            // A very short fade jumps straight to its target, which also avoids dividing by a
            // duration near zero.
            if (std::fabs(FadeDuration[Slot]) < 0.01f)
                FadeCurrent[Slot] = FadeTarget[Slot];
            else
                FadeCurrent[Slot] = FadeStart[Slot] +
                                    (FadeElapsed[Slot] / FadeDuration[Slot]) * (FadeTarget[Slot] - FadeStart[Slot]);
            // The percentage moves linearly and is then turned into decibels. From 100 to 0 over 2
            // seconds, 0.5 seconds in gives 75 percent, about -2.5 dB on top of the base volume.
            FLOAT Db = SndPercentToDb(FadeCurrent[Slot]);
            // In net modes other than 0 the drop in decibels is halved: 50 percent lowers the
            // sound by about 3 dB instead of 6.
            if (LevelInfo && LevelInfo->NetMode != 0)
                Db *= 0.5f;
            SND_ChangeVolume_TypeSound(Slot, std::max(FadeBaseVolume[Slot] + Db, -96.0f));
        }
        else if (FadeStopWhenDone[Slot] != 0.0f)
        {
            FadeStopWhenDone[Slot] = 0.0f;
            // Stopped before the volume is restored; the other way round, the faded sound would
            // briefly return at full level.
            StopAllSoundsType(Slot);
            SND_ChangeVolume_TypeSound(Slot, SND_GetVolumeInit_TypeSound(Slot));
            FadeTarget[Slot] = FadeCurrent[Slot] = 100.0f;
        }
    }
    if (!bFading)
    {
        // Carries out the pause that SND_SaveCurrentFadeValue asked for, now that the fades have
        // been heard out.
        if (bPauseWhenFadesDone)
        {
            bPauseWhenFadesDone = 0;
            SND_fn_vPauseAllSoundObjectTypes();
        }
        // Rests until SND_FadeSound or SND_ReturnSavedFadeValue clears the flag. Bit 4 of
        // SoundFlags tells the level that no fade is running.
        bFadesIdle = 1;
        if (LevelInfo)
            LevelInfo->SoundFlags |= 4;
    }
    else if (LevelInfo)
        LevelInfo->SoundFlags &= ~4;
}

void UOvixAudioSubsystem::SND_SaveCurrentFadeValue()
{
    for (INT Slot = 1; Slot < SOUND_SLOTS; Slot++)
    {
        SavedFadeTarget[Slot] = FadeTarget[Slot];
        // Remembers the time still to run: a fade of 3 seconds that is 1 second in saves 2.
        SavedFadeRemaining[Slot] = std::max(FadeDuration[Slot] - FadeElapsed[Slot], 0.0f);
    }
    // The pause itself waits for TickUpdate, so a fade-out begun after this call is still heard to
    // its end.
    bPauseWhenFadesDone = 1;
}

void UOvixAudioSubsystem::SND_ReturnSavedFadeValue(FLOAT Seconds)
{
    // Cleared first, or the end of the returning fades would pause the sounds again.
    bPauseWhenFadesDone = 0;
    SND_fn_vResumeAllSoundObjectTypes();
    for (INT Slot = 1; Slot < SOUND_SLOTS; Slot++)
    {
        FadeStart[Slot] = FadeCurrent[Slot];
        FadeTarget[Slot] = SavedFadeTarget[Slot];
        // Too little time left: the fade takes the given time.
        FadeDuration[Slot] = SavedFadeRemaining[Slot] > Seconds ? SavedFadeRemaining[Slot] : Seconds;
        FadeElapsed[Slot] = 0.0f;
    }
    bFadesIdle = 0;
}

/*-----------------------------------------------------------------------------
	Banks and the level's sound map.
-----------------------------------------------------------------------------*/

stSoundBankInfo* UOvixAudioSubsystem::FindBank(const FString& Name)
{
    for (stSoundBankInfo* Bank : SoundBanks)
        if (Bank->BankName == Name)
            return Bank;
    return nullptr;
}

void UOvixAudioSubsystem::AddSoundBank(FString Name, ELoadBankSound LoadType)
{
    // A bank's LoadState is 0 when listed but not loaded, 1 when loaded and 2 when marked for
    // unloading. Adding a known name makes no second entry; a marked bank goes back to 1, which
    // spares an unload and a reload, and keeps its LoadType.
    stSoundBankInfo* Bank = FindBank(Name);
    if (!Bank)
        SoundBanks.AddItem(new stSoundBankInfo{Name, 0, LoadType});
    else if (Bank->LoadState == 2)
        Bank->LoadState = 1;
}

void UOvixAudioSubsystem::SetBankInfo(EKvSoundState State)
{
    if (State == 0)
    {
        // Only marks: the banks stay loaded until CleanUp, so AddSoundBank can still reclaim them.
        for (stSoundBankInfo* Bank : SoundBanks)
            if (Bank->LoadType == 3 && Bank->LoadState != 0)
                Bank->LoadState = 2;
    }
    else if (State == 1)
    {
        AmbientActors.Empty();
        for (INT i = 0; i < SoundBanks.Num();)
        {
            stSoundBankInfo* Bank = SoundBanks(i);
            // An entry that never got loaded has nothing to unload and is dropped at once. Banks
            // of type 0 are kept in both cases.
            if (Bank->LoadType != 0 && Bank->LoadState == 0)
            {
                delete Bank;
                SoundBanks.Remove(i);
                continue;
            }
            if (Bank->LoadType != 0)
                Bank->LoadState = 2;
            i++;
        }
    }
}

void UOvixAudioSubsystem::CleanUp()
{
    // Unloaded entries are collected and removed after the loop, as removing them inside would
    // shift the array being walked.
    TArray<stSoundBankInfo*> Unloaded;
    for (stSoundBankInfo* Bank : SoundBanks)
    {
        char Name[256];
        appStrncpy(Name, *Bank->BankName, (INT)sizeof(Name));
        if (Bank->LoadState == 2)
        {
            // Ends all recorded sounds first, music included, since any of them may be playing
            // from the bank's data.
            StopSoundPlaying(FString());
            const UBOOL bUnloaded = SND_fn_bUnLoadBank(Name);
            // If the unload fails, the entry stays listed with state 0, so the next CleanUp asks
            // for it to be loaded.
            Bank->LoadState = 0;
            if (bUnloaded)
                Unloaded.AddItem(Bank);
        }
        else if (Bank->LoadState == 0)
        {
            // A host copy outside the language directory is read through
            // once (it only has an effect where a host file system is seen).
            if (!GFileManager->FileExist(*(FString("..\\Sounds\\int\\") + Name + ".SB2")))
                if (FArchive* Reader =
                        GFileManager->CreateFileReader(*(FString("..\\Sounds\\") + Name + ".SB2"), 0, GNull))
                {
                    BYTE Byte;
                    for (INT i = Reader->TotalSize(); i > 0 && !Reader->GetError(); i--)
                        Reader->Serialize(&Byte, 1);
                    delete Reader;
                }
            // After a failed load the state remains 0, so each later CleanUp tries again.
            if (SND_fn_bLoadBank(Name))
            {
                Bank->LoadState = 1;
                GLog->Logf("### Sound Bank %s loaded", Name);
            }
            else
                GLog->Logf("### Sound Bank %s can't be loaded", Name);
        }
    }
    for (stSoundBankInfo* Bank : Unloaded)
    {
        SoundBanks.RemoveItem(Bank);
        delete Bank;
    }
    SND_fn_vSetSoundEffect(0);
}

void UOvixAudioSubsystem::LoadBankMap(ULevel*, INT)
{
    // Map names containing "Entry" skip both the fade and the load.
    if (!std::strstr(g_SoundMapName, "Entry"))
    {
        // The loading sound fades out over two seconds, set every 0.2 s;
        // the wait idles so that a virtual clock moves.
        const DOUBLE Start = appSeconds();
        for (;;)
        {
            const DOUBLE Elapsed = appSeconds() - Start;
            // Falls in a straight line from 16383: one second in, half is left, 8191 after
            // truncation.
            ssSetVolSimpleSound((INT)(((2.0 - Elapsed) / 2.0) * 16383.0));
            const DOUBLE Set = appSeconds();
            while (appSeconds() - Set < 0.2)
                appSleep(0.01f);
            if (appSeconds() - Start >= 2.0)
                break;
        }
        ssStopSimpleSound();
        // The name is emptied only on success, so after a failure it is still there for another
        // try.
        if (!SND_fn_bLoadMap(g_SoundMapName))
            GLog->Logf("Can't load map %s", g_SoundMapName);
        else
        {
            g_SoundMapName[0] = 0;
            mvClearMusicIOPBuffer();
        }
    }
    // Fades from the previous level may have left slots quiet; the music keeps its level across
    // the change.
    SND_ResetVolume_ButOneTypeSound(SLOT_Music);
}

/*-----------------------------------------------------------------------------
	Ambience.
-----------------------------------------------------------------------------*/

void UOvixAudioSubsystem::NoteDestroy(AActor* Actor)
{
    // Without this, UpdateAmbientSounds would go on reading an actor that no longer exists.
    AmbientActors.RemoveItem(Actor);
}

void UOvixAudioSubsystem::PostLoadMap(ULevel* Level)
{
    // These pointers refer to the previous level's objects, so they are dropped even when the
    // library is not running.
    AmbientActors.Empty();
    m_pLastAmbienceObject = nullptr;
    m_pLastViewPortActor = nullptr;
    DeferredSound = nullptr;
    if (!m_bInitialized)
        return;
    // Restarts the warm-up, so the slots PlaySound gates on it stay silent for the new level's
    // first updates.
    if (m_pViewport)
        m_pViewport->AudioWarmUp = 0;
    if (!Level)
        return;
    for (INT i = 0; i < Level->Actors.Num(); i++)
    {
        AActor* Actor = Level->Actors(i);
        if (!Actor || Actor->bDeleteMe)
            continue;
        // Besides the ambience sounds, the game's sounding objects (doors,
        // objects whose states sound) and the movers that sound opening.
        bool bListed = Actor->AmbienceSound != nullptr || Actor->IsAmbienceSource();
        if (!bListed && Actor->IsA(AMover::StaticClass()) && static_cast<AMover*>(Actor)->OpeningSound)
            bListed = true;
        if (bListed)
            AmbientActors.AddItem(Actor);
    }
}

namespace
{
// Compares zone numbers, so two zone objects with the same number count as one; null entries are
// skipped.
bool ZoneListed(const AActor* Actor, INT Zone)
{
    for (AZoneInfo* Listed : Actor->AmbienceZones)
        if (Listed && Listed->Region.ZoneNumber == Zone)
            return true;
    return false;
}
} // namespace

void UOvixAudioSubsystem::UpdateAmbientSounds(FCoords&)
{
    FKvTimerScope Timer(stKvProfStats[KVPROF_AmbientSound]);
    APlayerController* Player = ViewportPlayer();
    if (!Player)
        return;
    ALevelInfo* Info = Player->Level;
    // Until three updates have passed and the level's bit 2 is set, no ambience starts. Clearing
    // the last view target makes the zone block below run on the first update after the gate
    // opens.
    if (m_pViewport->AudioWarmUp < 3 || !Info || !(Info->SoundFlags & 2))
    {
        if (m_pViewport->AudioWarmUp < 3)
            m_pViewport->AudioWarmUp++;
        m_pLastViewPortActor = nullptr;
        return;
    }
    // Zone ambience is exchanged when the view target changes; the old zone's or volume's sounds
    // are stopped before the new ones start.
    if (Player->ViewTarget != m_pLastViewPortActor)
    {
        m_pLastViewPortActor = Player->ViewTarget;
        if (AActor* Current = Player->CurrentAmbience)
        {
            // On the first pass there is no previous ambience, so the current one stands in and
            // its sounds are simply restarted.
            if (!m_pLastAmbienceObject)
                m_pLastAmbienceObject = Current;
            AActor* Last = m_pLastAmbienceObject;
            const TArray<USound*>* Old = nullptr;
            if (Last->IsA(AZoneInfo::StaticClass()))
            {
                AZoneInfo* Zone = static_cast<AZoneInfo*>(Last);
                Old = Player->bSoundAlternate ? &Zone->ZoneAmbienceAlternate : &Zone->ZoneAmbience;
            }
            else
                Old = Last->GetVolumeAmbience(Player->bSoundAlternate);
            if (Old)
                for (USound* S : *Old)
                    StopSound(Last, S);
            const TArray<USound*>* New = nullptr;
            if (Current->IsA(AZoneInfo::StaticClass()))
            {
                AZoneInfo* Zone = static_cast<AZoneInfo*>(Current);
                // A restart plays the zone's restart sounds in place of its usual list. Clearing
                // bAmbiencePlaying makes the loop below start the sounds of audible listed actors
                // anew, and the request is used up.
                if (Player->bRestartAmbience)
                {
                    for (USound* S : Zone->ZoneAmbienceRestart)
                        PlaySound(Current, S, SLOT_ZoneAmbience, 0);
                    Player->bRestartAmbience = 0;
                    for (AActor* Actor : AmbientActors)
                        if (Actor)
                            Actor->bAmbiencePlaying = 0;
                }
                else
                    New = Player->bSoundAlternate ? &Zone->ZoneAmbienceAlternate : &Zone->ZoneAmbience;
            }
            else
                New = Current->GetVolumeAmbience(Player->bSoundAlternate);
            if (New)
                for (USound* S : *New)
                    PlaySound(Current, S, SLOT_ZoneAmbience, 0);
        }
    }
    m_pLastAmbienceObject = Player->CurrentAmbience;
    AActor* Target = Player->ViewTarget;
    if (!Target)
        return;
    // Distance is measured from the camera, while zones and line of sight are judged from the view
    // target.
    const FVector Camera = m_pViewport->CameraLocation;
    for (INT i = 0; i < AmbientActors.Num(); i++)
    {
        AActor* Actor = AmbientActors(i);
        if (!Actor)
            continue;
        // An actor that has lost its sound while playing gets its stop sound, once. Otherwise its
        // state may supply a sound, which is first considered on the next update.
        if (!Actor->AmbienceSound)
        {
            if (Actor->bAmbiencePlaying)
            {
                if (Actor->AmbienceStopSound)
                    PlaySound(Actor, Actor->AmbienceStopSound, SLOT_Ambience, 1);
                Actor->bAmbiencePlaying = 0;
            }
            // An object whose damage state sounds takes its state's sound.
            else
                Actor->GetStateAmbience(Actor->AmbienceSound, Actor->AmbienceStopSound);
            continue;
        }
        bool bAudible = true;
        if (Actor->bAmbienceOwnZoneOnly && Target->Region.ZoneNumber != Actor->Region.ZoneNumber)
            bAudible = false;
        // The line trace runs only if the zone test has passed, which saves its cost for actors
        // already ruled out.
        if (bAudible && Actor->bAmbienceNeedsSight && Actor->XLevel)
        {
            FCheckResult Hit(1.0f);
            bAudible = Actor->XLevel->SingleLineCheck(Hit, Target, Actor->Location, Target->Location, 0x286) != 0;
        }
        // With bAmbienceZonesInclusive the zone list alone decides and replaces the results above.
        // Without it the list works the other way: a view target in a listed zone hears nothing.
        if (Actor->bAmbienceZonesInclusive)
            bAudible = ZoneListed(Actor, Target->Region.ZoneNumber);
        else if (ZoneListed(Actor, Target->Region.ZoneNumber))
            bAudible = false;
        if (USound *StateSound = nullptr, *StateStopSound = nullptr;
            Actor->GetStateAmbience(StateSound, StateStopSound))
        {
            // The old sound has to be ended before the new pointers are stored, because StopSound
            // finds its record by the old AmbienceSound. With the flag cleared, the new sound
            // starts below if it is audible.
            if (Actor->bAmbiencePlaying)
            {
                if (Actor->AmbienceStopSound)
                    PlaySound(Actor, Actor->AmbienceStopSound, SLOT_Ambience, 1);
                else
                    StopSound(Actor, Actor->AmbienceSound);
                Actor->bAmbiencePlaying = 0;
            }
            Actor->AmbienceSound = StateSound;
            Actor->AmbienceStopSound = StateStopSound;
        }
        if (bAudible && (Actor->Location - Camera).SizeSquared() <= Actor->AudibleRadius * Actor->AudibleRadius)
        {
            // bAmbiencePlaying marks the actor as handled, so its sound is requested on entering
            // earshot and not again on each update.
            if (Actor->bAmbiencePlaying)
                continue;
            Actor->bAmbiencePlaying = 1;
            if (Actor->bAmbiencePlayOnce)
            {
                // A play-once actor is still marked as playing on later visits, but its sound is
                // not requested again.
                if (Actor->bAmbiencePlayedOnce)
                    continue;
                Actor->bAmbiencePlayedOnce = 1;
            }
            if (Actor->AmbienceSound)
                PlaySound(Actor, Actor->AmbienceSound, SLOT_Ambience, 0);
        }
        else if (Actor->bAmbiencePlaying)
        {
            // Flag 1 takes the stop sound past the earshot test in PlaySound, which this actor may
            // fail by now. Without a stop sound the ambience is cut off directly.
            if (Actor->AmbienceStopSound)
                PlaySound(Actor, Actor->AmbienceStopSound, SLOT_Ambience, 1);
            else
                StopSound(Actor, Actor->AmbienceSound);
            Actor->bAmbiencePlaying = 0;
        }
    }
}
