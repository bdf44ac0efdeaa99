/*
 * Drives the link's disc, volume, movie and sound calls against a host-side IOP service that runs
 * in the same process and logs the commands it receives. A test makes a call, then checks the
 * logged command words, the IOP memory and service state, and the main-memory buffers. The fixture
 * starts the link once per process and brings shared state back to a known point before a test.
 * The log is cleared last in that set-up, so entry 0 is the first command of the test itself. Time
 * comes from a variable the tests move by hand.
 */
#include <gtest/gtest.h>

#include "console/host/IopDiscImage.h"
#include "console/host/IopMemoryControl.h"
#include "console/host/IopService.h"
#include "console/host/SifServer.h"
#include "core/XnAddr.h"
#include "platform/IopLink.h"
#include "platform/IopLinkDisc.h"
#include "platform/SndRpc.h"
#include "fixtures/HostTree.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Seconds as the link sees them once SetUp has installed FakeClock. Time stands still until a test
// changes this, so fade results are exact and need no sleeping.
double GNow = 0.0;
double FakeClock()
{
    return GNow;
}

// Byte i is i * 7 + Seed, modulo 256. As 7 is odd, the sequence repeats only after 256 bytes, so
// data taken from a wrong offset less than 256 bytes away differs in its first byte. With Seed 1,
// byte 0 is 1 and byte 32 is 225.
std::string Pattern(INT Size, INT Seed = 1)
{
    std::string S(Size, '\0');
    for (INT i = 0; i < Size; i++)
        S[i] = (char)(i * 7 + Seed);
    return S;
}

// Main-memory buffers: static, so that their addresses fit the link's fields.
alignas(64) BYTE GBuf[512];
alignas(64) BYTE GBuf2[512];
// Sources for the movie ring tests, four times the 4096-byte ring, so that one write can go round
// it more than twice.
alignas(64) BYTE GLeft[16384];
alignas(64) BYTE GRight[16384];

// The commands logged since the last IopLogClear, in order. Comparing the whole list also catches
// a command too many, which looking up a single entry would not.
std::vector<DWORD> SentCommands()
{
    std::vector<DWORD> Out;
    for (INT i = 0; i < IopLogCount(); i++)
        Out.push_back(IopLogEntry(i).Command);
    return Out;
}

// The master volumes sent, in order.
std::vector<INT> SentVolumes()
{
    std::vector<INT> Out;
    for (INT i = 0; i < IopLogCount(); i++)
        if (IopLogEntry(i).Command == 0x80040001)
            Out.push_back((INT)IopLogEntry(i).Word(0));
    return Out;
}

std::vector<BYTE> IopBytes(DWORD Addr, INT Size)
{
    std::vector<BYTE> Out(Size);
    IopMemoryRead(Addr, Out.data(), (DWORD)Size);
    return Out;
}

// Makes a vector so that EXPECT_EQ compares contents and not pointers.
std::vector<BYTE> Bytes(const BYTE* Data, INT Size)
{
    return std::vector<BYTE>(Data, Data + Size);
}

// The results of the one-time start are kept in static members, because SetUp resets the service
// and clears the log before a test body can look at them.
class IopLinkTest : public ::testing::Test
{
protected:
    static fs::path Top;
    static std::string FileContent;
    static bool StartSent;
    static INT StartCdMode;

    static void SetUpTestSuite()
    {
        Top = MakeTempDir("ioplink");
        ASSERT_FALSE(Top.empty());
        FileContent = Pattern(300);
        fs::create_directories(Top / "image" / "Data");
        FILE* F = fopen((Top / "image" / "Data" / "File.bin").c_str(), "wb");
        ASSERT_NE(F, nullptr);
        fwrite(FileContent.data(), 1, FileContent.size(), F);
        fclose(F);

        // As the start-up does, once per process: the IOP module is there,
        // then the sound engine binds the shared client and starts the link.
        static bool Started = false;
        // gtest can run this function again in the same process, for instance with --gtest_repeat.
        // The flag keeps the start-up from running twice, and StartSent and StartCdMode keep the
        // values of the first run.
        if (!Started)
        {
            Started = true;
            IopServiceStart();
            IopServiceReset();
            diInitialize();
            sndSetCDMode(1);
            SND_fn_eInitRPC();
            // Read straight after the start, while the log and the service state still show it.
            StartSent = IopLogFind(0x80010003) >= 0;
            StartCdMode = IopServiceState().CdMode;
        }
    }
    static void TearDownTestSuite()
    {
        // The image root is dropped before the directory it points to is deleted.
        IopDiscImageSetRoot(nullptr);
        IopLinkSetClock(nullptr);
        fs::remove_all(Top);
    }
    void SetUp() override
    {
        // Slots left open by an earlier test are closed first, so the next open gets slot 0 again.
        // The tests rely on that number.
        diCloseAllAsyncRead(0);
        SifSetDmaDelays(0, 0);
        IopMemoryReset();
        IopServiceReset();
        ASSERT_TRUE(IopDiscImageSetRoot((Top / "image").c_str()));
        GNow = 100.0;
        IopLinkSetClock(FakeClock);
        ssMovInit();
        ssSndInitMVol(1.0f);
        // 0xCC marks bytes that nothing has written. Tests look for it just past the end of a
        // read, or at the start of a buffer whose read was cancelled.
        memset(GBuf, 0xCC, sizeof(GBuf));
        memset(GBuf2, 0xCC, sizeof(GBuf2));
        IopLogClear();
    }
    INT LoadImageAndFindFile()
    {
        // EXPECT and not ASSERT: a failing ASSERT returns without a value, which does not compile
        // in a function that returns one. The search name is in lower case with a backslash, while
        // the file on disk is Data/File.bin.
        EXPECT_EQ(diLoadImage("host0:quirn.img"), 0);
        const INT Id = diSearchFile("data\\file.bin");
        EXPECT_GE(Id, 0);
        IopLogClear();
        return Id;
    }
};

fs::path IopLinkTest::Top;
std::string IopLinkTest::FileContent;
bool IopLinkTest::StartSent = false;
INT IopLinkTest::StartCdMode = -1;

} // namespace

TEST_F(IopLinkTest, StartsOnceWithTheSoundEnginesClient)
{
    EXPECT_TRUE(StartSent);
    EXPECT_EQ(StartCdMode, 1);

    // A second client and a second diInitialize must change nothing. Slot 0, opened in between
    // with id 5, would lose its InUse mark if the link were set up again. Opening by id sends no
    // command either, so the log stays empty.
    SifRpcClient Other = {};
    ssRpcInit(&Other, 0);
    EXPECT_EQ(diOpenAsyncRead2(5), 0);
    diInitialize();
    EXPECT_EQ(IopLinkDisc().Slots[0].InUse, 1);
    EXPECT_EQ(IopLogCount(), 0);
    ssSetVolSimpleSound(5); // still reaches the service through the first client
    EXPECT_EQ(IopServiceState().Simple.Volume, 5);
}

TEST_F(IopLinkTest, SyncReadSplitsIntoBodyAndSixteenByteTail)
{
    // The body is Size rounded down to a multiple of 16, read straight into the caller's buffer.
    // What is left comes from a further 16-byte read into a bounce buffer. For 100 bytes at offset
    // 32 the body is 96 bytes, the tail read starts at 128, and 4 of its 16 bytes are copied. For
    // 8 bytes the body read is still sent, with length 0.
    const INT Id = LoadImageAndFindFile();
    struct
    {
        INT Size;
        INT Body;
        bool Tail;
    } const Cases[] = { { 100, 96, true }, { 8, 0, true }, { 16, 16, false }, { 31, 16, true } };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.Size);
        memset(GBuf, 0xCC, sizeof(GBuf));
        IopLogClear();
        EXPECT_EQ(diSyncRead(Id, GBuf, 32, Case.Size), Case.Size);

        // Each read is a pair: 0x80020010 starts it and 0x80020012 waits for it. A tail adds a
        // second pair, so its start is entry 2.
        std::vector<DWORD> Expected = { 0x80020010, 0x80020012 };
        if (Case.Tail)
            Expected.insert(Expected.end(), { 0x80020010, 0x80020012 });
        ASSERT_EQ(SentCommands(), Expected);
        const FIopLogEntry& Body = IopLogEntry(0);
        EXPECT_EQ(Body.Word(0), (DWORD)Id);
        EXPECT_EQ(Body.Word(1), PtrToAddr32(GBuf));
        EXPECT_EQ(Body.Word(2), 32u);
        EXPECT_EQ(Body.Word(3), (DWORD)Case.Body);
        EXPECT_EQ(Body.Word(4), (DWORD)DI_REQUEST_SYNC);
        EXPECT_EQ(IopLogEntry(1).Word(1), 1u); // waited for, not cancelled
        if (Case.Tail)
        {
            const FIopLogEntry& Tail = IopLogEntry(2);
            EXPECT_NE(Tail.Word(1), PtrToAddr32(GBuf)); // into the bounce buffer
            EXPECT_EQ(Tail.Word(1) % 16, 0u);
            EXPECT_EQ(Tail.Word(2), (DWORD)(32 + Case.Body));
            EXPECT_EQ(Tail.Word(3), 16u);
        }
        EXPECT_EQ(Bytes(GBuf, Case.Size), Bytes((const BYTE*)FileContent.data() + 32, Case.Size));
        EXPECT_EQ(GBuf[Case.Size], 0xCC); // only the tail's bytes are copied
    }
    EXPECT_EQ(IopLinkDisc().Slots[0].InUse, 0);

    // A size of zero or less comes back as it is, before any command is sent or slot taken.
    IopLogClear();
    EXPECT_EQ(diSyncRead(Id, GBuf, 0, 0), 0);
    EXPECT_EQ(diSyncRead(Id, GBuf, 0, -3), -3);
    EXPECT_EQ(IopLogCount(), 0);
}

TEST_F(IopLinkTest, AsyncReadAsksForWholeQuadwordsAndReportsTheRequest)
{
    LoadImageAndFindFile();
    const INT Slot = diOpenAsyncRead("DATA\\FILE.BIN;1");
    ASSERT_EQ(Slot, 0);
    // 40 is rounded down to 32 for the IOP, and an asynchronous read has no tail step. Bytes 32 to
    // 39 therefore stay 0xCC, though the finished call reports the 40 that were asked for.
    EXPECT_TRUE(diStartAsyncRead(Slot, GBuf, 0, 40, 100));
    EXPECT_EQ(IopLogEntry(IopLogFind(0x80020010)).Word(3), 32u);
    EXPECT_EQ(IopLogEntry(IopLogFind(0x80020010)).Word(4), 100u);

    INT Bytes = -1;
    EXPECT_NE(diIsAsyncReadFinished(Slot, &Bytes), 0);
    EXPECT_EQ(Bytes, 40);
    EXPECT_EQ(GBuf[31], (BYTE)FileContent[31]);
    EXPECT_EQ(GBuf[32], 0xCC);

    // Nothing in flight any more: finished at once, without asking the IOP.
    IopLogClear();
    EXPECT_NE(diIsAsyncReadFinished(Slot, &Bytes), 0);
    EXPECT_EQ(Bytes, 0);
    EXPECT_EQ(IopLogCount(), 0);
}

TEST_F(IopLinkTest, StartingOnABusySlotWaitsForTheReadInFlight)
{
    const INT Id = LoadImageAndFindFile();
    const INT Slot = diOpenAsyncRead2(Id);
    ASSERT_TRUE(diStartAsyncRead(Slot, GBuf, 0, 32, 102));
    // Taken now, because the second start puts its own id into the slot. The wait logged between
    // the two starts must name this first read.
    const DWORD First = (DWORD)IopLinkDisc().Slots[Slot].ReadId;
    ASSERT_TRUE(diStartAsyncRead(Slot, GBuf2, 64, 32, 102));
    // Start, wait, start: the second read is not sent until the first has ended.
    ASSERT_EQ(SentCommands(), (std::vector<DWORD>{ 0x80020010, 0x80020012, 0x80020010 }));
    EXPECT_EQ(IopLogEntry(1).Word(0), First);
    EXPECT_EQ(IopLogEntry(1).Word(1), 1u);
    EXPECT_EQ(GBuf[0], (BYTE)FileContent[0]); // the first read was completed

    // Cancelling drops the read: its buffer stays as it was.
    diCancelAsyncRead(Slot);
    EXPECT_EQ(IopLogEntry(3).Word(1), 0u);
    EXPECT_EQ(GBuf2[0], 0xCC);
    EXPECT_EQ(IopLinkDisc().Slots[Slot].ReadId, -1);
    EXPECT_EQ(IopLinkDisc().Slots[Slot].InUse, 1);

    // Closing with a read in flight passes the wait flag on.
    ASSERT_TRUE(diStartAsyncRead(Slot, GBuf2, 64, 32, 102));
    diCloseAsyncRead(Slot, 1);
    EXPECT_EQ(IopLogEntry(IopLogCount() - 1).Command, 0x80020012u);
    EXPECT_EQ(IopLogEntry(IopLogCount() - 1).Word(1), 1u);
    EXPECT_EQ(GBuf2[0], (BYTE)FileContent[64]);
    EXPECT_EQ(IopLinkDisc().Slots[Slot].InUse, 0);
    EXPECT_EQ(IopDiscImagePendingReads(), 0);
}

TEST_F(IopLinkTest, TenSlotsThenFailureAndInvalidSlotsDoNothing)
{
    const INT Id = LoadImageAndFindFile();
    // Slots are handed out from 0 upwards. Once the last is taken, opening returns -1, as it does
    // for a negative file id or a name that is not found.
    for (INT i = 0; i < DI_READ_SLOTS; i++)
        EXPECT_EQ(diOpenAsyncRead2(Id), i);
    EXPECT_EQ(diOpenAsyncRead2(Id), -1);
    EXPECT_EQ(diOpenAsyncRead2(-1), -1);
    EXPECT_EQ(diOpenAsyncRead("missing.bin"), -1);
    IopLogClear();

    // With every slot taken a synchronous read cannot happen, and says so.
    EXPECT_EQ(diSyncRead(Id, GBuf, 0, 100), 0);
    EXPECT_EQ(GBuf[0], 0xCC);

    // Starts at 7 so that the 0 checked below must have been written by the call.
    INT Bytes = 7;
    // One below the range, one past its end and one far outside. A bad slot counts as finished
    // with 0 bytes, so a loop that polls it comes to an end.
    for (INT Slot : { -1, (INT)DI_READ_SLOTS, 1000 })
    {
        EXPECT_FALSE(diStartAsyncRead(Slot, GBuf, 0, 16, 102));
        EXPECT_NE(diIsAsyncReadFinished(Slot, &Bytes), 0);
        EXPECT_EQ(Bytes, 0);
        diWaitAsyncRead(Slot);
        diCancelAsyncRead(Slot);
        diCloseAsyncRead(Slot, 1);
    }
    EXPECT_EQ(IopLogCount(), 0);

    diCloseAllAsyncRead(0);
    EXPECT_EQ(diOpenAsyncRead2(Id), 0);
    // Slot 0 is now a valid index but closed, and a start on it is refused just as for a bad
    // index.
    diCloseAsyncRead(0, 0);
    EXPECT_FALSE(diStartAsyncRead(0, GBuf, 0, 16, 102)); // not in use
    EXPECT_EQ(IopLogCount(), 0);
}

TEST_F(IopLinkTest, SearchFileExFillsOnlyWhatItShould)
{
    LoadImageAndFindFile();
    INT Size = -1, Second = -1, Third = -1, Fourth = -1;
    // Size and Third both receive the file's length of 300. Null may be passed for any of the four
    // outputs, and the id returned is the same.
    const INT Id = diSearchFileEx("data\\file.bin", &Size, &Second, &Third, &Fourth);
    EXPECT_GE(Id, 0);
    EXPECT_EQ(Size, 300);
    EXPECT_EQ(Third, 300);
    EXPECT_EQ(diSearchFileEx("data\\file.bin", nullptr, nullptr, nullptr, nullptr), Id);

    // The outputs must keep their 77 through four failing searches: a missing file, a path that
    // climbs out of the image, an absolute host path and a 200-character name. If none is written,
    // their sum stays 308.
    Size = Second = Third = Fourth = 77;
    const std::string Long(200, 'a');
    for (const char* Name : { "data\\none.bin", "..\\image\\data\\file.bin", "/etc/passwd", Long.c_str() })
    {
        SCOPED_TRACE(Name);
        EXPECT_LT(diSearchFileEx(Name, &Size, &Second, &Third, &Fourth), 0);
        EXPECT_LT(diSearchFile(Name), 0);
    }
    EXPECT_EQ(Size + Second + Third + Fourth, 4 * 77);
    // The over-long name never reached the IOP.
    for (INT i = 0; i < IopLogCount(); i++)
        EXPECT_NE(strlen(IopLogEntry(i).String(0)), Long.size());
}

TEST_F(IopLinkTest, ImageLoadAndUnload)
{
    EXPECT_EQ(diLoadImage("\\QUIRN_DM\\QUIRN.IMG;1"), 0);
    EXPECT_TRUE(diIsImageLoaded());
    EXPECT_STREQ(IopLogEntry(0).String(0), "\\QUIRN_DM\\QUIRN.IMG;1");
    // The name has 21 characters and a terminating zero, 22 bytes in all, and the block is padded
    // to the next multiple of 16.
    EXPECT_EQ(IopLogEntry(0).SendSize, 32); // 22 bytes rounded up
    EXPECT_EQ(IopLogEntry(0).RecvSize, 16);

    diResetFileCache();
    diUnloadImage();
    EXPECT_EQ(SentCommands(), (std::vector<DWORD>{ 0x80020002, 0x80020014, 0x80020003 }));
    EXPECT_EQ(IopServiceState().ImageHandle, -1);
    EXPECT_TRUE(diIsImageLoaded()); // the link keeps the handle it was given

    // With no image root the load fails, and only this failed load, not the unload above, makes
    // diIsImageLoaded false.
    IopDiscImageSetRoot(nullptr);
    EXPECT_LT(diLoadImage("host0:quirn.img"), 0);
    EXPECT_FALSE(diIsImageLoaded());
    EXPECT_TRUE(diIsPrefetchStream(-1));
    EXPECT_FALSE(diIsPrefetchStream(0));
}

TEST_F(IopLinkTest, MasterVolumeIsScaledTruncatedAndClamped)
{
    // The volume is multiplied by 16383 and its fraction dropped: 0.5 gives 8191.5, sent as 8191.
    // Results outside 0 to 16383 are clamped, infinities included, and NaN is sent as 0.
    struct
    {
        FLOAT Volume;
        INT Sent;
    } const Cases[] = { { 1.2f, 16383 },  { -0.5f, 0 },     { 1.0f, 16383 }, { 0.5f, 8191 },
                        { 0.0f, 0 },      { 1e30f, 16383 }, { -1e30f, 0 },   { NAN, 0 },
                        { INFINITY, 16383 } };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.Volume);
        IopLogClear();
        set_mvol(Case.Volume);
        EXPECT_EQ(SentVolumes(), std::vector<INT>{ Case.Sent });
        EXPECT_EQ(IopServiceState().MasterVolume, Case.Sent);
        // The link keeps the volume as it was passed, so 1.2 stays 1.2 although 16383 was sent.
        // NaN is left out because it never compares equal, not even to itself.
        if (!std::isnan(Case.Volume))
        {
            EXPECT_EQ(IopLinkMVol().Volume, Case.Volume);
        }
    }
}

TEST_F(IopLinkTest, FadeStepsFromStartToTargetAndEndsExactly)
{
    GNow = 1000.25;
    // Only notes the fade; the volumes are sent by ssSndMVolMgr, which must be called as time
    // passes.
    ssSndChangeMVol(0.0f, 2.0f);
    EXPECT_TRUE(SentVolumes().empty());
    for (double T : { 0.5, 1.5, 1.999, 2.0, 2.5 })
    {
        GNow = 1000.25 + T;
        ssSndMVolMgr();
    }
    // From 1 to 0 in 2 seconds: after 0.5 s the volume is 0.75, or 12287.25, sent as 12287. After
    // 1.999 s it is 0.0005, or 8.19, sent as 8. At 2.0 s the target itself is sent and the fade
    // ends, so the call at 2.5 s adds nothing.
    EXPECT_EQ(SentVolumes(), (std::vector<INT>{ 12287, 4095, 8, 0 }));
    EXPECT_EQ(IopLinkMVol().Volume, 0.0f);
    EXPECT_EQ(IopLinkMVol().Fading, 0);

    // A fade starts from the volume as last set; a zero duration sets at once
    // and ends the fade.
    IopLogClear();
    ssSndChangeMVol(1.0f, 4.0f);
    GNow += 1.0;
    ssSndMVolMgr();
    ssSndChangeMVol(0.3f, 0.0f);
    GNow += 1.0;
    ssSndMVolMgr();
    // One second into a 4-second fade from 0 to 1 is 0.25, sent as 4095. The direct set sends 0.3
    // * 16383 = 4914.9 as 4914, and the later ssSndMVolMgr call finds no fade to go on with.
    EXPECT_EQ(SentVolumes(), (std::vector<INT>{ 4095, 4914 }));
    EXPECT_EQ(IopLinkMVol().Volume, 0.3f);
}

TEST_F(IopLinkTest, MovieCreateSendsItsBlockAndDestroyFreesTheBuffers)
{
    const DWORD FreeBefore = IopHeapTotalFree();
    ssMovCreate(4096, 4096);
    EXPECT_EQ(g_MovPlaying, 1);
    // A reference to the link's live state, so the checks after later calls see the new values
    // without fetching it again.
    const FIopLinkMovie& M = IopLinkMovie();
    ASSERT_NE(M.IopAddr[0], 0u);
    ASSERT_NE(M.IopAddr[1], 0u);

    const FIopLogEntry& Create = IopLogEntry(IopLogFind(0x80040101));
    EXPECT_EQ(Create.SendSize, 32);
    // Six words take 24 bytes and the four single bytes checked below make 28, which is padded to
    // 32. The last two words lie 0x1000, or 4096, apart, as much as the sizes passed in.
    const DWORD Words[6] = { 4096, M.IopAddr[0], M.IopAddr[1], 4096, 0x10010, 0x11010 };
    for (INT i = 0; i < 6; i++)
        EXPECT_EQ(Create.Word(i), Words[i]);
    EXPECT_EQ(Bytes(Create.Params + 24, 4), (std::vector<BYTE>{ 0, 0, 1, 0 }));
    EXPECT_EQ(IopServiceState().Movie.SpuAddr[1], 0x11010u);

    // A second create replaces the buffers rather than losing them.
    ssMovCreate(4096, 4096);
    ssMovDestroy();
    EXPECT_EQ(g_MovPlaying, 0);
    EXPECT_EQ(M.IopAddr[0], 0u);
    // Equal to the total before the first create, so both pairs of buffers were given back.
    EXPECT_EQ(IopHeapTotalFree(), FreeBefore);
    EXPECT_EQ(IopServiceState().Movie.Created, 0);

    // The rate becomes a pitch in which 48000 is 4096. For 44100 that is 44100 * 4096 / 48000 =
    // 3763.2, cut to 3763.
    ssMovStart(48000, 13106);
    EXPECT_EQ(IopServiceState().Movie.Pitch, 4096);
    EXPECT_EQ(IopServiceState().Movie.Volume, 13106);
    ssMovStart(44100, 1);
    EXPECT_EQ(IopServiceState().Movie.Pitch, 3763);
    ssMovStop(1);
    EXPECT_EQ(IopServiceState().Movie.LastStopFinal, 1);
    EXPECT_EQ(IopServiceState().Movie.Playing, 0);
}

TEST_F(IopLinkTest, MovieWritesFillTheRingAndWrap)
{
    for (INT i = 0; i < (INT)sizeof(GLeft); i++)
    {
        // The two channels differ by 2 * i + 1, which is odd and so never 0 modulo 256. Swapped
        // channels would therefore show in each byte.
        GLeft[i] = (BYTE)(i * 3 + 1);
        GRight[i] = (BYTE)(i * 5 + 2);
    }
    ssMovCreate(4096, 4096);
    const DWORD L = IopLinkMovie().IopAddr[0], R = IopLinkMovie().IopAddr[1];

    // Reaching the end exactly leaves the position at the buffer size ...
    ssMovWriteData(GLeft, GRight, 4064, 0, 0);
    IopLogClear();
    ssMovWriteData(GLeft + 4064, GRight + 4064, 32, 1, 20);
    EXPECT_EQ(IopLinkMovie().WritePos, 4096);
    // 4084 is the 4064 bytes written before plus the 20 passed as the last argument, not the 32
    // bytes copied.
    EXPECT_EQ(IopLogEntry(IopLogFind(0x80040103)).Word(0), 4084u);
    EXPECT_EQ(IopBytes(L, 4096), Bytes(GLeft, 4096));
    EXPECT_EQ(IopBytes(R, 4096), Bytes(GRight, 4096));

    // ... and the next write starts at the beginning, its end position unwrapped.
    ssMovWriteData(GLeft + 8000, GRight + 8000, 48, 1, 48);
    EXPECT_EQ(IopLinkMovie().WritePos, 48);
    EXPECT_EQ(IopBytes(L, 48), Bytes(GLeft + 8000, 48));
    EXPECT_EQ(IopServiceState().Movie.DataEnd, 4096 + 48);
    EXPECT_EQ(IopLinkMovie().Total, 4096 + 48);

    // A write across the end is split.
    ssMovReset();
    EXPECT_EQ(IopLinkMovie().Total, 0);
    ssMovWriteData(GLeft, GRight, 4064, 0, 0);
    // 32 bytes fit between 4064 and 4096. The other 32, from source offset 5008 + 32 = 5040, go to
    // the start of the ring.
    ssMovWriteData(GLeft + 5008, GRight + 5008, 64, 0, 0);
    EXPECT_EQ(IopLinkMovie().WritePos, 32);
    EXPECT_EQ(IopBytes(L + 4064, 32), Bytes(GLeft + 5008, 32));
    EXPECT_EQ(IopBytes(L, 32), Bytes(GLeft + 5040, 32));
    EXPECT_EQ(IopBytes(R, 32), Bytes(GRight + 5040, 32));

    // A write longer than the ring keeps wrapping instead of running into
    // the next buffer.
    ssMovReset();
    ssMovWriteData(GLeft, GRight, 8192 + 32, 0, 0);
    EXPECT_EQ(IopLinkMovie().WritePos, 32);
    // 8224 bytes go round twice and 32 bytes further. The first 32 bytes of the ring hold the last
    // of the source, from 8192, and the rest still holds the second round, from 4096 + 32 = 4128.
    EXPECT_EQ(IopBytes(L, 32), Bytes(GLeft + 8192, 32));
    EXPECT_EQ(IopBytes(L + 32, 4064), Bytes(GLeft + 4128, 4064));
    EXPECT_EQ(IopBytes(R + 32, 4064), Bytes(GRight + 4128, 4064));
    ssMovDestroy();
}

TEST_F(IopLinkTest, MovieWithoutBuffersIgnoresData)
{
    ssMovCreate(IOP_MEMORY_SIZE, 4096); // more than the IOP heap holds
    // An address of 0 stands for a buffer that could not be had. Writes are then dropped whole:
    // nothing is sent and Total does not grow.
    EXPECT_EQ(IopLinkMovie().IopAddr[0], 0u);
    IopLogClear();
    ssMovWriteData(GLeft, GRight, 64, 1, 64);
    EXPECT_EQ(IopLogCount(), 0);
    EXPECT_EQ(IopLinkMovie().Total, 0);
    ssMovDestroy();
}

TEST_F(IopLinkTest, SimpleSoundBlockPadsNamesAndMustFit128Bytes)
{
    ssPlaySimpleSound("host0:sounds\\LoadingL", "host0:sounds\\LoadingR", 0, 2048);
    const FIopLogEntry& Play = IopLogEntry(0);
    EXPECT_EQ(Play.Command, 0x80040108u);
    // Each name has 21 characters and a zero, padded to 24, with its padded length in the word
    // before it. The first name is at byte 4, the second length at 28, which is word 7, the second
    // name at 32, and the two closing words at 56 and 60.
    EXPECT_EQ(Play.SendSize, 64); // 24 + 24 + 16
    EXPECT_EQ(Play.Word(0), 24u);
    EXPECT_STREQ(Play.String(4), "host0:sounds\\LoadingL");
    EXPECT_EQ(Play.Word(7), 24u);
    EXPECT_STREQ(Play.String(32), "host0:sounds\\LoadingR");
    EXPECT_EQ(Play.Word(14), 0u);
    EXPECT_EQ(Play.Word(15), 2048u);
    const FIopSimpleSound& S = IopServiceState().Simple;
    EXPECT_EQ(S.Playing, 1);
    EXPECT_STREQ(S.Right, "host0:sounds\\LoadingR");
    EXPECT_EQ(S.Word4, 2048u);

    ssSetVolSimpleSound(16383);
    EXPECT_EQ(S.Volume, 16383);
    ssStopSimpleSound();
    EXPECT_EQ(S.Playing, 0);

    // Names padded to 56 bytes each make exactly 128 bytes; one more does not fit.
    IopLogClear();
    // 55 characters and a zero make 56, and 56 + 56 + 16 = 128. With 56 characters the names need
    // 57 bytes each, 130 in all even before padding, so the call sends nothing.
    const std::string Fits(55, 'f'), TooLong(56, 't');
    ssPlaySimpleSound(Fits.c_str(), Fits.c_str(), 0, 0);
    ASSERT_EQ(IopLogCount(), 1);
    EXPECT_EQ(IopLogEntry(0).SendSize, 128);
    ssPlaySimpleSound(TooLong.c_str(), TooLong.c_str(), 0, 0);
    EXPECT_EQ(IopLogCount(), 1);
}

TEST_F(IopLinkTest, CopiesBetweenMainAndIopMemory)
{
    const DWORD Iop = sceSifAllocIopHeap(64);
    const std::string Data = Pattern(48, 9);
    memcpy(GBuf, Data.data(), Data.size());
    SifSetDmaDelays(3, 2); // the DMA queue is full three times, then busy twice
    // The IOP memory is compared right after the call, so it must not return before the delayed
    // transfer is done.
    EXPECT_EQ(ssEEToIOP(GBuf, Iop, 48), 48);
    EXPECT_EQ(IopBytes(Iop, 48), Bytes(GBuf, 48));
    EXPECT_EQ(IopLogCount(), 0); // no command: a DMA transfer
    SifSetDmaDelays(0, 0);

    // The way back is a command that the IOP carries out. The size need not be a multiple of 16:
    // exactly 20 bytes arrive and the byte after them stays 0xCC.
    EXPECT_EQ(ssIOPToEE(GBuf2, Iop + 16, 20), 20);
    EXPECT_EQ(Bytes(GBuf2, 20), Bytes(GBuf + 16, 20));
    EXPECT_EQ(GBuf2[20], 0xCC);
    const FIopLogEntry& Copy = IopLogEntry(0);
    EXPECT_EQ(Copy.Command, 0x80010008u);
    EXPECT_EQ(Copy.Word(0), PtrToAddr32(GBuf2));
    EXPECT_EQ(Copy.Word(1), Iop + 16);
    EXPECT_EQ(Copy.Word(2), 20u);

    IopLogClear();
    EXPECT_EQ(ssIOPToEE(GBuf2, Iop, 0), 0);
    EXPECT_EQ(ssEEToIOP(GBuf, Iop, 0), 0);
    EXPECT_EQ(IopLogCount(), 0);
}

TEST_F(IopLinkTest, CommandWordsBatchFlagAndOtherGroups)
{
    // 0xC0040109 has bits 31 and 30 set; without bit 30 it is 0x80040109, the simple sound volume
    // command.
    ssRpcSendCommand(0xC0040109, 77); // bit 30 is cleared before sending
    EXPECT_EQ(IopLogEntry(0).Command, 0x80040109u);
    EXPECT_EQ(IopServiceState().Simple.Volume, 77);

    const BYTE* Reply = ssRpcSendCommand(0x80080001, 1, 2); // unknown group: empty block
    EXPECT_NE(Reply, nullptr);
    EXPECT_EQ(IopLogEntry(1).SendSize, 0);

    // Batched commands (bit 30 without bit 31) are only queued, never sent;
    // a full batch buffer refuses more rather than overrun.
    for (INT i = 0; i < 40; i++)
        EXPECT_EQ(ssRpcSendCommand(0x40040109, i), nullptr);
    // Still the two commands sent above. A queued command returns null, while a sent one returns a
    // reply even if its group is unknown.
    EXPECT_EQ(IopLogCount(), 2);
    EXPECT_FALSE(ssIsRealtimeLoadingMode());
}
