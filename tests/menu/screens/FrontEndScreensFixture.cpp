/*
 * Builds the state the front end's tests run on and takes it down again. SetUp swaps the game
 * manager, options, audio, render device, player and log for test objects. A test then makes a
 * package with FrontEnd, may change it, and hands it to Load, which fills the package slots before
 * it loads the interaction. TearDown unloads the interaction while the test manager and device are
 * still in place, and only then puts the kept globals back.
 */
#include "tests/menu/screens/FrontEndScreensFixture.h"

#include "menu/screens/StartMenuManager.h"
#include "tests/menu/screens/CustomMenuFixture.h"

IMPLEMENT_CLASS(UScreensTestManager)
IMPLEMENT_CLASS(UScreensTestAudio)
IMPLEMENT_CLASS(UScreensTestDevice)

namespace
{
// A navigation bar of the buttons A and B (texts only) on the page.
void AddBar(MNU_CPackage& Package, MNU_CPage& Page)
{
    MNU_CArea* Bar = new MNU_CArea;
    // The page's name is part of the bar's, so bars in one package differ: "P_Main" gets
    // "A_BarP_Main".
    Bar->SetName((std::string("A_Bar") + Page.m_szName).c_str());
    menupages::AddText(*Bar, "A_Text");
    menupages::AddText(*Bar, "B_Text");
    Package.m_lstAreas.push_back(Bar);
    MNU_CElement* Nav = menupages::AddAreaElement(Page, "A_Navigation");
    // The element shows whatever area its link points at, so the bar must be linked as well as
    // listed in the package. The cast relies on AddAreaElement giving the element an area instance
    // as its widget.
    static_cast<MNU_CAreaInstance*>(Nav->m_pWidget)->m_xLink.m_pArea = Bar;
}
} // namespace

void FrontEndScreensTest::SetUp()
{
    MenuEngineTest::SetUp();
    Manager = NewBareObject<UScreensTestManager>("ScreensManager");
    // KeptManager and KeptOptions took the old values when the fixture object was constructed, so
    // both globals can be overwritten here.
    GGameManager = Manager;
    GGameOptions = NewBareObject<UKvGameOptions>("ScreensOptions");
    UScreensTestAudio* Sounds = NewBareObject<UScreensTestAudio>("ScreensAudio");
    Engine->Audio = Sounds;
    UScreensTestDevice* Video = NewBareObject<UScreensTestDevice>("ScreensDevice");
    Viewport->RenderDevice = Video;
    Player = NewBareObject<AKvPlayerController>("ScreensPlayer");
    Viewport->Actor = Player;
    screens::Said.clear();
    g_fstrLastKnownPage = FString();
    bIsPadErrMsgDisplayed = 0;
    GSystemLinkGame = GBrowsingInLiveMenus = 0;
    // A static flag outlives a test; left set, the press-start page's first tick in the next test
    // would not ask for music.
    KvPressStartPageHandler::s_bMusicStarted = 0;
    CMenuScreenLookup::ResetReports();
    SavedLog = GLog;
    GLog = &Log;
}

void FrontEndScreensTest::TearDown()
{
    GLog = SavedLog;
    // A test may end without calling Load, which leaves Loaded false and Menus null; hence the two
    // checks.
    if (Loaded)
        Menus->Unload();
    Master->MenuInteraction = nullptr;
    if (Menus)
        Menus->RemoveFromRoot();
    Viewport->Actor = nullptr;
    Viewport->RenderDevice = Device;
    GGameManager = KeptManager;
    GGameOptions = KeptOptions;
    GSystemLinkGame = GBrowsingInLiveMenus = 0;
    bIsPadErrMsgDisplayed = 0;
    CMenuScreenLookup::ResetReports();
    MenuEngineTest::TearDown();
}

MNU_CPackage* FrontEndScreensTest::FrontEnd(const char* Without)
{
    MNU_CPackage* P = new MNU_CPackage("FrontEnd");
    // The first letter picks the element's kind: 'B' a button, 'S' a focusable list, others a
    // text, so "PH_Vid" is a text too. Without is compared with the whole name on each page added
    // here: "B_Options" would vanish from both "P_Main" and "P_StartMenu".
    auto Add = [&](const char* Name, std::initializer_list<const char*> Elements) {
        std::vector<const char*> Kept;
        for (const char* E : Elements)
            if (!Without || std::string(E) != Without)
                Kept.push_back(E);
        MNU_CPage* Page = menupages::AddPageOf(*P, Name, {});
        for (const char* E : Kept)
            if (E[0] == 'B')
                menupages::AddButton(*Page, E);
            else if (E[0] == 'S')
            {
                MNU_CFocusable* F = new MNU_CFocusable(new MNU_CList);
                F->SetName(E);
                Page->m_lstElements.push_back(F);
            }
            else
                menupages::AddText(*Page, E);
        AddBar(*P, *Page);
    };
    Add("P_PressStart", {"B_PressStart", "L_PressStart", "PH_Vid"});
    Add("P_Main", {"B_Campaign", "B_Custom", "B_Training", "B_Live", "B_splitscreen", "B_Options", "B_Movies",
                   "B_SystemLink", "B_Profiles", "L_Profile", "PH_Vid"});
    Add("P_StartMenu", {"B_Resume", "B_MainMenu", "B_Options", "B_SignOutLive", "B_Friends", "B_Players",
                        "L_StartMenuTitle"});
    Add("P_SpecialFeatures", {"L_Title", "L_MovieName", "B_previews", "B_cinematics", "PH_Vid"});
    Add("P_SpecialSubPage", {"SL_Features"});
    Add("P_Credits", {});
    // The planning and campaign screens' pages (their own tests fill them).
    Add("P_PreGame", {"L_Title", "L_Order", "B_Team", "B_Gear", "B_Start", "PH_Vid"});
    Add("P_PreGameBriefing", {"L_Briefing", "I_Map", "L_location"});
    Add("P_PreGameTeam", {"A_Talvern1", "A_Talvern2", "A_Talvern3", "B_Back"});
    Add("P_Campaign", {"L_Title", "L_Title2", "B_RECRUIT", "B_VETERAN", "B_ELITE", "I_CurrentMission", "PH_Vid"});
    for (const char* Context : {"P_MsgBox", "P_OptionPopup", "P_SigningIn", "P_SignIn", "P_Passcode",
                                "P_OptionsVideo", "P_OptionsLive_AppearanceSelect", "P_Deep1", "P_Deep2", "P_Deep3"})
        Add(Context, {"B_Here"});
    // These pages do not go through Add, so Without drops nothing from them.
    custompages::AddCustomPages(*P);
    custompages::AddSplitPages(*P);
    return P;
}

void FrontEndScreensTest::Load(MNU_CPackage* Package)
{
    Menus = MakeObject<UKvZolvaInteractionMain>();
    // Rooted so that garbage collection leaves it alone; TearDown takes it off the root again.
    Menus->AddToRoot();
    Menus->Master = Master;
    Master->MenuInteraction = Menus;
    Menus->MenuMusic = MakeObject<USound>(UObject::GetTransientPackage(), "ScreensMusic");
    MNU_CPackage* Shared = new MNU_CPackage("Shared");
    menupages::AddMsgBoxPage(*Shared);
    menupages::AddOptionsPage(*Shared);
    // Slots not filled below stay null. Slot 11 does too unless the test set Slot11 before calling
    // Load.
    g_pMenuPackages.assign(12, nullptr);
    g_pMenuPackages[0] = Shared;
    // The fixture's Page looks names up in slot 2, so the package under test has to be here.
    g_pMenuPackages[2] = Package;
    g_pMenuPackages[11] = Slot11;
    g_pMenuPackages[6] = Slot6 ? Slot6 : OptionsTestPackage();
    // The gear room's pages.
    MNU_CPackage* Gear = new MNU_CPackage("Gear");
    menupages::AddPageOf(*Gear, "P_PreGameGear", {"B_PrimaryGun", "B_SecondaryGun", "B_PrimaryGadget", "B_SecondaryGadget"});
    menupages::AddPageOf(*Gear, "P_PreGameGearTalvern", {});
    menupages::AddPageOf(*Gear, "P_PreGameGearWeapon", {"SL_Weapons"});
    menupages::AddPageOf(*Gear, "P_PreGameGearWeaponDesc",
                         {"L_Range", "L_Damage", "L_Accuracy", "L_Zoom", "L_Magazine", "L_Suppressed",
                          "I_RangeBarValue", "I_DamageBarValue", "I_AccuracyBarValue"});
    menupages::AddPageOf(*Gear, "P_PreGameGearGadgetDesc", {"L_Description"});
    g_pMenuPackages[4] = Gear;
    Menus->Load();
    Loaded = true;
}
