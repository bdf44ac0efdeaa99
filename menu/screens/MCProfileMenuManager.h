// MCProfileMenuManager: the card's profile list, the page "P_memorycard" of
// the profile menu package: the ten card slots read into g_Profiles and
// shown with name, time and date; a pick starts the memory-card flow the
// operate state asks for (save into an empty slot, overwrite a used one,
// load, or choose the profile and load).
#pragma once

#include "core/XnString.h"
#include "menu/interaction/XnKvMessageBox.h"
#include "menu/screens/VirtualKeyBoardManager.h"

class MNU_CPage;
class MNU_CPageStack;
class UKvZolvaInteraction;

// One card slot as the menus see it.
struct stProfileInfo
{
    BYTE bUsed = 0;
    FString ProfileName;
    FString SaveDate;
    FString AccountName;
    FString Password;
    FString TimePlayed;
    INT PlayerCampaign[3] = {0, 0, 0};
};

// The profile table: after a read, entry i is slot i of ten.
extern TArray<stProfileInfo> g_Profiles;

enum MCProfileOperateState
{
    MCPROFILE_Choose = 0, // create the profile in the game manager, then load
    MCPROFILE_Load = 1,
    MCPROFILE_Save = 2,
};

class MCProfileMenuManager : public KvZolvaVKBResultHandler, public KvZolvaMessageBoxHandler
{
public:
    enum { PACKAGE_Profiles = 11, MSGBOX_ProfileError = 506, MSGBOX_CreateProfile = 501 };

    UKvZolvaInteraction* m_pInteraction;
    MNU_CPageStack* m_pDisplayStack;
    MNU_CPageStack* m_pInputStack;
    MNU_CPage* m_pPage = nullptr;
    INT m_eOperateState = MCPROFILE_Choose;

    MCProfileMenuManager(MNU_CPageStack* Display, MNU_CPageStack* Input, UKvZolvaInteraction* Interaction);
    ~MCProfileMenuManager() override;
    MCProfileMenuManager(const MCProfileMenuManager&) = delete;
    MCProfileMenuManager& operator=(const MCProfileMenuManager&) = delete;

    void InitPages();
    // Rebuilds g_Profiles from the card; false without a usable card (ten
    // empty entries, and the no-card message over the list).
    bool GetProfileInfoFromMC();
    INT GetOperateState() const { return m_eOperateState; }
    void SetOperateState(INT State) { m_eOperateState = State; }
    void PopulateProfileList(TArray<stProfileInfo>& Profiles);
    void ShowProfileInfo();
    void Display();
    void ProfileListBoxAccept();
    void ProfileListBoxBack();
    void ProfileListBoxCreate() {}

    void KeyBoardEntryCanceled() override;
    void MsgBoxAccept(int) override {}

private:
    // The in-game box handler made here where none existed (the front end
    // has none of its own); deleted with the manager.
    class KvZolvaIGMBoxHandler* m_pOwnBoxHandler = nullptr;
    void PopList();
    void Start(INT State);
};

extern MCProfileMenuManager* g_pMCProfileMenuManager;
