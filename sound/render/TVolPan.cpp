/*
 * Scales a mono or stereo 16-bit child into stereo with one gain per side, each the product of a
 * pan value and a parent fade. The setters only store 16.16 values; TVolPanPS2::GetDataSample
 * combines them at the start of each pull, turns them into gains with 14 fraction bits, pulls the
 * child into its own buffer and scales from there to the caller's. That buffer is placed so that
 * the block kernels get aligned pointers on both sides, after a few frames done singly. A child
 * must be added before the first pull.
 */
#include "sound/render/TVolPan.h"

#include "sound/core/SndError.h"
#include "sound/core/SndMalloc.h"
#include "sound/core/SndReal.h"
#include "sound/core/SndVolume.h"
#include "sound/render/OneChild.h"

#include <cstring>

namespace
{
enum { UNITY_14 = 16384 };

inline SWORD Scale14(SWORD Sample, INT Gain)
{
    // 16384 is unity: sample 1000 with gain 8192 gives 500. The shift rounds down, so -3 at half
    // gain becomes -2.
    return (SWORD)((Sample * Gain) >> 14);
}

uintptr_t Misalignment16(const void* p)
{
    return reinterpret_cast<uintptr_t>(p) & 15;
}
} // namespace

// The kernels are the console's 128-bit loops: here the compiler vectorises
// them (gcc only does at -O3).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC optimize("O3")
#endif

// Input and output must not overlap (__restrict) and both start on 16 bytes. A frame is 4 bytes,
// and a trailing part of a frame is not processed.
void fn_vVolPan_Stereo_MMI(const SWORD* __restrict pIn, SWORD* __restrict pOut, unsigned int ulInputBytes, INT lGainL,
                           INT lGainR)
{
    SND_ASSERT_MSG(ulInputBytes % 2 == 0, "_ulNbOfInputBytes%2 == 0");
    SND_ASSERT_MSG(Misalignment16(pIn) == 0, "_pInData%16 == 0");
    SND_ASSERT_MSG(Misalignment16(pOut) == 0, "_pOutData%16 == 0");
    const unsigned int Frames = ulInputBytes / 4;
    for (unsigned int i = 0; i < Frames; i++)
    {
        pOut[2 * i] = (SWORD)((pIn[2 * i] * lGainL) >> 14);
        pOut[2 * i + 1] = (SWORD)((pIn[2 * i + 1] * lGainR) >> 14);
    }
}

void fn_vVolPan_Mono_MMI(const SWORD* __restrict pIn, SWORD* __restrict pOut, unsigned int ulInputBytes, INT lGainL,
                         INT lGainR)
{
    // Half the output's alignment is enough, as 8 input bytes become 16 output bytes.
    SND_ASSERT_MSG((reinterpret_cast<uintptr_t>(pIn) & 7) == 0, "_pInData%8 == 0");
    SND_ASSERT_MSG(Misalignment16(pOut) == 0, "_pOutData%16 == 0");
    const unsigned int Samples = ulInputBytes / 2;
    for (unsigned int i = 0; i < Samples; i++)
    {
        // One input sample feeds both sides, so the output needs twice the input's bytes.
        pOut[2 * i] = (SWORD)((pIn[i] * lGainL) >> 14);
        pOut[2 * i + 1] = (SWORD)((pIn[i] * lGainR) >> 14);
    }
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC pop_options
#endif

TVolPan::TVolPan()
    : m_pChild(nullptr), m_ulInputBytesPerFrame(2), m_ulOutputBytesPerFrame(4), m_ulNbInputChannels(1),
      m_rParentFadeVol_Linear(C_SNDREAL_1), m_rEffectiveLeft(C_SNDREAL_1), m_rEffectiveRight(C_SNDREAL_1),
      m_lEffectiveLeft14(UNITY_14), m_lEffectiveRight14(UNITY_14), m_rLeft(C_SNDREAL_1), m_rRight(C_SNDREAL_1)
{
}

bool TVolPan::SetOutputFormat(const _SND_tdstToolFormat* pFormat)
{
    if (!CTool::SetOutputFormat(pFormat))
        return false;
    TOOL_ASSERT(m_stOutputFormat.uFormat.stPCM.uwNbChannels == 2, "m_stOutputFormat.uFormat.stPCM.uwNbChannels == 2");
    return m_stOutputFormat.uFormat.stPCM.uwNbChannels == 2;
}

bool TVolPan::IsInputFormatValid(const _SND_tdstToolFormat* pFormat) const
{
    // The channel count is left out on purpose: a mono child is accepted and spread to both sides.
    return pFormat && pFormat->eFormatType == m_stOutputFormat.eFormatType &&
           pFormat->uFormat.stPCM.uwNbBitsPerSample == m_stOutputFormat.uFormat.stPCM.uwNbBitsPerSample &&
           pFormat->uFormat.stPCM.ulFrequency == m_stOutputFormat.uFormat.stPCM.ulFrequency;
}

int TVolPan::AddChild(CTool* pChild)
{
    if (!pChild || m_pChild)
        return -1;
    _SND_tdstToolFormat Format;
    pChild->GetOutputFormat(&Format);
    if (!IsInputFormatValid(&Format) || !SndIsToolFormatValid(&Format))
        return -1;
    m_pChild = pChild;
    // The input layout is taken from the child here; buffer size, placement and choice of kernel
    // in GetDataSample all depend on it.
    m_ulNbInputChannels = Format.uFormat.stPCM.uwNbChannels;
    m_ulInputBytesPerFrame = 2 * m_ulNbInputChannels;
    m_lNbChildren++;
    return 0;
}

bool TVolPan::RemoveChild(int lIndex)
{
    return RemoveOnlyChild(m_pChild, m_lNbChildren, lIndex);
}

bool TVolPan::ChangeChild(CTool* pChild, int lIndex)
{
    return ChangeOnlyChild(*this, m_pChild, pChild, lIndex);
}

void TVolPan::SetVolFade(int rVolumedB)
{
    // The fade is given in dB but kept as a linear factor, so each pull needs only a
    // multiplication.
    SndReal Linear = SND_fn_rConvertdB2LinearFractionnal(rVolumedB);
    if (Linear > C_SNDREAL_1)
    {
        // Above unity the samples would wrap: counted as 0 dB.
        _tool_assert("m_rParentFadeVol_Linear <= 1.0", __FILE__, __LINE__, "Error: the volume is bigger than 0 dB");
        Linear = C_SNDREAL_1;
    }
    m_rParentFadeVol_Linear = Linear;
}

void TVolPan::SetPos(int rPosSeconds)
{
    if (m_pChild)
        m_pChild->SetPos(rPosSeconds);
}

int TVolPan::GetPos()
{
    return m_pChild ? m_pChild->GetPos() : SND_TOOL_POS_NONE;
}

void TVolPan::SetVolPan(int rLeft, int rRight)
{
    // Stored only; the effective values and gains follow at the next pull.
    m_rLeft = rLeft;
    m_rRight = rRight;
}

void TVolPan::GetVolPan(int& rLeft, int& rRight)
{
    rLeft = m_rLeft;
    rRight = m_rRight;
}

void TVolPan::GetEffectiveVolPan(int& rLeft, int& rRight)
{
    // These are the values of the last pull that computed them, so a setter called since then does
    // not show yet.
    rLeft = m_rEffectiveLeft;
    rRight = m_rEffectiveRight;
}

TVolPanPS2::TVolPanPS2()
{
    // Starts with a capacity of 0, so the first pull allocates.
    InitBuffers();
}

TVolPanPS2::~TVolPanPS2()
{
    DeleteBuffers();
}

void TVolPanPS2::InitBuffers()
{
    // Forgets the buffer without freeing it; use DeleteBuffers when one is held.
    m_ulInputBytes = 0;
    m_pInputRaw = nullptr;
    m_pInputAligned = nullptr;
    m_inBuffer = {0, nullptr};
}

void TVolPanPS2::DeleteBuffers()
{
    SND_fn_vFreeSnd(m_pInputRaw);
    InitBuffers();
}

int TVolPanPS2::GetDataSample(_SND_tdstToolBufferSample* pBuffer, unsigned int* pulNbSamplesFilled, unsigned int)
{
    *pulNbSamplesFilled = 0;
    TOOL_ASSERT(m_lNbChildren == 1, "m_lNbChildren == 1");
    if (m_eState == SND_E_TOOL_DONE)
        return C_TOOL_DONE;
    if (m_eState == SND_E_TOOL_PAUSED)
        return C_TOOL_PAUSED;
    if (!m_pChild)
        return C_TOOL_FAILED;

    // At full fade the pan values are taken over exactly, with no multiplication.
    if (m_rParentFadeVol_Linear == C_SNDREAL_1)
    {
        m_rEffectiveLeft = m_rLeft;
        m_rEffectiveRight = m_rRight;
    }
    else
    {
        m_rEffectiveLeft = SND_fn_rMulRealRealSnd(m_rParentFadeVol_Linear, m_rLeft);
        m_rEffectiveRight = SND_fn_rMulRealRealSnd(m_rParentFadeVol_Linear, m_rRight);
    }
    // From 16 fraction bits to 14: unity 65536 becomes 16384. Fade 0.5 with left 0.5 gives 16384,
    // then 4096, a quarter of unity.
    m_lEffectiveLeft14 = m_rEffectiveLeft >> 2;
    m_lEffectiveRight14 = m_rEffectiveRight >> 2;

    // The input buffer only grows; a failed growth writes nothing.
    const DWORD n = pBuffer->ulNbSamples;
    // The 31 spare bytes cover up to 15 for aligning the start and the shift of less than 16
    // applied below. The sum is 64-bit so that a huge frame count is refused instead of wrapping.
    const QWORD Need = (QWORD)n * m_ulInputBytesPerFrame + 31;
    if (Need > 0x7FFFFFFF)
        return C_TOOL_FAILED;
    if (Need > m_ulInputBytes)
    {
        // The old content need not be copied, since every pull fills the buffer anew. If the
        // allocation fails the capacity is 0, so the next pull tries again.
        DeleteBuffers();
        m_pInputRaw = static_cast<BYTE*>(SND_fn_pvMallocSnd((unsigned int)Need));
        if (!m_pInputRaw)
            return C_TOOL_FAILED;
        m_ulInputBytes = (DWORD)Need;
        // Keep the raw pointer for freeing; only the aligned one is used for samples.
        m_pInputAligned = m_pInputRaw + ((16 - Misalignment16(m_pInputRaw)) & 15);
    }

    // Placed so that input and output reach a 16-byte boundary together.
    const DWORD a = (DWORD)Misalignment16(pBuffer->pData);
    // Output frames before the next 16-byte boundary. This counts on the output starting on a
    // multiple of 4 bytes: misaligned by 4, it has 12 bytes or 3 frames to go.
    const DWORD Lead = a ? (16 - a) / 4 : 0;
    BYTE* In = m_pInputAligned;
    // The input starts just as many frames before its own boundary. For 3 frames, stereo starts at
    // byte 4 (4 + 12 = 16) and mono at byte 10 (10 + 6 = 16).
    if (a)
        In += 16 - (m_ulNbInputChannels == 1 ? (16 - a) / 2 : 16 - a);
    m_inBuffer.ulNbSamples = n;
    m_inBuffer.pData = reinterpret_cast<SWORD*>(In);

    unsigned int Got = 0;
    const int Result = m_pChild->GetDataSample(&m_inBuffer, &Got, CallerId());
    TOOL_ASSERT(Got <= n, "ulNbSamplesFilled <= ulNbSamples");
    TOOL_ASSERT(Result != C_TOOL_PAUSED, "Result != C_TOOL_PAUSED");
    if (Got > n)
        Got = n;
    // Frames that came with the end are still scaled and delivered below; the next pull answers
    // C_TOOL_DONE.
    if (Result == C_END_OF_STREAM || Result == C_TOOL_DONE)
        m_eState = SND_E_TOOL_DONE;

    const SWORD* Src = m_inBuffer.pData;
    SWORD* Out = pBuffer->pData;
    const INT GainL = m_lEffectiveLeft14, GainR = m_lEffectiveRight14;
    // Stereo at unity is a plain copy. Mono cannot take this path, as its samples must be doubled.
    if (m_ulNbInputChannels == 2 && GainL == UNITY_14 && GainR == UNITY_14)
    {
        if (Got)
            std::memcpy(Out, Src, (size_t)Got * 4);
    }
    else
    {
        // A short read may end before the boundary; then no frames remain for the kernels. If some
        // remain, Single equals Lead and both pointers are aligned.
        const DWORD Single = Lead < Got ? Lead : Got;
        for (DWORD i = 0; i < Single; i++)
        {
            const SWORD L = Src[i * m_ulNbInputChannels];
            // For mono this index is the same sample as the left one, for stereo the one after it.
            const SWORD R = Src[i * m_ulNbInputChannels + m_ulNbInputChannels - 1];
            Out[2 * i] = Scale14(L, GainL);
            Out[2 * i + 1] = Scale14(R, GainR);
        }
        const DWORD Rest = Got - Single;
        if (Rest)
        {
            if (m_ulNbInputChannels == 2)
                fn_vVolPan_Stereo_MMI(Src + 2 * Single, Out + 2 * Single, Rest * 4, GainL, GainR);
            else
                fn_vVolPan_Mono_MMI(Src + Single, Out + 2 * Single, Rest * 2, GainL, GainR);
        }
    }
    *pulNbSamplesFilled = Got;
    return Result;
}

int Create_TVolPan_PlatformSpecific(TVolPan** ppVolPan)
{
    *ppVolPan = new TVolPanPS2;
    return *ppVolPan ? 0 : -1;
}

int Create_TVolPan(TVolPan** ppVolPan, const _SND_tdstToolFormat* pFormat)
{
    TVolPan* VolPan = nullptr;
    if (Create_TVolPan_PlatformSpecific(&VolPan) < 0)
        return -1;
    // A refused format deletes the new object and leaves the caller's pointer unwritten.
    if (!VolPan->SetOutputFormat(pFormat))
    {
        delete VolPan;
        return -1;
    }
    *ppVolPan = VolPan;
    return 0;
}

void Destroy_TVolPan(TVolPan** ppVolPan)
{
    if (*ppVolPan)
    {
        delete *ppVolPan;
        *ppVolPan = nullptr;
    }
}
