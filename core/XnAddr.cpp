#include "core/XnAddr.h"

#include <cstdio>
#include <cstdlib>

void appAddr32Failed(const void* Ptr)
{
    std::fprintf(stderr, "Address %p does not fit in 32 bits\n", Ptr);
    std::fflush(stderr);
    std::abort();
}
