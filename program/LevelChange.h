// Level change and restart. A level change restarts the program inside the
// same process: the main loop returns, CleanUpLevel releases what the level
// holds outside the object system, and start-up runs again from its restart
// point, where the engine heap starts empty and the globals go back to
// their start-up values (program/GlobalVars.h). The IOP, its memory and the
// restart block (platform/RestartInfo.h) carry on. Only the demo disc's
// paths start an executable (RestartPS2).
#pragma once

#include "core/CoreTypes.h"

// The restart point, the first step of every pass of start-up: the host
// files left open by the last level's objects are closed, the engine heap
// starts empty, the globals snapshot is restored (from the second pass on),
// "-savegvs" writes "GVSOFF.DAT" (unless "-sle"), "-loadgvs" reads it;
// either sets GLoadGVs and empties the heap once more. The first pass takes
// the snapshot, after any "GVSOFF.DAT" was applied.
void EnterRestartPoint();

// Releases the level before a restart in place or a hand-over: waits for
// the GS and two vertical blanks; closes the disc image's reads, cache and
// image; stops the voice engine (not in the split-screen menus); destroys
// the engine's audio subsystem; closes the movie player (its decoder holds
// host memory, which the fresh engine heap does not take back); restarts the
// sound engine's IOP side; removes the render device's interrupt handlers.
void CleanUpLevel();

// Starts this program again on MapName ("-restart" and "-wantload" unless
// bPlain), or hands the console back to the demo disc's menu when MapName is
// "sonymenu" (any case). Returns only when no executable could be started:
// a map name over 122 characters is refused with a message.
enum { RESTART_MAP_NAME_MAX = 122 };
void RestartPS2(bool bPlain, const char* MapName);
