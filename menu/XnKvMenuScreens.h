// What the game manager and the menu interactions need of the menu screens,
// in least form until the screens land: the menu context the system-link and online screens set, and the managers
// and handlers of the screens not built yet (the built ones are in
// menu/screens/, included here for the interactions).
#pragma once

#include "core/XnString.h"
#include "menu/XnKvMessageBox.h"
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
// screens while the player browses them. Nothing sets them yet.
extern UBOOL GSystemLinkGame;
extern UBOOL GBrowsingInLiveMenus;

/*-----------------------------------------------------------------------------
	The screens' managers and handlers the menu interactions make. Least
	forms until the screens land: each manager keeps its stacks, package
	and interaction and counts what it was asked to do; the handlers
	consume nothing, and those that answer the pad-removed box re-arm it.
-----------------------------------------------------------------------------*/

// What a screen manager in least form keeps and was asked.
class CMenuScreenManager
{
public:
    MNU_CPageStack* m_pDisplayStack;
    MNU_CPageStack* m_pInputStack;
    UKvZolvaInteraction* m_pInteraction;
    MNU_CPackage* m_pPackage;
    INT m_nInitialized = 0; // InitializePages / Initialize / InitPages calls
    INT m_nDisplayed = 0;   // Display calls
    INT m_nLastArgument = 0;

    CMenuScreenManager(MNU_CPageStack* Display, MNU_CPageStack* Input, UKvZolvaInteraction* Interaction,
                       MNU_CPackage* Package = nullptr)
        : m_pDisplayStack(Display), m_pInputStack(Input), m_pInteraction(Interaction), m_pPackage(Package)
    {
    }
    virtual ~CMenuScreenManager() {}
    void Display() { m_nDisplayed++; }
};

// The screens' handlers: they consume nothing.
class CMenuScreenEventHandler : public MNU_CEventHandler
{
public:
    MNU_CPageStack* m_pDisplayStack = nullptr;
    MNU_CPageStack* m_pInputStack = nullptr;
    MNU_CPackage* m_pPackage = nullptr;
    UKvZolvaInteraction* m_pInteraction = nullptr;
};
class CMenuScreenPageHandler : public MNU_CPageHandler
{
public:
    MNU_CPageStack* m_pDisplayStack = nullptr;
    MNU_CPageStack* m_pInputStack = nullptr;
    MNU_CPackage* m_pPackage = nullptr;
    UKvZolvaInteraction* m_pInteraction = nullptr;
};

// Answers the pad-removed box: any answer closes it and re-arms the notice.
class CPadBoxAnswer : public KvZolvaMessageBoxHandler
{
public:
    void MsgBoxAccept(int Id) override;
    void MsgBoxCancel(int Id) override;
    void MsgBoxKeyInput(int Id, MNU_CWidget::TKey Key) override;
};

class KvCampaignPageHandler : public CMenuScreenPageHandler
{
public:
    CampaignMenuManager* m_pCampaign;
    explicit KvCampaignPageHandler(CampaignMenuManager* Campaign) : m_pCampaign(Campaign) {}
};
