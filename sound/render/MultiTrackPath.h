// The multitrack path: one source of 2 to 8 interleaved tracks, each decoded
// on its own branch (decoder, pitch, volume/pan and the channel's track
// volume as a fader) with a fader of its own for one-off fades, mixed by an
// adder at the highest track rate, then one pitch shifter, volume/pan and
// fader for the voice as a whole.
#pragma once

#include "sound/core/Snd3D.h"
#include "sound/render/CPath.h"
#include "sound/render/TMultiTrack.h"

class BranchPath;
class CSource;
class TAdder;
class TFader;
class TPitchShifter;
class TVolPan;

class OneShotMULTITRACKPath final : public OneShotSourcePath
{
public:
    OneShotMULTITRACKPath();
    ~OneShotMULTITRACKPath();

    void Pause() const override;
    void Resume() const override;
    // Not supported: asserted.
    void SetPos(int rPos) override;
    void StartFade(int rDuration, INT eType, int rVolume, SND_td_pfn_vEndOfFade pfnEndOfFade, int lParam) override;
    void InitFadeVolume(int rVolume) override;
    int GetPos() override;
    void GetFinalVolume(int& rLeft, int& rRight) const override;
    CTool* GetLastTool() const override;
    void SetPublicSndParam(_SoundParam* pParam) override;
    void SetTrackVolume(int rVolume, int rDuration, INT eType, int lTrack, int lChannel) override;
    void IndexedFadeTrack(int rVolume, int rDuration, INT eType, int lTrack, int lChannel) override;
    void GetFadeInfos(SND_tdstFadeInfo_* pInfo) override;
    void SetFadeInfos(SND_tdstFadeInfo_* pInfo) override;
    bool SetResource(const _SND_tdstToolSourceFormat* pSrc, _tdstBlockResourceMem* pRes) override;

    void InitPublicSndParam(_SoundParam* pParam);
    void SetMaximumFrequency(const _tdstBlockResourceMem* pRes);
    bool CreateMultiTrackPath(_tdstBlockResourceMem* pRes);
    void RemovePath();
    SndReal GetFadeVolumeTrack(unsigned int ulTrack) const;

    TMultiTrack* m_pTMultiTrack;
    TPitchShifter* m_pTFinalPitch;
    TAdder* m_pTAdder;
    TVolPan* m_pTFinalVolume;
    TFader* m_pTFinalFader;
    TFader* m_ppTTrackFader[MAX_NB_TRACK];
    BranchPath* m_ppBranchPath[MAX_NB_TRACK];
    INT m_lSourceChildId;
    INT m_lAdderChildId;
    INT m_lFinalPitchChildId;
    INT m_lFinalVolumeChildId;
    INT m_plAdderChildId[MAX_NB_TRACK];
    INT m_plTrackFaderChildId[MAX_NB_TRACK];
    INT m_plBranchChildId[MAX_NB_TRACK];
    DWORD m_ulNbTrack;
    DWORD m_ulMaxFrequency;
    INT m_pbIsNewBranch[MAX_NB_TRACK];
    INT m_lMTTChannel;
    _PrivateSoundParam m_stPrivateSoundParam;

private:
    bool AllocateBuffers(const _tdstBlockResourceMem* pRes);
    bool CreateSubPath(_tdstBlockResourceMem* pRes);
    bool CreateBranchs(_tdstBlockResourceMem* pRes);
    bool AddFader();
    void SetMaxRequestedDataSize();
    bool ConnectAdder();
    bool AddFinalPitch();
    bool AddFinalVolume();
    bool AddFinalFader();
    bool AssociateTracks();
    void DesAssociateTracks();
    void InitMultiTrackParameters();
    void SetTrackStaticVolumes();
    void SetVolPan();
    // The converted parameters, a pitch above 1.0 clamped (error 29).
    void ConvertParam(_SoundParam* pParam);
    bool ValidTrack(int lTrack, int lChannel) const;
};

int Create_OneShotMULTITRACKPath(OneShotPath** ppPath, _SND_tdstToolSourceFormat* pSrc,
                                 const _SND_tdstToolFormat* pOut, _tdstBlockResourceMem* pRes, _SoundParam* pPar);
void Destroy_OneShotMULTITRACKPath(OneShotPath** ppPath);
