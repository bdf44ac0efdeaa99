/*
 * Formats a fatal message, offers it to the installed hook and aborts if there is none or it
 * returns; failed checks take the same path.
 */
#include "console/Fatal.h"

#include "console/KeptState.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace
{
XN_KEPT FConsoleFatalHook GFatalHook = nullptr;
}

void ConsoleSetFatalHook(FConsoleFatalHook Hook)
{
    GFatalHook = Hook;
}

void appCheckFailed(const char* Expr, const char* File, int Line)
{
    ConsoleFatalf("Check failed: %s at %s:%d", Expr, File, Line);
}

void ConsoleFatalf(const char* Fmt, ...)
{
    char Message[1024];
    va_list Args;
    va_start(Args, Fmt);
    // A longer message is cut to 1023 characters.
    std::vsnprintf(Message, sizeof(Message), Fmt, Args);
    va_end(Args);
    if (GFatalHook)
        GFatalHook(Message);
    std::fprintf(stderr, "Fatal error: %s\n", Message);
    std::fflush(nullptr);
    std::abort();
}
