// The IOP side as the program's start-up brings it up, once per process: the
// program's IOP service and the sound engine's module loaded, files from the
// host, the sound link started.
#pragma once

#include "console/host/IopModules.h"
#include "platform/SndRpc.h"
#include "sound/render/SndIOPLink.h"

inline void StartSoundLink()
{
    static bool Started = false;
    if (Started)
        return;
    Started = true;
    IopHostLoadModule("psx2cda.irx");
    IopHostLoadModule("ovix_re.irx");
    sndSetCDMode(0);
    rpcInitialize();
}
