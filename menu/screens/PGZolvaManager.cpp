/*
 * Runs the pre-game planning screen: builds its pages once, fills them from the game manager and
 * moves them on and off the display and input stacks. InitializePages must come before Display,
 * since it sets the mode that decides which package the gear pages come from and attaches the
 * handlers that call back into this class. In the front end "P_PreGame" lies at the bottom of the
 * screen's pages, and each section is shown by popping down to it and pushing the section's page
 * for display. The lobby uses the gear pages alone.
 */
#include "menu/screens/PGZolvaManager.h"

#include "core/XnLocalize.h"
#include "engine/XnGame.h"
#include "engine/XnClient.h"
#include "engine/XnViewport.h"
#include "game/XnKvGame.h"
#include "game/XnKvGameInfo.h"
#include "game/XnKvReplicationInfo.h"
#include "game/campaign/UKvGameManager.h"
#include "game/pawns/XnKvWeaponsManager.h"
#include "menu/interaction/MNU_ImageOstral.h"
#include "menu/interaction/XnKvZolvaHandlers.h"
#include "menu/interaction/XnKvZolvaInteractionMain.h"
#include "menu/framework/MNU_ButtonInstance.h"
#include "menu/framework/MNU_Checkable.h"
#include "menu/framework/MNU_Image.h"
#include "menu/framework/MNU_List.h"
#include "menu/framework/MNU_PageStack.h"
#include "menu/framework/MNU_Text.h"
#include "menu/framework/MNU_TextScroller.h"
#include "menu/framework/MNU_Util.h"
#include "menu/screens/MenuScreenLookup.h"
#include "menu/screens/PGEvenHandlers.h"
#include "sound/XnAudioSubsystem.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

// The handlers reach the manager through this pointer and leave out their calls to it while it is
// null.
PGZolvaManager* g_pPGZolvaManager = nullptr;

namespace
{
typedef CMenuScreenLookup Lookup;

constexpr const char* PGMenuFile = "PregameMenus";
constexpr const char* PGBriefingMovie = "P_Menus\\BG_briefing.bik";
// The shoulder keys scroll the texts.
constexpr MNU_CWidget::TKey PGScrollUpKey = (MNU_CWidget::TKey)10;
constexpr MNU_CWidget::TKey PGScrollDownKey = (MNU_CWidget::TKey)11;
// Sound slots: the music and the menus' voices.
constexpr INT PGMusicSlot = 5;
constexpr INT PGVoiceSlot = 9;
constexpr FLOAT PGLeaveFadeSeconds = 2.0f;

// The replication info's grenade-launcher flag; bFound when it is the game's.
INT PGGrenadeFlagOf(AGameReplicationInfo* Info, INT& bFound)
{
    AKvGameReplicationInfo* Kv = Cast<AKvGameReplicationInfo>(Info);
    bFound = Kv != nullptr;
    // A result of 0 has two meanings, option off or not the game's replication info; bFound tells
    // them apart.
    return Kv && (Kv->m_bfFlags & AKvGameReplicationInfo::GRIFLAG_AllowGrenadeLaunchers) ? 1 : 0;
}
} // namespace

// A null element, or one that cannot be checked, is simply ignored, as the cast gives null for
// both.
void PGZolvaManager::Uncheck(MNU_CFocusable* Element)
{
    if (MNU_CCheckable* Checkable = dynamic_cast<MNU_CCheckable*>(Element))
        Checkable->SetChecked(false);
}

MNU_CImage* PGZolvaManager::ImageIn(MNU_CArea* Area, const char* Name)
{
    MNU_CElement* Element = Area ? MNU_CUtil::FindElementInArea(Area, Name) : nullptr;
    return Element ? dynamic_cast<MNU_CImage*>(Element->m_pWidget) : nullptr;
}

// The launch and the briefing voice live in the front end's interaction. With another interaction
// this gives null, and the callers skip those steps.
UKvZolvaInteractionMain* PGZolvaManager::FrontEnd() const
{
    return m_pInteraction && m_pInteraction->IsA(UKvZolvaInteractionMain::StaticClass())
               ? static_cast<UKvZolvaInteractionMain*>(m_pInteraction)
               : nullptr;
}

UViewport* PGZolvaManager::FirstViewport()
{
    UClient* Client = g_pEngine ? g_pEngine->Client : nullptr;
    return Client && Client->Viewports.Num() ? Client->Viewports(0) : nullptr;
}

PGZolvaManager::PGZolvaManager(MNU_CPageStack* Display, MNU_CPageStack* Input, UKvZolvaInteraction* Interaction)
    : m_pDisplayStack(Display), m_pInputStack(Input), m_pInteraction(Interaction)
{
}

// The bar handlers and both scrollers belong to the manager. The pages hold bare pointers to the
// bar handlers, and the scroll handlers refer to the scrollers, so the pages must not be drawn or
// ticked with them after this.
PGZolvaManager::~PGZolvaManager()
{
    for (INT i = 0; i < m_aGearBarHandlers.Num(); i++)
        delete m_aGearBarHandlers(i);
    m_aGearBarHandlers.Empty();
    delete m_pBriefingScroller;
    m_pBriefingScroller = nullptr;
    delete m_pGadgetScroller;
    m_pGadgetScroller = nullptr;
}

MNU_CPage* PGZolvaManager::FrontEndPage(const char* Name) const
{
    return Lookup::FindPage(PACKAGE_FrontEnd, Name);
}

// The gear pages exist in two packages under the same names. The mode picks one, so m_bLobbyMode
// has to be set before the first call.
MNU_CPage* PGZolvaManager::GearPage(const char* Name) const
{
    return Lookup::FindPage(m_bLobbyMode ? PACKAGE_LobbyGear : PACKAGE_FrontEndGear, Name);
}

/*-----------------------------------------------------------------------------
	Building the pages.
-----------------------------------------------------------------------------*/

void PGZolvaManager::InitializePages(INT bLobbyMode, MNU_CEventHandler* GearHandler)
{
    // Handler and mode are stored first because the initializers below read both.
    m_pGearEventHandler = GearHandler;
    m_bLobbyMode = bLobbyMode;
    if (m_bLobbyMode)
        m_pPackage = Lookup::Package(PACKAGE_LobbyGear);
    else
    {
        m_pPackage = Lookup::Package(PACKAGE_FrontEndGear);
        InitializeMainPage();
        if (GGameManager && m_pInteraction)
        {
            TArray<FString> Missions;
            GGameManager->GetAvailableMissions(Missions, GAMETYPE_None);
            for (INT i = 0; i < Missions.Num(); i++)
            {
                // The texture is filed under the name that RefreshIntelData later looks up for the
                // current mission's map.
                m_pInteraction->addTextureToPackage(GGameManager->GetMissionBriefingTexture(Missions(i)),
                                                    Lookup::Package(PACKAGE_FrontEnd),
                                                    GGameManager->GetBriefingTextureName(Missions(i)));
                // The disc's files can be read only while the menus load: the
                // mission's name reads its texts into the cache, so that the
                // screen finds them when it opens.
                GGameManager->GetLocalizedMissionName(Missions(i));
            }
        }
        InitializeTeam();
    }
    InitializeGear();
    if (GWeaponsManager && m_pInteraction)
    {
        // The gear buttons and the list find an item's picture by its class.
        TArray<FString> Names;
        GWeaponsManager->GetWeaponList(Names, 0);
        GWeaponsManager->GetWeaponList(Names, 1);
        for (INT i = 0; i < Names.Num(); i++)
            m_pInteraction->addTextureToPackage(UKvWeaponsManager::GetWeaponMenuTexture(Names(i)), m_pPackage,
                                                Names(i));
    }
}

// Makes a text of Page scroll, with the keys taken by KeysPage, which may be another page because
// the page showing the text need not be the one that gets input. The caller owns the scroller, and
// the three handlers made here refer to it, so it must live as long as they are in use. Without
// the text element nothing is made and the result is null.
MNU_CTextScroller* PGZolvaManager::MakeScroller(MNU_CPage* Page, const char* Text, MNU_CPage* KeysPage)
{
    MNU_CElement* Element = Lookup::FindElement(Page, Text);
    if (!Element)
        return nullptr;
    MNU_CTextScroller* Scroller = new MNU_CTextScroller(Element, 10, 2);
    MNU_CTextScrollerEventHandler* Keys = new MNU_CTextScrollerEventHandler(*Scroller, PGScrollUpKey, PGScrollDownKey);
    MNU_CTextScrollerDrawHandlerOstral* Clip = new MNU_CTextScrollerDrawHandlerOstral(*Scroller);
    KvTextScrollPageHandler* Ticks = new KvTextScrollPageHandler(*Scroller);
    // This link lets the text's page switch the keys on when it is entered and off when it is
    // left, although they sit on another page.
    Ticks->m_pScrollEventHandler = Keys;
    Lookup::PushEventHandler(KeysPage, Keys);
    Lookup::PushDrawHandler(Element, Clip);
    Lookup::PushPageHandler(Page, Ticks);
    return Scroller;
}

void PGZolvaManager::InitializeMainPage()
{
    MNU_CPage* Main = FrontEndPage("P_PreGame");
    if (Main)
        MNU_CUtil::SelectDefaultElement(Main);

    // One handler serves all three gear pages, so it is pushed on each directly and registered a
    // single time afterwards.
    KvNavigationPageHandler* Back = new KvNavigationPageHandler(m_pInteraction, FString("B,PG_B"), Main);
    for (const char* Name : {"P_PreGameGear", "P_PreGameGearWeaponDesc", "P_PreGameGearTalvern"})
        if (MNU_CPage* Page = GearPage(Name))
            Page->PushPageHandler(Back);
    Lookup::Register(Back);

    // The scroll keys go on the section buttons: the shoulder keys scroll
    // the briefing whichever of them has the focus.
    m_pBriefingScroller = MakeScroller(FrontEndPage("P_PreGameBriefing"), "L_Briefing", Main);

    const struct
    {
        const char* Name;
        INT Id;
    } Buttons[] = {{"B_Team", BUTTON_Team}, {"B_Gear", BUTTON_Gear}, {"B_Start", BUTTON_Start}};
    // Each button gets a handler of its own, since the identifier it carries is what ButtonClicked
    // and CancelSelection go by.
    for (const auto& B : Buttons)
    {
        Lookup::Label(Main, B.Name, PGMenuFile);
        Lookup::PushEventHandler(Lookup::FindFocusable(Main, B.Name), new KvZolvaPGButtonIDHandler(B.Id));
    }
    if (Main && m_pInteraction)
        m_pInteraction->SetBgVid(Main, "PH_Vid", FString(PGBriefingMovie), nullptr);
}

void PGZolvaManager::InitializeTeam()
{
    MNU_CPage* Team = FrontEndPage("P_PreGameTeam");
    if (Team)
        MNU_CUtil::SelectDefaultElement(Team);
    Lookup::PushEventHandler(Lookup::FindFocusable(Team, "B_Back"), new KvZolvaPGButtonIDHandler(BUTTON_Back));
    for (INT i = 0; i < TEAM_AREAS; i++)
    {
        // The manager keeps the handlers by area index, so RefreshTeamData can hand operative i to
        // the handler of area i. Names count from 1: index 0 is "A_Talvern1".
        m_apTeamInfoHandlers[i] = new KvZolvaTeamInfoDrawHandler(Lookup::Package(PACKAGE_FrontEnd));
        Lookup::PushDrawHandler(Lookup::FindElement(Team, *FString::Printf("A_Talvern%d", i + 1)),
                                m_apTeamInfoHandlers[i]);
    }
    Lookup::PushPageHandler(Team,
                            new KvNavigationPageHandler(m_pInteraction, FString("B,PG_B"), FrontEndPage("P_PreGame")));
}

void PGZolvaManager::InitializeGear()
{
    MNU_CPage* Gear = GearPage("P_PreGameGear");
    if (Gear)
        MNU_CUtil::SelectDefaultElement(Gear);
    for (INT Slot = 0; Slot < EQUIPMENT_SLOTS; Slot++)
    {
        MNU_CFocusable* Button = Lookup::FindFocusable(Gear, SlotButtons[Slot]);
        // The identifier is the first slot button's plus the slot, which EquipmentButtonClicked
        // turns back into the slot by subtraction.
        Lookup::PushEventHandler(Button, new KvZolvaPGButtonIDHandler(BUTTON_PrimaryGun + Slot));
        // The lobby's handler is asked first; it is the lobby's to free.
        if (Button && m_pGearEventHandler)
            Button->PushEventHandler(m_pGearEventHandler);
    }

    MNU_CPage* ListPage = GearPage("P_PreGameGearWeapon");
    if (ListPage)
        MNU_CUtil::SelectDefaultElement(ListPage);
    Lookup::PushEventHandler(Lookup::FindFocusable(ListPage, "SL_Weapons"), new KvZolvaPGWeaponListHandler);

    MNU_CPage* GadgetDesc = GearPage("P_PreGameGearGadgetDesc");
    Lookup::PushPageHandler(GadgetDesc, new KvZolvaPGGearGadgetPageHandler);
    // The list's page takes the keys that scroll the gadget's text.
    m_pGadgetScroller = MakeScroller(GadgetDesc, "L_Description", ListPage);

    MNU_CPage* WeaponDesc = GearPage("P_PreGameGearWeaponDesc");
    for (const char* Bar : {"I_RangeBarValue", "I_DamageBarValue", "I_AccuracyBarValue"})
    {
        KvZolvaGearBarHandler* Handler = new KvZolvaGearBarHandler;
        if (MNU_CElement* Image = Lookup::FindElement(WeaponDesc, Bar))
            Image->PushDrawHandler(Handler);
        // The handler is added even when its image is missing, so that index 0 stays range, 1
        // damage and 2 accuracy for DisplayWeaponDescription. The array is what frees it.
        m_aGearBarHandlers.AddItem(Handler);
    }
    for (const char* Label : {"L_Range", "L_Damage", "L_Accuracy", "L_Zoom", "L_Magazine", "L_Suppressed"})
        Lookup::Label(WeaponDesc, Label, "P_PreGameGearWeapon", Label, "GearRoomMenu");

    if (!m_bLobbyMode)
    {
        // The gadget description and the briefing share this set of key hints; the lobby gets
        // none, as the hints lead back to "P_PreGame".
        KvNavigationPageHandler* Hints =
            new KvNavigationPageHandler(m_pInteraction, FString("X,SCROLLLEFTTRIG,Y,SCROLLRIGHTTRIG,A,PG_A,B,PG_B"),
                                        FrontEndPage("P_PreGame"));
        if (GadgetDesc)
            GadgetDesc->PushPageHandler(Hints);
        Lookup::PushPageHandler(FrontEndPage("P_PreGameBriefing"), Hints);
    }
}

/*-----------------------------------------------------------------------------
	Showing the screen and its sections.
-----------------------------------------------------------------------------*/

INT PGZolvaManager::GrenadeLaunchersAllowed()
{
    // Asks the first player's replication info, then that of the running level's game. An option
    // that is off is an answer too, which is why bFound and not the flag ends the search.
    INT bFound = 0;
    UViewport* Viewport = FirstViewport();
    if (APlayerController* Player = Viewport ? Viewport->Actor : nullptr)
    {
        const INT Flag = PGGrenadeFlagOf(Player->GameReplicationInfo, bFound);
        if (bFound)
            return Flag;
    }
    UGameEngine* Game = Cast<UGameEngine>(g_pEngine);
    ALevelInfo* Info = Game && Game->GLevel ? Game->GLevel->GetLevelInfo() : nullptr;
    if (AGameInfo* GameInfo = Info ? Info->Game : nullptr)
    {
        const INT Flag = PGGrenadeFlagOf(GameInfo->GameReplicationInfo, bFound);
        if (bFound)
            return Flag;
    }
    // With no game to ask, nothing forbids the launchers.
    return 1;
}

// Opens the screen. The lobby shows the gear pages at once and adds nothing to the input stack;
// the front end puts "P_PreGame" on both stacks and the briefing on top for display.
void PGZolvaManager::Display()
{
    if (!m_pInteraction)
        return;
    if (m_bLobbyMode)
    {
        // The data is refreshed before the pages are pushed, so they never appear with the
        // equipment of the time before.
        RefreshData();
        MNU_CPage* Gear = GearPage("P_PreGameGear");
        if (MNU_CFocusable* Primary = Lookup::FindFocusable(Gear, "B_PrimaryGun"))
            Primary->KillFocus();
        m_pInteraction->PushPageForDisplay(Gear, 0);
        MNU_CPage* Talvern = GearPage("P_PreGameGearTalvern");
        m_pInteraction->PushPageForDisplay(Talvern, 0);
        if (Talvern && Talvern->m_pFocusedElement)
            Uncheck(Talvern->m_pFocusedElement);
        return;
    }
    MNU_CPage* Main = FrontEndPage("P_PreGame");
    if (!Main)
        return;
    m_pInteraction->PushPageForDisplay(Main, 1);
    m_pInteraction->PushPageForInput(Main, 1);
    m_bGrenadeLaunchersAllowed = GrenadeLaunchersAllowed();
    RefreshData();
    if (Main->m_pFocusedElement)
        Uncheck(Main->m_pFocusedElement);
    MNU_CUtil::SelectDefaultElement(Main);
    // Whatever section page may lie above "P_PreGame" by now is dropped, so the briefing pushed
    // next is the only one.
    CleanSectionSelection();
    m_pInteraction->PushPageForDisplay(FrontEndPage("P_PreGameBriefing"), 0);
}

// Pops until Page is on top and keeps Page itself. From "P_PreGame", "P_PreGameGear",
// "P_PreGameGearTalvern" two pops leave the first; with Page already on top nothing is popped.
void PGZolvaManager::PopTo(MNU_CPageStack* Stack, const char* Page)
{
    // A stack without the page (the screen is not open) is left alone.
    if (!Stack)
        return;
    bool bHeld = false;
    // Looking for the page first matters: the loop below would otherwise empty a stack that does
    // not hold it.
    for (const MNU_CPageStack::ManagedPage& Entry : Stack->m_lstPages)
        bHeld = bHeld || (Entry.m_pPage && appStricmp(Entry.m_pPage->m_szName, Page) == 0);
    while (bHeld && Stack->Peek(false) && !Lookup::IsTop(Stack, Page))
        Stack->Pop(false);
}

// Both stacks are cut back, because an open equipment list sits on the input stack as well.
void PGZolvaManager::CleanSectionSelection()
{
    PopTo(m_pDisplayStack, "P_PreGame");
    PopTo(m_pInputStack, "P_PreGame");
}

// The team page is pushed for display only, so the input stays with the section buttons and the
// focus can move on to the next section.
void PGZolvaManager::DisplayTeam()
{
    CleanSectionSelection();
    if (m_pInteraction)
        m_pInteraction->PushPageForDisplay(FrontEndPage("P_PreGameTeam"), 0);
}

void PGZolvaManager::DisplayIntel()
{
    CleanSectionSelection();
    if (m_pInteraction)
        m_pInteraction->PushPageForDisplay(FrontEndPage("P_PreGameBriefing"), 0);
}

// Fills the pages from the current mission. The mission texts and the team exist in the front end
// alone, while the slot buttons are refreshed in both modes.
void PGZolvaManager::RefreshData()
{
    if (!m_bLobbyMode && GGameManager)
    {
        MNU_CPage* Main = FrontEndPage("P_PreGame");
        Lookup::SetText(Main, "L_Title", *GGameManager->GetLocalizedMissionName(GGameManager->GetCurrentMission()));
        const FString Orders = GGameManager->GetCurrentMissionObjectives();
        // A mission without objectives leaves the label untouched instead of blanking it.
        if (Orders.Len())
            Lookup::SetText(Main, "L_Order", *Orders.Caps());
        // A recon mission makes the team section unavailable; setting the state both ways restores
        // it for the next mission.
        if (MNU_CFocusable* Team = Lookup::FindFocusable(Main, "B_Team"))
            Team->Enable(!GGameManager->IsCurrentMissionRecon());
        RefreshIntelData();
        RefreshTeamData();
    }
    RefreshEquipmentButtons();
}

void PGZolvaManager::RefreshIntelData()
{
    if (!GGameManager)
        return;
    MNU_CPage* Briefing = FrontEndPage("P_PreGameBriefing");
    Lookup::SetText(Briefing, "L_Briefing", *GGameManager->GetCurrentMissionBriefing());
    // The scroller goes back to the top only after the new briefing is in place.
    if (m_pBriefingScroller)
        m_pBriefingScroller->Reset();
    // Only marks the voice as wanted; CancelSelection takes the mark away again when the player
    // leaves.
    if (UKvZolvaInteractionMain* Main = FrontEnd())
        Main->bBriefingVoicePending = 1;
    if (MNU_CImage* Map = ImageIn(Briefing, "I_Map"))
        Map->m_pMaterial = MNU_CUtil::FindMaterialInPackage(
            Lookup::Package(PACKAGE_FrontEnd), *GGameManager->GetBriefingTextureName(GGameManager->GetCurrentMission()));
    const FString Location = GGameManager->GetCurrentMissionLocation();
    if (Location.Len())
        Lookup::SetText(Briefing, "L_location", *Location);
}

// Shows one area for each operative of the mission. All areas are hidden first, so with two
// operatives the third area cannot keep showing someone from the mission before; without a game
// manager they all stay hidden.
void PGZolvaManager::RefreshTeamData()
{
    MNU_CPage* Team = FrontEndPage("P_PreGameTeam");
    for (INT i = 0; i < TEAM_AREAS; i++)
        if (MNU_CElement* Area = Lookup::FindElement(Team, *FString::Printf("A_Talvern%d", i + 1)))
            Area->m_bVisible = 0;
    if (!GGameManager)
        return;
    TArray<FMenuOperative> Operatives;
    GGameManager->GetMissionOperatives(Operatives);
    // Three areas: any operative past the third is not shown.
    for (INT i = 0; i < Operatives.Num() && i < TEAM_AREAS; i++)
    {
        if (MNU_CElement* Area = Lookup::FindElement(Team, *FString::Printf("A_Talvern%d", i + 1)))
            Area->m_bVisible = 1;
        // This only stores the lines and the face; the handler writes them into the area when it
        // is drawn.
        if (m_apTeamInfoHandlers[i])
            m_apTeamInfoHandlers[i]->SetupTalvern(Operatives(i));
    }
}

// Handles the slot buttons and "B_Start"; any other identifier is ignored. A start does not load
// the mission here: it fades the sounds, marks the launch in the front end's interaction and
// resets its time.
void PGZolvaManager::ButtonClicked(INT Id)
{
    if (Id >= BUTTON_PrimaryGun && Id <= BUTTON_SecondaryGadget)
    {
        EquipmentButtonClicked(Id);
        return;
    }
    if (Id != BUTTON_Start)
        return;
    UKvZolvaInteractionMain* Main = FrontEnd();
    // Without the front end's interaction there is no launch to wait for, and the fades get a
    // length of 0.
    const FLOAT Delay = Main ? Main->LaunchDelay : 0.0f;
    if (UAudioSubsystem* Audio = g_pEngine ? g_pEngine->Audio : nullptr)
    {
        Audio->SND_FadeSound(Delay, 100, PGMusicSlot);
        Audio->SND_FadeSound(Delay, 0, PGVoiceSlot);
    }
    if (Main)
    {
        Main->bLaunching = 1;
        Main->LaunchTime = 0.0f;
    }
    if (GGameManager)
        GGameManager->LockOnCurrentController(0);
}

// Escape means two things: on a section button it leaves the whole screen, on a slot button or
// "B_Back" it only returns to the briefing.
void PGZolvaManager::CancelSelection(INT Id)
{
    switch (Id)
    {
    case BUTTON_Team:
    case BUTTON_Gear:
    case BUTTON_Start:
    {
        UAudioSubsystem* Audio = g_pEngine ? g_pEngine->Audio : nullptr;
        UViewport* Viewport = FirstViewport();
        // Only the sound depends on these two; the pages below are popped either way.
        if (Audio && Viewport)
        {
            UKvZolvaInteractionMain* Main = FrontEnd();
            // Cleared before the sounds are dealt with, so that a voice still waiting is no longer
            // asked for once the screen is gone.
            if (Main)
                Main->bBriefingVoicePending = 0;
            Audio->SND_FadeSound(PGLeaveFadeSeconds, 100, PGMusicSlot);
            // Without a game manager the index is -1, which fails the range test below and stops
            // nothing.
            const INT Index = GGameManager ? GGameManager->GetSoundIndex(GGameManager->GetCurrentMission()) : -1;
            // Only the interaction's voices can be playing.
            if (Main && Index >= 0 && Index < UKvZolvaInteractionMain::BriefingVoiceCount)
                Audio->StopSound((AActor*)Viewport->Actor, Main->BriefingVoices[Index]);
        }
        // Down to and including "P_PreGame", then the page beneath it.
        for (bool bAll : {true, false})
        {
            // Each pass treats both stacks alike, so that display and input end up on the same
            // level.
            if (m_pDisplayStack)
                m_pDisplayStack->Pop(bAll);
            if (m_pInputStack)
                m_pInputStack->Pop(bAll);
        }
        break;
    }
    case BUTTON_Back:
    case BUTTON_PrimaryGun:
    case BUTTON_SecondaryGun:
    case BUTTON_PrimaryGadget:
    case BUTTON_SecondaryGadget:
        // The lobby has no "P_PreGame" and no briefing to go back to, so escape on a slot button
        // does nothing here.
        if (m_bLobbyMode)
            break;
        if (MNU_CPage* Main = FrontEndPage("P_PreGame"))
            if (Main->m_pFocusedElement)
                Uncheck(Main->m_pFocusedElement);
        // Popping comes before the push; the briefing would otherwise land on top of the gear or
        // team pages.
        CleanSectionSelection();
        if (m_pInteraction)
            m_pInteraction->PushPageForDisplay(FrontEndPage("P_PreGameBriefing"), 0);
        break;
    default: break;
    }
}
