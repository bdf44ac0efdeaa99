// The timing tools of the voice paths. TTransition passes its one child's
// samples through and tells its path, by callbacks made inside the pull,
// when the child's stream nears its end, when it ends (the effective
// transition, where the path puts the next part in place), when that switch
// is heard (one renderer latency later) and when a fade period ran out.
// TVirtualSample plays a stretch of silence: it writes nothing and only
// moves a position, reporting the ends as a source would.
#pragma once

#include "sound/render/CTool.h"

typedef void (*SND_td_pfn_vTransitionCallback)(int lParam);

struct _SND_tdstLoopSampleInfo
{
    DWORD ulLoopStart;
    DWORD ulLoopEnd;
    DWORD ulNbFrames; // the length in frames
};

class TTransition : public CTool
{
public:
    TTransition();

    bool SetOutputFormat(const _SND_tdstToolFormat* pFormat) override;
    bool IsInputFormatValid(const _SND_tdstToolFormat* pFormat) const override;
    int AddChild(CTool* pChild) override;
    bool ChangeChild(CTool* pChild, int lIndex) override;
    bool RemoveChild(int lIndex) override;
    void SetPos(int rPosSeconds) override;
    int GetPos() override;
    void Reset() override;
    int GetDataSample(_SND_tdstToolBufferSample* pBuffer, unsigned int* pulNbSamplesFilled,
                      unsigned int ulCaller) override;

    void SetEffectiveTransitionCallback(SND_td_pfn_vTransitionCallback pfn, int lParam);
    void SetEndOfFadeCallback(SND_td_pfn_vTransitionCallback pfn, int lParam);
    void SetImminentEndOfStreamingCallback(SND_td_pfn_vTransitionCallback pfn, int lParam);
    void SetAudibleTransitionCallback(SND_td_pfn_vTransitionCallback pfn, int lParam);
    // A fade period; the samples are not touched.
    void StartFade(int rDuration, INT eType, int rVolume);

    enum { CB_EFFECTIVE, CB_END_OF_FADE, CB_IMMINENT, CB_AUDIBLE, CB_COUNT };

    INT m_bLooping;
    CTool* m_pChild;
    SND_td_pfn_vTransitionCallback m_apfnCallback[CB_COUNT];
    INT m_alParam[CB_COUNT];
    INT m_bFadeActive;
    INT m_lFadeLength;
    INT m_eFadeType;
    INT m_lFadeCount;
    INT m_bEnded;
    INT m_bAudiblePending;
    INT m_bImminentMustBeCalledJustAfterAudible;
    INT m_lFramesUntilAudible;
    DWORD m_ulBytesPerFrame;
    INT m_lPos; // frames
    INT m_lStartDelay;
    INT m_bStartDelayActive;
    SndReal m_rLatency;

private:
    void Call(INT Which);
    INT LatencyFrames() const;
};

class TVirtualSample : public CTool
{
public:
    TVirtualSample();

    bool IsInputFormatValid(const _SND_tdstToolFormat* pFormat) const override;
    int AddChild(CTool* pChild) override;
    bool ChangeChild(CTool* pChild, int lIndex) override;
    bool RemoveChild(int lIndex) override;
    void SetPos(int rPosSeconds) override;
    int GetPos() override;
    int GetDataSample(_SND_tdstToolBufferSample* pBuffer, unsigned int* pulNbSamplesFilled,
                      unsigned int ulCaller) override;

    // A length of 0 frames is refused.
    bool SetLoopSampleInfo(const _SND_tdstLoopSampleInfo* pInfo);
    void SetInputFrequency(unsigned int ulFrequency);
    bool PreSetResource(const _SND_tdstToolSourceFormat* pFormat, _tdstBlockResourceMem* pRes);
    // False once done.
    bool Pause();
    bool Resume();
    void StartFade(int rDuration, INT eType, int rVolume);
    void InitFadeVolume(int rVolume);

    INT m_bFadeActive;
    INT m_bImminentSent;
    SndReal m_rFadeTimeLeft;
    DWORD m_ulLengthFrames;
    SndReal m_rSampleLengthSec;
    SndReal m_rPosSec;
    DWORD m_ulInputFrequency;
    SndReal m_rImminentThreshold;
};

int Create_TTransition(TTransition** ppTransition, const _SND_tdstToolFormat* pFormat);
void Destroy_TTransition(TTransition** ppTransition);
int Create_TVirtualSample(TVirtualSample** ppVirtual, const _SND_tdstToolFormat* pFormat,
                          _SND_tdstLoopSampleInfo* pInfo, unsigned int ulInputFrequency);
void Destroy_TVirtualSample(TVirtualSample** ppVirtual);
