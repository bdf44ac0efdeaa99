// UOvixAudioSubsystem: the audio subsystem over the in-house sound engine.
// It starts the engine at the first real viewport, places sounds through
// callbacks on actors and the view target, tracks the requests it starts,
// runs per-slot fades, loads banks per game state and the level's sound
// map, and drives the ambience of actors, zones and sound volumes.
#pragma once

#include "core/XnCore.h"
#include "sound/XnAudioSubsystem.h"

class AActor;
class USound;

// One tracked request.
struct SoundInfo
{
    USound* PlayedSound;
    // Null once the sound is detached from its actor.
    AActor* SourceActor;
    INT RequestHandle;
    INT SoundSlot;
};

// One requested bank.
struct stSoundBankInfo
{
    FString BankName;
    // 0 to be loaded, 1 loaded, 2 to be unloaded.
    INT LoadState;
    ELoadBankSound LoadType;
};

enum
{
    SOUND_SLOTS = 12, // slots 1 to 11 are sound object types
    SLOT_Music = 5,
    SLOT_Menu = 9,
    SLOT_Deferred = 10,
    SLOT_Ambience = 1,
    SLOT_ZoneAmbience = 11,
};

class UOvixAudioSubsystem : public UAudioSubsystem
{
    DECLARE_CLASS(UOvixAudioSubsystem, UAudioSubsystem, CLASS_Config, OvixAudio)

public:
    TArray<SoundInfo*> PlayingSounds;
    // In request order; names compared without case.
    TArray<stSoundBankInfo*> SoundBanks;
    USound* DeferredSound = nullptr;
    UBOOL bMusicPlaying = 0;
    FLOAT FadeDuration[SOUND_SLOTS] = {};
    FLOAT FadeElapsed[SOUND_SLOTS] = {};
    FLOAT FadeTarget[SOUND_SLOTS] = {};
    FLOAT FadeStart[SOUND_SLOTS] = {};
    FLOAT FadeCurrent[SOUND_SLOTS] = {};
    FLOAT SavedFadeTarget[SOUND_SLOTS] = {};
    FLOAT SavedFadeRemaining[SOUND_SLOTS] = {};
    FLOAT FadeBaseVolume[SOUND_SLOTS] = {};
    FLOAT FadeStopWhenDone[SOUND_SLOTS] = {};
    UBOOL bFadesIdle = 1;
    UBOOL bPauseWhenFadesDone = 0;
    INT MicroHandle = 0;
    // Music, voices, effects and the fourth line.
    INT VolumeLineHandles[4] = {};
    TArray<AActor*> AmbientActors;

    // Class-wide: the sound engine was started here; the listener's
    // viewport; the ambience bookkeeping; each slot's initial dB volume.
    static UBOOL m_bInitialized;
    static UViewport* m_pViewport;
    static AActor* m_pLastViewPortActor;
    static AActor* m_pLastAmbienceObject;
    static FLOAT m_VolumeInit[SOUND_SLOTS];

    UOvixAudioSubsystem() {}
    ~UOvixAudioSubsystem() override;

    void Destroy() override;
    void ShutdownAfterError() override;
    void PostEditChange() override;

    UBOOL Init() override { return 1; }
    UBOOL Exec(const char* Cmd, FOutputDevice& Ar) override;
    void Update(FSceneNode* Scene) override;
    void RegisterSound(USound* Sound) override;
    void UnregisterSound(USound*) override {}
    UBOOL SetViewport(UViewport* InViewport) override;
    UViewport* GetViewport() override { return m_pViewport; }
    void PostLoadMap(ULevel* Level) override;
    void LoadBankMap(ULevel* Level, INT GameType) override;
    UBOOL PlaySound(AActor* Actor, USound* Sound, ESoundSlot Slot, INT Flags) override;
    void SND_SetSoundOptions() override;
    UBOOL SND_IsSoundPlaying(AActor* Actor, USound* Sound) override;
    FLOAT SND_GetVolumeLine(ESoundVolume Line) override;
    void SND_SetVolumeLine(ESoundVolume Line, FLOAT Db) override;
    void SND_ResetVolume_AllTypeSound() override;
    void SND_ResetVolume_ButOneTypeSound(ESoundSlot Slot) override;
    void SND_ResetVolumeSoundObjectType(ESoundSlot Slot) override;
    void SND_ChangeVolume_TypeSound(ESoundSlot Slot, FLOAT Db) override;
    void SND_ChangeVolumeLinear_TypeSound(ESoundSlot Slot, INT Percent) override;
    void SND_ChangeVolume_Actor(AActor* Actor, ESoundSlot Slot, FLOAT Db) override;
    FLOAT SND_GetVolume_TypeSound(ESoundSlot Slot) override;
    void SND_ChangeVolume_AllTypeSound(FLOAT Db) override;
    void SND_ChangeVolume_AllButOneTypeSound(ESoundSlot Slot, FLOAT Db) override;
    FLOAT SND_GetVolumeInit_TypeSound(ESoundSlot Slot) override;
    void StopAllSoundsActor(AActor* Actor, ESoundSlot Slot) override;
    void StopAllSounds() override;
    void StopAllSoundsType(ESoundSlot Slot) override;
    void AddAndFindBankInSound(USound*, ELoadBankSound) override {}
    void AddSoundBank(FString Name, ELoadBankSound LoadType) override;
    void SND_FadeSound(FLOAT Seconds, INT Percent, ESoundSlot Slot) override;
    void SND_FadeSoundAndStop(FLOAT Seconds, ESoundSlot Slot) override;
    void SND_SaveCurrentFadeValue() override;
    void SND_ReturnSavedFadeValue(FLOAT Seconds) override;
    void SND_Pause(ESoundSlot Slot) override;
    void SND_UnPause(ESoundSlot Slot) override;
    void TickUpdate(FLOAT DeltaSeconds, ALevelInfo* LevelInfo) override;
    void SetAudioOutputVoicePort(INT) override {}
    void SetAudioOutputVoice(EGameOptionsAudioOutput) override {}
    void CleanUp() override;
    void SetBankInfo(EKvSoundState State) override;
    INT PlayMusic(USound* Sound, INT Force) override;
    INT StopMusic(USound* Sound) override;
    void StopAllMusic() override;
    UBOOL StopSound(AActor* Actor, USound* Sound) override;
    INT PlayMusic(FString, FLOAT) override { return 0; }
    INT StopMusic(INT, FLOAT) override { return 0; }
    INT StopAllMusic(FLOAT) override { return 0; }
    void NoteDestroy(AActor* Actor) override;
    FLOAT GetPosition(AActor* Actor, USound* Sound) override;
    FLOAT GetDuration(USound* Sound) override;

    // Stops every tracked request; the text is not used.
    void StopSoundPlaying(FString);
    // The per-frame tidying of the tracked requests.
    void UpdateSoundList();
    // The per-frame ambience step; the coordinates are not used.
    void UpdateAmbientSounds(FCoords& Coords);
    // The sound object types of slots 1 to 11 and their volumes.
    void CreateSoundTypes();

private:
    // Starts a request and tracks it; -1 when refused.
    INT Request(USound* Sound, AActor* Actor, INT Object, ESoundSlot Slot);
    void RemoveAt(INT Index);
    stSoundBankInfo* FindBank(const FString& Name);
    void ResetFadeState(ESoundSlot Slot);
};

// Percent (0-100) to dB; 0 or less gives -96.
FLOAT SndPercentToDb(FLOAT Percent);
