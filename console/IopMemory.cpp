/*
 * Keeps the IOP's memory and its heap in one mapping that Iop() creates on first use, so no set-up
 * call has to come first. The heap is first fit over a table of blocks; allocation splits a free
 * block and freeing merges neighbours, so two free blocks never lie side by side. IOP addresses
 * are offsets into Data, and IopMemoryPtr checks a range before turning it into a host pointer.
 */
#include "console/host/IopMemoryControl.h"

#include "console/KeptState.h"

#include "console/Fatal.h"

#include <sys/mman.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace
{

enum { MAX_HEAP_BLOCKS = 1024 };

// One stretch of the heap, allocated or free. The table covers the heap
// without gaps, in address order.
struct FIopHeapBlock
{
    DWORD Addr;
    DWORD Size;
    DWORD Used;
};

// Everything the IOP keeps lives in one mapping of host memory, taken on
// first use and never released: the bookkeeping, then the memory itself.
struct FIopMemory
{
    INT NumBlocks;
    FIopHeapBlock Blocks[MAX_HEAP_BLOCKS];
    alignas(64) BYTE Data[IOP_MEMORY_SIZE];
};

XN_KEPT FIopMemory* GIop = nullptr;

void ResetHeap(FIopMemory& Iop)
{
    Iop.NumBlocks = 1;
    Iop.Blocks[0] = { IOP_HEAP_BASE, IOP_MEMORY_SIZE - IOP_HEAP_BASE, 0 };
}

FIopMemory& Iop()
{
    if (!GIop)
    {
        void* Map = mmap(nullptr, sizeof(FIopMemory), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (Map == MAP_FAILED)
            IopFatal("Cannot map %u bytes of IOP memory", (unsigned)sizeof(FIopMemory));
        GIop = static_cast<FIopMemory*>(Map);
        // An anonymous mapping starts zeroed, so only the block table needs setting up.
        ResetHeap(*GIop);
    }
    return *GIop;
}

void InsertBlock(FIopMemory& M, INT Index, const FIopHeapBlock& Block)
{
    std::memmove(&M.Blocks[Index + 1], &M.Blocks[Index], (M.NumBlocks - Index) * sizeof(FIopHeapBlock));
    M.Blocks[Index] = Block;
    M.NumBlocks++;
}

void RemoveBlock(FIopMemory& M, INT Index)
{
    std::memmove(&M.Blocks[Index], &M.Blocks[Index + 1], (M.NumBlocks - Index - 1) * sizeof(FIopHeapBlock));
    M.NumBlocks--;
}

} // namespace

void IopFatal(const char* Fmt, ...)
{
    char Message[1024];
    va_list Args;
    va_start(Args, Fmt);
    std::vsnprintf(Message, sizeof(Message), Fmt, Args);
    va_end(Args);
    ConsoleFatalf("IOP: %s", Message);
}

bool IopMemoryRangeValid(DWORD Addr, DWORD Size)
{
    // The subtraction cannot wrap where Addr + Size could: 0x1FFFF0 + 0xFFFFFFF0 wraps to 0x1FFFE0
    // and would pass. Addr equal to the memory size is valid with Size 0.
    return Addr <= IOP_MEMORY_SIZE && Size <= IOP_MEMORY_SIZE - Addr;
}

BYTE* IopMemoryPtr(DWORD Addr, DWORD Size)
{
    if (!IopMemoryRangeValid(Addr, Size))
        IopFatal("IOP memory range 0x%08X+%u is outside IOP memory", Addr, Size);
    return Iop().Data + Addr;
}

void IopMemoryRead(DWORD IopAddr, void* Dest, DWORD Size)
{
    const BYTE* Src = IopMemoryPtr(IopAddr, Size);
    if (Size)
        std::memcpy(Dest, Src, Size);
}

void IopMemoryWrite(DWORD IopAddr, const void* Src, DWORD Size)
{
    BYTE* Dest = IopMemoryPtr(IopAddr, Size);
    if (Size)
        std::memcpy(Dest, Src, Size);
}

void IopMemoryReset()
{
    FIopMemory& M = Iop();
    std::memset(M.Data, 0, sizeof(M.Data));
    ResetHeap(M);
}

int sceSifInitIopHeap()
{
    Iop();
    return 0;
}

DWORD sceSifAllocIopHeap(DWORD Size)
{
    // The upper bound keeps the rounding below from wrapping. A size of 20 becomes (20 + 15) & ~15
    // = 32.
    if (Size == 0 || Size > IOP_MEMORY_SIZE)
        return 0;
    const DWORD Rounded = (Size + (IOP_HEAP_ALIGN - 1)) & ~DWORD(IOP_HEAP_ALIGN - 1);
    FIopMemory& M = Iop();
    for (INT i = 0; i < M.NumBlocks; i++)
    {
        FIopHeapBlock& Block = M.Blocks[i];
        if (Block.Used || Block.Size < Rounded)
            continue;
        if (Block.Size > Rounded)
        {
            // Splitting needs a spare table entry; an exact fit does not.
            if (M.NumBlocks == MAX_HEAP_BLOCKS)
                return 0;
            InsertBlock(M, i + 1, { Block.Addr + Rounded, Block.Size - Rounded, 0 });
            // The insert moved only the entries after i, so index i still names this block.
            M.Blocks[i].Size = Rounded;
        }
        M.Blocks[i].Used = 1;
        return M.Blocks[i].Addr;
    }
    return 0;
}

int sceSifFreeIopHeap(DWORD Addr)
{
    FIopMemory& M = Iop();
    for (INT i = 0; i < M.NumBlocks; i++)
    {
        if (M.Blocks[i].Addr != Addr)
            continue;
        if (!M.Blocks[i].Used)
            return -1;
        M.Blocks[i].Used = 0;
        // The following block is merged first, while i still names the freed one. One step each
        // way is enough, as free neighbours never remain.
        if (i + 1 < M.NumBlocks && !M.Blocks[i + 1].Used)
        {
            M.Blocks[i].Size += M.Blocks[i + 1].Size;
            RemoveBlock(M, i + 1);
        }
        if (i > 0 && !M.Blocks[i - 1].Used)
        {
            M.Blocks[i - 1].Size += M.Blocks[i].Size;
            RemoveBlock(M, i);
        }
        return 0;
    }
    return -1;
}

DWORD sceSifQueryMaxFreeMemSize()
{
    const FIopMemory& M = Iop();
    DWORD Max = 0;
    for (INT i = 0; i < M.NumBlocks; i++)
        if (!M.Blocks[i].Used && M.Blocks[i].Size > Max)
            Max = M.Blocks[i].Size;
    return Max;
}

// Can exceed the largest possible allocation: free blocks of 32 and 64 bytes with a used one
// between them total 96, yet neither holds more than 64.
DWORD IopHeapTotalFree()
{
    const FIopMemory& M = Iop();
    DWORD Total = 0;
    for (INT i = 0; i < M.NumBlocks; i++)
        if (!M.Blocks[i].Used)
            Total += M.Blocks[i].Size;
    return Total;
}
