/*
 * Checks how the sound engine starts, updates and stops, and the project settings it holds in
 * between. Starting sets up the engine configuration, object types, volume lines and render
 * manager, and stopping clears them in one call. The tests share the engine's globals, so TearDown
 * always stops the engine and a test that changes other globals puts them back. Most tests start
 * the engine themselves; the last one works without it on purpose.
 */
#include "fixtures/SoundFixture.h"

#include "fixtures/SoundLink.h"
#include "sound/core/SndDirectory.h"
#include "sound/core/SndEngineConf.h"
#include "sound/core/SndInit.h"
#include "sound/core/SndAsso.h"
#include "sound/core/SndMicro.h"
#include "sound/core/SndObjectType.h"
#include "sound/core/SndPlay.h"
#include "sound/render/SndXdTool.h"
#include "sound/core/SndToc.h"
#include "sound/core/SndVolume.h"

namespace
{

class SndLifeCycleTest : public SoundMediaTest
{
protected:
    _SND_tdstInitStruct Init = {1, 0, "host0:.\\"};
    void SetUp() override
    {
        SoundMediaTest::SetUp();
        // The link has to be running before a test calls SND_fn_eInitSound.
        StartSoundLink();
    }
    void TearDown() override
    {
        // Runs whether or not the test started the engine, which is harmless because a stop
        // without a start does nothing. It comes before the base class takes the media away.
        SND_fn_vDesInitSound();
        SoundMediaTest::TearDown();
    }
};

TEST_F(SndLifeCycleTest, StartsEveryLayerAndStopsOnce)
{
    SND_fn_vDesInitSound(); // before any start: nothing
    EXPECT_EQ(pManager, nullptr);

    ASSERT_EQ(SND_fn_eInitSound(&Init), 1);
    EXPECT_TRUE(SND_g_bInitDoneSound);
    EXPECT_TRUE(g_bInitDone);
    EXPECT_STREQ(g_czSoundSoftDirectory, "host0:.\\");
    EXPECT_TRUE(SndIsEngineConfSet());
    EXPECT_EQ(SndObjectTypeCount(), 1); // the default type
    EXPECT_EQ(SndAssoCount(), 0);
    EXPECT_NE(pManager, nullptr);
    EXPECT_EQ(g_eInitSxd, 1);

    // Adds a line so that the count of 0 after the stop shows that lines are dropped, not merely
    // that none existed.
    SND_fn_lAddSoundVolumeLine();
    SND_fn_vDesInitSound();
    EXPECT_FALSE(SND_g_bInitDoneSound);
    EXPECT_FALSE(g_bInitDone);
    EXPECT_FALSE(SndIsEngineConfSet());
    EXPECT_EQ(pManager, nullptr);
    EXPECT_EQ(SndObjectTypeCount(), 0);
    EXPECT_EQ(SndVolumeLineCount(), 0);
    SND_fn_vDesInitSound();
}

// A micro callback that asks for an update from inside the update.
INT GNestedCalls = 0;
void NestingPosition(INT, _SND_tdstVectorFloat* pOut)
{
    *pOut = {0.0f, 0.0f, 0.0f};
    // The count goes up before the inner update starts. The inner call therefore sees 1 and
    // returns, where otherwise the updates would nest without end.
    if (GNestedCalls++ == 0)
        SND_fn_vSynchroSound();
}
// Serves the three remaining callbacks with one fixed vector, as only the position callback
// matters here.
void Facing(INT, _SND_tdstVectorFloat* pOut)
{
    *pOut = {1.0f, 0.0f, 0.0f};
}

TEST_F(SndLifeCycleTest, ANestedUpdateIsReportedAndRuns)
{
    ASSERT_EQ(SND_fn_eInitSound(&Init), 1);
    // A plain update first, to show that the report below comes from the nesting and not from
    // updating as such.
    SND_fn_vSynchroSound();
    EXPECT_EQ(SndReportCount(), 0);
    ASSERT_NE(SND_fn_lCreateSoundMicro(), -1);
    const SND_td_pfn_vRetMicroSound Callbacks[4] = {NestingPosition, Facing, Facing, Facing};
    SND_fn_vSetRetSoundMicros(Callbacks);
    GNestedCalls = 0;
    SND_fn_vSynchroSound();
    EXPECT_TRUE(SndReported(SND_ERR_NESTED_UPDATE));
    // One call from the outer update and one from the inner.
    EXPECT_EQ(GNestedCalls, 2); // the inner update ran too
}

TEST_F(SndLifeCycleTest, ConfigurationGettersBeforeTheProjectAnswerZero)
{
    ASSERT_EQ(SND_fn_eInitSound(&Init), 1);
    EXPECT_EQ(SND_fn_ulGetNumberOfStreams(), 0u);
    // The prefetch length depends on the number of streams, so reading it before that is set gives
    // 0 and a report.
    EXPECT_EQ(SND_fn_rGetStreamingPrefetchBufferLength(), 0);
    EXPECT_TRUE(SndReported(SND_REPORT_ASSERT, "Init of NbStreams must be done before calling this function"));
    EXPECT_FALSE(SND_fn_bIsReverbEnabled());
    EXPECT_EQ(SND_fn_ulGetNumberOfIOPStreamVoices(), 0u);

    SND_fn_vSetStreamingPrefetchBufferLength(3 * 65536);
    EXPECT_EQ(SND_fn_rGetStreamingPrefetchBufferLength(), 0); // still needs the streams
    SND_fn_vSetNumberOfStreams(2);
    SND_fn_vEnableReverb(1);
    SND_fn_vSetNumberOfIOPStreamVoices(4);
    SND_fn_vSetMaxIOPMemory(1);
    EXPECT_EQ(SND_fn_ulGetNumberOfStreams(), 2u);
    // The length set before the streams was kept all along; only the getter held it back until the
    // number of streams was known.
    EXPECT_EQ(SND_fn_rGetStreamingPrefetchBufferLength(), 3 * 65536);
    EXPECT_TRUE(SND_fn_bIsReverbEnabled());
    EXPECT_EQ(SND_fn_ulGetNumberOfIOPStreamVoices(), 4u);
    // The 1 asked for is raised to 286720 bytes, which is 280 * 1024.
    EXPECT_EQ(SndEngineConf().ulMaxIOPMemory, 286720u);

    // A second clear while set keeps everything.
    EXPECT_EQ(SND_fn_eInitEngineConf(), 1);
    EXPECT_EQ(SND_fn_ulGetNumberOfStreams(), 2u);

    // The stream module starts with the project's values.
    EXPECT_TRUE(SND_fn_bInitSourceStreamingModule());
    EXPECT_FALSE(SndReported(SND_ERR_REQUEST));

    // Unset, the setters do nothing.
    SND_fn_vDesInitEngineConf();
    SND_fn_vSetNumberOfStreams(7);
    EXPECT_EQ(SndEngineConf().ulNbStreams, 2u);
}

TEST_F(SndLifeCycleTest, MultitrackChannelsAndReverbPresets)
{
    ASSERT_EQ(SND_fn_eInitSound(&Init), 1);
    static _SND_tdstMTTChannelId Ids[3] = {};
    for (INT i = 0; i < 3; i++)
    {
        // Gives the ids 10, 11 and 12; the last is then changed to 11 to make a duplicate.
        Ids[i].lId = 10 + i;
        std::snprintf(Ids[i].szName, sizeof(Ids[i].szName), "Track%d", i);
    }
    Ids[2].lId = 11; // the first entry of an id wins
    const _SND_tdstMTTChannelIdList List = {Ids, 3};
    SND_fn_vSetMTTChannelIDList(&List);
    // The duplicate still counts as an entry, so three are kept for two different ids.
    EXPECT_EQ(SndMTTChannelCount(), 3);
    EXPECT_EQ(SND_fn_pstGetMTTrackVolume(99), nullptr);
    _tdstMTTrackVolume* Eleven = SND_fn_pstGetMTTrackVolume(11);
    ASSERT_NE(Eleven, nullptr);
    // Asking twice gives the same record, so a caller may change volumes through the pointer. It
    // stays valid only until the list is replaced.
    EXPECT_EQ(Eleven, SND_fn_pstGetMTTrackVolume(11));
    EXPECT_NE(Eleven, SND_fn_pstGetMTTrackVolume(10));
    EXPECT_EQ(Eleven->prVolumes, nullptr);
    EXPECT_EQ(Eleven->lCount, 0);

    // A new list that can't be allocated leaves none, not the freed one.
    {
        // The inner block ends the failure early, since the reverb list below has to allocate its
        // copy.
        FFailingSoundMalloc Failing(0);
        SND_fn_vSetMTTChannelIDList(&List);
    }
    EXPECT_TRUE(SndReported(SND_ERR_OUT_OF_MEMORY, "Cannot allocate memory for MTT Channel ID List."));
    // The old list is freed before the new one is allocated. The count must therefore drop to 0,
    // or lookups would walk freed memory.
    EXPECT_EQ(SndMTTChannelCount(), 0);
    EXPECT_EQ(SND_fn_pstGetMTTrackVolume(10), nullptr);

    static BYTE Presets[40];
    for (INT i = 0; i < 40; i++)
        Presets[i] = (BYTE)i;
    // Two presets fill the 40 bytes, so each takes 20.
    const _SND_tdstReverbPresetList Reverb = {Presets, 2};
    SND_fn_vSetReverbPresetList(&Reverb);
    const _SND_tdstReverbPresetList* Kept = SND_fn_pstGetReverbPresetList();
    ASSERT_EQ(Kept->ulNbReverbPresets, 2u);
    EXPECT_NE(Kept->pstReverbPresetFirstElement, Presets); // a copy
    EXPECT_EQ(std::memcmp(Kept->pstReverbPresetFirstElement, Presets, 40), 0);
    const _SND_tdstReverbPresetList Empty = {Presets, 0};
    SND_fn_vSetReverbPresetList(&Empty);
    // Kept points at the engine's own list and not at a snapshot, so it shows the change: an empty
    // list is reported and also replaces the old one.
    EXPECT_EQ(Kept->ulNbReverbPresets, 0u);
    EXPECT_TRUE(SndReported(SND_REPORT_ASSERT, "Reverb preset list should be valid."));
}

TEST_F(SndLifeCycleTest, SmallSettingsAndLookups)
{
    // The duration is 16.16 fixed point, so this is 2.0.
    SND_fn_vSetDefaultEventFadeOutDur(2 * 65536);
    SND_fn_vSetDefaultTypeOfEvtFadeOut(SND_E_FADE_LOG);
    EXPECT_EQ(SND_fn_rGetDefaultEventFadeOutDur(), 2 * 65536);
    EXPECT_EQ(SND_fn_eGetDefaultEventFadeOutType(), SND_E_FADE_LOG);
    SND_fn_vSupportEventNameInBinaryMode(1);
    EXPECT_TRUE(SND_fn_bIsEventNameInBinaryModeEnabled());
    // Switched off again because the setting is global.
    SND_fn_vSupportEventNameInBinaryMode(0);
    char Platform = 0;
    EXPECT_TRUE(SND_fn_bGetPlatformChar(&Platform));
    EXPECT_EQ(Platform, '1');
    // Without the tool graph the mode can't change and reads stereo.
    EXPECT_FALSE(SND_bSetAudioMode(3));
    EXPECT_EQ(SND_tdeGetAudioMode(), 1);

    // The lines below overwrite this global, so the test stops here if an earlier one left a
    // project loaded.
    ASSERT_EQ(gs_eLoadProjectType, SND_E_LOAD_NONE);
    EXPECT_EQ(SND_fn_pGetBinRes(0), nullptr);
    EXPECT_TRUE(SndReported(SND_ERR_REQUEST, "ERROR: Cannot get binary resource, project has not been initialized yet."));
    EXPECT_EQ(SND_fn_pGetBinEvent(0), nullptr);
    EXPECT_TRUE(SndReported(SND_ERR_REQUEST, "ERROR: Cannot get binary event, project has not been initialized yet."));
    // 5 is not a load mode, which leads to a different report from the one for no project.
    gs_eLoadProjectType = 5;
    EXPECT_EQ(SND_fn_pGetBinRes(0), nullptr);
    EXPECT_TRUE(SndReported(SND_ERR_REQUEST, "ERROR: Cannot get binary resource, load mode is not valid."));
    // The mode is valid now, but with no bank in progress the lookup still has to answer null.
    gs_eLoadProjectType = SND_E_LOAD_BANK; // no bank is being loaded
    EXPECT_EQ(SND_fn_pGetBinEvent(4), nullptr);
    gs_eLoadProjectType = SND_E_LOAD_NONE;
}

} // namespace
