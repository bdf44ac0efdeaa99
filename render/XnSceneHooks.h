// What the world asks of the scene renderer: the corona renderer (its slots
// cleared on a level reset) and its per-frame counter.
#pragma once

#include "core/XnAnsi.h"
#include "render/scene/FCoronaRender.h"

// The scene renderer's count within a frame; every game tick starts it at 0.
extern INT g_frameTick;
