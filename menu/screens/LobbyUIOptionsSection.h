// What the lobby's two option sections (server information and server
// set-up) share: their stacks and package, the option set they show, their
// page and its "LST_Options" list, and how the page is prepared, shown and
// hidden.
#pragma once

#include "menu/screens/XLZolvaPageHandler.h"

class CSessionOptionManager;
class MNU_CList;
class MNU_CPage;
class UKvZolvaInteraction;

class CLobbyUIOptionsSection
{
public:
    CSessionOptionManager* m_pOptions = nullptr; // owned
    MNU_CPageStack* m_pDisplayStack;
    MNU_CPageStack* m_pInputStack;
    MNU_CPackage* m_pPackage;
    UKvZolvaInteraction* m_pInteraction;
    MNU_CEventHandler* m_pLobbyHandler = nullptr; // not owned
    MNU_CPage* m_pPage = nullptr;
    MNU_CList* m_pList = nullptr; // "LST_Options"

    CLobbyUIOptionsSection(MNU_CPageStack* Display, MNU_CPageStack* Input, MNU_CPackage* Package,
                           UKvZolvaInteraction* Interaction);
    virtual ~CLobbyUIOptionsSection();
    CLobbyUIOptionsSection(const CLobbyUIOptionsSection&) = delete;
    CLobbyUIOptionsSection& operator=(const CLobbyUIOptionsSection&) = delete;

protected:
    // Finds the page and its list, selects the page's default element, gives
    // it the lobby's handler and then its own (owned by the page), and makes
    // the list's two columns.
    void InitializeSection(const char* PageName, MNU_CEventHandler* Handler, MNU_CEventHandler* LobbyHandler);
    // Takes the page off both stacks when it is on top of the display.
    void HideSection(const char* PageName);
    // Sets the lobby's navigation bar and pushes the page on both stacks.
    void ShowSection(const char* NavigationBar);
};
