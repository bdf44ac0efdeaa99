// The host entry's own switches, in their least form (start-up's issue adds
// the rest): taken off the command line before the program sees it.
//   --virtual-clock        the console's clock moves only by whole blanks
//   --frames N             run N frames (blanks), then stop
//   --dump-sound FILE.wav  the sound processor's output into a WAV file
#pragma once

#include "console/BaseTypes.h"

struct FHostSwitches
{
    bool VirtualClock = false;
    INT Frames = 0;
    const char* DumpSound = nullptr;
};

// Removes the switches from argv (argc shrinks). False for a bad one, with
// a message in Error.
bool HostSwitchesParse(int& argc, char** argv, FHostSwitches& Out, char* Error, INT ErrorSize);

// A line per switch, for the usage message.
extern const char HostSwitchesUsage[];
