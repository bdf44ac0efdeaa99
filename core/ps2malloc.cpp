// The engine heap: Doug Lea's allocator (version 2.7 design) over a fixed
// region of low memory.
//
// Compile-time choices: 16-byte aligned blocks, 4-byte size fields, 16-byte
// minimum chunk, fast bins for chunks up to 80 bytes, 96 sorted bins, memory
// never given back, no mapped chunks. Every heap address lies below 256 MB,
// so the free-list links inside chunks are 32-bit addresses and a minimum
// chunk holds prev_size, size, fd and bk in 4 bytes each.
#include "core/ps2malloc.h"

#include "console/HostMemory.h"
#include "console/KeptState.h"
#include "core/XnAddr.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The memory-fault tools: in sanitizer builds (XN_ASAN) the heap tells
// AddressSanitizer which bytes belong to the program; built for valgrind
// (XN_VALGRIND) it announces its blocks with memcheck's client requests.
// Everything else (chunk headers, free chunks, the bytes past a block's
// requested size, which are its red zone) is out of bounds, so a use after
// free or an overrun is reported. This file is built without the
// sanitizer's instrumentation: the heap itself reads and writes its headers.
#if XN_ASAN
#include <sanitizer/asan_interface.h>
#endif
#if XN_VALGRIND
#include <valgrind/memcheck.h>
#endif

#define likely(x) __builtin_expect(!!(x), 1)
#define unlikely(x) __builtin_expect(!!(x), 0)

// The heap's globals are kept across a restart in place: the restart
// re-initialises the heap itself (malloc_init).
XN_KEPT unsigned int max_s0 = 134217728;
XN_KEPT unsigned int max_s1 = 0;
XN_KEPT unsigned int max_s2 = 0;
XN_KEPT unsigned int max_s3 = 0;
XN_KEPT int g_bMallocInited = 0;
XN_KEPT unsigned int g_MallocDebugBreaks = 0;

namespace
{

typedef uint32_t INTERNAL_SIZE_T;

constexpr size_t SIZE_SZ = 4;
constexpr size_t MALLOC_ALIGNMENT = 16;
constexpr size_t MALLOC_ALIGN_MASK = MALLOC_ALIGNMENT - 1;
constexpr size_t MINSIZE = 16;
// Requests of 2^32 - 32 bytes or more cannot be expressed in a size field.
constexpr size_t MAX_REQUEST = 4294967264u;

constexpr size_t DEFAULT_MXFAST = 64;
constexpr unsigned NFASTBINS = 11;
constexpr unsigned NBINS = 96;
constexpr unsigned NSMALLBINS = 32;
constexpr unsigned SMALLBIN_WIDTH = 8;
constexpr size_t MIN_LARGE_SIZE = NSMALLBINS * SMALLBIN_WIDTH;
constexpr unsigned BINMAPSHIFT = 5;
constexpr unsigned BINMAPSIZE = NBINS >> BINMAPSHIFT;

constexpr size_t FASTBIN_CONSOLIDATION_THRESHOLD = 131072;
constexpr size_t DEFAULT_TRIM_THRESHOLD = 262144;
constexpr size_t DEFAULT_TOP_PAD = 0;
constexpr size_t DEFAULT_MMAP_THRESHOLD = 262144;
constexpr int DEFAULT_MMAP_MAX = 0;
constexpr size_t HEAP_PAGE_SIZE = 4096;

// Low bits of a chunk's size field.
constexpr INTERNAL_SIZE_T PREV_INUSE = 0x1;
constexpr INTERNAL_SIZE_T IS_MMAPPED = 0x2;
constexpr INTERNAL_SIZE_T SIZE_BITS = PREV_INUSE | IS_MMAPPED;

// Low bit of max_fast: fast chunks may exist.
constexpr INTERNAL_SIZE_T FASTCHUNKS_BIT = 0x1;
// morecore_properties: system memory is contiguous.
constexpr unsigned MORECORE_CONTIGUOUS_BIT = 0x1;

char* const MORECORE_FAILURE = reinterpret_cast<char*>(-1);

// A chunk header. Bin heads are fake chunks laid over the arena's bin array,
// so chunk accesses may alias the arena record.
struct __attribute__((may_alias)) malloc_chunk
{
    INTERNAL_SIZE_T prev_size; // size of the previous chunk, if it is free
    INTERNAL_SIZE_T size;      // size in bytes and the flag bits
    uint32_t fd;               // free-list links (32-bit addresses)
    uint32_t bk;
};
typedef malloc_chunk* mchunkptr;

struct malloc_state
{
    INTERNAL_SIZE_T max_fast; // fast-bin limit with FASTCHUNKS_BIT; 0 until set up
    mchunkptr fastbins[NFASTBINS];
    mchunkptr top;
    mchunkptr last_remainder;
    // Heads of bins 1..95 as fd/bk pairs; the first pair (bin 0) doubles as
    // the fake prev_size/size of bin 1, so the initial top reads size 0.
    uint32_t bins[NBINS * 2];
    unsigned int binmap[BINMAPSIZE];
    size_t trim_threshold;
    INTERNAL_SIZE_T top_pad;
    INTERNAL_SIZE_T mmap_threshold;
    int n_mmaps;
    int n_mmaps_max;
    int max_n_mmaps;
    unsigned int pagesize;
    unsigned int morecore_properties;
    INTERNAL_SIZE_T mmapped_mem;
    INTERNAL_SIZE_T sbrked_mem;
    INTERNAL_SIZE_T max_sbrked_mem;
    INTERNAL_SIZE_T max_mmapped_mem;
    INTERNAL_SIZE_T max_total_mem;
};

XN_KEPT malloc_state default_av_;
XN_KEPT malloc_state fixed_av_;
XN_KEPT malloc_state* current_malloc_state = &default_av_;

// --- Chunk helpers ---------------------------------------------------------

inline mchunkptr P(uint32_t Addr) { return reinterpret_cast<mchunkptr>(static_cast<uintptr_t>(Addr)); }
inline uint32_t A(const void* Ptr) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(Ptr)); }

inline void* chunk2mem(mchunkptr p) { return reinterpret_cast<char*>(p) + 2 * SIZE_SZ; }
inline mchunkptr mem2chunk(void* mem) { return reinterpret_cast<mchunkptr>(static_cast<char*>(mem) - 2 * SIZE_SZ); }
inline mchunkptr chunk_at_offset(mchunkptr p, size_t s) { return reinterpret_cast<mchunkptr>(reinterpret_cast<char*>(p) + s); }
inline mchunkptr chunk_before(mchunkptr p, size_t s) { return reinterpret_cast<mchunkptr>(reinterpret_cast<char*>(p) - s); }

inline size_t chunksize(const malloc_chunk* p) { return p->size & ~SIZE_BITS; }
inline bool prev_inuse(const malloc_chunk* p) { return p->size & PREV_INUSE; }
inline bool inuse_bit_at_offset(mchunkptr p, size_t s) { return chunk_at_offset(p, s)->size & PREV_INUSE; }
inline void set_inuse_bit_at_offset(mchunkptr p, size_t s) { chunk_at_offset(p, s)->size |= PREV_INUSE; }
inline void set_head(mchunkptr p, size_t s) { p->size = static_cast<INTERNAL_SIZE_T>(s); }
inline void set_head_size(mchunkptr p, size_t s) { p->size = (p->size & SIZE_BITS) | static_cast<INTERNAL_SIZE_T>(s); }
inline void set_foot(mchunkptr p, size_t s) { chunk_at_offset(p, s)->prev_size = static_cast<INTERNAL_SIZE_T>(s); }

// A request of n bytes takes a chunk of (n + 19) rounded down to 16, which
// is never below the 16-byte minimum.
inline size_t request2size(size_t req) { return (req + SIZE_SZ + MALLOC_ALIGN_MASK) & ~MALLOC_ALIGN_MASK; }

inline unsigned fastbin_index(size_t sz) { return static_cast<unsigned>(sz >> 3) - 2; }

inline mchunkptr bin_at(malloc_state* m, unsigned i) { return reinterpret_cast<mchunkptr>(&m->bins[(i - 1) * 2]); }
inline mchunkptr unsorted_chunks(malloc_state* m) { return bin_at(m, 1); }
inline mchunkptr last(mchunkptr b) { return P(b->bk); }

inline bool in_smallbin_range(size_t sz) { return sz < MIN_LARGE_SIZE; }
inline unsigned smallbin_index(size_t sz) { return static_cast<unsigned>(sz >> 3); }

// Four bins per power of two from 256 bytes; everything from 16 MB up
// shares the last bin.
inline unsigned largebin_index(size_t sz)
{
    const size_t x = sz >> SMALLBIN_WIDTH;
    if (x >= 0x10000)
        return NBINS - 1;
    const unsigned m = 31 - __builtin_clz(static_cast<unsigned>(x));
    return NSMALLBINS + (m << 2) + ((sz >> (m + 6)) & 3);
}

inline unsigned bin_index(size_t sz) { return in_smallbin_range(sz) ? smallbin_index(sz) : largebin_index(sz); }

inline void mark_bin(malloc_state* m, unsigned i) { m->binmap[i >> BINMAPSHIFT] |= 1u << (i & 31); }

inline bool have_fastchunks(const malloc_state* m) { return m->max_fast & FASTCHUNKS_BIT; }
inline void set_fastchunks(malloc_state* m) { m->max_fast |= FASTCHUNKS_BIT; }
inline void clear_fastchunks(malloc_state* m) { m->max_fast &= ~FASTCHUNKS_BIT; }
inline size_t max_fast_size(const malloc_state* m) { return m->max_fast & ~FASTCHUNKS_BIT; }

inline void unlink_chunk(mchunkptr p)
{
    mchunkptr fd = P(p->fd);
    mchunkptr bk = P(p->bk);
    fd->bk = p->bk;
    bk->fd = p->fd;
}

// Makes a chunk the only entry of the (empty) unsorted bin.
inline void set_sole_unsorted(malloc_state* av, mchunkptr p)
{
    mchunkptr unsorted = unsorted_chunks(av);
    unsorted->bk = unsorted->fd = A(p);
    p->bk = p->fd = A(unsorted);
}

// --- Regions ---------------------------------------------------------------

// Both regions come from one reservation below 256 MB: the default region,
// a guard page, then the fixed region, as the console keeps the fixed
// region in the stack's reserve just above the default one.
constexpr uintptr_t kMemoryCeiling = 0x10000000;
constexpr uintptr_t kPreferredBase = 0x08000000;
constexpr size_t kStackReserve = 262144;
constexpr size_t kGuardSize = 4096;
constexpr size_t kFixedSize = kStackReserve - kGuardSize;
constexpr unsigned kDefaultHeapMB = 96;
constexpr unsigned kMaxHeapMB = static_cast<unsigned>((kMemoryCeiling - kPreferredBase - kStackReserve) >> 20);
static_assert(kFixedSize == 258048, "fixed region is 252 KB");

struct HeapRegion
{
    char* Base;
    size_t Size;
};

XN_KEPT HeapRegion DefaultRegion = {nullptr, 0};
XN_KEPT HeapRegion FixedRegion = {nullptr, 0};

// End-of-memory marks: 0 until the region has been handed to its arena.
XN_KEPT char* pcEndOfMem_Default = nullptr;
XN_KEPT char* pcEndOfMem_Fixed = nullptr;

// Heap size in bytes from XN_HEAP_MB, else the default.
size_t DefaultHeapBytes()
{
    unsigned MB = kDefaultHeapMB;
    if (const char* Text = std::getenv("XN_HEAP_MB"); Text && *Text)
    {
        char* End = nullptr;
        errno = 0;
        const long Value = std::strtol(Text, &End, 10);
        if (errno != 0 || *End != '\0')
            std::fprintf(stderr, "XN_HEAP_MB=\"%s\" is not a number of megabytes; using %u\n", Text, MB);
        else if (Value < 1 || Value > static_cast<long>(kMaxHeapMB))
        {
            MB = Value < 1 ? 1u : kMaxHeapMB;
            std::fprintf(stderr, "XN_HEAP_MB=%ld is outside 1..%u; using %u\n", Value, kMaxHeapMB, MB);
        }
        else
            MB = static_cast<unsigned>(Value);
    }
    return static_cast<size_t>(MB) << 20;
}

} // namespace

// The whole low region the heap may use, reserved in every executable that
// holds the heap: a zero-filled section placed at kPreferredBase by the link
// (console/ProgramData.ld). The kernel maps it with the program, so nothing
// else (the randomised program break above all) can ever take that room,
// and its pages cost nothing until the heap touches them.
asm(".pushsection .xnheap,\"aw\",@nobits\n"
    ".globl XnHeapReserve\n"
    ".p2align 12\n"
    "XnHeapReserve:\n"
    ".skip 0x8000000\n"
    ".popsection\n");
extern "C" char XnHeapReserve[];

namespace
{
static_assert(kMemoryCeiling - kPreferredBase == 0x8000000, "the reserve spans the heap's whole room");

// Bytes the program may not touch, and bytes it may.
inline void MarkNoAccess(const void* P, size_t N)
{
#if XN_ASAN
    __asan_poison_memory_region(P, N);
#endif
#if XN_VALGRIND
    VALGRIND_MAKE_MEM_NOACCESS(P, N);
#endif
    (void)P, (void)N;
}
inline void MarkUsable(const void* P, size_t N)
{
#if XN_ASAN
    __asan_unpoison_memory_region(P, N);
#endif
#if XN_VALGRIND
    VALGRIND_MAKE_MEM_UNDEFINED(P, N);
#endif
    (void)P, (void)N;
}

// The heap's own accesses to memory the program may not touch are no
// program faults: memcheck's reports are off while a heap call runs.
struct FHeapScope
{
#if XN_VALGRIND
    FHeapScope() { VALGRIND_DISABLE_ERROR_REPORTING; }
    ~FHeapScope() { VALGRIND_ENABLE_ERROR_REPORTING; }
#else
    FHeapScope() {}
    ~FHeapScope() {}
#endif
};

// Hands out both regions on first use: the default region at the start of
// the reserve, a guard page, then the fixed region.
void MapRegions()
{
    if (DefaultRegion.Base)
        return;
    const size_t DefaultSize = DefaultHeapBytes();
    char* Base = XnHeapReserve;
    if (reinterpret_cast<uintptr_t>(Base) != kPreferredBase)
    {
        std::fprintf(stderr, "The engine heap's reserve lies at %p, not at 0x%lx: the program was linked without it\n",
                     static_cast<void*>(Base), static_cast<unsigned long>(kPreferredBase));
        std::fflush(stderr);
        std::abort();
    }
    // A write past the default region faults. The page stays readable: the
    // reserve is part of the executable's image, which a leak checker reads
    // whole.
    HostProtectReadOnly(Base + DefaultSize, kGuardSize);
    // The console's DMA reads the heap as main memory.
    HostAddMainMemory(Base, kMemoryCeiling - kPreferredBase);
    DefaultRegion = {Base, DefaultSize};
    FixedRegion = {Base + DefaultSize + kGuardSize, kFixedSize};
}

// The default region is out of bounds up to here; beyond lies memory the
// heap has never handed out. It is marked ahead of the top chunk a step at a
// time, not whole when the region is taken: marking 96 MB cost every start
// of a sanitizer build a fifth of a second.
XN_KEPT char* MarkedTo = nullptr;
constexpr size_t kMarkStep = 1 << 20;

#if XN_ASAN || XN_VALGRIND
__attribute__((noinline)) void MarkAhead(char* Need)
{
    char* const End = DefaultRegion.Base + DefaultRegion.Size;
    const uintptr_t Step = (reinterpret_cast<uintptr_t>(Need) + kMarkStep - 1) & ~uintptr_t(kMarkStep - 1);
    char* To = reinterpret_cast<char*>(Step) < End ? reinterpret_cast<char*>(Step) : End;
    MarkNoAccess(MarkedTo, static_cast<size_t>(To - MarkedTo));
    MarkedTo = To;
}
#endif

// Keeps at least half a step marked past the top chunk's header, so that
// an access just past the highest block is still caught.
inline void TopMoved(malloc_state* av)
{
#if XN_ASAN || XN_VALGRIND
    char* const Need = reinterpret_cast<char*>(av->top) + MINSIZE + kMarkStep / 2;
    if (av == &default_av_ && Need > MarkedTo)
        MarkAhead(Need);
#else
    (void)av;
#endif
}

// The system-memory hook of one region: the first call takes the whole
// region, later calls can only ask where it ends.
char* GetRegionMem(HeapRegion& Region, char*& EndOfMem, int Increment)
{
    if (!EndOfMem)
    {
        MapRegions();
        EndOfMem = Region.Base + Region.Size;
        // The default region's chunks are handed out and watched (the fixed
        // one is only counted): what an earlier run of the heap used is out
        // of bounds again, the rest as the top reaches it.
        if (&Region == &DefaultRegion)
        {
            if (!MarkedTo)
                MarkedTo = Region.Base;
            MarkNoAccess(Region.Base, static_cast<size_t>(MarkedTo - Region.Base));
        }
        if (Increment > 0)
            return Region.Base;
        return Increment == 0 ? EndOfMem : MORECORE_FAILURE;
    }
    return Increment == 0 ? EndOfMem : MORECORE_FAILURE;
}

inline char* MORECORE(int Increment) { return static_cast<char*>(PS2_GetHeapMem(Increment)); }

// First chunk of a region: its memory must be 16-byte aligned.
inline mchunkptr first_chunk(char* Base)
{
    const uintptr_t Mem = (reinterpret_cast<uintptr_t>(Base) + 2 * SIZE_SZ + MALLOC_ALIGN_MASK) & ~uintptr_t(MALLOC_ALIGN_MASK);
    return reinterpret_cast<mchunkptr>(Mem - 2 * SIZE_SZ);
}

// --- Arena set-up and consolidation -----------------------------------------

void malloc_init_state(malloc_state* av)
{
    // Bin heads are linked by 32-bit addresses like the chunks.
    PtrToAddr32(&av->bins[NBINS * 2 - 1]);
    for (unsigned i = 1; i < NBINS; ++i)
    {
        mchunkptr bin = bin_at(av, i);
        bin->fd = bin->bk = A(bin);
    }
    av->top_pad = DEFAULT_TOP_PAD;
    av->n_mmaps_max = DEFAULT_MMAP_MAX;
    av->mmap_threshold = DEFAULT_MMAP_THRESHOLD;
    av->trim_threshold = DEFAULT_TRIM_THRESHOLD;
    av->morecore_properties |= MORECORE_CONTIGUOUS_BIT;
    av->max_fast = static_cast<INTERNAL_SIZE_T>(request2size(DEFAULT_MXFAST));
    av->top = unsorted_chunks(av);
    av->pagesize = HEAP_PAGE_SIZE;
}

// Merges a free chunk with its free neighbours and files the result in the
// unsorted bin, or into the top chunk when it borders it. Returns the merged
// size.
size_t coalesce_chunk(malloc_state* av, mchunkptr p, size_t size)
{
    mchunkptr nextchunk = chunk_at_offset(p, size);
    const size_t nextsize = chunksize(nextchunk);

    if (!prev_inuse(p))
    {
        const size_t prevsize = p->prev_size;
        size += prevsize;
        p = chunk_before(p, prevsize);
        unlink_chunk(p);
    }

    if (nextchunk != av->top)
    {
        const bool nextinuse = inuse_bit_at_offset(nextchunk, nextsize);
        set_head(nextchunk, nextsize); // clears its PREV_INUSE
        if (!nextinuse)
        {
            unlink_chunk(nextchunk);
            size += nextsize;
        }
        mchunkptr bck = unsorted_chunks(av);
        mchunkptr fwd = P(bck->fd);
        p->bk = A(bck);
        p->fd = A(fwd);
        bck->fd = A(p);
        fwd->bk = A(p);
        set_head(p, size | PREV_INUSE);
        set_foot(p, size);
    }
    else
    {
        size += nextsize;
        set_head(p, size | PREV_INUSE);
        av->top = p;
    }
    return size;
}

// Frees every fast chunk for real (coalescing it into the unsorted bin or
// the top), or sets an untouched arena up.
void malloc_consolidate(malloc_state* av)
{
    if (av->max_fast == 0)
    {
        malloc_init_state(av);
        return;
    }
    clear_fastchunks(av);
    for (unsigned i = 0; i < NFASTBINS; ++i)
    {
        mchunkptr p = av->fastbins[i];
        if (!p)
            continue;
        av->fastbins[i] = nullptr;
        do
        {
            mchunkptr nextp = P(p->fd);
            coalesce_chunk(av, p, chunksize(p));
            p = nextp;
        } while (p);
    }
}

// --- Statistics --------------------------------------------------------------

void NoteFreeChunk(unsigned int Size, unsigned int Largest[3])
{
    if (Size > Largest[0])
    {
        Largest[2] = Largest[1];
        Largest[1] = Largest[0];
        Largest[0] = Size;
    }
    else if (Size > Largest[1])
    {
        Largest[2] = Largest[1];
        Largest[1] = Size;
    }
    else if (Size > Largest[2])
        Largest[2] = Size;
}

ps2_mallinfo mallinfo_of(malloc_state* av)
{
    if (av->top == nullptr)
        malloc_consolidate(av);

    unsigned int Largest[3] = {0, 0, 0};
    const size_t topsize = chunksize(av->top);
    size_t avail = topsize;
    // An arena that has no memory yet has an empty top: not a free block.
    unsigned int nblocks = topsize != 0;
    NoteFreeChunk(static_cast<unsigned int>(topsize), Largest);

    unsigned int nfastblocks = 0;
    size_t fastavail = 0;
    for (unsigned i = 0; i < NFASTBINS; ++i)
        for (mchunkptr p = av->fastbins[i]; p; p = P(p->fd))
        {
            ++nfastblocks;
            fastavail += chunksize(p);
            NoteFreeChunk(static_cast<unsigned int>(chunksize(p)), Largest);
        }
    avail += fastavail;

    for (unsigned i = 1; i < NBINS; ++i)
    {
        mchunkptr b = bin_at(av, i);
        for (mchunkptr p = last(b); p != b; p = P(p->bk))
        {
            ++nblocks;
            avail += chunksize(p);
            NoteFreeChunk(static_cast<unsigned int>(chunksize(p)), Largest);
        }
    }

    ps2_mallinfo mi = {};
    mi.smblks = nfastblocks;
    mi.ordblks = nblocks;
    mi.fordblks = static_cast<unsigned int>(avail);
    mi.uordblks = static_cast<unsigned int>(av->sbrked_mem - avail);
    mi.arena = av->sbrked_mem;
    mi.hblks = static_cast<unsigned int>(av->n_mmaps);
    mi.hblkhd = av->mmapped_mem;
    mi.fsmblks = static_cast<unsigned int>(fastavail);
    mi.keepcost = static_cast<unsigned int>(topsize);
    mi.usmblks = av->max_total_mem;

    if (av == &default_av_)
    {
        max_s1 = Largest[0];
        max_s2 = Largest[1];
        max_s3 = Largest[2];
        if (max_s1 != 0 && max_s1 < max_s0)
            max_s0 = max_s1;
    }
    return mi;
}

void PrintStats(std::FILE* Out, const ps2_mallinfo& mi)
{
    std::fprintf(Out, "system bytes                = %10u\n", mi.arena + mi.hblkhd);
    std::fprintf(Out, "in use bytes                = %10u\n", mi.uordblks + mi.hblkhd);
    std::fprintf(Out, "small avail blocks(<80b)    = %10u\n", mi.smblks);
    std::fprintf(Out, "normal avail blocks         = %10u\n", mi.ordblks);
    std::fprintf(Out, "max avail block 1           = %10u\n", max_s1);
    std::fprintf(Out, "max avail block 2           = %10u\n", max_s2);
    std::fprintf(Out, "max avail block 3           = %10u\n", max_s3);
    std::fprintf(Out, "available  bytes            = %10u\n", mi.fordblks);
}

// Carves a chunk of nb bytes from the front of the top chunk when the top
// keeps at least a minimum chunk; null otherwise.
inline void* split_top(malloc_state* av, size_t nb)
{
    mchunkptr p = av->top;
    const size_t size = chunksize(p);
    if (size < nb + MINSIZE)
        return nullptr;
    mchunkptr remainder = chunk_at_offset(p, nb);
    av->top = remainder;
    set_head(p, nb | PREV_INUSE);
    set_head(remainder, (size - nb) | PREV_INUSE);
    TopMoved(av);
    return chunk2mem(p);
}

// Heap exhaustion: report, raise the debug break (counted on the host) and
// hand null back; the heap stays as it was.
__attribute__((noinline, cold)) void* malloc_failed()
{
    std::printf("Out of memory.\n");
    const ps2_mallinfo mi = mallinfo_of(current_malloc_state);
    PrintStats(stdout, mi);
    std::fflush(stdout);
    ++g_MallocDebugBreaks;
    return nullptr;
}

// --- Allocation ----------------------------------------------------------------

// Gets memory from the system hook when the top is too small. The hook hands
// its whole region to the first call, so the top then spans from the first
// aligned chunk position to the region's end; every later growth fails.
void* sysmalloc(size_t nb, malloc_state* av)
{
    mchunkptr old_top = av->top;
    const size_t old_size = chunksize(old_top);
    char* old_end = reinterpret_cast<char*>(chunk_at_offset(old_top, old_size));
    const size_t pagemask = av->pagesize - 1;

    size_t size = nb + av->top_pad + MINSIZE - old_size; // old_size < nb + MINSIZE here
    size = (size + pagemask) & ~pagemask;
    // Any positive increment takes the whole region: never let a huge request
    // turn into a negative one, which would lose the region for good.
    const int increment = size > static_cast<size_t>(INT_MAX) ? static_cast<int>(INT_MAX & ~pagemask) : static_cast<int>(size);

    char* brk = MORECORE(increment);
    if (brk == MORECORE_FAILURE)
        return malloc_failed();

    if (brk == old_end && old_size != 0)
    {
        av->sbrked_mem += static_cast<INTERNAL_SIZE_T>(increment);
        set_head(old_top, (old_size + static_cast<size_t>(increment)) | PREV_INUSE);
    }
    else if (old_size == 0)
    {
        // Align the first chunk; ask for the correction (and the rest of the
        // page), and if that is refused take the region's end as it stands.
        char* aligned_brk = brk;
        size_t correction = 0;
        const size_t front_misalign = reinterpret_cast<uintptr_t>(chunk2mem(reinterpret_cast<mchunkptr>(brk))) & MALLOC_ALIGN_MASK;
        if (front_misalign > 0)
        {
            correction = MALLOC_ALIGNMENT - front_misalign;
            aligned_brk += correction;
        }
        const uintptr_t end_misalign = reinterpret_cast<uintptr_t>(brk) + static_cast<size_t>(increment) + correction;
        correction += ((end_misalign + pagemask) & ~uintptr_t(pagemask)) - end_misalign;
        char* snd_brk = correction ? MORECORE(static_cast<int>(correction)) : MORECORE_FAILURE;
        if (snd_brk == MORECORE_FAILURE)
        {
            correction = 0;
            snd_brk = MORECORE(0);
        }
        else
            snd_brk += correction;
        if (snd_brk == MORECORE_FAILURE || snd_brk < aligned_brk + MINSIZE)
            return malloc_failed();
        av->top = reinterpret_cast<mchunkptr>(aligned_brk);
        set_head(av->top, static_cast<size_t>(snd_brk - aligned_brk) | PREV_INUSE);
        av->sbrked_mem += static_cast<INTERNAL_SIZE_T>(snd_brk - brk);
    }
    else
    {
        // Memory apart from the current top: the hooks never hand any out.
        return malloc_failed();
    }

    if (av->sbrked_mem > av->max_sbrked_mem)
        av->max_sbrked_mem = av->sbrked_mem;
    if (av->mmapped_mem + av->sbrked_mem > av->max_total_mem)
        av->max_total_mem = av->mmapped_mem + av->sbrked_mem;

    if (void* mem = split_top(av, nb))
        return mem;
    return malloc_failed();
}

__attribute__((noinline)) void* malloc_slow(malloc_state* av, size_t nb)
{
    unsigned idx;
    if (in_smallbin_range(nb))
    {
        idx = smallbin_index(nb);
        mchunkptr bin = bin_at(av, idx);
        mchunkptr victim = last(bin);
        if (victim != bin)
        {
            if (victim == P(0))
                malloc_consolidate(av); // arena untouched since malloc_init
            else
            {
                mchunkptr bck = P(victim->bk);
                set_inuse_bit_at_offset(victim, nb);
                bin->bk = victim->bk;
                bck->fd = A(bin);
                return chunk2mem(victim);
            }
        }
    }
    else
    {
        idx = largebin_index(nb);
        if (have_fastchunks(av) || av->max_fast == 0)
            malloc_consolidate(av);
    }

    mchunkptr unsorted = unsorted_chunks(av);
    for (;;)
    {
        // Sort the unsorted chunks into bins, taking an exact fit at once.
        mchunkptr victim;
        while ((victim = P(unsorted->bk)) != unsorted)
        {
            mchunkptr bck = P(victim->bk);
            const size_t size = chunksize(victim);

            // A small request is served from the last remainder when it is
            // the only unsorted chunk: runs of small requests stay together.
            if (in_smallbin_range(nb) && bck == unsorted && victim == av->last_remainder && size > nb + MINSIZE)
            {
                const size_t remainder_size = size - nb;
                mchunkptr remainder = chunk_at_offset(victim, nb);
                set_sole_unsorted(av, remainder);
                av->last_remainder = remainder;
                set_head(victim, nb | PREV_INUSE);
                set_head(remainder, remainder_size | PREV_INUSE);
                set_foot(remainder, remainder_size);
                return chunk2mem(victim);
            }

            unsorted->bk = A(bck);
            bck->fd = A(unsorted);

            if (size == nb)
            {
                set_inuse_bit_at_offset(victim, size);
                return chunk2mem(victim);
            }

            unsigned victim_index;
            mchunkptr fwd;
            if (in_smallbin_range(size))
            {
                victim_index = smallbin_index(size);
                bck = bin_at(av, victim_index);
                fwd = P(bck->fd);
            }
            else
            {
                // Large bins are kept sorted, largest first.
                victim_index = largebin_index(size);
                bck = bin_at(av, victim_index);
                fwd = P(bck->fd);
                if (fwd != bck)
                {
                    const INTERNAL_SIZE_T sz = static_cast<INTERNAL_SIZE_T>(size) | PREV_INUSE;
                    if (sz <= P(bck->bk)->size)
                    {
                        fwd = bck;
                        bck = P(bck->bk);
                    }
                    else
                    {
                        while (sz < fwd->size)
                            fwd = P(fwd->fd);
                        bck = P(fwd->bk);
                    }
                }
            }
            mark_bin(av, victim_index);
            victim->bk = A(bck);
            victim->fd = A(fwd);
            fwd->bk = A(victim);
            bck->fd = A(victim);
        }

        // A large request takes the smallest chunk of its own bin that fits.
        if (!in_smallbin_range(nb))
        {
            mchunkptr bin = bin_at(av, idx);
            for (victim = last(bin); victim != bin; victim = P(victim->bk))
            {
                const size_t size = chunksize(victim);
                if (size >= nb)
                {
                    const size_t remainder_size = size - nb;
                    unlink_chunk(victim);
                    if (remainder_size < MINSIZE)
                        set_inuse_bit_at_offset(victim, size);
                    else
                    {
                        mchunkptr remainder = chunk_at_offset(victim, nb);
                        set_sole_unsorted(av, remainder);
                        set_head(victim, nb | PREV_INUSE);
                        set_head(remainder, remainder_size | PREV_INUSE);
                        set_foot(remainder, remainder_size);
                    }
                    return chunk2mem(victim);
                }
            }
        }

        // Otherwise the first chunk of the next non-empty larger bin, found
        // through the bin map (a bit may be stale: the bin is then cleared).
        for (unsigned from = idx + 1;;)
        {
            const unsigned block = from >> BINMAPSHIFT;
            if (block >= BINMAPSIZE)
                break;
            const unsigned map = av->binmap[block] & (~0u << (from & 31));
            if (map == 0)
            {
                from = (block + 1) << BINMAPSHIFT;
                continue;
            }
            const unsigned i = (block << BINMAPSHIFT) + __builtin_ctz(map);
            mchunkptr bin = bin_at(av, i);
            victim = last(bin);
            if (victim == bin)
            {
                av->binmap[block] &= ~(1u << (i & 31));
                from = i + 1;
                continue;
            }
            const size_t size = chunksize(victim);
            const size_t remainder_size = size - nb;
            unlink_chunk(victim);
            if (remainder_size < MINSIZE)
                set_inuse_bit_at_offset(victim, size);
            else
            {
                mchunkptr remainder = chunk_at_offset(victim, nb);
                set_sole_unsorted(av, remainder);
                if (in_smallbin_range(nb))
                    av->last_remainder = remainder;
                set_head(victim, nb | PREV_INUSE);
                set_head(remainder, remainder_size | PREV_INUSE);
                set_foot(remainder, remainder_size);
            }
            return chunk2mem(victim);
        }

        // Split the top, or free the fast chunks and try again, or grow.
        if (void* mem = split_top(av, nb))
            return mem;
        if (have_fastchunks(av))
        {
            malloc_consolidate(av);
            idx = bin_index(nb);
            continue;
        }
        return sysmalloc(nb, av);
    }
}

inline void* int_malloc(malloc_state* av, size_t bytes)
{
    if (unlikely(bytes >= MAX_REQUEST))
        return malloc_failed();
    const size_t nb = request2size(bytes);
    if (nb <= av->max_fast)
    {
        mchunkptr* fb = &av->fastbins[fastbin_index(nb)];
        mchunkptr victim = *fb;
        if (likely(victim != nullptr))
        {
            *fb = P(victim->fd);
            return chunk2mem(victim);
        }
    }
    return malloc_slow(av, nb);
}

__attribute__((noinline)) void free_slow(malloc_state* av, mchunkptr p, size_t size)
{
    size = coalesce_chunk(av, p, size);

    // A large free is the moment to fold the fast chunks in. Memory is never
    // given back, so the trim threshold is not acted on.
    if (size >= FASTBIN_CONSOLIDATION_THRESHOLD && have_fastchunks(av))
        malloc_consolidate(av);
}

inline void int_free(malloc_state* av, mchunkptr p)
{
    const size_t size = chunksize(p);
    if (size <= av->max_fast)
    {
        mchunkptr* fb = &av->fastbins[fastbin_index(size)];
        p->fd = A(*fb);
        *fb = p;
        set_fastchunks(av);
        return;
    }
    free_slow(av, p, size);
}

// Splits the tail beyond nb off an in-use chunk and frees it.
inline void shrink_chunk(malloc_state* av, mchunkptr p, size_t size, size_t nb)
{
    const size_t remainder_size = size - nb;
    if (remainder_size < MINSIZE)
    {
        set_head_size(p, size);
        set_inuse_bit_at_offset(p, size);
        return;
    }
    mchunkptr remainder = chunk_at_offset(p, nb);
    // The tail was the program's: it is the heap's again from its size
    // field on (its first word stays the in-use chunk's last), up to the
    // next chunk's first word.
    MarkNoAccess(reinterpret_cast<char*>(remainder) + SIZE_SZ, remainder_size);
    set_head_size(p, nb);
    set_head(remainder, remainder_size | PREV_INUSE);
    set_inuse_bit_at_offset(remainder, remainder_size);
    int_free(av, remainder);
}

// The end of the bytes an in-use chunk's program may use: the chunk and the
// next chunk's first word.
inline char* usable_end(void* mem)
{
    mchunkptr p = mem2chunk(mem);
    return reinterpret_cast<char*>(p) + chunksize(p) + SIZE_SZ;
}

// A block handed to the program: its Size bytes usable, the rest of its
// chunk its red zone.
inline void BlockAllocated(void* mem, size_t Size, bool Zeroed)
{
    if (!mem)
        return;
    char* Start = static_cast<char*>(mem);
    char* End = usable_end(mem);
#if XN_VALGRIND
    VALGRIND_MALLOCLIKE_BLOCK(Start, Size, 0, Zeroed);
#endif
    MarkUsable(Start, Size);
    MarkNoAccess(Start + Size, static_cast<size_t>(End - Start) - Size);
    (void)Zeroed;
}

// A block given back: its chunk is the heap's from its size field on (the
// first word is the chunk before's while that one is in use).
inline void BlockFreed(void* mem)
{
#if XN_VALGRIND
    VALGRIND_FREELIKE_BLOCK(mem, 0);
#endif
    char* Size = reinterpret_cast<char*>(mem2chunk(mem)) + SIZE_SZ;
    MarkNoAccess(Size, static_cast<size_t>(usable_end(mem) - Size));
}

// --- Consistency check ---------------------------------------------------------

XN_KEPT char CheckMessage[256];

const char* CheckFailed(const char* What, const void* Where)
{
    std::snprintf(CheckMessage, sizeof(CheckMessage), "%s at %p", What, Where);
    return CheckMessage;
}

} // namespace

// --- Public interface --------------------------------------------------------------

void malloc_init()
{
    std::memset(&default_av_, 0, sizeof(default_av_));
    pcEndOfMem_Default = nullptr;
    g_bMallocInited = 1;
}

void* dlmalloc(size_t Size)
{
    FHeapScope Scope;
    void* Mem = int_malloc(current_malloc_state, Size);
    BlockAllocated(Mem, Size, false);
    return Mem;
}

void dlfree(void* Block)
{
    if (!Block)
        return;
    FHeapScope Scope;
    BlockFreed(Block);
    int_free(current_malloc_state, mem2chunk(Block));
}

namespace
{
void* realloc_in_heap(void* Block, size_t Size)
{
    if (Size >= MAX_REQUEST)
        return malloc_failed();

    malloc_state* av = current_malloc_state;
    const size_t nb = request2size(Size);
    mchunkptr oldp = mem2chunk(Block);
    const size_t oldsize = chunksize(oldp);

    if (oldsize >= nb)
    {
        shrink_chunk(av, oldp, oldsize, nb);
        return Block;
    }

    // Grow in place into the top or a free neighbour.
    mchunkptr next = chunk_at_offset(oldp, oldsize);
    const size_t nextsize = chunksize(next);
    if (next == av->top)
    {
        if (oldsize + nextsize >= nb + MINSIZE)
        {
            set_head_size(oldp, nb);
            av->top = chunk_at_offset(oldp, nb);
            set_head(av->top, (oldsize + nextsize - nb) | PREV_INUSE);
            TopMoved(av);
            return Block;
        }
    }
    else if (!inuse_bit_at_offset(next, nextsize) && oldsize + nextsize >= nb)
    {
        unlink_chunk(next);
        shrink_chunk(av, oldp, oldsize + nextsize, nb);
        return Block;
    }

    // Move: allocate, copy, free.
    void* NewBlock = int_malloc(av, nb - MALLOC_ALIGN_MASK);
    if (!NewBlock)
        return nullptr;
    mchunkptr newp = mem2chunk(NewBlock);
    if (newp == next)
    {
        // The new chunk is the old one's neighbour: join them instead.
        shrink_chunk(av, oldp, oldsize + chunksize(newp), nb);
        return Block;
    }
    MarkUsable(NewBlock, oldsize - SIZE_SZ);
    std::memcpy(NewBlock, Block, oldsize - SIZE_SZ);
    BlockFreed(Block);
    int_free(av, oldp);
    return NewBlock;
}
} // namespace

void* dlrealloc(void* Block, size_t Size)
{
    if (Size == 0)
    {
        dlfree(Block);
        return nullptr;
    }
    if (!Block)
        return dlmalloc(Size);
    FHeapScope Scope;
    // The heap may copy the whole old chunk; the result's red zone is set
    // again below. Memcheck knows blocks by their requested sizes, which the
    // heap does not keep, so for it a block always moves.
#if XN_VALGRIND
    void* NewBlock = int_malloc(current_malloc_state, Size);
    if (!NewBlock)
        return nullptr;
    const size_t Old = static_cast<size_t>(usable_end(Block) - static_cast<char*>(Block));
    std::memcpy(NewBlock, Block, Old < Size ? Old : Size);
    BlockFreed(Block);
    int_free(current_malloc_state, mem2chunk(Block));
#else
    MarkUsable(Block, static_cast<size_t>(usable_end(Block) - static_cast<char*>(Block)));
    void* NewBlock = realloc_in_heap(Block, Size);
#endif
    BlockAllocated(NewBlock, Size, false);
    return NewBlock;
}

void* dlcalloc(size_t Count, size_t Size)
{
    size_t Bytes;
    if (__builtin_mul_overflow(Count, Size, &Bytes))
        return malloc_failed();
    FHeapScope Scope;
    void* Mem = int_malloc(current_malloc_state, Bytes);
    if (Mem)
    {
        MarkUsable(Mem, chunksize(mem2chunk(Mem)) - SIZE_SZ);
        std::memset(Mem, 0, chunksize(mem2chunk(Mem)) - SIZE_SZ);
    }
    BlockAllocated(Mem, Bytes, true);
    return Mem;
}

void* dlmemalign(size_t Alignment, size_t Size)
{
    if (Alignment <= MALLOC_ALIGNMENT)
        return dlmalloc(Size);
    FHeapScope Scope;
    if (Alignment > (size_t(1) << 31) || Size >= MAX_REQUEST)
        return malloc_failed();
    if (Alignment & (Alignment - 1))
    {
        size_t a = MALLOC_ALIGNMENT * 2;
        while (a < Alignment)
            a <<= 1;
        Alignment = a;
    }

    malloc_state* av = current_malloc_state;
    const size_t nb = request2size(Size);
    // Room for an aligned chunk and a leading chunk to give back.
    char* m = static_cast<char*>(int_malloc(av, nb + Alignment + MINSIZE));
    if (!m)
        return nullptr;
    mchunkptr p = mem2chunk(m);

    if (reinterpret_cast<uintptr_t>(m) % Alignment != 0)
    {
        const uintptr_t aligned = (reinterpret_cast<uintptr_t>(m) + Alignment - 1) & ~uintptr_t(Alignment - 1);
        char* brk = reinterpret_cast<char*>(aligned) - 2 * SIZE_SZ;
        if (static_cast<size_t>(brk - reinterpret_cast<char*>(p)) < MINSIZE)
            brk += Alignment;
        mchunkptr newp = reinterpret_cast<mchunkptr>(brk);
        const size_t leadsize = static_cast<size_t>(brk - reinterpret_cast<char*>(p));
        const size_t newsize = chunksize(p) - leadsize;
        set_head(newp, newsize | PREV_INUSE);
        set_inuse_bit_at_offset(newp, newsize);
        set_head_size(p, leadsize);
        int_free(av, p);
        p = newp;
    }

    const size_t size = chunksize(p);
    if (size > nb + MINSIZE)
        shrink_chunk(av, p, size, nb);
    BlockAllocated(chunk2mem(p), Size, false);
    return chunk2mem(p);
}

bool HeapContains(const void* Ptr)
{
    const uintptr_t Offset = reinterpret_cast<uintptr_t>(Ptr) - reinterpret_cast<uintptr_t>(DefaultRegion.Base);
    return Offset < DefaultRegion.Size;
}

ps2_mallinfo dlmallinfo()
{
    return mallinfo_of(current_malloc_state);
}

ps2_mallinfo mallinfo_fixed()
{
    malloc_state* Saved = current_malloc_state;
    current_malloc_state = &fixed_av_;
    const ps2_mallinfo mi = mallinfo_of(current_malloc_state);
    current_malloc_state = Saved;
    return mi;
}

void dlmalloc_stats()
{
    PrintStats(stderr, dlmallinfo());
}

void malloc_stats_fixed()
{
    std::fprintf(stderr, "fixed mem status\n");
    PrintStats(stderr, mallinfo_fixed());
}

void* PS2_GetHeapMem(int Increment)
{
    if (current_malloc_state == &fixed_av_)
        return PS2_GetFixedHeapMem(Increment);
    if (!g_bMallocInited)
    {
        std::printf("error: can't alloc memory before malloc_init()\n");
        std::fflush(stdout);
        std::abort();
    }
    return GetRegionMem(DefaultRegion, pcEndOfMem_Default, Increment);
}

void* PS2_GetFixedHeapMem(int Increment)
{
    return GetRegionMem(FixedRegion, pcEndOfMem_Fixed, Increment);
}

char* PS2_HeapRegionBase()
{
    MapRegions();
    return DefaultRegion.Base;
}

size_t PS2_HeapRegionSize()
{
    MapRegions();
    return DefaultRegion.Size;
}

const char* malloc_check_state()
{
    malloc_state* av = current_malloc_state;
    if (av->max_fast == 0)
        return nullptr; // untouched since malloc_init

    HeapRegion& Region = av == &default_av_ ? DefaultRegion : FixedRegion;
    char* const End = av == &default_av_ ? pcEndOfMem_Default : pcEndOfMem_Fixed;
    const size_t MaxChunks = Region.Size / MINSIZE + 1;

    // Fast bins: right size, in the region, and still marked in use.
    size_t FastCount = 0;
    for (unsigned i = 0; i < NFASTBINS; ++i)
        for (mchunkptr p = av->fastbins[i]; p; p = P(p->fd))
        {
            if (++FastCount > MaxChunks)
                return CheckFailed("fast bin loops", p);
            if (reinterpret_cast<char*>(p) < Region.Base || reinterpret_cast<char*>(p) >= End)
                return CheckFailed("fast chunk outside the region", p);
            if (fastbin_index(chunksize(p)) != i || chunksize(p) > max_fast_size(av))
                return CheckFailed("fast chunk in the wrong bin", p);
            if (!inuse_bit_at_offset(p, chunksize(p)))
                return CheckFailed("fast chunk marked free", p);
        }
    if (FastCount && !have_fastchunks(av))
        return CheckFailed("fast chunks not flagged", av);

    // Bins: linked both ways, right index, sorted, and flagged in the bin map.
    size_t BinnedCount = 0;
    for (unsigned i = 1; i < NBINS; ++i)
    {
        mchunkptr b = bin_at(av, i);
        if (P(b->fd) != b && i > 1 && !(av->binmap[i >> BINMAPSHIFT] & (1u << (i & 31))))
            return CheckFailed("non-empty bin missing from the bin map", b);
        size_t Previous = SIZE_MAX;
        for (mchunkptr p = P(b->fd); p != b; p = P(p->fd))
        {
            if (++BinnedCount > MaxChunks)
                return CheckFailed("bin loops", p);
            if (reinterpret_cast<char*>(p) < Region.Base || reinterpret_cast<char*>(p) >= End)
                return CheckFailed("binned chunk outside the region", p);
            if (P(P(p->fd)->bk) != p || P(P(p->bk)->fd) != p)
                return CheckFailed("broken bin links", p);
            const size_t size = chunksize(p);
            if (i > 1 && bin_index(size) != i)
                return CheckFailed("chunk in the wrong bin", p);
            if (i > 1 && !in_smallbin_range(size) && size > Previous)
                return CheckFailed("large bin out of order", p);
            Previous = size;
            if (inuse_bit_at_offset(p, size))
                return CheckFailed("binned chunk marked in use", p);
            if (chunk_at_offset(p, size)->prev_size != size)
                return CheckFailed("free chunk foot differs from its head", p);
        }
    }

    if (av->top == unsorted_chunks(av))
        return BinnedCount || FastCount ? CheckFailed("free chunks without memory", av) : nullptr;

    // Walk every chunk from the region's start to the top.
    size_t FreeCount = 0;
    bool PreviousFree = false;
    mchunkptr p = first_chunk(Region.Base);
    if (!prev_inuse(p))
        return CheckFailed("first chunk has no predecessor in use", p);
    while (p != av->top)
    {
        const size_t size = chunksize(p);
        if (size < MINSIZE || (size & MALLOC_ALIGN_MASK) || reinterpret_cast<char*>(p) + size > End)
            return CheckFailed("bad chunk size", p);
        if (reinterpret_cast<char*>(p) > reinterpret_cast<char*>(av->top))
            return CheckFailed("walk passed the top", p);
        mchunkptr next = chunk_at_offset(p, size);
        const bool Free = !prev_inuse(next);
        if (Free)
        {
            ++FreeCount;
            if (PreviousFree)
                return CheckFailed("two free chunks side by side", p);
            if (next->prev_size != size)
                return CheckFailed("free chunk foot differs from its head", p);
        }
        PreviousFree = Free;
        p = next;
    }
    if (PreviousFree)
        return CheckFailed("free chunk before the top", p);
    if (reinterpret_cast<char*>(av->top) + chunksize(av->top) != End)
        return CheckFailed("top does not end at the region's end", av->top);
    if (chunksize(av->top) < MINSIZE)
        return CheckFailed("top too small", av->top);
    if (FreeCount != BinnedCount)
        return CheckFailed("free chunks and binned chunks differ in number", av);
    return nullptr;
}
