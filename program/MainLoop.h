// The main loop: one frame per pass, from the end of start-up until a level
// change is requested or the program is asked to exit. Each pass measures
// the frame's time from the cycle counter, ticks the game engine (which also
// draws) and leaves when a travel is pending. The thirtieth pass after a map
// load reports the heap, closes the linear file and, in a recording run,
// writes a memory dump to the development host and ends the run.
#pragma once

#include "core/CoreTypes.h"

class UEngine;

// Runs until GIsRunning is cleared or GIsRequestingExit is set; on return
// GIsRunning is 0.
void MainLoop(UEngine* Engine);

// What each pass does after the engine's tick: by default it waits for one
// vertical blank, so that a frame of the virtual clock lasts exactly 1/50 s
// even when nothing presents (null: no wait). The host entry installs its
// own end of frame, which waits only when the frame's present did not.
typedef void (*FMainLoopWait)();
extern FMainLoopWait GMainLoopWait;
