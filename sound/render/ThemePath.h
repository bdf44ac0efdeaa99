// The theme path: the parts of a piece of music played one after another on
// one voice, with callbacks when the next part is about to start and when it
// has. Not built yet: no path is made (Create_ThemePath answers -1).
#pragma once

#include "sound/render/CPath.h"

typedef void (*SND_td_pfn_vTransitionCallback)(int lParam);

class ThemePath final : public CPath
{
public:
    ThemePath();

    void SetCallbackParameter(int lParam) { m_lCallbackParameter = lParam; }
    int GetCallbackParameter() const { return m_lCallbackParameter; }
    bool SetNextTransition(_tdstBlockResourceMem* pRes);

    static void SetImminentTransitionCallback(SND_td_pfn_vTransitionCallback pfn);
    static void SetEffectiveTransitionCallback(SND_td_pfn_vTransitionCallback pfn);
    static SND_td_pfn_vTransitionCallback m_pfnImminentTransition;
    static SND_td_pfn_vTransitionCallback m_pfnEffectiveTransition;

    int m_lCallbackParameter;
};

int Create_ThemePath(ThemePath** ppPath, const _SND_tdstToolFormat* pOut, int lMode, _tdstBlockResourceMem* pFirst,
                     _tdstBlockResourceMem* pNext, _SoundParam* pPar);
void Destroy_ThemePath(ThemePath** ppPath);
