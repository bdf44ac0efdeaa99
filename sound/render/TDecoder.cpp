/*
 * Picks the decoder class for a kind of compression and gives byte decoders their shared handling
 * of a single source child. Creation goes by the eZip value, while destruction goes through the
 * function pointer each decoder carries, so Destroy_TDecoder needs no knowledge of the kind.
 */
#include "sound/render/TDecoder.h"

#include "sound/core/SndError.h"
#include "sound/render/OneChild.h"
#include "sound/render/TAdpcm.h"
#include "sound/render/TImaAdpcm.h"
#include "sound/render/TOggVorbis.h"
#include "sound/render/TPCM.h"

// Stays null until the derived constructor sets it.
TDecoder::TDecoder() : m_pfnDestroy(nullptr) {}

bool TByteDecoder::IsInputFormatValid(const _SND_tdstToolFormat* pFormat) const
{
    return pFormat && pFormat->eFormatType == SND_E_FORMAT_BYTES;
}

int TByteDecoder::AddChild(CTool* pChild)
{
    _SND_tdstToolFormat Format;
    pChild->GetOutputFormat(&Format);
    // A second child is refused, as is one whose output is not bytes; the present child then stays
    // in place.
    if (m_pChild || !IsInputFormatValid(&Format))
        return -1;
    m_pChild = pChild;
    m_lNbChildren++;
    return 0;
}

bool TByteDecoder::RemoveChild(int lIndex)
{
    return RemoveOnlyChild(m_pChild, m_lNbChildren, lIndex);
}

bool TByteDecoder::ChangeChild(CTool* pChild, int lIndex)
{
    return ChangeOnlyChild(*this, m_pChild, pChild, lIndex);
}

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
    // Without a destroy function the decoder is left alive and the caller's pointer unchanged.
    if (!(*ppDecoder)->m_pfnDestroy)
    {
        _snd_assert_message("(*pDecoder)->m_pfnDestroy", __FILE__, __LINE__,
                            "Destroy function should has been set by derived class");
        return;
    }
    (*ppDecoder)->m_pfnDestroy(ppDecoder);
}
