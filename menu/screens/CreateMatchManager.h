// The create-match screen "P_CreateMatch": the general options of a match
// to host, the number of players they carry, then the map (or a dedicated
// server's rotation) picked in the server map list before the match is
// created. The system-link kind is the only one.
#pragma once

#include "menu/interaction/XnKvMessageBox.h"
#include "menu/screens/ServerUIMapListManager.h"
#include "menu/screens/SessionOptionManager.h"

class MNU_CList;
class MNU_CPage;
class MNU_CPageStack;
class MNU_CPackage;
class UKvZolvaInteraction;

class CCreateMatchManager : public CServerUIMapListManagerNotify, public KvZolvaMessageBoxHandler
{
public:
    enum
    {
        // A page, stack or interaction it needs is missing.
        RESULT_MissingPart = (INT)0x80004003u,
        // Asks whether to drop the map choice.
        MSGBOX_MapReset = 36,
    };

    CSessionOptionManager m_GeneralOptions;
    CSessionOptionManager* m_pGameTypeOptions = nullptr; // owned
    MNU_CPage* m_pPage = nullptr;                        // "P_CreateMatch"
    MNU_CList* m_pOptionsList = nullptr;                 // "LST_CreateMatchOptions"
    CSessionOptionMap* m_pMapOption = nullptr;           // owned; not in the general options
    MNU_CPageStack* m_pDisplayStack;
    MNU_CPageStack* m_pInputStack;
    UKvZolvaInteraction* m_pInteraction;
    STGetSessionsQuery_Params m_QueryParams;

    CCreateMatchManager(MNU_CPageStack* Display, MNU_CPageStack* Input, MNU_CPackage* Package,
                        UKvZolvaInteraction* Interaction);
    ~CCreateMatchManager() override;
    CCreateMatchManager(const CCreateMatchManager&) = delete;
    CCreateMatchManager& operator=(const CCreateMatchManager&) = delete;

    // The map list's answers.
    void MapListAccepted(int Row, const FString& Map) override;
    void MapListCancelled() override;
    // Box 36 accepted: the map list goes.
    void MsgBoxAccept(int Id) override;

    // Shows (nonzero) or hides the page; 0 or RESULT_MissingPart.
    virtual INT DisplayCreateMatch(INT bShow) = 0;
    // Empties the options list.
    virtual INT Cleanup();
    // Saves every option, the map list and the profile.
    virtual INT CreateMatch();
    virtual INT Update(FLOAT DeltaTime) = 0;
    virtual void SelectCurrentOption() {}
    // Accepts the options and opens the map list over the page.
    virtual INT AcceptMatchOptions();
    // Refills the options list from the stored options.
    virtual INT ReloadMatchOptions();
};

class CCreateMatchSLinkManager : public CCreateMatchManager
{
public:
    CCreateMatchSLinkManager(MNU_CPageStack* Display, MNU_CPageStack* Input, MNU_CPackage* Package,
                             UKvZolvaInteraction* Interaction);
    ~CCreateMatchSLinkManager() override;

    INT DisplayCreateMatch(INT bShow) override;
    // Then asks the game manager for the system-link server.
    INT CreateMatch() override;
    // Reads the options back and shows the players they carry.
    INT Update(FLOAT DeltaTime) override;
    void SelectCurrentOption() override;
    INT AcceptMatchOptions() override;
    INT ReloadMatchOptions() override;
    // The recommended number of players and the lag warning.
    void DisplayRecommendation();
};

// The screen; made by the system-link entry, null otherwise.
extern CCreateMatchManager* g_pCreateMatchManager;

// Text with its first "%d" or "%i" replaced by Value (the rest of the text
// kept as it stands: a localised text is never a format).
FString CreateMatch_FormatNumber(const FString& Text, INT Value);

// The option set of a multiplayer game type (3, 5, 6, 7, 8); null for any
// other type. The caller owns it.
CSessionOptionManager* CreateMatch_NewOptionSet(INT GameType);
