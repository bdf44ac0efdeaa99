// VirtualKeyBoardManager: the on-screen keyboard. 26 keys in a circle round
// an accept field; the left stick's angle points a key (the page's area
// shows frame k for key k, frame 0 for the accept field), the accept button
// types the pointed key or, with the stick at rest, accepts the text. The
// characters and page names come from the localisation file, 26 to a page.
#pragma once

#include "core/XnString.h"

class MNU_CElement;
class MNU_CPackage;
class MNU_CPage;
class MNU_CPageStack;
class MNU_CText;
class UKvZolvaInteraction;

// What a client of the keyboard hears; both do nothing unless overridden.
class KvZolvaVKBResultHandler
{
public:
    virtual ~KvZolvaVKBResultHandler() {}
    virtual void KeyBoardEntryAccepted(const FString& /*Text*/) {}
    virtual void KeyBoardEntryCanceled() {}
};

enum EKEYBOARDButtonID
{
    VKB_StickMoved = 0,
    VKB_Accept = 1,
    VKB_Delete = 2,
    VKB_NextPage = 3,
    VKB_PreviousPage = 4,
};

class VirtualKeyBoardManager
{
public:
    enum { KEY_COUNT = 26 };

    MNU_CPageStack* m_pDisplayStack;
    MNU_CPageStack* m_pInputStack;
    MNU_CPackage* m_pPackage;
    MNU_CPage* m_pPage = nullptr;
    MNU_CText* m_pTitle = nullptr;
    MNU_CText* m_pEntry = nullptr;
    MNU_CElement* m_pAccept = nullptr;
    KvZolvaVKBResultHandler* m_pResultHandler = nullptr;
    FString m_strText;
    INT m_nMaxLength = 0;
    MNU_CText* m_pKeys[KEY_COUNT] = {};
    FString m_strCharacters;
    INT m_nCurrentPage = 0;
    // Full pages of 26 characters; 0 when the list has none (the keys then
    // stay empty and the page switches do nothing).
    INT m_nPageCount = 0;
    TArray<FString> m_PageNames;
    INT m_bCancelCloses = 1;
    INT m_bTypingStarted = 0;
    INT m_nPointedKey = -1;
    UKvZolvaInteraction* m_pInteraction;

    VirtualKeyBoardManager(MNU_CPageStack* Display, MNU_CPageStack* Input, UKvZolvaInteraction* Interaction,
                           MNU_CPackage* Package);
    virtual ~VirtualKeyBoardManager() {}
    VirtualKeyBoardManager(const VirtualKeyBoardManager&) = delete;
    VirtualKeyBoardManager& operator=(const VirtualKeyBoardManager&) = delete;

    void Initialize();
    void Display(const FString& Title, KvZolvaVKBResultHandler* Handler, int bCancelCloses, int MaxLength);
    void SetText(const FString& Text);
    void ButtonClicked(EKEYBOARDButtonID Id);
    void AcceptSelection();
    void AnalogInputChanged();
    void UserCancels();
    void PopulateVKB();
    void SetPageSwitchLabels();
    void InitializeCharPages();

private:
    void ShowText();
    void PopBoth();
    // The page name shown for that page: STRNOTFOUND for an empty or
    // missing one.
    FString PageName(INT Page) const;
};

extern VirtualKeyBoardManager* g_pVKBManager;
