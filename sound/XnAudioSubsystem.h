// UAudioSubsystem: the engine's audio subsystem as the engine sees it. The
// operations have empty defaults so that recording subsystems (tests, tools)
// override only what they use; UOvixAudioSubsystem implements them all.
#pragma once

#include "core/XnSubsystem.h"

class FSceneNode;
struct FCoords;
class ALevelInfo;
class AActor;
class ULevel;
class UViewport;
class USound;

// Sound slots: one sound object type of the sound engine each (0 is its
// default type; 5 music, 9 menus, 11 zone ambience, ...).
typedef INT ESoundSlot;
// How a bank is kept: 0 across sound states, 3 released by sound state 0,
// others by sound state 1.
typedef INT ELoadBankSound;
// The game's sound state given to SetBankInfo.
typedef INT EKvSoundState;
// 0-3: the volume lines music, voices, effects and the fourth line.
typedef INT ESoundVolume;
typedef INT EGameOptionsAudioOutput;

class UAudioSubsystem : public USubsystem
{
    DECLARE_ABSTRACT_CLASS(UAudioSubsystem, USubsystem, CLASS_Abstract | CLASS_Transient | CLASS_Config, Engine)
    static void InternalConstructor(void* X) { UObject::InternalConstructor(X); }

public:
    // Non-zero: sounds are not placed in 3D (no sound object is given).
    UBOOL bNo3DSound = 0;

    UAudioSubsystem() {}
    ~UAudioSubsystem() override { ConditionalDestroy(); }

    // Whether the subsystem may be kept; a subsystem that fails is dropped.
    virtual UBOOL Init() = 0;
    UBOOL Exec(const char* /*Cmd*/, FOutputDevice& /*Ar*/) override { return 0; }
    // Once per rendered frame; a scene node runs the ambient update.
    virtual void Update(FSceneNode* /*Scene*/) {}
    // A sound asset after its loading, and before its destruction.
    virtual void RegisterSound(USound* /*Sound*/) {}
    virtual void UnregisterSound(USound* /*Sound*/) {}
    // The listener's viewport; the marker value (all bits set) answers true
    // and changes nothing. False when the sound engine does not start.
    virtual UBOOL SetViewport(UViewport* InViewport);
    // Completes the sound set-up of a loaded level (ambient actors).
    virtual void PostLoadMap(ULevel* /*Level*/) {}
    // Loads the level's sound map before the map.
    virtual void LoadBankMap(ULevel* /*Level*/, INT /*GameType*/) {}
    // Plays a sound of an actor in a slot; non-zero Flags plays it even out
    // of earshot. True when a request was started.
    virtual UBOOL PlaySound(AActor* /*Actor*/, USound* /*Sound*/, ESoundSlot /*Slot*/, INT /*Flags*/) { return 0; }
    // Applies the directories and the volume options of the game options.
    virtual void SND_SetSoundOptions() {}
    virtual UBOOL SND_IsSoundPlaying(AActor* /*Actor*/, USound* /*Sound*/) { return 0; }
    virtual FLOAT SND_GetVolumeLine(ESoundVolume /*Line*/) { return 0.0f; }
    virtual void SND_SetVolumeLine(ESoundVolume /*Line*/, FLOAT /*Db*/) {}
    virtual void SND_ResetVolume_AllTypeSound() {}
    virtual void SND_ResetVolume_ButOneTypeSound(ESoundSlot /*Slot*/) {}
    virtual void SND_ResetVolumeSoundObjectType(ESoundSlot /*Slot*/) {}
    virtual void SND_ChangeVolume_TypeSound(ESoundSlot /*Slot*/, FLOAT /*Db*/) {}
    virtual void SND_ChangeVolumeLinear_TypeSound(ESoundSlot /*Slot*/, INT /*Percent*/) {}
    virtual void SND_ChangeVolume_Actor(AActor* /*Actor*/, ESoundSlot /*Slot*/, FLOAT /*Db*/) {}
    virtual FLOAT SND_GetVolume_TypeSound(ESoundSlot /*Slot*/) { return 0.0f; }
    virtual void SND_ChangeVolume_AllTypeSound(FLOAT /*Db*/) {}
    virtual void SND_ChangeVolume_AllButOneTypeSound(ESoundSlot /*Slot*/, FLOAT /*Db*/) {}
    virtual FLOAT SND_GetVolumeInit_TypeSound(ESoundSlot /*Slot*/) { return 0.0f; }
    // Slot 0 means every slot.
    virtual void StopAllSoundsActor(AActor* /*Actor*/, ESoundSlot /*Slot*/) {}
    virtual void StopAllSounds() {}
    virtual void StopAllSoundsType(ESoundSlot /*Slot*/) {}
    virtual void AddAndFindBankInSound(USound* /*Sound*/, ELoadBankSound /*Mode*/) {}
    virtual void AddSoundBank(FString /*Name*/, ELoadBankSound /*Mode*/) {}
    virtual void SND_FadeSound(FLOAT /*Seconds*/, INT /*Percent*/, ESoundSlot /*Slot*/) {}
    // Fades the sound of a slot out over Seconds and stops it.
    virtual void SND_FadeSoundAndStop(FLOAT /*Seconds*/, ESoundSlot /*Slot*/) {}
    virtual void SND_SaveCurrentFadeValue() {}
    virtual void SND_ReturnSavedFadeValue(FLOAT /*Seconds*/) {}
    virtual void SND_Pause(ESoundSlot /*Slot*/) {}
    virtual void SND_UnPause(ESoundSlot /*Slot*/) {}
    // The fade step, once per game tick.
    virtual void TickUpdate(FLOAT /*DeltaSeconds*/, ALevelInfo* /*LevelInfo*/) {}
    virtual void SetAudioOutputVoicePort(INT /*Port*/) {}
    virtual void SetAudioOutputVoice(EGameOptionsAudioOutput /*Mode*/) {}
    // Applies the pending bank loads and unloads.
    virtual void CleanUp() {}
    // Marks banks for release on a change of the game's sound state.
    virtual void SetBankInfo(EKvSoundState /*SoundState*/) {}
    virtual INT PlayMusic(USound* /*Sound*/, INT /*Force*/) { return 0; }
    virtual INT StopMusic(USound* /*Sound*/) { return 0; }
    virtual void StopAllMusic() {}
    virtual UBOOL StopSound(AActor* /*Actor*/, USound* /*Sound*/) { return 0; }
    virtual INT PlayMusic(FString /*Name*/, FLOAT /*Seconds*/) { return 0; }
    virtual INT StopMusic(INT /*Id*/, FLOAT /*Seconds*/) { return 0; }
    virtual INT StopAllMusic(FLOAT /*Seconds*/) { return 0; }
    // Forgets a destroyed actor (the ambient list).
    virtual void NoteDestroy(AActor* /*Actor*/) {}
    virtual UViewport* GetViewport() { return Viewport; }
    virtual FLOAT GetPosition(AActor* /*Actor*/, USound* /*Sound*/) { return 0.0f; }
    // Length in seconds of a sound the asset cannot time itself.
    virtual FLOAT GetDuration(USound* /*Sound*/) { return 0.0f; }

protected:
    UViewport* Viewport = nullptr;
};

// The marker SetViewport answers without a change.
#define AUDIO_VIEWPORT_MARKER ((UViewport*)(intptr_t)-1)

// Sets the name of the map whose sound map LoadBankMap loads next.
void SND_vSetSoundMapName(const char* Map);
