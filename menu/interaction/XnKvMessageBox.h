// The menus' pop-ups: the message-box manager (g_pMsgBoxManager), which shows
// the queued box of highest priority on its page and hands the player's
// answer to the box's handler, and the options pop-up manager
// (g_pOptionsPopupManager), a list of values that opens row by row over a
// screen and reports the value picked. Both are made by the menu
// interaction's Load and take their page from the shared menu package.
#pragma once

#include "core/XnString.h"
#include "core/XnArray.h"
#include "menu/framework/MNU_Geometry.h"
#include "menu/framework/MNU_Handler.h"
#include "menu/framework/MNU_Widget.h"

class MNU_CButtonInstance;
class MNU_CElement;
class MNU_CFocusable;
class MNU_CList;
class MNU_CPackage;
class MNU_CPage;
class MNU_CText;
class UKvZolvaInteraction;

// Answers the player's choice on a box it was given with; every answer is
// ignored unless overridden.
class KvZolvaMessageBoxHandler
{
public:
    virtual ~KvZolvaMessageBoxHandler() {}
    virtual void MsgBoxAccept(int /*Id*/) {}
    virtual void MsgBoxCancel(int /*Id*/) {}
    // A key pressed on a box that takes raw keys (menu key 8 is Start).
    virtual void MsgBoxKeyInput(int /*Id*/, MNU_CWidget::TKey /*Key*/) {}
};

class KvZolvaMessageBoxManager
{
public:
    // Button layouts; the lowest bit set wins.
    enum
    {
        MSGBOX_NoButton = 1,
        MSGBOX_Accept = 2,
        MSGBOX_AcceptCancel = 4,
    };
    // The pad-removed notice: no navigation bar.
    static constexpr int PadRemovedId = 55;

    // One requested box.
    struct STMsgBoxParams
    {
        int Id;
        FString Title;
        FString Text;
        unsigned Buttons;
        unsigned Priority;
        KvZolvaMessageBoxHandler* Handler; // not owned, may be null
        FString AcceptLabel;
        FString CancelLabel;
        int bKeyInput;  // OK and Cancel ignored; every key to the handler
        int bExclusive; // the page hides the pages below it
    };

    MNU_CPage* m_pPage = nullptr;
    MNU_CPackage* m_pPackage = nullptr;
    UKvZolvaInteraction* m_pInteraction = nullptr;
    MNU_CFocusable* m_pOK = nullptr;
    MNU_CFocusable* m_pOKAlone = nullptr;
    MNU_CFocusable* m_pCancel = nullptr;
    MNU_CText* m_pTitle = nullptr;
    MNU_CText* m_pMessage = nullptr;
    TArray<STMsgBoxParams*> m_Queue; // owned, ascending priority; the last is shown
    bool m_bInitialized = false;
    bool m_bDisplayed = false;
    FString m_strNavigationHints; // the bar of the current box
    FString m_strSavedHints;      // the interaction's bar when it was configured

    // The interaction's navigation page when the last box was requested
    // (its two navigation strings are m_strOldNavigationFormat and
    // m_strOldNavigationStatusIcon).
    static MNU_CPage* m_pOldNavPage;

    KvZolvaMessageBoxManager() = default;
    virtual ~KvZolvaMessageBoxManager();
    KvZolvaMessageBoxManager(const KvZolvaMessageBoxManager&) = delete;
    KvZolvaMessageBoxManager& operator=(const KvZolvaMessageBoxManager&) = delete;

    // Takes the box page of that name in the package, its buttons and texts,
    // and puts its handlers on it; false when initialised already or when
    // the page or one of its elements is missing.
    bool Initialize(const FString& PageName, UKvZolvaInteraction* Interaction, MNU_CPackage* Package);

    // Queues a box by priority and shows it unless the shown one's priority
    // is as high. Empty labels take the localised defaults. Dropped before
    // Initialize succeeded.
    void DisplayMsgBox(int Id, const FString& Title, const FString& Text, unsigned Buttons, unsigned Priority,
                       KvZolvaMessageBoxHandler* Handler, const FString& AcceptLabel, const FString& CancelLabel,
                       int bKeyInput, int bExclusive);
    // Fills the page for one request.
    void ConfigureMsgBox(const STMsgBoxParams* Box);
    // The player's answer to the shown box; ignored where its layout or key
    // input does not allow it.
    void MsgBoxAccept();
    void MsgBoxCancel();
    // Removes the first box with this id: silently when it waits, else the
    // next one shows. No handler hears of it.
    void CloseMsgBox(int Id);
    // Drops every box; the page stays on the stacks for the caller to pop.
    void ClosePendingMsgBoxes();
    // The id of the shown box; -1 when none is.
    int GetCurrentMsgBox() const;
    // Whether a box with this id is shown or waits.
    bool IsMsgBoxDisplayed(int Id) const;
    // The shown box; null when none is.
    const STMsgBoxParams* CurrentMsgBox() const;

private:
    // Drops the last record after the shown box left; shows the next one.
    void Answer(bool bAccept);
    void ShowLast(bool bExclusiveByFlag);
    void PopPage();
};

// The message-box manager; null while the menus are not loaded.
extern KvZolvaMessageBoxManager* g_pMsgBoxManager;

// Hears the value picked in the options pop-up; every call is ignored
// unless overridden.
class KvZolvaOptionsPopupHandler
{
public:
    virtual ~KvZolvaOptionsPopupHandler() {}
    virtual void OptionsAccept(int /*Index*/, const FString& /*Value*/) {}
    virtual void OptionsCancel(int /*Index*/, const FString& /*Value*/) {}
    // The highlight moved.
    virtual void OptionsChange(int /*Index*/, const FString& /*Value*/) {}
};

class KvOptionsPopupManager
{
public:
    // The decorations: up, tile and down images of columns a and b.
    enum
    {
        DECO_UpA,
        DECO_TileA,
        DECO_DownA,
        DECO_UpB,
        DECO_TileB,
        DECO_DownB,
        DECO_Count
    };

    MNU_CPage* m_pPage = nullptr;
    MNU_CFocusable* m_pListElement = nullptr;
    MNU_CList* m_pList = nullptr;
    MNU_CWidget* m_apDecoWidgets[DECO_Count] = {};
    MNU_CElement* m_apDecoElements[DECO_Count] = {};
    MNU_CPackage* m_pPackage = nullptr;
    UKvZolvaInteraction* m_pInteraction = nullptr;
    KvZolvaOptionsPopupHandler* m_pHandler = nullptr; // not owned; null while closed
    INT m_nTargetRows = 0;
    FLOAT m_fElapsed = 0.0f;
    FLOAT m_fInterval = 0.01f;
    bool m_bInitialized = false;

    virtual ~KvOptionsPopupManager() {}

    // Takes the pop-up page of that name, its list and its six decorations,
    // and puts its handlers on it; false when initialised already or when
    // one of them is missing.
    bool Initialize(const FString& PageName, UKvZolvaInteraction* Interaction, MNU_CPackage* Package);
    // Where a pop-up opens: centred across, 200 down (whatever is passed).
    bool GetDisplayPosition(MNU_CButtonInstance* Button, MNU_CPoint& P) const;
    bool GetDisplayPosition(MNU_CList* List, MNU_CPoint& P) const;
    // Opens the pop-up at P with the options, the given one selected (the
    // first when it is outside the list); false, showing nothing, for fewer
    // than two options or before Initialize.
    bool DisplayOptions(const MNU_CPoint& P, const TArray<FString>& Options, int Selected,
                        KvZolvaOptionsPopupHandler* Handler);
    // Opens one more row per interval while the pop-up is the top page.
    void Tick(FLOAT DeltaTime);
    // Frames the list with the decorations.
    void MoveListBackground();

private:
    bool DisplayPosition(MNU_CPoint& P) const;
};

// The options pop-up manager; null while the menus are not loaded.
extern KvOptionsPopupManager* g_pOptionsPopupManager;
