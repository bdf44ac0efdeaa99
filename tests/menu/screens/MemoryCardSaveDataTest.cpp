// The menus' memory-card manager and the profile save data on a card of the
// card stand-in: whole-file reads and writes, the slot files and the
// checksummed index, what damage reads as, and records too long for their
// areas.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "console/host/MemoryCardHost.h"
#include "console/host/RtcHost.h"
#include "core/FOutputDevice.h"
#include "game/campaign/UKvGameManager.h"
#include "menu/screens/MemoryCardManager.h"
#include "menu/screens/MemoryCardMenuManager.h"
#include "platform/UPSX2McManager.h"
#include "tests/fixtures/HostTree.h"
#include "tests/fixtures/LevelFixture.h"

namespace
{
using M = MemoryCardMenuManager;

// The six lines of a record as the index holds them.
std::string Record(const std::string& Name, int C0, int C1, int C2, const char* Date, const char* Time)
{
    return "ProfileName ProfileName=" + Name + "\nPlayerCampaign0 PlayerCampaign0=" + std::to_string(C0) +
           "\nPlayerCampaign1 PlayerCampaign1=" + std::to_string(C1) + "\nPlayerCampaign2 PlayerCampaign2=" +
           std::to_string(C2) + "\nSaveDate SaveDate=" + Date + "\nTimePlayed TimePlayed=" + Time + "\n";
}

int Sum(const std::string& Bytes, size_t End)
{
    int Total = 0;
    for (size_t i = 0; i < End && i < Bytes.size(); i++)
        Total += (unsigned char)Bytes[i];
    return Total;
}

// A card in port 0, formatted and empty, polled by the one manager; the
// game manager's profile "ALPHA" with progress 12, 0, 5; the clock at
// 2026-03-07 09:05:01.
class McSaveDataTest : public ::testing::Test
{
protected:
    fs::path Top, Card, Dir;
    UKvGameManager* Game = nullptr;
    UKvGameManager* KeptGame = GGameManager;
    FOutputDevice* KeptLog = GLog;
    FStringOutputDevice Log;

    void SetUp() override
    {
        McHostReset();
        Top = MakeTempDir("mcsavedata");
        ASSERT_FALSE(Top.empty());
        Card = Top / "card";
        Dir = Card / "files" / "BESLES-00042";
        ASSERT_TRUE(McHostInsert(0, Card.c_str()));
        McHostFormat(0, true);
        MemoryCardManager::Create();
        gMcManager->Init(nullptr);
        Poll();
        Game = NewBareObject<UKvGameManager>("McSaveDataGame");
        Game->m_szCurrentProfile = "ALPHA";
        Game->m_aCampaignProgress[0] = 12;
        Game->m_aCampaignProgress[1] = 0;
        Game->m_aCampaignProgress[2] = 5;
        GGameManager = Game;
        GLog = &Log;
        RtcHostSet(2026, 3, 7, 9, 5, 1);
        M::ClearSlotInfo();
        M::iCurSlot = 0;
    }
    void TearDown() override
    {
        GGameManager = KeptGame;
        GLog = KeptLog;
        RtcHostClear();
        M::ClearSlotInfo();
        M::iCurSlot = 0;
        McHostReset();
        fs::remove_all(Top);
    }
    // The card's state as the menus' page handler keeps it.
    void Poll()
    {
        gMcManager->CheckStatus();
        gMcManager->WaitStatus(1);
    }
    MemoryCardManager& Mc() { return *MemoryCardManager::mMemoryCardManager; }
    std::string Index() { return ReadFile(Dir / "BESLES-00042"); }
    // An index of the given areas, with its checksum line unless told not.
    void PutIndex(const std::map<int, std::string>& Areas, bool Checksum = true, size_t Size = M::INDEX_SIZE)
    {
        std::string Bytes(M::INDEX_SIZE, '\0');
        for (const auto& [Slot, Text] : Areas)
            Bytes.replace(Slot * M::AREA_SIZE, Text.size(), Text);
        if (Checksum)
        {
            const std::string Line = "CHECKSUM=" + std::to_string(Sum(Bytes, M::CHECKSUM_OFFSET)) + "\n";
            Bytes.replace(M::CHECKSUM_OFFSET, Line.size(), Line);
        }
        Bytes.resize(Size);
        WriteFile(Dir / "BESLES-00042", Bytes);
    }
    // Every file of the save directory with its bytes.
    std::map<std::string, std::string> CardFiles()
    {
        std::map<std::string, std::string> Files;
        if (fs::is_directory(Dir))
            for (const auto& Entry : fs::directory_iterator(Dir))
                Files[Entry.path().filename().string()] = ReadFile(Entry.path());
        return Files;
    }
    void ExpectNoSlotUsed()
    {
        for (int i = 0; i < M::SLOT_COUNT; i++)
        {
            EXPECT_EQ(M::SlotState[i], 0) << i;
            EXPECT_EQ(M::SlotProfileName[i].Len(), 0) << i;
            EXPECT_EQ(M::SlotPlayerCampaign0[i], 0) << i;
        }
    }
};

TEST_F(McSaveDataTest, OneManagerAndWholeFiles)
{
    // A second Create is the same manager over the same platform manager,
    // not started again (its countdown stays).
    UPSX2McManager* Platform = gMcManager;
    gMcManager->Cards[0].Countdown = 7;
    EXPECT_EQ(MemoryCardManager::Create(), &Mc());
    EXPECT_EQ(gMcManager, Platform);
    EXPECT_EQ(gMcManager->Cards[0].Countdown, 7);

    int Free = -1, Formatted = -1;
    EXPECT_TRUE(Mc().CheckMCardState(0, Free, Formatted));
    EXPECT_EQ(Formatted, 1);
    EXPECT_GT(Free, 0);

    // No game data is no damage; "icon.sys" without the index is.
    WriteFile(Dir / "BESLES-00042", "x");
    EXPECT_FALSE(Mc().CheckCorruptData());
    EXPECT_FALSE(Mc().CheckValidEntry(0));
    fs::remove(Dir / "BESLES-00042");
    Mc().CreateGameDirectory(0);
    EXPECT_TRUE(Mc().CheckValidEntry(0));
    EXPECT_TRUE(Mc().CheckCorruptData());

    // A missing and an empty file read alike; a save replaces the file whole.
    int Size = -1;
    EXPECT_EQ(Mc().OpenLoadBuffer(0, "Missing.dat", &Size), nullptr);
    EXPECT_EQ(Size, 0);
    ASSERT_TRUE(Mc().SaveFile(0, "Empty.dat", nullptr, 0));
    EXPECT_TRUE(Mc().FindFiles(0, "Empty.dat"));
    Size = -1;
    EXPECT_EQ(Mc().OpenLoadBuffer(0, "Empty.dat", &Size), nullptr);
    EXPECT_EQ(Size, 0);
    const std::string Long(3000, 'L');
    ASSERT_TRUE(Mc().SaveFile(0, "File.dat", Long.data(), (unsigned)Long.size()));
    ASSERT_TRUE(Mc().SaveFile(0, "File.dat", "short", 5));
    BYTE* Bytes = Mc().OpenLoadBuffer(0, "File.dat", &Size);
    ASSERT_NE(Bytes, nullptr);
    EXPECT_EQ(std::string((char*)Bytes, Size), "short");
    delete[] Bytes;

    // A file the card gives only in part is not handed on.
    ASSERT_TRUE(Mc().SaveFile(0, "Big.dat", Long.data(), (unsigned)Long.size()));
    McHostFailReads(0, 0);
    EXPECT_EQ(Mc().OpenLoadBuffer(0, "File.dat", &Size), nullptr);
    EXPECT_EQ(Size, 0);
    McHostFailReads(0, 1);
    EXPECT_EQ(Mc().OpenLoadBuffer(0, "Big.dat", &Size), nullptr);
    EXPECT_EQ(Size, 0);
    McHostFailReads(0, -1);
    Bytes = Mc().OpenLoadBuffer(0, "Big.dat", &Size);
    ASSERT_NE(Bytes, nullptr);
    EXPECT_EQ(std::string((char*)Bytes, Size), Long);
    delete[] Bytes;

    // A failed write keeps the file as it was and says so.
    McHostFailWrites(0, 0);
    EXPECT_FALSE(Mc().SaveFile(0, "File.dat", Long.data(), (unsigned)Long.size()));
    McHostFailWrites(0, -1);
    EXPECT_EQ(ReadFile(Dir / "File.dat"), "short");

    // A name too long for the card's path is refused, not cut.
    const std::string Overlong(80, 'n');
    EXPECT_FALSE(Mc().SaveFile(0, Overlong.c_str(), "x", 1));
    EXPECT_FALSE(Mc().FindFiles(0, Overlong.c_str()));
    EXPECT_EQ(Mc().OpenLoadBuffer(0, Overlong.c_str(), &Size), nullptr);
    EXPECT_EQ(McHostOpenFiles(), 0);

    // Formatting empties the card.
    EXPECT_TRUE(Mc().FormatMCard(0));
    Poll();
    EXPECT_FALSE(Mc().CheckValidEntry(0));
    EXPECT_FALSE(fs::exists(Dir));
}

TEST_F(McSaveDataTest, CreateGameDataMakesTenEmptySlotsAndAnEmptyIndex)
{
    ASSERT_TRUE(M::CreateGameData());
    for (int i = 0; i < M::SLOT_COUNT; i++)
        EXPECT_EQ(ReadFile(Dir / ("Save" + std::to_string(i) + ".dat")), std::string(M::SLOT_FILE_SIZE, '\0')) << i;
    EXPECT_EQ(Index(), std::string(M::INDEX_SIZE, '\0'));
    M::SlotState[4] = 1;
    EXPECT_FALSE(M::RefreshSlotInfo());
    ExpectNoSlotUsed();

    // A write failing in the fourth slot file: false, that slot and those
    // after it missing, nothing half-written.
    McHostFormat(0, true);
    Poll();
    Mc().CreateGameDirectory(0);
    McHostClearWriteLog();
    Mc().CreateGameDirectory(0);
    const int DirectoryWrites = McHostWriteLog(nullptr, 0);
    const int PiecesPerSlot = M::SLOT_FILE_SIZE / 1024;
    McHostFailWrites(0, DirectoryWrites + 3 * PiecesPerSlot + 2);
    EXPECT_FALSE(M::CreateGameData());
    McHostFailWrites(0, -1);
    const auto Files = CardFiles();
    for (int i = 0; i < M::SLOT_COUNT; i++)
        EXPECT_EQ(Files.count("Save" + std::to_string(i) + ".dat"), i < 3 ? 1u : 0u) << i;
    EXPECT_EQ(Files.count("BESLES-00042"), 0u);
    EXPECT_EQ(Files.count("Save3.dat~"), 0u);
}

TEST_F(McSaveDataTest, SaveWritesTheSlotFileAndTheIndexAndReadsBack)
{
    M::iCurSlot = 3;
    ASSERT_TRUE(M::SaveGameData(3));

    const std::string SlotText = std::string("ProfileName ProfileName=ALPHA\nSaveDate SaveDate=3-7-2026\n") + '\0';
    const std::string Slot = ReadFile(Dir / "Save3.dat");
    ASSERT_EQ(Slot.size(), (size_t)M::SLOT_FILE_SIZE);
    EXPECT_EQ(Slot.substr(0, SlotText.size()), SlotText);
    EXPECT_EQ(Slot.find_first_not_of('\0', SlotText.size()), std::string::npos);
    EXPECT_EQ(ReadFile(Dir / "Save2.dat"), std::string(M::SLOT_FILE_SIZE, '\0'));

    const std::string Bytes = Index();
    ASSERT_EQ(Bytes.size(), (size_t)M::INDEX_SIZE);
    EXPECT_EQ(Bytes.substr(0, 1200), std::string(1200, '\0'));
    EXPECT_EQ(Bytes.substr(1600, 2400), std::string(2400, '\0'));
    std::string Area = Record("ALPHA", 12, 0, 5, "03-07-2026", "09:05:01");
    Area.resize(M::AREA_SIZE, '\0');
    EXPECT_EQ(Bytes.substr(1200, 400), Area);
    std::string Checksum = "CHECKSUM=" + std::to_string(Sum(Bytes, 4000)) + "\n";
    Checksum.resize(32, '\0');
    EXPECT_EQ(Bytes.substr(4000), Checksum);

    M::ClearSlotInfo();
    EXPECT_FALSE(M::RefreshSlotInfo());
    for (int i = 0; i < M::SLOT_COUNT; i++)
        EXPECT_EQ(M::SlotState[i], i == 3 ? 1 : 0) << i;
    EXPECT_STREQ(*M::SlotProfileName[3], "ALPHA");
    EXPECT_EQ(M::SlotPlayerCampaign0[3], 12);
    EXPECT_EQ(M::SlotPlayerCampaign1[3], 0);
    EXPECT_EQ(M::SlotPlayerCampaign2[3], 5);
    EXPECT_STREQ(*M::SlotSaveDate[3], "03-07-2026");
    EXPECT_STREQ(*M::SlotTimePlayed[3], "09:05:01");

    // A second profile in slot 7 keeps slot 3 listed.
    Game->m_szCurrentProfile = "BRAVO";
    M::iCurSlot = 7;
    ASSERT_TRUE(M::SaveGameData(7));
    M::ClearSlotInfo();
    EXPECT_FALSE(M::RefreshSlotInfo());
    EXPECT_STREQ(*M::SlotProfileName[3], "ALPHA");
    EXPECT_STREQ(*M::SlotProfileName[7], "BRAVO");
}

TEST_F(McSaveDataTest, ADamagedIndexListsNoSlotAndTheNextSaveHoldsOnlyItsOwn)
{
    M::iCurSlot = 3;
    ASSERT_TRUE(M::SaveGameData(3));
    const std::string Good = Index();
    const struct
    {
        const char* What;
        size_t Size;
        int Flip; // a byte flipped; -1 none
    } Damages[] = {{"4,000 bytes", 4000, -1}, {"4,033 bytes", 4033, -1}, {"first byte", 4032, 0},
                   {"byte 1234", 4032, 1234}, {"last summed byte", 4032, 3999}};
    for (const auto& Damage : Damages)
    {
        std::string Bytes = Good;
        Bytes.resize(Damage.Size, '\0');
        if (Damage.Flip >= 0)
            Bytes[Damage.Flip] ^= 0x20;
        WriteFile(Dir / "BESLES-00042", Bytes);
        M::SlotState[3] = 1;
        EXPECT_TRUE(M::RefreshSlotInfo()) << Damage.What;
        ExpectNoSlotUsed();
    }
    M::iCurSlot = 5;
    ASSERT_TRUE(M::SaveGameData(5));
    EXPECT_FALSE(M::RefreshSlotInfo());
    for (int i = 0; i < M::SLOT_COUNT; i++)
        EXPECT_EQ(M::SlotState[i], i == 5 ? 1 : 0) << i;
    EXPECT_TRUE(fs::exists(Dir / "Save3.dat"));

    // The index missing beside "icon.sys" is damage too.
    fs::remove(Dir / "BESLES-00042");
    EXPECT_TRUE(M::RefreshSlotInfo());
}

TEST_F(McSaveDataTest, ARecordTooLongForItsAreaRefusesTheWholeSave)
{
    // The record's text without its name: the name that makes it 400
    // characters (401 bytes with its zero) is refused, one shorter fits.
    const size_t Fixed = Record("", 12, 0, 5, "03-07-2026", "09:05:01").size();
    Game->m_szCurrentProfile = std::string(M::AREA_SIZE - Fixed, 'N').c_str();
    M::iCurSlot = 4;
    EXPECT_FALSE(M::SaveGameData(4));
    EXPECT_TRUE(CardFiles().empty());
    EXPECT_EQ(M::SlotProfileName[4].Len(), 0);
    EXPECT_NE(std::string(*Log).find("slot 4"), std::string::npos) << *Log;
    Game->m_szCurrentProfile = std::string(M::AREA_SIZE - Fixed - 1, 'N').c_str();
    ASSERT_TRUE(M::SaveGameData(4));
    EXPECT_FALSE(M::RefreshSlotInfo());
    EXPECT_EQ(M::SlotProfileName[4].Len(), (int)(M::AREA_SIZE - Fixed - 1));

    // Another slot's record read from the card, short in its area but too
    // long once written out in full, fails a save into any slot: nothing
    // on the card or in the tables changes.
    PutIndex({{2, "ProfileName ProfileName=" + std::string(360, 'x') + "\n"}});
    ASSERT_FALSE(M::RefreshSlotInfo());
    ASSERT_EQ(M::SlotState[2], 1);
    ASSERT_EQ(M::SlotProfileName[2].Len(), 360);
    const auto Before = CardFiles();
    Game->m_szCurrentProfile = "ALPHA";
    M::iCurSlot = 5;
    Log.Empty();
    EXPECT_FALSE(M::SaveGameData(5));
    EXPECT_EQ(CardFiles(), Before);
    EXPECT_EQ(M::SlotState[5], 0);
    EXPECT_EQ(M::SlotProfileName[5].Len(), 0);
    EXPECT_EQ(M::SlotProfileName[2].Len(), 360);
    EXPECT_NE(std::string(*Log).find("slot 2"), std::string::npos) << *Log;

    // No slot to save in.
    M::iCurSlot = 10;
    EXPECT_FALSE(M::SaveGameData(10));
    EXPECT_EQ(CardFiles(), Before);
}

TEST_F(McSaveDataTest, RecordsReadAsTheKeyLinesSay)
{
    const struct
    {
        const char* Area;
        const char* Name;
        int Campaign0;
        const char* Account;
    } Cases[] = {
        {"ProfileName ProfileName=TWO WORDS\n", "TWO", 0, ""},
        {"ProfileName ProfileName=CUT,HERE\n", "CUT", 0, ""},
        {"ProfileName ProfileName=BAR|PlayerCampaign0 PlayerCampaign0=7\n", "BAR", 7, ""},
        {"ProfileName ProfileName=\"QUOTED NAME\"\n", "QUOTED NAME", 0, ""},
        {"ProfileName ProfileName=A//B\nPlayerCampaign0 PlayerCampaign0=3\n", "A", 3, ""},
        {"profilename PROFILENAME=lower\nplayercampaign0 playercampaign0=0012\n", "lower", 12, ""},
        {"Unknown Key=1\nAccountName AccountName=acc\nProfileName ProfileName=P\n", "P", 0, "acc"},
        {"ProfileNameX ProfileName=NOPE\n", "", 0, ""},
        {"ProfileName ProfileName=FIRST\n// a note\nPlayerCampaign0 PlayerCampaign0=9\n", "FIRST", 0, ""},
    };
    Mc().CreateGameDirectory(0);
    for (const auto& Case : Cases)
    {
        PutIndex({{6, Case.Area}});
        EXPECT_FALSE(M::RefreshSlotInfo()) << Case.Area;
        EXPECT_EQ(M::SlotState[6], 1) << Case.Area;
        EXPECT_STREQ(*M::SlotProfileName[6], Case.Name) << Case.Area;
        EXPECT_EQ(M::SlotPlayerCampaign0[6], Case.Campaign0) << Case.Area;
        EXPECT_STREQ(*M::SlotAccountName[6], Case.Account) << Case.Area;
    }

    // An area filled to its last byte without a zero is read within its
    // own bytes, not into the next.
    std::string Full = "ProfileName ProfileName=" + std::string(M::AREA_SIZE, 'F');
    Full.resize(M::AREA_SIZE);
    PutIndex({{0, Full}, {1, "PlayerCampaign0 PlayerCampaign0=4\n"}});
    EXPECT_FALSE(M::RefreshSlotInfo());
    EXPECT_EQ(M::SlotProfileName[0].Len(), M::AREA_SIZE - 24);
    EXPECT_EQ(M::SlotPlayerCampaign0[0], 0);
    EXPECT_EQ(M::SlotPlayerCampaign0[1], 4);
}
} // namespace
