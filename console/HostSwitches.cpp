/*
 * Turns the command line into an FHostSwitches and holds the help texts. The parser makes one pass
 * over argv: arguments that begin with "--" are consumed along with their values, the others move
 * down to form the argv the caller goes on with. The first bad switch ends the pass with a message
 * in Error, while what was parsed before it stays in Out. Paths and command texts are stored as
 * pointers to the argument strings themselves, so those must outlive Out.
 */
#include "console/host/HostSwitches.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// The parser never reads this text, so a switch, default or limit that changes in the code has to
// be changed here by hand.
const char HostSwitchesUsage[] =
    "  --disc-root DIR        the disc's directory (default: the built-in sample disc)\n"
    "  --host-root DIR        the development host's directory (default: the disc's)\n"
    "  --card-dir DIR         the memory cards' directory (default: none, no card inserted)\n"
    "  --pad-script FILE      drive the pads from an input script\n"
    "  --window               show the picture in a window and read game controllers,\n"
    "                         the keyboard and the mouse\n"
    "  --fullscreen           as --window, filling the screen (F11 toggles it)\n"
    "  --frames N             ask the program to exit after N frames\n"
    "  --virtual-clock        the clock moves by whole blanks of 1/50 s only\n"
    "  --dump-frames DIR      write the picture of every frame to DIR/frame-NNNNNN.png\n"
    "  --dump-sound FILE.wav  write the sound output to FILE.wav\n"
    "  --frame-times FILE     write each frame's wall time in ms to FILE, a line a frame\n"
    "  --attract              start as the demo-disc launcher's attract mode does\n"
    "  --command N:TEXT       run the console command TEXT at frame N (up to 48)\n"
    "  --gs-threads N         draw with N worker threads, 0 to 64 (default: the hardware\n"
    "                         threads less one; 0 draws on the program's own thread)\n"
    "  --help                 print this and the keys, and exit\n";

// Plain text beside the real mappings. The window code turns these keys into codes and passes them
// on; F11 is the one key it acts on itself.
const char HostKeysUsage[] =
    "  key                in the menus                    in play\n"
    "  Up, Down           focus up, down                  walk forward, back\n"
    "  Left, Right        focus left, right               strafe left, right\n"
    "  A                  accept (button A)               strafe left\n"
    "  B                  back (button B)                 -\n"
    "  X, Y               buttons X, Y                    raise posture; talk (the console's)\n"
    "  Escape             Start (leaves press-start)      pause menu\n"
    "  W, S               -                               walk forward, back\n"
    "  D                  -                               strafe right\n"
    "  Q, E               -                               peek left, right\n"
    "  C                  -                               lower posture\n"
    "  Shift              -                               zoom\n"
    "  R, K               -                               hold the team; next weapon\n"
    "  V (held)           -                               talk to the team\n"
    "  1 to 7             -                               primary, secondary weapon; gadget one,\n"
    "                                                     two; vision modes; heat vision; inventory\n"
    "  mouse              -                               turn and look\n"
    "  left, right button -                               fire; run\n"
    "  F11                full screen on and off          full screen on and off\n"
    "A game controller works as the console's pad.\n";

namespace
{
// A whole decimal number from 0 to 0x7FFFFFFF, ending at End (or the text's end).
bool ParseCount(const char* Text, char Stop, INT& Value, const char** Rest)
{
    // strtoll alone would skip leading spaces and take a sign. Asking for a digit first rules out
    // both, and with them negative numbers and the empty text.
    if (!Text || *Text < '0' || *Text > '9')
        return false;
    char* End = nullptr;
    const long long Parsed = std::strtoll(Text, &End, 10);
    // With Stop 0, "30" passes and "30x" does not; with ':', "120:abc" gives 120 and leaves Rest
    // on the colon. A number too long for strtoll comes back as its largest value and fails the
    // range check.
    if (*End != Stop || Parsed > 0x7FFFFFFF)
        return false;
    Value = (INT)Parsed;
    if (Rest)
        *Rest = End;
    return true;
}
} // namespace

bool HostSwitchesParse(int& argc, char** argv, FHostSwitches& Out, char* Error, INT ErrorSize)
{
    struct FPathSwitch
    {
        const char* Name;
        const char** Value;
    };
    // Each switch that takes a path is one row, its name beside the field it fills, so a new one
    // needs no code in the loop.
    const FPathSwitch Paths[] = {
        {"--disc-root", &Out.DiscRoot},     {"--host-root", &Out.HostRoot},   {"--card-dir", &Out.CardDir},
        {"--pad-script", &Out.PadScript},   {"--dump-frames", &Out.DumpFrames}, {"--dump-sound", &Out.DumpSound},
        {"--frame-times", &Out.FrameTimes},
    };
    // argv[0] keeps its place. Kept never gets ahead of i, so moving an argument down cannot
    // overwrite one still to be read.
    int Kept = 1;
    for (int i = 1; i < argc; i++)
    {
        const char* Arg = argv[i];
        if (std::strncmp(Arg, "--", 2) != 0)
        {
            argv[Kept++] = argv[i];
            continue;
        }
        // Null at the end of the line. A following argument is taken as the value even when it
        // starts with "--".
        const char* Value = i + 1 < argc ? argv[i + 1] : nullptr;
        bool Known = false;
        for (const FPathSwitch& Path : Paths)
            if (std::strcmp(Arg, Path.Name) == 0)
            {
                if (!Value || !*Value)
                {
                    std::snprintf(Error, (size_t)ErrorSize, "%s takes a path", Arg);
                    return false;
                }
                *Path.Value = Value;
                // Steps over the value, which the loop would otherwise take for an argument of its
                // own.
                i++;
                Known = true;
            }
        if (Known)
            continue;
        // These take no value. --fullscreen sets Window too, so Window alone tells whether one is
        // wanted. --help merely sets its flag: parsing goes on, and a bad switch after it still
        // fails.
        if (std::strcmp(Arg, "--virtual-clock") == 0)
            Out.VirtualClock = true;
        else if (std::strcmp(Arg, "--window") == 0)
            Out.Window = true;
        else if (std::strcmp(Arg, "--fullscreen") == 0)
            Out.Window = Out.FullScreen = true;
        else if (std::strcmp(Arg, "--attract") == 0)
            Out.Attract = true;
        else if (std::strcmp(Arg, "--help") == 0)
            Out.Help = true;
        else if (std::strcmp(Arg, "--frames") == 0)
        {
            // A missing value arrives as null and ParseCount refuses it, which is why the message
            // swaps null for an empty text.
            if (!ParseCount(Value, 0, Out.Frames, nullptr))
            {
                std::snprintf(Error, (size_t)ErrorSize, "--frames takes a number of frames, not \"%s\"",
                              Value ? Value : "");
                return false;
            }
            i++;
        }
        else if (std::strcmp(Arg, "--gs-threads") == 0)
        {
            // ParseCount has already barred negative numbers, so the upper bound is all that is
            // left to test.
            if (!ParseCount(Value, 0, Out.GsThreads, nullptr) || Out.GsThreads > HOST_GS_THREADS_MAX)
            {
                std::snprintf(Error, (size_t)ErrorSize, "--gs-threads takes a number from 0 to %d, not \"%s\"",
                              (int)HOST_GS_THREADS_MAX, Value ? Value : "");
                return false;
            }
            i++;
        }
        else if (std::strcmp(Arg, "--command") == 0)
        {
            FHostCommand Command{};
            const char* Text = nullptr;
            // Text is left on the colon, so Text[1] is the command's first character: "30:" is
            // refused for having no command, "30" for having no colon.
            if (!ParseCount(Value, ':', Command.Frame, &Text) || !Text[1])
            {
                std::snprintf(Error, (size_t)ErrorSize, "--command takes FRAME:TEXT, not \"%s\"", Value ? Value : "");
                return false;
            }
            if (Out.CommandCount >= HOST_COMMANDS_MAX)
            {
                std::snprintf(Error, (size_t)ErrorSize, "--command: at most %d commands", (int)HOST_COMMANDS_MAX);
                return false;
            }
            // Only the first colon separates: "5:a:b" stores the command "a:b" for frame 5.
            Command.Text = Text + 1;
            // Commands stay in the order given, not sorted by frame.
            Out.Commands[Out.CommandCount++] = Command;
            i++;
        }
        else
        {
            std::snprintf(Error, (size_t)ErrorSize, "Unknown switch %s", Arg);
            return false;
        }
    }
    // For "prog --window one --frames 10 two" argc becomes 3 and argv holds prog, one, two and the
    // closing null.
    argc = Kept;
    argv[argc] = nullptr;
    return true;
}
