// The source of a resource already in memory.
#pragma once

#include "sound/render/CSource.h"

class SMemory : public CSource
{
public:
    SMemory();

    bool IsInputFormatValid(const _SND_tdstToolFormat* pFormat) const override;
    // Any position inside the data, which also runs a finished source again;
    // up to 500 bytes past the end goes to the end; further is refused.
    void SetPosByte(unsigned int ulPos) override;
    unsigned int GetPosByte() override;
    // The imminent end is said once, when half a second or less is left.
    int GetDataByte(_SND_tdstToolBufferByte* pBuffer, unsigned int* pulNbBytesFilled, unsigned int ulCaller) override;
    bool PreSetResource(const _SND_tdstToolSourceFormat* pFormat) override;
    bool SetResource(const _SND_tdstToolSourceFormat* pFormat, _tdstBlockResourceMem* pRes) override;

    DWORD m_ulPos;
    _SND_tdstToolSourceFormat m_stSourceFormat;
    UBOOL m_bImminentSent;
    DWORD m_ulImminentThreshold;
};

int Create_SMemory(CSource** ppSource, const _SND_tdstToolSourceFormat* pFormat, _tdstBlockResourceMem* pRes);
void Destroy_SMemory(CSource** ppSource);
