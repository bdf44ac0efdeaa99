// The profile save data over the program's restart in place: a pass saves a
// profile on the card in port 0, the next pass (its menus' managers and
// slot tables made anew) reads it back from the card.
#include <gtest/gtest.h>

#include <string>

#include "ProgramTestSupport.h"
#include "console/host/MemoryCardHost.h"
#include "game/campaign/UKvGameManager.h"
#include "menu/screens/MemoryCardManager.h"
#include "menu/screens/MemoryCardMenuManager.h"
#include "platform/UPSX2McManager.h"
#include "program/LevelChange.h"
#include "tests/fixtures/HostTree.h"
#include "tests/fixtures/LevelFixture.h"

namespace
{
using MCard = MemoryCardMenuManager;

struct FSavedProfile
{
    MemoryCardManager* Manager;
    bool Saved;
};
FSavedProfile GSavedProfile;

// Start-up's card step, then the card's state as the menus poll it.
void StartCard()
{
    MemoryCardManager::Create()->state = 0;
    gMcManager->CheckStatus();
    gMcManager->WaitStatus(1);
}

TEST(ProfileSaveData, IsWrittenInOnePassAndReadInTheNext)
{
    FProgramRoot Root;
    RunProgram(Root, "-map=menu", [] {
        ASSERT_TRUE(McHostInsert(0, (std::string(GRootPath()) + "/card").c_str()));
        McHostFormat(0, true);
        EnterRestartPoint();
        StartCore();
        StartCard();
        UKvGameManager* Game = NewBareObject<UKvGameManager>("ProfileSaveGame");
        Game->m_szCurrentProfile = "ALPHA";
        Game->m_aCampaignProgress[0] = 2;
        Game->m_aCampaignProgress[2] = 1;
        GGameManager = Game;
        MCard::iCurSlot = 3;
        GSavedProfile.Saved = MCard::SaveGameData(3);
        GSavedProfile.Manager = MemoryCardManager::mMemoryCardManager;

        RestartLevel();
        EXPECT_EQ(MemoryCardManager::mMemoryCardManager, nullptr);
        EXPECT_EQ(MCard::SlotProfileName[3].Len(), 0);
        StartCore();
        StartCard();
        ASSERT_TRUE(GSavedProfile.Saved);
        EXPECT_FALSE(MCard::RefreshSlotInfo());
        for (int i = 0; i < MCard::SLOT_COUNT; i++)
            EXPECT_EQ(MCard::SlotState[i], i == 3 ? 1 : 0) << i;
        EXPECT_STREQ(*MCard::SlotProfileName[3], "ALPHA");
        EXPECT_EQ(MCard::SlotPlayerCampaign0[3], 2);
        EXPECT_EQ(MCard::SlotPlayerCampaign2[3], 1);
        // The virtual clock's fixed date. (The card's path is made again: a
        // string made before the restart went with the heap.)
        EXPECT_STREQ(*MCard::SlotSaveDate[3], "01-01-2001");
        EXPECT_STREQ(*MCard::SlotTimePlayed[3], "12:00:00");
        EXPECT_EQ(ReadFile(std::string(GRootPath()) + "/card/files/BESLES-00042/Save3.dat").substr(0, 50),
                  std::string("ProfileName ProfileName=ALPHA\nSaveDate SaveDate=1-1-2001\n\0\0", 59).substr(0, 50));
    });
}
} // namespace
