/*
 * Builds, relinks and drives one voice's chain of four tools, and passes position, fade, volume
 * and pitch requests to the tool concerned. Create_BranchPath makes the chain or rebuilds an
 * existing one through UpdateBranchPath, which creates the tools that are absent, gives the others
 * their new format and links them. To reuse a chain, SetBranch must come first, as it undoes the
 * old links that CreateBranch makes again. The branch owns its tools, and DestroyPath has to free
 * them before the object is deleted.
 */
#include "sound/render/BranchPath.h"

#include "sound/core/Snd3D.h"
#include "sound/core/SndError.h"
#include "sound/core/SndMalloc.h"
#include "sound/core/SndReal.h"
#include "sound/render/SndManager.h"
#include "sound/core/SndVolume.h"
#include "sound/render/TDecoder.h"
#include "sound/render/TFader.h"
#include "sound/render/TPitchShifter.h"
#include "sound/render/TVolPan.h"

#include <cstring>

// Being noexcept, a null result makes the new expression yield null without running the
// constructor; Create_BranchPath relies on that for its test.
void* BranchPath::operator new(size_t Size) noexcept
{
    return SND_fn_pvMallocSnd((unsigned int)Size);
}

void BranchPath::operator delete(void* Block)
{
    SND_fn_vFreeSnd(Block);
}

// A child id of -1 means not linked. The renderer's latency is read once here, and GetPos
// subtracts that value from then on.
BranchPath::BranchPath()
    : m_eZip(0), m_pTDecoder(nullptr), m_pTPitch(nullptr), m_pTVolPan(nullptr), m_pTFader(nullptr),
      m_lFaderChildId(-1), m_lPitchChildId(-1), m_lVolPanChildId(-1), m_lDolbyAngle(0),
      m_lRendererLatency(SndManager::GetRendererLatency())
{
    std::memset(&m_stInputFormat, 0, sizeof(m_stInputFormat));
    std::memset(&m_stOutputFormat, 0, sizeof(m_stOutputFormat));
}

// Frees nothing: the tools must already be gone through DestroyPath.
BranchPath::~BranchPath()
{
    SND_ASSERT_MSG(m_pTFader == nullptr, "m_pTFader == NULL");
    SND_ASSERT_MSG(m_pTVolPan == nullptr, "m_pTVolPan == NULL");
    SND_ASSERT_MSG(m_pTPitch == nullptr, "m_pTPitch == NULL");
    SND_ASSERT_MSG(m_pTDecoder == nullptr, "m_pTDecoder== NULL");
}

namespace
{
bool BranchFormatValid(const _SND_tdstToolFormat* pFormat)
{
    return pFormat && pFormat->eFormatType == SND_E_FORMAT_PCM && pFormat->uFormat.stPCM.uwNbBitsPerSample == 16 &&
           (pFormat->uFormat.stPCM.uwNbChannels == 1 || pFormat->uFormat.stPCM.uwNbChannels == 2);
}
} // namespace

bool BranchPath::SetInputFormat(const _SND_tdstToolFormat* pFormat)
{
    // A refused format leaves the previous one in place.
    if (!BranchFormatValid(pFormat))
        return false;
    m_stInputFormat = *pFormat;
    return true;
}

bool BranchPath::SetOutputFormat(const _SND_tdstToolFormat* pFormat)
{
    if (!BranchFormatValid(pFormat))
        return false;
    m_stOutputFormat = *pFormat;
    return true;
}

bool BranchPath::UpdateBranchPath(const _SND_tdstToolFormat* pIn, const _SND_tdstToolFormat* pOut, INT eZip,
                                  _tdstBlockResourceMem* pRes)
{
    if (!SetInputFormat(pIn))
        return false;
    // The output has to be stereo, since the volume/pan step always delivers two channels, even
    // from a mono source.
    SND_ASSERT_MSG(pOut && pOut->uFormat.stPCM.uwNbChannels != 1, "pOutFormat->uFormat.stPCM.uwNbChannels != 1");
    if (!SetOutputFormat(pOut))
        return false;
    // Stored before the build, because CreateBranch hands it to a new decoder.
    m_eZip = eZip;
    return CreateBranch(pRes);
}

bool BranchPath::CreateBranch(_tdstBlockResourceMem* pRes)
{
    // The branch's input format is what the decoder puts out, not the encoded data; the
    // compression is told by m_eZip alone. As with the tools below, an existing one only takes the
    // new format.
    if (m_pTDecoder ? !m_pTDecoder->SetOutputFormat(&m_stInputFormat)
                    : Create_TDecoder(&m_pTDecoder, &m_stInputFormat, m_eZip, pRes) < 0)
        return CreateBranch_Failure();
    // The pitch shifter works before the mono-to-stereo step.
    _SND_tdstToolFormat PitchFormat = m_stOutputFormat;
    // With a mono source and stereo output, the shifter gets the output format with one channel.
    PitchFormat.uFormat.stPCM.uwNbChannels = m_stInputFormat.uFormat.stPCM.uwNbChannels;
    if (m_pTPitch ? !m_pTPitch->SetOutputFormat(&PitchFormat) : Create_TPitchShifter(&m_pTPitch, &PitchFormat) < 0)
        return CreateBranch_Failure();
    if (m_pTVolPan ? !m_pTVolPan->SetOutputFormat(&m_stOutputFormat)
                   : Create_TVolPan(&m_pTVolPan, &m_stOutputFormat) < 0)
        return CreateBranch_Failure();
    SND_ASSERT_MSG(m_pTVolPan, "m_pTVolPan");
    if (m_pTFader ? !m_pTFader->SetOutputFormat(&m_stOutputFormat) : Create_TFader(&m_pTFader, &m_stOutputFormat) < 0)
        return CreateBranch_Failure();
    // Each tool takes the one before it in the signal path as its child, so the fader ends up at
    // the head. The ids are kept because SetBranch needs them to unlink.
    m_lFaderChildId = m_pTFader->AddChild(m_pTVolPan);
    m_lVolPanChildId = m_pTVolPan->AddChild(m_pTPitch);
    m_lPitchChildId = m_pTPitch->AddChild(m_pTDecoder);
    // The fader and the volume/pan tool must each have their source at index 0; another index
    // fails the build.
    if (m_lFaderChildId != 0 || m_lVolPanChildId != 0)
        return CreateBranch_Failure();
    return true;
}

// Returns false in each case, so that CreateBranch can return its result directly.
bool BranchPath::CreateBranch_Failure()
{
    _snd_assert("FALSE", __FILE__, __LINE__);
    DestroyPath();
    return false;
}

// Goes from the fader back to the decoder, so a tool is destroyed before the child it draws from.
// After a failed build it runs twice, here and again from Create_BranchPath, so it must also work
// on an emptied chain.
void BranchPath::DestroyPath()
{
    Destroy_TFader(&m_pTFader);
    Destroy_TVolPan(&m_pTVolPan);
    Destroy_TPitchShifter(&m_pTPitch);
    if (m_pTDecoder)
        Destroy_TDecoder(&m_pTDecoder);
    m_lFaderChildId = m_lVolPanChildId = m_lPitchChildId = -1;
}

bool BranchPath::SetBranch(const _SND_tdstToolFormat* pIn, const _SND_tdstToolFormat* pOut, INT eZip,
                           _tdstBlockResourceMem* pRes)
{
    // The links go before any tool does; otherwise a parent would keep a destroyed child. If one
    // cannot be removed, the whole chain is dropped.
    if ((m_pTPitch && !m_pTPitch->RemoveChild(m_lPitchChildId)) ||
        (m_pTVolPan && !m_pTVolPan->RemoveChild(m_lVolPanChildId)) ||
        (m_pTFader && !m_pTFader->RemoveChild(m_lFaderChildId)))
    {
        _snd_assert("FALSE", __FILE__, __LINE__);
        DestroyPath();
        return false;
    }
    m_lPitchChildId = m_lVolPanChildId = m_lFaderChildId = -1;
    CTool* const Tools[] = {m_pTDecoder, m_pTPitch, m_pTVolPan, m_pTFader};
    for (CTool* Tool : Tools)
        if (Tool)
        {
            Tool->Reset();
            Tool->m_pResource = pRes;
        }
    // m_eZip still holds the old compression here; UpdateBranchPath stores the new one.
    if (eZip != m_eZip && m_pTDecoder)
        Destroy_TDecoder(&m_pTDecoder);
    // Has to precede SetInputFormat, which overwrites the old channel count compared here.
    if (pIn && pIn->uFormat.stPCM.uwNbChannels != m_stInputFormat.uFormat.stPCM.uwNbChannels)
        Destroy_TPitchShifter(&m_pTPitch);
    SetOutputFormat(pOut);
    SetInputFormat(pIn);
    return true;
}

int BranchPath::AddChild(CTool* pChild)
{
    // The source hangs below the decoder, the far end of the chain. The index returned is the one
    // RemoveChild expects; -1 means there is no decoder.
    return m_pTDecoder ? m_pTDecoder->AddChild(pChild) : -1;
}

bool BranchPath::RemoveChild(int lIndex)
{
    return m_pTDecoder ? m_pTDecoder->RemoveChild(lIndex) : false;
}

CTool* BranchPath::GetFirstTool() const
{
    return m_pTDecoder;
}

CTool* BranchPath::GetLastTool() const
{
    if (m_pTFader)
        return m_pTFader;
    // Without a fader the chain is incomplete: this is reported, and the nearest tool to the end
    // is returned.
    _snd_assert_message("FALSE", __FILE__, __LINE__, "Problem in BranchPath management.");
    if (m_pTVolPan)
        return m_pTVolPan;
    return m_pTDecoder;
}

int BranchPath::GetMaxRequestedDataSize() const
{
    return m_pTDecoder ? m_pTDecoder->lGetMaxRequestedDataSize() : 0;
}

int BranchPath::GetPos() const
{
    if (!m_pTDecoder)
        return SND_TOOL_POS_NONE;
    const int Pos = m_pTDecoder->GetPos();
    // These two marks are negative, so the latency test below would turn them into 0.
    if (Pos == SND_TOOL_POS_NONE || Pos == SND_TOOL_POS_FINISHED)
        return Pos;
    // With a latency of 3277 (0.05 s), a decoder position of 65536 gives 62259, and one of 2000
    // gives 0.
    return Pos < m_lRendererLatency ? 0 : Pos - m_lRendererLatency;
}

void BranchPath::SetPos(int rPos)
{
    if (m_pTDecoder)
        m_pTDecoder->SetPos(rPos);
}

void BranchPath::GetFinalVolume(int& rLeft, int& rRight) const
{
    // Without a volume/pan tool both sides report full gain.
    if (m_pTVolPan)
        m_pTVolPan->GetEffectiveVolPan(rLeft, rRight);
    else
        rLeft = rRight = C_SNDREAL_1;
}

void BranchPath::StartFade(int rDuration, INT eType, int rVolume)
{
    if (m_pTFader)
        m_pTFader->StartFade(rDuration, eType, rVolume);
}

void BranchPath::InitFadeVolume(int rVolume)
{
    if (m_pTFader)
        m_pTFader->InitFadeVolume(rVolume);
}

void BranchPath::Pause()
{
    CTool* const Tools[] = {m_pTDecoder, m_pTPitch, m_pTVolPan, m_pTFader};
    for (CTool* Tool : Tools)
        if (Tool)
            Tool->Pause();
}

void BranchPath::Resume()
{
    CTool* const Tools[] = {m_pTDecoder, m_pTPitch, m_pTVolPan, m_pTFader};
    for (CTool* Tool : Tools)
        if (Tool)
            Tool->Resume();
}

void BranchPath::GetFadeInfos(SND_tdstFadeInfo_* pInfo) const
{
    if (m_pTFader)
        m_pTFader->GetFadeInfos(pInfo);
    else
    {
        _snd_assert("m_pTFader", __FILE__, __LINE__);
        // Zeroed so that the caller does not read an unset structure.
        std::memset(pInfo, 0, sizeof(*pInfo));
    }
}

void BranchPath::SetFadeInfos(SND_tdstFadeInfo_* pInfo)
{
    if (m_pTFader)
        m_pTFader->SetFadeInfos(pInfo);
    else
        _snd_assert("m_pTFader", __FILE__, __LINE__);
}

void BranchPath::SetPrivateSndParam(const _PrivateSoundParam* pParam)
{
    if (!pParam)
    {
        _snd_assert_message("pstPrivateSoundParam", __FILE__, __LINE__, "Invalid sound parameter.");
        return;
    }
    if (m_pTVolPan)
    {
        // Taken from the decoded format, as the output is stereo for mono sources too.
        const bool Mono = m_stInputFormat.uFormat.stPCM.uwNbChannels == 1;
        // Both gains stay 0 in an unsupported mode, so SetVolPan below silences the voice.
        SndReal Left = 0, Right = 0;
        switch (pParam->eMode)
        {
        case SND_E_CONV_PAN:
        {
            SndReal LeftdB, RightdB;
            // Volume and pan are first combined into one dB level per side, then each becomes a
            // linear gain.
            SND_fn_vVolPanToVolLR(pParam->rVolume, pParam->ucPan, Mono, &LeftdB, &RightdB);
            Left = SND_fn_rConvertdB2LinearFractionnal(LeftdB);
            Right = SND_fn_rConvertdB2LinearFractionnal(RightdB);
            break;
        }
        case SND_E_CONV_ANGLE:
        {
            SND_ASSERT_MSG(Mono, "POS_WITH_ANGLE could not be apply with mono resource; MAnager should be fixed.");
            // The new angle is derived from the previous one, so the result depends on earlier
            // calls and the member must persist between them.
            m_lDolbyAngle = SND_fn_lSoundAngleToDolbyAngle(m_lDolbyAngle, pParam->lAngle);
            const SndReal Gain = SND_fn_rConvertdB2LinearFractionnal(pParam->rVolume);
            // The coefficient is scaled to 16.16 before the product: 0.5 with a gain of 0.5 is
            // 32768 by 32768, giving 16384, or 0.25.
            Left = SND_fn_rMulRealRealSnd(SndFloatToInt(SND_fn_fGetDolbyLtCoef(m_lDolbyAngle) * 65536.0f), Gain);
            Right = SND_fn_rMulRealRealSnd(SndFloatToInt(SND_fn_fGetDolbyRtCoef(m_lDolbyAngle) * 65536.0f), Gain);
            break;
        }
        default:
            _snd_assert_message("FALSE", __FILE__, __LINE__,
                                "BranchPath::SetPrivateSndParam : audio mode not supported !");
            break;
        }
        m_pTVolPan->SetVolPan(Left, Right);
    }
    // The pitch is set in either mode, whether or not there is a volume/pan tool.
    if (m_pTPitch)
        m_pTPitch->SetPitch(pParam->rPitch);
}

// Returns 0, or -1 on failure. A non-null *ppBranch is rebuilt in place, a null one is allocated.
int Create_BranchPath(BranchPath** ppBranch, const _SND_tdstToolFormat* pIn, const _SND_tdstToolFormat* pOut, INT eZip,
                      _tdstBlockResourceMem* pRes)
{
    BranchPath* Branch = *ppBranch;
    const bool Made = Branch == nullptr;
    if (Made)
    {
        Branch = new BranchPath;
        if (!Branch)
            return -1;
    }
    if (!Branch->UpdateBranchPath(pIn, pOut, eZip, pRes))
    {
        // A failure also deletes a branch the caller passed in and clears its pointer, so other
        // copies of that pointer become invalid.
        Branch->DestroyPath();
        delete Branch;
        *ppBranch = nullptr;
        return -1;
    }
    *ppBranch = Branch;
    return 0;
}

void Destroy_BranchPath(BranchPath** ppBranch)
{
    if (!*ppBranch)
        return;
    (*ppBranch)->DestroyPath();
    // Comes after DestroyPath, because the destructor expects the four tool pointers to be null.
    delete *ppBranch;
    *ppBranch = nullptr;
}
