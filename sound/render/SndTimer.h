// Pausable timers in 16.16 seconds, the engine's pseudo-random numbers, and
// an arctangent by table lookup that answers in turns.
#pragma once

#include "sound/core/SndTypes.h"

// A running timer; -2 when its record can't be had.
INT SND_fn_lCreateTimer();
// Seconds elapsed (0 for an invalid handle).
SndReal SND_fn_rGetCurrentTime(INT hTimer);
void SND_fn_vResetTimer(INT hTimer);
void SND_fn_vPauseTimer(INT hTimer);
// Elapsed time goes on from where the pause left it.
void SND_fn_vResumeTimer(INT hTimer);
void SND_fn_vDestroyTimer(INT hTimer);
void SND_fn_vSynchroTimer();

// The processor's cycle counter.
INT fn_iSndGetTime();
// 0..65,534. The first call of a run seeds the generator from the clock.
INT fn_iSndRand();
// The generator as at the start of a run: its next number is seeded from
// the clock again. For tests, which would otherwise get numbers that depend
// on the tests run before them.
void fn_vSndRandRestart();
void SND_fn_vInitRandomSnd();
// In [0, rMax).
SndReal SND_fn_rGetRandomSnd(SndReal rMax);

// The angle of a tangent in turns, in [-0.25, 0.25], by whole degrees.
FLOAT SND_fn_fFastAtan(FLOAT x);
