// The planning and campaign screens over packages built in code: the front
// end's pages in slot 2, the gear pages in slot 4 (slot 3 for the lobby), a
// game manager that answers from fields and records what it is asked, a
// small weapons catalogue, an audio subsystem that records its fades and
// stops, the front end's interaction (not loaded) and its two page stacks.
#pragma once

#include <string>
#include <vector>

#include "core/FConfigCache.h"
#include "game/XnKvGame.h"
#include "game/campaign/UKvGameManager.h"
#include "engine/UKvGameOptions.h"
#include "game/pawns/XnKvWeaponsManager.h"
#include "menu/interaction/XnKvMessageBox.h"
#include "menu/interaction/XnKvZolvaInteractionMain.h"
#include "menu/framework/MNU_ButtonInstance.h"
#include "menu/framework/MNU_Checkable.h"
#include "menu/framework/MNU_Image.h"
#include "menu/framework/MNU_List.h"
#include "menu/framework/MNU_PageStack.h"
#include "menu/framework/MNU_Text.h"
#include "menu/framework/MNU_Util.h"
#include "menu/screens/MenuScreenLookup.h"
#include "tests/fixtures/MenuEngineFixture.h"
#include "tests/fixtures/MenuPages.h"

// What the screens asked of the game manager and the audio, in order.
extern std::vector<std::string> GPreGameCalls;

class UPreGameTestManager : public UKvGameManager
{
    DECLARE_CLASS(UPreGameTestManager, UKvGameManager, 0, Engine)
public:
    FString Objectives, Location, Briefing;
    UBOOL bRecon = 0;
    INT SoundIndex = -1;
    std::vector<std::vector<std::string>> Operatives; // four class names each
    std::vector<std::string> Missions;                // available, game type 0
    FString Equipment[4];
    BYTE Progress[3] = {};
    INT CampaignLength = 8;

    UPreGameTestManager() {}
    FString GetLocalizedMissionName(const FString& Map) override { return FString("Name of ") + Map; }
    FString GetCurrentMissionObjectives() override { return Objectives; }
    FString GetCurrentMissionLocation() override { return Location; }
    FString GetCurrentMissionBriefing() override { return Briefing; }
    UBOOL IsCurrentMissionRecon() override { return bRecon; }
    INT GetSoundIndex(const FString&) override { return SoundIndex; }
    void GetAvailableMissions(TArray<FString>& List, EKvGameType) override;
    FString GetBriefingTextureName(const FString& Map) override { return FString("B_") + Map; }
    UTexture* GetMissionBriefingTexture(const FString&) override { return nullptr; }
    FString GetPreviewTextureName(const FString& Map) override { return FString("P_") + Map; }
    void GetMissionOperatives(TArray<FMenuOperative>& List) override;
    FString GetCurrentEquipment(EWeapon_Slot Slot, INT) override { return Equipment[Slot]; }
    void SetCurrentEquipment(EWeapon_Slot Slot, FString& Name, INT bLobby) override;
    void ReplaceCurrentEquipment(EWeapon_Slot Slot) override;
    void SetUpPlayerEquipment() override { GPreGameCalls.push_back("set up equipment"); }
    void LockOnCurrentController(INT Port) override { GPreGameCalls.push_back("lock " + std::to_string(Port)); }
    void LaunchCurrentMision() override { GPreGameCalls.push_back("launch"); }
    FString GetMissionByCampaignIndex(INT Index, INT) override { return FString::Printf("Mission%d", Index); }
    INT GetCampaignMissionIndex(EMissionDifficulty D) override { return Progress[D - 1]; }
    UBOOL IsCampaignCompleted(EMissionDifficulty D) override { return Progress[D - 1] >= CampaignLength; }
    void ResetCampaign(EMissionDifficulty D) override;
    FString GetLocalizedDifficulty(EMissionDifficulty D) override { return FString::Printf("LEVEL %d", (INT)D); }
    UBOOL IsInMainMenu() override { return 1; }
};

class UPreGameTestAudio : public UMenuTestAudio
{
    DECLARE_CLASS(UPreGameTestAudio, UMenuTestAudio, 0, Engine)
public:
    UPreGameTestAudio() {}
    void SND_FadeSound(FLOAT Seconds, INT Percent, ESoundSlot Slot) override;
    UBOOL StopSound(AActor*, USound* Sound) override;
};

class PreGameTest : public MenuEngineTest
{
protected:
    UPreGameTestManager* Manager = nullptr;
    UKvZolvaInteractionMain* Menus = nullptr;
    UPreGameTestAudio* Sounds = nullptr;
    MNU_CEngineOstral* Binding = nullptr; // the menu factory
    decltype(GGameManager) KeptManager = GGameManager;
    UKvGameOptions* KeptOptions = GGameOptions;
    UKvWeaponsManager* KeptWeapons = GWeaponsManager;
    MNU_CPageStack* KeptDisplay = g_pDisplayPageStack;
    MNU_CPageStack* KeptInput = g_pInputPageStack;
    KvZolvaMessageBoxManager* KeptBoxes = g_pMsgBoxManager;
    MNU_CPackage BoxPackage{"Shared"};
    KvZolvaMessageBoxManager Boxes;
    FLineLog Log;
    FOutputDevice* SavedLog = nullptr;

    void SetUp() override;
    void TearDown() override;

    // The front end's planning and campaign pages; the gear pages.
    static MNU_CPackage* FrontEndPackage();
    static MNU_CPackage* GearPackage(const char* Name);
    // The weapons catalogue: rifles (category 1), a pistol (0), a grenade
    // launcher (8), two gadgets (6, 7).
    void FillCatalogue();

    static MNU_CPage* Page(INT Slot, const char* Name) { return CMenuScreenLookup::FindPage(Slot, Name); }
    static MNU_CFocusable* Focusable(INT Slot, const char* Page, const char* Name)
    {
        return CMenuScreenLookup::FindFocusable(PreGameTest::Page(Slot, Page), Name);
    }
    static std::string Text(INT Slot, const char* Page, const char* Name)
    {
        MNU_CText* T = CMenuScreenLookup::FindText(PreGameTest::Page(Slot, Page), Name);
        return T ? T->m_strText : "<none>";
    }
    static std::vector<std::string> Names(const MNU_CPageStack* Stack)
    {
        std::vector<std::string> Out;
        for (const auto& M : Stack->m_lstPages)
            Out.push_back(M.m_pPage->m_szName);
        return Out;
    }
};
