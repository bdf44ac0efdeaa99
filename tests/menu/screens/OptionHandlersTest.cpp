// The options menu's rows: the pop-ups of the sensitivity and the
// enumerated options, boolean toggles and the vibration's rumble, the value
// texts, rows the menu may not write, the audio-output warning, the voice
// page and the appearance choice.
#include <algorithm>
#include <functional>

#include "engine/XnGame.h"
#include "menu/framework/MNU_List.h"
#include "menu/framework/MNU_Util.h"
#include "tests/fixtures/EventStandIns.h"
#include "tests/menu/screens/OptionsMenuFixture.h"
#include "world/XnLevel.h"

namespace
{
using Lookup = CMenuScreenLookup;
using optionsmenu::Calls;
// Short name for a recorded sequence. The macros would split a braced list at its commas, so the
// expected lists are written in parentheses.
typedef std::vector<std::string> FCalls;

// Opens the options menu before each test and drives it with real key presses. A test focuses a
// row, presses keys and then compares three things: the entries in Calls, the native members of
// GGameOptions and the row's value text.
class OptionHandlersTest : public OptionsMenuTest
{
protected:
    void SetUp() override
    {
        // The base SetUp has to come first, because LoadFrontEnd creates the menu over the texts,
        // script properties and game manager it puts in place.
        OptionsMenuTest::SetUp();
        LoadFrontEnd();
        Menu->Display(nullptr);
    }
    // Shows the row's section with the row focused.
    void Focus(EOPTION_SECTION Section, const char* Page, const char* Name)
    {
        // A section that is already open is left as it is, so a second Focus in the same section
        // only moves the focus between its rows.
        if (Menu->m_eSection != Section)
            Menu->DisplaySection(Section);
        ASSERT_TRUE(Lookup::FocusElement(OptionsPage(Page), Name));
        // Cleared last, so a test compares only what its own keys record after the row has the
        // focus.
        Calls.clear();
    }
    // Sensitivity and enumerated rows share this one pop-up list, so its items and selection
    // belong to the row opened last.
    static MNU_CList* Popup() { return g_pOptionsPopupManager->m_pList; }
    static std::vector<std::string> Entries()
    {
        std::vector<std::string> Out;
        for (const auto& Item : Popup()->m_lstItems)
            Out.push_back(Item.m_strName);
        return Out;
    }
    // Asks the input stack, which decides where the keys go, not the display stack.
    static bool PopupShown() { return Lookup::IsTop(g_pInputPageStack, "P_OptionPopup"); }
    // The row's value text after one pass of its refresh handler.
    static std::string Refreshed(const char* Page, const char* Name)
    {
        MNU_CFocusable* R = Row(Page, Name);
        // Relies on the refresh handler being the last draw handler on the row. One call writes
        // the label that Value then reads, so no frame has to be drawn.
        R->m_lstDrawHandlers.back()->OnPreDraw(*R);
        return Value(Page, Name);
    }
};
} // namespace

// Browsing the sensitivity list writes each value at once, so escape has to write the old value
// back, while accept has nothing left to do.
TEST_F(OptionHandlersTest, SensitivityAppliesWhileBrowsingAndEscapeRestoresIt)
{
    Focus(OPTION_SECTION_INPUT, "P_OptionsInput", "XAxisSensitivity");
    Key(MNU_CWidget::KEY_Confirm);
    ASSERT_TRUE(PopupShown());
    EXPECT_EQ(Entries(), (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
    // The entries start at 1 and the list counts from 0, so the fixture's starting value 5 is
    // selected at index 4.
    EXPECT_EQ(Popup()->m_nSelection, 4);
    Key(MNU_CWidget::KEY_Down);
    Key(MNU_CWidget::KEY_Down);
    // Each move records its own pair: 5 to 6, then 6 to 7. The other axis is written in the same
    // record and stays at 5.
    EXPECT_EQ(Calls, (FCalls{"apply X6 Y5", "save", "apply X7 Y5", "save"}));
    Key(MNU_CWidget::KEY_Back);
    EXPECT_FALSE(PopupShown());
    EXPECT_EQ(Calls.back(), "save");
    // The two moves filled indexes 0 to 3, so index 4 is the first record made by the escape.
    EXPECT_EQ(Calls[4], "apply X5 Y5") << "the value shown at the start";

    // Accepting keeps what browsing wrote.
    Key(MNU_CWidget::KEY_Confirm);
    Key(MNU_CWidget::KEY_Down);
    Key(MNU_CWidget::KEY_Down);
    // Drops the records of the two moves, so the empty list below shows that accepting writes
    // nothing of its own.
    Calls.clear();
    Key(MNU_CWidget::KEY_Confirm);
    EXPECT_TRUE(Calls.empty());
    EXPECT_EQ(GGameOptions->m_byTurnSensitivity, 7);

    // The one handler edits the row clicked last.
    Focus(OPTION_SECTION_INPUT, "P_OptionsInput", "YAxisSensitivity");
    Key(MNU_CWidget::KEY_Confirm);
    Key(MNU_CWidget::KEY_Up);
    // X still holds the 7 accepted above and only Y goes from 5 to 4, so the handler has let go of
    // the row it edited before.
    EXPECT_EQ(Calls, (FCalls{"apply X7 Y4", "save"}));
    // Escape takes Y back to 5, which the last expectation of this test counts on.
    Key(MNU_CWidget::KEY_Back);

    // A value outside the list opens on the first entry; escape writes it.
    GGameOptions->m_byTurnSensitivity = 0;
    Focus(OPTION_SECTION_INPUT, "P_OptionsInput", "XAxisSensitivity");
    Key(MNU_CWidget::KEY_Confirm);
    EXPECT_EQ(Popup()->m_nSelection, 0);
    Key(MNU_CWidget::KEY_Back);
    // 0 matches none of the entries 1 to 10, so index 0 is selected and its value 1 counts as the
    // starting value. Escape therefore changes the option from 0 to 1 instead of keeping 0.
    EXPECT_EQ(Calls, (FCalls{"apply X1 Y5", "save"}));
}

// Enumerated rows write on accept only, unlike the sensitivity rows. Each case opens the pop-up
// three times: to escape, to accept and to see the stored value selected.
TEST_F(OptionHandlersTest, EnumeratedChoicesAreWrittenOnceOnAcceptByName)
{
    const struct
    {
        EOPTION_SECTION Section;
        const char* Page;
        const char* Row;
        std::vector<std::string> Entries;
        INT Moves;
        // Reads the native member behind the row's script property. It is a function because the
        // value is wanted after the keys, not when the table is built.
        std::function<BYTE()> Stored;
    } Cases[] = {
        {OPTION_SECTION_SOUND, "P_OptionsSound", "AudioOutputVoice", {"HEADSET", "SPEAKERS", "BOTH"}, 1,
         [] { return GGameOptions->m_eAudioOutput; }},
        {OPTION_SECTION_LIVE,
         "P_OptionsLive",
         "m_eQuickSearchGameType",
         {"FILTER 0", "FILTER 1", "FILTER 2", "FILTER 3", "FILTER 4", "FILTER 5", "FILTER 6", "FILTER 7"},
         3,
         [] { return GGameOptions->m_eServerSearchFilter; }},
        {OPTION_SECTION_LIVE, "P_OptionsLive", "m_eQuickSearchServerType", {"NON-DEDICATED", "DEDICATED", "ALL"}, 2,
         [] { return GGameOptions->m_aScriptBytes[0]; }},
    };
    for (const auto& Case : Cases)
    {
        // Clears Calls once for both passes below, so one pair at the end can only come from one
        // of them.
        Focus(Case.Section, Case.Page, Case.Row);
        // Pass 0 leaves with escape and pass 1 with accept. The selection is expected at 0 both
        // times, so an escape that stored the browsed entry would show up when pass 1 opens the
        // list.
        for (INT Accept = 0; Accept < 2; Accept++)
        {
            Key(MNU_CWidget::KEY_Confirm);
            ASSERT_TRUE(PopupShown()) << Case.Row;
            EXPECT_EQ(Entries(), Case.Entries) << Case.Row;
            EXPECT_EQ(Popup()->m_nSelection, 0) << Case.Row;
            for (INT i = 0; i < Case.Moves; i++)
                Key(MNU_CWidget::KEY_Down);
            EXPECT_TRUE(Calls.empty()) << Case.Row << ": moves write nothing";
            Key(Accept ? MNU_CWidget::KEY_Confirm : MNU_CWidget::KEY_Back);
        }
        // The sensitivities are untouched and read X5 Y5; the record only marks that the options
        // were applied.
        EXPECT_EQ(Calls, (FCalls{"apply X5 Y5", "save"})) << Case.Row << ": escape wrote nothing, accept once";
        // The lists start at entry 0 and follow the enum's order, so the number of moves is also
        // the stored byte: three moves down to "FILTER 3" store 3.
        EXPECT_EQ(Case.Stored(), Case.Moves) << Case.Row;
        // The pop-up opens on the stored value.
        Key(MNU_CWidget::KEY_Confirm);
        EXPECT_EQ(Popup()->m_nSelection, Case.Moves) << Case.Row;
        // Closes the pop-up, so that the next case's keys reach the options page again.
        Key(MNU_CWidget::KEY_Back);
    }
}

// A click on a boolean row flips its flag and applies and saves at once, with no pop-up. Vibration
// also rumbles, but only when it goes from off to on.
TEST_F(OptionHandlersTest, BooleanRowsToggleAndOnlySwitchingVibrationOnRumbles)
{
    UOptionsTestViewport* Pad = NewBareObject<UOptionsTestViewport>("OptionsPad");
    // The rumble goes to the client's first viewport, so one that records it takes that place for
    // the vibration clicks.
    Client->Viewports(0) = Pad;
    // Starts from off, so the first click is the one that switches on.
    GGameOptions->SetFlag(GOFLAG_Vibration, 0);
    Focus(OPTION_SECTION_INPUT, "P_OptionsInput", "ControllerVibration");
    Key(MNU_CWidget::KEY_Confirm);
    // The rumble is recorded ahead of the apply and save: strength 1.0 for 0.1 seconds.
    EXPECT_EQ(Calls, (FCalls{"rumble 1.0 0.1", "apply X5 Y5", "save"}));
    EXPECT_TRUE(GGameOptions->GetFlag(GOFLAG_Vibration));
    Calls.clear();
    Key(MNU_CWidget::KEY_Confirm);
    EXPECT_EQ(Calls, (FCalls{"apply X5 Y5", "save"}));
    EXPECT_FALSE(GGameOptions->GetFlag(GOFLAG_Vibration));
    // Puts the fixture's own viewport back before the rest of the test and the teardown use the
    // client.
    Client->Viewports(0) = Viewport;

    Focus(OPTION_SECTION_INPUT, "P_OptionsInput", "InvertMouse");
    Key(MNU_CWidget::KEY_Confirm);
    EXPECT_TRUE(GGameOptions->GetFlag(GOFLAG_InvertLookUp));
    EXPECT_EQ(Refreshed("P_OptionsInput", "InvertMouse"), "YES");
    Key(MNU_CWidget::KEY_Confirm);
    EXPECT_FALSE(GGameOptions->GetFlag(GOFLAG_InvertLookUp));
    EXPECT_EQ(Refreshed("P_OptionsInput", "InvertMouse"), "NO");
    // Two clicks give two pairs. The refreshes between them add nothing, since they only read the
    // option.
    EXPECT_EQ(Calls, (FCalls{"apply X5 Y5", "save", "apply X5 Y5", "save"}));
}

// The menu can show a property it may not write, but a click on such a row must change no flag and
// record no call.
TEST_F(OptionHandlersTest, RowsTheMenuMayNotWriteAreShownAndLeftAlone)
{
    // A constant flag, a flag that is not public, a string and a table larger
    // than the handlers' buffer.
    KvOptionsRefreshHandler Refresh(g_pDisplayPageStack);
    // These are the bits the fixture declares as "LockedFlag" and "HiddenFlag". With both set the
    // rows read "YES", and a wrong toggle would clear a bit and show in the comparison of m_Flags.
    GGameOptions->m_Flags |= 1u << 14 | 1u << 15;
    const DWORD Flags = GGameOptions->m_Flags;
    const struct
    {
        const char* Row;
        const char* Shown;
    } Cases[] = {{"LockedFlag", "YES"}, {"HiddenFlag", "YES"}, {"ServerTitle", "<package's>"},
                 {"HugeTable", "<package's>"}, {"NoSuchOption", "<package's>"}};
    MNU_CPage* Input = OptionsPage("P_OptionsInput");
    // The script has no property of this name. The row borrows the event handler of "LockedFlag",
    // so a click on it really reaches the handler and its failed lookup.
    menupages::AddButton(*Input, "NoSuchOption")->PushEventHandler(Row("P_OptionsInput", "LockedFlag")->m_lstEventHandlers[0]);
    for (const auto& Case : Cases)
    {
        // Refreshed twice, so that a report made on each pass would be counted more than once
        // below.
        for (INT Pass = 0; Pass < 2; Pass++)
            Refresh.OnPreDraw(*Row("P_OptionsInput", Case.Row));
        // "<package's>" is what Value returns when no value label was set, so for those rows the
        // refresh left the text alone.
        EXPECT_EQ(Value("P_OptionsInput", Case.Row), Case.Shown) << Case.Row;
        Focus(OPTION_SECTION_INPUT, "P_OptionsInput", Case.Row);
        Key(MNU_CWidget::KEY_Confirm);
        EXPECT_TRUE(Calls.empty()) << Case.Row;
        EXPECT_EQ(GGameOptions->m_Flags, Flags) << Case.Row;
    }
    // Once a program run: a repeated run of this test finds it reported.
    static long Reports = 0;
    // The sum is static to survive repeats in one process: the first run adds 1, a second adds 0
    // and the total is still 1.
    Reports += std::count_if(Log.Lines.begin(), Log.Lines.end(),
                             [](const std::string& L) { return L.find("\"HugeTable\"") != std::string::npos; });
    EXPECT_EQ(Reports, 1) << "reported once";
}

// Follows a value from the native member through the script property to the row's text: flags as
// yes or no, enumerated values by name, numbers as digits.
TEST_F(OptionHandlersTest, ValueTextsFollowTheRowsKinds)
{
    KvOptionsRefreshHandler Refresh(g_pDisplayPageStack);
    const struct
    {
        const char* Page;
        const char* Row;
        std::function<void()> Set;
        const char* Shown;
    } Cases[] = {
        {"P_OptionsVideo", "DisplayHUD", [] { GGameOptions->SetFlag(GOFLAG_HudRadar, 1); }, "YES"},
        {"P_OptionsSound", "AudioOutputVoice", [] { GGameOptions->m_eAudioOutput = 1; }, "SPEAKERS"},
        {"P_OptionsLive", "m_eQuickSearchGameType", [] { GGameOptions->m_eServerSearchFilter = 3; }, "FILTER 3"},
        {"P_OptionsLive", "m_eQuickSearchServerType", [] { GGameOptions->m_aScriptBytes[0] = 1; }, "DEDICATED"},
        {"P_OptionsLive", "m_bQuickSearchIncludeOversized", [] {}, "NO"},
        {"P_OptionsInput", "YAxisSensitivity", [] { GGameOptions->m_byLookUpSensitivity = 9; }, "9"},
    };
    for (const auto& Case : Cases)
    {
        // Set just before the refresh, because the text is worked out at that moment. The values
        // stay set afterwards, and the look-up sensitivity of 9 is used again below.
        Case.Set();
        EXPECT_EQ(Refreshed(Case.Page, Case.Row), Case.Shown) << Case.Row;
    }
    // A row's property is looked up by the row's name as it reads now.
    MNU_CFocusable Renamed(new MNU_CButtonInstance);
    // The turn sensitivity is 5 and the look-up sensitivity 9. If the first name's property were
    // remembered, the text would still be "5" after the renaming.
    Renamed.SetName("XAxisSensitivity");
    Refresh.OnPreDraw(Renamed);
    Renamed.SetName("YAxisSensitivity");
    Refresh.OnPreDraw(Renamed);
    EXPECT_EQ(static_cast<MNU_CButtonInstance*>(Renamed.m_pWidget)->m_mapLabels["L_OptionValue"], "9");
    // A negative number shows that the four bytes are read as a signed integer.
    GGameOptions->m_iMaxPlayers = -8;
    EXPECT_FALSE(Refresh.OnPreDraw(*Row("P_OptionsInput", "SessionPlayers")));
    EXPECT_EQ(Value("P_OptionsInput", "SessionPlayers"), "-8") << "an integer";
}

// Of the four combinations only a missing headset with output 0, the enum's headset entry, shows
// the warning. Outputs 1 and 2 include the speakers.
TEST_F(OptionHandlersTest, TheWarningShowsWithoutAHeadsetOnHeadsetOnlyOutput)
{
    const struct
    {
        UBOOL bCommunicator;
        BYTE Output;
        bool bShown;
    } Cases[] = {{0, 0, true}, {0, 1, false}, {0, 2, false}, {1, 0, false}};
    MNU_CElement* Warning = Lookup::FindElement(OptionsPage("P_OptionsSound"), "L_OutputWarning");
    EXPECT_EQ(static_cast<MNU_CText*>(Warning->m_pWidget)->m_strText, "NO HEADSET");
    for (const auto& Case : Cases)
    {
        Options->bCommunicator = Case.bCommunicator;
        GGameOptions->m_eAudioOutput = Case.Output;
        // The page's tick decides the visibility, so it must run after both inputs are set and
        // before the check.
        OptionsPage("P_OptionsSound")->Tick(0.02f);
        EXPECT_EQ(Warning->m_bVisible != 0, Case.bShown) << Case.bCommunicator << " " << (INT)Case.Output;
    }
}

// The section's pages have to leave both stacks. Each stack is checked by itself because the frame
// page lies on the display stack only.
TEST_F(OptionHandlersTest, EveryClickOnTheVoicePageReturnsToTheMainPage)
{
    Focus(OPTION_SECTION_VOICE, "P_OptionVoice", "B_VoiceOn");
    Key(MNU_CWidget::KEY_Confirm);
    EXPECT_EQ(Menu->m_eSection, OPTION_SECTION_MAIN);
    EXPECT_TRUE(Lookup::IsTop(g_pDisplayPageStack, "P_Options"));
    EXPECT_TRUE(Lookup::IsTop(g_pInputPageStack, "P_Options"));
}

// Walks the appearance page through accept, reopening and escape. A list row stands for a pair of
// head and set, and the same pairing has to work in both directions: from row to bytes on accept,
// from bytes to row on opening.
TEST_F(OptionHandlersTest, TheAppearanceRowStoresHeadAndSetAndIsSelectedAgain)
{
    MNU_CList* Heads = Menu->m_LiveOptions.m_pAppearanceList;
    ASSERT_NE(Heads, nullptr);
    Focus(OPTION_SECTION_LIVE, "P_OptionsLive", "B_ChangeAppearance");
    Key(MNU_CWidget::KEY_Confirm);
    ASSERT_TRUE(Lookup::IsTop(g_pInputPageStack, "P_OptionsLive_AppearanceSelect"));
    // Only B has a text here; A is set to nothing, which leaves just its letter and colon.
    EXPECT_EQ(Hints(OptionsPage("P_OptionsSubPage")), "A: B:CANCEL ");
    ASSERT_EQ(Heads->m_lstItems.size(), 8u);
    // The last of the eight rows carries its picture in its first column, found by name in the
    // options package.
    EXPECT_EQ(Heads->m_lstItems[7].m_lstColumns[0].m_pMaterial, MNU_CUtil::FindMaterialInPackage(Slot6, "zoom_head_7"));

    // The display depth with the appearance page open. Later openings are compared with it, so a
    // page pushed twice would be noticed.
    const size_t Shown = g_pDisplayPageStack->m_lstPages.size();
    Heads->m_nSelection = 1;
    Key(MNU_CWidget::KEY_Confirm);
    // Row 1 stands for head 2 of set 0. The first case below goes the other way, from those bytes
    // to row 1.
    EXPECT_EQ(GGameOptions->m_byHead, 2);
    EXPECT_EQ(GGameOptions->m_byAppearance, 0);
    EXPECT_EQ(Calls, FCalls{"save"}) << "no level: no event";
    EXPECT_TRUE(Lookup::IsTop(g_pDisplayPageStack, "P_OptionsLive"));
    EXPECT_TRUE(Lookup::IsTop(g_pInputPageStack, "P_OptionsLive"));

    // Reopened, or opened again while on top (no second push): the stored
    // head's row is selected.
    const struct
    {
        BYTE Head, Set;
        INT Row;
    } Cases[] = {{2, 0, 1}, {1, 1, 6}, {7, 0, 0}, {1, 2, 2}, {3, 1, 7}};
    // The accept above closed the page, so this call pushes it again and the calls in the loop
    // find it already on top.
    Menu->m_LiveOptions.DisplayAppearanceOption(1);
    for (const auto& Case : Cases)
    {
        GGameOptions->m_byHead = Case.Head;
        GGameOptions->m_byAppearance = Case.Set;
        Menu->m_LiveOptions.DisplayAppearanceOption(1);
        EXPECT_EQ(Heads->m_nSelection, Case.Row) << (INT)Case.Head << " " << (INT)Case.Set;
        EXPECT_EQ(g_pDisplayPageStack->m_lstPages.size(), Shown);
        // The list is filled anew or kept, but must not grow: still eight rows after each opening.
        EXPECT_EQ(Heads->m_lstItems.size(), 8u);
    }

    // Escape hides both pages and stores nothing.
    Calls.clear();
    // Moves away from row 7, which the last case selected. The stored 3 and 1 of that case must
    // survive the escape.
    Heads->m_nSelection = 4;
    Key(MNU_CWidget::KEY_Back);
    EXPECT_TRUE(Lookup::IsTop(g_pDisplayPageStack, "P_OptionsLive"));
    EXPECT_EQ(GGameOptions->m_byHead, 3);
    EXPECT_EQ(GGameOptions->m_byAppearance, 1);
    EXPECT_TRUE(Calls.empty());
}

// With a level and a local player in place, accepting an appearance also sends the player
// controller an event, before the profile is saved.
TEST_F(OptionHandlersTest, WithALevelTheLocalPlayerHearsOfTheNewAppearance)
{
    static const bool Events = [] {
        AddEventStandIn(AKvPlayerController::StaticClass(), "InitMultiPlayerAppearance", 0,
                        [](UObject*, FFrame&, void*) { Calls.push_back("InitMultiPlayerAppearance"); });
        return true;
    }();
    (void)Events;
    // Script events need this global switched on. The old value is kept because other tests share
    // it.
    const UBOOL KeptScriptable = GIsScriptable;
    FLevelFixture Level;
    Level.Info->bBegunPlay = 1;
    Player->Level = Level.Info;
    UGameEngine* Game = NewBareObject<UGameEngine>("OptionsGame");
    Game->Client = Client;
    Game->GLevel = Level.Level;
    // The local player is looked up through the global engine, so a game engine with this client
    // and level stands in for the fixture's. The assertion further down checks that the lookup
    // ends at Player.
    g_pEngine = Game;
    GIsScriptable = 1;
    Menu->DisplaySection(OPTION_SECTION_LIVE);
    Menu->m_LiveOptions.DisplayAppearanceOption(1);
    // Cleared after the page is open, so only the selection itself is recorded.
    Calls.clear();
    Menu->m_LiveOptions.m_pAppearanceList->m_nSelection = 6;
    ASSERT_EQ(AActor::GetLocalPlayerController(), Player);
    Menu->m_LiveOptions.SelectAppearance();
    EXPECT_EQ(Calls, (FCalls{"InitMultiPlayerAppearance", "save"}));
    // Row 6 stands for head 1 of set 1, the same pair that selects row 6 in the test above.
    EXPECT_EQ(GGameOptions->m_byHead, 1);
    EXPECT_EQ(GGameOptions->m_byAppearance, 1);
    GIsScriptable = KeptScriptable;
    g_pEngine = Engine;
    // The level is local to this test, so the player must not keep a pointer to its info.
    Player->Level = nullptr;
}
