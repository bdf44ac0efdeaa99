// The abstract allocator behind every dynamic allocation of the engine.
#pragma once

#include "core/CoreTypes.h"

class FMalloc
{
public:
    virtual ~FMalloc() = default;
    virtual void* Malloc(unsigned int Size, const char* Tag) = 0;
    virtual void* Realloc(void* Block, unsigned int Size, const char* Tag) = 0;
    virtual void Free(void* Block) = 0;
    virtual void DumpAllocs(int) {}
    virtual void DumpAllocsTag(char*) {}
    virtual void HeapCheck() {}
    virtual void Init() {}
    virtual void Exit() {}
    virtual int FreeExtraMem() { return 0; }
    virtual void MemDebugPush(int) {}
    virtual void MemDebugPop() {}
    virtual int MemDebugInfo(int) { return 0; }
};

extern FMalloc* GMalloc;

inline void* appMalloc(unsigned int Size, const char* Tag) { return GMalloc->Malloc(Size, Tag); }
inline void* appRealloc(void* Block, unsigned int Size, const char* Tag) { return GMalloc->Realloc(Block, Size, Tag); }
inline void appFree(void* Block) { GMalloc->Free(Block); }

// Brackets a stretch of work with a memory-debug category, popped also when
// the work throws.
struct FMemDebugScope
{
    explicit FMemDebugScope(int Category) { GMalloc->MemDebugPush(Category); }
    ~FMemDebugScope() { GMalloc->MemDebugPop(); }
    FMemDebugScope(const FMemDebugScope&) = delete;
    FMemDebugScope& operator=(const FMemDebugScope&) = delete;
};
