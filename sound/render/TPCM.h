// The decoder of plain 16-bit PCM: its source child writes the frames
// straight into the caller's buffer; nothing is converted.
#pragma once

#include "sound/render/TDecoder.h"

class TPCM : public TByteDecoder
{
public:
    TPCM();
    ~TPCM() override;

    bool SetOutputFormat(const _SND_tdstToolFormat* pFormat) override;
    void SetPos(int rPosSeconds) override;
    int GetPos() override;
    int GetDataSample(_SND_tdstToolBufferSample* pBuffer, unsigned int* pulNbSamplesFilled,
                      unsigned int ulCaller) override;
    int lGetMaxRequestedDataSize() override;

    _SND_tdstToolBufferByte m_inBuffer;
    // The channel count, used as a shift: bytes = frames << m_ulShift.
    DWORD m_ulShift;
};

int Create_TPCM(TDecoder** ppDecoder, const _SND_tdstToolFormat* pFormat, _tdstBlockResourceMem* pRes);
void Destroy_TPCM(TDecoder** ppDecoder);
