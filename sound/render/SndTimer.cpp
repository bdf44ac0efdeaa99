/*
 * Gives the sound code pausable stopwatches, a small random generator and a table-driven
 * arctangent. A timer is a heap record that callers know only by an integer handle: creation
 * returns it, the other timer calls turn it back into the record through one checked helper, and
 * destruction frees it. No timer is ever advanced; a read subtracts the stored start from the
 * clock, or from the moment of the pause. The random functions share one file-wide state that
 * seeds itself on first use, while the arctangent keeps none.
 */
#include "sound/render/SndTimer.h"

#include "console/Clock.h"
#include "core/XnPSX2.h"
#include "sound/core/SndError.h"
#include "sound/core/SndHandle.h"
#include "sound/core/SndMalloc.h"
#include "sound/core/SndReal.h"

namespace
{

// Times are kept in double precision, not the float of the engine's record,
// so that a timer read hours into a run still resolves the mixer's 20 ms.
struct FSndTimer
{
    INT bPaused;
    // Clock seconds at which elapsed time would be zero; resuming moves it forward, so it need not
    // be the creation time.
    DOUBLE Start;
    // Clock seconds of the last pause, meaningful only while bPaused is set.
    DOUBLE Pause;
};

// The assert reports this helper's own file and line, so szInvalid is what tells the callers
// apart. They must handle the null return.
FSndTimer* TimerOf(INT hTimer, const char* szInvalid)
{
    if (!SndIsRecordHandle(hTimer))
    {
        _snd_assert_message("hTimer valid", __FILE__, __LINE__, szInvalid);
        return nullptr;
    }
    return SndFromHandle<FSndTimer>(hTimer);
}

struct FTanAngle
{
    FLOAT Angle;   // i / 360 rounded to four decimals
    FLOAT Tangent; // tan(i degrees)
};

// i = 0..90 degrees; tan(90) as the float the table has always held.
const FTanAngle gs_TanAngle[91] = {
    {0.0f, 0.0f}, {0.0027999999f, 0.0174550656f}, {0.0055999998f, 0.0349207707f}, {0.00829999987f, 0.0524077788f},
    {0.0110999998f, 0.0699268132f}, {0.0138999997f, 0.0874886662f}, {0.0166999996f, 0.105104238f}, {0.0194000006f, 0.122784562f},
    {0.0221999995f, 0.140540838f}, {0.0250000004f, 0.158384442f}, {0.0277999993f, 0.176326975f}, {0.0306000002f, 0.194380313f},
    {0.0333000012f, 0.212556556f}, {0.0361000001f, 0.230868191f}, {0.0388999991f, 0.249328002f}, {0.0417000018f, 0.267949194f},
    {0.0443999991f, 0.286745399f}, {0.0472000018f, 0.305730671f}, {0.0500000007f, 0.324919701f}, {0.0527999997f, 0.344327599f},
    {0.0555999987f, 0.36397022f}, {0.0582999997f, 0.383864045f}, {0.0610999987f, 0.40402624f}, {0.0639000013f, 0.424474806f},
    {0.0666999966f, 0.445228696f}, {0.0693999976f, 0.46630767f}, {0.0722000003f, 0.487732589f}, {0.075000003f, 0.509525478f},
    {0.0777999982f, 0.531709433f}, {0.0806000009f, 0.55430907f}, {0.0833000019f, 0.577350259f}, {0.0860999972f, 0.600860596f},
    {0.0888999999f, 0.624869347f}, {0.0917000026f, 0.649407566f}, {0.0944000036f, 0.674508512f}, {0.0971999988f, 0.700207531f},
    {0.100000001f, 0.726542532f}, {0.102799997f, 0.753554046f}, {0.105599999f, 0.781285644f}, {0.1083f, 0.809784055f},
    {0.111100003f, 0.839099646f}, {0.113899998f, 0.869286716f}, {0.116700001f, 0.900404036f}, {0.119400002f, 0.932515085f},
    {0.122199997f, 0.965688765f}, {0.125f, 1.0f}, {0.127800003f, 1.03553033f}, {0.130600005f, 1.07236874f},
    {0.133300006f, 1.11061251f}, {0.136099994f, 1.15036845f}, {0.138899997f, 1.19175363f}, {0.1417f, 1.23489714f},
    {0.144400001f, 1.27994168f}, {0.147200003f, 1.32704484f}, {0.150000006f, 1.37638187f}, {0.152799994f, 1.42814803f},
    {0.155599996f, 1.48256099f}, {0.158299997f, 1.53986502f}, {0.1611f, 1.60033453f}, {0.163900003f, 1.66427946f},
    {0.166700006f, 1.73205078f}, {0.169400007f, 1.8040477f}, {0.172199994f, 1.88072646f}, {0.174999997f, 1.96261048f},
    {0.1778f, 2.05030394f}, {0.180600002f, 2.14450693f}, {0.183300003f, 2.24603677f}, {0.186100006f, 2.35585237f},
    {0.188899994f, 2.47508693f}, {0.191699997f, 2.60508895f}, {0.194399998f, 2.74747753f}, {0.1972f, 2.90421081f},
    {0.200000003f, 3.07768345f}, {0.202800006f, 3.27085257f}, {0.205599993f, 3.48741436f}, {0.208299994f, 3.7320509f},
    {0.211099997f, 4.01078081f}, {0.2139f, 4.33147573f}, {0.216700003f, 4.7046299f}, {0.219400004f, 5.14455414f},
    {0.222200006f, 5.67128181f}, {0.224999994f, 6.3137517f}, {0.227799997f, 7.1153698f}, {0.230599999f, 8.14434624f},
    {0.2333f, 9.51436424f}, {0.236100003f, 11.4300528f}, {0.238900006f, 14.3006659f}, {0.241699994f, 19.0811367f},
    {0.244399995f, 28.6362534f}, {0.247199997f, 57.2899628f}, {0.25f, 6.18976996e+14f},
};

// Zero doubles as the mark for "needs a seed".
DWORD idum = 0;
UBOOL init = 0;

} // namespace

INT SND_fn_lCreateTimer()
{
    FSndTimer* T = static_cast<FSndTimer*>(SND_fn_pvMallocSnd(sizeof(FSndTimer)));
    if (!T)
        return SND_C_INVALID_VALUE;
    T->bPaused = 0;
    T->Start = appSeconds();
    T->Pause = 0.0;
    return SndHandleOf(T);
}

SndReal SND_fn_rGetCurrentTime(INT hTimer)
{
    const FSndTimer* T = TimerOf(hTimer, "Invalid timer.");
    if (!T)
        return 0;
    // While paused, the stored moment replaces the clock, which freezes the reading.
    const DOUBLE Scaled = ((T->bPaused ? T->Pause : appSeconds()) - T->Start) * 65536.0;
    // The result is 16.16 fixed point: 1.5 s gives 98304. Just short of 32768 s, about nine hours,
    // it saturates, since converting an out-of-range double to an integer is undefined.
    return Scaled >= 2147483647.0 ? 0x7FFFFFFF : Scaled <= -2147483648.0 ? (SndReal)0x80000000u : (SndReal)Scaled;
}

void SND_fn_vResetTimer(INT hTimer)
{
    if (FSndTimer* T = TimerOf(hTimer, "Invalid timer."))
    {
        T->Start = appSeconds();
        // A reset also ends a pause, so the timer runs on from zero at once.
        T->bPaused = 0;
    }
}

void SND_fn_vPauseTimer(INT hTimer)
{
    FSndTimer* T = TimerOf(hTimer, "Invalid Timer handel");
    // A second pause is ignored; it would otherwise overwrite the first moment and count the time
    // between as elapsed.
    if (T && !T->bPaused)
    {
        T->Pause = appSeconds();
        T->bPaused = 1;
    }
}

void SND_fn_vResumeTimer(INT hTimer)
{
    FSndTimer* T = TimerOf(hTimer, "Invalid timer.");
    if (T && T->bPaused)
    {
        // Shifts the start by the length of the pause. Started at 10, paused at 14 and resumed at
        // 20, Start becomes 16, so a read at 21 gives 5.
        T->Start += appSeconds() - T->Pause;
        T->bPaused = 0;
    }
}

void SND_fn_vDestroyTimer(INT hTimer)
{
    if (FSndTimer* T = TimerOf(hTimer, "The timer handel is invalid"))
        SND_fn_vFreeSnd(T);
}

void SND_fn_vSynchroTimer() {}

INT fn_iSndGetTime()
{
    return (INT)GetCop0Count();
}

INT fn_iSndRand()
{
    if (!init)
    {
        idum = 0;
        init = 1;
    }
    // Also true when the sequence itself lands on 0, which then draws a new seed.
    if (idum == 0)
        idum = (DWORD)fn_iSndGetTime();
    idum = idum * 1664525u + 1013904223u;
    // The product wraps at 32 bits first; the remainder then keeps results within 0..65534.
    idum %= 65535u;
    return (INT)idum;
}

void fn_vSndRandRestart()
{
    // The next draw takes a new seed from the counter, so the earlier sequence is not replayed.
    idum = 0;
    init = 0;
}

void SND_fn_vInitRandomSnd() {}

SndReal SND_fn_rGetRandomSnd(SndReal rMax)
{
    // Both operands carry the same scale, so the quotient is a fixed-point fraction below one,
    // which rMax then scales.
    return SND_fn_rMulRealRealQuickSnd(SND_fn_rDivRealRealSnd(fn_iSndRand(), 65535), rMax);
}

// Returns a fraction of a full turn, -0.25 to 0.25, in whole-degree steps without interpolation.
// The table covers positive slopes only, so the sign is set aside and put back at the end.
FLOAT SND_fn_fFastAtan(FLOAT x)
{
    const FLOAT a = x < 0.0f ? -x : x;
    INT Index;
    if (a <= gs_TanAngle[1].Tangent)
        Index = 0;
    else if (a >= gs_TanAngle[90].Tangent)
        Index = 90;
    else
    {
        INT Low = 0, High = 90, Previous = 0;
        // Halves the range while Low's tangent stays below a and High's does not. A repeated Mid
        // means the two are neighbours, and the lower one wins: 0.6 lies between 30 and 31 degrees
        // and returns 0.0833.
        for (;;)
        {
            const INT Mid = (Low + High) / 2;
            if (gs_TanAngle[Mid].Tangent < a)
                Low = Mid;
            else
                High = Mid;
            if (Mid == Previous)
            {
                Index = Mid;
                break;
            }
            Previous = Mid;
        }
        if (Index == 0 && a > 0.0f)
            Index = 1;
    }
    return x < 0.0f ? -gs_TanAngle[Index].Angle : gs_TanAngle[Index].Angle;
}
