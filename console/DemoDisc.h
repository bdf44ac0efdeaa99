// The demo-disc library: the launcher that started the program, on the
// host. There is no launcher to return to here.
#pragma once

#include "console/BaseTypes.h"

// The process's exit code when the program hands the console back to the
// demo disc's menu.
enum { EXIT_DemoEnd = 21 };

// Hands the console back to the demo disc's menu. Prints "sceeDemoEnd" and
// ends the process with EXIT_DemoEnd.
[[noreturn]] void sceeDemoEnd();

// The launcher's values for this run: language 0, aspect 0, the play mode the
// host set (0 interactive unless console/host/DemoDiscHost.h says attract
// mode), inactivity time-outs 0.
void sceeDemoStart(int argc, char** argv, _WORD* Language, _WORD* Aspect, _WORD* PlayMode, _WORD* ToInactive,
                   _WORD* ToTotal);
