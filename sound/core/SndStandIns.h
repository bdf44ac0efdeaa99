// Least forms of the sound engine's parts that are not built yet, under
// their own names. Each records its call (core/XnStandIns.h) and answers
// what its callers expect; the part that builds the real one deletes it here.
#pragma once

#include "sound/core/Snd3D.h"
#include "sound/core/SndTypes.h"

struct _SND_tdstInitStruct;
struct _MicroParam;
struct _SoundParam;
struct _tdstBlockResourceMem;

// Object types and volume lines.
void init_object_type();
// The callbacks of an object type that the sound parameters read: every type
// has the defaults (zero vectors, linked to every micro, no roll-off) unless
// a test gives others.
typedef void (*SND_td_pfn_vRetObjectSoundVector)(INT lObject, _SND_tdstVectorFloat* pOut);
typedef void (*SND_td_pfn_vRetChannelSoundVector)(INT lObject, INT lChannel, _SND_tdstVectorFloat* pOut);
typedef UBOOL (*SND_td_pfn_bRetObjectSoundMicroLink)(INT lObject, INT hMicro);
typedef UBOOL (*SND_td_pfn_bRetObjectSoundRollOff)(INT lObject, _SND_tdstRollOffParam* pOut);
struct _SND_tdstObjectTypeCallbacks
{
    SND_td_pfn_vRetObjectSoundVector pfnPosition;
    SND_td_pfn_vRetObjectSoundVector pfnSpeed;
    SND_td_pfn_bRetObjectSoundMicroLink pfnMicroLink;
    SND_td_pfn_bRetObjectSoundRollOff pfnRollOff; // null: none
    SND_td_pfn_vRetChannelSoundVector pfnChannelPosition;
    SND_td_pfn_vRetChannelSoundVector pfnChannelSpeed;
};
const _SND_tdstObjectTypeCallbacks& SndObjectTypeCallbacks(INT lType);
// Test control: the callbacks of a type (null entries take the defaults);
// init_object_type puts the defaults back.
void SndStandInSetObjectType(INT lType, const _SND_tdstObjectTypeCallbacks& Callbacks);
void desinit_object_type();
void desinit_volume_lines();
// Associations: the list emptied; all stopped with a fade.
void init_association();
void StopAllSoundObjectsWithFade(SndReal rDuration, INT eFadeType);
// The play layer's and the tool graph's micro and roll-off forwarders; the
// sound manager's side of them is only recorded.
INT SND_fn_lCreateMicroSnd(const _MicroParam* pParam);
void SND_fn_vDestroyMicroSnd(INT hMicro);
void SND_fn_vSetMicroParamSnd(INT hMicro, const _MicroParam* pParam);
INT SND_fn_lCreateMicroSxd(const _MicroParam* pParam);
void SND_fn_vDestroyMicroSxd(INT hMicro);
void SND_fn_vSetMicroParamSxd(INT hMicro, const _MicroParam* pParam);
void SND_fn_vSetDefaultRollOffSnd(const _RollOffParam* pRollOff);
void SND_fn_vSetDefaultRollOffSxd(const _RollOffParam* pRollOff);

// The play layer: answers 1, sets g_bInitDone and starts the tool graph's
// micro list.
INT SND_fn_eInitSnd(const _SND_tdstInitStruct* pInit);
void SND_fn_vDesInitSnd();
// The lower layers' update. Tests may hook it (GSndSynchroSndHook) to run
// code from inside the update.
void SND_fn_vSynchroSnd();
extern void (*GSndSynchroSndHook)();
// The audio mode, kept as given.
UBOOL SND_bSetAudioModeSnd(INT eMode);
INT SND_tdeGetAudioModeSnd();

// The data layer.
UBOOL SND_fn_bDesInitDataLoadSnd();
void SND_fn_vReloadData();
void* SND_fn_pGetBinRes_Bank(INT lIndex);
void* SND_fn_pGetBinEvent_Bank(INT lIndex);
void* SND_fn_pGetBinRes_Map(INT lReference);
void* SND_fn_pGetBinEvent_Map(INT lReference);

// The tool graph.
struct _tdstMTTrackVolumeArray
{
    INT lPrepared;
};
void SND_fn_vInitMTTrackVolumeArraySxd(_tdstMTTrackVolumeArray* pArray);
void SND_fn_vDesInitMTTrackVolumeArraySxd(_tdstMTTrackVolumeArray* pArray);
struct _tdstSoundMemoryAllocator;
INT SND_fn_eInitSoundMemoryAllocatorSxd(_tdstSoundMemoryAllocator* pAllocator);

// The sound manager: callbacks raised while mixing, delivered after it (none
// yet); the render period and the latency are the renderer's (the latency
// 0.6 s without one), the paths place sounds by volume and pan.
class SndManager
{
public:
    static void SendCallback();
    static SndReal GetRendererRate();
    static SndReal GetRendererLatency();
    static INT GetPositionFormatForTool();
};
// Test control: the latency and position format the manager answers (a
// negative latency or format: the defaults again).
void SndStandInSetRendererLatency(SndReal rLatency);
void SndStandInSetPositionFormatForTool(INT ePositionFormat);

// The channels of a resource (the play layer's query).
_WORD SND_fn_uwGetResourceNbChannel(const _tdstBlockResourceMem* pRes);

// The hardware voice player: its start-up answers 1 and lets the IOP link
// send; the rest is recorded and answers as a player without voices would.
INT SND_fn_eInitSxdWave();
void SND_fn_vDesInitSxdWave();
INT SND_fn_lPlaySxdWave(const _tdstBlockResourceMem* pResource, const _SoundParam* pParam);
UBOOL SND_fn_bSetParamSxdWave(INT hVoice, const _SoundParam* pParam);
UBOOL SND_fn_bTestIsPlayingSxdWave(INT hVoice);
void SND_fn_vStopSxdWave(INT hVoice);
void SND_fn_vPauseSxdWave(INT hVoice);
void SND_fn_vResumeSxdWave(INT hVoice);
SndReal SND_fn_rGetPosSxdWave(INT hVoice);
void SND_fn_vSetEffectSxdWave(INT lEffect);
INT SND_fn_ePostInitEngineConfSxdWave();
void SND_fn_vPostDesInitEngineConfSxdWave();
INT SND_fn_eInitSoundMemoryAllocatorSxdWave(_tdstSoundMemoryAllocator* pAllocator);
// The hardware voices the IOP module offers (command 2).
INT SND_fn_lGetNbVoiceWishedSxdWave();
void SND_fn_vSetPosFormatUsedByRenderer(INT ePositionFormat);
void SND_fn_vSynchroSxdWave();
