/*
 * Checks the ADPCM decoder at two levels: single codes fed to the codec functions, and whole
 * streams pulled through a source and a decoder. The stream tests encode samples with the data
 * builder, which also gives the reconstruction the decoder must match sample for sample, or they
 * write a header by hand to reach refusals and saturation. The fixture keeps the stream's bytes,
 * opens source and decoder over them and drains the result in pulls of a chosen size. Open
 * replaces those bytes, so the former pair has to be destroyed first.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "FakeTool.h"
#include "fixtures/SoundDataBuilder.h"
#include "fixtures/SoundFixture.h"
#include "sound/core/SndError.h"
#include "sound/core/SndReal.h"
#include "sound/core/SndResource.h"
#include "sound/render/CSource.h"
#include "sound/render/TAdpcm.h"

namespace
{

// A state with everything zero but the scale y, so that a result depends on the code and on y
// alone.
state_cod Fresh(INT y)
{
    state_cod S = {};
    S.y = y;
    return S;
}

TEST(AdpcmCodecTest, TheDequantiserAndTheScaleAdaptation)
{
    // At y = 1024 the large codes raise the scale: (246 * 1024 + 143626) >> 8 = 1545. The middle
    // code 7 lowers it: (246 * 1024 - 1536) >> 8 = 978.
    struct FCase
    {
        INT Code, Dq, Y;
    } const Four[] = {
        {14, 156, (246 * 1024 + 143626) >> 8},
        {0, -157, (246 * 1024 + 143626) >> 8},
        {7, 0, (246 * 1024 - 1536) >> 8},
        {15, 156, (246 * 1024 + 143626) >> 8}, // outside the tables: the largest magnitude
    };
    for (const FCase& C : Four)
    {
        state_cod S = Fresh(1024);
        my_g721_dec(C.Code, &S);
        EXPECT_EQ(S.dq[0], C.Dq) << C.Code;
        EXPECT_EQ(S.y, C.Y) << C.Code;
    }
    state_cod S = Fresh(1024);
    // 31 is the middle of the 6-bit codes 0 to 62, as 7 is of the 4-bit codes 0 to 14, and adds
    // nothing to the signal. The scale becomes 253704 / 256 = 991.
    EXPECT_EQ(ADPCM_fast_dec_asm(31, &S), 0);
    EXPECT_EQ(S.y, (246 * 1024 + 1800) / 256);
    // Two states, because each call adapts the one it is given. Code 63 is past the last valid
    // code and must act like 62.
    state_cod Top = Fresh(1024), Outside = Fresh(1024);
    EXPECT_EQ(ADPCM_fast_dec_asm(62, &Top), ADPCM_fast_dec_asm(63, &Outside));
    // The scale stays in its range from any start.
    state_cod Low = Fresh(0), High = Fresh(100000);
    my_g721_dec(7, &Low);
    my_g721_dec(14, &High);
    EXPECT_EQ(Low.y, SND_ADPCM_Y_MIN);
    EXPECT_EQ(High.y, SND_ADPCM_Y_MAX);
}

TEST(AdpcmCodecTest, ThePredictorStaysInItsBounds)
{
    state_cod S = Fresh(271);
    DWORD Seed = 12345;
    for (INT i = 0; i < 20000; i++)
    {
        // The seed is fixed and DWORD arithmetic wraps, so each run feeds the same codes. The high
        // bits are used because the low bits of such a generator repeat quickly.
        Seed = Seed * 1664525u + 1013904223u;
        my_g721_dec((INT)((Seed >> 16) % 15), &S);
        ASSERT_LE(S.a2 < 0 ? -S.a2 : S.a2, 768) << i;
        // The bound on a1 moves with a2: at a2 = 768 it is 192, at a2 = -768 it is 1728. The pair
        // has to be checked together after every code.
        ASSERT_LE(S.a1 < 0 ? -S.a1 : S.a1, 960 - S.a2) << i;
        for (SWORD b : S.b)
            ASSERT_TRUE(b >= -128 && b <= 127) << i;
        ASSERT_TRUE(S.y >= SND_ADPCM_Y_MIN && S.y <= SND_ADPCM_Y_MAX);
    }
}

class AdpcmTest : public ::testing::Test
{
protected:
    std::string Bytes;
    CSource* Source = nullptr;
    TDecoder* Decoder = nullptr;
    _tdstBlockResourceMem Res = {};

    // Tests also call this by hand between cases, and gtest calls it once more at the end, so it
    // must cope with pointers already destroyed. The decoder goes before the source it reads from.
    void TearDown() override
    {
        Destroy_TDecoder(&Decoder);
        Destroy_Source(&Source);
    }
    void Open(const std::string& Data, INT Channels)
    {
        // Copied first, because the source format below points into Bytes. The string must not
        // change while the source is open.
        Bytes = Data;
        _SND_tdstToolSourceFormat F = {};
        F.pvData = Bytes.data();
        F.ulNbBytes = (DWORD)Bytes.size();
        F.ulBytesPerSecond = 48000;
        Res.ulId = 0x77;
        Res.eType = TYPE_SAMPLE;
        ASSERT_EQ(Create_Source(&Source, &F, nullptr), 0);
        const _SND_tdstToolFormat Out = PcmFormat(Channels);
        ASSERT_EQ(Create_TDecoder(&Decoder, &Out, SAMPLE_ADPCM, &Res), 0);
        ASSERT_EQ(Decoder->AddChild(Source), 0);
        // Leaves the report count at zero, so that later checks count only what decoding reports.
        SndReportsClear();
    }
    // Everything the decoder gives in pulls of Frames, and its last result.
    std::vector<SWORD> Drain(INT Channels, DWORD Frames, int* Last = nullptr)
    {
        std::vector<SWORD> Out, Block(Frames * Channels);
        int Result = C_TOOL_OK;
        // The limit on pulls ends the loop even if the decoder never gives a final result.
        for (INT i = 0; i < 100000 && Result != C_END_OF_STREAM && Result != C_TOOL_DONE && Result != C_TOOL_FAILED; i++)
        {
            _SND_tdstToolBufferSample B = {Frames, Block.data()};
            unsigned int Filled = 0;
            Result = Decoder->GetDataSample(&B, &Filled, 0);
            // Filled counts frames, hence the factor Channels. The samples are taken before the
            // result is looked at, since the pull that reports the end can still carry some.
            Out.insert(Out.end(), Block.begin(), Block.begin() + Filled * Channels);
        }
        if (Last)
            *Last = Result;
        return Out;
    }
    // Eight bytes of signature and twelve little-endian words, 56 bytes in all. The tests set the
    // version in word 0, mid/side in 7, bits in 9, codec in 10 and channels in 11.
    static std::string Header(const DWORD (&Words)[12])
    {
        std::string H = "ADPCMpfx";
        for (DWORD w : Words)
            SoundDataBuilder::PutLE32(H, w);
        return H;
    }
};

TEST_F(AdpcmTest, TheEncodersOutputDecodesToItsReconstruction)
{
    struct FCase
    {
        INT Channels, Bits;
        // The pull sizes do not fit the chunks, for example 37 against 64 or 1000 against 90, so
        // pulls end inside a chunk and run over several.
        DWORD Codes, Group, Pull;
    } const Cases[] = {{1, 4, 64, 3, 100}, {2, 4, 64, 2, 37}, {1, 6, 50, 4, 256}, {2, 6, 90, 1, 1000}};
    for (const FCase& C : Cases)
    {
        const SoundDataBuilder::FSamples In = SoundDataBuilder::Sine(3000, C.Channels, 97, 12000);
        const SoundDataBuilder::FAdpcm A = SoundDataBuilder::Adpcm(In, C.Channels, C.Bits, C.Codes, C.Group);
        Open(A.Bytes, C.Channels);
        int Last = 0;
        const std::vector<SWORD> Out = Drain(C.Channels, C.Pull, &Last);
        EXPECT_EQ(Last, C_END_OF_STREAM) << C.Bits << C.Channels;
        // Has to stop the test on a difference in size, as std::mismatch reads as many samples
        // from the reconstruction as Out holds.
        ASSERT_EQ(Out.size(), A.Reconstruction.size()) << C.Bits << C.Channels;
        const auto Diff = std::mismatch(Out.begin(), Out.end(), A.Reconstruction.begin());
        EXPECT_EQ(Diff.first, Out.end()) << C.Bits << " bits, " << C.Channels << " channels, first difference at "
                                         << (Diff.first - Out.begin());
        // Close to the input too (the codec works).
        INT Far = 0;
        for (size_t i = 10; i < In.size(); i++)
            Far += std::abs(In[i] - Out[i]) > 3000;
        EXPECT_LT(Far, (INT)In.size() / 20) << C.Bits << C.Channels;
        EXPECT_EQ(SndReportCount(), 0);

        // After a seek the rest is the same frames.
        TearDown();
        Open(A.Bytes, C.Channels);
        // A hundredth of a second is about 480 frames, which in the first case is 7.5 chunks of
        // 64, so the seek lands inside a chunk. Skip uses the engine's multiplication because
        // SndReal cannot hold 1/100 exactly.
        const SndReal At = C_SNDREAL_1 / 100;
        const size_t Skip = (size_t)SND_fn_rMulRealRealSnd(At, 48000) * C.Channels;
        Decoder->SetPos(At);
        const std::vector<SWORD> After = Drain(C.Channels, C.Pull);
        ASSERT_EQ(After.size(), A.Reconstruction.size() - Skip);
        EXPECT_TRUE(std::equal(After.begin(), After.end(), A.Reconstruction.begin() + (long)Skip));
        TearDown();
    }
}

// A stream played again from its start (as a voice's tools are replayed)
// decodes the same frames in the blocks it has: with the sound heap
// refusing every allocation. A stream of longer chunks then grows them.
TEST_F(AdpcmTest, AStreamPlayedAgainKeepsItsBlocks)
{
    for (const INT Channels : {1, 2})
    {
        const SoundDataBuilder::FSamples In = SoundDataBuilder::Sine(2000, Channels, 61, 9000);
        const SoundDataBuilder::FAdpcm A = SoundDataBuilder::Adpcm(In, Channels, 4, 64, 2);
        const SoundDataBuilder::FAdpcm Longer = SoundDataBuilder::Adpcm(In, Channels, 4, 160, 2);
        Open(A.Bytes, Channels);
        EXPECT_EQ(Drain(Channels, 150), A.Reconstruction) << Channels;
        const _SND_tdstToolFormat Out = PcmFormat(Channels);
        auto Replay = [&](CSource* From) {
            Decoder->Reset();
            EXPECT_TRUE(Decoder->SetOutputFormat(&Out)) << Channels;
            // The first source stands at its end after the drain, so it must be rewound before the
            // decoder reads it again.
            From->SetPosByte(0);
            EXPECT_EQ(Decoder->AddChild(From), 0) << Channels;
        };
        {
            // With 0 no allocation gets through. The refusal lasts until the end of this block, so
            // the longer stream below can have its memory.
            FFailingSoundMalloc Refusing(0);
            Replay(Source);
            EXPECT_EQ(Drain(Channels, 150), A.Reconstruction) << Channels;
        }
        _SND_tdstToolSourceFormat F = {};
        F.pvData = const_cast<char*>(Longer.Bytes.data());
        F.ulNbBytes = (DWORD)Longer.Bytes.size();
        F.ulBytesPerSecond = 48000;
        CSource* Second = nullptr;
        ASSERT_EQ(Create_Source(&Second, &F, nullptr), 0);
        Replay(Second);
        EXPECT_EQ(Drain(Channels, 150), Longer.Reconstruction) << Channels;
        // Destroyed here and not left to TearDown, because the decoder now reads from Second and
        // must go before it.
        Destroy_TDecoder(&Decoder);
        Destroy_Source(&Second);
        EXPECT_EQ(SndReportCount(), 0) << Channels;
        TearDown();
    }
}

TEST_F(AdpcmTest, HeadersItRefuses)
{
    // Only the old version gives C_TOOL_DONE, the other refusals C_TOOL_FAILED. The 77 in the
    // first message is the resource id 0x77 in hexadecimal.
    struct FCase
    {
        DWORD Version, Channels, Codec, MidSide, Bits;
        INT Output, Result;
        const char* Report;
    } const Cases[] = {
        {7, 1, 1, 0, 4, 1, C_TOOL_DONE, "ADPCM file used by ResId 77 (file=unknown) is too old."},
        {8, 3, 1, 0, 4, 2, C_TOOL_FAILED, "Adpcm allows only sound files with 1, 2, 4 and 6 channels"},
        {8, 4, 3, 0, 6, 2, C_TOOL_FAILED, "Only adpcm 4 Bits Separate work with sounds having more than 2 channels"},
        {8, 4, 1, 1, 4, 2, C_TOOL_FAILED, "Only adpcm 4 Bits Separate work with sounds having more than 2 channels"},
        {8, 4, 1, 0, 4, 2, C_TOOL_FAILED, "ADPCM resource and output do not match."},
        {8, 2, 1, 0, 4, 1, C_TOOL_FAILED, "ADPCM resource and output do not match."},
    };
    for (const FCase& C : Cases)
    {
        const DWORD Words[12] = {C.Version, 100, 1, 8, 8, 1, 0, C.MidSide, 0, C.Bits, C.Codec, C.Channels};
        Open(Header(Words) + std::string(200, '\0'), C.Output);
        std::vector<SWORD> Block(64);
        _SND_tdstToolBufferSample B = {16, Block.data()};
        // Starts at 7 so that the zero checked below must have been written by the decoder.
        unsigned int Filled = 7;
        EXPECT_EQ(Decoder->GetDataSample(&B, &Filled, 0), C.Result) << C.Report;
        EXPECT_EQ(Filled, 0u);
        EXPECT_EQ(SndReportCount(), 1);
        EXPECT_NE(std::strstr(SndReport(0).Text, C.Report), nullptr) << SndReport(0).Text;
        TearDown();
    }
}

TEST_F(AdpcmTest, MidAndSideSaturateInsteadOfWrapping)
{
    // Code 31 of the 6-bit codec adds nothing: each channel repeats sr1 + dq1.
    const DWORD Words[12] = {8, 100, 1, 4, 4, 1, 0, 1, 0, 6, 3, 2};
    state_cod States[2] = {};
    // The two channels repeat 30000 as mid and 10000 as side. Their sum 40000 is held at 32767,
    // and their difference is 20000.
    States[0] = {2, 271, 0, 0, 0, 0, {}, {}, 30000, 0, {}, {}, {}};
    States[1] = {2, 271, 0, 0, 0, 0, {}, {}, 10000, 0, {}, {}, {}};
    // The states go into the stream as raw memory, so the layout of state_cod has to be the layout
    // of the format.
    std::string File = Header(Words) + std::string(reinterpret_cast<const char*>(States), sizeof(States));
    // 4 codes of 31 (011111), reversed as the format stores them.
    BYTE Chunk[4] = {0x7D, 0xF7, 0xDF, 0x00};
    // Four 6-bit codes fill 24 bits, 7D F7 DF, and the swap stores them as DF F7 7D. The fourth
    // byte stays zero.
    std::swap(Chunk[0], Chunk[2]);
    File.append(reinterpret_cast<const char*>(Chunk), 4);
    Open(File, 2);
    const std::vector<SWORD> Out = Drain(2, 16);
    ASSERT_EQ(Out.size(), 4u);
    EXPECT_EQ(Out[0], 0); // the state block's sez1
    EXPECT_EQ(Out[2], 32767);
    EXPECT_EQ(Out[3], 20000);
}

TEST_F(AdpcmTest, FramesLeftAtTheSourcesEndComeNextCall)
{
    // One chunk of 128 samples against pulls of 100: the first pull leaves 28 decoded frames
    // behind, and they must not be lost although the source has nothing more to give.
    const SoundDataBuilder::FAdpcm A =
        SoundDataBuilder::Adpcm(SoundDataBuilder::Noise(128, 1, 5), 1, 4, 128, 1);
    Open(A.Bytes, 1);
    std::vector<SWORD> Block(100);
    _SND_tdstToolBufferSample B = {100, Block.data()};
    unsigned int Filled = 0;
    EXPECT_EQ(Decoder->GetDataSample(&B, &Filled, 0), C_TOOL_OK);
    EXPECT_EQ(Filled, 100u);
    EXPECT_EQ(Decoder->GetDataSample(&B, &Filled, 0), C_END_OF_STREAM);
    EXPECT_EQ(Filled, 28u);
    EXPECT_TRUE(std::equal(Block.begin(), Block.begin() + 28, A.Reconstruction.begin() + 100));
    // The end was already reported together with the last 28 frames, so a further pull gives
    // C_TOOL_DONE.
    EXPECT_EQ(Decoder->GetDataSample(&B, &Filled, 0), C_TOOL_DONE);
}

} // namespace
