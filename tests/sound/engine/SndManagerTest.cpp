/*
 * Checks the play layer and the manager below it: slots, voices, track volumes, callbacks and
 * warnings, and what the interface answers when there is no engine. SND_fn_lPlaySnd takes a slot
 * and the manager adds a voice; a sound's end or a stop must give back both, which is why the
 * tests compare the two counts with zero. Several pieces of state are static or global and outlive
 * a test, so tests reset what they depend on.
 */
#include "fixtures/SoundEngine.h"

#include "sound/core/SndComposite.h"
#include "sound/core/SndEngineConf.h"
#include "sound/core/SndPlay.h"
#include "sound/render/SndManager.h"
#include "sound/render/SndXdTool.h"

namespace
{

class SndManagerTest : public SoundEngineTest
{
};

TEST(SndManagerWithoutEngine, TheInterfaceAnswersItsFallbacks)
{
    // The answers below belong to a missing manager, so one left over from another test would make
    // them meaningless.
    ASSERT_EQ(pManager, nullptr);
    SndReportsClear();
    _tdstBlockResourceMem Res = {};
    _SoundParam Param = {};
    EXPECT_EQ(SND_fn_lPlaySxd(&Res, &Param, 0), -1);
    EXPECT_EQ(SND_fn_rGetPosSxd(1234), -C_SNDREAL_1);
    EXPECT_EQ(SND_bGetAudioModeSxd(), 1);
    EXPECT_EQ(SND_fn_ePostInitEngineConf(), 1);
    EXPECT_FALSE(SND_fn_bSetNextTransitionSxd(0, &Res));
    EXPECT_EQ(SND_fn_lCreateMicroSxd(nullptr), -1);
    // The calls so far fail quietly, by their return value alone. Setting an effect returns
    // nothing, so it has to report.
    EXPECT_EQ(SndReportCount(), 0);
    SND_fn_vSetEffectSxd(3);
    EXPECT_TRUE(SndReported(SND_ERR_REQUEST, "Cannot set effect until Manager has been initialized."));

    // Mode 2 is refused and leaves mode 1 in place, with position format 0; mode 3 is accepted and
    // gives format 2.
    EXPECT_FALSE(SndManager::SetAudioModeTool(2));
    EXPECT_EQ(SndManager::m_tdeAudioModeTOOL, 1);
    EXPECT_EQ(SndManager::GetPositionFormatForTool(), 0);
    EXPECT_TRUE(SndReported(SND_REPORT_ASSERT, "SndManager::SetAudioModeTool : Bad mode for tools"));
    EXPECT_TRUE(SndManager::SetAudioModeTool(3));
    EXPECT_EQ(SndManager::GetPositionFormatForTool(), 2);
    // The mode is static and would carry over into later tests, so it goes back to 1.
    EXPECT_TRUE(SndManager::SetAudioModeTool(1));
}

TEST_F(SndManagerTest, APcmSampleThroughThePlayLayerIsBitExactInTheWav)
{
    const std::vector<SWORD> Mono = SoundDataBuilder::Noise(9000, 1, 7);
    _tdstBlockResourceMem* Res = Sample(Mono, 1, 48000);
    _SoundParam Param = Plain();
    const INT Voice = SND_fn_lPlaySnd(Res, -1, &Param, 0, nullptr);
    ASSERT_NE(Voice, -1);
    EXPECT_EQ(SndPlaySlotsInUse(), 1);
    EXPECT_TRUE(SND_fn_bTestIsPlayingSnd(Voice));
    // 9,000 frames last under 0.19 s, so 60 engine frames of 1.2 s reach the end and leave silence
    // behind it.
    Frames(60);
    EXPECT_FALSE(SND_fn_bTestIsPlayingSnd(Voice)); // once: the slot is free again
    EXPECT_EQ(SndPlaySlotsInUse(), 0);
    EXPECT_EQ(pManager->m_lNbVoices, 0);

    const std::vector<SWORD> Out = PlayedSinceTransfer(Wav);
    ASSERT_GT(Out.size(), (size_t)SoundRingFrames * 2 + Mono.size() * 2);
    // The ring is silent when the sound starts, and that silence is heard first: SoundRingFrames
    // frames of two samples each.
    for (INT i = 0; i < SoundRingFrames * 2; i++)
        ASSERT_EQ(Out[i], 0) << "sample " << i;
    for (size_t i = 0; i < Mono.size(); i++)
    {
        ASSERT_EQ(Out[SoundRingFrames * 2 + i * 2], Mono[i]) << "frame " << i;
        ASSERT_EQ(Out[SoundRingFrames * 2 + i * 2 + 1], Mono[i]) << "frame " << i;
    }
    // Everything after the last frame must be silence; a repeated or leftover buffer would show
    // here.
    for (size_t i = SoundRingFrames * 2 + Mono.size() * 2; i < Out.size(); i++)
        ASSERT_EQ(Out[i], 0) << "sample " << i;
}

TEST_F(SndManagerTest, SlotsRunOutAtTheTwoHundredFiftySeventhVoice)
{
    _tdstBlockResourceMem* Res = Silence(10.0);
    _SoundParam Param = Plain();
    std::vector<INT> Voices;
    for (INT i = 0; i < SND_PLAY_SLOTS; i++)
        Voices.push_back(SND_fn_lPlaySnd(Res, -1, &Param, 0, nullptr));
    EXPECT_EQ(std::count(Voices.begin(), Voices.end(), -1), 0);
    EXPECT_EQ(SND_fn_lPlaySnd(Res, -1, &Param, 0, nullptr), -1);
    EXPECT_TRUE(SndReported(SND_ERR_NO_VOICE_SLOT));
    // Slot 7 is freed before slot 3, yet the next play gets 3, so the choice goes by index and not
    // by which was freed first. The new voice answers the same number as the old one, so a handle
    // kept after its stop would now name another sound.
    SND_fn_vStopSnd(Voices[7]);
    SND_fn_vStopSnd(Voices[3]);
    EXPECT_EQ(SND_fn_lPlaySnd(Res, -1, &Param, 0, nullptr), Voices[3]); // the lowest free slot
    for (INT i = 0; i < SND_PLAY_SLOTS; i++)
        if (i != 7)
            SND_fn_vStopSnd(Voices[i]);
    EXPECT_EQ(SndPlaySlotsInUse(), 0);
    EXPECT_EQ(pManager->m_lNbVoices, 0);
}

TEST_F(SndManagerTest, TypesWithoutAPlayerKeepNoSlot)
{
    _tdstBlockResourceMem* Res = Silence(1.0);
    Res->eType = 5;
    _SoundParam Param = Plain();
    EXPECT_EQ(SND_fn_lPlaySnd(Res, -1, &Param, 0, nullptr), -1);
    EXPECT_TRUE(SndReported(SND_ERR_NO_PLAYER));
    // A play that fails for want of a player must hand back any slot it took, or failures would
    // use up the slots one by one.
    EXPECT_EQ(SndPlaySlotsInUse(), 0);
    EXPECT_EQ(SND_fn_rGetLengthSnd(Res), -C_SNDREAL_1);
    // Switches and randoms have no length of their own to give, so they answer -1 like a type
    // without a player.
    Res->eType = TYPE_SWITCH;
    EXPECT_EQ(SND_fn_rGetLengthSnd(Res), -C_SNDREAL_1);
    Res->eType = TYPE_RANDOM;
    EXPECT_EQ(SND_fn_rGetLengthSnd(Res), -C_SNDREAL_1);
    Res->eType = TYPE_SILENCE;
    EXPECT_EQ(SND_fn_rGetLengthSnd(Res), C_SNDREAL_1);
    Res->bIsLoaded = 0;
    EXPECT_EQ(SND_fn_lPlaySnd(Res, -1, &Param, 0, nullptr), -1);
    EXPECT_TRUE(SndReported(SND_ERR_REQUEST, "The sound resource 0x100 is not loaded."));
}

TEST_F(SndManagerTest, TrackVolumesGrowToTheTrackAndNoFurther)
{
    static _SND_tdstMTTChannelId Ids[1] = {};
    Ids[0].lId = 4;
    const _SND_tdstMTTChannelIdList List = {Ids, 1};
    SND_fn_vSetMTTChannelIDList(&List);
    _tdstMTTrackVolume* Record = SND_fn_pstGetMTTrackVolume(4);
    ASSERT_NE(Record, nullptr);
    // Setting track 3 grows the list to 4 entries, and the new entries 0 to 2 below it start at 0.
    SndManager::UpdateTrackVolumes(SndSeconds(-6.0), 3, 4);
    ASSERT_EQ(Record->lCount, 4);
    EXPECT_EQ(Record->prVolumes[0], 0);
    EXPECT_EQ(Record->prVolumes[1], 0);
    EXPECT_EQ(Record->prVolumes[2], 0);
    EXPECT_EQ(Record->prVolumes[3], SndSeconds(-6.0));
    // A track index from the data past a multitrack's eight is ignored.
    SndManager::UpdateTrackVolumes(SndSeconds(-3.0), 8, 4);
    // An index this large cannot even have 1 added to it to make a count, so it must be turned
    // away before the list grows.
    SndManager::UpdateTrackVolumes(SndSeconds(-3.0), 0x7FFFFFFF, 4);
    SndManager::UpdateTrackVolumes(SndSeconds(-3.0), -1, 4);
    EXPECT_EQ(Record->lCount, 4);
    SND_fn_vChangeTrackVolumeSnd(SndSeconds(-1.0), 0, 0, 1, 4); // through the play layer
    EXPECT_EQ(Record->prVolumes[1], SndSeconds(-1.0));
}

// The callback gets one integer and nothing else, so the record of calls has to live outside the
// test. It outlasts a test and is cleared before use.
std::vector<int> GCalled;
void Record(int lParam)
{
    GCalled.push_back(lParam);
}

TEST_F(SndManagerTest, CallbacksAreDeliveredInOrderAndRemovedByParameter)
{
    GCalled.clear();
    for (int p : {1, 2, 1, 3, 1})
        SndManager::AddCallBack(Record, p);
    // All three entries added with 1 go, not just the first, and 2 and 3 keep their order.
    SndManager::RemoveCallbacks(1);
    EXPECT_EQ(SndManager::CallbackCount(), 2);
    SndManager::SendCallback();
    EXPECT_EQ(GCalled, (std::vector<int>{2, 3}));
    // Delivery empties the list, so a callback is not called again on the next send.
    EXPECT_EQ(SndManager::CallbackCount(), 0);
}

TEST_F(SndManagerTest, APositionedSoundWithoutMicroWarnsOnce)
{
    // The warning is given once per run (here from the start).
    gs_bNoMicroWarned = false;
    _tdstBlockResourceMem* Res = Silence(1.0);
    _SoundParam Param = Plain();
    Param.iFlags = 0;
    for (INT i = 0; i < 3; i++)
    {
        const INT Voice = SND_fn_lPlaySnd(Res, -1, &Param, 0, nullptr);
        ASSERT_NE(Voice, -1);
        SND_fn_vStopSnd(Voice);
    }
    // The reports are counted one by one because SndReported tells only whether the text occurred,
    // not how often.
    INT Warnings = 0;
    for (INT i = 0; i < SndReportCount(); i++)
        Warnings += std::strstr(SndReport(i).Text, "You are playing a 3D sound and there is no micro") != nullptr;
    EXPECT_EQ(Warnings, 1);
    // Clears the reports but not the flag behind the warning, so a further play has to stay
    // silent.
    SndReportsClear();
    const INT Voice = SND_fn_lPlaySnd(Res, -1, &Param, 0, nullptr);
    SND_fn_vStopSnd(Voice);
    EXPECT_FALSE(SndReported(SND_ERR_REQUEST, "You are playing a 3D sound"));
}

TEST_F(SndManagerTest, PauseStopsTheVoiceContributingAndResumeGoesOn)
{
    _tdstBlockResourceMem* Res = Silence(0.5);
    _SoundParam Param = Plain();
    const INT Voice = SND_fn_lPlaySnd(Res, -1, &Param, 0, nullptr);
    SND_fn_vPauseSnd(Voice);
    // 50 frames are 1 s, twice the length of the sound; had time run on during the pause, it would
    // have ended.
    Frames(50);
    EXPECT_TRUE(SND_fn_bTestIsPlayingSnd(Voice)); // paused: time did not run out
    SND_fn_vResumeSnd(Voice);
    Frames(50);
    EXPECT_FALSE(SND_fn_bTestIsPlayingSnd(Voice));
}

} // namespace
