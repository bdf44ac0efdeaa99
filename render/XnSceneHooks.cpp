/*
 * Defines the frame counter, which is zero before the first tick.
 */
#include "render/XnSceneHooks.h"

INT g_frameTick = 0;
