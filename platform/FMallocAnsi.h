// The platform allocator installed as GMalloc at start-up: forwards to the
// engine heap and ignores tags and accounting.
#pragma once

#include "core/FMalloc.h"

class FMallocAnsi : public FMalloc
{
public:
    void* Malloc(unsigned int Size, const char* Tag) override;
    void* Realloc(void* Block, unsigned int Size, const char* Tag) override;
    void Free(void* Block) override;
};
