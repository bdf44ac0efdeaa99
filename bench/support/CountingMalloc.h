// An allocator that counts the engine's heap calls of a measured pass and
// hands them on: a benchmark installs it as GMalloc around the work it
// measures and reports the counts beside the time.
#pragma once

#include "core/FMalloc.h"

class FCountingMalloc : public FMalloc
{
public:
    FMalloc* Inner;
    long Calls = 0; // allocations and reallocations
    long Tags = 0;  // memory tags opened (every actor tick opens one)
    explicit FCountingMalloc(FMalloc* InInner) : Inner(InInner) {}
    void* Malloc(unsigned int Size, const char* Tag) override
    {
        Calls++;
        return Inner->Malloc(Size, Tag);
    }
    void* Realloc(void* Block, unsigned int Size, const char* Tag) override
    {
        Calls++;
        return Inner->Realloc(Block, Size, Tag);
    }
    void Free(void* Block) override { Inner->Free(Block); }
    void MemDebugPush(int Tag) override
    {
        Tags++;
        Inner->MemDebugPush(Tag);
    }
    void MemDebugPop() override { Inner->MemDebugPop(); }
};
