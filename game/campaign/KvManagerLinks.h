// What the game manager reaches through the engine: the game engine, its
// current level's level info and game info, the local player's game
// replication info, the level info's game-type events, and the maps with
// their mission files. Every missing link answers null.
#pragma once

#include "core/XnString.h"

class UGameEngine;
class UObject;
class ULevel;
class UViewport;
class APlayerController;
class ALevelInfo;
class AKvGameInfo;
class AKvGameReplicationInfo;

namespace KvManager
{
// The engine as the game engine; null without one.
UGameEngine* GameEngine();
// The first viewport of the engine's client.
UViewport* FirstViewport();
// The player controller of the first viewport.
APlayerController* FirstPlayer();
// The current level, and its level info.
ULevel* Level();
ALevelInfo* LevelInfo();
// The current level's game info, when it is the game's.
AKvGameInfo* GameInfo();
// The game replication info of the first viewport's player controller.
AKvGameReplicationInfo* LocalReplicationInfo();

// Runs a console command on the engine, output to the log; nothing
// without an engine.
void Command(const FString& Cmd);
// Calls Object's script event Name, which takes no parameter; false when
// there is no object or its script has no such function.
UBOOL Event(UObject* Object, const char* Name);

// The level info's event Event with a game type: its text, and its answer
// as a predicate ("IsGameTypeMultiplayer" also passes a 0 after the type).
// Empty or false without a current level.
FString LevelText(const char* Event, BYTE GameType);
UBOOL LevelPredicate(const char* Event, BYTE GameType);

// The mission file of a map as the map lists read it ("..\Maps\X.ini") and
// as the mission texts read it (".\Maps\X.ini"): the one file in the maps
// folder.
FString MapListFile(const FString& Map);
FString MissionTextFile(const FString& Map);
// A boolean or integer key of the mission file's "Engine.KvMissionDescription"
// section (false or 0 when missing).
UBOOL MissionFlag(const FString& Map, const char* Key);
INT MissionNumber(const FString& Map, const char* Key);
// A string of the mission file read as the mission texts read it.
FString MissionTextKey(const FString& Map, const char* Section, const char* Key);
// The maps of the maps folder ("..\maps\*.vqm"), named without extension,
// in the file manager's order.
TArray<FString> ListMaps();
} // namespace KvManager
