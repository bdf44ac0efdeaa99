/*
 * Plays a resource of several tracks as one voice by splitting one source into tracks and mixing
 * them again. Data is pulled from the final fader back through volume, pitch and adder, then for
 * each track through its fader and branch to the shared TMultiTrack tool and the source.
 * CreateMultiTrackPath builds this chain and also rebuilds it after SetResource, reusing the tools
 * that still exist. The branches bring every track to the highest track frequency, kept in
 * m_ulMaxFrequency, so that the adder can mix them. Any failure on the way must end in RemovePath,
 * because the destructor frees nothing.
 */
#include "sound/render/MultiTrackPath.h"

#include <cstring>

#include "sound/core/SndEngineConf.h"
#include "sound/core/SndError.h"
#include "sound/core/SndReal.h"
#include "sound/core/SndResource.h"
#include "sound/core/SndVolume.h"
#include "sound/render/BranchPath.h"
#include "sound/render/CSource.h"
#include "sound/render/SndManager.h"
#include "sound/render/TAdder.h"
#include "sound/render/TDecoder.h"
#include "sound/render/TFader.h"
#include "sound/render/TPitchShifter.h"
#include "sound/render/TVolPan.h"

OneShotMULTITRACKPath::OneShotMULTITRACKPath()
    : m_pTMultiTrack(nullptr), m_pTFinalPitch(nullptr),
      m_pTAdder(nullptr), m_pTFinalVolume(nullptr), m_pTFinalFader(nullptr), m_ppTTrackFader{}, m_ppBranchPath{},
      m_lSourceChildId(-1), m_lAdderChildId(-1), m_lFinalPitchChildId(-1), m_lFinalVolumeChildId(-1),
      m_ulNbTrack(0), m_ulMaxFrequency(0), m_pbIsNewBranch{}, m_lMTTChannel(0), m_stPrivateSoundParam{}
{
    // The object is handed out as a OneShotPath, so it carries the destroy function that matches
    // its real type.
    m_pfnDestroy = Destroy_OneShotMULTITRACKPath;
    for (INT i = 0; i < MAX_NB_TRACK; i++)
    {
        m_plAdderChildId[i] = m_plTrackFaderChildId[i] = m_plBranchChildId[i] = -1;
        // Every slot starts as new, so InitMultiTrackParameters sets the fade volumes of each
        // track the first time it is built.
        m_pbIsNewBranch[i] = 1;
    }
    m_stPrivateSoundParam.rPitch = C_SNDREAL_1;
    m_stPrivateSoundParam.ucPan = 64;
}

// Only checks that RemovePath has run before the delete; a tool still held here would be leaked.
OneShotMULTITRACKPath::~OneShotMULTITRACKPath()
{
    SND_ASSERT_MSG(m_pSource == nullptr, "m_pSource == NULL");
    SND_ASSERT_MSG(m_pNextSource == nullptr, "m_pNextSource == NULL");
    SND_ASSERT_MSG(m_pTMultiTrack == nullptr, "m_pTMultiTrack == NULL");
    SND_ASSERT_MSG(m_pTFinalPitch == nullptr, "m_pTFinalPitch == NULL");
    SND_ASSERT_MSG(m_pTAdder == nullptr, "m_pTAdder == NULL");
    SND_ASSERT_MSG(m_pTFinalVolume == nullptr, "m_pTFinalVolume == NULL");
    SND_ASSERT_MSG(m_pTFinalFader == nullptr, "m_pTFinalFader == NULL");
}

// Takes the path apart completely or from any half-built state. The object itself survives without
// tools, and a later SetResource on it fails at its first test.
void OneShotMULTITRACKPath::RemovePath()
{
    DestroySources();
    Destroy_TMultiTrack(&m_pTMultiTrack);
    // Runs over all slots, not just m_ulNbTrack, so tools left by an interrupted build are found
    // as well.
    for (INT i = 0; i < MAX_NB_TRACK; i++)
    {
        if (m_ppBranchPath[i])
            Destroy_BranchPath(&m_ppBranchPath[i]);
        Destroy_TFader(&m_ppTTrackFader[i]);
        m_plAdderChildId[i] = m_plTrackFaderChildId[i] = m_plBranchChildId[i] = -1;
        m_pbIsNewBranch[i] = 1;
    }
    Destroy_TAdder(&m_pTAdder);
    Destroy_TPitchShifter(&m_pTFinalPitch);
    Destroy_TVolPan(&m_pTFinalVolume);
    Destroy_TFader(&m_pTFinalFader);
    m_lSourceChildId = m_lAdderChildId = m_lFinalPitchChildId = m_lFinalVolumeChildId = -1;
    m_ulNbTrack = 0;
}

// Finds the rate at which the tracks are mixed: tracks at 22050 and 44100 Hz give 44100. It must
// run before the branches and the adder are built, as their formats use the result. No entries
// give 0.
void OneShotMULTITRACKPath::SetMaximumFrequency(const _tdstBlockResourceMem* pRes)
{
    const _tdstMultiTrackResMem& M = pRes->uRes.stMultiTrack;
    m_ulMaxFrequency = 0;
    for (DWORD i = 0; i < M.ulNbTrackEntries; i++)
        if (i == 0 || M.pTracks[i].ulFrequency > m_ulMaxFrequency)
            m_ulMaxFrequency = M.pTracks[i].ulFrequency;
}

bool OneShotMULTITRACKPath::AllocateBuffers(const _tdstBlockResourceMem* pRes)
{
    const DWORD Count = pRes->uRes.stMultiTrack.ulNbTracks;
    // A single track is not accepted, and the declared count must match the entries, since later
    // loops index pTracks by m_ulNbTrack.
    if (Count < 2 || Count > MAX_NB_TRACK || Count != pRes->uRes.stMultiTrack.ulNbTrackEntries)
        return false;
    // Tracks beyond the new count are taken apart; new ones start afresh.
    for (DWORD i = Count; i < MAX_NB_TRACK; i++)
    {
        if (m_ppBranchPath[i])
            Destroy_BranchPath(&m_ppBranchPath[i]);
        Destroy_TFader(&m_ppTTrackFader[i]);
        m_plAdderChildId[i] = m_plTrackFaderChildId[i] = m_plBranchChildId[i] = -1;
        // Marks the freed slot as new: when a resource with four tracks is followed by one with
        // two and then by four again, tracks 2 and 3 get their fade volumes set afresh.
        m_pbIsNewBranch[i] = 1;
    }
    m_ulNbTrack = Count;
    return true;
}

// Creates only what is missing. After SetResource the source and the tool are already updated, so
// only the link is made again.
bool OneShotMULTITRACKPath::CreateSubPath(_tdstBlockResourceMem* pRes)
{
    if (!m_pSource && Create_Source(&m_pSource, &m_stSourceFormat, pRes) < 0)
        return false;
    if (!m_pTMultiTrack && Create_TMultiTrack(&m_pTMultiTrack, m_ulNbTrack) < 0)
        return false;
    m_pTMultiTrack->m_pResource = pRes;
    m_lSourceChildId = m_pTMultiTrack->AddChild(m_pSource);
    return m_lSourceChildId != -1;
}

// Gives each track a branch from its own format to the common one: its own sample size, the
// output's channel count and the highest track frequency. An existing branch is updated instead of
// created.
bool OneShotMULTITRACKPath::CreateBranchs(_tdstBlockResourceMem* pRes)
{
    const _tdstMultiTrackResMem& M = pRes->uRes.stMultiTrack;
    for (DWORD i = 0; i < m_ulNbTrack; i++)
    {
        const _tdstMTTrackInfo& T = M.pTracks[i];
        _SND_tdstToolFormat In = {}, Out = {};
        In.eFormatType = SND_E_FORMAT_PCM;
        In.uFormat.stPCM = {T.uwNbBitsPerSample, T.uwNbChannels, T.ulFrequency};
        Out.eFormatType = SND_E_FORMAT_PCM;
        Out.uFormat.stPCM = {T.uwNbBitsPerSample, m_stOutputFormat.uFormat.stPCM.uwNbChannels, m_ulMaxFrequency};
        const bool Built = m_ppBranchPath[i] ? m_ppBranchPath[i]->UpdateBranchPath(&In, &Out, T.eZip, pRes)
                                             : Create_BranchPath(&m_ppBranchPath[i], &In, &Out, T.eZip, pRes) == 0;
        if (!Built || !m_ppBranchPath[i])
            return false;
        // All branches have the same TMultiTrack tool as child; AssociateTracks later tells it
        // which branch wants which track.
        m_plBranchChildId[i] = m_ppBranchPath[i]->AddChild(m_pTMultiTrack);
        // A branch has a single input, so its first child must get id 0; any other value, -1
        // included, is a failure.
        if (m_plBranchChildId[i] != 0)
            return false;
    }
    return true;
}

// Puts a second fader behind each branch. It works in the format the branch really delivers, so
// the branches must be complete first.
bool OneShotMULTITRACKPath::AddFader()
{
    for (DWORD i = 0; i < m_ulNbTrack; i++)
    {
        CTool* Last = m_ppBranchPath[i]->GetLastTool();
        _SND_tdstToolFormat Format;
        Last->GetOutputFormat(&Format);
        Format.eFormatType = SND_E_FORMAT_PCM;
        if (m_ppTTrackFader[i] ? !m_ppTTrackFader[i]->SetOutputFormat(&Format)
                               : Create_TFader(&m_ppTTrackFader[i], &Format) < 0)
            return false;
        m_ppTTrackFader[i]->m_pResource = m_pResource;
        m_plTrackFaderChildId[i] = m_ppTTrackFader[i]->AddChild(Last);
        if (m_plTrackFaderChildId[i] != 0)
            return false;
    }
    return true;
}

void OneShotMULTITRACKPath::SetMaxRequestedDataSize()
{
    DWORD Most = 0;
    for (DWORD i = 0; i < m_ulNbTrack; i++)
    {
        // The shared tool is set for its most demanding branch plus 8 bytes: needs of 1000 and
        // 1500 bytes give 1508.
        const DWORD Bytes = (DWORD)m_ppBranchPath[i]->GetMaxRequestedDataSize() + 8;
        Most = Bytes > Most ? Bytes : Most;
    }
    m_pTMultiTrack->SetMaxRequestedDataSize(Most);
}

bool OneShotMULTITRACKPath::ConnectAdder()
{
    _SND_tdstToolFormat Format = m_stOutputFormat;
    // The adder keeps the output's format except for the frequency. The mix therefore runs at the
    // highest track rate, and the change to the output rate is left to the pitch shifter behind
    // it.
    Format.uFormat.stPCM.ulFrequency = m_ulMaxFrequency;
    if (m_pTAdder ? !m_pTAdder->SetOutputFormat(&Format) : Create_TAdder(&m_pTAdder, &Format) < 0)
        return false;
    for (DWORD i = 0; i < m_ulNbTrack; i++)
    {
        // The per-track ids are named after the parent that issued them: m_plAdderChildId[i] is
        // the id of track fader i in the adder. RemoveChild must be called on that same parent.
        m_plAdderChildId[i] = m_pTAdder->AddChild(m_ppTTrackFader[i]);
        if (m_plAdderChildId[i] == -1)
            return false;
    }
    return true;
}

bool OneShotMULTITRACKPath::AddFinalPitch()
{
    if (!m_pTFinalPitch && Create_TPitchShifter(&m_pTFinalPitch, &m_stOutputFormat) < 0)
        return false;
    // From here to the final fader the ids are named after the child instead: m_lAdderChildId is
    // the adder's id within the pitch shifter, and so must be removed there.
    m_lAdderChildId = m_pTFinalPitch->AddChild(m_pTAdder);
    return m_lAdderChildId != -1;
}

bool OneShotMULTITRACKPath::AddFinalVolume()
{
    if (!m_pTFinalVolume && Create_TVolPan(&m_pTFinalVolume, &m_stOutputFormat) < 0)
        return false;
    m_lFinalPitchChildId = m_pTFinalVolume->AddChild(m_pTFinalPitch);
    return m_lFinalPitchChildId != -1;
}

bool OneShotMULTITRACKPath::AddFinalFader()
{
    if (!m_pTFinalFader && Create_TFader(&m_pTFinalFader, &m_stOutputFormat) < 0)
        return false;
    m_lFinalVolumeChildId = m_pTFinalFader->AddChild(m_pTFinalVolume);
    return m_lFinalVolumeChildId != -1;
}

// The shared tool tells its callers apart by caller id, so the first tool of each branch, the one
// that pulls from it, is bound to its track number.
bool OneShotMULTITRACKPath::AssociateTracks()
{
    for (DWORD i = 0; i < m_ulNbTrack; i++)
        if (!m_pTMultiTrack->Associate(m_ppBranchPath[i]->GetFirstTool()->CallerId(), i))
            return false;
    return true;
}

void OneShotMULTITRACKPath::DesAssociateTracks()
{
    // Skips branches that are missing or have no first tool, so it can also run over an incomplete
    // path.
    for (DWORD i = 0; i < m_ulNbTrack; i++)
        if (m_ppBranchPath[i] && m_ppBranchPath[i]->GetFirstTool())
            m_pTMultiTrack->DesAssociate(m_ppBranchPath[i]->GetFirstTool()->CallerId());
}

// Looks up the fade volume stored for this path's channel. A track without a record, or beyond the
// record's count, starts at 0.
SndReal OneShotMULTITRACKPath::GetFadeVolumeTrack(unsigned int ulTrack) const
{
    const _tdstMTTrackVolume* Record = SND_fn_pstGetMTTrackVolume(m_lMTTChannel);
    if (!Record || !Record->prVolumes || (INT)ulTrack >= Record->lCount)
        return 0;
    return Record->prVolumes[ulTrack];
}

// Gives each branch the volume its track has in the resource, with neutral pitch. Unlike the fade
// volumes this is done for kept branches too, as the new resource may have other volumes.
void OneShotMULTITRACKPath::SetTrackStaticVolumes()
{
    const _tdstMultiTrackResMem& M = m_pResource->uRes.stMultiTrack;
    for (DWORD i = 0; i < m_ulNbTrack; i++)
    {
        SND_ASSERT_MSG(m_ppBranchPath[i], "m_ppBranchPath[i]");
        if (!m_ppBranchPath[i])
            continue;
        _PrivateSoundParam P = {};
        P.rPitch = C_SNDREAL_1;
        P.rVolume = M.pTracks[i].rVolume;
        P.ucPan = 64;
        m_ppBranchPath[i]->SetPrivateSndParam(&P);
    }
}

void OneShotMULTITRACKPath::InitMultiTrackParameters()
{
    SetVolPan();
    // Only new branches get a starting fade volume, so a track carried over from the previous
    // resource is not set back to the stored value. The branch holds the level changed by
    // SetTrackVolume, the track fader the one changed by IndexedFadeTrack.
    for (DWORD i = 0; i < m_ulNbTrack; i++)
        if (m_pbIsNewBranch[i])
        {
            m_ppBranchPath[i]->InitFadeVolume(GetFadeVolumeTrack(i));
            m_ppTTrackFader[i]->InitFadeVolume(0);
        }
    SetTrackStaticVolumes();
    // Cleared last, since the loop above depends on the flags.
    for (DWORD i = 0; i < m_ulNbTrack; i++)
        m_pbIsNewBranch[i] = 0;
}

// Builds from the source towards the output, as each step links to the tools of the one before.
// Needs m_ulMaxFrequency, m_pResource and the formats set. On false the tools made so far remain,
// and the caller must call RemovePath.
bool OneShotMULTITRACKPath::CreateMultiTrackPath(_tdstBlockResourceMem* pRes)
{
    if (!AllocateBuffers(pRes) || !CreateSubPath(pRes) || !CreateBranchs(pRes) || !AddFader())
        return false;
    // Needs the finished branches, and comes before anything can pull data through them.
    SetMaxRequestedDataSize();
    if (!ConnectAdder() || !AddFinalPitch() || !AddFinalVolume() || !AddFinalFader() || !AssociateTracks())
        return false;
    InitMultiTrackParameters();
    return true;
}

void OneShotMULTITRACKPath::SetVolPan()
{
    if (!m_pTFinalVolume)
    {
        _snd_assert("FALSE", __FILE__, __LINE__);
        return;
    }
    // Volumes are in decibels here, so the resource's volume is added to the voice's, and the sum
    // is held at the lower limit before the conversion to linear gains.
    SndReal Volume = m_stPrivateSoundParam.rVolume;
    if (m_pResource && m_pResource->rVolume != 0)
        Volume += m_pResource->rVolume;
    if (Volume < C_SOUNDVOL_MINI_DB)
        Volume = C_SOUNDVOL_MINI_DB;
    const bool Mono = m_stOutputFormat.uFormat.stPCM.uwNbChannels == 1;
    SndReal Left = 0, Right = 0;
    switch (m_stPrivateSoundParam.eMode)
    {
    case SND_E_CONV_ANGLE:
    {
        SND_ASSERT_MSG(Mono, "POS_WITH_ANGLE could not be apply with mono resource; MAnager should be fixed.");
        // The previous Dolby angle goes into the conversion along with the new one, so
        // m_lDolbyPL2Angle must be kept between calls.
        m_lDolbyPL2Angle = SND_fn_lSoundAngleToDolbyAngle(m_lDolbyPL2Angle, m_stPrivateSoundParam.lAngle);
        const SndReal Gain = SND_fn_rConvertdB2LinearFractionnal(Volume);
        // The factor 65536 turns the coefficient into a SndReal: 0.5 becomes 32768, which then
        // scales the linear gain.
        Left = SND_fn_rMulRealRealSnd(SndFloatToInt(SND_fn_fGetDolbyLtCoef(m_lDolbyPL2Angle) * 65536.0f), Gain);
        Right = SND_fn_rMulRealRealSnd(SndFloatToInt(SND_fn_fGetDolbyRtCoef(m_lDolbyPL2Angle) * 65536.0f), Gain);
        break;
    }
    case SND_E_CONV_PAN:
    {
        // The pan of the voice applies only to resources with fewer than two channels; others take
        // the fixed value 64.
        const BYTE Pan =
            SndManager::GetResourceNbChannelMultiTrack(m_pResource) < 2 ? m_stPrivateSoundParam.ucPan : (BYTE)64;
        SndReal LeftdB, RightdB;
        SND_fn_vVolPanToVolLR(Volume, Pan, Mono, &LeftdB, &RightdB);
        Left = SND_fn_rConvertdB2LinearFractionnal(LeftdB);
        Right = SND_fn_rConvertdB2LinearFractionnal(RightdB);
        break;
    }
    default:
        // An unknown mode leaves both gains at 0, so the path falls silent after the assertion.
        _snd_assert_message("FALSE", __FILE__, __LINE__,
                            "OneShotMULTITRACKPath::SetVolPan : Space effect type is not supported !");
        break;
    }
    m_pTFinalVolume->SetVolPan(Left, Right);
}

void OneShotMULTITRACKPath::ConvertParam(_SoundParam* pParam)
{
    SND_fn_vBestConvertionForSndParToPrivSndPar(pParam, &m_stPrivateSoundParam, SndManager::GetPositionFormatForTool(),
                                                m_pResource);
    // Checked after the conversion, so the limit applies to the value the tools will get, and the
    // caller's parameters are not changed.
    if (m_stPrivateSoundParam.rPitch > C_SNDREAL_1)
    {
        SND_fn_vDisplayErrorEx(SND_ERR_PITCH,
                               "Pitch factor cannot be greater than 1.0 for MultiTrack resources.\n"
                               "Pitch ratio will be clamp to 1.0)",
                               3);
        m_stPrivateSoundParam.rPitch = C_SNDREAL_1;
    }
}

void OneShotMULTITRACKPath::InitPublicSndParam(_SoundParam* pParam)
{
    if (!pParam)
    {
        _snd_assert_message("pstPublicSoundParam", __FILE__, __LINE__,
                            "OneShotMULTITRACKPath::InitPrivateSndParam() pstPublicSoundParam == NULL");
        return;
    }
    ConvertParam(pParam);
    InitFadeVolume(0);
}

void OneShotMULTITRACKPath::SetPublicSndParam(_SoundParam* pParam)
{
    if (!pParam)
    {
        _snd_assert_message("pstPublicSoundParam", __FILE__, __LINE__,
                            "OneShotMULTITRACKPath::SetPublicSndParam() pstPublicSoundParam == NULL");
        return;
    }
    ConvertParam(pParam);
    if (m_pTFinalPitch)
        m_pTFinalPitch->SetPitch(m_stPrivateSoundParam.rPitch);
    SetVolPan();
}

int OneShotMULTITRACKPath::GetPos()
{
    // The tracks run together from one source, so the first branch speaks for the whole path.
    return m_ppBranchPath[0] ? m_ppBranchPath[0]->GetPos() : SND_TOOL_POS_NONE;
}

void OneShotMULTITRACKPath::SetPos(int)
{
    _snd_assert("FALSE", __FILE__, __LINE__);
}

// Averages the branches' volumes and scales them by the final volume. Two tracks with left volumes
// of 65536 and 32768 give 49152, which is then multiplied by the final left gain. The levels of
// the track faders and of the final fader are not included.
void OneShotMULTITRACKPath::GetFinalVolume(int& rLeft, int& rRight) const
{
    rLeft = rRight = 0;
    if (m_ulNbTrack == 0)
        return;
    // Wide sums keep the total of many tracks from overflowing an int before the division.
    long long SumL = 0, SumR = 0;
    for (DWORD i = 0; i < m_ulNbTrack; i++)
    {
        if (!m_ppBranchPath[i])
        {
            _snd_assert("FALSE", __FILE__, __LINE__);
            // Both results are still 0 here, so a missing branch gives silence and not a partial
            // sum.
            return;
        }
        int l = 0, r = 0;
        m_ppBranchPath[i]->GetFinalVolume(l, r);
        SumL += l;
        SumR += r;
    }
    int FinalL = C_SNDREAL_1, FinalR = C_SNDREAL_1;
    if (m_pTFinalVolume)
        m_pTFinalVolume->GetEffectiveVolPan(FinalL, FinalR);
    rLeft = SND_fn_rMulRealRealSnd((SndReal)(SumL / m_ulNbTrack), FinalL);
    rRight = SND_fn_rMulRealRealSnd((SndReal)(SumR / m_ulNbTrack), FinalR);
}

// Fades the whole mix. The end-of-fade function and its parameter are not used, so the caller gets
// no notice.
void OneShotMULTITRACKPath::StartFade(int rDuration, INT eType, int rVolume, SND_td_pfn_vEndOfFade, int)
{
    if (m_pTFinalFader)
        m_pTFinalFader->StartFade(rDuration, eType, rVolume);
}

void OneShotMULTITRACKPath::InitFadeVolume(int rVolume)
{
    if (m_pTFinalFader)
        m_pTFinalFader->InitFadeVolume(rVolume);
}

void OneShotMULTITRACKPath::GetFadeInfos(SND_tdstFadeInfo_* pInfo)
{
    if (m_pTFinalFader)
        m_pTFinalFader->GetFadeInfos(pInfo);
}

void OneShotMULTITRACKPath::SetFadeInfos(SND_tdstFadeInfo_* pInfo)
{
    if (m_pTFinalFader)
        m_pTFinalFader->SetFadeInfos(pInfo);
}

bool OneShotMULTITRACKPath::ValidTrack(int lTrack, int lChannel) const
{
    // The negative test comes before the cast, which would turn -1 into a huge index. A request
    // for another channel than this path's is ignored without an error.
    return lTrack >= 0 && (DWORD)lTrack < m_ulNbTrack && m_ppBranchPath[lTrack] && lChannel == m_lMTTChannel;
}

void OneShotMULTITRACKPath::SetTrackVolume(int rVolume, int rDuration, INT eType, int lTrack, int lChannel)
{
    // Acts on the fade inside the branch, while IndexedFadeTrack uses the separate track fader, so
    // the two can run at once without replacing each other.
    if (ValidTrack(lTrack, lChannel))
        m_ppBranchPath[lTrack]->StartFade(rDuration, eType, rVolume);
}

void OneShotMULTITRACKPath::IndexedFadeTrack(int rVolume, int rDuration, INT eType, int lTrack, int lChannel)
{
    if (ValidTrack(lTrack, lChannel) && m_ppTTrackFader[lTrack])
        m_ppTTrackFader[lTrack]->StartFade(rDuration, eType, rVolume);
}

// Goes from the output end to the source, so that nothing still pulls from a tool that has already
// stopped. Resume repeats the list in exactly the reverse order; a tool added to one must be added
// to the other.
void OneShotMULTITRACKPath::Pause() const
{
    CTool* const Finals[] = {m_pTFinalVolume, m_pTFinalFader, m_pTFinalPitch, m_pTAdder};
    for (CTool* Tool : Finals)
        if (Tool)
            Tool->Pause();
    for (DWORD i = 0; i < m_ulNbTrack; i++)
    {
        if (m_ppBranchPath[i])
            m_ppBranchPath[i]->Pause();
        if (m_ppTTrackFader[i])
            m_ppTTrackFader[i]->Pause();
    }
    if (m_pTMultiTrack)
        m_pTMultiTrack->Pause();
    if (m_pSource)
        m_pSource->Pause();
}

void OneShotMULTITRACKPath::Resume() const
{
    if (m_pSource)
        m_pSource->Resume();
    if (m_pTMultiTrack)
        m_pTMultiTrack->Resume();
    for (DWORD i = m_ulNbTrack; i-- > 0;)
    {
        if (m_ppTTrackFader[i])
            m_ppTTrackFader[i]->Resume();
        if (m_ppBranchPath[i])
            m_ppBranchPath[i]->Resume();
    }
    CTool* const Finals[] = {m_pTAdder, m_pTFinalPitch, m_pTFinalFader, m_pTFinalVolume};
    for (CTool* Tool : Finals)
        if (Tool)
            Tool->Resume();
}

// The final fader is kept across a successful SetResource, but is gone after RemovePath, so
// callers must not ask for it once SetResource has failed.
CTool* OneShotMULTITRACKPath::GetLastTool() const
{
    SND_ASSERT_MSG(m_pTFinalFader != nullptr, "m_pTFinalFader != NULL");
    return m_pTFinalFader;
}

// Moves the path to another MultiTrack resource in three stages: unlink all tools, switch each to
// the new data, then let CreateMultiTrackPath link them again. It is all or nothing, as even a
// wrong argument takes the whole path apart.
bool OneShotMULTITRACKPath::SetResource(const _SND_tdstToolSourceFormat* pSrc, _tdstBlockResourceMem* pRes)
{
    const auto Fail = [this]
    {
        _snd_assert("FALSE", __FILE__, __LINE__);
        RemovePath();
        return false;
    };
    if (!pSrc || !pRes || pRes->eType != TYPE_MULTITRACK || !m_pTMultiTrack || !m_pSource)
        return Fail();
    // Unlink everything, keeping the tools.
    if (!m_pTMultiTrack->RemoveChild(m_lSourceChildId))
        return Fail();
    // Still counts the tracks of the old resource, because m_ulNbTrack changes only in
    // AllocateBuffers during the rebuild.
    for (DWORD i = 0; i < m_ulNbTrack; i++)
        if (!m_ppBranchPath[i] || !m_ppBranchPath[i]->RemoveChild(m_plBranchChildId[i]) || !m_ppTTrackFader[i] ||
            !m_ppTTrackFader[i]->RemoveChild(m_plTrackFaderChildId[i]) || !m_pTAdder ||
            !m_pTAdder->RemoveChild(m_plAdderChildId[i]))
            return Fail();
    if (!m_pTFinalPitch || !m_pTFinalPitch->RemoveChild(m_lAdderChildId) || !m_pTFinalVolume ||
        !m_pTFinalVolume->RemoveChild(m_lFinalPitchChildId) || !m_pTFinalFader ||
        !m_pTFinalFader->RemoveChild(m_lFinalVolumeChildId))
        return Fail();
    m_lSourceChildId = m_lAdderChildId = m_lFinalPitchChildId = m_lFinalVolumeChildId = -1;
    for (INT i = 0; i < MAX_NB_TRACK; i++)
        m_plAdderChildId[i] = m_plTrackFaderChildId[i] = m_plBranchChildId[i] = -1;
    CTool* const Shared[] = {m_pTMultiTrack, m_pTAdder, m_pTFinalPitch, m_pTFinalVolume, m_pTFinalFader};
    for (CTool* Tool : Shared)
    {
        // The shared tools are reset and given the new resource here because the later rebuild
        // does not do so for the adder or the final tools.
        Tool->Reset();
        Tool->m_pResource = pRes;
    }
    // Must come while m_ulNbTrack and the branches are still those of the old resource, since the
    // bindings are found through the caller ids they were made with.
    DesAssociateTracks();
    TakeNextSource();
    if (!m_pSource->SetResource(pSrc, pRes))
        return Fail();
    const _tdstMultiTrackResMem& M = pRes->uRes.stMultiTrack;
    if (M.ulNbTracks != M.ulNbTrackEntries || !m_pTMultiTrack->UpdateParams(M.ulNbTracks))
        return Fail();
    // Comes before the loop, as each branch's output format uses the new highest frequency.
    SetMaximumFrequency(pRes);
    for (DWORD i = 0; i < M.ulNbTrackEntries; i++)
    {
        const _tdstMTTrackInfo& T = M.pTracks[i];
        // Only existing branches are switched; if the new resource has more tracks, CreateBranchs
        // makes the missing ones.
        if (m_ppBranchPath[i])
        {
            _SND_tdstToolFormat In = {}, Out = {};
            In.eFormatType = SND_E_FORMAT_PCM;
            In.uFormat.stPCM = {T.uwNbBitsPerSample, T.uwNbChannels, T.ulFrequency};
            Out.eFormatType = SND_E_FORMAT_PCM;
            Out.uFormat.stPCM = {T.uwNbBitsPerSample, m_stOutputFormat.uFormat.stPCM.uwNbChannels, m_ulMaxFrequency};
            if (!m_ppBranchPath[i]->SetBranch(&In, &Out, T.eZip, pRes))
                return Fail();
        }
        if (m_ppTTrackFader[i])
            m_ppTTrackFader[i]->Reset();
    }
    // Set before the rebuild, which reads m_pResource for the faders, the track volumes and the
    // final volume.
    m_pResource = pRes;
    m_stSourceFormat = *pSrc;
    if (!CreateMultiTrackPath(pRes))
        return Fail();
    return true;
}

int Create_OneShotMULTITRACKPath(OneShotPath** ppPath, _SND_tdstToolSourceFormat* pSrc,
                                 const _SND_tdstToolFormat* pOut, _tdstBlockResourceMem* pRes, _SoundParam* pPar)
{
    // On this and every later failure *ppPath is left as it was, so the caller must go by the
    // return value.
    if (!pRes || !pSrc || pRes->eType != TYPE_MULTITRACK || pRes->uRes.stMultiTrack.ulNbTracks < 2 ||
        pRes->uRes.stMultiTrack.ulNbTracks > MAX_NB_TRACK)
        return -1;
    OneShotMULTITRACKPath* Path = new OneShotMULTITRACKPath;
    if (!Path)
        return -1;
    Path->m_stSourceFormat = *pSrc;
    Path->m_pResource = pRes;
    // The channel selects the stored fade volumes and is compared in ValidTrack, so it has to be
    // known before the path is built.
    Path->m_lMTTChannel = pRes->uRes.stMultiTrack.lChannel;
    Path->SetMaximumFrequency(pRes);
    if (!Path->SetOutputFormat(pOut) || !Path->CreateMultiTrackPath(pRes))
    {
        // The delete alone would leak the tools already made, as the destructor only checks for
        // them.
        Path->RemovePath();
        delete Path;
        return -1;
    }
    // Follows the build because it sets the start volume of the final fader, which has to exist by
    // then.
    Path->InitPublicSndParam(pPar);
    *ppPath = Path;
    return 0;
}

// The pointer must lead to a path made by Create_OneShotMULTITRACKPath, as the cast is not
// checked. *ppPath may be null, ppPath itself may not.
void Destroy_OneShotMULTITRACKPath(OneShotPath** ppPath)
{
    OneShotMULTITRACKPath* Path = static_cast<OneShotMULTITRACKPath*>(*ppPath);
    if (!Path)
        return;
    Path->RemovePath();
    delete Path;
    *ppPath = nullptr;
}
