/*
 * Reports a pointer too wide for 32 bits as a fatal error.
 */
#include "core/XnAddr.h"

#include "core/FOutputDevice.h"

void appAddr32Failed(const void* Ptr)
{
    appErrorf("Address %p does not fit in 32 bits", Ptr);
}
