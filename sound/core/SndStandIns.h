// Least forms of the sound engine's parts that are not built yet, under
// their own names. Each records its call (core/XnStandIns.h) and answers
// what its callers expect; the part that builds the real one deletes it here.
#pragma once

#include "sound/core/SndTypes.h"

struct _SND_tdstBlockEvent;

// The map layer: it loads nothing; resources, events and events by editor
// id answer from tables a test may give (index: record).
UBOOL SND_fn_bInitDataLoadSnd_Map();
UBOOL SND_fn_bDesInitDataLoadSnd_Map();
void SND_fn_vReloadData_Map();
void* SND_fn_pGetBinRes_Map(INT lReference);
void* SND_fn_pGetBinEvent_Map(INT lReference);
const _SND_tdstBlockEvent* SND_fn_hGetSoundEventHandleFromEditorId_Map(DWORD ulEditorId);
void SndStandInSetMapRes(void* const* ppRes, INT lCount);
void SndStandInSetMapEvents(const _SND_tdstBlockEvent* const* ppEvents, INT lCount);
// Loads a map by name into its slot; the least form loads nothing and
// answers false.
UBOOL SND_fn_bLoadMap(const char* szName);
