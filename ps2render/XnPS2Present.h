// What the world and the program ask of the render device: its frame
// presentation and its interrupt handlers.
#pragma once

#include "core/XnAnsi.h"
#include "ps2render/XnPS2Dma.h"

// While above 0, a presentation drops the pending deferred frame instead of
// drawing it and counts down.
extern INT g_need_skip_ps2buffer;

// The render device's interrupt handler ids, -1 when not installed: its
// DMA-end handler (channel 1), its vertical-blank handler, and the program
// entry's vertical-blank handler (interrupt 2). A level's clean-up removes
// the first two, the hand-over to another executable the third.
enum
{
    INTC_HANDLER_DmaEnd,
    INTC_HANDLER_RenderVblank,
    INTC_HANDLER_MainVblank,
    INTC_HANDLER_Count,
};
extern INT G_IntcHandler[INTC_HANDLER_Count];
// A further vertical-blank handler's id, -1 when none.
extern INT GIdBlankHandler;
