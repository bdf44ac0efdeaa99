// The per-code arithmetic of the engine's own ADPCM: a 4-bit adaptive
// predictive codec (two poles, four zeros, one log2 scale) and a 6-bit codec
// with a fixed predictor. Each call turns one code and one channel's state
// into one sample (a 32-bit value whose low 16 bits are stored) and updates
// the state. Arithmetic wraps at 32 bits as the console's does.
#pragma once

#include "sound/core/SndTypes.h"

// One channel's state: 52 bytes, the same layout in a resource's state blocks.
struct state_cod
{
    INT dbg; // 2 in a state block
    INT y;   // scale, log2 in 1/256 (271..2560 once adapted)
    INT sez1;
    INT sez2;
    SWORD a1, a2;
    BYTE aucUnused0[4];
    SWORD b[4];
    SWORD sr1, sr2;
    BYTE aucUnused1[4];
    SWORD dq[5]; // newest first
    BYTE aucPadding[2];
};
static_assert(sizeof(state_cod) == 52, "the state record is 52 bytes");

enum
{
    SND_ADPCM_Y_MIN = 271,
    SND_ADPCM_Y_MAX = 2560,
};

// Code 0..14 (7: no change); 15, outside the tables, reads as 14's magnitude.
INT my_g721_dec(INT code, state_cod* s);
// Code 0..62 (31: no change); 63 reads as 62's magnitude.
INT ADPCM_fast_dec_asm(INT code, state_cod* s);
