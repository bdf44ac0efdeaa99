// Allocation: the placeholder allocator of the time before start-up, the
// tagged global operators new, and the mark-and-release scratch stacks.
#pragma once

#include <cstddef>
#include <cstring>

#include "core/CoreTypes.h"
#include "core/FMalloc.h"

// The allocator GMalloc points to until start-up installs the platform's:
// every use is reported to GError and nothing is handed out.
class FMallocError : public FMalloc
{
public:
    void* Malloc(unsigned int Size, const char* Tag) override;
    void* Realloc(void* Block, unsigned int Size, const char* Tag) override;
    void Free(void* Block) override;
    void DumpAllocs(int) override;
    void DumpAllocsTag(char*) override {}
    void HeapCheck() override;
    void Init() override;
    void Exit() override;
    int FreeExtraMem() override { return 0; }
    void MemDebugPush(int) override {}
    void MemDebugPop() override {}
    int MemDebugInfo(int) override { return 0; }
};

// The placeholder instance; GMalloc points to it before start-up.
extern FMallocError* const GMallocError;

// Whether GMalloc is a real allocator (not the placeholder).
inline bool appIsMallocInstalled()
{
    return GMalloc && GMalloc != GMallocError;
}

// Brings the engine heap up empty (every earlier block discarded) and
// installs Allocator as GMalloc, running its Init; a null Allocator leaves
// GMalloc as it is. The heap start-up of every entry that runs engine code.
void appInitHeap(FMalloc* Allocator);

// Tagged allocation: new("Tag") T. The plain operators use the tag "new".
// Until start-up installs an allocator the operators take memory from the
// host's C library, which the host's own libraries need before main; so do
// they on every host thread other than the engine's main thread (the
// engine heap has no lock).
void* operator new(size_t Size, const char* Tag);
void* operator new[](size_t Size, const char* Tag);
void operator delete(void* Ptr, const char* Tag) noexcept;
void operator delete[](void* Ptr, const char* Tag) noexcept;

// Alignment of scratch pushes that give none.
enum { DEFAULT_ALIGNMENT = 16 };

// A mark-and-release stack of scratch memory made of chunks. Chunks move
// between stacks and one class-wide list of unused chunks; only Exit gives
// them back to GMalloc.
class FMemStack
{
public:
    // One chunk: a header of Link and Size, then Size data bytes.
    struct FTaggedMemory
    {
        FTaggedMemory* Link; // next older chunk of the stack, or next unused one
        INT Size;            // usable data bytes

        BYTE* Data() { return reinterpret_cast<BYTE*>(this) + HeaderBytes; }
    };

    // Bytes of a chunk's header: the data starts right after Link and Size,
    // so a chunk of default size occupies exactly ChunkBytes heap bytes.
    // Pushes align themselves, so the data start needs no more than that.
    static constexpr INT HeaderBytes = 12;

    BYTE* Cursor = nullptr;          // next free byte of the newest chunk
    BYTE* Limit = nullptr;           // one past the newest chunk's data
    INT ChunkBytes = 0;              // heap bytes of a chunk of default size
    FTaggedMemory* Chunks = nullptr; // newest chunk; the list runs to older ones

    // Chunks released by every stack; each release leaves its oldest chunk
    // at the front.
    static FTaggedMemory* UnusedChunks;

    constexpr FMemStack() = default;

    // Sets the default chunk size; takes no memory until the first push.
    void Init(INT DefaultChunkBytes);

    // Count bytes aligned to Alignment (a power of two).
    BYTE* PushBytes(INT Count, INT Alignment)
    {
        const uintptr_t Mask = static_cast<uintptr_t>(Alignment) - 1;
        const uintptr_t Result = (reinterpret_cast<uintptr_t>(Cursor) + Mask) & ~Mask;
        // A negative count turns into a huge one and takes the slow path, as
        // does an empty stack (Limit is null, and End - 1 wraps for End 0).
        const uintptr_t End = Result + static_cast<DWORD>(Count);
        if (End - 1 < reinterpret_cast<uintptr_t>(Limit) && Alignment > 0 && (Alignment & (Alignment - 1)) == 0)
        {
            Cursor = reinterpret_cast<BYTE*>(End);
            return reinterpret_cast<BYTE*>(Result);
        }
        return PushBytesNewChunk(Count, Alignment);
    }

    // Takes a chunk of at least MinSize data bytes (an unused one when one
    // fits, else a new one) and makes it the newest; returns its data start.
    BYTE* AllocateNewChunk(INT MinSize);

    // Releases every chunk newer than NewChunk (all of them when null) to the
    // unused list.
    void FreeChunks(FTaggedMemory* NewChunk);

    // Frees every unused chunk back to GMalloc; chunks held by a stack stay.
    static void Exit();

private:
    BYTE* PushBytesNewChunk(INT Count, INT Alignment);
};

// The stack of per-frame rendering memory; gives the unused chunks back when
// it goes away at program exit.
class FSceneMemStack : public FMemStack
{
public:
    constexpr FSceneMemStack() = default;
    ~FSceneMemStack() { FMemStack::Exit(); }
};

// A mark on a stack, kept in the caller's frame; Pop releases everything
// pushed since it was set. Marks are popped in reverse order of setting.
class FMemStackMark
{
public:
    explicit FMemStackMark(FMemStack& InMem)
        : Mem(InMem), Cursor(InMem.Cursor), Chunks(InMem.Chunks)
    {
    }

    void Pop()
    {
        if (Mem.Chunks != Chunks)
            Mem.FreeChunks(Chunks);
        Mem.Cursor = Cursor;
    }

private:
    FMemStack& Mem;
    BYTE* Cursor;
    FMemStack::FTaggedMemory* Chunks;
};

// Bytes of Count elements of ElementSize; a count that is negative or too
// large gives -1, which the push refuses as a fatal error.
inline INT appScratchBytes(INT Count, size_t ElementSize)
{
    const long long Bytes = static_cast<long long>(Count) * static_cast<long long>(ElementSize);
    return (Count < 0 || Bytes > 0x7FFFFFFF) ? -1 : static_cast<INT>(Bytes);
}

// Typed pushes: room for Count elements of T, not constructed.
template <typename T>
inline T* New(FMemStack& Mem, INT Count = 1, INT Alignment = DEFAULT_ALIGNMENT)
{
    return reinterpret_cast<T*>(Mem.PushBytes(appScratchBytes(Count, sizeof(T)), Alignment));
}

// The same, with the bytes cleared.
template <typename T>
inline T* NewZeroed(FMemStack& Mem, INT Count = 1, INT Alignment = DEFAULT_ALIGNMENT)
{
    const INT Bytes = appScratchBytes(Count, sizeof(T));
    BYTE* Result = Mem.PushBytes(Bytes, Alignment);
    std::memset(Result, 0, static_cast<size_t>(Bytes));
    return reinterpret_cast<T*>(Result);
}

// General scratch (GMem), the level's per-tick work (GEngineMem) and
// per-frame rendering (GSceneMem). Their owners call Init.
extern FMemStack GMem;
extern FMemStack GEngineMem;
extern FSceneMemStack GSceneMem;
