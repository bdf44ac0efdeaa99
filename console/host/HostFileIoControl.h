// Host control of the file devices (console/HostFileIo.h): the directories
// that stand for them, and the descriptors open. Tests and the host entry.
#pragma once

#include "console/HostFileIo.h"

// Sets the host directory of a device ("host0:", "cdrom0:" or their short
// forms); null or "" leaves the device without one (every name is then
// missing). False, leaving the device without a directory, when HostDir is
// not an existing directory or the device is unknown.
bool HostFileIoSetRoot(const char* Device, const char* HostDir);

// Descriptors open now.
INT HostFileIoOpenCount();
