// Game types and map lists: the maps a game type offers and their player
// limits, the game-info classes, the running game's type, difficulty and
// mode, the localised words, and the rotation saved into its three holders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/XnEngine.h"
#include "tests/game/MissionFixture.h"

namespace
{
class MapListTest : public MissionTest
{
protected:
    // Alpha: story, co-op hunt and team survival (16 players dedicated, 12
    // listen); Beta: no mission file; Gamma: team survival (8 and 6) with
    // adversarial limits it never uses; Delta: a file without keys.
    void AddMaps()
    {
        // The three switches are spelled True, 1 and true, and each has to read as on. The two
        // limits differ, so a result shows which of them was used.
        AddMap("Alpha", "[Engine.KvMissionDescription]\n"
                        "m_bStoryModeGame=True\n"
                        "m_bTerroristHuntCoopGame=1\n"
                        "m_bTeamSurvivalGame=true\n"
                        "m_MaxNbOfPlayersTeamAdv=16\n"
                        "m_MaxNbOfPlayersTeamAdvListen=12\n");
        // With no mission file the map offers no game type and has a limit of 0, yet it is still
        // listed when no type is asked for.
        AddMap("Beta", nullptr);
        // Sharpshooter takes its dedicated limit from m_MaxNbOfPlayersAdv, here 10. No listen
        // limit is given for it, so that one reads as 0.
        AddMap("Gamma", "[Engine.KvMissionDescription]\n"
                        "m_bTeamSurvivalGame=True\n"
                        "m_bSharpShooterGame=True\n"
                        "m_MaxNbOfPlayersTeamAdv=8\n"
                        "m_MaxNbOfPlayersTeamAdvListen=6\n"
                        "m_MaxNbOfPlayersAdv=10\n");
        AddMap("Delta", "[Engine.KvMissionDescription]\n");
    }
};

// Turns a list into one string with a space between items, so that a whole list, order included,
// is compared in one check. An empty list gives an empty string.
std::string Joined(const TArray<FString>& List)
{
    std::string Text;
    for (const FString& Item : List)
        Text += std::string(Text.empty() ? "" : " ") + *Item;
    return Text;
}

// The same for numbers; the player limits, the game types and the audio modes all come through
// here.
std::string Joined(const TArray<INT>& List)
{
    std::string Text;
    for (INT Item : List)
        Text += (Text.empty() ? "" : " ") + std::to_string(Item);
    return Text;
}

// Collects what is logged while it stands in for GLog, one entry per call, so that a test can
// count the messages and read them. The message's category is dropped.
class FLogLines : public FOutputDevice
{
public:
    std::vector<std::string> Lines;
    void Serialize(const char* Text, EName) override { Lines.push_back(Text); }
};
} // namespace

// Runs GetMapList over a table of game type, wanted players and server kind. Maps and limits are
// parallel lists, so both are compared: the limit at a position belongs to the map at that
// position.
TEST_F(MapListTest, MapListsKeepTheMapsOfferingTheTypeForEnoughPlayers)
{
    AddMaps();
    AddLevel();
    const struct
    {
        EKvGameType Type;
        INT MinPlayers;
        INT bDedicated;
        const char *Maps, *Limits;
    } Cases[] = {
        {GAMETYPE_None, 0, 0, "Alpha Beta Delta Gamma", "0 0 0 0"},
        {GAMETYPE_None, 1, 0, "", ""},
        {GAMETYPE_StoryMode, 0, 0, "Alpha", "0"},
        {GAMETYPE_CoopTerroristHunt, 4, 0, "Alpha", "4"},
        {GAMETYPE_CoopTerroristHunt, 5, 0, "", ""},
        {GAMETYPE_TeamSurvival, 0, 1, "Alpha Gamma", "16 8"},
        {GAMETYPE_TeamSurvival, 0, 0, "Alpha Gamma", "12 6"},
        {GAMETYPE_TeamSurvival, 10, 0, "Alpha", "12"},
        {GAMETYPE_SharpShooter, 0, 1, "Gamma", "10"},
        {GAMETYPE_SharpShooter, 0, 0, "Gamma", "0"},
        {GAMETYPE_SharpShooterSplitScreen, 0, 0, "", ""},
        {GAMETYPE_TerroristHuntSplitScreen, 0, 0, "", ""},
        {GAMETYPE_PracticeModeSplitScreen, 0, 0, "", ""},
        {13, 0, 0, "", ""},
    };
    // A map stays when its limit is at least the wanted number. Team survival for 10 on a listen
    // server keeps Alpha with 12 and drops Gamma with 6; co-op hunt has a limit of 4, so 4 players
    // fit and 5 do not. With no type each limit is 0, so asking for a single player already
    // empties the list.
    for (const auto& Case : Cases)
    {
        TArray<FString> Maps;
        // The list goes in with an old entry, which must be gone afterwards: GetMapList empties
        // the list before it fills it.
        Maps.AddItem(FString("Stale"));
        TArray<INT> Limits;
        Manager->GetMapList(Case.Type, Case.MinPlayers, Maps, Limits, Case.bDedicated);
        EXPECT_EQ(Joined(Maps), Case.Maps) << Case.Type << " for " << Case.MinPlayers;
        EXPECT_EQ(Joined(Limits), Case.Limits) << Case.Type << " for " << Case.MinPlayers;
    }
    EXPECT_EQ(Manager->GetMapMaxPlayers(GAMETYPE_TeamSurvival, FString("Beta"), 1), 0);
}

// Asks the same questions twice, first with no level and then with one. The first half shows the
// manager's own table and fixed answers, the second the answers that the fixture's level info
// gives in their place.
TEST_F(MapListTest, GameTypesAskTheLevelsScriptAndFallBackToTheTable)
{
    // Without a level: the table's classes, co-op by the table, 12.
    EXPECT_STREQ(*Manager->GetGameTypeClassName(GAMETYPE_PracticeMode), "KvGame.KvPracticeModeGame");
    EXPECT_STREQ(*Manager->GetGameTypeClassName(13), "");
    // The name is a real class of the table, but the way back from class to type is the script's
    // to answer. Without a level the result is GAMETYPE_NoRules, and the same call further down
    // gives the hunt.
    EXPECT_EQ(Manager->GetGameTypeFromClassName(FString("KvGame.KvTerroristHuntGame")), GAMETYPE_NoRules);
    EXPECT_EQ(Manager->GetCurrentGameType(), GAMETYPE_NoRules);
    EXPECT_EQ(Manager->GetCurrentDifficulty(), 0);
    EXPECT_EQ(Manager->GetCurrentGameMode(), 0);
    // By the table only types 3 and 5 are cooperative; the loop takes in type 0 and runs to the
    // last one, 12.
    for (EKvGameType Type = 0; Type < 13; Type++)
        EXPECT_EQ(Manager->IsGameTypeCooperative(Type), Type == 3 || Type == 5) << Type;
    EXPECT_FALSE(Manager->IsGameTypeAdversarial(GAMETYPE_Survival));
    EXPECT_STREQ(*Manager->GetLocalizedGameType(GAMETYPE_StoryMode), "");

    AddLevel();
    const struct
    {
        // The fixture's script names a class for types 1 and 13 only. For the others it leaves the
        // answer empty and the table's class is used. Type 13 lies past the table, so its name can
        // come from the script alone, and 14 gets none from either.
        EKvGameType Type;
        const char* Class;
    } Classes[] = {
        {GAMETYPE_None, ""},
        {GAMETYPE_StoryMode, "Script.Game1"},
        {GAMETYPE_TerroristHunt, "KvGame.KvTerroristHuntGame"},
        {GAMETYPE_SharpShooterSplitScreen, "KvGame.KvSharpShooterGameForSplitScreen"},
        {GAMETYPE_NoRules, "KvGame.KvNoRules"},
        {13, "Script.Game13"},
        {14, ""},
    };
    for (const auto& Case : Classes)
        EXPECT_STREQ(*Manager->GetGameTypeClassName(Case.Type), Case.Class) << Case.Type;
    EXPECT_EQ(Manager->GetGameTypeFromClassName(FString("KvGame.KvTerroristHuntGame")), GAMETYPE_TerroristHunt);
    // The script's answer for a name it does not know is 0, which is GAMETYPE_None, unlike the
    // answer without a level.
    EXPECT_EQ(Manager->GetGameTypeFromClassName(FString("Other")), GAMETYPE_None);
    EXPECT_TRUE(Manager->IsGameTypeSquad(GAMETYPE_CoopStoryMode));
    EXPECT_TRUE(Manager->IsGameTypeCooperative(GAMETYPE_CoopStoryMode));
    EXPECT_FALSE(Manager->IsGameTypeCooperative(GAMETYPE_Survival));
    EXPECT_TRUE(Manager->IsGameTypeAdversarial(GAMETYPE_NoRules));
    EXPECT_TRUE(Manager->IsGameTypeTeamAdversarial(GAMETYPE_TeamSurvival));
    EXPECT_FALSE(Manager->IsGameTypeTeamAdversarial(GAMETYPE_Survival));
    // The script is asked with 0 after the type.
    EXPECT_TRUE(Manager->IsGameTypeMultiplayer(GAMETYPE_CoopTerroristHunt));
    EXPECT_FALSE(Manager->IsGameTypeMultiplayer(GAMETYPE_StoryMode));

    // The level's table: named entries in order; modes and their words.
    TArray<EKvGameType> Types;
    // The 99 stays in front, so GetGameTypeList adds to the list it is given, where GetMapList
    // replaces it.
    Types.AddItem(99);
    // Mode 0 takes every named entry, giving 1 4 5 7 in table order. The second call adds only the
    // entries of its own mode, one more 7. Type 9 has that mode too but no name, so neither call
    // lists it.
    Manager->GetGameTypeList(Types, 0);
    Manager->GetGameTypeList(Types, GAMEMODE_Adversarial);
    EXPECT_EQ(Joined(Types), "99 1 4 5 7 7");
    AddFile("KvMenu.int", "[MultiPlayer]\nGameMode_Cooperative=Co-op\nGameMode_Adversarial=Versus\n");
    EXPECT_STREQ(*Manager->GetLocalizedGameMode(GAMETYPE_CoopTerroristHunt), "Co-op");
    EXPECT_STREQ(*Manager->GetLocalizedGameMode(GAMETYPE_TeamSurvival), "Versus");
    EXPECT_STREQ(*Manager->GetLocalizedGameMode(GAMETYPE_SharpShooterSplitScreen), "Versus");
    EXPECT_STREQ(*Manager->GetLocalizedGameMode(GAMETYPE_StoryMode), "");
    EXPECT_STREQ(*Manager->GetLocalizedGameMode(GAMETYPE_NoRules), "");
}

TEST_F(MapListTest, TheRunningGameIsTheReplicatedOneElseTheGameInfos)
{
    // The menu level: no game.
    AddLevel();
    EXPECT_EQ(Manager->GetCurrentGameType(), GAMETYPE_NoRules);
    // There is neither a game info nor a replication info to hold the type, so setting it has no
    // effect.
    Manager->SetCurrentGameType(GAMETYPE_Survival);
    EXPECT_EQ(Manager->GetCurrentGameType(), GAMETYPE_NoRules);

    AddLevel(0, 1, GAMETYPE_TeamSurvival);
    GameInfo()->m_eDifficulty = 3;
    EXPECT_EQ(Manager->GetCurrentGameType(), GAMETYPE_TeamSurvival);
    EXPECT_EQ(Manager->GetCurrentGameMode(), GAMEMODE_Adversarial);
    EXPECT_EQ(Manager->GetCurrentDifficulty(), 3);
    Manager->SetCurrentGameType(GAMETYPE_CoopTerroristHunt);
    EXPECT_EQ(GameInfo()->GameType, GAMETYPE_CoopTerroristHunt);
    EXPECT_EQ(Manager->GetCurrentGameMode(), GAMEMODE_Cooperative);
    // Practice mode belongs to no game mode, so the answer is 0, the same as without a level.
    Manager->SetCurrentGameType(GAMETYPE_PracticeMode);
    EXPECT_EQ(Manager->GetCurrentGameMode(), 0);

    // Only the game's replication info is made, not the player's. From here on it comes before the
    // game info, both for reading and for setting.
    AMissionTestPlayer* Player = AddPlayer(0, 1);
    AKvGameReplicationInfo* Replicated = (AKvGameReplicationInfo*)Player->GameReplicationInfo;
    Replicated->m_eGameType = GAMETYPE_StoryMode;
    Replicated->m_iDifficulty = 2;
    EXPECT_EQ(Manager->GetCurrentGameType(), GAMETYPE_StoryMode);
    EXPECT_EQ(Manager->GetCurrentDifficulty(), 2);
    Manager->SetCurrentGameType(GAMETYPE_TerroristHunt);
    EXPECT_EQ(Replicated->m_eGameType, GAMETYPE_TerroristHunt);
    // The last set went to the replicated value alone; the game info still has the type given to
    // it before the player came.
    EXPECT_EQ(GameInfo()->GameType, GAMETYPE_PracticeMode);

    // The map's name is the URL's without its extension, and a name that has none is kept whole.
    Game->CurrentURL.Map = "Mission_b.vqm";
    EXPECT_STREQ(*Manager->GetCurrentMap(), "Mission_b");
    Game->CurrentURL.Map = "NoExtension";
    EXPECT_STREQ(*Manager->GetCurrentMap(), "NoExtension");
}

TEST_F(MapListTest, LocalisedWordsOfEachTableAndEmptyPastThem)
{
    AddLevel();
    AddFile("SYSTEM.int", "[GAMEMANAGER]\nRECRUIT=Recruit\nVETERAN=Veteran\nELITE=Elite\n");
    AddFile("XBoxLive.int", "[SessionOptions]\nOptionAll=All\nOptionAllCoopTypes=All co-op\n"
                            "OptionAllAdvTypes=All versus\nOptionNo=No\nOptionYes=Yes\n"
                            "OptionNonDedicated=Listen\nOptionDedicated=Dedicated\n");
    AddFile("KvMenu.int", "[AudioMode]\nOUTPUT_HEAD_SET_ONLY=Headset\nOUTPUT_SPEAKERS_ONLY=Speakers\n"
                          "OUTPUT_BOTH_MODE=Both\n");
    // Words exist for 1 to 3 only; 0 and the first value past the end both give an empty string.
    const char* Difficulties[] = {"", "Recruit", "Veteran", "Elite", ""};
    for (INT i = 0; i < 5; i++)
        EXPECT_STREQ(*Manager->GetLocalizedDifficulty((EMissionDifficulty)i), Difficulties[i]) << i;
    // The first three filters have words of their own, the next five use the name of a game type,
    // and all are put in capitals. Type 4 is skipped: filter 3 is type 3, but filter 4 is type 5
    // and filter 7 is type 8.
    const char* Filters[] = {"ALL", "ALL CO-OP", "ALL VERSUS", "TYPE 3", "TYPE 5",
                             "TYPE 6", "TYPE 7", "TYPE 8", ""};
    for (INT i = 0; i < 9; i++)
        EXPECT_STREQ(*Manager->GetLocalizedGameTypeFilter((EGameTypeSearchFilter)i), Filters[i]) << i;
    EXPECT_STREQ(*Manager->GetLocalizedGameType(GAMETYPE_CoopTerroristHunt), "Type 5");
    const char* Booleans[] = {"No", "Yes", "All", ""};
    const char* Searches[] = {"Listen", "Dedicated", "All", ""};
    const char* Audio[] = {"Headset", "Speakers", "Both", ""};
    for (INT i = 0; i < 4; i++)
    {
        EXPECT_STREQ(*UKvAbstractGameManager::GetLocalizedBooleanOptions(i), Booleans[i]);
        EXPECT_STREQ(*UKvAbstractGameManager::GetLocalizedServerSearchMode((EServerSearchFilter)i), Searches[i]);
        EXPECT_STREQ(*UKvAbstractGameManager::GetLocalizedAudioMode(i), Audio[i]);
    }
    EXPECT_STREQ(*UKvAbstractGameManager::GetLocalizedBooleanOptions(-1), "");
    TArray<EGameOptionsAudioOutput> Modes;
    // As with the game types, the entry already in the list has to survive, and the modes follow
    // it.
    Modes.AddItem(7);
    UKvAbstractGameManager::GetAudioModeList(Modes);
    EXPECT_EQ(Joined(Modes), "7 0 1 2");

    // The enum is made by hand inside a test class and is then found by its name alone.
    UEnum* Enum = new (AMissionTestLevelInfo::StaticClass(), FName("EMissionTestKind"), OF_Public) UEnum(nullptr);
    Enum->Names.AddItem(FName("KIND_First"));
    Enum->Names.AddItem(FName("KIND_Second"));
    EXPECT_STREQ(UKvAbstractGameManager::GetEnumValueName("EMissionTestKind", 1), "KIND_Second");
    // An index past the last name and an unknown enum both give null, not an empty string, so a
    // caller has to check before using the result.
    EXPECT_EQ(UKvAbstractGameManager::GetEnumValueName("EMissionTestKind", 2), nullptr);
    EXPECT_EQ(UKvAbstractGameManager::GetEnumValueName("EMissionTestNone", 0), nullptr);
}

TEST_F(MapListTest, SavingARotationEmptiesEveryHolderAndKeepsThirtyTwoMaps)
{
    AddLevel();
    AMissionTestPlayer* Player = AddPlayer(0, 1);
    AKvGameReplicationInfo* Replicated = (AKvGameReplicationInfo*)Player->GameReplicationInfo;
    // The fixture makes no server options, so the first of the three holders is built here. The
    // others are the player's replication info and GGameOptions.
    GServerOptions = ConstructObject<UKvServerInfo>(UKvServerInfo::StaticClass());
    GServerOptions->MapList = ConstructObject<AKvMapList>(AKvMapList::StaticClass());
    AKvMapList* MapList = GServerOptions->MapList;
    // Makes numbered names, so that a slot shows which list and position it came from: Names(2,
    // "New") gives New0 and New1.
    auto Names = [](INT Count, const char* Prefix) {
        TArray<FString> Maps;
        for (INT i = 0; i < Count; i++)
            Maps.AddItem(FString::Printf("%s%i", Prefix, i));
        return Maps;
    };

    // Five maps go in before the two, so slots 2 to 4 hold old names that the second save has to
    // clear.
    Manager->SaveMapList(Names(5, "Old"), GAMETYPE_TeamSurvival);
    // Both values are set to something the save must change: the map number has to return to 0,
    // and the flag has to be raised again.
    Game->CurrentMapNum = 9;
    Replicated->m_bfFlags = 0;
    Manager->SaveMapList(Names(2, "New"), GAMETYPE_TeamSurvival);
    for (INT i = 0; i < MAP_ROTATION_SLOTS; i++)
    {
        const char* Map = i == 0 ? "New0" : i == 1 ? "New1" : "";
        // The type is saved as a class name, repeated in each slot that has a map and empty in the
        // rest.
        const char* Class = i < 2 ? "KvGame.KvTeamDeathMatchGame" : "";
        EXPECT_STREQ(*MapList->Maps[i], Map) << i;
        EXPECT_STREQ(*MapList->GameType[i], Class) << i;
        EXPECT_STREQ(*Replicated->m_aMapList[i], Map) << i;
        EXPECT_STREQ(*Replicated->m_aGameTypeList[i], Class) << i;
        EXPECT_STREQ(*GGameOptions->m_aAdvMapList[i], Map) << i;
        EXPECT_STREQ(*GGameOptions->m_aCoopMapList[i], "") << i;
    }
    EXPECT_EQ(Game->CurrentMapNum, 0);
    EXPECT_EQ(Replicated->m_bfFlags, AKvGameReplicationInfo::GRIFLAG_MapListChanged);
    EXPECT_EQ(GGameOptions->m_eMapRotationGameType, GAMETYPE_TeamSurvival);
    EXPECT_EQ(GGameOptions->m_eAdvMapListGameType, GAMETYPE_TeamSurvival);

    // A cooperative list goes to the options' co-op list; one class each.
    Manager->SaveMapList(Names(1, "Coop"), GAMETYPE_CoopStoryMode);
    EXPECT_STREQ(*GGameOptions->m_aCoopMapList[0], "Coop0");
    // The adversarial list of the options keeps the earlier rotation, while the server's map list
    // has already been overwritten.
    EXPECT_STREQ(*GGameOptions->m_aAdvMapList[0], "New0");
    EXPECT_STREQ(*MapList->GameType[0], "KvGame.KvCoopStoryModeGame");
    EXPECT_EQ(GGameOptions->m_eCoopMapListGameType, GAMETYPE_CoopStoryMode);
    EXPECT_EQ(GGameOptions->m_eMapRotationGameType, GAMETYPE_CoopStoryMode);

    // An empty list changes nothing; past 32 maps the rest is left out,
    // said once.
    Game->CurrentMapNum = 5;
    Manager->SaveMapList(TArray<FString>(), GAMETYPE_Survival);
    EXPECT_STREQ(*MapList->Maps[0], "Coop0");
    EXPECT_EQ(Game->CurrentMapNum, 5);
    FLogLines Log;
    FOutputDevice* KeptLog = GLog;
    // Log is a local object, so GLog is put back right after the one call, with no check in
    // between that could leave the test early.
    GLog = &Log;
    // Of the 40 names, Many0 to Many31 fill the slots and the last eight are dropped.
    Manager->SaveMapList(Names(40, "Many"), GAMETYPE_Survival);
    GLog = KeptLog;
    EXPECT_STREQ(*MapList->Maps[31], "Many31");
    EXPECT_STREQ(*Replicated->m_aMapList[31], "Many31");
    EXPECT_STREQ(*GGameOptions->m_aAdvMapList[31], "Many31");
    // The next check reads the first line, so an empty log has to stop the test here.
    ASSERT_EQ(Log.Lines.size(), 1u);
    EXPECT_NE(Log.Lines[0].find("40 maps"), std::string::npos) << Log.Lines[0];
}
