// The split-screen set-up of the sample disc as the console client shows
// it (the front end's picture fixture), driven by pads 0 and 1.
// Nothing in the program's pages opens the set-up (the main menu's
// split-screen button is disabled): the custom missions menu opens as that
// button opens it.
#include <gtest/gtest.h>

#include "game/XnKvGame.h"
#include "game/campaign/UKvGameManager.h"
#include "engine/UKvGameOptions.h"
#include "engine/UKvMissionDescription.h"
#include "game/pawns/XnKvWeaponsManager.h"
#include "materials/XnCanvas.h"
#include "menu/interaction/XnKvZolvaInteractionMain.h"
#include "menu/framework/MNU_PageStack.h"
#include "menu/screens/CustomMenuManager.h"
#include "menu/screens/KvSplitScreenManager.h"
#include "platform/PSX2Main.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/ScratchSystem.h"
#include "tests/program/input/FrontEndPictureFixture.h"

namespace
{
class SplitScreenPicture : public FFrontEndPictureTest
{
protected:
    UKvGameManager* Game = nullptr;
    ULevel* Entry = nullptr;

    void SetUp() override
    {
        FDeviceFrameTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(
            PrepareMenuDisc({"SYSTEM.int", "PregameMenus.int", "Kv3rdWeapons.int", "KvMenu.int", "XBoxLive.int"}));
        // A practice mission whose kit is the sample rifle alone; the
        // catalogue holds that rifle, so its slot's list has one record and
        // the other slots none.
        GGameOptions = NewBareObject<UKvGameOptions>("SplitScreenOptions");
        GGameOptions->CustomMissionGameType = GAMETYPE_PracticeMode;
        GGameOptions->CustomMissionDifficulty = MISSION_Veteran;
        GKvMissionDescription = NewBareObject<UKvMissionDescription>("SplitScreenDescription");
        const char* const Kit[4] = {"Kv3rdWeapons.KvSampleMP5", "Gear_None", "Gear_None", "Gear_None"};
        for (INT Slot = 0; Slot < 4; Slot++)
            GKvMissionDescription->m_PlayerEquipment.Items[Slot] = Kit[Slot];
        GWeaponsManager = NewBareObject<UKvWeaponsManager>("SplitScreenWeapons");
        FWeaponClass& Rifle = GWeaponsManager->WeaponClasses(GWeaponsManager->WeaponClasses.AddZeroed());
        Rifle.ClassName = "Kv3rdWeapons.KvSampleMP5";
        Rifle.Category = 1;
        Game = NewBareObject<UKvGameManager>("SplitScreenGame");
        Game->m_szCurrentMission = "SampleMission";
        GGameManager = Game;
        GSplitScreenMenu = 0;

        LoadFrontEnd();
        ASSERT_NE(g_pCustomMenuManager, nullptr);
        ASSERT_NE(g_pCustomMenuManager->m_pSplitScreenManager, nullptr);

        // The front end runs on the entry map, where the second pad drives
        // the first viewport. Both pads in, open, then aligned: they read
        // from the next poll on.
        Entry = ConstructObject<ULevel>(ULevel::StaticClass());
        Entry->LevelURL.Map = "Entry.vqm";
        FPadInputFixture::Engine->GLevel = Entry;
        PadHostPlug(1, 0);
        Frame();
        Frame();
    }
    void TearDown() override
    {
        SplitScreenMenuManager* Split = g_pCustomMenuManager ? g_pCustomMenuManager->m_pSplitScreenManager : nullptr;
        UnloadFrontEnd();
        // The front end's tear-down leaves the set-up to the restart.
        delete Split;
        FPadInputFixture::Engine->GLevel = nullptr;
        delete Entry;
        GGameManager = nullptr;
        GWeaponsManager = nullptr;
        GKvMissionDescription = nullptr;
        GGameOptions = nullptr;
        GSplitScreenMenu = 0;
        FDeviceFrameTest::TearDown();
    }
    // Buttons of a pad, each pressed for a frame and released.
    void Press(INT Pad, std::initializer_list<_WORD> Buttons)
    {
        for (_WORD Button : Buttons)
        {
            PadHostPress(Pad, 0, Button);
            Frame();
            PadHostRelease(Pad, 0, Button);
            Frame();
        }
    }
    static const char* Top(const MNU_CPageStack* Stack) { return Stack->Peek(false)->m_szName; }
};
} // namespace

// Pad 0 starts the set-up from the custom missions menu and confirms; pad 1
// picks the third face meanwhile. The picture shows both columns over the
// background: the first player waiting with face 0 and the rifle, the
// second on his settings page with his face. Pad 1's confirmation then
// launches the split-screen practice mission once, its waiting page never
// shown.
TEST_F(SplitScreenPicture, BothPadsThroughTheSetUpToTheLaunch)
{
    g_pCustomMenuManager->m_bSplitScreen = 1;
    g_pCustomMenuManager->Display();
    Frame();
    Press(0, {PAD_Down, PAD_Down, PAD_Down, PAD_Cross});
    ASSERT_STREQ(Top(g_pDisplayPageStack), "P_splitp2_settings");
    ASSERT_STREQ(Top(g_pInputPageStack1), "P_splitp2_settings");
    Press(1, {PAD_Cross, PAD_Right, PAD_Right, PAD_Cross});
    EXPECT_EQ(GKvMissionDescription->SplitFaceIndex2, 2);
    Press(0, {PAD_Down, PAD_Down, PAD_Down, PAD_Cross});
    EXPECT_STREQ(Top(g_pInputPageStack), "P_splitp1_Waiting");
    EXPECT_EQ(g_pCustomMenuManager->m_pSplitScreenManager->m_iReadyCount, 1);
    EXPECT_EQ(GSplitScreenMenu, 0);
    EXPECT_EQ(*GKvMissionDescription->SplitPlayer1Equipment.Items, FString("Kv3rdWeapons.KvSampleMP5"));
    ExpectPicture("menu_split_screen_setup");

    Press(1, {PAD_Down, PAD_Down, PAD_Down, PAD_Cross});
    EXPECT_EQ(GSplitScreenMenu, 1);
    EXPECT_EQ(Game->GetCurrentMissionGameType(), GAMETYPE_PracticeModeSplitScreen);
    EXPECT_EQ(Game->m_szGameTypeClassName, FString("KvGame.KvPracticeModeGameForSplitScreen"));
    EXPECT_STREQ(Top(g_pDisplayPageStack), "P_splitp2_settings");
}
