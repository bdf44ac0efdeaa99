// Platform services of the console: the clock, sleeping, the platform's
// start and exit hooks, the fixed identity answers, the stubs of services the
// console does not have, the exit request and full-width Shift-JIS text for
// memory-card titles.
#pragma once

#include "core/CoreTypes.h"
#include "core/XnAnsi.h"

class FString;

/*-----------------------------------------------------------------------------
	Global state.
-----------------------------------------------------------------------------*/

// Processor cycles up to the last vertical blank; the Count register holds
// the cycles since then. Kept by BlankHandler, never reset (a restart in
// place keeps it too).
extern QWORD GCycAcc;
// Set by appRequestExit: the main loop ends.
extern UBOOL GIsRequestingExit;
// Set by the program entry before start-up and cleared after shut-down;
// localisation reads the configuration only while it is set.
extern UBOOL GIsStarted;
// The program's name, copied by the program entry from its first argument.
enum { MODULE_NAME_SIZE = 32 };
extern char GModule[MODULE_NAME_SIZE];
// The command line of the run; start-up fills it, a travel rewrites it.
enum { COMMAND_LINE_SIZE = 4096 };
extern char GCmdLine[COMMAND_LINE_SIZE];

/*-----------------------------------------------------------------------------
	Start and exit.
-----------------------------------------------------------------------------*/

// Hooks of start-up and shut-down; nothing to do on this console.
void appPlatformPreInit();
void appPlatformPreExit();
void appPlatformExit();
// The platform's start, the last step of start-up: enables the vertical-blank
// interrupt that drives the clock.
void appPlatformInit();

/*-----------------------------------------------------------------------------
	Clock.
-----------------------------------------------------------------------------*/

// The vertical-blank interrupt handler (cause 2), installed by the program
// entry: moves Count into GCycAcc, then calls GBlankCallback when set.
int BlankHandler(int Cause);
// Called by BlankHandler at every blank: the program's start-up installs the
// movie player's blank counter here (movVsyncCallback).
typedef void (*FBlankCallback)();
extern FBlankCallback GBlankCallback;
// The low 32 bits of the cycle count.
DWORD appCycles();
// The whole 64-bit cycle count.
QWORD appCycles64();
// The cycle count as seconds at 300 MHz. In double precision, so that a long
// run keeps sub-millisecond resolution.
DOUBLE appSeconds();
// Returns after at least Seconds have passed, reading the clock at least
// once. Busy-waits; under the host's virtual clock each wait moves the clock
// on by one vertical blank.
void appSleep(FLOAT Seconds);

/*-----------------------------------------------------------------------------
	Services this console does not have.
-----------------------------------------------------------------------------*/

// Writes none of its outputs: callers keep the values they set.
void appSystemTime(INT& Year, INT& Month, INT& DayOfWeek, INT& Day, INT& Hour, INT& Min, INT& Sec, INT& MSec);
// Does nothing; Error is not touched.
void appLaunchURL(const char* URL, const char* Parms, FString* Error);
// The handle -1 (not null) for every name.
void* appGetDllHandle(const char* Name);
// Drops the message.
void appMsgf(INT Type, const char* Fmt, ...) XN_PRINTF(2, 3);
void appCleanFileCache();

// Sets GIsRequestingExit; Force is ignored.
void appRequestExit(INT Force);

/*-----------------------------------------------------------------------------
	Identity.
-----------------------------------------------------------------------------*/

// GModule.
const char* appPackage();
// GCmdLine.
const char* appCmdLine();
// "User".
const char* appUserName();
// "Computer".
const char* appComputerName();
// The empty text, in a static buffer emptied on every call.
const char* appBaseDir();

/*-----------------------------------------------------------------------------
	Full-width Shift-JIS.
-----------------------------------------------------------------------------*/

// A run of consecutive characters: Count characters from Ascii map to
// consecutive codes from Sjis.
struct FSjisRange
{
    _WORD Sjis;
    BYTE Ascii;
    BYTE Count;
};
// A single character and its code.
struct FSjisChar
{
    _WORD Sjis;
    BYTE Ascii;
};
// Digits, capitals and small letters.
extern const FSjisRange ascii_table[3];
// The other printable characters, 0x20 to 0x7E.
extern const FSjisChar ascii_special[33];

// The full-width Shift-JIS code of C; for a character below 0x20 or from
// 0x7F up, prints "bad ASCII code 0x%x\n" and gives 0.
_WORD appAscii2Sjis(unsigned char C);
// Src in full-width Shift-JIS, each element holding its code with the bytes
// swapped so that the elements, read as bytes, are the code's bytes lead
// first. Writes at most DstCount - 1 characters and always ends with a zero
// element within DstCount (nothing is written when DstCount < 1). An invalid
// character leaves a zero element in its place and the conversion goes on.
void appAsciiString2Sjis(const unsigned char* Src, _WORD* Dst, INT DstCount);
