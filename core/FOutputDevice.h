// Output devices: every message of the system (log lines, warnings, fatal
// errors, replies to commands) goes to one, as a line of text with a
// log-event name.
#pragma once

#include "core/CoreTypes.h"
#include "core/XnNames.h"

#if defined(__GNUC__)
#define XN_PRINTF(FormatIndex, FirstArg) __attribute__((format(printf, FormatIndex, FirstArg)))
#else
#define XN_PRINTF(FormatIndex, FirstArg)
#endif

class FOutputDevice
{
public:
    virtual ~FOutputDevice() = default;

    // Takes one message; every device implements it.
    virtual void Serialize(const char* V, EName Event) = 0;

    void Log(const char* S);
    // Formats into a 4096-byte buffer; longer text is cut at 4095 characters.
    void Logf(const char* Fmt, ...) XN_PRINTF(2, 3);
    void Logf(EName Event, const char* Fmt, ...) XN_PRINTF(3, 4);
};

// A device for fatal errors.
class FOutputDeviceError : public FOutputDevice
{
public:
    // Final reporting of a fatal error.
    virtual void HandleError() = 0;
};

// Until start-up installs the platform's devices, GLog and GError discard
// everything (so static initialisers may log); GNull always discards.
extern FOutputDevice* GLog;
extern FOutputDevice* GNull;
extern FOutputDeviceError* GError;

// Reports a fatal error to GError and never returns. When GError comes back
// (the silent device of the time before start-up, or an unguarded run), the
// message goes to standard error as well and the process stops.
[[noreturn]] void appErrorf(const char* Fmt, ...) XN_PRINTF(1, 2);
