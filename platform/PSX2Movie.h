// Movie playback: the vertical-blank counter that paces full-screen movies
// and the skip-all request.
#pragma once

#include "core/CoreTypes.h"

// Vertical blanks counted by movVsyncCallback; full-screen playback zeroes it
// and reads it to pace its pictures.
extern INT frameVSync;

// The skip-all request: set when the player skips a full-screen movie
// holding START; while set, full-screen playback from the disc image returns
// at once. The main loop clears it every frame.
extern bool s_bSkipAll;
void movSkipAll(bool bSkip);

// Counts a blank. The program's start-up installs it as the core's
// GBlankCallback, which the vertical-blank handler calls at every blank.
void movVsyncCallback();

// Reads the menu background movie into memory for the in-game movie; least
// form until the movie player lands: nothing is read.
void PreloadInGameMenuMovie();
