// The front end's interaction loaded over packages built in code: the shared
// package (message box, options pop-up), and a front-end package with the
// press-start, main, start-menu, special-features and a few context pages,
// each page with a navigation bar. A game manager, an audio subsystem and a
// render device that record what the screens ask of them.
#pragma once

#include <string>
#include <vector>

#include "game/campaign/UKvGameManager.h"
#include "engine/UKvGameOptions.h"
#include "game/pawns/XnKvPlayerController.h"
#include "menu/interaction/XnKvMenuScreens.h"
#include "menu/interaction/XnKvZolvaInteractionMain.h"
#include "menu/framework/MNU_ButtonInstance.h"
#include "menu/framework/MNU_List.h"
#include "menu/framework/MNU_Text.h"
#include "menu/screens/MenuScreenLookup.h"
#include "tests/fixtures/MenuEngineFixture.h"
#include "tests/fixtures/MenuPages.h"

namespace screens
{
// What the recording manager, audio and device were asked, in order.
inline std::vector<std::string> Said;
} // namespace screens

class UScreensTestManager : public UKvGameManager
{
    DECLARE_CLASS(UScreensTestManager, UKvGameManager, 0, Engine)
public:
    UScreensTestManager() {}
    void InitProfiles() override
    {
        screens::Said.push_back("init profiles");
        m_szCurrentProfile = "DEMO USER";
    }
    UTexture* GetMissionPreviewTexture(const FString& Map) override
    {
        return UKvAbstractGameManager::GetMissionPreviewTexture(Map);
    }
    FString GetPreviewTextureName(const FString& Map) override
    {
        return UKvAbstractGameManager::GetPreviewTextureName(Map);
    }
    void GetAvailableMissions(TArray<FString>&, EKvGameType) override {}
    FString GetLocalizedMissionName(const FString& Map) override { return FString("NAME ") + Map; }
    void LaunchTraining() override { screens::Said.push_back("launch training"); }
    void LockOnCurrentController(INT N) override { screens::Said.push_back("lock " + std::to_string(N)); }
};

class UScreensTestAudio : public UMenuTestAudio
{
    DECLARE_CLASS(UScreensTestAudio, UMenuTestAudio, 0, Engine)
public:
    UScreensTestAudio() {}
    // Music requests started: as the bridge does, a play starts one unless
    // music plays already and the play is not forced.
    INT MusicStarts = 0;
    INT PlayMusic(USound* Sound, INT Force) override
    {
        screens::Said.push_back(std::string("music ") + (Sound ? Sound->GetName() : "None") + " " +
                                std::to_string(Force));
        if (Sound && (!MusicStarts || Force))
            MusicStarts++;
        return 0;
    }
    void StopAllSounds() override { screens::Said.push_back("stop all sounds"); }
};

class UScreensTestDevice : public UMenuTestDevice
{
    DECLARE_CLASS(UScreensTestDevice, UMenuTestDevice, 0, Engine)
public:
    UScreensTestDevice() {}
    void CloseVideo(UCanvas*) override { screens::Said.push_back("close video"); }
};

// The options package with every page and row of the options menu
// (tests/menu/screens/OptionsMenuFixture.cpp); the front end's tests load
// it in slot 6 unless they give their own.
MNU_CPackage* OptionsTestPackage();

class FrontEndScreensTest : public MenuEngineTest
{
protected:
    UScreensTestManager* Manager = nullptr;
    decltype(GGameManager) KeptManager = GGameManager;
    UKvGameOptions* KeptOptions = GGameOptions;
    UKvZolvaInteractionMain* Menus = nullptr;
    AKvPlayerController* Player = nullptr;
    FLineLog Log;
    FOutputDevice* SavedLog = nullptr;
    bool Loaded = false;
    // A package Load puts in slot 11 (the keyboard's and profiles'), if any.
    MNU_CPackage* Slot11 = nullptr;
    // The options package (slot 6), if not the full one.
    MNU_CPackage* Slot6 = nullptr;

    void SetUp() override;
    void TearDown() override;

    // The front-end package; Without names an element its pages lack.
    static MNU_CPackage* FrontEnd(const char* Without = nullptr);
    // Loads the front end's interaction over the shared package and Package.
    void Load(MNU_CPackage* Package);

    static MNU_CPage* Page(const char* Name) { return CMenuScreenLookup::FindPage(2, Name); }
    static MNU_CFocusable* Focusable(const char* Page, const char* Name)
    {
        return CMenuScreenLookup::FindFocusable(FrontEndScreensTest::Page(Page), Name);
    }
    static std::string Label(const char* Page, const char* Name)
    {
        return CMenuScreenLookup::FindButton(FrontEndScreensTest::Page(Page), Name)->m_strDefaultLabel;
    }
    static std::string Text(const char* Page, const char* Name)
    {
        return CMenuScreenLookup::FindText(FrontEndScreensTest::Page(Page), Name)->m_strText;
    }
    static std::vector<std::string> Names(const MNU_CPageStack* Stack)
    {
        std::vector<std::string> Out;
        for (const auto& M : Stack->m_lstPages)
            Out.push_back(M.m_pPage->m_szName);
        return Out;
    }
    // Pushes the page on the display stack, and on the input stack when
    // asked.
    void Show(const char* Name, bool bExclusive, bool bInput = true)
    {
        Menus->PushPageForDisplay(Page(Name), bExclusive);
        if (bInput)
            Menus->PushPageForInput(Page(Name), bExclusive);
    }
    static void Key(INT Code) { g_pInputPageStack->KeyDown((MNU_CWidget::TKey)Code); }
    // The press-start page left with Start: "P_Main" on both stacks.
    void ToMainMenu()
    {
        Key(8);
        ASSERT_EQ(Names(g_pDisplayPageStack), std::vector<std::string>{"P_Main"});
    }
};
