/*
 * Computes one fade volume per pull and passes it down to the child before asking that child for
 * samples. StartFade sets the start, target and frame count, and each GetDataSample moves the fade
 * on by the size of the request. Outside a fade m_rTargetVol is the volume in force.
 */
#include "sound/render/TFader.h"

#include "sound/core/SndReal.h"
#include "sound/core/SndVolume.h"
#include "sound/render/OneChild.h"

TFader::TFader()
    : m_pChild(nullptr), m_rParentFadeVol(0), m_lFramesLeft(0), m_rTargetVol(0), m_bFading(0), m_rDuration(0),
      m_eFadeType(SND_E_FADE_LIN), m_rStartVol(0), m_rCurrentVol(0)
{
}

bool TFader::SetOutputFormat(const _SND_tdstToolFormat* pFormat)
{
    if (!CTool::SetOutputFormat(pFormat))
        return false;
    TOOL_ASSERT(m_stOutputFormat.uFormat.stPCM.uwNbChannels == 2, "m_stOutputFormat.uFormat.stPCM.uwNbChannels == 2");
    return m_stOutputFormat.uFormat.stPCM.uwNbChannels == 2;
}

bool TFader::IsInputFormatValid(const _SND_tdstToolFormat* pFormat) const
{
    return pFormat != nullptr;
}

int TFader::AddChild(CTool* pChild)
{
    // Only one child is held; a second is refused until the first is removed.
    if (!pChild || m_pChild)
        return -1;
    _SND_tdstToolFormat Format;
    pChild->GetOutputFormat(&Format);
    if (!IsInputFormatValid(&Format))
        return -1;
    m_pChild = pChild;
    m_lNbChildren++;
    return 0;
}

bool TFader::RemoveChild(int lIndex)
{
    return RemoveOnlyChild(m_pChild, m_lNbChildren, lIndex);
}

bool TFader::ChangeChild(CTool* pChild, int lIndex)
{
    return ChangeOnlyChild(*this, m_pChild, pChild, lIndex);
}

void TFader::SetVolFade(int rFadeVoldB)
{
    if (rFadeVoldB < C_SOUNDVOL_MINI_DB || rFadeVoldB > C_SOUNDVOL_MAXI_DB)
        _tool_assert("rFadeVol_dB in range", __FILE__, __LINE__, "TFader::SetVolFade : Volume is bad !");
    m_rParentFadeVol = rFadeVoldB;
}

void TFader::InitFadeVolume(int rVolume)
{
    // m_rCurrentVol may be left stale, because StartFade reloads it from the target when no fade
    // is running.
    m_rTargetVol = rVolume;
    m_bFading = 0;
}

void TFader::StartFade(int rDuration, INT eType, int rVolume)
{
    const INT Frames =
        rDuration ? SND_fn_rMulRealRealSnd(rDuration, (SndReal)m_stOutputFormat.uFormat.stPCM.ulFrequency) : 0;
    // A fade shorter than one frame would divide 0 by 0 on its first pull.
    if (Frames <= 0)
    {
        m_bFading = 0;
        m_rTargetVol = rVolume;
        return;
    }
    m_rDuration = rDuration;
    m_eFadeType = eType;
    // During a fade m_rCurrentVol holds the latest computed volume, so a fade interrupted at -8 dB
    // continues from -8 without a jump. Otherwise the resting volume is the target.
    if (!m_bFading)
        m_rCurrentVol = m_rTargetVol;
    m_rStartVol = m_rCurrentVol;
    m_lFramesLeft = Frames;
    m_rTargetVol = rVolume;
    m_bFading = 1;
}

void TFader::GetFadeInfos(SND_tdstFadeInfo_* pInfo) const
{
    *pInfo = {m_lFramesLeft, m_rTargetVol, m_bFading, m_rCurrentVol};
}

void TFader::SetFadeInfos(const SND_tdstFadeInfo_* pInfo)
{
    m_lFramesLeft = pInfo->lFramesLeft;
    m_rTargetVol = pInfo->rTarget;
    m_bFading = pInfo->bFading;
    m_rCurrentVol = pInfo->rCurrent;
}

int TFader::GetDataSample(_SND_tdstToolBufferSample* pBuffer, unsigned int* pulNbSamplesFilled, unsigned int)
{
    *pulNbSamplesFilled = 0;
    TOOL_ASSERT(m_pChild, "m_pChild");
    TOOL_ASSERT(m_lNbChildren == 1, "m_lNbChildren == 1");
    if (m_eState == SND_E_TOOL_DONE)
        return C_TOOL_DONE;
    if (m_eState == SND_E_TOOL_PAUSED)
        return C_TOOL_PAUSED;
    if (!m_pChild)
        return C_TOOL_FAILED;

    SndReal Volume = m_rTargetVol;
    if (m_bFading)
    {
        // Whole is the fade's full length in frames. With 12000 of 48000 frames left, ToGo is a
        // quarter and the curve is evaluated at three quarters. The volume is computed before the
        // count drops, so the first buffer gets the starting point of the curve.
        const SndReal Whole =
            SND_fn_rMulRealRealSnd((SndReal)m_stOutputFormat.uFormat.stPCM.ulFrequency, m_rDuration);
        const SndReal ToGo = SND_fn_rDivRealRealSnd(m_lFramesLeft, Whole);
        m_rCurrentVol = fn_rGetVolFadeAttenuationFromTo(C_SNDREAL_1 - ToGo, m_eFadeType, m_rStartVol, m_rTargetVol);
        m_lFramesLeft -= (INT)pBuffer->ulNbSamples;
        // A count of exactly 0 keeps the fade on for one more pull. A 1000-frame fade pulled 500
        // at a time is evaluated at 0, one half and 1, and then rests on the target.
        if (m_lFramesLeft < 0)
            m_bFading = 0;
        Volume = m_rCurrentVol;
    }
    // Added to the local value only, so the parent's fade never builds up in the fader's own
    // volume.
    if (m_rParentFadeVol)
        Volume += m_rParentFadeVol;
    m_pChild->SetVolFade(Volume);
    const int Result = m_pChild->GetDataSample(pBuffer, pulNbSamplesFilled, CallerId());
    // The final result is still returned with its samples; the next call stops at the state check
    // above.
    if (Result == C_END_OF_STREAM || Result == C_TOOL_DONE)
        m_eState = SND_E_TOOL_DONE;
    return Result;
}

int Create_TFader(TFader** ppFader, const _SND_tdstToolFormat* pFormat)
{
    TFader* Fader = new TFader;
    if (!Fader)
        return -1;
    // A format that is not stereo is refused here, and *ppFader is then left untouched.
    if (!Fader->SetOutputFormat(pFormat))
    {
        delete Fader;
        return -1;
    }
    *ppFader = Fader;
    return 0;
}

void Destroy_TFader(TFader** ppFader)
{
    if (*ppFader)
    {
        delete *ppFader;
        *ppFader = nullptr;
    }
}
