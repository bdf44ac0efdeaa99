/*
 * Checks the sound engine's 3D maths: distance to volume, position to pan, surround and angle,
 * Doppler pitch, and the conversion of public sound parameters to private ones. Values are 16.16
 * fixed point, so R and Db convert between test numbers and engine numbers. The fixture resets the
 * reports, the micros and the default roll-off around every test, because the engine keeps them in
 * globals. Tests that need a listener call AddMicro first and then build their sound with Sound,
 * which copies the current micro index into the link.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/XnStandIns.h"
#include "sound/core/Snd3D.h"
#include "sound/core/SndError.h"
#include "sound/core/SndMicro.h"
#include "sound/core/SndResource.h"

namespace
{

// The cast cuts toward zero instead of rounding, so R(0.5) is 32768 exactly while R(0.4) is 26214,
// from 26214.4.
constexpr SndReal R(double Value)
{
    return (SndReal)(Value * 65536.0);
}

// Turns an engine volume back into decibels for a comparison with a tolerance: -196608 reads as
// -3.0.
double Db(SndReal Value)
{
    return Value / 65536.0;
}

// A micro at the origin facing +z with +x to its right.
class Snd3DTest : public ::testing::Test
{
protected:
    // -1 means no micro was created, and TearDown then destroys none.
    INT Micro = -1;
    void SetUp() override
    {
        SndReportsClear();
        ClearStandInCalls();
        SND_fn_eInitSxdMic();
        StartRollOff();
        gs_bNoMicroReported = 0; // said once a run: here from the start
    }
    // Runs after a failed test as well, so neither a micro nor a changed roll-off reaches the next
    // one.
    void TearDown() override
    {
        if (Micro != -1)
            SND_fn_vDestroyMicroSxdMic(Micro);
        StartRollOff(); // for the tests that follow
    }
    // The default roll-off a run starts with.
    static void StartRollOff()
    {
        // Four invalid values select the built-in roll-off, which DefaultRollOff below reads back
        // as a saturation distance of 0.5 and no background distance.
        const _RollOffParam Default = {SND_C_INVALID_VALUE, SND_C_INVALID_VALUE, SND_C_INVALID_VALUE,
                                       SND_C_INVALID_VALUE};
        SND_fn_vSetDefaultRollOff(&Default);
    }
    // With Active false the micro exists but has received no parameters.
    void AddMicro(bool Active = true)
    {
        const _MicroParam P = {{0, 0, 0}, {0, 0, 0}, {0, 0, R(1)}, {R(1), 0, 0}};
        Micro = SND_fn_lCreateMicroSxdMic(Active ? &P : nullptr);
    }
    // A positioned sound heard through the micro.
    _SoundParam Sound(double x, double y, double z)
    {
        // Zeroed memory gives a sound at 0 dB, at rest and with no flags, so it counts as
        // positioned. Micro is read here, so a sound built before AddMicro is linked to -1.
        _SoundParam P;
        std::memset(&P, 0, sizeof(P));
        P.rPitch = C_SNDREAL_1;
        P.ucPan = 64;
        P.stPos = {R(x), R(y), R(z)};
        P.iNbLinks = 1;
        P.astLinks[0] = {Micro, 1};
        P.stRollOff = {SND_C_INVALID_VALUE, SND_C_INVALID_VALUE, SND_C_INVALID_VALUE, SND_C_INVALID_VALUE};
        return P;
    }
};

TEST_F(Snd3DTest, DistanceToVolume)
{
    // The default saturation distance is 0.5, so 2 is four times as far. The exact law gives -20 *
    // log10(4) = -12.04; the expected figure is the engine's table approximation of it.
    EXPECT_NEAR(Db(SND_fn_rDistanceToVolume(R(2))), -12.0009, 0.0001);
    // Inside the saturation distance, 0.4 against 0.5, the volume stays at 0 dB.
    EXPECT_EQ(SND_fn_rDistanceToVolume(R(0.4)), 0);
    // Saturation at 3, no background distance, a faster fall from 10 on, and silence from 29.
    const _RollOffParam Fade = {R(3), SND_ROLLOFF_DISABLED, R(10), R(29)};
    struct FCase
    {
        // 2 lies inside the saturation distance, 9.99 and 10 sit on either side of the start of
        // the fade, 19.5 is halfway through it, and 29 and beyond give -96 dB.
        double Distance, dB;
    } const Cases[] = {{2, 0}, {9.99, -10.447}, {10, -10.323}, {19.5, -16.124}, {28.9, -42.144}, {29, -96}, {500, -96}};
    for (const FCase& C : Cases)
        EXPECT_NEAR(Db(SND_fn_rDistanceToVolumeEx(R(C.Distance), &Fade)), C.dB, 0.001) << C.Distance;
    // No quieter beyond the background distance; -2 takes the default.
    const _RollOffParam Background = {R(1), R(4), SND_C_INVALID_VALUE, SND_C_INVALID_VALUE};
    EXPECT_EQ(SND_fn_rDistanceToVolumeEx(R(1000), &Background), SND_fn_rDistanceToVolumeEx(R(4), &Background));
    // The law over the table's four spans and the line beyond them.
    for (double r = 1.0; r < 2000.0; r *= 1.37)
    {
        // The two formulas meet at 251.19, where both give about -48 dB: -20 * log10(251.19) is
        // -48.0 and -0.03476 * 251.19 - 39.267 is -47.998.
        const double Expected = r <= 251.19 ? -20.0 * std::log10(r) : -0.03476 * r - 39.267;
        EXPECT_NEAR(Db(fn_rDist2Vol(R(r), C_SNDREAL_1)), Expected, 0.2) << r;
    }
    // The law works on distance divided by saturation, so a saturation of 0 has no answer; the
    // call reports it and returns the lowest volume.
    EXPECT_EQ(fn_rDist2Vol(R(3), 0), C_SOUNDVOL_MINI_DB);
    EXPECT_TRUE(SndReported(SND_REPORT_ASSERT, "DistSatur must be greater than 0."));
}

TEST_F(Snd3DTest, DefaultRollOff)
{
    _RollOffParam Out;
    SND_fn_vGetDefaultRollOff(&Out);
    EXPECT_EQ(Out.rDistSatur, R(0.5));
    EXPECT_EQ(Out.rDistBackGround, SND_ROLLOFF_DISABLED);

    // Bad1 has a saturation distance of 0, and Bad2 becomes inaudible at 5, before its fade starts
    // at 10. Each is refused with one report.
    const FLOAT Bad1[4] = {0.0f, -1.0f, -1.0f, -1.0f}, Bad2[4] = {1.0f, -1.0f, 10.0f, 5.0f};
    SND_fn_vSetDefaultSoundRollOff(Bad1);
    SND_fn_vSetDefaultSoundRollOff(Bad2);
    EXPECT_EQ(SndReportCount(), 2);
    // The background distance 1 is below the saturation distance 2. Only that field is switched
    // off; the rest of the set is accepted.
    const FLOAT Good[4] = {2.0f, 1.0f, 10.0f, 20.0f};
    SND_fn_vSetDefaultSoundRollOff(Good);
    SND_fn_vGetDefaultRollOff(&Out);
    EXPECT_EQ(Out.rDistSatur, R(2));
    EXPECT_EQ(Out.rDistBackGround, SND_ROLLOFF_DISABLED); // below the saturation distance
    EXPECT_EQ(Out.rDistInaudible, R(20));
}

TEST_F(Snd3DTest, PanSurroundAndDoppler)
{
    const _SndVector Origin = {0, 0, 0}, Normal = {0, 0, R(1)}, Tangent = {R(1), 0, 0};
    struct FCase
    {
        // Pan runs from 0 on the left to 128 on the right, surround from 0 in front to 128 behind,
        // with 64 in the middle. At (1, 1) both move by 42: pan to 64 + 42 = 106, surround to 64 -
        // 42 = 22. A sound at the micro itself has no direction and gets 64 for both.
        double x, z;
        BYTE Pan, Surround;
    } const Cases[] = {
        {0, 0, 64, 64}, {5, 0, 128, 64}, {-5, 0, 0, 64}, {0, 5, 64, 0}, {0, -5, 64, 128}, {1, 1, 106, 22},
    };
    for (const FCase& C : Cases)
    {
        const _SndVector Pos = {R(C.x), 0, R(C.z)};
        EXPECT_EQ(SND_fn_ucPositionToPan(&Pos, &Origin, &Normal, &Tangent), C.Pan) << C.x << ", " << C.z;
        EXPECT_EQ(SND_fn_ucPositionToDolby(&Pos, &Origin, &Normal), C.Surround) << C.x << ", " << C.z;
    }

    const _SndVector Far = {R(100), 0, 0}, Still = {0, 0, 0};
    const _SndVector Closing = {R(-30), 0, 0}, Receding = {R(300), 0, 0};
    // 1.1 * 65536 is 72089.6, cut to 72089.
    EXPECT_EQ(SND_fn_rDopplerPitch(&Far, &Closing, &Origin, &Still), 72089); // 1.1
    EXPECT_EQ(SND_fn_rDopplerPitch(&Far, &Receding, &Origin, &Still), C_SNDREAL_1);
    // With no distance between sound and micro there is no line to measure the speed along, so the
    // pitch is unchanged.
    EXPECT_EQ(SND_fn_rDopplerPitch(&Origin, &Closing, &Origin, &Still), C_SNDREAL_1);
    // This switch is a global, so it must be turned on again below or later tests would get no
    // Doppler effect.
    gs_bDopplerActive = 0;
    EXPECT_EQ(SND_fn_rDopplerPitch(&Far, &Closing, &Origin, &Still), C_SNDREAL_1);
    gs_bDopplerActive = 1;
}

TEST_F(Snd3DTest, VolumesOfPansAndDolbyAngles)
{
    SndReal Left = 1, Right = 1;
    // At full right the left side drops to the lowest volume and the right keeps all of it. At the
    // centre both sides keep the full -10 dB, so centring costs no volume.
    SND_fn_vVolPanToVolLR(R(-10), 128, 0, &Left, &Right);
    EXPECT_EQ(Left, C_SOUNDVOL_MINI_DB);
    EXPECT_EQ(Right, R(-10));
    SND_fn_vVolPanToVolLR(R(-10), 64, 0, &Left, &Right);
    EXPECT_EQ(Left, R(-10));
    EXPECT_EQ(Right, R(-10));
    SND_fn_vVolPanToVolLR(R(-10), 200, 0, &Left, &Right); // past the right: read as the right
    EXPECT_EQ(Right, R(-10));
    EXPECT_TRUE(SndReported(SND_REPORT_ASSERT, "Invalid panning value."));
    // 7 is a marker: with one output pointer null, the other is not written either.
    Left = 7;
    SND_fn_vVolPanToVolLR(R(-10), 64, 0, &Left, nullptr);
    EXPECT_EQ(Left, 7);

    // Dolby angles cover two turns, 0 to 719, and the result is the sound's angle or that plus
    // 360, whichever is nearer to the previous one around the 720 circle. From 350, angle 10
    // becomes 370, a step of 20 rather than 340. From 10, angle 350 becomes 710, 20 back through
    // zero. From 400, both 220 and 580 are 180 away, and 580 is taken.
    struct FCase
    {
        INT Previous, Sound, Expected;
    } const Cases[] = {{350, 10, 370}, {10, 350, 710}, {0, 90, 90}, {700, 10, 10}, {400, 220, 580}};
    for (const FCase& C : Cases)
        EXPECT_EQ(SND_fn_lSoundAngleToDolbyAngle(C.Previous, C.Sound), C.Expected) << C.Previous << ", " << C.Sound;

    EXPECT_FLOAT_EQ(SND_fn_fGetDolbyLtCoef(0), std::sqrt(0.5f));
    // The right values fit sin(45 + angle / 2): 90 gives sin 90 = 1 and 360 gives sin 225 =
    // -0.7071. One turn flips the sign, which is why the angles need two.
    EXPECT_FLOAT_EQ(SND_fn_fGetDolbyRtCoef(360), -std::sqrt(0.5f));
    EXPECT_FLOAT_EQ(SND_fn_fGetDolbyRtCoef(90), 1.0f);
    SndReportsClear();
    // 720 and -1 lie just outside the range; each returns 0 and adds one report.
    EXPECT_EQ(SND_fn_fGetDolbyLtCoef(720), 0.0f);
    EXPECT_EQ(SND_fn_fGetDolbyRtCoef(-1), 0.0f);
    EXPECT_EQ(SndReportCount(), 2);
}

TEST_F(Snd3DTest, PublicToPrivateParameters)
{
    // Without a micro: full volume in the centre, said once.
    _SoundParam P = Sound(5, 0, 0);
    P.rVolume = R(-3);
    _PrivateSoundParam Out = {};
    // The -3 dB given is not used here: the result is 0 dB, in the centre.
    SND_fn_vSndParToPrivSndPar(&P, &Out, SND_E_CONV_PAN);
    EXPECT_EQ(Out.rVolume, 0);
    EXPECT_EQ(Out.ucPan, 64);
    SND_fn_vSndParToPrivSndPar(&P, &Out, SND_E_CONV_PAN);
    EXPECT_EQ(SndReportCount(), 1);

    AddMicro();
    // Built again because the earlier sound still holds the link to micro -1.
    P = Sound(2, 0, 0);
    P.rVolume = R(-3);
    SND_fn_vSndParToPrivSndPar(&P, &Out, SND_E_CONV_PAN_SURROUND);
    // The sound's own -3 dB is added to the -12.0009 dB of distance 2.
    EXPECT_NEAR(Db(Out.rVolume), -15.0009, 0.0001);
    EXPECT_EQ(Out.ucPan, 128);
    EXPECT_EQ(Out.ucSurround, 64);
    EXPECT_EQ(Out.rPitch, C_SNDREAL_1);
    SND_fn_vSndParToPrivSndPar(&P, &Out, SND_E_CONV_ANGLE);
    EXPECT_EQ(Out.lAngle, 90);

    // Not linked to the micro: neither attenuated nor placed.
    P.astLinks[0].bLinked = 0;
    SND_fn_vSndParToPrivSndPar(&P, &Out, SND_E_CONV_PAN);
    EXPECT_EQ(Out.rVolume, R(-3));
    EXPECT_EQ(Out.ucPan, 64);
    // The norm differs from the conversion here: an unlinked sound keeps its -3 dB above but has
    // the lowest norm.
    EXPECT_EQ(SND_fn_rGetNormeSxd(&P), C_SOUNDVOL_MINI_DB);

    // Not positioned: pan and volume as given.
    P.iFlags = C_SOUNDPARAM_NO_POSITION;
    P.ucPan = 10;
    SND_fn_vSndParToPrivSndPar(&P, &Out, SND_E_CONV_PAN);
    EXPECT_EQ(Out.ucPan, 10);
    EXPECT_EQ(Out.rVolume, R(-3));
    EXPECT_EQ(SND_fn_rGetNormeSxd(&P), 0);

    // A stereo sample is placed by pan, centred unless it says otherwise.
    _tdstBlockResourceMem Stereo = {};
    Stereo.eType = TYPE_SAMPLE;
    Stereo.uRes.stSample.uwNbChannels = 2;
    P = Sound(2, 0, 0);
    // An angle is asked for, but the two channels make the call choose pan, and it records that
    // choice in eMode. The sound lies to the right, yet pan stays 64 until the flag below lets
    // position count.
    SND_fn_vBestConvertionForSndParToPrivSndPar(&P, &Out, SND_E_CONV_ANGLE, &Stereo);
    EXPECT_EQ(Out.eMode, SND_E_CONV_PAN);
    EXPECT_EQ(Out.ucPan, 64);
    Stereo.uRes.stSample.ulFlags = SND_SAMPLE_NOT_CENTRED;
    SND_fn_vBestConvertionForSndParToPrivSndPar(&P, &Out, SND_E_CONV_ANGLE, &Stereo);
    EXPECT_EQ(Out.ucPan, 128);
    EXPECT_NEAR(Db(SND_fn_rGetNormeSxd(&P)), -12.0009, 0.0001);
}

TEST_F(Snd3DTest, AMicroWithoutParametersPlacesNothing)
{
    // A micro that exists but has no parameters gives the same result as having none: 0 dB in the
    // centre.
    AddMicro(false);
    _SoundParam P = Sound(2, 0, 0);
    _PrivateSoundParam Out = {};
    SND_fn_vSndParToPrivSndPar(&P, &Out, SND_E_CONV_PAN);
    EXPECT_EQ(Out.rVolume, 0);
    EXPECT_EQ(Out.ucPan, 64);
}

} // namespace
