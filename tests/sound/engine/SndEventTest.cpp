/*
 * Sends sound events through the engine's request call and checks the handle that comes back, the
 * association behind it and the reports left on the way. Most tests fill an event record word by
 * word, send it, step engine frames and then query the handle. An event that goes on sounding has
 * an association that later frames update, while one that acts at once answers a handle with
 * nothing behind it. Fades move as frames run, so a test has to step past a fade before it looks
 * at its result.
 */
#include "fixtures/SoundEngine.h"

#include "sound/core/SndAsso.h"
#include "sound/core/SndEngineConf.h"
#include "sound/core/SndObjectType.h"

namespace
{

class SndEventTest : public SoundEngineTest
{
protected:
    // The engine runs 50 frames a second here. Adding 0.5 before the cast rounds to the nearest
    // frame, so 1.1 s gives 55 frames even if the product lands just under a whole number.
    static void Seconds(double s) { Frames((INT)(s * 50.0 + 0.5)); }
    // Answers a handle, 0 for an event type the engine does not know, or -1 for a refused request.
    // A handle may itself be negative once the counter is high, so compare with -1 and 0 and do
    // not test the sign.
    INT Send(const _SND_tdstBlockEvent* E, INT Object = 1, INT Type = 0)
    {
        return SND_fn_lSendSoundRequestOnChannel(-1, Object, Type, E, 0);
    }
};

TEST(SndEventWithoutEngine, RequestsAreRefused)
{
    _SND_tdstBlockEvent E = {};
    E.eType = EVT_SON_STOP;
    // Marked as loaded so that the refusal comes from the missing engine and not from the check
    // for unloaded events.
    E.ulFlags = SND_EVT_LOADED;
    EXPECT_EQ(SND_fn_lSendSoundRequestOnChannel(-1, 1, 0, &E, 0), -1);
}

TEST_F(SndEventTest, TwoPlaysOfOneEventAreTwoSounds)
{
    const _SND_tdstBlockEvent* E = PlayEvent(Silence(10.0), SND_EVT_STOPPABLE | SND_EVT_DYNAMIC);
    const INT First = Send(E), Second = Send(E);
    ASSERT_GT(First, 0);
    ASSERT_GT(Second, 0);
    EXPECT_NE(First, Second);
    EXPECT_EQ(SndAssoCount(), 2);
    // The stop takes effect inside the call: the first handle answers false before a frame has
    // run. The two frames after it show that the update does not take the second sound along.
    SND_fn_vStopSoundRequest(First);
    EXPECT_FALSE(SND_fn_bIsSoundRequestPlaying(First));
    EXPECT_TRUE(SND_fn_bIsSoundRequestPlaying(Second));
    Frames(2);
    EXPECT_TRUE(SND_fn_bIsSoundRequestPlaying(Second));
    EXPECT_EQ(SndObjectType(0).pLastEvent, E);
}

TEST_F(SndEventTest, EventsThatActAtOnceAnswerAHandleThatIsNotPlaying)
{
    const _SND_tdstBlockEvent* Stop = Event(EVT_SON_STOP); // nothing to stop
    const INT Handle = Send(Stop);
    EXPECT_GT(Handle, 0);
    EXPECT_FALSE(SND_fn_bIsSoundRequestPlaying(Handle));
    // Position queries tell two failures apart: -2 for a handle with no sound behind it, which
    // includes a number such as 987654 that was not handed out here, and -1 for the invalid handle
    // -1.
    EXPECT_EQ(SND_fn_fGetPosSoundRequest(Handle), -2.0f);
    EXPECT_EQ(SND_fn_fGetLengthSoundEvent(Stop), -1.0f);

    EXPECT_FALSE(SND_fn_bIsSoundRequestPlaying(-1));
    EXPECT_TRUE(SndReported(SND_ERR_REQUEST, "SND_fn_bIsSoundRequestPlaying has been called with an invalid handle"));
    EXPECT_EQ(SND_fn_fGetPosSoundRequest(-1), -1.0f);
    EXPECT_EQ(SND_fn_fGetPosSoundRequest(987654), -2.0f);

    _SND_tdstBlockEvent* Unknown = Event(13);
    EXPECT_EQ(Send(Unknown), 0);
    EXPECT_TRUE(SndReported(SND_ERR_UNKNOWN_EVENT));
    EXPECT_EQ(SND_fn_fGetLengthSoundEvent(Unknown), -1.0f);
    EXPECT_TRUE(SndReported(SND_ERR_REQUEST, "Invalid sound event type."));
    // With its flags cleared the event fails the loaded check before its type matters, so the
    // answer changes from 0 to -1.
    Unknown->ulFlags = 0;
    EXPECT_EQ(Send(Unknown), -1);
    EXPECT_TRUE(SndReported(SND_ERR_REQUEST, "Zivez3A cannot play event 0x1000; event is not loaded."));
    EXPECT_EQ(Send(nullptr), -1);
    EXPECT_EQ(SND_fn_fGetLengthSoundEvent(PlayEvent(Silence(2.0))), 2.0f);
}

TEST_F(SndEventTest, TheHandleCounterSkipsMinusOne)
{
    const _SND_tdstBlockEvent* Stop = Event(EVT_SON_STOP_ALL);
    // The next number after 0xFFFFFFFE would be -1, the answer for a refusal, and the one after
    // that 0, the answer for an unknown event. The counter passes over both and goes on at 1.
    SndSetNextSoundHandle((INT)0xFFFFFFFEu);
    EXPECT_EQ(Send(Stop), (INT)0xFFFFFFFEu);
    EXPECT_EQ(Send(Stop), 1);
    EXPECT_EQ(Send(Stop), 2);
}

TEST_F(SndEventTest, AStopEventFollowsTheStoppableRule)
{
    struct FCase
    {
        DWORD Flags;
        bool Paused;
        bool PlaysOn; // after the stop's 0.5 s fade
    } const Cases[] = {
        {SND_EVT_DYNAMIC | SND_EVT_STOPPABLE, false, false},
        {SND_EVT_DYNAMIC, true, false}, // paused: stopped with the fade all the same
        {SND_EVT_DYNAMIC, false, true}, // plays on to its end, no longer updated
    };
    for (const FCase& C : Cases)
    {
        const _SND_tdstBlockEvent* Play = PlayEvent(Silence(3.0), C.Flags);
        _SND_tdstBlockEvent* Stop = Event(EVT_SON_STOP);
        // Word 2 holds the address of the play event to stop and word 3 the length of the fade.
        SetWord(Stop, 2, Addr(Play));
        SetWord(Stop, 3, (DWORD)SndSeconds(0.5));
        const INT Handle = Send(Play);
        if (C.Paused)
            SND_fn_vPauseSoundObjectType(0);
        Send(Stop);
        // 50 frames are twice the 25 of the fade, so a stopped sound is gone by now, yet the 3 s
        // sound has not reached its own end.
        Seconds(1.0);
        EXPECT_EQ(SND_fn_bIsSoundRequestPlaying(Handle), C.PlaysOn) << C.Flags;
        if (C.PlaysOn)
        {
            ASSERT_NE(GetAsso(Handle), nullptr);
            EXPECT_TRUE(GetAsso(Handle)->bFinishing);
            SND_fn_vPauseSoundObjectType(0); // ignored while finishing
            EXPECT_EQ(GetAsso(Handle)->lPauseCount, 0);
            Seconds(4.0);
            EXPECT_FALSE(SND_fn_bIsSoundRequestPlaying(Handle)); // its end
        }
        // Balances this case's pause, so that the next case plays on a type that is running.
        if (C.Paused)
            SND_fn_vResumeSoundObjectType(0);
    }
}

TEST_F(SndEventTest, ChangeVolumeEventsFadeTheTypeOrTheObject)
{
    _SND_tdstBlockEvent* Type = Event(EVT_SON_CHANGE_VOLUME);
    // Word 2 set to 1 aims the change at the whole type; the second event leaves it unset and so
    // changes the object it is sent to. Word 3 is the volume to reach and word 4 the fade time,
    // without which the change is there at once.
    SetWord(Type, 2, 1);
    SetWord(Type, 3, (DWORD)SndSeconds(-12.0));
    Send(Type);
    EXPECT_EQ(GetDynamicVolumeForType(0, 1), SndSeconds(-12.0));
    _SND_tdstBlockEvent* Object = Event(EVT_SON_CHANGE_VOLUME);
    SetWord(Object, 3, (DWORD)SndSeconds(-6.0));
    SetWord(Object, 4, (DWORD)SndSeconds(1.0));
    Send(Object, 5);
    // The one-second fade has been started but no frame has moved it, so the object is still at 0.
    EXPECT_EQ(GetDynamicVolumeForObject(5, 0, 1), 0);
    Seconds(1.0);
    EXPECT_EQ(GetDynamicVolumeForObject(5, 0, 1), SndSeconds(-6.0));
    EXPECT_EQ(GetDynamicVolumeForType(0, 1), SndSeconds(-12.0));
}

TEST_F(SndEventTest, AStopNGoLeadingBackToItselfStopsAtTheNestingLimit)
{
    const _SND_tdstBlockEvent* A = PlayEvent(Silence(10.0), SND_EVT_DYNAMIC | SND_EVT_STOPPABLE);
    _SND_tdstBlockEvent* Loop = Event(EVT_SON_STOP_N_GO);
    SetWord(Loop, 2, Addr(A));
    SetWord(Loop, 3, Addr(Loop)); // its go event is itself
    SetWord(Loop, 4, (DWORD)SndSeconds(1.0));
    SetWord(Loop, 6, 1); // go at once
    Send(A);
    Send(Loop);
    EXPECT_TRUE(SndReported(SND_ERR_REQUEST, "StopNGo events nested too deep."));
    Seconds(1.1);
    Frames(2); // the engine goes on
}

// A pitch spread past the whole pitch (damaged data) counts as the whole
// pitch: the drawn pitch stays within (0, 2].
TEST_F(SndEventTest, APitchSpreadPastTheWholePitchIsTheWholePitch)
{
    // A quarter is kept as it is, giving pitches from 0.75 to 1.25. Three times the pitch and
    // 0x7FFFFFFF are too large, and 0x80000000 is negative once signed, so those three fall back
    // to the whole pitch.
    for (const DWORD Spread : {(DWORD)C_SNDREAL_1 / 4, (DWORD)C_SNDREAL_1 * 3, 0x7FFFFFFFu, 0x80000000u})
    {
        _SND_tdstBlockEvent* E = PlayEvent(Silence(10.0), SND_EVT_DYNAMIC | SND_EVT_STOPPABLE);
        SetWord(E, 3, Spread);
        // The pitch is drawn anew for each play, so a single play could land inside the limits by
        // luck.
        for (INT i = 0; i < 20; i++)
        {
            const INT Handle = Send(E);
            ASSERT_NE(GetAsso(Handle), nullptr);
            const SndReal Pitch = GetAsso(Handle)->uParam.stPlayParam.rDetunePitch;
            const SndReal Max = (SndReal)Spread > 0 && (SndReal)Spread < C_SNDREAL_1 ? (SndReal)Spread : C_SNDREAL_1;
            EXPECT_GE(Pitch, C_SNDREAL_1 - Max) << Spread;
            EXPECT_LE(Pitch, C_SNDREAL_1 + Max) << Spread;
            SND_fn_vStopSoundRequest(Handle);
        }
        Frames(1);
    }
}

TEST_F(SndEventTest, StopNGoStartsItsGoEvent)
{
    const _SND_tdstBlockEvent* A = PlayEvent(Silence(10.0, 0x101), SND_EVT_DYNAMIC | SND_EVT_STOPPABLE);
    const _SND_tdstBlockEvent* B = PlayEvent(Silence(10.0, 0x102), SND_EVT_DYNAMIC | SND_EVT_STOPPABLE);
    // Go at once: B starts in the request that stops A.
    _SND_tdstBlockEvent* Now = Event(EVT_SON_STOP_N_GO);
    // Word 2 is the event to stop, word 3 the one to start, word 4 the fade of the stopped sound,
    // and word 6 tells whether to start at once or to wait for the end of that fade.
    SetWord(Now, 2, Addr(A));
    SetWord(Now, 3, Addr(B));
    SetWord(Now, 4, (DWORD)SndSeconds(1.0));
    SetWord(Now, 6, 1);
    const INT Playing = Send(A);
    const INT Handle = Send(Now);
    ASSERT_NE(GetAsso(Handle), nullptr);
    ASSERT_NE(GetAsso(Handle)->uParam.stStopNGoParam.pPart, nullptr);
    EXPECT_EQ(GetAsso(Handle)->uParam.stStopNGoParam.pPart->pEvent, B);
    // A running fade timer shows that the stop was begun inside the request itself, as no frame
    // has passed.
    EXPECT_NE(GetAsso(Playing)->uParam.stPlayParam.FadeOutParam.lFadeTimer, SND_C_INVALID_VALUE);
    EXPECT_EQ(SndAssoCount(), 2); // the part is not listed
    Seconds(1.1);
    EXPECT_FALSE(SND_fn_bIsSoundRequestPlaying(Playing));
    EXPECT_TRUE(SND_fn_bIsSoundRequestPlaying(Handle));

    // Waiting: B starts once A is gone.
    const INT Second = Send(A);
    SetWord(Now, 6, 0);
    const INT Waiting = Send(Now);
    ASSERT_NE(GetAsso(Waiting), nullptr);
    EXPECT_EQ(GetAsso(Waiting)->uParam.stStopNGoParam.pPart, nullptr);
    // 60 frames: 50 for the fade of A and a few more for the waiting association to notice that A
    // is gone and start B.
    Seconds(1.2);
    EXPECT_FALSE(SND_fn_bIsSoundRequestPlaying(Second));
    ASSERT_NE(GetAsso(Waiting), nullptr);
    EXPECT_NE(GetAsso(Waiting)->uParam.stStopNGoParam.pPart, nullptr);

    // No go event: the targets stop and the handle has no association.
    const INT Third = Send(A);
    SetWord(Now, 3, 0);
    const INT Alone = Send(Now);
    EXPECT_GT(Alone, 0);
    EXPECT_FALSE(SND_fn_bIsSoundRequestPlaying(Alone));
    Seconds(1.1);
    EXPECT_FALSE(SND_fn_bIsSoundRequestPlaying(Third));
}

TEST_F(SndEventTest, UnloadingAnEventStopsItsSounds)
{
    // Not stoppable, so a stop event would let it play on to its end. Unloading has to cut it off
    // all the same.
    const _SND_tdstBlockEvent* E = PlayEvent(Silence(10.0), SND_EVT_DYNAMIC);
    const INT Handle = Send(E);
    ASSERT_TRUE(SND_fn_bIsSoundRequestPlaying(Handle));
    SND_fn_vStopEventBeforeUnloadSound(E);
    EXPECT_FALSE(SND_fn_bIsSoundRequestPlaying(Handle));
    EXPECT_TRUE(SndReported(SND_ERR_REQUEST, "WARNING: Event 0x1000 needed to be stopped because it is beign unloaded."));
    // The type must forget the event too, or it would keep a pointer to a record about to be
    // unloaded.
    EXPECT_EQ(SndObjectType(0).pLastEvent, nullptr);
}

} // namespace
