// Host memory protection, for guard pages inside regions that the program
// lays out itself (the engine heap's reserve).
#pragma once

#include <cstddef>

// Makes Size bytes at Addr (page-aligned) read-only: a write there faults.
void HostProtectReadOnly(void* Addr, size_t Size);
