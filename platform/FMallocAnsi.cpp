/*
 * Backs GMalloc with the dlmalloc heap and holds no state of its own.
 */
#include "platform/FMallocAnsi.h"

#include "core/XnMem.h"
#include "core/ps2malloc.h"

FMallocAnsi::~FMallocAnsi()
{
    if (GMalloc == this)
        GMalloc = GMallocError;
}

void* FMallocAnsi::Malloc(unsigned int Size, const char*)
{
    return dlmalloc(Size);
}

// Null blocks and zero sizes are sorted out here, so dlrealloc gets neither.
void* FMallocAnsi::Realloc(void* Block, unsigned int Size, const char*)
{
    if (Block && Size)
        return dlrealloc(Block, Size);
    if (Size)
        return dlmalloc(Size);
    if (Block)
        dlfree(Block);
    return nullptr;
}

void FMallocAnsi::Free(void* Block)
{
    if (Block)
        dlfree(Block);
}
