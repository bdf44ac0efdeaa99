// The looping path: a resource's attack once, then its loop again and again.
// Not built yet: no path is made (Create_LoopingPath answers -1).
#pragma once

#include "sound/render/CPath.h"

class LoopingPath final : public CPath
{
};

int Create_LoopingPath(LoopingPath** ppPath, _SND_tdstToolSourceFormat* pSrc, const _SND_tdstToolFormat* pOut,
                       int lMode, _tdstBlockResourceMem* pRes, _SoundParam* pPar);
void Destroy_LoopingPath(LoopingPath** ppPath);
