// The hardware voice player: samples the sound processor plays by itself
// (waveforms in sound memory, or IOP stream voices). One small record per
// voice on the main processor; every start, change, stop, pause, resume,
// reverb change and position query becomes a request on the IOP request
// stack, and once a frame the stack goes to the IOP module, whose report of
// ended voices and positions is applied.
#pragma once

#include "sound/core/SndTypes.h"

struct _SoundParam;
struct _tdstBlockResourceMem;
struct _tdstSoundMemoryAllocator;

struct _EEVOICE
{
    INT bPlaying;
    INT bPosRequested;
    INT bJustStarted;
    INT bForceCentre;
    DWORD ulNbChannels;
    SndReal lVolume;
    INT lDolbyAngle;
    SndReal rPosition;
    _EEVOICE* pNext;
    _EEVOICE* pPrev;
    void* pList;
};

enum
{
    SND_POSITION_FORMAT_PAN = 0,
    SND_POSITION_FORMAT_DOLBY = 2,
    SND_REVERB_PRESETS = 11,
};

extern BYTE g_ePositionFormatForRenderer;
extern const INT sReverbPresetList[SND_REVERB_PRESETS][5];

INT SND_fn_eInitSxdWave();
void SND_fn_vDesInitSxdWave();
INT SND_fn_ePostInitEngineConfSxdWave();
void SND_fn_vPostDesInitEngineConfSxdWave();
INT SND_fn_eInitSoundMemoryAllocatorSxdWave(_tdstSoundMemoryAllocator* pAllocator);
INT SND_fn_lPlaySxdWave(const _tdstBlockResourceMem* pResource, const _SoundParam* pParam);
UBOOL SND_fn_bSetParamSxdWave(INT hVoice, const _SoundParam* pParam);
UBOOL SND_fn_bTestIsPlayingSxdWave(INT hVoice);
void SND_fn_vStopSxdWave(INT hVoice);
void SND_fn_vPauseSxdWave(INT hVoice);
void SND_fn_vResumeSxdWave(INT hVoice);
SndReal SND_fn_rGetPosSxdWave(INT hVoice);
void SND_fn_vSetEffectSxdWave(INT lEffect);
const INT* SND_fn_pstMyGetReverbPresetFromId(INT lId);
INT SND_fn_lGetNbVoiceWishedSxdWave();
void SND_fn_vSetPosFormatUsedByRenderer(INT ePositionFormat);
void SND_fn_vSynchroSxdWave();
// Voices alive, for tests.
INT SndSxdWaveVoiceCount();
