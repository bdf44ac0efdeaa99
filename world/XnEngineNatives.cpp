// The engine classes' natives found by name: one table per class, ended by
// a null name, and its lookup; the one call that enters the lookups in the
// packages' list. Also the actor's query of the weapons catalogue.
#include "world/XnEngineNatives.h"

#include "core/XnPackage.h"
#include "core/XnStandIns.h"
#include "engine/XnGameHooks.h"
#include "engine/XnInteractionMaster.h"
#include "materials/XnCanvas.h"
#include "materials/particles/XnParticleSystem.h"
#include "script/XnNative.h"
#include "world/OffEngDummy.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "physics/KConstraint.h"
#include "physics/XnPawn.h"
#include "render/projectors/AProjector.h"

/*-----------------------------------------------------------------------------
	The tables.
-----------------------------------------------------------------------------*/

const Native* FindInTable(const FEngineNativeEntry* Table, const char* Name)
{
    // A null name is answered here, because appStrcmp below would be handed it at the first entry.
    // Callers get the same null as for a name that is not in the table.
    if (!Name)
        return nullptr;
    // The walk has no length to go by and stops at the entry whose Name is null, so a table
    // without that closing entry would be read past its end. If a name stood in a table twice, the
    // first entry would win.
    for (const FEngineNativeEntry* Entry = Table; Entry->Name; Entry++)
        if (appStrcmp(Entry->Name, Name) == 0)
            return &Entry->Pointer;
    return nullptr;
}

// The entry's name is built from the spelling of the two arguments: XN_ENTRY(AActor, Sleep)
// becomes "intAActorexecSleep" paired with NativeThunk<AActor, &AActor::execSleep>. The class must
// therefore have a method of that exec name, or the table does not compile. The macro brings its
// own trailing comma, which is why the rows below have none.
#define XN_ENTRY(Class, Func) {"int" #Class "exec" #Func, &NativeThunk<Class, &Class::exec##Func>},
// Rows may stand in any order, since the lookup compares whole names. A new native goes above the
// closing null row; one placed after it would not be found.
const FEngineNativeEntry GEngineAActorNatives[] = {
    XN_ENTRY(AActor, PollSleep)
    XN_ENTRY(AActor, PollFinishAnim)
    XN_ENTRY(AActor, PollFinishInterpolation)
    XN_ENTRY(AActor, Multiply_ColorFloat)
    XN_ENTRY(AActor, Add_ColorColor)
    XN_ENTRY(AActor, Multiply_FloatColor)
    XN_ENTRY(AActor, Subtract_ColorColor)
    XN_ENTRY(AActor, VisibleCollidingActors)
    XN_ENTRY(AActor, VisibleActors)
    XN_ENTRY(AActor, RadiusActors)
    XN_ENTRY(AActor, TraceActors)
    XN_ENTRY(AActor, TouchingActors)
    XN_ENTRY(AActor, BasedActors)
    XN_ENTRY(AActor, ChildActors)
    XN_ENTRY(AActor, AllActors)
    XN_ENTRY(AActor, GetMapName)
    XN_ENTRY(AActor, MakeNoise)
    XN_ENTRY(AActor, GetSoundDuration)
    XN_ENTRY(AActor, PlaySound)
    XN_ENTRY(AActor, SetTimer)
    XN_ENTRY(AActor, Destroy)
    XN_ENTRY(AActor, Spawn)
    XN_ENTRY(AActor, FastTrace)
    XN_ENTRY(AActor, Trace)
    XN_ENTRY(AActor, SetPhysics)
    XN_ENTRY(AActor, FinishInterpolation)
    XN_ENTRY(AActor, LinkSkelAnim)
    XN_ENTRY(AActor, HasAnim)
    XN_ENTRY(AActor, FinishAnim)
    XN_ENTRY(AActor, AnimIsInGroup)
    XN_ENTRY(AActor, IsAnimating)
    XN_ENTRY(AActor, TweenAnim)
    XN_ENTRY(AActor, LoopAnim)
    XN_ENTRY(AActor, PlayAnim)
    XN_ENTRY(AActor, LinkMesh)
    XN_ENTRY(AActor, GetBoneCoords)
    XN_ENTRY(AActor, GetBoneRotation)
    XN_ENTRY(AActor, SetBoneScale)
    XN_ENTRY(AActor, SetOwner)
    XN_ENTRY(AActor, SetBase)
    XN_ENTRY(AActor, AutonomousPhysics)
    XN_ENTRY(AActor, MoveSmooth)
    XN_ENTRY(AActor, SetRotation)
    XN_ENTRY(AActor, SetRelativeRotation)
    XN_ENTRY(AActor, SetLocation)
    XN_ENTRY(AActor, SetRelativeLocation)
    XN_ENTRY(AActor, Move)
    XN_ENTRY(AActor, SetCollisionSize)
    XN_ENTRY(AActor, SetCollision)
    XN_ENTRY(AActor, Sleep)
    XN_ENTRY(AActor, Error)
    XN_ENTRY(AActor, ConsoleCommand)
    XN_ENTRY(AActor, LockRootMotion)
    XN_ENTRY(AActor, GetRootRotationDelta)
    XN_ENTRY(AActor, GetRootLocationDelta)
    XN_ENTRY(AActor, GetRootRotation)
    XN_ENTRY(AActor, GetRootLocation)
    XN_ENTRY(AActor, AttachToBone)
    XN_ENTRY(AActor, DetachFromBone)
    XN_ENTRY(AActor, EnableChannelNotify)
    XN_ENTRY(AActor, GetNotifyChannel)
    XN_ENTRY(AActor, AnimBlendParams)
    XN_ENTRY(AActor, SetBoneRotation)
    XN_ENTRY(AActor, SetBoneLocation)
    XN_ENTRY(AActor, SetBoneDirection)
    XN_ENTRY(AActor, GetAnimParams)
    XN_ENTRY(AActor, IsTweening)
    XN_ENTRY(AActor, StopAnimating)
    XN_ENTRY(AActor, SetDrawScale)
    XN_ENTRY(AActor, SetDrawScale3D)
    XN_ENTRY(AActor, SetDrawType)
    XN_ENTRY(AActor, KWake)
    XN_ENTRY(AActor, KIsAwake)
    XN_ENTRY(AActor, KAddImpulse)
    XN_ENTRY(AActor, AnimBlendToAlpha)
    XN_ENTRY(AActor, KSetBlockKarma)
    XN_ENTRY(AActor, SetStaticMesh)
    XN_ENTRY(AActor, PlayMusic)
    XN_ENTRY(AActor, StopMusic)
    XN_ENTRY(AActor, StopAllMusic)
    XN_ENTRY(AActor, OnlyAffectPawns)
    XN_ENTRY(AActor, GetRenderBoundingSphere)
    XN_ENTRY(AActor, FreezeAnimAt)
    XN_ENTRY(AActor, KIsRagdollAvailable)
    XN_ENTRY(AActor, KMakeRagdollAvailable)
    {nullptr, nullptr}};

// Natives that a pawn inherits from AActor are not repeated here. Their names carry the declaring
// class, as in "intAActorexecMove", so they are found through the actor table, while this one
// holds names such as "intAPawnexecIsAlive".
const FEngineNativeEntry GEngineAPawnNatives[] = {
    XN_ENTRY(APawn, IsAlive)
    XN_ENTRY(APawn, IsNeutral)
    XN_ENTRY(APawn, IsEnemy)
    XN_ENTRY(APawn, IsFriend)
    XN_ENTRY(APawn, IsWounded)
    XN_ENTRY(APawn, ReachedDestination)
    {nullptr, nullptr}};

const FEngineNativeEntry GEngineALevelInfoNatives[] = {
    XN_ENTRY(ALevelInfo, GetAddressURL)
    XN_ENTRY(ALevelInfo, GetLocalURL)
    {nullptr, nullptr}};

const FEngineNativeEntry GEngineAGameInfoNatives[] = {
    XN_ENTRY(AGameInfo, GetNetworkNumber)
    {nullptr, nullptr}};

const FEngineNativeEntry GEngineAZoneInfoNatives[] = {
    XN_ENTRY(AZoneInfo, ZoneActors)
    {nullptr, nullptr}};

const FEngineNativeEntry GEngineAWarpZoneInfoNatives[] = {
    XN_ENTRY(AWarpZoneInfo, UnWarp)
    XN_ENTRY(AWarpZoneInfo, Warp)
    {nullptr, nullptr}};

// pointReachable and actorReachable keep their small first letter because the macro copies the
// method's spelling into the name and the comparison is case-sensitive. Renaming such a method in
// C++ changes the name under which it is found.
const FEngineNativeEntry GEngineAControllerNatives[] = {
    XN_ENTRY(AController, MoveTo)
    XN_ENTRY(AController, MoveToward)
    XN_ENTRY(AController, FinishRotation)
    XN_ENTRY(AController, LineOfSightTo)
    XN_ENTRY(AController, CanSee)
    XN_ENTRY(AController, FindPathTo)
    XN_ENTRY(AController, FindPathToward)
    XN_ENTRY(AController, FindPathTowardNearest)
    XN_ENTRY(AController, FindRandomDest)
    XN_ENTRY(AController, ClearPaths)
    XN_ENTRY(AController, pointReachable)
    XN_ENTRY(AController, actorReachable)
    XN_ENTRY(AController, PickWallAdjust)
    XN_ENTRY(AController, WaitForLanding)
    XN_ENTRY(AController, AddController)
    XN_ENTRY(AController, RemoveController)
    XN_ENTRY(AController, StopWaiting)
    XN_ENTRY(AController, EndClimbLadder)
    {nullptr, nullptr}};

// ConsoleCommand is also in the actor and interaction tables. The class part keeps the names
// apart: "intAPlayerControllerexecConsoleCommand" here and "intAActorexecConsoleCommand" there, so
// each finds its own handler.
const FEngineNativeEntry GEngineAPlayerControllerNatives[] = {
    XN_ENTRY(APlayerController, GetPlayerNetworkAddress)
    XN_ENTRY(APlayerController, ConsoleCommand)
    XN_ENTRY(APlayerController, SetViewTarget)
    XN_ENTRY(APlayerController, ClientTravel)
    XN_ENTRY(APlayerController, UpdateURL)
    XN_ENTRY(APlayerController, GetDefaultURL)
    XN_ENTRY(APlayerController, ClientHearSound)
    XN_ENTRY(APlayerController, SetInChat)
    {nullptr, nullptr}};

const FEngineNativeEntry GEngineAVolumeNatives[] = {
    XN_ENTRY(AVolume, Encompasses)
    {nullptr, nullptr}};

const FEngineNativeEntry GEngineUInteractionNatives[] = {
    XN_ENTRY(UInteraction, ConsoleCommand)
    XN_ENTRY(UInteraction, Initialize)
    XN_ENTRY(UInteraction, ScreenToWorld)
    XN_ENTRY(UInteraction, WorldToScreen)
    {nullptr, nullptr}};

const FEngineNativeEntry GEngineUInteractionMasterNatives[] = {
    XN_ENTRY(UInteractionMaster, Travel)
    XN_ENTRY(UInteractionMaster, SetFocusTo)
    {nullptr, nullptr}};

#undef XN_ENTRY

// Each of these functions ties one table to a plain signature that takes just a name. AsLookup
// needs that shape, because it accepts such a function as its template argument.
const Native* FindEngineAActorNative(const char* Name) { return FindInTable(GEngineAActorNatives, Name); }
const Native* FindEngineAPawnNative(const char* Name) { return FindInTable(GEngineAPawnNatives, Name); }
const Native* FindEngineALevelInfoNative(const char* Name) { return FindInTable(GEngineALevelInfoNatives, Name); }
const Native* FindEngineAGameInfoNative(const char* Name) { return FindInTable(GEngineAGameInfoNatives, Name); }
const Native* FindEngineAZoneInfoNative(const char* Name) { return FindInTable(GEngineAZoneInfoNatives, Name); }
const Native* FindEngineAWarpZoneInfoNative(const char* Name) { return FindInTable(GEngineAWarpZoneInfoNatives, Name); }
const Native* FindEngineAControllerNative(const char* Name) { return FindInTable(GEngineAControllerNatives, Name); }
const Native* FindEngineAPlayerControllerNative(const char* Name) { return FindInTable(GEngineAPlayerControllerNatives, Name); }
const Native* FindEngineAVolumeNative(const char* Name) { return FindInTable(GEngineAVolumeNatives, Name); }
const Native* FindEngineUInteractionNative(const char* Name) { return FindInTable(GEngineUInteractionNatives, Name); }
const Native* FindEngineUInteractionMasterNative(const char* Name)
{
    return FindInTable(GEngineUInteractionMasterNatives, Name);
}

/*-----------------------------------------------------------------------------
	The lookup slots.
-----------------------------------------------------------------------------*/

namespace
{
// Find is a template argument and not a run-time value, so each lookup gets its own AsLookup
// function whose address fits a slot. The slot holds a bare function address and could not say
// which table to search.
template <const Native* (*Find)(const char*)>
void* AsLookup(const char* Name)
{
    // The slot's signature returns an untyped pointer, so the const is cast away for the
    // conversion to void*. The address still leads into a const table: the handler may be read
    // through it, but nothing may be written. A null from Find passes through unchanged.
    return const_cast<Native*>(Find(Name));
}
} // namespace

// The slots below are set by fixed index, so running this again fills the same places.
// MenuNativeLookup is copied at the moment of the call: a hook that is set later does not reach
// slot 24 until this runs again.
void InstallEngineNativeLookups()
{
    FNativeLookup* Slots = UPackage::GNativeLookupFuncs;
    InstallCoreNativeLookups();
    Slots[2] = &AsLookup<&FindEngineAActorNative>;
    Slots[3] = &AsLookup<&FindEngineALevelInfoNative>;
    Slots[4] = &AsLookup<&FindEngineAGameInfoNative>;
    Slots[5] = &AsLookup<&FindEngineAZoneInfoNative>;
    Slots[6] = &AsLookup<&FindEngineAWarpZoneInfoNative>;
    Slots[7] = &AsLookup<&FindEngineAControllerNative>;
    Slots[8] = &AsLookup<&FindEngineAPlayerControllerNative>;
    // The canvas lookup, like the projector, particle emitter, constraint and emitter ones further
    // down, comes with its own class and not from the tables above. It has the same signature, so
    // the same wrapper serves.
    Slots[9] = &AsLookup<&FindEngineUCanvasNative>;
    Slots[10] = &AsLookup<&FindEngineUInteractionNative>;
    Slots[11] = &AsLookup<&FindEngineAProjectorNative>;
    Slots[12] = &AsLookup<&FindEngineAVolumeNative>;
    Slots[13] = &AsLookup<&FindEngineUParticleEmitterNative>;
    Slots[14] = &AsLookup<&FindEngineAKConstraintNative>;
    Slots[15] = &AsLookup<&FindEngineUInteractionMasterNative>;
    Slots[16] = &AsLookup<&FindEngineAPawnNative>;
    Slots[17] = &AsLookup<&FindEngineAEmitterNative>;
    // The game's menu interaction's (empty without the game).
    Slots[24] = GGameHooks.MenuNativeLookup;
    InstallIpDrvNativeLookups();
}

/*-----------------------------------------------------------------------------
	The weapons catalogue's query.
-----------------------------------------------------------------------------*/

void AActor::execGetWeaponsManager(FFrame& Stack, void* Result)
{
    // The native takes no parameters, yet P_FINISH is still needed: it moves the script stream
    // past the end of the parameter list before the result is written. Without a hook the script
    // receives a null object.
    P_FINISH;
    *(UObject**)Result = GGameHooks.WeaponsManager ? GGameHooks.WeaponsManager() : nullptr;
}
