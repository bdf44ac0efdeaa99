// The profile screens of the sample disc as the console client shows them
// (the front end's picture fixture), with a card of the card stand-in in
// port 0, against golden pictures. Nothing in the program's pages reaches these screens: the save
// list opens as the saved-mission box's accept opens it, the keyboard as a
// client opens it.
#include <gtest/gtest.h>

#include <filesystem>

#include "console/host/MemoryCardHost.h"
#include "core/FFileManager.h"
#include "core/XnLocalize.h"
#include "game/campaign/UKvGameManager.h"
#include "materials/XnCanvas.h"
#include "menu/interaction/XnKvZolvaInteractionInGame.h"
#include "menu/interaction/XnKvZolvaInteractionMain.h"
#include "menu/framework/MNU_List.h"
#include "menu/framework/MNU_Page.h"
#include "menu/framework/MNU_PageStack.h"
#include "menu/framework/MNU_Text.h"
#include "menu/screens/IGEventHandlers.h"
#include "menu/screens/MCProfileMenuManager.h"
#include "menu/screens/MemoryCardManager.h"
#include "menu/screens/MemoryCardMenuManager.h"
#include "menu/screens/MenuScreenLookup.h"
#include "menu/screens/VirtualKeyBoardManager.h"
#include "platform/UPSX2McManager.h"
#include "tests/fixtures/HostTree.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/ScratchSystem.h"
#include "tests/program/input/FrontEndPictureFixture.h"

namespace
{
using MCard = MemoryCardMenuManager;

// The keyboard's client: what it was given.
struct FTypedName : KvZolvaVKBResultHandler
{
    std::string Accepted;
    int Cancels = 0;
    void KeyBoardEntryAccepted(const FString& Text) override { Accepted = *Text; }
    void KeyBoardEntryCanceled() override { Cancels++; }
};

// The stick byte that reads as Value (-1..1), outside the rest band.
BYTE StickByte(FLOAT Value)
{
    if (Value < 0.f)
        return (BYTE)(96 - (INT)(-Value * 96.f + 0.5f));
    return (BYTE)(149 + (INT)(Value * 106.f + 0.5f));
}

class ProfileScreensPicture : public FFrontEndPictureTest
{
protected:
    UKvGameManager* Game = nullptr;
    fs::path CardDir;

    void SetUp() override
    {
        FDeviceFrameTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(
            PrepareMenuDisc({"SYSTEM.int", "PregameMenus.int", "MemoryCard.int", "VirtualKeyBoard.int"}));

        // The card in port 0 holds one profile, in slot 1.
        McHostReset();
        CardDir = MakeTempDir("profilescreens") / "card";
        ASSERT_TRUE(McHostInsert(0, CardDir.c_str()));
        McHostFormat(0, true);
        MemoryCardManager::Create();
        gMcManager->Init(nullptr);
        MemoryCardManager::mMemoryCardManager->state = 0;
        MemoryCardManager::mMemoryCardManager->active = 0;
        MCard::ClearSlotInfo();
        Game = NewBareObject<UKvGameManager>("ProfileScreensGame");
        Game->m_szCurrentProfile = "ALPHA";
        GGameManager = Game;
        ASSERT_TRUE(MCard::CreateGameData());
        MCard::iCurSlot = 1;
        ASSERT_TRUE(MCard::SaveGameData(1));
        RefreshCard();

        LoadFrontEnd();
        ASSERT_NE(g_pVKBManager, nullptr);
        ASSERT_NE(g_pMCProfileMenuManager, nullptr);
        ASSERT_NE(g_pIGMBoxHandler, nullptr);
        ASSERT_NE(g_pMemoryCardMenuManager, nullptr);

        // Open, then aligned: the pad reads from the next poll on.
        Frame();
        Frame();
    }
    void TearDown() override
    {
        UnloadFrontEnd();
        MemoryCardManager::mMemoryCardManager->state = 0;
        MemoryCardManager::mMemoryCardManager->active = 0;
        MCard::ClearSlotInfo();
        delete[] MCard::pLastSaveBuffer;
        MCard::pLastSaveBuffer = nullptr;
        McHostReset();
        fs::remove_all(CardDir.parent_path());
        GGameManager = nullptr;
        FDeviceFrameTest::TearDown();
    }
    // The card's state cached anew, as the menus' polling does over time.
    static void RefreshCard()
    {
        for (int i = 0; i < 60; i++)
        {
            gMcManager->CheckStatus();
            gMcManager->WaitStatus(1);
        }
    }
    // A button pressed for a frame and released.
    void Press(_WORD Button)
    {
        PadHostPress(0, 0, Button);
        Frame();
        PadHostRelease(0, 0, Button);
        Frame();
    }
    // The left stick pushed all the way at Degrees clockwise from up (-1:
    // at rest), held for a frame.
    void Point(FLOAT Degrees)
    {
        const bool Rest = Degrees < 0.f;
        const FLOAT R = Degrees * 3.14159265f / 180.f;
        PadHostSetStick(0, 0, PADAXIS_LX, Rest ? 128 : StickByte(std::sin(R)));
        PadHostSetStick(0, 0, PADAXIS_LY, Rest ? 128 : StickByte(-std::cos(R)));
        Frame();
    }
    // The middle of key k's sector.
    static FLOAT KeyAngle(INT k) { return (k - 0.5f) * 360.f / 26.f; }
    static const char* Top() { return g_pDisplayPageStack->Peek(false)->m_szName; }
    static MNU_CList* ProfileList()
    {
        return CMenuScreenLookup::FindList(CMenuScreenLookup::FindPage(11, "P_memorycard"), "SL_Profiles");
    }
    // The list opened for a save, as accepting the saved-mission box opens it.
    void OpenSaveList()
    {
        g_pIGMBoxHandler->MsgBoxAccept(IGBOX_SaveProfile);
        Frame();
        ASSERT_STREQ(Top(), "P_memorycard");
    }
};
} // namespace

// The ten slots, ALPHA in slot 1 and the rest empty; Down on the pad moves
// the highlight to ALPHA and the information area below follows it.
TEST_F(ProfileScreensPicture, TheSaveListOfTheCardsSlots)
{
    OpenSaveList();
    Press(PAD_Down);
    ASSERT_EQ(ProfileList()->m_nSelection, 1);
    EXPECT_EQ(ProfileList()->m_lstItems[1].m_lstColumns[0].m_strText, "ALPHA");
    ExpectPicture("menu_profile_list");
}

// A on an empty slot closes the list and starts the save's checks: the
// message box with the checking text and no buttons.
TEST_F(ProfileScreensPicture, PickingAnEmptySlotChecksTheCard)
{
    OpenSaveList();
    Press(PAD_Down);
    Press(PAD_Down);
    Press(PAD_Cross);
    EXPECT_EQ(MemoryCardManager::mMemoryCardManager->state, MCard::MC_SAVE_CHECKING_INFO);
    EXPECT_EQ(MCard::iCurSlot, 2);
    ASSERT_STREQ(Top(), "P_MsgBox");
    EXPECT_EQ(g_pMemoryCardMenuManager->m_pMessage->m_strText,
              std::string(Localize("P_MemoryCard", "MCMESSAGE_CHECKING", "MemoryCard")));
    ExpectPicture("menu_card_checking");

    // The save runs through to its end on the card.
    for (int i = 0; i < 200 && MemoryCardManager::mMemoryCardManager->state != MCard::MC_SAVE_SAVESUCCESSFUL; i++)
        Frame();
    ASSERT_EQ(MemoryCardManager::mMemoryCardManager->state, MCard::MC_SAVE_SAVESUCCESSFUL);
    Frame(); // the success shown, its OK focused
    Press(PAD_Cross);
    EXPECT_EQ(MemoryCardManager::mMemoryCardManager->active, 0);
    EXPECT_EQ(MCard::SlotState[2], 1);
}

// Typed with the pad: B (replacing the preset), R, then Circle deletes it,
// R1 turns to the small letters and o is typed; the stick stays on o, which
// is highlighted, the accept field hidden. With the stick back at rest A
// accepts the name.
TEST_F(ProfileScreensPicture, TheKeyboardTypedWithThePad)
{
    FTypedName Client;
    g_pVKBManager->Display(FString(Localize("PROFILES", "NEWPROFILE", "PregameMenus")), &Client, 1, 8);
    g_pVKBManager->SetText(FString("ALPHA"));
    Frame();
    ASSERT_STREQ(Top(), "P_VirtualKeyBoard");
    EXPECT_EQ(Viewport->bVirtualKeyboard, 1);
    for (const auto& [Key, Button] : {std::pair{2, PAD_Cross}, std::pair{18, PAD_Cross}})
    {
        Point(KeyAngle(Key));
        Press(Button);
    }
    EXPECT_STREQ(*g_pVKBManager->m_strText, "BR");
    Press(PAD_Circle);
    Press(PAD_R1);
    Point(KeyAngle(15));
    Press(PAD_Cross);
    EXPECT_STREQ(*g_pVKBManager->m_strText, "Bo");
    ExpectPicture("menu_virtual_keyboard");

    Point(-1.f);
    Press(PAD_Cross);
    EXPECT_EQ(Client.Accepted, "Bo");
    EXPECT_EQ(Viewport->bVirtualKeyboard, 0) << "closed";
}
