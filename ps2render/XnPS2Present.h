// What the world asks of the render device's frame presentation.
#pragma once

#include "core/XnAnsi.h"

// While above 0, a presentation drops the pending deferred frame instead of
// drawing it and counts down.
extern INT g_need_skip_ps2buffer;

// Waits until the VU1 transfer channel is idle.
void WaitDma1();
