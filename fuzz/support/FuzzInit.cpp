// Shared start of every fuzz target: the engine heap and allocator come up
// as the program's start-up brings them up.
#include "core/XnMem.h"
#include "platform/FMallocAnsi.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static FMallocAnsi Malloc;
    appInitHeap(&Malloc);
    return 0;
}
