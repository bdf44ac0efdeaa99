// The game's script packages, written in parts by what each part writes
// (GamePackages.cpp: the packages and the engine-side classes;
// GameClassMembers.cpp and GameObjectMembers.cpp: the native classes'
// properties; SamplePlayerScript.cpp: the sample player, its weapon choice
// and the sample mission's game; SampleMissionAI.cpp: the sample mission's
// controllers; SampleMissionActors.cpp: its terrorist, doors, practice game
// and noise notes; SampleWeaponScript.cpp: the sample weapons;
// GameNatives.cpp: the natives' script signatures). Private to tools/: what
// the parts share.
#pragma once

#include "tools/GamePackages.h"

#include <algorithm>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/XnPackage.h"
#include "engine/XnGameplaySettings.h"
#include "engine/XnInput.h"
#include "game/XnKvFileManager.h"
#include "game/XnKvGame.h"
#include "game/XnKvGameInfo.h"
#include "game/XnKvInterface.h"
#include "menu/interaction/XnKvInteractionRoseDesVents.h"
#include "game/XnKvNatives.h"
#include "game/XnKvReplicationInfo.h"
#include "game/XnKvTerroristMgr.h"
#include "game/objects/XnKvDecal.h"
#include "game/objects/XnKvDeploymentZone.h"
#include "game/objects/XnKvInteractiveObject.h"
#include "game/objects/XnKvLadder.h"
#include "game/objects/XnKvScriptedSequence.h"
#include "game/objects/XnKvVolumes.h"
#include "game/objects/XnKvWallHit.h"
#include "game/pawns/XnKvAIController.h"
#include "game/pawns/XnKvPawn.h"
#include "game/pawns/XnKvPlayerController.h"
#include "game/pawns/XnKvVoiceChat.h"
#include "game/pawns/XnKvWeapons.h"
#include "game/pawns/XnKvWeaponsManager.h"
#include "materials/particles/XnParticleSystem.h"
#include "materials/XnCanvas.h"
#include "materials/XnFont.h"
#include "materials/XnMaterial.h"
#include "materials/XnTexture.h"
#include "mesh/XnMesh.h"
#include "mesh/XnStaticMesh.h"
#include "script/XnStack.h"
#include "softbody/XnSBPatch.h"
#include "softbody/XnSBRope.h"
#include "sound/XnSound.h"
#include "tests/fixtures/ScriptAssembler.h"
#include "tools/HudPackages.h"
#include "tools/PackageFiles.h"
#include "tools/SampleDisc.h"
#include "tools/ScriptClassWriter.h"
#include "world/XnPlayer.h"

namespace GameScript
{
using T = FScriptType;
using P = FScriptParm;

// The catalogue's record, declared by the weapons list (GameClassMembers.cpp).
extern UStruct* GWeaponClassStruct;

// The events the game's native code raises, on the class whose script
// declares them (native name), with the parameters the callers pass where
// their code gives them.
struct FGameEvent
{
    const char* Class;
    const char* Name;
    std::vector<FScriptParm> Parms;
};


UStruct* CoreStruct(const char* Name);
const std::vector<FGameEvent>& GameEvents();
bool IsNativeName(UClass* Class, const char* NativeName);
void ActorDefaults(AActor& Defaults);
void SampleWeaponsList(TArray<FWeaponClass>& List);
void PackageWeaponsListMembers(FScriptClassWriter& W);
void PlayerReplicationInfoMembers(FScriptClassWriter& W);
void PawnReplicationInfoMembers(FScriptClassWriter& W);
void SoundReplicationInfoMembers(FScriptClassWriter& W);
void TeamMemberReplicationInfoMembers(FScriptClassWriter& W);
void PawnMembers(FScriptClassWriter& W);
void AIControllerMembers(FScriptClassWriter& W);
void TerroristAIMembers(FScriptClassWriter& W);
void TalvernAIMembers(FScriptClassWriter& W);
void TalvernTeamMembers(FScriptClassWriter& W);
void LadderMembers(FScriptClassWriter& W);
void LadderVolumeMembers(FScriptClassWriter& W);
void BlockingVolumeMembers(FScriptClassWriter& W);
void DoorMembers(FScriptClassWriter& W);
void DeploymentZoneMembers(FScriptClassWriter& W);
void DZoneRectangleMembers(FScriptClassWriter& W);
void DZoneCircleMembers(FScriptClassWriter& W);
void DZonePathMembers(FScriptClassWriter& W);
void DZonePathNodeMembers(FScriptClassWriter& W);
void DZonePointMembers(FScriptClassWriter& W);
void DZoneRandomPointsMembers(FScriptClassWriter& W);
void DZoneRandomPointNodeMembers(FScriptClassWriter& W);
void DZoneWaveMembers(FScriptClassWriter& W);
void HostageAIMembers(FScriptClassWriter& W);
void TerroristMgrMembers(FScriptClassWriter& W);
void ActionSpotMembers(FScriptClassWriter& W);
void TalvernMembers(FScriptClassWriter& W);
void TerroristMembers(FScriptClassWriter& W);
void GameplaySettingsMembers(FScriptClassWriter& W);
void EngineWeaponMembers(FScriptClassWriter& W);
void WeaponsMembers(FScriptClassWriter& W);
void HostageMembers(FScriptClassWriter& W);
void PlayerControllerMembers(FScriptClassWriter& W);
void InteractiveObjectMembers(FScriptClassWriter& W);
void IOObjectMembers(FScriptClassWriter& W);
void RotatingDoorMembers(FScriptClassWriter& W);
void SoundVolumeMembers(FScriptClassWriter& W);
void WallHitMembers(FScriptClassWriter& W);
void GrenadeDecalMembers(FScriptClassWriter& W);
void BulletFizzMembers(FScriptClassWriter& W);
void FootStepMembers(FScriptClassWriter& W);
void DecalMembers(FScriptClassWriter& W);
void DecalGroupMembers(FScriptClassWriter& W);
void DecalManagerMembers(FScriptClassWriter& W);
void ScriptedSequenceMembers(FScriptClassWriter& W);
void ScriptedActionMembers(FScriptClassWriter& W);
void GotoActionSpotMembers(FScriptClassWriter& W);
void MoveToPointMembers(FScriptClassWriter& W);
void ScriptedControllerMembers(FScriptClassWriter& W);
void GameOptionsMembers(FScriptClassWriter& W);
void GameManagerMembers(FScriptClassWriter& W);
void AbstractGameInfoMembers(FScriptClassWriter& W);
void GameInfoMembers(FScriptClassWriter& W);
void MissionObjectiveMgrMembers(FScriptClassWriter& W);
void WaitForEventMembers(FScriptClassWriter& W);
void GameReplicationInfoMembers(FScriptClassWriter& W);
void RoseDesVentsMembers(FScriptClassWriter& W);
void SBRopeActorMembers(FScriptClassWriter& W);
void SBPatchActorMembers(FScriptClassWriter& W);
void SBChainActorMembers(FScriptClassWriter& W);
void WriteAbstract();
void WriteKvEngine();
UFunction* WriteSampleWeaponChoice(FScriptClassWriter& W);
void WriteSampleWeaponChoiceBodies(UClass* Class);
UClass* WriteSamplePlayerController(UPackage* Game);
void WriteSamplePlayerKit(FScriptAssembler& Body, UProperty* PC, UProperty* P, UClass* PlayerClass);
UClass* WriteSampleMissionGame(UPackage* Game, UClass* PlayerClass);
void SampleTerroristHearing(FScriptClassWriter& W);
void WriteSampleMissionController(UPackage* Game);
void WriteSampleBackupController(UPackage* Game);
void WriteSampleTeam(UPackage* Game);
void SampleDoorUnlock(FScriptClassWriter& W);
UProperty* SampleFollowerDoor(FScriptClassWriter& W);
void WriteSampleTeamController(UPackage* Game);
void WriteSampleWaveController(UPackage* Game);
void WriteSampleHostageController(UPackage* Game);
UClass* SampleControllerClass(UPackage* Game, const char* Name);
UClass* WriteSampleTerroristSoundInfo(UPackage* Game);
void WriteSampleMissionTerrorist(UPackage* Game);
void WritePracticeModeGame(UPackage* Game);
void WriteSampleDoorSwing(FScriptClassWriter& W);
void WriteSampleDoor(UPackage* Game);
void NoiseMgrMembers(FScriptClassWriter& W);
void WriteNoiseMgrNotes(UClass* GameClass);
void WriteKvGame(UBOOL bTestClasses);
void WriteSampleRifle();
void WriteSampleMP5();
void LoadSampleModelMesh(FScriptClassWriter& W, const char* Path = "SampleMeshes.ChainLink");
void WriteSampleGrenade();
void WriteKvWeapons();
void WriteKvGameplay();
std::vector<FScriptParm> GameNativeParms(INT Number);

// The script of native class C: its defaults start from its superclass's
// as their scripts left them (a record made before copied the native ones);
// Members adds its properties; then its natives, its events and, for
// actors, the actor's defaults.
template <class C>
void WriteClass(void (*Members)(FScriptClassWriter&) = nullptr)
{
    // While its script is written the record's layout ends at its super's
    // data: the defaults are made over the whole record before.
    UObject::InitClassDefaultObject(C::StaticClass()->Defaults.GetTypedData(), C::StaticClass(), 0);
    FScriptClassWriter W(XN_NATIVE_SCRIPT(C));
    if (Members)
        Members(W);
    DeclareGameNatives(W);
    for (const FGameEvent& Event : GameEvents())
        if (IsNativeName(W.Class(), Event.Class))
            W.Event(Event.Name, Event.Parms);
    if constexpr (std::is_base_of_v<AActor, C>)
        ActorDefaults(W.Defaults<AActor>());
    W.Finish();
}

} // namespace GameScript
