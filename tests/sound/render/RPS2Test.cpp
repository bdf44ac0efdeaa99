/*
 * Plays sound through the RPS2 renderer and compares the samples that reach the simulated sound
 * processor's output with those that went in. The fixture runs on a virtual clock and sends the
 * output to a wav file: Start makes the renderer, Frames moves the clock on and polls the mixer,
 * and Played reads the file back. The renderer fills a ring buffer that a transfer reads round and
 * round, so a sound is heard one whole ring after the transfer starts. Further tests cover the
 * accepted formats, the loading of Sample resources and the way the ring is filled.
 */
#include "fixtures/SoundFixture.h"

#include <memory>

#include "FakeTool.h"
#include "fixtures/SoundLink.h"
#include "fixtures/SoundWav.h"
#include "console/host/ClockControl.h"
#include "console/host/IopMemoryControl.h"
#include "console/host/SpuHost.h"
#include "sound/core/SndDirectory.h"
#include "sound/core/SndEngineConf.h"
#include "sound/core/SndResource.h"
#include "sound/core/SndToc.h"
#include "sound/core/SndMicro.h"
#include "sound/render/OneShotPaths.h"
#include "sound/render/RPS2.h"
#include "sound/render/TAdder.h"
#include "sound/render/SMemory.h"
#include "sound/render/TPCM.h"

namespace
{

// The first field is the VSync value; 1 is accepted, while 0 and 3 are refused in the first test.
const _SND_tdstInitStruct Init = {1, 0, "host0:.\\"};
constexpr INT RingFrames = SoundRingFrames;

class RPS2Test : public SoundMediaTest
{
protected:
    CRenderer* Renderer = nullptr;
    fs::path Wav;
    void SetUp() override
    {
        SoundMediaTest::SetUp();
        // The clock, the link and the sink are all ready before a test calls Start, so the output
        // is recorded from the beginning.
        StartVirtualClock();
        StartSoundLink();
        SpuHostReset();
        Wav = Top / "out.wav";
        ASSERT_TRUE(SpuHostOpenSink(Wav.c_str()));
    }
    void TearDown() override
    {
        // The renderer goes first, while the sink and the clock that it works with still exist.
        Destroy_RPS2(&Renderer);
        SpuHostCloseSink();
        StopVirtualClock();
        SoundMediaTest::TearDown();
    }
    RPS2* Start()
    {
        const _SND_tdstToolFormat F = PcmFormat(2);
        EXPECT_EQ(Create_RPS2(&Renderer, &F, &Init), 0);
        return static_cast<RPS2*>(Renderer);
    }
    // Blanks of the virtual clock, the mixer polled after each as the frame's
    // update does.
    static void Frames(INT Count)
    {
        for (INT i = 0; i < Count; i++)
        {
            ClockVblanks(1);
            SND_fn_vUpdateRenderer();
        }
    }
    // The sink's samples from the transfer's start.
    std::vector<SWORD> Played() { return PlayedSinceTransfer(Wav); }
    // The buffer played through memory or a stream, then silence.
    void ExpectPlayedAfterOneRing(const std::vector<SWORD>& Out, const std::vector<SWORD>& Buffer)
    {
        // The output must be at least 960 samples longer than the ring and the buffer together, so
        // that there is a tail to check for silence.
        ASSERT_GT(Out.size(), (size_t)RingFrames * 2 + Buffer.size() + 960);
        // The ring is still empty when the transfer starts, so its first round, two samples a
        // frame, must be silent.
        for (INT i = 0; i < RingFrames * 2; i++)
            ASSERT_EQ(Out[i], 0) << "sample " << i;
        for (size_t i = 0; i < Buffer.size(); i++)
            ASSERT_EQ(Out[RingFrames * 2 + i], Buffer[i]) << "sample " << i;
        for (size_t i = RingFrames * 2 + Buffer.size(); i < Out.size(); i++)
            ASSERT_EQ(Out[i], 0) << "sample " << i;
    }
};

TEST_F(RPS2Test, OnlyOneRendererOfTheOneFormat)
{
    // Each case departs in one point from what Start uses: the rate, the channel count, a VSync
    // value below or above, or the sample format.
    struct FCase
    {
        _SND_tdstToolFormat Format;
        INT VSync;
    } const Cases[] = {{PcmFormat(2, 44100), 1}, {PcmFormat(1), 1}, {PcmFormat(2), 0}, {PcmFormat(2), 3},
                       {PcmFormat(2, 48000, SND_E_FORMAT_BYTES), 1}};
    for (const FCase& C : Cases)
    {
        const _SND_tdstInitStruct Bad = {C.VSync, 0, ""};
        EXPECT_EQ(Create_RPS2(&Renderer, &C.Format, &Bad), -1);
        EXPECT_EQ(Renderer, nullptr);
    }
    EXPECT_TRUE(SndReported(SND_ERR_REQUEST, "OVIX engine cannot start, incorrect initialisation parameters."));
    RPS2* R = Start();
    ASSERT_NE(R, nullptr);
    CRenderer* Second = nullptr;
    const _SND_tdstToolFormat F = PcmFormat(2);
    // A second renderer is refused while the first exists, even with parameters that were accepted
    // before.
    EXPECT_EQ(Create_RPS2(&Second, &F, &Init), -1);
    // Four bytes a frame: two channels of 16 bits.
    EXPECT_EQ(g_ulIOPBufferSizeBytes, (DWORD)RingFrames * 4);
    EXPECT_EQ(SpuHostState().RingBytes, (DWORD)RingFrames * 4);
    EXPECT_EQ(SpuHostState().InputVolume[0], 0x7FFF);
    EXPECT_EQ(R->GetRendererRate(), 349);
    EXPECT_EQ(R->GetLatency(), 39321);

    EXPECT_TRUE(R->SetAudioModeHW(SND_E_AUDIO_SURROUND));
    EXPECT_EQ(R->GetAudioModeForTool(), SND_E_AUDIO_SURROUND);
    EXPECT_FALSE(R->SetAudioModeHW(2));
    _tdstHwModuleInfo* Info = nullptr;
    unsigned int Count = 0;
    R->GetHwModuleInfo(&Info, &Count);
    EXPECT_EQ(Count, 1u); // no IOP stream voices
    EXPECT_EQ(Info[0].ulNbVoices, 48u);
    // The ring outlives the renderer until a level change; its EE buffer
    // does not, so a level change's clear of the ring writes nothing.
    Destroy_RPS2(&Renderer);
    EXPECT_EQ(SpuHostState().Transferring, 0);
    EXPECT_NE(g_ulIOPBuffAddr, 0u);
    EXPECT_EQ(g_ulEEBufferOut, nullptr);
    mvClearMusicIOPBuffer();
}

TEST_F(RPS2Test, SampleResourcesFromTheirBank)
{
    RPS2* R = Start();
    SoundDataBuilder::FSampleRecord Plain;
    Plain.Bytes = 4000;
    Plain.DataOffset = 64;
    Plain.Volume = -3 * 65536;
    std::string Bytes = SoundDataBuilder::SampleRecord(Plain);
    // The memcpy below reads exactly SND_RESOURCE_DISK_SIZE bytes, so a shorter record must stop
    // the test here.
    ASSERT_EQ(Bytes.size(), (size_t)SND_RESOURCE_DISK_SIZE);
    _tdstBlockResourceDisk Disk;
    std::memcpy(Disk.aucBytes, Bytes.data(), SND_RESOURCE_DISK_SIZE);
    // The loaded resource points into the bank, as the check against Bank + 64 shows, so the bank
    // must live as long as the resource is used.
    static char Bank[8192];
    _tdstBlockResourceMem Mem = {};
    EXPECT_TRUE(R->LoadResBinary(&Disk, &Mem, Bank, nullptr));
    // S refers into Mem, so the checks after the second load read the new values through it.
    const _tdstSampleResMem& S = Mem.uRes.stSample;
    EXPECT_EQ(Mem.rVolume, -3 * 65536);
    // 4000 bytes at 4 bytes a stereo frame are 1000 frames.
    EXPECT_EQ(S.stSource.ulNbFrames, 1000u);
    EXPECT_EQ(S.ulTotalFrames, 1000u);
    EXPECT_EQ(S.stSource.pvData, Bank + 64);
    EXPECT_EQ(S.stSource.ulBytesPerSecond, 192000u);
    EXPECT_FALSE(RPS2::IsResPlayedByTools(&Mem));

    SoundDataBuilder::FSampleRecord Loop;
    Loop.Flags = 0x18 | 0x04;
    Loop.Frames = 1000;
    Loop.LoopFrames = 500;
    Loop.Bytes = 4000;
    Loop.LoopBytes = 2000;
    Loop.Codec = SAMPLE_PCM;
    Loop.FileName = "Music\\Theme.raw";
    Loop.DataOffset = 4096;
    Bytes = SoundDataBuilder::SampleRecord(Loop);
    std::memcpy(Disk.aucBytes, Bytes.data(), SND_RESOURCE_DISK_SIZE);
    EXPECT_TRUE(RPS2::IsResStreamed(&Disk));
    EXPECT_NE(R->ASyncLoadResBinary(&Disk, &Mem, Bank, nullptr), -1);
    EXPECT_EQ(R->TestASyncLoadResBinary(0), 3);
    EXPECT_EQ(S.ulFlags, (DWORD)(SND_SAMPLE_LOOPING | SND_SAMPLE_TOOLS));
    // The totals include the loop: 1000 + 500 frames here, and 4000 + 2000 bytes below.
    EXPECT_EQ(S.ulTotalFrames, 1500u);
    EXPECT_EQ(S.ulTotalBytes, 6000u);
    EXPECT_EQ(S.bStreamed, -1);
    EXPECT_STREQ(S.stSource.szFileName, "Music\\Theme.raw");
    EXPECT_EQ(S.stSource.ulFileOffset, 4096u);
    EXPECT_TRUE(RPS2::IsResLooping(&Mem));
    EXPECT_TRUE(RPS2::IsResPlayedByTools(&Mem));
    EXPECT_EQ(RPS2::GetResNbChannels(&Mem), 2);
    EXPECT_EQ(RPS2::GetHwModuleId(&Mem), 0);

    Mem.uRes.stSample.ulTotalFrames = 100000;
    // The length is in seconds in 16.16: 100000 * 65536 / 48000 is 136533.3, cut to 136533.
    EXPECT_EQ(RPS2::GetResLength(&Mem), 136533);
    Mem.uRes.stSample.ulTotalFrames = 3000000; // 62.5 s: past 32 bits times 65,536
    EXPECT_EQ(RPS2::GetResLength(&Mem), 62 * 65536 + 32768);
    R->UnLoadRes(&Mem, 0);
    // Unloading clears the type, so the resource no longer counts as a Sample: it has no channels,
    // and asking for them is reported.
    EXPECT_EQ(Mem.eType, 0);
    EXPECT_EQ(RPS2::GetResNbChannels(&Mem), 0);
    EXPECT_TRUE(SndReported(SND_ERR_REQUEST, "Resource is not a sample."));
}

TEST_F(RPS2Test, AWholeFreeRingIsRenderedAtOnce)
{
    RPS2* R = Start();
    FFakeTool Child(2, 5);
    ASSERT_EQ(R->AddChild(&Child), 0);
    // The renderer takes a single child; mixing several is left to an adder placed under it.
    EXPECT_EQ(R->AddChild(&Child), -1);
    ClockVblanks(30); // the transfer is in the ring's last block: read = write
    SND_fn_vUpdateRenderer();
    // One update goes once round the ring: after 113 pulls the write address is back at the start,
    // as the last check shows.
    EXPECT_EQ(Child.Pulls, 113);
    SND_fn_vUpdateRenderer(); // within 20 ms: nothing
    EXPECT_EQ(Child.Pulls, 113);
    // Every block of the ring holds the child's samples now.
    std::vector<BYTE> Ring(RingFrames * 4);
    IopMemoryRead(R->m_ulIOPBuffAddr, Ring.data(), (DWORD)Ring.size());
    // Samples are little-endian, so the 5 is in the low byte of each: the first byte of the ring
    // and the last but one.
    EXPECT_EQ(Ring[0], 5);
    EXPECT_EQ(Ring[Ring.size() - 2], 5);
    EXPECT_EQ(R->m_ulIOPWriteAddr, R->m_ulIOPBuffAddr);
}

TEST_F(RPS2Test, AnEndingChildLeavesSilenceInItsBlock)
{
    RPS2* R = Start();
    // The child gives 100 frames and ends, fewer than the 256 of a block, so the renderer has to
    // fill the other 156 with zeros.
    FFakeTool Child(2, 1234, C_END_OF_STREAM, 100);
    R->AddChild(&Child);
    Frames(2);
    // The block below has meaning only if the child was pulled at all.
    ASSERT_GT(Child.Pulls, 0);
    // Block 0 in the sound processor's layout: 256 left samples, 256 right.
    const SWORD* Left = reinterpret_cast<const SWORD*>(R->m_ulEEBufferOut);
    EXPECT_EQ(Left[99], 1234);
    EXPECT_EQ(Left[100], 0);
    EXPECT_EQ(Left[255], 0);
    EXPECT_EQ(Left[256 + 99], 1234);
    EXPECT_EQ(Left[256 + 100], 0);
}

TEST_F(RPS2Test, AMemoryBufferIsPlayedSampleForSampleAfterOneRing)
{
    const std::vector<SWORD> Buffer = SoundDataBuilder::Sine(20000, 2, 480, 30000);
    std::vector<std::vector<SWORD>> Runs;
    for (INT Run = 0; Run < 2; Run++)
    {
        // A new sink for each run, so that Played returns only the samples of that run.
        SpuHostOpenSink(Wav.c_str());
        RPS2* R = Start();
        // Static, so the data still exists if an ASSERT leaves the test early and TearDown then
        // destroys the renderer with the chain under it.
        static std::string Bytes;
        Bytes = SoundDataBuilder::PcmBytes(Buffer);
        _SND_tdstToolSourceFormat Source = {};
        Source.pvData = Bytes.data();
        Source.ulNbBytes = (DWORD)Bytes.size();
        Source.ulBytesPerSecond = 192000;
        CSource* Memory = nullptr;
        TDecoder* Pcm = nullptr;
        const _SND_tdstToolFormat F = PcmFormat(2);
        ASSERT_EQ(Create_Source(&Memory, &Source, nullptr), 0);
        ASSERT_EQ(Create_TDecoder(&Pcm, &F, SAMPLE_PCM, nullptr), 0);
        ASSERT_EQ(Pcm->AddChild(Memory), 0);
        ASSERT_EQ(R->AddChild(Pcm), 0);
        // Long enough for the silent ring, the 20000 frames and some silence behind them; if not,
        // the length check in ExpectPlayedAfterOneRing fails.
        Frames(60);
        Runs.push_back(Played());
        ExpectPlayedAfterOneRing(Runs.back(), Buffer);
        // The chain is taken down from the top, so no tool is left above one that is gone. The
        // renderer must go in any case before the next Start, as only one may exist.
        Destroy_RPS2(&Renderer);
        Destroy_TDecoder(&Pcm);
        Destroy_Source(&Memory);
    }
    // The ring outlives the first renderer, so the second run also shows that nothing left in it
    // is heard.
    EXPECT_TRUE(Runs[0] == Runs[1]);
}

TEST_F(RPS2Test, AStreamedFileIsPlayedTheSame)
{
    const std::vector<SWORD> Buffer = SoundDataBuilder::Noise(20000, 2, 11);
    const std::string Bytes = SoundDataBuilder::PcmBytes(Buffer);
    SoundDataBuilder::Write(Host, "snd\\Music.raw", SoundDataBuilder::StreamedFile(Bytes, 2048));
    SND_fn_eInitEngineConf();
    SND_fn_vSetNumberOfStreams(1);
    SND_fn_bInitSndToc();
    SND_fn_vSetSndToc(SoundDataBuilder::TocBytes({{"Music.raw", false}}).data(), SND_TOC_BUCKETS * 4 + 44);
    SND_fn_vSetMasterDirectory("snd\\");

    RPS2* R = Start();
    _SND_tdstToolSourceFormat Source = {};
    Source.bStream = 1;
    std::strcpy(Source.szFileName, "Music.raw");
    // The samples begin behind the first 2048 bytes, the offset that StreamedFile was given above.
    Source.ulFileOffset = 2048;
    Source.ulNbBytes = (DWORD)Bytes.size();
    Source.ulBytesPerSecond = 192000;
    CSource* Stream = nullptr;
    TDecoder* Pcm = nullptr;
    const _SND_tdstToolFormat F = PcmFormat(2);
    ASSERT_EQ(Create_Source(&Stream, &Source, nullptr), 0);
    ASSERT_EQ(Create_TDecoder(&Pcm, &F, SAMPLE_PCM, nullptr), 0);
    ASSERT_EQ(Pcm->AddChild(Stream), 0);
    ASSERT_EQ(R->AddChild(Pcm), 0);
    Frames(60);
    ExpectPlayedAfterOneRing(Played(), Buffer);
    // The streamed source goes before the directories, the file table and the engine configuration
    // that were set up for it.
    Destroy_RPS2(&Renderer);
    Destroy_TDecoder(&Pcm);
    Destroy_Source(&Stream);
    SND_fn_vPurgeAllDirectories();
    SND_fn_vDesInitSndToc();
    SND_fn_vDesInitEngineConf();
}

// A Sample played as the manager plays it: a one-shot path under the final
// adder, at 0 dB, pan 64, pitch 1.0.
TEST_F(RPS2Test, AOneShotPathUnderAnAdderPlaysTheSampleAsItIs)
{
    struct FCase
    {
        // Stereo passes through, mono is spread to both sides, and mono at half the output rate is
        // also doubled.
        INT Channels;
        DWORD Rate;
    } const Cases[] = {{2, 48000}, {1, 48000}, {1, 24000}};
    for (const FCase& C : Cases)
    {
        SpuHostOpenSink(Wav.c_str());
        const std::vector<SWORD> Buffer = SoundDataBuilder::Noise(9000, C.Channels, 3);
        static std::string Bytes;
        Bytes = SoundDataBuilder::PcmBytes(Buffer);
        _tdstBlockResourceMem Res = {};
        Res.eType = TYPE_SAMPLE;
        _tdstSampleResMem& S = Res.uRes.stSample;
        S.uwNbChannels = (_WORD)C.Channels;
        S.ulFrequency = C.Rate;
        S.eZip = SAMPLE_PCM;
        S.stSource.pvData = Bytes.data();
        S.stSource.ulNbBytes = (DWORD)Bytes.size();
        S.stSource.ulNbFrames = (DWORD)Buffer.size() / C.Channels;
        S.stSource.ulBytesPerSecond = C.Rate * 2 * C.Channels;
        _SoundParam Param = {};
        Param.rPitch = C_SNDREAL_1;
        Param.ucPan = 64;
        Param.iFlags = C_SOUNDPARAM_NO_POSITION;

        RPS2* R = Start();
        TAdder* Adder = nullptr;
        const _SND_tdstToolFormat F = PcmFormat(2);
        ASSERT_EQ(Create_TAdder(&Adder, &F), 0);
        OneShotPath* Path = nullptr;
        ASSERT_EQ(Create_OneShotPath(&Path, &S.stSource, &F, &Res, &Param), 0);
        // The adder answers a number above 0 for a child it takes, where the renderer and the
        // decoders answer 0.
        ASSERT_GT(Adder->AddChild(Path->GetLastTool()), 0);
        ASSERT_EQ(R->AddChild(Adder), 0);
        Frames(60);
        EXPECT_TRUE(Path->IsDone());

        // What the direct chain would play: the frames as they are, mono on
        // both channels, 24 kHz doubled with the midpoints s + (d >> 1).
        std::vector<SWORD> Expected;
        const size_t n = Buffer.size() / C.Channels;
        for (size_t i = 0; i < n; i++)
        {
            // In mono, Channels - 1 is 0 and both sides take the same sample; in stereo it selects
            // the right one.
            const SWORD L = Buffer[i * C.Channels], Rt = Buffer[i * C.Channels + C.Channels - 1];
            Expected.push_back(L);
            Expected.push_back(Rt);
            // The last frame has no successor and gets no midpoint, so 9000 frames become 17999.
            // Buffer[i + 1] is the next frame only because this rate is played in mono.
            if (C.Rate == 24000 && i + 1 < n)
            {
                // The shift rounds down for falling steps too: from 100 to 103 it gives 100 + 1,
                // and from 103 to 100 it gives 103 - 2, both 101.
                const SWORD Mid = (SWORD)(L + (((INT)Buffer[i + 1] - L) >> 1));
                Expected.push_back(Mid);
                Expected.push_back(Mid);
            }
        }
        const std::vector<SWORD> Out = Played();
        ASSERT_GT(Out.size(), (size_t)RingFrames * 2 + Expected.size());
        for (INT i = 0; i < RingFrames * 2; i++)
            ASSERT_EQ(Out[i], 0) << "sample " << i;
        for (size_t i = 0; i < Expected.size(); i++)
            ASSERT_EQ(Out[RingFrames * 2 + i], Expected[i]) << C.Channels << " channels at " << C.Rate << ", sample " << i;
        // Each case builds its own renderer, path and adder, so all three go before the next one
        // starts.
        Destroy_RPS2(&Renderer);
        Destroy_OneShotPath(&Path);
        Destroy_TAdder(&Adder);
    }
}

} // namespace
