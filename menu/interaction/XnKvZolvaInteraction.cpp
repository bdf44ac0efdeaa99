/*
 * Hosts the menu library inside the engine. Load builds the binding, the page stacks, the packages
 * and the pop-up managers, and Unload takes them down. In between, execTick advances the display
 * stack and execPostRender draws that same stack, scaled to the canvas. The stacks, packages and
 * handlers are globals shared with the handlers and the menu screens, so Load has to run before
 * pages can be pushed. CurrentPageName ties the parts together: the tick and PopMenuContext write
 * it, and IsLiveMenuContext reads it to tell whether an online page is open.
 */
#include "menu/interaction/XnKvZolvaInteraction.h"

#include <cmath>

#include "core/XnPSX2.h"
#include "engine/XnGame.h"
#include "materials/XnCanvas.h"
#include "menu/interaction/FNT_PixmapFontOstral.h"
#include "menu/interaction/MNU_EngineOstral.h"
#include "menu/interaction/MNU_ImageOstral.h"
#include "menu/interaction/XnKvMenuScreens.h"
#include "menu/interaction/XnKvMessageBox.h"
#include "menu/interaction/XnKvZolvaHandlers.h"
#include "platform/PSX2Main.h"
#include "script/XnNative.h"
#include "world/XnEngineNatives.h"

IMPLEMENT_CLASS(UKvZolvaInteraction)

UObject* g_CurrentMenu = nullptr;

MNU_CPageStack* g_pDisplayPageStack = nullptr;
MNU_CPageStack* g_pInputPageStack = nullptr;
MNU_CPageStack* g_pInputPageStack1 = nullptr;
std::vector<MNU_CPackage*> g_pMenuPackages;
std::vector<MNU_CHandler*> g_pMenuHandlers;
INT g_bIgnoreFirstTick = 0;
FString m_strOldNavigationFormat;
FString m_strOldNavigationStatusIcon;
// Starts set, so the first tick takes the current time as the last activity instead of measuring
// the silence from zero.
BYTE g_bSonyDemoControl = 1;
SQWORD g_fsonymenutime = 0;
BYTE g_bDemoIsStarted = 0;
DOUBLE g_fsonystarttime = 0.0;
FLOAT SONYQUITTIME = 61.0f;
BYTE g_bIsStartPressed = 0;
BYTE g_bIsSelectPressed = 0;
BYTE g_bIsL1Pressed = 0;
BYTE g_bIsR1Pressed = 0;

namespace
{
// The directory of the menu packages.
constexpr const char* MenuDataDirectory = "..\\Zolva\\Data";

// The pages of the online menus (the current page name, any letter case).
const char* const LivePages[] = {
    "P_FriendsList",         "P_FriendOptions",          "P_RecentPlayers",        "P_RecentPlayerOptions",
    "P_RecentPlayerFeedback", "P_LiveMain",              "P_SignIn",               "P_Passcode",
    "P_SigningIn",           "P_MatchList",              "P_Statistics",           "P_StatisticsAdversarial",
    "P_StatisticsCoop",      "P_StatisticsDedicated",    "P_StatisticsAdversarialPer", "P_StatisticsCoopPer",
    "P_StatisticsDedicatedPer", "P_CreateMatch",         "P_MapSelection",         "P_DedicatedMapList",
    "P_OptiMatch",           "P_QuickMatch",
};

bool IsMessageBoxPage(const MNU_CPage* Page)
{
    // A null page is not a message box, which ends the loop in PushPageBelowBoxes when the stack
    // has no page left.
    return Page && appStrcmp(Page->m_szName, "P_MsgBox") == 0;
}
} // namespace

/*-----------------------------------------------------------------------------
	Loading and unloading.
-----------------------------------------------------------------------------*/

void UKvZolvaInteraction::Load()
{
    MNU_CEngineOstral* Binding = new MNU_CEngineOstral;
    MNU_CSingleton<MNU_CEngineOstral>::m_pSingleton = Binding;
    Binding->SetUGameEngine(Cast<UGameEngine>(g_pEngine));

    // Each stack is made only when missing. Unload leaves the second input stack in place, so a
    // later Load takes it up again.
    if (!g_pDisplayPageStack)
        g_pDisplayPageStack = new MNU_CPageStack(true, true);
    if (!g_pInputPageStack)
        g_pInputPageStack = new MNU_CPageStack(false, false);
    if (!g_pInputPageStack1)
        g_pInputPageStack1 = new MNU_CPageStack(false, false);

    // One handler serves all the pages and enters the list once, so Unload deletes it once however
    // many pages hold it.
    KvZolvaSoundHandler* Sounds = new KvZolvaSoundHandler(this);
    g_pMenuHandlers.push_back(Sounds);

    // A package that failed to load still takes its place, so an index means the same package here
    // and in MenuPackages.
    for (INT i = 0; i < MenuPackages.Num(); i++)
        g_pMenuPackages.push_back(Binding->LoadPackage(MenuDataDirectory, *MenuPackages(i)));
    MNU_CPackage* First = g_pMenuPackages.empty() ? nullptr : g_pMenuPackages[0];

    if (!g_pMsgBoxManager)
        g_pMsgBoxManager = new KvZolvaMessageBoxManager;
    // IsMessageBoxPage tests for this same page name, so the two must change together.
    g_pMsgBoxManager->Initialize("P_MsgBox", this, First);
    if (!g_pOptionsPopupManager)
        g_pOptionsPopupManager = new KvOptionsPopupManager;
    g_pOptionsPopupManager->Initialize("P_OptionPopup", this, First);

    // The subclass's pages are set up once the packages and managers exist, and before the loop
    // below, so that pages added to the packages here get the sounds too.
    InitPages();

    // Pages made later do not get the sound handler.
    for (MNU_CPackage* Package : g_pMenuPackages)
        if (Package)
            for (MNU_CArea* Area : Package->m_lstAreas)
                if (Area->GetType() == MNU_CArea::PAGE)
                    static_cast<MNU_CPage*>(Area)->PushEventHandler(Sounds);

    IdleTime = 0.0f;
    g_bIgnoreFirstTick = 1;
}

void UKvZolvaInteraction::Unload()
{
    // The subclass lets go of its pages while the stacks, managers and packages still exist.
    UnInitPages();
    delete g_pDisplayPageStack;
    g_pDisplayPageStack = nullptr;
    delete g_pInputPageStack;
    g_pInputPageStack = nullptr;
    delete g_pMsgBoxManager;
    g_pMsgBoxManager = nullptr;
    delete g_pOptionsPopupManager;
    g_pOptionsPopupManager = nullptr;
    MNU_CEngineOstral* Binding = MNU_CSingleton<MNU_CEngineOstral>::m_pSingleton;
    for (MNU_CPackage*& Package : g_pMenuPackages)
        if (Binding)
            Binding->UnloadPackage(Package);
    g_pMenuPackages.clear();
    // Pages hold plain pointers to these handlers, so the handlers go only after the packages with
    // the pages are unloaded. The binding goes last because it does the unloading.
    for (MNU_CHandler* Handler : g_pMenuHandlers)
        delete Handler;
    g_pMenuHandlers.clear();
    delete Binding;
    MNU_CSingleton<MNU_CEngineOstral>::m_pSingleton = nullptr;
}

void UKvZolvaInteraction::LoadMenus()
{
    Load();
}

void UKvZolvaInteraction::UnloadMenus()
{
    Unload();
    g_CurrentMenu = nullptr;
}

void UKvZolvaInteraction::Serialize(FArchive& Ar)
{
    UInteraction::Serialize(Ar);
    // Only an archive that neither loads nor saves goes on, such as one that collects references;
    // no package content is stored with the interaction.
    if (Ar.IsLoading() || Ar.IsSaving())
        return;
    for (MNU_CPackage* Package : g_pMenuPackages)
    {
        if (!Package)
            continue;
        for (MNU_CMaterial* Material : Package->m_lstMaterials)
            if (MNU_CMaterialOstral* Engine = dynamic_cast<MNU_CMaterialOstral*>(Material))
                Engine->Serialize(Ar);
        // The casts pick out the two font kinds that serialize themselves. Other fonts are
        // skipped, and so is a null entry, since dynamic_cast of null gives null.
        auto SerializeFont = [&Ar](FNT_CFont* Font) {
            if (FNT_CPixmapFontOstral* Pixmap = dynamic_cast<FNT_CPixmapFontOstral*>(Font))
                Pixmap->Serialize(Ar);
            else if (FNT_CExternalFontOstral* External = dynamic_cast<FNT_CExternalFontOstral*>(Font))
                External->Serialize(Ar);
        };
        for (FNT_CFont* Font : Package->m_lstFonts)
            SerializeFont(Font);
        for (auto& Subst : Package->m_mapFontSubst)
            SerializeFont(Subst.second);
    }
}

/*-----------------------------------------------------------------------------
	Tick and drawing.
-----------------------------------------------------------------------------*/

void UKvZolvaInteraction::ReleaseLatches(FLOAT Threshold)
{
    // The comparison is strict and ignores direction. With the tick's threshold of 0.4, a stick at
    // -0.35 frees its latch, while one at 0.4 or -0.5 keeps it.
    if (std::fabs(GStrafeJoystick) < Threshold)
        bLatchStrafe = 0;
    if (std::fabs(GMoveJoystick) < Threshold)
        bLatchMove = 0;
    if (std::fabs(GStrafeJoystick1) < Threshold)
        bLatchStrafe1 = 0;
    if (std::fabs(GMoveJoystick1) < Threshold)
        bLatchMove1 = 0;
}

void UKvZolvaInteraction::NativeTick(FLOAT DeltaTime)
{
    if (g_bIgnoreFirstTick)
    {
        g_bIgnoreFirstTick = 0;
        return;
    }
    // Idle time stands still once an exit has been requested.
    if (!GIsRequestingExit)
        IdleTime += DeltaTime;
}

void UKvZolvaInteraction::execTick(FFrame& Stack, void*)
{
    P_GET_FLOAT(DeltaTime);
    P_FINISH;
    ReleaseLatches(0.4f);
    // The demo disc's watchdog: its menu comes back after SONYQUITTIME
    // seconds without input, on every tick until the restart.
    if (g_bSonyDemoControl)
    {
        // The cast drops the fraction: activity stamped at 100.7 counts as 100, so with a limit of
        // 61 the restart comes once the clock passes 161, about 60.3 seconds later.
        g_fsonymenutime = (SQWORD)appSeconds();
        g_bSonyDemoControl = 0;
        if (!g_bDemoIsStarted)
        {
            g_bDemoIsStarted = 1;
            g_fsonystarttime = appSeconds();
        }
    }
    if (appSeconds() - (DOUBLE)g_fsonymenutime > SONYQUITTIME)
    {
        GDemoMovieID = 1;
        ConsoleCommand(FString("start sonymenu"));
    }
    if (g_pDisplayPageStack)
        g_pDisplayPageStack->Tick(DeltaTime);
    NativeTick(DeltaTime);
    if (g_pOptionsPopupManager)
        g_pOptionsPopupManager->Tick(DeltaTime);
    // The name is read after the ticks above, so a page they changed counts at once. Under a
    // message box, or with no page, the old name stays: a box over "P_SignIn" still leaves the
    // menus in the online context.
    MNU_CPage* Top = g_pDisplayPageStack ? g_pDisplayPageStack->Peek(false) : nullptr;
    if (Top && !IsMessageBoxPage(Top))
        CurrentPageName = Top->m_szName;
}

void UKvZolvaInteraction::execPostRender(FFrame& Stack, void*)
{
    P_GET_OBJECT(UCanvas, Canvas);
    P_FINISH;
    if (!Canvas)
        return;
    // The menus are laid out on a 640 x 480 screen.
    Canvas->SetClip((INT)Canvas->OriginX, (INT)Canvas->OriginY, Canvas->SizeX, Canvas->SizeY);
    Canvas->Style = 1;
    // A 512 x 448 canvas gives a stretch of 0.8 across and about 0.93 down.
    Canvas->SetStretch((FLOAT)Canvas->SizeX / 640.0f, (FLOAT)Canvas->SizeY / 480.0f);
    if (GSplitScreenMenu)
    {
        // The clip and stretch set above are replaced for the full screen, and the mode must be
        // popped again after the drawing.
        Canvas->PushFullScreenMode();
        Canvas->SetClip(0, 0, 640, 480);
        Canvas->SetStretch((FLOAT)Canvas->SizeX / 640.0f, (FLOAT)Canvas->SizeY / 480.0f);
    }
    if (g_pDisplayPageStack)
        g_pDisplayPageStack->Draw();
    if (GSplitScreenMenu)
        Canvas->PopFullScreenMode();
}

void UKvZolvaInteraction::execDisplayEngineError(FFrame& Stack, void*)
{
    P_GET_STR(Message);
    P_FINISH;
    DisplayEngineError(Message);
}

/*-----------------------------------------------------------------------------
	Pages and the menu context.
-----------------------------------------------------------------------------*/

UBOOL UKvZolvaInteraction::PushPageBelowBoxes(MNU_CPageStack* Stack, MNU_CPage* Page, UBOOL bExclusive)
{
    if (!Page || !Stack)
        return 0;
    // With box M1 under box M2, the list becomes M2, M1. The new page is pushed, then the list is
    // walked backwards, M1 first, so M2 ends on top again.
    std::vector<MNU_CPage*> Boxes; // top first
    while (IsMessageBoxPage(Stack->Peek(false)))
    {
        Boxes.push_back(Stack->Peek(false));
        Stack->Pop(false);
    }
    // The exclusive flag applies to the new page alone; the boxes always return without it.
    Stack->Push(Page, bExclusive != 0);
    // The index is unsigned, so it is tested before it is lowered: for two boxes the body sees 1
    // and then 0, and the loop stops.
    for (size_t i = Boxes.size(); i-- > 0;)
        Stack->Push(Boxes[i], false);
    return 1;
}

UBOOL UKvZolvaInteraction::PushPageForDisplay(MNU_CPage* Page, UBOOL bExclusive)
{
    return PushPageBelowBoxes(g_pDisplayPageStack, Page, bExclusive);
}

UBOOL UKvZolvaInteraction::PushPageForInput(MNU_CPage* Page, UBOOL bExclusive)
{
    return PushPageBelowBoxes(g_pInputPageStack, Page, bExclusive);
}

UBOOL UKvZolvaInteraction::IsSystemLinkMenuContext()
{
    return GSystemLinkGame;
}

UViewport* UKvZolvaInteraction::FirstViewport()
{
    return MNU_OstralViewport();
}

UBOOL UKvZolvaInteraction::PopMenuContext(UBOOL (UKvZolvaInteraction::*InContext)(), UBOOL bStartMenuRule)
{
    if (g_pMsgBoxManager)
        g_pMsgBoxManager->ClosePendingMsgBoxes();
    // The name test is what ends the loop when the context test cannot turn false, as with
    // GBrowsingInLiveMenus set: once the last page is gone the name is empty.
    while ((this->*InContext)() && CurrentPageName.Len())
    {
        MNU_CPage* Top = g_pDisplayPageStack->Peek(false);
        if (bStartMenuRule && Top && appStricmp(Top->m_szName, "P_StartMenu") == 0 && g_pStartMenuManager)
            g_pStartMenuManager->DisplayStartMenu(0);
        else
        {
            // The input page goes only if it is the page being taken off the display, so a page
            // shown without input does not cost another page its input. The comparison must come
            // before the display pop.
            if (Top == g_pInputPageStack->Peek(false))
                g_pInputPageStack->Pop(false);
            g_pDisplayPageStack->Pop(false);
        }
        MNU_CPage* Now = g_pDisplayPageStack->Peek(false);
        // No tick runs inside this loop, so the name is refreshed by hand; otherwise the context
        // test would keep judging the page just removed.
        CurrentPageName = Now ? FString(Now->m_szName) : FString();
    }
    // The test runs once more because the loop may also have ended for lack of pages, with the
    // context still holding.
    return !(this->*InContext)();
}

UBOOL UKvZolvaInteraction::IsLiveMenuContext()
{
    // The flag decides before the page name is looked at, so the context holds even on a page that
    // is not in the list.
    if (GBrowsingInLiveMenus)
        return 1;
    for (const char* Page : LivePages)
        if (appStricmp(*CurrentPageName, Page) == 0)
            return 1;
    return 0;
}

/*-----------------------------------------------------------------------------
	Natives.
-----------------------------------------------------------------------------*/

#define XN_ZOLVA_ENTRY(Func)                                                                                         \
    {"intUKvZolvaInteractionexec" #Func, &NativeThunk<UKvZolvaInteraction, &UKvZolvaInteraction::exec##Func>},
// Each entry's name is the prefix joined to the function's name, so Tick becomes
// "intUKvZolvaInteractionexecTick". New natives go before the null row, which closes the table.
const FEngineNativeEntry GEngineUKvZolvaInteractionNatives[] = {
    XN_ZOLVA_ENTRY(KeyEvent)
    XN_ZOLVA_ENTRY(Tick)
    XN_ZOLVA_ENTRY(PostRender)
    XN_ZOLVA_ENTRY(DisplayEngineError)
    {nullptr, nullptr}};
#undef XN_ZOLVA_ENTRY

const Native* FindEngineUKvZolvaInteractionNative(const char* Name)
{
    return FindInTable(GEngineUKvZolvaInteractionNatives, Name);
}
