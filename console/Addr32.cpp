/*
 * Stops the program, reporting the pointer that PtrToAddr32 could not narrow.
 */
#include "console/Addr32.h"

#include "console/Fatal.h"

void appAddr32Failed(const void* Ptr)
{
    ConsoleFatalf("Address %p does not fit in 32 bits", Ptr);
}
