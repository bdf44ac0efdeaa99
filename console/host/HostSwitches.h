// The host entry's own switches, taken off the command line before the
// program sees it:
//   --disc-root DIR        the directory that stands for the disc (cdrom0:)
//   --host-root DIR        the development host's directory (host0:)
//   --card-dir DIR         where the memory cards keep their files
//   --pad-script FILE      the pads' input script (console/host/PadHost.h)
//   --window               a window shows the picture and reads game
//                          controllers, the keyboard and the mouse
//   --fullscreen           the window fills the screen
//   --frames N             after N frames (counted across level changes) the
//                          program is asked to exit
//   --virtual-clock        the console's clock moves only by whole blanks
//   --dump-frames DIR      the displayed picture of every frame as a PNG file
//   --dump-sound FILE.wav  the sound processor's output into a WAV file
//   --frame-times FILE     each frame's wall time (the frame-time benchmark's)
//   --attract              the demo-disc launcher starts in attract mode
//   --command N:TEXT       the console command TEXT at frame N (repeatable)
//   --gs-threads N         the GS stand-in's drawing threads (0 to 64)
//   --help                 the usage
#pragma once

#include "console/BaseTypes.h"

enum
{
    HOST_COMMANDS_MAX = 48,
    HOST_GS_THREADS_MAX = 64,
};

struct FHostCommand
{
    INT Frame;
    const char* Text;
};

struct FHostSwitches
{
    const char* DiscRoot = nullptr;
    const char* HostRoot = nullptr;
    const char* CardDir = nullptr;
    const char* PadScript = nullptr;
    bool Window = false;
    bool FullScreen = false; // the window starts filling the screen
    // Below 0: no limit.
    INT Frames = -1;
    bool VirtualClock = false;
    const char* DumpFrames = nullptr;
    const char* DumpSound = nullptr;
    const char* FrameTimes = nullptr;
    bool Attract = false;
    bool Help = false;
    FHostCommand Commands[HOST_COMMANDS_MAX] = {};
    INT CommandCount = 0;
    // Below 0: the host's default.
    INT GsThreads = -1;
};

// Removes the switches from argv (argc shrinks). False for a bad one, with
// a message in Error.
bool HostSwitchesParse(int& argc, char** argv, FHostSwitches& Out, char* Error, INT ErrorSize);

// A line per switch, for the usage message.
extern const char HostSwitchesUsage[];
// The keyboard's and the mouse's keys in the window: a line per key, what
// it does in the menus and in play.
extern const char HostKeysUsage[];
