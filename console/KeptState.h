// State kept across the program's restart in place. A level change restarts
// the program inside the same process and puts its globals back to their
// start-up values, except those declared XN_KEPT: they lie in a section of
// their own, which the restart leaves out of what it restores.
//
// Kept are the console stand-ins' state (the IOP and its memory, the clock
// and its handlers, the host files and the host resources they own: the
// hardware does not restart), the engine heap's own globals, and the few
// engine globals that carry over a restart (the command line, the restart's
// flags and buffers, the in-memory file's record). Every other global is
// plain data that the restart restores.
#pragma once

#include <cstddef>

#define XN_KEPT __attribute__((section("xn_kept")))

// Whether [Address, Address + Size) lies inside the kept section.
bool IsKeptState(const void* Address, size_t Size = 1);
// The kept section of this executable: Size bytes at Begin (0 when nothing
// is kept).
const void* KeptStateBegin();
size_t KeptStateSize();
