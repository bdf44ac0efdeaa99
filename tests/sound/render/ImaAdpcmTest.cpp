/*
 * Exercises the IMA ADPCM nibble kernels directly, then the decoder tool that plays such streams.
 * The fixture joins a byte source and a decoder in Make; Pull and DecodeAll then ask the decoder
 * for frames, and it reads the source as it needs to. The output is compared sample for sample
 * with the builder's own reconstruction, and in one test also with a small independent decoder.
 * Other tests cover odd request sizes, broken headers and a source that runs dry. The fixture
 * holds one decoder and source at a time, so a test looping over cases calls TearDown before each
 * Make.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeTool.h"
#include "fixtures/SoundDataBuilder.h"
#include "sound/core/SndError.h"
#include "sound/render/TImaAdpcm.h"

namespace
{

typedef SoundDataBuilder::FSamples FSamples;

TEST(ImaAdpcmKernelTest, StepIndexAndPredictionStayInRange)
{
    // A nibble is a sign bit (8) and a magnitude of 0 to 7, so 7 and 15 move the prediction
    // equally far in opposite directions: from 100 to 113 or to 87. Magnitude 7 raises the index
    // by 8 and magnitude 0 lowers it by 1, unless the table's ends stop it.
    struct FCase
    {
        SWORD Predicted;
        signed char Index;
        INT Nibble;
        SWORD Sample;
        signed char NextIndex;
    } const Cases[] = {
        {0, 88, 7, 32767, 88},        // the index stays at the table's top
        {0, 0, 0, 0, 0},              // and at its bottom
        {32000, 88, 7, 32767, 88},    // the prediction is clamped
        {-32000, 88, 15, -32768, 88}, // at both ends
        {100, 0, 7, 113, 8},          // step 7: 15 x 7 >> 3 = 13
        {100, 0, 15, 87, 8},
        {100, 0, 0, 100, 0},          // 7 >> 3 = 0
    };
    for (const FCase& C : Cases)
    {
        _channel_ima_adpcm_state S = {C.Predicted, C.Index};
        EXPECT_EQ(SndImaDecodeNibble(S, C.Nibble), C.Sample) << C.Predicted << " " << (INT)C.Index << " " << C.Nibble;
        // The state is updated in place for the next nibble. valprev must hold the clamped sample,
        // or decoding would go on from a value that was never output.
        EXPECT_EQ(S.index, C.NextIndex);
        EXPECT_EQ(S.valprev, C.Sample);
    }
    // The mono kernel takes the high nibble first; an odd count only the
    // last byte's high nibble. The stereo kernel: high nibble left.
    const BYTE In[2] = {0x70, 0x7F};
    SWORD Mono[3] = {};
    _channel_ima_adpcm_state M = {0, 0};
    fn_vIMA_Mono_Decoder_MMI(In, Mono, 3, &M);
    EXPECT_EQ(Mono[0], 13);
    EXPECT_EQ(Mono[1], 13 + 2); // step 16 after index 8, nibble 0: 16 >> 3
    // The nibbles used are 7, 0 and 7, taking the index to 8, 7 and 15. Had the last low nibble
    // been read too, it would be 23.
    EXPECT_EQ(M.index, 8 - 1 + 8);
    SWORD Stereo[4] = {};
    _channel_ima_adpcm_state LR[2] = {{0, 0}, {0, 0}};
    fn_vIMA_Stereo_Decoder_MMI(In, Stereo, 2, LR);
    EXPECT_EQ(Stereo[0], 13);
    EXPECT_EQ(Stereo[1], 0);
    // The right channel gets nibbles 0 and 15: the first leaves the index at its lower end, the
    // second raises it by 8.
    EXPECT_EQ(LR[1].index, 8);
}

class ImaAdpcmTest : public ::testing::Test
{
protected:
    TDecoder* Decoder = nullptr;
    FByteSource* Source = nullptr;
    void TearDown() override
    {
        // The source belongs to the fixture, so the decoder lets go of it before either of them is
        // freed.
        if (Decoder)
            Decoder->RemoveChild(0);
        Destroy_TDecoder(&Decoder);
        delete Source;
    }
    void Make(const std::string& Bytes, INT Channels)
    {
        Source = new FByteSource(Bytes);
        const _SND_tdstToolFormat F = PcmFormat(Channels);
        ASSERT_EQ(Create_TDecoder(&Decoder, &F, SAMPLE_IMAADPCM, nullptr), 0);
        ASSERT_EQ(Decoder->AddChild(Source), 0);
        // Reports made while setting up are dropped, so that SndReported later answers for the
        // pulls alone.
        SndReportsClear();
    }
    // Pulls Frames frames; the result and what came.
    FSamples Pull(DWORD Frames, INT Channels, int& Result)
    {
        // The samples past the request hold a marker; if the first of them changes, the decoder
        // wrote too far.
        FSamples B(Frames * Channels + 8, 0x5555);
        _SND_tdstToolBufferSample Buffer = {Frames, B.data()};
        unsigned int Filled = 0;
        Result = Decoder->GetDataSample(&Buffer, &Filled, 0);
        EXPECT_EQ(B[Frames * Channels], 0x5555) << "written past the request";
        B.resize(Filled * Channels);
        return B;
    }
    FSamples DecodeAll(DWORD Step, INT Channels, INT& Calls)
    {
        FSamples All;
        int Result = C_TOOL_OK;
        // The bound on calls turns a decoder that never ends into a failed comparison instead of a
        // hang.
        for (Calls = 0; Result != C_END_OF_STREAM && Calls < 100000; Calls++)
        {
            const FSamples Part = Pull(Step, Channels, Result);
            EXPECT_TRUE(Result == C_TOOL_OK || Result == C_END_OF_STREAM || Result == C_IMMINENT_END_OF_STREAM)
                << Result;
            All.insert(All.end(), Part.begin(), Part.end());
        }
        return All;
    }
};

// A plain decoder of the same layout, written straight from the format.
FSamples PlainImaDecode(const std::string& Bytes, INT Channels)
{
    // The header holds each channel's starting state: a little-endian prediction and an index, at
    // bytes 16 to 18 for the first channel and 20 to 22 for the second.
    const BYTE* p = reinterpret_cast<const BYTE*>(Bytes.data());
    FSamples Out;
    _channel_ima_adpcm_state S[2] = {{(SWORD)(p[16] | p[17] << 8), (signed char)p[18]},
                                     {(SWORD)(p[20] | p[21] << 8), (signed char)p[22]}};
    size_t At = IMA_HEADER_SIZE;
    for (INT i = 0; i < IMA_UNCOMPRESSED_FRAMES * Channels; i++, At += 2)
        Out.push_back((SWORD)(p[At] | p[At + 1] << 8));
    // In stereo the high nibble drives the left state and the low one the right. In mono
    // S[Channels - 1] is S[0] again, so both nibbles advance the same state, in order.
    for (; At < Bytes.size(); At++)
    {
        Out.push_back(SndImaDecodeNibble(S[0], p[At] >> 4));
        Out.push_back(SndImaDecodeNibble(S[Channels - 1], p[At] & 15));
    }
    // Byte 24 set to 1 announces one more frame after the coded ones. Its value sits in the
    // header, at bytes 26 and 27, and goes to each channel.
    if (p[24] == 1)
        for (INT c = 0; c < Channels; c++)
            Out.push_back((SWORD)(p[26] | p[27] << 8));
    return Out;
}

TEST_F(ImaAdpcmTest, DecodesWhatTheEncoderMadeAtAnyPullSize)
{
    // Step is the frames asked per pull. Steps of 7 and 1 in mono split bytes between pulls, and
    // 1000 reaches across the plain and the coded part in one pull.
    struct FCase
    {
        INT Channels;
        DWORD Step;
        bool Final;
    } const Cases[] = {{1, 256, false}, {1, 7, true}, {1, 1, true}, {2, 256, true}, {2, 3, false}, {2, 1000, false}};
    for (const FCase& C : Cases)
    {
        // Frees the previous case's pair. On the first pass there is none, and the check in
        // TearDown skips RemoveChild.
        TearDown();
        Decoder = nullptr;
        Source = nullptr;
        // 10 plain frames, an even count of coded ones, maybe a final one.
        const INT Frames = 10 + 2000 + (C.Final ? 1 : 0);
        const SoundDataBuilder::FIma Ima =
            SoundDataBuilder::ImaAdpcm(SoundDataBuilder::Sine(Frames, C.Channels, 77, 12000), C.Channels, C.Final);
        Make(Ima.Bytes, C.Channels);
        INT Calls = 0;
        const FSamples Heard = DecodeAll(C.Step, C.Channels, Calls);
        EXPECT_EQ(Heard, Ima.Reconstruction) << C.Channels << " " << C.Step;
        // This reads the stream's bytes afresh, so it does not rest on the samples the builder
        // noted while encoding.
        EXPECT_EQ(Heard, PlainImaDecode(Ima.Bytes, C.Channels));
        EXPECT_TRUE(Decoder->IsDone());
        EXPECT_EQ(Decoder->GetPos(), SND_TOOL_POS_FINISHED);
        // Once its step has grown, the encoder follows a sine closely.
        const FSamples Sine = SoundDataBuilder::Sine(Frames, C.Channels, 77, 12000);
        INT Worst = 0;
        // The first 100 frames, where the step is still growing, and the last frame are left out.
        for (size_t i = 100 * C.Channels; i + C.Channels < Sine.size(); i++)
            Worst = std::max(Worst, std::abs(Sine[i] - Heard[i]));
        EXPECT_LT(Worst, 1500);
    }
}

TEST_F(ImaAdpcmTest, AnOddMonoRequestHoldsItsLastSampleOver)
{
    const SoundDataBuilder::FIma Ima = SoundDataBuilder::ImaAdpcm(SoundDataBuilder::Ramp(30, 1, 0, 300), 1);
    Make(Ima.Bytes, 1);
    int Result = 0;
    // 10 plain frames and one decoded sample: one byte read, its second
    // sample held.
    EXPECT_EQ(Pull(11, 1, Result), FSamples(Ima.Reconstruction.begin(), Ima.Reconstruction.begin() + 11));
    EXPECT_EQ(Source->Pos, (size_t)IMA_HEADER_SIZE + 20 + 1);
    EXPECT_EQ(Result, C_TOOL_OK);
    // The held sample, then one more byte for the other two.
    EXPECT_EQ(Pull(3, 1, Result), FSamples(Ima.Reconstruction.begin() + 11, Ima.Reconstruction.begin() + 14));
    EXPECT_EQ(Source->Pos, (size_t)IMA_HEADER_SIZE + 20 + 2);
    // Two coded bytes make four samples, so 10 + 4 = 14 have been delivered and none is held any
    // more.
    EXPECT_EQ(Decoder->GetPos(), SND_fn_rDivRealRealSnd(14, 48000));
    // Seeking is not supported.
    Decoder->SetPos(0);
    // The text has to match the tool's message letter for letter, spelling included.
    EXPECT_TRUE(SndReported(SND_REPORT_ASSERT, "TImaAdpcm::SetPos is not implemted"));
}

TEST_F(ImaAdpcmTest, TheTailWaitsForRoom)
{
    // 10 plain frames, 2 coded, the final one: a last request of one frame
    // gets the coded sample held over, the next one the final sample.
    const SoundDataBuilder::FIma Ima = SoundDataBuilder::ImaAdpcm(SoundDataBuilder::Ramp(13, 1, 0, 500), 1, true);
    Make(Ima.Bytes, 1);
    int Result = 0;
    EXPECT_EQ(Pull(11, 1, Result).size(), 11u);
    EXPECT_EQ(Pull(1, 1, Result), FSamples{Ima.Reconstruction[11]});
    // No coded byte is left to read here, yet the stream may not end while the final sample is
    // still owed.
    EXPECT_EQ(Result, C_TOOL_OK);
    EXPECT_FALSE(Decoder->IsDone());
    EXPECT_EQ(Pull(4, 1, Result), FSamples{Ima.Reconstruction[12]});
    EXPECT_EQ(Result, C_END_OF_STREAM);
    EXPECT_TRUE(Decoder->IsDone());
}

TEST_F(ImaAdpcmTest, BadHeadersFailWithoutOutput)
{
    const FSamples Stereo = SoundDataBuilder::Ramp(40, 2);
    struct FCase
    {
        // The cases are a mono stream opened as stereo, an old version, and two streams cut short.
        // Ten plain stereo frames alone take 40 bytes, so 40 bytes cannot hold them and the
        // header.
        std::string Bytes;
        INT Channels;
        const char* Message;
        int Result;
    } Cases[] = {
        {SoundDataBuilder::ImaAdpcm(SoundDataBuilder::Ramp(40, 1), 1).Bytes, 2,
         "TImaAdpcm: Incoherency in IMA-ADPCM resource header (res id 0x0).", C_TOOL_FAILED},
        {SoundDataBuilder::ImaAdpcm(Stereo, 2, false, 4).Bytes, 2,
         "TImaAdpcm: IMA-ADPCM version seems to be too old (res id 0x0).", C_TOOL_FAILED},
        {SoundDataBuilder::ImaAdpcm(Stereo, 2).Bytes.substr(0, 20), 2, "IMA resource seems to be too small.",
         C_END_OF_STREAM},
        {SoundDataBuilder::ImaAdpcm(Stereo, 2).Bytes.substr(0, 40), 2, "IMA resource seems to be too small.",
         C_END_OF_STREAM},
    };
    // A step index past the table is as incoherent as a wrong channel count.
    std::string BadIndex = SoundDataBuilder::ImaAdpcm(Stereo, 2).Bytes;
    // Byte 22 is the second channel's starting index. The table ends at 88, so 89 is the first
    // value beyond it.
    BadIndex[22] = (char)89;
    for (FCase& C : Cases)
    {
        TearDown();
        Decoder = nullptr;
        Source = nullptr;
        Make(C.Bytes, C.Channels);
        int Result = 0;
        const FSamples Got = Pull(64, C.Channels, Result);
        EXPECT_EQ(Result, C.Result) << C.Message;
        EXPECT_TRUE(SndReported(SND_ERR_REQUEST, C.Message)) << C.Message;
        EXPECT_TRUE(Decoder->IsDone());
        // Streams that are too short end instead of failing, and their output is not checked here.
        if (C.Result == C_TOOL_FAILED)
        {
            EXPECT_TRUE(Got.empty());
        }
    }
    TearDown();
    Decoder = nullptr;
    Source = nullptr;
    Make(BadIndex, 2);
    int Result = 0;
    EXPECT_TRUE(Pull(64, 2, Result).empty());
    EXPECT_EQ(Result, C_TOOL_FAILED);
}

TEST_F(ImaAdpcmTest, ALackOfDataLosesNothing)
{
    const SoundDataBuilder::FIma Ima = SoundDataBuilder::ImaAdpcm(SoundDataBuilder::Noise(810, 2, 3), 2);
    Make(Ima.Bytes, 2);
    // Every second read answers BUFFER_INCOMPLETE. The decoder has to pass that on with no frames
    // and keep what it has already read, or the joined parts would come out shorter than the
    // reconstruction.
    Source->EveryOther = true;
    FSamples All;
    int Result = C_TOOL_OK;
    for (INT i = 0; i < 1000 && Result != C_END_OF_STREAM; i++)
    {
        const FSamples Part = Pull(64, 2, Result);
        if (Result == BUFFER_INCOMPLETE)
        {
            EXPECT_TRUE(Part.empty());
        }
        All.insert(All.end(), Part.begin(), Part.end());
    }
    EXPECT_EQ(All, Ima.Reconstruction);
}

} // namespace
