/*
 * Plays a chain of resources through one TTransition tool whose child is the last tool of the
 * current one-shot path. Create_ThemePath sets the resources and the output format first, then
 * CreatePath builds the tools and registers four callbacks that carry the path's address. From
 * there the transition drives the path: one callback prepares m_pResNext, one switches to it, one
 * queues the game's notice and one tears the part down after a fade. m_pResMixed is the part
 * playing, m_pResNext the one after it, and m_pResToBeSet waits behind that while a switch is
 * near. SetNextTransition fills these slots, or starts again when nothing is mixed.
 */
#include "sound/render/ThemePath.h"

#include <cstring>

#include "sound/core/SndError.h"
#include "sound/core/SndReal.h"
#include "sound/core/SndResource.h"
#include "sound/render/SndManager.h"
#include "sound/render/TFader.h"
#include "sound/render/TTransition.h"

// Shared by all theme paths, so the game tells them apart by m_lCallbackParam. While a pointer is
// null, nothing is queued for it.
SND_td_pfn_vTransitionCallback ThemePath::g_pfnImminentTransitionCallback = nullptr;
SND_td_pfn_vTransitionCallback ThemePath::g_pfnEffectiveTransitionCallback = nullptr;

namespace
{
// Turns the int registered in CreatePath back into the path. A null address is asserted and
// returned, so each callback tests the result itself.
ThemePath* ThemePathOf(int lParam)
{
    ThemePath* Path = Addr32ToPtr<ThemePath>((DWORD)lParam);
    SND_ASSERT_MSG(Path, "pThemePath");
    return Path;
}

void ThemePath_ImminentTransitionCallback(int lParam)
{
    ThemePath* Path = ThemePathOf(lParam);
    if (!Path)
        return;
    if (Path->m_pResNext)
        Path->PrepareNext();
    // Tested before the flag is set below, so the game hears once of each approaching end even if
    // the tool reports it again.
    if (ThemePath::g_pfnImminentTransitionCallback && !Path->m_bImminentReached)
        SndManager::AddCallBack(ThemePath::g_pfnImminentTransitionCallback, Path->m_lCallbackParam);
    // From here until the switch, SetNextTransition prepares a new part at once or parks it.
    Path->m_bImminentReached = 1;
}

void ThemePath_EffectiveTransitionCallback(int lParam)
{
    ThemePath* Path = ThemePathOf(lParam);
    if (!Path)
        return;
    TTransition* Transition = Path->m_pTTransition;
    if (Path->m_pResNext)
    {
        // The old child leaves the transition before its path may be destroyed; AddChild gives a
        // new id further down.
        Transition->RemoveChild(Path->m_lTransitionChildId);
        // A second path exists when PrepareNext could not use the current one, for example for a
        // Silence after a Sample.
        if (Path->m_pOneShotPathNext)
        {
            // A fade under way goes on in the new path. This and the angle below are read from the
            // old path, so both must come before it is destroyed.
            if (Path->m_bFading && Path->m_pOneShotPath)
            {
                SND_tdstFadeInfo_ Fade;
                Path->m_pOneShotPath->GetFadeInfos(&Fade);
                Path->m_pOneShotPathNext->SetFadeInfos(&Fade);
            }
            if (Path->m_pOneShotPath)
                Path->m_pOneShotPathNext->SetDolbyPL2Angle(Path->m_pOneShotPath->GetDolbyPL2Angle());
            Destroy_OneShotPath(&Path->m_pOneShotPath);
            Path->m_pOneShotPath = Path->m_pOneShotPathNext;
            // Ownership has moved to m_pOneShotPath; a pointer left here would have the same path
            // destroyed twice.
            Path->m_pOneShotPathNext = nullptr;
        }
        // The slots move up by one: with A playing, B next and C parked, B becomes the mixed part,
        // C the next, and the parked slot is empty. m_pResNext has to be read before it is
        // overwritten.
        Path->m_pResMixed = Path->m_pResource = Path->m_pResNext;
        Path->m_pResNext = Path->m_pResToBeSet;
        Path->m_pResToBeSet = nullptr;
        // On a path just taken over this starts the part it was made for.
        if (Path->m_pOneShotPath &&
            Path->m_pOneShotPath->SetResource(fnGetSourceFormat(Path->m_pResMixed), Path->m_pResMixed))
        {
            Transition->Reset();
            Path->m_lTransitionChildId = Transition->AddChild(Path->m_pOneShotPath->GetLastTool());
            // SetPublicSndParam reaches only the current path, so one prepared earlier catches up
            // here with later changes.
            Path->RefreshPublicParam();
        }
        else
        {
            // The part could not be put in place: the theme ends here.
            if (Path->m_pOneShotPath)
                Destroy_OneShotPath(&Path->m_pOneShotPath);
            Path->m_pResMixed = Path->m_pResNext = Path->m_pResToBeSet = Path->m_pResource = nullptr;
            Path->m_lTransitionChildId = -1;
        }
    }
    else
    {
        // No part follows. The transition itself stays, and the null m_pResMixed lets
        // SetNextTransition start the theme again on it.
        Path->m_pResMixed = Path->m_pResNext = Path->m_pResToBeSet = Path->m_pResource = nullptr;
        Transition->RemoveChild(Path->m_lTransitionChildId);
        Path->m_lTransitionChildId = -1;
        SND_ASSERT_MSG(Path->m_pOneShotPathNext == nullptr, "pThemePath->m_pOneShotPathNext==NULL");
        Destroy_OneShotPath(&Path->m_pOneShotPathNext);
        Destroy_OneShotPath(&Path->m_pOneShotPath);
    }
    // The new part has its own end to approach, so the imminent callback may be queued again.
    Path->m_bImminentReached = 0;
}

void ThemePath_AudibleTransitionCallback(int lParam)
{
    ThemePath* Path = ThemePathOf(lParam);
    if (Path && ThemePath::g_pfnEffectiveTransitionCallback)
        SndManager::AddCallBack(ThemePath::g_pfnEffectiveTransitionCallback, Path->m_lCallbackParam);
}

// Ends the theme once the transition's fade is over, dropping the current part and whatever was
// prepared or parked after it.
void ThemePath_EndOfFadeCallback(int lParam)
{
    ThemePath* Path = ThemePathOf(lParam);
    if (!Path)
        return;
    SND_ASSERT_MSG(Path->m_bFading, "pThemePath->m_bFading");
    Path->m_bFading = 0;
    Path->m_bImminentReached = 0;
    Path->m_pTTransition->RemoveChild(Path->m_lTransitionChildId);
    Path->m_lTransitionChildId = -1;
    Destroy_OneShotPath(&Path->m_pOneShotPath);
    Destroy_OneShotPath(&Path->m_pOneShotPathNext);
    Path->m_pResMixed = Path->m_pResNext = Path->m_pResToBeSet = nullptr;
    // Called directly rather than queued, and last: the slots are empty by now, so a
    // SetNextTransition made from inside it takes the restart branch.
    if (Path->m_pfnEndOfFade)
        Path->m_pfnEndOfFade(Path->m_lEndOfFadeParam);
}
} // namespace

// The result points into the resource record and is good only as long as the record is. Null is
// normal for a Silence, but an unknown kind also gives null after its assert.
_SND_tdstToolSourceFormat* fnGetSourceFormat(_tdstBlockResourceMem* pRes)
{
    switch (pRes ? pRes->eType : 0)
    {
    case TYPE_MULTITRACK:
        return &pRes->uRes.stMultiTrack.stSource;
    case TYPE_SAMPLE:
        return &pRes->uRes.stSample.stSource;
    case TYPE_SILENCE:
        return nullptr;
    default:
        _snd_assert("FALSE", __FILE__, __LINE__);
        return nullptr;
    }
}

ThemePath::ThemePath()
    : m_lCallbackParam(0), m_pTTransition(nullptr), m_lTransitionChildId(-1), m_pOneShotPath(nullptr),
      m_pOneShotPathNext(nullptr), m_pResMixed(nullptr), m_pResNext(nullptr), m_pResToBeSet(nullptr),
      m_bImminentReached(0), m_bFading(0), m_pfnEndOfFade(nullptr), m_lEndOfFadeParam(0)
{
    // These defaults serve CreatePath when it is given no parameters, and the paths made later
    // until SetPublicSndParam replaces them.
    std::memset(&m_stSoundParam, 0, sizeof(m_stSoundParam));
    m_stSoundParam.rPitch = C_SNDREAL_1;
    m_stSoundParam.ucPan = 64;
    m_stSoundParam.iFlags = C_SOUNDPARAM_NO_POSITION;
}

void ThemePath::SetImminentTransitionCallback(SND_td_pfn_vTransitionCallback pfn)
{
    g_pfnImminentTransitionCallback = pfn;
}

void ThemePath::SetEffectiveTransitionCallback(SND_td_pfn_vTransitionCallback pfn)
{
    g_pfnEffectiveTransitionCallback = pfn;
}

// Needs m_pResMixed and m_stOutputFormat already set. The next part is not built here; that waits
// for the imminent callback.
bool ThemePath::CreatePath(_SoundParam* pParam)
{
    if (Create_TTransition(&m_pTTransition, &m_stOutputFormat) < 0)
        return false;
    // The transition keeps this address for its callbacks, so the object must stay where it is as
    // long as the transition lives.
    const int Self = (int)PtrToAddr32(this);
    m_pTTransition->SetImminentEndOfStreamingCallback(ThemePath_ImminentTransitionCallback, Self);
    m_pTTransition->SetEffectiveTransitionCallback(ThemePath_EffectiveTransitionCallback, Self);
    m_pTTransition->SetEndOfFadeCallback(ThemePath_EndOfFadeCallback, Self);
    m_pTTransition->SetAudibleTransitionCallback(ThemePath_AudibleTransitionCallback, Self);
    if (Create_OneShotPath(&m_pOneShotPath, fnGetSourceFormat(m_pResMixed), &m_stOutputFormat, m_pResMixed,
                           pParam ? pParam : &m_stSoundParam) == 0)
    {
        m_lTransitionChildId = m_pTTransition->AddChild(m_pOneShotPath->GetLastTool());
        if (m_lTransitionChildId != -1)
        {
            // The one-shot path already had these at creation; storing them gives the same
            // settings to the paths made for later parts.
            if (pParam)
                SetPublicSndParam(pParam);
            return true;
        }
    }
    RemovePath();
    return false;
}

// Releases the tools only. The resource records are merely pointed at, so they are not freed and
// the slots keep their values.
void ThemePath::RemovePath()
{
    Destroy_OneShotPath(&m_pOneShotPath);
    Destroy_OneShotPath(&m_pOneShotPathNext);
    if (m_pTTransition)
        Destroy_TTransition(&m_pTTransition);
    m_lTransitionChildId = -1;
}

void ThemePath::RefreshPublicParam()
{
    if (m_pOneShotPath)
        m_pOneShotPath->SetPublicSndParam(&m_stSoundParam);
}

// Expects m_pResNext to be set, which both callers see to.
void ThemePath::PrepareNext()
{
    // Only a path of the same kind can take the part: a Sample path given a
    // MultiTrack would read the wrong record.
    if (m_pResMixed && m_pResNext->eType == m_pResMixed->eType && m_pOneShotPath)
    {
        // The current path takes the part in advance, so no second path is made and the switch
        // finds m_pOneShotPathNext null.
        const bool Done = m_pOneShotPath->PreSetResource(fnGetSourceFormat(m_pResNext), m_pResNext);
        SND_ASSERT_MSG(Done, "Tools incoherency.");
        return;
    }
    SND_ASSERT_MSG(m_pOneShotPathNext == nullptr, "pThemePath->m_pOneShotPathNext==NULL");
    if (m_pOneShotPathNext)
        Destroy_OneShotPath(&m_pOneShotPathNext);
    // This path stays unattached until the switch adds its last tool to the transition.
    Create_OneShotPath(&m_pOneShotPathNext, fnGetSourceFormat(m_pResNext), &m_stOutputFormat, m_pResNext,
                       &m_stSoundParam);
    SND_ASSERT_MSG(m_pOneShotPathNext != nullptr, "pThemePath->m_pOneShotPathNext!=NULL");
}

// Returns false for a null resource or a restart that fails; otherwise the part is accepted,
// though it may play only later.
bool ThemePath::SetNextTransition(_tdstBlockResourceMem* pRes)
{
    if (!pRes)
        return false;
    // The imminent callback may already have run with no next part, so the part is prepared here.
    // If a next part is already set, the new one is parked, replacing one parked before.
    if (m_bImminentReached)
    {
        SND_ASSERT_MSG(m_pResMixed, "m_pResMixed");
        if (!m_pResNext)
        {
            m_pResNext = pRes;
            PrepareNext();
        }
        else
            m_pResToBeSet = pRes;
        return true;
    }
    // Early enough to leave the preparing to the imminent callback. A later call replaces the
    // choice: B and then C during A plays A, C.
    if (m_pResMixed)
    {
        m_pResNext = pRes;
        SND_ASSERT_MSG(m_pResToBeSet == nullptr, "m_pResToBeSet==NULL");
        return true;
    }
    // Nothing plays: the theme starts again on this voice.
    if (Create_OneShotPath(&m_pOneShotPath, fnGetSourceFormat(pRes), &m_stOutputFormat, pRes, &m_stSoundParam) != 0)
        return false;
    m_pTTransition->Reset();
    m_lTransitionChildId = m_pTTransition->AddChild(m_pOneShotPath->GetLastTool());
    if (m_lTransitionChildId == -1)
    {
        // m_pResMixed is still null here, so a later call can try the restart again.
        Destroy_OneShotPath(&m_pOneShotPath);
        return false;
    }
    m_pTTransition->m_bEnded = 0;
    m_pResMixed = m_pResource = pRes;
    SND_ASSERT_MSG(m_pResToBeSet == nullptr, "m_pResToBeSet==NULL");
    SND_ASSERT_MSG(m_pResNext == nullptr, "m_pResNext==NULL");
    return true;
}

void ThemePath::SetPublicSndParam(_SoundParam* pParam)
{
    if (!pParam)
    {
        _snd_assert_message("pstPublicSoundParam", __FILE__, __LINE__,
                            "ThemePath::SetPublicSndParam() pstPublicSoundParam == NULL");
        return;
    }
    // Copied, so the caller's record need not outlive the call.
    m_stSoundParam = *pParam;
    RefreshPublicParam();
}

void ThemePath::StartFade(int rDuration, INT eType, int rVolume, SND_td_pfn_vEndOfFade pfnEndOfFade, int lParam)
{
    // The end-of-fade callback destroys the part whatever the volume reached, hence silence as the
    // one expected target.
    SND_ASSERT_MSG(rVolume == C_SOUNDVOL_MINI_DB, "rEndVol_dB==C_SOUNDVOL_MINI_DB");
    SND_ASSERT_MSG(m_pTTransition, "m_pTTransition");
    if (!m_pTTransition)
        return;
    // Stored before the fades start, so the callback finds them however soon the fade ends.
    m_bFading = 1;
    m_pfnEndOfFade = pfnEndOfFade;
    m_lEndOfFadeParam = lParam;
    // The one-shot path gets no callback of its own: the end is reported once, through the
    // transition.
    if (m_pOneShotPath)
        m_pOneShotPath->StartFade(rDuration, eType, rVolume, nullptr, 0);
    m_pTTransition->StartFade(rDuration, eType, rVolume);
}

// The position is read from the transition, while SetPos moves the one-shot path beneath it.
int ThemePath::GetPos()
{
    SND_ASSERT_MSG(m_pTTransition, "m_pTTransition");
    return m_pTTransition ? m_pTTransition->GetPos() : SND_TOOL_POS_NONE;
}

void ThemePath::SetPos(int rPos)
{
    SND_ASSERT_MSG(m_pOneShotPath, "m_pOneShotPath");
    if (m_pOneShotPath)
        m_pOneShotPath->SetPos(rPos);
}

void ThemePath::GetFinalVolume(int& rLeft, int& rRight) const
{
    if (m_pOneShotPath)
        m_pOneShotPath->GetFinalVolume(rLeft, rRight);
    else
        rLeft = rRight = 0;
}

void ThemePath::Pause() const
{
    if (m_pOneShotPath)
        m_pOneShotPath->Pause();
    // The qualified call runs CTool's own version even if TTransition overrides it; the child was
    // paused just above.
    if (m_pTTransition)
        m_pTTransition->CTool::Pause();
}

void ThemePath::Resume() const
{
    if (m_pOneShotPath)
        m_pOneShotPath->Resume();
    if (m_pTTransition)
        m_pTTransition->CTool::Resume();
}

// The same tool across switches and restarts, so what is connected to it need not be rebuilt for
// each part.
CTool* ThemePath::GetLastTool() const
{
    SND_ASSERT_MSG(m_pTTransition, "m_pTTransition");
    return m_pTTransition;
}

void ThemePath::SetTrackVolume(int rVolume, int rDuration, INT eType, int lTrack, int lChannel)
{
    if (m_pOneShotPath)
        m_pOneShotPath->SetTrackVolume(rVolume, rDuration, eType, lTrack, lChannel);
    // A path prepared ahead would miss the change: the switch refreshes the public parameters but
    // not the track volumes.
    if (m_pOneShotPathNext)
        m_pOneShotPathNext->SetTrackVolume(rVolume, rDuration, eType, lTrack, lChannel);
}

void ThemePath::IndexedFadeTrack(int rVolume, int rDuration, INT eType, int lTrack, int lChannel)
{
    if (m_pOneShotPath)
        m_pOneShotPath->IndexedFadeTrack(rVolume, rDuration, eType, lTrack, lChannel);
    if (m_pOneShotPathNext)
        m_pOneShotPathNext->IndexedFadeTrack(rVolume, rDuration, eType, lTrack, lChannel);
}

void ThemePath::InitFadeVolume(int)
{
    _snd_assert("FALSE", __FILE__, __LINE__);
}

// Only asserts and leaves *pInfo untouched; fades are handed over between one-shot paths instead.
void ThemePath::GetFadeInfos(SND_tdstFadeInfo_*)
{
    _snd_assert("FALSE", __FILE__, __LINE__);
}

void ThemePath::SetFadeInfos(SND_tdstFadeInfo_*)
{
    _snd_assert("FALSE", __FILE__, __LINE__);
}

int Create_ThemePath(ThemePath** ppPath, const _SND_tdstToolFormat* pOut, int, _tdstBlockResourceMem* pFirst,
                     _tdstBlockResourceMem* pNext, _SoundParam* pPar)
{
    if (ppPath)
        *ppPath = nullptr;
    if (!ppPath || !pFirst)
        return -1;
    ThemePath* Path = new ThemePath;
    if (!Path)
        return -1;
    // Set before CreatePath, which builds the first one-shot path from m_pResMixed. pNext may be
    // null for a theme of one part.
    Path->m_pResMixed = Path->m_pResource = pFirst;
    Path->m_pResNext = pNext;
    if (!Path->SetOutputFormat(pOut) || !Path->CreatePath(pPar))
    {
        // No RemovePath here: a refused format means no tools were built, and CreatePath calls it
        // itself when a later step fails.
        delete Path;
        return -1;
    }
    *ppPath = Path;
    return 0;
}

// The tools are released before the object, and the cleared pointer makes a second call do
// nothing.
void Destroy_ThemePath(ThemePath** ppPath)
{
    if (ppPath && *ppPath)
    {
        (*ppPath)->RemovePath();
        delete *ppPath;
        *ppPath = nullptr;
    }
}
