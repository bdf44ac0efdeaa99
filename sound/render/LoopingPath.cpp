#include "sound/render/LoopingPath.h"

#include "core/XnStandIns.h"

int Create_LoopingPath(LoopingPath** ppPath, _SND_tdstToolSourceFormat*, const _SND_tdstToolFormat*, int,
                       _tdstBlockResourceMem*, _SoundParam*)
{
    RecordStandInCall("Create_LoopingPath", nullptr);
    if (ppPath)
        *ppPath = nullptr;
    return -1;
}

void Destroy_LoopingPath(LoopingPath** ppPath)
{
    if (ppPath && *ppPath)
    {
        delete *ppPath;
        *ppPath = nullptr;
    }
}
