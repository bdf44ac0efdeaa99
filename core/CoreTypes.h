// Basic types and constants shared by every subsystem (they live with the
// console stand-ins, the lowest layer, which uses them too).
#pragma once

#include "console/BaseTypes.h"

// A resource's revision after a change: it wraps past the largest value (a
// stored revision may hold it) instead of overflowing.
inline void NextRevision(INT& Revision)
{
    Revision = (INT)((DWORD)Revision + 1u);
}
