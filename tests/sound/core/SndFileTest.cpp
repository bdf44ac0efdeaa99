/*
 * Checks the sound file layer over three sources: the host device, the disc device and a loaded
 * disc image. The fixture writes the same 100 bytes to host and disc, so one expected text serves
 * them all. Synchronous calls keep a position that seeks and reads move, while asynchronous ones
 * take an offset with each request and are then polled or aborted. Tests end by counting open
 * files or pending reads, since a leaked handle would otherwise go unnoticed.
 */
#include "fixtures/SoundFixture.h"

#include "console/HostFileIo.h"
#include "sound/core/SndFile.h"
#include "sound/core/SndMalloc.h"

namespace
{

class SndFileTest : public SoundMediaTest
{
protected:
    std::string Content = Pattern(100);
    void SetUp() override
    {
        SoundMediaTest::SetUp();
        SoundDataBuilder::Write(Host, "snd\\a.sb1", Content);
        // The disc copy is in capitals because disc mode turns names into capitals before it opens
        // them.
        SoundDataBuilder::Write(Disc, "SND\\A.SB1", Content);
    }
};

TEST_F(SndFileTest, DeviceNames)
{
    struct FCase
    {
        // Disc mode adds the device, capitals and the ;1 version suffix of ISO 9660 names; host
        // mode adds only the device. A name that already has its device prefix does not get a
        // second one.
        INT CdMode;
        const char* Name;
        const char* Expected;
    } const Cases[] = {
        {1, "a.sb1", "cdrom0:A.SB1;1"},
        {0, "a.sb1", "host0:a.sb1"},
        {0, "host0:x.sb1", "host0:x.sb1"},
        {1, "cdrom0:snd\\x.sb1", "cdrom0:SND\\X.SB1;1"},
        {0, "HOST0:x.sb1", "host0:HOST0:x.sb1"}, // the prefix is matched with its case
    };
    for (const FCase& C : Cases)
    {
        sndSetCDMode(C.CdMode);
        char Out[SND_FILE_NAME];
        fn_vFormatFileName(C.Name, Out);
        EXPECT_STREQ(Out, C.Expected);
    }
    // A name too long for the buffer is cut, the version suffix kept.
    sndSetCDMode(1);
    const std::string Long(300, 'a');
    char Out[SND_FILE_NAME];
    fn_vFormatFileName(Long.c_str(), Out);
    // The 255 characters are 7 for cdrom0:, 246 of the 300 letters, and 2 for the suffix.
    EXPECT_EQ(std::strlen(Out), 255u);
    EXPECT_STREQ(Out + 253, ";1");
}

TEST_F(SndFileTest, SynchronousReadsFromEitherDevice)
{
    for (INT CdMode : {0, 1})
    {
        sndSetCDMode(CdMode);
        ASSERT_TRUE(SND_fn_bTestFileExistSnd("snd\\a.sb1"));
        EXPECT_FALSE(SND_fn_bTestFileExistSnd("snd\\b.sb1"));
        EXPECT_EQ(SND_fn_hOpenFileReadSnd("snd\\b.sb1"), OPENFILESND_FAILED);
        const INT h = SND_fn_hOpenFileReadSnd("snd\\a.sb1");
        ASSERT_NE(h, OPENFILESND_FAILED);
        alignas(16) static char Buffer[100];
        // The seek and the two reads share one position: 10, then 10 + 30 = 40, then 40 + 60 =
        // 100, the end of the file.
        EXPECT_EQ(SND_fn_ulSeekFileSnd(h, 10, SND_E_SEEK_SET), 10u);
        EXPECT_EQ(SND_fn_ulReadFileSnd(h, 30, Buffer), 30u);
        EXPECT_EQ(std::string(Buffer, 30), Content.substr(10, 30));
        EXPECT_EQ(SND_fn_ulReadFileSnd(h, 60, Buffer), 60u);
        EXPECT_EQ(std::string(Buffer, 60), Content.substr(40, 60));
        SND_fn_vCloseFileSnd(h);
    }
    // Covers the existence tests and the failed opens too: none of them may leave a host file
    // open.
    EXPECT_EQ(HostFileIoOpenCount(), 0);
    // Neither the failed handle nor 0 is an open file, so reads return 0 even with a null buffer,
    // and closing them does nothing.
    EXPECT_EQ(SND_fn_ulReadFileSnd(OPENFILESND_FAILED, 10, nullptr), 0u);
    EXPECT_EQ(SND_fn_ulReadFileSnd(0, 10, nullptr), 0u);
    SND_fn_vCloseFileSnd(0);
    SND_fn_vCloseFileSnd(OPENFILESND_FAILED);
}

TEST_F(SndFileTest, ImageReadsStopAtTheEndOfTheFile)
{
    // From here on reads go through the disc image instead of a device.
    LoadDiscImage();
    EXPECT_TRUE(SND_fn_bTestFileExistSnd("snd\\a.sb1"));
    const INT h = SND_fn_hOpenFileReadSnd("snd\\a.sb1");
    ASSERT_NE(h, OPENFILESND_FAILED);
    alignas(16) static char Buffer[100];
    SND_fn_ulSeekFileSnd(h, 100 - 40, SND_E_SEEK_SET);
    // The position is 60, so only 100 - 60 = 40 of the 100 bytes asked for are left. The next read
    // starts at the end and gets 0.
    EXPECT_EQ(SND_fn_ulReadFileSnd(h, 100, Buffer), 40u);
    EXPECT_EQ(std::string(Buffer, 40), Content.substr(60));
    EXPECT_EQ(SND_fn_ulReadFileSnd(h, 100, Buffer), 0u);
    EXPECT_EQ(SND_fn_ulSeekFileSnd(h, 0, 7), 100u); // an unknown mode keeps the position
    // Modes 1 and 2 are not supported: the position becomes all ones.
    EXPECT_EQ(SND_fn_ulSeekFileSnd(h, 0, SND_E_SEEK_CUR), 0xFFFFFFFFu);
    // All ones is far past the end of the file, so there is nothing to read.
    EXPECT_EQ(SND_fn_ulReadFileSnd(h, 10, Buffer), 0u);
    EXPECT_EQ(SND_fn_ulSeekFileSnd(h, 0, SND_E_SEEK_END), 0xFFFFFFFFu);
    SND_fn_vCloseFileSnd(h);
}

TEST_F(SndFileTest, AnImageReadOfAVanishedFileReadsNothing)
{
    LoadDiscImage();
    const INT h = SND_fn_hOpenFileReadSnd("snd\\a.sb1");
    ASSERT_NE(h, OPENFILESND_FAILED);
    SND_fn_ulSeekFileSnd(h, 20, SND_E_SEEK_SET);
    // The file disappears while its handle is open. The read fails with a report that names the
    // file, and the handle stays usable.
    fs::remove(Disc / "SND" / "A.SB1");
    alignas(16) static char Buffer[16];
    EXPECT_EQ(SND_fn_ulReadFileSnd(h, 10, Buffer), 0u);
    EXPECT_TRUE(SndReported(SND_ERR_NOT_FOUND, "snd\\a.sb1"));
    // The position is kept: once the file is back the read goes on from it.
    SoundDataBuilder::Write(Disc, "SND\\A.SB1", Content);
    EXPECT_EQ(SND_fn_ulReadFileSnd(h, 10, Buffer), 10u);
    EXPECT_EQ(std::string(Buffer, 10), Content.substr(20, 10));
    SND_fn_vCloseFileSnd(h);
}

TEST_F(SndFileTest, AsynchronousDeviceReads)
{
    alignas(16) static BYTE Buffer[128];
    EXPECT_EQ(SND_fn_hOpenFileReadAsyncSnd("snd\\missing.sb1"), -1);
    const INT h = SND_fn_hOpenFileReadAsyncSnd("snd\\a.sb1");
    ASSERT_NE(h, -1);

    // A request for 0 bytes is refused at once, so there is no read to poll for.
    EXPECT_FALSE(SND_fn_bReadFileAsyncSnd(h, 0, 0, Buffer, 100));
    EXPECT_TRUE(SndReported(SND_ERR_REQUEST, "Nothing to read."));

    // The filler shows which bytes a read wrote.
    std::memset(Buffer, 0xEE, sizeof(Buffer));
    // Asks for 32 bytes from offset 80, where 20 are left. Bytes 0 to 19 hold file data, 20 to 31
    // are zeros, and byte 32 keeps its filler.
    ASSERT_TRUE(SND_fn_bReadFileAsyncSnd(h, 32, 80, Buffer, 100));
    unsigned int Bytes = 99;
    // Done at the first poll; the whole request is reported, past the end
    // of the file as zeros.
    EXPECT_TRUE(SND_fn_bTestLastAsyncReadSnd(h, &Bytes));
    EXPECT_EQ(Bytes, 32u);
    EXPECT_EQ(std::string((char*)Buffer, 20), Content.substr(80));
    EXPECT_EQ(Buffer[20], 0);
    EXPECT_EQ(Buffer[32], 0xEE);

    // A read that follows on needs no seek; one elsewhere seeks.
    ASSERT_TRUE(SND_fn_bReadFileAsyncSnd(h, 16, 0, Buffer, 100));
    // On a device the data has arrived by the time of the abort, unlike the image read in the next
    // test, which is cancelled before it writes.
    fn_vAbortLastAsyncReadSnd(h);
    EXPECT_EQ(std::string((char*)Buffer, 16), Content.substr(0, 16));
    // Seeking from the end works on a device and gives the file size; the unknown mode 9 gives all
    // ones.
    EXPECT_EQ(fn_ulSeekFileAsyncSnd(h, 0, SND_E_SEEK_END), 100u);
    EXPECT_EQ(fn_ulSeekFileAsyncSnd(h, 5, 9), 0xFFFFFFFFu);

    // A seek the device refuses is tried three times, then given up.
    EXPECT_FALSE(SND_fn_bReadFileAsyncSnd(h, 16, 0x80000000u, Buffer, 100));
    SND_fn_vCloseFileAsyncSnd(h);
    SND_fn_vCloseFileAsyncSnd(0);
    EXPECT_EQ(HostFileIoOpenCount(), 0);
}

TEST_F(SndFileTest, AsynchronousImageReads)
{
    alignas(16) static BYTE Buffer[128];
    LoadDiscImage();
    EXPECT_EQ(SND_fn_hOpenFileReadAsyncSnd("snd\\missing.sb1"), -1);
    const INT h = SND_fn_hOpenFileReadAsyncSnd("snd\\a.sb1");
    // With an image the handle is an index into the disc's slots, so 0 is a valid handle and only
    // -1 means failure.
    ASSERT_GE(h, 0);
    ASSERT_TRUE(SND_fn_bReadFileAsyncSnd(h, 48, 16, Buffer, 101));
    unsigned int Bytes = 0;
    EXPECT_TRUE(SND_fn_bTestLastAsyncReadSnd(h, &Bytes));
    EXPECT_EQ(Bytes, 48u);
    EXPECT_EQ(std::string((char*)Buffer, 48), Content.substr(16, 48));
    // Asynchronous image reads carry their own offset, and a separate seek is refused even in the
    // plain SET mode.
    EXPECT_EQ(fn_ulSeekFileAsyncSnd(h, 0, SND_E_SEEK_SET), 0xFFFFFFFFu);

    // A cancelled read writes nothing.
    std::memset(Buffer, 0xEE, sizeof(Buffer));
    ASSERT_TRUE(SND_fn_bReadFileAsyncSnd(h, 16, 0, Buffer, 101));
    fn_vAbortLastAsyncReadSnd(h);
    EXPECT_EQ(IopDiscImagePendingReads(), 0);
    EXPECT_EQ(Buffer[0], 0xEE);
    SND_fn_vCloseFileAsyncSnd(h);
    // Closing must give the slot back, or later opens would find one fewer.
    EXPECT_EQ(IopLinkDisc().Slots[h].InUse, 0);
}

TEST_F(SndFileTest, OpeningWithoutMemoryFails)
{
    // Allocations fail for as long as this object lives, here to the end of the test.
    FFailingSoundMalloc Failing(0);
    EXPECT_EQ(SND_fn_hOpenFileReadAsyncSnd("snd\\a.sb1"), -1);
    EXPECT_TRUE(SndReported(SND_ERR_OUT_OF_MEMORY, "SndFile: Not enough memory to open file."));
    EXPECT_EQ(SND_fn_hOpenFileReadSnd("snd\\a.sb1"), OPENFILESND_FAILED);
    // The file is there, but the existence test needs memory as well, so it answers false.
    EXPECT_FALSE(SND_fn_bTestFileExistSnd("snd\\a.sb1"));
    EXPECT_EQ(HostFileIoOpenCount(), 0);
}

} // namespace
