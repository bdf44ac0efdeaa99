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
// The demo movie to play at the next pass through the restart point: 0 none,
// 1 the intro, 2 the ending.
extern INT GDemoMovieID;
// The demo-disc launcher's play mode (1 = attract mode) and its two
// inactivity time-outs (which nothing uses).
extern _WORD playmode;
extern _WORD to_inactive;
extern _WORD to_total;
// Files come from the disc image.
extern UBOOL GUseDiskImage;
// Sound is off ("nosound").
extern UBOOL GNoSound;
// The executable's path, as the launcher gave it.
enum { ARGV0_SIZE = 256 };
extern char gargv0[ARGV0_SIZE];
// The disc path prefix of data directories; empty when files come from the
// host.
enum { CD_PATH_SIZE = 256 };
extern char GCdPath[CD_PATH_SIZE];

// Passes of the main loop since the last map load (the map loader resets it).
extern INT loop_count;
// The reciprocal of the last frame's time, truncated.
extern INT gFrameRate;

// The threaded hourglass of a long load; nothing on this console.
inline void StartThreadedHourGlass() {}
inline void StopThreadedHourGlass() {}
