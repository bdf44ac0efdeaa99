// What the game manager and the menu interactions need of the menu screens:
// the menu context the system-link and online screens set, the campaign
// page's handler, and the screens' headers (menu/screens/) for the
// interactions.
#pragma once

#include "core/XnString.h"
#include "menu/interaction/XnKvMessageBox.h"
#include "menu/framework/MNU_Handler.h"
#include "menu/screens/CreateMatchManager.h"
#include "menu/screens/CustomMenuManager.h"
#include "menu/screens/MCProfileMenuManager.h"
#include "menu/screens/MemoryCardMenuManager.h"
#include "menu/screens/OptionsMenuManager.h"
#include "menu/screens/ProfileMenuManager.h"
#include "menu/screens/ServerUIMapListManager.h"
#include "menu/screens/SessionOption.h"
#include "menu/screens/SpecialFeatureMenuManager.h"
#include "menu/screens/StartMenuManager.h"
#include "menu/screens/VirtualKeyBoardManager.h"
#include "menu/screens/XLZolvaManager.h"

class MNU_CPackage;
class MNU_CPageStack;
class UKvZolvaInteraction;
class CampaignMenuManager;

// Set by the system-link screens while the player is in them; by the online
// screens while the player browses them (no online screen sets it). The main
// page clears both.
extern UBOOL GSystemLinkGame;
extern UBOOL GBrowsingInLiveMenus;

// The campaign page's handler keeps the screens' stacks, package and
// interaction.
class CMenuScreenPageHandler : public MNU_CPageHandler
{
public:
    MNU_CPageStack* m_pDisplayStack = nullptr;
    MNU_CPageStack* m_pInputStack = nullptr;
    MNU_CPackage* m_pPackage = nullptr;
    UKvZolvaInteraction* m_pInteraction = nullptr;
};

class KvCampaignPageHandler : public CMenuScreenPageHandler
{
public:
    CampaignMenuManager* m_pCampaign;
    explicit KvCampaignPageHandler(CampaignMenuManager* Campaign) : m_pCampaign(Campaign) {}
};
