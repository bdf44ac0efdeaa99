/*
 * Checks that the Ogg Vorbis decoder gives the same samples as a plain libvorbis decode of the
 * same bytes, and that its memory hooks use the sound heap. The fixture puts a byte source under a
 * decoder: Make joins them, Pull asks for one buffer, and DecodeAll repeats Pull until the stream
 * ends. PlainVorbisDecode supplies the expected samples but converts them with
 * TOggVorbis::ConvertSample itself, so an error there would not show in a comparison; the first
 * test therefore pins the conversion down with literal values.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeTool.h"
#include "core/FMalloc.h"
#include "fixtures/SoundDataBuilder.h"
#include "sound/core/SndError.h"
#include "sound/render/TOggVorbis.h"

namespace
{

typedef SoundDataBuilder::FSamples FSamples;

TEST(OggVorbisTest, FloatsBecomeSixteenBitsTruncatedAndClamped)
{
    // The scale is 32767 and the fraction is dropped toward zero: 0.5 gives 16383.5 and so 16383,
    // and -0.5 gives -16383. Full scale down is -32767; the -32768 here comes from clamping -1.5.
    struct FCase
    {
        float Value;
        SWORD Sample;
    } const Cases[] = {{1.0f, 32767}, {-1.0f, -32767}, {1.5f, 32767},  {-1.5f, -32768},
                       {-0.00002f, 0}, {0.5f, 16383},  {-0.5f, -16383}};
    for (const FCase& C : Cases)
        EXPECT_EQ(TOggVorbis::ConvertSample(C.Value), C.Sample) << C.Value;
}

// A plain libvorbis decode of the same bytes with the same conversion.
FSamples PlainVorbisDecode(const std::string& Bytes)
{
    ogg_sync_state Oy;
    ogg_stream_state Os;
    ogg_page Og;
    ogg_packet Op;
    vorbis_info Vi;
    vorbis_comment Vc;
    vorbis_dsp_state Vd;
    vorbis_block Vb;
    ogg_sync_init(&Oy);
    // The whole stream goes into libogg in one piece, so when no further page comes out, the data
    // has ended and there is nothing more to feed.
    char* Buffer = ogg_sync_buffer(&Oy, (long)Bytes.size());
    std::memcpy(Buffer, Bytes.data(), Bytes.size());
    ogg_sync_wrote(&Oy, (long)Bytes.size());
    FSamples Out;
    if (ogg_sync_pageout(&Oy, &Og) != 1)
        return Out;
    ogg_stream_init(&Os, ogg_page_serialno(&Og));
    vorbis_info_init(&Vi);
    vorbis_comment_init(&Vc);
    ogg_stream_pagein(&Os, &Og);
    INT Headers = 0;
    bool Started = false;
    for (;;)
    {
        const int Packet = ogg_stream_packetout(&Os, &Op);
        // 0 means that the pages given so far hold no further whole packet, so the next page is
        // passed in; the loop ends here once no page is left.
        if (Packet == 0)
        {
            if (ogg_sync_pageout(&Oy, &Og) != 1)
                break;
            ogg_stream_pagein(&Os, &Og);
            continue;
        }
        // A negative result marks a gap in the stream; the next call goes on behind it.
        if (Packet < 0)
            continue;
        // A Vorbis stream opens with three header packets, and the synthesis state can be set up
        // only after all three have filled Vi.
        if (Headers < 3)
        {
            vorbis_synthesis_headerin(&Vi, &Vc, &Op);
            Headers++;
            continue;
        }
        if (!Started)
        {
            vorbis_synthesis_init(&Vd, &Vi);
            vorbis_block_init(&Vd, &Vb);
            Started = true;
        }
        // A packet that fails to decode is left out, but the loop below still collects what is
        // ready.
        if (vorbis_synthesis(&Vb, &Op) == 0)
            vorbis_synthesis_blockin(&Vd, &Vb);
        float** Pcm;
        int n;
        while ((n = vorbis_synthesis_pcmout(&Vd, &Pcm)) > 0)
        {
            // libvorbis hands out one float array per channel; taking them frame by frame
            // interleaves them, so stereo becomes L0 R0 L1 R1.
            for (int k = 0; k < n; k++)
                for (int c = 0; c < Vi.channels; c++)
                    Out.push_back(TOggVorbis::ConvertSample(Pcm[c][k]));
            // Without this, the next pcmout would return the same n frames again and the loop
            // would not end.
            vorbis_synthesis_read(&Vd, n);
        }
    }
    // The block and the synthesis state exist only once an audio packet has come. They are cleared
    // before Vi, which the synthesis state points to.
    if (Started)
    {
        vorbis_block_clear(&Vb);
        vorbis_dsp_clear(&Vd);
    }
    ogg_stream_clear(&Os);
    vorbis_comment_clear(&Vc);
    vorbis_info_clear(&Vi);
    ogg_sync_clear(&Oy);
    return Out;
}

class OggVorbisDecodeTest : public ::testing::Test
{
protected:
    TDecoder* Decoder = nullptr;
    FByteSource* Source = nullptr;
    void TearDown() override { Drop(); }
    void Drop()
    {
        // The fixture owns Source, so it is detached first and deleted only when the decoder is
        // gone.
        if (Decoder)
            Decoder->RemoveChild(0);
        Destroy_TDecoder(&Decoder);
        delete Source;
        Source = nullptr;
    }
    void Make(const std::string& Bytes, INT Channels)
    {
        Drop();
        Source = new FByteSource(Bytes);
        const _SND_tdstToolFormat F = PcmFormat(Channels, 44100);
        ASSERT_EQ(Create_TDecoder(&Decoder, &F, SAMPLE_OGG, nullptr), 0);
        ASSERT_EQ(Decoder->AddChild(Source), 0);
        // Reports from the set-up are dropped, so a later SndReported can match only what came
        // after Make.
        SndReportsClear();
    }
    FSamples Pull(DWORD Frames, INT Channels, int& Result)
    {
        // Four spare samples follow the request and hold a marker; the first of them shows whether
        // the decoder wrote past Frames * Channels.
        FSamples B(Frames * Channels + 4, 0x5555);
        _SND_tdstToolBufferSample Buffer = {Frames, B.data()};
        unsigned int Filled = 0;
        Result = Decoder->GetDataSample(&Buffer, &Filled, 0);
        EXPECT_EQ(B[Frames * Channels], 0x5555) << "written past the request";
        // Only the frames reported as filled are kept, so a pull that gave nothing returns an
        // empty vector.
        B.resize(Filled * Channels);
        return B;
    }
    FSamples DecodeAll(DWORD Step, INT Channels, INT* Imminents = nullptr)
    {
        FSamples All;
        int Result = C_TOOL_OK;
        // The bound stops a decoder that never ends. It must stay well above 30000, the rounds
        // that the longest stream needs at one frame a step.
        for (INT i = 0; i < 100000 && Result != C_END_OF_STREAM && Result != C_TOOL_FAILED; i++)
        {
            const FSamples Part = Pull(Step, Channels, Result);
            if (Result == BUFFER_INCOMPLETE)
            {
                // A pull that runs out of input must give nothing at all; handing over part of the
                // request with this result is an error.
                EXPECT_TRUE(Part.empty());
            }
            if (Result == C_IMMINENT_END_OF_STREAM && Imminents)
                ++*Imminents;
            All.insert(All.end(), Part.begin(), Part.end());
        }
        EXPECT_EQ(Result, C_END_OF_STREAM);
        return All;
    }
};

TEST_F(OggVorbisDecodeTest, DecodesAsPlainLibvorbisDoesAtAnyPaceOfTheSource)
{
    struct FCase
    {
        INT Channels;
        DWORD Step;
        bool Lacking;
    } const Cases[] = {{1, 256, false}, {2, 256, false}, {2, 100, true}, {1, 4000, true}, {2, 1, false}};
    const std::string Mono = SoundDataBuilder::Vorbis(SoundDataBuilder::Sine(22050, 1, 90, 12000), 1, 44100);
    const std::string Stereo = SoundDataBuilder::Vorbis(SoundDataBuilder::Noise(30000, 2, 4), 2, 44100);
    const FSamples MonoPlain = PlainVorbisDecode(Mono), StereoPlain = PlainVorbisDecode(Stereo);
    // No frame may be added or lost by the encoding: 22050 mono frames give 22050 samples, and
    // 30000 stereo frames give 60000.
    ASSERT_EQ(MonoPlain.size(), 22050u);
    ASSERT_EQ(StereoPlain.size(), 60000u);
    for (const FCase& C : Cases)
    {
        Make(C.Channels == 1 ? Mono : Stereo, C.Channels);
        Source->EveryOther = C.Lacking;
        Source->ImminentBytes = 2000;
        INT Imminents = 0;
        EXPECT_EQ(DecodeAll(C.Step, C.Channels, &Imminents), C.Channels == 1 ? MonoPlain : StereoPlain)
            << C.Channels << " " << C.Step << (C.Lacking ? " lacking" : "");
        EXPECT_EQ(Imminents, 1); // passed on once
        // The end stays the end.
        int Result = 0;
        EXPECT_TRUE(Pull(64, C.Channels, Result).empty());
        EXPECT_EQ(Result, C_END_OF_STREAM);
    }
}

TEST_F(OggVorbisDecodeTest, TheHeaderPassWaitsForDataAndRefusesWhatItCannotPlay)
{
    const std::string Stereo = SoundDataBuilder::Vorbis(SoundDataBuilder::Noise(5000, 2, 9), 2, 44100);
    // A source without data for its first two reads: asked again, the pass
    // resumes.
    Make(Stereo, 2);
    Source->Lacks = {1, 2};
    int Result = 0;
    EXPECT_TRUE(Pull(64, 2, Result).empty());
    EXPECT_EQ(Result, BUFFER_INCOMPLETE);
    EXPECT_TRUE(Pull(64, 2, Result).empty());
    EXPECT_EQ(Result, BUFFER_INCOMPLETE);
    // A request of nothing gives nothing; then everything as a plain decode.
    EXPECT_TRUE(Pull(0, 2, Result).empty());
    EXPECT_EQ(Result, C_TOOL_OK);
    EXPECT_EQ(DecodeAll(300, 2), PlainVorbisDecode(Stereo));

    struct FCase
    {
        std::string Bytes;
        INT Channels;
        const char* Message;
    } const Cases[] = {
        {SoundDataBuilder::PcmBytes(SoundDataBuilder::Noise(600, 1, 2)), 1,
         "Input does not appear to be an Ogg bitstream."},
        {Stereo, 1, "OggVorbis stream and output channels differ."},
        {SoundDataBuilder::Vorbis(SoundDataBuilder::Noise(3000, 3, 9), 3, 44100), 2,
         "Multi Channel in OggVorbis not supported for now."},
        {Stereo.substr(0, 300), 2, "End of file before finding all Vorbis headers!"},
        {Stereo.substr(0, 40), 2, "End of file before finding all Vorbis headers!"},
    };
    for (const FCase& C : Cases)
    {
        Make(C.Bytes, C.Channels);
        EXPECT_TRUE(Pull(64, C.Channels, Result).empty()) << C.Message;
        EXPECT_EQ(Result, C_TOOL_FAILED) << C.Message;
        EXPECT_TRUE(SndReported(SND_ERR_READ, C.Message)) << C.Message;
        EXPECT_TRUE(Decoder->IsDone());
    }
}

TEST_F(OggVorbisDecodeTest, SeekingRewindsToTheStart)
{
    const std::string Mono = SoundDataBuilder::Vorbis(SoundDataBuilder::Sine(20000, 1, 50, 9000), 1, 44100);
    Make(Mono, 1);
    int Result = 0;
    Pull(5000, 1, Result);
    EXPECT_GT(Decoder->GetPos(), 0);
    // A position other than 0 is reported, yet the decoder still rewinds: the source is back at
    // byte 0 and the whole stream decodes again.
    Decoder->SetPos(C_SNDREAL_1);
    EXPECT_TRUE(SndReported(SND_REPORT_ASSERT, "Only SetPos of 0 is supported"));
    EXPECT_EQ(Source->Pos, 0u);
    EXPECT_EQ(Decoder->GetPos(), 0);
    EXPECT_EQ(DecodeAll(777, 1), PlainVorbisDecode(Mono));
    // Reset mid-stream gives every library state back; so does destruction.
    Make(Mono, 1);
    Pull(3000, 1, Result);
    // The source is taken off before the reset. The format is then set again and the source
    // rewound before it returns, as the new header pass must begin at the first byte.
    Decoder->RemoveChild(0);
    Decoder->Reset();
    const _SND_tdstToolFormat F = PcmFormat(1, 44100);
    Decoder->SetOutputFormat(&F);
    Source->SetPosByte(0);
    ASSERT_EQ(Decoder->AddChild(Source), 0);
    EXPECT_EQ(DecodeAll(512, 1), PlainVorbisDecode(Mono));
    Make(Mono, 1);
    // The stream is left partly decoded, so the library states are in use when TearDown destroys
    // the decoder.
    Pull(1000, 1, Result);
}

// Counts the sound heap's live blocks.
class FCountingMalloc : public FMalloc
{
public:
    // Inner takes the old heap before the constructor's body puts this object in its place. The
    // destructor restores it, so blocks made while counting must also be freed while counting.
    FCountingMalloc() : Inner(GMalloc) { GMalloc = this; }
    ~FCountingMalloc() override { GMalloc = Inner; }
    void* Malloc(unsigned int Size, const char* Tag) override
    {
        Live++;
        return Inner->Malloc(Size, Tag);
    }
    void* Realloc(void* Block, unsigned int Size, const char* Tag) override
    {
        // Resizing a block leaves the count alone; a null Block makes the call an allocation,
        // which adds one.
        Live += Block ? 0 : 1;
        return Inner->Realloc(Block, Size, Tag);
    }
    void Free(void* Block) override
    {
        Live -= Block ? 1 : 0;
        Inner->Free(Block);
    }
    FMalloc* Inner;
    INT Live = 0;
};

TEST(OggVorbisMemoryTest, TheHooksAllocateFromTheSoundHeap)
{
    FCountingMalloc Counting;
    void* Empty = SND_fn_pvMallocSnd0(0);
    EXPECT_NE(Empty, nullptr);
    void* Grown = ogg_realloc(nullptr, 16);
    ASSERT_NE(Grown, nullptr);
    Grown = ogg_realloc(Grown, 4096);
    ASSERT_NE(Grown, nullptr);
    auto* Zeroed = static_cast<BYTE*>(Vorbis_calloc(100, 3));
    ASSERT_NE(Zeroed, nullptr);
    for (INT i = 0; i < 300; i++)
        ASSERT_EQ(Zeroed[i], 0);
    // The product is 2^32 + 65536, which would wrap to 65536 in 32 bits and give a block far too
    // small, so null must come back.
    EXPECT_EQ(Vorbis_calloc(0x10000, 0x10001), nullptr); // past 32 bits
    // Empty, Grown and Zeroed: neither the second realloc nor the refused calloc adds to the
    // count.
    EXPECT_EQ(Counting.Live, 3);
    SND_fn_vFreeSnd0(Empty);
    SND_fn_vFreeSnd0(Grown);
    SND_fn_vFreeSnd0(Zeroed);
    EXPECT_EQ(Counting.Live, 0);
    SndReportsClear();
    {
        AutoFreeStack Scope;
        EXPECT_NE(Scope.Alloc(256), nullptr);
        EXPECT_EQ(Counting.Live, 1);
        EXPECT_EQ(Scope.Alloc(256), nullptr);
        EXPECT_TRUE(SndReported(SND_REPORT_ASSERT, "Only one allocation is implemented"));
    }
    EXPECT_EQ(Counting.Live, 0);
}

} // namespace
