// The options menu over the front end's interaction: an options package
// built in code in slot 6 (every page, row and controller element, rows of
// the test's own kinds on the input page), a game options class whose
// script names the rows' properties on the native members, and a game
// manager, audio and viewport that record the saves, the applied options
// and the rumbles.
#pragma once

#include <string>
#include <vector>

#include "menu/screens/OptionsMenuEventHandlers.h"
#include "menu/screens/OptionsMenuManager.h"
#include "platform/PSX2Main.h"
#include "tests/menu/screens/FrontEndScreensFixture.h"

namespace optionsmenu
{
// "save", "apply X<turn> Y<look>", "rumble <strength> <seconds>", in order.
inline std::vector<std::string> Calls;
} // namespace optionsmenu

class UOptionsTestManager : public UScreensTestManager
{
    DECLARE_CLASS(UOptionsTestManager, UScreensTestManager, 0, Engine)
public:
    UBOOL bCommunicator = 0;
    UOptionsTestManager() {}
    UBOOL SaveCurrentProfile() override
    {
        optionsmenu::Calls.push_back("save");
        return 1;
    }
    UBOOL IsCommunicatorInserted() override { return bCommunicator; }
    FString GetLocalizedGameTypeFilter(EGameTypeSearchFilter Filter) override
    {
        return FString::Printf("FILTER %d", (INT)Filter);
    }
};

class UOptionsTestAudio : public UScreensTestAudio
{
    DECLARE_CLASS(UOptionsTestAudio, UScreensTestAudio, 0, Engine)
public:
    UOptionsTestAudio() {}
    void SetAudioOutputVoice(EGameOptionsAudioOutput) override;
};

class UOptionsTestViewport : public UMenuTestViewport
{
    DECLARE_CLASS(UOptionsTestViewport, UMenuTestViewport, 0, Engine)
public:
    UOptionsTestViewport() {}
    void SetRumbleDuration(FLOAT Strength, FLOAT, FLOAT Seconds, INT) override;
};

class OptionsMenuTest : public FrontEndScreensTest
{
protected:
    UOptionsTestManager* Options = nullptr;
    COptionsMenuManager* Menu = nullptr;

    void SetUp() override;
    void TearDown() override;

    // The options package: its pages, rows and pictures.
    static MNU_CPackage* OptionsPackage();
    // Loads the front end over it (the menu made by the interaction).
    void LoadFrontEnd();
    // The options menu of another menu system on a package of its own.
    COptionsMenuManager* OtherMenu(bool bFrontEnd);

    static MNU_CPage* OptionsPage(const char* Name) { return CMenuScreenLookup::FindPage(6, Name); }
    static MNU_CFocusable* Row(const char* Page, const char* Name)
    {
        return CMenuScreenLookup::FindFocusable(OptionsPage(Page), Name);
    }
    static std::string Value(const char* Page, const char* Name);
    static std::string ElementText(const char* Page, const char* Name)
    {
        MNU_CText* T = CMenuScreenLookup::FindText(OptionsPage(Page), Name);
        return T ? T->m_strText : "<none>";
    }
    // The hint texts of the page's navigation bar, "A:..., B:...".
    static std::string Hints(MNU_CPage* Page);
    static void Press(INT Key)
    {
        g_pInputPageStack->KeyDown((MNU_CWidget::TKey)Key);
    }
};
