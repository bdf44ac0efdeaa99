// Host control of the DMA stand-in (console/Dma.h).
#pragma once

#include "console/BaseTypes.h"

struct FDmaStats
{
    QWORD Chains; // chains walked
    QWORD Tags;   // tags read
    QWORD Qwords; // data qwords sent (to VIF1 or the GIF)
};
FDmaStats& DmaHostStats();
// The number of tags after which a chain counts as one that does not end
// (0: the default, 2^24).
void DmaHostSetTagLimit(QWORD Tags);
// Clears the registers, the handlers and the counts.
void DmaHostReset();
