// Shared start of every fuzz target: the engine heap and allocator come up
// as the program's start-up brings them up.
#include "core/XnMem.h"
#include "platform/FMallocAnsi.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Never destroyed: globals destroyed at exit (the name table's among
    // them) still free their blocks into it.
    static TStaticInstance<FMallocAnsi> Malloc;
    appInitHeap(&Malloc.Value);
    return 0;
}
