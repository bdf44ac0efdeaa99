// The server map list: where the host of a multiplayer match chooses what is
// played. "P_MapSelection" lists every map of the match's game type and
// player count; a listen server takes one of them, a dedicated server builds
// a rotation of up to 32 on "P_DedicatedMapList". The requesting screen
// shows it over its own page and hears the outcome through
// CServerUIMapListManagerNotify. It also moves map lists between the game
// options' saved lists, the server's rotation and the game manager.
#pragma once

#include "core/XnArray.h"
#include "core/XnMap.h"
#include "core/XnString.h"
#include "menu/interaction/XnKvMessageBox.h"
#include "menu/screens/XLZolvaPageHandler.h"

class MNU_CList;
class MNU_CPage;
class MNU_CText;
class UKvZolvaInteraction;
class KvZolvaMapSelectionEventHandler;
class KvZolvaDedicatedMapListEventHandler;

// What a screen that asks for a map hears; both do nothing unless
// overridden.
class CServerUIMapListManagerNotify
{
public:
    virtual ~CServerUIMapListManagerNotify() {}
    // The row chosen and the map's file name.
    virtual void MapListAccepted(int /*Row*/, const FString& /*Map*/) {}
    virtual void MapListCancelled() {}
};

// One entry of the dedicated server's rotation.
struct STMapInfo
{
    FString m_szMaxPlayers; // "%i", empty when the selection list had no such column
    FString m_szMapName;    // file name without extension
    INT m_eGameType;        // EKvGameType it was added for
};

class CServerUIMapListManager : public KvZolvaMessageBoxHandler
{
public:
    enum
    {
        MAX_ROTATION = 32,
        // The boxes raised: no map offered or a full rotation; an empty
        // rotation accepted.
        MSGBOX_MapList = 0,
        MSGBOX_NoMapsSelected = 32,
    };

    MNU_CPage* m_pMapSelectionPage = nullptr;
    MNU_CList* m_pMapList = nullptr;
    MNU_CText* m_pGameTypeText = nullptr;
    MNU_CText* m_pServerTypeText = nullptr;
    MNU_CText* m_pMaxPlayersText = nullptr;
    KvZolvaMapSelectionEventHandler* m_pMapSelectionHandler = nullptr;
    MNU_CPage* m_pDedicatedPage = nullptr;
    MNU_CList* m_pDedicatedList = nullptr;
    MNU_CText* m_pDedicatedGameTypeText = nullptr;
    MNU_CText* m_pDedicatedServerTypeText = nullptr;
    MNU_CText* m_pDedicatedMaxPlayersText = nullptr;
    KvZolvaDedicatedMapListEventHandler* m_pDedicatedHandler = nullptr;
    TArray<STMapInfo*> m_aRotation;      // owned, in play order
    TMap<FString, FString> m_MapNames;   // file name to display name
    CServerUIMapListManagerNotify* m_pNotify = nullptr;
    MNU_CPageStack* m_pDisplayStack;
    MNU_CPageStack* m_pInputStack;
    MNU_CPage* m_pParentPage = nullptr; // carries the navigation hints
    UKvZolvaInteraction* m_pInteraction;
    INT m_bDedicated = 0;               // rotation mode; the requesting screen sets it
    INT m_eGameType = 0;                // EKvGameType
    INT m_iMaxPlayers = 0;
    FString m_szCurrentMap;
    FString m_szSavedNavigation;
    INT m_bExcludeCurrentMap = 0;
    INT m_bExclusiveDisplay = 1;

    CServerUIMapListManager(MNU_CPageStack* Display, MNU_CPageStack* Input, MNU_CPackage* Package,
                            UKvZolvaInteraction* Interaction);
    ~CServerUIMapListManager() override;
    CServerUIMapListManager(const CServerUIMapListManager&) = delete;
    CServerUIMapListManager& operator=(const CServerUIMapListManager&) = delete;

    // Shows (nonzero) or hides the map list; when hiding only the first
    // argument counts.
    void Display(int bShow, FString CurrentMap, int bExcludeCurrentMap, INT GameType, int MaxPlayers,
                 int bExclusiveDisplay, MNU_CPage* Parent, CServerUIMapListManagerNotify* Notify);
    // The chosen map: the rotation's first in rotation mode, else the
    // current map.
    FString GetCurrentMap() const;
    // The game options' saved list of that kind (2 cooperative, 3
    // adversarial) into the server's rotation.
    void LoadMapList(BYTE Mode);
    // The chosen map or rotation to the game manager; an empty rotation
    // saves nothing.
    void SaveMapList();
    FString GetMapDisplayName(const FString& Map);
    // Empty for a display name never made by GetMapDisplayName.
    FString GetMapFileName(const FString& DisplayName);

    void DisplayMapSelection();
    void LoadMapSelection(INT GameType, int MaxPlayers);
    void DisplayDedicatedMapList(int bFindCurrent);
    void LoadDedicatedServerMapList();
    void RefreshDedicatedServerMapList();
    void RemoveSelectedDedicatedServerMap();
    void SelectCurrentMap();
    void SelectCurrentMapListItem();
    void ChangedCurrentMapListItem();

    void MsgBoxAccept(int Id) override;

private:
    void EmptyRotation();
    // The list's visible rows: up to 8 on a dedicated server, else 5.
    static void SetVisibleRows(MNU_CList* List);
    // Where the hints go: the parent page, else the page given.
    MNU_CPage* HintPage(MNU_CPage* Own) const;
    void WriteValues(MNU_CText* GameType, MNU_CText* ServerType, MNU_CText* MaxPlayers, bool bDedicated);
    void PopBoth();
};

// Null while the multiplayer menus are not built.
extern CServerUIMapListManager* g_pServerMapListManager;

class KvZolvaMapSelectionEventHandler : public XLZolvaEventHandler
{
public:
    CServerUIMapListManager* m_pManager;
    KvZolvaMapSelectionEventHandler(MNU_CPageStack* Display, MNU_CPageStack* Input, MNU_CPackage* Package,
                                    CServerUIMapListManager* Manager)
        : XLZolvaEventHandler(Display, Input, Package), m_pManager(Manager)
    {
    }
    bool OnClick(MNU_CFocusable& Focusable) override;
    bool OnEscape(MNU_CFocusable& Focusable) override;
};

class KvZolvaDedicatedMapListEventHandler : public XLZolvaEventHandler
{
public:
    CServerUIMapListManager* m_pManager;
    KvZolvaDedicatedMapListEventHandler(MNU_CPageStack* Display, MNU_CPageStack* Input, MNU_CPackage* Package,
                                        CServerUIMapListManager* Manager)
        : XLZolvaEventHandler(Display, Input, Package), m_pManager(Manager)
    {
    }
    bool OnSetFocus(MNU_CFocusable& Focusable) override;
    bool OnClick(MNU_CFocusable& Focusable) override;
    bool OnEscape(MNU_CFocusable& Focusable) override;
    bool OnKeyDown(MNU_CFocusable& Focusable, MNU_CWidget::TKey Key) override;
};
