/*
 * Builds the front end's pages and managers in one pass, drives its timed effects from the tick
 * and tears the managers down again. InitPages creates the global managers, hands them the two
 * page stacks, then opens the page remembered in g_fstrLastKnownPage, which the disconnection
 * handlers set. The display stack holds what is shown and the input stack what receives keys, so a
 * page is pushed on both. NativeTick acts on one-shot flags such as bLaunching and
 * bBriefingVoicePending and clears each when its turn comes. UnInitPages nulls the globals it
 * deletes, which lets a later InitPages build them afresh.
 */
#include "menu/interaction/XnKvZolvaInteractionMain.h"

#include "core/FFileManager.h"
#include "core/XnLocalize.h"
#include "engine/XnGame.h"
#include "engine/XnViewport.h"
#include "game/campaign/UKvGameManager.h"
#include "engine/UKvGameOptions.h"
#include "materials/XnCanvas.h"
#include "materials/XnTexture.h"
#include "menu/interaction/XnKvMenuScreens.h"
#include "menu/interaction/XnKvMessageBox.h"
#include "menu/framework/MNU_ButtonInstance.h"
#include "menu/framework/MNU_Focusable.h"
#include "menu/framework/MNU_Page.h"
#include "menu/framework/MNU_Text.h"
#include "menu/framework/MNU_Util.h"
#include "menu/screens/CampaignMenuManager.h"
#include "menu/screens/MenuScreenLookup.h"
#include "menu/screens/PGZolvaManager.h"
#include "sound/XnAudioSubsystem.h"
#include "world/XnEngineClasses.h"
#include "world/XnController.h"
#include "world/XnLevel.h"

IMPLEMENT_CLASS(UKvZolvaInteractionMain)

FString g_fstrLastKnownPage;
FLOAT UKvZolvaInteractionMain::MusicFadeTime = 0.0f;

namespace
{
constexpr const char* FrontEndMovie = "bgDemo_menu_PAL.pss";
constexpr INT MusicSlot = 5;
constexpr INT MenuVoiceSlot = 9;

// The banks the front end reads once so that a recorded linear file holds
// them.
const char* const FrontEndBanks[] = {"Bullet_PassBys", "SFX_Menus", "Music", "Ambiences_Menus",
                                     "X_Voices_Vorel_Briefs", "X_Comm"};

const char* const MainButtons[] = {"B_Campaign", "B_Custom", "B_Training", "B_Live", "B_splitscreen",
                                   "B_Options", "B_Movies"};

ALevelInfo* CurrentLevelInfo()
{
    // The cast yields null when the engine is not a game engine, so callers get null both then and
    // while no level is loaded, and have to test for it.
    UGameEngine* Game = Cast<UGameEngine>(g_pEngine);
    return Game && Game->GLevel ? Game->GLevel->GetLevelInfo() : nullptr;
}

UCanvas* FirstCanvas(UViewport* Viewport)
{
    return Viewport ? Viewport->Canvas : nullptr;
}
} // namespace

/*-----------------------------------------------------------------------------
	The back key.
-----------------------------------------------------------------------------*/

bool KvZolvaDefaultBackHandler::OnEscape(MNU_CFocusable& Focusable)
{
    // Each stack is popped only if its own flag is set and it exists. With m_nPopMode at 1 Pop
    // receives true, with any other value false; both stacks get the same mode so that the page
    // shown and the page taking keys stay in step.
    if (m_bPopDisplay && m_pDisplayStack)
        m_pDisplayStack->Pop(m_nPopMode == 1);
    if (m_bPopInput && m_pInputStack)
        m_pInputStack->Pop(m_nPopMode == 1);
    if (m_bRestore)
    {
        // Puts the element back into a usable, neutral state, for a page that stays in memory and
        // may be shown again.
        Focusable.Enable(true);
        Focusable.SetSelected(false);
        Focusable.SetPressed(false);
    }
    return false;
}

/*-----------------------------------------------------------------------------
	Pages.
-----------------------------------------------------------------------------*/

MNU_CPackage* UKvZolvaInteractionMain::Package(INT Index)
{
    // The size is cast to INT so that the comparison stays signed. With seven packages loaded,
    // PACKAGE_Options (6) is found while PACKAGE_Keyboard (11) gives null.
    return Index >= 0 && Index < (INT)g_pMenuPackages.size() ? g_pMenuPackages[Index] : nullptr;
}

// The order matters: a manager has to exist before it is passed to another, and all of them before
// ForceMenuPage, which calls their Display. Managers that already exist are kept, but their pages
// are initialized again on each call.
void UKvZolvaInteractionMain::InitPages()
{
    MNU_CPageStack* const D = g_pDisplayPageStack;
    MNU_CPageStack* const I = g_pInputPageStack;
    // Mode 1 with both pop flags set and no restore: the back key closes pages on both stacks and
    // leaves the element's state alone.
    DefaultBackHandler = new KvZolvaDefaultBackHandler(1, 1, 1, 0, D, I, this);
    g_pMenuHandlers.push_back(DefaultBackHandler);
    LoadMapPreviewTextures();

    if (!g_pVKBManager)
        g_pVKBManager = new VirtualKeyBoardManager(D, I, this, Package(PACKAGE_Keyboard));
    g_pVKBManager->Initialize();
    if (!g_pMemoryCardMenuManager)
        g_pMemoryCardMenuManager = new MemoryCardMenuManager(D, I, this, Package(PACKAGE_Shared));
    if (!g_pMCProfileMenuManager)
        g_pMCProfileMenuManager = new MCProfileMenuManager(D, I, this);
    g_pMCProfileMenuManager->InitPages();
    InitPressStart();
    if (!g_pStartMenuManager)
        g_pStartMenuManager = new CStartMenuManager(D, I, Package(PACKAGE_FrontEnd), this);
    InitMain();
    // Made ahead of the campaign manager, which takes this pointer in its constructor and shows
    // the pre-game page through it.
    if (!g_pPGZolvaManager)
        g_pPGZolvaManager = new PGZolvaManager(D, I, this);
    g_pPGZolvaManager->InitializePages(0, nullptr);
    if (!g_pCustomMenuManager)
        g_pCustomMenuManager = new CustomMenuManager(D, I, this);
    g_pCustomMenuManager->InitializePages();
    if (!g_pCampaignMenuManager)
        g_pCampaignMenuManager = new CampaignMenuManager(D, I, this, g_pPGZolvaManager);
    g_pCampaignMenuManager->InitializePages();
    LoadFaceTexture(this);
    // An options manager that outlived an earlier interaction still points at the old stacks and
    // package, so it is reattached to the current ones before its pages are initialized.
    if (!g_pOptionsManager)
        g_pOptionsManager = new COptionsMenuManager(D, I, Package(PACKAGE_Options), this);
    else
        g_pOptionsManager->Reattach(D, I, Package(PACKAGE_Options), this);
    g_pOptionsManager->InitializePages(true);
    if (!g_pSFMenuManager)
        g_pSFMenuManager = new SpecialFeatureMenuManager(D, I, this);
    g_pSFMenuManager->InitPages();

    // The level is not drawn behind the front end.
    if (ALevelInfo* Info = CurrentLevelInfo())
        Info->RenderFlags &= (BYTE)~ALevelInfo::RENDERFLAG_InPlay;
    // InitPressStart has already pushed the press-start page, so a remembered page goes on top of
    // it; with an empty name the press-start page remains the one in front.
    if (g_fstrLastKnownPage.Len())
        ForceMenuPage(g_fstrLastKnownPage);

    // No file-system mount hook is installed on this host.
    for (const char* Bank : FrontEndBanks)
    {
        char Localised[128], Plain[128];
        appSnprintf(Localised, sizeof(Localised), "..\\Sounds\\int\\%s.SB2", Bank);
        appSnprintf(Plain, sizeof(Plain), "..\\Sounds\\%s.SB2", Bank);
        // The plain bank is read only when no localised one exists. For "Music" the test is on
        // ..\Sounds\int\Music.SB2 and the read on ..\Sounds\Music.SB2.
        if (!GFileManager->FileExist(Localised))
            UGameEngine::PreReadFile(Plain);
    }
    if (g_pEngine && g_pEngine->Audio)
        g_pEngine->Audio->PlayMusic(MenuMusic, 1);
}

void UKvZolvaInteractionMain::InitPressStart()
{
    using Lookup = CMenuScreenLookup;
    MNU_CPackage* FrontEnd = Package(PACKAGE_FrontEnd);
    MNU_CPage* Page = Lookup::FindPage(FrontEnd, "P_PressStart");
    // Without the page nothing is pushed here, and the handlers below are not created.
    if (!Page)
        return;
    MNU_CUtil::SelectDefaultElement(Page);
    Lookup::PushEventHandler(Page, new KvZolvaPressStartHandler(g_pDisplayPageStack, g_pInputPageStack, FrontEnd, this));
    Lookup::PushPageHandler(Page, new KvPressStartPageHandler(this));
    Lookup::Label(Page, "L_PressStart", "PregameMenus");
    if (Lookup::FindElement(Page, "PH_Vid"))
        SetBgVid(Page, "PH_Vid", FString(FrontEndMovie), nullptr);
    // Unlike P_Main, which InitMain only prepares, this page is opened at once, being the first
    // one a fresh front end shows.
    PushPageForDisplay(Page, 1);
    PushPageForInput(Page, 1);
}

// Prepares P_Main without showing it; PushMainPage puts it on the stacks later.
void UKvZolvaInteractionMain::InitMain()
{
    using Lookup = CMenuScreenLookup;
    MNU_CPackage* FrontEnd = Package(PACKAGE_FrontEnd);
    MNU_CPage* Page = Lookup::FindPage(FrontEnd, "P_Main");
    if (!Page)
        return;
    MNU_CUtil::SelectDefaultElement(Page);
    Lookup::PushEventHandler(Page, new KvZolvaMainMenuButtonHandler(g_pDisplayPageStack, g_pInputPageStack, this));
    Lookup::PushPageHandler(Page,
                            new KvZolvaMainMenuPageHandler(g_pDisplayPageStack, g_pInputPageStack, FrontEnd, this));
    Lookup::PushPageHandler(Page, new KvCampaignPageHandler(g_pCampaignMenuManager));
    for (const char* Button : MainButtons)
        Lookup::Label(Page, Button, "PregameMenus");
    Lookup::Label(Page, "L_Profile", "PregameMenus");
    if (Lookup::FindElement(Page, "PH_Vid"))
        SetBgVid(Page, "PH_Vid", FString(FrontEndMovie), nullptr);
    // Has to follow the label loop, which also covers B_Campaign and would otherwise overwrite
    // this text.
    Lookup::SetText(Page, "B_Campaign", "START GAME");
    // Of the seven main buttons this leaves B_Campaign and B_Options usable.
    for (const char* Off : {"B_Custom", "B_Training", "B_Live", "B_splitscreen", "B_Movies"})
        Lookup::Enable(Page, Off, false);
    // A text takes no focus: it has nothing to disable.
    if (MNU_CElement* Profile = MNU_CUtil::FindElementInArea(Page, "L_Profile"))
        if (MNU_CUtil::IsFocusable(Profile))
            static_cast<MNU_CFocusable*>(Profile)->Enable(false);
}

void UKvZolvaInteractionMain::LoadMapPreviewTextures()
{
    if (!GGameManager)
        return;
    TArray<FString> Missions;
    GGameManager->GetAvailableMissions(Missions, 0);
    // Placement new on a TArray appends an element. These two names are no missions, but they go
    // through the same loop so that the campaign page can find their pictures for a campaign not
    // yet started or already completed.
    new (Missions) FString("CAMPAIGNSTART");
    new (Missions) FString("CAMPAIGNEND");
    for (INT i = 0; i < Missions.Num(); i++)
        addTextureToPackage(GGameManager->GetMissionPreviewTexture(Missions(i)), Package(PACKAGE_FrontEnd),
                            GGameManager->GetPreviewTextureName(Missions(i)));
}

void UKvZolvaInteractionMain::LoadFaceTexture(UKvZolvaInteraction* Interaction)
{
    // Indices 0 to 7 are the heads and 8 and 9 the two pad pictures. Index 3, for example, loads
    // Zolva.BP.zoom_head_3 and registers it as zoom_head_3; the material name is the object name
    // without its package and group.
    for (INT i = 0; i < 10; i++)
    {
        char Object[64], Material[32];
        if (i < 8)
        {
            appSnprintf(Object, sizeof(Object), "Zolva.BP.zoom_head_%d", i);
            appSnprintf(Material, sizeof(Material), "zoom_head_%d", i);
        }
        else
        {
            const char* Name = i == 8 ? "controller_buttons" : "controller_tumbstick";
            appSnprintf(Object, sizeof(Object), "Zolva.BP.%s", Name);
            appSnprintf(Material, sizeof(Material), "%s", Name);
        }
        UTexture* Texture =
            Cast<UTexture>(UObject::StaticLoadObject(UTexture::StaticClass(), nullptr, Object, nullptr, 0x4000002, nullptr));
        Interaction->addTextureToPackage(Texture, Package(PACKAGE_Options), FString(Material));
    }
}

// Deleting a null pointer does nothing, so managers that were never made need no test. The nulls
// written afterwards matter, because InitPages creates a manager only where its global is null and
// other methods test the same globals before use.
void UKvZolvaInteractionMain::UnInitPages()
{
    delete g_pStartMenuManager;
    g_pStartMenuManager = nullptr;
    delete g_pServerMapListManager;
    g_pServerMapListManager = nullptr;
    delete g_pXLZolvaManager;
    g_pXLZolvaManager = nullptr;
    delete g_pPGZolvaManager;
    g_pPGZolvaManager = nullptr;
    delete g_pCustomMenuManager;
    g_pCustomMenuManager = nullptr;
    delete g_pCampaignMenuManager;
    g_pCampaignMenuManager = nullptr;
    delete g_pVKBManager;
    g_pVKBManager = nullptr;
    delete g_pOptionsManager;
    g_pOptionsManager = nullptr;
    delete g_pProfileMenuManager;
    g_pProfileMenuManager = nullptr;
    delete g_pSFMenuManager;
    g_pSFMenuManager = nullptr;
    delete g_pMemoryCardMenuManager;
    g_pMemoryCardMenuManager = nullptr;
    delete g_pMCProfileMenuManager;
    g_pMCProfileMenuManager = nullptr;
    // Gives back the flag InitPages cleared, so that the level is drawn again once the menus are
    // gone.
    if (ALevelInfo* Info = CurrentLevelInfo())
        Info->RenderFlags |= ALevelInfo::RENDERFLAG_InPlay;
}

/*-----------------------------------------------------------------------------
	Keys and the tick.
-----------------------------------------------------------------------------*/

UBOOL UKvZolvaInteractionMain::ProcessKeyEvent(EInputKey Key, EInputAction Action, FLOAT Delta)
{
    // Reporting the key as handled keeps it from the menus, so no page can change or close while
    // the mission launch counts down.
    if (bLaunching)
        return 1;
    return UKvZolvaInteraction::ProcessKeyEvent(Key, Action, Delta);
}

void UKvZolvaInteractionMain::NativeTick(FLOAT DeltaTime)
{
    UAudioSubsystem* Audio = g_pEngine ? g_pEngine->Audio : nullptr;
    if (Audio && bMusicFadePending && GGameOptions)
    {
        // The volume setting counts in tenths, so V is a percentage. At 100 or more there is
        // nothing to fade down to, and the block is skipped with the flag still set; lowering the
        // volume later then lets the fade run.
        const INT V = 10 * GGameOptions->m_byMusicVolume;
        if (V < 100)
        {
            MusicFadeTime += DeltaTime;
            if (MusicFadeTime > 1.0f)
            {
                bMusicFadePending = 0;
                MusicFadeTime = 1.0f;
            }
            // Runs in a straight line from 100 to V over one second. With a setting of 4, V is 40:
            // half a second in, the volume is 100 - 60 * 0.5 = 70, and at the end 40. The clamp to
            // 1.0 above keeps a long frame from going below V.
            Audio->SND_ChangeVolumeLinear_TypeSound(MusicSlot, (INT)(100.0f - (FLOAT)(100 - V) * MusicFadeTime));
        }
    }
    if (bLaunching)
    {
        LaunchTime += DeltaTime;
        if (LaunchTime >= LaunchDelay)
        {
            // Cleared before the launch so that it happens once, and also cleared without a game
            // manager, so that keys are not swallowed for good.
            bLaunching = 0;
            if (GGameManager)
                GGameManager->LaunchCurrentMision();
        }
    }
    UViewport* Viewport = FirstViewport();
    UCanvas* Canvas = FirstCanvas(Viewport);
    // The voice waits while the canvas has bBriefingNext set, as ForceMenuPage does for a campaign
    // briefing. Without a canvas there is nothing to wait for.
    if (bBriefingVoicePending && !(Canvas && Canvas->bBriefingNext))
    {
        // Dropped before the checks below: a mission without a voice, or a missing audio system,
        // uses up the request instead of retrying every frame.
        bBriefingVoicePending = 0;
        const INT Index = GGameManager ? GGameManager->GetSoundIndex(GGameManager->GetCurrentMission()) : -1;
        // An index past the sixteen voices has none to play.
        if (Index >= 0 && Index < BriefingVoiceCount && Audio && Viewport)
        {
            // The music is faded first so that the voice, which plays in its own slot, can be
            // heard over it.
            Audio->SND_FadeSound(3.0f, 30, MusicSlot);
            Audio->PlaySound((AActor*)Viewport->Actor, BriefingVoices[Index], MenuVoiceSlot, 0);
        }
    }
    if (GGameManager && GGameManager->IsNetworkDisconnectionOccured())
        GGameManager->DisplayNetworkDisconnectionMsgBox(0);
    APlayerController* Player = Viewport ? Viewport->Actor : nullptr;
    // The error value is reset at once, and bIsPadErrMsgDisplayed keeps a second box from being
    // raised while that flag is set.
    if (Player && Player->GetPadErrValue() == 1 && !bIsPadErrMsgDisplayed)
    {
        Player->SetPadErrValue(0);
        bIsPadErrMsgDisplayed = 1;
        KvZolvaMainMenuButtonHandler* Answer =
            new KvZolvaMainMenuButtonHandler(g_pDisplayPageStack, g_pInputPageStack, this);
        // The handler is recorded in the shared list like the default back handler, since no
        // member of this class keeps a pointer to it.
        g_pMenuHandlers.push_back(Answer);
        if (g_pMsgBoxManager)
            g_pMsgBoxManager->DisplayMsgBox(KvZolvaMessageBoxManager::PadRemovedId, FString(),
                                            FString(Localize("P_Main", "MsgPadPulledOut_PAL", "PregameMenus")),
                                            KvZolvaMessageBoxManager::MSGBOX_Accept, 3, Answer, FString("CONTINUE"),
                                            FString("CANCEL"), 1, 0);
    }
    UKvZolvaInteraction::NativeTick(DeltaTime);
}

/*-----------------------------------------------------------------------------
	Forced pages, errors and disconnections.
-----------------------------------------------------------------------------*/

MNU_CPage* UKvZolvaInteractionMain::PushMainPage()
{
    MNU_CPage* Page = MNU_CUtil::FindPageInPackage(Package(PACKAGE_FrontEnd), "P_Main");
    // Callers push their own screen after this, so the main page lies beneath it. The page is
    // returned for the system-link case, which moves the focus on it.
    PushPageForDisplay(Page, 1);
    PushPageForInput(Page, 1);
    return Page;
}

// Returns 1 for a known name and 0 for any other. The managers are tested one by one, so a missing
// one leaves just the main page showing.
UBOOL UKvZolvaInteractionMain::ForceMenuPage(const FString& Name)
{
    UCanvas* Canvas = FirstCanvas(FirstViewport());
    if (Name == "Main")
        PushMainPage();
    else if (Name == "Briefing")
    {
        PushMainPage();
        if (GGameManager && GGameManager->GetCurrentMissionGameType() == 1)
        {
            // Set before the campaign screen is displayed; it holds back the briefing voice in
            // NativeTick for as long as it stays set.
            if (Canvas)
                Canvas->bBriefingNext = 1;
            if (g_pCampaignMenuManager)
                g_pCampaignMenuManager->Display();
        }
        else if (g_pCustomMenuManager)
            g_pCustomMenuManager->Display();
        if (g_pPGZolvaManager)
            g_pPGZolvaManager->Display();
    }
    else if (Name == "CustomMission")
    {
        PushMainPage();
        if (g_pCustomMenuManager)
            g_pCustomMenuManager->Display();
    }
    else if (Name == "Campaign" || Name == "CampaignComplete")
    {
        PushMainPage();
        if (g_pCampaignMenuManager)
            g_pCampaignMenuManager->Display();
        if (Name == "CampaignComplete" && Canvas)
            Canvas->bCampaignComplete = 1;
    }
    else if (Name == "MatchlistSysLink" || Name == "CreateMatchSysLink")
    {
        MNU_CPage* Page = PushMainPage();
        // Without the online manager (nothing makes it) only the main page
        // shows.
        if (g_pXLZolvaManager)
        {
            if (MNU_CFocusable* Link = MNU_CUtil::FindFocusableInArea(Page, "B_SystemLink"))
            {
                // The old element loses the focus before the new one is recorded and told, so that
                // two elements are never focused at once.
                if (Page->m_pFocusedElement)
                    Page->m_pFocusedElement->KillFocus();
                Page->m_pFocusedElement = Link;
                Link->SetFocus();
            }
            g_pXLZolvaManager->DisplaySystemLink();
            if (Name == "CreateMatchSysLink" && g_pCreateMatchManager)
                g_pCreateMatchManager->DisplayCreateMatch(1);
        }
    }
    else
    {
        // Forgets the unknown name so that the next load starts at the press-start page. InitPages
        // passes this very global as Name, so Name is empty too from here on and must not be read
        // again.
        g_fstrLastKnownPage = FString();
        return 0;
    }
    return 1;
}

void UKvZolvaInteractionMain::DisplayEngineError(const FString& Text)
{
    // The null handler means that closing the box triggers nothing further; the error is only
    // shown.
    if (g_pMsgBoxManager)
        g_pMsgBoxManager->DisplayMsgBox(0, FString(), Text, KvZolvaMessageBoxManager::MSGBOX_Accept, 0, nullptr,
                                        FString(), FString(), 0, 0);
}

void UKvZolvaInteractionMain::OnSignInLiveCompleted()
{
    // Signing in can be asked for on the way to different pages; only a pending "LiveMain" opens
    // the online screen from here.
    if (appStrcmp(*PendingLivePage, "LiveMain") == 0 && g_pXLZolvaManager)
        g_pXLZolvaManager->Display();
}

UBOOL UKvZolvaInteractionMain::OnNetworkDisconnected()
{
    // Remembered even if no online screen is open now, so that the next front-end load goes to the
    // main page and not to a match that is gone. At most one of the two contexts is left, the live
    // one being tested first.
    g_fstrLastKnownPage = FString("Main");
    if (IsLiveMenuContext())
        ExitLiveMenuContext();
    else if (IsSystemLinkMenuContext())
        ExitSystemLinkMenuContext();
    return 1;
}

UBOOL UKvZolvaInteractionMain::OnLiveDisconnected()
{
    // Losing the live service leaves system-link screens open, since only the live context is
    // tested here.
    g_fstrLastKnownPage = FString("Main");
    if (IsLiveMenuContext())
        ExitLiveMenuContext();
    return 1;
}

UBOOL UKvZolvaInteractionMain::ExitLiveMenuContext()
{
    // Passes the test itself and not its result, so that PopMenuContext can ask it again as pages
    // come off.
    return PopMenuContext(&UKvZolvaInteraction::IsLiveMenuContext, 1);
}

UBOOL UKvZolvaInteractionMain::ExitSystemLinkMenuContext()
{
    return PopMenuContext(&UKvZolvaInteraction::IsSystemLinkMenuContext, 1);
}
