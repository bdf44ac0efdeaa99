/*
 * Builds and drives the two simplest voices: a sample, read by a source and passed through a
 * branch, and a stretch of silence made by a virtual sample. The factory functions set the output
 * format and resource first, because building the chain reads both, and hand out the path only
 * once it is complete. Playback calls then go straight to the branch or the virtual sample.
 * Switching to another resource reuses the sample's branch but rebuilds the silence. Teardown must
 * empty a path before it is deleted, since the destructors assert that nothing is left.
 */
#include "sound/render/OneShotPaths.h"

#include "sound/core/Snd3D.h"
#include "sound/core/SndError.h"
#include "sound/core/SndMicro.h"
#include "sound/core/SndReal.h"
#include "sound/core/SndResource.h"
#include "sound/core/SndPlay.h"
#include "sound/render/SndManager.h"
#include "sound/render/BranchPath.h"
#include "sound/render/CSource.h"
#include "sound/render/TFader.h"
#include "sound/render/TTransition.h"

#include <cstring>

OneShotSAMPLEPath::OneShotSAMPLEPath()
    : m_lSourceChildId(-1), m_pBranchPath(nullptr)
{
    // Pairs the object with its own destroy function, which casts the base pointer back to this
    // exact type.
    m_pfnDestroy = Destroy_OneShotSAMPLEPath;
}

OneShotSAMPLEPath::~OneShotSAMPLEPath()
{
    SND_ASSERT_MSG(m_pBranchPath == nullptr, "m_pBranchPath == NULL");
    SND_ASSERT_MSG(m_pSource == nullptr, "m_pSource == NULL");
}

// Must cope with a half-built path and with being run twice: when CreatePathAudible fails inside
// the factory, both of them call it.
void OneShotSAMPLEPath::DestroyPath()
{
    DestroySources();
    if (m_pBranchPath)
        Destroy_BranchPath(&m_pBranchPath);
    m_lSourceChildId = -1;
}

// Completes the path from whatever already exists: a missing source is created, a present branch
// is updated and a missing one created, then the two are linked. A first build and a resource
// switch can therefore share it. Any failure tears down the whole path, so no partly linked chain
// survives.
bool OneShotSAMPLEPath::CreatePathAudible()
{
    if (!m_pSource && Create_Source(&m_pSource, &m_stSourceFormat, m_pResource) < 0)
    {
        DestroyPath();
        return false;
    }
    const _tdstSampleResMem& Sample = m_pResource->uRes.stSample;
    _SND_tdstToolFormat Decoded;
    Decoded.eFormatType = SND_E_FORMAT_PCM;
    // Whatever codec the sample is stored in, the decoded side is described as 16-bit PCM with the
    // resource's own channel count and rate. The codec itself goes separately as eZip.
    Decoded.uFormat.stPCM = {16, SND_fn_uwGetResourceNbChannel(m_pResource), Sample.ulFrequency};
    const bool Built = m_pBranchPath
                           ? m_pBranchPath->UpdateBranchPath(&Decoded, &m_stOutputFormat, Sample.eZip, m_pResource)
                           : Create_BranchPath(&m_pBranchPath, &Decoded, &m_stOutputFormat, Sample.eZip, m_pResource) == 0;
    if (!Built || !m_pBranchPath)
    {
        DestroyPath();
        return false;
    }
    m_lSourceChildId = m_pBranchPath->AddChild(m_pSource);
    // The source has to be the branch's first and only child, so any index but 0 counts as a
    // failure.
    if (m_lSourceChildId != 0)
    {
        DestroyPath();
        return false;
    }
    return true;
}

// Converts the public parameters to the private set the branch takes, then applies the limits that
// depend on this resource. The branch must exist by now, so the factory calls this last.
void OneShotSAMPLEPath::SetPublicSndParam(_SoundParam* pParam)
{
    if (!pParam)
    {
        _snd_assert_message("pstPublicSoundParam", __FILE__, __LINE__,
                            "OneShotSAMPLEPath::SetPrivateSndParam pstPublicSoundParam == NULL");
        return;
    }
    _PrivateSoundParam Private;
    std::memset(&Private, 0, sizeof(Private));
    SND_fn_vBestConvertionForSndParToPrivSndPar(pParam, &Private, SndManager::GetPositionFormatForTool(), m_pResource);
    // A streamed resource cannot be read faster than it arrives.
    if (m_stSourceFormat.bStream && Private.rPitch > C_SNDREAL_1)
    {
        SND_fn_vDisplayErrorEx(SND_ERR_PITCH,
                               "Pitch factor cannot be greater than 1.0 for streamed resources.\n"
                               "Pitch ratio will be clamp to 1.0)",
                               3);
        Private.rPitch = C_SNDREAL_1;
    }
    // The resource's own volume is an offset added to the requested one, and the sum is held at
    // the lowest level allowed.
    Private.rVolume += m_pResource ? m_pResource->rVolume : 0;
    if (Private.rVolume < C_SOUNDVOL_MINI_DB)
        Private.rVolume = C_SOUNDVOL_MINI_DB;
    SND_ASSERT_MSG(m_pBranchPath, "m_pBranchPath");
    if (m_pBranchPath)
        m_pBranchPath->SetPrivateSndParam(&Private);
}

// Switches the path to another resource while keeping its branch. Each failure ends in
// DestroyPath, so after a false return the old sound is gone too and cannot be resumed.
bool OneShotSAMPLEPath::SetResource(const _SND_tdstToolSourceFormat* pSrc, _tdstBlockResourceMem* pRes)
{
    const auto Fail = [this]
    {
        _snd_assert("FALSE", __FILE__, __LINE__);
        DestroyPath();
        return false;
    };
    if (!pSrc || !pRes || pRes->eType != TYPE_SAMPLE)
        return Fail();
    // The branch must let go of the current source before TakeNextSource changes which one the
    // path holds.
    if (m_pBranchPath && !m_pBranchPath->RemoveChild(m_lSourceChildId))
        return Fail();
    m_lSourceChildId = -1;
    TakeNextSource();
    SND_ASSERT_MSG(m_pSource, "m_pSource");
    if (!m_pSource || !m_pSource->SetResource(pSrc, pRes))
        return Fail();
    _SND_tdstToolFormat Decoded;
    Decoded.eFormatType = SND_E_FORMAT_PCM;
    Decoded.uFormat.stPCM = {16, SND_fn_uwGetResourceNbChannel(pRes), pRes->uRes.stSample.ulFrequency};
    if (m_pBranchPath && !m_pBranchPath->SetBranch(&Decoded, &m_stOutputFormat, pRes->uRes.stSample.eZip, pRes))
        return Fail();
    // Recorded only after the source and branch have accepted the resource, but before
    // CreatePathAudible, which reads both members when it updates the branch.
    m_pResource = pRes;
    m_stSourceFormat = *pSrc;
    return CreatePathAudible();
}

void OneShotSAMPLEPath::Pause() const
{
    SND_ASSERT_MSG(m_pSource, "m_pSource");
    SND_ASSERT_MSG(m_pBranchPath, "m_pBranchPath");
    // Pauses what exists.
    if (m_pSource)
        m_pSource->Pause();
    if (m_pBranchPath)
        m_pBranchPath->Pause();
}

void OneShotSAMPLEPath::Resume() const
{
    if (m_pSource)
        m_pSource->Resume();
    if (m_pBranchPath)
        m_pBranchPath->Resume();
}

void OneShotSAMPLEPath::SetPos(int rPos)
{
    if (m_pBranchPath)
        m_pBranchPath->SetPos(rPos);
}

void OneShotSAMPLEPath::StartFade(int rDuration, INT eType, int rVolume, SND_td_pfn_vEndOfFade, int)
{
    if (m_pBranchPath)
        m_pBranchPath->StartFade(rDuration, eType, rVolume);
}

void OneShotSAMPLEPath::InitFadeVolume(int rVolume)
{
    if (m_pBranchPath)
        m_pBranchPath->InitFadeVolume(rVolume);
}

int OneShotSAMPLEPath::GetPos()
{
    return m_pBranchPath ? m_pBranchPath->GetPos() : SND_TOOL_POS_NONE;
}

// Without a branch both sides report 1.0, so the outputs are set in either case.
void OneShotSAMPLEPath::GetFinalVolume(int& rLeft, int& rRight) const
{
    if (m_pBranchPath)
        m_pBranchPath->GetFinalVolume(rLeft, rRight);
    else
        rLeft = rRight = C_SNDREAL_1;
}

CTool* OneShotSAMPLEPath::GetLastTool() const
{
    return m_pBranchPath ? m_pBranchPath->GetLastTool() : nullptr;
}

void OneShotSAMPLEPath::GetFadeInfos(SND_tdstFadeInfo_* pInfo)
{
    if (m_pBranchPath)
        m_pBranchPath->GetFadeInfos(pInfo);
}

void OneShotSAMPLEPath::SetFadeInfos(SND_tdstFadeInfo_* pInfo)
{
    if (m_pBranchPath)
        m_pBranchPath->SetFadeInfos(pInfo);
}

int Create_OneShotSAMPLEPath(OneShotPath** ppPath, _SND_tdstToolSourceFormat* pSrc, const _SND_tdstToolFormat* pOut,
                             _tdstBlockResourceMem* pRes, _SoundParam* pPar)
{
    if (!pRes || !pSrc)
        return -1;
    OneShotSAMPLEPath* Path = new OneShotSAMPLEPath;
    if (!Path)
        return -1;
    if (!Path->SetOutputFormat(pOut))
    {
        delete Path;
        return -1;
    }
    // Also read later by SetPublicSndParam, whose pitch limit depends on the bStream flag copied
    // here.
    Path->m_stSourceFormat = *pSrc;
    Path->m_pResource = pRes;
    if (!Path->CreatePathAudible())
    {
        Path->DestroyPath();
        delete Path;
        return -1;
    }
    // A null pPar only raises an assertion there: the path is still returned, with no parameters
    // applied.
    Path->SetPublicSndParam(pPar);
    *ppPath = Path;
    return 0;
}

void Destroy_OneShotSAMPLEPath(OneShotPath** ppPath)
{
    OneShotSAMPLEPath* Path = static_cast<OneShotSAMPLEPath*>(*ppPath);
    if (!Path)
        return;
    // Empties the path first because the destructor asserts that the source and branch are gone.
    Path->DestroyPath();
    delete Path;
    *ppPath = nullptr;
}

OneShotSILENCEPath::OneShotSILENCEPath() : m_pTVirtual(nullptr)
{
    m_pfnDestroy = Destroy_OneShotSILENCEPath;
}

OneShotSILENCEPath::~OneShotSILENCEPath()
{
    SND_ASSERT_MSG(m_pTVirtual == nullptr, "m_pTVirtual==NULL");
}

// Makes the virtual sample in the output's own rate and channel count, so the silence already
// matches what follows it. m_pResource and the output format must be set beforehand.
bool OneShotSILENCEPath::CreatePath()
{
    const DWORD Rate = m_stOutputFormat.uFormat.stPCM.ulFrequency;
    _SND_tdstToolFormat Format;
    Format.eFormatType = SND_E_FORMAT_PCM;
    Format.uFormat.stPCM = {16, m_stOutputFormat.uFormat.stPCM.uwNbChannels, Rate};
    // The duration is fixed point and the rate a plain integer, so the product comes out in whole
    // frames: 0.5 s at 48,000 Hz gives 24,000.
    const DWORD Frames = (DWORD)SND_fn_rMulRealRealSnd(m_pResource->uRes.stSilence.rDuration, (SndReal)Rate);
    _SND_tdstLoopSampleInfo Loop = {0, Frames, Frames};
    if (Create_TVirtualSample(&m_pTVirtual, &Format, &Loop, Rate) < 0)
    {
        _snd_assert("FALSE", __FILE__, __LINE__);
        return false;
    }
    return true;
}

bool OneShotSILENCEPath::PreSetResource(const _SND_tdstToolSourceFormat* pSrc, _tdstBlockResourceMem* pRes)
{
    return m_pTVirtual ? m_pTVirtual->PreSetResource(pSrc, pRes) : false;
}

// Replaces the virtual sample instead of retuning it, so a pointer taken earlier from GetLastTool
// is no longer valid. The type is checked first, which leaves the present silence untouched when
// the resource is refused.
bool OneShotSILENCEPath::SetResource(const _SND_tdstToolSourceFormat*, _tdstBlockResourceMem* pRes)
{
    if (!pRes || pRes->eType != TYPE_SILENCE)
        return false;
    Destroy_TVirtualSample(&m_pTVirtual);
    // CreatePath reads the duration from m_pResource, so this comes first.
    m_pResource = pRes;
    return CreatePath();
}

void OneShotSILENCEPath::Pause() const
{
    SND_ASSERT_MSG(m_pTVirtual, "m_pTVirtual");
    if (m_pTVirtual)
        m_pTVirtual->Pause();
}

void OneShotSILENCEPath::Resume() const
{
    if (m_pTVirtual)
        m_pTVirtual->Resume();
}

void OneShotSILENCEPath::SetPos(int rPos)
{
    if (m_pTVirtual)
        m_pTVirtual->SetPos(rPos);
}

void OneShotSILENCEPath::StartFade(int rDuration, INT eType, int rVolume, SND_td_pfn_vEndOfFade, int)
{
    if (m_pTVirtual)
        m_pTVirtual->StartFade(rDuration, eType, rVolume);
}

void OneShotSILENCEPath::InitFadeVolume(int rVolume)
{
    if (m_pTVirtual)
        m_pTVirtual->InitFadeVolume(rVolume);
}

int OneShotSILENCEPath::GetPos()
{
    return m_pTVirtual ? m_pTVirtual->GetPos() : SND_TOOL_POS_NONE;
}

void OneShotSILENCEPath::GetFinalVolume(int& rLeft, int& rRight) const
{
    rLeft = rRight = C_SNDREAL_1;
}

CTool* OneShotSILENCEPath::GetLastTool() const
{
    return m_pTVirtual;
}

int Create_OneShotSILENCEPath(OneShotPath** ppPath, _SND_tdstToolSourceFormat*, const _SND_tdstToolFormat* pOut,
                              _tdstBlockResourceMem* pRes, _SoundParam*)
{
    if (!pRes)
        return -1;
    OneShotSILENCEPath* Path = new OneShotSILENCEPath;
    if (!Path)
        return -1;
    Path->m_pResource = pRes;
    // The order matters: CreatePath takes its rate and channels from the format that
    // SetOutputFormat stores.
    if (!Path->SetOutputFormat(pOut) || !Path->CreatePath())
    {
        delete Path;
        return -1;
    }
    *ppPath = Path;
    return 0;
}

void Destroy_OneShotSILENCEPath(OneShotPath** ppPath)
{
    OneShotSILENCEPath* Path = static_cast<OneShotSILENCEPath*>(*ppPath);
    if (!Path)
        return;
    // Has to precede the delete, as the destructor asserts a null m_pTVirtual.
    Destroy_TVirtualSample(&Path->m_pTVirtual);
    delete Path;
    *ppPath = nullptr;
}
