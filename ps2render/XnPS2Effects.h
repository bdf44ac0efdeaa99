// The screen effects the level pass hands to the device near its end: bullet
// holes (effects/XnPS2Bullets.h), the depth blur (effects/XnPS2DepthBlur.cpp),
// the heat haze (effects/XnPS2HotAir.h) and the flash-bang's after-image
// (effects/XnPS2FlashBang.h).
#pragma once

#include "ps2render/effects/XnPS2Bullets.h"
#include "ps2render/effects/XnPS2FlashBang.h"
#include "ps2render/effects/XnPS2HotAir.h"

// The depth blur on the one interface (nothing without one).
void PSX2Render_DoDepthBlur();
