// Volume and pan of one voice: a left and a right gain over the 16-bit PCM
// of its one child, always delivering stereo (a mono child is spread to both
// channels). A parent fade (SetVolFade, dB) multiplies both gains.
#pragma once

#include "sound/render/CTool.h"

class TVolPan : public CTool
{
public:
    TVolPan();

    int AddChild(CTool* pChild) override;
    bool ChangeChild(CTool* pChild, int lIndex) override;
    bool RemoveChild(int lIndex) override;
    // Kind, bits and rate of the output; the channel count may differ.
    bool IsInputFormatValid(const _SND_tdstToolFormat* pFormat) const override;
    // Stereo only.
    bool SetOutputFormat(const _SND_tdstToolFormat* pFormat) override;
    // A dB volume made linear; above 0 dB is asserted and counts as 0 dB.
    void SetVolFade(int rVolumedB) override;
    void SetPos(int rPosSeconds) override;
    int GetPos() override;

    // Linear 16.16 gains, 1.0 = full.
    virtual void SetVolPan(int rLeft, int rRight);
    virtual void GetVolPan(int& rLeft, int& rRight);
    // The gains the last pull applied (the set ones times the fade).
    virtual void GetEffectiveVolPan(int& rLeft, int& rRight);

    CTool* m_pChild;
    DWORD m_ulInputBytesPerFrame;
    DWORD m_ulOutputBytesPerFrame;
    DWORD m_ulNbInputChannels;
    SndReal m_rParentFadeVol_Linear;
    SndReal m_rEffectiveLeft;
    SndReal m_rEffectiveRight;
    INT m_lEffectiveLeft14; // 1/16384 units
    INT m_lEffectiveRight14;
    SndReal m_rLeft;
    SndReal m_rRight;
};

// The kernels work on 16-byte aligned blocks; up to three leading frames
// are scaled one by one so that the rest of the output is aligned.
class TVolPanPS2 : public TVolPan
{
public:
    TVolPanPS2();
    ~TVolPanPS2() override;

    int GetDataSample(_SND_tdstToolBufferSample* pBuffer, unsigned int* pulNbSamplesFilled,
                      unsigned int ulCaller) override;

    DWORD m_ulInputBytes;
    BYTE* m_pInputRaw;
    BYTE* m_pInputAligned;
    _SND_tdstToolBufferSample m_inBuffer;

private:
    void InitBuffers();
    void DeleteBuffers();
};

// The platform's class (TVolPanPS2), no format yet.
int Create_TVolPan_PlatformSpecific(TVolPan** ppVolPan);
int Create_TVolPan(TVolPan** ppVolPan, const _SND_tdstToolFormat* pFormat);
void Destroy_TVolPan(TVolPan** ppVolPan);

// The kernels: each output sample is (input sample x gain) >> 14, kept to
// its low 16 bits. Stereo: input and output 16-byte aligned, an even byte
// count; mono: input 8-byte aligned, output 16-byte aligned.
void fn_vVolPan_Stereo_MMI(const SWORD* pIn, SWORD* pOut, unsigned int ulInputBytes, INT lGainL, INT lGainR);
void fn_vVolPan_Mono_MMI(const SWORD* pIn, SWORD* pOut, unsigned int ulInputBytes, INT lGainL, INT lGainR);
