#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "console/MemoryCard.h"
#include "console/host/MemoryCardHost.h"
#include "core/FConfigCacheIni.h"
#include "core/FOutputDevice.h"
#include "platform/FArchiveFileWriter.h"
#include "platform/FFileManagerHost.h"
#include "platform/UPSX2McManager.h"
#include "fixtures/HostTree.h"

namespace
{
INT GReloads = 0;
void CountReload()
{
    GReloads++;
}

const char* const UserIniText = "[Engine.Input]\r\nF1=Help\r\n";

// A manager over a card in port 0 (host directory "card"), with a disc
// ("disc") holding the icon file and the user configuration, served by the
// host file manager and read by a fresh configuration cache.
class McManagerTest : public ::testing::Test
{
protected:
    fs::path Top, Disc, Card, Files;
    FFileManager* SavedManager = nullptr;
    FConfigCache* SavedConfig = nullptr;
    FOutputDevice* SavedLog = nullptr;
    FStringOutputDevice Log;
    FFileManagerHost* DiscManager = nullptr;
    UPSX2McManager* Manager = nullptr;
    std::string Icon;

    void SetUp() override
    {
        McHostReset();
        Top = MakeTempDir("mcmanager");
        ASSERT_FALSE(Top.empty());
        Disc = Top / "disc";
        Card = Top / "card";
        Files = Card / "files";
        for (INT i = 0; i < 1500; i++)
            Icon += (char)(i * 7);
        WriteFile(Disc / "ostralu.ico", Icon);
        WriteFile(Disc / "User.ini", UserIniText);
        SavedManager = GFileManager;
        SavedConfig = GConfig;
        SavedLog = GLog;
        DiscManager = new FFileManagerHost(Disc.c_str());
        GFileManager = DiscManager;
        GLog = &Log;
        PSX2Host = 1;
        GReloads = 0;
        GMcReloadUserConfig = CountReload;
        Start();
    }
    void TearDown() override
    {
        Stop();
        GMcReloadUserConfig = nullptr;
        GFileManager = SavedManager;
        GConfig = SavedConfig;
        GLog = SavedLog;
        delete DiscManager;
        McHostReset();
        fs::remove_all(Top);
    }

    // A program start: a new configuration cache and manager.
    void Start()
    {
        GConfig = FConfigCacheIni::Factory();
        GConfig->Init("System.ini", "User.ini", 1);
        Manager = new UPSX2McManager;
        Manager->Init(nullptr);
    }
    // The end of a run; the disc's user configuration stays as it was.
    void Stop()
    {
        delete Manager;
        Manager = nullptr;
        if (FConfigFile* User = static_cast<FConfigCacheIni*>(GConfig)->Find("User", 0))
            User->NoSave = 1;
        delete GConfig;
        GConfig = nullptr;
    }

    void FormattedCard()
    {
        ASSERT_TRUE(McHostInsert(0, Card.c_str()));
        McHostFormat(0, true);
    }
    // Ticks until Done holds; the number of ticks, or -1 after Limit.
    INT TicksUntil(const std::function<bool()>& Done, INT Limit = 200)
    {
        for (INT Ticks = 1; Ticks <= Limit; Ticks++)
        {
            Manager->Tick();
            if (Done())
                return Ticks;
        }
        return -1;
    }
    // Ticks until the next poll has completed.
    void Poll()
    {
        Manager->Cards[0].Countdown = 0;
        Manager->Tick();
        Manager->WaitStatus(1);
    }
    std::string Command(const char* Cmd, UBOOL ExpectHandled = 1)
    {
        FStringOutputDevice Out;
        EXPECT_EQ(Manager->Exec(Cmd, Out), ExpectHandled) << Cmd;
        return *Out ? std::string(*Out) : std::string();
    }
    std::string State()
    {
        return Command("MemCardGetState", 0);
    }
    std::string Setting(const char* Key)
    {
        return GConfig->GetStr("Engine.Input", Key, "User");
    }
    std::vector<INT> WriteLog()
    {
        std::vector<INT> Sizes(64);
        Sizes.resize(McHostWriteLog(Sizes.data(), (INT)Sizes.size()));
        return Sizes;
    }
};
} // namespace

/*-----------------------------------------------------------------------------
	Polling.
-----------------------------------------------------------------------------*/

TEST_F(McManagerTest, PollsFollowTheCard)
{
    EXPECT_EQ(State(), "PAR0;0;0;0;0;");
    FormattedCard();
    auto Present = [&] { return Manager->Cards[0].Present != 0; };
    auto Absent = [&] { return Manager->Cards[0].Present == 0; };
    // A request finishes at the tick after the one that starts it.
    EXPECT_EQ(TicksUntil(Present), 2);
    EXPECT_EQ(State(), "PAR1;1;0;0;" + std::to_string(MC_DEFAULT_CAPACITY) + ";");
    EXPECT_EQ(Manager->Cards[0].Polled, 1);

    // A present card is polled every 21 ticks, an empty port every 51.
    McHostRemove(0);
    EXPECT_EQ(TicksUntil(Absent), 21);
    EXPECT_EQ(State(), "PAR0;1;0;0;0;");
    ASSERT_TRUE(McHostInsert(0, nullptr));
    EXPECT_EQ(TicksUntil(Present), 51);

    // Requests that take three checks finish three ticks later.
    McHostSetLatency(3);
    McHostRemove(0);
    EXPECT_EQ(TicksUntil(Absent), 21 + 3);
}

TEST_F(McManagerTest, PollSeesUnformattedAndWrongTypeCards)
{
    ASSERT_TRUE(McHostInsert(0, Card.c_str()));
    Poll();
    EXPECT_EQ(State(), "PAR1;0;0;0;0;");
    EXPECT_EQ(Manager->Cards[0].Countdown, UPSX2McManager::COUNTDOWN_PRESENT);

    ASSERT_TRUE(McHostSwap(0, (Top / "ps1").c_str()));
    McHostSetType(0, sceMcTypePS1);
    McHostFormat(0, true);
    Poll();
    EXPECT_EQ(State(), "PAR1;1;1;0;" + std::to_string(MC_DEFAULT_CAPACITY) + ";");

    // A card that already holds the save directory.
    ASSERT_TRUE(McHostSwap(0, Card.c_str()));
    McHostFormat(0, true);
    WriteFile(Files / "BESLES-00042" / "icon.sys", "icon");
    Poll();
    EXPECT_EQ(State(), "PAR1;1;0;1;" + std::to_string(MC_DEFAULT_CAPACITY - 2) + ";");
}

/*-----------------------------------------------------------------------------
	Console commands.
-----------------------------------------------------------------------------*/

TEST_F(McManagerTest, FormatCommands)
{
    FormattedCard();
    WriteFile(Files / "keep", "data");
    Poll();

    // A number out of range does nothing and counts as handled.
    EXPECT_EQ(Command("FormatMemoryCard 7"), "");
    EXPECT_EQ(Command("UnFormatMemoryCard -1"), "");
    EXPECT_TRUE(fs::exists(Files / "keep"));
    // Cards that are not there are refused, and nothing is erased: for the
    // caller a format that did not happen is a failed one.
    EXPECT_EQ(Command("FormatMemoryCard 1", 0), "False");
    EXPECT_TRUE(fs::exists(Files / "keep"));

    // No number means card 0; the next poll sees the card afresh (the
    // library reports it unchanged).
    EXPECT_EQ(Command("FormatMemoryCard"), "True");
    EXPECT_FALSE(fs::exists(Files / "keep"));
    EXPECT_EQ(Manager->Cards[0].Present, 0);
    EXPECT_EQ(Manager->Cards[0].Polled, 0);
    Poll();
    EXPECT_EQ(State(), "PAR1;1;0;0;" + std::to_string(MC_DEFAULT_CAPACITY) + ";");

    // An unformatted card holds no game data, whatever it held before.
    ASSERT_TRUE(Manager->SaveINIToMC(0));
    EXPECT_EQ(Manager->Cards[0].HasGameData, 1);
    EXPECT_EQ(Command("UnFormatMemoryCard 0"), "True");
    Poll();
    EXPECT_EQ(State(), "PAR1;0;0;0;0;");

    // A card of the wrong type is never erased, and an absent one neither.
    ASSERT_TRUE(McHostSwap(0, (Top / "ps1").c_str()));
    McHostSetType(0, sceMcTypePS1);
    McHostFormat(0, true);
    WriteFile(Top / "ps1" / "files" / "keep", "data");
    Poll();
    EXPECT_EQ(Command("FormatMemoryCard 0", 0), "False");
    EXPECT_EQ(Command("UnFormatMemoryCard 0"), "False");
    EXPECT_TRUE(fs::exists(Top / "ps1" / "files" / "keep"));
    McHostRemove(0);
    Poll();
    EXPECT_EQ(Command("FormatMemoryCard 0", 0), "False");

    EXPECT_EQ(Command("SomethingElse", 0), "");
}

/*-----------------------------------------------------------------------------
	Card files.
-----------------------------------------------------------------------------*/

TEST_F(McManagerTest, WriterWritesInPiecesAndReplacesTheFileOnClose)
{
    FormattedCard();
    Poll();
    WriteFile(Files / "file", "old");
    std::string Data(2500, 0);
    for (size_t i = 0; i < Data.size(); i++)
        Data[i] = (char)(i % 251);

    FArchive* Writer = Manager->CreateFileWriter(0, "/file", UPSX2McManager::MODE_WRITE, &Log);
    ASSERT_NE(Writer, nullptr);
    McHostClearWriteLog();
    Writer->Serialize(Data.data(), (INT)Data.size());
    EXPECT_EQ(WriteLog(), (std::vector<INT>{1024, 1024, 452}));
    EXPECT_EQ(Writer->Tell(), 2500);
    // Until the writer closes the old file is the file.
    EXPECT_EQ(ReadFile(Files / "file"), "old");
    EXPECT_TRUE(Writer->Close());
    EXPECT_EQ(ReadFile(Files / "file"), Data);
    EXPECT_FALSE(fs::exists(Files / "file~"));
    delete Writer;
    EXPECT_EQ(McHostOpenFiles(), 0);

    // The create mode alone writes too, and no error device is needed.
    Writer = Manager->CreateFileWriter(0, "/file", SCE_CREAT, nullptr);
    ASSERT_NE(Writer, nullptr);
    Writer->Serialize((void*)"new", 3);
    EXPECT_TRUE(Writer->Close());
    delete Writer;
    EXPECT_EQ(ReadFile(Files / "file"), "new");
}

TEST_F(McManagerTest, FailedWriteLeavesTheOldFile)
{
    FormattedCard();
    Poll();
    WriteFile(Files / "file", "old");

    McHostFailWrites(0, 1);
    FArchive* Writer = Manager->CreateFileWriter(0, "/file", UPSX2McManager::MODE_WRITE, &Log);
    ASSERT_NE(Writer, nullptr);
    std::string Data(3000, 'n');
    McHostClearWriteLog();
    Writer->Serialize(Data.data(), (INT)Data.size());
    // The pieces after the failed one are still sent.
    EXPECT_EQ(WriteLog().size(), 3u);
    EXPECT_TRUE(Writer->GetError());
    EXPECT_NE(std::string(*Log).find("WriteFailed"), std::string::npos);
    // Destroying it closes it.
    delete Writer;
    EXPECT_EQ(ReadFile(Files / "file"), "old");
    EXPECT_FALSE(fs::exists(Files / "file~"));
    EXPECT_EQ(McHostOpenFiles(), 0);

    // No card, no writer.
    McHostRemove(0);
    EXPECT_EQ(Manager->CreateFileWriter(0, "/file", UPSX2McManager::MODE_WRITE, &Log), nullptr);
    EXPECT_EQ(Manager->CreateFileWriter(4, "/file", UPSX2McManager::MODE_WRITE, &Log), nullptr);
}

TEST_F(McManagerTest, WriterSeekFailureIsRecordedAndKeepsTheOldFile)
{
    FormattedCard();
    Poll();
    WriteFile(Files / "file", "old");
    FArchive* Writer = Manager->CreateFileWriter(0, "/file", UPSX2McManager::MODE_WRITE, &Log);
    ASSERT_NE(Writer, nullptr);
    // The position becomes the one asked for even when the card refuses it.
    Writer->Seek(-1);
    EXPECT_TRUE(Writer->GetError());
    EXPECT_EQ(Writer->Tell(), -1);
    EXPECT_NE(std::string(*Log).find("SeekFailed"), std::string::npos);
    Writer->Serialize((void*)"0123456789", 10);
    EXPECT_EQ(Writer->Tell(), 9);
    EXPECT_FALSE(Writer->Close());
    delete Writer;
    EXPECT_EQ(ReadFile(Files / "file"), "old");
}

TEST_F(McManagerTest, ReaderSizesSeeksAndShortReads)
{
    FormattedCard();
    Poll();
    WriteFile(Files / "file", "0123456789");
    EXPECT_EQ(Manager->CreateFileReader(0, "/missing", 0, &Log), nullptr);
    FArchive* Reader = Manager->CreateFileReader(0, "/file", 0, &Log);
    ASSERT_NE(Reader, nullptr);
    EXPECT_EQ(Reader->TotalSize(), 10);
    char Buffer[8] = {};
    Reader->Serialize(Buffer, 4);
    EXPECT_EQ(std::string(Buffer, 4), "0123");
    EXPECT_EQ(Reader->TotalSize(), 4);
    EXPECT_EQ(Reader->Tell(), 4);

    // A seek moves the card file too.
    Reader->Seek(8);
    Reader->Serialize(Buffer, 2);
    EXPECT_EQ(std::string(Buffer, 2), "89");
    EXPECT_FALSE(Reader->AtEnd());
    EXPECT_FALSE(Reader->GetError());

    // Past the end: what the file did not hold is zero, and it is an error.
    Reader->Seek(6);
    std::memset(Buffer, 'x', sizeof(Buffer));
    Reader->Serialize(Buffer, 8);
    EXPECT_EQ(std::string(Buffer, 8), std::string("6789") + std::string(4, '\0'));
    EXPECT_TRUE(Reader->AtEnd());
    EXPECT_TRUE(Reader->GetError());
    EXPECT_EQ(Reader->TotalSize(), 10);
    Reader->Seek(0);
    EXPECT_FALSE(Reader->AtEnd());

    // Closing and then destroying closes the card file once: a file opened
    // in between (taking the same descriptor) stays open.
    EXPECT_FALSE(Reader->Close());
    FArchive* Other = Manager->CreateFileReader(0, "/file", 0, &Log);
    ASSERT_NE(Other, nullptr);
    delete Reader;
    EXPECT_EQ(McHostOpenFiles(), 1);
    Other->Serialize(Buffer, 3);
    EXPECT_EQ(std::string(Buffer, 3), "012");
    EXPECT_TRUE(Other->Close());
    delete Other;
}

TEST_F(McManagerTest, SaveDirectoryAndIconDescription)
{
    FormattedCard();
    Poll();
    ASSERT_TRUE(Manager->SetupMcDirectory(0));
    EXPECT_TRUE(Manager->HasGameData(0));
    EXPECT_EQ(ReadFile(Files / "BESLES-00042" / "ostralu.ico"), Icon);

    const std::string Sys = ReadFile(Files / "BESLES-00042" / "icon.sys");
    ASSERT_EQ(Sys.size(), 964u);
    const BYTE* P = (const BYTE*)Sys.data();
    EXPECT_EQ(std::memcmp(P, "PS2D", 4), 0);
    EXPECT_EQ(appGetLE16(P + 6), 24);
    EXPECT_EQ(appGetLE32(P + 12), 96u);
    EXPECT_EQ(appGetLE32(P + 16 + 12 * 4), 128u); // fourth corner, red
    EXPECT_EQ(appGetLE32(P + 80), std::bit_cast<DWORD>(0.5f));
    EXPECT_EQ(appGetLE32(P + 80 + 4 * 5), std::bit_cast<DWORD>(-0.4f));
    EXPECT_EQ(appGetLE32(P + 128 + 4 * 5), std::bit_cast<DWORD>(0.33f));
    EXPECT_EQ(appGetLE32(P + 176), std::bit_cast<DWORD>(0.5f));
    // "Talvern Prime" in full-width Shift-JIS, lead bytes first, zero-filled.
    const BYTE Title[] = {0x82, 0x73, 0x82, 0x81, 0x82, 0x8C}; // "Tal"
    EXPECT_EQ(std::memcmp(P + 192, Title, sizeof(Title)), 0);
    EXPECT_EQ(P[192 + 7 * 2], 0x81); // the space
    EXPECT_EQ(P[192 + 7 * 2 + 1], 0x40);
    for (INT i = 192 + 13 * 2; i < 260; i++)
        EXPECT_EQ(P[i], 0) << i;
    for (INT Offset : {260, 324, 388})
        EXPECT_STREQ((const char*)P + Offset, "ostralu.ico");
    for (INT i = 452; i < 964; i++)
        ASSERT_EQ(P[i], 0) << i;

    // Made again over an existing directory; without the icon on the disc
    // it fails.
    EXPECT_TRUE(Manager->SetupMcDirectory(0));
    fs::remove(Disc / "ostralu.ico");
    EXPECT_FALSE(Manager->SetupMcDirectory(0));
    EXPECT_EQ(ReadFile(Files / "BESLES-00042" / "ostralu.ico"), Icon);
}

/*-----------------------------------------------------------------------------
	The user configuration on the card.
-----------------------------------------------------------------------------*/

TEST_F(McManagerTest, ConfigurationComesBackOnAFreshStart)
{
    FormattedCard();
    Poll();
    // The memory-card screens' index file is never written over.
    WriteFile(Files / "BESLES-00042" / "BESLES-00042", "index");
    GConfig->SetString("Engine.Input", "F2", "Jump", "User");
    EXPECT_EQ(Command("SaveMemoryCard 0"), "True");
    EXPECT_EQ(Manager->Cards[0].HasGameData, 1);
    EXPECT_EQ(ReadFile(Files / "BESLES-00042" / "BESLES-00042"), "index");
    const std::string Stored = ReadFile(Files / "BESLES-00042" / "user.ini");
    ASSERT_EQ(Stored.size(), 65536u);
    EXPECT_EQ(Stored.substr(0, 15), "[Engine.Input]\r");
    EXPECT_EQ(Stored.find_first_not_of('\0', Stored.find('\0')), std::string::npos);

    Stop();
    McHostReset();
    ASSERT_TRUE(McHostInsert(0, Card.c_str()));
    Start();
    Poll();
    EXPECT_EQ(State(), "PAR1;1;0;1;" + std::to_string(McHostFreeClusters(0)) + ";");
    EXPECT_EQ(Setting("F2"), "");
    EXPECT_EQ(Command("LoadMemoryCard 0"), "True");
    EXPECT_EQ(Setting("F2"), "Jump");
    EXPECT_EQ(Setting("F1"), "Help");
    EXPECT_EQ(GReloads, 1);
    // On the development host the text also goes to a host file.
    EXPECT_NE(ReadFile(Disc / "memcard.ini").find("F2=Jump"), std::string::npos);
}

TEST_F(McManagerTest, FailedSaveLeavesTheEarlierSaveReadable)
{
    FormattedCard();
    Poll();
    GConfig->SetString("Engine.Input", "F2", "Jump", "User");
    ASSERT_TRUE(Manager->SaveINIToMC(0));
    const std::string Earlier = ReadFile(Files / "BESLES-00042" / "user.ini");

    // Halfway through the 64 pieces of every try the card fails.
    GConfig->SetString("Engine.Input", "F2", "Crouch", "User");
    McHostFailWrites(0, 32);
    EXPECT_EQ(Command("SaveMemoryCard 0"), "False");
    EXPECT_EQ(ReadFile(Files / "BESLES-00042" / "user.ini"), Earlier);
    McHostFailWrites(0, -1);

    // A full card has no room for the new copy beside the old one.
    McHostMakeFull(0);
    EXPECT_FALSE(Manager->SaveINIToMC(0));
    EXPECT_EQ(ReadFile(Files / "BESLES-00042" / "user.ini"), Earlier);
    EXPECT_FALSE(fs::exists(Files / "BESLES-00042" / "user.ini~"));

    EXPECT_TRUE(Manager->LoadINIFromMC(0));
    EXPECT_EQ(Setting("F2"), "Jump");
}

TEST_F(McManagerTest, PartialFilesOfACutSaveGoWhenTheCardIsSeenAgain)
{
    FormattedCard();
    Poll();
    ASSERT_TRUE(Manager->SaveINIToMC(0));
    const fs::path Dir = Files / "BESLES-00042";
    const std::string Saved = ReadFile(Dir / "user.ini");
    // The card left mid-save, with the partial new copies beside the old.
    for (const char* Name : {"user.ini~", "icon.sys~", "ostralu.ico~"})
        WriteFile(Dir / Name, "partial");
    McHostRemove(0);
    Poll();
    ASSERT_TRUE(McHostInsert(0, Card.c_str()));
    Poll();
    EXPECT_EQ(Manager->Cards[0].Present, 1);
    for (const char* Name : {"user.ini~", "icon.sys~", "ostralu.ico~"})
        EXPECT_FALSE(fs::exists(Dir / Name)) << Name;
    EXPECT_EQ(ReadFile(Dir / "user.ini"), Saved);
}

TEST_F(McManagerTest, DamagedOrMissingConfigurationIsNotLoaded)
{
    FormattedCard();
    Poll();
    GConfig->SetString("Engine.Input", "F2", "Jump", "User");
    EXPECT_EQ(Command("LoadMemoryCard 0"), "False");
    EXPECT_EQ(Command("LoadMemoryCard 9"), "");

    // Larger than the stored size: not ours, and nothing changes.
    WriteFile(Files / "BESLES-00042" / "user.ini", "[Engine.Input]\r\nF2=Bad\r\n" + std::string(70000, 'x'));
    EXPECT_FALSE(Manager->LoadINIFromMC(0));
    EXPECT_EQ(Setting("F2"), "Jump");
    // An empty text keeps the settings in use.
    WriteFile(Files / "BESLES-00042" / "user.ini", std::string(65536, '\0'));
    EXPECT_TRUE(Manager->LoadINIFromMC(0));
    EXPECT_EQ(Setting("F2"), "Jump");
    EXPECT_EQ(GReloads, 1);
    // A text that fills the whole file is read up to its end.
    std::string Full = "[Engine.Input]\r\nF2=" + std::string(65536 - 19 - 2, 'y') + "\r\n";
    ASSERT_EQ(Full.size(), 65536u);
    WriteFile(Files / "BESLES-00042" / "user.ini", Full);
    EXPECT_TRUE(Manager->LoadINIFromMC(0));
    EXPECT_EQ(Setting("F2").size(), 1023u); // GetStr's buffer
    // The text ends before the file's last byte.
    const std::string Kept = ReadFile(Disc / "memcard.ini");
    EXPECT_EQ(Kept.size(), 65535u);
    EXPECT_TRUE(Full.compare(0, 65535, Kept) == 0);

    // Without a user configuration, in the cache or on the disc, nothing is
    // loaded.
    Stop();
    fs::remove(Disc / "User.ini");
    Start();
    EXPECT_FALSE(Manager->LoadINIFromMC(0));
    EXPECT_EQ(GReloads, 2);
}
