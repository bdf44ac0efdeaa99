// Least forms of the sound engine's parts that are not built yet, under
// their own names. Each records its call (core/XnStandIns.h) and answers
// what its callers expect; the part that builds the real one deletes it here.
#pragma once

#include "sound/core/SndTypes.h"

struct _SoundParam;
struct _tdstBlockResourceMem;

struct _SND_tdstBlockEvent;
struct _tdstSoundMemoryAllocator;

// The data layer. Resources answer from a table a test may give (index:
// reference), events by editor id from a list it may give.
UBOOL SND_fn_bDesInitDataLoadSnd();
void SND_fn_vReloadData();
void* SND_fn_pGetBinRes_Bank(INT lIndex);
void* SND_fn_pGetBinEvent_Bank(INT lIndex);
void* SND_fn_pGetBinRes_Map(INT lReference);
void* SND_fn_pGetBinEvent_Map(INT lReference);
const _SND_tdstBlockEvent* SND_fn_hGetSoundEventHandleFromEditorId(DWORD ulEditorId);
void SndStandInSetBinRes(void* const* ppRes, INT lCount);
void SndStandInSetEvents(const _SND_tdstBlockEvent* const* ppEvents, INT lCount);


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
// The frame's update of the player: the software mixer's step.
void SND_fn_vSynchroSxdWave();
