// The theme path: the parts of a piece of music (Sample, MultiTrack or
// Silence) played one after another on one voice without a gap. The current
// part plays through a one-shot path under a transition tool; near its end
// the next part is prepared (on the same one-shot path when the kinds match,
// else on a second one), and at its end, inside the same pull, the path
// switches to it. Two game callbacks, queued until the mixing pass is over,
// say when a part nears its end and when a switch is heard.
#pragma once

#include "sound/core/SndMicro.h"
#include "sound/render/CPath.h"

class TTransition;

typedef void (*SND_td_pfn_vTransitionCallback)(int lParam);

class ThemePath final : public CPath
{
public:
    ThemePath();

    void Pause() const override;
    void Resume() const override;
    void SetPos(int rPos) override;
    int GetPos() override;
    // Fade-outs to silence only (another volume is asserted and still faded).
    void StartFade(int rDuration, INT eType, int rVolume, SND_td_pfn_vEndOfFade pfnEndOfFade, int lParam) override;
    void InitFadeVolume(int rVolume) override;
    void GetFadeInfos(SND_tdstFadeInfo_* pInfo) override;
    void SetFadeInfos(SND_tdstFadeInfo_* pInfo) override;
    void GetFinalVolume(int& rLeft, int& rRight) const override;
    CTool* GetLastTool() const override;
    void SetPublicSndParam(_SoundParam* pParam) override;
    void SetTrackVolume(int rVolume, int rDuration, INT eType, int lTrack, int lChannel) override;
    void IndexedFadeTrack(int rVolume, int rDuration, INT eType, int lTrack, int lChannel) override;

    void SetCallbackParameter(int lParam) { m_lCallbackParam = lParam; }
    int GetCallbackParameter() const { return m_lCallbackParam; }
    bool SetNextTransition(_tdstBlockResourceMem* pRes);
    bool CreatePath(_SoundParam* pParam);
    void RemovePath();
    void RefreshPublicParam();
    // The next part made ready: on the current one-shot path when it is of
    // the same kind (or already past the imminent point), else on a second.
    void PrepareNext();

    static void SetImminentTransitionCallback(SND_td_pfn_vTransitionCallback pfn);
    static void SetEffectiveTransitionCallback(SND_td_pfn_vTransitionCallback pfn);
    static SND_td_pfn_vTransitionCallback g_pfnImminentTransitionCallback;
    static SND_td_pfn_vTransitionCallback g_pfnEffectiveTransitionCallback;

    int m_lCallbackParam;
    TTransition* m_pTTransition;
    INT m_lTransitionChildId;
    OneShotPath* m_pOneShotPath;
    OneShotPath* m_pOneShotPathNext;
    _tdstBlockResourceMem* m_pResMixed;
    _tdstBlockResourceMem* m_pResNext;
    _tdstBlockResourceMem* m_pResToBeSet;
    INT m_bImminentReached;
    INT m_bFading;
    SND_td_pfn_vEndOfFade m_pfnEndOfFade;
    INT m_lEndOfFadeParam;
    _SoundParam m_stSoundParam;
};

// The source format in a MultiTrack's or Sample's record; null for a Silence.
_SND_tdstToolSourceFormat* fnGetSourceFormat(_tdstBlockResourceMem* pRes);

int Create_ThemePath(ThemePath** ppPath, const _SND_tdstToolFormat* pOut, int lMode, _tdstBlockResourceMem* pFirst,
                     _tdstBlockResourceMem* pNext, _SoundParam* pPar);
void Destroy_ThemePath(ThemePath** ppPath);
