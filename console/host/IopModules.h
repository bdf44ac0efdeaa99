// Loading IOP modules on the host, in its least form: a module's file name
// (its directories, device and ";1" aside, any letter case) picks the host
// service that stands for it. The program's own "psx2cda.irx" starts the IOP
// service, its USB module "psx2usbc.irx" the USB keyboard server, the sound
// engine's "ovix_re.irx" its sound module; the console's library modules
// have nothing to start.
#pragma once

#include "console/BaseTypes.h"

// True when the name is a module the IOP knows (and its service is started).
bool IopHostLoadModule(const char* Path);
