// The decoder of plain 16-bit PCM: its source child writes the frames
// straight into the caller's buffer; nothing is converted.
#pragma once

#include "sound/render/TDecoder.h"

class TPCM : public TDecoder
{
public:
    TPCM();
    ~TPCM() override;

    int AddChild(CTool* pChild) override;
    bool ChangeChild(CTool* pChild, int lIndex) override;
    bool RemoveChild(int lIndex) override;
    // A byte stream.
    bool IsInputFormatValid(const _SND_tdstToolFormat* pFormat) const override;
    bool SetOutputFormat(const _SND_tdstToolFormat* pFormat) override;
    void SetPos(int rPosSeconds) override;
    int GetPos() override;
    int GetDataSample(_SND_tdstToolBufferSample* pBuffer, unsigned int* pulNbSamplesFilled,
                      unsigned int ulCaller) override;
    int lGetMaxRequestedDataSize() override;

    CTool* m_pChild;
    _SND_tdstToolBufferByte m_inBuffer;
    // The channel count, used as a shift: bytes = frames << m_ulShift.
    DWORD m_ulShift;
};

int Create_TPCM(TDecoder** ppDecoder, const _SND_tdstToolFormat* pFormat, _tdstBlockResourceMem* pRes);
void Destroy_TPCM(TDecoder** ppDecoder);
