/*
 * Runs the class functions of the program's native classes from one table, so that start-up can
 * touch each of them in a single pass. A table row pairs a class name and its package with a small
 * function made from a template, or with null where the class has no such function here.
 * RegisterNativeClasses walks the table from first row to last, calls the functions that are
 * present and drops what they return, then starts the render package, which has no row of its own.
 * The table is constant and the walk keeps no record of its progress, so the allocator behind
 * GMalloc is the only thing that has to exist before the call. The long list of headers is needed
 * because the template uses the full definition of each class it is given.
 */
#include "program/ClassList.h"

#include "core/FMalloc.h"
#include "core/XnCore.h"
#include "ps2render/XnPSX2RenderDevice.h"
#include "sound/XnOvixAudio.h"
#include "sound/XnSound.h"
#include "engine/XnClient.h"
#include "engine/XnEngine.h"
#include "engine/XnGame.h"
#include "engine/XnGameplaySettings.h"
#include "engine/XnGlobalTempObjects.h"
#include "engine/XnInput.h"
#include "engine/XnInteraction.h"
#include "engine/XnInteractionMaster.h"
#include "engine/XnRenderDevice.h"
#include "engine/XnViewport.h"
#include "game/XnKvFileManager.h"
#include "game/XnKvGame.h"
#include "game/XnKvGameInfo.h"
#include "game/XnKvInterface.h"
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
#include "materials/XnCanvas.h"
#include "materials/particles/XnBeamEmitter.h"
#include "materials/particles/XnMeshEmitter.h"
#include "materials/particles/XnParticleSystem.h"
#include "materials/particles/XnSparkEmitter.h"
#include "materials/XnFont.h"
#include "materials/XnMaterial.h"
#include "render/resources/XnRenderResources.h"
#include "materials/XnTexture.h"
#include "menu/interaction/XnKvInteractionRoseDesVents.h"
#include "menu/interaction/XnKvZolvaInteraction.h"
#include "menu/interaction/XnKvZolvaInteractionInGame.h"
#include "menu/interaction/XnKvZolvaInteractionInGameMP.h"
#include "menu/interaction/XnKvZolvaInteractionMain.h"
#include "mesh/AEOceanInfo.h"
#include "mesh/XnAnimNotify.h"
#include "mesh/XnLodMesh.h"
#include "mesh/XnMesh.h"
#include "mesh/XnMeshAnimation.h"
#include "mesh/XnMeshInstance.h"
#include "mesh/XnPrimitive.h"
#include "mesh/XnSkeletalMesh.h"
#include "mesh/XnSkeletalMeshInstance.h"
#include "mesh/XnStaticMeshActor.h"
#include "mesh/XnKvAnimInfo.h"
#include "mesh/XnTerrainInfo.h"
#include "physics/KConstraint.h"
#include "physics/XnConvexVolume.h"
#include "physics/XnFPoly.h"
#include "physics/XnModel.h"
#include "physics/XnMover.h"
#include "physics/XnPawn.h"
#include "physics/XnPrim.h"
#include "program/XnPSX2Client.h"
#include "render/projectors/AKvLightProjector.h"
#include "render/projectors/XnLightProjectorPass.h"
#include "softbody/XnKvRope.h"
#include "softbody/XnSBPatch.h"
#include "softbody/XnSBRope.h"
#include "softbody/XnSoftBodyActor.h"
#include "sound/XnAudioSubsystem.h"
#include "world/OffEngDummy.h"
#include "world/XnActor.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"
#include "world/XnPlayer.h"

namespace
{
// Turns a class into a plain function whose address can stand in the table: StaticClass belongs to
// a different type in each row, while all the table needs is one common signature, no arguments
// and a UClass pointer back. Writing &Register<AActor> makes the compiler generate that one
// function, and this happens only for the classes named in a row. T must therefore be a complete
// type here, not just a forward declaration, so a new row usually needs its header among the
// includes above.
template <class T>
UClass* Register()
{
    // The call is made on the type, so no object of T has to exist. The name is looked up in T and
    // then in its bases: a class that does not declare a StaticClass of its own would still
    // compile here, but would quietly yield its base's class instead. Check that the class
    // declares its own before giving it a row.
    return T::StaticClass();
}
} // namespace

// Each row holds the class name with its A or U prefix, the package name, and the function to call
// or null. Building the table only takes the functions' addresses; no StaticClass runs until
// RegisterNativeClasses walks it. Nothing ties the string to the template argument, so {"ALight",
// "Engine", &Register<ACamera>} would compile: change both together. Rows are not grouped by
// package, for example AKvGameInfo of KvGame stands between AKvIOSound and AKvHostageMgr of
// KvEngine, so code that wants one package has to look through the whole table. NATIVE_CLASS_COUNT
// must follow the rows: one row too many fails to compile, one too few compiles with an empty
// entry at the end.
const FNativeClassEntry GNativeClassList[NATIVE_CLASS_COUNT] = {
    {"AMutator", "Engine", &Register<AMutator>},
    {"AKConstraint", "Engine", &Register<AKConstraint>},
    {"AKBSJoint", "Engine", &Register<AKBSJoint>},
    {"AKHinge", "Engine", &Register<AKHinge>},
    {"AKConeLimit", "Engine", &Register<AKConeLimit>},
    {"UKMeshProps", "Engine", &Register<UKMeshProps>},
    {"UKarmaParams", "Engine", &Register<UKarmaParams>},
    {"UKarmaParamsRBFull", "Engine", &Register<UKarmaParamsRBFull>},
    {"UKarmaParamsSkel", "Engine", &Register<UKarmaParamsSkel>},
    {"AKActor", "Engine", &Register<AKActor>},
    {"AActor", "Engine", &Register<AActor>},
    {"ALight", "Engine", &Register<ALight>},
    {"AClipMarker", "Engine", &Register<AClipMarker>},
    {"APolyMarker", "Engine", &Register<APolyMarker>},
    {"ANote", "Engine", &Register<ANote>},
    {"ALevelInfo", "Engine", &Register<ALevelInfo>},
    {"AGameInfo", "Engine", &Register<AGameInfo>},
    {"ACamera", "Engine", &Register<ACamera>},
    {"AZoneInfo", "Engine", &Register<AZoneInfo>},
    {"ASkyZoneInfo", "Engine", &Register<ASkyZoneInfo>},
    {"UReachSpec", "Engine", &Register<UReachSpec>},
    {"APathNode", "Engine", &Register<APathNode>},
    {"ANavigationPoint", "Engine", &Register<ANavigationPoint>},
    {"ASmallNavigationPoint", "Engine", &Register<ASmallNavigationPoint>},
    {"AScout", "Engine", &Register<AScout>},
    {"AWarpZoneInfo", "Engine", &Register<AWarpZoneInfo>},
    {"APlayerStart", "Engine", &Register<APlayerStart>},
    {"AKeypoint", "Engine", &Register<AKeypoint>},
    {"ATriggers", "Engine", &Register<ATriggers>},
    {"ATrigger", "Engine", &Register<ATrigger>},
    {"AWarpZoneMarker", "Engine", &Register<AWarpZoneMarker>},
    {"AHUD", "Engine", &Register<AHUD>},
    {"ASavedMove", "Engine", &Register<ASavedMove>},
    {"AInfo", "Engine", &Register<AInfo>},
    {"AReplicationInfo", "Engine", &Register<AReplicationInfo>},
    {"APlayerReplicationInfo", "Engine", &Register<APlayerReplicationInfo>},
    {"AKvPawnReplicationInfo", "Engine", &Register<AKvPawnReplicationInfo>},
    {"AInternetInfo", "Engine", &Register<AInternetInfo>},
    {"AGameReplicationInfo", "Engine", &Register<AGameReplicationInfo>},
    {"ULevelSummary", "Engine", &Register<ULevelSummary>},
    {"AController", "Engine", &Register<AController>},
    {"AAIController", "Engine", &Register<AAIController>},
    {"APlayerController", "Engine", &Register<APlayerController>},
    {"ALadder", "Engine", &Register<ALadder>},
    {"ADoor", "Engine", &Register<ADoor>},
    {"ABrush", "Engine", &Register<ABrush>},
    {"AAIScript", "Engine", &Register<AAIScript>},
    {"ALineOfSightTrigger", "Engine", &Register<ALineOfSightTrigger>},
    {"AVolume", "Engine", &Register<AVolume>},
    {"AKvMultiPurposeVolume", "Engine", &Register<AKvMultiPurposeVolume>},
    {"APhysicsVolume", "Engine", &Register<APhysicsVolume>},
    {"ADefaultPhysicsVolume", "Engine", &Register<ADefaultPhysicsVolume>},
    {"ALadderVolume", "Engine", &Register<ALadderVolume>},
    {"AAutoLadder", "Engine", &Register<AAutoLadder>},
    {"USound", "Engine", &Register<USound>},
    {"USoundGen", "Engine", &Register<USoundGen>},
    {"UAudioSubsystem", "Engine", &Register<UAudioSubsystem>},
    {"UBeamEmitter", "Engine", &Register<UBeamEmitter>},
    {"UClient", "Engine", &Register<UClient>},
    {"UViewport", "Engine", &Register<UViewport>},
    {"UCanvas", "Engine", &Register<UCanvas>},
    {"UCheatManager", "Engine", &Register<UCheatManager>},
    {"UPlayerInput", "Engine", &Register<UPlayerInput>},
    {"UEngine", "Engine", &Register<UEngine>},
    {"URenderDevice", "Engine", &Register<URenderDevice>},
    {"UServerCommandlet", "Engine", &Register<UServerCommandlet>},
    {"UGlobalTempObjects", "Engine", &Register<UGlobalTempObjects>},
    {"UPolys", "Engine", &Register<UPolys>},
    {"UFont", "Engine", &Register<UFont>},
    {"UGameEngine", "Engine", &Register<UGameEngine>},
    {"UInput", "Engine", &Register<UInput>},
    {"UInteraction", "Engine", &Register<UInteraction>},
    {"UConsole", "Engine", &Register<UConsole>},
    {"UInteractions", "Engine", &Register<UInteractions>},
    {"UInteractionMaster", "Engine", &Register<UInteractionMaster>},
    {"ULevelBase", "Engine", &Register<ULevelBase>},
    {"ULevel", "Engine", &Register<ULevel>},
    {"ULodMeshInstance", "Engine", &Register<ULodMeshInstance>},
    {"ULodMesh", "Engine", &Register<ULodMesh>},
    {"UMaterial", "Engine", &Register<UMaterial>},
    {"UBitmapMaterial", "Engine", nullptr},
    {"UProxyBitmapMaterial", "Engine", nullptr},
    {"URenderedMaterial", "Engine", nullptr},
    {"UTexCoordMaterial", "Engine", nullptr},
    {"UColorModifier", "Engine", nullptr},
    {"UShader", "Engine", nullptr},
    {"UCombiner", "Engine", nullptr},
    {"UModifier", "Engine", &Register<UModifier>},
    {"UTexModifier", "Engine", nullptr},
    {"UTexPanner", "Engine", nullptr},
    {"UTexScaler", "Engine", nullptr},
    {"UTexRotator", "Engine", nullptr},
    {"UTexOscillator", "Engine", nullptr},
    {"UTexEnvMap", "Engine", nullptr},
    {"UTexMatrix", "Engine", nullptr},
    {"UFinalBlend", "Engine", nullptr},
    {"UMeshInstance", "Engine", &Register<UMeshInstance>},
    {"UMesh", "Engine", &Register<UMesh>},
    {"UMeshEmitter", "Engine", &Register<UMeshEmitter>},
    {"UModel", "Engine", &Register<UModel>},
    {"AMover", "Engine", &Register<AMover>},
    {"UParticleEmitter", "Engine", &Register<UParticleEmitter>},
    {"AEmitter", "Engine", &Register<AEmitter>},
    {"ACollisionMeshActor", "Engine", &Register<ACollisionMeshActor>},
    {"UParticleMaterial", "Engine", nullptr},
    {"APawn", "Engine", &Register<APawn>},
    {"UPlayer", "Engine", &Register<UPlayer>},
    {"UPrimitive", "Engine", &Register<UPrimitive>},
    {"UProjectorPrimitive", "Engine", &Register<UProjectorPrimitive>},
    {"AProjector", "Engine", &Register<AProjector>},
    {"URenderResource", "Engine", &Register<URenderResource>},
    {"UVertexStreamBase", "Engine", &Register<UVertexStreamBase>},
    {"UVertexStreamVECTOR", "Engine", &Register<UVertexStreamVECTOR>},
    {"UVertexStreamCOLOR", "Engine", &Register<UVertexStreamCOLOR>},
    {"UVertexStreamUV", "Engine", &Register<UVertexStreamUV>},
    {"UVertexStreamPosNormTex", "Engine", &Register<UVertexStreamPosNormTex>},
    {"UVertexBuffer", "Engine", &Register<UVertexBuffer>},
    {"UIndexBuffer", "Engine", &Register<UIndexBuffer>},
    {"USkinVertexBuffer", "Engine", &Register<USkinVertexBuffer>},
    {"UMeshAnimation", "Engine", &Register<UMeshAnimation>},
    {"UAnimation", "Engine", &Register<UAnimation>},
    {"USkeletalMesh", "Engine", &Register<USkeletalMesh>},
    {"USkeletalMeshInstance", "Engine", &Register<USkeletalMeshInstance>},
    {"USparkEmitter", "Engine", &Register<USparkEmitter>},
    {"USpriteEmitter", "Engine", &Register<USpriteEmitter>},
    {"UStaticMesh", "Engine", &Register<UStaticMesh>},
    {"UStaticMeshInstance", "Engine", &Register<UStaticMeshInstance>},
    {"AStaticMeshActor", "Engine", &Register<AStaticMeshActor>},
    {"UTerrainSector", "Engine", &Register<UTerrainSector>},
    {"UTerrainPrimitive", "Engine", &Register<UTerrainPrimitive>},
    {"ATerrainInfo", "Engine", &Register<ATerrainInfo>},
    {"UTexture", "Engine", &Register<UTexture>},
    {"UPalette", "Engine", nullptr},
    {"UCubemap", "Engine", nullptr},
    {"UConvexVolume", "Engine", &Register<UConvexVolume>},
    {"APotentialClimbWatcher", "Engine", &Register<APotentialClimbWatcher>},
    {"AAIMarker", "Engine", &Register<AAIMarker>},
    {"ABlockingVolume", "Engine", &Register<ABlockingVolume>},
    {"UAnimNotify", "Engine", &Register<UAnimNotify>},
    {"UAnimNotify_Sound", "Engine", &Register<UAnimNotify_Sound>},
    {"UAnimNotify_Effect", "Engine", &Register<UAnimNotify_Effect>},
    {"UAnimNotify_Script", "Engine", &Register<UAnimNotify_Script>},
    {"UAnimNotify_Scripted", "Engine", &Register<UAnimNotify_Scripted>},
    {"UConstantMaterial", "Engine", nullptr},
    {"UConstantColor", "Engine", nullptr},
    {"UAnimNotify_DestroyEffect", "Engine", &Register<UAnimNotify_DestroyEffect>},
    {"AAntiPortalActor", "Engine", &Register<AAntiPortalActor>},
    {"UKvZolvaInteraction", "Engine", &Register<UKvZolvaInteraction>},
    {"AKvLightBeam", "Engine", &Register<AKvLightBeam>},
    {"AKvHeatShimmer", "Engine", &Register<AKvHeatShimmer>},
    {"AKvLightProjector", "Engine", &Register<AKvLightProjector>},
    {"UKvLightBitmapMaterial", "Engine", &Register<UKvLightBitmapMaterial>},
    {"UKvPackageWeaponsList", "Engine", &Register<UKvPackageWeaponsList>},
    {"UKvRope", "Engine", &Register<UKvRope>},
    {"AKvRopeActor", "Engine", &Register<AKvRopeActor>},
    {"UKvSoftBody", "Engine", &Register<UKvSoftBody>},
    {"AKvSoftBodyActor", "Engine", &Register<AKvSoftBodyActor>},
    {"AKvSBAttachment", "Engine", &Register<AKvSBAttachment>},
    {"UKvAnimInfo", "Engine", &Register<UKvAnimInfo>},
    {"UKvAbstractGameManager", "Engine", &Register<UKvAbstractGameManager>},
    {"UVertexColor", "Engine", nullptr},
    {"UEBumpmap", "Engine", nullptr},
    {"UEFur", "Engine", nullptr},
    {"UEModifier", "Engine", &Register<UEModifier>},
    {"UEGlow", "Engine", nullptr},
    {"AEOceanInfo", "Engine", &Register<AEOceanInfo>},
    {"UPSX2Client", "PSX2Drv", &Register<UPSX2Client>},
    {"UPSX2Viewport", "PSX2Drv", &Register<UPSX2Viewport>},
    {"UOvixAudioSubsystem", "OvixAudio", &Register<UOvixAudioSubsystem>},
    {"AInternetLink", "IpDrv", &Register<AInternetLink>},
    {"AUdpLink", "IpDrv", &Register<AUdpLink>},
    {"ATcpLink", "IpDrv", &Register<ATcpLink>},
    {"AUdpBeacon", "IpDrv", &Register<AUdpBeacon>},
    {"AXBOXServerBeacon", "IpDrv", &Register<AXBOXServerBeacon>},
    {"AXBOXClientBeaconReceiver", "IpDrv", &Register<AXBOXClientBeaconReceiver>},
    {"AKvAbstractWeapon", "KvAbstract", &Register<AKvAbstractWeapon>},
    {"AKvAbstractGameInfo", "KvAbstract", &Register<AKvAbstractGameInfo>},
    {"AKvMissionObjectiveMgr", "KvAbstract", &Register<AKvMissionObjectiveMgr>},
    {"AKvAbstractGadget", "KvAbstract", &Register<AKvAbstractGadget>},
    {"AKvAbstractFirstPersonWeapon", "KvAbstract", &Register<AKvAbstractFirstPersonWeapon>},
    {"UKvAbstractNoiseMgr", "KvAbstract", &Register<UKvAbstractNoiseMgr>},
    {"AKvPawn", "KvEngine", &Register<AKvPawn>},
    {"AKvTerrorist", "KvEngine", &Register<AKvTerrorist>},
    {"AKvTalvern", "KvEngine", &Register<AKvTalvern>},
    {"AKvAIController", "KvEngine", &Register<AKvAIController>},
    {"AKvTalvernAI", "KvEngine", &Register<AKvTalvernAI>},
    {"AKvTerroristAI", "KvEngine", &Register<AKvTerroristAI>},
    {"AKvTalvernTeam", "KvEngine", &Register<AKvTalvernTeam>},
    {"AKvHostageAI", "KvEngine", &Register<AKvHostageAI>},
    {"AKvHostage", "KvEngine", &Register<AKvHostage>},
    {"AKvLadder", "KvEngine", &Register<AKvLadder>},
    {"AKvEnvironmentNode", "KvEngine", &Register<AKvEnvironmentNode>},
    {"AKvDoor", "KvEngine", &Register<AKvDoor>},
    {"AKvStairs", "KvEngine", &Register<AKvStairs>},
    {"AKvDeploymentZone", "KvEngine", &Register<AKvDeploymentZone>},
    {"AKvDZoneRandomPoints", "KvEngine", &Register<AKvDZoneRandomPoints>},
    {"AKvDZoneRandomPointNode", "KvEngine", &Register<AKvDZoneRandomPointNode>},
    {"AKvDZoneCircle", "KvEngine", &Register<AKvDZoneCircle>},
    {"AKvDZonePath", "KvEngine", &Register<AKvDZonePath>},
    {"AKvDZonePathNode", "KvEngine", &Register<AKvDZonePathNode>},
    {"AKvDZonePoint", "KvEngine", &Register<AKvDZonePoint>},
    {"AKvDZoneRectangle", "KvEngine", &Register<AKvDZoneRectangle>},
    {"AKvDZoneWave", "KvEngine", &Register<AKvDZoneWave>},
    {"AKvStairOrientation", "KvEngine", &Register<AKvStairOrientation>},
    {"AKvStairVolume", "KvEngine", &Register<AKvStairVolume>},
    {"AKvInteractiveObject", "KvEngine", &Register<AKvInteractiveObject>},
    {"AKvIActionObject", "KvEngine", &Register<AKvIActionObject>},
    {"AKvIOObject", "KvEngine", &Register<AKvIOObject>},
    {"UKvTerroristMgr", "KvEngine", &Register<UKvTerroristMgr>},
    {"AKvLadderVolume", "KvEngine", &Register<AKvLadderVolume>},
    {"AKvIORotatingDoor", "KvEngine", &Register<AKvIORotatingDoor>},
    {"AKvSoundReplicationInfo", "KvEngine", &Register<AKvSoundReplicationInfo>},
    {"AKvBulletFizz", "KvEngine", &Register<AKvBulletFizz>},
    {"AKvIOSound", "KvEngine", &Register<AKvIOSound>},
    {"AKvGameInfo", "KvGame", &Register<AKvGameInfo>},
    {"AKvHostageMgr", "KvEngine", &Register<AKvHostageMgr>},
    {"UKvNoiseMgr", "KvGame", &Register<UKvNoiseMgr>},
    {"AKvSoundVolume", "KvGame", &Register<AKvSoundVolume>},
    {"UKvFileManager", "KvGame", &Register<UKvFileManager>},
    {"UKvZolvaInteractionMain", "KvGame", &Register<UKvZolvaInteractionMain>},
    {"UKvZolvaInteractionInGame", "KvGame", &Register<UKvZolvaInteractionInGame>},
    {"UKvZolvaInteractionInGameMP", "KvGame", &Register<UKvZolvaInteractionInGameMP>},
    {"AKvWeapons", "KvWeapons", &Register<AKvWeapons>},
    {"AKvGadget", "KvWeapons", &Register<AKvGadget>},
    {"AKvSmokeCloud", "KvWeapons", &Register<AKvSmokeCloud>},
    {"AKvPlayerController", "KvEngine", &Register<AKvPlayerController>},
    {"AKvAbstractExtractionZone", "KvAbstract", &Register<AKvAbstractExtractionZone>},
    {"AKvGameReplicationInfo", "KvEngine", &Register<AKvGameReplicationInfo>},
    {"AKvAbstractHUD", "KvAbstract", &Register<AKvAbstractHUD>},
    {"AKvAbstractInsertionZone", "KvAbstract", &Register<AKvAbstractInsertionZone>},
    {"AKvHUD", "KvGame", &Register<AKvHUD>},
    {"AKvMultiPlayerGameInfo", "KvGame", &Register<AKvMultiPlayerGameInfo>},
    {"AKvGrenadeWeapon", "KvWeapons", &Register<AKvGrenadeWeapon>},
    {"AKvDemolitionsGadget", "KvWeapons", &Register<AKvDemolitionsGadget>},
    {"AKvGrenade", "KvWeapons", &Register<AKvGrenade>},
    {"AKvFootStep", "Engine", &Register<AKvFootStep>},
    {"AKvTeamMemberReplicationInfo", "KvEngine", &Register<AKvTeamMemberReplicationInfo>},
    {"AKvBlockingVolume", "KvEngine", &Register<AKvBlockingVolume>},
    {"UKvInteractionRoseDesVents", "KvEngine", &Register<UKvInteractionRoseDesVents>},
    {"UKvInteractionMiniMap", "KvEngine", &Register<UKvInteractionMiniMap>},
    {"AKvSBPatchActor", "KvEngine", &Register<AKvSBPatchActor>},
    {"AKvSBRopeActor", "KvEngine", &Register<AKvSBRopeActor>},
    {"AKvSBChainActor", "KvEngine", &Register<AKvSBChainActor>},
    {"AKvSBStripDoorActor", "KvEngine", &Register<AKvSBStripDoorActor>},
    {"UKvSBPatch", "KvEngine", &Register<UKvSBPatch>},
    {"UKvSBRope", "KvEngine", &Register<UKvSBRope>},
    {"UKvSBChain", "KvEngine", &Register<UKvSBChain>},
    {"UKvSBStripDoor", "KvEngine", &Register<UKvSBStripDoor>},
    {"AKvScriptedSequence", "KvGameplay", &Register<AKvScriptedSequence>},
    {"UKvScriptedAction", "KvGameplay", &Register<UKvScriptedAction>},
    {"UKvLatentScriptedAction", "KvGameplay", &Register<UKvLatentScriptedAction>},
    {"UKvACTION_MoveToPoint", "KvGameplay", &Register<UKvACTION_MoveToPoint>},
    {"UKvACTION_GotoActionSpot", "KvGameplay", &Register<UKvACTION_GotoActionSpot>},
    {"AKvScriptedController", "KvGameplay", &Register<AKvScriptedController>},
    {"UKvMObjWaitForEvent", "KvGame", &Register<UKvMObjWaitForEvent>},
    {"UKvPreloadClass", "KvGame", &Register<UKvPreloadClass>},
    {"UKvScriptedEvent", "KvGameplay", &Register<UKvScriptedEvent>},
    {"AKvBlackHawk", "KvGameplay", &Register<AKvBlackHawk>},
    {"AKvGlowLight", "Engine", &Register<AKvGlowLight>},
    {"AKvTalvernCoverSpot", "Engine", &Register<AKvTalvernCoverSpot>},
    {"AKvAbstractCircumstantialActionQuery", "Engine", &Register<AKvAbstractCircumstantialActionQuery>},
    {"AKvDecalManager", "Engine", &Register<AKvDecalManager>},
    {"AKvDecalGroup", "Engine", &Register<AKvDecalGroup>},
    {"AKvDecalsBase", "Engine", &Register<AKvDecalsBase>},
    {"AKvWallHit", "Engine", &Register<AKvWallHit>},
    {"AKvDecal", "Engine", &Register<AKvDecal>},
    {"AKvGrenadeDecal", "KvEngine", &Register<AKvGrenadeDecal>},
    {"UKvGameOptions", "Engine", &Register<UKvGameOptions>},
    {"UKvGameplaySettings", "Engine", &Register<UKvGameplaySettings>},
    {"UKvMissionDescription", "Engine", &Register<UKvMissionDescription>},
    {"UKvServerInfo", "Engine", &Register<UKvServerInfo>},
    {"AMapList", "Engine", &Register<AMapList>},
    {"AKvMapList", "Engine", &Register<AKvMapList>},
    {"UKvAbstractTerroristMgr", "Engine", &Register<UKvAbstractTerroristMgr>},
    {"UKvWeaponsManager", "Engine", &Register<UKvWeaponsManager>},
    {"UKvMissionObjectiveBase", "Engine", &Register<UKvMissionObjectiveBase>},
    {"UKvTexturesManager", "Engine", &Register<UKvTexturesManager>},
    {"UKvHudTextures", "Engine", &Register<UKvHudTextures>},
    {"UKvTrainingTextures", "Engine", &Register<UKvTrainingTextures>},
    {"UTexCoordSource", "Engine", nullptr},
    {"AKvVoiceChatGameplayManager", "KvEngine", &Register<AKvVoiceChatGameplayManager>},
    {"AKvEngineWeapon", "Engine", &Register<AKvEngineWeapon>},
    {"AKvEngineFirstPersonWeapon", "Engine", &Register<AKvEngineFirstPersonWeapon>},
    {"AKvColBox", "Engine", &Register<AKvColBox>},
    {"AKvActionSpot", "Engine", &Register<AKvActionSpot>},
};

// Makes one pass over the table and then starts the render package. Of each row only the function
// is used; the name and the package play no part here. GMalloc is used in the first statement, so
// the allocator must be in place before this is called. There is no guard against a repeated call:
// a second one would go through every row and InitPSX2RenderPackage again, so the caller decides
// that it happens once.
void RegisterNativeClasses()
{
    // The tag is pushed before the first class function runs, so that whatever the whole walk
    // allocates falls between this call and the matching MemDebugPop. The two must stay paired: a
    // return added inside the loop would leave the tag pushed for the code that runs afterwards.
    GMalloc->MemDebugPush(15);
    // The calls follow the order of the rows, so moving a row also moves the moment its class
    // function first runs from here. The null test is needed because several rows carry no
    // function, and calling through a null pointer would be undefined. Around UModifier, for
    // instance, UCombiner is passed over, UModifier's function is called, and UTexModifier is
    // passed over again. A skipped row does not end the walk. The returned UClass pointer is
    // dropped: the call is made for what StaticClass does on the way, not for its result.
    for (const FNativeClassEntry& Entry : GNativeClassList)
        if (Entry.Register)
            Entry.Register();
    // Takes off the tag pushed before the loop, after the last row and before the render package
    // starts, so that InitPSX2RenderPackage runs under whatever tag the caller had in force.
    GMalloc->MemDebugPop();
    // The render package is started by a call of its own because the table has no row for it: the
    // only render device listed is the base, URenderDevice of Engine. It comes after the loop, so
    // the class functions in the table, URenderDevice's among them, have already run by the time
    // it starts. Keep it last when adding steps here.
    InitPSX2RenderPackage();
}
