#include "core/FOutputDevice.h"

#include <cstdarg>

#include "core/XnName.h"

namespace
{
// Messages are formatted into a buffer of this size; longer text is cut.
constexpr int LogBufferSize = 4096;
// appThrowf's buffer.
constexpr int ThrowBufferSize = 1024;
} // namespace

void FOutputDevice::Log(const char* S)
{
    if (FName::SafeSuppressed(NAME_Log))
        return;
    Serialize(S, NAME_Log);
}

void FOutputDevice::Logf(const char* Fmt, ...)
{
    if (FName::SafeSuppressed(NAME_Log))
        return;
    va_list Args;
    va_start(Args, Fmt);
    LogV(NAME_Log, Fmt, Args);
    va_end(Args);
}

void FOutputDevice::Logf(EName Event, const char* Fmt, ...)
{
    if (FName::SafeSuppressed(Event))
        return;
    va_list Args;
    va_start(Args, Fmt);
    LogV(Event, Fmt, Args);
    va_end(Args);
}

void FOutputDevice::LogV(EName Event, const char* Fmt, va_list Args)
{
    char Buffer[LogBufferSize];
    appVsnprintf(Buffer, sizeof(Buffer), Fmt, Args);
    Serialize(Buffer, Event);
}

void FOutputDeviceError::Log(const char* S)
{
    Serialize(S, NAME_Log);
}

void FOutputDeviceError::Logf(const char* Fmt, ...)
{
    va_list Args;
    va_start(Args, Fmt);
    LogV(NAME_Log, Fmt, Args);
    va_end(Args);
}

void FOutputDeviceError::Logf(EName Event, const char* Fmt, ...)
{
    va_list Args;
    va_start(Args, Fmt);
    LogV(Event, Fmt, Args);
    va_end(Args);
}

void FStringOutputDevice::Serialize(const char* V, EName)
{
    *this += V;
}

void appThrowf(const char* Fmt, ...)
{
    static char Message[ThrowBufferSize];
    // Formatted apart first: an argument may be the text of the last throw.
    char Buffer[ThrowBufferSize];
    va_list Args;
    va_start(Args, Fmt);
    appVsnprintf(Buffer, sizeof(Buffer), Fmt, Args);
    va_end(Args);
    appMemcpy(Message, Buffer, sizeof(Message));
    throw (const char*)Message;
}
