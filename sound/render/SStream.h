// The source of a streamed resource: it reads the resource's region of a
// sound file through the stream reader. A region reports its imminent end
// once its last disc read is done, gives its stream slot back then, drains
// its ring and ends; meanwhile the next region may be pre-set on the same
// source and reads ahead. It never seeks.
#pragma once

#include "sound/render/CSource.h"

enum { MAX_NB_SSTREAM = 16 };

class SStream : public CSource
{
public:
    SStream();
    ~SStream() override;

    bool IsInputFormatValid(const _SND_tdstToolFormat* pFormat) const override;
    void SetPosByte(unsigned int ulPos) override;
    unsigned int GetPosByte() override;
    int GetDataByte(_SND_tdstToolBufferByte* pBuffer, unsigned int* pulNbBytesFilled, unsigned int ulCaller) override;
    // Opens and starts the region's stream; false past the configured number
    // of streams or when the file can't be streamed.
    bool PreSetResource(const _SND_tdstToolSourceFormat* pFormat) override;
    bool SetResource(const _SND_tdstToolSourceFormat* pFormat, _tdstBlockResourceMem* pRes) override;

    INT m_hStrmAsync;       // the stream still reading, -1 none
    INT m_hStrmAsyncEnding; // the stream being drained, -1 none
    DWORD m_ulPos;
    UBOOL m_bResetPos;
    DWORD m_ulResCurrentSize;
    DWORD m_ulResEndingSize;
    DWORD m_ulResCurrentRest;
    DWORD m_ulResEndingRest;
    UBOOL m_bUsingStream;
    // The resource's file name, for reports.
    char m_szFileName[SND_SOURCE_NAME + 1];

private:
    bool CheckIfExceedsMaximumNumberOfStream();
    void AddNewStream();
    void RemoveStream();
    DWORD ResId() const;
    int EndDraining();
};

int Create_SStream(CSource** ppSource, const _SND_tdstToolSourceFormat* pFormat, _tdstBlockResourceMem* pRes);
void Destroy_SStream(CSource** ppSource);

// Streaming sources holding a slot, and their resource ids.
extern DWORD gs_ulNbActiveSStreams;
extern INT gs_lResId[MAX_NB_SSTREAM];
