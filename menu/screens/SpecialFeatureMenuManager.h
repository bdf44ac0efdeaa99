// The special features: a main page ("P_SpecialFeatures") with the credits
// drawn over it, and a list page ("P_SpecialSubPage") over it that shows the
// previews or the movies of the campaign missions the player has reached.
#pragma once

#include "core/XnString.h"

class MNU_CList;
class MNU_CPage;
class MNU_CPageStack;
class UKvZolvaInteraction;

// The section shown; 1 is reserved.
enum ESFSectionID : INT
{
    SF_Main = 0,
    SF_Previews = 2,
    SF_Movies = 3,
};

// One preview: the label the list shows and the movie file.
struct FSpecialFeaturePreview
{
    const char* Label;
    const char* File;
};
extern const FSpecialFeaturePreview PreviewFileNames[];
extern const INT PreviewCount;

class SpecialFeatureMenuManager
{
public:
    ESFSectionID m_eSection = SF_Main;
    MNU_CPage* m_pMainPage;
    MNU_CPage* m_pSubPage;
    MNU_CPage* m_pCreditsPage;
    UKvZolvaInteraction* m_pInteraction;
    MNU_CPageStack* m_pDisplayStack;
    MNU_CPageStack* m_pInputStack;
    MNU_CList* m_pList;

    // Finds the three pages in package slot 2 and the list of the list page.
    SpecialFeatureMenuManager(MNU_CPageStack* Display, MNU_CPageStack* Input, UKvZolvaInteraction* Interaction);

    void InitPages();
    // The main page on both stacks, exclusive, with the credits.
    void Display();
    void DisplaySection(ESFSectionID Section);
    // Back to the page below the special features.
    void Exit();

    // A chosen movie makes its mission the current one.
    void ListBoxAccept();
    // Back to the main section.
    void ListBoxCancel();
    void ListBoxFocusChange() {}

private:
    // Pops the pages above the main page off both stacks and unchecks the
    // main page's focused section button.
    void BackToMainPage();
};

extern SpecialFeatureMenuManager* g_pSFMenuManager;
