// ProfileMenuManager: the game manager's profiles on a list page: choose,
// create (names typed on the on-screen keyboard) and delete. Nothing in the
// program makes it; the front end skips its calls while the pointer is null.
#pragma once

#include "core/XnString.h"
#include "menu/interaction/XnKvMessageBox.h"
#include "menu/screens/VirtualKeyBoardManager.h"

class MNU_CPage;
class MNU_CPageStack;
class UKvZolvaInteraction;

class ProfileMenuManager : public KvZolvaVKBResultHandler, public KvZolvaMessageBoxHandler
{
public:
    enum
    {
        MSGBOX_Create = 501,
        MSGBOX_Select = 502,
        MSGBOX_Error = 503,
        MSGBOX_Exists = 504,
        MSGBOX_Delete = 505,
        MSGBOX_DeleteToo = 506,
        MAX_NAME = 8,
    };
    // The name the keyboard offers where no profile exists.
    static constexpr const char* DefaultName = "HARPER";

    VirtualKeyBoardManager* m_pKeyboard;
    UKvZolvaInteraction* m_pInteraction;
    MNU_CPageStack* m_pDisplayStack;
    MNU_CPageStack* m_pInputStack;
    MNU_CPage* m_pListPage;  // holds "SL_Profiles"
    MNU_CPage* m_pAfterLogin; // shown once a profile is current
    FString m_strPendingName;
    INT m_bLoginFromPressStart = 0;

    ProfileMenuManager(VirtualKeyBoardManager* Keyboard, UKvZolvaInteraction* Interaction, MNU_CPageStack* Display,
                       MNU_CPageStack* Input, MNU_CPage* ListPage, MNU_CPage* AfterLogin);
    ~ProfileMenuManager() override {}
    ProfileMenuManager(const ProfileMenuManager&) = delete;
    ProfileMenuManager& operator=(const ProfileMenuManager&) = delete;

    void Display();
    void LoginUsingCurrentProfile(INT bFromPressStart);
    void PopulateProfileList();
    void DeleteSelectedProfile();

    void KeyBoardEntryAccepted(const FString& Name) override;
    void KeyBoardEntryCanceled() override;
    void MsgBoxAccept(int Id) override;

private:
    void Box(int Id, const char* Title, const char* Text, unsigned Buttons, bool bHandled);
    void OpenKeyboard(bool bCancelCloses, const FString& Preset);
    void PushBoth(MNU_CPage* Page);
};

extern ProfileMenuManager* g_pProfileMenuManager;
