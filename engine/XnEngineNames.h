// Script-event names of the engine.
#pragma once

#include "core/XnName.h"

// The script events native code calls, in the order the engine creates their
// names: X(Event) for each; the name globals are ENGINE_<Event>.
#define XN_ENGINE_EVENT_NAMES(X) \
    X(PlayerInput) X(Destroyed) X(GainedChild) X(LostChild) X(Trigger) X(UnTrigger) X(Timer) X(HitWall) \
    X(Falling) X(Landed) X(PhysicsVolumeChange) X(Touch) X(UnTouch) X(Bump) X(BaseChange) X(Attach) X(Detach) \
    X(ActorEntered) X(ActorLeaving) X(AnimEnd) X(EndedRotation) X(EncroachingOn) X(EncroachedBy) X(Tick) \
    X(PlayerTick) X(SeePlayer) X(EnemyNotVisible) X(HearNoise) X(SpecialHandling) X(NotifyBump) X(NotifyLanded) \
    X(NotifyHitWall) X(Init) X(NotifyLevelChange) X(Reset) X(Generate) X(PlayerCalcView) X(KApplyForce) \
    X(KImpact) X(KSkelConvulse) X(KVelDropBelow) X(Login) X(AcceptInventory) X(ClientHearSound) X(ClientMessage) \
    X(BeginEvent) X(EndEvent) X(KilledBy) X(TakeDamage) X(BeginPlay) X(PreBeginPlay) X(PostBeginPlay) \
    X(PostRender) X(ForceGenerate) X(InitGame) X(Accept) X(GetBeaconText) X(SetInitialState) X(PreLogin) \
    X(DetailChange) X(ClientTravel) X(TeamMessage) X(FellOutOfWorld) X(EndCrouch) X(SpecialCost) X(ServerTravel) \
    X(PostLogin) X(BroadcastLocalizedMessage) X(ReceiveLocalizedMessage) X(PostTouch) X(PostNetBeginPlay) \
    X(BroadcastLocalized) X(StartCrouch) X(Broadcast) X(InitInputSystem) X(KeyFrameReached) X(PlayerSeesMe) \
    X(SuggestMovePreparation) X(ActorEnteredVolume) X(ActorLeavingVolume) X(PawnEnteredVolume) \
    X(PawnLeavingVolume) X(TriggerEvent) X(ZoneChange) X(PlayJump) X(PlayFalling) X(PlayLandingAnimation) \
    X(KForceExceed) X(Process_KeyType) X(Process_KeyEvent) X(Process_PreRender) X(Process_PostRender) \
    X(Initialized) X(AddInteraction) X(RemoveInteraction) X(Process_Tick) X(Process_Message) X(UsedBy) \
    X(GetViewRotation) X(EyePosition) X(ReceivedWeapons) X(PhysicsChangedFor) X(SetWalking) X(TornOff) X(Notify) \
    X(EndClimbLadder) X(KvDeadEndedMoving) X(ServerDisconnected) X(PlayWeaponAnimation) X(ConnectionFailed) \
    X(KvQueryCircumstantialAction) X(NotifyAfterLevelChange) X(SaveAndResetData) X(SetIdentifyTarget) \
    X(PawnIsMoving) X(ClientSetNewViewTarget) X(PreLogOut) X(KvConnectionFailed) X(UserDisconnected) \
    X(RestartServer) X(PawnStoppedMoving) X(SaveRemoteServerSettings) X(KvConnectionSuccess) \
    X(InitMultiPlayerOptions) X(PostFadeRender) X(StopAnimForRG) X(XboxLiveTick) X(NotifyBeforeLevelChange) \
    X(KvTakeDamage) X(IncrementRoundsFired) X(ManageExplosionEffects) X(AddTextMessageCPP) \
    X(AddTextServerMessageCPP) X(KvMakeNoise) X(CollidedBy) X(ReplicateExplosionHit) \
    X(GetEKvGameTypeFromClassName) X(GetGameTypeClassName) X(IsGameTypeMultiplayer) X(IsGameTypeAdversarial) \
    X(IsGameTypeTeamAdversarial) X(IsGameTypeCooperative) X(IsGameTypeSquad) X(GetSkill) \
    X(InsufficientRoomToPeek) X(ServerQuit) X(GetGameNameLocalization) X(SetPlayerVoicePeripheral) \
    X(DisplayMessage) X(CloseFriendsInvNotication) X(SetTeamMemberSpeaking) X(AssignSound) X(SeeActor) \
    X(SetRemoteChatterTalking) X(ResetLevel) X(SpectatorNextCameraMode) X(SpectatorPrevCameraMode) \
    X(SpectatorNextViewTarget) X(SpectatorPrevViewTarget) X(CloseInteractions) X(InitMultiPlayerAppearance) \
    X(PostLoadGame) X(ResetRoundTime) X(GetFreeWallHit) X(ClientAdjustBase) X(KvDamageAttitudeTo) \
    X(PlaySoundDamage) X(WeaponInitialization) X(ProcessMove) X(HitFakeBackDrop)

// Pastes each entry behind ENGINE_, so X(Tick) becomes "extern FName ENGINE_Tick;" and
// X(Process_Tick) becomes "extern FName ENGINE_Process_Tick;". The semicolon belongs to the macro
// because the list separates its entries with spaces alone. An entry must be a bare identifier,
// since it serves as part of a variable name. An operand of ## is not macro-expanded first, so an
// event whose name is also a macro elsewhere still pastes as written.
#define XN_DECLARE_ENGINE_NAME(Event) extern FName ENGINE_##Event;
// Expands to declarations without storage, so each global also needs one definition in a single
// source file, or code that uses it will not link. A repeated entry passes here, as an extern may
// be declared twice, but fails wherever the same list is expanded into definitions. The prefix
// keeps these globals apart from those of the other event list: PostRender, EyePosition and
// KvMakeNoise occur in both, for example as ENGINE_PostRender and KvENGINE_PostRender.
XN_ENGINE_EVENT_NAMES(XN_DECLARE_ENGINE_NAME)
#undef XN_DECLARE_ENGINE_NAME
