// The core's devices for the time before start-up, the throwing device, and
// fatal-error reporting.
#include "core/FOutputDevice.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "console/Fatal.h"
#include "core/XnNames.h"

namespace
{
// Discards every message.
class FNullOutError : public FOutputDevice
{
public:
    void Serialize(const char*, EName) override {}
};

// The fatal-error device before start-up: silent.
class FErrorOutError : public FOutputDeviceError
{
public:
    void Serialize(const char*, EName) override {}
    void HandleError() override {}
};

// Turns a message into an exception. The text is copied first: callers
// such as Logf format into their own stack buffers, which are gone by the
// time a handler reads the message.
class FThrowOut : public FOutputDevice
{
public:
    void Serialize(const char* V, EName) override
    {
        static char Message[4096];
        const INT Length = appStrlen(V) < (INT)sizeof(Message) ? appStrlen(V) : (INT)sizeof(Message) - 1;
        appMemmove(Message, V, Length);
        Message[Length] = 0;
        appDebugBreak();
        throw (const char*)Message;
    }
};

constinit TStaticInstance<FNullOutError> NullOut;
constinit TStaticInstance<FErrorOutError> ErrorOut;
constinit TStaticInstance<FThrowOut> ThrowOut;
} // namespace

FOutputDevice* GLog = &NullOut.Value;
FOutputDevice* GNull = &NullOut.Value;
FOutputDevice* GThrow = &ThrowOut.Value;
FOutputDeviceError* GError = &ErrorOut.Value;
FFeedbackContext* GWarn = nullptr;

UBOOL GIsRunning = 0;
UBOOL GIsLoading = 0;
UBOOL GIsSavegame = 0;
UBOOL GIsClient = 0;
UBOOL GIsServer = 0;
UBOOL GIsSlowTask = 0;
UBOOL GIsGuarded = 0;
UBOOL GIsCriticalError = 0;
UBOOL GIsUCC = 0;
FOutputDevice* GLogHook = nullptr;
char GErrorHist[ERROR_HISTORY_SIZE] = "";

void appErrorf(const char* Fmt, ...)
{
    char Buffer[4096];
    va_list Args;
    va_start(Args, Fmt);
    appVsnprintf(Buffer, sizeof(Buffer), Fmt, Args);
    va_end(Args);

    FOutputDeviceError* Device = GError;
    if (Device)
        Device->Serialize(Buffer, NAME_Critical);

    // The device came back: no caller may go on after a fatal error. The
    // silent device of the time before start-up printed nothing, so say it
    // here.
    if (!Device || Device == &ErrorOut.Value)
        std::fprintf(stderr, "Fatal error: %s\n", Buffer);
    std::fflush(nullptr);
    std::abort();
}

// The console stand-ins' fatal errors go through GError like the engine's.
static void ConsoleFatalToGError(const char* Message)
{
    appErrorf("%s", Message);
}

[[maybe_unused]] static const bool GConsoleFatalHooked = (ConsoleSetFatalHook(ConsoleFatalToGError), true);
