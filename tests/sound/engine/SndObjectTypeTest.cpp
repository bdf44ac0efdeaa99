/*
 * Checks the volumes kept for sound object types and for single objects, their fades, the volume
 * lines and the callbacks of a type. Volumes are set through the SND_fn calls or the
 * ChangeVolumeFor functions, in decibels or as SndReal values, and read back as dynamic volumes.
 * Fades move only as the tests clock vertical blanks, so a test sets a target, lets time pass and
 * then looks at the value and the fade state.
 */
#include "fixtures/SoundEngine.h"

#include "sound/core/SndAsso.h"
#include "sound/core/SndHandle.h"
#include "sound/core/SndObjectType.h"
#include "sound/core/SndVolume.h"

namespace
{

class SndObjectTypeTest : public SoundEngineTest
{
protected:
    // There are 50 blanks to a second. The cast truncates, so 0.5 is added to round to the nearest
    // count: Seconds(0.5) gives 25.5, which becomes 25.
    static void Seconds(double s) { ClockVblanks((INT)(s * 50.0 + 0.5)); }
};

TEST_F(SndObjectTypeTest, AnObjectAtZeroDecibelsHasNoRecord)
{
    // A record exists only while an object's volume differs from its type's default of 0 dB: -12
    // dB creates one, and setting 0 dB again removes it.
    SND_fn_vChangeVolumeSoundObject(7, 0, -12.0f);
    EXPECT_EQ(SndObjectType(0).lNbObjects, 1);
    EXPECT_EQ(GetDynamicVolumeForObject(7, 0, 1), SndSeconds(-12.0));
    SND_fn_vChangeVolumeSoundObject(7, 0, 0.0f);
    EXPECT_EQ(SndObjectType(0).lNbObjects, 0);
    EXPECT_EQ(GetDynamicVolumeForObject(7, 0, 1), 0);
    // Out of the range: reported, used as given.
    SND_fn_vChangeVolumeSoundObjectType(0, -100.0f);
    EXPECT_TRUE(SndReported(SND_REPORT_ASSERT, "The volume must be comprise between -96.0 and 0.0 dB"));
    EXPECT_EQ(SND_fn_fGetVolumeSoundObjectType(0), -100.0f);
}

TEST_F(SndObjectTypeTest, ATypeFadeFollowsItsCurveAndEnds)
{
    ChangeVolumeForType(0, C_SOUNDVOL_MINI_DB);
    ChangeVolumeForTypeWithFade(0, 0, 1.0f, SND_E_FADE_LIN);
    Seconds(0.5);
    const SndReal Half = fn_rGetVolFadeAttenuationFromTo(C_SNDREAL_1 / 2, SND_E_FADE_LIN, C_SOUNDVOL_MINI_DB, 0);
    // Progress comes from clocked blanks, 25 of 50 here, so the midpoint is compared with a
    // tolerance of 64 raw units.
    EXPECT_NEAR(GetDynamicVolumeForType(0, 1), Half, 64);
    EXPECT_NE(SndObjectType(0).fadeInfo.ucFadeState, 0);
    Seconds(0.5);
    EXPECT_EQ(GetDynamicVolumeForType(0, 1), 0);
    EXPECT_EQ(SndObjectType(0).fadeInfo.ucFadeState, 0);
    EXPECT_EQ(SndObjectType(0).fadeInfo.lFadeTimer, SND_C_INVALID_VALUE);
}

TEST_F(SndObjectTypeTest, ASecondChangeToTheTargetBeingFadedToJumpsThere)
{
    ChangeVolumeForObjectWithFade(3, 0, SndSeconds(-20.0), 2.0f, SND_E_FADE_LIN);
    Seconds(0.5);
    // After 0.5 s of a 2 s fade from 0 dB the volume is still above the target, so the jump below
    // is visible.
    EXPECT_GT(GetDynamicVolumeForObject(3, 0, 1), SndSeconds(-20.0));
    ChangeVolumeForObjectWithFade(3, 0, SndSeconds(-20.0), 2.0f, SND_E_FADE_LIN);
    EXPECT_EQ(GetDynamicVolumeForObject(3, 0, 1), SndSeconds(-20.0));
    EXPECT_EQ(SndObjectType(0).pFirstObject->stFade.ucFadeState, 0);
    // A fade back to 0 dB removes the record once it is over.
    ChangeVolumeForObjectWithFade(3, 0, 0, 1.0f, SND_E_FADE_LIN);
    Seconds(1.0);
    EXPECT_EQ(GetDynamicVolumeForObject(3, 0, 1), 0);
    EXPECT_EQ(SndObjectType(0).lNbObjects, 0);
}

TEST_F(SndObjectTypeTest, IndexesOutsideTheTableReadTypeZeroAndChangeNothing)
{
    const _SND_tdstAllRetSoundObject None = {};
    // This adds type 1, leaving 0 and 1 as the valid indexes, so 2 in the loop is the first one
    // past the end.
    ASSERT_EQ(SND_fn_lAddSoundObjectType(&None, 0), 1);
    ChangeVolumeForType(0, SndSeconds(-3.0));
    for (INT Type : {2, 255, -1})
    {
        EXPECT_EQ(&SndObjectType(Type), &SndObjectType(0));
        EXPECT_EQ(GetDynamicVolumeForType(Type, 1), SndSeconds(-3.0));
        SND_fn_vChangeVolumeSoundObjectType(Type, -40.0f);
        ChangeVolumeForTypeWithFade(Type, SndSeconds(-40.0), 1.0f, 0);
        SND_fn_vChangeVolumeSoundObject(9, Type, -40.0f);
        SND_fn_vSetRetRollOffSoundObjectType(Type, nullptr);
        SetLastEventForSoundObjectType(Type, nullptr);
    }
    // Had one of the setters fallen back to type 0 as the reads do, this would give -40 dB instead
    // of -3.
    EXPECT_EQ(GetDynamicVolumeForType(0, 1), SndSeconds(-3.0));
    EXPECT_EQ(GetDynamicVolumeForType(1, 1), 0);
    EXPECT_EQ(SndObjectType(0).lNbObjects + SndObjectType(1).lNbObjects, 0);
    EXPECT_EQ(SndObjectTypeCount(), 2);
}

TEST_F(SndObjectTypeTest, AFadeWithoutATimerIsAppliedAtOnce)
{
    // Allocations fail while this object lives, so it covers both the fade's timer and the object
    // record further down.
    FFailingSoundMalloc Failing(0);
    ChangeVolumeForTypeWithFade(0, SndSeconds(-10.0), 1.0f, SND_E_FADE_LIN);
    EXPECT_EQ(GetDynamicVolumeForType(0, 1), SndSeconds(-10.0));
    EXPECT_EQ(SndObjectType(0).fadeInfo.ucFadeState, 0);
    EXPECT_TRUE(SndReported(SND_REPORT_ASSERT, "ChangeVolumeForTypeWithFade> Error while creating timer."));
    // An object record that can't be had changes nothing.
    ChangeVolumeForObject(4, 0, SndSeconds(-10.0));
    EXPECT_TRUE(SndReported(SND_ERR_OUT_OF_MEMORY, "Cannot change volume for object, out of memory."));
    EXPECT_EQ(GetDynamicVolumeForObject(4, 0, 1), 0);
}

TEST_F(SndObjectTypeTest, VolumeLinesAndTypeCallbacks)
{
    EXPECT_EQ(SND_fn_fGetSoundVolumeLine(0), 0.0f);
    const INT Line = SND_fn_lAddSoundVolumeLine();
    ASSERT_NE(Line, 0);
    EXPECT_EQ(SND_fn_fGetSoundVolumeLine(Line), 0.0f);
    SND_fn_vSetSoundVolumeLine(Line, -6.0f);
    EXPECT_EQ(SND_fn_fGetSoundVolumeLine(Line), -6.0f);
    EXPECT_EQ(SndVolumeLineCount(), 1);

    // The default type's callbacks can't be replaced.
    SND_fn_vSetRetRollOffSoundObjectType(0, [](INT, _SND_tdstRollOffParam*) -> UBOOL { return 1; });
    EXPECT_EQ(SndObjectType(0).pfnRollOff, nullptr);
    _SND_tdstAllRetSoundObject Partial = {};
    // Only the switch callback is supplied. It returns ten times its second argument, so 30 for 3
    // proves that this one was kept.
    Partial.pfnSwitch = [](INT, INT k) -> INT { return k * 10; };
    const INT Type = SND_fn_lAddSoundObjectType(&Partial, Line);
    EXPECT_EQ(SndObjectType(Type).pVolumeLine, SndFromHandle<_SND_tdstVolumeLine>(Line));
    EXPECT_EQ(SndObjectType(Type).stCallbacks.pfnSwitch(0, 3), 30);
    // Null entries take the defaults.
    FLOAT Pitch = 0, Pan = 0;
    // Pitch and Pan start at 0, so reading 1 afterwards means the default callback wrote them.
    SndObjectType(Type).stCallbacks.pfnExtraCoef(0, nullptr, &Pitch, &Pan, nullptr);
    EXPECT_EQ(Pitch, 1.0f);
    EXPECT_EQ(Pan, 1.0f);
    EXPECT_TRUE(SndObjectType(Type).stCallbacks.pfnMicroLink(0, 0));
    // Failure is -1 because 0 is a valid type index.
    EXPECT_EQ(SND_fn_lAddSoundObjectType(nullptr, 0), -1);
    EXPECT_TRUE(SndReported(SND_REPORT_ASSERT, "Parameter ptrfct cannot be NULL."));
}

} // namespace
