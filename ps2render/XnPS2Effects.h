// The screen effects the level pass hands to the device at its end: depth
// blur, heat haze, the flash-bang's after-image, and the bullet holes it
// draws after the light projectors. Least forms until the device's effects
// land: each draws nothing and records its call as a stand-in.
#pragma once

#include "core/XnAnsi.h"

// The heat haze: the frame redrawn through a distortion grid fed by the
// heat particles drawn this frame. A member of the render interface.
class HotAirPS2
{
public:
    INT bEnabled = 0;

    void Render();
};

// The depth-blur screen effect (night and heat vision).
void PSX2Render_DoDepthBlur();
