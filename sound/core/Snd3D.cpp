/*
 * Places a voice in space: from the source's and the micro's positions, speeds and axes it works
 * out volume, pitch, and pan, surround or angle. SND_fn_vSndParToPrivSndPar stores the conversion
 * mode in the private parameters, then hands them to one of three converters: no position, no
 * micro, or one micro. The last joins the roll-off, placement and Doppler functions, which can
 * also be called alone. They share the default roll-off, the sound speed and the Doppler switch,
 * so changing one of these affects later conversions. Volumes are dB with 0 as full, and most
 * arithmetic is fixed point.
 */
#include "sound/core/Snd3D.h"

#include "console/Addr32.h"
#include "sound/core/Snd3DTables.h"
#include "sound/core/SndError.h"
#include "sound/core/SndMicro.h"
#include "sound/core/SndReal.h"
#include "sound/core/SndResource.h"
#include "sound/core/SndObjectType.h"
#include "sound/core/SndPlay.h"
#include "sound/core/SndVolume.h"
#include "sound/render/SndTimer.h"

// In the unit of the speed vectors; 0 turns Doppler off. SND_fn_rDopplerPitch multiplies it by a
// length of up to 0x400000, so a value above 511 could overflow 32 bits.
INT gs_lSoundSpeed = 300;
UBOOL gs_bDopplerActive = 1;
UBOOL gs_bNoMicroReported = 0;

namespace
{

const SndReal Half = C_SNDREAL_1 / 2;
// Until a setter replaces it, sounds are at full volume within half a unit and then follow the
// table law, with no background limit and no linear fade.
_RollOffParam gs_stDefaultRollOff = {Half, SND_ROLLOFF_DISABLED, SND_ROLLOFF_DISABLED, SND_ROLLOFF_DISABLED};

// Only the exact disabled value counts as off. An invalid-value marker would pass for a real
// distance, so Effective and SND_fn_vSetDefaultRollOff replace those first.
bool Enabled(SndReal Distance)
{
    return Distance != SND_ROLLOFF_DISABLED;
}

SndReal ClampDb(SndReal rdB)
{
    return rdB < C_SOUNDVOL_MINI_DB ? C_SOUNDVOL_MINI_DB : rdB;
}

_SndVector Sub(const _SndVector& a, const _SndVector& b)
{
    // Subtracting as DWORD makes an overflow wrap instead of being undefined for signed values.
    return {(SndReal)((DWORD)a.x - (DWORD)b.x), (SndReal)((DWORD)a.y - (DWORD)b.y), (SndReal)((DWORD)a.z - (DWORD)b.z)};
}

bool IsZero(const _SndVector* v)
{
    return !v->x && !v->y && !v->z;
}

// s / 256 * 128 / n2 + 64 along an axis, as pan and surround both measure it.
INT AxisValue(const _SndVector* pSource, const _SndVector* pMicro, const _SndVector* pAxis, INT& Sign)
{
    const _SndVector v = Sub(*pSource, *pMicro);
    const SndReal n = SND_fn_rPseudoNormeVectorSnd(&v);
    const SndReal s = SND_fn_rPseudoScalaireNormeVectorSnd(&v, pAxis);
    // The halved scale makes the final quotient 64 * s / n, which lies between -64 and 64. With n
    // = 65536 and s = 32768, n2 is 512 and the result is 128 * 128 / 512 = 32, giving a pan of 96
    // or a surround of 32.
    const INT n2 = (INT)(((SQWORD)n * 2) / 256);
    // Source and micro practically coincide, so there is no direction. Sign 0 makes the callers
    // use their middle value, and the division below never sees a zero.
    if (n2 == 0)
    {
        Sign = 0;
        return 0;
    }
    // Pseudo lengths are approximate, so the projection may reach or pass the length. Such sources
    // count as lying fully on the axis: Sign -1 or 1 selects an end value, and only Sign 2 makes
    // the returned number meaningful.
    if (s <= -n)
    {
        Sign = -1;
        return 0;
    }
    if (s >= n)
    {
        Sign = 1;
        return 0;
    }
    Sign = 2;
    return (INT)((SQWORD)(s / 256) * 128 / n2);
}

BYTE Limit128(INT Value)
{
    return (BYTE)(Value < 0 ? 0 : Value > 128 ? 128 : Value);
}

// The roll-off that applies: the given one with the default for its -2s.
_RollOffParam Effective(const _RollOffParam* pRollOff)
{
    _RollOffParam R = gs_stDefaultRollOff;
    if (pRollOff)
    {
        // The four distances are walked as an array from the first member, so _RollOffParam must
        // stay four consecutive SndReal fields in this order.
        const SndReal* In = &pRollOff->rDistSatur;
        SndReal* Out = &R.rDistSatur;
        for (INT i = 0; i < 4; i++)
            if (In[i] != SND_C_INVALID_VALUE)
                Out[i] = In[i];
    }
    return R;
}

// The public links hold the micro, linked.
bool IsLinked(const _SoundParam* pPublic, const SND_tdstMicroSxd* pMicro)
{
    // Links store micros as 32-bit handles, so the pointer is converted the same way before
    // comparing. The scan stops at SND_MAX_MICROS even if the link count is larger.
    const INT Handle = (INT)PtrToAddr32(pMicro);
    for (INT i = 0; i < pPublic->iNbLinks && i < SND_MAX_MICROS; i++)
        if (pPublic->astLinks[i].hMicro == Handle && pPublic->astLinks[i].bLinked)
            return true;
    return false;
}

SndReal MicroAttenuation(const _SoundParam* pPublic, const SND_tdstMicroSxd* pMicro)
{
    const _SndVector d = Sub(pPublic->stPos, pMicro->stPos);
    // The voice's own roll-off counts only when its flag is set; otherwise the null selects the
    // default.
    return SND_fn_rDistanceToVolumeEx(SND_fn_rPseudoNormeVectorSnd(&d),
                                      (pPublic->iFlags & C_SOUNDPARAM_ROLLOFF) ? &pPublic->stRollOff : nullptr);
}

} // namespace

void SND_fn_vSetDefaultSoundRollOff(const FLOAT afRollOff[4])
{
    const bool Transit = afRollOff[2] != -1.0f, Inaudible = afRollOff[3] != -1.0f;
    // Saturation must be positive because distances are divided by it, and silence may not begin
    // before the linear fade does. A rejected set leaves the current default unchanged.
    if (afRollOff[0] <= 0.0f || (Transit && Inaudible && afRollOff[3] < afRollOff[2]))
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Invalid default roll-off.");
        return;
    }
    _RollOffParam R;
    SndReal* Out = &R.rDistSatur;
    // -1.0 is mapped to the marker by hand, because converting it as a number would give a
    // fixed-point -1.0, which Enabled would take for a real distance.
    for (INT i = 0; i < 4; i++)
        Out[i] = afRollOff[i] == -1.0f ? SND_ROLLOFF_DISABLED : M_OruFloatToRealSnd(afRollOff[i]);
    SND_fn_vSetDefaultRollOffSnd(&R);
}

void SND_fn_vSetDefaultRollOff(const _RollOffParam* pRollOff)
{
    // Works on a copy, so the caller's markers survive. The stored default must hold no
    // invalid-value markers, since Effective falls back on it.
    _RollOffParam R = *pRollOff;
    if (R.rDistSatur == SND_C_INVALID_VALUE)
        R.rDistSatur = Half;
    SndReal* Rest = &R.rDistBackGround;
    for (INT i = 0; i < 3; i++)
        if (Rest[i] == SND_C_INVALID_VALUE)
            Rest[i] = SND_ROLLOFF_DISABLED;
    // A background limit nearer than the saturation distance would hold every distance inside the
    // full-volume zone, so it is dropped.
    if (R.rDistBackGround < R.rDistSatur)
        R.rDistBackGround = SND_ROLLOFF_DISABLED;
    gs_stDefaultRollOff = R;
}

void SND_fn_vGetDefaultRollOff(_RollOffParam* pRollOff)
{
    *pRollOff = gs_stDefaultRollOff;
}

// Looks up the attenuation for the ratio of distance to saturation distance. The first three
// limits choose one of four table rows, and each row has its own line A * r + B giving the column.
SndReal fn_rDist2Vol(SndReal rDistance, SndReal rDistSatur)
{
    if (rDistSatur <= 0)
    {
        _snd_assert_message("rDistSatur > 0", __FILE__, __LINE__, "\nDistSatur must be greater than 0.\n)");
        return C_SOUNDVOL_MINI_DB;
    }
    const SndReal r = SND_fn_rDivRealRealSnd(rDistance, rDistSatur);
    INT k = 0;
    while (k < 3 && g_rLimitTab[k] < r)
        k++;
    // The sum is fixed point, so the shift by 16 keeps its whole part as the column.
    INT Index = (INT)((DWORD)SND_fn_rMulRealRealSnd(g_rCoefA[k], r) + (DWORD)g_rCoefB[k]) >> 16;
    // Past the last limit, and once the columns run out, the dB value follows a straight line. It
    // can drop below the volume floor, so callers that need the floor clamp it themselves.
    if (r > g_rLimitTab[3] && Index >= 128)
        return (SndReal)((DWORD)SND_fn_rMulRealRealSnd(g_rCoefLinA, r) + (DWORD)g_rCoefLinB);
    // A ratio below 1 (a distance inside the saturation distance) reads the
    // first entry rather than before the table.
    Index = Index < 0 ? 0 : Index > 127 ? 127 : Index;
    return LocalisedVolume_table[k][Index];
}

SndReal SND_fn_rDistanceToVolume(SndReal rDistance)
{
    return SND_fn_rDistanceToVolumeEx(rDistance, nullptr);
}

SndReal SND_fn_rDistanceToVolumeEx(SndReal rDistance, const _RollOffParam* pRollOff)
{
    const _RollOffParam R = Effective(pRollOff);
    SndReal e = rDistance;
    // The cap comes first, so it also holds the linear fade still. With background 20, transit 10
    // and inaudible 30, a source at 100 is treated as being at 20 and never becomes silent.
    if (Enabled(R.rDistBackGround) && e > R.rDistBackGround)
        e = R.rDistBackGround;
    if (e < R.rDistSatur)
        return 0;
    // The linear fade needs both distances; with only one enabled, the table law applies
    // throughout.
    if (Enabled(R.rDistTransitLinear) && Enabled(R.rDistInaudible))
    {
        const SndReal T = R.rDistTransitLinear, I = R.rDistInaudible;
        if (e < T)
            return fn_rDist2Vol(e, R.rDistSatur);
        if (e >= I)
            return C_SOUNDVOL_MINI_DB;
        // The amplitude falls linearly from its value at T to nothing at I.
        const SndReal Gain = SND_fn_lConvertDb2LinearVolume(ClampDb(fn_rDist2Vol(T, R.rDistSatur)), 8) * 512;
        // Here T <= e < I, so the divisor is above zero even when the two distances were set
        // equal. With T = 10, I = 30 and e = 20 the fraction is 1 - 10 / 20 = 0.5, half the gain
        // at T.
        const SndReal Fraction = C_SNDREAL_1 - SND_fn_rDivRealRealSnd(e - T, I - T);
        return fn_rGetVolFadeAttenuation(SND_fn_rMulRealRealSnd(Fraction, Gain), SND_E_FADE_LIN);
    }
    return fn_rDist2Vol(e, R.rDistSatur);
}

SndReal SND_fn_rDopplerPitch(const _SndVector* pSourcePos, const _SndVector* pSourceSpeed, const _SndVector* pMicroPos,
                             const _SndVector* pMicroSpeed)
{
    if (!gs_lSoundSpeed || !gs_bDopplerActive)
        return C_SNDREAL_1;
    const _SndVector d = Sub(*pSourcePos, *pMicroPos);
    // Scaling the offset down by 256 keeps the products below small. The scale cancels out,
    // because numerator and denominator both carry it.
    const _SndVector v = {d.x >> 8, d.y >> 8, d.z >> 8};
    const SndReal n = SND_fn_rPseudoNormeVectorSnd(&v);
    // Gives up on coinciding positions, which have no direction, and on lengths whose product with
    // the sound speed might overflow.
    if (n == 0 || n > 0x400000)
        return C_SNDREAL_1;
    const SndReal c = n * gs_lSoundSpeed;
    // The offset points from micro to source, so a is positive when the source moves away and m is
    // positive when the micro moves towards it.
    const SndReal a = SND_fn_rScalaireVectorSnd(pSourceSpeed, &v);
    const SndReal m = SND_fn_rScalaireVectorSnd(pMicroSpeed, &v);
    // At or beyond the speed of sound the quotient would be zero, negative or divided by zero, so
    // the pitch is left unchanged.
    if (c <= a || m >= c)
        return C_SNDREAL_1;
    // With a sound speed of 300 and a still micro, a source receding at 30 gives (300 - 30) / 300
    // = 0.9, and one approaching at 30 gives 1.1.
    const SndReal Pitch = SND_fn_rDivRealRealSnd(c - a, c - m);
    SND_ASSERT_MSG(Pitch > 0, "Invalid Doppler effect, the speed of the micro and/or source is too high.");
    return Pitch;
}

BYTE SND_fn_ucPositionToPan(const _SndVector* pSourcePos, const _SndVector* pMicroPos, const _SndVector* pMicroNormal,
                            const _SndVector* pMicroTangent)
{
    SND_ASSERT_MSG(!IsZero(pMicroNormal), "Microphone's normal vector must not be null");
    SND_ASSERT_MSG(!IsZero(pMicroTangent), "Microphone's tangeant vector must not be null");
    INT Sign;
    const INT Value = AxisValue(pSourcePos, pMicroPos, pMicroTangent, Sign);
    // The tangent points to the right: a source fully along it gives 128, one fully against it
    // gives 0.
    return Sign == 0 ? (BYTE)C_SOUNDPAN_CENTER : Sign < 0 ? (BYTE)0 : Sign == 1 ? (BYTE)128 : Limit128(Value + 64);
}

BYTE SND_fn_ucPositionToDolby(const _SndVector* pSourcePos, const _SndVector* pMicroPos, const _SndVector* pMicroNormal)
{
    SND_ASSERT_MSG(!IsZero(pMicroNormal), "Microphone's normal vector must not be null");
    INT Sign;
    const INT Value = AxisValue(pSourcePos, pMicroPos, pMicroNormal, Sign);
    // Runs opposite to the pan: a source fully along the normal is in front and gives 0, one
    // behind gives 128.
    return Sign == 0 ? (BYTE)64 : Sign < 0 ? (BYTE)128 : Sign == 1 ? (BYTE)0 : Limit128(64 - Value);
}

FLOAT fn_fGetObjectAngleWithMicroNor(const _SndVector* pSourcePos)
{
    SND_ASSERT_MSG(SND_GetNbMicro() == 1, "Invalid number of microphone");
    const SND_tdstMicroSxd* Micro = SND_fn_pstGetFirstMicroSxd();
    if (!Micro)
    {
        _snd_assert_message("Micro", __FILE__, __LINE__, "Invalid microphone.");
        return 0.0f;
    }
    const FLOAT dx = M_RealToOruFloatSnd(pSourcePos->x) - M_RealToOruFloatSnd(Micro->stPos.x);
    const FLOAT dy = M_RealToOruFloatSnd(pSourcePos->y) - M_RealToOruFloatSnd(Micro->stPos.y);
    const FLOAT dz = M_RealToOruFloatSnd(pSourcePos->z) - M_RealToOruFloatSnd(Micro->stPos.z);
    // x is the offset along the micro's normal and y along its tangent, so angle 0 lies straight
    // ahead and 0.25 towards the tangent.
    const FLOAT x = dx * M_RealToOruFloatSnd(Micro->stNormal.x) + dy * M_RealToOruFloatSnd(Micro->stNormal.y) +
                    dz * M_RealToOruFloatSnd(Micro->stNormal.z);
    const FLOAT y = dx * M_RealToOruFloatSnd(Micro->stTangent.x) + dy * M_RealToOruFloatSnd(Micro->stTangent.y) +
                    dz * M_RealToOruFloatSnd(Micro->stTangent.z);
    FLOAT Angle;
    // Sources exactly on an axis are settled first, which also keeps x from being a zero divisor.
    if (x == 0.0f)
        Angle = y == 0.0f ? 0.0f : y > 0.0f ? 0.25f : 0.75f;
    else if (y == 0.0f)
        Angle = x > 0.0f ? 0.0f : 0.5f;
    else
    {
        // The arctangent, in turns, cannot tell opposite quadrants apart, so the sign of y decides
        // the offset. For x = -1, y = 1 it is -0.125 and the angle becomes 0.375.
        const FLOAT a = SND_fn_fFastAtan(y / x);
        if (a < 0.0f)
            Angle = y > 0.0f ? a + 0.5f : a + 1.0f;
        else if (a == 0.0f)
            Angle = y > 0.0f ? 0.5f : 0.0f;
        else
            Angle = y < 0.0f ? a + 0.5f : a;
    }
    SND_ASSERT_MSG(Angle >= 0.0f && Angle < 1.0f, "Invalid angle.");
    return Angle;
}

// One table serves both sides: the right reads the entry at the pan, the left the mirrored one.
// With a right end of 128, pan 96 reads entry 96 for the right and 32 for the left. Each side is
// held at the volume floor.
void SND_fn_vVolPanToVolLR(SndReal rdB, BYTE ucPan, UBOOL, SndReal* pLeft, SndReal* pRight)
{
    SND_ASSERT_MSG(rdB >= C_SOUNDVOL_MINI_DB && rdB <= C_SOUNDVOL_MAXI_DB, "Invalid volume value.");
    SND_ASSERT_MSG(ucPan <= C_SOUNDPAN_RIGHT, "Invalid panning value.");
    if (!pLeft || !pRight)
        return;
    // A pan past the right reads the right's entry, not past the table.
    const INT Pan = ucPan > C_SOUNDPAN_RIGHT ? (INT)C_SOUNDPAN_RIGHT : (INT)ucPan;
    *pRight = ClampDb(rdB + gs_arPanToRVol_dB[Pan]);
    *pLeft = ClampDb(rdB + gs_arPanToRVol_dB[C_SOUNDPAN_RIGHT - Pan]);
}

FLOAT SND_fn_fGetDolbyLtCoef(INT lAngle)
{
    if (lAngle < 0 || lAngle >= 720)
    {
        _snd_assert_message("lAngle >= 0 && lAngle < 720", __FILE__, __LINE__, "Invalid angle");
        return 0.0f;
    }
    // The table covers one turn; angle 400 gives the negated entry 40.
    return lAngle < 360 ? g_fDolbyLtCoef[lAngle] : -g_fDolbyLtCoef[lAngle - 360];
}

FLOAT SND_fn_fGetDolbyRtCoef(INT lAngle)
{
    if (lAngle < 0 || lAngle >= 720)
    {
        _snd_assert_message("lAngle >= 0 && lAngle < 720", __FILE__, __LINE__, "Invalid angle");
        return 0.0f;
    }
    return lAngle < 360 ? g_fDolbyRtCoef[lAngle] : -g_fDolbyRtCoef[lAngle - 360];
}

// Takes the shorter way round from the previous angle, so the coefficients, whose sign flips after
// a full turn, do not jump. The result equals the sound angle modulo 360 and must be passed back
// as the next previous angle.
INT SND_fn_lSoundAngleToDolbyAngle(INT lPreviousDolbyAngle, INT lSoundAngle)
{
    SND_ASSERT_MSG(lPreviousDolbyAngle >= 0 && lPreviousDolbyAngle < 720,
                   "SND_fn_lSoundAngleToDolbyAngle() lPreviousDolbyAngle is not valid");
    SND_ASSERT_MSG(lSoundAngle >= 0 && lSoundAngle < 360,
                   "SND_fn_lSoundAngleToDolbyAngle() lCurrentSoundAngle is not valid");
    const INT p = ((lPreviousDolbyAngle % 360) + 360) % 360;
    const INT D = lSoundAngle > p ? lSoundAngle - p : p - lSoundAngle;
    INT Move;
    // From 350 to 10 the difference is 340, so the move is +20 and the result 370 rather than 10.
    // From 5 to 355 the move is -10, and -5 wraps to 715.
    if (D <= 180)
        Move = lSoundAngle - p;
    else
        Move = lSoundAngle > p ? -(360 - D) : 360 - D;
    INT New = lPreviousDolbyAngle + Move;
    if (New < 0)
        New += 720;
    else if (New >= 720)
        New -= 720;
    SND_ASSERT_MSG(New >= 0 && New < 720, "SND_fn_lSoundAngleToDolbyAngle() lNewDolbyAngle is not valid");
    return New;
}

// Copies the caller's pitch and volume unclamped. Only the placement fields of the current mode
// are written; the others keep their old contents, so eMode must be set beforehand.
void Snd_ParConv_ConvertWithNoPosition(const _SoundParam* pPublic, _PrivateSoundParam* pPrivate)
{
    pPrivate->rPitch = pPublic->rPitch;
    pPrivate->rVolume = pPublic->rVolume;
    switch (pPrivate->eMode)
    {
    case SND_E_CONV_ANGLE:
        pPrivate->lAngle = 0;
        break;
    case SND_E_CONV_PAN:
        pPrivate->ucPan = pPublic->ucPan;
        break;
    case SND_E_CONV_PAN_SURROUND:
        pPrivate->ucPan = pPublic->ucPan;
        pPrivate->ucSurround = 0;
        break;
    default:
        break;
    }
}

// Falls back to unchanged pitch, 0 dB and a centred placement, ignoring the voice's own pitch and
// volume. The flag keeps the message from repeating for each voice.
void Snd_ParConv_ConvertWithNoMicro(const _SoundParam*, _PrivateSoundParam* pPrivate)
{
    if (!gs_bNoMicroReported)
    {
        gs_bNoMicroReported = 1;
        SND_fn_vDisplayError(SND_ERR_REQUEST, "You should define a microphone to play a 3D Sound");
    }
    pPrivate->rPitch = C_SNDREAL_1;
    pPrivate->rVolume = 0;
    pPrivate->ucPan = C_SOUNDPAN_CENTER;
    pPrivate->ucSurround = 0;
    pPrivate->lAngle = 0;
}

void Snd_ParConv_ConvertWithOneMicro(const _SoundParam* pPublic, _PrivateSoundParam* pPrivate)
{
    SND_ASSERT_MSG(SND_GetNbMicro() == 1, "Current version of OVIX only accept 1 micro");
    const SND_tdstMicroSxd* Micro = SND_fn_pstGetFirstMicroSxd();
    SndReal Attenuation = 0, Doppler = C_SNDREAL_1;
    BYTE Pan = C_SOUNDPAN_CENTER, Surround = 0;
    INT Angle = 0;
    // With an inactive or unlinked micro the neutral values above stand: no attenuation, no
    // Doppler, centre pan.
    if (Micro && !(Micro->ucFlags & SND_MICRO_INACTIVE) && IsLinked(pPublic, Micro))
    {
        Attenuation = MicroAttenuation(pPublic, Micro);
        if (pPrivate->eMode == SND_E_CONV_ANGLE)
            Angle = SndFloatToInt(360.0f * fn_fGetObjectAngleWithMicroNor(&pPublic->stPos));
        else
        {
            Pan = SND_fn_ucPositionToPan(&pPublic->stPos, &Micro->stPos, &Micro->stNormal, &Micro->stTangent);
            if (pPrivate->eMode == SND_E_CONV_PAN_SURROUND)
                Surround = SND_fn_ucPositionToDolby(&pPublic->stPos, &Micro->stPos, &Micro->stNormal);
        }
        if (!(pPublic->iFlags & C_SOUNDPARAM_NO_DOPPLER))
            Doppler = SND_fn_rDopplerPitch(&pPublic->stPos, &pPublic->stSpeed, &Micro->stPos, &Micro->stSpeed);
    }
    pPrivate->rPitch = SND_fn_rMulRealRealSnd(Doppler, pPublic->rPitch);
    // Attenuation and the voice's volume are both dB, so they add. The clamp is needed because
    // either the sum or the table law can fall below the floor.
    pPrivate->rVolume = ClampDb(Attenuation + pPublic->rVolume);
    pPrivate->ucPan = Pan;
    pPrivate->ucSurround = Surround;
    pPrivate->lAngle = Angle;
}

void SND_fn_vSndParToPrivSndPar(const _SoundParam* pPublic, _PrivateSoundParam* pPrivate, INT eMode)
{
    if (!pPublic || !pPrivate)
    {
        SND_ASSERT_MSG(pPublic, "SND_fn_vSoundParamToPrivateSoundParam : pPublic3DSoundParam is NULL");
        SND_ASSERT_MSG(pPrivate, "SND_fn_vSoundParamToPrivateSoundParam : pPrivate3DSoundParam is NULL");
        return;
    }
    // An invalid mode is reported, but the conversion continues with the mode already in pPrivate,
    // so that field should be initialised.
    if (eMode >= SND_E_CONV_PAN && eMode <= SND_E_CONV_ANGLE)
        pPrivate->eMode = (BYTE)eMode;
    else
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Invalid conversion mode.");
    if (pPublic->iFlags & C_SOUNDPARAM_NO_POSITION)
        Snd_ParConv_ConvertWithNoPosition(pPublic, pPrivate);
    else if (SND_GetNbMicro() == 0)
        Snd_ParConv_ConvertWithNoMicro(pPublic, pPrivate);
    else
        Snd_ParConv_ConvertWithOneMicro(pPublic, pPrivate);
}

void SND_fn_vBestConvertionForSndParToPrivSndPar(const _SoundParam* pPublic, _PrivateSoundParam* pPrivate, INT eMode,
                                                 const _tdstBlockResourceMem* pResource)
{
    const bool Multichannel = SndResNbChannels(pResource) >= 2;
    // Samples of two or more channels are placed by pan, as is a voice without a position that
    // asked for an angle, since only pan mode carries over its own pan.
    if ((pResource && pResource->eType == TYPE_SAMPLE && Multichannel) ||
        (eMode == SND_E_CONV_ANGLE && pPublic && (pPublic->iFlags & C_SOUNDPARAM_NO_POSITION)))
        eMode = SND_E_CONV_PAN;
    SND_fn_vSndParToPrivSndPar(pPublic, pPrivate, eMode);
    // Must follow the conversion, which writes ucPan itself.
    if (pPrivate && Multichannel && !(pResource->uRes.stSample.ulFlags & SND_SAMPLE_NOT_CENTRED))
        pPrivate->ucPan = C_SOUNDPAN_CENTER;
}

// Measures distance attenuation alone; the voice's own volume is not added.
SndReal SND_fn_rGetNormeSxd(const _SoundParam* pPublic)
{
    if (pPublic->iFlags & C_SOUNDPARAM_NO_POSITION)
        return 0;
    if (SND_GetNbMicro() == 0)
        return C_SOUNDVOL_MINI_DB;
    // Starting at the floor means inactive or unlinked micros cannot raise the result, and table
    // values below the floor cannot lower it.
    SndReal Loudest = C_SOUNDVOL_MINI_DB;
    for (const SND_tdstMicroSxd* Micro = SND_fn_pstGetFirstMicroSxd(); Micro; Micro = Micro->pNext)
    {
        const SndReal v = !(Micro->ucFlags & SND_MICRO_INACTIVE) && IsLinked(pPublic, Micro)
                              ? MicroAttenuation(pPublic, Micro)
                              : C_SOUNDVOL_MINI_DB;
        if (v > Loudest)
            Loudest = v;
    }
    return Loudest;
}
