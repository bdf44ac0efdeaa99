/*
 * Builds and drives a voice that repeats one resource through a transition tool and a one-shot
 * path. Create_LoopingPath derives an attack and a loop source format from one input and records
 * the attack's duration, then CreatePath links the tools and hands the path's own address to the
 * transition's callbacks. Those callbacks advance playback: one prepares the loop part, the next
 * switches the one-shot path to it and relinks it. They share m_bLoopPreSet, m_bInLoop and
 * m_lTransitionChildId with the methods, most of which forward to the one-shot path when it
 * exists.
 */
#include "sound/render/LoopingPath.h"

#include <cstring>

#include "sound/core/SndError.h"
#include "sound/core/SndReal.h"
#include "sound/core/SndResource.h"
#include "sound/render/SndManager.h"
#include "sound/render/TTransition.h"

namespace
{
// A null resource fails here too, so callers may read pRes->eType once this returns true.
bool LoopingTypeOk(const _tdstBlockResourceMem* pRes)
{
    const bool Ok = pRes && (pRes->eType == TYPE_SAMPLE || pRes->eType == TYPE_MULTITRACK);
    SND_ASSERT_MSG(Ok, "(pRes->eType==TYPE_SAMPLE) || (pRes->eType==TYPE_MULTITRACK)");
    return Ok;
}

void LoopingPath_ImminentEndOfStreamingCallback(int lParam);
void LoopingPath_TransitionCallback(int lParam);
void LoopingPath_EndOfFadeCallback(int lParam);

LoopingPath* LoopingPathOf(int lParam)
{
    // Reverses the PtrToAddr32 done in CreatePath, which lets the callbacks carry the path in an
    // int.
    return Addr32ToPtr<LoopingPath>((DWORD)lParam);
}

void LoopingPath_ImminentEndOfStreamingCallback(int lParam)
{
    LoopingPath* Path = LoopingPathOf(lParam);
    // m_bLoopPreSet limits the preparation to one per pass, however often the warning comes; the
    // transition callback clears it for the next pass.
    if (!Path || !Path->m_pOneShotPath || Path->m_bLoopPreSet)
        return;
    const bool Done = Path->m_pOneShotPath->PreSetResource(&Path->m_stLoopSourceFormat, nullptr);
    SND_ASSERT_MSG(Done, "Tools incoherency.");
    Path->m_bLoopPreSet = 1;
}

void LoopingPath_TransitionCallback(int lParam)
{
    LoopingPath* Path = LoopingPathOf(lParam);
    if (!Path)
        return;
    if (Path->m_pOneShotPath)
    {
        // The link goes before the switch and is made anew after it, because the one-shot path may
        // rebuild or drop its tools inside SetResource. GetLastTool is therefore asked only after
        // a success.
        Path->m_pTTransition->RemoveChild(Path->m_lTransitionChildId);
        if (Path->m_pOneShotPath->SetResource(&Path->m_stLoopSourceFormat, Path->m_pResource))
        {
            Path->m_pTTransition->Reset();
            Path->m_lTransitionChildId = Path->m_pTTransition->AddChild(Path->m_pOneShotPath->GetLastTool());
        }
        else
        {
            // The one-shot path took itself apart: the voice ends.
            Path->m_pTTransition->Reset();
            // With -1 no later step can take the old id for a live link.
            Path->m_lTransitionChildId = -1;
        }
    }
    Path->m_bLoopPreSet = 0;
    // From here on GetPos and SetPos count the attack as already played.
    Path->m_bInLoop = 1;
}

// StartFade is refused on this path, so no end of fade is expected and a call is reported as an
// error.
void LoopingPath_EndOfFadeCallback(int)
{
    _snd_assert("FALSE", __FILE__, __LINE__);
}
} // namespace

// For a Sample the input describes the attack, and the loop is what remains behind it. With 10000
// bytes in total and an attack of 3000, the loop has 7000 bytes and starts 3000 bytes further on.
// A MultiTrack keeps the whole input as its loop. pOut is left untouched if the type is wrong or
// pIn is null.
void fnGetLoopSourceFormat(_SND_tdstToolSourceFormat* pOut, const _SND_tdstToolSourceFormat* pIn,
                           const _tdstBlockResourceMem* pRes)
{
    if (!LoopingTypeOk(pRes) || !pIn)
        return;
    *pOut = *pIn;
    if (pRes->eType == TYPE_SAMPLE)
    {
        const _tdstSampleResMem& S = pRes->uRes.stSample;
        SND_ASSERT_MSG(S.ulFlags & SND_SAMPLE_LOOPING, "SND_fn_bIsResourceLoopingSnd(pRes)");
        const DWORD AttackBytes = pIn->ulNbBytes, AttackFrames = pIn->ulNbFrames;
        // The comparison keeps the unsigned subtraction from wrapping when the attack covers the
        // whole sample; the resulting 0 makes Create_LoopingPath refuse the resource.
        pOut->ulNbBytes = S.ulTotalBytes > AttackBytes ? S.ulTotalBytes - AttackBytes : 0;
        pOut->ulNbFrames = S.ulTotalFrames > AttackFrames ? S.ulTotalFrames - AttackFrames : 0;
        // A streamed part is found by its offset in the file, one in memory by its address, so
        // only the one in use is moved.
        if (pIn->bStream)
            pOut->ulFileOffset += AttackBytes;
        else
            pOut->pvData = static_cast<BYTE*>(pIn->pvData) + AttackBytes;
    }
    else
        SND_ASSERT_MSG(pRes->uRes.stMultiTrack.bLoop, "pRes->uRes.stMultiTrack.bLoop");
}

void fnGetAttackSourceFormat(_SND_tdstToolSourceFormat* pOut, const _SND_tdstToolSourceFormat* pIn,
                             const _tdstBlockResourceMem* pRes)
{
    if (!LoopingTypeOk(pRes) || !pIn)
        return;
    *pOut = *pIn;
    if (pRes->eType == TYPE_SAMPLE)
        SND_ASSERT_MSG(pRes->uRes.stSample.ulFlags & SND_SAMPLE_LOOPING, "SND_fn_bIsResourceLoopingSnd(pRes)");
    else
    {
        SND_ASSERT_MSG(pRes->uRes.stMultiTrack.bLoop, "SND_fn_bIsResourceLoopingSnd(pRes)");
        // A size of 0 means "no attack" to CreatePath, which then starts directly with the loop
        // part.
        pOut->ulNbBytes = 0;
        pOut->ulNbFrames = 0;
    }
}

SndReal fn_rGetAttackDuration(const _tdstBlockResourceMem* pRes)
{
    // Other types have no separate attack, and a zero frequency would divide by zero; both give a
    // duration of 0.
    if (!pRes || pRes->eType != TYPE_SAMPLE || pRes->uRes.stSample.ulFrequency == 0)
        return 0;
    // Frames over frames per second gives seconds as a SndReal: 22050 frames at 44100 Hz give half
    // of C_SNDREAL_1.
    return SND_fn_rDivRealRealSnd((SndReal)pRes->uRes.stSample.stSource.ulNbFrames,
                                  (SndReal)pRes->uRes.stSample.ulFrequency);
}

LoopingPath::LoopingPath()
    : m_stAttackSourceFormat{}, m_stLoopSourceFormat{}, m_pOneShotPath(nullptr), m_pTTransition(nullptr),
      m_lTransitionChildId(-1), m_bInLoop(0), m_rAttackDuration(0), m_bLoopPreSet(0)
{
    std::memset(&m_stSoundParam, 0, sizeof(m_stSoundParam));
    m_stSoundParam.rPitch = C_SNDREAL_1;
    m_stSoundParam.ucPan = 64;
    m_stSoundParam.iFlags = C_SOUNDPARAM_NO_POSITION;
}

// Needs m_pResource, the output format and both source formats set beforehand. If the one-shot
// path or its link fails, everything built so far is destroyed again.
bool LoopingPath::CreatePath()
{
    if (Create_TTransition(&m_pTTransition, &m_stOutputFormat) < 0)
        return false;
    const int Self = (int)PtrToAddr32(this);
    m_pTTransition->m_pResource = m_pResource;
    m_pTTransition->SetImminentEndOfStreamingCallback(LoopingPath_ImminentEndOfStreamingCallback, Self);
    m_pTTransition->SetEffectiveTransitionCallback(LoopingPath_TransitionCallback, Self);
    m_pTTransition->SetEndOfFadeCallback(LoopingPath_EndOfFadeCallback, Self);
    // The first part to play is the attack, or the loop itself when the attack is empty.
    _SND_tdstToolSourceFormat* Part =
        m_stAttackSourceFormat.ulNbBytes != 0 ? &m_stAttackSourceFormat : &m_stLoopSourceFormat;
    if (Create_OneShotPath(&m_pOneShotPath, Part, &m_stOutputFormat, m_pResource, &m_stSoundParam) == 0)
    {
        m_lTransitionChildId = m_pTTransition->AddChild(m_pOneShotPath->GetLastTool());
        if (m_lTransitionChildId != -1)
        {
            // Set only once the child is linked, so a half-built transition is never in looping
            // mode.
            m_pTTransition->m_bLooping = 1;
            return true;
        }
    }
    DestroyPath();
    return false;
}

void LoopingPath::DestroyPath()
{
    if (m_pOneShotPath)
        Destroy_OneShotPath(&m_pOneShotPath);
    if (m_pTTransition)
        Destroy_TTransition(&m_pTTransition);
    m_lTransitionChildId = -1;
}

void LoopingPath::SetPublicSndParam(_SoundParam* pParam)
{
    if (!pParam)
    {
        _snd_assert_message("pstPublicSoundParam", __FILE__, __LINE__,
                            "LoopingPath::SetPublicSndParam() pstPublicSoundParam == NULL.");
        return;
    }
    m_stSoundParam = *pParam;
    // A MultiTrack counts as streamed whatever its format says; a Sample is judged by its loop
    // part. The pitch is clamped in the member copy, so the caller's structure stays as it was.
    const bool Streamed = m_pResource && (m_pResource->eType == TYPE_MULTITRACK ||
                                          (m_pResource->eType == TYPE_SAMPLE && m_stLoopSourceFormat.bStream));
    if (Streamed && m_stSoundParam.rPitch > C_SNDREAL_1)
    {
        SND_fn_vDisplayErrorEx(SND_ERR_PITCH,
                               "Pitch factor cannot be greater than 1.0 for streamed resources.\n"
                               "Pitch ratio will be clamp to 1.0)",
                               3);
        m_stSoundParam.rPitch = C_SNDREAL_1;
    }
    if (m_pOneShotPath)
        m_pOneShotPath->SetPublicSndParam(&m_stSoundParam);
}

// Stops the pulling end before the one-shot path that feeds it; Resume goes the other way round.
void LoopingPath::Pause() const
{
    if (m_pTTransition)
        m_pTTransition->CTool::Pause();
    if (m_pOneShotPath)
        m_pOneShotPath->Pause();
}

void LoopingPath::Resume() const
{
    if (m_pOneShotPath)
        m_pOneShotPath->Resume();
    if (m_pTTransition)
        m_pTTransition->CTool::Resume();
}

int LoopingPath::GetPos()
{
    if (!m_pOneShotPath)
        return SND_TOOL_POS_NONE;
    const int Pos = m_pOneShotPath->GetPos();
    // The one-shot path counts from the start of its current part, so the attack's duration is
    // added during the loop. The two special values pass unchanged, since an offset would turn
    // them into ordinary positions.
    if (m_bInLoop && Pos != SND_TOOL_POS_NONE && Pos != SND_TOOL_POS_FINISHED)
        return Pos + m_rAttackDuration;
    return Pos;
}

void LoopingPath::SetPos(int rPos)
{
    if (!m_pOneShotPath)
        return;
    // Converts back from the attack-based position to one within the loop part, the reverse of
    // GetPos.
    if (m_bInLoop)
        rPos -= m_rAttackDuration;
    m_pOneShotPath->SetPos(rPos);
}

// Without a one-shot path the caller's two values are not written.
void LoopingPath::GetFinalVolume(int& rLeft, int& rRight) const
{
    if (m_pOneShotPath)
        m_pOneShotPath->GetFinalVolume(rLeft, rRight);
}

CTool* LoopingPath::GetLastTool() const
{
    return m_pTTransition;
}

bool LoopingPath::IsDone() const
{
    // A path whose transition is gone counts as done, so its owner does not wait for it.
    return m_pTTransition ? m_pTTransition->IsDone() : true;
}

void LoopingPath::SetTrackVolume(int rVolume, int rDuration, INT eType, int lTrack, int lChannel)
{
    if (m_pOneShotPath && m_pResource && m_pResource->eType == TYPE_MULTITRACK)
        m_pOneShotPath->SetTrackVolume(rVolume, rDuration, eType, lTrack, lChannel);
}

void LoopingPath::IndexedFadeTrack(int rVolume, int rDuration, INT eType, int lTrack, int lChannel)
{
    if (m_pOneShotPath && m_pResource && m_pResource->eType == TYPE_MULTITRACK)
        m_pOneShotPath->IndexedFadeTrack(rVolume, rDuration, eType, lTrack, lChannel);
}

void LoopingPath::StartFade(int, INT, int, SND_td_pfn_vEndOfFade, int)
{
    _snd_assert("FALSE", __FILE__, __LINE__);
}

void LoopingPath::InitFadeVolume(int)
{
    _snd_assert("FALSE", __FILE__, __LINE__);
}

void LoopingPath::GetFadeInfos(SND_tdstFadeInfo_*)
{
    _snd_assert("FALSE", __FILE__, __LINE__);
}

void LoopingPath::SetFadeInfos(SND_tdstFadeInfo_*)
{
    _snd_assert("FALSE", __FILE__, __LINE__);
}

int Create_LoopingPath(LoopingPath** ppPath, _SND_tdstToolSourceFormat* pSrc, const _SND_tdstToolFormat* pOut, int,
                       _tdstBlockResourceMem* pRes, _SoundParam* pPar)
{
    // Cleared first, so every failure after this leaves the caller with a null path.
    if (ppPath)
        *ppPath = nullptr;
    if (!ppPath || !pRes || !pSrc || !LoopingTypeOk(pRes))
        return -1;
    LoopingPath* Path = new LoopingPath;
    if (!Path)
        return -1;
    if (!Path->SetOutputFormat(pOut))
    {
        delete Path;
        return -1;
    }
    // Both parts are derived from the same untouched pSrc, and must be ready before CreatePath
    // chooses between them.
    fnGetLoopSourceFormat(&Path->m_stLoopSourceFormat, pSrc, pRes);
    fnGetAttackSourceFormat(&Path->m_stAttackSourceFormat, pSrc, pRes);
    Path->m_rAttackDuration = fn_rGetAttackDuration(pRes);
    Path->m_pResource = pRes;
    // A loop part without data could never be played.
    if (Path->m_stLoopSourceFormat.ulNbBytes == 0 || !Path->CreatePath())
    {
        delete Path;
        return -1;
    }
    // Comes after CreatePath so that the parameters, with the pitch already clamped, reach the new
    // one-shot path at once.
    if (pPar)
        Path->SetPublicSndParam(pPar);
    *ppPath = Path;
    return 0;
}

void Destroy_LoopingPath(LoopingPath** ppPath)
{
    if (ppPath && *ppPath)
    {
        (*ppPath)->DestroyPath();
        delete *ppPath;
        *ppPath = nullptr;
    }
}
