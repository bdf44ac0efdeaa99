// The sample disc's front end: its menu packages, pictures and texts, read
// as the program reads them, give the pages the front end's interaction
// builds and shows.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/FConfigCache.h"
#include "core/XnLocalize.h"
#include "menu/interaction/MNU_ImageOstral.h"
#include "menu/interaction/XnKvMenuScreens.h"
#include "menu/interaction/XnKvZolvaInteractionMain.h"
#include "menu/framework/MNU_AreaInstance.h"
#include "menu/framework/MNU_ButtonInstance.h"
#include "menu/framework/MNU_Checkable.h"
#include "menu/framework/MNU_Focusable.h"
#include "menu/framework/MNU_Page.h"
#include "menu/framework/MNU_PageStack.h"
#include "menu/framework/MNU_Text.h"
#include "menu/framework/MNU_Util.h"
#include "tests/fixtures/LoadedTextures.h"
#include "tests/fixtures/MenuEngineFixture.h"
#include "tests/support/SourceDir.h"
#include "tools/SampleDisc.h"

namespace
{
// The repository's texts, and the names the configuration cache knows them by.
const char* const DiscTexts[][2] = {{"PregameMenus.int", "PregameMenus.int"},
                                    {"SYSTEM.int", "System.int"},
                                    {"GearRoomMenu.int", "GearRoomMenu.int"},
                                    {"Kv3rdWeapons.int", "Kv3rdWeapons.int"},
                                    {"XBoxLive.int", "XBoxLive.int"},
                                    {"KvMenu.int", "KvMenu.int"}};

// Puts a whole front end together for each test: the menu files, pictures and texts are laid out
// first, then the interaction loads its packages from them and shows its first page. The tests
// afterwards read the global package list, the two page stacks and the menu managers that this
// load filled. Tests may move between pages, since the next one starts from a fresh load.
class FrontEndDiscTest : public MenuEngineTest
{
protected:
    UKvZolvaInteractionMain* Menus = nullptr;

    void SetUp() override
    {
        MenuEngineTest::SetUp();
        ASSERT_TRUE(WriteSampleMenuFiles());
        // One picture answers for the whole set: when it is found, an earlier test in this process
        // has built them already.
        if (!FindObject<UTexture>(ANY_PACKAGE, "zoom_head_0"))
            AsLoaded(BuildMenuPictures());
        for (const auto& [File, Cached] : DiscTexts)
        {
            // The scratch folder may still hold the copy of an earlier test, and copying onto an
            // existing file fails without this option.
            std::filesystem::copy_file(TestSourceDir() + "/system/" + File, ScratchRoot() + "/" + File,
                                       std::filesystem::copy_options::overwrite_existing);
            // The cache is flushed under its own spelling of the name, which differs for
            // "SYSTEM.int". It comes after the copy, so that the next lookup reads the new file
            // and not a text cached earlier.
            GConfig->Flush(1, Cached);
        }
        Menus = MakeObject<UKvZolvaInteractionMain>();
        Menus->AddToRoot();
        // The interaction and its master are linked both ways before Load, which already opens the
        // first page.
        Menus->Master = Master;
        Master->MenuInteraction = Menus;
        // Appended in the order of the program's own list. That order decides the position at
        // which each package is later looked up.
        for (const char* Package : FrontEndMenuPackages)
            new (Menus->MenuPackages) FString(Package);
        // The list is global; entries left from an earlier test must not be mistaken for this
        // disc's packages.
        g_pMenuPackages.clear();
        FBesideFiles Files(ScratchRoot().c_str());
        FFileManager* Saved = GFileManager;
        // The file manager is replaced only while the menus load. Files is a local, so the global
        // has to be put back before SetUp returns.
        GFileManager = &Files;
        Menus->Load();
        GFileManager = Saved;
    }
    void TearDown() override
    {
        // Unloading comes first, while the interaction is still rooted and linked to its master.
        // The master's pointer is cleared next, before the interaction can be collected.
        Menus->Unload();
        Master->MenuInteraction = nullptr;
        Menus->RemoveFromRoot();
        // The disc's texts leave the cache as well, so that tests of other fixtures do not read
        // them.
        for (const auto& [File, Cached] : DiscTexts)
            GConfig->Flush(1, Cached);
        MenuEngineTest::TearDown();
    }
    // Package is a position in the global list and must be one that was loaded, such as 2, 4 or 6;
    // the positions between are null. An absent page comes back as null, so callers check the
    // result before they use it.
    static MNU_CPage* Page(INT Package, const char* Name)
    {
        return static_cast<MNU_CPage*>(MNU_CUtil::FindAreaInPackage(g_pMenuPackages[Package], Name));
    }
    // Null when the page has no such element. Callers that go straight on to its widget count on
    // the disc having it.
    static MNU_CElement* Element(MNU_CPage* Page, const char* Name)
    {
        return MNU_CUtil::FindElementInArea(Page, Name);
    }
    // What the disc's texts say, never the missing-text marker.
    static std::string Said(const char* Section, const char* Key, const char* File)
    {
        // A failed lookup gives a text with "<?" in it. The check does not stop the test and the
        // text is still returned, so Said serves both as an expected value and, with its result
        // dropped, as a plain test that the key exists.
        const std::string Text = Localize(Section, Key, File);
        EXPECT_EQ(Text.find("<?"), std::string::npos) << File << " lacks " << Section << "." << Key;
        return Text;
    }
};
} // namespace

TEST_F(FrontEndDiscTest, PressStartShowsOverTheMenuMovie)
{
    // The packages at the positions the interaction reads them from.
    for (size_t i = 0; i < g_pMenuPackages.size(); i++)
        EXPECT_EQ(g_pMenuPackages[i] != nullptr, i == 0 || i == 2 || i == 4 || i == 6 || i == 11) << i;
    // Fatal, since the tests index the list by fixed positions up to 6.
    ASSERT_EQ(g_pMenuPackages.size(), 12u);

    MNU_CPage* PressStart = Page(2, "P_PressStart");
    ASSERT_NE(PressStart, nullptr);
    // Display and input have separate stacks. The page must be on top of both, or it would be seen
    // without getting the keys, or the reverse.
    EXPECT_EQ(g_pDisplayPageStack->Peek(false), PressStart);
    EXPECT_EQ(g_pDisplayPageStack->m_lstPages.size(), 1u);
    EXPECT_EQ(g_pInputPageStack->Peek(false), PressStart);
    const MNU_CText* Prompt = static_cast<const MNU_CText*>(Element(PressStart, "L_PressStart")->m_pWidget);
    EXPECT_EQ(Prompt->m_strText, Said("P_PressStart", "L_PressStart", "PregameMenus"));
    // The movie plays behind the page; the random backgrounds are for the
    // menus without it.
    EXPECT_EQ(Device->Calls, (std::vector<std::string>{"OpenVideo bgDemo_menu_PAL.pss", "StartVideo"}));
    ASSERT_NE(Element(PressStart, "PH_Vid"), nullptr);
    // The movie's place on the page is an element with a draw handler attached; without one
    // nothing would be drawn there.
    EXPECT_FALSE(Element(PressStart, "PH_Vid")->m_lstDrawHandlers.empty());
    for (const char* Background : {"BG_LEFT_RANDOM", "BG_RIGHT_RANDOM"})
        EXPECT_FALSE(Element(PressStart, Background)->m_bVisible) << Background;
}

TEST_F(FrontEndDiscTest, TheMainPageMovesItsFocusBetweenStartGameAndOptions)
{
    // The page is taken from its package without being shown, so this loop sees the labels and
    // enabled states as loading left them.
    MNU_CPage* Main = Page(2, "P_Main");
    ASSERT_NE(Main, nullptr);
    for (const char* Button : {"B_Custom", "B_Training", "B_Live", "B_splitscreen", "B_Options", "B_Movies"})
    {
        MNU_CFocusable* F = MNU_CUtil::FindFocusableInArea(Main, Button);
        ASSERT_NE(F, nullptr) << Button;
        EXPECT_EQ(static_cast<MNU_CButtonInstance*>(F->m_pWidget)->m_strDefaultLabel,
                  Said("P_Main", Button, "PregameMenus"));
        // Of these six only "B_Options" may be enabled. The other enabled button, "B_Campaign", is
        // looked at below.
        EXPECT_EQ(F->IsEnabled(), appStrcmp(Button, "B_Options") == 0) << Button;
    }
    Said("P_Main", "L_Profile", "PregameMenus");
    Said("P_Main", "MsgPadPulledOut_PAL", "PregameMenus");
    // Only its presence is asked for; neither its label nor its state is checked.
    ASSERT_NE(MNU_CUtil::FindFocusableInArea(Main, "B_SystemLink"), nullptr);
    // The bar is an instance whose link names an area defined elsewhere. A null link would mean
    // that the reference was not resolved.
    const MNU_CAreaInstance* Bar = static_cast<const MNU_CAreaInstance*>(Element(Main, "A_Navigation")->m_pWidget);
    EXPECT_NE(Bar->m_xLink.m_pArea, nullptr) << "the shared navigation bar";

    // The keys reach only the two enabled buttons: down from START GAME
    // skips the disabled ones to OPTIONS and stops there; up comes back.
    ASSERT_TRUE(Menus->ForceMenuPage(FString("Main")));
    MNU_CFocusable* Campaign = MNU_CUtil::FindFocusableInArea(Main, "B_Campaign");
    MNU_CFocusable* Options = MNU_CUtil::FindFocusableInArea(Main, "B_Options");
    EXPECT_EQ(static_cast<MNU_CButtonInstance*>(Campaign->m_pWidget)->m_strDefaultLabel, "START GAME");
    EXPECT_EQ(Main->m_pFocusedElement, Campaign);
    // OPTIONS is expected twice: the first press moves there from START GAME, the second must stay
    // and not wrap round to the top.
    for (MNU_CFocusable* Expected : {Options, Options})
    {
        g_pInputPageStack->Peek(false)->KeyDown(MNU_CWidget::KEY_Down);
        EXPECT_EQ(Main->m_pFocusedElement, Expected);
    }
    g_pInputPageStack->Peek(false)->KeyDown(MNU_CWidget::KEY_Up);
    EXPECT_EQ(Main->m_pFocusedElement, Campaign);
}

TEST_F(FrontEndDiscTest, TheOptionsPackageHoldsTheFacesAndPadPictures)
{
    std::vector<std::string> Names;
    // The faces are numbered 0 to 7; with the two pad pictures that makes ten names.
    // "controller_tumbstick" is spelled as the disc spells it and must stay so to be found.
    for (INT i = 0; i < 8; i++)
        Names.push_back("zoom_head_" + std::to_string(i));
    Names.insert(Names.end(), {"controller_buttons", "controller_tumbstick"});
    for (const std::string& Name : Names)
    {
        const MNU_CMaterialOstral* M =
            static_cast<const MNU_CMaterialOstral*>(MNU_CUtil::FindMaterialInPackage(g_pMenuPackages[6], Name.c_str()));
        ASSERT_NE(M, nullptr) << Name;
        ASSERT_NE(M->m_pTexture, nullptr) << Name;
        // A material whose picture is missing shows the default instead, so a texture that is not
        // null proves little. The path name proves that it is the right picture.
        EXPECT_STREQ(M->m_pTexture->GetPathName(), ("Zolva.BP." + Name).c_str());
    }
    // The message boxes' default answers and the bars' hints.
    Said("MsgBox", "DefaultAccept", "System");
    Said("MsgBox", "DefaultCancel", "System");
    for (const char* Hint : {"MsgBox_A", "MsgBox_B", "POPUP_A", "POPUP_B", "LOAD_A", "LOAD_B"})
        Said("Navigation", Hint, "System");
}

TEST_F(FrontEndDiscTest, TheScreensFindEveryPageAndTextTheyNeedOnTheDisc)
{
    // Start on the press-start page's one focusable leads to the main menu.
    g_pInputPageStack->KeyDown((MNU_CWidget::TKey)8);
    EXPECT_EQ(g_pDisplayPageStack->Peek(false), Page(2, "P_Main"));
    Said("Navigation", "Main_A", "System");
    Said("P_Main", "MSGBOXTRAINING_T", "PregameMenus");
    Said("P_Main", "MSGBOXTRAINING_M", "PregameMenus");

    CStartMenuManager* Start = g_pStartMenuManager;
    ASSERT_NE(Start->m_pPage, nullptr);
    // Each button's own name is also the key of its text, so the label is compared with what the
    // disc says under that name. This has to run before the menu is opened below, because opening
    // it changes the label of the sign-out button.
    for (MNU_CFocusable* Button : {Start->m_pResume, Start->m_pMainMenu, Start->m_pOptions, Start->m_pSignOutLive,
                                   Start->m_pFriends, Start->m_pPlayers})
    {
        ASSERT_NE(Button, nullptr);
        EXPECT_EQ(static_cast<MNU_CButtonInstance*>(Button->m_pWidget)->m_strDefaultLabel,
                  Said("P_StartMenu", Button->m_szName, "PregameMenus"));
    }
    Said("P_StartMenu", "L_StartMenuTitle", "PregameMenus");
    for (const char* Hint : {"SPStart_A", "SPStart_B", "SF_A", "SF_B"})
        Said("Navigation", Hint, "System");
    // Opening returns 0 and puts the start menu on top of the display stack; passing 0 further
    // down closes it again.
    ASSERT_EQ(Start->DisplayStartMenu(1), 0);
    EXPECT_EQ(g_pDisplayPageStack->Peek(false), Start->m_pPage);
    // With nobody signed in, the same button now carries the text of "B_SignInLive" and not the
    // one under its own name.
    EXPECT_EQ(static_cast<MNU_CButtonInstance*>(Start->m_pSignOutLive->m_pWidget)->m_strDefaultLabel,
              Said("P_StartMenu", "B_SignInLive", "PregameMenus"));
    EXPECT_EQ(Start->DisplayStartMenu(0), 0);

    SpecialFeatureMenuManager* Features = g_pSFMenuManager;
    // The manager looks its pages and list up on loading and keeps the pointers, so a null here
    // means a name that the disc does not have.
    ASSERT_NE(Features->m_pMainPage, nullptr);
    ASSERT_NE(Features->m_pSubPage, nullptr);
    ASSERT_NE(Features->m_pCreditsPage, nullptr);
    ASSERT_NE(Features->m_pList, nullptr);
    for (const char* Key : {"L_Title", "B_previews", "B_cinematics", "MAINTITLE", "PREVIEWSTITLE", "MOVIESTITLE"})
        Said("P_SpecialFeatures", Key, "PregameMenus");
}

TEST_F(FrontEndDiscTest, ThePlanningCampaignAndGearPagesHoldWhatTheirScreensRead)
{
    // Each row gives the package's position, the page and the elements its screen reads by name.
    // An empty list asks only that the page exists.
    const struct
    {
        INT Package;
        const char* Page;
        std::vector<const char*> Elements;
    } Pages[] = {
        {2, "P_PreGame", {"L_Title", "L_Order", "B_Team", "B_Gear", "B_Start", "PH_Vid", "A_Navigation"}},
        {2, "P_PreGameBriefing", {"L_Briefing", "I_Map", "L_location"}},
        {2, "P_PreGameTeam", {"A_Talvern1", "A_Talvern2", "A_Talvern3", "B_Back"}},
        {2, "P_Campaign", {"L_Title", "L_Title2", "B_RECRUIT", "B_VETERAN", "B_ELITE", "I_CurrentMission", "PH_Vid"}},
        {4, "P_PreGameGear", {"B_PrimaryGun", "B_SecondaryGun", "B_PrimaryGadget", "B_SecondaryGadget"}},
        {4, "P_PreGameGearTalvern", {}},
        {4, "P_PreGameGearWeapon", {"SL_Weapons"}},
        {4, "P_PreGameGearWeaponDesc", {"L_Range", "L_RangeValue", "I_RangeBarValue", "L_Damage", "L_DamageValue",
                                        "I_DamageBarValue", "L_Accuracy", "L_AccuracyValue", "I_AccuracyBarValue",
                                        "L_Zoom", "L_ZoomValue", "L_Magazine", "L_MagazineValue", "L_Suppressed",
                                        "L_SuppressedValue"}},
        {4, "P_PreGameGearGadgetDesc", {"L_Description"}},
    };
    for (const auto& P : Pages)
    {
        MNU_CPage* Found = Page(P.Package, P.Page);
        // A missing page ends the test, since its elements could not be looked up. A missing
        // element is only noted, so one run reports all the names that are absent.
        ASSERT_NE(Found, nullptr) << P.Page;
        for (const char* Name : P.Elements)
            EXPECT_NE(Element(Found, Name), nullptr) << P.Page << " " << Name;
    }
    // The section buttons are check-able; "B_Start" is the default; each
    // operative area shows the one area of the four lines and the face;
    // each slot button has its own picture.
    MNU_CPage* PreGame = Page(2, "P_PreGame");
    // The cast gives null both for an element that is absent and for one of another kind, so one
    // check covers the two.
    for (const char* Button : {"B_Team", "B_Gear"})
        EXPECT_NE(dynamic_cast<MNU_CCheckable*>(Element(PreGame, Button)), nullptr) << Button;
    EXPECT_TRUE(MNU_CUtil::FindFocusableInArea(PreGame, "B_Start")->IsDefault());
    // Followed through the instance's link to the area behind it, for the second operative only.
    const MNU_CArea* Info =
        static_cast<const MNU_CAreaInstance*>(Element(Page(2, "P_PreGameTeam"), "A_Talvern2")->m_pWidget)->m_xLink.m_pArea;
    ASSERT_NE(Info, nullptr);
    for (const char* Name : {"L_Primary", "L_Secondary", "L_Item1", "L_Item2", "I_Talvern"})
        EXPECT_NE(MNU_CUtil::FindElementInArea(const_cast<MNU_CArea*>(Info), Name), nullptr) << Name;
    // Collects the areas seen so far. An area found here a second time would be shared by two
    // slots, and setting the picture of one would change the other's as well.
    std::vector<const MNU_CArea*> Own;
    for (const char* Slot : {"B_PrimaryGun", "B_SecondaryGun", "B_PrimaryGadget", "B_SecondaryGadget"})
    {
        MNU_CArea* Area = static_cast<MNU_CButtonInstance*>(Element(Page(4, "P_PreGameGear"), Slot)->m_pWidget)->m_xLink.m_pArea;
        ASSERT_NE(Area, nullptr) << Slot;
        EXPECT_NE(MNU_CUtil::FindElementInArea(Area, "I_Item"), nullptr) << Slot;
        EXPECT_EQ(std::find(Own.begin(), Own.end(), Area), Own.end()) << Slot;
        Own.push_back(Area);
    }

    // Their texts and hints.
    for (const char* Key : {"B_Team", "B_Gear", "B_Start"})
        EXPECT_EQ(static_cast<MNU_CButtonInstance*>(Element(PreGame, Key)->m_pWidget)->m_strDefaultLabel,
                  Said("P_PreGame", Key, "PregameMenus"));
    for (const char* Key : {"PRIMARY", "SECONDARY", "ITEM1", "ITEM2"})
        Said("P_Team", Key, "PregameMenus");
    for (const char* Key : {"L_Title", "L_Title2", "CAMPAIGNNOTSTARTED", "CAMPAIGNCOMPLETED"})
        Said("P_Campaign", Key, "PregameMenus");
    for (const char* Key : {"CAMPAIGNRESET_TITLE", "CAMPAIGNRESET_MSG", "CAMPAIGNCANTRESET_TITLE",
                            "CAMPAIGNCANTRESET_MSG", "CAMPAIGNCOMPLETED_TITLE", "CAMPAIGNCOMPLETED_MSG"})
        Said("CAMPAIGNMSGBOX", Key, "PregameMenus");
    // The page and the text section differ in name: the labels stand on "P_PreGameGearWeaponDesc",
    // but their texts are filed under "P_PreGameGearWeapon" in the gear room's file.
    for (const char* Key : {"L_Range", "L_Damage", "L_Accuracy", "L_Zoom", "L_Magazine", "L_Suppressed"})
        EXPECT_EQ(static_cast<MNU_CText*>(Element(Page(4, "P_PreGameGearWeaponDesc"), Key)->m_pWidget)->m_strText,
                  Said("P_PreGameGearWeapon", Key, "GearRoomMenu"));
    // The name shown for an empty slot comes from the weapons' file, so that file must have an
    // entry for NONE.
    Said("NONE", "ID_NAME", "Kv3rdWeapons");
    for (const char* Hint : {"PG_A", "PG_B", "CAMPAIGN_A", "CAMPAIGN_B", "CAMPAIGN_Y", "SCROLLLEFTTRIG", "SCROLLRIGHTTRIG"})
        Said("Navigation", Hint, "System");
}

TEST_F(FrontEndDiscTest, TheOptionsMenuFindsItsPagesRowsAndTextsOnTheDisc)
{
    COptionsMenuManager* Options = g_pOptionsManager;
    ASSERT_NE(Options, nullptr);
    // Walks the sections as plain integers, so a section added between the two ends is covered
    // without a change here.
    for (INT s = OPTION_SECTION_INPUT; s <= OPTION_SECTION_VOICE; s++)
        EXPECT_NE(Options->SectionPage((EOPTION_SECTION)s), nullptr) << s;
    ASSERT_NE(Options->m_pOptionsPage, nullptr);
    ASSERT_NE(Options->m_pSubPage, nullptr);
    // The counts are fixed by the controller pages: a widget missing from the disc would leave the
    // array short, though the pages themselves were found.
    EXPECT_EQ(Options->m_aButtonWidgets.Num(), 18);
    EXPECT_EQ(Options->m_aAnalogWidgets.Num(), 5);
    EXPECT_NE(Options->m_LiveOptions.m_pAppearanceList, nullptr);
    // Runs over the manager's own table of rows, so a row added there also needs a focusable on
    // its section's page and a text on the disc.
    for (const auto& Row : COptionsMenuManager::OptionRows)
    {
        MNU_CPage* Page = Options->SectionPage(Row.Section);
        MNU_CFocusable* F = MNU_CUtil::FindFocusableInArea(Page, Row.Name);
        ASSERT_NE(F, nullptr) << Row.Name;
        // The text's section is the name of the page that holds the row, and its key is the name
        // of the row.
        EXPECT_EQ(static_cast<MNU_CButtonInstance*>(F->m_pWidget)->m_mapLabels["L_OptionName"],
                  Said(Page->m_szName, Row.Name, "PregameMenus"));
        // Exactly one handler: none would leave the option's value undrawn, and two would mean
        // that the row was hooked up twice.
        EXPECT_EQ(F->m_lstDrawHandlers.size(), 1u) << Row.Name;
    }
    for (const char* Key : {"L_Title", "B_Input", "B_Controller", "B_Video", "B_Sound", "B_Live", "L_INPUTTITLE",
                            "L_CONTROLLERBUTTONSTITLE", "L_CONTROLLERANALOGTITLE", "L_VIDEOTITLE", "L_SOUNDTITLE",
                            "L_LIVETITLE", "L_VOICETITLE"})
        Said("P_Options", Key, "PregameMenus");
    // The names of the game's commands are the keys here, the last four being the stick movements.
    for (const char* Command : {"Pause", "ToggleNightVision", "ToggleTeamHold", "PrimarySecondaryWeapon", "GoCodeZulu",
                                "Reload", "PrimaryFire", "GraduallyOpen", "GraduallyClose", "PeekLeft", "PeekRight",
                                "Action", "ToggleHeatVision", "Zoom", "TogglePosture", "Move", "Strafe", "LookUp",
                                "Turn"})
        Said("P_OptionsController", Command, "PregameMenus");
    for (const char* Hint : {"OPTIONSMAIN_A", "OPTIONSMAIN_B", "OPTIONSBUTTONS_A", "OPTIONSANALOG_A", "PG_B"})
        Said("Navigation", Hint, "System");
    for (const char* Key : {"OptionNo", "OptionYes", "OptionAll", "OptionNonDedicated", "OptionDedicated",
                            "OptionAllCoopTypes", "OptionAllAdvTypes"})
        Said("SessionOptions", Key, "XBoxLive");
    // The names of the controller schemes come from yet another file; the first button scheme and
    // the first stick scheme are looked up.
    Said("ControllerScheme", "ButtonConfig1", "KvMenu");
    Said("ControllerScheme", "AnalogConfig1", "KvMenu");
    // Only the front end offers the controller section.
    EXPECT_TRUE(MNU_CUtil::FindFocusableInArea(Options->m_pOptionsPage, "B_Controller")->IsEnabled());
    EXPECT_FALSE(MNU_CUtil::FindFocusableInArea(Options->m_pOptionsPage, "B_Live")->IsEnabled());
}
