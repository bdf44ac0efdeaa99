/*
 * Resamples 16-bit frames from one child so that pitch and sample rate change together. Positions
 * are fixed point with 12 fractional bits: m_ratio is the input step per output frame, and m_phase
 * is the fraction at which the next pass starts. Each pull works out the input it needs, puts the
 * frames kept from the previous pass in front, reads the rest from the child, and lets Process
 * choose a copying, grouped or interpolating routine. Kept frames and phase belong together, and
 * they make the output continuous across pulls.
 */
#include "sound/render/TPitchShifter.h"

#include "sound/core/SndError.h"
#include "sound/core/SndMalloc.h"
#include "sound/core/SndReal.h"
#include "sound/render/OneChild.h"

#include <cstring>

namespace
{
inline SWORD Interpolate(SWORD s0, SWORD s1, DWORD f)
{
    // Example: from 100 to 200 with f = 1024, a quarter, it adds 100 x 1024 >> 12 = 25 and gives
    // 125. The largest difference, 65535 x 4095, still fits in 32 bits.
    return (SWORD)(s0 + ((((INT)s1 - s0) * (INT)f) >> 12));
}

// Output frames [From, To) by the interpolation formula from m_phase.
void InterpolateFrames(const SWORD* In, SWORD* Out, DWORD Channels, DWORD From, DWORD To, DWORD& Phase, INT Ratio)
{
    for (DWORD i = From; i < To; i++)
    {
        // A phase of 6144 means j = 1 and f = 2048, halfway between frames 1 and 2. Frame j + 1 is
        // read even when f is 0, so the input must hold one frame past the last position.
        const DWORD j = Phase >> 12, f = Phase & 4095;
        for (DWORD c = 0; c < Channels; c++)
            Out[i * Channels + c] = Interpolate(In[j * Channels + c], In[(j + 1) * Channels + c], f);
        Phase += (DWORD)Ratio;
    }
}
} // namespace

TPitchShifter::TPitchShifter()
    : m_ratio(PITCH_ONE), m_ulPitchFactor(PITCH_ONE), m_rRateRatio(C_SNDREAL_1), m_ulNbChannels(1), m_phase(0),
      m_bSpecialCase(1), m_pChild(nullptr), m_ulInputCapacity(0), m_bFirstPass(1), m_ulBytesPerFrame(2),
      m_eInterpolationMode(PITCH_INTERPOLATION_LINEAR)
{
}

bool TPitchShifter::SetOutputFormat(const _SND_tdstToolFormat* pFormat)
{
    if (!CTool::SetOutputFormat(pFormat) || pFormat->uFormat.stPCM.uwNbBitsPerSample != 16)
        return false;
    m_ulNbChannels = pFormat->uFormat.stPCM.uwNbChannels;
    m_ulBytesPerFrame = 2 * m_ulNbChannels;
    return true;
}

bool TPitchShifter::IsInputFormatValid(const _SND_tdstToolFormat* pFormat) const
{
    // The sample rate is deliberately left out of the comparison: a different rate is accepted and
    // becomes part of the ratio in AddChild.
    return pFormat && pFormat->eFormatType == m_stOutputFormat.eFormatType &&
           pFormat->uFormat.stPCM.uwNbBitsPerSample == m_stOutputFormat.uFormat.stPCM.uwNbBitsPerSample &&
           pFormat->uFormat.stPCM.uwNbChannels == m_stOutputFormat.uFormat.stPCM.uwNbChannels;
}

int TPitchShifter::AddChild(CTool* pChild)
{
    if (!pChild || m_pChild)
        return -1;
    _SND_tdstToolFormat Format;
    pChild->GetOutputFormat(&Format);
    if (!IsInputFormatValid(&Format))
        return -1;
    // A 24000 Hz child under a 48000 Hz output gives one half, so at normal pitch m_ratio is 2048
    // and every input frame serves two output frames.
    m_rRateRatio = SND_fn_rDivRealRealSnd((SndReal)Format.uFormat.stPCM.ulFrequency,
                                          (SndReal)m_stOutputFormat.uFormat.stPCM.ulFrequency);
    TOOL_ASSERT(m_rRateRatio != 0, "m_ratio != 0");
    m_bSpecialCase = m_rRateRatio == C_SNDREAL_1 / 2 || m_rRateRatio == C_SNDREAL_1 / 4 ||
                     (m_rRateRatio & (C_SNDREAL_1 - 1)) == 0;
    m_ratio = SND_fn_rMulRealRealSnd((SndReal)m_ulPitchFactor, m_rRateRatio);
    m_pChild = pChild;
    m_lNbChildren++;
    return 0;
}

bool TPitchShifter::RemoveChild(int lIndex)
{
    return RemoveOnlyChild(m_pChild, m_lNbChildren, lIndex);
}

bool TPitchShifter::ChangeChild(CTool* pChild, int lIndex)
{
    return ChangeOnlyChild(*this, m_pChild, pChild, lIndex);
}

void TPitchShifter::SetPos(int rPosSeconds)
{
    if (m_pChild)
        m_pChild->SetPos(rPosSeconds);
}

int TPitchShifter::GetPos()
{
    return m_pChild ? m_pChild->GetPos() : SND_TOOL_POS_NONE;
}

bool TPitchShifter::SetPitchChangingMode(e_PitchChangeMode eMode)
{
    if (eMode != PITCH_CHANGE_SPECIAL_CASES)
    {
        // Any other mode is stored as the flag itself, so a nonzero one enables the special
        // routines without a test of the ratio.
        m_bSpecialCase = eMode;
        return true;
    }
    const SQWORD Step = ((SQWORD)m_ratio * m_rRateRatio) >> 16;
    const bool Special = Step == 1024 || Step == 2048 || (Step % PITCH_ONE == 0);
    m_bSpecialCase = Special ? 1 : 0;
    return Special;
}

void TPitchShifter::SetInterpolationMode(e_PitchInterpolationMode eMode)
{
    m_eInterpolationMode = eMode;
}

int TPitchShifter::SetPitch(int rPitch)
{
    FLOAT p = (FLOAT)rPitch / 65536.0f;
    // rPitch has 16 fractional bits. Values at or outside these bounds are reported and replaced
    // by normal pitch; the lower bound also keeps the factor below from rounding to 0.
    if (p >= 128.0f || p <= 0.008f)
    {
        SND_fn_vDisplayError(SND_ERR_PITCH, "");
        p = 1.0f;
    }
    // Rounded to the nearest 1/4096: an rPitch of 98304 is 1.5 and gives 6144.
    m_ulPitchFactor = (DWORD)((FLOAT)PITCH_ONE * p + 0.5f);
    TOOL_ASSERT(m_ulPitchFactor != 0, "m_ulPitchFactor != 0");
    m_ratio = SND_fn_rMulRealRealSnd((SndReal)m_ulPitchFactor, m_rRateRatio);
    // The flag is only cleared here. To use the special routines after a pitch change,
    // SetPitchChangingMode has to be called after this method.
    if (m_ratio != PITCH_ONE)
        m_bSpecialCase = 0;
    return m_ratio;
}

TPitchShifterGeneric::TPitchShifterGeneric() : m_History{0, 0, 0, 0}
{
    InitBuffers();
}

TPitchShifterGeneric::~TPitchShifterGeneric()
{
    DeleteBuffers();
}

void TPitchShifterGeneric::InitBuffers()
{
    // Forgets the pointer without freeing it, so a buffer in use has to go through DeleteBuffers.
    m_inBuffer = {0, nullptr};
}

void TPitchShifterGeneric::DeleteBuffers()
{
    SND_fn_vFreeSnd(m_inBuffer.pData);
    InitBuffers();
    m_ulInputCapacity = 0;
}

// The last two of ulFrames input frames become the history.
void TPitchShifterGeneric::SaveHistory(DWORD ulFrames)
{
    const SWORD* In = m_inBuffer.pData;
    // ulFrames must be at least 1, or this index wraps; both callers make sure of it.
    const DWORD Last = (ulFrames - 1) * m_ulNbChannels;
    if (ulFrames < 2)
    {
        TOOL_ASSERT(ulFrames >= 2, "Error in TPich generic, not enough samples.");
        // With a single input frame, the newer frame of the old history moves up to be the older
        // one.
        m_History[0] = m_History[2];
        m_History[1] = m_History[3];
    }
    else
    {
        m_History[0] = In[Last - m_ulNbChannels];
        m_History[1] = In[Last - m_ulNbChannels + m_ulNbChannels - 1];
    }
    // Slots 0 and 1 hold the older frame, 2 and 3 the newer, left before right. In mono both slots
    // of a pair get the same sample.
    m_History[2] = In[Last];
    m_History[3] = In[Last + m_ulNbChannels - 1];
}

unsigned int TPitchShifterGeneric::Process(_SND_tdstToolBufferSample* pOut)
{
    // Plain copying works only when the pass starts exactly on an input frame and steps by whole
    // frames. With the flag down, every ratio goes to the interpolating routine.
    if (m_phase == 0 && m_ratio % PITCH_ONE == 0 && m_bSpecialCase)
        return ProcessSamples_PitchIsAnInteger(pOut);
    if ((m_ratio == 2048 || m_ratio == 1024) && m_bSpecialCase && m_eInterpolationMode == PITCH_INTERPOLATION_SPECIAL)
        return ProcessSamples_PitchIsSpecialCase(pOut);
    return ProcessSamples_PitchNotAnInteger(pOut);
}

int TPitchShifterGeneric::GetDataSample(_SND_tdstToolBufferSample* pBuffer, unsigned int* pulNbSamplesFilled,
                                        unsigned int)
{
    if (!m_pChild)
    {
        _tool_assert("m_pChild", __FILE__, __LINE__, "No child connected on Pitch");
        *pulNbSamplesFilled = 0;
        return C_TOOL_FAILED;
    }
    if (m_eState == SND_E_TOOL_DONE || m_eState == SND_E_TOOL_PAUSED)
    {
        *pulNbSamplesFilled = 0;
        return m_eState == SND_E_TOOL_DONE ? C_TOOL_DONE : C_TOOL_PAUSED;
    }
    if (m_ratio == PITCH_ONE)
    {
        // The child's frames bypass the input buffer here, so the history goes stale; the next
        // resampled pass has to start without it.
        m_bFirstPass = 1;
        return m_pChild->GetDataSample(pBuffer, pulNbSamplesFilled, CallerId());
    }
    *pulNbSamplesFilled = 0;

    // Input frames this pass reads, in 64 bits: a high pitch over a fast
    // child and a long pull pass 32 bits.
    const DWORD n = pBuffer->ulNbSamples;
    // t is the position just after this pass. Need covers the frame it falls in, and one more if
    // it lies between two frames. With phase 0, ratio 6144 and n = 3, t is 18432, or 4.5 frames,
    // so frames 0 to 5 are needed: 6.
    const QWORD t = (QWORD)m_phase + (QWORD)(DWORD)m_ratio * n;
    const QWORD Need = (t >> 12) + 1 + ((t & 4095) ? 1 : 0);
    if (Need * m_ulBytesPerFrame > 0x7FFFFFFF)
        return C_TOOL_FAILED;
    if (Need * m_ulBytesPerFrame > m_ulInputCapacity)
    {
        // The old contents can go because the history lives in m_History. Capacity drops to 0 with
        // the buffer, so after a failed allocation the next pull tries again.
        DeleteBuffers();
        m_inBuffer.pData = static_cast<SWORD*>(SND_fn_pvMallocSnd((unsigned int)(Need * m_ulBytesPerFrame)));
        if (!m_inBuffer.pData)
            return C_TOOL_FAILED;
        m_ulInputCapacity = (DWORD)(Need * m_ulBytesPerFrame);
    }

    // The history of the previous pass comes first.
    DWORD Kept = 0;
    if (!m_bFirstPass)
    {
        // A pass that ended between two frames needs both of them again, one that ended on a frame
        // needs only that one. After the 4.5 of the example above, frames 4 and 5 come first and
        // the phase is 2048.
        Kept = (m_phase & 4095) ? 2 : 1;
        SWORD* In = m_inBuffer.pData;
        for (DWORD k = 0; k < Kept; k++)
        {
            // Two kept frames come from slots 0 and 2 in order; a single one is the newer, from
            // slot 2.
            const SWORD* H = &m_History[(Kept == 2 ? 2 * k : 2)];
            In[k * m_ulNbChannels] = H[0];
            if (m_ulNbChannels == 2)
                In[k * m_ulNbChannels + 1] = H[1];
        }
    }
    int Result = C_TOOL_OK;
    unsigned int Got = 0;
    const DWORD Asked = (DWORD)Need - Kept;
    // A pull of no frames at phase 0 needs one input frame, which the history already supplies, so
    // the child is not asked.
    if (Need >= 2 || m_bFirstPass)
    {
        _SND_tdstToolBufferSample Child = {Asked, m_inBuffer.pData + Kept * m_ulNbChannels};
        Result = m_pChild->GetDataSample(&Child, &Got, CallerId());
        if (Got > Asked)
            Got = Asked;
    }
    const DWORD Have = Kept + Got;

    // A child that answers with C_TOOL_OK or the imminent end is expected to have filled all Asked
    // frames; an end of stream counts as whole only if it did.
    const bool Whole = Result == C_TOOL_OK || Result == C_IMMINENT_END_OF_STREAM ||
                       (Result == C_END_OF_STREAM && Got == Asked);
    if (Whole)
    {
        if (Have)
            SaveHistory(Have);
        m_bFirstPass = 0;
        *pulNbSamplesFilled = Process(pBuffer);
        return Result;
    }
    // Nothing has changed yet: phase and history are as before, so a later pull can repeat the
    // same request.
    if (Result == C_TOOL_FAILED || Got == 0)
        return Result;
    // A short delivery: the frames it covers, the rest of the input silent
    // so that the last interpolation reads no stale frame.
    std::memset(m_inBuffer.pData + Have * m_ulNbChannels, 0, (size_t)(Need - Have) * m_ulBytesPerFrame);
    // Output frames that the input covers, less one to stay clear of the silence. With 5 frames,
    // phase 0 and ratio 2048 it is 10, so 9: the ninth lies at frame 4.0, while a tenth at 4.5
    // would blend with silence.
    QWORD m = (((QWORD)Have << 12) - m_phase) / (DWORD)m_ratio;
    if (m)
        m--;
    TOOL_ASSERT(m <= n, "m <= ulNbSamples");
    if (m > n)
        m = n;
    SaveHistory(Have);
    m_bFirstPass = 0;
    _SND_tdstToolBufferSample Part = {(DWORD)m, pBuffer->pData};
    *pulNbSamplesFilled = Process(&Part);
    return Result;
}

unsigned int TPitchShifterGeneric::ProcessSamples_PitchIsAnInteger(_SND_tdstToolBufferSample* pOut)
{
    // A ratio of 8192 gives k = 2, so input frames 0, 2, 4 and so on are copied and no
    // interpolation is needed.
    const DWORD k = (DWORD)m_ratio >> 12;
    const SWORD* In = m_inBuffer.pData;
    SWORD* Out = pOut->pData;
    const DWORD n = pOut->ulNbSamples;
    if (m_ulNbChannels == 1)
        for (DWORD i = 0; i < n; i++)
            Out[i] = In[i * k];
    else
        for (DWORD i = 0; i < n; i++)
        {
            Out[2 * i] = In[2 * i * k];
            Out[2 * i + 1] = In[2 * i * k + 1];
        }
    m_phase = 0;
    return n;
}

unsigned int TPitchShifterGeneric::ProcessSamples_PitchIsSpecialCase(_SND_tdstToolBufferSample* pOut)
{
    // The qualified name keeps the call on the generic routine even where a derived class
    // overrides it.
    return TPitchShifterGeneric::ProcessSamples_PitchNotAnInteger(pOut);
}

unsigned int TPitchShifterGeneric::ProcessSamples_PitchNotAnInteger(_SND_tdstToolBufferSample* pOut)
{
    DWORD Phase = m_phase;
    InterpolateFrames(m_inBuffer.pData, pOut->pData, m_ulNbChannels, 0, pOut->ulNbSamples, Phase, m_ratio);
    // Only the fraction is kept, since the next pass begins its input at the whole frame reached
    // here.
    m_phase = Phase & 4095;
    return pOut->ulNbSamples;
}

TPitchShifterPS2::TPitchShifterPS2()
{
    // Process reaches the grouped routine only in this mode.
    m_eInterpolationMode = PITCH_INTERPOLATION_SPECIAL;
}

// The console's 128-bit routines: here the compiler's (gcc only vectorises
// at -O3).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC optimize("O3")
#endif

unsigned int TPitchShifterPS2::ProcessSamples_PitchNotAnInteger(_SND_tdstToolBufferSample* pOut)
{
    // Both channels of a frame at once on the console; the same values.
    const SWORD* __restrict In = m_inBuffer.pData;
    // __restrict promises that input and output do not overlap, which lets the compiler vectorise;
    // the caller's buffer must therefore not be the tool's input buffer.
    SWORD* __restrict Out = pOut->pData;
    const DWORD n = pOut->ulNbSamples;
    DWORD Phase = m_phase;
    const DWORD Ratio = (DWORD)m_ratio;
    if (m_ulNbChannels == 2)
        for (DWORD i = 0; i < n; i++, Phase += Ratio)
        {
            const DWORD j = Phase >> 12, f = Phase & 4095;
            Out[2 * i] = Interpolate(In[2 * j], In[2 * j + 2], f);
            Out[2 * i + 1] = Interpolate(In[2 * j + 1], In[2 * j + 3], f);
        }
    else
        for (DWORD i = 0; i < n; i++, Phase += Ratio)
        {
            const DWORD j = Phase >> 12, f = Phase & 4095;
            Out[i] = Interpolate(In[j], In[j + 1], f);
        }
    m_phase = Phase & 4095;
    return n;
}

unsigned int TPitchShifterPS2::ProcessSamples_PitchIsSpecialCase(_SND_tdstToolBufferSample* pOut)
{
    const SWORD* In = m_inBuffer.pData;
    SWORD* Out = pOut->pData;
    const DWORD n = pOut->ulNbSamples, Ch = m_ulNbChannels;
    // A group is the output made from one input frame: 2 steps of 2048 or 4 steps of 1024, both
    // 4096.
    const DWORD Group = m_ratio == 2048 ? 2 : 4;
    DWORD Phase = m_phase;
    DWORD i = 0;
    // A pass starting inside an input frame interpolates up to the next one.
    while (i < n && (Phase & 4095))
    {
        // If the phase is no multiple of the step, for instance 1000 with steps of 2048, no
        // boundary is met and this loop produces the whole buffer.
        InterpolateFrames(In, Out, Ch, i, i + 1, Phase, m_ratio);
        i++;
    }
    for (; i + Group <= n; i += Group, Phase += Group * (DWORD)m_ratio)
    {
        const DWORD j = Phase >> 12;
        for (DWORD c = 0; c < Ch; c++)
        {
            const SWORD s = In[j * Ch + c];
            const INT d = (INT)In[(j + 1) * Ch + c] - s;
            SWORD* o = Out + i * Ch + c;
            if (Group == 2)
            {
                o[0] = s;
                o[Ch] = (SWORD)(s + (d >> 1));
            }
            else
            {
                o[0] = s;
                o[Ch] = (SWORD)(s + (d >> 2));
                o[2 * Ch] = (SWORD)(s + (d >> 1));
                // The two shifts are rounded separately, so the result can be 1 lower than that of
                // Interpolate: for d = 3 this adds 0 + 1 = 1, the other 3 x 3072 >> 12 = 2.
                o[3 * Ch] = (SWORD)(s + (d >> 2) + (d >> 1));
            }
        }
    }
    // Finishes the frames too few for a group, such as 3 of 7 with groups of 4, and leaves the
    // phase inside an input frame for the next pass.
    InterpolateFrames(In, Out, Ch, i, n, Phase, m_ratio);
    m_phase = Phase & 4095;
    return n;
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC pop_options
#endif

int Create_TPitch_PlatformSpecific(TPitchShifter** ppPitch)
{
    *ppPitch = new TPitchShifterPS2;
    return *ppPitch ? 0 : -1;
}

int Create_TPitchShifter(TPitchShifter** ppPitch, const _SND_tdstToolFormat* pFormat)
{
    TPitchShifter* Pitch = nullptr;
    // Built in a local pointer, so the caller's *ppPitch changes only when creation and format
    // both succeed.
    if (Create_TPitch_PlatformSpecific(&Pitch) < 0)
        return -1;
    if (!Pitch->SetOutputFormat(pFormat))
    {
        delete Pitch;
        return -1;
    }
    *ppPitch = Pitch;
    return 0;
}

void Destroy_TPitchShifter(TPitchShifter** ppPitch)
{
    // A null tool is accepted, and the pointer is cleared after the delete, so a second call does
    // nothing.
    if (*ppPitch)
    {
        delete *ppPitch;
        *ppPitch = nullptr;
    }
}
