#include "sound/render/ThemePath.h"

#include "core/XnStandIns.h"

SND_td_pfn_vTransitionCallback ThemePath::m_pfnImminentTransition = nullptr;
SND_td_pfn_vTransitionCallback ThemePath::m_pfnEffectiveTransition = nullptr;

ThemePath::ThemePath() : m_lCallbackParameter(0) {}

bool ThemePath::SetNextTransition(_tdstBlockResourceMem*)
{
    return false;
}

void ThemePath::SetImminentTransitionCallback(SND_td_pfn_vTransitionCallback pfn)
{
    m_pfnImminentTransition = pfn;
}

void ThemePath::SetEffectiveTransitionCallback(SND_td_pfn_vTransitionCallback pfn)
{
    m_pfnEffectiveTransition = pfn;
}

int Create_ThemePath(ThemePath** ppPath, const _SND_tdstToolFormat*, int, _tdstBlockResourceMem*,
                     _tdstBlockResourceMem*, _SoundParam*)
{
    RecordStandInCall("Create_ThemePath", nullptr);
    if (ppPath)
        *ppPath = nullptr;
    return -1;
}

void Destroy_ThemePath(ThemePath** ppPath)
{
    if (ppPath && *ppPath)
    {
        delete *ppPath;
        *ppPath = nullptr;
    }
}
