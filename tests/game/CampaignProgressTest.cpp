// The campaign: progress by difficulty, the outcome of a mission, the
// missions a game type offers, the kind of the current mission; the
// player's equipment in its two stores; the campaign state kept over a
// level change.
#include <gtest/gtest.h>

#include <string>

#include "engine/XnClient.h"
#include "engine/XnViewport.h"
#include "materials/XnCanvas.h"
#include "tests/game/MissionFixture.h"

namespace
{
// Adds to MissionTest a way to set both mission lists at once, and a short path to the canvas on
// which the briefing flag is read.
class CampaignProgressTest : public MissionTest
{
protected:
    // Replaces both lists rather than adding to them. Leaving Training out empties the training
    // list too, and SetCampaign({}) leaves no missions at all.
    void SetCampaign(std::initializer_list<const char*> Missions, std::initializer_list<const char*> Training = {})
    {
        Manager->m_aCampaignMissions.Empty();
        for (const char* Mission : Missions)
            Manager->m_aCampaignMissions.AddItem(FString(Mission));
        Manager->m_aTrainingMissions.Empty();
        for (const char* Mission : Training)
            Manager->m_aTrainingMissions.AddItem(FString(Mission));
    }
    // Needs a client with at least one viewport, as neither the pointer nor the index is checked.
    UCanvas* Canvas() { return Game->Client->Viewports(0)->Canvas; }
};

// Puts one space between items, so a list can be compared in a single check that covers both
// content and order. An empty list gives an empty string.
std::string Joined(const TArray<FString>& List)
{
    std::string Text;
    for (const FString& Item : List)
        Text += std::string(Text.empty() ? "" : " ") + *Item;
    return Text;
}
} // namespace

// Follows AcceptMissionOutcome through its four cases: a next mission exists, the campaign ends,
// no difficulty is set, and the progress byte overflows. The steps share one manager, so each
// starts from what the one before it left.
TEST_F(CampaignProgressTest, AnOutcomeAdvancesTheDifficultysProgressAndTravelsToTheNextPage)
{
    SetCampaign({"First", "Second", "Third"});
    AddPlayer(0);
    Manager->SetMissionDifficulty(MISSION_Veteran);
    Manager->SetCurrentMission(FString("First"));

    // From 0: the next mission, set up, and its briefing.
    Manager->AcceptMissionOutcome();
    // Veteran counts in slot 1, and Recruit's slot 0 must not move with it.
    EXPECT_EQ(Manager->m_aCampaignProgress[1], 1);
    EXPECT_EQ(Manager->m_aCampaignProgress[0], 0);
    EXPECT_STREQ(*Manager->GetCurrentMission(), "Second");
    EXPECT_TRUE(Canvas()->bBriefingNext);
    EXPECT_EQ(Game->Commands, std::vector<std::string>{"start menu?page=Briefing"});

    // The last one completes the campaign: the campaign page, the mission
    // left as it was.
    Canvas()->bBriefingNext = 0;
    // Progress 2 is the index of the third and last mission. Accepting it gives 3, the length of
    // the list, and that is what counts as completed.
    Manager->m_aCampaignProgress[1] = 2;
    Manager->SetCurrentMission(FString("Third"));
    Manager->AcceptMissionOutcome();
    EXPECT_EQ(Manager->m_aCampaignProgress[1], 3);
    EXPECT_TRUE(Manager->IsCampaignCompleted(MISSION_Veteran));
    EXPECT_STREQ(*Manager->GetCurrentMission(), "Third");
    EXPECT_FALSE(Canvas()->bBriefingNext);
    EXPECT_EQ(Game->Commands.back(), "start menu?page=Campaign");

    // No difficulty: no progress, an empty mission's briefing.
    Manager->SetMissionDifficulty(MISSION_None);
    // With no difficulty there is no slot to advance. The sum below is still 0 + 3 + 0 = 3, the 3
    // being Veteran's from the step above.
    Manager->AcceptMissionOutcome();
    EXPECT_STREQ(*Manager->GetCurrentMission(), "");
    EXPECT_EQ(Game->Commands.back(), "start menu?page=Briefing");
    EXPECT_EQ(Manager->m_aCampaignProgress[0] + Manager->m_aCampaignProgress[1] + Manager->m_aCampaignProgress[2], 3);

    // The byte wraps after 255.
    Manager->SetMissionDifficulty(MISSION_Elite);
    // 255 + 1 is 0 in a byte, so the campaign does not count as completed and goes on with the
    // mission at index 0.
    Manager->m_aCampaignProgress[2] = 255;
    Manager->AcceptMissionOutcome();
    EXPECT_EQ(Manager->m_aCampaignProgress[2], 0);
    EXPECT_STREQ(*Manager->GetCurrentMission(), "First");
}

// Covers the lookups by index and by difficulty, the reset, and the name tests, including values
// outside the lists and the enumeration.
TEST_F(CampaignProgressTest, CampaignQueriesAnswerOutOfRangeWithTheEmptyAnswer)
{
    SetCampaign({"First", "Second"}, {"Drill"});
    Manager->m_aCampaignProgress[0] = 2;
    Manager->m_aCampaignProgress[2] = 1;
    // The same index can be valid in one list and not in the other: 1 is "Second" in the campaign
    // but lies past the single training mission.
    const struct
    {
        INT Index, bTraining;
        const char* Expected;
    } Missions[] = {{-1, 0, ""}, {0, 0, "First"}, {1, 0, "Second"}, {2, 0, ""}, {0, 1, "Drill"}, {1, 1, ""}};
    for (const auto& Case : Missions)
        EXPECT_STREQ(*Manager->GetMissionByCampaignIndex(Case.Index, Case.bTraining), Case.Expected) << Case.Index;
    // Difficulties 1 to 3 read progress slots 0 to 2, while 0 and 4 have no slot and give -1.
    // Difficulty 1 has progress 2 in a campaign of two missions, so it alone is completed; -1 must
    // not pass for completed.
    const INT Indices[] = {-1, 2, 0, 1, -1};
    const UBOOL Completed[] = {0, 1, 0, 0, 0};
    for (INT d = 0; d < 5; d++)
    {
        EXPECT_EQ(Manager->GetCampaignMissionIndex((EMissionDifficulty)d), Indices[d]) << d;
        EXPECT_EQ(Manager->IsCampaignCompleted((EMissionDifficulty)d), Completed[d]) << d;
    }

    // Without a difficulty the reset changes nothing. With one it clears that difficulty's slot
    // and leaves the others, so Elite keeps its 1.
    Manager->ResetCampaign(MISSION_None);
    EXPECT_EQ(Manager->m_aCampaignProgress[0], 2);
    Manager->ResetCampaign(MISSION_Recruit);
    EXPECT_EQ(Manager->m_aCampaignProgress[0], 0);
    EXPECT_EQ(Manager->m_aCampaignProgress[2], 1);

    // The name is matched without regard to letter case: "DRILL" finds "Drill".
    EXPECT_TRUE(Manager->IsMissionATraining(FString("DRILL")));
    EXPECT_FALSE(Manager->IsMissionATraining(FString("First")));
    // "second" matches the last entry, "Second", despite its case. The answer also depends on the
    // game type, so practice mode turns it to false for the same mission.
    Manager->SetCurrentMission(FString("second"));
    Manager->SetCurrentMissionGameType(GAMETYPE_StoryMode);
    EXPECT_TRUE(Manager->IsLastCampaignMission());
    Manager->SetCurrentMissionGameType(GAMETYPE_PracticeMode);
    EXPECT_FALSE(Manager->IsLastCampaignMission());
    // Story mode is set again so that the empty list is the one reason left for the answer to be
    // false.
    Manager->SetCurrentMissionGameType(GAMETYPE_StoryMode);
    SetCampaign({});
    EXPECT_FALSE(Manager->IsLastCampaignMission());
    // An empty mission name must not match the missing last entry of an empty campaign.
    Manager->SetCurrentMission(FString(""));
    EXPECT_FALSE(Manager->IsLastCampaignMission());
}

TEST_F(CampaignProgressTest, ReconIsAStandaloneStoryOrPracticeMissionWithTheFlag)
{
    // The first two rows meet all three conditions. Each later row breaks one of them: the game
    // type twice, then the net mode, then the flag.
    const struct
    {
        EKvGameType Type;
        BYTE NetMode;
        UBOOL bFlag, Expected;
    } Cases[] = {
        {GAMETYPE_StoryMode, 0, 1, 1},      {GAMETYPE_PracticeMode, 0, 1, 1}, {GAMETYPE_TerroristHunt, 0, 1, 0},
        {GAMETYPE_CoopStoryMode, 0, 1, 0},  {GAMETYPE_StoryMode, 2, 1, 0},    {GAMETYPE_StoryMode, 0, 0, 0},
    };
    for (const auto& Case : Cases)
    {
        AddLevel(Case.NetMode);
        // Set anew for each row, so that a flag from the row before cannot decide the answer.
        Description->m_bReconMission = Case.bFlag;
        Manager->SetCurrentMissionGameType(Case.Type);
        EXPECT_EQ(Manager->IsCurrentMissionRecon(), Case.Expected) << Case.Type << " " << (INT)Case.NetMode;
    }
}

// The campaign's missions come first, in the order of their own list, whether or not their
// descriptions offer the game type. Other maps follow if the type accepts them, without training
// missions and without repeating a campaign mission.
TEST_F(CampaignProgressTest, AvailableMissionsAreTheCampaignThenTheOtherMapsTheTypeOffers)
{
    // CampB stands before CampA so that the order of the campaign list can be told from the order
    // of the maps.
    SetCampaign({"CampB", "CampA"}, {"Drill"});
    AddMap("CampA", "[Engine.KvMissionDescription]\nm_bStoryModeGame=True\n");
    AddMap("CampB", "[Engine.KvMissionDescription]\nm_bStoryModeGame=True\nm_bTerroristHuntGame=True\n");
    AddMap("Drill", "[Engine.KvMissionDescription]\nm_bPracticeModeGame=True\n");
    AddMap("Hunt", "[Engine.KvMissionDescription]\nm_bTerroristHuntGame=True\n");
    AddMap("Practice", "[Engine.KvMissionDescription]\nm_bPracticeModeGame=1\n");
    AddMap("StoryOnly", "[Engine.KvMissionDescription]\nm_bStoryModeGame=True\n");
    AddMap("Versus", "[Engine.KvMissionDescription]\nm_bSurvivalGame=True\n");
    AddMap("Bare", nullptr);
    // Story mode takes Hunt, Practice and StoryOnly, so a map offering any of those three modes is
    // enough. Survival gives the same list, and Versus, which offers survival alone, is in
    // neither. Drill offers practice but is a training mission, so practice mode leaves it out.
    const struct
    {
        EKvGameType Type;
        const char* Expected;
    } Cases[] = {
        {GAMETYPE_StoryMode, "CampB CampA Hunt Practice StoryOnly"},
        {GAMETYPE_PracticeMode, "CampB CampA Practice"},
        {GAMETYPE_TerroristHunt, "CampB CampA Hunt"},
        {GAMETYPE_Survival, "CampB CampA Hunt Practice StoryOnly"},
    };
    for (const auto& Case : Cases)
    {
        TArray<FString> Missions;
        // An entry from before the call must be gone afterwards: the list is refilled, not
        // extended.
        Missions.AddItem(FString("Stale"));
        Manager->GetAvailableMissions(Missions, Case.Type);
        EXPECT_EQ(Joined(Missions), Case.Expected) << Case.Type;
    }
}

// The last argument of the equipment calls picks the store: 0 is the mission's description, 1 the
// options. The checks build on each other, as names and flags stored early are read again further
// down.
TEST_F(CampaignProgressTest, EquipmentLivesInTheDescriptionOrTheOptions)
{
    AddLevel();
    // The number beside a weapon is its suppressed flag; the second list holds the gadgets.
    SetCatalogue({{"KvWeapons.KvSilencedRifle", 1}, {"KvWeapons.KvRifle", 0}}, {"KvWeapons.KvFragGrenadeGadget"});
    for (INT Slot = 0; Slot < 4; Slot++)
    {
        // The two stores get different texts, so a value read back shows where it came from. The
        // options keep the four slots one place further on: slot 0 is m_aPlayerSetup[1], slot 3 is
        // m_aPlayerSetup[4].
        Description->m_PlayerEquipment.Items[Slot] = FString::Printf("Mission%i", Slot);
        GGameOptions->m_aPlayerSetup[1 + Slot] = FString::Printf("Options%i", Slot);
    }
    Manager->SetCurrentMissionGameType(GAMETYPE_StoryMode);
    EXPECT_STREQ(*Manager->GetCurrentEquipment(WEAPONSLOT_Primary, 0), "Mission0");
    EXPECT_STREQ(*Manager->GetCurrentEquipment(WEAPONSLOT_SecondGadget, 0), "Mission3");
    EXPECT_STREQ(*Manager->GetCurrentEquipment(WEAPONSLOT_Secondary, 1), "Options1");
    // 4 is the first value past the four slots and gives an empty name from either store.
    EXPECT_STREQ(*Manager->GetCurrentEquipment((EWeapon_Slot)4, 0), "");
    EXPECT_STREQ(*Manager->GetCurrentEquipment((EWeapon_Slot)4, 1), "");
    // A recon mission carries no primary weapon; the options keep theirs.
    Description->m_bReconMission = 1;
    EXPECT_STREQ(*Manager->GetCurrentEquipment(WEAPONSLOT_Primary, 0), "Gear_None");
    EXPECT_STREQ(*Manager->GetCurrentEquipment(WEAPONSLOT_Primary, 1), "Options0");
    Description->m_bReconMission = 0;

    // A suppressed primary: the story's team kit, or the hunt's flag alone.
    FString Weapon("kvweapons.kvsilencedrifle");
    // The catalogue finds the weapon in spite of its lower case, but the name is stored as it was
    // given.
    Manager->SetCurrentEquipment(WEAPONSLOT_Primary, Weapon, 0);
    EXPECT_STREQ(*Description->m_PlayerEquipment.Items[0], "kvweapons.kvsilencedrifle");
    EXPECT_TRUE(Description->m_bSuppressedTeamKit);
    EXPECT_FALSE(Description->m_bHuntSuppressed);
    Manager->SetCurrentMissionGameType(GAMETYPE_TerroristHunt);
    Manager->SetCurrentEquipment(WEAPONSLOT_Primary, Weapon, 0);
    EXPECT_TRUE(Description->m_bHuntSuppressed);
    EXPECT_TRUE(Description->m_bSuppressedTeamKit);
    // A plain or unknown weapon clears the mode's flag; other slots leave it.
    FString Unknown("KvWeapons.KvNothing");
    // The unknown name is still stored in the secondary slot, where a later check finds it; only
    // the flag is left alone.
    Manager->SetCurrentEquipment(WEAPONSLOT_Secondary, Unknown, 0);
    EXPECT_TRUE(Description->m_bHuntSuppressed);
    Manager->SetCurrentEquipment(WEAPONSLOT_Primary, Unknown, 0);
    EXPECT_FALSE(Description->m_bHuntSuppressed);
    Manager->SetCurrentMissionGameType(GAMETYPE_StoryMode);
    FString Plain("KvWeapons.KvRifle");
    Manager->SetCurrentEquipment(WEAPONSLOT_Primary, Plain, 0);
    EXPECT_FALSE(Description->m_bSuppressedTeamKit);

    // The options' store; a slot past the four stores nothing.
    FString Pistol("KvWeapons.KvPistol");
    // The secondary slot is index 1 in the description and 2 in the options. The description still
    // has the unknown weapon stored above, so the write went to one store only.
    Manager->SetCurrentEquipment(WEAPONSLOT_Secondary, Pistol, 1);
    EXPECT_STREQ(*GGameOptions->m_aPlayerSetup[2], "KvWeapons.KvPistol");
    EXPECT_STREQ(*Description->m_PlayerEquipment.Items[1], "KvWeapons.KvNothing");
    // The last valid entry of each store is checked afterwards, as a clamped slot would overwrite
    // it.
    Manager->SetCurrentEquipment((EWeapon_Slot)4, Pistol, 1);
    Manager->SetCurrentEquipment((EWeapon_Slot)4, Pistol, 0);
    EXPECT_STREQ(*GGameOptions->m_aPlayerSetup[4], "Options3");
    EXPECT_STREQ(*Description->m_PlayerEquipment.Items[3], "Mission3");

    // In a networked level both stores are the options'.
    AddLevel(3);
    // Store 0 is asked for, yet the options answer: slot 2 is m_aPlayerSetup[3], "Options2". The
    // write below goes the same way and leaves "Mission2" in the description.
    EXPECT_STREQ(*Manager->GetCurrentEquipment(WEAPONSLOT_FirstGadget, 0), "Options2");
    Manager->SetCurrentEquipment(WEAPONSLOT_FirstGadget, Pistol, 0);
    EXPECT_STREQ(*GGameOptions->m_aPlayerSetup[3], "KvWeapons.KvPistol");
    EXPECT_STREQ(*Description->m_PlayerEquipment.Items[2], "Mission2");
}

TEST_F(CampaignProgressTest, LauncherAmmunitionInTheOptionsBecomesTheHandGrenade)
{
    AddLevel();
    // Without the player's replication info no refresh is sent, but the
    // name is stored.
    AMissionTestPlayer* Player = AddPlayer(0);
    // The launcher is recognised in lower case, and the grenade that takes its place is written in
    // its own fixed spelling.
    GGameOptions->m_aPlayerSetup[1 + WEAPONSLOT_FirstGadget] = "kvweapons.kvgrenadelauncherhe";
    Manager->ReplaceCurrentEquipment(WEAPONSLOT_FirstGadget);
    EXPECT_STREQ(*GGameOptions->m_aPlayerSetup[1 + WEAPONSLOT_FirstGadget], "KvWeapons.KvFragGrenadeGadget");
    EXPECT_EQ(Player->Refreshes, 0);

    Player = AddPlayer(1);
    // Each kind of launcher ammunition has its own hand grenade. The refresh count tells a real
    // replacement from a name that was left alone, which the stored text alone could not show for
    // the last two rows.
    const struct
    {
        const char *Current, *Expected;
        INT Refreshes;
    } Cases[] = {
        {"KvWeapons.KvGrenadeLauncherCS", "KvWeapons.KvTearGasGrenadeGadget", 1},
        {"KVWEAPONS.KVGRENADELAUNCHERRP", "KvWeapons.KvPhosphorusGrenadeGadget", 1},
        {"KvWeapons.KvGrenadeLauncherSmoke", "KvWeapons.KvSmokeGrenadeGadget", 1},
        // A hand grenade stays, and nothing is told.
        {"KvWeapons.KvFragGrenadeGadget", "KvWeapons.KvFragGrenadeGadget", 0},
        {"Gear_None", "Gear_None", 0},
    };
    for (const auto& Case : Cases)
    {
        // Zeroed for each row, so that the expected number is that row's own and not a running
        // total.
        Player->Refreshes = 0;
        GGameOptions->m_aPlayerSetup[1 + WEAPONSLOT_SecondGadget] = Case.Current;
        Manager->ReplaceCurrentEquipment(WEAPONSLOT_SecondGadget);
        EXPECT_STREQ(*GGameOptions->m_aPlayerSetup[1 + WEAPONSLOT_SecondGadget], Case.Expected) << Case.Current;
        EXPECT_EQ(Player->Refreshes, Case.Refreshes) << Case.Current;
    }
}

// Runs SetUpPlayerEquipment three times on one description: with a suppressed primary weapon, as a
// recon mission, and in a networked level.
TEST_F(CampaignProgressTest, SettingUpAMissionsEquipmentFollowsItsPrimaryWeapon)
{
    SetCatalogue({{"KvWeapons.KvSilencedRifle", 1}}, {});
    AddLevel();
    Manager->SetCurrentMissionGameType(GAMETYPE_StoryMode);
    Manager->SetCurrentMission(FString("Second"));
    Description->m_PlayerEquipment.Items[0] = "KvWeapons.KvSilencedRifle";
    Manager->SetUpPlayerEquipment();
    // The engine loaded the mission's description (from the entry level's
    // info too, without a client).
    EXPECT_EQ(Description->Loads, (std::vector<std::string>{"Second_a.INI", "Second_a.INI"}));
    EXPECT_TRUE(Description->m_bSuppressedTeamKit);
    // A recon mission: the hunt's suppressed kit and no primary weapon.
    Description->m_bReconMission = 1;
    // The game type is still story mode, so it is the recon flag that sets the hunt's kit here.
    // The primary slot itself is emptied, whereas GetCurrentEquipment answers "Gear_None" for a
    // recon mission.
    Manager->SetUpPlayerEquipment();
    EXPECT_TRUE(Description->m_bHuntSuppressed);
    EXPECT_STREQ(*Description->m_PlayerEquipment.Items[0], "");
    // Networked: nothing changes.
    Description->m_bReconMission = 0;
    // The flag and the weapon are put back to what the recon step changed, or the checks below
    // could not tell an untouched description from an altered one.
    Description->m_bHuntSuppressed = 0;
    Description->m_PlayerEquipment.Items[0] = "KvWeapons.KvSilencedRifle";
    AddLevel(1);
    // Forgets the loads of the earlier calls, so that an empty list means this call loaded
    // nothing.
    Description->Loads.clear();
    Manager->SetUpPlayerEquipment();
    EXPECT_TRUE(Description->Loads.empty());
    EXPECT_FALSE(Description->m_bHuntSuppressed);
    EXPECT_STREQ(*Description->m_PlayerEquipment.Items[0], "KvWeapons.KvSilencedRifle");
}

// Sets five things that must survive: the progress, difficulty, game type, current mission and
// profile name. Accepting the first outcome moves Elite from 0 to 1 and the mission to "Second".
TEST_F(CampaignProgressTest, TheCampaignStateOutlivesTheManagerOverALevelChange)
{
    SetCampaign({"First", "Second"});
    Manager->SetMissionDifficulty(MISSION_Elite);
    Manager->SetCurrentMissionGameType(GAMETYPE_StoryMode);
    Manager->m_szCurrentProfile = "Player One";
    Manager->AcceptMissionOutcome();
    ASSERT_STREQ(*Manager->GetCurrentMission(), "Second");

    // The travel keeps it; the next manager (made again by the restart)
    // takes it back once.
    KvKeepCampaignState();
    // The state has to be kept before this line, since the next manager is a different object and
    // shares nothing with the old one.
    GGameManager = nullptr;
    KvGameCreateGameManager();
    UKvGameManager* Next = GGameManager;
    ASSERT_NE(Next, Manager);
    EXPECT_EQ(Next->GetCampaignMissionIndex(MISSION_Elite), 1);
    EXPECT_EQ(Next->GetMissionDifficulty(), MISSION_Elite);
    EXPECT_EQ(Next->GetCurrentMissionGameType(), GAMETYPE_StoryMode);
    EXPECT_STREQ(*Next->GetCurrentMission(), "Second");
    EXPECT_STREQ(*Next->m_szCurrentProfile, "Player One");
    // A second new manager, with no further call to keep the state, starts at progress 0 with no
    // mission: the first one used up what was kept.
    GGameManager = nullptr;
    KvGameCreateGameManager();
    EXPECT_EQ(GGameManager->GetCampaignMissionIndex(MISSION_Elite), 0);
    EXPECT_STREQ(*GGameManager->GetCurrentMission(), "");

    // The press-start page begins anew.
    GGameManager = Next;
    // Next still holds progress 1, "Second" and "Player One" from the hand-over, so the values
    // checked below are the work of InitProfiles.
    Next->InitProfiles();
    EXPECT_EQ(Next->GetCampaignMissionIndex(MISSION_Elite), 0);
    EXPECT_STREQ(*Next->GetCurrentMission(), "");
    EXPECT_STREQ(*Next->m_szCurrentProfile, "DEMO USER");
}

TEST_F(CampaignProgressTest, TheCatalogueFindsGadgetsFirstIgnoringLetterCase)
{
    // KvShared is in both lists, and its weapon entry is marked suppressed. Reading 0 for that
    // stat therefore shows that the gadget's entry was found first.
    SetCatalogue({{"KvWeapons.KvShared", 1}, {"KvWeapons.KvRifle", 0}}, {"KvWeapons.KvShared"});
    FWeaponClass Info = FWeaponClass();
    ASSERT_TRUE(GWeaponsManager->GetWeaponInfo(FString("KVWEAPONS.KVSHARED"), Info));
    EXPECT_EQ(Info.Category, 6);
    EXPECT_EQ(Info.Stats[WEAPONSTAT_Suppressed], 0);
    ASSERT_TRUE(GWeaponsManager->GetWeaponInfo(FString("kvweapons.kvrifle"), Info));
    // The record carries the catalogue's spelling of the name, not the lower case of the request.
    EXPECT_STREQ(*Info.ClassName, "KvWeapons.KvRifle");
    // Absent: false, the record as it was.
    Info.Category = 42;
    // The category was changed by hand just before, so a failed lookup that cleared or refilled
    // the record would show.
    EXPECT_FALSE(GWeaponsManager->GetWeaponInfo(FString("KvWeapons.KvNone"), Info));
    EXPECT_STREQ(*Info.ClassName, "KvWeapons.KvRifle");
    EXPECT_EQ(Info.Category, 42);
}
