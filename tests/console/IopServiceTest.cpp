/*
 * Drives the IOP service as a client does, by remote calls, and checks its replies, its state and
 * its command log. A request is built in GRequest, sent by Call, and answered in GReply, which
 * ReplyWord reads; these globals are shared, so one request is in use at a time. The file tree,
 * the service and the client binding are set up once for the suite, while the service and the disc
 * root are reset before each test. A test that reads a file has to load the image, search for the
 * name, and pass the id it got to StartRead.
 */
#include <gtest/gtest.h>

#include "console/host/IopDiscImage.h"
#include "console/host/IopMemoryControl.h"
#include "console/host/IopService.h"
#include "console/host/SifServer.h"
#include "console/Addr32.h"
#include "fixtures/HostTree.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace
{
// A parameter block built by hand, as the main processor would send it.
struct FRequest
{
    // Word and Str append without checking for room, so a request has to stay within these 128
    // bytes. The length is a multiple of 16 because Call rounds the sent size up to 16.
    alignas(16) BYTE Data[128];
    INT Size;

    // Appends the value low byte first, whatever the host's byte order: 12345 (0x3039) becomes 39
    // 30 00 00. Returning the object lets a request be written as one chain.
    FRequest& Word(DWORD Value)
    {
        for (INT i = 0; i < 4; i++)
            Data[Size++] = (BYTE)(Value >> (8 * i));
        return *this;
    }
    // Copies the terminator but adds no padding, so a word that follows can lie at an odd offset:
    // "right" takes 6 bytes.
    FRequest& Str(const char* Text)
    {
        const size_t Len = strlen(Text) + 1;
        memcpy(Data + Size, Text, Len);
        Size += (INT)Len;
        return *this;
    }
};

FRequest GRequest;
alignas(16) BYTE GReply[128];
alignas(16) BYTE GDest[256];
SifRpcClient GClient;

FRequest& Request()
{
    // Clears Size together with the data, so the next Word starts at offset 0 and the bytes Call
    // adds when rounding up are zeros.
    memset(&GRequest, 0, sizeof(GRequest));
    return GRequest;
}

DWORD ReplyWord(INT Index)
{
    const BYTE* W = GReply + Index * 4;
    return (DWORD)W[0] | (DWORD)W[1] << 8 | (DWORD)W[2] << 16 | (DWORD)W[3] << 24;
}

// Sends the current request and returns reply word 0.
INT Call(DWORD Command, INT ReplySize = 16)
{
    // The filler makes reply bytes that the service leaves unwritten differ from zeros. After a
    // call with reply size 0 the returned word is only this filler, so those callers ignore it.
    memset(GReply, 0xEE, sizeof(GReply));
    // Rounds up to whole 16-byte units: the 20 bytes of a StartRead request go out as 32.
    const INT SendSize = (GRequest.Size + 15) & ~15;
    EXPECT_EQ(sceSifCallRpc(&GClient, Command, 0, GRequest.Data, SendSize, GReply, ReplySize, nullptr, nullptr), 0);
    return (INT)ReplyWord(0);
}


// Neighbouring bytes differ by 7 and a value comes back only after 256 bytes, so data read from a
// wrong offset does not match.
std::string Pattern(INT Size)
{
    std::string S(Size, '\0');
    for (INT i = 0; i < Size; i++)
        S[i] = (char)(i * 7 + 1);
    return S;
}

DWORD GSoundCommand = 0;
INT GSoundParamSize = 0;

// Writes only the first reply byte. The test that expects exactly 0x5A from Call therefore also
// requires the other three bytes of the word to arrive as zeros, not as the 0xEE filler.
void SoundHandler(DWORD Command, const BYTE*, INT ParamSize, BYTE* Reply, INT ReplySize)
{
    GSoundCommand = Command;
    GSoundParamSize = ParamSize;
    if (ReplySize >= 4)
        Reply[0] = 0x5A;
}

class IopServiceTest : public ::testing::Test
{
protected:
    static fs::path Top;
    static fs::path Root;

    static void SetUpTestSuite()
    {
        Top = MakeTempDir("iopservice");
        ASSERT_FALSE(Top.empty());
        Root = Top / "image";
        WriteFile(Root / "DATA" / "Maps" / "Level1.UNR", Pattern(100));
        WriteFile(Root / "readme.txt", "hello");
        // Two names that differ only in case, so the suite needs a host file system that tells
        // them apart.
        WriteFile(Root / "Mixed.txt", "upper");
        WriteFile(Root / "mixed.txt", "lower");
        fs::create_directories(Root / "Sub");
        WriteFile(Top / "outside.txt", "secret");
        // A link that lies inside the root but leads out of it; resolving its name has to fail.
        fs::create_symlink(Top / "outside.txt", Root / "escape.txt");
        IopServiceStart();
        sceSifBindRpc(&GClient, IOP_SERVICE_SERVER, 0);
    }
    static void TearDownTestSuite()
    {
        // The service lets go of the root before the directory is deleted.
        IopDiscImageSetRoot(nullptr);
        fs::remove_all(Top);
    }
    void SetUp() override
    {
        ASSERT_TRUE(SifRpcIsBound(&GClient));
        IopServiceReset();
        ASSERT_TRUE(IopDiscImageSetRoot(Root.c_str()));
    }
    INT LoadImage()
    {
        Request().Str("host0:quirn.img");
        return Call(0x80020002);
    }
    INT Search(const char* Name)
    {
        Request().Str(Name);
        return Call(0x80020004);
    }
    // Answers the id of the started read, or a negative value when it is refused. The data is not
    // in Dest yet: a later poll (0x80020011) or wait (0x80020012) brings it, so Dest has to stay
    // valid until then.
    INT StartRead(INT FileId, const void* Dest, INT Offset, INT Count)
    {
        Request().Word((DWORD)FileId).Word(PtrToAddr32(Dest)).Word((DWORD)Offset).Word((DWORD)Count).Word(102);
        return Call(0x80020010);
    }
};

fs::path IopServiceTest::Top;
fs::path IopServiceTest::Root;

struct FNameCase
{
    const char* Name;
    const char* Expected; // content of the file found, null when refused
};

} // namespace

TEST_F(IopServiceTest, NamesAreMatchedInsideTheRootOnly)
{
    // Either slash separates, case is ignored and a ";1" ending is dropped, but an exact match in
    // case wins over a loose one. Any ".." is refused, even in "data\maps\..\..\readme.txt", which
    // would end up inside the root again.
    const FNameCase Cases[] = {
        { "data\\maps\\level1.unr", "Level1" },
        { "\\DATA\\MAPS\\LEVEL1.UNR;1", "Level1" },
        { "/data/maps/level1.unr", "Level1" },
        { "DATA//Maps/./Level1.UNR", "Level1" },
        { "Mixed.txt", "upper" },
        { "mixed.txt", "lower" },
        { "README.TXT", "hello" },
        { "..\\outside.txt", nullptr },
        { "data\\..\\..\\outside.txt", nullptr },
        { "data\\maps\\..\\..\\readme.txt", nullptr },
        { "cdrom0:\\README.TXT;1", nullptr },
        { "host0:readme.txt", nullptr },
        { "escape.txt", nullptr },
        { "Sub", nullptr },
        { "\\", nullptr },
        { "", nullptr },
        { "missing.txt", nullptr },
        { "readme.txt\\", "hello" },
    };
    for (const FNameCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        char Path[4096];
        const bool Found = IopDiscImageResolve(Case.Name, Path, sizeof(Path));
        ASSERT_EQ(Found, Case.Expected != nullptr);
        if (!Found)
            continue;
        const std::string Expected = Case.Expected;
        // "Level1" is only a mark here: that file holds Pattern bytes, so the path is compared and
        // not the content.
        if (Expected == "Level1")
            EXPECT_EQ(fs::path(Path), fs::canonical(Root / "DATA" / "Maps" / "Level1.UNR"));
        else
        {
            FILE* F = fopen(Path, "rb");
            ASSERT_NE(F, nullptr);
            char Buf[16] = {};
            fread(Buf, 1, sizeof(Buf) - 1, F);
            fclose(F);
            EXPECT_EQ(std::string(Buf), Expected);
        }
    }
}

TEST_F(IopServiceTest, SearchNeedsALoadedImageAndGivesStableIds)
{
    EXPECT_LT(Search("readme.txt"), 0);

    IopDiscImageSetRoot(nullptr);
    EXPECT_EQ(LoadImage(), -1);
    ASSERT_TRUE(IopDiscImageSetRoot(Root.c_str()));
    EXPECT_FALSE(IopDiscImageSetRoot((Top / "nowhere").c_str()));
    // Set again so that the load below does not depend on what the failed call left behind.
    ASSERT_TRUE(IopDiscImageSetRoot(Root.c_str()));

    EXPECT_EQ(LoadImage(), 0);
    EXPECT_EQ(IopServiceState().ImageHandle, 0);
    const INT Level = Search("\\DATA\\MAPS\\LEVEL1.UNR;1");
    const INT Readme = Search("readme.txt");
    EXPECT_GE(Level, 0);
    EXPECT_GE(Readme, 0);
    EXPECT_NE(Level, Readme);
    EXPECT_EQ(Search("data/maps/level1.unr"), Level);
    EXPECT_LT(Search("..\\outside.txt"), 0);

    Request().Str("data\\maps\\level1.unr");
    EXPECT_EQ(Call(0x80020005, 32), Level);
    EXPECT_EQ(ReplyWord(1), 100u);
    EXPECT_EQ(ReplyWord(3), 100u);

    // An unterminated name is refused.
    memset(&GRequest, 'a', sizeof(GRequest.Data));
    // The memset covered Data only, so Size is set by hand; the whole block is sent with no zero
    // byte in it.
    GRequest.Size = 128;
    EXPECT_LT(Call(0x80020004), 0);

    Call(0x80020003, 0);
    EXPECT_EQ(IopServiceState().ImageHandle, -1);
    EXPECT_LT(Search("readme.txt"), 0);
}

TEST_F(IopServiceTest, ReadsLandWhenPolledOrWaitedAndNotWhenCancelled)
{
    LoadImage();
    const INT Level = Search("data\\maps\\level1.unr");
    const std::string Content = Pattern(100);

    // Reading past the end of the file zero-fills the rest of the count.
    memset(GDest, 0xCC, sizeof(GDest));
    // The file has 100 bytes, so offset 64 leaves 36 to read; the other 12 of the 48 become zeros
    // and byte 48 keeps its filler.
    const INT Id = StartRead(Level, GDest, 64, 48);
    ASSERT_GE(Id, 0);
    EXPECT_EQ(GDest[0], 0xCC); // nothing arrives before the read is finished
    Request().Word((DWORD)Id);
    EXPECT_EQ(Call(0x80020011), 1);
    EXPECT_EQ(ReplyWord(1), 36u);
    EXPECT_EQ(0, memcmp(GDest, Content.data() + 64, 36));
    EXPECT_EQ(GDest[36], 0);
    EXPECT_EQ(GDest[47], 0);
    EXPECT_EQ(GDest[48], 0xCC);

    // Polling a read that has already finished reports it finished.
    Request().Word((DWORD)Id);
    EXPECT_EQ(Call(0x80020011), 1);
    EXPECT_EQ((INT)ReplyWord(1), -1);

    memset(GDest, 0xCC, sizeof(GDest));
    const INT Waited = StartRead(Level, GDest, 0, 32);
    // The second word chooses the outcome: 1 finishes the read and delivers its data, 0 drops it.
    Request().Word((DWORD)Waited).Word(1);
    Call(0x80020012, 0);
    EXPECT_EQ(0, memcmp(GDest, Content.data(), 32));

    memset(GDest, 0xCC, sizeof(GDest));
    const INT Cancelled = StartRead(Level, GDest, 0, 32);
    Request().Word((DWORD)Cancelled).Word(0);
    Call(0x80020012, 0);
    EXPECT_EQ(GDest[0], 0xCC);
    EXPECT_EQ(IopDiscImagePendingReads(), 0);
}

TEST_F(IopServiceTest, ReadsTheDmaCouldNotDoAreRefused)
{
    LoadImage();
    const INT Level = Search("data\\maps\\level1.unr");
    EXPECT_LT(StartRead(Level, GDest + 4, 0, 32), 0);  // misaligned destination
    EXPECT_LT(StartRead(Level, GDest, 0, 20), 0);      // not a multiple of 16
    EXPECT_LT(StartRead(Level, GDest, -16, 16), 0);    // negative offset
    EXPECT_LT(StartRead(Level + 100, GDest, 0, 16), 0); // unknown file
    EXPECT_GE(StartRead(Level, GDest, 0, 0), 0);       // an empty read is fine

    // The module keeps ten reads in flight at most.
    IopServiceReset();
    LoadImage();
    const INT Id = Search("readme.txt");
    for (INT i = 0; i < IOP_DISC_READS; i++)
        EXPECT_GE(StartRead(Id, GDest, 0, 16), 0);
    EXPECT_LT(StartRead(Id, GDest, 0, 16), 0);
}

TEST_F(IopServiceTest, SoundCommandsAreKeptAsState)
{
    Request().Word(12345);
    Call(0x80040001, 0);
    EXPECT_EQ(IopServiceState().MasterVolume, 12345);

    // A simple-sound block whose lengths or names do not hold together is ignored.
    struct FBad
    {
        DWORD LeftLen;
        const char* Left;
        DWORD RightLen;
    } const Bad[] = { { 0, "a", 4 }, { 200, "a", 4 }, { 4, "abcdefgh", 4 }, { 4, "abc", 0 }, { 4, "abc", 120 } };
    for (const FBad& Case : Bad)
    {
        FRequest& R = Request().Word(Case.LeftLen);
        // Copied without its terminator. For "abcdefgh" with length 4 the right length then
        // overwrites "efgh", leaving "abcd" unterminated in its field.
        memcpy(R.Data + 4, Case.Left, strlen(Case.Left));
        R.Size = 4 + (INT)Case.LeftLen;
        // A length of 200 would put the next word at 204, outside Data.
        if (R.Size > 100)
            R.Size = 100;
        R.Word(Case.RightLen).Str("b");
        Call(0x80040108, 0);
        EXPECT_EQ(IopServiceState().Simple.Playing, 0);
    }

    Request().Word(4).Str("abc").Word(8).Str("right");
    // Str stopped at 18 bytes; moving on to 20 leaves two zero bytes as padding.
    GRequest.Size = 4 + 4 + 4 + 8; // the right name padded to 8
    GRequest.Word(0).Word(2048);
    Call(0x80040108, 0);
    EXPECT_EQ(IopServiceState().Simple.Playing, 1);
    EXPECT_STREQ(IopServiceState().Simple.Left, "abc");
    EXPECT_STREQ(IopServiceState().Simple.Right, "right");
    EXPECT_EQ(IopServiceState().Simple.Word4, 2048u);
}

TEST_F(IopServiceTest, SoundEngineCommandsGoToItsHandlerAndEverythingIsLogged)
{
    Request().Word(7);
    EXPECT_EQ(Call(3), 0); // no handler yet: a zero reply
    IopServiceSetSoundHandler(SoundHandler);
    Request().Word(7).Word(8);
    EXPECT_EQ(Call(4), 0x5A);
    EXPECT_EQ(GSoundCommand, 4u);
    // The handler is given the size as sent: two words are 8 bytes, rounded up to 16 by Call.
    EXPECT_EQ(GSoundParamSize, 16);
    IopServiceSetSoundHandler(nullptr);

    ASSERT_EQ(IopLogCount(), 2);
    EXPECT_EQ(IopLogEntry(1).Command, 4u);
    EXPECT_EQ(IopLogEntry(1).SendSize, 16);
    EXPECT_EQ(IopLogEntry(1).RecvSize, 16);
    EXPECT_EQ(IopLogEntry(1).Word(1), 8u);
    EXPECT_EQ(IopLogFind(4), 1);
    // The second argument is the entry to start from, and command 4 is at entry 1.
    EXPECT_EQ(IopLogFind(4, 2), -1);

    // The log keeps the latest commands.
    for (DWORD i = 0; i < IOP_LOG_CAPACITY + 10; i++)
    {
        Request().Word(i);
        Call(0x80040109, 0);
    }
    ASSERT_EQ(IopLogCount(), IOP_LOG_CAPACITY);
    EXPECT_EQ(IopLogEntry(0).Word(0), 10u); // 2 + 522 commands, the first 12 dropped
    EXPECT_EQ(IopLogEntry(IOP_LOG_CAPACITY - 1).Word(0), (DWORD)IOP_LOG_CAPACITY + 9);
}
