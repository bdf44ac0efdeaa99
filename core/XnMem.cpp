#include "core/XnMem.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "console/HostThread.h"
#include "core/FOutputDevice.h"
#include "core/ps2malloc.h"

namespace
{
// The placeholder allocator, there at any time for the operators to test.
constinit TStaticInstance<FMallocError> MallocError;
} // namespace

FMallocError* const GMallocError = &MallocError.Value;
constinit FMalloc* GMalloc = &MallocError.Value;

void appInitHeap(FMalloc* Allocator)
{
    malloc_init();
    if (Allocator)
    {
        GMalloc = Allocator;
        GMalloc->Init();
    }
}

/*-----------------------------------------------------------------------------
    FMallocError.
-----------------------------------------------------------------------------*/

void* FMallocError::Malloc(unsigned int, const char*)
{
    GError->Logf("Called %s before memory init", "appMalloc");
    return nullptr;
}

void* FMallocError::Realloc(void*, unsigned int, const char*)
{
    GError->Logf("Called %s before memory init", "appRealloc");
    return nullptr;
}

void FMallocError::Free(void*)
{
    GError->Logf("Called %s before memory init", "appFree");
}

void FMallocError::DumpAllocs(int)
{
    GError->Logf("Called %s before memory init", "appDumpAllocs");
}

void FMallocError::HeapCheck()
{
    GError->Logf("Called %s before memory init", "appHeapCheck");
}

void FMallocError::Init()
{
    GError->Logf("Called %s before memory init", "FMallocError::Init");
}

void FMallocError::Exit()
{
    GError->Logf("Called %s before memory init", "FMallocError::Exit");
}

/*-----------------------------------------------------------------------------
    Global operators new and delete.

    With an allocator installed they go to GMalloc; before that (and for
    blocks that lie outside the engine heap) to the host's C library, which
    the host's own libraries use from their static initialisers on, and
    whenever the main thread runs one for a stand-in (FHostLibraryScope). The
    engine heap has no lock, so only the engine's main thread allocates from
    it: every other host thread takes memory from the C library. A null from
    the allocator makes a throwing operator throw std::bad_alloc.
-----------------------------------------------------------------------------*/

namespace
{
// Engine blocks deleted on other threads, waiting for the main thread to
// free them: a chain through each block's first four bytes (the heap lies
// below 4 GB), pushed without a lock.
std::atomic<DWORD> PendingFrees{0};

void DeferFree(void* Ptr) noexcept
{
    const DWORD Address = static_cast<DWORD>(reinterpret_cast<uintptr_t>(Ptr));
    DWORD Head = PendingFrees.load(std::memory_order_relaxed);
    do
        std::memcpy(Ptr, &Head, sizeof(Head));
    while (!PendingFrees.compare_exchange_weak(Head, Address, std::memory_order_release, std::memory_order_relaxed));
}

// On the main thread with the allocator installed: frees what other threads
// left.
void FreePending() noexcept
{
    if (!PendingFrees.load(std::memory_order_relaxed))
        return;
    for (DWORD Address = PendingFrees.exchange(0, std::memory_order_acquire); Address;)
    {
        void* Block = reinterpret_cast<void*>(static_cast<uintptr_t>(Address));
        std::memcpy(&Address, Block, sizeof(Address));
        GMalloc->Free(Block);
    }
}

void* RawMalloc(size_t Size, const char* Tag) noexcept
{
    if (appIsMallocInstalled() && HostIsMainThread() && !HostInLibrary())
    {
        FreePending();
        return Size <= 0xFFFFFFFFu ? GMalloc->Malloc(static_cast<unsigned int>(Size), Tag) : nullptr;
    }
    return std::malloc(Size ? Size : 1);
}

void RawFree(void* Ptr) noexcept
{
    if (Ptr && !HeapContains(Ptr))
        std::free(Ptr);
    else if (!appIsMallocInstalled())
        return; // a heap block outlived its allocator (program exit): leave it
    else if (!HostIsMainThread())
    {
        if (Ptr)
            DeferFree(Ptr);
    }
    else
    {
        FreePending();
        GMalloc->Free(Ptr); // null is passed on: the allocator ignores it
    }
}

void* CheckedMalloc(size_t Size, const char* Tag)
{
    void* Result = RawMalloc(Size, Tag);
    if (!Result)
        throw std::bad_alloc();
    return Result;
}

// Over-aligned blocks: the allocator's block holds the slack for the
// alignment and, right before the aligned start, the block's own address.
void* AlignedMalloc(size_t Size, std::align_val_t Align) noexcept
{
    size_t Alignment = static_cast<size_t>(Align);
    if (Alignment < sizeof(void*))
        Alignment = sizeof(void*);
    if (Size > SIZE_MAX - Alignment - sizeof(void*))
        return nullptr;
    void* Raw = RawMalloc(Size + Alignment + sizeof(void*), "new");
    if (!Raw)
        return nullptr;
    const uintptr_t Start = (reinterpret_cast<uintptr_t>(Raw) + sizeof(void*) + Alignment - 1) & ~(Alignment - 1);
    reinterpret_cast<void**>(Start)[-1] = Raw;
    return reinterpret_cast<void*>(Start);
}

void AlignedFree(void* Ptr) noexcept
{
    if (Ptr)
        RawFree(static_cast<void**>(Ptr)[-1]);
}

void* CheckedAlignedMalloc(size_t Size, std::align_val_t Align)
{
    void* Result = AlignedMalloc(Size, Align);
    if (!Result)
        throw std::bad_alloc();
    return Result;
}
} // namespace

void* operator new(size_t Size) { return CheckedMalloc(Size, "new"); }
void* operator new[](size_t Size) { return CheckedMalloc(Size, "new"); }
void* operator new(size_t Size, const char* Tag) { return CheckedMalloc(Size, Tag); }
void* operator new[](size_t Size, const char* Tag) { return CheckedMalloc(Size, Tag); }
void* operator new(size_t Size, const std::nothrow_t&) noexcept { return RawMalloc(Size, "new"); }
void* operator new[](size_t Size, const std::nothrow_t&) noexcept { return RawMalloc(Size, "new"); }

void* operator new(size_t Size, std::align_val_t Align) { return CheckedAlignedMalloc(Size, Align); }
void* operator new[](size_t Size, std::align_val_t Align) { return CheckedAlignedMalloc(Size, Align); }
void* operator new(size_t Size, std::align_val_t Align, const std::nothrow_t&) noexcept { return AlignedMalloc(Size, Align); }
void* operator new[](size_t Size, std::align_val_t Align, const std::nothrow_t&) noexcept { return AlignedMalloc(Size, Align); }

void operator delete(void* Ptr) noexcept { RawFree(Ptr); }
void operator delete[](void* Ptr) noexcept { RawFree(Ptr); }
void operator delete(void* Ptr, size_t) noexcept { RawFree(Ptr); }
void operator delete[](void* Ptr, size_t) noexcept { RawFree(Ptr); }
void operator delete(void* Ptr, const char*) noexcept { RawFree(Ptr); }
void operator delete[](void* Ptr, const char*) noexcept { RawFree(Ptr); }
void operator delete(void* Ptr, const std::nothrow_t&) noexcept { RawFree(Ptr); }
void operator delete[](void* Ptr, const std::nothrow_t&) noexcept { RawFree(Ptr); }

void operator delete(void* Ptr, std::align_val_t) noexcept { AlignedFree(Ptr); }
void operator delete[](void* Ptr, std::align_val_t) noexcept { AlignedFree(Ptr); }
void operator delete(void* Ptr, size_t, std::align_val_t) noexcept { AlignedFree(Ptr); }
void operator delete[](void* Ptr, size_t, std::align_val_t) noexcept { AlignedFree(Ptr); }
void operator delete(void* Ptr, std::align_val_t, const std::nothrow_t&) noexcept { AlignedFree(Ptr); }
void operator delete[](void* Ptr, std::align_val_t, const std::nothrow_t&) noexcept { AlignedFree(Ptr); }

/*-----------------------------------------------------------------------------
    FMemStack.
-----------------------------------------------------------------------------*/

constinit FMemStack GMem;
constinit FMemStack GEngineMem;
constinit FSceneMemStack GSceneMem;

FMemStack::FTaggedMemory* FMemStack::UnusedChunks = nullptr;

static_assert(offsetof(FMemStack::FTaggedMemory, Size) + sizeof(INT) == FMemStack::HeaderBytes,
              "a chunk's data starts right after its header");

void FMemStack::Init(INT DefaultChunkBytes)
{
    ChunkBytes = DefaultChunkBytes;
    Cursor = nullptr;
    Limit = nullptr;
    Chunks = nullptr;
}

BYTE* FMemStack::PushBytesNewChunk(INT Count, INT Alignment)
{
    if (Count < 0 || Alignment <= 0 || (Alignment & (Alignment - 1)) != 0 ||
        static_cast<long long>(Count) + Alignment > 0x7FFFFFFF - HeaderBytes)
        appErrorf("Scratch push of %i bytes aligned to %i refused", Count, Alignment);

    AllocateNewChunk(Count + Alignment);
    const uintptr_t Mask = static_cast<uintptr_t>(Alignment) - 1;
    const uintptr_t Result = (reinterpret_cast<uintptr_t>(Cursor) + Mask) & ~Mask;
    Cursor = reinterpret_cast<BYTE*>(Result + static_cast<uintptr_t>(Count));
    return reinterpret_cast<BYTE*>(Result);
}

BYTE* FMemStack::AllocateNewChunk(INT MinSize)
{
    if (MinSize < 0 || MinSize > 0x7FFFFFFF - HeaderBytes)
        appErrorf("Scratch chunk of %i bytes refused", MinSize);

    // First fit from the front of the unused list; a reused chunk keeps its size.
    FTaggedMemory* Chunk = nullptr;
    for (FTaggedMemory** Link = &UnusedChunks; *Link; Link = &(*Link)->Link)
    {
        if ((*Link)->Size >= MinSize)
        {
            Chunk = *Link;
            *Link = Chunk->Link;
            break;
        }
    }

    if (!Chunk)
    {
        const INT DataSize = MinSize > ChunkBytes - HeaderBytes ? MinSize : ChunkBytes - HeaderBytes;
        Chunk = static_cast<FTaggedMemory*>(GMalloc->Malloc(static_cast<unsigned int>(DataSize + HeaderBytes), "MemChunk"));
        if (!Chunk)
            appErrorf("Out of memory for a scratch chunk of %i bytes", DataSize + HeaderBytes);
        Chunk->Size = DataSize;
    }

    Chunk->Link = Chunks;
    Chunks = Chunk;
    Cursor = Chunk->Data();
    Limit = Cursor + Chunk->Size;
    return Cursor;
}

void FMemStack::FreeChunks(FTaggedMemory* NewChunk)
{
    // Newest first, so the oldest released chunk ends at the list's front.
    while (Chunks != NewChunk)
    {
        if (!Chunks)
            appErrorf("Scratch chunks released to a chunk the stack does not hold");
        FTaggedMemory* Released = Chunks;
        Chunks = Chunks->Link;
        Released->Link = UnusedChunks;
        UnusedChunks = Released;
    }
    Cursor = nullptr;
    Limit = nullptr;
    if (Chunks)
    {
        Cursor = Chunks->Data();
        Limit = Cursor + Chunks->Size;
    }
}

void FMemStack::Exit()
{
    while (UnusedChunks)
    {
        FTaggedMemory* Chunk = UnusedChunks;
        UnusedChunks = Chunk->Link;
        GMalloc->Free(Chunk);
    }
}
