// The engine heap: a two-arena allocator over one fixed low region of memory.
//
// Boundary-tagged chunks with fast bins, sorted bins, a top chunk and
// coalescing. The default arena serves every allocation from one region at
// 0x08000000, reserved in the executable itself, taken whole on first use and
// never grown; the fixed arena exists only for its statistics
// report.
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

// Heap statistics, field for field as the runtime library's mallinfo.
struct ps2_mallinfo
{
    unsigned int arena;    // system bytes
    unsigned int ordblks;  // free ordinary chunks, the top chunk included
    unsigned int smblks;   // free fast-bin chunks
    unsigned int hblks;    // mapped chunks
    unsigned int hblkhd;   // mapped bytes
    unsigned int usmblks;  // maximum total bytes
    unsigned int fsmblks;  // free bytes in fast-bin chunks
    unsigned int uordblks; // bytes in use
    unsigned int fordblks; // free bytes
    unsigned int keepcost; // top chunk size
};

// Default arena statistics; also records the three largest free chunks in
// max_s1..max_s3 and the lowest max_s1 ever seen in max_s0.
ps2_mallinfo dlmallinfo();
// The same record for the fixed arena (max_s0..max_s3 untouched).
ps2_mallinfo mallinfo_fixed();
// Statistics reports on standard error.
void dlmalloc_stats();
void malloc_stats_fixed();

// System-memory hooks of the two arenas: the first call hands over the whole
// region, every later growth fails with (void*)-1; an increment of 0 answers
// the region's end.
void* PS2_GetHeapMem(int Increment);
void* PS2_GetFixedHeapMem(int Increment);

extern unsigned int max_s0;
extern unsigned int max_s1;
extern unsigned int max_s2;
extern unsigned int max_s3;
extern int g_bMallocInited;

// Number of debug breaks raised by heap exhaustion (the host counts them).
extern unsigned int g_MallocDebugBreaks;

// Default region: base address and size (XN_HEAP_MB megabytes, 96 unless set).
char* PS2_HeapRegionBase();
size_t PS2_HeapRegionSize();

// Walks every chunk and free list of the current arena; null when they are
// consistent, else a description of the first fault found.
const char* malloc_check_state();
