// The VU1 microprograms of this build, written in C++ (console/vu1/Vu1.h runs
// them), by program id.
#pragma once

#include "console/vu1/Vu1.h"

// The program with that id; null when there is none.
FVu1Program Vu1BuiltInProgram(DWORD Id);
