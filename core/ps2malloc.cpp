// Placeholder until the heap lands: forwards to the host allocator.
#include "core/ps2malloc.h"
#include <cstdlib>

void malloc_init() {}
void* dlmalloc(size_t Size) { return std::malloc(Size ? Size : 1); }
void dlfree(void* Block) { std::free(Block); }
void* dlrealloc(void* Block, size_t Size) { return std::realloc(Block, Size); }
void* dlcalloc(size_t Count, size_t Size) { return std::calloc(Count, Size); }
void* dlmemalign(size_t Alignment, size_t Size) { return std::aligned_alloc(Alignment, (Size + Alignment - 1) / Alignment * Alignment); }
bool HeapContains(const void*) { return false; }
