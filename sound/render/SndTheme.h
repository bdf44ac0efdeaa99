// Interactive music: themes of parts played on transition voices. Not built
// yet: nothing plays (play -1, test false, position and length -1.0).
#pragma once

#include "sound/core/SndTypes.h"

struct _SoundParam;
struct _MultiLayerParam;
struct _tdstBlockResourceMem;
struct _tdstBlockResourceDisk;

void SND_fn_vInitTheme();
void SND_fn_vDesInitTheme();
void SND_fn_vSynchroTheme();
INT SND_fn_lPlayTheme(INT lChannelId, _tdstBlockResourceMem* pTheme, _SoundParam* pPar, INT lPrio);
UBOOL SND_fn_bSetParamTheme(INT hTheme, _SoundParam* pPar, _MultiLayerParam* pML);
UBOOL SND_fn_bTestIsPlayingTheme(INT hTheme);
void SND_fn_vStopTheme(INT hTheme);
void SND_fn_vPauseTheme(INT hTheme);
void SND_fn_vResumeTheme(INT hTheme);
SndReal SND_fn_rGetPosTheme(INT hTheme);
SndReal SND_fn_rGetLengthTheme(const _tdstBlockResourceMem* pRes);
UBOOL SND_fn_bLoadResBinaryTheme(_tdstBlockResourceDisk* pDisk, _tdstBlockResourceMem* pMem, char* pBase);
