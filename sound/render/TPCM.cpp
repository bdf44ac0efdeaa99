/*
 * Passes 16-bit PCM from a byte source to a frame consumer without a copy of its own. Requests,
 * positions and delivered counts are turned from frames to bytes and back by one shift, m_ulShift,
 * which SetOutputFormat must set before the other methods are used.
 */
#include "sound/render/TPCM.h"

#include "sound/core/SndReal.h"
#include "sound/render/SndManager.h"

TPCM::TPCM() : m_inBuffer{0, nullptr}, m_ulShift(0)
{
    m_pfnDestroy = Destroy_TPCM;
}

TPCM::~TPCM() = default;

bool TPCM::SetOutputFormat(const _SND_tdstToolFormat* pFormat)
{
    if (!CTool::SetOutputFormat(pFormat) || pFormat->uFormat.stPCM.uwNbBitsPerSample != 16)
        return false;
    // The channel count serves as the shift because it matches the frame size for mono and stereo:
    // 1 << 1 is 2 bytes, 1 << 2 is 4 bytes. It does not hold for other counts.
    m_ulShift = pFormat->uFormat.stPCM.uwNbChannels;
    return true;
}

int TPCM::lGetMaxRequestedDataSize()
{
    const _SND_tdstPCMFormat& F = m_stOutputFormat.uFormat.stPCM;
    return SND_fn_rMulRealRealSnd(SndManager::GetRendererRate(), (SndReal)F.ulFrequency) * F.uwNbChannels * 2;
}

void TPCM::SetPos(int rPosSeconds)
{
    // Rounding to whole frames before the shift keeps the byte position on a frame boundary:
    // stereo frame 1000 is byte 4000.
    const DWORD Frames = (DWORD)SND_fn_rMulRealRealSnd(rPosSeconds, (SndReal)m_stOutputFormat.uFormat.stPCM.ulFrequency);
    if (m_pChild)
        m_pChild->SetPosByte(Frames << m_ulShift);
}

int TPCM::GetPos()
{
    if (m_eState == SND_E_TOOL_DONE)
        return SND_TOOL_POS_FINISHED;
    if (!m_pChild)
        return SND_TOOL_POS_NONE;
    const INT Bytes = (INT)m_pChild->GetPosByte();
    // A negative position is a status value of the child, so it is passed on without conversion.
    if (Bytes < 0)
        return Bytes;
    return SND_fn_rDivRealRealSnd(Bytes >> m_ulShift, (SndReal)m_stOutputFormat.uFormat.stPCM.ulFrequency);
}

int TPCM::GetDataSample(_SND_tdstToolBufferSample* pBuffer, unsigned int* pulNbSamplesFilled, unsigned int)
{
    *pulNbSamplesFilled = 0;
    if (m_eState == SND_E_TOOL_DONE)
        return C_TOOL_DONE;
    if (m_eState == SND_E_TOOL_PAUSED)
        return C_TOOL_PAUSED;
    if (!m_pChild)
    {
        _tool_assert("m_pChild", __FILE__, __LINE__, "TPCM without a source.");
        return C_TOOL_FAILED;
    }
    // The child writes straight into the caller's frames.
    m_inBuffer.ulNbBytes = pBuffer->ulNbSamples << m_ulShift;
    m_inBuffer.pData = pBuffer->pData;
    unsigned int Bytes = 0;
    // The child's result, end-of-stream codes included, is returned unchanged along with the count
    // in frames.
    const int Result = m_pChild->GetDataByte(&m_inBuffer, &Bytes, CallerId());
    TOOL_ASSERT(!((Bytes >> (m_ulShift - 1)) & 1), "Not a whole number of frames.");
    TOOL_ASSERT(Result != C_TOOL_PAUSED, "Result != C_TOOL_PAUSED");
    TOOL_ASSERT(Bytes <= m_inBuffer.ulNbBytes, "Bytes <= m_inBuffer.ulNbBytes");
    *pulNbSamplesFilled = Bytes >> m_ulShift;
    return Result;
}

int Create_TPCM(TDecoder** ppDecoder, const _SND_tdstToolFormat* pFormat, _tdstBlockResourceMem* pRes)
{
    TPCM* Decoder = new TPCM;
    if (!Decoder)
        return -1;
    Decoder->m_pResource = pRes;
    // *ppDecoder is written only once the format has been accepted.
    if (!Decoder->SetOutputFormat(pFormat))
    {
        delete Decoder;
        return -1;
    }
    *ppDecoder = Decoder;
    return 0;
}

void Destroy_TPCM(TDecoder** ppDecoder)
{
    // A null decoder is accepted, but ppDecoder itself must point to a variable.
    if (*ppDecoder)
    {
        delete *ppDecoder;
        *ppDecoder = nullptr;
    }
}
