// The decoder of 4-bit IMA ADPCM resources, mono or stereo: a 28-byte
// header, the first ten frames as plain 16-bit PCM, then the nibbles (mono:
// two samples a byte, high nibble first; stereo: one frame a byte, high
// nibble left). It cannot seek.
#pragma once

#include "sound/render/TDecoder.h"

enum
{
    IMA_HEADER_SIZE = 28,
    IMA_VERSION = 5,
    IMA_UNCOMPRESSED_FRAMES = 10,
};

struct _channel_ima_adpcm_state
{
    SWORD valprev; // the predicted sample
    signed char index;
};

extern const INT stepsizeTable[89];
extern const INT indexTable[16];

// One nibble: the next sample, the state moved on.
inline SWORD SndImaDecodeNibble(_channel_ima_adpcm_state& s, INT n)
{
    const INT Step = stepsizeTable[s.index];
    INT Index = s.index + indexTable[n & 15];
    Index = Index < 0 ? 0 : Index > 88 ? 88 : Index;
    INT Diff = ((2 * (n & 7) + 1) * Step) >> 3;
    if (n & 8)
        Diff = -Diff;
    INT p = s.valprev + Diff;
    p = p < -32768 ? -32768 : p > 32767 ? 32767 : p;
    s.valprev = (SWORD)p;
    s.index = (signed char)Index;
    return (SWORD)p;
}

// Count samples of one channel, high nibble of each byte first (an odd count
// takes only the last byte's high nibble).
void fn_vIMA_Mono_Decoder_MMI(const BYTE* pIn, SWORD* pOut, DWORD ulCount, _channel_ima_adpcm_state* pState);
// Count frames, one byte each: high nibble left, low nibble right.
void fn_vIMA_Stereo_Decoder_MMI(const BYTE* pIn, SWORD* pOut, DWORD ulCount, _channel_ima_adpcm_state* pStates);

class TImaAdpcm : public TByteDecoder
{
public:
    TImaAdpcm();
    ~TImaAdpcm() override;

    // 16 bits; the channel count sets the kernel.
    bool SetOutputFormat(const _SND_tdstToolFormat* pFormat) override;
    // Only 0 at 0; anything else asserted and ignored.
    void SetPos(int rPosSeconds) override;
    int GetPos() override;
    int GetLatency() override { return 0; }
    void Reset() override;
    int GetDataSample(_SND_tdstToolBufferSample* pBuffer, unsigned int* pulNbSamplesFilled,
                      unsigned int ulCaller) override;
    int lGetMaxRequestedDataSize() override;

    bool AllocBuffer(DWORD ulBytes);
    void adpcm_decoder(const BYTE* pIn, SWORD* pOut, DWORD ulCount);

    DWORD m_ulNbChannels;
    DWORD m_ulPosSample;
    DWORD m_ulRemainUncompressedSamples;
    DWORD m_ulInputBufferSize;
    BYTE* m_pInputBuffer;
    _channel_ima_adpcm_state m_astState[2];
    BYTE m_bStereo;
    BYTE m_aucHeader[IMA_HEADER_SIZE];
    UBOOL m_bOddSamplePending;
    SWORD m_wOddSample;
    UBOOL m_bInitHeaderDone;
    UBOOL m_bEndPending;

private:
    // Writes the tail (the held sample, then the header's final sample) while
    // there is room; true when all of it went.
    bool WriteTail(SWORD* pOut, DWORD ulRoom, DWORD& ulWritten);
    bool HasFinalSample() const { return m_aucHeader[24] == 1; }
    SWORD FinalSample() const { return (SWORD)(m_aucHeader[26] | m_aucHeader[27] << 8); }
};

int Create_TImaAdpcm(TDecoder** ppDecoder, const _SND_tdstToolFormat* pFormat, _tdstBlockResourceMem* pRes);
void Destroy_TImaAdpcm(TDecoder** ppDecoder);
