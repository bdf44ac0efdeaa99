#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "console/host/HostFileIoControl.h"
#include "console/HostPath.h"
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

    // The root lists its entries (links that lead outside too: opening them
    // is what is refused), never "." or "..".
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
    EXPECT_EQ(Dirs, (std::set<std::string>{"System", "linkdir", "Saves"}));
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

    EXPECT_LT(sceRemove("host0:linkfile.txt"), 0);
    EXPECT_EQ(sceRemove("host0:TOP.TXT"), 0);
    EXPECT_FALSE(fs::exists(Host / "top.txt"));
    EXPECT_TRUE(fs::exists(Top / "outside" / "secret.txt"));
}

TEST_F(HostFileIoTest, RootsAreSetAndCleared)
{
    EXPECT_FALSE(HostFileIoSetRoot("host0:", (Top / "missing").c_str()));
    EXPECT_LT(sceOpen("host0:top.txt", SCE_RDONLY), 0); // no root after a failed set
    EXPECT_FALSE(HostFileIoSetRoot("mc0:", Host.c_str()));
    EXPECT_FALSE(HostFileIoSetRoot("host0:x", Host.c_str()));
    EXPECT_TRUE(HostFileIoSetRoot("host:", Host.c_str()));
    EXPECT_EQ(ReadAll("host0:top.txt"), "top");

    // A path opened directly, as a file manager over its own root does.
    const fs::path Resolved = fs::canonical(Host / "top.txt");
    const INT Fd = HostFileIoOpenPath(Resolved.c_str(), SCE_RDONLY);
    ASSERT_GE(Fd, 0);
    EXPECT_EQ(sceClose(Fd), 0);
    EXPECT_LT(HostFileIoOpenPath(Host.c_str(), SCE_RDONLY), 0); // a directory is not a file
}

TEST(HostPath, ResolvesByKind)
{
    const fs::path Top = MakeTempDir("hostpath");
    ASSERT_FALSE(Top.empty());
    WriteFile(Top / "Dir" / "File.txt", "x");
    char Root[HOST_PATH_SIZE];
    ASSERT_TRUE(HostPathMakeRoot(Top.c_str(), Root, sizeof(Root)));
    char Other[HOST_PATH_SIZE];
    EXPECT_FALSE(HostPathMakeRoot((Top / "Dir" / "File.txt").c_str(), Other, sizeof(Other)));
    EXPECT_FALSE(HostPathMakeRoot((Top / "Missing").c_str(), Other, sizeof(Other)));

    const std::string R = fs::canonical(Top).string();
    const struct
    {
        const char* Name;
        EHostPathKind Kind;
        const char* Expected; // relative to the root; null when refused
    } Cases[] = {
        {"dir/file.txt", HOSTPATH_File, "/Dir/File.txt"},
        {"dir", HOSTPATH_File, nullptr},
        {"dir", HOSTPATH_Directory, "/Dir"},
        {"", HOSTPATH_Directory, ""},
        {"\\", HOSTPATH_Directory, ""},
        {"", HOSTPATH_Existing, nullptr},
        {".", HOSTPATH_New, nullptr},
        {"dir", HOSTPATH_Existing, "/Dir"},
        {"DIR\\FILE.TXT", HOSTPATH_New, "/Dir/File.txt"},
        {"DIR\\New.txt", HOSTPATH_New, "/Dir/New.txt"},
        {"DIR\\New.txt", HOSTPATH_Existing, nullptr},
        {"none\\New.txt", HOSTPATH_New, nullptr},
        {"dir\\..", HOSTPATH_Directory, nullptr},
    };
    for (const auto& Case : Cases)
    {
        char Path[HOST_PATH_SIZE];
        const bool Ok = HostPathResolve(Root, Case.Name, Case.Kind, Path, sizeof(Path));
        EXPECT_EQ(Ok, Case.Expected != nullptr) << Case.Name << " kind " << Case.Kind;
        if (Ok && Case.Expected)
        {
            EXPECT_EQ(std::string(Path), R + Case.Expected) << Case.Name;
        }
    }
    // A result that does not fit the caller's buffer is refused, not cut.
    char Small[8];
    EXPECT_FALSE(HostPathResolve(Root, "dir/file.txt", HOSTPATH_File, Small, sizeof(Small)));
    fs::remove_all(Top);
}
