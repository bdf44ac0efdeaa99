/*
 * Runs FFileManagerHost against a real temporary directory tree and compares its answers with what
 * std::filesystem then finds on disk. The fixture builds the tree, turns PSX2Host on, and
 * afterwards deletes the manager and checks that no host file is left open. The tests start with
 * the readers and writers the manager hands out, go on to names, flags, moves, copies and
 * patterns, and end with the whole-file helpers and the configuration cache built on top of it.
 * Tests that swap process-wide pointers such as GLog or GFileManager restore them themselves,
 * while PSX2Host is reset by the fixture.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/host/HostFileIoControl.h"
#include "core/FConfigCacheIni.h"
#include "core/FOutputDevice.h"
#include "core/XnFile.h"
#include "core/XnName.h"
#include "platform/FArchiveFileReader.h"
#include "platform/FArchiveFileWriter.h"
#include "platform/FFileManagerHost.h"
#include "fixtures/HostTree.h"
#include "tests/fixtures/StringList.h"

namespace
{
// Host writes fail past Limit bytes of file size while this lives.
class FFileSizeLimit
{
public:
    explicit FFileSizeLimit(rlim_t Limit)
    {
        getrlimit(RLIMIT_FSIZE, &Old);
        // By default SIGXFSZ ends the process. With the signal ignored, a write past the limit
        // fails with EFBIG instead, which is the error the code under test has to handle.
        OldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit New = Old;
        // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the
        // soft one again without privileges.
        New.rlim_cur = Limit;
        setrlimit(RLIMIT_FSIZE, &New);
    }
    ~FFileSizeLimit()
    {
        // The limit goes back first, so the signal is still ignored for as long as the low limit
        // is in force.
        setrlimit(RLIMIT_FSIZE, &Old);
        std::signal(SIGXFSZ, OldHandler);
    }

private:
    rlimit Old;
    void (*OldHandler)(int);
};

// A manager over a fresh temporary directory ("root"), with a directory
// beside it that no name may reach ("outside").
class FileManagerHostTest : public ::testing::Test
{
protected:
    // Top holds both "root" and "outside", so removing Top clears the whole tree. Root is the
    // directory the manager is confined to.
    fs::path Top, Root;
    FFileManagerHost* Manager = nullptr;

    void SetUp() override
    {
        Top = MakeTempDir("filemanagerhost");
        ASSERT_FALSE(Top.empty());
        Root = Top / "root";
        WriteFile(Root / "System" / "Game.ini", "[Engine]\r\n");
        WriteFile(Root / "System" / "User.ini", "[User]\r\n");
        WriteFile(Root / "System" / "Core.u", "core");
        WriteFile(Root / "Maps" / "Entry.vqm", "entry");
        WriteFile(Top / "outside" / "secret.txt", "secret");
        // The link sits inside the root but leads out of it, so a check that looks only at the
        // text of a name would let it through.
        fs::create_directory_symlink(Top / "outside", Root / "linkdir");
        Manager = new FFileManagerHost(Root.c_str());
        ASSERT_TRUE(Manager->HasRoot());
        // With PSX2Host at 0 the manager's writers discard their data, so the tests need it on
        // before they write.
        PSX2Host = 1;
    }
    void TearDown() override
    {
        // The manager goes before the count is taken, so a handle still open at that point was
        // leaked by a reader, a writer or the manager itself.
        delete Manager;
        PSX2Host = 1;
        EXPECT_EQ(HostFileIoOpenCount(), 0);
        fs::remove_all(Top);
    }

    // Writes Text through a writer of the manager; the close's answer.
    bool Write(const char* Name, const std::string& Text, DWORD Flags = 0)
    {
        FArchive* W = Manager->CreateFileWriter(Name, Flags, GNull);
        // A refused writer counts as a failed write, so callers can't tell from the result alone
        // whether the open or the close failed. They look at the file as well.
        if (!W)
            return false;
        W->Serialize(const_cast<char*>(Text.data()), (INT)Text.size());
        const bool Ok = W->Close();
        delete W;
        return Ok;
    }
    std::string Read(const char* Name)
    {
        FString S;
        return appLoadFileToString(S, Name, Manager) ? std::string(*S) : "<none>";
    }
};
} // namespace

/*-----------------------------------------------------------------------------
	Host writer and reader.
-----------------------------------------------------------------------------*/

TEST_F(FileManagerHostTest, WriterBuffersWholeBlocks)
{
    FArchive* W = Manager->CreateFileWriter("big.bin", 0, GNull);
    ASSERT_NE(W, nullptr);
    EXPECT_TRUE(W->IsSaving());
    EXPECT_TRUE(W->Persistent);
    std::vector<BYTE> Data(10000);
    for (size_t i = 0; i < Data.size(); i++)
        Data[i] = (BYTE)(i * 7);
    W->Serialize(Data.data(), 100);
    // The file already exists with size 0, because the 100 bytes are still in the writer's buffer.
    EXPECT_EQ(fs::file_size(Root / "big.bin"), 0u);
    W->Serialize(Data.data() + 100, 9900);
    EXPECT_EQ(fs::file_size(Root / "big.bin"), 8192u); // one whole buffer at once
    // Tell counts buffered bytes too: 8192 are in the file and the other 1808 are still waiting.
    EXPECT_EQ(W->Tell(), 10000);

    // A seek writes what is buffered, then moves the file position.
    W->Seek(4);
    EXPECT_EQ(fs::file_size(Root / "big.bin"), 10000u);
    BYTE Patch[2] = {0xAB, 0xCD};
    W->Serialize(Patch, 2);
    // The position follows the seek, 4 + 2 = 6, and not the 10000 bytes written before it.
    EXPECT_EQ(W->Tell(), 6);
    EXPECT_TRUE(W->Close());
    // Closing twice is allowed, and the second call repeats the success.
    EXPECT_TRUE(W->Close());
    delete W;

    Data[4] = 0xAB;
    Data[5] = 0xCD;
    const std::string Bytes = ReadFile(Root / "big.bin");
    EXPECT_EQ(std::vector<BYTE>(Bytes.begin(), Bytes.end()), Data);
}

TEST_F(FileManagerHostTest, WriterReportsFailedWrites)
{
    {
        // The limit is below the 10000 bytes written, so the host refuses part of the data while
        // Serialize is still running. The error is therefore flagged before Close, and Close
        // reports it again.
        FFileSizeLimit Limit(4096);
        FArchive* W = Manager->CreateFileWriter("full.bin", 0, GNull);
        ASSERT_NE(W, nullptr);
        std::vector<BYTE> Data(10000, 1);
        W->Serialize(Data.data(), (INT)Data.size());
        EXPECT_TRUE(W->ErrorFlag);
        EXPECT_FALSE(W->Close());
        delete W;
    }
    // A writer with no file gets nowhere either: negative seeks and a
    // position past 2 GB are errors.
    FArchiveFileWriter Lost(-1, GNull);
    Lost.Seek(-1);
    EXPECT_TRUE(Lost.ErrorFlag);
    // The start position 0x7FFFFFF0 is 16 below 2 GB, so 32 more bytes would end 16 past it,
    // beyond what a signed 32-bit position can hold.
    FArchiveFileWriter Far(-1, GNull, 0x7FFFFFF0);
    BYTE Byte[32] = {};
    Far.Serialize(Byte, 32);
    EXPECT_TRUE(Far.ErrorFlag);
    EXPECT_FALSE(Far.Close());
}

TEST_F(FileManagerHostTest, WriterWithoutTheHostDiscards)
{
    PSX2Host = 0;
    // Without the host the writer still exists and its Close reports success, so only the missing
    // file shows that the text was dropped.
    EXPECT_TRUE(Write("System/Nothing.ini", "text"));
    EXPECT_FALSE(fs::exists(Root / "System" / "Nothing.ini"));
}

TEST_F(FileManagerHostTest, ReaderBlocksSeeksAndErrors)
{
    // The pattern repeats every 251 bytes, which doesn't divide a power-of-two block size. Data
    // taken from the wrong block therefore differs from what is expected: 16384 % 251 is 69, not
    // 0.
    std::string Text(40000, '\0');
    for (size_t i = 0; i < Text.size(); i++)
        Text[i] = (char)(i % 251);
    WriteFile(Root / "data.bin", Text);

    FArchive* R = Manager->CreateFileReader("DATA.BIN", 0, GNull);
    ASSERT_NE(R, nullptr);
    EXPECT_TRUE(R->IsLoading());
    EXPECT_EQ(R->TotalSize(), 40000);
    char Buf[20000];
    // Across the end of the first block, then a large read straight through.
    R->Seek(16380);
    R->Serialize(Buf, 8);
    EXPECT_EQ(std::string(Buf, 8), Text.substr(16380, 8));
    R->Serialize(Buf, 20000);
    EXPECT_EQ(std::string(Buf, 20000), Text.substr(16388, 20000));
    // 16380 + 8 + 20000 = 36388, so buffered and direct reads move the same position.
    EXPECT_EQ(R->Tell(), 36388);
    R->Seek(1);
    R->Serialize(Buf, 3);
    EXPECT_EQ(std::string(Buf, 3), Text.substr(1, 3));
    EXPECT_FALSE(R->ErrorFlag);

    // One past the size of 40000 is refused. The position stays at 4, where the 3-byte read from
    // offset 1 left it.
    R->Seek(40001);
    EXPECT_TRUE(R->ErrorFlag);
    EXPECT_EQ(R->Tell(), 4);
    R->Seek(39999);
    // The marks make sure the zeros checked below were written by the read. One real byte is left
    // at 39999, with the value 39999 % 251 = 90, so a 0 in Buf[0] shows that this read delivers
    // nothing rather than a partial result.
    Buf[0] = Buf[1] = 'x';
    R->Serialize(Buf, 2); // past the end
    EXPECT_EQ(Buf[0], 0);
    EXPECT_EQ(Buf[1], 0);
    // Seeking back to a valid position didn't clear the earlier error, so Close still reports
    // failure.
    EXPECT_FALSE(R->Close());
    delete R;

    // A file cut short after it was opened.
    R = Manager->CreateFileReader("data.bin", 0, GNull);
    ASSERT_NE(R, nullptr);
    // The 200 bytes asked for lie within the size the file had when it was opened, so the shortage
    // only shows when the host read comes up short. Buf[150] still holds 223 from the 20000-byte
    // read above, so the 0 expected there must come from this read.
    fs::resize_file(Root / "data.bin", 100);
    R->Serialize(Buf, 200);
    EXPECT_TRUE(R->ErrorFlag);
    EXPECT_EQ(Buf[150], 0);
    EXPECT_FALSE(R->Close());
    delete R;
}

/*-----------------------------------------------------------------------------
	The manager.
-----------------------------------------------------------------------------*/

TEST_F(FileManagerHostTest, NamesNeverLeaveTheRoot)
{
    // The names cover parent steps with both separators, a parent step hidden in the middle, a
    // link that leads out, a drive letter and a network path.
    for (const char* Name : {"../outside/secret.txt", "..\\outside\\secret.txt", "System/../../outside/secret.txt",
                             "linkdir/secret.txt", "C:\\secret.txt", "\\\\server\\secret.txt"})
    {
        SCOPED_TRACE(Name);
        EXPECT_EQ(Manager->CreateFileReader(Name, 0, GNull), nullptr);
        EXPECT_EQ(Manager->CreateFileWriter(Name, 0, GNull), nullptr);
        EXPECT_FALSE(Manager->FileExist(Name));
        EXPECT_EQ(Manager->FileSize(Name), -1);
        // The flags passed here and below ask for replacement and override read-only, so a refusal
        // can't be put down to them.
        EXPECT_FALSE(Manager->Delete(Name, 1, 1));
        // Move and Copy take the destination first. Here the refused name is the destination, and
        // after the loop a Move tries one as the source.
        EXPECT_FALSE(Manager->Move(Name, "System/Core.u", 1, 1, 0));
        EXPECT_FALSE(Manager->Copy(Name, "System/Core.u", 1, 1, 0, nullptr));
        EXPECT_FALSE(Manager->MakeDirectory(Name, 1));
    }
    EXPECT_FALSE(Manager->Move("System/stolen.txt", "linkdir/secret.txt", 1, 1, 0));
    EXPECT_TRUE(Manager->FindFiles("linkdir/*", 1, 1).Num() == 0);
    EXPECT_TRUE(Manager->FindFiles("../outside/*", 1, 1).Num() == 0);
    EXPECT_FALSE(Manager->DeleteDirectory("linkdir", 1, 1));
    EXPECT_FALSE(Manager->DeleteDirectory("..", 1, 1));
    EXPECT_FALSE(Manager->DeleteDirectory("", 1, 1)); // never the root
    EXPECT_FALSE(Manager->DeleteDirectory("\\", 1, 1));
    EXPECT_FALSE(Manager->SetDefaultDirectory(".."));
    // A host path is taken inside the root.
    EXPECT_FALSE(Manager->FileExist("/etc/passwd"));
    // The leading separator stands for the root, and the second argument has the missing parent
    // "etc" created on the way.
    EXPECT_TRUE(Manager->MakeDirectory("/etc/made", 1));
    EXPECT_TRUE(fs::is_directory(Root / "etc" / "made"));
    EXPECT_EQ(ReadFile(Top / "outside" / "secret.txt"), "secret");
    EXPECT_TRUE(fs::exists(Root / "System" / "Core.u"));
    EXPECT_FALSE(fs::exists(Top / "outside" / "System"));
}

TEST_F(FileManagerHostTest, FilesAreFoundWithoutRegardToCase)
{
    EXPECT_TRUE(Manager->FileExist("system\\GAME.INI"));
    // A directory is not a file, even though the name matches.
    EXPECT_FALSE(Manager->FileExist("System"));
    EXPECT_EQ(Manager->FileSize("SYSTEM/core.U"), 4);
    // A missing file gives size -1, since 0 would be a valid size, while its time is given as 0.
    EXPECT_EQ(Manager->FileSize("System/None"), -1);
    EXPECT_EQ(Read("system/game.ini"), "[Engine]\r\n");
    EXPECT_GT(Manager->GetGlobalTime("System/Game.ini"), 0);
    EXPECT_TRUE(Manager->SetGlobalTime("System/Game.ini"));
    EXPECT_EQ(Manager->GetGlobalTime("System/None"), 0);

    // Replacing a file keeps its name's case.
    EXPECT_TRUE(Write("SYSTEM/USER.INI", "new"));
    // The name was asked for in capitals, yet the data is in User.ini: the existing entry was
    // found and replaced instead of a second file appearing beside it.
    EXPECT_EQ(ReadFile(Root / "System" / "User.ini"), "new");

    // The default directory; a leading separator is the root.
    EXPECT_TRUE(Manager->SetDefaultDirectory("system"));
    // The default directory is reported in the spelling it was given, "system", and not in that of
    // the directory on disk.
    EXPECT_STREQ(*Manager->GetDefaultDirectory(), "/system");
    EXPECT_EQ(Read("Game.ini"), "[Engine]\r\n");
    EXPECT_EQ(Read("\\Maps\\Entry.vqm"), "entry");
    EXPECT_EQ(Strings(Manager->FindFiles("*.u", 1, 0)), std::vector<std::string>{"Core.u"});
    EXPECT_FALSE(Manager->SetDefaultDirectory("None"));
    // A failed change keeps the previous default directory.
    EXPECT_STREQ(*Manager->GetDefaultDirectory(), "/system");
    EXPECT_TRUE(Manager->SetDefaultDirectory(""));
    // An empty name resets the default to the root, where there is no Game.ini.
    EXPECT_EQ(Read("Game.ini"), "<none>");
}

TEST_F(FileManagerHostTest, WriterFlags)
{
    // No replacing: an existing file is left alone.
    EXPECT_FALSE(Write("System/Core.u", "x", FILEWRITE_NoReplaceExisting));
    EXPECT_EQ(ReadFile(Root / "System" / "Core.u"), "core");
    EXPECT_TRUE(Write("System/New.u", "x", FILEWRITE_NoReplaceExisting));

    // Appending starts at the end.
    FArchive* W = Manager->CreateFileWriter("System/Core.u", FILEWRITE_Append, GNull);
    ASSERT_NE(W, nullptr);
    EXPECT_EQ(W->Tell(), 4);
    W->Serialize(const_cast<char*>("++"), 2);
    // Deleted without a Close, so the destructor has to write out the buffered "++".
    delete W;
    EXPECT_EQ(ReadFile(Root / "System" / "Core.u"), "core++");

    // Read-only files.
    fs::permissions(Root / "System" / "Core.u", fs::perms::owner_read | fs::perms::group_read);
    EXPECT_TRUE(Manager->IsReadOnly("system/core.u"));
    EXPECT_FALSE(Manager->IsReadOnly("System/Game.ini"));
    EXPECT_FALSE(Write("System/Core.u", "x"));
    EXPECT_FALSE(Manager->Delete("System/Core.u", 1, 0));
    EXPECT_EQ(ReadFile(Root / "System" / "Core.u"), "core++");
    // The flag lets the writer replace a file whose permissions refused it just above.
    EXPECT_TRUE(Write("System/Core.u", "x", FILEWRITE_EvenIfReadOnly));
    EXPECT_EQ(ReadFile(Root / "System" / "Core.u"), "x");
    // Made read-only once more, so that the next Delete depends on its last argument.
    fs::permissions(Root / "System" / "Core.u", fs::perms::owner_read);
    EXPECT_TRUE(Manager->Delete("System/Core.u", 1, 1));
    // The second argument says whether the file must exist. With 1 a missing file is a failure,
    // and with 0 it counts as already deleted.
    EXPECT_FALSE(Manager->Delete("System/Core.u", 1, 1));
    EXPECT_TRUE(Manager->Delete("System/Core.u", 0, 1));

    // A link is deleted itself, whatever it leads to; a directory never is.
    fs::permissions(Root / "System" / "User.ini", fs::perms::owner_read);
    fs::create_symlink("User.ini", Root / "System" / "UserLink.ini");
    fs::create_directory_symlink("Maps", Root / "MapLink");
    EXPECT_TRUE(Manager->Delete("System/UserLink.ini", 1, 0));
    EXPECT_TRUE(Manager->Delete("MapLink", 1, 0));
    EXPECT_FALSE(fs::is_symlink(Root / "System" / "UserLink.ini"));
    EXPECT_FALSE(fs::is_symlink(Root / "MapLink"));
    EXPECT_EQ(ReadFile(Root / "System" / "User.ini"), "[User]\r\n");
    EXPECT_TRUE(fs::exists(Root / "Maps" / "Entry.vqm"));
    EXPECT_FALSE(Manager->Delete("Maps", 1, 1));
    EXPECT_TRUE(fs::exists(Root / "Maps" / "Entry.vqm"));

    // Failures to open reach the error device with the host's reason.
    FStringOutputDevice Errors;
    EXPECT_EQ(Manager->CreateFileReader("None.ini", 0, &Errors), nullptr);
    EXPECT_EQ(Manager->CreateFileWriter("NoDir/x.ini", 0, &Errors), nullptr);
    // The two messages follow each other without a separator because both went to the same string
    // device.
    EXPECT_STREQ(*Errors, "Failed to read file: None.ini (No such file or directory)"
                          "Failed to write: NoDir/x.ini (No such file or directory)");
}

TEST_F(FileManagerHostTest, MoveCopyAndDirectories)
{
    // Move renames, replacing only when asked and a read-only file only when
    // told so.
    EXPECT_FALSE(Manager->Move("System/Game.ini", "System/User.ini", 0, 0, 0));
    EXPECT_TRUE(Manager->Move("System/Game.ini", "System/User.ini", 1, 0, 0));
    EXPECT_EQ(ReadFile(Root / "System" / "Game.ini"), "[User]\r\n");
    EXPECT_FALSE(fs::exists(Root / "System" / "User.ini"));
    // The source was moved away by the previous call, so there is nothing left to move.
    EXPECT_FALSE(Manager->Move("System/x", "System/User.ini", 1, 0, 0));
    fs::permissions(Root / "Maps" / "Entry.vqm", fs::perms::owner_read);
    EXPECT_FALSE(Manager->Move("maps/entry.vqm", "System/Game.ini", 1, 0, 0));
    EXPECT_TRUE(Manager->Move("maps/entry.vqm", "System/Game.ini", 1, 1, 0));
    EXPECT_EQ(ReadFile(Root / "Maps" / "Entry.vqm"), "[User]\r\n");

    // Copy leaves an existing destination alone unless told to replace it.
    std::vector<FLOAT> Steps;
    // The progress callback is a lambda without captures, as a plain function pointer requires, so
    // it reaches the local vector through this static pointer. The pointer has to be set on each
    // run because Steps is a new object.
    static std::vector<FLOAT>* GSteps;
    GSteps = &Steps;
    auto Progress = [](FLOAT F) { GSteps->push_back(F); };
    EXPECT_FALSE(Manager->Copy("Maps/Entry.vqm", "System/Core.u", 0, 1, 0, Progress));
    EXPECT_EQ(ReadFile(Root / "Maps" / "Entry.vqm"), "[User]\r\n");
    // A refused copy still reports its start and its end, so a progress display is completed in
    // that case too.
    EXPECT_EQ(Steps, (std::vector<FLOAT>{0.0f, 1.0f}));
    WriteFile(Root / "big.bin", std::string(10000, 'b'));
    Steps.clear();
    EXPECT_TRUE(Manager->Copy("Copy.bin", "BIG.BIN", 0, 0, 0, Progress));
    EXPECT_EQ(ReadFile(Root / "Copy.bin"), std::string(10000, 'b'));
    EXPECT_EQ(Steps.size(), 5u); // 0, three pieces, 1
    EXPECT_FALSE(Manager->Copy("Copy2.bin", "None.bin", 1, 1, 0, nullptr));
    // The missing source is noticed without leaving an empty destination behind.
    EXPECT_FALSE(fs::exists(Root / "Copy2.bin"));

    // Directories.
    EXPECT_TRUE(Manager->MakeDirectory("Saves\\Slot1\\Deep", 1));
    EXPECT_TRUE(Manager->MakeDirectory("SAVES/slot1", 0)); // already there
    // With 0 as the second argument only the last part may be created, and "Other" doesn't exist.
    EXPECT_FALSE(Manager->MakeDirectory("Other/Deep", 0));
    EXPECT_TRUE(fs::is_directory(Root / "Saves" / "Slot1" / "Deep"));
    WriteFile(Root / "Saves" / "Slot1" / "save.dat", "s");
    EXPECT_FALSE(Manager->DeleteDirectory("Saves", 1, 0)); // not empty
    EXPECT_TRUE(Manager->DeleteDirectory("saves", 1, 1));
    EXPECT_FALSE(fs::exists(Root / "Saves"));
    // As with Delete, the second argument decides whether a missing directory is a failure. Here
    // it is, and with 0 below it is not.
    EXPECT_FALSE(Manager->DeleteDirectory("Saves", 1, 1));
    EXPECT_TRUE(Manager->DeleteDirectory("Saves", 0, 1));
}

TEST_F(FileManagerHostTest, FindFilesByPattern)
{
    WriteFile(Root / "System" / "a.INI", "");
    // A directory that matches *.ini shows that the two flags of FindFiles select files and
    // directories separately.
    fs::create_directories(Root / "System" / "Sub.ini");
    EXPECT_EQ(Strings(Manager->FindFiles("system/*.ini", 1, 0)),
              (std::vector<std::string>{"Game.ini", "User.ini", "a.INI"}));
    EXPECT_EQ(Strings(Manager->FindFiles("System\\*.ini", 0, 1)), std::vector<std::string>{"Sub.ini"});
    EXPECT_EQ(Strings(Manager->FindFiles("System/G*", 1, 1)), std::vector<std::string>{"Game.ini"});
    // In Game.ini an "e" follows the "a". User.ini has no "a" and a.INI has no "e", so neither
    // matches.
    EXPECT_EQ(Strings(Manager->FindFiles("System/*a*e*", 1, 0)), std::vector<std::string>{"Game.ini"});
    // A link is neither a file nor a directory.
    EXPECT_EQ(Strings(Manager->FindFiles("*", 0, 1)), (std::vector<std::string>{"Maps", "System"}));
    EXPECT_EQ(Manager->FindFiles("None/*", 1, 1).Num(), 0);
    // Nothing after the separator is an empty pattern, which matches nothing and doesn't mean "*".
    EXPECT_EQ(Manager->FindFiles("System/", 1, 1).Num(), 0);
}

TEST(FileManagerHost, MissingRootServesNothing)
{
    // A root that can't be opened leaves a usable manager that refuses requests, so callers need
    // HasRoot to tell the difference.
    FFileManagerHost Manager("/nonexistent/root/dir");
    EXPECT_FALSE(Manager.HasRoot());
    EXPECT_EQ(Manager.CreateFileReader("x", 0, GNull), nullptr);
    EXPECT_EQ(Manager.CreateFileWriter("x", 0, GNull), nullptr);
    EXPECT_EQ(Manager.FindFiles("*", 1, 1).Num(), 0);
    EXPECT_FALSE(Manager.SetDefaultDirectory("x"));
}

/*-----------------------------------------------------------------------------
	Whole files on the host.
-----------------------------------------------------------------------------*/

TEST_F(FileManagerHostTest, SaveReplacesWholeOrNotAtAll)
{
    EXPECT_TRUE(appSaveStringToFile(FString("[User]\r\nName=A\r\n"), "system/user.ini", Manager));
    EXPECT_EQ(ReadFile(Root / "System" / "User.ini"), "[User]\r\nName=A\r\n");
    EXPECT_EQ(Strings(Manager->FindFiles("System/*", 1, 0)),
              (std::vector<std::string>{"Core.u", "Game.ini", "User.ini"})); // nothing left beside it

    // A write that fails part way.
    const std::string Big(20000, 'n');
    {
        // 20000 bytes can't fit under 8192, so the save breaks off after some data was written.
        // The old text survives because the new one is built under a temporary name first.
        FFileSizeLimit Limit(8192);
        EXPECT_FALSE(appSaveStringToFile(FString(Big.c_str()), "System/User.ini", Manager));
    }
    EXPECT_EQ(ReadFile(Root / "System" / "User.ini"), "[User]\r\nName=A\r\n");

    // A read-only file stays as it is.
    fs::permissions(Root / "System" / "User.ini", fs::perms::owner_read);
    EXPECT_FALSE(appSaveStringToFile(FString("x"), "System/User.ini", Manager));
    EXPECT_EQ(ReadFile(Root / "System" / "User.ini"), "[User]\r\nName=A\r\n");

    // No directory to write into.
    EXPECT_FALSE(appSaveStringToFile(FString("x"), "NoDir/User.ini", Manager));
    // Neither the save cut short by the limit nor the refused ones left a temporary file in the
    // directory.
    EXPECT_EQ(Strings(Manager->FindFiles("System/*", 1, 0)),
              (std::vector<std::string>{"Core.u", "Game.ini", "User.ini"}));

    TArray<BYTE> Bytes;
    EXPECT_TRUE(appLoadFileToArray(Bytes, "maps/entry.vqm", Manager));
    EXPECT_EQ(std::string((const char*)Bytes.GetData(), Bytes.Num()), "entry");
}

// A save keeps the replaced file's permissions, is not stopped by entries in
// the way of a temporary name, and says why when it fails.
TEST_F(FileManagerHostTest, SaveKeepsPermissionsAndTellsWhyItFailed)
{
    const fs::path User = Root / "System" / "User.ini";
    fs::permissions(User, fs::perms::owner_read | fs::perms::owner_write);
    // Each blocker is a directory with a subdirectory in it, so it can be neither opened for
    // writing nor removed by a plain delete. The save has to find another temporary name.
    for (const char* Stale : {"User.ini.tmp", "User.ini.tmp1", "User.ini.tmp00000000"})
        fs::create_directories(Root / "System" / Stale / "x");
    EXPECT_TRUE(appSaveStringToFile(FString("[User]\r\nName=B\r\n"), "System/User.ini", Manager));
    EXPECT_EQ(ReadFile(User), "[User]\r\nName=B\r\n");
    // Masking with perms::all leaves the nine read, write and execute bits and drops the set-id
    // and sticky bits from the comparison.
    EXPECT_EQ(fs::status(User).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // A copy over a file keeps the destination's permissions too.
    fs::permissions(Root / "Maps" / "Entry.vqm", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_TRUE(Manager->Copy("Maps/Entry.vqm", "System/User.ini", 1, 0, 0, nullptr));
    EXPECT_EQ(fs::status(Root / "Maps" / "Entry.vqm").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    FStringOutputDevice Log;
    FOutputDevice* SavedLog = GLog;
    GLog = &Log;
    {
        FFileSizeLimit Limit(8192);
        EXPECT_FALSE(appSaveStringToFile(FString(std::string(20000, 'n').c_str()), "System/User.ini", Manager));
    }
    EXPECT_FALSE(appSaveStringToFile(FString("x"), "NoDir/User.ini", Manager));
    // Log is a local object, so GLog must stop pointing at it before the test ends.
    GLog = SavedLog;
    EXPECT_NE(std::string(*Log).find("Failed to save System/User.ini: Failed to write file: File too large"),
              std::string::npos)
        << *Log;
    // Only the start of the temporary name is compared, because what follows ".tmp" may vary. The
    // reason behind it is checked on its own below.
    EXPECT_NE(std::string(*Log).find("Failed to save NoDir/User.ini: Failed to write: NoDir/User.ini.tmp"),
              std::string::npos)
        << *Log;
    EXPECT_NE(std::string(*Log).find("(No such file or directory)"), std::string::npos) << *Log;
    EXPECT_EQ(ReadFile(User), "[User]\r\nName=B\r\n");
}

// A configuration file that exists but cannot be read (here: too large for
// the 32-bit file library) is never written over.
TEST_F(FileManagerHostTest, ConfigurationTooLargeToReadIsKept)
{
    const fs::path Big = Root / "System" / "Big.ini";
    {
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before the file is resized.
        std::ofstream(Big) << "[S]\r\nK=1\r\n";
    }
    // 3 << 30 is 3221225472 bytes, more than the 2147483647 a signed 32-bit size can hold. The
    // cast comes before the shift because the result doesn't fit in an int either.
    fs::resize_file(Big, (std::uintmax_t)3 << 30); // sparse: no disk space taken
    FFileManager* SavedManager = GFileManager;
    FOutputDevice* SavedLog = GLog;
    FStringOutputDevice Log;
    GFileManager = Manager;
    GLog = &Log;
    {
        FConfigCacheIni Config;
        Config.Init("System/Big.ini", "System/User.ini", 1);
        // The change gives Flush something to write, so its refusal protects the file and isn't
        // just a case of having no work.
        Config.SetString("S", "K", "2");
        EXPECT_FALSE(Config.Flush(1));
        EXPECT_NE(std::string(*Log).find("Value too large"), std::string::npos) << *Log;
        Config.FileMap.Empty(); // nothing left to flush on the way out
    }
    // Config has already been destroyed in the block above, while GFileManager and GLog still
    // pointed at this test's objects.
    GFileManager = SavedManager;
    GLog = SavedLog;
    EXPECT_EQ(fs::file_size(Big), (std::uintmax_t)3 << 30);
    // The size and the first 10 bytes are enough to show the file was left alone, without reading
    // 3 GB.
    char Head[10];
    std::ifstream(Big, std::ios::binary).read(Head, sizeof(Head));
    EXPECT_EQ(std::string(Head, sizeof(Head)), "[S]\r\nK=1\r\n");
}

TEST_F(FileManagerHostTest, BaseManagerLoadsTheNameList)
{
    EXPECT_EQ(GNameListLoader, &LoadFileToArray);
    WriteFile(Root / "names.ini", "None\r\nCore\r\n");
    TArray<BYTE> Bytes;
    // The array starts with one item, so a count of 0 afterwards proves that a failed load empties
    // it.
    Bytes.AddItem(1);
    FFileManager* Old = g_pFileManagerBase;
    g_pFileManagerBase = nullptr;
    EXPECT_FALSE(LoadFileToArray(Bytes, "names.ini"));
    EXPECT_EQ(Bytes.Num(), 0);
    g_pFileManagerBase = Manager;
    EXPECT_TRUE(LoadFileToArray(Bytes, "NAMES.INI"));
    // Two lines of 4 letters and 2 line-end characters make 12 bytes, so no terminator is added.
    EXPECT_EQ(Bytes.Num(), 12);
    EXPECT_FALSE(LoadFileToArray(Bytes, "none.ini"));
    EXPECT_EQ(Bytes.Num(), 0);
    g_pFileManagerBase = Old;
}
