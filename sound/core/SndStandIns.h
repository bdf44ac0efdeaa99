// Least forms of the sound engine's parts that are not built yet, under
// their own names. Each records its call (core/XnStandIns.h) and answers
// what its callers expect; the part that builds the real one deletes it here.
#pragma once

#include "sound/core/SndTypes.h"

struct _SND_tdstInitStruct;

// Object types and volume lines.
void init_object_type();
void desinit_object_type();
void desinit_volume_lines();
// Associations: the list emptied; all stopped with a fade.
void init_association();
void StopAllSoundObjectsWithFade(SndReal rDuration, INT eFadeType);
// Micros.
void init_micro_fct();
void SND_fn_vDestroyAllSoundMicros();

// The play layer: answers 1 and sets g_bInitDone.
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
// The mixer's step, polled from blocking file reads: nothing to mix yet.
void SND_fn_vUpdateRenderer();
