// The log device start-up installs as GLog: each message as one bare line on
// the console output.
#pragma once

#include "core/FOutputDevice.h"

class FOutputDevicePSX2Log : public FOutputDevice
{
public:
    // Drops the colour events White to Yellow; prints at most 1023
    // characters of every other message.
    void Serialize(const char* V, EName Event) override;
};
