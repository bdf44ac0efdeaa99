// Host control of VIF1 and VU1: their memories, registers and counts are
// read and fed through the stand-ins' own calls (console/vu1/Vif1.h,
// console/vu1/Vu1.h); tests add programs of their own here.
#pragma once

#include "console/vu1/Vif1.h"
#include "console/vu1/Vu1.h"

// Runs Program for the program id Id, ahead of the built-in programs (at
// most eight ids at once); null takes the id's program away again.
void Vu1HostSetProgram(DWORD Id, FVu1Program Program);
// Takes every test program away.
void Vu1HostClearPrograms();
// While on, XGKICK sends nothing to the GS: it counts the packet's qwords in
// Vu1Stats().KickedQwords (for measuring programs without the GS).
void Vu1HostCountKicks(bool On);
