// Rebooting the IOP with a replacement image and loading its modules, on the
// host. A module or image is there only when its file is at the media path
// given (a "host0:" or "cdrom0:" name of the host file I/O); a module's file
// name then picks the host service that stands for it (console/host/
// IopModules.h). The IOP's memory, its services and what they hold carry on
// over a reboot: the program reboots once per executable, before anything
// is loaded.
#pragma once

#include "console/BaseTypes.h"

// 1 when the image's file is there and the IOP restarted on it, 0 otherwise.
int sceSifRebootIop(const char* ImagePath);
// 1 once a reboot has completed (at once here), 0 while it runs.
int sceSifSyncIop();
// Forgets the module files already looked up; nothing to forget here.
void sceSifLoadFileReset();
// Loads the module at Path: its id (above 0), or -2 (no such file) when the
// file is missing. The arguments are passed to the module and unused here.
int sceSifLoadModule(const char* Path, int ArgLength, const char* Args);
