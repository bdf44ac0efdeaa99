// Sources, the leaves of the mixing graph: they copy a resource's bytes from
// memory (SMemory) or from a file through the stream reader (SStream).
#pragma once

#include "sound/render/CTool.h"

class CSource : public CTool
{
public:
    CSource();

    int AddChild(CTool* pChild) override;
    bool ChangeChild(CTool* pChild, int lIndex) override;
    bool RemoveChild(int lIndex) override;
    void SetPosByte(unsigned int ulPos) override = 0;
    unsigned int GetPosByte() override = 0;
    int GetDataByte(_SND_tdstToolBufferByte* pBuffer, unsigned int* pulNbBytesFilled,
                    unsigned int ulCaller) override = 0;
    virtual bool PreSetResource(const _SND_tdstToolSourceFormat* pFormat) = 0;
    virtual bool SetResource(const _SND_tdstToolSourceFormat* pFormat, _tdstBlockResourceMem* pRes) = 0;

    // Destroys a source of this kind and clears the pointer.
    void (*m_pfnDestroy)(CSource** ppSource);
};

// An SStream for a streamed format, else an SMemory: 0, or -1 with nothing
// left allocated.
int Create_Source(CSource** ppSource, const _SND_tdstToolSourceFormat* pFormat, _tdstBlockResourceMem* pRes);
void Destroy_Source(CSource** ppSource);

UBOOL SND_fn_bInitSourceModule();
void SND_fn_vDesInitSourceModule();
UBOOL SND_fn_bInitSourceMemoryModule();
void SND_fn_vDesInitSourceMemoryModule();
