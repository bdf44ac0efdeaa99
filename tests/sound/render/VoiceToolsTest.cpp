/*
 * Tests three tools sample by sample: one scales the channels by a left and a right gain, one
 * moves such gains along a fade given in decibels, and one resamples its child by a fixed-point
 * step. A pull goes from the outer tool to its child; the fader has the gain tool as its child,
 * and its effect is read back there. The children play a constant or a given sequence, so the
 * expected output can be worked out by hand. Samples that must stay untouched are recognised by a
 * mark put in the buffer before the pull.
 */
#include <gtest/gtest.h>

#include <vector>

#include "FakeTool.h"
#include "fixtures/SoundFixture.h"
#include "sound/core/SndError.h"
#include "sound/core/SndReal.h"
#include "sound/core/SndVolume.h"
#include "sound/render/TFader.h"
#include "sound/render/TPitchShifter.h"
#include "sound/render/TVolPan.h"

namespace
{

// Decibels in units of 1/65536, so Db(-6) is -393216.
constexpr SndReal Db(double Value)
{
    return (SndReal)(Value * 65536.0);
}

// Pulls Frames stereo frames through Tool into a 16-byte aligned buffer,
// starting Offset samples in.
struct FPull
{
    // Room for 4,096 stereo frames, with 16 samples to spare for the offset and for a mark behind
    // the data.
    alignas(16) SWORD Buffer[2 * 4096 + 16];
    unsigned int Filled = 0;
    int Result = 0;
    // Points into this object's own buffer, so a copied FPull would still point at the buffer of
    // the original.
    SWORD* Out = Buffer;
    FPull(CTool& Tool, DWORD Frames, INT Offset = 0)
    {
        std::fill(std::begin(Buffer), std::end(Buffer), (SWORD)0x7777);
        Out = Buffer + Offset;
        _SND_tdstToolBufferSample B = {Frames, Out};
        Result = Tool.GetDataSample(&B, &Filled, 0);
    }
};

class VolPanTest : public ::testing::Test
{
protected:
    TVolPan* VolPan = nullptr;
    void SetUp() override
    {
        const _SND_tdstToolFormat F = PcmFormat(2);
        ASSERT_EQ(Create_TVolPan(&VolPan, &F), 0);
        SndReportsClear();
    }
    void TearDown() override { Destroy_TVolPan(&VolPan); }
};

TEST_F(VolPanTest, GainsScaleEachChannelWithAnArithmeticShift)
{
    FSequenceTool Child(2, 48000, {100, -3, 32767, -32768, 7, 7, -1, 1});
    ASSERT_EQ(VolPan->AddChild(&Child), 0);
    // The right channel is halved by a shift, which rounds down: -3 gives -2, where a division
    // would give -1, and 7 gives 3. The left gain of 1 must leave even 32767 unchanged.
    VolPan->SetVolPan(C_SNDREAL_1, C_SNDREAL_1 / 2);
    FPull P(*VolPan, 4);
    EXPECT_EQ(P.Filled, 4u);
    const std::vector<SWORD> Expected = {100, -2, 32767, -16384, 7, 3, -1, 0};
    EXPECT_EQ(std::vector<SWORD>(P.Out, P.Out + 8), Expected);
}

TEST_F(VolPanTest, MonoIsSpreadToBothChannels)
{
    FSequenceTool Child(1, 48000, {1000, -1000, 5, -5, 300});
    ASSERT_EQ(VolPan->AddChild(&Child), 0);
    FPull P(*VolPan, 5);
    for (INT i = 0; i < 5; i++)
    {
        EXPECT_EQ(P.Out[2 * i], Child.Samples[i]);
        EXPECT_EQ(P.Out[2 * i + 1], Child.Samples[i]);
    }
    // Different gains on a mono child: left and right from the one sample.
    TearDown();
    SetUp();
    FSequenceTool Mono(1, 48000, {-3, 1000});
    VolPan->AddChild(&Mono);
    // -3 x 1/2 = -1.5 is rounded down to -2 and -3 x 1/4 = -0.75 to -1, while 1000 gives 500 and
    // 250.
    VolPan->SetVolPan(C_SNDREAL_1 / 2, C_SNDREAL_1 / 4);
    FPull Q(*VolPan, 2);
    EXPECT_EQ(std::vector<SWORD>(Q.Out, Q.Out + 4), (std::vector<SWORD>{-2, -1, 500, 250}));
}

TEST_F(VolPanTest, AMisalignedOutputGivesTheSameSamples)
{
    // 74 values from -30000 to 29203, all within 16 bits. They serve as 74 mono or 37 stereo
    // frames, more than the 30 pulled below.
    std::vector<SWORD> Samples;
    for (INT i = 0; i < 2 * 37; i++)
        Samples.push_back((SWORD)(i * 811 - 30000));
    for (INT Channels : {1, 2})
    {
        std::vector<std::vector<SWORD>> Runs;
        // Counted in samples, these are 0, 4, 8 and 12 bytes past a 16-byte boundary. The first
        // run is aligned and is the one the others are compared with.
        for (INT Offset : {0, 2, 4, 6})
        {
            // A fresh tool for each run, so nothing from the previous child or pull can affect the
            // comparison.
            TearDown();
            SetUp();
            FSequenceTool Child(Channels, 48000, Samples);
            VolPan->AddChild(&Child);
            VolPan->SetVolPan(C_SNDREAL_1 * 3 / 4, C_SNDREAL_1 / 3);
            FPull P(*VolPan, 30, Offset);
            EXPECT_EQ(P.Filled, 30u);
            Runs.emplace_back(P.Out, P.Out + 60);
            // 30 stereo frames end at sample 59. A loop that works in blocks must not write past
            // them, whatever the alignment.
            EXPECT_EQ(P.Out[60], 0x7777);
        }
        for (size_t i = 1; i < Runs.size(); i++)
            EXPECT_EQ(Runs[i], Runs[0]) << Channels << " channels, run " << i;
        EXPECT_EQ(SndReportCount(), 0);
    }
}

TEST_F(VolPanTest, TheParentFadeMultipliesTheGainsAndNeverRaisesThem)
{
    FFakeTool Child(2, 1000);
    VolPan->AddChild(&Child);
    VolPan->SetVolFade(Db(-6));
    FPull P(*VolPan, 8);
    int L = 0, R = 0;
    VolPan->GetEffectiveVolPan(L, R);
    // -6 dB is a factor of about 0.501. The margin of 700 is about 0.011 on the same scale.
    EXPECT_NEAR(L, C_SNDREAL_1 / 2, 700);
    EXPECT_EQ(L, R);
    EXPECT_NEAR(P.Out[0], 500, 8);
    // The fade goes into the effective gains and leaves the gains set by SetVolPan at 1, so it can
    // change later without their being lost.
    VolPan->GetVolPan(L, R);
    EXPECT_EQ(L, C_SNDREAL_1);
    // Above 0 dB: asserted and taken as 0 dB, so full-scale samples do not wrap.
    FFakeTool Loud(2, -32768);
    VolPan->RemoveChild(0);
    VolPan->AddChild(&Loud);
    VolPan->SetVolFade(Db(6));
    EXPECT_TRUE(SndReported(SND_REPORT_ASSERT, "Error: the volume is bigger than 0 dB"));
    FPull Q(*VolPan, 4);
    EXPECT_EQ(Q.Out[0], -32768);
    VolPan->GetEffectiveVolPan(L, R);
    EXPECT_EQ(L, C_SNDREAL_1);
}

TEST_F(VolPanTest, AnEndingChildEndsTheTool)
{
    FFakeTool Child(2, 400, C_END_OF_STREAM, 10);
    VolPan->AddChild(&Child);
    VolPan->SetVolPan(C_SNDREAL_1 / 2, C_SNDREAL_1 / 2);
    FPull P(*VolPan, 64);
    EXPECT_EQ(P.Result, C_END_OF_STREAM);
    EXPECT_EQ(P.Filled, 10u);
    // Ten frames are samples 0 to 19. The last one is 400 / 2 = 200, and the next must keep its
    // mark.
    EXPECT_EQ(P.Out[19], 200);
    EXPECT_EQ(P.Out[20], 0x7777);
    EXPECT_TRUE(VolPan->IsDone());
    FPull Q(*VolPan, 64);
    EXPECT_EQ(Q.Result, C_TOOL_DONE);
    // Once done, the tool answers by itself. The count of 1 shows that the second pull did not
    // reach the child.
    EXPECT_EQ(Child.Pulls, 1);
}

TEST_F(VolPanTest, AFailedBufferGrowthWritesNothing)
{
    FFakeTool Child(2, 400);
    VolPan->AddChild(&Child);
    VolPan->SetVolPan(C_SNDREAL_1 / 2, C_SNDREAL_1 / 2);
    // Declared after the tool is created and set up, so the failure strikes during the pull.
    FFailingSoundMalloc Failing(0);
    FPull P(*VolPan, 64);
    EXPECT_EQ(P.Result, C_TOOL_FAILED);
    EXPECT_EQ(P.Filled, 0u);
    EXPECT_EQ(P.Out[0], 0x7777);
    // The buffer is obtained before the child is asked, so a failure does not swallow frames of
    // the child.
    EXPECT_EQ(Child.Pulls, 0);
}

class FaderTest : public ::testing::Test
{
protected:
    TFader* Fader = nullptr;
    TVolPan* VolPan = nullptr;
    FFakeTool Child{2, 10000};
    void SetUp() override
    {
        const _SND_tdstToolFormat F = PcmFormat(2);
        ASSERT_EQ(Create_TFader(&Fader, &F), 0);
        ASSERT_EQ(Create_TVolPan(&VolPan, &F), 0);
        ASSERT_EQ(VolPan->AddChild(&Child), 0);
        ASSERT_EQ(Fader->AddChild(VolPan), 0);
        SndReportsClear();
    }
    void TearDown() override
    {
        // The fader holds VolPan as its child, so it goes first and is not left with a pointer to
        // a destroyed tool.
        Destroy_TFader(&Fader);
        Destroy_TVolPan(&VolPan);
    }
    // The linear gain that the fader has passed down to VolPan, where C_SNDREAL_1 stands for 0 dB.
    SndReal Gain()
    {
        int L = 0, R = 0;
        VolPan->GetEffectiveVolPan(L, R);
        return L;
    }
};

TEST_F(FaderTest, AOneSecondFadeReachesItsTargetOnTheFiftyFirstPull)
{
    Fader->InitFadeVolume(Db(-96));
    Fader->StartFade(C_SNDREAL_1, SND_E_FADE_LIN, 0);
    std::vector<SndReal> Gains;
    // One second is 48,000 frames, or 50 pulls. Each pull plays at the progress reached before it,
    // so pull 1 is at 0, pull 50 at 49/50, and pull 51 is the first at the target.
    for (INT Pull = 1; Pull <= 52; Pull++)
    {
        FPull P(*Fader, 960);
        EXPECT_EQ(P.Filled, 960u);
        Gains.push_back(Gain());
        if (Pull <= 50)
        {
            EXPECT_TRUE(Fader->m_bFading) << Pull;
        }
    }
    // Progress 0: the start volume.
    EXPECT_EQ(Gains[0], SND_fn_rConvertdB2LinearFractionnal(fn_rGetVolFadeAttenuationFromTo(0, SND_E_FADE_LIN, Db(-96), 0)));
    EXPECT_EQ(Gains[50], C_SNDREAL_1); // pull 51: the target, and the fade is over
    EXPECT_FALSE(Fader->m_bFading);
    EXPECT_EQ(Gains[51], C_SNDREAL_1);
    // A rising fade must not step back between two pulls.
    for (size_t i = 1; i < Gains.size(); i++)
        EXPECT_GE(Gains[i], Gains[i - 1]);
}

TEST_F(FaderTest, TheParentFadeAddsInDecibels)
{
    Fader->InitFadeVolume(Db(-10));
    Fader->SetVolFade(Db(-6));
    FPull P(*Fader, 16);
    // -10 dB and -6 dB add up to -16 dB, which is the same as multiplying the two linear gains.
    EXPECT_EQ(Gain(), SND_fn_rConvertdB2LinearFractionnal(Db(-16)));
    Fader->SetVolFade(Db(3));
    EXPECT_TRUE(SndReported(SND_REPORT_ASSERT, "TFader::SetVolFade : Volume is bad !"));
    // A volume above 0 dB is reported here but stored as given, whereas TVolPan takes it as 0 dB.
    EXPECT_EQ(Fader->m_rParentFadeVol, Db(3));
}

TEST_F(FaderTest, AFadeCarriesOverToAnotherFader)
{
    Fader->InitFadeVolume(0);
    Fader->StartFade(C_SNDREAL_1, SND_E_FADE_LOG, Db(-40));
    // Ten pulls are 200 ms, a fifth of the fade.
    for (INT i = 0; i < 10; i++)
        FPull P(*Fader, 960);
    SND_tdstFadeInfo_ Info;
    Fader->GetFadeInfos(&Info);

    TFader* Other = nullptr;
    TVolPan* OtherVolPan = nullptr;
    const _SND_tdstToolFormat F = PcmFormat(2);
    ASSERT_EQ(Create_TFader(&Other, &F), 0);
    ASSERT_EQ(Create_TVolPan(&OtherVolPan, &F), 0);
    FFakeTool OtherChild(2, 10000);
    OtherVolPan->AddChild(&OtherChild);
    Other->AddChild(OtherVolPan);
    Other->StartFade(C_SNDREAL_1, SND_E_FADE_LOG, Db(-40)); // the same curve and length
    // Info is applied to the fade that has just been started, moving it to the progress of the
    // first fader.
    Other->SetFadeInfos(&Info);
    // 40 pulls of the fade remain, so 45 compare the two through the rest of the curve and also
    // after both have reached the target.
    for (INT i = 0; i < 45; i++)
    {
        FPull A(*Fader, 960);
        FPull B(*Other, 960);
        int L = 0, R = 0;
        OtherVolPan->GetEffectiveVolPan(L, R);
        ASSERT_EQ(L, Gain()) << i;
    }
    Destroy_TFader(&Other);
    Destroy_TVolPan(&OtherVolPan);
}

TEST_F(FaderTest, FadesShorterThanAFrameJump)
{
    // 1/65536 s at 48 kHz is less than a frame: no 0 / 0 on the first pull.
    for (SndReal Duration : {0, 1})
    {
        // 48000 / 65536 is 0.73 of a frame, cut to 0. The volume is put back to 0 dB in each
        // round, so the jump to the target can be seen again.
        Fader->InitFadeVolume(0);
        Fader->StartFade(Duration, SND_E_FADE_LIN, Db(-96));
        EXPECT_FALSE(Fader->m_bFading);
        FPull P(*Fader, 16);
        EXPECT_EQ(Gain(), 0);
        EXPECT_EQ(SndReportCount(), 0);
    }
}

class PitchTest : public ::testing::Test
{
protected:
    TPitchShifter* Pitch = nullptr;
    void Make(INT Channels, DWORD Rate = 48000)
    {
        // Frees the previous tool, so a test can call Make again for a fresh one. The first call,
        // from SetUp, comes with a null pointer, which Destroy_TPitchShifter has to accept.
        Destroy_TPitchShifter(&Pitch);
        const _SND_tdstToolFormat F = PcmFormat(Channels, Rate);
        ASSERT_EQ(Create_TPitchShifter(&Pitch, &F), 0);
    }
    void SetUp() override
    {
        Make(1);
        SndReportsClear();
    }
    void TearDown() override { Destroy_TPitchShifter(&Pitch); }
    // Mono output of Frames frames per pull over Pulls pulls.
    std::vector<SWORD> Run(DWORD Frames, INT Pulls)
    {
        std::vector<SWORD> Out;
        for (INT i = 0; i < Pulls; i++)
        {
            std::vector<SWORD> B(Frames, 0x7777);
            _SND_tdstToolBufferSample Buffer = {Frames, B.data()};
            unsigned int Filled = 0;
            Pitch->GetDataSample(&Buffer, &Filled, 0);
            // Only the filled frames are kept, so a short pull makes the result shorter instead of
            // leaving marks in it.
            Out.insert(Out.end(), B.begin(), B.begin() + Filled);
        }
        return Out;
    }
};

// Ramp(3, 12, 1200) gives 1200, 1212, 1224. Linear interpolation on a ramp gives a ramp again, so
// the expected output of many pitches is simply one with another step.
std::vector<SWORD> Ramp(INT Count, INT Step, INT From = 0)
{
    std::vector<SWORD> Out;
    for (INT i = 0; i < Count; i++)
        Out.push_back((SWORD)(From + i * Step));
    return Out;
}

TEST_F(PitchTest, UnityPassesTheCallersBufferThrough)
{
    struct FPeek : FFakeTool
    {
        SWORD* Seen = nullptr;
        FPeek() : FFakeTool(1, 9) {}
        int GetDataSample(_SND_tdstToolBufferSample* p, unsigned int* f, unsigned int c) override
        {
            Seen = p->pData;
            return FFakeTool::GetDataSample(p, f, c);
        }
    } Child;
    ASSERT_EQ(Pitch->AddChild(&Child), 0);
    SWORD Out[32];
    _SND_tdstToolBufferSample Buffer = {32, Out};
    unsigned int Filled = 0;
    EXPECT_EQ(Pitch->GetDataSample(&Buffer, &Filled, 0), C_TOOL_OK);
    // At equal rates and a pitch of 1 the child writes straight into the caller's buffer, with no
    // copy in between.
    EXPECT_EQ(Child.Seen, Out);
    EXPECT_EQ(Filled, 32u);
}

TEST_F(PitchTest, SlowChildrenAreUpsampledInGroups)
{
    // d = -3 between the first two: s0 + (d >> 1) = s0 - 2.
    std::vector<SWORD> In = {100, 97, 1000, -1000, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    FSequenceTool Half(1, 24000, In);
    ASSERT_EQ(Pitch->AddChild(&Half), 0);
    // Steps are counted in 4096ths of a child frame: 24000 / 48000 is half a frame, or 2048.
    EXPECT_EQ(Pitch->m_ratio, 2048);
    // The last sample of the second pull lies between -1000 and 5: -1000 + (1005 >> 1) = -498. The
    // 5 is thus read one pull early and has to be kept, since the third pull starts with it.
    const std::vector<SWORD> Out = Run(4, 4);
    const std::vector<SWORD> Expected = {100, 98, 97, 548, 1000, 0, -1000, -498, 5, 5, 6, 6, 7, 7, 8, 8};
    EXPECT_EQ(Out, Expected);

    Make(1);
    FSequenceTool Quarter(1, 12000, {0, -7, 100, 100, 100});
    ASSERT_EQ(Pitch->AddChild(&Quarter), 0);
    const std::vector<SWORD> Q = Run(8, 1);
    // d = -7: d >> 2 = -2, d >> 1 = -4, (d >> 2) + (d >> 1) = -6; then d = 107:
    // 26, 53 and 79 (not 107 x 3 / 4 = 80).
    EXPECT_EQ(Q, (std::vector<SWORD>{0, -2, -4, -6, -7, 19, 46, 72}));
}

TEST_F(PitchTest, AGroupPassStartingInsideAFrameInterpolatesItsLeadingFrames)
{
    // Pulls of 3 at a quarter step: the second pull starts at 3/4 of frame 0.
    FSequenceTool Child(1, 12000, {0, 107, 107, 107, 107});
    // 12000 / 48000 gives a step of 1024, so three outputs leave the position at 3072 of 4096,
    // inside frame 0.
    ASSERT_EQ(Pitch->AddChild(&Child), 0);
    const std::vector<SWORD> Out = Run(3, 2);
    // Frame 3 by the formula, (107 x 3072) >> 12 = 80, where the group gives 26 + 53 = 79.
    EXPECT_EQ(Out, (std::vector<SWORD>{0, 26, 53, 80, 107, 107}));
}

TEST_F(PitchTest, FastChildrenAreDecimated)
{
    FSequenceTool Double(1, 96000, Ramp(64, 1));
    ASSERT_EQ(Pitch->AddChild(&Double), 0);
    EXPECT_EQ(Pitch->m_ratio, 8192);
    const std::vector<SWORD> Out = Run(10, 3);
    // A step of 8192 is two whole frames, so each second frame is taken as it is. The values run
    // on from 0 to 58 without a seam between the three pulls.
    EXPECT_EQ(Out, Ramp(30, 2));
}

TEST_F(PitchTest, NonIntegerStepsInterpolateAndKeepTheirFraction)
{
    FSequenceTool Child(1, 48000, Ramp(400, 8));
    ASSERT_EQ(Pitch->AddChild(&Child), 0);
    EXPECT_EQ(Pitch->SetPitch(3 * C_SNDREAL_1 / 2), 6144);
    EXPECT_EQ(Pitch->m_ulPitchFactor, 6144u);
    // 100 frames from position 0 read 151 input frames.
    std::vector<SWORD> Out = Run(100, 1);
    // 100 x 6144 / 4096 = 150 whole frames, and one more is read as the neighbour needed to
    // interpolate.
    EXPECT_EQ(Child.Next, 151u);
    // One and a half frames of a ramp that rises by 8 make 12 per output frame.
    EXPECT_EQ(Out, Ramp(100, 12));
    // An odd pass leaves the fraction 2048; the next starts with two history frames.
    Out = Run(3, 1);
    // 3 x 6144 = 18432 is four whole frames and 2048 over. Losing this remainder between pulls
    // would shift the pitch and break the ramp checked next.
    EXPECT_EQ(Pitch->m_phase, 2048u);
    EXPECT_EQ(Out, Ramp(3, 12, 1200));
    const size_t Before = Child.Next;
    Out = Run(4, 1);
    EXPECT_EQ(Out, Ramp(4, 12, 1236));
    // t = 2048 + 4 x 6144 = 26624: 6 whole frames and a fraction, 8 in all, two of them history.
    EXPECT_EQ(Child.Next - Before, 6u);
}

TEST_F(PitchTest, PitchesOutOfRangePlayAtOne)
{
    struct FCase
    {
        double Pitch;
        // Both limits are themselves refused: 0.008 and 128 fail, while 0.0081 and 127.99 pass.
        bool Refused;
    } const Cases[] = {{0.008, true}, {128.0, true}, {0.0081, false}, {127.99, false}, {200.0, true}, {0.0, true}};
    for (const FCase& C : Cases)
    {
        SndReportsClear();
        // 0.0081 becomes 530, and 4096 x 530 / 65536 = 33.1 is rounded to a factor of 33. A
        // refused pitch falls back to 4096, which is 1.
        const SndReal r = (SndReal)(C.Pitch * 65536.0);
        Pitch->SetPitch(r);
        EXPECT_EQ(SndReported(SND_ERR_PITCH), C.Refused) << C.Pitch;
        if (C.Refused)
        {
            EXPECT_EQ(Pitch->m_ulPitchFactor, 4096u) << C.Pitch;
        }
        else
            EXPECT_EQ(Pitch->m_ulPitchFactor, (DWORD)(4096 * ((FLOAT)r / 65536.0f) + 0.5f)) << C.Pitch;
    }
}

TEST_F(PitchTest, AHighPitchOverAFastChildDoesNotWrap)
{
    // 127.99 x 96/8 kHz: a step of about 6.3 million; 1,024 frames pass 32 bits.
    Make(1, 8000);
    FFakeTool Child(1, 3);
    const _SND_tdstToolFormat Fast = PcmFormat(1, 96000);
    // The child's rate has to be set before AddChild, since the ratio is already worked out when
    // that call returns.
    Child.SetOutputFormat(&Fast);
    ASSERT_EQ(Pitch->AddChild(&Child), 0);
    Pitch->SetPitch((SndReal)(127.99 * 65536));
    SWORD Out[1024];
    _SND_tdstToolBufferSample Buffer = {1024, Out};
    unsigned int Filled = 0;
    // In 32 bits the end position would wrap to about a third of the frames
    // read; every output frame comes from the child's.
    EXPECT_EQ(Pitch->GetDataSample(&Buffer, &Filled, 0), C_TOOL_OK);
    EXPECT_EQ(Filled, 1024u);
    EXPECT_EQ(Out[1023], 3);
    // The step is 127.99 x 12 x 4096, about 6.29 million, and 1,024 of them make about 6.44
    // billion, past the 4.29 billion of 32 bits. The roughly 1.57 million child frames this covers
    // are asked for in a single pull.
    EXPECT_EQ(Child.Pulls, 1);
}

TEST_F(PitchTest, AFailedBufferGrowthWritesNothing)
{
    FFakeTool Child(1, 3);
    Pitch->AddChild(&Child);
    // At a pitch of 2 the child must give more frames than the caller's buffer holds, so the tool
    // needs a buffer of its own and the allocation below is reached.
    Pitch->SetPitch(C_SNDREAL_1 * 2);
    FFailingSoundMalloc Failing(0);
    SWORD Out[16] = {};
    _SND_tdstToolBufferSample Buffer = {16, Out};
    unsigned int Filled = 7;
    EXPECT_EQ(Pitch->GetDataSample(&Buffer, &Filled, 0), C_TOOL_FAILED);
    // The 7 set before the call must be replaced by 0 even on failure, or a caller would take
    // unwritten samples for output.
    EXPECT_EQ(Filled, 0u);
    EXPECT_EQ(Child.Pulls, 0);
}

TEST_F(PitchTest, AShortEndWritesTheFramesItCovers)
{
    FSequenceTool Child(1, 48000, Ramp(10, 100));
    Pitch->AddChild(&Child);
    Pitch->SetPitch(3 * C_SNDREAL_1 / 2);
    SWORD Out[64];
    _SND_tdstToolBufferSample Buffer = {64, Out};
    unsigned int Filled = 0;
    // 64 outputs would need about 96 child frames and there are 10, so the end and the shortened
    // count come in the same pull.
    EXPECT_EQ(Pitch->GetDataSample(&Buffer, &Filled, 0), C_END_OF_STREAM);
    // (10 x 4096) / 6144 = 6, less one.
    EXPECT_EQ(Filled, 5u);
    // The five outputs lie at child positions 0, 1.5, 3, 4.5 and 6, and 1.5 x 100 makes steps of
    // 150.
    EXPECT_EQ(std::vector<SWORD>(Out, Out + 5), Ramp(5, 150));
}

} // namespace
