// UAudioSubsystem: the engine's audio subsystem as the engine sees it.
// Least form: the operations the engine, the tick and the draw call; the
// sound engine's implementation supplies them.
#pragma once

#include "core/XnSubsystem.h"

class FSceneNode;
class ALevelInfo;
class AActor;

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
};
