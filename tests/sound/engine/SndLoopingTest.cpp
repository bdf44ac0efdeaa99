/*
 * Checks voices that outlast one pass over their data: looping samples, multitracks that loop as a
 * whole, and multitracks that share a channel's volumes. A resource built in memory goes through
 * SND_fn_lPlaySnd, the manager lists the voice, and PathOf reaches the path object that feeds it.
 * Frames are stepped, then the path's state or the recorded output is compared with the source
 * data. The recording begins with SoundRingFrames frames of silence, so comparisons start behind
 * them.
 */
#include "fixtures/SoundEngine.h"

#include "sound/core/SndEngineConf.h"
#include "sound/core/SndPlay.h"
#include "sound/render/LoopingPath.h"
#include "sound/render/MultiTrackPath.h"
#include "sound/render/OneShotPaths.h"
#include "sound/render/SMemory.h"
#include "sound/render/SndManager.h"
#include "sound/render/SndXdTool.h"
#include "sound/render/TFader.h"
#include "sound/render/BranchPath.h"

namespace
{

class SndLoopingTest : public SoundEngineTest
{
protected:
    // A looping PCM Sample: the first AttackFrames frames once, the rest
    // again and again.
    _tdstBlockResourceMem* Looping(const std::vector<SWORD>& Mono, DWORD AttackFrames)
    {
        _tdstBlockResourceMem* R = Sample(Mono, 1, 48000);
        _tdstSampleResMem& S = R->uRes.stSample;
        S.ulFlags |= SND_SAMPLE_LOOPING;
        // The totals are copied first because the next lines shrink the same source fields to the
        // attack. With 48,000 mono frames and an attack of 12,000, the totals stay at 96,000 bytes
        // and 48,000 frames while the source is left with 24,000 bytes and 12,000 frames.
        S.ulTotalBytes = S.stSource.ulNbBytes;
        S.ulTotalFrames = S.stSource.ulNbFrames;
        S.stSource.ulNbBytes = AttackFrames * 2;
        S.stSource.ulNbFrames = AttackFrames;
        return R;
    }
    // A MultiTrack of PCM tracks in memory, on multitrack channel Channel.
    _tdstBlockResourceMem* MultiTrack(const std::vector<std::vector<SWORD>>& Tracks, INT Channel, bool Loop = false)
    {
        SoundDataBuilder::FMultiTrack M;
        for (const auto& T : Tracks)
        {
            M.Headers.push_back("");
            M.Bodies.push_back(SoundDataBuilder::PcmBytes(T));
        }
        // The resource only points at the file's bytes, so the fixture's Data holds them; a local
        // string would be gone before the voice reads it.
        Data.push_back(SoundDataBuilder::MultiTrack(M));
        const std::string& File = Data.back();
        _tdstMTTrackInfo* Info = New<_tdstMTTrackInfo>(Tracks.size());
        for (size_t i = 0; i < Tracks.size(); i++)
            Info[i] = {48000, 16, 1, SAMPLE_PCM, 0, (DWORD)Tracks[i].size()};
        _tdstBlockResourceMem* R = New<_tdstBlockResourceMem>();
        R->ulId = 0x300;
        R->eType = TYPE_MULTITRACK;
        R->bIsLoaded = 1;
        _tdstMultiTrackResMem& MT = R->uRes.stMultiTrack;
        MT.lChannel = Channel;
        MT.ulNbTracks = MT.ulNbTrackEntries = (DWORD)Tracks.size();
        MT.pTracks = Info;
        MT.bLoop = Loop;
        MT.stSource.pvData = const_cast<char*>(File.data());
        MT.stSource.ulNbBytes = (DWORD)File.size();
        // 48,000 frames of 2 bytes make 96,000 bytes a second for one track, so two tracks need
        // 192,000.
        MT.stSource.ulBytesPerSecond = MT.ulBytesPerSecond = 96000 * (DWORD)Tracks.size();
        return R;
    }
    // Follows the manager's list from its head, where voices stand in the order they were started;
    // null when the list is shorter. Callers cast the result, so they must know which kind of path
    // the voice was given.
    static CPath* PathOf(INT Nth)
    {
        _VOICE* V = pManager->m_pFirstVoice;
        for (INT i = 0; i < Nth && V; i++)
            V = V->pNext;
        return V ? V->uVoice.stToolVoice.PathPtr : nullptr;
    }
};

TEST_F(SndLoopingTest, TheAttackPlaysOnceThenTheLoopForEverBitExact)
{
    const std::vector<SWORD> Mono = SoundDataBuilder::Noise(48000, 1, 11);
    _tdstBlockResourceMem* Res = Looping(Mono, 12000);
    _SoundParam Param = Plain();
    const INT Voice = SND_fn_lPlaySnd(Res, -1, &Param, 0, nullptr);
    ASSERT_NE(Voice, -1);
    auto* Path = static_cast<LoopingPath*>(PathOf(0));
    ASSERT_NE(Path, nullptr);
    // 12,000 frames at 48,000 a second are a quarter of a second.
    EXPECT_EQ(Path->m_rAttackDuration, C_SNDREAL_1 / 4);
    SndReal LowestInLoop = C_SNDREAL_1 * 10, Highest = 0;
    bool SeekDone = false;
    // 240 frames are 4.8 s. The first pass takes 1 s and each loop 0.75 s, so the 2.5 s compared
    // below are over well before the seek at frame 200 changes what is played.
    for (INT Frame = 0; Frame < 240; Frame++)
    {
        Frames(1);
        const SndReal Pos = SND_fn_rGetPosSnd(Voice);
        Highest = std::max(Highest, Pos);
        if (Path->m_bInLoop)
            LowestInLoop = std::min(LowestInLoop, Pos);
        if (Frame == 200)
        {
            // In the loop, 0.5 s from the attack's start is 0.25 s into the loop part.
            ASSERT_TRUE(Path->m_bInLoop);
            Path->SetPos(C_SNDREAL_1 / 2);
            auto* OneShot = static_cast<OneShotSAMPLEPath*>(Path->m_pOneShotPath);
            // The source counts bytes from the start of the loop part: 0.25 s at 48,000 frames of
            // 2 bytes is 24,000.
            EXPECT_EQ(static_cast<SMemory*>(OneShot->m_pSource)->m_ulPos, 24000u);
            SeekDone = true;
        }
        if (Frame < 200)
        {
            ASSERT_TRUE(SND_fn_bTestIsPlayingSnd(Voice));
        }
    }
    EXPECT_TRUE(SeekDone);
    // Positions in the loop are still counted from the start of the attack, so they run from 0.25
    // s to 1 s and do not go back to 0.
    EXPECT_GE(LowestInLoop, C_SNDREAL_1 / 4);
    EXPECT_LE(Highest, C_SNDREAL_1);
    // A looping voice starts no fades.
    SndReportsClear();
    Path->StartFade(C_SNDREAL_1, 0, -96 * C_SNDREAL_1, nullptr, 0);
    EXPECT_TRUE(SndReported(SND_REPORT_ASSERT, "FALSE"));
    SND_fn_vStopSnd(Voice);

    // Frames 0..47,999, then 12,000..47,999 twice, after the ring's silence.
    const std::vector<SWORD> Out = PlayedSinceTransfer(Wav);
    std::vector<SWORD> Expected(Mono);
    for (INT Pass = 0; Pass < 2; Pass++)
        Expected.insert(Expected.end(), Mono.begin() + 12000, Mono.end());
    // Output is interleaved stereo, two values a frame. This keeps the loop below inside the
    // recording of 48,000 + 2 x 36,000 = 120,000 expected frames.
    ASSERT_GT(Out.size(), (SoundRingFrames + Expected.size()) * 2);
    for (size_t i = 0; i < Expected.size(); i++)
    {
        ASSERT_EQ(Out[(SoundRingFrames + i) * 2], Expected[i]) << "frame " << i;
        ASSERT_EQ(Out[(SoundRingFrames + i) * 2 + 1], Expected[i]) << "frame " << i;
    }
}

TEST_F(SndLoopingTest, ALoopingMultiTrackLoopsAsAWhole)
{
    const std::vector<SWORD> A = SoundDataBuilder::Ramp(4800, 1, 0, 3), B(4800, 0);
    _tdstBlockResourceMem* Res = MultiTrack({A, B}, 0, true);
    _SoundParam Param = Plain();
    const INT Voice = SND_fn_lPlaySnd(Res, -1, &Param, 0, nullptr);
    ASSERT_NE(Voice, -1);
    auto* Path = static_cast<LoopingPath*>(PathOf(0));
    // A multitrack has no separate attack, so the loop covers all of it.
    EXPECT_EQ(Path->m_rAttackDuration, 0);
    // 60 frames are 1.2 s and a pass of 4,800 frames lasts 0.1 s, so the three passes compared
    // below have long been played.
    Frames(60);
    EXPECT_TRUE(Path->m_bInLoop);
    EXPECT_TRUE(SND_fn_bTestIsPlayingSnd(Voice));
    SND_fn_vStopSnd(Voice);
    // Track 1 silent, both tracks at 0 dB, centred: track 0 heard as it is,
    // from its first frame at every pass.
    const std::vector<SWORD> Out = PlayedSinceTransfer(Wav);
    ASSERT_GT(Out.size(), (SoundRingFrames + 3 * 4800) * 2);
    for (size_t i = 0; i < 3 * 4800; i++)
        ASSERT_EQ(Out[(SoundRingFrames + i) * 2], A[i % 4800]) << "frame " << i;
}

TEST_F(SndLoopingTest, MultiTrackVoicesOfAChannelFollowItsTrackVolumes)
{
    const _SND_tdstMTTChannelId Ids[] = {{"Music", 3}};
    const _SND_tdstMTTChannelIdList List = {Ids, 1};
    // Makes channel 3 known before a voice uses it, so that the channel can keep a volume for its
    // tracks.
    SND_fn_vSetMTTChannelIDList(&List);
    const std::vector<SWORD> A = SoundDataBuilder::Sine(48000, 1, 100, 8000);
    _tdstBlockResourceMem* First = MultiTrack({A, A}, 3);
    _tdstBlockResourceMem* Second = MultiTrack({A, A}, 3);
    _SoundParam Param = Plain();
    // Two voices started in one frame both play.
    const INT V1 = SND_fn_lPlaySnd(First, -1, &Param, 0, nullptr);
    const INT V2 = SND_fn_lPlaySnd(Second, -1, &Param, 0, nullptr);
    ASSERT_NE(V1, -1);
    ASSERT_NE(V2, -1);
    Frames(3);
    for (INT i = 0; i < 2; i++)
        EXPECT_GT(static_cast<OneShotMULTITRACKPath*>(PathOf(i))->m_pTMultiTrack->m_ulTrack0Bytes, 0u) << i;
    const SndReal Minus12 = -12 * C_SNDREAL_1;
    // Moves track 1 of channel 3 to -12 over two seconds. No frame runs before the check, so both
    // faders must show the new target and still be fading.
    pManager->ChangeTrackVolume(Minus12, 2 * C_SNDREAL_1, 0, 1, 3);
    for (INT i = 0; i < 2; i++)
    {
        TFader* Fader = static_cast<OneShotMULTITRACKPath*>(PathOf(i))->m_ppBranchPath[1]->m_pTFader;
        EXPECT_TRUE(Fader->m_bFading);
        EXPECT_EQ(Fader->m_rTargetVol, Minus12);
    }
    // A voice started later begins track 1 at the channel's volume.
    const INT V3 = SND_fn_lPlaySnd(MultiTrack({A, A}, 3), -1, &Param, 0, nullptr);
    ASSERT_NE(V3, -1);
    // The third voice stands last in the list, hence index 2. It takes over the channel's target
    // with no fade of its own, although the fades of the first two are still under way.
    TFader* Later = static_cast<OneShotMULTITRACKPath*>(PathOf(2))->m_ppBranchPath[1]->m_pTFader;
    EXPECT_EQ(Later->m_rTargetVol, Minus12);
    EXPECT_FALSE(Later->m_bFading);
    for (INT V : {V1, V2, V3})
        SND_fn_vStopSnd(V);
}

} // namespace
