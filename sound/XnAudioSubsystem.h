// UAudioSubsystem: the engine's audio subsystem as the world sees it.
#pragma once

#include "core/XnSubsystem.h"

class AActor;

class UAudioSubsystem : public USubsystem
{
    DECLARE_ABSTRACT_CLASS(UAudioSubsystem, USubsystem, CLASS_Abstract | CLASS_Transient, Engine)
    static void InternalConstructor(void* X)
    {
        if (X)
            UObject::InternalConstructor(X);
    }

public:
    UAudioSubsystem() {}

    // Releases the sounds attached to a destroyed actor.
    virtual void NoteDestroy(AActor* Actor) = 0;
    // Switches the bookkeeping of loaded sound banks to a sound state.
    virtual void SetBankInfo(INT State) = 0;
    // Unloads the sound banks marked for unloading at the end of loading.
    virtual void CleanUp() = 0;
};
