#include "core/XnPSX2.h"

#include <cstdio>

#include "console/Clock.h"
#include "console/KeptState.h"
#include "core/XnSystem.h"

// The clock runs on through a restart in place.
XN_KEPT QWORD GCycAcc = 0;
UBOOL GIsRequestingExit = 0;
UBOOL GIsStarted = 0;
char GModule[MODULE_NAME_SIZE] = "";
// The command line carries over a restart in place (the restart rewrites it).
XN_KEPT char GCmdLine[COMMAND_LINE_SIZE] = "";
// Called from within BlankHandler, so it must be short and fit to run in an interrupt; null means
// no call.
FBlankCallback GBlankCallback = nullptr;

/*-----------------------------------------------------------------------------
	Start and exit.
-----------------------------------------------------------------------------*/

void appPlatformPreInit() {}
void appPlatformPreExit() {}
void appPlatformExit() {}

void appPlatformInit()
{
    // The system is created before blank interrupts are let through.
    appCreateSystem();
    EnableIntc(INTC_VBLANK_S);
}

/*-----------------------------------------------------------------------------
	Clock.
-----------------------------------------------------------------------------*/

int BlankHandler(int /*Cause*/)
{
    const DWORD Count = GetCop0Count();
    SetCop0Count(0);
    // Added before the callback runs, so a callback that reads the clock finds these cycles
    // counted.
    GCycAcc += Count;
    if (GBlankCallback)
        GBlankCallback();
    return 0;
}

// Count first, GCycAcc second: a blank delivered by the read of Count has
// already moved its cycles into GCycAcc.
static QWORD CycleCount()
{
    const DWORD Count = GetCop0Count();
    return GCycAcc + Count;
}

QWORD appCycles64()
{
    return CycleCount();
}

// Keeps the low 32 bits, which wrap. An unsigned difference survives one wrap: from 0xFFFFFFF0 to
// 0x10 is 0x20 cycles.
DWORD appCycles()
{
    return (DWORD)CycleCount();
}

DOUBLE appSeconds()
{
    return (DOUBLE)CycleCount() / (DOUBLE)CLOCK_CYCLES_PER_SECOND;
}

// Polls the clock until the time has passed; zero or a negative time returns at once.
void appSleep(FLOAT Seconds)
{
    const DOUBLE Start = appSeconds();
    while (appSeconds() - Start < Seconds)
        ClockIdle();
}

/*-----------------------------------------------------------------------------
	Services this console does not have.
-----------------------------------------------------------------------------*/

void appSystemTime(INT&, INT&, INT&, INT&, INT&, INT&, INT&, INT&) {}

void appLaunchURL(const char*, const char*, FString*) {}

void* appGetDllHandle(const char*)
{
    // Any name gives this same non-null value, which passes a null test but must not be
    // dereferenced.
    return reinterpret_cast<void*>(~(uintptr_t)0);
}

void appMsgf(INT, const char*, ...) {}

void appCleanFileCache() {}

void appRequestExit(INT)
{
    // Only raises the flag and returns, so the caller runs on.
    GIsRequestingExit = 1;
}

/*-----------------------------------------------------------------------------
	Identity.
-----------------------------------------------------------------------------*/

const char* appPackage()
{
    return GModule;
}

const char* appCmdLine()
{
    return GCmdLine;
}

const char* appUserName()
{
    return "User";
}

const char* appComputerName()
{
    return "Computer";
}

const char* appBaseDir()
{
    static char BaseDir[32];
    BaseDir[0] = 0;
    return BaseDir;
}

/*-----------------------------------------------------------------------------
	Full-width Shift-JIS.
-----------------------------------------------------------------------------*/

const FSjisRange ascii_table[3] = {
    {0x824F, '0', 10},
    {0x8260, 'A', 26},
    {0x8281, 'a', 26},
};

// With the 62 letters and digits of ascii_table, these 33 cover the 95 printable characters 0x20
// to 0x7E.
const FSjisChar ascii_special[33] = {
    {0x8140, 0x20}, {0x8149, 0x21}, {0x8168, 0x22}, {0x8194, 0x23}, {0x8190, 0x24},
    {0x8193, 0x25}, {0x8195, 0x26}, {0x8166, 0x27}, {0x8169, 0x28}, {0x816A, 0x29},
    {0x8196, 0x2A}, {0x817B, 0x2B}, {0x8143, 0x2C}, {0x817C, 0x2D}, {0x8144, 0x2E},
    {0x815E, 0x2F}, {0x8146, 0x3A}, {0x8147, 0x3B}, {0x8171, 0x3C}, {0x8181, 0x3D},
    {0x8172, 0x3E}, {0x8148, 0x3F}, {0x8197, 0x40}, {0x816D, 0x5B}, {0x818F, 0x5C},
    {0x816E, 0x5D}, {0x814F, 0x5E}, {0x8151, 0x5F}, {0x8165, 0x60}, {0x816F, 0x7B},
    {0x8162, 0x7C}, {0x8170, 0x7D}, {0x8150, 0x7E},
};

_WORD appAscii2Sjis(unsigned char C)
{
    // The offset within a range carries over: 'C' is 2 past 'A', so it gives 0x8260 + 2 = 0x8262.
    for (const FSjisRange& Range : ascii_table)
        if (C >= Range.Ascii && C < Range.Ascii + Range.Count)
            return (_WORD)(Range.Sjis + (C - Range.Ascii));
    if (C >= 0x20 && C < 0x7F)
        for (const FSjisChar& Special : ascii_special)
            if (Special.Ascii == C)
                return Special.Sjis;
    std::printf("bad ASCII code 0x%x\n", (unsigned)C);
    return 0;
}

// DstCount counts words, terminator included: 4 leaves room for three characters, and longer text
// is cut.
void appAsciiString2Sjis(const unsigned char* Src, _WORD* Dst, INT DstCount)
{
    if (DstCount < 1)
        return;
    INT i = 0;
    for (; Src[i] && i < DstCount - 1; i++)
    {
        const _WORD Code = appAscii2Sjis(Src[i]);
        // Swapped so that the lead byte comes first in little-endian memory: 0x8260 is stored as
        // 0x6082, bytes 82 60.
        Dst[i] = (_WORD)((Code >> 8) | (Code << 8));
    }
    Dst[i] = 0;
}
