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

// What each pass waits for after the engine's tick: one vertical blank, so
// that a frame of the virtual clock lasts exactly 1/50 s. Once presenting a
// frame waits for the blank itself, this is cleared (null: no wait).
typedef void (*FMainLoopWait)();
extern FMainLoopWait GMainLoopWait;
