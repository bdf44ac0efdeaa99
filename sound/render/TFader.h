// Volume fades of a voice. The fader touches no sample: before each pull it
// works out the dB volume of the coming buffer, adds the parent fade and
// hands the sum to its child's SetVolFade (the vol/pan tool).
#pragma once

#include "sound/render/CTool.h"

struct SND_tdstFadeInfo_
{
    INT lFramesLeft;
    SndReal rTarget;
    INT bFading;
    SndReal rCurrent;
};

class TFader : public CTool
{
public:
    TFader();

    int AddChild(CTool* pChild) override;
    bool ChangeChild(CTool* pChild, int lIndex) override;
    bool RemoveChild(int lIndex) override;
    bool IsInputFormatValid(const _SND_tdstToolFormat* pFormat) const override;
    // Stereo only.
    bool SetOutputFormat(const _SND_tdstToolFormat* pFormat) override;
    // The parent's fade in dB; outside -96..0 asserted and kept all the same.
    void SetVolFade(int rFadeVoldB) override;
    int GetDataSample(_SND_tdstToolBufferSample* pBuffer, unsigned int* pulNbSamplesFilled,
                      unsigned int ulCaller) override;

    // The volume without a fade, at once.
    void InitFadeVolume(int rVolume);
    // A fade from the present volume to rVolume; a duration of 0 (or one
    // shorter than a frame) jumps there.
    void StartFade(int rDuration, INT eType, int rVolume);
    void GetFadeInfos(SND_tdstFadeInfo_* pInfo) const;
    void SetFadeInfos(const SND_tdstFadeInfo_* pInfo);

    CTool* m_pChild;
    SndReal m_rParentFadeVol;
    INT m_lFramesLeft;
    SndReal m_rTargetVol;
    INT m_bFading;
    SndReal m_rDuration;
    INT m_eFadeType;
    SndReal m_rStartVol;
    SndReal m_rCurrentVol;
};

int Create_TFader(TFader** ppFader, const _SND_tdstToolFormat* pFormat);
void Destroy_TFader(TFader** ppFader);
