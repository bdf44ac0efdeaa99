/*
 * Follows associations, the engine's records of playing requests, from the request that makes them
 * to the frame that ends them. A test builds an event, sends it for an object and type, and keeps
 * the returned handle; it then runs frames and looks at the association or its voice. Dynamic
 * associations are revisited by the frame update, which is where resumes, switch changes and
 * endings take effect, so checks before and after a frame differ on purpose. Play slots are
 * counted at the end of several tests to show that nothing was left behind.
 */
#include "fixtures/SoundEngine.h"
#ifdef XN_ASAN
#include <sanitizer/asan_interface.h>
#endif
#include "fixtures/SoundMemoryMap.h"

#include "sound/core/SndAsso.h"
#include "sound/core/SndHandle.h"
#include "sound/core/SndObjectType.h"
#include "sound/core/SndPlay.h"
#include "sound/render/BranchPath.h"
#include "sound/render/OneShotPaths.h"
#include "sound/render/TVolPan.h"
#include "sound/core/SndVolume.h"
#include "sound/render/SndManager.h"
#include "sound/render/SndTimer.h"
#include "sound/render/SndXdTool.h"

namespace
{

// SwitchOf returns this to the engine, so changing it between frames acts as the game changing its
// switch.
INT GSwitchValue = 0;
INT SwitchOf(INT, INT)
{
    return GSwitchValue;
}
_SND_tdstAllRetSoundObject SwitchType()
{
    _SND_tdstAllRetSoundObject C = {};
    C.pfnSwitch = SwitchOf;
    return C;
}
// Writes none of the coefficients it is asked for.
void SaysNothing(INT, const _SND_tdstBlockEvent*, FLOAT*, FLOAT*, FLOAT*) {}

class SndAssoTest : public SoundEngineTest
{
protected:
    // The engine runs 50 frames a second; adding a half rounds to the nearest frame, so 0.3 s is
    // 15 frames.
    static void Seconds(double s) { Frames((INT)(s * 50.0 + 0.5)); }
    INT Send(const _SND_tdstBlockEvent* E, INT Object = 1, INT Type = 0)
    {
        return SND_fn_lSendSoundRequestOnChannel(-1, Object, Type, E, 0);
    }
    // The manager's voice of a play association.
    static _VOICE* VoiceOf(INT Handle)
    {
        // Two handles lie on the way: the association holds a voice description, which holds the
        // player's voice. An association that has ended, is not a play or has no voice yet gives
        // null.
        const ASSOCIATION_DESCRIPTION_* A = GetAsso(Handle);
        if (!A || A->eType != ASSO_PLAY || A->uParam.stPlayParam.hVoice == -1)
            return nullptr;
        return SndFromHandle<_VOICE>(SndFromHandle<voice_description>(A->uParam.stPlayParam.hVoice)->lPlayerVoice);
    }
};

TEST_F(SndAssoTest, The129thAssociationIsRefused)
{
    const _SND_tdstBlockEvent* E = PlayEvent(Silence(10.0), SND_EVT_DYNAMIC);
    // Fills 127 of the 128 places, so the switch sent afterwards takes the last one. Different
    // object numbers keep the requests apart.
    for (INT i = 0; i < SND_MAX_ASSOCIATIONS - 1; i++)
        ASSERT_GT(Send(E, i), 0);
    // A switch's part is not listed: the switch is the 128th.
    const _SND_tdstAllRetSoundObject Callbacks = SwitchType();
    const INT Type = SND_fn_lAddSoundObjectType(&Callbacks, 0);
    _SND_tdstBlockEvent* Switch = Event(EVT_SON_SWITCH);
    SetWord(Switch, 4, Addr(E)); // the default event
    ASSERT_GT(Send(Switch, 500, Type), 0);
    EXPECT_EQ(SndAssoCount(), SND_MAX_ASSOCIATIONS);
    // A refused request returns 0, not a handle, and leaves the list as it was.
    EXPECT_EQ(Send(E, 999), 0);
    EXPECT_TRUE(SndReported(SND_ERR_TOO_MANY_ASSOC));
    EXPECT_EQ(SndAssoCount(), SND_MAX_ASSOCIATIONS);
}

TEST_F(SndAssoTest, AShorterSecondFadeOutShortensTheFirst)
{
    // The second stop comes 0.2 s after the first. A 2 s fade is cut to the new 0.5 s, but a 0.5 s
    // fade has 0.3 s left and a later request for 2 s does not lengthen it.
    struct FCase
    {
        double First, Second, EndsAfterSecond;
    } const Cases[] = {{2.0, 0.5, 0.5}, {0.5, 2.0, 0.3}};
    const _SND_tdstBlockEvent* E = PlayEvent(Silence(10.0), SND_EVT_DYNAMIC | SND_EVT_STOPPABLE);
    for (const FCase& C : Cases)
    {
        const INT Handle = Send(E);
        fn_vStopSoundRequestWithFade(Handle, (FLOAT)C.First, SND_E_FADE_LIN);
        Seconds(0.2);
        fn_vStopSoundRequestWithFade(Handle, (FLOAT)C.Second, SND_E_FADE_LIN);
        // Looks 0.06 s before the expected end and again 0.04 s after it, which leaves a few
        // frames for rounding.
        Seconds(C.EndsAfterSecond - 0.06);
        EXPECT_TRUE(SND_fn_bIsSoundRequestPlaying(Handle)) << C.First;
        Seconds(0.1);
        EXPECT_FALSE(SND_fn_bIsSoundRequestPlaying(Handle)) << C.First;
    }
}

TEST_F(SndAssoTest, PausesNestAndTheUpdateResumes)
{
    const INT Dynamic = Send(PlayEvent(Silence(10.0), SND_EVT_DYNAMIC));
    const INT Fixed = Send(PlayEvent(Silence(10.0), 0), 2);
    const INT DynamicVoice = GetAsso(Dynamic)->uParam.stPlayParam.hVoice;
    const INT FixedVoice = GetAsso(Fixed)->uParam.stPlayParam.hVoice;
    auto Paused = [](INT Voice) { return SndFromHandle<voice_description>(Voice)->bPaused != 0; };
    SND_fn_vPauseAllSoundObjectTypes();
    SND_fn_vPauseAllSoundObjectTypes();
    // Two pauses and one resume leave a count of 1, so both voices must still be paused after a
    // frame.
    SND_fn_vResumeAllSoundObjectTypes();
    Frames(1);
    EXPECT_TRUE(Paused(DynamicVoice));
    EXPECT_TRUE(Paused(FixedVoice));
    SND_fn_vResumeAllSoundObjectTypes();
    // Nothing updates a non-dynamic association: it resumes at once.
    EXPECT_FALSE(Paused(FixedVoice));
    // The dynamic voice waits for the next update even though its count has reached 0.
    EXPECT_TRUE(Paused(DynamicVoice));
    Frames(1);
    EXPECT_FALSE(Paused(DynamicVoice));
    SND_fn_vResumeAllSoundObjectTypes(); // count already 0: nothing
    EXPECT_EQ(GetAsso(Dynamic)->lPauseCount, 0);
}

TEST_F(SndAssoTest, AFadeInWaitsForItsVoiceToStart)
{
    _SND_tdstBlockEvent* E = PlayEvent(Sample(SoundDataBuilder::Sine(48000, 1, 480, 20000), 1, 48000),
                                       SND_EVT_DYNAMIC);
    // Words 5 and 6 of the play event are the fade-in's length and its curve.
    SetWord(E, 5, (DWORD)SndSeconds(1.0));
    SetWord(E, 6, SND_E_FADE_LIN);
    const INT Handle = Send(E);
    ASSERT_GT(Handle, 0);
    // Refers into the association itself, so the later checks see its current state; it is valid
    // only while the association exists.
    const auto& In = GetAsso(Handle)->uParam.stPlayParam.FadeInParam;
    EXPECT_TRUE(In.bWaitForStart); // heard position 0: the voice has not started
    int Left = -1, Right = -1;
    static_cast<OneShotSAMPLEPath*>(VoiceOf(Handle)->uVoice.stToolVoice.PathPtr)
        ->m_pBranchPath->m_pTVolPan->GetVolPan(Left, Right);
    EXPECT_EQ(Left, 0); // starts at -96 dB
    EXPECT_EQ(Right, 0);
    Seconds(0.4);
    EXPECT_TRUE(In.bWaitForStart);
    // The timer stands still while the voice has not been heard, so the latency does not eat into
    // the fade.
    EXPECT_EQ(SND_fn_rGetCurrentTime(In.lFadeTimer), 0);
    Seconds(0.4); // past the renderer's latency
    EXPECT_FALSE(In.bWaitForStart);
    EXPECT_GT(SND_fn_rGetCurrentTime(In.lFadeTimer), 0);
    // 0.8 s have passed since the request. A timer below 0.3 s shows it was started by the voice
    // and not by the request.
    EXPECT_LT(SND_fn_rGetCurrentTime(In.lFadeTimer), SndSeconds(0.3));
}

TEST_F(SndAssoTest, CoefficientsTheGameLeavesUnsetCountAsOne)
{
    _SND_tdstAllRetSoundObject Callbacks = {};
    Callbacks.pfnExtraCoef = SaysNothing;
    const INT Type = SND_fn_lAddSoundObjectType(&Callbacks, 0);
    _SND_tdstBlockEvent* E = Event(EVT_SON_VOLUME, SND_EVT_DYNAMIC);
    SetWord(E, 2, Addr(Silence(10.0)));
    // The volume is B + c * A. The callback writes no c, which then counts as one: 0 + 1 * -6 = -6
    // dB.
    SetWord(E, 3, (DWORD)SndSeconds(-6.0)); // A
    SetWord(E, 4, 0);                      // B
    const INT Handle = Send(E, 1, Type);
    _SoundParam P = Plain();
    GetEventParam(GetAsso(Handle), &P);
    EXPECT_EQ(P.rVolume, SndSeconds(-6.0));

    // Pan: B + c * A, clamped to 0..128, and the sound is no longer positioned.
    _SND_tdstBlockEvent* Pan = Event(EVT_SON_PAN, SND_EVT_DYNAMIC | SND_EVT_3D);
    SetWord(Pan, 2, Addr(Silence(10.0)));
    // 10 + 1 * 200 = 210, which is beyond the range and ends at 128.
    SetWord(Pan, 3, (DWORD)SndSeconds(200.0));
    SetWord(Pan, 4, (DWORD)SndSeconds(10.0));
    P = Plain();
    // Clears the flags, so the no-position flag found afterwards must come from the pan event.
    P.iFlags = 0;
    GetEventParam(GetAsso(Send(Pan, 2, Type)), &P);
    EXPECT_EQ(P.ucPan, 128);
    EXPECT_TRUE(P.iFlags & C_SOUNDPARAM_NO_POSITION);
}

TEST_F(SndAssoTest, ASwitchFollowsItsValueAndEndsWithoutAChoice)
{
    const _SND_tdstAllRetSoundObject Callbacks = SwitchType();
    const INT Type = SND_fn_lAddSoundObjectType(&Callbacks, 0);
    _SND_tdstBlockEvent* One = PlayEvent(Silence(10.0, 0x301), SND_EVT_DYNAMIC);
    One->ulId = 0x2001;
    _SND_tdstBlockEvent* Two = PlayEvent(Silence(10.0, 0x302), SND_EVT_DYNAMIC);
    Two->ulId = 0x2002;
    ASSERT_TRUE(LoadProject(MapProject()));
    FSoundMemoryMap Map;
    // Switch elements name their events by id, so both events go into the memory map. The pointers
    // returned by Add replace the old ones, because the checks on the chosen part compare
    // addresses.
    One = Map.Add(*One);
    Two = Map.Add(*Two);
    _SND_tdstSwitchElement* Elements = New<_SND_tdstSwitchElement>(2);
    // An element pairs an event's id with the switch value that selects it.
    Elements[0] = {0x2001, 1};
    Elements[1] = {0x2002, 2};
    _SND_tdstBlockEvent* Switch = Event(EVT_SON_SWITCH);
    SetWord(Switch, 2, 1); // dynamic
    SetWord(Switch, 5, Addr(Elements));
    SetWord(Switch, 6, 2);

    GSwitchValue = 5; // no element, no default: nothing, no association
    const INT Nothing = Send(Switch, 1, Type);
    // The handle is above zero although nothing plays, which sets this case apart from a refusal's
    // 0.
    EXPECT_GT(Nothing, 0);
    EXPECT_FALSE(SND_fn_bIsSoundRequestPlaying(Nothing));

    GSwitchValue = 1;
    const INT Handle = Send(Switch, 1, Type);
    ASSERT_NE(GetAsso(Handle), nullptr);
    EXPECT_EQ(GetAsso(Handle)->uParam.stSwitchParam.pPart->pEvent, One);
    GSwitchValue = 2;
    // The update reads the switch again and replaces the part under the same handle, so the
    // caller's handle stays good.
    Frames(1);
    EXPECT_EQ(GetAsso(Handle)->uParam.stSwitchParam.pPart->pEvent, Two);
    GSwitchValue = 3;
    Frames(1);
    // Value 3 has no element and there is no default, so the switch ends itself and gives back its
    // part's play slot.
    EXPECT_FALSE(SND_fn_bIsSoundRequestPlaying(Handle));
    EXPECT_EQ(SndPlaySlotsInUse(), 0);

    // An element naming an unloaded event chooses nothing.
    Two->ulFlags &= ~SND_EVT_LOADED;
    GSwitchValue = 2;
    EXPECT_FALSE(SND_fn_bIsSoundRequestPlaying(Send(Switch, 1, Type)));
    EXPECT_TRUE(SndReported(SND_ERR_REQUEST, "trying to play an unloaded sound event 0x2002."));
}

TEST_F(SndAssoTest, ASwitchThatChoosesItselfIsRefused)
{
    const _SND_tdstAllRetSoundObject Callbacks = SwitchType();
    const INT Type = SND_fn_lAddSoundObjectType(&Callbacks, 0);
    ASSERT_TRUE(LoadProject(MapProject()));
    FSoundMemoryMap Map;
    _SND_tdstSwitchElement* Elements = New<_SND_tdstSwitchElement>(1);
    // The element carries the switch's own id, so starting the switch would start it again without
    // end. The nesting limit of 16 breaks the chain, and the levels already entered must not leave
    // a play slot in use.
    Elements[0] = {0x2003, 1};
    _SND_tdstBlockEvent* Switch = Event(EVT_SON_SWITCH, 0, 0x2003);
    SetWord(Switch, 2, 1); // dynamic
    SetWord(Switch, 5, Addr(Elements));
    SetWord(Switch, 6, 1);
    Switch = Map.Add(*Switch);

    GSwitchValue = 1;
    EXPECT_FALSE(SND_fn_bIsSoundRequestPlaying(Send(Switch, 1, Type)));
    EXPECT_TRUE(SndReported(SND_ERR_REQUEST, "SwitchEvent 0x2003 nests deeper than 16 switches."));
    EXPECT_EQ(SndPlaySlotsInUse(), 0);
}

TEST_F(SndAssoTest, AVoiceThatEndsEndsItsAssociation)
{
    const INT Dynamic = Send(PlayEvent(Silence(0.5), SND_EVT_DYNAMIC));
    const INT Fixed = Send(PlayEvent(Silence(0.5), 0), 2);
    Seconds(0.3);
    EXPECT_TRUE(SND_fn_bIsSoundRequestPlaying(Dynamic));
    EXPECT_TRUE(SND_fn_bIsSoundRequestPlaying(Fixed));
    // 1.3 s in total for a sound of 0.5 s leaves time for the renderer's latency. The non-dynamic
    // association must end as well, although the update does not follow it.
    Seconds(1.0);
    EXPECT_FALSE(SND_fn_bIsSoundRequestPlaying(Dynamic));
    EXPECT_FALSE(SND_fn_bIsSoundRequestPlaying(Fixed));
    EXPECT_EQ(SndPlaySlotsInUse(), 0);
    EXPECT_EQ(pManager->m_lNbVoices, 0);
}

TEST_F(SndAssoTest, AResourceStoppedBeforeALoadEndsItsAssociation)
{
    _tdstBlockResourceMem* Res = Silence(10.0);
    const INT Handle = Send(PlayEvent(Res, SND_EVT_DYNAMIC));
    SND_fn_vStopBeforeUnLoadResSnd(Res);
    EXPECT_TRUE(SndReported(SND_ERR_REQUEST, "WARNING: Resource 0x100 needed to be stopped because a load needs"));
    // The stop ends the voice at once but leaves the association for the next update, which has to
    // remove it without touching the resource.
    EXPECT_TRUE(SND_fn_bIsSoundRequestPlaying(Handle));
    // The unload then frees the resource's memory: nothing reads it again
    // (the sanitizer build poisons it to see).
#ifdef XN_ASAN
    ASAN_POISON_MEMORY_REGION(Res, sizeof(*Res));
#endif
    Frames(1);
#ifdef XN_ASAN
    // The memory must be readable again before the fixture reuses or releases it.
    ASAN_UNPOISON_MEMORY_REGION(Res, sizeof(*Res));
#endif
    EXPECT_FALSE(SND_fn_bIsSoundRequestPlaying(Handle));
    EXPECT_EQ(SndPlaySlotsInUse(), 0);
}

TEST_F(SndAssoTest, KillsStopByTypeAndResetTheTypeVolume)
{
    const _SND_tdstAllRetSoundObject None = {};
    const INT Type = SND_fn_lAddSoundObjectType(&None, 0);
    const _SND_tdstBlockEvent* E = PlayEvent(Silence(10.0), SND_EVT_DYNAMIC);
    // The same object and event under two types, so the kill can tell them apart by type alone.
    const INT Zero = Send(E, 1, 0), One = Send(E, 1, Type);
    ChangeVolumeForType(Type, SndSeconds(-20.0));
    SND_fn_vKillAllSoundObjects(Type);
    EXPECT_TRUE(SND_fn_bIsSoundRequestPlaying(Zero));
    EXPECT_FALSE(SND_fn_bIsSoundRequestPlaying(One));
    // The kill also puts the type's volume back from -20 dB to 0, so later sounds of that type are
    // not left quiet.
    EXPECT_EQ(GetDynamicVolumeForType(Type, 1), 0);
    fn_vKillAllSoundObjectTypesWithFade(0.5f, SND_E_FADE_LIN);
    // With a fade the association lives on until the 0.5 s are over, unlike the immediate kill
    // above.
    EXPECT_TRUE(SND_fn_bIsSoundRequestPlaying(Zero));
    Seconds(0.6);
    EXPECT_FALSE(SND_fn_bIsSoundRequestPlaying(Zero));
}

} // namespace
