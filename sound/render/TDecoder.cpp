#include "sound/render/TDecoder.h"

#include "sound/core/SndError.h"
#include "sound/render/TAdpcm.h"
#include "sound/render/TImaAdpcm.h"
#include "sound/render/TOggVorbis.h"
#include "sound/render/TPCM.h"

TDecoder::TDecoder() : m_pfnDestroy(nullptr) {}

int Create_TDecoder(TDecoder** ppDecoder, const _SND_tdstToolFormat* pOutFormat, INT eZip,
                    _tdstBlockResourceMem* pRes)
{
    if (eZip == SAMPLE_PCM)
        return Create_TPCM(ppDecoder, pOutFormat, pRes);
    if (eZip == SAMPLE_ADPCM)
        return Create_TAdpcm(ppDecoder, pOutFormat, pRes);
    if (eZip == SAMPLE_IMAADPCM)
        return Create_TImaAdpcm(ppDecoder, pOutFormat, pRes);
    if (eZip == SAMPLE_OGG)
        return Create_TOggVorbis(ppDecoder, pOutFormat, pRes);
    SND_fn_vDisplayError(SND_ERR_NO_PLAYER, "");
    return -1;
}

void Destroy_TDecoder(TDecoder** ppDecoder)
{
    if (!ppDecoder || !*ppDecoder)
        return;
    if (!(*ppDecoder)->m_pfnDestroy)
    {
        _snd_assert_message("(*pDecoder)->m_pfnDestroy", __FILE__, __LINE__,
                            "Destroy function should has been set by derived class");
        return;
    }
    (*ppDecoder)->m_pfnDestroy(ppDecoder);
}
