// Host memory at fixed low addresses, for the regions that must lie below
// 256 MB like the console's main memory (the engine heap).
#pragma once

#include <cstddef>
#include <cstdint>

// Maps Size bytes of zeroed read-write memory below Ceiling: at Preferred
// when that stretch is free, else in the highest free 1 MB-aligned stretch
// below Ceiling. The pages are reserved lazily (untouched pages cost
// nothing). Null when there is no room.
char* HostMapLow(uintptr_t Preferred, uintptr_t Ceiling, size_t Size);

// Makes Size bytes at Addr (page-aligned) inaccessible: a guard page.
void HostProtectNone(void* Addr, size_t Size);
