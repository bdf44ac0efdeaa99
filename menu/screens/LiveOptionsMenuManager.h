// CLiveOptionsMenuManager: the online section's appearance choice, the page
// "P_OptionsLive_AppearanceSelect" over the options' frame page: eight head
// pictures in the list "LST_BodyPart"; the chosen row is stored as a head
// and a set number in the game options and, with a level loaded, applied
// to the local player at once.
#pragma once

#include "core/XnString.h"
#include "menu/interaction/XnKvMessageBox.h"

class MNU_CList;
class MNU_CPackage;
class MNU_CPage;
class MNU_CPageStack;
class UKvZolvaInteraction;

class CLiveOptionsMenuManager : public KvZolvaOptionsPopupHandler
{
public:
    enum
    {
        APPEARANCE_Rows = 8
    };
    // The head number of each row; rows 4 to 7 are set 1, the others set 0.
    static const BYTE RowHeads[APPEARANCE_Rows];

    MNU_CPage* m_pSubPage = nullptr;
    MNU_CPage* m_pAppearancePage = nullptr;
    MNU_CPageStack* m_pDisplayStack;
    MNU_CPageStack* m_pInputStack;
    MNU_CPackage* m_pPackage;
    UKvZolvaInteraction* m_pInteraction;
    MNU_CList* m_pAppearanceList = nullptr;

    CLiveOptionsMenuManager(MNU_CPageStack* Display, MNU_CPageStack* Input, MNU_CPackage* Package,
                            UKvZolvaInteraction* Interaction)
        : m_pDisplayStack(Display), m_pInputStack(Input), m_pPackage(Package), m_pInteraction(Interaction)
    {
    }

    // Finds the pages and the list, their texts, handler and movie; once.
    void InitializePages();
    // Non-zero: shows the page (pushed unless it is on top already) with
    // its eight rows and the stored appearance selected; 0: hides it and
    // the frame page.
    void DisplayAppearanceOption(INT bShow);
    // Stores the selected row's appearance, applies it, hides the page.
    void SelectAppearance();
    // Selects the row of the stored appearance (a head above 3 changes
    // nothing).
    void SelectCurrentHead();
};
