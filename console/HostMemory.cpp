#include "console/HostMemory.h"

#include <sys/mman.h>

void HostProtectReadOnly(void* Addr, size_t Size)
{
    mprotect(Addr, Size, PROT_READ);
}
