/*
 * Feeds the bytes of a resource held whole in memory to whoever pulls them, copying from a read
 * position that moves on as they are taken. Create_SMemory builds the source and gives it its
 * resource; GetDataByte then copies until the data runs out and marks the source done, and
 * SetPosByte can set it running again. The bytes are not copied beforehand, so their memory must
 * outlive the source.
 */
#include "sound/render/SMemory.h"

#include "sound/core/SndError.h"
#include "sound/core/SndReal.h"

#include <cstring>

namespace
{
// How far past the end a position may be asked for and still mean the end.
enum { END_SLACK = 500 };
} // namespace

SMemory::SMemory() : m_ulPos(0), m_bImminentSent(0), m_ulImminentThreshold(0)
{
    std::memset(&m_stSourceFormat, 0, sizeof(m_stSourceFormat));
    m_pfnDestroy = Destroy_SMemory;
}

bool SMemory::IsInputFormatValid(const _SND_tdstToolFormat*) const
{
    _tool_assert("FALSE", __FILE__, __LINE__, "");
    return false;
}

bool SMemory::PreSetResource(const _SND_tdstToolSourceFormat*)
{
    return true;
}

bool SMemory::SetResource(const _SND_tdstToolSourceFormat* pFormat, _tdstBlockResourceMem*)
{
    if (!pFormat)
        return false;
    TOOL_ASSERT(!pFormat->bStream, "!pSourceFormat->bStream");
    TOOL_ASSERT(pFormat->ulNbBytes > 0, "pSourceFormat->ulNbBytes>0");
    Reset();
    m_stSourceFormat = *pFormat;
    m_stOutputFormat.eFormatType = SND_E_FORMAT_BYTES;
    m_ulPos = 0;
    m_bImminentSent = 0;
    // Half a second in bytes: at 96,000 bytes per second the warning comes once 48,000 or fewer
    // are left.
    m_ulImminentThreshold = (DWORD)SND_fn_rMulRealRealSnd(C_SNDREAL_1 / 2, (SndReal)pFormat->ulBytesPerSecond);
    return true;
}

int SMemory::GetDataByte(_SND_tdstToolBufferByte* pBuffer, unsigned int* pulNbBytesFilled, unsigned int)
{
    if (m_eState == SND_E_TOOL_DONE || m_eState == SND_E_TOOL_PAUSED)
    {
        *pulNbBytesFilled = 0;
        return m_eState == SND_E_TOOL_DONE ? C_TOOL_DONE : C_TOOL_PAUSED;
    }
    // Cannot wrap below zero, since SetPosByte and the pulls keep the position within the data.
    const DWORD Left = m_stSourceFormat.ulNbBytes - m_ulPos;
    const DWORD n = pBuffer->ulNbBytes < Left ? pBuffer->ulNbBytes : Left;
    if (n)
        std::memcpy(pBuffer->pData, static_cast<const BYTE*>(m_stSourceFormat.pvData) + m_ulPos, n);
    m_ulPos += n;
    *pulNbBytesFilled = n;
    // A buffer filled exactly to the last byte also counts as the end: 800 bytes pulled by 400 end
    // on the second pull, not on an empty third.
    if (n == pBuffer->ulNbBytes && m_ulPos != m_stSourceFormat.ulNbBytes)
    {
        if (!m_bImminentSent && m_stSourceFormat.ulNbBytes - m_ulPos <= m_ulImminentThreshold)
        {
            m_bImminentSent = 1;
            return C_IMMINENT_END_OF_STREAM;
        }
        return C_TOOL_OK;
    }
    m_eState = SND_E_TOOL_DONE;
    return C_END_OF_STREAM;
}

void SMemory::SetPosByte(unsigned int ulPos)
{
    // The size itself is accepted: the next pull then brings no bytes and the end.
    if (ulPos <= m_stSourceFormat.ulNbBytes)
    {
        m_ulPos = ulPos;
        m_eState = SND_E_TOOL_RUNNING;
    }
    else if (ulPos - m_stSourceFormat.ulNbBytes <= END_SLACK)
        m_ulPos = m_stSourceFormat.ulNbBytes;
    else
        SND_fn_vDisplayErrorEx(0, "", SND_SEVERITY_ERROR);
}

unsigned int SMemory::GetPosByte()
{
    return m_eState == SND_E_TOOL_DONE ? (unsigned int)SND_TOOL_POS_FINISHED : m_ulPos;
}

int Create_SMemory(CSource** ppSource, const _SND_tdstToolSourceFormat* pFormat, _tdstBlockResourceMem* pRes)
{
    SMemory* Source = new SMemory;
    if (!Source)
        return -1;
    Source->m_pResource = pRes;
    // On failure the caller's pointer is left untouched.
    if (!Source->SetResource(pFormat, pRes))
    {
        delete Source;
        return -1;
    }
    *ppSource = Source;
    return 0;
}

void Destroy_SMemory(CSource** ppSource)
{
    if (*ppSource)
    {
        delete static_cast<SMemory*>(*ppSource);
        *ppSource = nullptr;
    }
}
