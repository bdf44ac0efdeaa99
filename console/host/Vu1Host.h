// Host control of VIF1 and VU1 (console/Vif1.h, console/Vu1.h): their
// memories and registers are read through the stand-ins' own calls; tests
// add programs of their own here.
#pragma once

#include "console/Vu1.h"

// Runs Program for the program id Id, ahead of the built-in programs (at
// most eight ids at once); null takes the id's program away again.
void Vu1HostSetProgram(DWORD Id, FVu1Program Program);
// Takes every test program away.
void Vu1HostClearPrograms();
