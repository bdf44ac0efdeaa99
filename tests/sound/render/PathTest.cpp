/*
 * Checks one-shot paths, the chains that turn a Sample or a silence into output: a source, then a
 * branch of decoder, pitch shifter, volume and pan tool, and fader. Play builds a path from a
 * Sample and its parameters, Pull asks the path's last tool for stereo samples, and Gains reads
 * the volume that the branch has set. The tests look at which tools are built, kept or replaced
 * and at the gains and pitch factors that follow from the parameters. The position format and the
 * renderer are statics of SndManager, so they are set before a path is made and put back
 * afterwards.
 */
#include "fixtures/SoundFixture.h"

#include <string>
#include <vector>

#include "FakeTool.h"
#include "sound/core/SndDirectory.h"
#include "sound/core/SndEngineConf.h"
#include "sound/core/SndMicro.h"
#include "sound/core/SndReal.h"
#include "sound/core/SndResource.h"
#include "sound/render/RPS2.h"
#include "sound/render/SndManager.h"
#include "sound/core/SndToc.h"
#include "sound/core/SndVolume.h"
#include "sound/render/BranchPath.h"
#include "sound/render/CSource.h"
#include "sound/render/OneShotPaths.h"
#include "sound/render/TFader.h"
#include "sound/render/TPitchShifter.h"
#include "sound/render/TTransition.h"
#include "sound/render/TVolPan.h"

namespace
{

constexpr SndReal Db(double Value)
{
    // 16.16 fixed point: -6 dB becomes -393216.
    return (SndReal)(Value * 65536.0);
}

// An in-memory PCM Sample over Bytes.
_tdstBlockResourceMem MemorySample(const std::string& Bytes, INT Channels, DWORD Rate, SndReal Volume = 0)
{
    _tdstBlockResourceMem R = {};
    R.ulId = 1;
    R.eType = TYPE_SAMPLE;
    R.rVolume = Volume;
    R.bIsLoaded = 1;
    _tdstSampleResMem& S = R.uRes.stSample;
    S.ulFlags = SND_SAMPLE_TOOLS;
    S.uwNbChannels = (_WORD)Channels;
    S.ulFrequency = Rate;
    S.eZip = SAMPLE_PCM;
    S.ulTotalBytes = (DWORD)Bytes.size();
    // A frame is one 16-bit sample for each channel, so 19200 bytes in stereo are 4800 frames.
    S.ulTotalFrames = (DWORD)Bytes.size() / (2 * Channels);
    // The samples are not copied here: Bytes must outlive the resource and the path that plays it.
    S.stSource.pvData = const_cast<char*>(Bytes.data());
    S.stSource.ulNbBytes = S.ulTotalBytes;
    S.stSource.ulNbFrames = S.ulTotalFrames;
    S.stSource.ulBytesPerSecond = Rate * 2 * Channels;
    return R;
}

_SoundParam Param(SndReal Volume = 0, SndReal Pitch = C_SNDREAL_1, BYTE Pan = 64)
{
    _SoundParam P = {};
    // With the defaults, 0 dB, pitch 1.0 and pan 64, a Sample is played as it is.
    P.rPitch = Pitch;
    P.rVolume = Volume;
    P.ucPan = Pan;
    P.iFlags = C_SOUNDPARAM_NO_POSITION;
    return P;
}

class PathTest : public SoundMediaTest
{
protected:
    OneShotPath* Path = nullptr;
    // Members, so that the samples still exist when TearDown destroys the path that reads them.
    std::string Bytes = SoundDataBuilder::PcmBytes(SoundDataBuilder::Sine(4800, 2, 96, 20000));
    std::string MonoBytes = SoundDataBuilder::PcmBytes(SoundDataBuilder::Sine(4800, 1, 96, 20000));
    const _SND_tdstToolFormat Out = PcmFormat(2);
    void TearDown() override
    {
        // The path goes before the base class takes down its surroundings, and the static position
        // format is put back because some tests change it for every path made later.
        Destroy_OneShotPath(&Path);
        EXPECT_EQ(Path, nullptr);
        SndManager::m_tdePositionFormatTOOL = SND_E_CONV_PAN;
        SoundMediaTest::TearDown();
    }
    OneShotSAMPLEPath* Play(_tdstBlockResourceMem& Res, _SoundParam P)
    {
        _SND_tdstToolSourceFormat Src = Res.uRes.stSample.stSource;
        EXPECT_EQ(Create_OneShotPath(&Path, &Src, &Out, &Res, &P), 0);
        // The cast holds only for a resource of TYPE_SAMPLE; the silence test creates its path
        // itself and casts to another class.
        return static_cast<OneShotSAMPLEPath*>(Path);
    }
    static void Gains(OneShotSAMPLEPath* P, int& L, int& R) { P->m_pBranchPath->m_pTVolPan->GetVolPan(L, R); }
    std::vector<SWORD> Pull(DWORD Frames, int* Result = nullptr)
    {
        // The output is stereo whatever the resource holds, hence two samples for each frame asked
        // for or filled.
        std::vector<SWORD> B(Frames * 2, 0x7777);
        _SND_tdstToolBufferSample Buffer = {Frames, B.data()};
        unsigned int Filled = 0;
        const int r = Path->GetLastTool()->GetDataSample(&Buffer, &Filled, 0);
        if (Result)
            *Result = r;
        B.resize(Filled * 2);
        return B;
    }
};

TEST_F(PathTest, ASampleIsDecodedPitchedPlacedAndFaded)
{
    FLatencyRenderer Renderer(RPS2_LATENCY); // the branch reads it when it is made
    SndManager::m_pRenderer = &Renderer;
    _tdstBlockResourceMem Res = MemorySample(MonoBytes, 1, 24000);
    OneShotSAMPLEPath* P = Play(Res, Param());
    BranchPath* B = P->m_pBranchPath;
    ASSERT_NE(B, nullptr);
    // The chain from the source up, the pitch shifter in mono before the spread.
    EXPECT_EQ(P->GetLastTool(), B->m_pTFader);
    EXPECT_EQ(B->m_pTFader->m_pChild, B->m_pTVolPan);
    EXPECT_EQ(B->m_pTVolPan->m_pChild, B->m_pTPitch);
    EXPECT_EQ(B->m_pTPitch->m_pChild, B->m_pTDecoder);
    EXPECT_EQ(B->m_pTPitch->m_stOutputFormat.uFormat.stPCM.uwNbChannels, 1);
    EXPECT_EQ(B->m_pTVolPan->m_stOutputFormat.uFormat.stPCM.uwNbChannels, 2);
    // 24000 / 48000 in units of 4096 is 2048, so the 4800 source frames last for about 9600 output
    // frames.
    EXPECT_EQ(B->m_pTPitch->m_ratio, 2048);
    // Below the renderer's latency the heard position is 0.
    Pull(4800);
    EXPECT_EQ(P->GetPos(), 0);
    // The renderer is a local of this test, so the manager must not keep its address.
    SndManager::m_pRenderer = nullptr;
    EXPECT_FALSE(P->IsDone());
    int Result = 0;
    // The end may come with the pull that takes the last frames or with the one after it, so two
    // are allowed.
    for (INT i = 0; i < 2 && Result != C_END_OF_STREAM; i++)
        Pull(4800, &Result);
    EXPECT_EQ(Result, C_END_OF_STREAM);
    EXPECT_TRUE(P->IsDone());
}

TEST_F(PathTest, VolumesAddTheResourcesOwnAndStopAtSilence)
{
    // -10 and -90 dB add up to -100 dB, where both gains must be exactly 0. -6 and -6 give -12 dB,
    // which is compared with the engine's own conversion.
    struct FCase
    {
        SndReal ResourceVolume, Volume;
        bool Silent;
    } const Cases[] = {{Db(-10), Db(-90), true}, {0, 0, false}, {Db(-6), Db(-6), false}};
    for (const FCase& C : Cases)
    {
        // Every case plays its own path, so the one before goes before Path is filled again.
        Destroy_OneShotPath(&Path);
        _tdstBlockResourceMem Res = MemorySample(Bytes, 2, 48000, C.ResourceVolume);
        OneShotSAMPLEPath* P = Play(Res, Param(C.Volume));
        // -1 is neither silence nor a valid gain, so a value left unwritten cannot pass.
        int L = -1, R = -1;
        Gains(P, L, R);
        if (C.Silent)
        {
            EXPECT_EQ(L, 0);
            EXPECT_EQ(R, 0);
        }
        else
        {
            SndReal LdB, RdB;
            SND_fn_vVolPanToVolLR(C.ResourceVolume + C.Volume, 64, 0, &LdB, &RdB);
            EXPECT_EQ(L, SND_fn_rConvertdB2LinearFractionnal(LdB));
            EXPECT_EQ(R, SND_fn_rConvertdB2LinearFractionnal(RdB));
        }
    }
}

TEST_F(PathTest, AStreamedSampleIsNotPlayedFaster)
{
    _tdstBlockResourceMem Res = MemorySample(Bytes, 2, 48000);
    OneShotSAMPLEPath* P = Play(Res, Param(0, 3 * C_SNDREAL_1 / 2));
    // 1.5 * 4096 is 6144: a Sample in memory may play faster than 1.0.
    EXPECT_EQ(P->m_pBranchPath->m_pTPitch->m_ulPitchFactor, 6144u);
    // The same parameters once the part playing is streamed.
    P->m_stSourceFormat.bStream = 1;
    _SoundParam Fast = Param(0, 3 * C_SNDREAL_1 / 2);
    P->SetPublicSndParam(&Fast);
    EXPECT_EQ(P->m_pBranchPath->m_pTPitch->m_ulPitchFactor, 4096u);
    EXPECT_TRUE(SndReported(SND_ERR_PITCH, "Pitch factor cannot be greater than 1.0 for streamed resources.\n"
                                           "Pitch ratio will be clamp to 1.0)"));
    // The source underneath is still the one in memory, so the flag is put back before TearDown
    // destroys the path.
    P->m_stSourceFormat.bStream = 0;
}

TEST_F(PathTest, UnknownPositionFormatsSilenceButStillPitch)
{
    // Set before Play, because making the path already applies the parameters.
    SndManager::m_tdePositionFormatTOOL = SND_E_CONV_PAN_SURROUND;
    _tdstBlockResourceMem Res = MemorySample(MonoBytes, 1, 48000);
    OneShotSAMPLEPath* P = Play(Res, Param(0, C_SNDREAL_1 / 2));
    int L = -1, R = -1;
    Gains(P, L, R);
    EXPECT_EQ(L, 0);
    EXPECT_EQ(R, 0);
    // 0.5 * 4096: the pitch is applied although the position format is refused.
    EXPECT_EQ(P->m_pBranchPath->m_pTPitch->m_ulPitchFactor, 2048u);
    EXPECT_TRUE(SndReported(SND_REPORT_ASSERT, "BranchPath::SetPrivateSndParam : audio mode not supported !"));
}

TEST_F(PathTest, AnglesPlaceMonoAndAssertOnStereo)
{
    // The best conversion places a stereo Sample by pan even in angle mode.
    SndManager::m_tdePositionFormatTOOL = SND_E_CONV_ANGLE;
    _tdstBlockResourceMem Stereo = MemorySample(Bytes, 2, 48000);
    OneShotSAMPLEPath* P = Play(Stereo, Param());
    EXPECT_EQ(SndReportCount(), 0);
    // Asked directly, the branch asserts and still applies the angle.
    _PrivateSoundParam Angle = {};
    Angle.rPitch = C_SNDREAL_1;
    Angle.eMode = SND_E_CONV_ANGLE;
    Angle.lAngle = 90;
    BranchPath* B = P->m_pBranchPath;
    B->SetPrivateSndParam(&Angle);
    EXPECT_TRUE(SndReported(SND_REPORT_ASSERT, "POS_WITH_ANGLE could not be apply with mono resource"));
    EXPECT_EQ(B->m_lDolbyAngle, SND_fn_lSoundAngleToDolbyAngle(0, 90));
    int L = -1, R = -1;
    B->m_pTVolPan->GetVolPan(L, R);
    EXPECT_EQ(L, SND_fn_rMulRealRealSnd(SndFloatToInt(SND_fn_fGetDolbyLtCoef(B->m_lDolbyAngle) * 65536.0f), C_SNDREAL_1));
    EXPECT_EQ(R, SND_fn_rMulRealRealSnd(SndFloatToInt(SND_fn_fGetDolbyRtCoef(B->m_lDolbyAngle) * 65536.0f), C_SNDREAL_1));
    // Equal gains would mean that the angle had moved nothing.
    EXPECT_NE(L, R);
}

TEST_F(PathTest, SwitchingPartsKeepsWhatItCan)
{
    _tdstBlockResourceMem First = MemorySample(Bytes, 2, 48000);
    const std::string SecondBytes = Bytes.substr(0, 4000); // the sample points into it
    _tdstBlockResourceMem Second = MemorySample(SecondBytes, 2, 48000);
    OneShotSAMPLEPath* P = Play(First, Param());
    // The addresses are kept to show after the switch that source, fader and pitch shifter are
    // still the same objects.
    CSource* Memory = P->m_pSource;
    TFader* Fader = P->m_pBranchPath->m_pTFader;
    TPitchShifter* Pitch = P->m_pBranchPath->m_pTPitch;
    _SND_tdstToolSourceFormat Src = Second.uRes.stSample.stSource;
    EXPECT_TRUE(P->PreSetResource(&Src, &Second));
    // From memory to memory no second source is prepared; SetResource gives the new data to the
    // present one.
    EXPECT_EQ(P->m_pNextSource, nullptr);
    ASSERT_TRUE(P->SetResource(&Src, &Second));
    EXPECT_EQ(P->m_pSource, Memory);
    EXPECT_EQ(P->m_pBranchPath->m_pTFader, Fader);
    EXPECT_EQ(P->m_pBranchPath->m_pTPitch, Pitch);
    EXPECT_EQ(P->m_pResource, &Second);
    // 4000 bytes are 1000 stereo frames, so a pull of 2000 frames stops at 1000, which are 2000
    // samples. More would mean that the first part was still playing.
    EXPECT_EQ(Pull(2000).size(), 2000u);

    // A mono part: the pitch shifter is made again for one channel.
    _tdstBlockResourceMem Mono = MemorySample(MonoBytes, 1, 48000);
    Src = Mono.uRes.stSample.stSource;
    ASSERT_TRUE(P->SetResource(&Src, &Mono));
    EXPECT_EQ(P->m_pBranchPath->m_pTPitch->m_stOutputFormat.uFormat.stPCM.uwNbChannels, 1);
    const std::vector<SWORD> Heard = Pull(10);
    // A mono Sample at pan 64 must reach both sides with the same value.
    for (INT i = 0; i < 10; i++)
        EXPECT_EQ(Heard[2 * i], Heard[2 * i + 1]);
}

TEST_F(PathTest, AStreamedPartGetsASecondSource)
{
    const std::string Stream = SoundDataBuilder::PcmBytes(SoundDataBuilder::Noise(4800, 2, 5));
    SoundDataBuilder::Write(Host, "snd\\Next.raw", SoundDataBuilder::StreamedFile(Stream, 2048));
    // The engine configuration, the file table and the master directory are set up before
    // PreSetResource makes the streamed source.
    SND_fn_eInitEngineConf();
    SND_fn_vSetNumberOfStreams(1);
    SND_fn_bInitSndToc();
    SND_fn_vSetSndToc(SoundDataBuilder::TocBytes({{"Next.raw", false}}).data(), SND_TOC_BUCKETS * 4 + 44);
    SND_fn_vSetMasterDirectory("snd\\");

    _tdstBlockResourceMem First = MemorySample(Bytes, 2, 48000);
    OneShotSAMPLEPath* P = Play(First, Param());
    CSource* Memory = P->m_pSource;
    _tdstBlockResourceMem Next = MemorySample(Stream, 2, 48000);
    _SND_tdstToolSourceFormat Src = {};
    Src.bStream = 1;
    std::strcpy(Src.szFileName, "Next.raw");
    // The same 2048 that StreamedFile was given, so that reading starts at the first sample.
    Src.ulFileOffset = 2048;
    Src.ulNbBytes = (DWORD)Stream.size();
    Src.ulBytesPerSecond = 192000;
    Next.uRes.stSample.stSource = Src;
    EXPECT_TRUE(P->PreSetResource(&Src, &Next));
    // PreSetResource makes the streamed source beside the one still playing; SetResource then
    // moves it into m_pSource and leaves m_pNextSource empty.
    ASSERT_NE(P->m_pNextSource, nullptr);
    CSource* Streamed = P->m_pNextSource;
    ASSERT_TRUE(P->SetResource(&Src, &Next));
    EXPECT_EQ(P->m_pSource, Streamed);
    EXPECT_NE(P->m_pSource, Memory);
    EXPECT_EQ(P->m_pNextSource, nullptr);
    EXPECT_EQ(P->m_stSourceFormat.bStream, 1);

    // The path and its streamed source go first, then the surroundings they were opened in.
    // TearDown finds Path null and has nothing left to destroy.
    Destroy_OneShotPath(&Path);
    SND_fn_vPurgeAllDirectories();
    SND_fn_vDesInitSndToc();
    SND_fn_vDesInitEngineConf();
}

TEST_F(PathTest, PauseStopsWhatExists)
{
    _tdstBlockResourceMem Res = MemorySample(Bytes, 2, 48000);
    OneShotSAMPLEPath* P = Play(Res, Param());
    P->Pause();
    int Result = 0;
    EXPECT_TRUE(Pull(64, &Result).empty());
    EXPECT_EQ(Result, C_TOOL_PAUSED);
    P->Resume();
    EXPECT_EQ(Pull(64).size(), 128u);
    // Taken apart: the pause asserts and touches nothing.
    P->DestroyPath();
    // Earlier reports are dropped, so the two below can come only from this Pause.
    SndReportsClear();
    P->Pause();
    EXPECT_TRUE(SndReported(SND_REPORT_ASSERT, "m_pSource"));
    EXPECT_TRUE(SndReported(SND_REPORT_ASSERT, "m_pBranchPath"));
    EXPECT_EQ(P->GetPos(), SND_TOOL_POS_NONE);
}

TEST_F(PathTest, ASilenceCountsItsLengthWithoutSamples)
{
    _tdstBlockResourceMem Res = {};
    Res.eType = TYPE_SILENCE;
    // 65536 / 10 is 6553, and 6553 * 48000 / 65536 is 4799.56, cut to 4799.
    Res.uRes.stSilence.rDuration = C_SNDREAL_1 / 10; // 4,799 frames
    _SoundParam P = Param();
    // A silence reads no data, so it is made without a source format.
    ASSERT_EQ(Create_OneShotPath(&Path, nullptr, &Out, &Res, &P), 0);
    auto* Silence = static_cast<OneShotSILENCEPath*>(Path);
    EXPECT_EQ(Silence->m_pTVirtual->m_ulLengthFrames, 4799u);
    int L = 0, R = 0;
    Path->GetFinalVolume(L, R);
    EXPECT_EQ(L, C_SNDREAL_1);
    int Result = 0;
    INT Pulls = 0;
    size_t Last = 0;
    // The limit of ten pulls ends the loop even if the silence never does.
    while (Result != C_END_OF_STREAM_NO_DATA && Pulls < 10)
    {
        Last = Pull(960, &Result).size();
        Pulls++;
    }
    // Five pulls of 0.02 s (1,310 in 16.16) reach 6,550 of its 6,552: the end
    // comes with the sixth, one frame counted (its samples are not written).
    EXPECT_EQ(Pulls, 6);
    EXPECT_EQ(Last, 2u);
    EXPECT_TRUE(Path->IsDone());
    EXPECT_EQ(Path->GetPos(), SND_TOOL_POS_FINISHED);
}

TEST_F(PathTest, OtherResourceTypesHaveNoOneShotPath)
{
    _tdstBlockResourceMem Res = {};
    _SoundParam P = Param();
    for (INT Type : {TYPE_MULTITRACK, TYPE_RANDOM, TYPE_THEME})
    {
        Res.eType = Type;
        // A failed creation must leave Path null, since TearDown destroys whatever Path holds.
        EXPECT_EQ(Create_OneShotPath(&Path, nullptr, &Out, &Res, &P), -1);
        EXPECT_EQ(Path, nullptr);
    }
    // A failed decoder leaves nothing made.
    _tdstBlockResourceMem Unknown = MemorySample(Bytes, 2, 48000);
    Unknown.uRes.stSample.eZip = 5;
    _SND_tdstToolSourceFormat Src = Unknown.uRes.stSample.stSource;
    EXPECT_EQ(Create_OneShotPath(&Path, &Src, &Out, &Unknown, &P), -1);
    EXPECT_EQ(Path, nullptr);
}

} // namespace
