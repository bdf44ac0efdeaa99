// Test entry of the core: the engine heap comes up, with a plain allocator
// over it in place of the platform's (which the core's tests do not link).
#include <gtest/gtest.h>

#include "core/XnMem.h"
#include "core/ps2malloc.h"

namespace
{
class FMallocHeap : public FMalloc
{
public:
    // Blocks freed at exit, after this allocator is gone, go nowhere.
    ~FMallocHeap() override
    {
        if (GMalloc == this)
            GMalloc = GMallocError;
    }
    void* Malloc(unsigned int Size, const char*) override { return dlmalloc(Size); }
    void* Realloc(void* Block, unsigned int Size, const char*) override { return dlrealloc(Block, Size); }
    void Free(void* Block) override { dlfree(Block); }
};
} // namespace

int main(int argc, char** argv)
{
    static FMallocHeap Malloc;
    appInitHeap(&Malloc);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
