/*
 * Passes the sound heap's requests on to GMalloc. The debug tag is pushed before an allocation or
 * reallocation and popped right after, so it covers that call alone.
 */
#include "sound/core/SndMallocHooks.h"

#include "core/FMalloc.h"

namespace
{
enum { SND_MEM_DEBUG_TAG = 10 };
const char SndMemName[] = "OvixAudio";
} // namespace

void* sndMalloc(unsigned int Size)
{
    GMalloc->MemDebugPush(SND_MEM_DEBUG_TAG);
    void* Block = GMalloc->Malloc(Size, SndMemName);
    GMalloc->MemDebugPop();
    return Block;
}

void* sndRealloc(void* Block, unsigned int Size)
{
    GMalloc->MemDebugPush(SND_MEM_DEBUG_TAG);
    void* Result = GMalloc->Realloc(Block, Size, SndMemName);
    GMalloc->MemDebugPop();
    return Result;
}

void sndFree(void* Block)
{
    GMalloc->Free(Block);
}
