#include "sound/core/SndStandIns.h"

#include "console/IopProtocol.h"
#include "core/XnStandIns.h"
#include "sound/core/SndInit.h"
#include "sound/core/SndMicro.h"
#include "sound/core/SndResource.h"
#include "sound/render/RPS2.h"
#include "sound/render/SndIOPLink.h"

#include <cstring>

void (*GSndSynchroSndHook)() = nullptr;

namespace
{
INT GAudioMode = 0;

void ZeroVector(INT, _SND_tdstVectorFloat* pOut)
{
    *pOut = {0.0f, 0.0f, 0.0f};
}
void ZeroChannelVector(INT, INT, _SND_tdstVectorFloat* pOut)
{
    *pOut = {0.0f, 0.0f, 0.0f};
}
UBOOL LinkedToEveryMicro(INT, INT)
{
    return 1;
}

const _SND_tdstObjectTypeCallbacks DefaultType = {ZeroVector,       ZeroVector,       LinkedToEveryMicro,
                                                  nullptr,          ZeroChannelVector, ZeroChannelVector};
enum { STAND_IN_TYPES = 16 };
_SND_tdstObjectTypeCallbacks GTypes[STAND_IN_TYPES];
bool GTypesSet = false;

void ResetTypes()
{
    for (_SND_tdstObjectTypeCallbacks& T : GTypes)
        T = DefaultType;
    GTypesSet = true;
}
} // namespace

const _SND_tdstObjectTypeCallbacks& SndObjectTypeCallbacks(INT lType)
{
    if (!GTypesSet)
        ResetTypes();
    return lType >= 0 && lType < STAND_IN_TYPES ? GTypes[lType] : DefaultType;
}

void SndStandInSetObjectType(INT lType, const _SND_tdstObjectTypeCallbacks& Callbacks)
{
    if (!GTypesSet)
        ResetTypes();
    if (lType < 0 || lType >= STAND_IN_TYPES)
        return;
    _SND_tdstObjectTypeCallbacks& T = GTypes[lType];
    T = Callbacks;
    T.pfnPosition = T.pfnPosition ? T.pfnPosition : DefaultType.pfnPosition;
    T.pfnSpeed = T.pfnSpeed ? T.pfnSpeed : DefaultType.pfnSpeed;
    T.pfnMicroLink = T.pfnMicroLink ? T.pfnMicroLink : DefaultType.pfnMicroLink;
    T.pfnChannelPosition = T.pfnChannelPosition ? T.pfnChannelPosition : DefaultType.pfnChannelPosition;
    T.pfnChannelSpeed = T.pfnChannelSpeed ? T.pfnChannelSpeed : DefaultType.pfnChannelSpeed;
}

void init_object_type()
{
    RecordStandInCall("init_object_type", nullptr);
    ResetTypes();
}

void desinit_object_type()
{
    RecordStandInCall("desinit_object_type", nullptr);
}

void desinit_volume_lines()
{
    RecordStandInCall("desinit_volume_lines", nullptr);
}

void init_association()
{
    RecordStandInCall("init_association", nullptr);
}

void StopAllSoundObjectsWithFade(SndReal rDuration, INT)
{
    RecordStandInCall("StopAllSoundObjectsWithFade", nullptr, (FLOAT)rDuration / 65536.0f);
}

INT SND_fn_lCreateMicroSnd(const _MicroParam* pParam)
{
    return SND_fn_lCreateMicroSxd(pParam);
}

void SND_fn_vDestroyMicroSnd(INT hMicro)
{
    SND_fn_vDestroyMicroSxd(hMicro);
}

void SND_fn_vSetMicroParamSnd(INT hMicro, const _MicroParam* pParam)
{
    SND_fn_vSetMicroParamSxd(hMicro, pParam);
}

INT SND_fn_lCreateMicroSxd(const _MicroParam* pParam)
{
    const INT hMicro = SND_fn_lCreateMicroSxdMic(pParam);
    if (hMicro != -1)
        RecordStandInCall("SndManager::CreateMicro", nullptr);
    return hMicro;
}

void SND_fn_vDestroyMicroSxd(INT hMicro)
{
    SND_fn_vDestroyMicroSxdMic(hMicro);
    RecordStandInCall("SndManager::DestroyMicro", nullptr);
}

void SND_fn_vSetMicroParamSxd(INT hMicro, const _MicroParam* pParam)
{
    SND_fn_vSetMicroParamSxdMic(hMicro, pParam);
    RecordStandInCall("SndManager::SetMicroParam", nullptr);
}

void SND_fn_vSetDefaultRollOffSnd(const _RollOffParam* pRollOff)
{
    SND_fn_vSetDefaultRollOff(pRollOff);
    SND_fn_vSetDefaultRollOffSxd(pRollOff);
}

void SND_fn_vSetDefaultRollOffSxd(const _RollOffParam*)
{
    RecordStandInCall("SND_fn_vSetDefaultRollOffSxd", nullptr);
}

INT SND_fn_eInitSnd(const _SND_tdstInitStruct*)
{
    RecordStandInCall("SND_fn_eInitSnd", nullptr);
    SND_fn_eInitSxdMic();
    g_bInitDone = 1;
    return 1;
}

void SND_fn_vDesInitSnd()
{
    RecordStandInCall("SND_fn_vDesInitSnd", nullptr);
    g_bInitDone = 0;
}

void SND_fn_vSynchroSnd()
{
    RecordStandInCall("SND_fn_vSynchroSnd", nullptr);
    if (GSndSynchroSndHook)
        GSndSynchroSndHook();
}

UBOOL SND_bSetAudioModeSnd(INT eMode)
{
    RecordStandInCall("SND_bSetAudioModeSnd", nullptr);
    GAudioMode = eMode;
    return 1;
}

INT SND_tdeGetAudioModeSnd()
{
    return GAudioMode;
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

void* SND_fn_pGetBinRes_Bank(INT)
{
    RecordStandInCall("SND_fn_pGetBinRes_Bank", nullptr);
    return nullptr;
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

void SND_fn_vInitMTTrackVolumeArraySxd(_tdstMTTrackVolumeArray* pArray)
{
    RecordStandInCall("SND_fn_vInitMTTrackVolumeArraySxd", nullptr);
    pArray->lPrepared = 1;
}

void SND_fn_vDesInitMTTrackVolumeArraySxd(_tdstMTTrackVolumeArray* pArray)
{
    RecordStandInCall("SND_fn_vDesInitMTTrackVolumeArraySxd", nullptr);
    pArray->lPrepared = 0;
}

INT SND_fn_eInitSoundMemoryAllocatorSxd(_tdstSoundMemoryAllocator*)
{
    RecordStandInCall("SND_fn_eInitSoundMemoryAllocatorSxd", nullptr);
    return 1;
}

void SndManager::SendCallback()
{
    RecordStandInCall("SndManager::SendCallback", nullptr);
}

SndReal SndManager::GetRendererRate()
{
    return gs_pPS2Renderer ? gs_pPS2Renderer->GetRendererRate() : 0;
}

namespace
{
SndReal GStandInLatency = -1;
INT GStandInPositionFormat = -1;
} // namespace

SndReal SndManager::GetRendererLatency()
{
    if (GStandInLatency >= 0)
        return GStandInLatency;
    return gs_pPS2Renderer ? gs_pPS2Renderer->GetLatency() : RPS2_LATENCY;
}

INT SndManager::GetPositionFormatForTool()
{
    return GStandInPositionFormat >= 0 ? GStandInPositionFormat : SND_E_CONV_PAN;
}

void SndStandInSetRendererLatency(SndReal rLatency)
{
    GStandInLatency = rLatency;
}

void SndStandInSetPositionFormatForTool(INT ePositionFormat)
{
    GStandInPositionFormat = ePositionFormat;
}

_WORD SND_fn_uwGetResourceNbChannel(const _tdstBlockResourceMem* pRes)
{
    return (_WORD)SndResNbChannels(pRes);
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
    RecordStandInCall("SND_fn_vSynchroSxdWave", nullptr);
}
