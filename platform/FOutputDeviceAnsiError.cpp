#include "platform/FOutputDeviceAnsiError.h"

#include <cstdio>
#include <cstdlib>

#include "core/XnLocalize.h"
#include "core/XnNames.h"
#include "core/XnObj.h"

namespace
{
// Nothing may run on after a fatal error that no handler catches.
[[noreturn]] void EndRun()
{
    std::fflush(nullptr);
    std::_Exit(1);
}
} // namespace

void FOutputDeviceAnsiError::Serialize(const char* Msg, EName Event)
{
    if (GIsCriticalError)
    {
        // A fatal error during the shut-down after the first one.
        if (GIsGuarded)
            throw 1;
        EndRun();
    }

    // What the program was in the middle of (the package being loaded),
    // read before the shut-down after the error runs.
    char Steps[512] = "";
    appAppendHistory(Steps, (INT)sizeof(Steps));

    GIsCriticalError = 1;
    ErrorType = Event;
    UObject::StaticShutdownAfterError();

    // The text is cut so that its line breaks always fit the history.
    const INT Room = ERROR_HISTORY_SIZE - 5;
    const INT Length = appStrlen(Msg) < Room ? appStrlen(Msg) : Room;
    appMemcpy(GErrorHist, Msg, Length);
    appStrcpy(GErrorHist + Length, "\r\n\r\n");
    ErrorPos = Length + 4;

    if (GIsGuarded)
    {
        appStrncat(GErrorHist, LocalizeError("History", "Core"), ERROR_HISTORY_SIZE);
        appStrncat(GErrorHist, ": ", ERROR_HISTORY_SIZE);
        appStrncat(GErrorHist, Steps, ERROR_HISTORY_SIZE);
        appDebugBreak();
        throw 1;
    }
    HandleError();
    EndRun();
}

void FOutputDeviceAnsiError::HandleError()
{
    // The last words of the run: whatever the shut-down throws is dropped.
    try
    {
        GIsCriticalError = 1;
        GIsGuarded = 0;
        GIsRunning = 0;
        GLogHook = nullptr;
        UObject::StaticShutdownAfterError();

        // A friendly error shows only its own text.
        if (ErrorType == NAME_FriendlyError && ErrorPos >= 0 && ErrorPos < ERROR_HISTORY_SIZE)
            GErrorHist[ErrorPos] = 0;
        else
            GErrorHist[ERROR_HISTORY_SIZE - 1] = 0;
        std::printf("%s", GErrorHist);
        std::printf("\n\nExiting due to error\n");
    }
    catch (...)
    {
    }
    std::fflush(stdout);
}
