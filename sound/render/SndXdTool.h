// The tool graph's interface: how the rest of the sound engine reaches the
// software mixing graph. It holds the one sound manager and forwards to it;
// without a manager every call answers the fallback listed with it.
#pragma once

#include "sound/core/SndTypes.h"

class SndManager;
struct _SND_tdstInitStruct;
struct _SoundParam;
struct _MicroParam;
struct _RollOffParam;
struct _tdstBlockResourceMem;
struct _tdstBlockResourceDisk;
struct _tdstSoundMemoryAllocator;
struct _tdstMTTrackVolume;

// The manager, null until SND_fn_eInitSxd succeeds.
extern SndManager* pManager;

// 1, or 0 (no manager) when the graph's micro list or the manager can't start.
INT SND_fn_eInitSxd(const _SND_tdstInitStruct* pInit);
void SND_fn_vDesInitSxd();
INT SND_fn_ePostInitEngineConf();                                       // 1 without manager
void SND_fn_vPostDesInitEngineConf();
INT SND_fn_eInitSoundMemoryAllocatorSxd(_tdstSoundMemoryAllocator* p);  // 0 without manager
void SND_fn_vSynchroSxd();

UBOOL SND_bSetAudioModeSxd(INT eMode); // 0
INT SND_bGetAudioModeSxd();            // 1

// Sample, MultiTrack and Silence voices: -1, nothing, 0 or -1.0 without manager.
INT SND_fn_lPlaySxd(_tdstBlockResourceMem* pRes, _SoundParam* pPar, INT lPrio);
INT SND_fn_lPlayMultiTrackSxd(_tdstBlockResourceMem* pRes, _SoundParam* pPar, INT lPrio);
INT SND_fn_lPlaySilence(_tdstBlockResourceMem* pRes, _SoundParam* pPar, INT lPrio);
void SND_fn_vPauseSxd(INT hVoice);
void SND_fn_vPauseMultiTrack(INT hVoice);
void SND_fn_vPauseSilence(INT hVoice);
void SND_fn_vResumeSxd(INT hVoice);
void SND_fn_vResumeMultiTrack(INT hVoice);
void SND_fn_vResumeSilence(INT hVoice);
void SND_fn_vStopSxd(INT hVoice);
void SND_fn_vStopMultiTrack(INT hVoice);
void SND_fn_vStopSilence(INT hVoice);
UBOOL SND_fn_bTestIsPlayingSxd(INT hVoice);
UBOOL SND_fn_bTestIsPlayingMultiTrack(INT hVoice);
UBOOL SND_fn_bTestIsPlayingSilence(INT hVoice);
UBOOL SND_fn_bSetParamSxd(INT hVoice, _SoundParam* pPar);
UBOOL SND_fn_bSetParamMultiTrack(INT hVoice, _SoundParam* pPar);
UBOOL SND_fn_bSetParamSilence(INT hVoice, _SoundParam* pPar);
SndReal SND_fn_rGetPosSxd(INT hVoice);
SndReal SND_fn_rGetPosMultiTrack(INT hVoice);
SndReal SND_fn_rGetPosSilence(INT hVoice);

void SND_fn_vSetDefaultRollOffSxd(const _RollOffParam* pRollOff);
void SND_fn_vSetEffectSxd(INT lEffect);
// The micro goes into the graph's micro list first; its id is the list's.
INT SND_fn_lCreateMicroSxd(const _MicroParam* pParam);
void SND_fn_vSetMicroParamSxd(INT hMicro, const _MicroParam* pParam);
void SND_fn_vDestroyMicroSxd(INT hMicro);

// Transition (theme) voices.
void SND_fn_vSetImminentCallbackTransitionSxd(void (*pfn)(int));
void SND_fn_vSetEffectiveCallbackTransitionSxd(void (*pfn)(int));
INT SND_fn_lPlayTransitionExSxd(_tdstBlockResourceMem* pFirst, _tdstBlockResourceMem* pNext, _SoundParam* pPar,
                                INT lPrio, INT lCallbackParam);
UBOOL SND_fn_bSetParamTransitionSxd(INT hVoice, _SoundParam* pPar);
SndReal SND_fn_rGetPosTransitionSxd(INT hVoice);
UBOOL SND_fn_bSetNextTransitionSxd(INT hVoice, _tdstBlockResourceMem* pRes);
void SND_fn_vStopTransitionSxd(INT hVoice);
void SND_fn_vPauseTransitionSxd(INT hVoice);
void SND_fn_vResumeTransitionSxd(INT hVoice);

// Multitrack channels' track volumes.
void SND_fn_vStartIndexFadeSxd(SndReal rVol, SndReal rDuration, INT eFade, INT lTrack, INT lChannel);
void SND_fn_vChangeTrackVolumeSxd(SndReal rVol, SndReal rDuration, INT eFade, INT lTrack, INT lChannel);
void SND_fn_vInitMTTrackVolumeArraySxd(_tdstMTTrackVolume* pArray);
void SND_fn_vDesInitMTTrackVolumeArraySxd(_tdstMTTrackVolume* pArray);

// Resources; these need no manager.
INT SND_fn_hASyncLoadResBinarySxd(_tdstBlockResourceDisk* pDisk, _tdstBlockResourceMem* pMem, char* pName,
                                  char* pPath);
INT SND_fn_eTestAsyncLoadResBinarySxd(INT hLoad);
UBOOL SND_fn_bLoadResBinaryMultiTrack(_tdstBlockResourceDisk* pDisk, _tdstBlockResourceMem* pMem, char* pData);
UBOOL SND_fn_bLoadResBinarySilence(_tdstBlockResourceDisk* pDisk, _tdstBlockResourceMem* pMem);
void SND_fn_vUnLoadResBinarySxd(_tdstBlockResourceMem* pMem);
SndReal SND_fn_rGetLengthSxd(const _tdstBlockResourceMem* pRes);
SndReal SND_fn_rGetLengthMultiTrack(const _tdstBlockResourceMem* pRes);
SndReal SND_fn_rGetLengthSilence(const _tdstBlockResourceMem* pRes);
UBOOL SND_fn_bIsResourceLoopingSxd(const _tdstBlockResourceMem* pRes);
_WORD SND_fn_uwGetResourceNbChannelSxd(const _tdstBlockResourceMem* pRes);
unsigned int SND_fn_ulGetNbHWVoiceSxd(const _tdstBlockResourceMem* pRes);
UBOOL SND_fn_bIsResourceStreamedSxd(const _tdstBlockResourceDisk* pDisk);
UBOOL SND_fn_bIsResourceLoopingMultiTrack(const _tdstBlockResourceMem* pRes);
UBOOL SND_fn_bIsResourceStreamedMultiTrack(const _tdstBlockResourceDisk* pDisk);
_WORD SND_fn_uwGetResourceNbChannelMultiTrack(const _tdstBlockResourceMem* pRes);
void SND_fn_vInitMultiTrackSxd();
void SND_fn_vDesInitMultiTrackSxd();
