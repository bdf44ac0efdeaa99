// The pieces of start-up that turn the launcher's arguments into the engine
// command line, read its options, name the map, the splash and the first
// command, and bring the IOP up with its modules. The host entry
// (program/main.cpp) runs them in order; each is a function of its inputs so
// that it can be checked on its own.
#pragma once

#include "core/CoreTypes.h"

class FFileManager;
class FOutputDevicePSX2Log;
class UClass;

// Start-up's globals (XN_KEPT ones carry over a restart in place).
extern UBOOL GIsMenu;        // the command line names the menu map
extern UBOOL GIsRestart;     // started as a restart ("-restart"): no logo movies
extern UBOOL GDontRebootIop; // this executable rebooted the IOP already (kept)
extern BYTE gMovieSetting;   // movies may be read without the disc image
extern FLOAT g_LoadingTime;  // seconds from start-up to after the first tick
enum { MAP_URL_SIZE = 256, MAP_NAME_SIZE = 128, MAP_NAME_MAX = 122, SPLASH_NAME_SIZE = 64 };
extern char GMapURL[MAP_URL_SIZE];

// The engine command line from the launcher's arguments: " -map=menu -ll
// -diskimage" first when there is no argument naming "map=", then either
// "-map=menu -diskimage -ll" (no argument, or the single argument
// "-debugcd", which sets DebugCD) or the arguments joined by blanks. Out
// holds COMMAND_LINE_SIZE characters. False, with Error set, when the line
// and what start-up appends to it later, or argv[0] (into gargv0), would
// not fit: the program never starts on a cut line.
bool BuildStartupCommandLine(int argc, char** argv, char* Out, const char** Error);
// PSX2Host, GIsMenu, GUseDiskImage, GIsRestart, GWantLoadItems
// ("-wantload" only with "-restart"), GNoSound, GSplitScreenMenu from the
// command line.
void ReadStartupOptions(const char* CmdLine);
// The map's name: the value of "map=" (else "menu"), without the
// directories of that word, cut at the first "?", blank or ".vqm"; what lies
// in the command line's first 128 characters is read lower-cased.
// False, with Error set, when the name is longer than MAP_NAME_MAX.
bool StartupMapName(const char* CmdLine, char* Map, const char** Error);
// "Raw\<key>_pal.raw": the key "menu" for the maps "menu" and "entry",
// "oldcity_mp" for a name starting with a digit 1 to 8, "loading_controller"
// otherwise.
void StartupSplashName(const char* Map, char* Out, INT OutSize);
// The command the first viewport gets after "EXEC=": "start <value of map=>",
// or "open <value>" when the value starts with two digits; "start menu"
// without "map=". MapValue gets the value ("" without one).
void StartupFirstCommand(const char* CmdLine, char* Out, INT OutSize, char* MapValue, INT MapValueSize);

// How bringing the IOP up ended.
enum EIopStartup
{
    IOPSTART_Done,
    IOPSTART_RebootFailed, // the replacement image could not be booted, or the IOP never synced
    IOPSTART_ModuleFailed, // one of the first nine modules failed to load
};
enum
{
    IOP_REBOOT_ATTEMPTS = 8, // reboots tried before start-up gives up
    IOP_SYNC_POLLS = 500,    // sync polls (a vertical blank apart) before start-up gives up
};
// Resets DMA, vector unit 0 and the remote calls, and (unless PSX2Host)
// starts the disc drive in the disc's media mode.
void PrepareConsole();
// Reboots the IOP on its replacement image (once per executable), loads
// the first nine modules, starts the sound engine's link and the restart
// block, then the three USB modules (whose failure only prints a line),
// and appends " -savegvs" or " -loadgvs" to GCmdLine.
EIopStartup StartIop();

// Every class's defaults read again from the configuration (start-up, once
// the engine is up).
void ReloadClassConfigs();
// The defaults of the classes configured in "User" read again: installed as
// the memory-card manager's reload after it read the card's user file.
void ReloadUserConfig();

// The splash image read whole through Files and drawn, with the loading bar;
// a missing one shows nothing. The console is set up the first time only
// (the log device remembers it across restarts).
void ShowSplash(FOutputDevicePSX2Log& Log, FFileManager& Files, const char* Splash);
// When the terrain class's data size is not the native one, each of its
// members that script code reaches by offset must lie where the native
// class has it: a fatal error names the class, the member and both offsets.
void CheckTerrainInfoLayout(UClass* Class);
