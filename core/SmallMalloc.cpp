/*
 * Serves small requests from singly linked free lists, one per size class, and passes larger ones
 * straight to GMalloc. SmallMalloc pops the head of a list, refilling it first when empty, and
 * SmallFree pushes the block back. Blocks carry no header, so the caller's size is what finds the
 * list again.
 */
#include "core/SmallMalloc.h"

#include <cstdio>

#include "core/FMalloc.h"
#include "core/FOutputDevice.h"
#include "core/ps2malloc.h"


int slMemoryInfo = 0;

namespace
{
struct FSmallNode
{
    // Lies over a free block's first bytes, so the smallest class must be able to hold a pointer.
    FSmallNode* Next;
};

constexpr unsigned int SmallMaxSize = 128;
constexpr unsigned int SmallGranularity = 8;
constexpr unsigned int SmallClasses = SmallMaxSize / SmallGranularity;
// Bytes taken from GMalloc each time a list runs empty.
constexpr unsigned int SmallRefillBytes = 2048;

// Plain data, so a restart from the global-variable snapshot restores it
// together with the heap.
FSmallNode* SmallFreeLists[SmallClasses];

// Rounds up to a class index: 8 gives 0, 9 gives 16 / 8 - 1 = 1 and 128 gives 15. Zero is caught
// first, as 7 / 8 - 1 would wrap around.
unsigned int SmallClass(unsigned int Size)
{
    return Size ? (Size + SmallGranularity - 1) / SmallGranularity - 1 : 0;
}

// Carves a fresh block into nodes of one class and chains them.
FSmallNode* SmallRefill(unsigned int Class)
{
    const unsigned int NodeSize = (Class + 1) * SmallGranularity;
    const unsigned int Count = SmallRefillBytes / NodeSize;
    BYTE* Block = static_cast<BYTE*>(GMalloc->Malloc(Count * NodeSize, "SmallNodes"));
    if (!Block)
        appErrorf("Out of memory refilling %u-byte small blocks", NodeSize);
    FSmallNode* Head = nullptr;
    // Runs backwards so that the finished list starts at the block's lowest address.
    for (unsigned int Index = Count; Index-- > 0;)
    {
        FSmallNode* Node = reinterpret_cast<FSmallNode*>(Block + Index * NodeSize);
        Node->Next = Head;
        Head = Node;
    }
    return Head;
}
} // namespace

void* SmallMalloc(unsigned int Size)
{
    if (Size > SmallMaxSize)
        return GMalloc->Malloc(Size, "EatMem");
    const unsigned int Class = SmallClass(Size);
    FSmallNode* Node = SmallFreeLists[Class];
    if (!Node)
        Node = SmallRefill(Class);
    SmallFreeLists[Class] = Node->Next;
    return Node;
}

void SmallFree(void* Block, unsigned int Size)
{
    if (!Block)
        return;
    if (Size > SmallMaxSize)
    {
        GMalloc->Free(Block);
        return;
    }
    FSmallNode* Node = static_cast<FSmallNode*>(Block);
    const unsigned int Class = SmallClass(Size);
    Node->Next = SmallFreeLists[Class];
    SmallFreeLists[Class] = Node;
}

int GetMemFree(int bSilent)
{
    const int Free = static_cast<int>(dlmallinfo().fordblks);
    if (!bSilent)
        std::printf("FREE MEM: %d\n", Free);
    slMemoryInfo = 33554432 - Free;
    return Free;
}
