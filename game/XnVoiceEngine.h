// CVoiceEngine: the voice-command engine (spoken team orders). Least form:
// the three operations start-up, the restart and the game tick call, each
// counted, until the speech code lands.
#pragma once

#include "core/CoreTypes.h"

class CVoiceEngine
{
public:
    INT Initializations = 0;
    INT UnInitializations = 0;
    INT Updates = 0;

    // Starts the engine (every pass of start-up, except in the split-screen
    // menus).
    void Initialize() { Initializations++; }
    // Stops it before a restart in place.
    void UnInitialize() { UnInitializations++; }
    // The per-frame update, first in every game-engine tick.
    void UpdateEngine() { Updates++; }
};

extern CVoiceEngine g_voiceEngine;
