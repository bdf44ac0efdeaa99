// The platform allocator installed as GMalloc at start-up: forwards to the
// engine heap and ignores tags and accounting.
#pragma once

#include "core/FMalloc.h"

class FMallocAnsi : public FMalloc
{
public:
    // Puts the placeholder allocator back when this one is GMalloc, so that
    // nothing reaches a destroyed allocator at program exit.
    ~FMallocAnsi() override;

    void* Malloc(unsigned int Size, const char* Tag) override;
    // Size 0 frees the block (if any) and answers null; a null block allocates.
    void* Realloc(void* Block, unsigned int Size, const char* Tag) override;
    void Free(void* Block) override;
};
