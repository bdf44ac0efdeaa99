// CustomMenuManager: the custom missions menu. Its main page
// "P_CustomMission" holds the game type, mission, difficulty and start
// buttons; the summary "P_MissionMain" beside it shows the current mission,
// its difficulty and preview. The first three buttons open a sub-page that
// takes the pad (game types, missions, difficulties); moving over an entry
// shows its picture, clicking it stores the choice in the game manager and
// returns to the summary. Start stores the choices in the game options and
// opens pre-game planning, or the split-screen set-up for a split-screen
// game.
#pragma once

#include "game/campaign/UKvAbstractGameManager.h"
#include "menu/screens/PGEvenHandlers.h"

class MNU_CPage;
class MNU_CPageStack;
class SplitScreenMenuManager;
class UKvZolvaInteraction;

class CustomMenuManager
{
public:
    // Its pages and pictures: entry 2 of g_pMenuPackages.
    enum
    {
        PACKAGE_FrontEnd = 2
    };
    // The identifiers its button handlers carry.
    enum
    {
        BUTTON_GameType = 0,
        BUTTON_Map = 1,
        BUTTON_Difficulty = 2,
        BUTTON_Start = 3,
        BUTTON_Recruit = 4,
        BUTTON_Veteran = 5,
        BUTTON_Elite = 6,
        BUTTON_Practice = 7,
        BUTTON_TerroHunt = 8,
        BUTTON_Mission = 9, // every focusable of "P_CustomMissionMap"
    };

    // 1 when opened for a split-screen game.
    BYTE m_bSplitScreen = 0;
    // Made by InitializePages; never freed here (one per build of the
    // front end's pages, which a level change starts afresh).
    SplitScreenMenuManager* m_pSplitScreenManager = nullptr;
    MNU_CPageStack* m_pDisplayStack;     // not owned
    MNU_CPageStack* m_pInputStack;       // not owned
    UKvZolvaInteraction* m_pInteraction; // not owned

    CustomMenuManager(MNU_CPageStack* Display, MNU_CPageStack* Input, UKvZolvaInteraction* Interaction);
    // Frees the mission list's name copies.
    virtual ~CustomMenuManager();
    CustomMenuManager(const CustomMenuManager&) = delete;
    CustomMenuManager& operator=(const CustomMenuManager&) = delete;

    // Labels, handlers and the background movie of the pages, once; makes
    // the split-screen set-up when there is none.
    void InitializePages();
    // Opens the menu on the summary with the last choices of the game
    // options; with no mission offered for the stored game type the current
    // mission stays as it was.
    void Display();
    void ButtonClicked(INT Id);
    void ButtonFocusChange(INT Id);
    void CancelSelection(INT Id);
    // The game type, the summary and the mission list.
    void RefreshData();
    void PopulateMissionList();
    void EmptyMissionList();
    // The picture of the mission highlighted in "SL_Maps"; nothing without
    // a highlight.
    void RefreshMissionImage();
    void RefreshGameTypeImage(INT Id);
    void RefreshDifficultyImage(EMissionDifficulty Difficulty);
    // A sub-page with the current entry focused; a value no button stands
    // for leaves the page's focused element as it was.
    void DisplayGameType();
    void DisplayDifficulty();
    // Pops both stacks one page at a time down to "P_CustomMission".
    void CleanSectionSelection();

private:
    static MNU_CPage* Page(const char* Name);
    // The summary beside the main page after a choice or an escape.
    void BackToSummary();
    // A sub-page over the main page, Button (when there is one) focused.
    void DisplaySubPage(const char* PageName, const char* Button);
};

// A button of the custom missions menu with its identifier: focus, click and
// escape go to g_pCustomMenuManager; it consumes nothing.
class KvZolvaCustomButtonIDHandler : public KvZolvaPGButtonIDHandler
{
public:
    using KvZolvaPGButtonIDHandler::KvZolvaPGButtonIDHandler;
    ~KvZolvaCustomButtonIDHandler() override {}
    bool OnSetFocus(MNU_CFocusable& Element) override;
    bool OnClick(MNU_CFocusable& Element) override;
    bool OnEscape(MNU_CFocusable& Element) override;
};

extern CustomMenuManager* g_pCustomMenuManager;
