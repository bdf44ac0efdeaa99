/*
 * Defines shared presentation state, starting with no skips and no handlers.
 */
#include "ps2render/XnPS2Present.h"

INT g_need_skip_ps2buffer = 0;
INT G_IntcHandler[INTC_HANDLER_Count] = {-1, -1, -1};
INT GIdBlankHandler = -1;
