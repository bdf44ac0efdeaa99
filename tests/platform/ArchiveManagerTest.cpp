/*
 * These tests stack archive-backed file managers over a plain one and check which layer answers a
 * request. Archive bytes come from OmdBuild, where a test needs exact contents, or from
 * OmdPackFolder, which walks a real folder; they land on the host as an .omd file that
 * FFileManagerArc reads in Init. The manager is installed in GFileManager before Init runs, and
 * names go in as the game writes them, relative to its System folder. Other tests cover the name
 * conversion, the packer's treatment of links and archives that have been damaged one word at a
 * time.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "core/FOutputDevice.h"
#include "core/XnFile.h"
#include "platform/FFileManagerArc.h"
#include "tests/fixtures/StringList.h"
#include "tools/OmdPack.h"
#include "fixtures/MediaTree.h"

namespace
{
// The text is built from both ends of the byte range, so zero bytes inside the archive are written
// too instead of ending it.
void WriteArchive(const fs::path& Path, const std::vector<FOmdEntry>& Entries)
{
    const std::vector<BYTE> Bytes = OmdBuild(Entries);
    WriteFile(Path, std::string(Bytes.begin(), Bytes.end()));
}

FOmdEntry Entry(const char* Name, const std::string& Data)
{
    return FOmdEntry{Name, ToBytes(Data)};
}

// A chain of the bottom manager and one archive manager over "psx2game.omd"
// on the host, which is GFileManager while the test runs.
class ArchiveManagerTest : public MediaTest
{
protected:
    // A member and not a local, so that it outlives the archive managers in the test bodies, which
    // keep a pointer to it.
    FFileManagerPSX2 Base;
    FFileManager* SavedManager = nullptr;

    void SetUp() override
    {
        MediaTest::SetUp();
        SavedManager = GFileManager;
    }
    // The locals of the test body are already destroyed here, so GFileManager may still point at a
    // dead manager. It is put back before MediaTest::TearDown, so that nothing in there can reach
    // it.
    void TearDown() override
    {
        GFileManager = SavedManager;
        MediaTest::TearDown();
    }
    void Open(FFileManagerArc& Arc)
    {
        GFileManager = &Arc;
        Arc.Init(1);
    }
    std::string Read(FFileManager& Manager, const char* Name)
    {
        FArchive* Reader = Manager.CreateFileReader(Name, 0, GNull);
        if (!Reader)
            return "<none>";
        const std::string Text = ReadRest(*Reader);
        delete Reader;
        return Text;
    }
};

} // namespace

TEST(ArchiveNames, ArcFilenamesAndWildcards)
{
    // A bare name belongs to System, while a leading "..\" or "../" is cut off. The separators
    // that remain are left as they were.
    EXPECT_STREQ(*ToArcFilename("psx2game.ini"), "System/psx2game.ini");
    EXPECT_STREQ(*ToArcFilename("..\\Maps\\M.vqm"), "Maps\\M.vqm");
    EXPECT_STREQ(*ToArcFilename("../Maps/M.vqm"), "Maps/M.vqm");
    // On the way back "SYSTEM/" is dropped in spite of its case, but "System\" with a backslash
    // counts as any other folder and gets "../" in front.
    EXPECT_STREQ(*FromArcFilename("SYSTEM/a.int"), "a.int");
    EXPECT_STREQ(*FromArcFilename("System\\a.int"), "../System\\a.int");
    EXPECT_STREQ(*FromArcFilename("Maps\\M.vqm"), "../Maps\\M.vqm");

    // Matching ignores case, takes both slashes as equal and lets a star run across separators, as
    // Maps/Sub/x.vqm shows. "*a*b" on "xaybzab" needs a star to be tried again: the b at index 3
    // leaves "zab" over, and only the last b completes the match.
    struct
    {
        const char* Pattern;
        const char* Name;
        INT Match;
    } Cases[] = {
        {"Maps/*.vqm", "MAPS\\mission.vqm", 1},
        {"Maps/*.vqm", "Maps/Sub/x.vqm", 1},
        {"Maps/*.vqm", "Maps/x.vqmx", 0},
        {"*", "", 1},
        {"", "", 1},
        {"a", "", 0},
        {"", "a", 0},
        {"*a*b", "xaybzab", 1},
        {"*a*b", "xaybza", 0},
        {"a**b", "ab", 1},
        {"System/psx2game.ini", "system\\PSX2GAME.INI", 1},
        {"System/psx2game.ini", "System/psx2game.in", 0},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(WildcardMatch(Case.Pattern, Case.Name), Case.Match) << Case.Pattern << " " << Case.Name;

    // Many stars against a long near-miss: no exponential backtracking.
    const std::string Name(5000, 'a');
    const auto Start = std::chrono::steady_clock::now();
    EXPECT_EQ(WildcardMatch("*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b", Name.c_str()), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(1));
}

TEST_F(ArchiveManagerTest, PackerTakesOnlyTheFolderOwnFilesAndNeverItsOwnArchive)
{
    // A packer that follows links would go wrong twice here: one link brings in a file from
    // outside, and the other leads to Top, which holds this folder again, so the walk would go
    // round in circles.
    const fs::path Folder = Top / "linked";
    WriteFile(Folder / "System" / "psx2game.ini", "[Engine]\n");
    WriteFile(Top / "secret.txt", "outside the folder");
    fs::create_symlink(Top / "secret.txt", Folder / "System" / "passwd");
    fs::create_directory_symlink(Top, Folder / "Up");
    // The archive is written inside the folder, twice: the second run sees
    // the first one's output.
    const fs::path Archive = Folder / "psx2game.omd";
    for (int Run = 0; Run < 2; Run++)
    {
        std::string Error;
        std::vector<std::string> Warnings;
        ASSERT_TRUE(OmdPackFolder(Folder.c_str(), Archive.c_str(), Error, &Warnings)) << Error;
        // One warning for each link. The count is the same in the second run, so the old archive
        // is left out without a warning.
        EXPECT_EQ(Warnings.size(), 2u);
        for (const std::string& Warning : Warnings)
            EXPECT_EQ(Warning.find("skipped the link "), 0u) << Warning;
    }
    const std::string Packed = ReadFile(Archive);
    EXPECT_EQ(Packed.find("outside the folder"), std::string::npos);
    const std::string Magic("\xA3\xC5\xE3\x9F", 4);
    // Searching from both ends finds the same place when the magic occurs once. A packed copy of
    // the first archive would bring in a second one.
    EXPECT_EQ(Packed.find(Magic), Packed.rfind(Magic)) << "the archive holds an archive";
    std::vector<FOmdEntry> Entries;
    std::string Error;
    // The last argument names paths to leave out. Without the archive and the links only the ini
    // file remains, its separator stored as a backslash.
    ASSERT_TRUE(OmdCollect(Folder.c_str(), Entries, Error, nullptr, {Archive.string()}));
    ASSERT_EQ(Entries.size(), 1u);
    EXPECT_EQ(Entries[0].Name, "System\\psx2game.ini");
}

TEST_F(ArchiveManagerTest, ServesItemsAndPassesTheRestOn)
{
    // Built from a folder by the packer.
    const fs::path Folder = Top / "folder";
    WriteFile(Folder / "System" / "psx2game.ini", "[Engine]\n");
    // On a case-sensitive host MAPS and Maps are two folders. Inside the archive a lookup in any
    // case reaches the items of both.
    WriteFile(Folder / "MAPS" / "mission.vqm", Pattern(3000, 1));
    WriteFile(Folder / "Maps" / "Zulu.vqm", Pattern(20000, 2));
    WriteFile(Folder / "Empty.dat", "");
    std::string Error;
    ASSERT_TRUE(OmdPackFolder(Folder.c_str(), (Host / "psx2game.omd").c_str(), Error)) << Error;
    WriteFile(Host / "other.ini", "from the host");

    FFileManagerArc Arc(&Base, "psx2game.omd");
    Open(Arc);
    ASSERT_NE(Arc.Reader, nullptr);
    // The empty file takes a directory entry as well, which makes four.
    ASSERT_EQ(Arc.Items.Num(), 4);
    EXPECT_EQ(Arc.Trailer[0], (INT)0x9FE3C5A3);
    EXPECT_EQ(Arc.Trailer[3], 2);

    EXPECT_EQ(Read(Arc, "psx2game.ini"), "[Engine]\n");
    EXPECT_EQ(Read(Arc, "..\\Maps\\Mission.vqm"), Pattern(3000, 1));
    EXPECT_EQ(Read(Arc, "../maps/ZULU.vqm"), Pattern(20000, 2));
    // A name with "*" takes the first match in directory order.
    EXPECT_EQ(Read(Arc, "..\\Maps\\*.vqm"), Pattern(3000, 1));
    EXPECT_EQ(Arc.FileSize("..\\Maps\\Zulu.vqm"), 20000);
    // Size 0 is an item that exists, while -1, as for none.ini below, is a name that no layer has.
    // An empty item still gets a reader.
    EXPECT_EQ(Arc.FileSize("..\\Empty.dat"), 0);
    FArchive* Empty = Arc.CreateFileReader("..\\Empty.dat", 0, GNull);
    ASSERT_NE(Empty, nullptr);
    EXPECT_EQ(Empty->TotalSize(), 0);
    delete Empty;
    EXPECT_EQ(Arc.FileExist("psx2game.ini"), 1);

    // Everything else comes from the manager below.
    EXPECT_EQ(Read(Arc, "other.ini"), "from the host");
    EXPECT_EQ(Arc.FileExist("other.ini"), 1);
    EXPECT_EQ(Arc.FileExist("none.ini"), 0);
    EXPECT_EQ(Arc.FileSize("none.ini"), -1);
    EXPECT_EQ(Read(Arc, "..\\Maps\\None.vqm"), "<none>");
    EXPECT_EQ(Arc.Pop(), &Base);

    // The name is replaced in place, so the buffer has the full package name size and not just
    // room for this literal.
    char Name[PACKAGE_FILENAME_SIZE] = "..\\Maps\\Zulu.vqm";
    // Starting from 7 shows that the offset is set and not added to, which would give 3007.
    DWORD Offset = 7;
    Arc.GetRealFileInfos(Name, 0, Offset, 1);
    EXPECT_STREQ(Name, "psx2game.omd");
    EXPECT_EQ(Offset, 3000u); // the packer sorts: Empty.dat, MAPS\mission.vqm, then Maps\Zulu.vqm
}

TEST_F(ArchiveManagerTest, ItemReadersShareTheArchiveReader)
{
    WriteArchive(Host / "psx2game.omd", {Entry("Maps\\A.vqm", Pattern(50000, 1)), Entry("Maps/B.vqm", Pattern(30000, 2))});
    FFileManagerArc Arc(&Base, "psx2game.omd");
    Open(Arc);
    FArchive* A = Arc.CreateFileReader("..\\Maps\\A.vqm", 0, GNull);
    FArchive* B = Arc.CreateFileReader("..\\MAPS\\b.vqm", 0, GNull);
    ASSERT_TRUE(A && B);
    std::string GotA, GotB;
    // Reading in turns makes the shared archive reader jump between the items, so both item
    // readers must find their own place again. B's lengths 700, 701 and so on add up to 29520
    // after 41 rounds; the 42nd is cut to 480, so that B stops exactly at its end without an
    // error. A then has 42861 of its 50000 bytes.
    for (INT Step = 0; GotB.size() < 30000; Step++)
    {
        GotA += ReadBytes(*A, 1000 + Step);
        GotB += ReadBytes(*B, (INT)std::min<size_t>(700 + Step, 30000 - GotB.size()));
    }
    EXPECT_EQ(GotA, Pattern(50000, 1).substr(0, GotA.size()));
    EXPECT_EQ(GotB, Pattern(30000, 2));
    B->Seek(100);
    EXPECT_EQ(ReadBytes(*B, 10), Pattern(30000, 2).substr(100, 10));
    // Reads stop at the item's end.
    EXPECT_FALSE(B->ErrorFlag);
    // Five of the ten bytes exist. The others come back as zeros with the error flag set, and not
    // as bytes of whatever follows in the archive.
    B->Seek(29995);
    EXPECT_EQ(ReadBytes(*B, 10), Pattern(30000, 2).substr(29995) + std::string(5, '\0'));
    EXPECT_TRUE(B->ErrorFlag);
    delete B;
    // A goes on at 42861, undisturbed by B's seeks and deletion.
    EXPECT_EQ(ReadBytes(*A, 10), Pattern(50000, 1).substr(GotA.size(), 10));
    delete A;
    // A was the last reader used, so deleting it has to clear this pointer, or the manager would
    // keep the address of a freed reader.
    EXPECT_EQ(Arc.CurrentReader, nullptr);
}

TEST_F(ArchiveManagerTest, FindFilesListsBareNamesOnceAfterTheInnerOnes)
{
    WriteArchive(Host / "psx2ship.omd", {Entry("Maps\\Inner.vqm", "i"), Entry("Maps\\Mission.vqm", "m")});
    // Maps\Other.vqm is in here twice. The listing shows it once, and a read gives the first
    // entry, "o".
    WriteArchive(Host / "psx2game.omd", {Entry("MAPS\\mission.vqm", "M"), Entry("Maps\\Other.vqm", "o"),
                                         Entry("Maps/Deep/Third.vqm", "t"), Entry("Maps\\Other.vqm", "dup"),
                                         Entry("System\\psx2game.ini", "ini")});
    FFileManagerArc Inner(&Base, "psx2ship.omd");
    FFileManagerArc Outer(&Inner, "psx2game.omd");
    GFileManager = &Outer;
    Outer.Init(1); // initialises the inner one too
    ASSERT_NE(Inner.Reader, nullptr);
    // The inner names come first, so the shared one keeps the inner spelling, Mission.vqm.
    // Third.vqm is found in Maps/Deep because the star spans separators, and its folders are cut
    // off.
    EXPECT_EQ(Strings(Outer.FindFiles("..\\Maps\\*.vqm", 1, 0)),
              (std::vector<std::string>{"Inner.vqm", "Mission.vqm", "Other.vqm", "Third.vqm"}));
    EXPECT_EQ(Strings(Outer.FindFiles("*.ini", 1, 0)), (std::vector<std::string>{"psx2game.ini"}));
    // The outer archive wins for the names it holds.
    EXPECT_EQ(Read(Outer, "..\\Maps\\Mission.vqm"), "M");
    EXPECT_EQ(Read(Outer, "..\\Maps\\Inner.vqm"), "i");
    EXPECT_EQ(Read(Outer, "..\\Maps\\Other.vqm"), "o");
}

TEST_F(ArchiveManagerTest, ABadArchiveLeavesTheManagerTransparent)
{
    const std::vector<BYTE> Good = OmdBuild({Entry("System\\psx2game.ini", "ini"), Entry("Maps\\M.vqm", "map")});
    // The data comes first, "ini" and "map" with 3 bytes each, so the directory starts at 6.
    const INT DirectoryOffset = 3 + 3;
    const INT End = (INT)Good.size();
    // Bytes is taken by value, so a case patches its own copy and Good stays whole for the last
    // check. Value is stored low byte first.
    auto Put = [](std::vector<BYTE> Bytes, INT At, INT Value)
    {
        for (INT i = 0; i < 4; i++)
            Bytes[At + i] = (BYTE)((DWORD)Value >> (8 * i));
        return Bytes;
    };
    // Directory: count 2, "System\psx2game.ini" (1 + 20 bytes), 3 words; "Maps\M.vqm" (1 + 11), 3 words.
    const INT Item0Offset = DirectoryOffset + 1 + 21;
    const INT Item1Size = DirectoryOffset + 1 + 21 + 12 + 12 + 4;
    // The trailer takes 20 bytes with the directory offset as its second word, so End - 20 leaves
    // no room for a directory, and DirectoryOffset + 5 starts inside the first name. Offset 4 with
    // size 3 ends at 7, past the data's end at 6. Offset -1 would end at 2 and size -2 at 1, which
    // both look fine if only the end is tested, and 0x7FFFFFFF overflows a plain INT sum.
    struct
    {
        const char* What;
        std::vector<BYTE> Bytes;
    } Cases[] = {
        {"too small for its trailer", std::vector<BYTE>(19, 0)},
        {"its directory offset lies outside it", Put(Good, End - 16, -1)},
        {"its directory offset lies outside it", Put(Good, End - 16, (INT)0x80000101)},
        {"its directory offset lies outside it", Put(Good, End - 16, End - 20)},
        {"its directory cannot be read", Put(Good, End - 16, DirectoryOffset + 5)},
        {"its directory cannot be read", [&] { auto B = Good; B[DirectoryOffset] = 0x7F; return B; }()},
        {"an item lies outside its data", Put(Good, Item0Offset, 4)},
        {"an item lies outside its data", Put(Good, Item0Offset, -1)},
        {"an item lies outside its data", Put(Good, Item1Size, -2)},
        {"an item lies outside its data", Put(Good, Item1Size, 0x7FFFFFFF)},
    };
    WriteFile(Host / "psx2game.ini", "host ini");
    for (const auto& Case : Cases)
    {
        WriteFile(Host / "psx2game.omd", std::string(Case.Bytes.begin(), Case.Bytes.end()));
        FFileManagerArc Arc(&Base, "psx2game.omd");
        FStringOutputDevice Log;
        FOutputDevice* const SavedLog = GLog;
        // Only the opening is captured. The old device is back before the checks run and before
        // Log goes out of scope.
        GLog = &Log;
        Open(Arc);
        GLog = SavedLog;
        EXPECT_EQ(Arc.Reader, nullptr) << Case.What;
        EXPECT_EQ(std::string(*Log), std::string("Archive psx2game.omd: ") + Case.What + "; its files are not served");
        // The refused archive may still hold readable items, yet nothing is taken from it: the ini
        // comes from the host and the map is missing.
        EXPECT_EQ(Read(Arc, "psx2game.ini"), "host ini") << Case.What;
        EXPECT_EQ(Read(Arc, "..\\Maps\\M.vqm"), "<none>") << Case.What;
    }
    // The unpatched archive is sound.
    WriteFile(Host / "psx2game.omd", std::string(Good.begin(), Good.end()));
    FFileManagerArc Arc(&Base, "psx2game.omd");
    Open(Arc);
    // The host's psx2game.ini still exists, so "ini" shows that a good archive is asked first.
    EXPECT_EQ(Read(Arc, "psx2game.ini"), "ini");
    EXPECT_EQ(Read(Arc, "..\\Maps\\M.vqm"), "map");
}
