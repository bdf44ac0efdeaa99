// Host control of the disc drive stand-in, for tests: the drive's readiness,
// failing reads and what was read.
#pragma once

#include "console/BaseTypes.h"

// Forgets every file found, sets the drive ready and clears the counters.
void CdDriveHostReset();
// The drive answers "not ready" to the next Polls calls of sceCdDiskReady
// (and refuses reads meanwhile); -1 for ever.
void CdDriveHostSetNotReady(INT Polls);
// The next Count reads fail with SCECdErREAD; -1 for ever.
void CdDriveHostFailReads(INT Count);
// Reads accepted since the reset.
INT CdDriveHostReadCount();
