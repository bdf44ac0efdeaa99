// The PS2 render device's pause of its flash-bang and smoke effects.
#pragma once

#include "core/CoreTypes.h"

// Least form until the full-screen effects exist: the call keeps the state it
// was given and counts itself.
struct FPSX2FlashBangState
{
    bool bPaused = false;
    INT Calls = 0;
};
extern FPSX2FlashBangState GPSX2FlashBangState;

inline void PSX2Render_FlashBangPause(bool bPause)
{
    GPSX2FlashBangState.bPaused = bPause;
    GPSX2FlashBangState.Calls++;
}
