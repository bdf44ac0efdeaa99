// Movie playback: the vertical-blank counter that paces full-screen movies.
#pragma once

#include "core/CoreTypes.h"

// Vertical blanks counted by movVsyncCallback; full-screen playback zeroes it
// and reads it to pace its pictures.
extern INT frameVSync;

// Called by the core's vertical-blank handler at every blank: counts it.
void movVsyncCallback();
