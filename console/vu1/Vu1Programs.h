// The VU1 microprograms of this build, written in C++ (console/Vu1.h runs
// them), by program id.
#pragma once

#include "console/Vu1.h"

// The program with that id; null when there is none.
FVu1Program Vu1BuiltInProgram(DWORD Id);
