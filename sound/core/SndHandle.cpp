/*
 * Stops with a fatal error when a record's address cannot become a handle.
 */
#include "sound/core/SndHandle.h"

#include "core/XnAnsi.h"

void SndHandleFailed(const void* Record)
{
    appErrorf("Sound record at %p lies outside the engine heap: it has no 32-bit handle", Record);
}
