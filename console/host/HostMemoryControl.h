// Host control of what counts as main memory (console/HostMemory.h).
#pragma once

#include <cstddef>

// Main memory becomes [Base, Base + Size) alone, so that DMA reads stay in a
// scratch arena (fuzzing); a null Base puts the usual extent back.
void HostLimitMainMemory(const void* Base, size_t Size);
