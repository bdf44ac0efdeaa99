// Kernel calls without a clock of their own.
#pragma once

// Writes back and invalidates the data cache (0) or the instruction cache
// (2). Host memory is coherent: nothing to do.
void FlushCache(int Operation);
