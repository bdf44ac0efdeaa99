/*
 * Builds the pages, texts, pictures and game state that the custom mission and split-screen tests
 * run on. SetUp goes from the base fixture to the localised texts, then the global game objects,
 * the pages and textures, and last the menu managers, which look up what was added before them.
 * TearDown frees the menu and the second input stack, restores the globals saved when the test
 * object was constructed, and ends with the base fixture. The readers at the end turn page state
 * into pointers and strings that a test can compare.
 */
#include "tests/menu/screens/CustomMenuFixture.h"

#include "menu/framework/MNU_Checkable.h"

IMPLEMENT_CLASS(UCustomTestManager)

void UCustomTestManager::GetAvailableMissions(TArray<FString>& List, EKvGameType Type)
{
    // A game type without an entry gets an empty one from the map's index operator, so it offers
    // no missions. The names are appended, and whatever List already holds stays.
    for (const std::string& M : Offered[(INT)Type])
        List.AddItem(FString(M.c_str()));
}

namespace
{
using namespace menupages;

// A check box with its own area holding the image "I_Item".
void AddCustomItemButton(MNU_CPackage& Package, MNU_CPage& Page, const std::string& Name)
{
    // Both players' equipment pages use the same button names, so the page name is put in front to
    // keep the area names distinct within the package.
    MNU_CArea* Own = new MNU_CArea;
    Own->SetName((Page.m_szName + std::string("/") + Name).c_str());
    AddImage(*Own, "I_Item", 32, 32);
    Package.m_lstAreas.push_back(Own);
    MNU_CCheckable* Button = AddCheckable(Page, Name.c_str());
    // Each button links to an area of its own; with a shared one, a picture set for one slot would
    // appear in all of them.
    static_cast<MNU_CButtonInstance*>(Button->m_pWidget)->m_xLink.m_pArea = Own;
}

void AddNamedImages(MNU_CPage& Page, std::initializer_list<const char*> Names)
{
    for (const char* Name : Names)
        AddImage(Page, Name, 64, 64);
}
} // namespace

void custompages::AddCustomPages(MNU_CPackage& P)
{
    MNU_CPage* Main = AddPageOf(P, "P_CustomMission", {"L_Title", "L_CurrentGameType"});
    // These are check boxes and not plain buttons because choosing one ticks it, and the tests
    // check that the tick is gone after the return to this page.
    for (const char* Button : {"B_GameType", "B_Map", "B_Difficulty", "B_Start"})
        AddCheckable(*Main, Button);
    AddImage(*Main, "PH_Vid", 640, 480);
    AddNamedImages(*AddPageOf(P, "P_MissionMain", {"L_CurrentMission", "L_CurrentDifficulty"}), {"I_CurrentMission"});
    AddNamedImages(*AddPageOf(P, "P_CustomMissionGameType", {"B_Practice", "B_TerroHunt"}),
                   {"I_CurrentGameType_a", "I_CurrentGameType_b"});
    AddNamedImages(*AddPageOf(P, "P_CustomMissionMap", {"SL_Maps"}), {"I_CurrentMission"});
    AddNamedImages(*AddPageOf(P, "P_MissionDifficulty", {"B_Recruit", "B_Veteran", "B_Elite"}),
                   {"I_CurrentDifficulty_a", "I_CurrentDifficulty_b"});
}

void custompages::AddSplitPages(MNU_CPackage& P)
{
    // The background needs no elements, as it is only pushed under the players' pages.
    AddPage(P, "P_split_bg");
    for (const char* Player : {"p1", "p2"})
    {
        // Gives names such as P_splitp1_settings and P_splitp2_Waiting. Each player gets five
        // pages: settings, appearance, equipment, option and waiting.
        const std::string Prefix = std::string("P_split") + Player;
        AddNamedImages(*AddPageOf(P, (Prefix + "_settings").c_str(), {"B_appearance", "B_equipment", "B_option", "B_ok"}),
                       {"I_Preview", "I_item1", "I_item2", "I_item3", "I_item4"});
        AddNamedImages(*AddPageOf(P, (Prefix + "_settings_appearance").c_str(),
                                  {"B_appearance", "B_arrows_left", "B_arrows_right"}),
                       {"I_BodyPartValue"});
        MNU_CPage* Equipment = AddPage(P, (Prefix + "_settings_equipment").c_str());
        // The names come from the manager's own list, so the page has a button for each slot that
        // the manager looks up.
        for (const char* Button : SplitScreenMenuManager::SlotButtons)
            AddCustomItemButton(P, *Equipment, Button);
        // The arrow buttons are numbered from 1, so the pairs run from B_arrows_left1 and
        // B_arrows_right1 to B_arrows_left4 and B_arrows_right4.
        for (INT i = 1; i <= 4; i++)
        {
            AddButton(*Equipment, ("B_arrows_left" + std::to_string(i)).c_str());
            AddButton(*Equipment, ("B_arrows_right" + std::to_string(i)).c_str());
        }
        AddPageOf(P, (Prefix + "_option").c_str(),
                  {"B_option", "B_invert", "B_vibration", "B_Xsenstivity", "B_Ysenstivity", "B_controller",
                   "B_arrows_left1", "B_arrows_right1", "B_arrows_left2", "B_arrows_right2"});
        // The waiting page's keys reach its handler through one focusable.
        AddNamedImages(*AddPageOf(P, (Prefix + "_Waiting").c_str(), {"B_Waiting"}),
                       {"I_Preview", "I_item1", "I_item2", "I_item3", "I_item4"});
    }
}

void CustomMenuTest::SetUp()
{
    PreGameTest::SetUp();
    // Sections mostly carry a page's name and keys an element's name. L_TitleSplit is the
    // exception on the custom page: it is the other text for L_Title, used when the split-screen
    // flag is set.
    Put("PregameMenus.int", "[P_PreGame]\nB_Team=TEAM\nB_Gear=GEAR\nB_Start=START\n"
                            "[P_CustomMission]\nL_Title=CUSTOM MISSION\nL_TitleSplit=SPLIT SCREEN\n"
                            "B_GameType=GAME TYPE\nB_Map=MAP\nB_Difficulty=DIFFICULTY\nB_Start=START\n"
                            "[P_CustomMissionGameType]\nB_Practice=PRACTICE\nB_TerroHunt=TERRORIST HUNT\n"
                            "[P_MissionDifficulty]\nB_Recruit=RECRUIT\nB_Veteran=VETERAN\nB_Elite=ELITE\n"
                            "[P_OptionsInput]\nInvertMouse=INVERT\nControllerVibration=VIBRATION\n"
                            "XAxisSensitivity=HORIZONTAL\nYAxisSensitivity=VERTICAL\n"
                            "[P_Options]\nB_Controller=CONTROLLER\n");
    Put("KvMenu.int", "[ControllerScheme]\nButtonConfig1=SCHEME ONE\nButtonConfig2=SCHEME TWO\n"
                      "ButtonConfig3=SCHEME THREE\n");
    // Makes the configuration cache read both files again; labels cached earlier would otherwise
    // hide the texts just put in place.
    for (const char* File : {"PregameMenus.int", "KvMenu.int"})
        GConfig->Flush(1, File);

    Custom = NewBareObject<UCustomTestManager>("CustomManager");
    // Bravo is offered for both types but at different positions, index 1 here and also 1 of two
    // below, while Alpha, Charlie and Delta each belong to one type. The tests use this to tell a
    // kept mission from a replaced one.
    Custom->Offered[2] = {"Alpha", "Bravo", "Charlie"};
    Custom->Offered[4] = {"Delta", "Bravo"};
    GGameManager = Custom;
    GGameOptions->CustomMissionGameType = 2;
    GGameOptions->CustomMissionDifficulty = 2;
    GKvMissionDescription = NewBareObject<UKvMissionDescription>("CustomDescription");
    // The third name differs in case from the KvTest.Grenade texture added below, and the last has
    // no texture at all.
    const char* const Kit[4] = {"KvTest.Carbine", "KvTest.Pistol", "kvtest.grenade", "Gear_None"};
    for (INT Slot = 0; Slot < 4; Slot++)
        GKvMissionDescription->m_PlayerEquipment.Items[Slot] = Kit[Slot];
    g_pInputPageStack1 = new MNU_CPageStack(false, false);

    MNU_CPackage* FrontEnd = g_pMenuPackages[2];
    custompages::AddCustomPages(*FrontEnd);
    custompages::AddSplitPages(*FrontEnd);
    // The names follow the patterns the screens build: D_ and GT_ with an _a and a _b picture for
    // each choice, and P_ followed by the mission.
    for (const char* Name : {"D_Recruit_a", "D_Recruit_b", "D_Veteran_a", "D_Veteran_b", "D_Elite_a", "D_Elite_b",
                             "GT_Practice_a", "GT_Practice_b", "GT_TerroHunt_a", "GT_TerroHunt_b", "P_Alpha", "P_Bravo",
                             "P_Charlie", "P_Delta", "P_Echo"})
        Menus->addTextureToPackage(nullptr, FrontEnd, FString(Name));
    for (INT i = 0; i < 8; i++)
        Menus->addTextureToPackage(nullptr, FrontEnd, FString::Printf("zoom_head_%d", i));
    for (const char* Item : {"KvTest.Rifle", "KvTest.Carbine", "KvTest.Pistol", "KvTest.Launcher", "KvTest.Grenade",
                             "KvTest.Flash"})
        Menus->addTextureToPackage(nullptr, g_pMenuPackages[4], FString(Item));

    // Start on the custom page leads to planning, so the planning pages have to be ready as well.
    g_pPGZolvaManager = new PGZolvaManager(g_pDisplayPageStack, g_pInputPageStack, Menus);
    g_pPGZolvaManager->InitializePages(0, nullptr);
    Menu = g_pCustomMenuManager = new CustomMenuManager(g_pDisplayPageStack, g_pInputPageStack, Menus);
    Menu->InitializePages();
    g_pDisplayPageStack->Push(Page(2, "P_Main"), true);
    g_pInputPageStack->Push(Page(2, "P_Main"), true);
}

void CustomMenuTest::TearDown()
{
    // The set-up outlives its menu in the front end; the test frees it.
    delete Menu->m_pSplitScreenManager;
    // Comes second, since the line above still reads the split-screen manager through Menu.
    delete Menu;
    g_pCustomMenuManager = nullptr;
    delete g_pInputPageStack1;
    // The saved values come from the member initialisers, which ran before SetUp replaced the
    // globals.
    g_pInputPageStack1 = KeptSecondInput;
    GKvMissionDescription = KeptDescription;
    PreGameTest::TearDown();
}

MNU_CMaterial* CustomMenuTest::Material(const char* Name)
{
    return MNU_CUtil::FindMaterialInPackage(g_pMenuPackages[2], Name);
}

MNU_CMaterial* CustomMenuTest::Picture(const char* Page, const char* Image)
{
    // The parameter Page hides the fixture's function of that name, hence the qualified call. A
    // null result can mean a missing element as well as an image without a picture.
    MNU_CElement* E = CMenuScreenLookup::FindElement(PreGameTest::Page(2, Page), Image);
    return E ? static_cast<MNU_CImage*>(E->m_pWidget)->m_pMaterial : nullptr;
}

std::string CustomMenuTest::Label(const char* Page, const char* Button, const char* Sub)
{
    MNU_CButtonInstance* B = CMenuScreenLookup::FindButton(PreGameTest::Page(2, Page), Button);
    if (!B)
        return "<none>";
    // Without Sub the button's default label is read. A missing button gives its own marker above,
    // so it cannot be mistaken for an empty label.
    return Sub ? B->m_mapLabels[Sub] : B->m_strDefaultLabel;
}

std::vector<std::string> CustomMenuTest::MapItems()
{
    std::vector<std::string> Out;
    // The list item keeps an untyped pointer to the mission's FString; the first star yields the
    // string and the second its characters.
    for (const MNU_CList::Item& Item : Maps()->m_lstItems)
        Out.push_back(**static_cast<FString*>(Item.m_pUser));
    return Out;
}

std::vector<std::string> CustomMenuTest::Reports() const
{
    std::vector<std::string> Out;
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    for (const std::string& Line : Log.Lines)
        if (Line.rfind("Menu package", 0) == 0)
            Out.push_back(Line);
    return Out;
}
