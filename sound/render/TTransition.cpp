/*
 * Forwards 16-bit PCM unchanged from one child while counting frames, so that an owner hears of
 * stream changes at the right moment. TTransition::GetDataSample drives it: the child's result
 * codes fire or postpone callbacks, then the counters for start delay, audible switch and fade
 * move on. Callbacks run inside the pull and the child pointer is read again on each turn of the
 * loop, so a callback may exchange the child. TVirtualSample has no child and answers similar
 * codes from a clock in seconds. Its input frequency must be set before its length.
 */
#include "sound/render/TTransition.h"

#include "sound/core/SndReal.h"
#include "sound/render/SndManager.h"

// The renderer latency is read once here; a later change of it does not reach an existing object.
TTransition::TTransition()
    : m_bLooping(0), m_pChild(nullptr), m_apfnCallback{}, m_alParam{}, m_bFadeActive(0), m_lFadeLength(0),
      m_eFadeType(0), m_lFadeCount(0), m_bEnded(0), m_bAudiblePending(0), m_bImminentMustBeCalledJustAfterAudible(0),
      m_lFramesUntilAudible(0), m_ulBytesPerFrame(0), m_lPos(0), m_lStartDelay(0), m_bStartDelayActive(1),
      m_rLatency(SndManager::GetRendererLatency())
{
}

bool TTransition::SetOutputFormat(const _SND_tdstToolFormat* pFormat)
{
    if (!CTool::SetOutputFormat(pFormat) || pFormat->uFormat.stPCM.uwNbBitsPerSample != 16)
        return false;
    // Two bytes per sample, which holds because other widths were refused above.
    m_ulBytesPerFrame = 2u * pFormat->uFormat.stPCM.uwNbChannels;
    return true;
}

bool TTransition::IsInputFormatValid(const _SND_tdstToolFormat* pFormat) const
{
    // Samples are passed on without conversion, so rate, width and channel count must all match
    // the output.
    return pFormat && pFormat->eFormatType == m_stOutputFormat.eFormatType &&
           pFormat->uFormat.stPCM.uwNbBitsPerSample == m_stOutputFormat.uFormat.stPCM.uwNbBitsPerSample &&
           pFormat->uFormat.stPCM.uwNbChannels == m_stOutputFormat.uFormat.stPCM.uwNbChannels &&
           pFormat->uFormat.stPCM.ulFrequency == m_stOutputFormat.uFormat.stPCM.ulFrequency;
}

INT TTransition::LatencyFrames() const
{
    // The rate goes in as a plain integer and the latency as 16.16 seconds, so the product is in
    // whole frames: 0.5 s (32768) at 48000 gives 24000. Looping voices count no latency.
    return m_bLooping ? 0 : SND_fn_rMulRealRealSnd(m_rLatency, (SndReal)m_stOutputFormat.uFormat.stPCM.ulFrequency);
}

int TTransition::AddChild(CTool* pChild)
{
    // The count is never raised: one child is replaced by the next.
    TOOL_ASSERT(m_lNbChildren == 0, "m_lNbChildren == 0");
    if (!pChild)
        return -1;
    _SND_tdstToolFormat Format;
    pChild->GetOutputFormat(&Format);
    if (Format.eFormatType != SND_E_FORMAT_PCM || !IsInputFormatValid(&Format))
        return -1;
    // A new child is heard only after the latency has passed, so the position stays put until this
    // many frames were delivered.
    m_lStartDelay = LatencyFrames();
    m_bStartDelayActive = 1;
    m_pChild = pChild;
    return 0;
}

bool TTransition::RemoveChild(int)
{
    // The index is ignored; the answer tells whether there was a child to drop.
    const bool Had = m_pChild != nullptr;
    m_pChild = nullptr;
    return Had;
}

bool TTransition::ChangeChild(CTool*, int)
{
    _tool_assert("FALSE", __FILE__, __LINE__, "");
    return false;
}

void TTransition::SetPos(int)
{
    _tool_assert("FALSE", __FILE__, __LINE__, "");
}

int TTransition::GetPos()
{
    if (m_bLooping)
    {
        _tool_assert("!m_bLooping", __FILE__, __LINE__, "");
        return SND_TOOL_POS_NONE;
    }
    // Dividing two plain integers as reals gives 16.16 seconds: 24000 frames at 48000 give 32768,
    // which is 0.5 s.
    return SND_fn_rDivRealRealSnd(m_lPos, (SndReal)m_stOutputFormat.uFormat.stPCM.ulFrequency);
}

void TTransition::Reset()
{
    CTool::Reset();
    // The child is only forgotten, not deleted. Callbacks and a running fade are left as they are.
    m_pChild = nullptr;
    m_bAudiblePending = 0;
}

void TTransition::SetEffectiveTransitionCallback(SND_td_pfn_vTransitionCallback pfn, int lParam)
{
    // The parameter is handed back to the callback unchanged; a null callback turns the event off,
    // as Call tests for it.
    m_apfnCallback[CB_EFFECTIVE] = pfn;
    m_alParam[CB_EFFECTIVE] = lParam;
}

void TTransition::SetEndOfFadeCallback(SND_td_pfn_vTransitionCallback pfn, int lParam)
{
    m_apfnCallback[CB_END_OF_FADE] = pfn;
    m_alParam[CB_END_OF_FADE] = lParam;
}

void TTransition::SetImminentEndOfStreamingCallback(SND_td_pfn_vTransitionCallback pfn, int lParam)
{
    m_apfnCallback[CB_IMMINENT] = pfn;
    m_alParam[CB_IMMINENT] = lParam;
}

void TTransition::SetAudibleTransitionCallback(SND_td_pfn_vTransitionCallback pfn, int lParam)
{
    m_apfnCallback[CB_AUDIBLE] = pfn;
    m_alParam[CB_AUDIBLE] = lParam;
}

void TTransition::StartFade(int rDuration, INT eType, int)
{
    m_bFadeActive = 1;
    m_lFadeCount = 0;
    // Duration is in 16.16 seconds and becomes frames, the unit in which GetDataSample counts the
    // fade.
    m_lFadeLength = SND_fn_rMulRealRealSnd((SndReal)m_stOutputFormat.uFormat.stPCM.ulFrequency, rDuration);
    m_eFadeType = eType;
}

void TTransition::Call(INT Which)
{
    if (m_apfnCallback[Which])
        m_apfnCallback[Which](m_alParam[Which]);
}

int TTransition::GetDataSample(_SND_tdstToolBufferSample* pBuffer, unsigned int* pulNbSamplesFilled, unsigned int)
{
    *pulNbSamplesFilled = 0;
    if (m_eState == SND_E_TOOL_DONE)
        return C_TOOL_DONE;
    if (m_eState == SND_E_TOOL_PAUSED)
        return C_TOOL_PAUSED;

    const DWORD n = pBuffer->ulNbSamples;
    const DWORD Channels = m_stOutputFormat.uFormat.stPCM.uwNbChannels;
    DWORD Delivered = 0;
    // An ended child is not pulled again, but pulls must go on while the audible callback is still
    // due.
    int Result = m_bEnded ? C_TOOL_DONE : C_TOOL_OK;
    while (Delivered < n && !m_bEnded && m_pChild)
    {
        // Each turn asks only for what is still lacking and writes behind the frames already
        // delivered, so one buffer can hold the end of one part and the start of the next.
        _SND_tdstToolBufferSample Part = {n - Delivered, pBuffer->pData + Delivered * Channels};
        unsigned int Got = 0;
        int r = m_pChild->GetDataSample(&Part, &Got, CallerId());
        // While a postponed imminent notice waits, the child may answer nothing but plain success:
        // a second event would have no place to be kept.
        if (m_bImminentMustBeCalledJustAfterAudible && r != C_TOOL_OK)
            _tool_assert("r == C_TOOL_OK", __FILE__, __LINE__, "Resource is too small.");
        bool Switched = false;
        switch (r)
        {
        case C_TOOL_OK:
        case C_TOOL_OK_NO_DATA:
        case BUFFER_INCOMPLETE:
        case C_TOOL_FAILED:
            break;
        case C_TOOL_DONE:
            // With an audible switch still due, the state stays running; otherwise the early
            // return at the top would stop the countdown and its callback would never come.
            m_bEnded = 1;
            if (!m_bAudiblePending)
                m_eState = SND_E_TOOL_DONE;
            break;
        case C_END_OF_STREAM:
        case C_END_OF_STREAM_NO_DATA:
            TOOL_ASSERT(!m_bImminentMustBeCalledJustAfterAudible, "!m_bImminentMustBeCalledJustAfterAudible");
            // The callback may put another child in m_pChild. Switched keeps the loop going even
            // if this turn gave no frames, so the new child can fill the rest of the buffer.
            Call(CB_EFFECTIVE);
            m_bAudiblePending = 1;
            m_lFramesUntilAudible = LatencyFrames();
            Switched = true;
            break;
        case C_IMMINENT_END_OF_STREAM:
        case C_IMMINENT_END_OF_STREAM_NO_DATA:
            // Looping has no latency to wait for, so the notice goes out at once.
            if (m_bLooping)
                m_bAudiblePending = 0;
            if (m_bAudiblePending)
            {
                TOOL_ASSERT(!m_bImminentMustBeCalledJustAfterAudible, "!m_bImminentMustBeCalledJustAfterAudible");
                // The previous switch has not been heard yet, so this notice is held until after
                // the audible callback. The result becomes plain success to hide it from the
                // caller too.
                m_bImminentMustBeCalledJustAfterAudible = 1;
                r = C_TOOL_OK;
            }
            else
                Call(CB_IMMINENT);
            break;
        default:
            _tool_assert("FALSE", __FILE__, __LINE__, "A tool return an unhandled error");
            break;
        }
        Result = r;
        // Clamped so that a child claiming too much cannot push Delivered past n.
        Delivered += Got < n - Delivered ? Got : n - Delivered;
        if (r == C_TOOL_FAILED || r == BUFFER_INCOMPLETE)
            break;
        // A child that gives nothing and did not end would be pulled for ever.
        if (!Got && !Switched)
            break;
    }

    if (m_bStartDelayActive)
    {
        // Counts delivered frames only. With a delay of 1000 and two pulls of 600 it goes to 400,
        // then -200; the 200 frames beyond the delay become the starting position.
        m_lStartDelay -= (INT)Delivered;
        if (m_lStartDelay <= 0)
        {
            m_lPos = -m_lStartDelay;
            m_bStartDelayActive = 0;
        }
    }
    else if (m_bAudiblePending)
    {
        // Counts requested frames, not delivered ones, so time also passes when an ended child
        // gives nothing. From 1000 with pulls of 512 it goes to 488, then -24: the callback fires
        // and the new part's position is 24.
        m_lFramesUntilAudible -= (INT)n;
        if (m_lFramesUntilAudible > 0)
            m_lPos += (INT)n;
        else
        {
            Call(CB_AUDIBLE);
            // Audible comes first, then the held notice, so the owner hears of the new part before
            // its approaching end.
            if (m_bImminentMustBeCalledJustAfterAudible)
            {
                m_bImminentMustBeCalledJustAfterAudible = 0;
                Call(CB_IMMINENT);
            }
            // Tested after the callbacks, since they may have changed the child.
            if (m_bEnded || !m_pChild)
                m_eState = SND_E_TOOL_DONE;
            m_bAudiblePending = 0;
            m_lPos = -m_lFramesUntilAudible;
        }
    }
    else
        m_lPos += (INT)Delivered;
    *pulNbSamplesFilled = Delivered;

    if (m_bFadeActive)
    {
        // The fade also runs on requested frames; losing the child ends it early. Its end clears
        // the pending switch and the ended mark and restarts position and start delay, as for a
        // fresh child.
        m_lFadeCount += (INT)n;
        if (m_lFadeCount >= m_lFadeLength || !m_pChild)
        {
            Call(CB_END_OF_FADE);
            m_bFadeActive = 0;
            m_bAudiblePending = 0;
            m_bEnded = 0;
            m_lPos = 0;
            m_lStartDelay = LatencyFrames();
            m_bStartDelayActive = 1;
        }
    }
    // Reporting the end now could stop the caller from pulling, and the audible callback depends
    // on further pulls.
    if (Result == C_TOOL_DONE && m_bAudiblePending)
        return BUFFER_INCOMPLETE;
    return Result;
}

int Create_TTransition(TTransition** ppTransition, const _SND_tdstToolFormat* pFormat)
{
    TTransition* Transition = new TTransition;
    if (!Transition)
        return -1;
    // On failure the object is deleted here and the caller's pointer is not written.
    if (!Transition->SetOutputFormat(pFormat))
    {
        delete Transition;
        return -1;
    }
    *ppTransition = Transition;
    return 0;
}

void Destroy_TTransition(TTransition** ppTransition)
{
    if (*ppTransition)
    {
        delete *ppTransition;
        *ppTransition = nullptr;
    }
}

// The imminent notice is due when less than half a second is left.
TVirtualSample::TVirtualSample()
    : m_bFadeActive(0), m_bImminentSent(0), m_rFadeTimeLeft(0), m_ulLengthFrames(0), m_rSampleLengthSec(0),
      m_rPosSec(0), m_ulInputFrequency(0), m_rImminentThreshold(C_SNDREAL_1 / 2)
{
}

bool TVirtualSample::IsInputFormatValid(const _SND_tdstToolFormat*) const
{
    // This tool is a source, so no input format is acceptable and the child methods all refuse.
    return false;
}

int TVirtualSample::AddChild(CTool*)
{
    _tool_assert("FALSE", __FILE__, __LINE__, "");
    return -1;
}

bool TVirtualSample::ChangeChild(CTool*, int)
{
    _tool_assert("FALSE", __FILE__, __LINE__, "");
    return false;
}

bool TVirtualSample::RemoveChild(int)
{
    _tool_assert("FALSE", __FILE__, __LINE__, "");
    return false;
}

bool TVirtualSample::SetLoopSampleInfo(const _SND_tdstLoopSampleInfo* pInfo)
{
    if (!pInfo || pInfo->ulNbFrames == 0)
    {
        _tool_assert("ulNbFrames != 0", __FILE__, __LINE__, "");
        return false;
    }
    m_ulLengthFrames = pInfo->ulNbFrames;
    // Length is kept in seconds, independent of the output rate: 96000 frames at an input
    // frequency of 48000 make 2.0 s. The frequency must therefore be set, and not zero, before
    // this call.
    m_rSampleLengthSec = SND_fn_rDivRealRealSnd((SndReal)pInfo->ulNbFrames, (SndReal)m_ulInputFrequency);
    return true;
}

void TVirtualSample::SetInputFrequency(unsigned int ulFrequency)
{
    m_ulInputFrequency = ulFrequency;
}

bool TVirtualSample::PreSetResource(const _SND_tdstToolSourceFormat*, _tdstBlockResourceMem*)
{
    return true;
}

bool TVirtualSample::Pause()
{
    if (m_eState == SND_E_TOOL_DONE)
        return false;
    m_eState = SND_E_TOOL_PAUSED;
    return true;
}

bool TVirtualSample::Resume()
{
    if (m_eState == SND_E_TOOL_DONE)
        return false;
    m_eState = SND_E_TOOL_RUNNING;
    return true;
}

void TVirtualSample::SetPos(int rPosSeconds)
{
    TOOL_ASSERT(rPosSeconds <= m_rSampleLengthSec, "rPos <= m_rSampleLengthSec");
    m_rPosSec = rPosSeconds;
}

int TVirtualSample::GetPos()
{
    TOOL_ASSERT(m_rPosSec <= m_rSampleLengthSec, "m_rPosSec <= m_rSampleLengthSec");
    return m_eState == SND_E_TOOL_DONE ? SND_TOOL_POS_FINISHED : m_rPosSec;
}

void TVirtualSample::StartFade(int rDuration, INT, int)
{
    m_bFadeActive = 1;
    // Only the time is tracked, as there are no samples to scale.
    m_rFadeTimeLeft = rDuration;
}

void TVirtualSample::InitFadeVolume(int)
{
    m_bFadeActive = 0;
}

int TVirtualSample::GetDataSample(_SND_tdstToolBufferSample* pBuffer, unsigned int* pulNbSamplesFilled, unsigned int)
{
    *pulNbSamplesFilled = 0;
    if (m_eState == SND_E_TOOL_DONE)
        return C_TOOL_DONE;
    if (m_eState == SND_E_TOOL_PAUSED)
        return C_TOOL_PAUSED;
    const SndReal Rate = (SndReal)m_stOutputFormat.uFormat.stPCM.ulFrequency;
    const SndReal dt = SND_fn_rDivRealRealSnd((SndReal)pBuffer->ulNbSamples, Rate);
    // A pull that ends exactly on the length still succeeds; the next one reports the end with 0
    // frames. Example: length 1.0 s, position 0.75 s and a pull of 24000 frames at 48000 (0.5 s)
    // leave 0.25 s, so 12000 frames are reported.
    if (m_rPosSec + dt > m_rSampleLengthSec)
    {
        // A position set past the end leaves nothing to count.
        const SndReal Left = m_rSampleLengthSec - m_rPosSec;
        *pulNbSamplesFilled = Left > 0 ? (unsigned int)SND_fn_rMulRealRealSnd(Left, Rate) : 0;
        m_eState = SND_E_TOOL_DONE;
        m_rPosSec = SND_TOOL_POS_FINISHED;
        m_bImminentSent = 0;
        return C_END_OF_STREAM_NO_DATA;
    }
    m_rPosSec += dt;
    if (m_bFadeActive)
    {
        m_rFadeTimeLeft -= dt;
        if (m_rFadeTimeLeft <= 0)
            m_bFadeActive = 0;
    }
    *pulNbSamplesFilled = pBuffer->ulNbSamples;
    // The notice is sent once per run. A pull that crosses the end returns earlier, so a very
    // short sample may end without it.
    if (m_rSampleLengthSec - m_rPosSec >= m_rImminentThreshold || m_bImminentSent)
        return C_TOOL_OK_NO_DATA;
    m_bImminentSent = 1;
    return C_IMMINENT_END_OF_STREAM_NO_DATA;
}

int Create_TVirtualSample(TVirtualSample** ppVirtual, const _SND_tdstToolFormat* pFormat,
                          _SND_tdstLoopSampleInfo* pInfo, unsigned int ulInputFrequency)
{
    TVirtualSample* Virtual = new TVirtualSample;
    if (!Virtual)
        return -1;
    // Must precede SetLoopSampleInfo, which divides by this frequency.
    Virtual->SetInputFrequency(ulInputFrequency);
    if (!Virtual->SetOutputFormat(pFormat) || !Virtual->SetLoopSampleInfo(pInfo))
    {
        delete Virtual;
        return -1;
    }
    *ppVirtual = Virtual;
    return 0;
}

void Destroy_TVirtualSample(TVirtualSample** ppVirtual)
{
    if (*ppVirtual)
    {
        delete *ppVirtual;
        *ppVirtual = nullptr;
    }
}
