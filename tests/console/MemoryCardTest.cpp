/*
 * Runs the sceMc memory card calls against cards kept as host directories, with a card's contents
 * under "files" and its settings in "state". A call that starts a request answers 0 and its
 * outcome comes later from sceMcSync, so Wait, Result and the fixture's Open and Write join the
 * two steps. The McHost functions act from outside the program: they insert, format and remove
 * cards and make writes fail. Each test works in its own temporary directory, and the host side is
 * reset before and after it, since its state is shared by the whole process.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "console/MemoryCard.h"
#include "console/host/MemoryCardHost.h"
#include "fixtures/HostTree.h"

namespace
{
struct FDone
{
    INT Cmd;
    INT Result;
};

// Waits for the request just started (Started is what its call answered).
FDone Wait(INT Started)
{
    // A request refused at the call itself would leave nothing to wait for, so the start is
    // checked first. The -99 values show up if the sync fills in nothing.
    EXPECT_EQ(Started, 0);
    FDone Done = {-99, -99};
    EXPECT_EQ(sceMcSync(sceMcSyncWait, &Done.Cmd, &Done.Result), sceMcExecFinish);
    return Done;
}

INT Result(INT Started)
{
    return Wait(Started).Result;
}

struct FInfo
{
    INT Result, Type, Free, Format;
};

// The request fills in Type, Free and Format when it finishes, not when it is called. Result waits
// for that, so the addresses of this local stay valid for as long as they are needed.
FInfo Info(INT Port = 0)
{
    FInfo I = {-99, -99, -99, -99};
    I.Result = Result(sceMcGetInfo(Port, 0, &I.Type, &I.Free, &I.Format));
    return I;
}

class MemoryCardTest : public ::testing::Test
{
protected:
    fs::path Top;

    void SetUp() override
    {
        McHostReset();
        Top = MakeTempDir("memorycard");
        ASSERT_FALSE(Top.empty());
    }
    void TearDown() override
    {
        // Before the directory goes, so that the host side no longer holds a card or an open file
        // in it.
        McHostReset();
        fs::remove_all(Top);
    }
    // A formatted card in port 0, already seen by one sceMcGetInfo.
    void FormattedCard(const char* Name = "card")
    {
        ASSERT_TRUE(McHostInsert(0, (Top / Name).c_str()));
        McHostFormat(0, true);
        // Takes up the one answer that reports a new card, so later calls of Info in the test give
        // sceMcResSucceed. A failing ASSERT here leaves only this helper, not the test that called
        // it.
        ASSERT_EQ(Info().Result, sceMcResChangedCard);
    }
    // Answers the descriptor, or the card's error code in its place.
    INT Open(const char* Name, INT Mode)
    {
        return Result(sceMcOpen(0, 0, Name, Mode));
    }
    INT Write(INT Fd, const std::string& Data)
    {
        return Result(sceMcWrite(Fd, Data.data(), (INT)Data.size()));
    }
    // Reads the host file directly, so what was written is checked without relying on sceMcRead.
    std::string CardFile(const char* Name, const char* Card = "card")
    {
        return ReadFile(Top / Card / "files" / Name);
    }
};
} // namespace

TEST_F(MemoryCardTest, InfoReportsCardsAsTheyComeAndGo)
{
    // An empty port, a new unformatted card, the same card again, formatted
    // from outside (a new card), removed, and another card swapped in.
    FInfo I = Info();
    EXPECT_EQ(I.Result, sceMcResNoCard);
    EXPECT_EQ(I.Type, sceMcTypeNoCard);
    EXPECT_EQ(I.Free, 0);

    ASSERT_TRUE(McHostInsert(0, (Top / "a").c_str()));
    I = Info();
    EXPECT_EQ(I.Result, sceMcResNoFormat);
    EXPECT_EQ(I.Type, sceMcTypePS2);
    EXPECT_EQ(I.Format, 0);
    EXPECT_EQ(I.Free, 0);
    // The news of a card is given once: the same card, still unformatted, now answers success.
    EXPECT_EQ(Info().Result, sceMcResSucceed);

    McHostFormat(0, true);
    I = Info();
    EXPECT_EQ(I.Result, sceMcResChangedCard);
    EXPECT_EQ(I.Format, 1);
    EXPECT_EQ(I.Free, MC_DEFAULT_CAPACITY);
    EXPECT_EQ(Info().Result, sceMcResSucceed);

    McHostRemove(0);
    EXPECT_EQ(Info().Result, sceMcResNoCard);
    // A null directory puts the removed card back. It is still formatted, hence
    // sceMcResChangedCard and not sceMcResNoFormat.
    ASSERT_TRUE(McHostInsert(0, nullptr));
    EXPECT_EQ(Info().Result, sceMcResChangedCard);

    ASSERT_TRUE(McHostSwap(0, (Top / "b").c_str()));
    EXPECT_EQ(Info().Result, sceMcResNoFormat);
    // The other port is empty all along.
    EXPECT_EQ(Info(1).Result, sceMcResNoCard);
}

TEST_F(MemoryCardTest, RequestsFinishAfterTheChosenNumberOfChecks)
{
    FormattedCard();
    // With a latency of 2, two checks answer that the request is running and the third finishes
    // it.
    McHostSetLatency(2);
    INT Type = 0, Free = 0, Format = 0, Cmd = 0, Res = -99;
    ASSERT_EQ(sceMcGetInfo(0, 0, &Type, &Free, &Format), 0);
    // One request at a time.
    EXPECT_EQ(sceMcMkdir(0, 0, "/dir"), sceMcRefusedBusy);
    EXPECT_EQ(sceMcSync(sceMcSyncCheck, &Cmd, &Res), sceMcExecRun);
    EXPECT_EQ(sceMcSync(sceMcSyncCheck, &Cmd, &Res), sceMcExecRun);
    EXPECT_EQ(Format, 0); // nothing happens before the request finishes
    EXPECT_EQ(sceMcSync(sceMcSyncCheck, &Cmd, &Res), sceMcExecFinish);
    EXPECT_EQ(Cmd, sceMcFuncNoCardInfo);
    EXPECT_EQ(Res, sceMcResSucceed);
    EXPECT_EQ(Format, 1);
    // A result is handed out once; after that there is no request to report.
    EXPECT_EQ(sceMcSync(sceMcSyncCheck, &Cmd, &Res), sceMcExecIdle);

    // A waiting sync finishes at once; sceMcInit drops what is outstanding.
    EXPECT_EQ(Wait(sceMcMkdir(0, 0, "/dir")).Cmd, sceMcFuncNoMkdir);
    ASSERT_EQ(sceMcMkdir(0, 0, "/dir2"), 0);
    sceMcInit();
    EXPECT_EQ(sceMcSync(sceMcSyncWait, &Cmd, &Res), sceMcExecIdle);
    EXPECT_FALSE(fs::exists(Top / "card" / "files" / "dir2"));
}

TEST_F(MemoryCardTest, FilesAreWrittenReadAndSought)
{
    FormattedCard();
    ASSERT_EQ(Result(sceMcMkdir(0, 0, "/SAVE")), sceMcResSucceed);
    // Names are compared without regard to case, so "/save" is the directory just made.
    EXPECT_EQ(Result(sceMcMkdir(0, 0, "/save")), sceMcResNoEntry); // exists already
    const INT Fd = Open("/SAVE/data", SCE_CREAT | SCE_WRONLY);
    ASSERT_GE(Fd, 0);
    EXPECT_EQ(Write(Fd, "hello, card"), 11);
    // "hello, " is 7 characters long, so the next write replaces "card" in place and the length
    // stays 11.
    EXPECT_EQ(Result(sceMcSeek(Fd, 7, SCE_SEEK_SET)), 7);
    EXPECT_EQ(Write(Fd, "CARD"), 4);
    EXPECT_EQ(Result(sceMcClose(Fd)), sceMcResSucceed);
    EXPECT_EQ(Result(sceMcClose(Fd)), sceMcResDeniedPermit);
    EXPECT_EQ(CardFile("SAVE/data"), "hello, CARD");
    // One cluster for the directory, one for the file.
    EXPECT_EQ(McHostFreeClusters(0), MC_DEFAULT_CAPACITY - 2);

    // Backslashes and another case lead to the same file.
    const INT In = Open("\\save\\DATA", SCE_RDONLY);
    ASSERT_GE(In, 0);
    EXPECT_EQ(Result(sceMcSeek(In, 0, SCE_SEEK_END)), 11);
    EXPECT_EQ(Result(sceMcSeek(In, 7, SCE_SEEK_SET)), 7);
    char Buffer[16] = {};
    // 16 bytes are asked for, but only 4 lie between position 7 and the end at 11.
    EXPECT_EQ(Result(sceMcRead(In, Buffer, sizeof(Buffer))), 4);
    EXPECT_STREQ(Buffer, "CARD");
    EXPECT_EQ(Result(sceMcWrite(In, "x", 1)), sceMcResFailIo); // opened for reading
    EXPECT_EQ(Result(sceMcClose(In)), sceMcResSucceed);
    EXPECT_EQ(McHostOpenFiles(), 0);

    EXPECT_EQ(Open("/SAVE/missing", SCE_RDONLY), sceMcResNoEntry);
    EXPECT_EQ(Open("/SAVE", SCE_RDONLY), sceMcResNoEntry);
    // A directory has to be empty before it can go. Once the file and then the directory are
    // deleted, both clusters are free again.
    EXPECT_EQ(Result(sceMcDelete(0, 0, "/SAVE")), sceMcResNotEmpty);
    EXPECT_EQ(Result(sceMcDelete(0, 0, "/SAVE/data")), sceMcResSucceed);
    EXPECT_EQ(Result(sceMcDelete(0, 0, "/SAVE")), sceMcResSucceed);
    EXPECT_EQ(Result(sceMcDelete(0, 0, "/SAVE")), sceMcResNoEntry);
    EXPECT_EQ(McHostFreeClusters(0), MC_DEFAULT_CAPACITY);
}

TEST_F(MemoryCardTest, RenameReplacesTheOldFileWhole)
{
    FormattedCard();
    const INT Old = Open("/file", SCE_CREAT | SCE_WRONLY);
    Write(Old, "old contents");
    Result(sceMcClose(Old));
    const INT New = Open("/file~", SCE_CREAT | SCE_WRONLY);
    Write(New, "new");
    Result(sceMcClose(New));

    // The target exists with 12 bytes; "new" must take its place with no tail of the old text
    // left.
    EXPECT_EQ(Result(sceMcRename(0, 0, "/file~", "/file")), sceMcResSucceed);
    EXPECT_EQ(CardFile("file"), "new");
    EXPECT_FALSE(fs::exists(Top / "card" / "files" / "file~"));
    // The source is gone after the first rename, and this failure must not touch the target.
    EXPECT_EQ(Result(sceMcRename(0, 0, "/file~", "/file")), sceMcResNoEntry);
    EXPECT_EQ(CardFile("file"), "new");
}

TEST_F(MemoryCardTest, FullCardAndFailingWritesWriteNothing)
{
    FormattedCard();
    const INT Fd = Open("/file", SCE_CREAT | SCE_WRONLY);
    // A cluster holds 1024 bytes, so 1000 leave 24 that can still be written when no cluster is
    // free.
    EXPECT_EQ(Write(Fd, std::string(1000, 'a')), 1000);
    McHostMakeFull(0);
    EXPECT_EQ(McHostFreeClusters(0), 0);
    // The last cluster still has room; the next one does not.
    EXPECT_EQ(Write(Fd, std::string(24, 'b')), 24);
    EXPECT_EQ(Write(Fd, "c"), sceMcResFullDevice);
    EXPECT_EQ(Result(sceMcMkdir(0, 0, "/dir")), sceMcResFullDevice);
    EXPECT_EQ(CardFile("file").size(), 1024u);

    // Gives the card room again, so the failures that follow come from McHostFailWrites and not
    // from a full card.
    McHostSetCapacity(0, 100);
    // Lets one more write through and fails the later ones until -1 turns this off.
    McHostFailWrites(0, 1);
    EXPECT_EQ(Write(Fd, "d"), 1);
    EXPECT_EQ(Write(Fd, "e"), sceMcResFailIo);
    EXPECT_EQ(Write(Fd, "f"), sceMcResFailIo);
    McHostFailWrites(0, -1);
    EXPECT_EQ(Write(Fd, "g"), 1);
    EXPECT_EQ(Result(sceMcClose(Fd)), sceMcResSucceed);
    // The failed "e" and "f" left no bytes and did not move the position, so "g" follows "d"
    // directly.
    EXPECT_EQ(CardFile("file").substr(1024), "dg");

    INT Sizes[8] = {};
    // The log counts attempts, not successes: the writes of 1000 and 24 bytes, then "c", "d", "e",
    // "f" and "g".
    ASSERT_EQ(McHostWriteLog(Sizes, 8), 7);
    EXPECT_EQ(Sizes[0], 1000);
    EXPECT_EQ(Sizes[1], 24);
}

TEST_F(MemoryCardTest, CardsThatCannotBeUsed)
{
    // Unformatted, removed while a file is open, and names that would leave
    // the card.
    ASSERT_TRUE(McHostInsert(0, (Top / "card").c_str()));
    EXPECT_EQ(Open("/file", SCE_CREAT | SCE_WRONLY), sceMcResNoFormat);
    EXPECT_EQ(Result(sceMcMkdir(0, 0, "/dir")), sceMcResNoFormat);
    McHostFormat(0, true);

    WriteFile(Top / "outside" / "secret", "secret");
    fs::create_directory_symlink(Top / "outside", Top / "card" / "files" / "link");
    // The names climb out with "..", pass through a link on the card, carry a device prefix, or
    // begin with two slashes.
    for (const char* Name : {"/../outside/secret", "/link/secret", "host0:secret", "//server/x"})
        EXPECT_EQ(Open(Name, SCE_RDONLY), sceMcResNoEntry) << Name;
    EXPECT_EQ(Open("/link/new", SCE_CREAT | SCE_WRONLY), sceMcResNoEntry);
    EXPECT_EQ(Result(sceMcRename(0, 0, "/link/secret", "/stolen")), sceMcResNoEntry);
    EXPECT_EQ(Result(sceMcDelete(0, 0, "/link/secret")), sceMcResNoEntry);
    EXPECT_EQ(ReadFile(Top / "outside" / "secret"), "secret");

    const INT Fd = Open("/file", SCE_CREAT | SCE_WRONLY);
    ASSERT_GE(Fd, 0);
    McHostRemove(0);
    EXPECT_EQ(Write(Fd, "x"), sceMcResNoCard);
    EXPECT_EQ(Open("/file", SCE_RDONLY), sceMcResNoCard);
    // Closing reports the missing card but still gives the descriptor up, as the count of open
    // files shows.
    EXPECT_EQ(Result(sceMcClose(Fd)), sceMcResNoCard);
    EXPECT_EQ(McHostOpenFiles(), 0);
    // A port or slot that does not exist is refused at the call. No request starts, so there is no
    // sync and the null pointers are not an issue.
    EXPECT_EQ(sceMcGetInfo(2, 0, nullptr, nullptr, nullptr), sceMcResNoCard);
    EXPECT_EQ(sceMcGetInfo(0, 1, nullptr, nullptr, nullptr), sceMcResNoCard);
}

TEST_F(MemoryCardTest, StateFileKeepsTheCardAcrossRuns)
{
    ASSERT_TRUE(McHostInsert(0, (Top / "card").c_str()));
    McHostFormat(0, true);
    McHostSetType(0, sceMcTypePS1);
    McHostSetCapacity(0, 500);
    // Forgets what was held in memory; the type, capacity and format found afterwards can only
    // come from the card's directory.
    McHostReset();

    // A fresh start with the same card.
    ASSERT_TRUE(McHostInsert(0, (Top / "card").c_str()));
    FInfo I = Info();
    EXPECT_EQ(I.Result, sceMcResChangedCard);
    EXPECT_EQ(I.Type, sceMcTypePS1);
    EXPECT_EQ(I.Free, 500);

    // Values that make no sense are those of a new card.
    McHostReset();
    // Each value except "formatted" is out of range, and the last capacity does not fit in 32
    // bits.
    WriteFile(Top / "bad" / "state", "inserted=7\nformatted=1\ntype=9\ncapacity=-5\ncapacity=99999999999\n");
    ASSERT_TRUE(McHostInsert(0, (Top / "bad").c_str()));
    I = Info();
    EXPECT_EQ(I.Type, sceMcTypePS2);
    EXPECT_EQ(I.Free, MC_DEFAULT_CAPACITY);
    // Only the card's own directory is made when it is missing; its parent has to exist.
    EXPECT_FALSE(McHostInsert(0, (Top / "no" / "such" / "dir").c_str()));
}

TEST_F(MemoryCardTest, HostFilesThatAreNotTheCardsOwnAreRefused)
{
    // A card in the port all along: one that cannot be used leaves it there.
    FormattedCard();
    // The messages name resolved paths, which differ from Top if the temporary directory is itself
    // reached through a link.
    const fs::path Real = fs::canonical(Top);
    WriteFile(Top / "outside" / "secret", "secret");
    // Make plants one unsuitable entry in a new card directory, and Why is the whole message
    // expected for it. The lambdas capture nothing, so they convert to plain function pointers.
    const struct
    {
        const char* Card;
        void (*Make)(const fs::path& Dir, const fs::path& Top);
        std::string Why;
    } Cases[] = {
        {"endless", [](const fs::path& D, const fs::path&) { fs::create_symlink("/dev/zero", D / "state"); },
         "its state file " + (Real / "endless" / "state").string() + " is not a regular file"},
        {"linked",
         [](const fs::path& D, const fs::path& T) { fs::create_symlink(T / "outside" / "secret", D / "state"); },
         "its state file " + (Real / "linked" / "state").string() + " is not a regular file"},
        {"pipe", [](const fs::path& D, const fs::path&) { ASSERT_EQ(mkfifo((D / "state").c_str(), 0600), 0); },
         "its state file " + (Real / "pipe" / "state").string() + " is not a regular file"},
        {"folder", [](const fs::path& D, const fs::path&) { fs::create_directory(D / "state"); },
         "its state file " + (Real / "folder" / "state").string() + " is a directory, not a file"},
        {"large", [](const fs::path& D, const fs::path&) { WriteFile(D / "state", std::string(5000, '\n')); },
         "its state file " + (Real / "large" / "state").string() + " is larger than 4096 bytes"},
        {"plainfiles", [](const fs::path& D, const fs::path&) { WriteFile(D / "files", "x"); },
         "its files directory " + (Real / "plainfiles" / "files").string() + " is not a directory"},
        {"linkedfiles",
         [](const fs::path& D, const fs::path& T) { fs::create_directory_symlink(T / "outside", D / "files"); },
         "its files directory " + (Real / "linkedfiles" / "files").string() + " is not a directory"},
    };
    for (const auto& C : Cases)
    {
        fs::create_directory(Top / C.Card);
        C.Make(Top / C.Card, Top);
        char Error[512] = "";
        EXPECT_FALSE(McHostInsert(0, (Top / C.Card).c_str(), Error, sizeof(Error))) << C.Card;
        EXPECT_EQ(std::string(Error), C.Why);
        // Success, not sceMcResChangedCard: the refused insert did not even count as a change of
        // card.
        EXPECT_EQ(Info().Result, sceMcResSucceed) << C.Card << ": the card in the port stays";
    }
    EXPECT_EQ(ReadFile(Top / "outside" / "secret"), "secret");
    // The refused card is left as it was found, with its link not replaced by a new state file.
    EXPECT_TRUE(fs::is_symlink(Top / "endless" / "state"));

    // Swapped in while running: said, and the port is left empty.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(McHostSwap(0, (Top / "endless").c_str()));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("can't use the card directory " + (Top / "endless").string() +
                                                         ": its state file"),
              std::string::npos);
    EXPECT_EQ(Info().Result, sceMcResNoCard);

    // The new state is written afresh, never through what lies under its
    // temporary name; a pipe among the card's files never opens.
    fs::create_directory(Top / "fresh");
    // If the state were written through this link, the text in "secret" would be overwritten.
    fs::create_symlink(Top / "outside" / "secret", Top / "fresh" / "state.new");
    ASSERT_TRUE(McHostInsert(0, (Top / "fresh").c_str()));
    EXPECT_EQ(ReadFile(Top / "outside" / "secret"), "secret");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Top / "fresh" / "state")));
    McHostFormat(0, true);
    // Opening a pipe on the host normally waits for its other end, so the test would hang if the
    // card tried that here.
    ASSERT_EQ(mkfifo((Top / "fresh" / "files" / "pipe").c_str(), 0600), 0);
    EXPECT_EQ(Open("/pipe", SCE_CREAT | SCE_WRONLY), sceMcResDeniedPermit);
    EXPECT_EQ(Open("/pipe", SCE_RDONLY), sceMcResNoEntry);
}
