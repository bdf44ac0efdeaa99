// Fatal errors of the console stand-ins: a misuse the console could not
// survive (a transfer outside IOP memory, a pointer that does not fit a
// 32-bit address). The engine installs a hook at start-up so that they reach
// its own fatal-error device; until then, and for programs without the
// engine, the message goes to stderr and the process aborts.
#pragma once

#include "console/BaseTypes.h"

// Reports Message and does not return (a hook that returns is followed by
// the abort).
typedef void (*FConsoleFatalHook)(const char* Message);

void ConsoleSetFatalHook(FConsoleFatalHook Hook);

[[noreturn]] void ConsoleFatalf(const char* Fmt, ...) __attribute__((format(printf, 1, 2)));
