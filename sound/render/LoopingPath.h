// The looping path: a looping Sample's attack once, then its loop part again
// and again (a looping MultiTrack loops as a whole), through one one-shot
// path under a transition tool in its looping mode. When the part nears its
// end the loop part is prepared; when it ends, inside the same pull, the
// one-shot path is switched to the loop part and relinked, so the loop is
// seamless. The voice ends only when its owner stops it.
#pragma once

#include "sound/core/SndMicro.h"
#include "sound/render/CPath.h"

class TTransition;

class LoopingPath final : public CPath
{
public:
    LoopingPath();

    void Pause() const override;
    void Resume() const override;
    // Positions count from the start of the attack.
    void SetPos(int rPos) override;
    int GetPos() override;
    // Not supported: asserted.
    void StartFade(int rDuration, INT eType, int rVolume, SND_td_pfn_vEndOfFade pfnEndOfFade, int lParam) override;
    void InitFadeVolume(int rVolume) override;
    void GetFadeInfos(SND_tdstFadeInfo_* pInfo) override;
    void SetFadeInfos(SND_tdstFadeInfo_* pInfo) override;
    void GetFinalVolume(int& rLeft, int& rRight) const override;
    CTool* GetLastTool() const override;
    bool IsDone() const override;
    void SetPublicSndParam(_SoundParam* pParam) override;
    void SetTrackVolume(int rVolume, int rDuration, INT eType, int lTrack, int lChannel) override;
    void IndexedFadeTrack(int rVolume, int rDuration, INT eType, int lTrack, int lChannel) override;

    bool CreatePath();
    void DestroyPath();

    _SND_tdstToolSourceFormat m_stAttackSourceFormat;
    _SND_tdstToolSourceFormat m_stLoopSourceFormat;
    OneShotPath* m_pOneShotPath;
    TTransition* m_pTTransition;
    INT m_lTransitionChildId;
    INT m_bInLoop;
    SndReal m_rAttackDuration;
    INT m_bLoopPreSet;
    _SoundParam m_stSoundParam;
};

void fnGetLoopSourceFormat(_SND_tdstToolSourceFormat* pOut, const _SND_tdstToolSourceFormat* pIn,
                           const _tdstBlockResourceMem* pRes);
void fnGetAttackSourceFormat(_SND_tdstToolSourceFormat* pOut, const _SND_tdstToolSourceFormat* pIn,
                             const _tdstBlockResourceMem* pRes);
SndReal fn_rGetAttackDuration(const _tdstBlockResourceMem* pRes);

int Create_LoopingPath(LoopingPath** ppPath, _SND_tdstToolSourceFormat* pSrc, const _SND_tdstToolFormat* pOut,
                       int lMode, _tdstBlockResourceMem* pRes, _SoundParam* pPar);
void Destroy_LoopingPath(LoopingPath** ppPath);
