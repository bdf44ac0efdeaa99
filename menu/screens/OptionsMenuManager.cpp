/*
 * Builds and drives the options menu: a main page, a frame page and six section pages drawn over
 * the frame. Pages and widgets are looked up by name in the menu package and cached, so
 * InitializePages has to run after construction or Reattach before anything can be displayed. It
 * also fills in the captions and attaches the handlers, which hold this manager and can call back
 * into it. Display then starts a visit, and DisplaySection moves between pages by popping the old
 * section and pushing the new one. The current section and the controller view flag are the state
 * these steps share.
 */
#include "menu/screens/OptionsMenuManager.h"

#include "core/XnLocalize.h"
#include "game/campaign/UKvGameManager.h"
#include "menu/interaction/XnKvZolvaHandlers.h"
#include "menu/interaction/XnKvZolvaInteraction.h"
#include "menu/framework/MNU_ButtonInstance.h"
#include "menu/framework/MNU_Checkable.h"
#include "menu/framework/MNU_Image.h"
#include "menu/framework/MNU_List.h"
#include "menu/framework/MNU_Page.h"
#include "menu/framework/MNU_PageStack.h"
#include "menu/framework/MNU_Util.h"
#include "menu/screens/MenuScreenLookup.h"
#include "menu/screens/OptionsMenuEventHandlers.h"
#include "platform/PSX2Main.h"

COptionsMenuManager* g_pOptionsManager = nullptr;

// Kept in the order of OptionsSectionPages, so one index means the same section in both tables.
const char* const COptionsMenuManager::SectionButtons[6] = {"B_Input", "B_Controller", "B_Video",
                                                            "B_Sound", "B_Live",       "B_Voice"};

// Name does double duty in LocalizeWidgets: it finds the row's element on the section page and is
// the key of its caption. Renaming a row here therefore also needs the page and the localization
// file to match.
const COptionsMenuManager::FOptionRow COptionsMenuManager::OptionRows[OPTION_ROWS] = {
    {OPTION_SECTION_INPUT, "InvertMouse"},
    {OPTION_SECTION_INPUT, "ControllerVibration"},
    {OPTION_SECTION_INPUT, "XAxisSensitivity"},
    {OPTION_SECTION_INPUT, "YAxisSensitivity"},
    {OPTION_SECTION_VIDEO, "DisplayHUD"},
    {OPTION_SECTION_SOUND, "AudioOutputVoice"},
    {OPTION_SECTION_SOUND, "VoiceMasking"},
    {OPTION_SECTION_LIVE, "AppearOffline"},
    {OPTION_SECTION_LIVE, "m_eQuickSearchGameType"},
    {OPTION_SECTION_LIVE, "m_eQuickSearchServerType"},
    {OPTION_SECTION_LIVE, "m_bQuickSearchIncludeOversized"},
};

namespace
{
typedef CMenuScreenLookup Lookup;

constexpr const char* OptionsFile = "PregameMenus";
constexpr const char* OptionsMovie = "P_Menus\\BG_options.bik";

// The section pages by section (input to voice) and the title key of the
// frame page's "L_Section" (the controller's is set by its refresh).
const char* const OptionsSectionPages[6] = {"P_OptionsInput", "P_OptionsController", "P_OptionsVideo",
                                            "P_OptionsSound", "P_OptionsLive",       "P_OptionVoice"};
const char* const OptionsSectionTitles[6] = {"L_INPUTTITLE", "L_CONTROLLERBUTTONSTITLE", "L_VIDEOTITLE",
                                             "L_SOUNDTITLE", "L_LIVETITLE",              "L_VOICETITLE"};

// The two name lists share no entry, so RefreshControllerWidgets can show one group and hide the
// other without a widget being claimed by both.
const char* const AnalogWidgetNames[] = {"I_tumbstick", "L_analogL2", "L_analogR", "L_analogL", "L_AnalogR2"};
const char* const ButtonWidgetNames[] = {"I_buttons",      "L_L1",           "L_R1",           "L_L2",
                                         "L_R2",           "L_arrowup",      "L_arrowbottom",  "L_arrowleft",
                                         "L_arrowright",   "L_but_cross",    "L_but_triangle", "L_but_square",
                                         "L_but_circle",   "L_start",        "L_analogR_button", "L_analogL_button",
                                         "L_L1_2",         "L_R1_2"};

// The labels whose command follows the button scheme (0 to 2), and those
// with one command.
const struct
{
    const char* Label;
    // Indexed by the button scheme. With scheme 1, for example, "L_L1" shows the text of
    // GoCodeZulu and "L_but_circle" that of ToggleNightVision.
    const char* Commands[3];
} SchemeLabels[] = {
    {"L_L2", {"ToggleNightVision", "ToggleTeamHold", "ToggleTeamHold"}},
    {"L_L1", {"PrimarySecondaryWeapon", "GoCodeZulu", "PrimarySecondaryWeapon"}},
    {"L_but_square", {"ToggleTeamHold", "PrimarySecondaryWeapon", "ToggleNightVision"}},
    {"L_but_circle", {"GoCodeZulu", "ToggleNightVision", "GoCodeZulu"}},
};
const char* const FixedButtonLabels[][2] = {
    {"L_R2", "Reload"},           {"L_R1", "PrimaryFire"},         {"L_arrowup", "GraduallyOpen"},
    {"L_arrowbottom", "GraduallyClose"}, {"L_arrowleft", "PeekLeft"}, {"L_arrowright", "PeekRight"},
    {"L_but_cross", "Action"},    {"L_but_triangle", "ToggleHeatVision"}, {"L_analogR_button", "Zoom"},
    {"L_analogL_button", "TogglePosture"},
};
const char* const AnalogLabels[][2] = {
    {"L_analogL2", "Move"}, {"L_analogL", "Strafe"}, {"L_AnalogR2", "LookUp"}, {"L_analogR", "Turn"}};

// A range test, which relies on the section values from input to voice being consecutive, as do
// the loops in InitializePages and the title index in DisplaySection.
bool IsSection(EOPTION_SECTION Section)
{
    return Section >= OPTION_SECTION_INPUT && Section <= OPTION_SECTION_VOICE;
}

void ShowAll(TArray<MNU_CElement*>& Elements, bool bShow)
{
    for (INT i = 0; i < Elements.Num(); i++)
        Elements(i)->m_bVisible = (BYTE)bShow;
}

// Does nothing when the element is missing or its widget is not an image; the cast of a null
// widget simply gives null.
void SetImageMaterial(MNU_CPage* Page, const char* Element, MNU_CPackage* Package, const char* Material)
{
    MNU_CElement* Found = Lookup::FindElement(Page, Element);
    if (MNU_CImage* Image = Found ? dynamic_cast<MNU_CImage*>(Found->m_pWidget) : nullptr)
        Image->m_pMaterial = MNU_CUtil::FindMaterialInPackage(Package, Material);
}

// Disables, and hides when asked, a button of the main page.
void OfferButton(MNU_CPage* Page, const char* Name, bool bEnable, bool bHide)
{
    // Hiding is one way: bHide false leaves m_bVisible as it is and does not show the button
    // again. Outside the front end "B_Live" is hidden first, and the later call with bHide false
    // keeps it hidden.
    MNU_CFocusable* Button = Lookup::FindFocusable(Page, Name);
    if (!Button)
        return;
    Button->Enable(bEnable);
    if (bHide)
        Button->m_bVisible = 0;
}
} // namespace

COptionsMenuManager::COptionsMenuManager(MNU_CPageStack* Display, MNU_CPageStack* Input, MNU_CPackage* Package,
                                         UKvZolvaInteraction* Interaction)
    : m_pDisplayStack(Display), m_pInputStack(Input), m_pPackage(Package), m_pInteraction(Interaction),
      m_LiveOptions(Display, Input, Package, Interaction)
{
}

COptionsMenuManager::~COptionsMenuManager() {}

// Points the manager at new stacks, a new package and a new interaction. Everything cached from
// the former package is dropped, so no stale page or widget pointer survives, and the pages stay
// null until InitializePages looks them up again. m_bAnalogView is not reset, so the controller
// page keeps the view chosen last.
void COptionsMenuManager::Reattach(MNU_CPageStack* Display, MNU_CPageStack* Input, MNU_CPackage* Package,
                                   UKvZolvaInteraction* Interaction)
{
    m_pDisplayStack = Display;
    m_pInputStack = Input;
    m_pPackage = Package;
    m_pInteraction = Interaction;
    m_pOptionsPage = m_pSubPage = nullptr;
    m_pInputPage = m_pControllerPage = m_pVideoPage = m_pSoundPage = m_pLivePage = m_pVoicePage = nullptr;
    m_aAnalogWidgets.Empty();
    m_aButtonWidgets.Empty();
    m_pReturnPage = nullptr;
    m_sLastNavigationBar = FString();
    m_eSection = OPTION_SECTION_NONE;
    m_LiveOptions = CLiveOptionsMenuManager(Display, Input, Package, Interaction);
}

// Gives null for a value that is not a section as well as for a section whose page was not found,
// so callers test the result.
MNU_CPage* COptionsMenuManager::SectionPage(EOPTION_SECTION Section) const
{
    switch (Section)
    {
    case OPTION_SECTION_INPUT: return m_pInputPage;
    case OPTION_SECTION_CONTROLLER: return m_pControllerPage;
    case OPTION_SECTION_VIDEO: return m_pVideoPage;
    case OPTION_SECTION_SOUND: return m_pSoundPage;
    case OPTION_SECTION_LIVE: return m_pLivePage;
    case OPTION_SECTION_VOICE: return m_pVoicePage;
    default: return nullptr;
    }
}

void COptionsMenuManager::CacheWidgets()
{
    m_pOptionsPage = Lookup::FindPage(m_pPackage, "P_Options");
    m_pSubPage = Lookup::FindPage(m_pPackage, "P_OptionsSubPage");
    // Addresses of the page members in the order of OptionsSectionPages, so that one loop fills
    // them all. A change to the order of one table must be made in the other.
    MNU_CPage** const Pages[6] = {&m_pInputPage, &m_pControllerPage, &m_pVideoPage,
                                  &m_pSoundPage, &m_pLivePage,       &m_pVoicePage};
    for (INT i = 0; i < 6; i++)
        *Pages[i] = Lookup::FindPage(m_pPackage, OptionsSectionPages[i]);
    // Emptied first so that a repeated call does not list a widget twice. Widgets that are not
    // found are left out, so the arrays hold no null entries.
    m_aAnalogWidgets.Empty();
    m_aButtonWidgets.Empty();
    for (const char* Name : AnalogWidgetNames)
        if (MNU_CElement* Element = Lookup::FindElement(m_pControllerPage, Name))
            m_aAnalogWidgets.AddItem(Element);
    for (const char* Name : ButtonWidgetNames)
        if (MNU_CElement* Element = Lookup::FindElement(m_pControllerPage, Name))
            m_aButtonWidgets.AddItem(Element);
}

// CacheWidgets comes first because every later step works on the pointers it fills. Each call
// creates and pushes new handlers, so it is meant to run once for each set of loaded pages; a
// second call on the same pages would stack duplicates.
void COptionsMenuManager::InitializePages(bool bFrontEnd)
{
    CacheWidgets();
    if (m_pOptionsPage)
        MNU_CUtil::SelectDefaultElement(m_pOptionsPage);
    for (INT s = OPTION_SECTION_INPUT; s <= OPTION_SECTION_VOICE; s++)
        if (MNU_CPage* Page = SectionPage((EOPTION_SECTION)s))
            MNU_CUtil::SelectDefaultElement(Page);
    if (m_pInteraction)
        for (MNU_CPage* Page : {m_pOptionsPage, m_pSubPage})
            if (Page)
                m_pInteraction->SetBgVid(Page, "PH_Vid", FString(OptionsMovie), nullptr);
    Lookup::PushPageHandler(m_pOptionsPage, new KvNavigationPageHandler(
                                                m_pInteraction, FString("A,OPTIONSMAIN_A,B,OPTIONSMAIN_B"), m_pOptionsPage));
    Lookup::PushEventHandler(m_pOptionsPage, new KvZolvaOptionMenuButtonHandler(m_pDisplayStack, m_pInputStack, this));
    // One handler serves the six section pages.
    KvOptionsButtonsHandler* Buttons = new KvOptionsButtonsHandler(m_pDisplayStack, m_pInputStack, this);
    // Registered once here and then pushed on each page directly, since the same object is shared
    // by several pages.
    Lookup::Register(Buttons);
    for (INT s = OPTION_SECTION_INPUT; s <= OPTION_SECTION_VOICE; s++)
        if (MNU_CPage* Page = SectionPage((EOPTION_SECTION)s))
            Page->PushEventHandler(Buttons);
    Lookup::PushEventHandler(m_pControllerPage, new KvControllerSetupEventHandler(this));
    LocalizeWidgets();
    m_LiveOptions.InitializePages();

    if (bFrontEnd)
    {
        SetImageMaterial(m_pControllerPage, "I_buttons", m_pPackage, "controller_buttons");
        SetImageMaterial(m_pControllerPage, "I_tumbstick", m_pPackage, "controller_tumbstick");
    }
    else
    {
        OfferButton(m_pOptionsPage, "B_Controller", false, true);
        OfferButton(m_pOptionsPage, "B_Live", false, true);
    }
    // No menu system offers the sound and online sections.
    OfferButton(m_pOptionsPage, "B_Sound", false, false);
    // Comes after the front-end branch and applies in both cases: the online button is always
    // disabled, and in the split-screen menu it is hidden too.
    OfferButton(m_pOptionsPage, "B_Live", false, GSplitScreenMenu != 0);
    OfferButton(m_pOptionsPage, "B_Voice", true, false);
}

// Needs the pages cached by CacheWidgets. Besides setting captions it creates the row handlers and
// attaches them, so it is not a plain text refresh that can be repeated at will.
void COptionsMenuManager::LocalizeWidgets()
{
    Lookup::Label(m_pOptionsPage, "L_Title", "P_Options", "L_Title", OptionsFile);
    Lookup::Label(m_pSubPage, "L_Title", "P_Options", "L_Title", OptionsFile);
    // Stops at five, so the last button, "B_Voice", gets no caption here.
    for (INT i = 0; i < 5; i++)
        Lookup::Label(m_pOptionsPage, SectionButtons[i], OptionsFile);
    Lookup::Label(m_pControllerPage, "L_start", "P_OptionsController", "Pause", OptionsFile);
    Lookup::Label(m_pSoundPage, "L_OutputWarning", OptionsFile);
    Lookup::Label(m_pLivePage, "L_MiscOptions", OptionsFile);
    Lookup::Label(m_pLivePage, "L_QuickmatchOptions", OptionsFile);
    Lookup::Label(m_pLivePage, "B_ChangeAppearance", OptionsFile);

    // One refresh handler draws every row's value; the sensitivity rows
    // share their pop-up handler.
    KvOptionsRefreshHandler* Refresh = new KvOptionsRefreshHandler(m_pDisplayStack);
    Lookup::Register(Refresh);
    // Values 1 to 10 in steps of 1; the last argument turns on ApplyOnChange, so a sensitivity
    // takes effect while browsing. The three handlers below pass 0 for it and write on accept
    // only.
    KvZolvaNumericOptionsHandler* Sensitivity = new KvZolvaNumericOptionsHandler(1, 10, 1, 1);
    KvZolvaNumericOptionsHandler* AudioMode = new KvZolvaAudioModeOptionsHandler;
    KvZolvaNumericOptionsHandler* GameType = new KvZolvaGameTypeOptionsHandler;
    KvZolvaNumericOptionsHandler* ServerFilter = new KvZolvaServerSearchFilterOptionsHandler;
    // These handlers have two base classes. The cast picks the event handler part, whose address
    // can differ from that of the whole object.
    for (KvZolvaNumericOptionsHandler* Handler : {Sensitivity, AudioMode, GameType, ServerFilter})
        Lookup::Register(static_cast<MNU_CEventHandler*>(Handler));
    for (const FOptionRow& Row : OptionRows)
    {
        MNU_CPage* Page = SectionPage(Row.Section);
        MNU_CFocusable* Element = Lookup::FindFocusable(Page, Row.Name);
        // A row missing from its page is skipped, so Page is read for the caption below only once
        // an element has been found on it.
        if (!Element)
            continue;
        if (MNU_CButtonInstance* Button = dynamic_cast<MNU_CButtonInstance*>(Element->m_pWidget))
        {
            // The page's own name is the localization section and the row's name the key.
            const FString Caption(Localize(Page->m_szName, Row.Name, OptionsFile));
            Button->SetLabel("L_OptionName", *Caption);
        }
        Element->PushDrawHandler(Refresh);
        // Stays null for the rows without a pop-up, such as "InvertMouse"; they get only the draw
        // handler, and their clicks are left to the handler on the section page.
        KvZolvaNumericOptionsHandler* Popup = nullptr;
        if (appStrcmp(Row.Name, "XAxisSensitivity") == 0 || appStrcmp(Row.Name, "YAxisSensitivity") == 0)
            Popup = Sensitivity;
        else if (appStrcmp(Row.Name, "AudioOutputVoice") == 0)
            Popup = AudioMode;
        else if (appStrcmp(Row.Name, "m_eQuickSearchGameType") == 0)
            Popup = GameType;
        else if (appStrcmp(Row.Name, "m_eQuickSearchServerType") == 0)
            Popup = ServerFilter;
        if (Popup)
            Element->PushEventHandler(Popup);
    }
    Lookup::PushPageHandler(m_pSoundPage,
                            new KvAudioOutputPageHandler(Lookup::FindElement(m_pSoundPage, "L_OutputWarning")));
}

// The navigation format is copied before DisplaySection runs, because showing a section can
// replace it and RestoreLastNavigationBar needs the caller's text. Resetting m_eSection makes
// DisplaySection start without popping pages of an earlier visit.
void COptionsMenuManager::Display(MNU_CPage* ReturnPage)
{
    m_pReturnPage = ReturnPage;
    m_sLastNavigationBar = m_pInteraction ? FString(m_pInteraction->NavigationFormat) : FString();
    m_eSection = OPTION_SECTION_NONE;
    DisplaySection(OPTION_SECTION_MAIN);
}

void COptionsMenuManager::DisplaySection(EOPTION_SECTION Section)
{
    // Leaves the old section. Each page is popped only when it is on top, so a page someone else
    // has pushed above it is not removed by mistake.
    if (IsSection(m_eSection))
    {
        MNU_CPage* Old = SectionPage(m_eSection);
        if (Old && m_pDisplayStack && m_pDisplayStack->Peek(false) == Old)
            m_pDisplayStack->Pop(false);
        if (Old && m_pInputStack && m_pInputStack->Peek(false) == Old)
            m_pInputStack->Pop(false);
        // Must follow the pop of the section page, which lies above the frame page. With main,
        // frame and input page on the display stack, the two pops leave main on top. The frame
        // page was never pushed for input, so the input stack needs no such step.
        if (m_pSubPage && m_pDisplayStack && m_pDisplayStack->Peek(false) == m_pSubPage)
            m_pDisplayStack->Pop(false);
    }
    // Recorded before the checks below, so it changes even when no page can be shown.
    m_eSection = Section;
    for (const char* Name : SectionButtons)
        if (MNU_CCheckable* Button = dynamic_cast<MNU_CCheckable*>(Lookup::FindFocusable(m_pOptionsPage, Name)))
            Button->SetChecked(false);
    if (!m_pInteraction)
        return;
    if (Section == OPTION_SECTION_MAIN)
    {
        if (!m_pOptionsPage)
            return;
        // Coming back from a section, the main page is normally on top again and is not pushed a
        // second time. The input stack is checked on its own because the two can differ.
        if (!m_pDisplayStack || m_pDisplayStack->Peek(false) != m_pOptionsPage)
            m_pInteraction->PushPageForDisplay(m_pOptionsPage, 1);
        if (!m_pInputStack || m_pInputStack->Peek(false) != m_pOptionsPage)
            m_pInteraction->PushPageForInput(m_pOptionsPage, 1);
        return;
    }
    if (!IsSection(Section))
        return;
    MNU_CPage* Page = SectionPage(Section);
    // Both pages are needed; without either, nothing is pushed and the stacks stay as the pops
    // left them.
    if (!Page || !m_pSubPage)
        return;
    // The controller section is left out because its title depends on the view and is set by
    // RefreshControllerWidgets. For the video section the index is 2, which gives "L_VIDEOTITLE".
    if (Section != OPTION_SECTION_CONTROLLER)
        Lookup::Label(m_pSubPage, "L_Section", "P_Options", OptionsSectionTitles[Section - OPTION_SECTION_INPUT],
                      OptionsFile);
    // The frame goes first so that the section page ends up on top, the order the pops above
    // depend on.
    m_pInteraction->PushPageForDisplay(m_pSubPage, 1);
    m_pInteraction->PushPageForDisplay(Page, 0);
    m_pInteraction->PushPageForInput(Page, 0);
    if (Section == OPTION_SECTION_CONTROLLER)
    {
        RefreshControllerWidgets();
        PopulateSchemeList();
    }
}

// Gives the page passed to Display its former navigation bar; does nothing when there was no such
// page.
void COptionsMenuManager::RestoreLastNavigationBar()
{
    if (m_pReturnPage && m_pInteraction)
        m_pInteraction->SetNavigationBar(m_pReturnPage, m_sLastNavigationBar, FString());
}

// Brings title, navigation bar, visible widgets and labels in line with m_bAnalogView. Call it
// after any change of the view or of the stored scheme.
void COptionsMenuManager::RefreshControllerWidgets()
{
    Lookup::Label(m_pSubPage, "L_Section", "P_Options",
                  m_bAnalogView ? "L_CONTROLLERANALOGTITLE" : "L_CONTROLLERBUTTONSTITLE", OptionsFile);
    if (m_pSubPage && m_pInteraction)
        m_pInteraction->SetNavigationBar(
            m_pSubPage, FString(m_bAnalogView ? "A,OPTIONSANALOG_A,B,OPTIONSMAIN_B" : "A,OPTIONSBUTTONS_A,B,OPTIONSMAIN_B"),
            FString());
    ShowAll(m_aButtonWidgets, !m_bAnalogView);
    ShowAll(m_aAnalogWidgets, m_bAnalogView != 0);
    if (m_bAnalogView)
        RefreshAnalogMapping();
    else
        RefreshButtonMapping();
}

void COptionsMenuManager::RefreshButtonMapping()
{
    // Without a game manager the scheme is -1, which fails the range check below like any value
    // above 2: the four scheme labels then keep their text, while the fixed ones are still
    // written.
    const INT Scheme = GGameManager ? GGameManager->m_byButtonScheme : -1;
    if (Scheme >= 0 && Scheme <= 2)
        for (const auto& Label : SchemeLabels)
            Lookup::Label(m_pControllerPage, Label.Label, "P_OptionsController", Label.Commands[Scheme], OptionsFile);
    for (const auto& Label : FixedButtonLabels)
        Lookup::Label(m_pControllerPage, Label[0], "P_OptionsController", Label[1], OptionsFile);
}

void COptionsMenuManager::RefreshAnalogMapping()
{
    for (const auto& Label : AnalogLabels)
        Lookup::Label(m_pControllerPage, Label[0], "P_OptionsController", Label[1], OptionsFile);
}

void COptionsMenuManager::PopulateSchemeList()
{
    MNU_CList* List = Lookup::FindList(m_pControllerPage, "LST_Schemes");
    if (!List)
        return;
    List->RemoveAllItems();
    // One scheme of each kind is offered.
    const INT Current = GGameManager ? (m_bAnalogView ? GGameManager->m_byAnalogScheme : GGameManager->m_byButtonScheme) : 0;
    for (INT Scheme = 0; Scheme < 1; Scheme++)
    {
        const FString Name = GGameManager ? GGameManager->GetControllerSchemeLocName(Scheme, m_bAnalogView) : FString();
        List->m_lstItems.emplace_back(*Name, nullptr);
        // Entry 0 is the default and a later match with the current scheme would override it. With
        // one entry offered, the selection is 0 even when the stored scheme is 2.
        if (Scheme == 0 || Scheme == Current)
            List->m_nSelection = Scheme;
    }
}

// The list row is used directly as the scheme number, which holds because PopulateSchemeList adds
// the schemes in order from 0. A missing list or a negative selection loads nothing, but the page
// is still refreshed.
void COptionsMenuManager::OnSchemeChange()
{
    MNU_CList* List = Lookup::FindList(m_pControllerPage, "LST_Schemes");
    const INT Row = List ? List->m_nSelection : -1;
    if (Row >= 0 && GGameManager)
    {
        // The view flag decides which kind of scheme is loaded and which member remembers it. The
        // member is set before the refresh below, since RefreshButtonMapping reads the scheme from
        // there.
        GGameManager->LoadControllerScheme(Row, m_bAnalogView, 0);
        (m_bAnalogView ? GGameManager->m_byAnalogScheme : GGameManager->m_byButtonScheme) = (BYTE)Row;
    }
    RefreshControllerWidgets();
}

// The list is filled again because the scheme names and the current scheme depend on the view. No
// scheme is loaded here; only the display changes.
void COptionsMenuManager::OnControllerSwitch()
{
    m_bAnalogView = !m_bAnalogView;
    RefreshControllerWidgets();
    PopulateSchemeList();
}
