// The engine configuration the sound project supplies: streams, reverb, IOP
// voices and memory, the multitrack channels, the reverb presets, the
// default fades, the project's name and load mode. Cleared at every start of
// the engine and filled by the project load; the getters of the record
// assert and answer 0 while their value has not been given.
#pragma once

#include "sound/core/SndTypes.h"

enum
{
    SND_MAX_IOP_MEMORY = 0x46000, // what SND_fn_vSetMaxIOPMemory records
    SND_REVERB_PRESET_SIZE = 20,
    SND_PROJECT_NAME = 37,
    SND_MTT_CHANNEL_NAME = 256,
};

struct _SND_tdstEngineConf
{
    SndReal rStreamingPrefetchBufferLength;
    unsigned int ulNbStreams;
    UBOOL bReverbEnabled;
    unsigned int ulNbIOPStreamVoices;
    unsigned int ulMaxIOPMemory;
    unsigned int ulMaxNbHWStreams;
    INT lStereoFrontVolume;
    INT lStereoRearVolume;
    UBOOL bNbStreamsGiven;
    UBOOL bReverbGiven;
    UBOOL bNbIOPStreamVoicesGiven;
    UBOOL bMaxIOPMemoryGiven;
};

// The reverb presets: 20 bytes each, their layout the reverb module's.
struct _SND_tdstReverbPresetList
{
    BYTE* pstReverbPresetFirstElement;
    unsigned int ulNbReverbPresets;
};

// One multitrack channel as the project gives it: a 256-character name
// followed by a 32-bit id (260 bytes).
struct _SND_tdstMTTChannelId
{
    char szName[SND_MTT_CHANNEL_NAME];
    INT lId;
};
struct _SND_tdstMTTChannelIdList
{
    const _SND_tdstMTTChannelId* pstFirst;
    INT lCount;
};

// The track volumes of one multitrack channel (dB), indexed by track. Track
// indexes from the data at or above SND_MAX_MT_TRACKS are ignored.
struct _tdstMTTrackVolume
{
    SndReal* prVolumes;
    INT lCount;
};
enum { SND_MAX_MT_TRACKS = 8 };

// The engine's copy of a multitrack channel.
struct _SND_tdstMTTChannel
{
    INT lId;
    char szName[SND_MTT_CHANNEL_NAME];
    _tdstMTTrackVolume stTrackVolume;
};

// How the project was loaded: -1 not yet, 0 by banks, 1 by maps.
enum
{
    SND_E_LOAD_NONE = -1,
    SND_E_LOAD_BANK = 0,
    SND_E_LOAD_MAP = 1,
};
extern INT gs_eLoadProjectType;
extern char gs_szProjectName[SND_PROJECT_NAME];

INT SND_fn_eInitEngineConf();
void SND_fn_vDesInitEngineConf();
// The record as it stands, for tests.
const _SND_tdstEngineConf& SndEngineConf();
UBOOL SndIsEngineConfSet();

void SND_fn_vSetStreamingPrefetchBufferLength(SndReal rLength);
SndReal SND_fn_rGetStreamingPrefetchBufferLength();
void SND_fn_vSetNumberOfStreams(unsigned int ulCount);
unsigned int SND_fn_ulGetNumberOfStreams();
void SND_fn_vEnableReverb(UBOOL bEnable);
UBOOL SND_fn_bIsReverbEnabled();
void SND_fn_vSetNumberOfIOPStreamVoices(unsigned int ulCount);
unsigned int SND_fn_ulGetNumberOfIOPStreamVoices();
void SND_fn_vSetMaxIOPMemory(unsigned int ulBytes);
void SND_fn_vSetMaxNbHWStreams(unsigned int ulCount);
void SND_fn_vSetXboxStereoFrontVolume(INT lVolume);
void SND_fn_vSetXboxStereoRearVolume(INT lVolume);

void SND_fn_vSetMTTChannelIDList(const _SND_tdstMTTChannelIdList* pList);
_tdstMTTrackVolume* SND_fn_pstGetMTTrackVolume(INT lId);
INT SndMTTChannelCount();

void SND_fn_vSetReverbPresetList(const _SND_tdstReverbPresetList* pList);
const _SND_tdstReverbPresetList* SND_fn_pstGetReverbPresetList();

void SND_fn_vSupportEventNameInBinaryMode(UBOOL bSupport);
UBOOL SND_fn_bIsEventNameInBinaryModeEnabled();

// Default fades: durations in seconds, fade types.
void SND_fn_vSetDefaultIndexedFadeInDur(SndReal rDuration);
void SND_fn_vSetDefaultTypeOfIndFadeIn(INT eType);
SndReal SND_fn_rGetDefaultIndexedFadeInDur();
INT SND_fn_eGetDefaultIndexedFadeInType();
void SND_fn_vSetDefaultIndexedFadeOutDur(SndReal rDuration);
void SND_fn_vSetDefaultTypeOfIndFadeOut(INT eType);
SndReal SND_fn_rGetDefaultIndexedFadeOutDur();
INT SND_fn_eGetDefaultIndexedFadeOutType();
void SND_fn_vSetDefaultFadeOutDur(SndReal rDuration);
void SND_fn_vSetDefaultTypeOfFadeOut(INT eType);
void SND_fn_vSetDefaultEventFadeInDur(SndReal rDuration);
void SND_fn_vSetDefaultTypeOfEvtFadeIn(INT eType);
SndReal SND_fn_rGetDefaultEventFadeInDur();
INT SND_fn_eGetDefaultEventFadeInType();
void SND_fn_vSetDefaultEventFadeOutDur(SndReal rDuration);
void SND_fn_vSetDefaultTypeOfEvtFadeOut(INT eType);
SndReal SND_fn_rGetDefaultEventFadeOutDur();
INT SND_fn_eGetDefaultEventFadeOutType();
void SND_fn_vSetDefaultEventFadeChangeVolumeDur(SndReal rDuration);
void SND_fn_vSetDefaultTypeOfEvtFadeChangeVolume(INT eType);
SndReal SND_fn_rGetDefaultEventFadeChangeVolumeDur();
INT SND_fn_eGetDefaultEventFadeChangeVolumeType();

const char* SND_fn_cGetProjectName();

struct _tdstSoundMemoryAllocator;
INT SND_fn_eInitSoundMemoryAllocator(_tdstSoundMemoryAllocator* pAllocator);
// This platform's character in data file names: '1'.
UBOOL SND_fn_bGetPlatformChar(char* pChar);
// A resource or event reference as the data stores it, resolved through the
// banks or the maps by the load mode; null before a project is loaded.
void* SND_fn_pGetBinRes(INT lReference);
void* SND_fn_pGetBinEvent(INT lReference);

// The audio output mode, through the play layer.
UBOOL SND_bSetAudioMode(INT eMode);
INT SND_tdeGetAudioMode();
