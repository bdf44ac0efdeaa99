#include "console/Fatal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace
{
FConsoleFatalHook GFatalHook = nullptr;
}

void ConsoleSetFatalHook(FConsoleFatalHook Hook)
{
    GFatalHook = Hook;
}

void ConsoleFatalf(const char* Fmt, ...)
{
    char Message[1024];
    va_list Args;
    va_start(Args, Fmt);
    std::vsnprintf(Message, sizeof(Message), Fmt, Args);
    va_end(Args);
    if (GFatalHook)
        GFatalHook(Message);
    std::fprintf(stderr, "Fatal error: %s\n", Message);
    std::fflush(nullptr);
    std::abort();
}
