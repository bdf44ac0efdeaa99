/*
 * Tests the splitter that deals one interleaved byte stream out to several tracks, and the playing
 * path that decodes those tracks and mixes them. The splitter tests pull bytes track by track and
 * compare them with the headers and bodies the container was built from. The path tests wrap such
 * a container in a resource in memory, create a path over it and pull frames from its last tool,
 * or look at the faders and volumes inside. All tracks of a container share one source, so the
 * order in which they are pulled matters. The channel list is set outside the path, and the test
 * that sets it clears it again.
 */
#include "fixtures/SoundFixture.h"

#include <string>
#include <vector>

#include "FakeTool.h"
#include "sound/core/SndEngineConf.h"
#include "sound/core/SndReal.h"
#include "sound/core/SndResource.h"
#include "sound/render/BranchPath.h"
#include "sound/render/MultiTrackPath.h"
#include "sound/render/SndManager.h"
#include "sound/render/TAdder.h"
#include "sound/render/TDecoder.h"
#include "sound/render/TFader.h"
#include "sound/render/TMultiTrack.h"
#include "sound/render/TPitchShifter.h"
#include "sound/render/TVolPan.h"

namespace
{

typedef SoundDataBuilder::FSamples FSamples;

// Bytes Count long, each the low byte of Seed + its index times 7.
std::string Pattern(size_t Count, INT Seed)
{
    // The sum wraps at 256: a Seed of 250 gives 250, 1, 8. As 7 is odd, the run repeats only after
    // 256 bytes, so lost or shifted bytes show up, and different seeds tell the tracks apart.
    std::string Out;
    for (size_t i = 0; i < Count; i++)
        Out.push_back((char)(BYTE)(Seed + (INT)i * 7));
    return Out;
}

// Overwrites four bytes in place, lowest first: 1000 becomes E8 03 00 00. The four bytes from At
// must already exist.
void PutWord(std::string& Bytes, size_t At, DWORD Value)
{
    for (INT i = 0; i < 4; i++)
        Bytes[At + i] = (char)(BYTE)(Value >> (8 * i));
}

// Holds one splitter over one byte source. Tests number tracks from 0, while the splitter knows
// them by the ids 100, 101 and so on that Make associates.
class SplitterTest : public SoundMediaTest
{
protected:
    TMultiTrack* Tool = nullptr;
    FByteSource* Source = nullptr;
    void TearDown() override
    {
        // The splitter has the source as its child, so it goes first; the base fixture is taken
        // down last, once both are gone.
        Destroy_TMultiTrack(&Tool);
        delete Source;
        SoundMediaTest::TearDown();
    }
    void Make(const std::string& Bytes, unsigned int Tracks, DWORD MaxRequest = 1000)
    {
        // Make may be called again within a test: the pair from the call before is freed first.
        Destroy_TMultiTrack(&Tool);
        delete Source;
        Source = new FByteSource(Bytes);
        ASSERT_EQ(Create_TMultiTrack(&Tool, Tracks), 0);
        ASSERT_EQ(Tool->AddChild(Source), 0);
        for (unsigned int t = 0; t < Tracks; t++)
            ASSERT_TRUE(Tool->Associate(100 + t, t));
        // Together with the container's MaxPerTrack, this sets how many chunk buffers the ring
        // gets.
        Tool->SetMaxRequestedDataSize(MaxRequest);
    }
    std::string Pull(unsigned int Track, DWORD Bytes, int& Result)
    {
        // Four marker bytes follow the request and must survive the pull.
        std::string B(Bytes + 4, '\x5A');
        _SND_tdstToolBufferByte Buffer = {Bytes, B.data()};
        unsigned int Filled = 0;
        Result = Tool->GetDataByte(&Buffer, &Filled, 100 + Track);
        EXPECT_EQ(B.substr(Bytes), std::string(4, '\x5A')) << "written past the request";
        return B.substr(0, Filled);
    }
};

TEST_F(SplitterTest, EachTrackReadsItsHeaderThenItsBytesOfEveryChunk)
{
    SoundDataBuilder::FMultiTrack M;
    M.Headers = {Pattern(10, 1), Pattern(5, 2)};
    M.Bodies = {Pattern(300, 3), Pattern(900, 4)}; // 100 and 300 bytes a chunk
    M.Chunks = 3;
    M.MaxPerTrack = 600;
    const std::string File = SoundDataBuilder::MultiTrack(M);
    Make(File, 2);
    int Result = 0;
    // Track 1 first: its header bytes before any chunk data.
    EXPECT_EQ(Pull(1, 5, Result), M.Headers[1]);
    EXPECT_EQ(Result, C_TOOL_OK);
    EXPECT_EQ(Tool->m_ulNbBuffer, 4u); // 2 x ceil(1000 / 600)
    // The ring is made of whole chunks, one for each of the four buffers.
    EXPECT_EQ(Tool->m_ulRingSize, 4u * Tool->m_aulMainHeader[MT_H_CHUNK_SIZE]);
    // In a chunk (20-byte header), track 0 has bytes 20..119, track 1 120..419.
    const size_t FirstChunk = 32 + 8 + 15;
    // The first chunk begins at byte 55: a main header of 32, two words of 4 and 15 bytes of track
    // headers. The 110 bytes asked are 10 of header and 100 of chunk, so one pull runs across the
    // border between them.
    EXPECT_EQ(Pull(0, 110, Result), M.Headers[0] + File.substr(FirstChunk + 20, 100));
    EXPECT_EQ(Pull(1, 300, Result), File.substr(FirstChunk + 120, 300));
    // The position equals the 100 chunk bytes of track 0; its 10 header bytes and the 300 bytes of
    // track 1 are not in it.
    EXPECT_EQ(Tool->GetPosByte(), 100u);
}

TEST_F(SplitterTest, TracksPulledAtAnyPaceGetTheirWholeStreams)
{
    SoundDataBuilder::FMultiTrack M;
    // Track 1 has no header, and none of the body sizes divides by 9, so the chunks cannot all
    // have equal shares.
    M.Headers = {Pattern(56, 5), "", Pattern(28, 6)};
    M.Bodies = {Pattern(5000, 7), Pattern(7000, 8), Pattern(3001, 9)};
    M.Chunks = 9;
    // The second pass repeats everything with a source that lacks data on every other read.
    for (bool Lacking : {false, true})
    {
        Make(SoundDataBuilder::MultiTrack(M), 3);
        Source->EveryOther = Lacking;
        std::string Heard[3];
        bool Ended[3] = {};
        DWORD Seed = 17;
        // Decoders ask for the same stretch of time on every track: each
        // round a random share of a chunk of each.
        for (INT Round = 0; Round < 10000 && !(Ended[0] && Ended[1] && Ended[2]); Round++)
        {
            // The generator starts from a fixed seed, so a failing round comes back at the next
            // run.
            Seed = Seed * 1103515245u + 12345u;
            const DWORD Permille = 1 + (Seed >> 16) % 1000;
            for (unsigned int t = 0; t < 3; t++)
            {
                if (Ended[t])
                    continue;
                int Result = 0;
                const DWORD Share = (DWORD)M.Bodies[t].size() / M.Chunks;
                // The added 1 keeps a request from being empty. For track 2 the share is 3001 / 9
                // = 333, so it asks for 1 to 334 bytes.
                const std::string Part = Pull(t, 1 + Share * Permille / 1000, Result);
                ASSERT_TRUE(Result == C_TOOL_OK || Result == C_END_OF_STREAM || Result == C_IMMINENT_END_OF_STREAM ||
                            Result == BUFFER_INCOMPLETE)
                    << Result << " track " << t << " round " << Round << (Lacking ? " lacking" : "");
                if (Result == BUFFER_INCOMPLETE)
                {
                    // A pull that lacks data must hand over nothing; the bytes come with a later
                    // pull, and the comparison at the end would show any lost or doubled.
                    ASSERT_TRUE(Part.empty());
                }
                Heard[t] += Part;
                Ended[t] = Result == C_END_OF_STREAM;
            }
        }
        for (unsigned int t = 0; t < 3; t++)
            EXPECT_EQ(Heard[t], M.Headers[t] + M.Bodies[t]) << "track " << t << (Lacking ? " lacking" : "");
        EXPECT_TRUE(Tool->IsDone());
    }
}

TEST_F(SplitterTest, ALackOfDataForOneTrackHoldsTheOthersUntilItPullsAgain)
{
    SoundDataBuilder::FMultiTrack M;
    M.Headers = {Pattern(10, 1), Pattern(5, 2)};
    M.Bodies = {Pattern(300, 3), Pattern(900, 4)};
    M.Chunks = 3;
    Make(SoundDataBuilder::MultiTrack(M), 2);
    Source->Lacks = {3}; // the main header, the track headers, then the first chunk
    int Result = 0;
    EXPECT_EQ(Pull(0, 50, Result), "");
    EXPECT_EQ(Result, BUFFER_INCOMPLETE);
    // Only the source's third read lacks data, so this refusal comes from the splitter itself:
    // track 0 was cut off and keeps its turn, although the header of track 1 has been read.
    EXPECT_EQ(Pull(1, 5, Result), "");
    EXPECT_EQ(Result, BUFFER_INCOMPLETE);
    // Track 0 again: the header it gave back, then chunk data.
    EXPECT_EQ(Pull(0, 50, Result), M.Headers[0] + M.Bodies[0].substr(0, 40));
    EXPECT_EQ(Result, C_TOOL_OK);
    EXPECT_EQ(Pull(1, 5, Result), M.Headers[1]);
}

TEST_F(SplitterTest, TwoSplittersStartingInOnePassKeepTheirOwnTurns)
{
    SoundDataBuilder::FMultiTrack M;
    M.Headers = {Pattern(4, 1), Pattern(4, 2)};
    M.Bodies = {Pattern(400, 3), Pattern(400, 4)};
    Make(SoundDataBuilder::MultiTrack(M), 2);
    TMultiTrack* Other = nullptr;
    // This source lives on the stack, so the second splitter has to release it before the test
    // returns.
    FByteSource OtherSource(SoundDataBuilder::MultiTrack(M));
    ASSERT_EQ(Create_TMultiTrack(&Other, 2), 0);
    ASSERT_EQ(Other->AddChild(&OtherSource), 0);
    // The ids are the same as those of the fixture's splitter, so a turn kept by id alone, shared
    // between splitters, would show up here.
    ASSERT_TRUE(Other->Associate(100, 0));
    ASSERT_TRUE(Other->Associate(101, 1));
    Source->Lacks = {1}; // the first voice's source is not ready yet
    int Result = 0;
    EXPECT_EQ(Pull(0, 4, Result), "");
    EXPECT_EQ(Result, BUFFER_INCOMPLETE);
    // The second voice starts at once, whatever the first one's turn.
    for (unsigned int t = 0; t < 2; t++)
    {
        std::string B(4, '\0');
        _SND_tdstToolBufferByte Buffer = {4, B.data()};
        unsigned int Filled = 0;
        EXPECT_EQ(Other->GetDataByte(&Buffer, &Filled, 100 + t), C_TOOL_OK);
        EXPECT_EQ(B, M.Headers[t]);
    }
    // The source would answer now, but the turn is still with track 0, whose pull was cut off.
    // Track 1 gets its header only after track 0 has pulled again.
    EXPECT_EQ(Pull(1, 4, Result), "");
    EXPECT_EQ(Pull(0, 4, Result), M.Headers[0]);
    EXPECT_EQ(Pull(1, 4, Result), M.Headers[1]);
    Other->RemoveChild(0);
    Destroy_TMultiTrack(&Other);
}

TEST_F(SplitterTest, BadFilesEndTheToolWithAnError)
{
    SoundDataBuilder::FMultiTrack M;
    M.Headers = {Pattern(10, 1), Pattern(5, 2)};
    M.Bodies = {Pattern(300, 3), Pattern(900, 4)};
    M.Chunks = 3;
    const std::string Good = SoundDataBuilder::MultiTrack(M);
    const size_t Chunk0 = 32 + 8 + 15;
    // Each case overwrites one word of a good container. A Message means the headers are refused
    // before any byte is delivered; with nullptr the damage sits in the first chunk, so header
    // bytes may come out first and only the failure is checked.
    struct FCase
    {
        const char* What;
        size_t At;
        DWORD Value;
        const char* Message;
    } const Cases[] = {
        {"version 3", 0, 3, "You have an old MultiTrack version. Rebuild your MultiTrack files!"},
        {"track count", 4, 3, "Invalid MultiTrack file."},
        {"word 2", 8, 32, "Invalid MultiTrack file."},
        {"chunk header size", 16, 24, "Invalid MultiTrack file."},
        {"chunk smaller than its header", 20, 8, "Invalid MultiTrack file."},
        {"ring past its bound", 20, 4u << 20, "Invalid MultiTrack file."},
        {"header area", 28, 4, "Invalid MultiTrack file."},
        {"track header past its area", 32, 1000, "Invalid MultiTrack file."},
        {"track bytes past the chunk", Chunk0 + 16, 100000, nullptr},
        {"chunk type", Chunk0 + 8, 2, nullptr},
    };
    for (const FCase& C : Cases)
    {
        std::string Bytes = Good;
        PutWord(Bytes, C.At, C.Value);
        // With 1 in word 6 the ring would need 2 x 1000 buffers of 4 MiB, 8,388,608,000 bytes,
        // which is more than 32 bits can count.
        if (C.At == 20 && C.Value > 100000)
            PutWord(Bytes, 24, 1); // word 6 of 1: a buffer per byte asked
        Make(Bytes, 2);
        SndReportsClear();
        int Result = 0;
        std::string Heard;
        // A few pulls are allowed, as damage in a chunk is met only after the headers are through.
        for (INT i = 0; i < 10 && Result != C_TOOL_FAILED && Result != C_TOOL_DONE; i++)
            Heard += Pull(0, 64, Result);
        EXPECT_EQ(Result, C_TOOL_FAILED) << C.What;
        EXPECT_TRUE(Tool->IsDone()) << C.What;
        if (C.Message)
        {
            EXPECT_TRUE(Heard.empty()) << C.What;
            EXPECT_TRUE(SndReported(SND_ERR_READ, C.Message)) << C.What;
        }
    }
}

// A MultiTrack resource over a container in memory.
struct FMtResource
{
    // Res points into File and Tracks. A copy's Res would still point into the object it was
    // copied from, and the resource has to outlive any path created over it.
    std::string File;
    std::vector<_tdstMTTrackInfo> Tracks;
    _tdstBlockResourceMem Res = {};

    FMtResource(const SoundDataBuilder::FMultiTrack& M, std::vector<_tdstMTTrackInfo> InTracks, INT Channel = 0)
        : File(SoundDataBuilder::MultiTrack(M)), Tracks(std::move(InTracks))
    {
        Res.ulId = 0x300;
        Res.eType = TYPE_MULTITRACK;
        Res.bIsLoaded = 1;
        _tdstMultiTrackResMem& R = Res.uRes.stMultiTrack;
        R.lChannel = Channel;
        // Both counts are set alike, since a path is refused when they differ.
        R.ulNbTracks = R.ulNbTrackEntries = (DWORD)Tracks.size();
        R.pTracks = Tracks.data();
        R.stSource.pvData = File.data();
        R.stSource.ulNbBytes = (DWORD)File.size();
        R.stSource.ulBytesPerSecond = R.ulBytesPerSecond = 96000;
    }
};

// Describes a 16-bit mono track. Zip selects the codec, so the compressed tracks are described
// with it as well.
_tdstMTTrackInfo PcmTrack(DWORD Rate, INT Zip = SAMPLE_PCM, SndReal Volume = 0)
{
    return {Rate, 16, 1, Zip, Volume, 0};
}

_SoundParam MtParam()
{
    _SoundParam P = {};
    // A pitch of 1.0 is the highest a multitrack accepts. Fields not set here stay zero.
    P.rPitch = C_SNDREAL_1;
    P.ucPan = 64;
    P.iFlags = C_SOUNDPARAM_NO_POSITION;
    return P;
}

// Holds one path, which plays to a 48,000 Hz stereo output.
class MultiTrackPathTest : public SoundMediaTest
{
protected:
    OneShotPath* Path = nullptr;
    const _SND_tdstToolFormat Out = PcmFormat(2);
    void TearDown() override
    {
        Destroy_OneShotPath(&Path);
        SoundMediaTest::TearDown();
    }
    // Path is overwritten without being freed, so a test that plays twice destroys the first path
    // itself. Callers check the result for null before using it.
    OneShotMULTITRACKPath* Play(FMtResource& R)
    {
        _SoundParam P = MtParam();
        EXPECT_EQ(Create_OneShotPath(&Path, &R.Res.uRes.stMultiTrack.stSource, &Out, &R.Res, &P), 0);
        // The cast relies on the resource being of TYPE_MULTITRACK, as FMtResource makes it.
        return static_cast<OneShotMULTITRACKPath*>(Path);
    }
    FSamples PullAll(int& Last)
    {
        FSamples All;
        Last = C_TOOL_OK;
        // Lacking data or an end that is near does not stop the loop; the bound of 1000 pulls
        // keeps it from running forever.
        for (INT i = 0; i < 1000 && Last != C_END_OF_STREAM && Last != C_TOOL_DONE && Last != C_TOOL_FAILED; i++)
        {
            FSamples B(960 * 2);
            _SND_tdstToolBufferSample Buffer = {960, B.data()};
            unsigned int Filled = 0;
            Last = Path->GetLastTool()->GetDataSample(&Buffer, &Filled, 0);
            // Filled counts stereo frames, so two samples are kept for each.
            All.insert(All.end(), B.begin(), B.begin() + Filled * 2);
        }
        return All;
    }
};

TEST_F(MultiTrackPathTest, OnlyTwoToEightTracksAreTaken)
{
    SoundDataBuilder::FMultiTrack M;
    // The nearest counts outside the range, one at each end.
    for (INT Count : {1, 9})
    {
        M.Headers.assign(Count, "");
        M.Bodies.assign(Count, Pattern(400, 1));
        FMtResource R(M, std::vector<_tdstMTTrackInfo>(Count, PcmTrack(48000)));
        _SoundParam P = MtParam();
        EXPECT_EQ(Create_OneShotPath(&Path, &R.Res.uRes.stMultiTrack.stSource, &Out, &R.Res, &P), -1) << Count;
        EXPECT_EQ(Path, nullptr);
    }
    // Two counts that disagree.
    M.Headers.assign(2, "");
    M.Bodies.assign(2, Pattern(400, 1));
    FMtResource R(M, {PcmTrack(48000), PcmTrack(48000)});
    // Two tracks are announced but only one entry, so one of them would have no description.
    R.Res.uRes.stMultiTrack.ulNbTrackEntries = 1;
    _SoundParam P = MtParam();
    EXPECT_EQ(Create_OneShotPath(&Path, &R.Res.uRes.stMultiTrack.stSource, &Out, &R.Res, &P), -1);
    TMultiTrack* Tool = nullptr;
    // The splitter also refuses to be created without tracks.
    EXPECT_EQ(Create_TMultiTrack(&Tool, 0), -1);
}

TEST_F(MultiTrackPathTest, TracksOfEachCodecAreDecodedAndMixedAtTheHighestRate)
{
    // Track 0: PCM at 22,050 Hz; track 1: IMA at 44,100 Hz; track 2: the
    // engine's ADPCM at 44,100 Hz; all silent but track 1.
    const FSamples Silent22(2205, 0), Silent44(4410, 0);
    // The silent tracks hold 2205 samples at 22,050 Hz and 4410 at 44,100 Hz, and the sine 4410 at
    // 44,100 Hz: 0.1 s each, so the tracks end together.
    const SoundDataBuilder::FIma Ima = SoundDataBuilder::ImaAdpcm(SoundDataBuilder::Sine(4410, 1, 100, 8000), 1);
    const SoundDataBuilder::FAdpcm Adpcm = SoundDataBuilder::Adpcm(Silent44, 1, 4, 448, 4);
    SoundDataBuilder::FMultiTrack M;
    // Each codec's own header goes into the track header and the rest into the chunks. PCM has
    // none, so its entry is empty.
    M.Headers = {"", Ima.Bytes.substr(0, IMA_HEADER_SIZE), Adpcm.Bytes.substr(0, 56)};
    M.Bodies = {SoundDataBuilder::PcmBytes(Silent22), Ima.Bytes.substr(IMA_HEADER_SIZE), Adpcm.Bytes.substr(56)};
    M.Chunks = 10;
    FMtResource R(M, {PcmTrack(22050), PcmTrack(44100, SAMPLE_IMAADPCM), PcmTrack(44100, SAMPLE_ADPCM)});
    OneShotMULTITRACKPath* P = Play(R);
    ASSERT_NE(P, nullptr);
    EXPECT_EQ(P->m_ulMaxFrequency, 44100u);
    EXPECT_EQ(P->m_pTAdder->m_stOutputFormat.uFormat.stPCM.ulFrequency, 44100u);
    // The adder needs its inputs at one rate, so each branch delivers the highest one; track 0 is
    // brought up from 22,050 Hz.
    for (INT i = 0; i < 3; i++)
        EXPECT_EQ(P->m_ppBranchPath[i]->m_stOutputFormat.uFormat.stPCM.ulFrequency, 44100u);
    // The change to the output's 48,000 Hz happens once, after the mix, and not in each branch.
    EXPECT_EQ(P->m_pTFinalPitch->m_stOutputFormat.uFormat.stPCM.ulFrequency, 48000u);
    EXPECT_EQ(P->GetLastTool(), P->m_pTFinalFader);
    int Last = 0;
    const FSamples Heard = PullAll(Last);
    EXPECT_EQ(Last, C_END_OF_STREAM);
    EXPECT_TRUE(P->IsDone());
    // 0.1 s at 48 kHz, give or take the resampling; the sine came through.
    EXPECT_NEAR((double)Heard.size() / 2, 4800.0, 8.0);
    // The other tracks are silent, so a loud sample can only have come through the IMA branch.
    INT Loudest = 0;
    for (SWORD S : Heard)
        Loudest = std::max<INT>(Loudest, std::abs(S));
    EXPECT_GT(Loudest, 4000);
}

TEST_F(MultiTrackPathTest, TrackVolumesFollowTheirChannel)
{
    // Registers channel 7, the one the resource below is played on.
    const _SND_tdstMTTChannelId Ids[] = {{"Music", 7}};
    const _SND_tdstMTTChannelIdList List = {Ids, 1};
    SND_fn_vSetMTTChannelIDList(&List);
    SoundDataBuilder::FMultiTrack M;
    M.Headers = {"", ""};
    M.Bodies = {Pattern(4000, 1), Pattern(4000, 2)};
    FMtResource R(M, {PcmTrack(48000), PcmTrack(48000)}, 7);
    OneShotMULTITRACKPath* P = Play(R);
    ASSERT_NE(P, nullptr);
    const SndReal Minus12 = -12 * C_SNDREAL_1, TwoSeconds = 2 * C_SNDREAL_1;
    // A fade of track 1 of channel 7; other channels and tracks past the
    // count change nothing.
    P->SetTrackVolume(Minus12, TwoSeconds, 0, 1, 7);
    P->SetTrackVolume(Minus12, TwoSeconds, 0, 0, 8);
    P->SetTrackVolume(Minus12, TwoSeconds, 0, 2, 7);
    P->IndexedFadeTrack(Minus12, TwoSeconds, 0, 5, 7);
    // SetTrackVolume works on the fader inside the branch. IndexedFadeTrack has a separate fader
    // for each track, which is still at rest here because index 5 is past the two tracks.
    EXPECT_TRUE(P->m_ppBranchPath[1]->m_pTFader->m_bFading);
    EXPECT_EQ(P->m_ppBranchPath[1]->m_pTFader->m_rTargetVol, Minus12);
    EXPECT_FALSE(P->m_ppBranchPath[0]->m_pTFader->m_bFading);
    EXPECT_FALSE(P->m_ppTTrackFader[1]->m_bFading);
    P->IndexedFadeTrack(Minus12, TwoSeconds, 0, 1, 7);
    EXPECT_TRUE(P->m_ppTTrackFader[1]->m_bFading);
    // The channel keeps the volume: a later voice starts track 1 there.
    SndManager::UpdateTrackVolumes(Minus12, 1, 7);
    // The first path is freed before Play stores the second one in the same pointer.
    Destroy_OneShotPath(&Path);
    P = Play(R);
    EXPECT_EQ(P->m_ppBranchPath[1]->m_pTFader->m_rTargetVol, Minus12);
    // The new voice begins at the kept volume, with no fade down to it. Track 0 was never changed
    // and stays at 0.
    EXPECT_FALSE(P->m_ppBranchPath[1]->m_pTFader->m_bFading);
    EXPECT_EQ(P->m_ppBranchPath[0]->m_pTFader->m_rTargetVol, 0);
    Destroy_OneShotPath(&Path);
    // Clears the list again, so that later tests do not find channel 7.
    SND_fn_vSetMTTChannelIDList(nullptr);
}

TEST_F(MultiTrackPathTest, TheFinalVolumeAveragesTheTracks)
{
    SoundDataBuilder::FMultiTrack M;
    M.Headers = {"", ""};
    M.Bodies = {Pattern(4000, 1), Pattern(4000, 2)};
    FMtResource R(M, {PcmTrack(48000), PcmTrack(48000)});
    OneShotMULTITRACKPath* P = Play(R);
    ASSERT_NE(P, nullptr);
    // The gains are set by hand, and nothing is pulled that could change them. Each side is the
    // mean over the tracks, (1 + 1/2) / 2 = 3/4, with the final volume at 1.0.
    P->m_ppBranchPath[0]->m_pTVolPan->m_rEffectiveLeft = C_SNDREAL_1;
    P->m_ppBranchPath[0]->m_pTVolPan->m_rEffectiveRight = C_SNDREAL_1;
    P->m_ppBranchPath[1]->m_pTVolPan->m_rEffectiveLeft = C_SNDREAL_1 / 2;
    P->m_ppBranchPath[1]->m_pTVolPan->m_rEffectiveRight = C_SNDREAL_1 / 2;
    P->m_pTFinalVolume->m_rEffectiveLeft = P->m_pTFinalVolume->m_rEffectiveRight = C_SNDREAL_1;
    int L = 0, Rt = 0;
    P->GetFinalVolume(L, Rt);
    EXPECT_EQ(L, 3 * C_SNDREAL_1 / 4);
    EXPECT_EQ(Rt, 3 * C_SNDREAL_1 / 4);
    // A multitrack is never played faster, and cannot seek.
    SndReportsClear();
    _SoundParam Fast = MtParam();
    Fast.rPitch = 2 * C_SNDREAL_1;
    P->SetPublicSndParam(&Fast);
    // The pitch of 2.0 is reported and held at 1.0, and the path stays usable.
    EXPECT_EQ(P->m_stPrivateSoundParam.rPitch, C_SNDREAL_1);
    EXPECT_TRUE(SndReported(SND_ERR_PITCH, "Pitch factor cannot be greater than 1.0 for MultiTrack resources."));
    P->SetPos(C_SNDREAL_1);
    // The seek shows only as an assertion report, whose text is the bare condition.
    EXPECT_TRUE(SndReported(SND_REPORT_ASSERT, "FALSE"));
}

} // namespace
