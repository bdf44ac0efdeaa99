#include "console/host/HostSwitches.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

const char HostSwitchesUsage[] = "  --virtual-clock        the clock moves by whole blanks of 1/50 s only\n"
                                 "  --frames N             run N frames, then stop\n"
                                 "  --dump-sound FILE.wav  write the sound output to FILE.wav\n";

bool HostSwitchesParse(int& argc, char** argv, FHostSwitches& Out, char* Error, INT ErrorSize)
{
    int Kept = 1;
    for (int i = 1; i < argc; i++)
    {
        const char* Arg = argv[i];
        if (std::strncmp(Arg, "--", 2) != 0)
        {
            argv[Kept++] = argv[i];
            continue;
        }
        const bool HasValue = i + 1 < argc;
        if (std::strcmp(Arg, "--virtual-clock") == 0)
            Out.VirtualClock = true;
        else if (std::strcmp(Arg, "--frames") == 0 && HasValue)
        {
            char* End = nullptr;
            const long Value = std::strtol(argv[++i], &End, 10);
            if (!*argv[i] || *End || Value < 0 || Value > 0x7FFFFFFF)
            {
                std::snprintf(Error, (size_t)ErrorSize, "--frames takes a number of frames, not \"%s\"", argv[i]);
                return false;
            }
            Out.Frames = (INT)Value;
        }
        else if (std::strcmp(Arg, "--dump-sound") == 0 && HasValue)
            Out.DumpSound = argv[++i];
        else
        {
            std::snprintf(Error, (size_t)ErrorSize, "Unknown or incomplete switch %s", Arg);
            return false;
        }
    }
    argc = Kept;
    argv[argc] = nullptr;
    return true;
}
