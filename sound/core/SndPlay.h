// The play layer: 256 voice slots between the associations and the players
// of each resource type. A play turns into a call to the player of the
// resource's type and answers the slot's address as the voice handle, which
// the association uses to update, pause, resume, stop and query the sound.
// It also loads the type-specific parts of resource records for the data
// layer and forwards the engine-wide settings to the tool graph.
#pragma once

#include "sound/core/SndTypes.h"

struct _SND_tdstInitStruct;
struct _SoundParam;
struct _MicroParam;
struct _RollOffParam;
struct _MultiLayerParam;
struct _tdstBlockResourceMem;
struct _tdstBlockResourceDisk;

enum
{
    SND_PLAY_SLOTS = 256,
    C_SNDPLAY_KEY = 0x534C4F54,
};

// Slot flags.
enum
{
    SND_SLOT_FREE = 0x01,
    SND_SLOT_ASSOCIATED = 0x02,
    SND_SLOT_RESERVED = 0x04,
    SND_SLOT_TRANSITION = 0x08,
};

struct voice_description
{
    BYTE ucFlags;
    INT lSecurityKey;
    INT lPlayerVoice; // -1 none
    _tdstBlockResourceMem* pRes;
    UBOOL bPaused;
};

extern voice_description voice_snd[SND_PLAY_SLOTS];
extern INT g_eInitSxd;

INT SND_fn_eInitSnd(const _SND_tdstInitStruct* pInit);
void SND_fn_vDesInitSnd();
// Slots in use, for tests.
INT SndPlaySlotsInUse();

INT SND_fn_lPlaySnd(_tdstBlockResourceMem* pRes, INT lChannelVoice, _SoundParam* pPar, INT lPrio,
                    _MultiLayerParam* pML);
UBOOL SND_fn_bSetParamSnd(INT hVoice, _SoundParam* pPar, _MultiLayerParam* pML);
UBOOL SND_fn_bTestIsPlayingSnd(INT hVoice);
void SND_fn_vStopSnd(INT hVoice);
void SND_fn_vPauseSnd(INT hVoice);
void SND_fn_vResumeSnd(INT hVoice);
SndReal SND_fn_rGetPosSnd(INT hVoice);
SndReal SND_fn_rGetLengthSnd(const _tdstBlockResourceMem* pRes);

UBOOL SND_fn_bIsResourceLoadedSnd(const _tdstBlockResourceMem* pRes);
UBOOL SND_fn_bIsResourceLoopingSnd(const _tdstBlockResourceMem* pRes);
_WORD SND_fn_uwGetResourceNbChannel(const _tdstBlockResourceMem* pRes);
UBOOL SND_fn_bIsResourceStreamedSnd(const _tdstBlockResourceMem* pRes);

// Loading for the data layer. pBase is the bank's extra data block and
// ulBaseSize its size: the tables a composite resource names must lie in it.
INT SND_fn_hASyncLoadResBinarySnd(_tdstBlockResourceDisk* pDisk, _tdstBlockResourceMem* pMem, char* pName,
                                  char* pBase, DWORD ulBaseSize);
INT SND_fn_eTestASyncLoadResBinarySnd(INT hRequest); // 2 running, 3 loaded
UBOOL SND_fn_bLoadResBinarySnd(_tdstBlockResourceDisk* pDisk, _tdstBlockResourceMem* pMem, char* pName, char* pBase,
                               DWORD ulBaseSize);
void SND_fn_vUnLoadResBinarySnd(_tdstBlockResourceMem* pMem);
void SND_fn_vStopBeforeUnLoadResSnd(const _tdstBlockResourceMem* pRes);

// Transition voices, for the music layer.
INT SND_fn_lPlayTransitionSnd(_tdstBlockResourceMem* pFirst, _tdstBlockResourceMem* pNext, _SoundParam* pPar,
                              INT lPrio, INT lExtra);
UBOOL SND_fn_bSetParamTransitionSnd(INT hVoice, _SoundParam* pPar);
UBOOL SND_fn_bSetNextTransitionSnd(INT hVoice, _tdstBlockResourceMem* pNext);
void SND_fn_vStopTransitionSnd(INT hVoice);
void SND_fn_vPauseTransitionSnd(INT hVoice);
void SND_fn_vResumeTransitionSnd(INT hVoice);
SndReal SND_fn_rGetPosTransitionSnd(INT hVoice);

// Forwarders to the tool graph.
void SND_fn_vSynchroSnd();
void SND_fn_vSetEffectSnd(INT lEffect);
INT SND_fn_lCreateMicroSnd(const _MicroParam* pParam);
void SND_fn_vDestroyMicroSnd(INT hMicro);
void SND_fn_vSetMicroParamSnd(INT hMicro, const _MicroParam* pParam);
UBOOL SND_bSetAudioModeSnd(INT eMode);
INT SND_tdeGetAudioModeSnd();
void SND_fn_vChangeTrackVolumeSnd(SndReal rVol, SndReal rDuration, INT eFade, INT lTrack, INT lChannel);
void SND_fn_vStartIndexFadeSnd(SndReal rVol, SndReal rDuration, INT eFade, INT lTrack, INT lChannel);
void SND_fn_vSetImminentCallbackTransitionSnd(void (*pfn)(int));
void SND_fn_vSetEffectiveCallbackTransitionSnd(void (*pfn)(int));
void SND_fn_vSetDefaultRollOffSnd(const _RollOffParam* pRollOff);
