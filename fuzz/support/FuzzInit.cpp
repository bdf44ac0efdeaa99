// Shared start of every fuzz target: the engine heap and allocator come up
// as the program's start-up brings them up.
#include "core/ps2malloc.h"
#include "platform/FMallocAnsi.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static FMallocAnsi Malloc;
    malloc_init();
    GMalloc = &Malloc;
    GMalloc->Init();
    return 0;
}
