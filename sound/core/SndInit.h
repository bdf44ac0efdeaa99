// Start, stop and per-frame update of the sound engine's public layer.
#pragma once

#include "sound/core/SndTypes.h"

// The public layer is started; every public request checks it first.
extern UBOOL SND_g_bInitDoneSound;
// The play layer has been initialised.
extern UBOOL g_bInitDone;

// 1 when the whole engine started, else 0. A failing lower layer still
// leaves the public layer started; a failing sound heap leaves it stopped.
INT SND_fn_eInitSound(const _SND_tdstInitStruct* pInit);
// Stops everything; nothing when the engine is not started.
void SND_fn_vDesInitSound();
// The per-frame update; an update asked for from inside one is reported
// (error 3) and runs all the same.
void SND_fn_vSynchroSound();

// Update steps 3 and 4: the micros' parameters (SndMicro.cpp), the
// associations' (SndAsso.cpp).
void fn_vSynchroMicros();
void fn_vSynchroAssociations();
