// Output devices: every message of the system (log lines, warnings, fatal
// errors, replies to commands) goes to one, as a line of text with a
// log-event name.
#pragma once

#include "core/CoreTypes.h"
#include "core/XnAnsi.h"
#include "core/XnString.h"

// The log-event names are fixed names (core/XnNames.h, included where one is
// named), so that adding a name rebuilds only the files that use names.
enum EName : INT;

class FOutputDevice
{
public:
    virtual ~FOutputDevice() = default;

    // Takes one message; every device implements it.
    virtual void Serialize(const char* V, EName Event) = 0;

    // Each of these does nothing while its event is suppressed.
    void Log(const char* S);
    // Formats into a 4096-byte buffer; longer text is cut at 4095 characters.
    void Logf(const char* Fmt, ...) XN_PRINTF(2, 3);
    void Logf(EName Event, const char* Fmt, ...) XN_PRINTF(3, 4);

protected:
    // Formats and serialises, whatever is suppressed.
    void LogV(EName Event, const char* Fmt, va_list Args) XN_PRINTF(3, 0);
};

// A device for fatal errors.
class FOutputDeviceError : public FOutputDevice
{
public:
    // Final reporting of a fatal error.
    virtual void HandleError() = 0;

    // A fatal error is never suppressed: these hide the suppressing helpers.
    void Log(const char* S);
    void Logf(const char* Fmt, ...) XN_PRINTF(2, 3);
    void Logf(EName Event, const char* Fmt, ...) XN_PRINTF(3, 4);
};

// Supplies the context text that prefixes warnings.
class FContextSupplier
{
public:
    virtual ~FContextSupplier() = default;
    virtual FString GetContext() = 0;
};

// A device for warnings, with progress and question helpers.
class FFeedbackContext : public FOutputDevice
{
public:
    // Asks a yes/no question; nonzero for yes.
    virtual int YesNof(const char* Fmt, ...) XN_PRINTF(2, 3) = 0;
    // Opens a long task with a status text.
    virtual void BeginSlowTask(const char* Task, int StatusWindow) = 0;
    virtual void EndSlowTask() = 0;
    // Progress Numerator / Denominator with a formatted status.
    virtual int StatusUpdatef(int Numerator, int Denominator, const char* Fmt, ...) XN_PRINTF(4, 5) = 0;
    virtual void SetContext(FContextSupplier* InSupplier) = 0;
    // A list of map-check findings (kind, object, text); kept empty here.
    virtual void MapCheck_Show() {}
    virtual void MapCheck_ShowConditionally() {}
    virtual void MapCheck_Hide() {}
    virtual void MapCheck_Clear() {}
    virtual void MapCheck_Add(int, void*, const char*) {}
};

// Collects every message into the string itself, without line breaks.
class FStringOutputDevice : public FString, public FOutputDevice
{
public:
    FStringOutputDevice(const char* InStr = "") : FString(InStr) {}
    void Serialize(const char* V, EName Event) override;
};

// The console's debugger break. The host has no debugger link: nothing.
inline void appDebugBreak() {}

// Formats into one static 1024-byte buffer (longer text is cut at 1023
// characters) and throws a pointer to it (const char*). The text stays valid
// until the next appThrowf.
[[noreturn]] void appThrowf(const char* Fmt, ...) XN_PRINTF(1, 2);

/*-----------------------------------------------------------------------------
	Global devices.
-----------------------------------------------------------------------------*/

// Until start-up installs the platform's devices, GLog and GError discard
// everything (so static initialisers may log) and GWarn is null; GNull always
// discards, and GThrow always throws the message as a const char* (a copy in
// a static 4096-byte buffer, valid until the next message it throws).
extern FOutputDevice* GLog;
extern FOutputDevice* GNull;
extern FOutputDevice* GThrow;
extern FOutputDeviceError* GError;
extern FFeedbackContext* GWarn;

/*-----------------------------------------------------------------------------
	Run state shared by the core and its devices.
-----------------------------------------------------------------------------*/

extern UBOOL GIsRunning;       // the game runs
extern UBOOL GIsLoading;       // packages or a map are being loaded
extern UBOOL GIsSavegame;      // a saved game is being loaded
extern UBOOL GIsClient;        // the program runs as a client
extern UBOOL GIsServer;        // the program runs as a server
extern UBOOL GIsSlowTask;      // a slow task of GWarn is open
extern UBOOL GIsGuarded;       // the program entry catches what fatal errors throw
extern UBOOL GIsCriticalError; // a fatal error has been reported
extern UBOOL GIsUCC;           // the program is the command-line tool
// A device hooked to the log by the engine; a fatal error clears it.
extern FOutputDevice* GLogHook;
// The error history: the first fatal error's text and what follows it.
enum { ERROR_HISTORY_SIZE = 4096 };
extern char GErrorHist[ERROR_HISTORY_SIZE];

// A step the main thread is in the middle of, for the history of a fatal
// error ("loading Engine.u"), open while the scope lives. A scope of the
// owner of the innermost step adds none. What and Name must outlive it.
class FHistoryScope
{
public:
    FHistoryScope(const void* Owner, const char* What, const char* Name);
    ~FHistoryScope();
    FHistoryScope(const FHistoryScope&) = delete;
    FHistoryScope& operator=(const FHistoryScope&) = delete;

private:
    bool Nested;
    int Unwinding; // exceptions in flight when the scope opened
};
// Appends the open steps to the text in Out (OutSize bytes), innermost
// first, joined by " <- "; when none is open, the innermost step an error
// last unwound out of ("loading Engine.u (failed)"), unless the steps
// closed normally since.
void appAppendHistory(char* Out, int OutSize);
