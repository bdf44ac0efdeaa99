// Output devices: every message of the system (log lines, warnings, fatal
// errors, replies to commands) goes to one, as a line of text with a
// log-event name.
#pragma once

#include "core/CoreTypes.h"
#include "core/XnAnsi.h"
#include "core/XnNames.h"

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

