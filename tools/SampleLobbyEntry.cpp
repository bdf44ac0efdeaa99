// The multiplayer lobby on the sample disc: the game "SampleLobbyGame", a
// multiplayer game whose server is between rounds, and the map
// "LobbySample" it plays, a lit room with the game's replicated state.
#include "core/XnPackage.h"
#include "game/XnKvGameInfo.h"
#include "game/XnKvReplicationInfo.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "tests/fixtures/ScriptAssembler.h"
#include "tools/HudPackages.h"
#include "tools/PackageFiles.h"
#include "tools/ScriptClassWriter.h"

// "SampleLobbyGame": its Login
//     PC = SamplePlayerController(Spawn(class'SamplePlayerController'));
//     foreach AllActors(class'KvGameReplicationInfo', Rep)
//     {
//         GameReplicationInfo = Rep;
//         PC.GameReplicationInfo = Rep;
//     }
//     return PC;
// so the level's replicated state (the server between rounds) is the
// game's when the menus ask for it.
void WriteSampleLobbyGame(UPackage* Game)
{
    UClass* const PlayerClass = FindObject<UClass>(Game, "SamplePlayerController");
    UClass* const Actor = AActor::StaticClass();
    UFunction* const Spawn = FindField<UFunction>(Actor, "Spawn");
    UFunction* const AllActors = FindField<UFunction>(Actor, "AllActors");
    UProperty* const Replicated = FindField<UProperty>(AGameInfo::StaticClass(), "GameReplicationInfo");
    UProperty* const Seen = FindField<UProperty>(APlayerController::StaticClass(), "GameReplicationInfo");
    if (!PlayerClass || !Spawn || !AllActors || !Replicated || !Seen)
        appErrorf("Write the engine's and the sample mission's scripts before the lobby's sample");
    FScriptClassWriter W(Game, "SampleLobbyGame", AKvMultiPlayerGameInfo::StaticClass());
    UFunction* Login = W.Function("Login", {{"Portal", FScriptType::Str()},
                                            {"Options", FScriptType::Str()},
                                            {"Error", FScriptType::Str(), FScriptParm::Out},
                                            {"ReturnValue", FScriptType::Object(APlayerController::StaticClass()),
                                             FScriptParm::Return},
                                            {"PC", FScriptType::Object(PlayerClass), FScriptParm::Local},
                                            {"Rep", FScriptType::Object(AKvGameReplicationInfo::StaticClass()),
                                             FScriptParm::Local}});
    // The session's four players (they stand for the remote logins a
    // network would bring) of eight.
    W.Defaults<AGameInfo>().NumPlayers = 4;
    W.Defaults<AGameInfo>().MaxPlayers = 8;
    W.Finish();
    UProperty* const PC = FindField<UProperty>(Login, "PC");
    UProperty* const Rep = FindField<UProperty>(Login, "Rep");

    FScriptAssembler Body;
    Body.Let().Local(PC).Token(EX_DynamicCast).Object(PlayerClass);
    Body.Native(Spawn->NativeIndex).Token(EX_ObjectConst).Object(PlayerClass);
    for (INT i = 0; i < 5; i++)
        Body.Nothing();
    Body.EndParms();
    Body.Token(EX_Iterator).Native(AllActors->NativeIndex).Token(EX_ObjectConst);
    Body.Object(AKvGameReplicationInfo::StaticClass()).Local(Rep).Nothing().EndParms();
    const INT End = Body.Hole();
    Body.Let().Instance(Replicated).Local(Rep);
    Body.Let().Token(EX_Context).Local(PC);
    Body.ContextMember(8, [&] { Body.Instance(Seen); });
    Body.Local(Rep);
    Body.Token(EX_IteratorNext);
    Body.Patch(End, Body.Here());
    Body.Token(EX_IteratorPop);
    Body.Return().Local(PC);
    Body.Return().Nothing(); // the closing return the compiler adds
    Body.WriteTo(Login);
}

// "LobbySample": a lit room played by "SampleLobbyGame", its replicated
// state a server between rounds of team survival on this map, and the four
// players of the session: name, kills, ping (-1 unknown), lives used, ready,
// team.
void WriteSampleLobbyMap()
{
    // Team survival, as the disc's game-type table numbers it.
    constexpr BYTE GameType = 7;
    FMapWriter Map("LobbySample", nullptr, 1);
    Map.Info->DefaultGameClass = "KvGame.SampleLobbyGame";
    // Played as the host of a listen server (there is no network here).
    Map.Info->NetMode = 2;
    AKvGameReplicationInfo* Rep =
        (AKvGameReplicationInfo*)Map.Add(AKvGameReplicationInfo::StaticClass(), "SampleLobbyReplication");
    Rep->m_eServerState = 1;
    Rep->m_szServerName = "Sample Server";
    Rep->MaxPlayers = 8;
    Rep->m_aMapList[0] = "LobbySample";
    Rep->m_eGameType = GameType;
    Rep->m_aGameTypeList[0] = "KvGame.KvTeamDeathMatchGame";
    const struct
    {
        const char* Name;
        INT Kills, Ping;
        BYTE LivesUsed, bReady;
        INT Team;
    } Players[] = {{"Ranger", 12, 40, 0, 1, 2}, {"Viper", 7, 150, 1, 0, 3}, {"Echo", 7, -1, 2, 1, 2}, {"Hawk", 2, 230, 4, 0, 3}};
    for (const auto& Player : Players)
    {
        APlayerReplicationInfo* Info = (APlayerReplicationInfo*)Map.Add(APlayerReplicationInfo::StaticClass());
        Info->PlayerName = Player.Name;
        Info->Kills = Player.Kills;
        Info->Ping = Player.Ping;
        Info->PlayerState = Player.LivesUsed;
        Info->StatusFlags = (BYTE)(Player.bReady << 5);
        Info->Team = Player.Team;
    }
    Map.Save();
}
