// UKvZolvaInteraction: the engine interaction that hosts the menu library.
// It owns the engine binding, the page stacks, the loaded menu packages and
// every handler made for the menus; it ticks and draws the display stack,
// turns pad and keyboard events into menu keys, and offers the services the
// menu screens share (pages pushed below message boxes, the navigation bar,
// menu sounds, background movies, the menu context).
#pragma once

#include <vector>

#include "engine/XnInput.h"
#include "engine/XnInteraction.h"
#include "menu/framework/MNU_Handler.h"
#include "menu/framework/MNU_PageStack.h"

class MNU_CPackage;
class MNU_CPageHandler;
class USound;
class UTexture;
class UCanvas;
struct FEngineNativeEntry;

// The menu the menu system shows; none between levels.
extern UObject* g_CurrentMenu;

// A menu event: 0 asks the in-game menus for their own console command.
typedef INT EMenuEvent;

// The page stacks: displayed pages (ticked and drawn), the first pad's input
// pages and the second pad's (made once, never deleted).
extern MNU_CPageStack* g_pDisplayPageStack;
extern MNU_CPageStack* g_pInputPageStack;
extern MNU_CPageStack* g_pInputPageStack1;
// The loaded menu packages in the order of the menu packages property (null
// for one that failed), and every handler made for the menus (Unload deletes
// them).
extern std::vector<MNU_CPackage*> g_pMenuPackages;
extern std::vector<MNU_CHandler*> g_pMenuHandlers;
// Set by Load; the first tick after it clears it and counts no idle time.
extern INT g_bIgnoreFirstTick;
// The navigation bar shown before a message box opened.
extern FString m_strOldNavigationFormat;
extern FString m_strOldNavigationStatusIcon;
// The demo disc's inactivity watchdog: activity (every input event sets it),
// the whole second of the last activity, whether the first menu tick ran and
// its time, and the seconds without input after which the demo disc's menu
// comes back.
extern BYTE g_bSonyDemoControl;
extern SQWORD g_fsonymenutime;
extern BYTE g_bDemoIsStarted;
extern DOUBLE g_fsonystarttime;
extern FLOAT SONYQUITTIME;
// The held keys: Start and Select (the quit combination), L1 and R1.
extern BYTE g_bIsStartPressed;
extern BYTE g_bIsSelectPressed;
extern BYTE g_bIsL1Pressed;
extern BYTE g_bIsR1Pressed;

class UKvZolvaInteraction : public UInteraction
{
    DECLARE_ENGINE_CLASS(UKvZolvaInteraction, UInteraction, 0, Engine)

public:
    // One latch per stick axis that makes menu keys: the first pad's
    // horizontal and vertical, the second pad's horizontal and vertical.
    DWORD bLatchStrafe : 1;
    DWORD bLatchMove : 1;
    DWORD bLatchStrafe1 : 1;
    DWORD bLatchMove1 : 1;
    DWORD : 28;
    FLOAT LastAnalogValue; // of the analog key 0xFF
    FLOAT IdleTime;        // seconds since the last key event
    INT IdleCount;
    USound* AcceptSound;
    USound* BackSound;
    USound* FocusSound;
    TArrayNoInit<FString> MenuPackages; // loaded by Load, in order
    MNU_CPage* NavigationPage;          // whose bar was set last
    FStringNoInit NavigationFormat;     // given to SetNavigationBar last
    FStringNoInit MenuString;
    FStringNoInit PendingLivePage; // an online page waiting for sign-in
    FStringNoInit CurrentPageName; // the top displayed page but message boxes

    UKvZolvaInteraction() {}
    ~UKvZolvaInteraction() override { ConditionalDestroy(); }

    // The subclasses' hooks; the base answers as the comments say (and as
    // the engine's interaction does to DisplayEngineError and ForceMenuPage:
    // nothing shown, no page).
    virtual void ThrowMenuEvent(EMenuEvent /*Event*/) {}
    // Whether these are the front end's menus.
    virtual UBOOL IsInPregameMenus() { return 0; }
    virtual UBOOL OnLiveDisconnected() { return 0; }
    virtual UBOOL OnNetworkDisconnected() { return 0; }
    virtual void OnSignInLiveCompleted() {}
    virtual UBOOL ExitLiveMenuContext() { return 0; }
    virtual UBOOL ExitSystemLinkMenuContext() { return 0; }
    // A key event as menu keys to the top input pages; true when consumed.
    virtual UBOOL ProcessKeyEvent(EInputKey Key, EInputAction Action, FLOAT Delta);
    // Counts idle time (not on the first tick after Load).
    virtual void NativeTick(FLOAT DeltaTime);
    virtual void InitPages() {}
    virtual void UnInitPages() {}

    // Keeps the menus' textures and fonts referenced in collections.
    void Serialize(FArchive& Ar) override;
    // The engine's calls: Load, and Unload with no menu current after it.
    void LoadMenus() override;
    void UnloadMenus() override;

    // Builds the menu system: binding, stacks, sound handler, packages,
    // message boxes, options pop-up, the subclass's pages.
    void Load();
    // Tears it down in the reverse order (the second input stack stays).
    void Unload();

    // Push a page on the display or first input stack below the message
    // boxes open there; false (nothing changed) for no page.
    UBOOL PushPageForDisplay(MNU_CPage* Page, UBOOL bExclusive);
    UBOOL PushPageForInput(MNU_CPage* Page, UBOOL bExclusive);
    UBOOL IsSystemLinkMenuContext();
    UBOOL IsLiveMenuContext();

    // The page's navigation bar: the buttons the comma-separated format
    // names (button, hint key, ...) shown with their localised hints, every
    // other button cleared. Nothing for a page without one.
    void SetNavigationBar(MNU_CPage* Page, const FString& Format, const FString& StatusIcon);
    void DisplayNavigationBar(MNU_CPage* Page, INT Show);
    // Gives the page the demo menus' background movie on the element.
    void SetBgVid(MNU_CPage* Page, const char* ElementName, const FString& Movie, MNU_CPageHandler** OutHandler);
    // The texture as a material of that name in the package (kept when the
    // name is there already).
    void addTextureToPackage(UTexture* Texture, MNU_CPackage* Package, const FString& Name);
    // Plays a menu sound on slot 9 at the first viewport's actor.
    void PlayMenuSound(USound* Sound);

    DECLARE_FUNCTION(execKeyEvent)
    DECLARE_FUNCTION(execTick)
    DECLARE_FUNCTION(execPostRender)
    DECLARE_FUNCTION(execDisplayEngineError)

protected:
    // Drops every message box, then pops pages off both stacks while the
    // context test holds and a page is current; with the start-menu rule the
    // start menu hides itself instead of being popped. True when the
    // context was left.
    UBOOL PopMenuContext(UBOOL (UKvZolvaInteraction::*InContext)(), UBOOL bStartMenuRule);
    // The first viewport of the engine's client; null without one.
    static UViewport* FirstViewport();

private:
    UBOOL PushPageBelowBoxes(MNU_CPageStack* Stack, MNU_CPage* Page, UBOOL bExclusive);
    // Clears the latch of every stick back under the threshold.
    void ReleaseLatches(FLOAT Threshold);
};

// The interaction's natives by name, and their lookup (slot 24 of the
// packages' lookup list).
extern const FEngineNativeEntry GEngineUKvZolvaInteractionNatives[];
const Native* FindEngineUKvZolvaInteractionNative(const char* Name);
