#include "core/FOutputDevice.h"

#include <cstdarg>
#include <exception>

#include "core/XnName.h"

namespace
{
// Messages are formatted into a buffer of this size; longer text is cut.
constexpr int LogBufferSize = 4096;
// appThrowf's buffer.
constexpr int ThrowBufferSize = 1024;

// The open history steps, outermost first; deeper ones are counted only.
struct FHistoryStep
{
    const void* Owner;
    const char* What;
    const char* Name; // the owner's: it outlives the step
};
constexpr int MaxHistorySteps = 8;
FHistoryStep HistorySteps[MaxHistorySteps];
int HistoryCount = 0;
// The innermost step an error unwound out of since the outermost step last
// opened, unless the steps all closed normally after it: the failure a
// caller may go on to report as fatal.
char FailedStep[256] = "";
} // namespace

FHistoryScope::FHistoryScope(const void* Owner, const char* What, const char* Name)
    : Unwinding(std::uncaught_exceptions())
{
    FHistoryStep* Top = HistoryCount > 0 && HistoryCount <= MaxHistorySteps ? &HistorySteps[HistoryCount - 1] : nullptr;
    Nested = Top && Top->Owner == Owner;
    if (Nested)
        return;
    if (HistoryCount == 0)
        FailedStep[0] = 0;
    if (HistoryCount < MaxHistorySteps)
        HistorySteps[HistoryCount] = {Owner, What, Name ? Name : ""};
    HistoryCount++;
}

FHistoryScope::~FHistoryScope()
{
    if (Nested)
        return;
    HistoryCount--;
    if (std::uncaught_exceptions() > Unwinding)
    {
        if (!FailedStep[0] && HistoryCount < MaxHistorySteps)
            appSnprintf(FailedStep, (int)sizeof(FailedStep), "%s %s (failed)", HistorySteps[HistoryCount].What,
                        HistorySteps[HistoryCount].Name);
    }
    else if (HistoryCount == 0)
        FailedStep[0] = 0;
}

void appAppendHistory(char* Out, int OutSize)
{
    int Length = appStrlen(Out);
    const int Stored = HistoryCount < MaxHistorySteps ? HistoryCount : MaxHistorySteps;
    if (Stored == 0 && FailedStep[0])
        appSnprintf(Out + Length, OutSize - Length, "%s", FailedStep);
    for (int i = Stored - 1; i >= 0 && Length < OutSize - 1; i--)
    {
        appSnprintf(Out + Length, OutSize - Length, "%s%s %s", i == Stored - 1 ? "" : " <- ", HistorySteps[i].What,
                    HistorySteps[i].Name);
        Length += appStrlen(Out + Length);
    }
}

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
