/*
 * Checks the PCM decoder over a fake byte source, then streaming sources over a real file laid out
 * on the test host. A source is created for a region of the file, takes one of a configured number
 * of stream slots, and is pulled until it says its end has come. Shortly before that it announces
 * an imminent end, gives its slot back and can take the next region; the tests follow this order
 * of results as well as the bytes.
 */
#include "fixtures/SoundFixture.h"

#include <memory>

#include "FakeTool.h"
#include "sound/core/SndDirectory.h"
#include "sound/core/SndEngineConf.h"
#include "sound/core/SndResource.h"
#include "sound/core/SndToc.h"
#include "sound/render/SStream.h"
#include "sound/render/TPCM.h"

namespace
{

// A byte source that records what it is asked and delivers a chosen count.
class FByteSource : public CSource
{
public:
    DWORD Asked = 0;
    INT Deliver = -1; // -1: all
    unsigned int Pos = 0;
    FByteSource() { m_stOutputFormat.eFormatType = SND_E_FORMAT_BYTES; }
    bool IsInputFormatValid(const _SND_tdstToolFormat*) const override { return false; }
    void SetPosByte(unsigned int ulPos) override { Pos = ulPos; }
    unsigned int GetPosByte() override { return Pos; }
    int GetDataByte(_SND_tdstToolBufferByte* pBuffer, unsigned int* pulFilled, unsigned int) override
    {
        Asked = pBuffer->ulNbBytes;
        *pulFilled = Deliver < 0 ? pBuffer->ulNbBytes : (unsigned int)Deliver;
        // Deliver must not exceed the count asked for, as the buffer is filled for that many bytes
        // unchecked.
        std::memset(pBuffer->pData, 1, *pulFilled);
        return C_TOOL_OK;
    }
    bool PreSetResource(const _SND_tdstToolSourceFormat*) override { return true; }
    bool SetResource(const _SND_tdstToolSourceFormat*, _tdstBlockResourceMem*) override { return true; }
};

TEST(TPCMTest, FramesAreBytesShiftedByTheChannels)
{
    for (INT Channels : {1, 2})
    {
        TDecoder* Decoder = nullptr;
        const _SND_tdstToolFormat F = PcmFormat(Channels);
        ASSERT_EQ(Create_TDecoder(&Decoder, &F, SAMPLE_PCM, nullptr), 0);
        FByteSource Source;
        ASSERT_EQ(Decoder->AddChild(&Source), 0);
        // A decoder holds one child: the first gets id 0, a second is refused.
        EXPECT_EQ(Decoder->AddChild(&Source), -1);
        static SWORD Out[400];
        _SND_tdstToolBufferSample Buffer = {100, Out};
        unsigned int Frames = 0;
        EXPECT_EQ(Decoder->GetDataSample(&Buffer, &Frames, 0), C_TOOL_OK);
        // A frame is 2 bytes in mono and 4 in stereo, so 100 frames ask for 200 or 400 bytes.
        EXPECT_EQ(Source.Asked, Channels == 1 ? 200u : 400u);
        EXPECT_EQ(Frames, 100u);
        if (Channels == 2)
        {
            SndReportsClear();
            // 398 bytes are 99 stereo frames and two bytes over: the part frame is not counted,
            // and it is reported.
            Source.Deliver = 398;
            Decoder->GetDataSample(&Buffer, &Frames, 0);
            EXPECT_EQ(Frames, 99u);
            EXPECT_TRUE(SndReported(SND_REPORT_ASSERT));
        }
        // Positions in seconds go to and from bytes.
        Decoder->SetPos(65536 / 2);
        // Half a second is 24,000 frames. Shifting by the channel count gives 48,000 bytes in mono
        // and 96,000 in stereo; the shift equals the frame size for one and two channels, not for
        // more.
        EXPECT_EQ(Source.Pos, 24000u << Channels);
        EXPECT_EQ(Decoder->GetPos(), 65536 / 2);
        // Sets the finished state by hand: the position then reads -2 seconds (-2 x 65,536), and
        // pulls answer DONE without asking the source.
        Decoder->m_eState = SND_E_TOOL_DONE;
        EXPECT_EQ(Decoder->GetPos(), -131072);
        EXPECT_EQ(Decoder->GetDataSample(&Buffer, &Frames, 0), C_TOOL_DONE);
        EXPECT_TRUE(Decoder->RemoveChild(0));
        EXPECT_FALSE(Decoder->RemoveChild(0));
        Destroy_TDecoder(&Decoder);
        EXPECT_EQ(Decoder, nullptr);
    }
}

class SStreamTest : public SoundMediaTest
{
protected:
    _tdstBlockResourceMem Res[4] = {};
    // 30,000 frames of two 16-bit channels are 120,000 bytes, more than the longest region read
    // below.
    std::string Data = SoundDataBuilder::PcmBytes(SoundDataBuilder::Noise(30000, 2, 7));
    void SetUp() override
    {
        SoundMediaTest::SetUp();
        SND_fn_eInitEngineConf();
        SND_fn_vSetNumberOfStreams(3);
        SND_fn_bInitSndToc();
        SND_fn_vSetSndToc(SoundDataBuilder::TocBytes({}).data(), SND_TOC_BUCKETS * 4);
        SND_fn_vSetMasterDirectory("snd\\");
        // The sound data starts 4,096 bytes into the file, so a region at offset 4,096 begins with
        // the first byte of Data.
        SoundDataBuilder::Write(Host, "snd\\Stream.raw", SoundDataBuilder::StreamedFile(Data, 4096));
        for (INT i = 0; i < 4; i++)
        {
            // Ids run from 1 to 4 and turn up in hexadecimal in the refusal reports. There is one
            // more resource than the three streams allowed.
            Res[i].ulId = (DWORD)(i + 1);
            Res[i].eType = TYPE_SAMPLE;
        }
    }
    void TearDown() override
    {
        SND_fn_vPurgeAllDirectories();
        SND_fn_vDesInitSndToc();
        SND_fn_vDesInitEngineConf();
        SoundMediaTest::TearDown();
    }
    _SND_tdstToolSourceFormat Region(DWORD Offset, DWORD Bytes)
    {
        _SND_tdstToolSourceFormat F = {};
        F.bStream = 1;
        std::strcpy(F.szFileName, "Stream.raw");
        F.ulFileOffset = Offset;
        F.ulNbBytes = Bytes;
        F.ulBytesPerSecond = 8000;
        return F;
    }
    // Pulls until the end, 1,024 bytes at a time: the bytes and each result.
    std::string Drain(CSource* Source, std::vector<int>& Results)
    {
        std::string Out;
        static char Buffer[1024];
        // The bound keeps a source that never ends from hanging the test; 1,000 pulls of 1,024
        // bytes are far more than a region needs.
        for (INT i = 0; i < 1000; i++)
        {
            _SND_tdstToolBufferByte B = {sizeof(Buffer), Buffer};
            unsigned int Got = 0;
            const int Result = Source->GetDataByte(&B, &Got, 0);
            Out.append(Buffer, Got);
            Results.push_back(Result);
            // An imminent end or an incomplete buffer does not stop the loop, as more bytes may
            // follow. Bytes that come with the final result have already been added.
            if (Result == C_END_OF_STREAM || Result == C_TOOL_FAILED)
                break;
        }
        return Out;
    }
};

TEST_F(SStreamTest, TheConfiguredStreamsAreALimit)
{
    const char* Expected[] = {"because 0x1 are already", "because 0x1 and 0x2 are", "because 0x1, 0x2 and 0x3 are"};
    for (INT N = 1; N <= 3; N++)
    {
        SND_fn_vSetNumberOfStreams((unsigned)N);
        std::vector<CSource*> Sources(N, nullptr);
        const _SND_tdstToolSourceFormat F = Region(4096, 8192);
        for (INT i = 0; i < N; i++)
            ASSERT_EQ(Create_Source(&Sources[i], &F, &Res[i]), 0);
        EXPECT_EQ(gs_ulNbActiveSStreams, (DWORD)N);
        SndReportsClear();
        CSource* Refused = nullptr;
        // With N slots taken, one more source is refused: the pointer stays null, and the report
        // lists the resources that hold the slots, such as 0x1 and 0x2 when N is 2.
        EXPECT_EQ(Create_Source(&Refused, &F, &Res[3]), -1);
        EXPECT_EQ(Refused, nullptr);
        EXPECT_TRUE(SndReported(SND_ERR_REQUEST, Expected[N - 1])) << N;
        EXPECT_TRUE(SndReported(SND_ERR_REQUEST, "->Res 0x4 cannot be started"));
        for (CSource*& S : Sources)
            Destroy_Source(&S);
        EXPECT_EQ(gs_ulNbActiveSStreams, 0u);
    }
    const _SND_tdstToolSourceFormat Missing = [] {
        _SND_tdstToolSourceFormat F = {};
        F.bStream = 1;
        std::strcpy(F.szFileName, "None.raw");
        F.ulNbBytes = 100;
        F.ulBytesPerSecond = 8000;
        return F;
    }();
    CSource* Source = nullptr;
    // A file that is not there fails the creation and must not keep a slot.
    EXPECT_EQ(Create_Source(&Source, &Missing, &Res[0]), -1);
    EXPECT_EQ(gs_ulNbActiveSStreams, 0u);
}

TEST_F(SStreamTest, ARegionArrivesAndFreesItsSlotBeforeItsLastBytes)
{
    const _SND_tdstToolSourceFormat F = Region(4096, 100000);
    CSource* Source = nullptr;
    ASSERT_EQ(Create_Source(&Source, &F, &Res[0]), 0);
    std::vector<int> Results;
    std::string Got;
    static char Buffer[1024];
    // Up to the imminent end: the slot goes back with bytes still to come.
    for (INT i = 0; i < 1000; i++)
    {
        _SND_tdstToolBufferByte B = {sizeof(Buffer), Buffer};
        unsigned int n = 0;
        const int Result = Source->GetDataByte(&B, &n, 0);
        Got.append(Buffer, n);
        if (Result == C_IMMINENT_END_OF_STREAM)
            break;
        ASSERT_TRUE(Result == C_TOOL_OK || Result == BUFFER_INCOMPLETE) << Result;
    }
    EXPECT_EQ(gs_ulNbActiveSStreams, 0u);
    EXPECT_LT(Got.size(), 100000u);
    Source->SetPosByte(0); // no seeking: nothing changes
    SndReportsClear();
    Source->SetPosByte(5);
    EXPECT_TRUE(SndReported(SND_REPORT_ASSERT, "SStream Error: Cannot change streaming position."));
    // The position counts the bytes delivered so far, and the refused move to 5 has not changed
    // it.
    EXPECT_EQ(Source->GetPosByte(), (unsigned int)Got.size());

    Got += Drain(Source, Results);
    EXPECT_EQ(Results.back(), C_END_OF_STREAM);
    // Compared inside EXPECT_TRUE, so a failure does not print two strings of 100,000 bytes.
    EXPECT_TRUE(Got == Data.substr(0, 100000));
    // The one report is that of the refused move; draining after the slot went back adds none.
    EXPECT_EQ(SndReportCount(), 1);
    Destroy_Source(&Source);
}

TEST_F(SStreamTest, ANextRegionReadsAheadWhileTheLastDrains)
{
    CSource* Source = nullptr;
    // The second region starts where the first ends, at 4,096 + 20,480 = 24,576, so the two
    // together must read as the first 30,720 bytes of Data.
    const _SND_tdstToolSourceFormat First = Region(4096, 20480), Second = Region(4096 + 20480, 10240);
    ASSERT_EQ(Create_Source(&Source, &First, &Res[0]), 0);
    std::vector<int> Results;
    std::string Got;
    static char Buffer[1024];
    for (INT i = 0; i < 1000; i++)
    {
        _SND_tdstToolBufferByte B = {sizeof(Buffer), Buffer};
        unsigned int n = 0;
        const int Result = Source->GetDataByte(&B, &n, 0);
        Got.append(Buffer, n);
        if (Result == C_IMMINENT_END_OF_STREAM)
            break;
    }
    // Handed over after the imminent end, while the first region still has bytes to give. Those
    // must come out first, so the drain below stops at exactly 20,480.
    ASSERT_TRUE(Source->PreSetResource(&Second));
    Got += Drain(Source, Results);
    EXPECT_EQ(Got.size(), 20480u);
    EXPECT_EQ(Source->GetPosByte(), 20480u);
    Results.clear();
    // The same source goes on with the second region without another call, and its position counts
    // from 0 again.
    const std::string Next = Drain(Source, Results);
    EXPECT_TRUE(Got + Next == Data.substr(0, 30720));
    EXPECT_EQ(Source->GetPosByte(), 10240u);
    Destroy_Source(&Source);
    EXPECT_EQ(gs_ulNbActiveSStreams, 0u);
}

TEST_F(SStreamTest, ARegionThatFitsOnePullEndsThere)
{
    // The pull that finds the last read done takes every byte: the next one
    // ends the region rather than deliver nothing for ever.
    CSource* Source = nullptr;
    const _SND_tdstToolSourceFormat F = Region(4096, 3000);
    ASSERT_EQ(Create_Source(&Source, &F, &Res[0]), 0);
    std::vector<int> Results;
    static char Buffer[4096];
    _SND_tdstToolBufferByte B = {3000, Buffer};
    unsigned int n = 0;
    // The first pull collects the read (not yet known to be done).
    ASSERT_EQ(Source->GetDataByte(&B, &n, 0), C_END_OF_STREAM);
    Destroy_Source(&Source);

    ASSERT_EQ(Create_Source(&Source, &F, &Res[0]), 0);
    // 1,000 and then 2,000 bytes use up the 3,000. The second pull delivers everything left but
    // still answers an imminent end, so the end itself comes with an empty third pull.
    B.ulNbBytes = 1000;
    EXPECT_EQ(Source->GetDataByte(&B, &n, 0), C_TOOL_OK);
    B.ulNbBytes = 2000;
    EXPECT_EQ(Source->GetDataByte(&B, &n, 0), C_IMMINENT_END_OF_STREAM);
    EXPECT_EQ(n, 2000u);
    EXPECT_EQ(Source->GetDataByte(&B, &n, 0), C_END_OF_STREAM);
    EXPECT_EQ(n, 0u);
    Destroy_Source(&Source);
}

} // namespace
