#include "sound/render/CVirtualPlayer.h"

#include "core/XnStandIns.h"
#include "sound/core/SndError.h"

CVirtualPlayer::CVirtualPlayer()
    : m_bInitialized(0), m_ulPlayStamp(0), m_ulMaxAudibleVoices(0), m_pstVirtFunc(nullptr), m_ulNumberOfHwModule(0)
{
}

CVirtualPlayer::~CVirtualPlayer() = default;

bool CVirtualPlayer::Init(_SND_tdstVirtFunc& stVirtFunc, unsigned int ulMaxAudibleVoices)
{
    SND_ASSERT_MSG(!m_bInitialized, "CVirtualPlayer::Init> Already initialized");
    m_pstVirtFunc = &stVirtFunc;
    m_ulMaxAudibleVoices = ulMaxAudibleVoices;
    m_ulNumberOfHwModule = 1;
    m_bInitialized = 1;
    return true;
}

bool CVirtualPlayer::SetHwModuleInfo(unsigned int ulMaxAudibleVoices, _tdstHwModuleInfo*,
                                     unsigned int ulNumberOfHwModuleInfo)
{
    RecordStandInCall("CVirtualPlayer::SetHwModuleInfo", nullptr);
    if (!m_bInitialized)
    {
        SND_ASSERT_MSG(false, "CVirtualPlayer::SetHwModuleInfo>Invalid virtual player module.");
        return false;
    }
    m_ulMaxAudibleVoices = ulMaxAudibleVoices;
    m_ulNumberOfHwModule = ulNumberOfHwModuleInfo ? ulNumberOfHwModuleInfo : 1;
    return true;
}

INT CVirtualPlayer::Play(_tdstBlockResourceMem*, _SoundParam*, INT)
{
    RecordStandInCall("CVirtualPlayer::Play", nullptr);
    return -1;
}

bool CVirtualPlayer::SetParam(INT, _SoundParam*)
{
    return false;
}

bool CVirtualPlayer::TestIsPlaying(INT)
{
    return false;
}

void CVirtualPlayer::Stop(INT) {}
void CVirtualPlayer::Pause(INT) {}
void CVirtualPlayer::Resume(INT) {}

SndReal CVirtualPlayer::GetPos(INT)
{
    return -C_SNDREAL_1;
}

void CVirtualPlayer::Synchro() {}
