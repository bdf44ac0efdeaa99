// The names of the script events that native code raises by name, each
// kept in a global named after its package prefix and the event (for
// example KvENGINE_PostRender). Start-up adds them to the name table at
// every pass, after the core and the engine have started.
#pragma once

#include "core/XnName.h"

// X(Prefix, Event), in creation order.
#define XN_SCRIPT_EVENT_NAMES(X) \
    X(KvENGINE_, PostRender) \
    X(KvENGINE_, ReplicateBulletHit) \
    X(KvENGINE_, SetPotentialClimber) \
    X(KvENGINE_, KvMakeMovementNoise) \
    X(KvENGINE_, SetRotationOffset) \
    X(KvENGINE_, StartPeeking) \
    X(KvENGINE_, PlayPeekingAnim) \
    X(KvENGINE_, ResetPeekingAnim) \
    X(KvENGINE_, PotentialOpenDoor) \
    X(KvENGINE_, RemovePotentialOpenDoor) \
    X(KvENGINE_, AdjustPawnForDiagonalStrafing) \
    X(KvENGINE_, ResetDiagonalStrafing) \
    X(KvENGINE_, TurnToFaceActor) \
    X(KvENGINE_, KvResetLookDirection) \
    X(KvENGINE_, WhichBodyPartWasHit) \
    X(KvENGINE_, GetMaximumWounds) \
    X(KvENGINE_, SetWoundedHealthState) \
    X(KvENGINE_, UpdateBodyEffect) \
    X(KvENGINE_, IsBodyEffected) \
    X(KvENGINE_, AttenuateEffect) \
    X(KvENGINE_, KvDied) \
    X(KvENGINE_, PlaySurfaceSwitch) \
    X(KvENGINE_, IsStationary) \
    X(KvENGINE_, GetStanceReticuleModifier) \
    X(KvENGINE_, EndOfGrenadeEffect) \
    X(KvENGINE_, SetNextPendingAction) \
    X(KvENGINE_, PlaySpecialPendingAction) \
    X(KvENGINE_, EndSpecialAnim) \
    X(KvENGINE_, SetFriendlyFire) \
    X(KvENGINE_, PlaySpecialAnim) \
    X(KvENGINE_, EngineWeaponChanged) \
    X(KvENGINE_, AddTerroTag) \
    X(KvENGINE_, FinishInitialization) \
    X(KvENGINE_, LoopSpecialAnim) \
    X(KvENGINE_, ClientSubmitStats) \
    X(KvENGINE_, ServerSendBankToLoad) \
    X(KvENGINE_, ServerReadyToLoadWeaponSound) \
    X(KvENGINE_, ShouldDrawWeapon) \
    X(KvENGINE_, PlayerIsFiring) \
    X(KvENGINE_, ServerStartOpeningDoor) \
    X(KvENGINE_, ServerStartClosingDoor) \
    X(KvENGINE_, ServerStopControllingDoor) \
    X(KvENGINE_, ServerGraduallyOpenDoor) \
    X(KvENGINE_, ResetPeeking) \
    X(KvENGINE_, ClientSetInChat) \
    X(KvENGINE_, ClientPlayVoices) \
    X(KvENGINE_, ClientPlaySoundFizz) \
    X(KvENGINE_, RefreshPlayerEquipment) \
    X(KvENGINE_, PickTeam) \
    X(KvENGINE_, ClientAddToRemoteMuteList) \
    X(KvENGINE_, ClientDisableVoiceChat) \
    X(KvENGINE_, ServerAddToRemoteMuteList) \
    X(KvENGINE_, ClientRemoteMute) \
    X(KvENGINE_, ClientRemoteUnMute) \
    X(KvENGINE_, ServerRemoteMute) \
    X(KvENGINE_, ServerRemoteUnMute) \
    X(KvENGINE_, ClientInformCommInserted) \
    X(KvENGINE_, ClientInformCommRemoved) \
    X(KvENGINE_, ServerInformCommInserted) \
    X(KvENGINE_, ServerInformCommRemoved) \
    X(KvENGINE_, SetPlayerInGameReady) \
    X(KvENGINE_, KvSetMovement) \
    X(KvENGINE_, CanOpenDoor) \
    X(KvENGINE_, OpenDoorFailed) \
    X(KvENGINE_, IsReadyToFire) \
    X(KvENGINE_, IsBeingAttacked) \
    X(KvENGINE_, AttackTimer) \
    X(KvENGINE_, StopAttack) \
    X(KvENGINE_, GotoPointAndSearch) \
    X(KvENGINE_, GotoPointToAttack) \
    X(KvENGINE_, GotoStateEngageByThreat) \
    X(KvENGINE_, GotoStateAttackActionSpot) \
    X(KvENGINE_, TriggerNoTerroristsLeft) \
    X(KvENGINE_, SetNewDamageState) \
    X(KvENGINE_, PlayNextAnimation) \
    X(KvENGINE_, DoorOpenTowardsActor) \
    X(KvENGINE_, UpdateTeamStatus) \
    X(KvENGINE_, UpdateTeamFormation) \
    X(KvENGINE_, RequestFormationChange) \
    X(KvENGINE_, DrawTextCenteredInBox) \
    X(KvENGINE_, UpdateWeatherEmitter) \
    X(KvENGINE_, UpdateRotation) \
    X(KvENGINE_, HandleDiagonalStrafing) \
    X(KvENGINE_, PassedYawLimit) \
    X(KvENGINE_, FaceRotation) \
    X(KvENGINE_, GunShouldFollowHead) \
    X(KvENGINE_, EyePosition) \
    X(KvENGINE_, GetGrenadeDirection) \
    X(KvENGINE_, KvDamageAttitudeTo) \
    X(KvENGINE_, PlaySoundDamage) \
    X(KvABSTRACT_, KvMakeNoise) \
    X(KvABSTRACT_, GetDescriptionFailure) \
    X(KvABSTRACT_, GetMissionObjLocation) \
    X(KvABSTRACT_, AbortMission) \
    X(KvABSTRACT_, ResetRound) \
    X(KvABSTRACT_, StopFadeToBlack) \
    X(KvABSTRACT_, ShowCurrentObjective) \
    X(KvABSTRACT_, GetCurrentObjectiveDesc) \
    X(KvABSTRACT_, ForceLaunch) \
    X(KvABSTRACT_, BanPlayer) \
    X(KvWEAPONS_, NbBulletUpdated) \
    X(KvWEAPONS_, GetFiringDirection) \
    X(KvWEAPONS_, SetGadgetStaticMesh) \
    X(KvGAMEPLAY_, StopAttack) \
    X(KvGAMEPLAY_, PostNetReceiveAction) \
    X(KvGAMEPLAY_, LeaveScripting) \
    X(KvGAMEPLAY_, ReloadAttack) \
    X(KvGAMEPLAY_, StartAttack) \
    X(KvGAMEPLAY_, ClearRefs) \
    X(KvGAMEPLAY_, UsePathNode)

// Joins the two arguments of an entry into one variable name: X(KvWEAPONS_, GetFiringDirection)
// becomes "extern FName KvWEAPONS_GetFiringDirection;". The prefix already ends in its underscore,
// so the macro adds none. Two entries may share an event as long as their prefixes differ, as
// StopAttack does under KvENGINE_ and KvGAMEPLAY_; the same pair listed twice would define one
// variable twice in the source file that expands the list into definitions.
#define XN_DECLARE_EVENT_NAME(Prefix, Event) extern FName Prefix##Event;
// Declares the globals for every file that includes this header. To add an event, add one entry to
// the list: the declaration here, the definition and the assignment in InitScriptEventNames all
// follow from it. Until that function has run, a global does not yet hold its event's name, so
// code that raises events through these globals must run after it. The event part has to match the
// script function's name, because its text is what goes into the name table; the prefix has no
// effect on which function is found.
XN_SCRIPT_EVENT_NAMES(XN_DECLARE_EVENT_NAME)
#undef XN_DECLARE_EVENT_NAME

enum { SCRIPT_EVENT_NAME_COUNT = 100 };

// Adds (or finds) every name and stores it in its global.
void InitScriptEventNames();
