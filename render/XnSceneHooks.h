// What the world asks of the scene renderer: the sorted-pass test, the
// corona renderer (its slots cleared on a level reset) and its per-frame
// counter.
#pragma once

#include "core/XnAnsi.h"
#include "render/scene/FCoronaRender.h"

class AActor;

// True when the actor must be drawn in the sorted (translucent) pass. Until
// the renderer reads draw styles it answers what GRequiresSortingAnswer
// (when set) answers, else false.
UBOOL RequiresSorting(AActor* Actor);
extern UBOOL (*GRequiresSortingAnswer)(AActor* Actor);

// The scene renderer's count within a frame; every game tick starts it at 0.
extern INT g_frameTick;
