// The lobby's level set-up (section 4): the server's map list, with a
// confirmed change of map.
#pragma once

#include "core/XnString.h"
#include "menu/interaction/XnKvMessageBox.h"
#include "menu/screens/ServerUIMapListManager.h"

class MNU_CEventHandler;
class MNU_CPackage;
class MNU_CPageStack;
class UKvZolvaInteraction;

class CLobbyUILevelSetupManager : public KvZolvaMessageBoxHandler, public CServerUIMapListManagerNotify
{
public:
    // The boxes it raises.
    enum
    {
        MSGBOX_ChangingMap = 0,
        MSGBOX_ChangeMap = 102,
    };

    INT m_iMapIndex = 0; // the row last accepted
    MNU_CPageStack* m_pDisplayStack;
    MNU_CPageStack* m_pInputStack;
    MNU_CPackage* m_pPackage;
    UKvZolvaInteraction* m_pInteraction;

    CLobbyUILevelSetupManager(MNU_CPageStack* Display, MNU_CPageStack* Input, MNU_CPackage* Package,
                              UKvZolvaInteraction* Interaction);
    CLobbyUILevelSetupManager(const CLobbyUILevelSetupManager&) = delete;
    CLobbyUILevelSetupManager& operator=(const CLobbyUILevelSetupManager&) = delete;

    void InitializePages(MNU_CEventHandler*) {}
    // Shows the map list over the lobby page, or hides it.
    void Display(INT bShow, INT Create);
    // Switches (dedicated server) or travels to the accepted map.
    void ChangeMap();

    void MsgBoxAccept(int Id) override;
    void MsgBoxCancel(int Id) override;
    void MapListAccepted(int MapIndex, const FString& Map) override;
    void MapListCancelled() override;
};
