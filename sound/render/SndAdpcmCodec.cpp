/*
 * Turns one ADPCM code at a time into a sample, for two codecs that share a log-scale dequantiser.
 * Each decoder adds the code's table value to the running scale, converts the sum to a signed
 * difference and adds a prediction, then stores the new history and adapts the scale. The 4-bit
 * codec also adapts its predictor coefficients. Codes must be decoded in order, because the
 * history lives in the caller's state record.
 */
#include "sound/render/SndAdpcmCodec.h"

namespace
{
// Entry 0 is so low that the dequantiser's exponent falls below 1, so the no-change code gives a
// difference of exactly 0.
const INT ret_qtab_log4bits_fix[8] = {-100000000, 8, 269, 425, 545, 645, 745, 850};
const INT w_speed_4bits_fix[8] = {-1536, 2314, 5243, 8192, 14336, 25354, 45445, 143626};
const INT ret_qtab_log6bits_fix[32] = {-100000000, -369, -245, -133, -33, 56,  135, 207, 275, 338,  395,
                                       448,        499,  548,  593,  635, 676, 717, 755, 791, 825,  858,
                                       889,        919,  948,  975,  1003, 1029, 1054, 1078, 1103, 1132};
const INT w_speed_6bits_fix[32] = {1800,  1800,  1800,  2048,  3072,  4096,  5000,  5056,  5184,  5240,  6144,
                                   6880,  9624,  12880, 14952, 18040, 20480, 22920, 25600, 28040, 32560, 35840,
                                   40960, 45832, 51200, 56320, 63488, 67704, 75776, 89088, 102400, 0};
const INT lPow2Table[33] = {1024, 1031, 1053, 1076, 1099, 1123, 1148, 1172, 1198, 1224, 1251,
                            1278, 1306, 1334, 1363, 1393, 1423, 1454, 1485, 1518, 1551, 1584,
                            1619, 1654, 1690, 1726, 1764, 1802, 1841, 1881, 1922, 1964, 2007};

// 32-bit arithmetic that wraps (state blocks from a file can hold anything).
INT Add(INT a, INT b)
{
    return (INT)((DWORD)a + (DWORD)b);
}
INT Mul(INT a, INT b)
{
    return (INT)((DWORD)a * (DWORD)b);
}
INT Sign(INT x)
{
    return x < 0 ? -1 : 1;
}
INT Abs(INT x)
{
    return x < 0 ? -x : x;
}
INT ClampY(INT y)
{
    return y < SND_ADPCM_Y_MIN ? SND_ADPCM_Y_MIN : y > SND_ADPCM_Y_MAX ? SND_ADPCM_Y_MAX : y;
}

// The dequantiser both codecs share: 2^(dql / 256) as a signed difference.
INT Dequantise(INT dql, bool bNegative)
{
    const INT e = dql >> 8;
    if (e <= 0)
        return 0;
    // With a scale of 271, 4-bit code 8 gives 279: exponent 1, fraction 23, table entry 2, so 1053
    // * 2 >> 10 is 2. Code 6 gives -3, because the shift rounds down.
    const INT Mantissa = lPow2Table[(dql & 255) >> 3];
    // The console's shifter takes the amount modulo 32.
    const INT Scale = (INT)(2u << ((DWORD)(e - 1) & 31));
    const INT Product = Mul(bNegative ? -Mantissa : Mantissa, Scale);
    return Product >> 10;
}

INT f(INT x)
{
    return x <= 512 ? Mul(4, x) : 2048;
}

void update_pred_coef(state_cod* s, INT sez)
{
    const INT p0 = Add(s->dq[0], sez), p1 = Add(s->dq[1], s->sez1), p2 = Add(s->dq[2], s->sez2);
    INT a1 = s->a1, a2 = s->a2;
    if (p0 == 0)
    {
        a1 = (255 * a1) >> 8;
        a2 = (254 * a2) >> 8;
    }
    else
    {
        const INT s01 = Sign(p0) * Sign(p1), s02 = Sign(p0) * Sign(p2);
        a1 = (255 * a1 + 3072 * s01) >> 8;
        // Reads the a1 just computed above, so the two updates can't be swapped.
        a2 = (254 * a2 + 2 * (1024 * s02 - f(a1) * s01)) >> 8;
    }
    // a2 is limited first because a1's bound depends on it: a2 = 768 leaves a1 within 192 either
    // way.
    if (Abs(a2) >= 769)
        a2 = 768 * Sign(a2);
    if (Abs(a1) > 960 - a2)
        a1 = (960 - a2) * Sign(a1);
    s->a1 = (SWORD)a1;
    s->a2 = (SWORD)a2;
    s->sez2 = s->sez1;
    s->sez1 = sez;
    for (INT i = 0; i < 4; i++)
    {
        INT t = 255 * s->b[i] + 2048 * Sign(s->dq[0]) * Sign(s->dq[i + 1]);
        // Clamped before the shift, so a coefficient stays within -128..127.
        t = t < -32768 ? -32768 : t > 32767 ? 32767 : t;
        s->b[i] = (SWORD)(t >> 8);
    }
}
} // namespace

INT my_g721_dec(INT code, state_cod* s)
{
    const INT sei = Add(Mul(s->a1, s->sr1), Mul(s->a2, s->sr2)) >> 10;
    INT Zero = 0;
    for (INT i = 0; i < 4; i++)
        Zero = Add(Zero, Mul(s->b[i], s->dq[i]));
    const INT sez = Zero >> 10;
    const INT d = code - 7;
    const INT m = Abs(d) > 7 ? 7 : Abs(d);
    const INT dq = Dequantise(Add(s->y, ret_qtab_log4bits_fix[m]), d < 0);
    const INT r = Add(Add(dq, sei), sez);
    // The prediction above needed the old history; update_pred_coef below needs the shifted one,
    // with the new difference in dq[0].
    for (INT i = 4; i > 0; i--)
        s->dq[i] = s->dq[i - 1];
    s->dq[0] = (SWORD)dq;
    s->sr2 = s->sr1;
    s->sr1 = (SWORD)r;
    update_pred_coef(s, sez);
    s->y = ClampY(Add(Mul(246, s->y), w_speed_4bits_fix[m]) >> 8);
    return r;
}

INT ADPCM_fast_dec_asm(INT code, state_cod* s)
{
    const INT d = code - 31;
    const INT m = Abs(d) > 31 ? 31 : Abs(d);
    const INT dq = Dequantise(Add(s->y, ret_qtab_log6bits_fix[m]), d < 0);
    // The prediction is the last sample plus the last difference, so dq[0] must be read before it
    // is overwritten.
    const INT r = Add(Add(s->sr1, s->dq[0]), dq);
    s->dq[0] = (SWORD)dq;
    s->sr1 = (SWORD)r;
    s->y = ClampY(Add(Mul(246, s->y), w_speed_6bits_fix[m]) / 256);
    return r;
}
