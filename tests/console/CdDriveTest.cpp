/*
 * Checks the CD calls against a host directory mounted as the disc: finding files by name, reading
 * them by sector and reporting failures. Each test gets a fresh tree, and the drive is reset
 * before and after it, so no read count or forced failure carries over.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "console/CdDrive.h"
#include "console/host/HostFileIoControl.h"
#include "console/host/CdDriveHost.h"
#include "fixtures/HostTree.h"

namespace
{
class CdDriveTest : public ::testing::Test
{
protected:
    fs::path Top, Disc;
    std::string Content;

    void SetUp() override
    {
        Top = MakeTempDir("cddrive");
        Disc = Top / "disc";
        Content = std::string(5000, '\0');
        // Gives 1, 14, 27 and so on, cut to a byte: index 20 makes 261, kept as 5.
        for (size_t i = 0; i < Content.size(); i++)
            Content[i] = (char)(i * 13 + 1);
        WriteFile(Disc / "Data" / "Game.omd", Content);
        // Lies beside the disc directory, so the ".." names below have a real file to reach.
        WriteFile(Top / "secret.dat", "secret");
        ASSERT_TRUE(HostFileIoSetRoot("cdrom0:", Disc.c_str()));
        CdDriveHostReset();
    }
    void TearDown() override
    {
        HostFileIoSetRoot("cdrom0:", nullptr);
        CdDriveHostReset();
        fs::remove_all(Top);
    }
};
} // namespace

TEST_F(CdDriveTest, FilesAreFoundAndReadBySector)
{
    sceCdlFILE File;
    ASSERT_EQ(sceCdSearchFile(&File, "\\DATA\\GAME.OMD;1"), 1);
    EXPECT_EQ(File.size, 5000u);
    EXPECT_STREQ(File.name, "GAME.OMD;1");
    sceCdlFILE Again;
    // Lower case, forward slashes and a missing ";1" still lead to the same sector.
    ASSERT_EQ(sceCdSearchFile(&Again, "data/game.omd"), 1);
    EXPECT_EQ(Again.lsn, File.lsn);

    // Three sectors: the file's 5000 bytes, then zeros.
    std::string Buffer(3 * SCECdSectorSize, 'x');
    sceCdRMode Mode = {254, SCECdSpinNom, SCECdSecS2048, 0};
    // The buffer starts as 'x', so the 1144 zeros after byte 5000 must come from the read.
    ASSERT_EQ(sceCdRead(File.lsn, 3, Buffer.data(), &Mode), 1);
    EXPECT_EQ(sceCdSync(0), 0);
    EXPECT_EQ(sceCdGetError(), SCECdErNO);
    EXPECT_EQ(Buffer.substr(0, 5000), Content);
    EXPECT_EQ(Buffer.substr(5000), std::string(3 * SCECdSectorSize - 5000, '\0'));
    ASSERT_EQ(sceCdRead(File.lsn + 1, 1, Buffer.data(), &Mode), 1);
    EXPECT_EQ(Buffer.substr(0, 2048), Content.substr(2048, 2048));

    // Sectors outside every file found fail the read.
    ASSERT_EQ(sceCdRead(File.lsn + 1, 3, Buffer.data(), &Mode), 1);
    // The read was accepted, yet it ran one sector past the file's three; the error shows only
    // here.
    EXPECT_EQ(sceCdGetError(), SCECdErREAD);
    ASSERT_EQ(sceCdRead(1, 1, Buffer.data(), &Mode), 1);
    EXPECT_EQ(sceCdGetError(), SCECdErREAD);
    // Failed reads count too: two good and two bad.
    EXPECT_EQ(CdDriveHostReadCount(), 4);
}

TEST_F(CdDriveTest, NamesStayOnTheDiscAndTheDriveCanFail)
{
    sceCdlFILE File;
    for (const char* Name : {"\\..\\SECRET.DAT;1", "\\DATA\\..\\..\\SECRET.DAT", "\\DATA", "\\NONE.OMD;1", ""})
        EXPECT_EQ(sceCdSearchFile(&File, Name), 0) << Name;

    ASSERT_EQ(sceCdSearchFile(&File, "\\DATA\\GAME.OMD;1"), 1);
    char Buffer[SCECdSectorSize];
    // The ready query and the refused read use up the two.
    CdDriveHostSetNotReady(2);
    EXPECT_EQ(sceCdDiskReady(0), SCECdNotReady);
    EXPECT_EQ(sceCdRead(File.lsn, 1, Buffer, nullptr), 0); // refused
    EXPECT_EQ(sceCdDiskReady(0), SCECdComplete);
    CdDriveHostFailReads(1);
    // A forced failure still returns 1, unlike the refusal above, and spends itself on one read.
    EXPECT_EQ(sceCdRead(File.lsn, 1, Buffer, nullptr), 1);
    EXPECT_EQ(sceCdGetError(), SCECdErREAD);
    EXPECT_EQ(sceCdRead(File.lsn, 1, Buffer, nullptr), 1);
    EXPECT_EQ(sceCdGetError(), SCECdErNO);
    EXPECT_EQ(std::memcmp(Buffer, Content.data(), sizeof(Buffer)), 0);
}
