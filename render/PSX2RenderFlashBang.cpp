/*
 * Holds the single state PSX2Render_FlashBangPause writes, initially unpaused with zero calls.
 */
#include "render/PSX2RenderFlashBang.h"

FPSX2FlashBangState GPSX2FlashBangState;
