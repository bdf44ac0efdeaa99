// USound: a sound object of a package, as the engine hands it to the audio
// subsystem. Least form: the class only; the sound data come with the sound
// resources.
#pragma once

#include "core/XnClass.h"

class USound : public UObject
{
    DECLARE_ENGINE_CLASS(USound, UObject, 0, Engine)

public:
    USound() {}
    ~USound() override { ConditionalDestroy(); }
};
