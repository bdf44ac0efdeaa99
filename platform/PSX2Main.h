// The globals of the program's start-up, main loop and level change that
// layers below the program read or set. Those declared XN_KEPT carry over a
// restart in place; the others go back to their start-up values.
#pragma once

#include "core/CoreTypes.h"

// The globals snapshot is in use: a level change restarts the program in
// place instead of shutting it down.
extern UBOOL GLoadGVs;
// Start in the split-screen menus.
extern UBOOL GSplitScreenMenu;
// Two players share the screen.
extern UBOOL GSplitScreen;

// Passes of the main loop since the last map load (the map loader resets it).
extern INT loop_count;

// The threaded hourglass of a long load; nothing on this console.
inline void StartThreadedHourGlass() {}
inline void StopThreadedHourGlass() {}
