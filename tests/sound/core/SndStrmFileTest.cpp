/*
 * Streams a patterned file through the asynchronous ring buffer and compares what comes out with
 * the same bytes of the pattern. A stream is created by name, started on an offset and length,
 * polled for pieces until the range is done, and destroyed; an abort may come before a new start.
 * The file exists both on the host and on the disc, so the same reads can be run from either
 * medium. The global stream count enters into ring sizes, so the fixture puts it back to 1 around
 * each test.
 */
#include "fixtures/SoundFixture.h"

#include "console/HostFileIo.h"
#include "sound/core/SndStrmFile.h"

namespace
{

// The stream's reads, taken Piece bytes at a time until the range is done.
std::string Drain(INT hStream, unsigned int Piece, INT* LastStatus = nullptr)
{
    std::string Out;
    std::vector<char> Buffer(Piece);
    // The limit turns a stream that does not finish into a failed comparison and not an endless
    // loop.
    for (INT Calls = 0; Calls < 100000; Calls++)
    {
        unsigned int Got = 0;
        const INT Status = SND_fn_eSynchStreamAsyncSnd(hStream, Piece, Buffer.data(), &Got);
        Out.append(Buffer.data(), Got);
        // Lack of data is not an end: the bytes may still be on their way, so the call is
        // repeated. The loop must stop at the first end status, because a call after a short read
        // answers lack of data again and the polling would run on to the limit.
        if (Status != SNDSTRMFILE_NOERROR && Status != SNDSTRMFILE_LACKOFDATA)
        {
            if (LastStatus)
                *LastStatus = Status;
            break;
        }
    }
    return Out;
}

class SndStrmFileTest : public SoundMediaTest
{
protected:
    std::string Content = Pattern(300000, 3);
    void SetUp() override
    {
        SoundMediaTest::SetUp();
        SoundDataBuilder::Write(Host, "Music\\Theme.raw", Content);
        // The two copies are spelled in different case from each other and from the lowercase name
        // the tests open.
        SoundDataBuilder::Write(Disc, "MUSIC\\THEME.RAW", Content);
        g_ulNbStreamAudio = 1;
    }
    void TearDown() override
    {
        g_ulNbStreamAudio = 1;
        SoundMediaTest::TearDown();
    }
};

TEST_F(SndStrmFileTest, RingSizes)
{
    // The positive requests come out as twice their size rounded up to a multiple of 16384: 16400
    // doubled is 32800, which takes three units, 49152. The request -2 depends on the number of
    // streams, while 0 and -7 get the smallest ring.
    struct FCase
    {
        INT Request;
        unsigned int Streams, Ring;
    } const Cases[] = {
        {8000, 1, 16384}, {65536, 1, 131072}, {-2, 2, 212992}, {-2, 1, 114688}, {0, 1, 16384}, {-7, 1, 16384},
        {16400, 1, 49152},
    };
    for (const FCase& C : Cases)
    {
        g_ulNbStreamAudio = C.Streams;
        EXPECT_EQ(SndStreamRingSize(C.Request), C.Ring) << C.Request;
    }
    const INT h = SND_fn_hCreateStreamAsyncSnd("music\\theme.raw", 8000);
    ASSERT_NE(h, SND_C_STRMFILE_FAILED);
    EXPECT_EQ(SndStreamRingSizeOf(h), 16384u);
    EXPECT_TRUE(SndStreamIsMusic(h));
    SND_fn_vDestroyStreamAsyncSnd(h);
}

TEST_F(SndStrmFileTest, AShortRangeIsReadInOnePiece)
{
    const INT h = SND_fn_hCreateStreamAsyncSnd("music\\theme.raw", 8000);
    ASSERT_NE(h, SND_C_STRMFILE_FAILED);
    static char Buffer[20000];
    // A start value that no call below returns, so the first check shows Got was written.
    unsigned int Got = 77;

    // Exactly the whole range at once: the end of the range.
    SND_fn_vStartStreamAsyncSnd(h, 1000, 5000);
    EXPECT_EQ(SND_fn_eSynchStreamAsyncSnd(h, 5000, Buffer, &Got), SNDSTRMFILE_ENDOFFILE);
    EXPECT_EQ(Got, 5000u);
    EXPECT_EQ(std::string(Buffer, 5000), Content.substr(1000, 5000));
    EXPECT_TRUE(SND_fn_bIsLastStreamAsyncDoneSnd(h));

    // More than is left: the rest, then nothing.
    SND_fn_vStartStreamAsyncSnd(h, 0, 3000);
    EXPECT_EQ(SND_fn_eSynchStreamAsyncSnd(h, 2000, Buffer, &Got), SNDSTRMFILE_NOERROR);
    // After 2000 of 3000 bytes, 1000 are left: the short status comes with those bytes, and a
    // caller must use Got and not the size it asked for.
    EXPECT_EQ(SND_fn_eSynchStreamAsyncSnd(h, 2000, Buffer, &Got), SNDSTRMFILE_SHORT);
    EXPECT_EQ(Got, 1000u);
    EXPECT_EQ(std::string(Buffer, 1000), Content.substr(2000, 1000));
    EXPECT_EQ(SND_fn_eSynchStreamAsyncSnd(h, 2000, Buffer, &Got), SNDSTRMFILE_LACKOFDATA);
    EXPECT_EQ(Got, 0u);

    // More than the ring holds: refused, the ring untouched.
    SND_fn_vStartStreamAsyncSnd(h, 0, 3000);
    std::memset(Buffer, 0x11, sizeof(Buffer));
    // One byte more than the 16384-byte ring could never be satisfied. The refusal consumes
    // nothing, so the next read still gets the range from its start.
    EXPECT_EQ(SND_fn_eSynchStreamAsyncSnd(h, 16385, Buffer, &Got), SNDSTRMFILE_TOOBIG);
    EXPECT_EQ(Got, 0u);
    EXPECT_EQ(Buffer[0], 0x11);
    EXPECT_EQ(SND_fn_eSynchStreamAsyncSnd(h, 3000, Buffer, &Got), SNDSTRMFILE_ENDOFFILE);
    EXPECT_EQ(std::string(Buffer, 3000), Content.substr(0, 3000));

    // Asking for nothing succeeds even though the range has been used up.
    EXPECT_EQ(SND_fn_eSynchStreamAsyncSnd(h, 0, Buffer, &Got), SNDSTRMFILE_NOERROR);
    EXPECT_EQ(SND_fn_eSynchStreamAsyncSnd(-1, 10, Buffer, &Got), SNDSTRMFILE_INVALID);
    EXPECT_FALSE(SND_fn_bIsLastStreamAsyncDoneSnd(-1));
    SND_fn_vDestroyStreamAsyncSnd(h);
    // Destroying an invalid handle does nothing.
    SND_fn_vDestroyStreamAsyncSnd(-1);
}

TEST_F(SndStrmFileTest, ALongRangeArrivesIntactFromEitherMedium)
{
    for (bool Image : {false, true})
    {
        if (Image)
            LoadDiscImage();
        // 250000 is 250 pieces of 1000, so that run ends exactly. With 4096 the last piece has 144
        // bytes and with 7 it has 2, so those end with the short status; the check on Last accepts
        // both. Pieces of 7 take 35715 successful calls, well below Drain's limit.
        for (unsigned int Piece : {1000u, 4096u, 7u})
        {
            const INT h = SND_fn_hCreateStreamAsyncSnd("music\\theme.raw", 8000);
            ASSERT_NE(h, SND_C_STRMFILE_FAILED);
            SND_fn_vStartStreamAsyncSnd(h, 123, 250000);
            INT Last = -1;
            const std::string Got = Drain(h, Piece, &Last);
            EXPECT_EQ(Got.size(), 250000u) << Piece;
            EXPECT_TRUE(Got == Content.substr(123, 250000)) << "image " << Image << ", pieces of " << Piece;
            EXPECT_TRUE(Last == SNDSTRMFILE_ENDOFFILE || Last == SNDSTRMFILE_SHORT);
            SND_fn_vDestroyStreamAsyncSnd(h);
        }
    }
    EXPECT_EQ(SndReportCount(), 0);
    EXPECT_EQ(IopDiscImagePendingReads(), 0);
}

TEST_F(SndStrmFileTest, TheLastReadNeverOverwritesBytesStillToCome)
{
    // One ring's worth and 20 bytes, taken 4 at a time: the last read comes
    // due while the ring has wrapped and only a little of it is free.
    const INT h = SND_fn_hCreateStreamAsyncSnd("music\\theme.raw", 8000);
    ASSERT_NE(h, SND_C_STRMFILE_FAILED);
    SND_fn_vStartStreamAsyncSnd(h, 0, 16384 + 20);
    // A final read placed by the size of the ring and not by its free part would land on bytes not
    // yet delivered, and the comparison would fail.
    EXPECT_TRUE(Drain(h, 4) == Content.substr(0, 16384 + 20));
    SND_fn_vDestroyStreamAsyncSnd(h);
}

TEST_F(SndStrmFileTest, AbortThenStartDeliversOnlyTheNewRange)
{
    for (bool Image : {false, true})
    {
        if (Image)
            LoadDiscImage();
        const INT h = SND_fn_hCreateStreamAsyncSnd("music\\theme.raw", 8000);
        ASSERT_NE(h, SND_C_STRMFILE_FAILED);
        SND_fn_vStartStreamAsyncSnd(h, 0, 100000);
        static char Buffer[9000];
        unsigned int Got = 0;
        // Taking 9000 of the 16384 bytes leaves room in the ring to read more.
        ASSERT_EQ(SND_fn_eSynchStreamAsyncSnd(h, 9000, Buffer, &Got), SNDSTRMFILE_NOERROR);
        // The refill is in flight now.
        SND_fn_vAbortLastStreamAsyncSnd(h);
        // No read may be pending after the abort, or its data could arrive in the ring once the
        // new range has begun. An aborted range does not count as done.
        EXPECT_EQ(IopDiscImagePendingReads(), 0);
        EXPECT_FALSE(SND_fn_bIsLastStreamAsyncDoneSnd(h));
        SND_fn_vStartStreamAsyncSnd(h, 200000, 30000);
        EXPECT_TRUE(Drain(h, 1000) == Content.substr(200000, 30000)) << "image " << Image;
        SND_fn_vDestroyStreamAsyncSnd(h);
    }
}

TEST_F(SndStrmFileTest, StreamsThatCannotBeHad)
{
    EXPECT_EQ(SND_fn_hCreateStreamAsyncSnd("music\\none.raw", 8000), SND_C_STRMFILE_FAILED);
    // With no allocation allowed, opening the file fails; with one, opening succeeds and the ring
    // buffer fails. The second path has to close what it opened, which the open count at the end
    // checks.
    for (INT Allowed : {0, 1})
    {
        SndReportsClear();
        FFailingSoundMalloc Failing(Allowed);
        EXPECT_EQ(SND_fn_hCreateStreamAsyncSnd("music\\theme.raw", 8000), SND_C_STRMFILE_FAILED);
        EXPECT_TRUE(SndReported(SND_ERR_OUT_OF_MEMORY, Allowed ? "SndStrmFile: Not enough memory for streaming buffer."
                                                               : "SndStrmFile: Not enough memory to open file."));
    }
    EXPECT_EQ(HostFileIoOpenCount(), 0);
}

TEST_F(SndStrmFileTest, ThePrefetchLengthMustCoverTheStreams)
{
    // Too short a length is reported but does not fail the call, and the stream count is still
    // taken over. A length equal to the count, 2.0 for 2 streams, is enough.
    EXPECT_TRUE(SND_fn_bInitStreamAsyncSnd(3, 2.5f));
    EXPECT_TRUE(SndReported(SND_ERR_REQUEST, "The sound project's streaming prefetch buffer length is too small."));
    EXPECT_EQ(g_ulNbStreamAudio, 3u);
    SndReportsClear();
    EXPECT_TRUE(SND_fn_bInitStreamAsyncSnd(2, 2.0f));
    EXPECT_EQ(SndReportCount(), 0);
    SND_fn_vDesInitStreamAsyncSnd();
}

} // namespace
