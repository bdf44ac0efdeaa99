/*
 * Runs the microphones and the object parameters against a started sound engine. Game callbacks
 * are small functions with fixed answers; the update asks them for the microphone's vectors, and
 * GetObjectParam asks them for an object's position, link and roll-off. SetUp starts the link
 * before initialising the engine and clears the reports that start-up left, and TearDown shuts the
 * engine down before the media fixture. Positions and distances go in as floats and come out in
 * 16.16 fixed point.
 */
#include "fixtures/SoundFixture.h"

#include <cstring>

#include "console/Addr32.h"
#include "fixtures/SoundLink.h"
#include "sound/core/SndError.h"
#include "sound/core/SndInit.h"
#include "sound/core/SndMicro.h"
#include "sound/core/SndObjectType.h"

namespace
{

constexpr SndReal Real(double Value)
{
    // One is 65536, so Real(0.5) is 32768; the cast drops what is left below 1/65536.
    return (SndReal)(Value * 65536.0);
}

// GiveRollOff is a plain function with no context argument, so the case under test reaches it
// through this global.
_SND_tdstRollOffParam GRollOff;
UBOOL GiveRollOff(INT, _SND_tdstRollOffParam* pOut)
{
    *pOut = GRollOff;
    return 1;
}
UBOOL NeverLinked(INT, INT)
{
    return 0;
}
void At7(INT, _SND_tdstVectorFloat* pOut)
{
    *pOut = {7.0f, 0.0f, 0.0f};
}
void Zero(INT, _SND_tdstVectorFloat* pOut)
{
    *pOut = {0.0f, 0.0f, 0.0f};
}

class SndMicroTest : public SoundMediaTest
{
protected:
    _SND_tdstInitStruct Init = {1, 0, ""};
    void SetUp() override
    {
        SoundMediaTest::SetUp();
        StartSoundLink();
        ASSERT_EQ(SND_fn_eInitSound(&Init), 1);
        SndReportsClear();
    }
    void TearDown() override
    {
        SND_fn_vDesInitSound();
        SoundMediaTest::TearDown();
    }
    _SoundParam ObjectParam(INT Object, INT Type)
    {
        _SoundParam P;
        // The fill makes a field that GetObjectParam leaves unwritten show up as 0x55 bytes and
        // not pass for a zero.
        std::memset(&P, 0x55, sizeof(P));
        // The link count is an input to the call, so it is set after the fill and before
        // GetObjectParam.
        P.iNbLinks = SndActiveMicroCount();
        GetObjectParam(-1, Object, Type, &P);
        return P;
    }
};

TEST_F(SndMicroTest, TwoMicrosAtMost)
{
    const INT First = SND_fn_lCreateSoundMicro(), Second = SND_fn_lCreateSoundMicro();
    EXPECT_NE(First, -1);
    EXPECT_NE(Second, -1);
    // The third request is refused with -1 and a report, and the count stays at 2. Destroying the
    // microphones makes room again, as the last line shows.
    EXPECT_EQ(SND_fn_lCreateSoundMicro(), -1);
    EXPECT_TRUE(SndReported(SND_ERR_REQUEST));
    EXPECT_EQ(SND_GetNbMicro(), 2);
    SND_fn_vDestroyAllSoundMicros();
    EXPECT_EQ(SND_GetNbMicro(), 0);
    EXPECT_EQ(SndActiveMicroCount(), 0);
    EXPECT_NE(SND_fn_lCreateSoundMicro(), -1);
}

TEST_F(SndMicroTest, TheUpdateGivesTheMicroItsParameters)
{
    SND_fn_lCreateSoundMicro();
    ASSERT_NE(SND_fn_pstGetFirstMicroSxd(), nullptr);
    // A new microphone stays inactive until an update has given it its vectors.
    EXPECT_TRUE(SND_fn_pstGetFirstMicroSxd()->ucFlags & SND_MICRO_INACTIVE);
    // Slot 0 answers for the position; the zero vectors from the other slots bring out the
    // replacement of null directions.
    const SND_td_pfn_vRetMicroSound Callbacks[4] = {At7, Zero, Zero, Zero};
    SND_fn_vSetRetSoundMicros(Callbacks);
    SND_fn_vSynchroSound();
    const SND_tdstMicroSxd* Micro = SND_fn_pstGetFirstMicroSxd();
    EXPECT_FALSE(Micro->ucFlags & SND_MICRO_INACTIVE);
    EXPECT_EQ(Micro->stPos.x, Real(7));
    // Zero orientation vectors are reported and replaced.
    EXPECT_EQ(Micro->stNormal.x, Real(1));
    EXPECT_EQ(Micro->stTangent.y, Real(1));
    EXPECT_TRUE(SndReported(SND_REPORT_ASSERT, "Microphone's normal vector must not be null"));
    EXPECT_TRUE(SndReported(SND_REPORT_ASSERT, "Microphone's tangeant vector must not be null"));

    // A null callback is reported and never called.
    const SND_td_pfn_vRetMicroSound Missing[4] = {nullptr, Zero, At7, At7};
    SND_fn_vSetRetSoundMicros(Missing);
    EXPECT_TRUE(SndReported(SND_REPORT_ASSERT, "Invalid Micro Position callback function."));
    SND_fn_vSynchroSound();
    // The x of 7 from the first update is gone: without a position callback it becomes 0 and does
    // not keep its old value.
    EXPECT_EQ(SND_fn_pstGetFirstMicroSxd()->stPos.x, 0);
}

TEST_F(SndMicroTest, ObjectParameters)
{
    SND_fn_lCreateSoundMicro();
    _SoundParam P = ObjectParam(-1, 0);
    // Object type 0 gives no position here, so the sound is centred at pan 64, carries no Doppler
    // and stays linked to the microphone.
    EXPECT_EQ(P.iFlags, C_SOUNDPARAM_NO_POSITION | C_SOUNDPARAM_NO_DOPPLER);
    EXPECT_EQ(P.ucPan, 64);
    EXPECT_EQ(P.rVolume, 0);
    EXPECT_FALSE(P.bSwitchValueValid);
    EXPECT_TRUE(P.astLinks[0].bLinked);
    // A microphone's handle is its 32-bit address.
    EXPECT_EQ(P.astLinks[0].hMicro, (INT)PtrToAddr32(SND_fn_pstGetFirstMicroSxd()));

    _SND_tdstAllRetSoundObject Type = {};
    Type.pfnPosition = At7;
    Type.pfnMicroLink = NeverLinked;
    // The first type added gets number 1, which is the type passed to ObjectParam next.
    ASSERT_EQ(SND_fn_lAddSoundObjectType(&Type, 0), 1);
    P = ObjectParam(5, 1);
    EXPECT_EQ(P.iFlags, 0);
    EXPECT_EQ(P.stPos.x, Real(7));
    EXPECT_FALSE(P.astLinks[0].bLinked);
    // No roll-off callback: the defaults, not flagged as given.
    EXPECT_EQ(P.stRollOff.rDistSatur, Real(0.5));
    EXPECT_EQ(P.stRollOff.rDistInaudible, -1);
}

TEST_F(SndMicroTest, RollOffFromTheGame)
{
    const _SND_tdstAllRetSoundObject Defaults = {};
    SND_fn_lAddSoundObjectType(&Defaults, 0);
    ASSERT_EQ(SND_fn_lAddSoundObjectType(&Defaults, 0), 2);
    SND_fn_vSetRetRollOffSoundObjectType(2, GiveRollOff);
    // A distance of -1 is switched off. Transition 10 without an inaudible distance switches both
    // off, and so does 10 with 10, because the second must be strictly greater. A saturation
    // distance of -1 becomes 0, since that one cannot be switched off.
    struct FCase
    {
        _SND_tdstRollOffParam Given;
        _RollOffParam Expected;
        const char* Report;
    } const Cases[] = {
        {{3.0f, -1.0f, 10.0f, 29.0f}, {Real(3), -1, Real(10), Real(29)}, nullptr},
        {{3.0f, -1.0f, 10.0f, -1.0f}, {Real(3), -1, -1, -1}, "Transition and inaudible distances are not in phase."},
        {{3.0f, 5.0f, 10.0f, 10.0f}, {Real(3), Real(5), -1, -1}, "Inaudible distance must be greater than transition distance."},
        {{-1.0f, -1.0f, -1.0f, -1.0f}, {0, -1, -1, -1}, "fDistSatur cannot be disabled."},
    };
    for (const FCase& C : Cases)
    {
        SndReportsClear();
        GRollOff = C.Given;
        const _SoundParam P = ObjectParam(1, 2);
        EXPECT_TRUE(P.iFlags & C_SOUNDPARAM_ROLLOFF);
        // The structs are compared as a whole; the inaudible distance is printed to tell the cases
        // apart.
        EXPECT_EQ(std::memcmp(&P.stRollOff, &C.Expected, sizeof(C.Expected)), 0) << C.Given.fDistInaudible;
        if (C.Report)
            EXPECT_TRUE(SndReported(SND_ERR_REQUEST, C.Report));
        else
            EXPECT_EQ(SndReportCount(), 0);
    }
}

} // namespace
