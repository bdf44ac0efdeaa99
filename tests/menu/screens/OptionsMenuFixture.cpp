#include "tests/menu/screens/OptionsMenuFixture.h"

#include "core/FConfigCache.h"
#include "menu/framework/MNU_Checkable.h"
#include "menu/framework/MNU_Util.h"
#include "tools/ScriptClassWriter.h"

IMPLEMENT_CLASS(UOptionsTestManager)
IMPLEMENT_CLASS(UOptionsTestAudio)
IMPLEMENT_CLASS(UOptionsTestViewport)

void UOptionsTestAudio::SetAudioOutputVoice(EGameOptionsAudioOutput)
{
    // Called once by every NotifyOptionChange.
    optionsmenu::Calls.push_back("apply X" + std::to_string(GGameOptions->m_byTurnSensitivity) + " Y" +
                                 std::to_string(GGameOptions->m_byLookUpSensitivity));
}

void UOptionsTestViewport::SetRumbleDuration(FLOAT Strength, FLOAT, FLOAT Seconds, INT)
{
    // One decimal for each number, so strength 1 for a tenth of a second reads "rumble 1.0 0.1".
    // The two unnamed arguments are not recorded.
    optionsmenu::Calls.push_back(std::string("rumble ") + *FString::Printf("%.1f %.1f", Strength, Seconds));
}

namespace
{
using namespace menupages;

// The script of the game options as the options screen reads it: the rows'
// names on the native members, and rows of the test's own kinds: a
// constant flag, a flag that is not public, a string, an integer and a
// table too large for the handlers' buffers.
void DeclareOptionsScript()
{
    // The properties are added to the class itself, which all tests of the process share, so a
    // static initializer keeps later SetUp calls from declaring them again.
    static const bool Done = [] {
        using O = UKvGameOptions;
        using T = FScriptType;
        FScriptClassWriter W(XN_NATIVE_SCRIPT(UKvGameOptions));
        // A name's place in the list is its value: "AO_HeadSet" is 0, "AO_Speakers" 1 and
        // "AO_Both" 2. The tests store these numbers directly.
        UEnum* Audio = W.Enum("EGameOptionsAudioOutput", {FName("AO_HeadSet"), FName("AO_Speakers"), FName("AO_Both")});
        std::vector<FName> Filters;
        for (INT i = 0; i < 8; i++)
            Filters.push_back(FName(*FString::Printf("GTF_%d", i)));
        UEnum* GameType = W.Enum("EGameTypeSearchFilter", Filters);
        UEnum* Server = W.Enum("EServerSearchFilter", {FName("SSF_NonDedicated"), FName("SSF_Dedicated"), FName("SSF_All")});
        // The handlers find a property by the name of the row, so these names must match those
        // given to RowsPage. The offset points into the native object, so a write by the menu
        // shows up in GGameOptions at once.
        W.Prop("XAxisSensitivity", STRUCT_OFFSET(O, m_byTurnSensitivity), T::Byte());
        W.Prop("YAxisSensitivity", STRUCT_OFFSET(O, m_byLookUpSensitivity), T::Byte());
        W.Prop("AudioOutputVoice", STRUCT_OFFSET(O, m_eAudioOutput), T::EnumByte(Audio));
        W.Prop("m_eQuickSearchGameType", STRUCT_OFFSET(O, m_eServerSearchFilter), T::EnumByte(GameType));
        // The offset of the array is that of its first byte, so the row edits m_aScriptBytes[0].
        W.Prop("m_eQuickSearchServerType", STRUCT_OFFSET(O, m_aScriptBytes), T::EnumByte(Server));
        W.Prop("AppearanceSet", STRUCT_OFFSET(O, m_byAppearance), T::Byte());
        W.Prop("AppearanceHead", STRUCT_OFFSET(O, m_byHead), T::Byte());
        W.Prop("SessionPlayers", STRUCT_OFFSET(O, m_iMaxPlayers), T::Int());
        // All the boolean rows share this one word and differ only in their mask. The GOFLAG_
        // values are bit numbers, hence the shift.
        const INT Flags = STRUCT_OFFSET(O, m_Flags);
        W.Bool("InvertMouse", Flags, 1u << GOFLAG_InvertLookUp);
        W.Bool("ControllerVibration", Flags, 1u << GOFLAG_Vibration);
        W.Bool("VoiceMasking", Flags, 1u << 8);
        W.Bool("AppearOffline", Flags, 1u << 9);
        W.Bool("m_bQuickSearchIncludeOversized", Flags, 1u << 10);
        W.Bool("DisplayHUD", Flags, 1u << GOFLAG_HudRadar);
        W.Bool("LockedFlag", Flags, 1u << 14, PF_Const);
        // Taking away the public mark is what sets this flag apart from "LockedFlag", which is
        // public but constant.
        W.Bool("HiddenFlag", Flags, 1u << 15)->ClearFlags(OF_Public);
        W.Prop("ServerTitle", STRUCT_OFFSET(O, LastCustomMission), T::Str());
        const INT Table = STRUCT_OFFSET(O, m_aAdvMapList);
        // The array runs from m_aAdvMapList to the end of the native data. That makes it large
        // while each of its bytes still lies inside the object.
        W.Prop("HugeTable", Table, T::Byte(), XN_NATIVE_DATA_SIZE(UKvGameOptions) - Table);
        W.Finish();
        return true;
    }();
    (void)Done;
}

// A navigation bar of the buttons A and B (texts only) on the page.
void OptionsBar(MNU_CPackage& Package, MNU_CPage& Page)
{
    // The page's name is part of the area's name, so the bars of several pages can lie in one
    // package without sharing a name.
    MNU_CArea* Bar = new MNU_CArea;
    Bar->SetName((std::string("A_OptionsBar") + Page.m_szName).c_str());
    for (const char* Button : {"A", "B"})
    {
        AddImage(*Bar, (std::string(Button) + "_Image").c_str(), 16, 16);
        AddText(*Bar, (std::string(Button) + "_Text").c_str());
    }
    Package.m_lstAreas.push_back(Bar);
    // The page only holds a link to the bar, which the package lists among its areas. Each page
    // gets a bar of its own, so hints set on one page leave the others alone.
    static_cast<MNU_CAreaInstance*>(AddAreaElement(Page, "A_Navigation")->m_pWidget)->m_xLink.m_pArea = Bar;
}

// Adds a page with the Others first and then one button for each row. The order matters to code
// that picks elements by index.
MNU_CPage* RowsPage(MNU_CPackage& P, const char* Name, std::initializer_list<const char*> Rows,
                     std::initializer_list<const char*> Others = {})
{
    MNU_CPage* Page = AddPageOf(P, Name, Others);
    bool bFirst = true;
    for (const char* Row : Rows)
    {
        MNU_CFocusable* F = AddButton(*Page, Row);
        // Only the first row carries the default flag, which marks where the focus goes when the
        // page opens.
        if (bFirst)
            F->m_nFlags |= MNU_CFocusable::FLAG_Default;
        bFirst = false;
    }
    return Page;
}
} // namespace

MNU_CPackage* OptionsMenuTest::OptionsPackage()
{
    return OptionsTestPackage();
}

// Makes a new package on each call, so two menus never work on the same pages.
MNU_CPackage* OptionsTestPackage()
{
    MNU_CPackage* P = new MNU_CPackage("Options");
    MNU_CPage* Main = AddPageOf(*P, "P_Options", {"L_Title"});
    for (const char* Button : COptionsMenuManager::SectionButtons)
        AddCheckable(*Main, Button);
    // Element 0 is "L_Title", so element 1 is the first section button. Putting another element
    // ahead of the buttons would move the default flag to the wrong one.
    static_cast<MNU_CFocusable*>(Main->m_lstElements[1])->m_nFlags |= MNU_CFocusable::FLAG_Default;
    AddImage(*Main, "PH_Vid", 640, 480);
    OptionsBar(*P, *Main);
    MNU_CPage* Sub = AddPageOf(*P, "P_OptionsSubPage", {"L_Title", "L_Section"});
    AddImage(*Sub, "PH_Vid", 640, 480);
    OptionsBar(*P, *Sub);
    RowsPage(*P, "P_OptionsInput",
             {"InvertMouse", "ControllerVibration", "XAxisSensitivity", "YAxisSensitivity", "LockedFlag", "HiddenFlag",
              "ServerTitle", "HugeTable", "SessionPlayers"});
    MNU_CPage* Controller = AddPageOf(*P, "P_OptionsController", {"LST_Schemes"});
    // The scheme list is the page's first element. The focus rests on it, so a confirm on this
    // page has something to act on.
    static_cast<MNU_CFocusable*>(Controller->m_lstElements[0])->m_nFlags |= MNU_CFocusable::FLAG_Default;
    AddImage(*Controller, "I_tumbstick", 64, 64);
    AddImage(*Controller, "I_buttons", 64, 64);
    // These 21 labels and the two pictures make 23 elements, as many as the 18 button and 5 stick
    // widgets that the controller test counts.
    for (const char* Label : {"L_analogL2", "L_analogR", "L_analogL", "L_AnalogR2", "L_L1", "L_R1", "L_L2", "L_R2",
                              "L_arrowup", "L_arrowbottom", "L_arrowleft", "L_arrowright", "L_but_cross",
                              "L_but_triangle", "L_but_square", "L_but_circle", "L_start", "L_analogR_button",
                              "L_analogL_button", "L_L1_2", "L_R1_2"})
        AddText(*Controller, Label);
    RowsPage(*P, "P_OptionsVideo", {"DisplayHUD"});
    RowsPage(*P, "P_OptionsSound", {"AudioOutputVoice", "VoiceMasking"}, {"L_OutputWarning"});
    RowsPage(*P, "P_OptionsLive",
             {"AppearOffline", "m_eQuickSearchGameType", "m_eQuickSearchServerType", "m_bQuickSearchIncludeOversized",
              "B_ChangeAppearance"},
             {"L_MiscOptions", "L_QuickmatchOptions"});
    RowsPage(*P, "P_OptionVoice", {"B_VoiceOn"}, {"L_VoiceText"});
    // A page that opens the menu, with hints of its own.
    OptionsBar(*P, *AddPage(*P, "P_Lobby"));
    MNU_CPage* Appearance = AddPageOf(*P, "P_OptionsLive_AppearanceSelect", {"LST_BodyPart"});
    // The list of heads is the only element, so it takes the focus as soon as the page opens.
    static_cast<MNU_CFocusable*>(Appearance->m_lstElements[0])->m_nFlags |= MNU_CFocusable::FLAG_Default;
    return P;
}

// The base class comes first, since the engine and the game options used here are its work. The
// texts must be in place before a test loads the front end, because the pages are labelled from
// them while the menu is created.
void OptionsMenuTest::SetUp()
{
    FrontEndScreensTest::SetUp();
    DeclareOptionsScript();
    // The list is global and would otherwise still hold the calls of the test before.
    optionsmenu::Calls.clear();
    // Sections are named after pages and keys after elements. The controller page is the
    // exception: its keys name actions, which the menu assigns to the labels by scheme.
    Put("PregameMenus.int",
        "[P_Main]\nB_Options=OPTIONS\n"
        "[P_Options]\nL_Title=OPTIONS\nB_Input=INPUT\nB_Controller=CONTROLLER\nB_Video=VIDEO\nB_Sound=SOUND\n"
        "B_Live=ONLINE\nL_INPUTTITLE=INPUT SETTINGS\nL_CONTROLLERBUTTONSTITLE=BUTTONS\nL_CONTROLLERANALOGTITLE=STICKS\n"
        "L_VIDEOTITLE=VIDEO SETTINGS\nL_SOUNDTITLE=SOUND SETTINGS\nL_LIVETITLE=ONLINE SETTINGS\n"
        "L_VOICETITLE=VOICE SETTINGS\n"
        "[P_OptionsInput]\nInvertMouse=INVERT LOOK\nXAxisSensitivity=TURN SPEED\n"
        "[P_OptionsController]\nPause=PAUSE\nToggleNightVision=NIGHT VISION\nToggleTeamHold=TEAM HOLD\n"
        "PrimarySecondaryWeapon=SWITCH WEAPON\nGoCodeZulu=ZULU\nReload=RELOAD\nPrimaryFire=FIRE\nGraduallyOpen=OPEN\n"
        "GraduallyClose=CLOSE\nPeekLeft=PEEK LEFT\nPeekRight=PEEK RIGHT\nAction=ACTION\nToggleHeatVision=HEAT VISION\n"
        "Zoom=ZOOM\nTogglePosture=POSTURE\nMove=MOVE\nStrafe=STRAFE\nLookUp=LOOK UP\nTurn=TURN\n"
        "[P_OptionsSound]\nL_OutputWarning=NO HEADSET\n"
        "[P_OptionsLive]\nL_MiscOptions=MISC\nL_QuickmatchOptions=QUICK MATCH\nB_ChangeAppearance=APPEARANCE\n");
    // These words are shared by several rows: yes and no for the flags, the server names for the
    // search row.
    Put("XBoxLive.int", "[SessionOptions]\nOptionNo=NO\nOptionYes=YES\nOptionAll=ALL\nOptionNonDedicated=NON-DEDICATED\n"
                        "OptionDedicated=DEDICATED\n");
    Put("KvMenu.int", "[AudioMode]\nOUTPUT_HEAD_SET_ONLY=HEADSET\nOUTPUT_SPEAKERS_ONLY=SPEAKERS\nOUTPUT_BOTH_MODE=BOTH\n"
                      "[ControllerScheme]\nButtonConfig1=BUTTONS ONE\nAnalogConfig1=STICKS ONE\n");
    // The keys on the left are the ones a navigation format refers to: "A,LOBBY_A" shows "READY"
    // beside button A.
    Put("System.int", "[Navigation]\nMain_A=SELECT\nOPTIONSMAIN_A=CHOOSE\nOPTIONSMAIN_B=BACK\nOPTIONSBUTTONS_A=TO STICKS\n"
                      "OPTIONSANALOG_A=TO BUTTONS\nPG_B=CANCEL\nLOBBY_A=READY\n");
    // Drops the cached copy of each file, so that the next lookup reads the texts just written and
    // not those of an earlier test.
    for (const char* File : {"PregameMenus.int", "XBoxLive.int", "KvMenu.int", "System.int"})
        GConfig->Flush(1, File);
    Options = NewBareObject<UOptionsTestManager>("OptionsTestManager");
    // All three names refer to one object, so a test can change Options and the menu sees it
    // through GGameManager.
    GGameManager = Manager = Options;
    Engine->Audio = NewBareObject<UOptionsTestAudio>("OptionsTestAudio");
    // Five is the value behind each "apply X5 Y5" in the tests, and it leaves room to move both
    // ways in the list of 1 to 10.
    GGameOptions->m_byTurnSensitivity = GGameOptions->m_byLookUpSensitivity = 5;
    GSplitScreenMenu = 0;
}

void OptionsMenuTest::TearDown()
{
    // One test ends with this global set, and tests of other fixtures would read it too.
    GSplitScreenMenu = 0;
    FrontEndScreensTest::TearDown();
}

void OptionsMenuTest::LoadFrontEnd()
{
    // The package has to be in its slot before the load, which builds the menu over whatever lies
    // there.
    Slot6 = OptionsPackage();
    Load(FrontEnd());
    Menu = g_pOptionsManager;
    ASSERT_NE(Menu, nullptr);
    // Makes sure the menu took this package, since the tests look up their pages in slot 6.
    ASSERT_EQ(Menu->m_pPackage, Slot6);
}

// Makes a second menu beside the front end's, on the same page stacks but with pages of its own.
// The caller owns the menu that is returned.
COptionsMenuManager* OptionsMenuTest::OtherMenu(bool bFrontEnd)
{
    MNU_CPackage* Package = OptionsPackage();
    g_pMenuPackages.push_back(Package);
    // Indexes 0 to 7 name the eight heads, 8 and 9 the two controller pictures. They are added
    // before InitializePages, which looks pictures up by name.
    for (INT i = 0; i < 10; i++)
        Menus->addTextureToPackage(nullptr, Package,
                                   i < 8 ? FString::Printf("zoom_head_%d", i)
                                         : FString(i == 8 ? "controller_buttons" : "controller_tumbstick"));
    COptionsMenuManager* Other = new COptionsMenuManager(g_pDisplayPageStack, g_pInputPageStack, Package, Menus);
    Other->InitializePages(bFrontEnd);
    return Other;
}

// Tells a missing row from a row without a value label, so that a misspelled name in a test does
// not pass for an untouched text.
std::string OptionsMenuTest::Value(const char* Page, const char* Name)
{
    MNU_CButtonInstance* Button = CMenuScreenLookup::FindButton(OptionsPage(Page), Name);
    if (!Button)
        return "<no row>";
    // Uses find because the index operator would add an empty label to the row while reading it.
    auto Found = Button->m_mapLabels.find("L_OptionValue");
    return Found == Button->m_mapLabels.end() ? "<package's>" : Found->second;
}

std::string OptionsMenuTest::Hints(MNU_CPage* Page)
{
    MNU_CElement* Nav = MNU_CUtil::FindElementInArea(Page, "A_Navigation");
    // The element on the page is only a link; the texts are in the area it points to.
    MNU_CArea* Bar = Nav ? static_cast<MNU_CAreaInstance*>(Nav->m_pWidget)->m_xLink.m_pArea : nullptr;
    if (!Bar)
        return "<no bar>";
    std::string Out;
    // The first letter of each name serves as its prefix, and a space follows each text. With
    // "CANCEL" on B alone the result is "A: B:CANCEL ", including the last space.
    for (const char* Name : {"A_Text", "B_Text"})
        Out += std::string(Name, 1) + ":" + static_cast<MNU_CText*>(MNU_CUtil::FindElementInArea(Bar, Name)->m_pWidget)->m_strText + " ";
    return Out;
}
