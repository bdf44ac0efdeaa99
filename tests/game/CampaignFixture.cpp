/*
 * Builds the surroundings a campaign test runs in, and gives the test classes their class records.
 * The StaticConstructor methods declare properties on those records, so that values can be reached
 * by name. SetUp puts a recording engine in place and nulls the game layer's globals, and TearDown
 * puts the earlier values back. SetUp calls neither NewClient nor WriteProfileDefaults: a test
 * that needs a client or profile defaults asks for them itself.
 */
#include "tests/game/CampaignFixture.h"

#include "core/FConfigCacheIni.h"
#include "engine/XnInteractionMaster.h"
#include "tests/fixtures/ViewportFixture.h"

IMPLEMENT_CLASS(UCampaignTestEngine)
IMPLEMENT_CLASS(UCampaignTestAudio)
IMPLEMENT_CLASS(UCampaignTestSettings)
IMPLEMENT_CLASS(UCampaignTestCanvas)
IMPLEMENT_CLASS(UCampaignTestViewport)
IMPLEMENT_CLASS(UCampaignTestInput)
IMPLEMENT_CLASS(UProfileTestOptions)
IMPLEMENT_CLASS(UProfileTestManager)

void UCampaignTestSettings::StaticConstructor()
{
    UClass* C = GetClass();
    new (C, FName("LookSpeed"), OF_Public) UFloatProperty(CPP_PROPERTY(LookSpeed), "", 0);
    new (C, FName("BaseLookSpeed"), OF_Public) UFloatProperty(CPP_PROPERTY(BaseLookSpeed), "", 0);
    new (C, FName("TurnSpeed"), OF_Public) UFloatProperty(CPP_PROPERTY(TurnSpeed), "", 0);
    new (C, FName("BaseTurnSpeed"), OF_Public) UFloatProperty(CPP_PROPERTY(BaseTurnSpeed), "", 0);
}

// The properties lie on members of the superclass (as a script class's
// do), so they give no native size to check against their own record.
#define XN_INHERITED_PROPERTY(Member) EC_CppProperty, STRUCT_OFFSET(ThisClass, Member), 0

void UProfileTestOptions::StaticConstructor()
{
    UClass* C = GetClass();
    new (C, FName("m_szServerName"), OF_Public) UStrProperty(XN_INHERITED_PROPERTY(m_szServerName), "", PF_Config);
    new (C, FName("m_byGamma"), OF_Public) UByteProperty(XN_INHERITED_PROPERTY(m_byGamma), "", PF_Config);
    new (C, FName("m_byMusicVolume"), OF_Public) UByteProperty(XN_INHERITED_PROPERTY(m_byMusicVolume), "", PF_Config);
}

void UProfileTestManager::StaticConstructor()
{
    UClass* C = GetClass();
    UArrayProperty* Campaign = new (C, FName("m_aCampaignMissions"), OF_Public)
        UArrayProperty(XN_INHERITED_PROPERTY(m_aCampaignMissions), "", PF_Config);
    // The element's property has the array property as its outer, not the class, and offset 0, as
    // it is measured from the start of an element.
    new (Campaign, FName("m_aCampaignMissionsInner"), OF_Public) UStrProperty(EC_CppProperty, 0, 0, "", 0);
    new (C, FName("m_byAnalogScheme"), OF_Public) UByteProperty(XN_INHERITED_PROPERTY(m_byAnalogScheme), "", PF_Config);
}

// The Kept members copy the globals when the fixture object is constructed, which gtest does
// before SetUp, so nulling them here loses nothing.
void CampaignTest::SetUp()
{
    Engine = ConstructObject<UCampaignTestEngine>(UCampaignTestEngine::StaticClass());
    Audio = ConstructObject<UCampaignTestAudio>(UCampaignTestAudio::StaticClass());
    g_pEngine = Engine;
    GGameOptions = nullptr;
    GGameManager = nullptr;
    GGameplaySettings = nullptr;
    GServerOptions = nullptr;
}

void CampaignTest::TearDown()
{
    g_pEngine = KeptEngine;
    GGameOptions = KeptOptions;
    GGameManager = KeptManager;
    GGameplaySettings = KeptSettings;
    GServerOptions = KeptServer;
}

UNullClient* CampaignTest::NewClient(UInteraction* Menu)
{
    EnsureInputClasses();
    // The results are dropped: the calls are for the class records, which the configuration below
    // names only as text.
    UCampaignTestCanvas::StaticClass();
    UCampaignTestInput::StaticClass();
    UNullClient* Client = ConstructObject<UNullClient>(UNullClient::StaticClass());
    Client->InteractionMaster = ConstructObject<UInteractionMaster>(UInteractionMaster::StaticClass());
    Client->InteractionMaster->MenuInteraction = Menu;
    // Both names must match DECLARE_CLASS: the package given there, Engine, and the class name
    // without its U.
    GConfig->SetString("Engine.Engine", "Canvas", "Engine.CampaignTestCanvas");
    GConfig->SetString("Engine.Engine", "Input", "Engine.CampaignTestInput");
    UCampaignTestViewport* Viewport =
        ConstructObject<UCampaignTestViewport>(UCampaignTestViewport::StaticClass(), Client);
    Client->Viewports.AddItem(Viewport);
    return Client;
}

void CampaignTest::WriteProfileDefaults()
{
    const char* File = "ProfileDefaults.ini";
    GConfig->SetString("CampaignTest.ProfileTestOptions", "m_byMusicVolume", "7", File);
    GConfig->SetString("CampaignTest.ProfileTestOptions", "m_byGamma", "10", File);
    GConfig->SetString("CampaignTest.ProfileTestOptions", "m_szServerName", "Profile server", File);
    FConfigSection* Manager = GConfig->GetSectionPrivate("CampaignTest.ProfileTestManager", 1, 0, File);
    // Emptied first, or a second call would leave M1, M2, M1, M2. The array then needs Add, which
    // keeps both lines under one key, where SetString would replace the first.
    Manager->Empty();
    Manager->Add("m_aCampaignMissions", FString("M1"));
    Manager->Add("m_aCampaignMissions", FString("M2"));
    Manager->Add("m_byAnalogScheme", FString("4"));
}
