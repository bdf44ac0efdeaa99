/*
 * Pulls compressed bytes from one child tool and turns them into interleaved 16-bit samples.
 * GetDataSample works out the byte count for the requested frames, reads it in one pull, checks
 * the header on first use, copies the raw frames and passes the rest to the mono or stereo kernel.
 * The predictor state, the count of raw frames still due and a held-back mono sample carry over
 * between calls. SetOutputFormat has to run before the first pull, since the channel count sets
 * the byte sizes and the kernel. At the stream's end WriteTail adds the last samples, in a later
 * call if the buffer is full.
 */
#include "sound/render/TImaAdpcm.h"

#include <cstdio>
#include <cstring>

#include "sound/core/SndError.h"
#include "sound/core/SndMalloc.h"
#include "sound/core/SndReal.h"
#include "sound/core/SndResource.h"
#include "sound/render/SndManager.h"

// Indexed by a channel's step index, which has to stay within 0 to 88: SndImaDecodeNibble clamps
// it after each nibble, and GetDataSample refuses a header whose starting index lies outside.
const INT stepsizeTable[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// Added to the step index after each nibble. The second half repeats the first because bit 3 only
// carries the sign. From sample 0 and index 0, nibble 4 gives a difference of (9 * 7) >> 3 = 7 and
// moves the index to 2, so the next step is 9; nibble 12 gives -7 and the same index.
const INT indexTable[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

void fn_vIMA_Mono_Decoder_MMI(const BYTE* pIn, SWORD* pOut, DWORD ulCount, _channel_ima_adpcm_state* pState)
{
    // The state is worked on as a local copy and stored back at the end, so consecutive calls
    // continue the stream where the last one stopped.
    _channel_ima_adpcm_state s = *pState;
    DWORD i = 0;
    for (; i + 2 <= ulCount; i += 2)
    {
        const BYTE b = *pIn++;
        pOut[i] = SndImaDecodeNibble(s, b >> 4);
        pOut[i + 1] = SndImaDecodeNibble(s, b & 15);
    }
    // With a count of 3 the loop covers samples 0 and 1, and pIn already stands on the second
    // byte. That byte's low nibble is then not decoded, which is why GetDataSample passes even
    // counts in mono and holds the extra sample itself.
    if (i < ulCount)
        pOut[i] = SndImaDecodeNibble(s, *pIn >> 4);
    *pState = s;
}

void fn_vIMA_Stereo_Decoder_MMI(const BYTE* pIn, SWORD* pOut, DWORD ulCount, _channel_ima_adpcm_state* pStates)
{
    // Each channel has its own predictor, so the two nibbles of a byte must not share a state.
    _channel_ima_adpcm_state l = pStates[0], r = pStates[1];
    for (DWORD i = 0; i < ulCount; i++)
    {
        const BYTE b = pIn[i];
        pOut[2 * i] = SndImaDecodeNibble(l, b >> 4);
        pOut[2 * i + 1] = SndImaDecodeNibble(r, b & 15);
    }
    pStates[0] = l;
    pStates[1] = r;
}

TImaAdpcm::TImaAdpcm()
    : m_ulNbChannels(0), m_ulPosSample(0), m_ulRemainUncompressedSamples(IMA_UNCOMPRESSED_FRAMES),
      m_ulInputBufferSize(0), m_pInputBuffer(nullptr), m_astState{}, m_bStereo(0), m_aucHeader{},
      m_bOddSamplePending(0), m_wOddSample(0), m_bInitHeaderDone(0), m_bEndPending(0)
{
    m_pfnDestroy = Destroy_TImaAdpcm;
}

TImaAdpcm::~TImaAdpcm()
{
    SND_fn_vFreeSnd(m_pInputBuffer);
}

bool TImaAdpcm::AllocBuffer(DWORD ulBytes)
{
    // The result goes to a local first: on failure m_pInputBuffer and its size keep their old
    // values, and the destructor still has the pointer to free.
    void* Grown = m_pInputBuffer ? SND_fn_pvReAllocSnd(m_pInputBuffer, ulBytes) : SND_fn_pvMallocSnd(ulBytes);
    if (!Grown)
        return false;
    m_pInputBuffer = static_cast<BYTE*>(Grown);
    m_ulInputBufferSize = ulBytes;
    return true;
}

bool TImaAdpcm::SetOutputFormat(const _SND_tdstToolFormat* pFormat)
{
    if (!CTool::SetOutputFormat(pFormat) || pFormat->uFormat.stPCM.uwNbBitsPerSample != 16)
        return false;
    m_ulNbChannels = pFormat->uFormat.stPCM.uwNbChannels;
    // A count other than 1 selects the stereo kernel, which writes two samples for each frame.
    m_bStereo = m_ulNbChannels != 1;
    return true;
}

int TImaAdpcm::lGetMaxRequestedDataSize()
{
    const SndReal Frames =
        SND_fn_rMulRealRealSnd(SndManager::GetRendererRate(), (SndReal)m_stOutputFormat.uFormat.stPCM.ulFrequency);
    // Frames times channels times 2 is the size as 16-bit PCM, and a nibble is a quarter of such a
    // sample. The extra byte covers a remainder lost in the division. 480 stereo frames give 1920
    // / 4 + 1 = 481.
    return (Frames * (INT)m_ulNbChannels * 2) / 4 + 1;
}

void TImaAdpcm::Reset()
{
    CTool::Reset();
    // The child has to be detached before a reset. The channel count goes back to 0 below, so
    // SetOutputFormat is needed again before the next pull, while the input buffer and its size
    // are kept for reuse.
    TOOL_ASSERT(m_pChild == nullptr, "Reset on TImaAdpcm called at wrong time");
    m_pChild = nullptr;
    m_lNbChildren = 0;
    m_ulNbChannels = 0;
    m_ulPosSample = 0;
    m_bEndPending = m_bOddSamplePending = m_bInitHeaderDone = 0;
    m_ulRemainUncompressedSamples = IMA_UNCOMPRESSED_FRAMES;
}

void TImaAdpcm::SetPos(int rPosSeconds)
{
    if (rPosSeconds == 0 && m_ulPosSample == 0)
        return;
    _tool_assert("FALSE", __FILE__, __LINE__, "TImaAdpcm::SetPos is not implemted");
}

int TImaAdpcm::GetPos()
{
    if (m_eState == SND_E_TOOL_DONE)
        return SND_TOOL_POS_FINISHED;
    // m_ulPosSample counts frames, not the samples of single channels, so the same division serves
    // mono and stereo.
    return SND_fn_rDivRealRealSnd((SndReal)m_ulPosSample, (SndReal)m_stOutputFormat.uFormat.stPCM.ulFrequency);
}

void TImaAdpcm::adpcm_decoder(const BYTE* pIn, SWORD* pOut, DWORD ulCount)
{
    if (m_bStereo == 1)
        fn_vIMA_Stereo_Decoder_MMI(pIn, pOut, ulCount, m_astState);
    else
        fn_vIMA_Mono_Decoder_MMI(pIn, pOut, ulCount, m_astState);
}

bool TImaAdpcm::WriteTail(SWORD* pOut, DWORD ulRoom, DWORD& ulWritten)
{
    // A sample is held only in mono, so it takes one SWORD. Its flag is cleared once it is
    // written: with room for one frame and a final sample still due, this call returns false and
    // the next one goes straight to the final sample.
    if (m_bOddSamplePending)
    {
        if (ulRoom == 0)
            return false;
        *pOut++ = m_wOddSample;
        m_bOddSamplePending = 0;
        ulWritten++;
        ulRoom--;
    }
    if (HasFinalSample())
    {
        if (ulRoom == 0)
            return false;
        // One frame: a stereo stream's final sample goes to both channels.
        for (DWORD c = 0; c < m_ulNbChannels; c++)
            pOut[c] = FinalSample();
        ulWritten++;
    }
    return true;
}

namespace
{
SWORD ImaLE16(const BYTE* p)
{
    // Built from single bytes, so neither the alignment of p nor the machine's byte order matters.
    return (SWORD)(p[0] | p[1] << 8);
}
} // namespace

int TImaAdpcm::GetDataSample(_SND_tdstToolBufferSample* pBuffer, unsigned int* pulNbSamplesFilled, unsigned int)
{
    if (!m_pChild)
    {
        _tool_assert("m_pChild", __FILE__, __LINE__, "No child connected to IMA-Adpcm tool.");
        return C_TOOL_FAILED;
    }
    *pulNbSamplesFilled = 0;
    if (m_eState == SND_E_TOOL_DONE)
        return C_TOOL_DONE;
    if (m_eState == SND_E_TOOL_PAUSED)
        return C_TOOL_PAUSED;
    const DWORD Request = pBuffer->ulNbSamples;
    if (Request == 0)
        return C_TOOL_OK;
    const DWORD Ch = m_ulNbChannels;
    SWORD* Out = pBuffer->pData;
    DWORD Written = 0; // frames

    // The child has already reported its end, so this branch only flushes the tail and does not
    // read again.
    if (m_bEndPending)
    {
        const bool All = WriteTail(Out, Request, Written);
        m_ulPosSample += Written;
        *pulNbSamplesFilled = Written;
        if (!All)
            return C_TOOL_OK;
        m_eState = SND_E_TOOL_DONE;
        m_bEndPending = 0;
        return C_END_OF_STREAM;
    }

    // The read: the header until taken, the uncompressed frames left, and
    // the nibbles of the rest (a mono odd count decodes one sample more and
    // holds it over).
    const DWORD Pending = m_bOddSamplePending ? 1 : 0;
    const DWORD Raw = m_ulRemainUncompressedSamples < Request ? m_ulRemainUncompressedSamples : Request;
    const DWORD Before = m_ulRemainUncompressedSamples + Pending;
    // A first mono request of 101 frames: Raw is 10, Coded is 91 and becomes 92 with a hold-over,
    // so 28 + 20 + 46 = 94 bytes are read. A following request of 100 has one sample pending,
    // needs 99 more and decodes 100 from 50 bytes.
    DWORD Coded = Request > Before ? Request - Before : 0;
    bool HoldOver = false;
    if (Ch == 1 && (Coded & 1))
    {
        Coded++;
        HoldOver = true;
    }
    // The shifts by the channel count fit one and two channels: a coded frame takes half a byte in
    // mono and one byte in stereo, a raw frame 2 or 4 bytes.
    const DWORD CodedBytes = (Coded << Ch) / 4;
    const DWORD RawBytes = Raw << Ch;
    const DWORD HeaderBytes = m_bInitHeaderDone ? 0 : IMA_HEADER_SIZE;
    const DWORD Total = HeaderBytes + RawBytes + CodedBytes;
    if (Total > m_ulInputBufferSize && !AllocBuffer(Total))
    {
        SND_fn_vDisplayError(SND_ERR_OUT_OF_MEMORY, "IMA input buffer is not valid.");
        m_eState = SND_E_TOOL_DONE;
        return C_TOOL_FAILED;
    }
    _SND_tdstToolBufferByte Read = {Total, m_pInputBuffer};
    unsigned int Got = 0;
    // The held sample, the raw frame count and the predictors are untouched up to here, so after
    // BUFFER_INCOMPLETE the caller can make the same request again.
    int Result = m_pChild->GetDataByte(&Read, &Got, CallerId());
    if (Got > Total)
        Got = Total;
    switch (Result)
    {
    case C_TOOL_OK:
    case C_IMMINENT_END_OF_STREAM:
        // Only the end of the stream may come short.
        if (Got != Total)
        {
            _tool_assert("FALSE", __FILE__, __LINE__, "Incoherency in IMA-ADPCM Tool.");
            m_eState = SND_E_TOOL_DONE;
            return C_TOOL_FAILED;
        }
        break;
    case C_END_OF_STREAM:
        break;
    case BUFFER_INCOMPLETE:
        TOOL_ASSERT(Got == 0, "Recieved a buffer incomplete with a non zero bytes filled");
        return BUFFER_INCOMPLETE;
    default:
        // Other codes end the tool and go up unchanged; the range test below only picks the assert
        // text.
        m_eState = SND_E_TOOL_DONE;
        _tool_assert("FALSE", __FILE__, __LINE__,
                     Result < C_TOOL_FAILED || Result > C_IMMINENT_END_OF_STREAM_NO_DATA ? "Invalid return code."
                                                                                         : "Unsupported return code.");
        return Result;
    }

    const BYTE* In = m_pInputBuffer;
    DWORD Avail = Got;
    if (!m_bInitHeaderDone)
    {
        if (Avail < IMA_HEADER_SIZE)
        {
            SND_fn_vDisplayError(SND_ERR_REQUEST, "IMA resource seems to be too small.");
            m_eState = SND_E_TOOL_DONE;
            return C_END_OF_STREAM;
        }
        std::memcpy(m_aucHeader, In, IMA_HEADER_SIZE);
        const DWORD Id = m_pResource ? m_pResource->ulId : 0;
        char Text[128];
        if (m_aucHeader[0] != IMA_VERSION)
        {
            std::snprintf(Text, sizeof(Text), "TImaAdpcm: IMA-ADPCM version seems to be too old (res id 0x%x).", Id);
            SND_fn_vDisplayError(SND_ERR_REQUEST, Text);
            m_eState = SND_E_TOOL_DONE;
            return C_TOOL_FAILED;
        }
        const signed char Stereo = (signed char)m_aucHeader[12];
        const signed char LeftIndex = (signed char)m_aucHeader[18], RightIndex = (signed char)m_aucHeader[22];
        // A step index outside the table is as incoherent as a wrong channel
        // count: it would index past the step table.
        if (Stereo != (m_bStereo ? 1 : 0) || LeftIndex < 0 || LeftIndex > 88 || RightIndex < 0 || RightIndex > 88)
        {
            std::snprintf(Text, sizeof(Text), "TImaAdpcm: Incoherency in IMA-ADPCM resource header (res id 0x%x).",
                          Id);
            SND_fn_vDisplayError(SND_ERR_REQUEST, Text);
            m_eState = SND_E_TOOL_DONE;
            return C_TOOL_FAILED;
        }
        // The raw frames do not pass through the kernels, so these starting values stay as they
        // are until the first nibble is decoded.
        m_astState[0] = {ImaLE16(m_aucHeader + 16), LeftIndex};
        m_astState[1] = {ImaLE16(m_aucHeader + 20), RightIndex};
        m_bInitHeaderDone = 1;
        In += IMA_HEADER_SIZE;
        Avail -= IMA_HEADER_SIZE;
    }

    if (m_bOddSamplePending)
    {
        Out[Written++] = m_wOddSample;
        m_bOddSamplePending = 0;
    }
    const DWORD RawGot = Raw < (Avail >> Ch) ? Raw : Avail >> Ch;
    for (DWORD i = 0; i < RawGot * Ch; i++)
        Out[Written * Ch + i] = ImaLE16(In + 2 * i);
    Written += RawGot;
    m_ulRemainUncompressedSamples -= RawGot;
    In += RawGot << Ch;
    Avail -= RawGot << Ch;

    DWORD Bytes = Avail < CodedBytes ? Avail : CodedBytes;
    // The last byte holds the sample that completes the request and one too many, so it is decoded
    // into Pair and not into Out. When the stream ends at least one byte short, both samples of
    // that byte are missing and the plain branch fits the buffer.
    if (HoldOver && Bytes == CodedBytes && Bytes > 0)
    {
        adpcm_decoder(In, Out + Written * Ch, (Bytes - 1) * 2);
        Written += (Bytes - 1) * 2;
        SWORD Pair[2];
        adpcm_decoder(In + Bytes - 1, Pair, 2);
        Out[Written++] = Pair[0];
        m_wOddSample = Pair[1];
        m_bOddSamplePending = 1;
    }
    else if (Bytes > 0)
    {
        const DWORD n = (Bytes * 4) >> Ch;
        adpcm_decoder(In, Out + Written * Ch, n);
        Written += n;
    }

    if (Result == C_END_OF_STREAM)
    {
        m_eState = SND_E_TOOL_DONE;
        if (m_ulRemainUncompressedSamples > 0)
            SND_fn_vDisplayError(SND_ERR_REQUEST, "IMA resource seems to be too small.");
        // If the tail does not fit, the end is withheld: the state goes back to running, this call
        // returns C_TOOL_OK, and a later call writes the remainder and reports the end.
        if (!WriteTail(Out + Written * Ch, Request - Written, Written))
        {
            m_eState = SND_E_TOOL_RUNNING;
            m_bEndPending = 1;
            Result = C_TOOL_OK;
        }
    }
    m_ulPosSample += Written;
    *pulNbSamplesFilled = Written;
    return Result;
}

int Create_TImaAdpcm(TDecoder** ppDecoder, const _SND_tdstToolFormat* pFormat, _tdstBlockResourceMem* pRes)
{
    TImaAdpcm* Tool = new TImaAdpcm;
    if (!Tool)
        return -1;
    Tool->m_pResource = pRes;
    // The first buffer holds the nibbles of 1024 frames, 512 bytes in mono and 1024 in stereo;
    // GetDataSample enlarges it for bigger requests. The size needs the channel count, so
    // SetOutputFormat comes first.
    if (!Tool->SetOutputFormat(pFormat) || !Tool->AllocBuffer((1024u << Tool->m_ulNbChannels) / 4))
    {
        delete Tool;
        return -1;
    }
    *ppDecoder = Tool;
    return 0;
}

void Destroy_TImaAdpcm(TDecoder** ppDecoder)
{
    if (ppDecoder && *ppDecoder)
    {
        delete static_cast<TImaAdpcm*>(*ppDecoder);
        *ppDecoder = nullptr;
    }
}
