// The menus' memory-card manager in its least form (until the menu screens
// land): the one object start-up asks for at every pass, whose state it
// clears.
#pragma once

#include "core/CoreTypes.h"

class MemoryCardManager
{
public:
    // What the manager is doing; 0 idle.
    INT state = 0;

    // The one manager.
    static MemoryCardManager* Create();
};
