// The flash-bang's after-image: the moment of the blast frozen into a
// bright 256 x 256 copy at the top of GS memory (the flash buffer, page 496,
// 16-bit), drawn over every frame with a falling alpha until the effect's
// duration has passed. Its state and the capture and draw are the render
// interface's (FlashStartTime ... RenderFlashBang).
#pragma once

#include "core/XnAnsi.h"
#include "render/PSX2RenderDraw.h"

enum
{
    // The flash buffer: its first block and page, 256 x 256 16-bit.
    FLASH_BUFFER_BLOCK = 0x3E00,
    FLASH_BUFFER_PAGE = FLASH_BUFFER_BLOCK / 32,
};

// PSX2Render_FlashBangExploded (render/PSX2RenderDraw.h) starts an
// after-image: the texture cache is emptied and laid out around the flash
// buffer, and the last presented frame is captured. The PSX2Render_ calls
// act on the one interface; without one they do nothing.
// Stops (true) or restarts (false) the effect's clock, whether or not an
// effect runs. A second pause, or a resume while not paused, is ignored: a
// resume moves the start on by the time paused, never by a stale pause.
void PSX2Render_FlashBangPause(bool bPause);
