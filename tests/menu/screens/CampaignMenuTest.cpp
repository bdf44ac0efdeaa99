// The campaign page: showing it accepts the veteran campaign and opens
// pre-game planning over it, unless that campaign is completed; statuses,
// preview, reset through key Y and its boxes, escape.
#include "menu/screens/CampaignMenuHandlers.h"
#include "menu/screens/CampaignMenuManager.h"
#include "menu/screens/PGZolvaManager.h"
#include "tests/menu/screens/PreGameFixture.h"

namespace
{
using Lookup = CMenuScreenLookup;

// Runs the real campaign manager over the planning fixture's packages. The global managers have to
// be in place before a test calls Display(), because showing the page can go straight on to
// planning.
class CampaignMenuTest : public PreGameTest
{
protected:
    CampaignMenuManager* Campaign = nullptr;

    void SetUp() override
    {
        PreGameTest::SetUp();
        // The previews are compared by material pointer, so each picture a test expects must
        // already be in the front-end package. P_Mission3 is the one mission picture needed: it
        // belongs to the elite campaign at progress 3.
        for (const char* Name : {"P_CAMPAIGNSTART", "P_CAMPAIGNEND", "P_Mission3"})
            Menus->addTextureToPackage(nullptr, g_pMenuPackages[2], FString(Name));
        // Made and initialized before the campaign manager, whose constructor takes the pointer to
        // it.
        g_pPGZolvaManager = new PGZolvaManager(g_pDisplayPageStack, g_pInputPageStack, Menus);
        g_pPGZolvaManager->InitializePages(0, nullptr);
        Campaign = g_pCampaignMenuManager =
            new CampaignMenuManager(g_pDisplayPageStack, g_pInputPageStack, Menus, g_pPGZolvaManager);
        Campaign->InitializePages();
        // A page at the bottom of both stacks lets the tests see how many pages the campaign menu
        // adds and removes above it.
        g_pDisplayPageStack->Push(Page(2, "P_Main"), true);
        g_pInputPageStack->Push(Page(2, "P_Main"), true);
    }
    std::string Status(const char* Button) const
    {
        MNU_CButtonInstance* B = Lookup::FindButton(Page(2, "P_Campaign"), Button);
        return B->m_mapLabels["L_Status"];
    }
    MNU_CMaterial* Preview() const
    {
        // The page element only holds the widget; the material belongs to the image inside, so the
        // cast relies on I_CurrentMission being an image.
        return static_cast<MNU_CImage*>(Lookup::FindElement(Page(2, "P_Campaign"), "I_CurrentMission")->m_pWidget)
            ->m_pMaterial;
    }
};
} // namespace

TEST_F(CampaignMenuTest, ShowingThePageAcceptsTheVeteranCampaignAndOpensPlanning)
{
    // The stored difficulty differs from the one that showing the page accepts, so the checks can
    // tell them apart: the focus still goes to B_ELITE, while the option ends up as veteran.
    GGameOptions->m_eCampaignDifficulty = MISSION_Elite;
    Campaign->Display();
    EXPECT_EQ(Names(g_pDisplayPageStack),
              (std::vector<std::string>{"P_Main", "P_Campaign", "P_PreGame", "P_PreGameBriefing"}));
    // One page fewer than on the display stack: the briefing is drawn above P_PreGame but takes no
    // input.
    EXPECT_EQ(Names(g_pInputPageStack), (std::vector<std::string>{"P_Main", "P_Campaign", "P_PreGame"}));
    EXPECT_EQ(Manager->GetMissionDifficulty(), MISSION_Veteran);
    EXPECT_EQ(Manager->GetCurrentMissionGameType(), 1);
    EXPECT_EQ(Manager->GetCurrentMission(), FString("Mission7"));
    EXPECT_EQ(GGameOptions->m_eCampaignDifficulty, MISSION_Veteran);
    EXPECT_EQ(Page(2, "P_Campaign")->m_pFocusedElement, Focusable(2, "P_Campaign", "B_ELITE"))
        << "the last accepted difficulty has the focus";
    // No campaign started: every status says so, the preview is the start's.
    for (const char* Button : {"B_RECRUIT", "B_VETERAN", "B_ELITE"})
        EXPECT_EQ(Status(Button), "NOT STARTED") << Button;
    EXPECT_EQ(Lookup::FindButton(Page(2, "P_Campaign"), "B_VETERAN")->m_mapLabels["L_Difficulty"], "LEVEL 2");
    EXPECT_EQ(Preview(), MNU_CUtil::FindMaterialInPackage(g_pMenuPackages[2], "P_CAMPAIGNSTART"));
    EXPECT_EQ(g_pMsgBoxManager->GetCurrentMsgBox(), -1);
}

TEST_F(CampaignMenuTest, ACompletedVeteranCampaignKeepsThePageUpWithBox2)
{
    // Progress is indexed by campaign: 0 for recruit, 1 for veteran, 2 for elite. The 8 makes the
    // veteran status COMPLETED, and the 3 gives the elite status the name of Mission3.
    Manager->Progress[1] = 8;
    Manager->Progress[2] = 3;
    Campaign->Display();
    // The box takes the place of the planning pages, so neither P_PreGame nor its briefing is
    // here.
    EXPECT_EQ(Names(g_pDisplayPageStack), (std::vector<std::string>{"P_Main", "P_Campaign", "P_MsgBox"}));
    EXPECT_EQ(g_pMsgBoxManager->GetCurrentMsgBox(), CampaignMenuManager::MSGBOX_Completed);
    EXPECT_EQ(Status("B_RECRUIT"), "NOT STARTED");
    EXPECT_EQ(Status("B_VETERAN"), "COMPLETED");
    EXPECT_EQ(Status("B_ELITE"), "Name of Mission3");

    // Focus follows the preview: the elite campaign's third mission.
    Lookup::FocusElement(Page(2, "P_Campaign"), "B_ELITE");
    // Moving the focus is enough to change the manager's current difficulty; no click takes place.
    EXPECT_EQ(Campaign->m_eCurrentDifficulty, MISSION_Elite);
    EXPECT_EQ(Preview(), MNU_CUtil::FindMaterialInPackage(g_pMenuPackages[2], "P_Mission3"));
}

TEST_F(CampaignMenuTest, KeyYResetsAStartedCampaignOnlyAfterConfirming)
{
    Manager->Progress[1] = 8;
    Manager->Progress[2] = 3;
    Campaign->Display();
    // The box raised by Display() has to go first, or it would still be the current one when the
    // checks below ask which box key Y opened.
    g_pMsgBoxManager->CloseMsgBox(CampaignMenuManager::MSGBOX_Completed);
    MNU_CFocusable* Recruit = Focusable(2, "P_Campaign", "B_RECRUIT");
    MNU_CFocusable* Elite = Focusable(2, "P_Campaign", "B_ELITE");

    // The key goes directly to the button, past the input stack. Value 3 is key Y, and 2, used
    // further down, is key X.
    Recruit->KeyDown((MNU_CWidget::TKey)3);
    EXPECT_EQ(g_pMsgBoxManager->GetCurrentMsgBox(), CampaignMenuManager::MSGBOX_CannotReset) << "progress 0";
    g_pMsgBoxManager->CloseMsgBox(CampaignMenuManager::MSGBOX_CannotReset);
    Elite->KeyDown((MNU_CWidget::TKey)2);
    EXPECT_EQ(g_pMsgBoxManager->GetCurrentMsgBox(), -1) << "key X does nothing";

    Lookup::FocusElement(Page(2, "P_Campaign"), "B_ELITE");
    Elite->KeyDown((MNU_CWidget::TKey)3);
    EXPECT_EQ(g_pMsgBoxManager->GetCurrentMsgBox(), CampaignMenuManager::MSGBOX_Reset) << "progress 3";
    EXPECT_EQ(Manager->Progress[2], 3) << "not before the answer";
    g_pMsgBoxManager->CloseMsgBox(CampaignMenuManager::MSGBOX_Reset);
    // The answer is handed to the manager directly, so this checks what the manager does on accept
    // and not how the box delivers it.
    Campaign->MsgBoxAccept(CampaignMenuManager::MSGBOX_Reset);
    EXPECT_EQ(GPreGameCalls.back(), "reset 3");
    EXPECT_EQ(Status("B_ELITE"), "NOT STARTED");
    EXPECT_EQ(Status("B_VETERAN"), "COMPLETED");
    EXPECT_EQ(Preview(), MNU_CUtil::FindMaterialInPackage(g_pMenuPackages[2], "P_CAMPAIGNSTART"));
}

TEST_F(CampaignMenuTest, EscapePopsOnePageOfEachStack)
{
    // With the veteran campaign completed, Display() stops at the campaign page, so a single
    // escape should leave P_Main alone on each stack.
    Manager->Progress[1] = 8;
    Campaign->Display();
    g_pMsgBoxManager->CloseMsgBox(CampaignMenuManager::MSGBOX_Completed);
    Focusable(2, "P_Campaign", "B_RECRUIT")->Escape();
    EXPECT_EQ(Names(g_pDisplayPageStack), std::vector<std::string>{"P_Main"});
    EXPECT_EQ(Names(g_pInputPageStack), std::vector<std::string>{"P_Main"});
}
