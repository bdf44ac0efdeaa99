#include "sound/core/SndStandIns.h"

#include "console/IopProtocol.h"
#include "core/XnStandIns.h"
#include "sound/core/SndInit.h"
#include "sound/core/SndEvent.h"
#include "sound/render/RPS2.h"
#include "sound/render/SndIOPLink.h"

#include <cstring>

namespace
{
void* const* GStandInRes = nullptr;
INT GStandInResCount = 0;
const _SND_tdstBlockEvent* const* GStandInEvents = nullptr;
INT GStandInEventCount = 0;
} // namespace

void SndStandInSetBinRes(void* const* ppRes, INT lCount)
{
    GStandInRes = ppRes;
    GStandInResCount = lCount;
}

void SndStandInSetEvents(const _SND_tdstBlockEvent* const* ppEvents, INT lCount)
{
    GStandInEvents = ppEvents;
    GStandInEventCount = lCount;
}

const _SND_tdstBlockEvent* SND_fn_hGetSoundEventHandleFromEditorId(DWORD ulEditorId)
{
    for (INT i = 0; i < GStandInEventCount; i++)
        if (GStandInEvents[i] && GStandInEvents[i]->ulId == ulEditorId)
            return GStandInEvents[i];
    return nullptr;
}

UBOOL SND_fn_bDesInitDataLoadSnd()
{
    RecordStandInCall("SND_fn_bDesInitDataLoadSnd", nullptr);
    return 0;
}

void SND_fn_vReloadData()
{
    RecordStandInCall("SND_fn_vReloadData", nullptr);
}

void* SND_fn_pGetBinRes_Bank(INT lIndex)
{
    RecordStandInCall("SND_fn_pGetBinRes_Bank", nullptr);
    return lIndex >= 0 && lIndex < GStandInResCount ? GStandInRes[lIndex] : nullptr;
}

void* SND_fn_pGetBinEvent_Bank(INT)
{
    RecordStandInCall("SND_fn_pGetBinEvent_Bank", nullptr);
    return nullptr;
}

void* SND_fn_pGetBinRes_Map(INT)
{
    RecordStandInCall("SND_fn_pGetBinRes_Map", nullptr);
    return nullptr;
}

void* SND_fn_pGetBinEvent_Map(INT)
{
    RecordStandInCall("SND_fn_pGetBinEvent_Map", nullptr);
    return nullptr;
}

INT SND_fn_eInitSxdWave()
{
    RecordStandInCall("SND_fn_eInitSxdWave", nullptr);
    g_bInitSoundDone = 1;
    return 1;
}

void SND_fn_vDesInitSxdWave()
{
    RecordStandInCall("SND_fn_vDesInitSxdWave", nullptr);
    g_bInitSoundDone = 0;
}

INT SND_fn_lPlaySxdWave(const _tdstBlockResourceMem*, const _SoundParam*)
{
    RecordStandInCall("SND_fn_lPlaySxdWave", nullptr);
    return -1;
}

UBOOL SND_fn_bSetParamSxdWave(INT, const _SoundParam*)
{
    RecordStandInCall("SND_fn_bSetParamSxdWave", nullptr);
    return 0;
}

UBOOL SND_fn_bTestIsPlayingSxdWave(INT)
{
    RecordStandInCall("SND_fn_bTestIsPlayingSxdWave", nullptr);
    return 0;
}

void SND_fn_vStopSxdWave(INT)
{
    RecordStandInCall("SND_fn_vStopSxdWave", nullptr);
}

void SND_fn_vPauseSxdWave(INT)
{
    RecordStandInCall("SND_fn_vPauseSxdWave", nullptr);
}

void SND_fn_vResumeSxdWave(INT)
{
    RecordStandInCall("SND_fn_vResumeSxdWave", nullptr);
}

SndReal SND_fn_rGetPosSxdWave(INT)
{
    RecordStandInCall("SND_fn_rGetPosSxdWave", nullptr);
    return 0;
}

void SND_fn_vSetEffectSxdWave(INT)
{
    RecordStandInCall("SND_fn_vSetEffectSxdWave", nullptr);
}

INT SND_fn_ePostInitEngineConfSxdWave()
{
    RecordStandInCall("SND_fn_ePostInitEngineConfSxdWave", nullptr);
    return 1;
}

void SND_fn_vPostDesInitEngineConfSxdWave()
{
    RecordStandInCall("SND_fn_vPostDesInitEngineConfSxdWave", nullptr);
}

INT SND_fn_eInitSoundMemoryAllocatorSxdWave(_tdstSoundMemoryAllocator*)
{
    RecordStandInCall("SND_fn_eInitSoundMemoryAllocatorSxdWave", nullptr);
    return 1;
}

INT SND_fn_lGetNbVoiceWishedSxdWave()
{
    alignas(16) static BYTE Reply[SNDREPLY_GetNbVoices];
    std::memset(Reply, 0, sizeof(Reply));
    if (SND_fn_iIOPCommandRPC(SNDCMD_GetNbVoices, nullptr, 0, Reply, sizeof(Reply)) != 0)
        return 0;
    return (INT)appGetLE32(Reply);
}

void SND_fn_vSetPosFormatUsedByRenderer(INT)
{
    RecordStandInCall("SND_fn_vSetPosFormatUsedByRenderer", nullptr);
}

void SND_fn_vSynchroSxdWave()
{
    SND_fn_vUpdateRenderer();
}
