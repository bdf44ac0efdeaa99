/*
 * Runs the campaign page, where a difficulty is picked, accepted or reset. InitializePages wires
 * the page once; Display then pushes it, restores the stored difficulty, fills in status and
 * picture, and goes straight on to accept the veteran campaign. Focus events keep
 * m_eCurrentDifficulty current, and both the preview and a confirmed reset work from that field.
 * Accepting stores the choice in the game manager and options, saves the profile and opens the
 * pre-game page.
 */
#include "menu/screens/CampaignMenuManager.h"

#include "core/XnLocalize.h"
#include "game/campaign/UKvGameManager.h"
#include "engine/UKvGameOptions.h"
#include "menu/interaction/XnKvZolvaHandlers.h"
#include "menu/interaction/XnKvZolvaInteraction.h"
#include "menu/framework/MNU_ButtonInstance.h"
#include "menu/framework/MNU_Image.h"
#include "menu/framework/MNU_Page.h"
#include "menu/framework/MNU_Util.h"
#include "menu/screens/CampaignMenuHandlers.h"
#include "menu/screens/MenuScreenLookup.h"
#include "menu/screens/PGZolvaManager.h"

CampaignMenuManager* g_pCampaignMenuManager = nullptr;

namespace
{
typedef CMenuScreenLookup Lookup;

// Has to match PACKAGE_FrontEnd, the package into which the interaction loads the mission previews
// this page looks up.
constexpr INT CampaignFrontEndSlot = 2;
constexpr const char* CampaignMenuFile = "PregameMenus";
constexpr const char* CampaignBgMovie = "P_Menus\\BG_multiplayer.bik";

// The difficulties' buttons, recruit first.
const char* const CampaignDifficultyButtons[3] = {"B_RECRUIT", "B_VETERAN", "B_ELITE"};

MNU_CPage* CampaignPageOf()
{
    return Lookup::FindPage(CampaignFrontEndSlot, "P_Campaign");
}

FString CampaignBoxText(const char* Key)
{
    return FString(Localize("CAMPAIGNMSGBOX", Key, CampaignMenuFile));
}

// Id comes back in MsgBoxAccept when a handler is given. Title and Text are localization keys, not
// the words shown.
void CampaignRaiseBox(INT Id, const char* Title, const char* Text, unsigned Buttons, KvZolvaMessageBoxHandler* Handler)
{
    if (g_pMsgBoxManager)
        g_pMsgBoxManager->DisplayMsgBox(Id, CampaignBoxText(Title), CampaignBoxText(Text), Buttons, 0, Handler, FString(), FString(),
                                        0, 0);
}
} // namespace

// Only keeps the pointers; the page is first touched in InitializePages.
CampaignMenuManager::CampaignMenuManager(MNU_CPageStack* Display, MNU_CPageStack* Input,
                                         UKvZolvaInteraction* Interaction, PGZolvaManager* PreGame)
    : m_pInteraction(Interaction), m_pDisplayStack(Display), m_pInputStack(Input), m_pPreGame(PreGame)
{
}

void CampaignMenuManager::InitializePages()
{
    MNU_CPage* Page = CampaignPageOf();
    if (Page)
        MNU_CUtil::SelectDefaultElement(Page);
    Lookup::PushEventHandler(Page, new KvCampaignButtonHandler(this));
    Lookup::PushPageHandler(
        Page, new KvNavigationPageHandler(m_pInteraction, FString("A,CAMPAIGN_A,B,CAMPAIGN_B,Y,CAMPAIGN_Y"), Page));
    Lookup::Label(Page, "L_Title", CampaignMenuFile);
    Lookup::Label(Page, "L_Title2", CampaignMenuFile);
    // Difficulties start at 1 and the button table at 0, hence d + 1: "B_ELITE" at index 2 gets
    // the name of difficulty 3.
    for (INT d = 0; d < 3; d++)
        if (MNU_CButtonInstance* Button = Lookup::FindButton(Page, CampaignDifficultyButtons[d]))
            if (GGameManager)
                Button->SetLabel("L_Difficulty", *GGameManager->GetLocalizedDifficulty((EMissionDifficulty)(d + 1)));
    if (Page && m_pInteraction)
        m_pInteraction->SetBgVid(Page, "PH_Vid", FString(CampaignBgMovie), nullptr);
}

void CampaignMenuManager::Display()
{
    MNU_CPage* Page = CampaignPageOf();
    if (m_pInteraction)
    {
        m_pInteraction->PushPageForDisplay(Page, 1);
        m_pInteraction->PushPageForInput(Page, 1);
    }
    // Without game options the veteran difficulty stands in.
    const BYTE Chosen = GGameOptions ? GGameOptions->m_eCampaignDifficulty : (BYTE)MISSION_Veteran;
    // Only 1 to 3 are set in this system; anything else is shown as the
    // veteran campaign, the one accepted below.
    m_eCurrentDifficulty =
        Chosen >= MISSION_Recruit && Chosen <= MISSION_Elite ? (EMissionDifficulty)Chosen : MISSION_Veteran;
    if (GGameManager)
    {
        GGameManager->SetCurrentMission(GGameManager->GetMissionByCampaignIndex(CAMPAIGN_MissionIndex, 0));
        GGameManager->SetMissionDifficulty(m_eCurrentDifficulty);
        GGameManager->SetUpPlayerEquipment();
        GGameManager->SaveCurrentProfile();
    }
    // The range check above makes this index valid. A stored 0 becomes veteran, 2, and so focuses
    // entry 1, "B_VETERAN".
    Lookup::FocusElement(Page, CampaignDifficultyButtons[m_eCurrentDifficulty - 1]);
    RefreshCampaignData();
    RefreshSelectedCampaignTexture();
    // Comes last, so the page is filled in before the pre-game page opens over it. If the veteran
    // campaign is completed, the message box appears instead.
    BTNAcceptPressed(MISSION_Veteran);
}

void CampaignMenuManager::RefreshCampaignData()
{
    if (!GGameManager)
        return;
    MNU_CPage* Page = CampaignPageOf();
    for (INT d = 0; d < 3; d++)
    {
        const EMissionDifficulty Difficulty = (EMissionDifficulty)(d + 1);
        // Index 0 means not started and is tested first; a completed campaign is told apart next,
        // and only what remains is a campaign in progress whose index names a mission.
        const INT Index = GGameManager->GetCampaignMissionIndex(Difficulty);
        FString Status;
        if (Index == 0)
            Status = Localize("P_Campaign", "CAMPAIGNNOTSTARTED", CampaignMenuFile);
        else if (GGameManager->IsCampaignCompleted(Difficulty))
            Status = Localize("P_Campaign", "CAMPAIGNCOMPLETED", CampaignMenuFile);
        else
            Status = GGameManager->GetLocalizedMissionName(GGameManager->GetMissionByCampaignIndex(Index, 0));
        if (MNU_CButtonInstance* Button = Lookup::FindButton(Page, CampaignDifficultyButtons[d]))
            Button->SetLabel("L_Status", *Status);
    }
}

void CampaignMenuManager::RefreshSelectedCampaignTexture()
{
    if (!GGameManager)
        return;
    const INT Index = GGameManager->GetCampaignMissionIndex(m_eCurrentDifficulty);
    // The same three cases as in RefreshCampaignData, but for the focused difficulty only. The two
    // fixed names are those LoadMapPreviewTextures adds to the mission list, and both sides derive
    // the material name through GetPreviewTextureName, so the lookup matches.
    const FString Mission = Index == 0 ? FString("CAMPAIGNSTART")
                            : GGameManager->IsCampaignCompleted(m_eCurrentDifficulty)
                                ? FString("CAMPAIGNEND")
                                : GGameManager->GetMissionByCampaignIndex(Index, 0);
    MNU_CPage* Page = CampaignPageOf();
    MNU_CElement* Preview = Lookup::FindElement(Page, "I_CurrentMission");
    // The element may be missing or hold another kind of widget; the picture is then left alone.
    if (MNU_CImage* Image = Preview ? dynamic_cast<MNU_CImage*>(Preview->m_pWidget) : nullptr)
        Image->m_pMaterial = MNU_CUtil::FindMaterialInPackage(Lookup::Package(CampaignFrontEndSlot),
                                                              *GGameManager->GetPreviewTextureName(Mission));
}

void CampaignMenuManager::BTNGetsFocus(EMissionDifficulty Difficulty)
{
    // Set before the refresh, which reads it. Moving the focus changes neither the mission nor the
    // profile; that waits for accept.
    m_eCurrentDifficulty = Difficulty;
    RefreshSelectedCampaignTexture();
}

void CampaignMenuManager::BTNAcceptPressed(EMissionDifficulty Difficulty)
{
    if (!GGameManager)
        return;
    // A completed campaign cannot be started again until it is reset, so this returns before
    // anything is set or saved.
    if (GGameManager->IsCampaignCompleted(Difficulty))
    {
        CampaignRaiseBox(MSGBOX_Completed, "CAMPAIGNCOMPLETED_TITLE", "CAMPAIGNCOMPLETED_MSG",
                 KvZolvaMessageBoxManager::MSGBOX_Accept, nullptr);
        return;
    }
    GGameManager->SetCurrentMissionGameType(GAMETYPE_StoryMode);
    GGameManager->SetCurrentMission(GGameManager->GetMissionByCampaignIndex(CAMPAIGN_MissionIndex, 0));
    GGameManager->SetMissionDifficulty(Difficulty);
    GGameManager->SetUpPlayerEquipment();
    // Written ahead of the save below, and read back by Display the next time the page opens.
    if (GGameOptions)
        GGameOptions->m_eCampaignDifficulty = (BYTE)Difficulty;
    GGameManager->SaveCurrentProfile();
    if (m_pPreGame)
        m_pPreGame->Display();
}

void CampaignMenuManager::BTNResetPressed(EMissionDifficulty Difficulty)
{
    // Only a started campaign, with an index above 0, can be reset. This box alone gets a handler,
    // because the reset itself happens in MsgBoxAccept after the player confirms.
    if (GGameManager && GGameManager->GetCampaignMissionIndex(Difficulty) > 0)
        CampaignRaiseBox(MSGBOX_Reset, "CAMPAIGNRESET_TITLE", "CAMPAIGNRESET_MSG", KvZolvaMessageBoxManager::MSGBOX_AcceptCancel,
                 this);
    else
        CampaignRaiseBox(MSGBOX_CannotReset, "CAMPAIGNCANTRESET_TITLE", "CAMPAIGNCANTRESET_MSG",
                 KvZolvaMessageBoxManager::MSGBOX_Accept, nullptr);
}

void CampaignMenuManager::BTNCancelPressed()
{
    // Both stacks are popped together; otherwise the page on screen and the page receiving keys
    // would differ.
    if (m_pDisplayStack)
        m_pDisplayStack->Pop(false);
    if (m_pInputStack)
        m_pInputStack->Pop(false);
}

void CampaignMenuManager::MsgBoxAccept(int Id)
{
    if (Id != MSGBOX_Reset || !GGameManager)
        return;
    // The box carries no difficulty, so the reset applies to the focused one. Status and picture
    // are then redrawn, as both depend on the progress just cleared.
    GGameManager->ResetCampaign(m_eCurrentDifficulty);
    RefreshCampaignData();
    RefreshSelectedCampaignTexture();
}
