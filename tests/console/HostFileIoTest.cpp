#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "console/host/HostFileIoControl.h"
#include "console/HostPath.h"
#include "console/host/HostPathHost.h"
#include "fixtures/HostTree.h"

namespace
{
// A host tree under a fresh temporary directory: "host" stands for host0:,
// "disc" for cdrom0:, and "outside" lies beside them.
class HostFileIoTest : public ::testing::Test
{
protected:
    fs::path Top, Host, Disc;

    void SetUp() override
    {
        Top = MakeTempDir("hostfileio");
        ASSERT_FALSE(Top.empty());
        Host = Top / "host";
        Disc = Top / "disc";
        WriteFile(Host / "System" / "Game.INI", "[Engine]");
        WriteFile(Host / "top.txt", "top");
        WriteFile(Disc / "PSX2GAME.OMD", "archive");
        WriteFile(Top / "outside" / "secret.txt", "secret");
        fs::create_directory_symlink(Top / "outside", Host / "linkdir");
        fs::create_symlink(Top / "outside" / "secret.txt", Host / "linkfile.txt");
        fs::create_symlink(Top / "nowhere.txt", Host / "dangling.txt");
        ASSERT_TRUE(HostFileIoSetRoot("host0:", Host.c_str()));
        ASSERT_TRUE(HostFileIoSetRoot("cdrom0:", Disc.c_str()));
    }
    void TearDown() override
    {
        HostFileIoSetRoot("host0:", nullptr);
        HostFileIoSetRoot("cdrom0:", nullptr);
        EXPECT_EQ(HostFileIoOpenCount(), 0);
        fs::remove_all(Top);
    }

    // The whole file through the library, or "<error>" when it does not open.
    static std::string ReadAll(const char* Name)
    {
        const INT Fd = sceOpen(Name, SCE_RDONLY);
        if (Fd < 0)
            return "<error>";
        const INT Size = sceLseek(Fd, 0, SCE_SEEK_END);
        sceLseek(Fd, 0, SCE_SEEK_SET);
        std::string Text((size_t)Size, '\0');
        EXPECT_EQ(sceRead(Fd, Text.data(), Size), Size);
        EXPECT_EQ(sceClose(Fd), 0);
        return Text;
    }
};
} // namespace

TEST_F(HostFileIoTest, NamesStayInsideTheirDevice)
{
    const struct
    {
        const char* Name;
        const char* Expected;
    } Cases[] = {
        {"host0:system/game.ini", "[Engine]"},
        {"host0:SYSTEM\\GAME.INI", "[Engine]"},
        {"host0:\\System\\Game.INI;1", "[Engine]"},
        {"host:top.txt", "top"},
        {"host0:/top.txt", "top"}, // a leading separator is the device's root
        {"cdrom0:\\PSX2GAME.OMD;1", "archive"},
        {"cdrom:psx2game.omd", "archive"},
        {"host0:../outside/secret.txt", "<error>"},
        {"host0:system/../../outside/secret.txt", "<error>"},
        {"host0:system/../top.txt", "<error>"},
        {"host0:linkdir/secret.txt", "<error>"},
        {"host0:linkfile.txt", "<error>"},
        {"host0:dangling.txt", "<error>"},
        {"host0:C:\\top.txt", "<error>"},
        {"host0:\\\\server\\top.txt", "<error>"},
        {"host0:/etc/passwd", "<error>"}, // taken inside the root, where it is not
        {"host0:", "<error>"},
        {"host0:system", "<error>"},
        {"cdrom0:top.txt", "<error>"},
        {"HOST0:top.txt", "<error>"},
        {"mc0:top.txt", "<error>"},
        {"top.txt", "<error>"},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(ReadAll(Case.Name), Case.Expected) << Case.Name;

    // A name of HOST_NAME_SIZE characters is refused.
    const std::string Long = "host0:" + std::string(HOST_NAME_SIZE, 'a');
    EXPECT_LT(sceOpen(Long.c_str(), SCE_RDONLY), 0);
}

TEST_F(HostFileIoTest, NewFilesAreMadeInsideTheRoot)
{
    // Existing directories are matched without regard to case; the new name
    // keeps its own.
    const INT Fd = sceOpen("host0:SYSTEM\\User.ini", SCE_WRONLY | SCE_CREAT | SCE_TRUNC);
    ASSERT_GE(Fd, 0);
    EXPECT_EQ(sceWrite(Fd, "abcdef", 6), 6);
    EXPECT_EQ(sceLseek(Fd, 2, SCE_SEEK_SET), 2);
    EXPECT_EQ(sceWrite(Fd, "XY", 2), 2);
    EXPECT_EQ(sceLseek(Fd, -1, SCE_SEEK_END), 5);
    EXPECT_EQ(sceLseek(Fd, 0, SCE_SEEK_CUR), 5);
    EXPECT_EQ(sceClose(Fd), 0);
    EXPECT_EQ(ReadFile(Host / "System" / "User.ini"), "abXYef");

    // Creating over an existing file matches it and truncates it.
    const INT Again = sceOpen("host0:system/user.INI", SCE_WRONLY | SCE_CREAT | SCE_TRUNC);
    ASSERT_GE(Again, 0);
    EXPECT_EQ(sceWrite(Again, "z", 1), 1);
    EXPECT_EQ(sceClose(Again), 0);
    EXPECT_EQ(ReadFile(Host / "System" / "User.ini"), "z");
    EXPECT_FALSE(fs::exists(Host / "System" / "user.INI"));

    EXPECT_LT(sceOpen("host0:top.txt", SCE_WRONLY | SCE_CREAT | SCE_EXCL), 0);
    for (const char* Name : {"host0:../escape.txt", "host0:linkdir/new.txt", "host0:dangling.txt",
                             "host0:nodir/new.txt", "cdrom0:new.txt"})
        EXPECT_LT(sceOpen(Name, SCE_WRONLY | SCE_CREAT), 0) << Name;
    EXPECT_FALSE(fs::exists(Top / "escape.txt"));
    EXPECT_FALSE(fs::exists(Top / "outside" / "new.txt"));
    EXPECT_FALSE(fs::exists(Top / "nowhere.txt"));
}

TEST_F(HostFileIoTest, DiscIsReadOnly)
{
    EXPECT_EQ(sceOpen("cdrom0:\\PSX2GAME.OMD;1", SCE_RDWR), -EROFS);
    EXPECT_EQ(sceOpen("cdrom0:\\PSX2GAME.OMD;1", SCE_RDONLY | SCE_TRUNC), -EROFS);
    EXPECT_EQ(sceRemove("cdrom0:\\PSX2GAME.OMD;1"), -EROFS);
    EXPECT_EQ(sceMkdir("cdrom0:\\NEW", 0777), -EROFS);
    EXPECT_EQ(ReadFile(Disc / "PSX2GAME.OMD"), "archive");
}

TEST_F(HostFileIoTest, ReadsSeeksAndBadDescriptors)
{
    const INT Fd = sceOpen("host0:top.txt", SCE_RDONLY);
    ASSERT_GE(Fd, 0);
    char Buf[8] = {};
    EXPECT_EQ(sceRead(Fd, Buf, 8), 3); // fewer at the end of the file
    EXPECT_EQ(sceRead(Fd, Buf, 8), 0);
    EXPECT_EQ(sceWrite(Fd, "x", 1), -EBADF);
    EXPECT_EQ(sceLseek(Fd, -4, SCE_SEEK_END), -EINVAL);
    EXPECT_EQ(sceLseek(Fd, INT_MAX, SCE_SEEK_CUR), -EOVERFLOW);
    EXPECT_EQ(sceLseek(Fd, 0, 7), -EINVAL);
    EXPECT_EQ(sceRead(Fd, Buf, -1), -EINVAL);
    EXPECT_EQ(sceClose(Fd), 0);
    EXPECT_EQ(sceClose(Fd), -EBADF);
    EXPECT_EQ(sceRead(Fd, Buf, 1), -EBADF);
    EXPECT_EQ(sceRead(-1, Buf, 1), -EBADF);
    EXPECT_EQ(sceOpen("host0:top.txt", 0), -EINVAL);
}

TEST_F(HostFileIoTest, NonBlockingReadsArriveAtTheirFirstPoll)
{
    const INT Fd = sceOpen("host0:top.txt", SCE_RDONLY | SCE_NOWAIT);
    ASSERT_GE(Fd, 0);
    char Buffer[8];
    std::memset(Buffer, '.', sizeof(Buffer));
    EXPECT_EQ(sceRead(Fd, Buffer, 6), 0);
    EXPECT_EQ(Buffer[0], '.'); // not yet
    EXPECT_EQ(sceIoctl(Fd, SCE_FS_EXECUTING, nullptr), 0);
    // The whole count arrives, past the end of the file as zeros.
    EXPECT_EQ(std::string(Buffer, 6), std::string("top\0\0\0", 6));
    EXPECT_EQ(Buffer[6], '.');
    EXPECT_EQ(sceIoctl(Fd, SCE_FS_EXECUTING, nullptr), 0);

    // Any other call on the descriptor carries out the read first.
    EXPECT_EQ(sceLseek(Fd, 1, SCE_SEEK_SET), 1);
    EXPECT_EQ(sceRead(Fd, Buffer, 2), 0);
    EXPECT_EQ(sceLseek(Fd, 0, SCE_SEEK_CUR), 3);
    EXPECT_EQ(std::string(Buffer, 2), "op");
    EXPECT_EQ(sceIoctl(Fd, 99, nullptr), -EINVAL);
    EXPECT_EQ(sceClose(Fd), 0);
    EXPECT_EQ(sceIoctl(Fd, SCE_FS_EXECUTING, nullptr), -EBADF);
}

TEST_F(HostFileIoTest, DescriptorsRunOutAndComeBack)
{
    std::vector<INT> Open;
    for (INT i = 0; i < SCE_MAX_FILES; i++)
    {
        const INT Fd = sceOpen("host0:top.txt", SCE_RDONLY);
        ASSERT_GE(Fd, 0);
        Open.push_back(Fd);
    }
    EXPECT_EQ(std::set<INT>(Open.begin(), Open.end()).size(), (size_t)SCE_MAX_FILES);
    EXPECT_EQ(sceOpen("host0:top.txt", SCE_RDONLY), -EMFILE);
    EXPECT_EQ(sceDopen("host0:"), -EMFILE);
    for (INT Fd : Open)
        EXPECT_EQ(sceClose(Fd), 0);
    EXPECT_EQ(ReadAll("host0:top.txt"), "top");
}

// The file system's reset closes whatever is still open, files and
// directories; the descriptors are free again.
TEST_F(HostFileIoTest, AResetClosesEveryDescriptor)
{
    const INT File = sceOpen("host0:top.txt", SCE_RDONLY);
    const INT Dir = sceDopen("host0:");
    ASSERT_GE(File, 0);
    ASSERT_GE(Dir, 0);
    sceFsReset();
    EXPECT_EQ(HostFileIoOpenCount(), 0);
    char Byte;
    EXPECT_EQ(sceRead(File, &Byte, 1), -EBADF);
    sce_dirent Entry;
    EXPECT_EQ(sceDread(Dir, &Entry), -EBADF);
}

// A rename replaces the file of the new name, within one device only.
TEST_F(HostFileIoTest, RenamesReplaceWithinTheirDevice)
{
    WriteFile(Host / "new.txt", "new");
    EXPECT_EQ(sceRename("host0:new.txt", "host0:top.txt"), 0);
    EXPECT_EQ(ReadAll("host0:top.txt"), "new");
    EXPECT_FALSE(fs::exists(Host / "new.txt"));
    EXPECT_EQ(sceRename("host0:missing.txt", "host0:x.txt"), -ENOENT);
    EXPECT_EQ(sceRename("cdrom0:PSX2GAME.OMD", "host0:x.txt"), -EROFS);
    EXPECT_LT(sceRename("host0:top.txt", "host0:../outside/x.txt"), 0);
    EXPECT_FALSE(fs::exists(Top / "outside" / "x.txt"));
}

TEST_F(HostFileIoTest, DirectoriesAreMadeListedAndRemoved)
{
    EXPECT_EQ(sceMkdir("host0:Saves", 0777), 0);
    EXPECT_EQ(sceMkdir("host0:saves", 0777), -EEXIST);
    EXPECT_EQ(sceMkdir("host0:Saves\\Slot1", 0777), 0);
    EXPECT_LT(sceMkdir("host0:..\\Saves", 0777), 0);
    EXPECT_TRUE(fs::is_directory(Host / "Saves" / "Slot1"));

    sce_stat St;
    ASSERT_EQ(sceGetstat("host0:SYSTEM\\game.ini", &St), 0);
    EXPECT_EQ(St.st_mode & (SCE_STM_FREG | SCE_STM_FDIR), (DWORD)SCE_STM_FREG);
    EXPECT_EQ(St.st_size, 8u);
    EXPECT_EQ(St.st_hisize, 0u);
    EXPECT_NE(St.st_changed, 0u);
    ASSERT_EQ(sceGetstat("host0:", &St), 0);
    EXPECT_TRUE(St.st_mode & SCE_STM_FDIR);
    EXPECT_LT(sceGetstat("host0:linkdir", &St), 0);

    // The root lists its entries (links as themselves: neither files nor
    // directories), never "." or "..".
    const INT Dir = sceDopen("host0:");
    ASSERT_GE(Dir, 0);
    std::set<std::string> Names, Dirs;
    sce_dirent Entry;
    INT Got;
    while ((Got = sceDread(Dir, &Entry)) > 0)
    {
        Names.insert(Entry.d_name);
        if (Entry.d_stat.st_mode & SCE_STM_FDIR)
            Dirs.insert(Entry.d_name);
    }
    EXPECT_EQ(Got, 0);
    EXPECT_EQ(sceDclose(Dir), 0);
    EXPECT_EQ(sceDclose(Dir), -EBADF);
    EXPECT_EQ(Names, (std::set<std::string>{"System", "top.txt", "linkdir", "linkfile.txt", "dangling.txt", "Saves"}));
    EXPECT_EQ(Dirs, (std::set<std::string>{"System", "Saves"}));
    EXPECT_LT(sceDopen("host0:top.txt"), 0);
    EXPECT_LT(sceDopen("host0:linkdir"), 0);

    EXPECT_LT(sceRmdir("host0:Saves"), 0); // not empty
    EXPECT_LT(sceRemove("host0:Saves\\Slot1"), 0);
    EXPECT_EQ(sceRmdir("host0:SAVES\\slot1"), 0);
    EXPECT_EQ(sceRmdir("host0:saves"), 0);
    EXPECT_LT(sceRmdir("host0:"), 0);
    EXPECT_LT(sceRmdir("host0:\\"), 0);
    EXPECT_LT(sceRmdir("host0:linkdir"), 0);
    EXPECT_TRUE(fs::exists(Host));
    EXPECT_TRUE(fs::exists(Top / "outside"));

    // Removing a link removes the link, never what it leads to.
    EXPECT_EQ(sceRemove("host0:linkfile.txt"), 0);
    EXPECT_FALSE(fs::is_symlink(Host / "linkfile.txt"));
    EXPECT_EQ(sceRemove("host0:TOP.TXT"), 0);
    EXPECT_FALSE(fs::exists(Host / "top.txt"));
    EXPECT_TRUE(fs::exists(Top / "outside" / "secret.txt"));
    // Also a link that leads to a directory inside the root.
    fs::create_directory_symlink("System", Host / "sys");
    EXPECT_EQ(sceRemove("host0:sys"), 0);
    EXPECT_FALSE(fs::is_symlink(Host / "sys"));
    EXPECT_TRUE(fs::exists(Host / "System" / "Game.INI"));
    EXPECT_EQ(sceRemove("host0:System"), -EISDIR);
}

TEST_F(HostFileIoTest, RootsAreSetAndCleared)
{
    EXPECT_FALSE(HostFileIoSetRoot("host0:", (Top / "missing").c_str()));
    EXPECT_LT(sceOpen("host0:top.txt", SCE_RDONLY), 0); // no root after a failed set
    EXPECT_FALSE(HostFileIoSetRoot("mc0:", Host.c_str()));
    EXPECT_FALSE(HostFileIoSetRoot("host0:x", Host.c_str()));
    EXPECT_TRUE(HostFileIoSetRoot("host:", Host.c_str()));
    EXPECT_EQ(ReadAll("host0:top.txt"), "top");

    // A file under a root of the caller's own, as a file manager over its
    // own directory opens it.
    const INT Root = HostRootOpen(Host.c_str(), nullptr, 0);
    ASSERT_GE(Root, 0);
    const INT Fd = HostFileIoOpenIn(Root, "TOP.txt", SCE_RDONLY);
    ASSERT_GE(Fd, 0);
    EXPECT_EQ(sceClose(Fd), 0);
    EXPECT_LT(HostFileIoOpenIn(Root, "System", SCE_RDONLY), 0); // a directory is not a file
    EXPECT_LT(HostFileIoOpenIn(Root, "linkfile.txt", SCE_RDONLY), 0);
    HostRootClose(Root);
}

namespace
{
// A root over a fresh temporary directory, for the name rules themselves.
class HostPathTest : public ::testing::Test
{
protected:
    fs::path Top, Dir;
    INT Root = -1;

    void SetUp() override
    {
        Top = MakeTempDir("hostpath");
        ASSERT_FALSE(Top.empty());
        Dir = Top / "root";
        fs::create_directories(Dir);
        WriteFile(Top / "outside" / "secret.txt", "OUTSIDE");
        Root = HostRootOpen(Dir.c_str(), nullptr, 0);
        ASSERT_GE(Root, 0);
    }
    void TearDown() override
    {
        HostRootClose(Root);
        fs::remove_all(Top);
    }
    std::string Match(const char* Name)
    {
        char Out[HOST_PATH_SIZE];
        return HostPathMatch(Root, Name, Out, sizeof(Out)) == 0 ? Out : "<none>";
    }
    std::string ReadName(const char* Name)
    {
        const INT Fd = HostFileIoOpenIn(Root, Name, SCE_RDONLY);
        if (Fd < 0)
            return "<error>";
        char Buf[64];
        const INT Got = sceRead(Fd, Buf, sizeof(Buf));
        sceClose(Fd);
        return std::string(Buf, Got > 0 ? (size_t)Got : 0);
    }
};
} // namespace

TEST_F(HostPathTest, RootsAndMatches)
{
    char Path[HOST_PATH_SIZE];
    const INT Other = HostRootOpen(Dir.c_str(), Path, sizeof(Path));
    ASSERT_GE(Other, 0);
    EXPECT_EQ(std::string(Path), fs::canonical(Dir).string());
    HostRootClose(Other);
    char Small[4];
    EXPECT_LT(HostRootOpen(Dir.c_str(), Small, sizeof(Small)), 0); // refused, not cut
    EXPECT_LT(HostRootOpen((Top / "outside" / "secret.txt").c_str(), nullptr, 0), 0);
    EXPECT_LT(HostRootOpen((Top / "missing").c_str(), nullptr, 0), 0);

    WriteFile(Dir / "Dir" / "File.txt", "x");
    const struct
    {
        const char* Name;
        const char* Expected;
    } Cases[] = {
        {"dir/file.txt", "Dir/File.txt"}, {"\\DIR\\FILE.TXT;1", "Dir/File.txt"}, {"dir", "Dir"},
        {"", ""},                         {"\\", ""},                            {"dir/./file.txt", "Dir/File.txt"},
        {"dir/none.txt", "<none>"},       {"dir/..", "<none>"},                  {"c:dir", "<none>"},
        {"//server/dir", "<none>"},       {"none/file.txt", "<none>"},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(Match(Case.Name), Case.Expected) << Case.Name;
}

// Names that differ only in letter case: the exact one wins, else the first in
// byte order, whatever order the directory lists them in; a writer writes
// where a reader of that name reads.
TEST_F(HostPathTest, CaseVariantsResolveStably)
{
    for (const char* Name : {"game.ini", "GAME.INI", "Game.ini"})
        WriteFile(Dir / Name, Name);
    EXPECT_EQ(Match("game.ini"), "game.ini");
    EXPECT_EQ(Match("GAME.INI"), "GAME.INI");
    EXPECT_EQ(Match("gAME.ini"), "GAME.INI");
    EXPECT_EQ(ReadName("GaMe.InI"), "GAME.INI");

    const INT Fd = HostFileIoOpenIn(Root, "GaMe.InI", SCE_WRONLY | SCE_CREAT | SCE_TRUNC);
    ASSERT_GE(Fd, 0);
    EXPECT_EQ(sceWrite(Fd, "new", 3), 3);
    EXPECT_EQ(sceClose(Fd), 0);
    EXPECT_EQ(ReadName("gAmE.iNi"), "new");
    EXPECT_EQ(ReadFile(Dir / "GAME.INI"), "new");
    EXPECT_EQ(ReadFile(Dir / "game.ini"), "game.ini");
}

// A link inside the root is an entry of its own: removing, renaming and
// listing act on it, never on what it leads to; opening follows it only while
// it stays inside the root.
TEST_F(HostPathTest, LinksAreActedOnThemselves)
{
    WriteFile(Dir / "inside.txt", "inside");
    fs::create_symlink(Top / "outside" / "secret.txt", Dir / "out.txt");
    fs::create_symlink("inside.txt", Dir / "in.txt");
    fs::create_directory_symlink(Top / "outside", Dir / "outdir");

    EXPECT_EQ(ReadName("in.txt"), "inside");
    EXPECT_EQ(ReadName("out.txt"), "<error>");
    EXPECT_EQ(ReadName("outdir/secret.txt"), "<error>");
    FHostEntry Entry;
    EXPECT_LT(HostPathStat(Root, "out.txt", Entry), 0);
    ASSERT_EQ(HostPathStat(Root, "in.txt", Entry), 0);
    EXPECT_EQ(Entry.Kind, HOSTENTRY_File);
    EXPECT_EQ(Entry.Size, 6u);

    std::map<std::string, FHostEntry> Listed;
    ASSERT_EQ(HostPathList(
                  Root, "",
                  [](void* Context, const char* Name, const FHostEntry& Info) {
                      (*static_cast<std::map<std::string, FHostEntry>*>(Context))[Name] = Info;
                  },
                  &Listed),
              0);
    ASSERT_EQ(Listed.size(), 4u);
    EXPECT_EQ(Listed["inside.txt"].Kind, HOSTENTRY_File);
    for (const char* Link : {"out.txt", "in.txt", "outdir"})
    {
        EXPECT_EQ(Listed[Link].Kind, HOSTENTRY_Other) << Link;
        EXPECT_EQ(Listed[Link].Size, (QWORD)fs::read_symlink(Dir / Link).string().size()) << Link;
    }

    EXPECT_EQ(HostPathRename(Root, "out.txt", "moved.txt", false), 0);
    EXPECT_TRUE(fs::is_symlink(Dir / "moved.txt"));
    EXPECT_EQ(ReadFile(Top / "outside" / "secret.txt"), "OUTSIDE");
    EXPECT_EQ(HostPathRemoveFile(Root, "moved.txt"), 0);
    EXPECT_EQ(HostPathRemoveFile(Root, "in.txt"), 0);
    EXPECT_FALSE(fs::exists(Dir / "moved.txt"));
    EXPECT_TRUE(fs::exists(Top / "outside" / "secret.txt"));
    EXPECT_EQ(ReadFile(Dir / "inside.txt"), "inside");
    EXPECT_LT(HostPathRemoveDirectory(Root, "outdir", false), 0);
    WriteFile(Dir / "tree" / "a.txt", "a");
    fs::create_directory_symlink(Top / "outside", Dir / "tree" / "outdir");
    EXPECT_EQ(HostPathRemoveDirectory(Root, "tree", true), 0);
    EXPECT_FALSE(fs::exists(Dir / "tree"));
    EXPECT_EQ(ReadFile(Top / "outside" / "secret.txt"), "OUTSIDE");
    EXPECT_LT(HostPathRemoveDirectory(Root, "", true), 0); // never the root
}

// Another process swaps a directory inside the root for a link to a directory
// outside it while names under it are read and created: no read ever sees
// the outside file, no file is ever made outside. Both with the kernel's
// confined open and with the walk that follows no link.
class HostPathRaceTest : public HostPathTest, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        HostPathTest::SetUp();
        HostPathForceWalk(GetParam());
    }
    void TearDown() override
    {
        HostPathForceWalk(false);
        HostPathTest::TearDown();
    }
};
INSTANTIATE_TEST_SUITE_P(Opens, HostPathRaceTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& Info) { return Info.param ? "Walk" : "Confined"; });

TEST_P(HostPathRaceTest, SwappingADirectoryForALinkNeverLeadsOutside)
{
    WriteFile(Dir / "sub" / "secret.txt", "inside");
    fs::create_directory_symlink(Top / "outside", Dir / "swap");
    std::atomic<bool> Stop(false);
    std::thread Swapper([&] {
        const fs::path Sub = Dir / "sub", Swap = Dir / "swap";
        while (!Stop)
            std::rename(Sub.c_str(), (Dir / "tmp").c_str()), std::rename(Swap.c_str(), Sub.c_str()),
                std::rename((Dir / "tmp").c_str(), Swap.c_str());
    });
    int Inside = 0, Outside = 0;
    for (int i = 0; i < 4000; i++)
    {
        const std::string Got = ReadName("sub/secret.txt");
        Inside += Got == "inside";
        Outside += Got == "OUTSIDE";
        const INT Fd = HostFileIoOpenIn(Root, "sub/made.txt", SCE_WRONLY | SCE_CREAT);
        if (Fd >= 0)
            sceClose(Fd);
        FHostEntry Entry;
        if (HostPathStat(Root, "sub/secret.txt", Entry) == 0)
            Outside += Entry.Size == 7; // the outside file's size
    }
    Stop = true;
    Swapper.join();
    EXPECT_EQ(Outside, 0);
    EXPECT_GT(Inside, 0);
    EXPECT_FALSE(fs::exists(Top / "outside" / "made.txt"));
}
