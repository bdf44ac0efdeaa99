// The PS2 render device's constant motion blur, which the canvas's script
// sets beside the render interface (the device defines it).
#pragma once

#include "core/CoreTypes.h"

// A constant motion-blur strength from 0 to 1, without fading.
void PSX2Render_SetMotionBlurRatio(FLOAT Ratio);
