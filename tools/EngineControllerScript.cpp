// The engine package's controllers and the player's view.
#include "tools/EngineScript.h"

#include "core/XnPackage.h"
#include "engine/XnClient.h"
#include "engine/XnInput.h"
#include "engine/XnInteractionMaster.h"
#include "engine/XnViewport.h"
#include "game/XnKvGame.h"
#include "game/XnKvReplicationInfo.h"
#include "materials/particles/XnBeamEmitter.h"
#include "materials/particles/XnMeshEmitter.h"
#include "materials/particles/XnParticleSystem.h"
#include "materials/particles/XnSparkEmitter.h"
#include "materials/XnCanvas.h"
#include "materials/XnFont.h"
#include "materials/XnTexture.h"
#include "mesh/XnAnimNotify.h"
#include "mesh/XnKvAnimInfo.h"
#include "mesh/XnMesh.h"
#include "mesh/XnMeshInstance.h"
#include "mesh/XnStaticMesh.h"
#include "mesh/XnStaticMeshActor.h"
#include "mesh/AEOceanInfo.h"
#include "mesh/XnTerrainInfo.h"
#include "menu/interaction/XnKvZolvaInteraction.h"
#include "tools/SampleDisc.h"
#include "script/XnStack.h"
#include "softbody/XnKvRope.h"
#include "softbody/XnSoftBodyActor.h"
#include "sound/XnSound.h"
#include "tests/fixtures/ScriptAssembler.h"
#include "tools/GamePackages.h"
#include "tools/HudPackages.h"
#include "tools/PackageFiles.h"
#include "tools/ScriptClassWriter.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"
#include "physics/KScript.h"
#include "physics/XnConvexVolume.h"
#include "physics/XnMover.h"
#include "physics/XnPawn.h"
#include "render/projectors/AKvLightProjector.h"

namespace EngineScript
{
// PlayerCalcView(out ViewActor, out CameraLocation, out CameraRotation): the
// camera is the view target's place and rotation, when there is one (the
// draw starts from the controller's own); viewing its own pawn, the
// controller looks out of the pawn's eyes (the place the game keeps for
// them) along the look: its own rotation turned by the pawn's look offset
// (the pawn's body turns only as it walks).
void WritePlayerCalcView(const FCoreScript& Core, FScriptClassWriter& W, const FEnginePackageOptions& Options)
{
    const std::vector<FScriptParm> Parms = {{"ViewActor", T::Object(AActor::StaticClass()), FScriptParm::Out},
                                            {"CameraLocation", T::Struct(Core.Vector), FScriptParm::Out},
                                            {"CameraRotation", T::Struct(Core.Rotator), FScriptParm::Out}};
    if (Options.bNativeEvents)
    {
        W.Function("PlayerCalcView", Parms, nullptr, FUNC_Native);
        return;
    }
    UFunction* Function = W.Function("PlayerCalcView", Parms, nullptr, 0);
    UProperty* ViewTarget = FindField<UProperty>(W.Class(), "ViewTarget");
    UProperty* Pawn = FindField<UProperty>(AController::StaticClass(), "Pawn");
    UProperty* Rotation = FindField<UProperty>(AActor::StaticClass(), "Rotation");
    UProperty* LookOffset = FindField<UProperty>(APawn::StaticClass(), "RotationOffset");
    UProperty* EyeLocation = FindField<UProperty>(APawn::StaticClass(), "EyeLocation");
    UProperty* CameraRotation = FindField<UProperty>(Function, "CameraRotation");
    FScriptAssembler A;
    // if (ViewTarget != None)
    A.Token(EX_JumpIfNot);
    const INT NoTarget = A.Hole();
    A.Native(NativeNotEqualObject).Instance(ViewTarget).Token(EX_NoObject).EndParms();
    // ViewActor = ViewTarget; CameraLocation = ViewTarget.Location; CameraRotation = ViewTarget.Rotation;
    A.Let().Local(FindField<UProperty>(Function, "ViewActor")).Instance(ViewTarget);
    for (const char* Member : {"Location", "Rotation"})
    {
        A.Let().Local(FindField<UProperty>(Function, *(FString("Camera") + Member))).Token(EX_Context);
        A.Instance(ViewTarget).ContextMember(12, [&] { A.Instance(FindField<UProperty>(AActor::StaticClass(), Member)); });
    }
    // if (ViewTarget == Pawn)
    // {
    //     CameraLocation = Pawn.EyeLocation;
    //     CameraRotation = Rotation + Pawn.RotationOffset;
    // }
    A.Token(EX_JumpIfNot);
    const INT NotOwnPawn = A.Hole();
    A.Native(NativeEqualObject).Instance(ViewTarget).Instance(Pawn).EndParms();
    auto PawnMember = [&](UProperty* Member, BYTE Size) {
        A.Token(EX_Context).Instance(Pawn).ContextMember(Size, [&] { A.Instance(Member); });
    };
    A.Let().Local(FindField<UProperty>(Function, "CameraLocation"));
    PawnMember(EyeLocation, 12);
    A.Let().Local(CameraRotation).Native(NativeAddRotators).Instance(Rotation);
    PawnMember(LookOffset, 12);
    A.EndParms();
    A.Patch(NotOwnPawn, A.Here());
    A.Patch(NoTarget, A.Here());
    A.Return().Nothing();
    A.WriteTo(Function);
}

void WriteControllers(const FCoreScript& Core, const FEnginePackageOptions& Options)
{
    {
        FScriptClassWriter W(XN_NATIVE_SCRIPT(APawn));
        const FScriptType Vector = T::Struct(Core.Vector);
        XN_SCRIPT_MEMBER(W, APawn, PawnType, T::Byte());
        XN_SCRIPT_MEMBER(W, APawn, HealthState, T::Byte());
        XN_SCRIPT_MEMBER(W, APawn, bIsFiring, T::Byte());
        XN_SCRIPT_MEMBER(W, APawn, GrenadeThrowPhase, T::Byte());
        XN_SCRIPT_MEMBER(W, APawn, AnalogWalkRate, T::Byte());
        XN_SCRIPT_MEMBER(W, APawn, OldPhysics, T::Byte());
        XN_SCRIPT_MEMBER(W, APawn, MovementAnimReversed, T::Byte(), XN_SCRIPT_DIM(APawn, MovementAnimReversed));
        XN_SCRIPT_MEMBER(W, APawn, Team, T::Int());
        XN_SCRIPT_MEMBER(W, APawn, FriendTeamMask, T::Int());
        XN_SCRIPT_MEMBER(W, APawn, EnemyTeamMask, T::Int());
        XN_SCRIPT_BOOL(W, APawn, bIsWalking);
        XN_SCRIPT_BOOL(W, APawn, bWantsToCrouch);
        XN_SCRIPT_BOOL(W, APawn, bIsCrouched);
        XN_SCRIPT_BOOL(W, APawn, bTryToUncrouch);
        XN_SCRIPT_BOOL(W, APawn, bCanCrouch);
        XN_SCRIPT_BOOL(W, APawn, bSlowedForArrival);
        XN_SCRIPT_BOOL(W, APawn, bCanJump);
        XN_SCRIPT_BOOL(W, APawn, bCanWalk);
        XN_SCRIPT_BOOL(W, APawn, bCanFly);
        XN_SCRIPT_BOOL(W, APawn, bCanClimbLadders);
        XN_SCRIPT_BOOL(W, APawn, bFreeFlight);
        XN_SCRIPT_BOOL(W, APawn, bSimulateGravity);
        XN_SCRIPT_BOOL(W, APawn, bKeepVelocity);
        XN_SCRIPT_BOOL(W, APawn, bCanWalkOffLedges);
        XN_SCRIPT_BOOL(W, APawn, bIsPeeking);
        XN_SCRIPT_BOOL(W, APawn, bPeekLeft);
        XN_SCRIPT_BOOL(W, APawn, bIsPlayer);
        XN_SCRIPT_BOOL(W, APawn, bPawnTickEnabled);
        XN_SCRIPT_BOOL(W, APawn, bAnchorSearchFailed);
        XN_SCRIPT_MEMBER(W, APawn, DesiredSpeed, T::Float());
        XN_SCRIPT_MEMBER(W, APawn, MaxDesiredSpeed, T::Float());
        XN_SCRIPT_MEMBER(W, APawn, AvgPhysicsTime, T::Float());
        XN_SCRIPT_MEMBER(W, APawn, UncrouchTime, T::Float());
        XN_SCRIPT_MEMBER(W, APawn, GroundSpeed, T::Float());
        XN_SCRIPT_MEMBER(W, APawn, OldRotYaw, T::Float());
        XN_SCRIPT_MEMBER(W, APawn, MovementBlendTime, T::Float());
        XN_SCRIPT_MEMBER(W, APawn, AirSpeed, T::Float());
        XN_SCRIPT_MEMBER(W, APawn, LadderSpeed, T::Float());
        XN_SCRIPT_MEMBER(W, APawn, AccelRate, T::Float());
        XN_SCRIPT_MEMBER(W, APawn, JumpSpeed, T::Float());
        XN_SCRIPT_MEMBER(W, APawn, AirControl, T::Float());
        XN_SCRIPT_MEMBER(W, APawn, WalkSpeedFactor, T::Float());
        XN_SCRIPT_MEMBER(W, APawn, MaxFallSpeed, T::Float());
        XN_SCRIPT_MEMBER(W, APawn, SightRadius, T::Float());
        XN_SCRIPT_MEMBER(W, APawn, PeripheralVision, T::Float());
        XN_SCRIPT_MEMBER(W, APawn, CrouchHeight, T::Float());
        XN_SCRIPT_MEMBER(W, APawn, CrouchRadius, T::Float());
        XN_SCRIPT_MEMBER(W, APawn, StandPrePivotZ, T::Float());
        XN_SCRIPT_MEMBER(W, APawn, Controller, T::Object(AController::StaticClass()));
        XN_SCRIPT_MEMBER(W, APawn, PawnReplicationInfo, T::Object(AKvPawnReplicationInfo::StaticClass()));
        XN_SCRIPT_MEMBER(W, APawn, OnLadder, T::Object(ALadderVolume::StaticClass()));
        XN_SCRIPT_MEMBER(W, APawn, MovementAnims, T::Name(), XN_SCRIPT_DIM(APawn, MovementAnims));
        XN_SCRIPT_MEMBER(W, APawn, TurnLeftAnim, T::Name());
        XN_SCRIPT_MEMBER(W, APawn, TurnRightAnim, T::Name());
        XN_SCRIPT_MEMBER(W, APawn, OldAcceleration, Vector);
        XN_SCRIPT_BOOL(W, APawn, bAnimateMovement);
        XN_SCRIPT_BOOL(W, APawn, bWeaponSlung);
        XN_SCRIPT_BOOL(W, APawn, bWeaponRaised);
        XN_SCRIPT_BOOL(W, APawn, bCheckWeaponBlocked);
        XN_SCRIPT_BOOL(W, APawn, bTurningRight);
        XN_SCRIPT_BOOL(W, APawn, bTurningLeft);
        XN_SCRIPT_BOOL(W, APawn, bWasCrouched);
        XN_SCRIPT_BOOL(W, APawn, bWasWalking);
        XN_SCRIPT_BOOL(W, APawn, bWasOnGround);
        XN_SCRIPT_BOOL(W, APawn, bMovementAnimsReady);
        XN_SCRIPT_BOOL(W, APawn, bMoveWhileSpecialAnim);
        XN_SCRIPT_MEMBER(W, APawn, EngineWeapon, T::Object(AActor::StaticClass()));
        XN_SCRIPT_MEMBER(W, APawn, PendingWeapon, T::Object(AActor::StaticClass()));
        XN_SCRIPT_MEMBER(W, APawn, EyeLocation, Vector);
        XN_SCRIPT_MEMBER(W, APawn, RotationOffset, T::Struct(Core.Rotator));
        // The team member's name (the HUD's panels).
        XN_SCRIPT_MEMBER(W, APawn, CharacterName, T::Str());
        XN_SCRIPT_MEMBER(W, APawn, Visibility, T::Byte());
        XN_SCRIPT_BOOL(W, APawn, bLOSHearing);
        XN_SCRIPT_BOOL(W, APawn, bSameZoneHearing);
        XN_SCRIPT_BOOL(W, APawn, bAdjacentZoneHearing);
        XN_SCRIPT_BOOL(W, APawn, bMuffledHearing);
        XN_SCRIPT_MEMBER(W, APawn, TravellingActors, T::Object(AActor::StaticClass()),
                         XN_SCRIPT_DIM(APawn, TravellingActors));
        XN_SCRIPT_MEMBER(W, APawn, GrenadeEffectType, T::Byte());
        XN_SCRIPT_MEMBER(W, APawn, GrenadeEffectTime, T::Float());
        XN_SCRIPT_BOOL(W, APawn, bFlashPending);
        XN_SCRIPT_MEMBER(W, APawn, FootStepMaterial, T::Object(UMaterial::StaticClass()));
        // A pawn ticks unless its script switches it off; it may go at the
        // speed it is asked for.
        W.Defaults<APawn>().bPawnTickEnabled = 1;
        W.Defaults<APawn>().MaxDesiredSpeed = 1.0f;
        W.Defaults<APawn>().DesiredSpeed = 1.0f;
        W.Defaults<APawn>().WalkSpeedFactor = 1.0f;
        // Others see it as they see any pawn.
        W.Defaults<APawn>().Visibility = 128;
        FEvents Event{W, Options.bNativeEvents};
        // Possession by a controller.
        W.Function("PawnPossessedBy", {{"NewController", T::Object(AController::StaticClass())}}, nullptr,
                   FUNC_Native, NativePawnPossessedBy);
        Event("StartCrouch", {{"HeightAdjust", T::Float()}});
        Event("EndCrouch", {{"HeightAdjust", T::Float()}});
        Event("EndClimbLadder", {{"Ladder", T::Object(ALadderVolume::StaticClass())}});
        W.Finish();
    }
    {
        // Path building's scout: placed and moved about the level.
        FScriptClassWriter W(XN_NATIVE_SCRIPT(AScout));
        W.Defaults<AScout>().bMovable = 1;
        W.Defaults<AScout>().bCollideWorld = 1;
        W.Finish();
    }
    {
        FScriptClassWriter W(XN_NATIVE_SCRIPT(AController));
        XN_SCRIPT_MEMBER(W, AController, MoveResult, T::Byte());
        // The fire button, held by the player's key bindings.
        XN_SCRIPT_MEMBER(W, AController, bFire, T::Byte(), 1, PF_Input);
        XN_SCRIPT_BOOL(W, AController, bIsPlayer);
        XN_SCRIPT_BOOL(W, AController, bHearNoises);
        XN_SCRIPT_MEMBER(W, AController, FieldOfView, T::Float());
        XN_SCRIPT_MEMBER(W, AController, Pawn, T::Object(APawn::StaticClass()));
        XN_SCRIPT_MEMBER(W, AController, nextController, T::Object(AController::StaticClass()));
        XN_SCRIPT_MEMBER(W, AController, Enemy, T::Object(APawn::StaticClass()));
        XN_SCRIPT_MEMBER(W, AController, Target, T::Object(AActor::StaticClass()));
        W.Function("AddController", {}, nullptr, FUNC_Native, NativeAddController);
        W.Function("RemoveController", {}, nullptr, FUNC_Native, NativeRemoveController);
        // The latent move to a point.
        W.Function("MoveTo",
                   {{"NewDestination", T::Struct(Core.Vector)},
                    {"ViewFocus", T::Object(AActor::StaticClass()), P::Optional},
                    {"Speed", T::Float(), P::Optional},
                    {"bShouldWalk", T::Bool(), P::Optional}},
                   nullptr, FUNC_Native, NativeMoveTo);
        // The latent move to an actor.
        W.Function("MoveToward",
                   {{"NewTarget", T::Object(AActor::StaticClass())},
                    {"ViewFocus", T::Object(AActor::StaticClass()), P::Optional},
                    {"Speed", T::Float(), P::Optional},
                    {"DestinationOffset", T::Float(), P::Optional},
                    {"bUseStrafing", T::Bool(), P::Optional},
                    {"bShouldWalk", T::Bool(), P::Optional}},
                   nullptr, FUNC_Native, NativeMoveToward);
        FEvents MoveEvent{W, Options.bNativeEvents};
        MoveEvent("NotifyLanded", {{"HitNormal", T::Struct(Core.Vector)}, {"ReturnValue", T::Bool(), P::Return}});
        MoveEvent("NotifyHitWall", {{"HitNormal", T::Struct(Core.Vector)},
                                    {"Wall", T::Object(AActor::StaticClass())},
                                    {"ReturnValue", T::Bool(), P::Return}});
        if (!Options.bNativeEvents)
        {
            // A controller is in the level's list from before play begins
            // until it is destroyed.
            for (auto [Event, Native] : {std::pair("PreBeginPlay", NativeAddController),
                                         std::pair("Destroyed", NativeRemoveController)})
            {
                FScriptAssembler Body;
                Body.Native(Native).EndParms();
                Body.Return().Nothing();
                W.Function(Event, {}, &Body);
            }
        }
        W.Finish();
    }
    {
        FScriptClassWriter W(XN_NATIVE_SCRIPT(AAIController));
        W.Finish();
    }
    {
        FScriptClassWriter W(XN_NATIVE_SCRIPT(UPlayerInput));
        FEvents Event{W, Options.bNativeEvents};
        Event("PlayerInput", {{"DeltaTime", T::Float()}});
        W.Finish();
    }
    FScriptClassWriter W(XN_NATIVE_SCRIPT(APlayerController));
    XN_SCRIPT_MEMBER(W, APlayerController, ShowFlags, T::Int());
    XN_SCRIPT_MEMBER(W, APlayerController, RenderMode, T::Int());
    // The turn and look rates the pad's right stick writes and the mouse
    // adds to; the move inputs the pads fill (found by name) and the move
    // reads. The sideways one is also the key bindings' strafe axis, so it is
    // an input: read as a rate and cleared after every player tick.
    XN_SCRIPT_MEMBER(W, APlayerController, aTurn, T::Float());
    XN_SCRIPT_MEMBER(W, APlayerController, aLookUp, T::Float());
    XN_SCRIPT_MEMBER(W, APlayerController, aForward, T::Float());
    XN_SCRIPT_MEMBER(W, APlayerController, aStrafe, T::Float(), 1, PF_Input);
    // The key bindings' other inputs (the fire button is the controller's):
    // the keyboard's forward axis, the mouse's axes and the counts of their
    // moves, and the run button.
    XN_SCRIPT_MEMBER(W, APlayerController, aBaseY, T::Float(), 1, PF_Input);
    XN_SCRIPT_MEMBER(W, APlayerController, aMouseX, T::Float(), 1, PF_Input);
    XN_SCRIPT_MEMBER(W, APlayerController, aMouseY, T::Float(), 1, PF_Input);
    XN_SCRIPT_MEMBER(W, APlayerController, bXAxis, T::Byte(), 1, PF_Input);
    XN_SCRIPT_MEMBER(W, APlayerController, bYAxis, T::Byte(), 1, PF_Input);
    XN_SCRIPT_MEMBER(W, APlayerController, m_bPlayerRun, T::Byte(), 1, PF_Input);
    XN_SCRIPT_MEMBER(W, APlayerController, DefaultFOV, T::Float());
    XN_SCRIPT_MEMBER(W, APlayerController, DesiredFOV, T::Float());
    // The broken variant declares "Player" where the next member lies and
    // leaves that member out.
    if (Options.bMovedPlayer)
        W.Prop("Player", STRUCT_OFFSET(APlayerController, AimTarget), T::Object(UPlayer::StaticClass()));
    else
    {
        XN_SCRIPT_MEMBER(W, APlayerController, Player, T::Object(UPlayer::StaticClass()));
        XN_SCRIPT_MEMBER(W, APlayerController, AimTarget, T::Object(APawn::StaticClass()));
    }
    XN_SCRIPT_MEMBER(W, APlayerController, ViewTarget, T::Object(AActor::StaticClass()));
    // The player's HUD, which the game's script spawns for it.
    XN_SCRIPT_MEMBER(W, APlayerController, PlayerHUD, T::Object(AHUD::StaticClass()));
    // The game's replicated state as this player sees it.
    XN_SCRIPT_MEMBER(W, APlayerController, GameReplicationInfo, T::Object(AGameReplicationInfo::StaticClass()));
    UProperty* PlayerInput =
        XN_SCRIPT_MEMBER(W, APlayerController, PlayerInput, T::Object(UPlayerInput::StaticClass()));
    FEvents Event{W, Options.bNativeEvents};
    if (Options.bNativeEvents)
        Event("InitInputSystem");
    else
    {
        // InitInputSystem makes the player's input object, so that the
        // level reads the player's input every frame.
        FScriptAssembler Init;
        Init.Let().Instance(PlayerInput).Token(EX_New).Nothing().Nothing().Nothing();
        Init.Token(EX_ObjectConst).Object(UPlayerInput::StaticClass());
        Init.Return().Nothing();
        W.Function("InitInputSystem", {}, &Init);
    }
    Event("InitMultiPlayerOptions");
    Event("RefreshPlayerEquipment");
    WritePlayerCalcView(Core, W, Options);
    Event("PlayerTick", {{"DeltaTime", T::Float()}});
    Event("PlayerMove", {{"DeltaTime", T::Float()}});
    // Native code offers every sound a player may hear through this.
    W.Function("ClientHearSound",
               {{"Actor", T::Object(AActor::StaticClass())},
                {"S", T::Object(USound::StaticClass())},
                {"Slot", T::Byte()}},
               nullptr, FUNC_Native);
    W.Defaults<APlayerController>().bIsPlayer = 1;
    // A view 90 degrees wide, not zoomed.
    W.Defaults<APlayerController>().FieldOfView = W.Defaults<APlayerController>().DefaultFOV =
        W.Defaults<APlayerController>().DesiredFOV = 90.0f;
    // The lit view of actors, static meshes, terrain, coronas (those of the
    // leaves seen too) and the BSP.
    W.Defaults<APlayerController>().RenderMode = 5;
    W.Defaults<APlayerController>().ShowFlags = 0x4 | 0x8 | 0x4000 | 0x8000 | 0x40000 | 0x400000 | 0x2000000;
    W.Finish();
}
} // namespace EngineScript
