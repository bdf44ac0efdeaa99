// The sound engine started as the program starts it, over host0: and
// cdrom0: directories of a scratch folder, for the targets that feed it
// data files. Files go into its master directory "snd".
#pragma once

#include <cstdlib>
#include <string>

#include "console/host/IopService.h"
#include "platform/IopLinkDisc.h"
#include "platform/SndRpc.h"
#include "sound/core/SndDirectory.h"
#include "sound/core/SndInit.h"
#include "sound/render/SndIOPLink.h"
#include "tests/fixtures/SoundLink.h"
#include "tests/fixtures/MediaTree.h"

// The IOP services and modules, then the sound engine; false when the
// engine refuses to start.
inline bool StartSoundEngine()
{
    IopServiceStart();
    diInitialize();
    SND_fn_eInitRPC();
    StartSoundLink();
    static const _SND_tdstInitStruct Init = {1, 0, "host0:.\\"};
    return SND_fn_eInitSound(&Init) == 1;
}

inline fs::path StartSoundFuzz(const char* Name)
{
    static fs::path Host;
    if (!Host.empty())
        return Host;
    const fs::path Top = MakeTempDir(Name);
    if (Top.empty())
        std::abort();
    Host = Top / "host";
    fs::create_directories(Host / "snd");
    fs::create_directories(Top / "disc");
    HostFileIoSetRoot("host0:", Host.c_str());
    HostFileIoSetRoot("cdrom0:", (Top / "disc").c_str());
    PSX2Host = 1;
    if (!StartSoundEngine())
        std::abort();
    SND_fn_vSetMasterDirectory("snd\\");
    return Host;
}

inline void WriteSoundFile(const fs::path& Host, const std::string& Name, const void* Data, size_t Size)
{
    WriteFile(Host / "snd" / Name, std::string(static_cast<const char*>(Data), Size));
}
