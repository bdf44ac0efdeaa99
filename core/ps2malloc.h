// The engine heap: a two-arena allocator over one fixed low region of memory.
#pragma once

#include <cstddef>

// Discards every block and starts the default arena afresh.
void malloc_init();

void* dlmalloc(size_t Size);
void dlfree(void* Block);
void* dlrealloc(void* Block, size_t Size);
void* dlcalloc(size_t Count, size_t Size);
void* dlmemalign(size_t Alignment, size_t Size);

// Whether a pointer lies inside the engine heap's region.
bool HeapContains(const void* Ptr);
