// Decoders: tools that turn the bytes of their one source child into sample
// frames, one class per kind of compression.
#pragma once

#include "sound/render/CTool.h"

class TDecoder : public CTool
{
public:
    TDecoder();

    // The largest byte request it makes of its source in one render period.
    virtual int lGetMaxRequestedDataSize() = 0;

    // Destroys a decoder of this kind and clears the pointer.
    void (*m_pfnDestroy)(TDecoder** ppDecoder);
};

// A decoder reading a byte stream from its one source child (index 0).
class TByteDecoder : public TDecoder
{
public:
    int AddChild(CTool* pChild) override;
    bool ChangeChild(CTool* pChild, int lIndex) override;
    bool RemoveChild(int lIndex) override;
    bool IsInputFormatValid(const _SND_tdstToolFormat* pFormat) const override;

    CTool* m_pChild = nullptr;
};

// The decoder of a kind of compression: 0, or -1 (error 24 for a kind
// without one).
int Create_TDecoder(TDecoder** ppDecoder, const _SND_tdstToolFormat* pOutFormat, INT eZip,
                    _tdstBlockResourceMem* pRes);
void Destroy_TDecoder(TDecoder** ppDecoder);
