// The pitch shifter: resamples its child's 16-bit PCM to its own output rate
// and applies a pitch at the same time, stepping a read position with 12
// fraction bits by (pitch x child rate / own rate) per output frame. Integer
// steps decimate, the steps 1/2 and 1/4 upsample exactly, any other step
// interpolates linearly.
#pragma once

#include "sound/render/CTool.h"

enum e_PitchChangeMode : BYTE
{
    PITCH_CHANGE_GENERIC = 0,
    PITCH_CHANGE_SPECIAL_CASES = 1, // the integer and 1/2, 1/4 routines allowed
};

enum e_PitchInterpolationMode : BYTE
{
    PITCH_INTERPOLATION_SPECIAL = 0, // the 1/2 and 1/4 routine allowed
    PITCH_INTERPOLATION_LINEAR = 1,
};

enum { PITCH_ONE = 4096 };

class TPitchShifter : public CTool
{
public:
    TPitchShifter();

    bool SetOutputFormat(const _SND_tdstToolFormat* pFormat) override;
    // Kind, bits and channels of the output; the rate may differ.
    bool IsInputFormatValid(const _SND_tdstToolFormat* pFormat) const override;
    int AddChild(CTool* pChild) override;
    bool ChangeChild(CTool* pChild, int lIndex) override;
    bool RemoveChild(int lIndex) override;
    void SetPos(int rPosSeconds) override;
    int GetPos() override;

    virtual bool SetPitchChangingMode(e_PitchChangeMode eMode);
    virtual void SetInterpolationMode(e_PitchInterpolationMode eMode);
    // rPitch in 16.16; at or above 128.0 and at or below 0.008 error 29 and
    // 1.0. Answers the step.
    virtual int SetPitch(int rPitch);
    // Each writes pOut->ulNbSamples frames and answers that count.
    virtual unsigned int ProcessSamples_PitchIsAnInteger(_SND_tdstToolBufferSample* pOut) = 0;
    virtual unsigned int ProcessSamples_PitchIsSpecialCase(_SND_tdstToolBufferSample* pOut) = 0;
    virtual unsigned int ProcessSamples_PitchNotAnInteger(_SND_tdstToolBufferSample* pOut) = 0;

    INT m_ratio;
    DWORD m_ulPitchFactor;
    SndReal m_rRateRatio;
    DWORD m_ulNbChannels;
    DWORD m_phase;
    BYTE m_bSpecialCase;
    CTool* m_pChild;
    DWORD m_ulInputCapacity; // bytes
    INT m_bFirstPass;
    DWORD m_ulBytesPerFrame;
    BYTE m_eInterpolationMode;
};

class TPitchShifterGeneric : public TPitchShifter
{
public:
    TPitchShifterGeneric();
    ~TPitchShifterGeneric() override;

    int GetDataSample(_SND_tdstToolBufferSample* pBuffer, unsigned int* pulNbSamplesFilled,
                      unsigned int ulCaller) override;
    unsigned int ProcessSamples_PitchIsAnInteger(_SND_tdstToolBufferSample* pOut) override;
    // Portable: the interpolation formula for every frame.
    unsigned int ProcessSamples_PitchIsSpecialCase(_SND_tdstToolBufferSample* pOut) override;
    unsigned int ProcessSamples_PitchNotAnInteger(_SND_tdstToolBufferSample* pOut) override;

    // Left and right of the second-last, then of the last input frame of the
    // previous pass (mono uses the left ones).
    SWORD m_History[4];
    _SND_tdstToolBufferSample m_inBuffer;

protected:
    void InitBuffers();
    void DeleteBuffers();

private:
    void SaveHistory(DWORD ulFrames);
    unsigned int Process(_SND_tdstToolBufferSample* pOut);
};

// The platform's class: groups of 2 or 4 frames per input frame for the
// steps 1/2 and 1/4.
class TPitchShifterPS2 : public TPitchShifterGeneric
{
public:
    TPitchShifterPS2();

    unsigned int ProcessSamples_PitchIsSpecialCase(_SND_tdstToolBufferSample* pOut) override;
    unsigned int ProcessSamples_PitchNotAnInteger(_SND_tdstToolBufferSample* pOut) override;
};

int Create_TPitch_PlatformSpecific(TPitchShifter** ppPitch);
int Create_TPitchShifter(TPitchShifter** ppPitch, const _SND_tdstToolFormat* pFormat);
void Destroy_TPitchShifter(TPitchShifter** ppPitch);
