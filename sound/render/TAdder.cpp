/*
 * Mixes the 16-bit output of several child tools into one buffer each time its parent pulls data.
 * Children sit in a linked list in the order they were added, and each change of their number
 * selects one of three mixing procedures through m_pfnProc. One child writes straight into the
 * caller's buffer, two are added with 16-bit saturation, and three or more are summed in a 32-bit
 * accumulator that is clamped once at the end. The children's results are merged into a single
 * result for the parent. The output format must be set before children are added, since they are
 * checked against it.
 */
#include "sound/render/TAdder.h"

#include "sound/core/SndError.h"
#include "sound/core/SndMalloc.h"

#include <cstring>

namespace
{
// Clamps instead of wrapping: 40,000 becomes 32,767, where a plain cast would give -25,536, heard
// as a loud click.
SWORD Saturate16(INT Value)
{
    return (SWORD)(Value < -32768 ? -32768 : Value > 32767 ? 32767 : Value);
}

INT Saturate32(SQWORD Value)
{
    return (INT)(Value < INT32_MIN ? INT32_MIN : Value > INT32_MAX ? INT32_MAX : Value);
}

// Works for powers of two only, as it masks the low bits: for 16 the mask is 15, and address 40
// leaves 8, so it is not aligned. Null passes, which is why callers test for it separately.
bool Aligned(const void* p, uintptr_t Alignment)
{
    return (reinterpret_cast<uintptr_t>(p) & (Alignment - 1)) == 0;
}

// ulBytes measures the 16-bit input, so twice as many bytes of the accumulator are touched. There
// is no clamping; the caller must know that the sums fit. The two buffers must not overlap because
// of __restrict.
void AddBuffers_32_16(INT* __restrict pAcc, const SWORD* __restrict pIn, unsigned int ulBytes)
{
    for (unsigned int i = 0; i < ulBytes / 2; i++)
        pAcc[i] += pIn[i];
}
} // namespace

// Indices start at 1. The frame size stays 0 until SetOutputFormat is called, and both buffers
// stay unallocated until a pull needs them.
TAdder::TAdder()
    : m_pFirst(nullptr), m_pLast(nullptr), m_lNbRecords(0), m_lNbChannels(0), m_lBytesPerFrame(0), m_lNextIndex(1),
      m_pfnProc(nullptr)
{
    InitBuffers();
    Update_GetDataSampleProcPointer();
}

// Frees the records but not the child tools, which the adder does not own. The count is lowered
// along with the list, so the assertion catches a count that no longer matches the records.
TAdder::~TAdder()
{
    for (CHILDADDER_* R = m_pFirst; R;)
    {
        CHILDADDER_* Next = R->pNext;
        SND_fn_vFreeSnd(R);
        m_lNbChildren--;
        R = Next;
    }
    TOOL_ASSERT(m_lNbChildren == 0, "m_lNbChildren == 0");
    DeleteBuffers();
}

void TAdder::InitBuffers()
{
    m_pWork = nullptr;
    m_pAccumulator = nullptr;
    m_ulWorkBytes = m_ulAccumulatorBytes = 0;
}

void TAdder::DeleteBuffers()
{
    SND_fn_vFreeSndAligned(m_pWork);
    SND_fn_vFreeSndAligned(m_pAccumulator);
    InitBuffers();
}

// The work buffer (and the accumulator of twice its size) hold Frames at
// least; they only grow.
bool TAdder::GrowBuffers(DWORD ulFrames, bool bAccumulator)
{
    // The product is made in 64 bits so that it can't overflow before the test. The limit also
    // keeps the doubled accumulator size within 32 bits. For 1,024 stereo frames, Work is 4,096
    // bytes and the accumulator 8,192.
    const QWORD Work = (QWORD)ulFrames * (QWORD)m_lBytesPerFrame;
    if (Work > 0x7FFFFFFF)
        return false;
    // The old buffer is freed first and its contents are lost, which is fine because nothing in it
    // is kept between pulls. If allocation fails, the size is set to 0, so the next pull tries
    // again.
    if (Work > m_ulWorkBytes)
    {
        SND_fn_vFreeSndAligned(m_pWork);
        m_pWork = static_cast<SWORD*>(SND_fn_pvMallocSndAligned((unsigned int)Work, GetBufferAlignment()));
        m_ulWorkBytes = m_pWork ? (DWORD)Work : 0;
        if (!m_pWork)
            return false;
    }
    // Has its own size test because the work buffer may already have grown in passes with two
    // children, which don't ask for an accumulator.
    if (bAccumulator && Work * 2 > m_ulAccumulatorBytes)
    {
        SND_fn_vFreeSndAligned(m_pAccumulator);
        m_pAccumulator = static_cast<INT*>(SND_fn_pvMallocSndAligned((unsigned int)(Work * 2), GetBufferAlignment()));
        m_ulAccumulatorBytes = m_pAccumulator ? (DWORD)(Work * 2) : 0;
        if (!m_pAccumulator)
            return false;
    }
    return true;
}

// Must follow each change of m_lNbChildren, or the next pull runs a procedure meant for another
// number of children.
void TAdder::Update_GetDataSampleProcPointer()
{
    if (m_lNbChildren < 2)
        m_pfnProc = &TAdder::GetDataSample_OneChildProc;
    else if (m_lNbChildren == 2)
        m_pfnProc = &TAdder::GetDataSample_TwoChildrenProc;
    else
        m_pfnProc = &TAdder::GetDataSample_ThreeAndMoreChildrenProc;
}

bool TAdder::SetOutputFormat(const _SND_tdstToolFormat* pFormat)
{
    if (!CTool::SetOutputFormat(pFormat))
        return false;
    // These are cached for the mixing loops. The 2 is the bytes of a 16-bit sample, so a stereo
    // frame takes 4.
    m_lNbChannels = pFormat->uFormat.stPCM.uwNbChannels;
    m_lBytesPerFrame = 2 * m_lNbChannels;
    return true;
}

// The number of channels is left out on purpose of this test's result: a child that differs only
// there can be added, but GetDataSample then fails on each pull that reaches its channel check.
bool TAdder::IsInputFormatValid(const _SND_tdstToolFormat* pFormat) const
{
    return pFormat && pFormat->eFormatType == m_stOutputFormat.eFormatType &&
           pFormat->uFormat.stPCM.uwNbBitsPerSample == m_stOutputFormat.uFormat.stPCM.uwNbBitsPerSample &&
           pFormat->uFormat.stPCM.ulFrequency == m_stOutputFormat.uFormat.stPCM.ulFrequency;
}

CHILDADDER_* TAdder::Find(int lIndex) const
{
    for (CHILDADDER_* R = m_pFirst; R; R = R->pNext)
        if (R->lIndex == lIndex)
            return R;
    return nullptr;
}

// Returns the child's index, or -1 if its format doesn't fit or memory runs out. The format is
// recorded now, so a later change in the child goes unnoticed until ChangeChild. Indices aren't
// reused after a removal: with 1, 2 and 3 added and 2 removed, the next is 4.
int TAdder::AddChild(CTool* pChild)
{
    _SND_tdstToolFormat Format;
    pChild->GetOutputFormat(&Format);
    if (!IsInputFormatValid(&Format))
        return -1;
    CHILDADDER_* R = static_cast<CHILDADDER_*>(SND_fn_pvMallocSnd(sizeof(CHILDADDER_)));
    if (!R)
        return -1;
    *R = {pChild, m_lNextIndex++, Format, nullptr, m_pLast, this};
    (m_pLast ? m_pLast->pNext : m_pFirst) = R;
    // Moves only after the old tail has been linked to the new record; done earlier, the record
    // would be linked to itself.
    m_pLast = R;
    m_lNbRecords++;
    m_lNbChildren++;
    Update_GetDataSampleProcPointer();
    return R->lIndex;
}

// Replaces the tool in place: index, position and number of children stay, so the procedure need
// not be selected again. On failure the old child remains.
bool TAdder::ChangeChild(CTool* pChild, int lIndex)
{
    CHILDADDER_* R = Find(lIndex);
    _SND_tdstToolFormat Format;
    pChild->GetOutputFormat(&Format);
    if (!R || !IsInputFormatValid(&Format))
        return false;
    R->pChild = pChild;
    R->stFormat = Format;
    return true;
}

bool TAdder::RemoveChild(int lIndex)
{
    CHILDADDER_* R = Find(lIndex);
    if (!R)
        return false;
    (R->pPrev ? R->pPrev->pNext : m_pFirst) = R->pNext;
    (R->pNext ? R->pNext->pPrev : m_pLast) = R->pPrev;
    // Only the record goes; the child tool stays with its owner. Its neighbours, or the list's
    // ends, have been relinked by now.
    SND_fn_vFreeSnd(R);
    m_lNbRecords--;
    m_lNbChildren--;
    Update_GetDataSampleProcPointer();
    return true;
}

void TAdder::MixBuffers_16_16(SWORD* pOut, const SWORD* pIn, unsigned int ulBytes)
{
    SND_ASSERT_MSG(!(ulBytes & 1), "This code support only sample of 16 bits!");
    SND_ASSERT_MSG(pIn, "TAdder::MixBuffers_16_16> pBufferIn is NULL");
    SND_ASSERT_MSG(pOut, "TAdder::MixBuffers_16_16> pBufferOut is NULL");
    for (unsigned int i = 0; i < ulBytes / 2; i++)
        pOut[i] = Saturate16((INT)pOut[i] + pIn[i]);
}

// ulTargetBytes counts the 16-bit output. Clamping just once, on the final sum, keeps peaks that
// cancel out: 30,000 + 10,000 - 20,000 gives 20,000, whereas clamping after each step would give
// 12,767.
void TAdder::ConvertBuffer32to16(SWORD* pOut, const INT* pAcc, unsigned int ulTargetBytes)
{
    SND_ASSERT_MSG(!(ulTargetBytes & 1), "This code support only sample of 16 bits!");
    SND_ASSERT_MSG(pAcc, "TAdder::ConvertBuffer32to16> pBufferIn is NULL");
    SND_ASSERT_MSG(pOut, "TAdder::ConvertBuffer32to16> pBufferOut is NULL");
    for (unsigned int i = 0; i < ulTargetBytes / 2; i++)
        pOut[i] = Saturate16(pAcc[i]);
}

// Overwrites the accumulator, so the first child of a pass needs no clearing beforehand. A length
// of 0 is refused; the caller skips empty children before it gets here.
void TAdder::ConvertBuffer16to32(INT* pAcc, const SWORD* pIn, unsigned int ulBytes)
{
    SND_ASSERT_MSG(Aligned(pAcc, 16), "Invalid target buffer alignment");
    SND_ASSERT_MSG(Aligned(pIn, 8), "Invalid source buffer alignment");
    SND_ASSERT_MSG(pAcc, "Invalid target buffer");
    SND_ASSERT_MSG(pIn, "Invalid source buffer");
    SND_ASSERT_MSG(ulBytes, "Nothing to process");
    for (unsigned int i = 0; i < ulBytes / 2; i++)
        pAcc[i] = pIn[i];
}

void TAdder::MixBuffers_32_16(INT* pAcc, const SWORD* pIn, unsigned int ulBytes)
{
    SND_ASSERT_MSG(Aligned(pAcc, 16), "Invalid target buffer alignment");
    SND_ASSERT_MSG(Aligned(pIn, 8), "Invalid source buffer alignment");
    SND_ASSERT_MSG(pAcc, "Invalid target buffer");
    SND_ASSERT_MSG(pIn, "Invalid source buffer");
    SND_ASSERT_MSG(ulBytes, "Nothing to process");
    for (unsigned int i = 0; i < ulBytes / 2; i++)
        pAcc[i] = Saturate32((SQWORD)pAcc[i] + pIn[i]);
}

// Pulls one child and folds its result into the pass's combined state; true
// when its samples are to be ignored.
bool TAdder::GetDataSampleFromChild(CHILDADDER_* pRecord, _SND_tdstToolBufferSample* pBuffer, unsigned int* pulFilled,
                                    int& eState)
{
    *pulFilled = 0;
    const int Result = pRecord->pChild->GetDataSample(pBuffer, pulFilled, CallerId());
    // eState starts as C_TOOL_PAUSED, which gives way to any handled result. Finished or ending
    // children show only while none is running: one ending and one playing give C_TOOL_OK, two
    // ending give C_END_OF_STREAM. The NO_DATA results are folded into their plain forms, and the
    // return value tells the caller to skip the samples.
    switch (Result)
    {
    case C_TOOL_FAILED:
        eState = C_TOOL_FAILED;
        return false;
    case C_TOOL_OK:
    case C_TOOL_PAUSED:
        if (eState != C_IMMINENT_END_OF_STREAM && eState != C_TOOL_FAILED)
            eState = C_TOOL_OK;
        return false;
    case C_TOOL_DONE:
        if (eState == C_TOOL_PAUSED)
            eState = C_TOOL_DONE;
        return false;
    case C_TOOL_OK_NO_DATA:
        eState = C_TOOL_OK;
        return true;
    case C_END_OF_STREAM:
        if (eState == C_TOOL_PAUSED || eState == C_TOOL_DONE)
            eState = C_END_OF_STREAM;
        return false;
    case C_IMMINENT_END_OF_STREAM:
        eState = C_IMMINENT_END_OF_STREAM;
        return false;
    case BUFFER_INCOMPLETE:
        if (eState == C_TOOL_PAUSED)
            eState = BUFFER_INCOMPLETE;
        return false;
    case C_END_OF_STREAM_NO_DATA:
        if (eState == C_TOOL_PAUSED || eState == C_TOOL_DONE)
            eState = C_END_OF_STREAM;
        return true;
    case C_IMMINENT_END_OF_STREAM_NO_DATA:
        eState = C_IMMINENT_END_OF_STREAM;
        return true;
    default:
        _tool_assert("FALSE", __FILE__, __LINE__,
                     "TAdder::GetDataSampleFromChild> default case ! This case is not envisaged.");
        return false;
    }
}

int TAdder::GetDataSample(_SND_tdstToolBufferSample* pBuffer, unsigned int* pulNbSamplesFilled, unsigned int)
{
    if (!pulNbSamplesFilled)
    {
        _tool_assert("pulNbSamplesFilled", __FILE__, __LINE__, "TAdder> pulNbSamplesFilled is NULL");
        return C_TOOL_FAILED;
    }
    *pulNbSamplesFilled = 0;
    // Comes before the state tests, so an adder without children answers paused even when its own
    // state is done. These early returns leave the sample buffer unwritten and the filled count at
    // 0.
    if (m_lNbChildren == 0)
        return C_TOOL_PAUSED;
    if (m_eState == SND_E_TOOL_DONE)
        return C_TOOL_DONE;
    if (m_eState == SND_E_TOOL_PAUSED)
        return C_TOOL_PAUSED;
    // Mixing adds interleaved samples one to one, which is only right if both sides have the same
    // number of channels. The formats recorded in the list are compared, not fresh ones.
    for (CHILDADDER_* R = m_pFirst; R; R = R->pNext)
        if (R->stFormat.uFormat.stPCM.uwNbChannels != m_lNbChannels)
        {
            _tool_assert("FALSE", __FILE__, __LINE__,
                         "TAdder number of input channel and output channel need to be the same");
            return C_TOOL_FAILED;
        }
    return (this->*m_pfnProc)(pBuffer, pulNbSamplesFilled);
}

int TAdder::GetDataSample_OneChildProc(_SND_tdstToolBufferSample* pBuffer, unsigned int* pulFilled)
{
    const size_t Bytes = (size_t)pBuffer->ulNbSamples * (size_t)m_lBytesPerFrame;
    if (!m_pFirst)
    {
        std::memset(pBuffer->pData, 0, Bytes);
        return C_TOOL_PAUSED;
    }
    int State = C_TOOL_PAUSED;
    unsigned int Filled = 0;
    if (GetDataSampleFromChild(m_pFirst, pBuffer, &Filled, State))
    {
        // Time went on without data: a buffer of silence.
        std::memset(pBuffer->pData, 0, Bytes);
        *pulFilled = pBuffer->ulNbSamples;
        return C_TOOL_OK;
    }
    // Without this limit, the unsigned size in the clearing below would wrap around if a child
    // reported more frames than were asked for.
    if (Filled > pBuffer->ulNbSamples)
        Filled = pBuffer->ulNbSamples;
    // Fills the rest with silence: with 1,000 of 1,024 stereo frames filled, it starts at sample
    // 2,000 and clears 96 bytes.
    std::memset(pBuffer->pData + Filled * (unsigned int)m_lNbChannels, 0, Bytes - (size_t)Filled * m_lBytesPerFrame);
    *pulFilled = Filled;
    return State;
}

int TAdder::GetDataSample_TwoChildrenProc(_SND_tdstToolBufferSample* pBuffer, unsigned int* pulFilled)
{
    const DWORD Frames = pBuffer->ulNbSamples;
    if (!GrowBuffers(Frames, false))
        return C_TOOL_FAILED;
    int State = C_TOOL_PAUSED;
    unsigned int Filled = 0;
    bool Delivered = false;
    // Built after GrowBuffers, which may have replaced m_pWork.
    _SND_tdstToolBufferSample Work = {Frames, m_pWork};
    for (CHILDADDER_* R = m_pFirst; R; R = R->pNext)
    {
        unsigned int Got = 0;
        if (!Delivered)
        {
            // The first child that delivers writes directly into the output. One that is skipped
            // leaves Delivered false, so the next child gets the same buffer and writes over it.
            if (GetDataSampleFromChild(R, pBuffer, &Got, State) || Got == 0)
                continue;
            Got = Got < Frames ? Got : Frames;
            Delivered = true;
            // Silence here lets a longer second child be added past the first one's end. With 600
            // and then 1,000 frames, frames 600 to 999 are added to zeros, and Filled becomes
            // 1,000, the larger count and not the sum.
            std::memset(pBuffer->pData + Got * (unsigned int)m_lNbChannels, 0, (size_t)(Frames - Got) * m_lBytesPerFrame);
            Filled = Got;
        }
        else
        {
            if (GetDataSampleFromChild(R, &Work, &Got, State) || Got == 0)
                continue;
            Got = Got < Frames ? Got : Frames;
            MixBuffers_16_16(pBuffer->pData, m_pWork, Got * (unsigned int)m_lBytesPerFrame);
            Filled = Got > Filled ? Got : Filled;
        }
    }
    if (!Delivered)
        std::memset(pBuffer->pData, 0, (size_t)Frames * m_lBytesPerFrame);
    *pulFilled = Filled;
    return State;
}

int TAdder::GetDataSample_ThreeAndMoreChildrenProc(_SND_tdstToolBufferSample* pBuffer, unsigned int* pulFilled)
{
    const DWORD Frames = pBuffer->ulNbSamples;
    if (!GrowBuffers(Frames, true))
        return C_TOOL_FAILED;
    int State = C_TOOL_PAUSED;
    unsigned int Filled = 0;
    bool Delivered = false;
    _SND_tdstToolBufferSample Work = {Frames, m_pWork};
    const unsigned int Samples = Frames * (unsigned int)m_lNbChannels;
    for (CHILDADDER_* R = m_pFirst; R; R = R->pNext)
    {
        unsigned int Got = 0;
        // Each child is pulled into the same work buffer, so its samples must reach the
        // accumulator before the next pull overwrites them.
        if (GetDataSampleFromChild(R, &Work, &Got, State) || Got == 0)
            continue;
        Got = Got < Frames ? Got : Frames;
        const unsigned int Bytes = Got * (unsigned int)m_lBytesPerFrame;
        if (!Delivered)
        {
            Delivered = true;
            ConvertBuffer16to32(m_pAccumulator, m_pWork, Bytes);
            // The accumulator still holds sums from earlier pulls, so the part the first child
            // didn't fill is cleared. With 600 of 1,024 stereo frames, that is 2,048 - 1,200 = 848
            // sums of 4 bytes.
            std::memset(m_pAccumulator + Got * (unsigned int)m_lNbChannels, 0,
                        (size_t)(Samples - Got * (unsigned int)m_lNbChannels) * sizeof(INT));
            Filled = Got;
        }
        else
        {
            // A 32-bit sum of fewer than 65,536 sixteen-bit samples cannot
            // reach the saturation: the plain add gives the same result.
            if (m_lNbChildren < 65536)
                AddBuffers_32_16(m_pAccumulator, m_pWork, Bytes);
            else
                MixBuffers_32_16(m_pAccumulator, m_pWork, Bytes);
            Filled = Got > Filled ? Got : Filled;
        }
    }
    // If no child delivered, the accumulator holds nothing from this pass and is not read; the
    // clearing below then silences the whole output.
    if (Filled)
        ConvertBuffer32to16(pBuffer->pData, m_pAccumulator, Filled * (unsigned int)m_lBytesPerFrame);
    std::memset(pBuffer->pData + Filled * (unsigned int)m_lNbChannels, 0, (size_t)(Frames - Filled) * m_lBytesPerFrame);
    *pulFilled = Filled;
    return State;
}

// Returns 0 and hands the adder to the caller, who releases it with Destroy_TAdder. On -1,
// *ppAdder is not written and keeps its former value.
int Create_TAdder(TAdder** ppAdder, const _SND_tdstToolFormat* pFormat)
{
    TAdder* Adder = new TAdder;
    if (!Adder)
        return -1;
    if (!Adder->SetOutputFormat(pFormat))
    {
        delete Adder;
        return -1;
    }
    *ppAdder = Adder;
    return 0;
}

// Clears the caller's pointer, so a second call does nothing. ppAdder itself must not be null.
void Destroy_TAdder(TAdder** ppAdder)
{
    if (*ppAdder)
    {
        delete *ppAdder;
        *ppAdder = nullptr;
    }
}
