// UAudioSubsystem: the engine's audio subsystem as the engine sees it.
// Least form: the operations the engine, the tick and the draw call; the
// sound engine's implementation supplies them.
#pragma once

#include "core/XnSubsystem.h"

class FSceneNode;
class ALevelInfo;
class AActor;
class ULevel;
class UViewport;
class USound;

class UAudioSubsystem : public USubsystem
{
    DECLARE_ABSTRACT_CLASS(UAudioSubsystem, USubsystem, CLASS_Abstract | CLASS_Transient | CLASS_Config, Engine)
    static void InternalConstructor(void* X) { UObject::InternalConstructor(X); }

public:
    UAudioSubsystem() {}
    ~UAudioSubsystem() override { ConditionalDestroy(); }

    // Whether the sound hardware started; a subsystem that fails is dropped.
    virtual UBOOL Init() = 0;
    UBOOL Exec(const char* /*Cmd*/, FOutputDevice& /*Ar*/) override { return 0; }
    virtual void Update(FSceneNode* /*Scene*/) {}
    virtual void StopAllSounds() {}
    virtual void TickUpdate(FLOAT /*DeltaSeconds*/, ALevelInfo* /*LevelInfo*/) {}
    virtual void CleanUp() {}
    virtual void SetBankInfo(INT /*SoundState*/) {}
    // Releases the sounds attached to a destroyed actor.
    virtual void NoteDestroy(AActor* /*Actor*/) {}
    // A sound asset after its loading, and before its destruction.
    virtual void RegisterSound(USound* /*Sound*/) {}
    virtual void UnregisterSound(USound* /*Sound*/) {}
    // Length in seconds of a sound the asset cannot time itself.
    virtual FLOAT GetDuration(USound* /*Sound*/) { return 0.0f; }
    // The listener's viewport; the marker value (all bits set) answers true
    // and changes nothing. False when the sound engine does not start.
    virtual UBOOL SetViewport(UViewport* InViewport);
    virtual UViewport* GetViewport() { return Viewport; }
    // Loads the sound bank map of the level for the game type, and completes
    // the sound set-up of a loaded level.
    virtual void LoadBankMap(ULevel* /*Level*/, INT /*GameType*/) {}
    virtual void PostLoadMap(ULevel* /*Level*/) {}
    // Plays a sound for the local player from an actor (none: not placed).
    virtual void PlaySound(AActor* /*Actor*/, USound* /*Sound*/, INT /*Slot*/, INT /*Flags*/) {}
    // Applies the sound options of the game options.
    virtual void SND_SetSoundOptions() {}
    // Fades the sound of a slot out over Seconds and stops it.
    virtual void SND_FadeSoundAndStop(FLOAT /*Seconds*/, INT /*Slot*/) {}

protected:
    UViewport* Viewport = nullptr;
};

// The marker SetViewport answers without a change.
#define AUDIO_VIEWPORT_MARKER ((UViewport*)(intptr_t)-1)

// Sets the map name the sound data are looked up under.
void SND_vSetSoundMapName(const char* Map);
