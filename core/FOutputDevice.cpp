#include "core/FOutputDevice.h"

#include <cstdarg>
#include <cstdio>

namespace
{
// Messages are formatted into a buffer of this size; longer text is cut.
constexpr int LogBufferSize = 4096;
}

void FOutputDevice::Log(const char* S)
{
    Serialize(S, NAME_Log);
}

void FOutputDevice::Logf(const char* Fmt, ...)
{
    char Buffer[LogBufferSize];
    va_list Args;
    va_start(Args, Fmt);
    std::vsnprintf(Buffer, sizeof(Buffer), Fmt, Args);
    va_end(Args);
    Serialize(Buffer, NAME_Log);
}

void FOutputDevice::Logf(EName Event, const char* Fmt, ...)
{
    char Buffer[LogBufferSize];
    va_list Args;
    va_start(Args, Fmt);
    std::vsnprintf(Buffer, sizeof(Buffer), Fmt, Args);
    va_end(Args);
    Serialize(Buffer, Event);
}
