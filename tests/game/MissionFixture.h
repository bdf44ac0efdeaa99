// The game manager among missions: a maps folder of its own for each test
// (mission files and localised texts written as files, read as the
// console's medium reads names: "..\Maps\X.ini" and ".\Maps\X.ini" are one
// file), a game engine that records its commands, a level whose level info
// answers the game-type events from a small table, a game info with its
// mission objectives, the player's controller with its replication infos,
// a weapons catalogue and a mission description.
#pragma once

#include <string>
#include <vector>

#include "core/FConfigCacheIni.h"
#include "core/FFileManager.h"
#include "engine/XnGame.h"
#include "game/XnKvGameInfo.h"
#include "game/XnKvReplicationInfo.h"
#include "tests/game/CampaignFixture.h"
#include "world/XnController.h"
#include "world/XnLevel.h"

class UMissionTestEngine : public UGameEngine
{
    DECLARE_CLASS(UMissionTestEngine, UGameEngine, 0, CampaignTest)
public:
    std::vector<std::string> Commands;
    UMissionTestEngine() {}
    UBOOL Exec(const char* Cmd, FOutputDevice&) override
    {
        Commands.push_back(Cmd);
        return 1;
    }
};

// Its game-type events answer from the table of MissionFixture.cpp: class
// paths for types 1 and 13 only, names "Type N", cooperative 3 and 5,
// adversarial 6, 7, 8 and 12, team-adversarial 7, squad 1 to 3,
// multiplayer the cooperative and adversarial ones.
class AMissionTestLevelInfo : public ALevelInfo
{
    DECLARE_CLASS(AMissionTestLevelInfo, ALevelInfo, 0, CampaignTest)
public:
    AMissionTestLevelInfo() {}
};

// Answers "Objective <status>" and its failure key.
class AMissionTestObjectives : public AKvMissionObjectiveMgr
{
    DECLARE_CLASS(AMissionTestObjectives, AKvMissionObjectiveMgr, 0, CampaignTest)
public:
    FStringNoInit FailureKey;
    AMissionTestObjectives() {}
};

// Counts its "RefreshPlayerEquipment" events.
class AMissionTestPlayer : public APlayerController
{
    DECLARE_CLASS(AMissionTestPlayer, APlayerController, 0, CampaignTest)
public:
    INT Refreshes = 0;
    AMissionTestPlayer() {}
};

// Records the mission files its "Init" is given ("Reset" empties the list).
class UMissionTestDescription : public UKvMissionDescription
{
    DECLARE_CLASS(UMissionTestDescription, UKvMissionDescription, 0, CampaignTest)
public:
    std::vector<std::string> Loads;
    UMissionTestDescription() {}
};

class MissionTest : public CampaignTest
{
protected:
    FConfigCache* KeptConfig = GConfig;
    FFileManager* KeptFiles = GFileManager;
    UKvMissionDescription* KeptDescription = GKvMissionDescription;
    UKvWeaponsManager* KeptWeapons = GWeaponsManager;
    FConfigCacheIni* Config = nullptr;
    FFileManager* Files = nullptr;
    std::string Root; // the test's disc: "Maps/", the texts

    UMissionTestEngine* Game = nullptr;
    UKvGameManager* Manager = nullptr;
    UMissionTestDescription* Description = nullptr;

    void SetUp() override;
    void TearDown() override;

    // A map of the maps folder ("Maps/Name.vqm") with its mission file
    // holding Text (none when Text is null).
    void AddMap(const char* Name, const char* Text);
    // A whole file of the test's disc, such as "Missions.int".
    void AddFile(const char* Name, const std::string& Text);

    // The current level: a level whose first actor is a test level info
    // (network mode NetMode) with its game-type table, and, when bGame, a
    // game info of game type GameType and its objectives.
    AMissionTestLevelInfo* AddLevel(BYTE NetMode = 0, UBOOL bGame = 0, BYTE GameType = 0);
    AKvGameInfo* GameInfo() const;
    AMissionTestObjectives* Objectives() const;
    // The client with one viewport whose player has the replication infos
    // (the game's when bGameInfo).
    AMissionTestPlayer* AddPlayer(UBOOL bReplicationInfos, UBOOL bGameInfo = 0);

    // The catalogue: weapons (path, suppressed byte) and gadgets.
    void SetCatalogue(const std::vector<std::pair<const char*, BYTE>>& Weapons,
                      const std::vector<const char*>& Gadgets);
};
