// The screen effects the level pass hands to the device at its end: depth
// blur (effects/XnPS2DepthBlur.cpp), heat haze, the flash-bang's
// after-image, and the bullet holes it draws after the light projectors.
// Least forms of the last three until their effects land: each draws
// nothing and records its call as a stand-in.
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

// The depth blur on the one interface (nothing without one).
void PSX2Render_DoDepthBlur();
