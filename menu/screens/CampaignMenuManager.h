// CampaignMenuManager: the campaign page "P_Campaign", where the player
// picks the difficulty, sees each difficulty's progress and may reset it.
// Showing the page accepts the veteran difficulty at once: unless that
// campaign is completed, the campaign's mission opens in pre-game planning
// over it.
#pragma once

#include "game/campaign/UKvAbstractGameManager.h"
#include "menu/interaction/XnKvMessageBox.h"

class MNU_CPageStack;
class PGZolvaManager;
class UKvZolvaInteraction;

class CampaignMenuManager : public KvZolvaMessageBoxHandler
{
public:
    // Its message boxes: reset confirmation, nothing to reset, campaign
    // already completed.
    enum
    {
        MSGBOX_Reset = 0,
        MSGBOX_CannotReset = 1,
        MSGBOX_Completed = 2,
    };
    // The campaign's mission for every difficulty: the demo's.
    enum
    {
        CAMPAIGN_MissionIndex = 7
    };

    // The difficulty whose button has the focus, or the one shown.
    EMissionDifficulty m_eCurrentDifficulty = MISSION_None;
    UKvZolvaInteraction* m_pInteraction;
    MNU_CPageStack* m_pDisplayStack;
    MNU_CPageStack* m_pInputStack;
    PGZolvaManager* m_pPreGame; // opened once a difficulty is accepted

    CampaignMenuManager(MNU_CPageStack* Display, MNU_CPageStack* Input, UKvZolvaInteraction* Interaction,
                        PGZolvaManager* PreGame);
    virtual ~CampaignMenuManager() {}

    // Handlers, texts, difficulty labels and the background movie, once.
    void InitializePages();
    void Display();
    // Each difficulty's status: not started, completed or its mission.
    void RefreshCampaignData();
    // The current difficulty's preview picture.
    void RefreshSelectedCampaignTexture();
    void BTNGetsFocus(EMissionDifficulty Difficulty);
    void BTNAcceptPressed(EMissionDifficulty Difficulty);
    void BTNResetPressed(EMissionDifficulty Difficulty);
    void BTNCancelPressed();
    // Box 0 accepted: the current difficulty's campaign reset.
    void MsgBoxAccept(int Id) override;
};

extern CampaignMenuManager* g_pCampaignMenuManager;
