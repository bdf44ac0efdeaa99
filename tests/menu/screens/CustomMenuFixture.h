// The custom missions menu and the split-screen set-up over the planning
// fixture's packages: the custom pages and their pictures added to the
// front end's package (slot 2), the set-up's background and ten player
// pages beside them, the items' pictures in the gear package (slot 4), a
// game manager that offers missions per game type and records the
// split-screen launch, a mission description with the mission's kit, and
// the second player's input stack.
#pragma once

#include <map>

#include "engine/UKvMissionDescription.h"
#include "menu/screens/CustomMenuManager.h"
#include "menu/screens/KvSplitScreenManager.h"
#include "tests/menu/screens/PreGameFixture.h"

namespace custompages
{
// The custom missions menu's five pages and the set-up's background and ten
// player pages, with every element the screens read, added to a package.
void AddCustomPages(MNU_CPackage& Package);
void AddSplitPages(MNU_CPackage& Package);
} // namespace custompages

class UCustomTestManager : public UPreGameTestManager
{
    DECLARE_CLASS(UCustomTestManager, UPreGameTestManager, 0, Engine)
public:
    // The missions offered per game type.
    std::map<INT, std::vector<std::string>> Offered;

    UCustomTestManager() {}
    void GetAvailableMissions(TArray<FString>& List, EKvGameType Type) override;
    FString GetLocalizedGameType(EKvGameType Type) override { return FString::Printf("TYPE %d", (INT)Type); }
    void LaunchSplitScreenMision() override { GPreGameCalls.push_back("launch split screen"); }
};

class CustomMenuTest : public PreGameTest
{
protected:
    UCustomTestManager* Custom = nullptr;
    CustomMenuManager* Menu = nullptr;
    MNU_CPageStack* KeptSecondInput = g_pInputPageStack1;
    UKvMissionDescription* KeptDescription = GKvMissionDescription;

    void SetUp() override;
    void TearDown() override;

    SplitScreenMenuManager* Split() const { return Menu->m_pSplitScreenManager; }
    // A material of the front-end package; null without one.
    static MNU_CMaterial* Material(const char* Name);
    // The picture an image of a front-end page shows.
    static MNU_CMaterial* Picture(const char* Page, const char* Image);
    static MNU_CFocusable* Element(const char* Page, const char* Name) { return Focusable(2, Page, Name); }
    static std::string Label(const char* Page, const char* Button, const char* Sub = nullptr);
    static MNU_CList* Maps() { return CMenuScreenLookup::FindList(PreGameTest::Page(2, "P_CustomMissionMap"), "SL_Maps"); }
    // The mission names of "SL_Maps", in order.
    static std::vector<std::string> MapItems();
    // What the missing-name reports logged.
    std::vector<std::string> Reports() const;
};
