/*
 * Supplies the default half of a renderer: sound-heap allocation, the stored output format and
 * answers for the optional queries. A concrete renderer supplies the pure virtual rest; the audio
 * mode calls and the voice limit setter assert when left at these defaults, while the latency
 * calls have usable ones.
 */
#include "sound/render/CRenderer.h"

#include "sound/core/SndError.h"
#include "sound/core/SndMalloc.h"
#include "sound/render/CTool.h"

#include <cstring>

namespace
{
// Reports and returns, so each caller with a result still has to hand back a fallback value.
void Unimplemented(const char* szMessage)
{
    _snd_assert_message("FALSE", __FILE__, __LINE__, szMessage);
}
} // namespace

void* CRenderer::operator new(size_t Size) noexcept
{
    return SND_fn_pvMallocSnd((unsigned int)Size);
}

void CRenderer::operator delete(void* Block)
{
    SND_fn_vFreeSnd(Block);
}

CRenderer::CRenderer()
{
    std::memset(&m_stOutputFormat, 0, sizeof(m_stOutputFormat));
}

bool CRenderer::SetAudioModeHW(INT)
{
    Unimplemented("Should be implemented in the derived class");
    return false;
}

bool CRenderer::bIsAudioModeHWSupported(INT)
{
    Unimplemented("Should be implemented in the derived class");
    return false;
}

INT CRenderer::GetAudioModeForTool()
{
    Unimplemented("Should be implemented in the derived class");
    return SND_E_AUDIO_STEREO;
}

int CRenderer::GetLatency()
{
    return 0;
}

// Follows the virtual GetLatency, so a renderer with a fixed latency needs to override just that
// one.
int CRenderer::GetMaxLatency()
{
    return GetLatency();
}

void CRenderer::SetMaxAudibleVoices(unsigned int)
{
    Unimplemented("Only for win32.");
}

// The format is checked before the copy, so a refused one leaves the previous format in force.
bool CRenderer::SetOutputFormat(const _SND_tdstToolFormat* pFormat)
{
    if (!IsFormatValid(pFormat))
        return false;
    m_stOutputFormat = *pFormat;
    return true;
}

bool CRenderer::IsFormatValid(const _SND_tdstToolFormat* pFormat) const
{
    return SndIsToolFormatValid(pFormat);
}

void CRenderer::GetOutputFormat(_SND_tdstToolFormat* pFormat) const
{
    *pFormat = m_stOutputFormat;
}
