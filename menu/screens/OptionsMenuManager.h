// COptionsMenuManager: the options menu, one per menu system. The main page
// "P_Options" with its section buttons; a section shows as the frame page
// "P_OptionsSubPage" (titles, navigation bar) with the section's page on
// top. Option rows are buttons named after properties of the game options,
// read and written by the handlers in OptionsMenuEventHandlers; the
// controller section shows the current scheme's pad layout in a button or
// an analog view.
#pragma once

#include "core/XnArray.h"
#include "core/XnString.h"
#include "menu/screens/LiveOptionsMenuManager.h"

class MNU_CElement;
class MNU_CPackage;
class MNU_CPage;
class MNU_CPageStack;
class UKvZolvaInteraction;

enum EOPTION_SECTION : INT
{
    OPTION_SECTION_NONE = 0,
    OPTION_SECTION_MAIN = 1,
    OPTION_SECTION_INPUT = 2,
    OPTION_SECTION_CONTROLLER = 3,
    OPTION_SECTION_VIDEO = 4,
    OPTION_SECTION_SOUND = 5,
    OPTION_SECTION_LIVE = 6,
    OPTION_SECTION_VOICE = 7,
};

class COptionsMenuManager
{
public:
    // The section buttons of "P_Options", input to voice.
    static const char* const SectionButtons[6];
    // The option rows: each row's page and name (the property's).
    struct FOptionRow
    {
        EOPTION_SECTION Section;
        const char* Name;
    };
    enum
    {
        OPTION_ROWS = 11
    };
    static const FOptionRow OptionRows[OPTION_ROWS];

    MNU_CPage* m_pOptionsPage = nullptr;
    MNU_CPage* m_pSubPage = nullptr;
    MNU_CPage* m_pInputPage = nullptr;
    MNU_CPage* m_pControllerPage = nullptr;
    MNU_CPage* m_pVideoPage = nullptr;
    MNU_CPage* m_pSoundPage = nullptr;
    MNU_CPage* m_pLivePage = nullptr;
    MNU_CPage* m_pVoicePage = nullptr;
    // The controller page's two views; an element the page lacks is left
    // out.
    TArray<MNU_CElement*> m_aAnalogWidgets;
    TArray<MNU_CElement*> m_aButtonWidgets;
    MNU_CPageStack* m_pDisplayStack;
    MNU_CPageStack* m_pInputStack;
    MNU_CPackage* m_pPackage;
    UKvZolvaInteraction* m_pInteraction;
    EOPTION_SECTION m_eSection = OPTION_SECTION_NONE;
    UBOOL m_bAnalogView = 0; // kept between openings
    FString m_sLastNavigationBar;
    MNU_CPage* m_pReturnPage = nullptr; // none from the main and pause menus
    CLiveOptionsMenuManager m_LiveOptions;

    COptionsMenuManager(MNU_CPageStack* Display, MNU_CPageStack* Input, MNU_CPackage* Package,
                        UKvZolvaInteraction* Interaction);
    ~COptionsMenuManager();

    // A manager kept over a menu reload (the multiplayer menus keep it): it
    // takes the new stacks, package and interaction and forgets the pages,
    // elements and opening page of the unloaded ones; InitializePages then
    // finds them anew. The controller view stays as it was.
    void Reattach(MNU_CPageStack* Display, MNU_CPageStack* Input, MNU_CPackage* Package,
                  UKvZolvaInteraction* Interaction);
    // Pages, handlers, texts and the buttons each menu system offers; once
    // per load of the menus.
    // bFrontEnd: the front end's menus (the controller section and the pad
    // pictures).
    void InitializePages(bool bFrontEnd);
    // Opens the menu on its main page; ReturnPage (none from the main and
    // pause menus) gets its navigation bar back when the menu closes.
    void Display(MNU_CPage* ReturnPage);
    // Takes the shown section's pages away and shows Section.
    void DisplaySection(EOPTION_SECTION Section);
    void RestoreLastNavigationBar();
    // The focus moved on the controller page: the selected scheme is loaded.
    void OnSchemeChange();
    // A click on the controller page: the other view.
    void OnControllerSwitch();
    void RefreshControllerWidgets();
    void PopulateSchemeList();
    void RefreshButtonMapping();
    void RefreshAnalogMapping();
    void CacheWidgets();
    void LocalizeWidgets();

    // The section's page; null for none, main or a missing page.
    MNU_CPage* SectionPage(EOPTION_SECTION Section) const;
};

// The options menu of the menu system loaded; null without one.
extern COptionsMenuManager* g_pOptionsManager;
