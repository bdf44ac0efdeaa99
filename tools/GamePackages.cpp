/*
 * Writes the scripts of the game's native classes in memory, then saves the packages that hold
 * them. Each native class goes through WriteClass, which resets the class's defaults, adds its
 * properties, natives and matching events, and finishes it. The event table, the name test and the
 * actor defaults at the top serve that template. WriteGameEngineClasses handles the classes that
 * belong to the engine's own package and saves nothing, while WriteGamePackages runs the
 * per-package writers in a fixed order and saves only after the last of them. Order matters
 * throughout, because a class starts from its superclass's defaults as they stand at that moment,
 * and some steps look up by name what earlier ones made.
 */
#include "tools/GamePackages.h"

#include "tools/GameScript.h"

namespace GameScript
{
// Looks the struct up inside the script class of UObject, so only structs declared there are
// found, such as Vector and Rotator. A missing one stops the run here, before a null struct can
// end up in a parameter type.
UStruct* CoreStruct(const char* Name)
{
    UStruct* Struct = FindObject<UStruct>(UObject::StaticClass(), Name);
    if (!Struct)
        appErrorf("Write the core's script before the game's: no struct %s", Name);
    return Struct;
}

// The table is built once, on the first call, and the same list is returned from then on.
// WriteClass calls this for every class it writes, so the first class written already needs the
// core's structs in place, even if that class has no events of its own.
const std::vector<FGameEvent>& GameEvents()
{
    static const std::vector<FGameEvent> Events = [] {
        // These types are shared by the entries below. Looking the structs up inside the
        // initializer, not at program start, delays the search until a class is being written.
        const FScriptType Vector = T::Struct(CoreStruct("Vector"));
        const FScriptType Rotator = T::Struct(CoreStruct("Rotator"));
        const FScriptType Actor = T::Object(AActor::StaticClass());
        const FScriptType Pawn = T::Object(APawn::StaticClass());
        // A return value is one more parameter, marked P::Return. The entries put it after the
        // real arguments: GetSkill lists Kind first and then its float result.
        auto Returns = [](FScriptType Type) { return FScriptParm{"ReturnValue", Type, P::Return}; };
        // Each entry names its class with the native prefix, then the event, then the parameters
        // in call order. An entry takes effect only when WriteClass runs for exactly that class:
        // "AKvPawn" events are declared on KvPawn alone and not again on classes below it. A new
        // entry for a class that is never written that way declares nothing.
        return std::vector<FGameEvent>{
            // KvEngine.
            {"UKvInteractionRoseDesVents",
             "DrawTextCenteredInBox",
             {{"Canvas", T::Object(UCanvas::StaticClass())},
              {"Text", T::Str()},
              {"X", T::Float()},
              {"Y", T::Float()},
              {"XL", T::Float()},
              {"YL", T::Float()}}},
            {"AKvPawn", "AttenuateEffect", {}},
            {"AKvPawn", "PlayLandingAnimation", {{"ImpactVel", T::Float()}}},
            {"AKvPawn", "PlayJump", {}},
            {"AKvPawn", "PlayFalling", {}},
            {"AKvPawn", "EndOfGrenadeEffect", {{"Effect", T::Byte()}}},
            {"AKvPawn", "GetMaximumWounds", {Returns(T::Int())}},
            {"AKvPawn", "GetStanceReticuleModifier", {Returns(T::Float())}},
            {"AKvPawn", "IsBodyEffected", {Returns(T::Bool())}},
            {"AKvPawn", "IsStationary", {Returns(T::Bool())}},
            {"AKvPawn", "KvDied", {{"Killer", Pawn}, {"Momentum", Vector}}},
            {"AKvPawn", "KvMakeMovementNoise", {}},
            {"AKvPawn", "PlayPeekingAnim", {{"bPeek", T::Bool()}}},
            {"AKvPawn", "PlaySpecialPendingAction", {{"Action", T::Byte()}}},
            {"AKvPawn", "PlaySurfaceSwitch", {}},
            {"AKvPawn", "PotentialOpenDoor", {{"DoorNode", Actor}}},
            {"AKvPawn", "RemovePotentialOpenDoor", {{"DoorNode", Actor}}},
            {"AKvPawn", "SetNextPendingAction", {{"Action", T::Byte()}, {"Parameter", T::Int()}}},
            {"AKvPawn", "SetRotationOffset", {{"Offset", Rotator}}},
            {"AKvPawn", "SetWoundedHealthState", {{"Wounds", T::Int()}}},
            {"AKvPawn", "GetSkill", {{"Kind", T::Byte()}, Returns(T::Float())}},
            {"AKvPawn", "StartPeeking", {{"bPeek", T::Bool()}}},
            {"AKvPawn", "WhichBodyPartWasHit", {{"HitLocation", Vector}, {"Momentum", Vector}, Returns(T::Byte())}},
            {"AKvPawn", "FaceRotation", {{"NewRotation", Rotator}, {"DeltaTime", T::Float()}}},
            {"AKvPawn", "GunShouldFollowHead", {Returns(T::Bool())}},
            {"AKvPawn", "EyePosition", {Returns(Vector)}},
            {"AKvTerrorist", "FinishInitialization", {}},
            {"AKvPlayerController", "ClientPlaySoundFizz", {{"Start", Vector}, {"End", Vector}}},
            {"AKvPlayerController",
             "ClientPlayVoices",
             {{"Source", Actor},
              {"Line", T::Object(USound::StaticClass())},
              {"Slot", T::Byte()},
              {"Priority", T::Byte()},
              {"bWaitToFinish", T::Bool()},
              {"Delay", T::Float()}}},
            {"AKvPlayerController", "PlayerIsFiring", {Returns(T::Bool())}},
            {"AKvPlayerController", "ResetPeeking", {}},
            {"AKvPlayerController", "ServerStartClosingDoor", {}},
            {"AKvPlayerController", "ServerStartOpeningDoor", {}},
            {"AKvPlayerController", "ServerStopControllingDoor", {}},
            {"AKvPlayerController", "ShouldDrawWeapon", {Returns(T::Bool())}},
            {"AKvPlayerController", "UpdateWeatherEmitter", {}},
            {"AKvPlayerController", "UpdateRotation", {{"DeltaTime", T::Float()}, {"MaxPitch", T::Float()}}},
            {"AKvPlayerController", "HandleDiagonalStrafing", {}},
            {"AKvPlayerController", "PassedYawLimit", {{"Offset", Rotator}, Returns(T::Bool())}},
            {"AKvAIController", "CanOpenDoor", {{"RotatingDoor", Actor}, Returns(T::Bool())}},
            {"AKvAIController", "KvSetMovement", {{"Pace", T::Byte()}}},
            {"AKvAIController", "OpenDoorFailed", {}},
            {"AKvTalvernAI", "AttackTimer", {}},
            {"AKvTalvernAI", "StopAttack", {}},
            {"AKvTalvernAI", "GetGrenadeDirection", {{"Target", Actor}, {"TargetLocation", Vector}, Returns(Rotator)}},
            {"AKvTerroristAI",
             "GotoPointAndSearch",
             {{"Location", Vector},
              {"Pace", T::Byte()},
              {"Unused", T::Int()},
              {"SearchValue", T::Float()},
              {"Mode", T::Byte()}}},
            {"AKvTerroristAI", "GotoPointToAttack", {{"Destination", Vector}, {"Enemy", Pawn}}},
            {"AKvTerroristAI", "GotoStateAttackActionSpot", {}},
            {"AKvTerroristAI", "GotoStateEngageByThreat", {{"ThreatLocation", Vector}}},
            {"AKvTerroristAI", "IsReadyToFire", {{"Target", Pawn}, Returns(T::Bool())}},
            {"AKvTalvernTeam", "RequestFormationChange", {{"Formation", T::Byte()}}},
            {"AKvTalvernTeam", "UpdateTeamStatus", {{"Member", Pawn}}},
            {"AKvDeploymentZone", "TriggerNoTerroristsLeft", {}},
            {"AKvInteractiveObject", "PlayNextAnimation", {}},
            {"AKvIORotatingDoor", "DoorOpenTowardsActor", {{"Other", Actor}, {"bCheck", T::Bool()}, Returns(T::Bool())}},
            {"AKvGameInfo", "IncrementRoundsFired", {{"Shooter", Pawn}}},
            // Engine: what a human player's pawn tells its weapon as it moves.
            {"AKvEngineWeapon", "PawnIsMoving", {}},
            {"AKvEngineWeapon", "PawnStoppedMoving", {}},
            // KvAbstract.
            {"UKvAbstractNoiseMgr", "Init", {}},
            {"UKvAbstractNoiseMgr", "KvMakeNoise", {{"Type", T::Byte()}, {"Source", Actor}}},
            {"AKvMissionObjectiveMgr", "GetCurrentObjectiveDesc", {Returns(T::Str())}},
            {"AKvMissionObjectiveMgr", "GetDescriptionFailure", {Returns(T::Str())}},
            // KvGameplay.
            {"UKvScriptedAction", "ClearRefs", {}},
            {"UKvScriptedAction", "UsePathNode", {Returns(Actor)}},
            {"AKvScriptedController", "LeaveScripting", {}},
            {"AKvScriptedController", "ReloadAttack", {Returns(T::Bool())}},
            {"AKvScriptedController", "StartAttack", {}},
            {"AKvScriptedController", "StopAttack", {}},
            {"UKvScriptedAction", "ClearRefs", {}},
            {"UKvScriptedAction", "UsePathNode", {Returns(Actor)}},
        };
    }();
    return Events;
}

// The native name of a record: its registered name with its prefix.
bool IsNativeName(UClass* Class, const char* NativeName)
{
    // Skips the one prefix letter and compares the rest without regard to case: "AKvPawn" becomes
    // "KvPawn" and matches the class of that name. The whole remainder must match, so
    // "AKvTerroristAI" does not match KvTerrorist. Testing the first character keeps an empty name
    // from being read past its end.
    return NativeName[0] && appStricmp(NativeName + 1, Class->GetName()) == 0;
}

// The actor script's defaults on a native actor class's defaults: the
// records were made before the actor's script set them.
void ActorDefaults(AActor& Defaults)
{
    // Read afresh on each call, so the AActor script must have set its defaults before any actor
    // class is written here.
    const AActor& Actor = *(AActor*)AActor::StaticClass()->GetDefaultObject();
    // WriteClass calls this after the class's own members function, so these six fields end up
    // with AActor's values whatever that function or the superclass gave them. A class that needs
    // another DrawScale, for example, has to set it after this step.
    Defaults.Role = Actor.Role;
    Defaults.DrawScale = Actor.DrawScale;
    Defaults.DrawScale3D = Actor.DrawScale3D;
    Defaults.bKeepInActorList = Actor.bKeepInActorList;
    Defaults.LightGroups = Actor.LightGroups;
    Defaults.MaxLights = Actor.MaxLights;
}

// Comes first among the package writers, so that classes in the later packages can build on these.
// Classes passed without a members function still get their natives, events and defaults from
// WriteClass; they merely add no properties.
void WriteAbstract()
{
    WriteClass<AKvAbstractBullet>();
    WriteClass<AKvAbstractExtractionZone>();
    WriteClass<AKvAbstractFirstPersonWeapon>();
    WriteClass<AKvAbstractGadget>();
    WriteClass<AKvAbstractGameInfo>(&AbstractGameInfoMembers);
    WriteClass<AKvAbstractHUD>(&AbstractHudMembers);
    WriteClass<AKvAbstractInsertionZone>();
    // One property does not need a named members function. The lambda captures nothing, so it
    // converts to the plain function pointer WriteClass takes. The property is typed as a general
    // AActor reference.
    WriteClass<AKvAbstractWeapon>(
        [](FScriptClassWriter& W) { XN_SCRIPT_MEMBER(W, AKvAbstractWeapon, m_FPWeapon, T::Object(AActor::StaticClass())); });
    WriteClass<AKvMissionObjectiveMgr>(&MissionObjectiveMgrMembers);
    WriteClass<UKvAbstractNoiseMgr>();
}

// Keep a base class above the classes derived from it when adding a line. WriteClass copies the
// superclass's defaults at the moment it runs, so values a base's script sets later would not
// reach a class already written.
void WriteKvEngine()
{
    WriteClass<AKvPawn>(&PawnMembers);
    WriteClass<AKvTalvern>(&TalvernMembers);
    WriteClass<AKvTerrorist>(&TerroristMembers);
    WriteClass<AKvHostage>(&HostageMembers);
    WriteClass<AKvAIController>(&AIControllerMembers);
    WriteClass<AKvTalvernAI>(&TalvernAIMembers);
    WriteClass<AKvTerroristAI>(&TerroristAIMembers);
    WriteClass<AKvHostageAI>(&HostageAIMembers);
    WriteClass<AKvTalvernTeam>(&TalvernTeamMembers);
    WriteClass<AKvEnvironmentNode>();
    WriteClass<AKvPlayerController>(&PlayerControllerMembers);
    WriteClass<AKvDeploymentZone>(&DeploymentZoneMembers);
    WriteClass<AKvDZoneCircle>(&DZoneCircleMembers);
    WriteClass<AKvDZonePath>(&DZonePathMembers);
    WriteClass<AKvDZonePoint>(&DZonePointMembers);
    WriteClass<AKvDZoneRandomPoints>(&DZoneRandomPointsMembers);
    WriteClass<AKvDZoneRectangle>(&DZoneRectangleMembers);
    WriteClass<AKvDZoneWave>(&DZoneWaveMembers);
    WriteClass<AKvDZonePathNode>(&DZonePathNodeMembers);
    WriteClass<AKvDZoneRandomPointNode>(&DZoneRandomPointNodeMembers);
    WriteClass<AKvInteractiveObject>(&InteractiveObjectMembers);
    WriteClass<AKvIActionObject>();
    WriteClass<AKvIOObject>(&IOObjectMembers);
    WriteClass<AKvIORotatingDoor>(&RotatingDoorMembers);
    WriteClass<AKvIOSound>();
    WriteClass<AKvDoor>(&DoorMembers);
    WriteClass<AKvLadder>(&LadderMembers);
    WriteClass<AKvLadderVolume>(&LadderVolumeMembers);
    WriteClass<AKvStairs>();
    WriteClass<AKvStairVolume>();
    WriteClass<AKvStairOrientation>();
    WriteClass<AKvBlockingVolume>(&BlockingVolumeMembers);
    WriteClass<AKvGrenadeDecal>(&GrenadeDecalMembers);
    WriteClass<AKvBulletFizz>(&BulletFizzMembers);
    WriteClass<AKvHostageMgr>();
    WriteClass<AKvSoundReplicationInfo>(&SoundReplicationInfoMembers);
    WriteClass<AKvTeamMemberReplicationInfo>(&TeamMemberReplicationInfoMembers);
    WriteClass<AKvGameReplicationInfo>(&GameReplicationInfoMembers);
    WriteClass<APSX2VoiceChatManagerInterface2>();
    WriteClass<AKvVoiceChatGameplayManager>();
    WriteClass<UKvInteractionMiniMap>(&HudMiniMapMembers);
    WriteClass<UKvInteractionRoseDesVents>(&RoseDesVentsMembers);
    WriteClass<UKvTerroristMgr>(&TerroristMgrMembers);
    WriteClass<UKvSBRope>();
    WriteClass<UKvSBChain>();
    WriteClass<AKvSBRopeActor>(&SBRopeActorMembers);
    WriteClass<AKvSBChainActor>(&SBChainActorMembers);
    WriteClass<UKvSBPatch>();
    WriteClass<UKvSBStripDoor>();
    WriteClass<AKvSBPatchActor>(&SBPatchActorMembers);
    WriteClass<AKvSBStripDoorActor>();
}



// Native classes come first, then the sample classes, which are created in the same package. The
// test classes are added only on request, so a normal run leaves them out of the saved package.
void WriteKvGame(UBOOL bTestClasses)
{
    WriteClass<AKvGameInfo>(&GameInfoMembers);
    WriteClass<AKvHUD>(&HudMembers);
    WriteHudPostFadeRender();
    WriteClass<AKvMultiPlayerGameInfo>();
    WriteClass<AKvSoundVolume>(&SoundVolumeMembers);
    WriteClass<UKvFileManager>();
    WriteClass<UKvMObjWaitForEvent>(&WaitForEventMembers);
    WriteClass<UKvNoiseMgr>(&NoiseMgrMembers);
    WriteClass<UKvPreloadClass>();
    WriteClass<UKvGameManager>();
    // The package is taken from a native class that lives in it, so the sample classes below land
    // beside AKvGameInfo and are saved in the same file.
    UPackage* Game = (UPackage*)AKvGameInfo::StaticClass()->GetOuter();
    WriteSampleTalvern(Game);
    // Reads from the inside out: the player controller is written first, its class is handed to
    // the mission game, and the mission game's class is handed to the noise notes.
    WriteNoiseMgrNotes(WriteSampleMissionGame(Game, WriteSamplePlayerController(Game)));
    WriteSampleDoor(Game);
    WriteSampleMissionController(Game);
    WriteSampleBackupController(Game);
    WriteSampleTeam(Game);
    // The next step finds the player controller, the Talvern and this team controller by name, so
    // all three have to be written before it.
    WriteSampleTeamController(Game);
    // The player's orders reach his team member's controller.
    SamplePlayerVoiceBodies(FindObject<UClass>(Game, "SamplePlayerController"), FindObject<UClass>(Game, "SampleTalvern"),
                            FindObject<UClass>(Game, "SampleTeamController"));
    // This class is completed later: WriteGamePackages adds its scripted bodies once the
    // KvGameplay classes have been written.
    WriteSampleWaveController(Game);
    WriteSampleHostageController(Game);
    WriteSampleMissionTerrorist(Game);
    WritePracticeModeGame(Game);
    WriteSampleHudGame(Game);
    WriteSampleLobbyGame(Game);
    WriteMenuInteractionClasses(Game);
    // Both test games are bare subclasses of AGameInfo: the writer is created and finished at
    // once, with no properties, events or code added.
    if (bTestClasses)
        for (const char* Name : {"KvPracticeModeGameForSplitScreen", "KvTerroristHuntGameForSplitScreen"})
            FScriptClassWriter(Game, Name, AGameInfo::StaticClass()).Finish();
}


// The native weapon classes are written before the sample weapons. The function as a whole has to
// run before WriteKvGame, whose sample player depends on the rifle.
void WriteKvWeapons()
{
    WriteClass<AKvWeapons>(&WeaponsMembers);
    WriteClass<AKvGadget>();
    WriteClass<AKvGrenadeWeapon>();
    WriteClass<AKvDemolitionsGadget>();
    WriteClass<AKvGrenade>();
    WriteClass<AKvSmokeCloud>();
    WriteSampleRifle();
    WriteSampleMP5();
    WriteSampleGrenade();
}

// Runs after WriteKvGame, yet one KvGame class still depends on the actions written here, which is
// why its bodies are filled in afterwards by WriteGamePackages.
void WriteKvGameplay()
{
    WriteClass<AKvScriptedSequence>(&ScriptedSequenceMembers);
    WriteClass<AKvScriptedController>(&ScriptedControllerMembers);
    WriteClass<AKvBlackHawk>();
    WriteClass<UKvScriptedAction>(&ScriptedActionMembers);
    WriteClass<UKvLatentScriptedAction>();
    WriteClass<UKvACTION_GotoActionSpot>(&GotoActionSpotMembers);
    WriteClass<UKvACTION_MoveToPoint>(&MoveToPointMembers);
    WriteClass<UKvScriptedEvent>();
}
} // namespace GameScript

// Has to run before WriteGamePackages, since the game's classes take their starting defaults from
// these. It only fills the classes in; they reach a file when the engine's package is saved.
void WriteGameEngineClasses()
{
    using namespace GameScript;
    // The engine's classes below which the game's lie: a record whose
    // script is not written keeps its whole size, which the game's class
    // may not begin inside.
    WriteClass<UKvGameplaySettings>(&GameplaySettingsMembers);
    // The event table is shared with the game's packages, so this call also declares PawnIsMoving
    // and PawnStoppedMoving, which therefore go into the engine's package.
    WriteClass<AKvEngineWeapon>(&EngineWeaponMembers);
    WriteClass<AKvEngineFirstPersonWeapon>();
    WriteClass<AKvAbstractSoundReplicationInfo>();
    WriteClass<AKvAbstractHostageMgr>();
    WriteClass<UKvAbstractTerroristMgr>();
    WriteClass<UKvMissionObjectiveBase>();
    WriteClass<AHUD>(&HudBaseMembers);
    // Stays ahead of the game and player replication infos below, which derive from it and start
    // from its defaults.
    WriteClass<AReplicationInfo>();
    WriteClass<AGameReplicationInfo>();
    WriteClass<APlayerReplicationInfo>(&PlayerReplicationInfoMembers);
    WriteClass<ABlockingVolume>();
    WriteClass<ALadderVolume>();
    WriteClass<AKvFootStep>(&FootStepMembers);
    WriteClass<AKvDecalsBase>();
    WriteClass<AKvWallHit>(&WallHitMembers);
    WriteClass<AKvDecal>(&DecalMembers);
    WriteClass<AKvDecalManager>(&DecalManagerMembers);
    WriteClass<AKvDecalGroup>(&DecalGroupMembers);
    WriteClass<AKvMultiPurposeVolume>();
    WriteClass<AKvPawnReplicationInfo>(&PawnReplicationInfoMembers);
    WriteClass<UKvPackageWeaponsList>(&PackageWeaponsListMembers);
    WriteClass<UKvWeaponsManager>();
    WriteClass<AKvColBox>();
    WriteClass<AKvActionSpot>(&ActionSpotMembers);
    WriteClass<UKvGameOptions>(&GameOptionsMembers);
    WriteClass<UKvAbstractGameManager>(&GameManagerMembers);
}

// All scripts are written before the first package is saved. Saving each package as soon as its
// writer returned would store KvGame without the wave controller's scripted bodies, which are
// added only after KvGameplay.
void WriteGamePackages(UBOOL bTestClasses)
{
    using namespace GameScript;
    WriteAbstract();
    WriteKvEngine();
    // The sample mission's game gives its player the sample rifle.
    WriteKvWeapons();
    WriteKvGame(bTestClasses);
    WriteKvGameplay();
    // The wave's scripted walk reads the scripted sequence's actions.
    SampleWaveScriptedBodies(FindObject<UClass>(AKvGameInfo::StaticClass()->GetOuter(), "SampleWaveController"));
    // Pairs a file name with one native class from the package; any class directly inside that
    // package would serve, since only its outer is used.
    const struct
    {
        UClass* Member;
        const char* File;
    } Packages[] = {
        {AKvAbstractGameInfo::StaticClass(), "KvAbstract.u"}, {AKvPawn::StaticClass(), "KvEngine.u"},
        {AKvGameInfo::StaticClass(), "KvGame.u"},             {AKvWeapons::StaticClass(), "KvWeapons.u"},
        {AKvScriptedSequence::StaticClass(), "KvGameplay.u"},
    };
    for (const auto& Package : Packages)
        SavePackageFile((UPackage*)Package.Member->GetOuter(), Package.File);
    // No native class stands for this package in the table, so it is found by name among the
    // top-level objects and must exist by this point.
    SavePackageFile(FindObject<UPackage>(nullptr, "Kv3rdWeapons"), "Kv3rdWeapons.u");
}

// Makes GameOptionsMembers reachable through GamePackages.h, so a caller need not include
// GameScript.h, which is private to tools/. It adds the properties only. Natives, events and the
// closing Finish, which WriteClass would supply, are left to the owner of the writer.
void WriteGameOptionsMembers(FScriptClassWriter& Writer)
{
    using namespace GameScript;
    GameOptionsMembers(Writer);
}
