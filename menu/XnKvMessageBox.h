// The menus' pop-ups: the handler interface a message box's owner answers
// through, the one message-box manager (g_pMsgBoxManager) and the options
// pop-up manager (g_pOptionsPopupManager). Least forms until the menus'
// message-box and options pages land: the message-box manager keeps the
// requested boxes by id in priority order, and neither draws anything.
#pragma once

#include "core/XnString.h"
#include "menu/framework/MNU_Widget.h"

class MNU_CPackage;
class UKvZolvaInteraction;

// Answers the player's choice on a box it was given with.
class KvZolvaMessageBoxHandler
{
public:
    virtual ~KvZolvaMessageBoxHandler() {}
    virtual void MsgBoxAccept(int Id) = 0;
    virtual void MsgBoxCancel(int Id) = 0;
    // A key pressed on a box that takes raw keys (menu key 8 is Start).
    virtual void MsgBoxKeyInput(int Id, MNU_CWidget::TKey Key) = 0;
};

class KvZolvaMessageBoxManager
{
public:
    // Button styles: none, accept only, accept and cancel.
    enum
    {
        MSGBOX_NoButton = 1,
        MSGBOX_Accept = 2,
        MSGBOX_AcceptCancel = 4,
    };

    // One requested box.
    struct STMsgBoxParams
    {
        int Id;
        FString Title;
        FString Text;
        unsigned Style;
        unsigned Priority;
        KvZolvaMessageBoxHandler* Handler;
        FString AcceptLabel;
        FString CancelLabel;
        int bKeyInput;
        int bExclusive;
    };

    virtual ~KvZolvaMessageBoxManager() {}

    // Takes the box page of that name in the package for the interaction;
    // the least form keeps nothing and answers true.
    virtual bool Initialize(const char* /*PageName*/, UKvZolvaInteraction* /*Interaction*/, MNU_CPackage* /*Package*/)
    {
        return true;
    }

    // Queues a box by ascending priority; the last one is shown, and a box of
    // lower or equal priority than the shown one waits. Empty labels take the
    // localised defaults.
    virtual void DisplayMsgBox(int Id, const FString& Title, const FString& Text, unsigned Style, unsigned Priority,
                               KvZolvaMessageBoxHandler* Handler, const FString& AcceptLabel,
                               const FString& CancelLabel, int bKeyInput, int bExclusive);
    // Removes every box with this id; the next one shows.
    virtual void CloseMsgBox(int Id);
    // Whether a box with this id is shown or queued.
    virtual UBOOL IsMsgBoxDisplayed(int Id);
    // The id of the box shown; -1 when none is.
    int GetCurrentMsgBox() const;
    // The shown box; null when none is.
    const STMsgBoxParams* CurrentMsgBox() const;

private:
    TArray<STMsgBoxParams> Queue; // ascending priority; the last is shown
};

// The message-box manager; null while the menus are not loaded.
extern KvZolvaMessageBoxManager* g_pMsgBoxManager;

// The options pop-up of the pause and front-end menus. Least form until the
// pop-up lands: nothing is shown.
class KvOptionsPopupManager
{
public:
    virtual ~KvOptionsPopupManager() {}
    virtual bool Initialize(const char* /*PageName*/, UKvZolvaInteraction* /*Interaction*/, MNU_CPackage* /*Package*/)
    {
        return true;
    }
    virtual void Tick(FLOAT /*DeltaTime*/) {}
    // Whether the pop-up is shown.
    virtual bool DisplayOptions() const { return false; }
};

// The options pop-up manager; null while the menus are not loaded.
extern KvOptionsPopupManager* g_pOptionsPopupManager;
