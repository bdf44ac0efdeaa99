#include "physics/XnPawn.h"

#include "core/XnStandIns.h"
#include "game/XnKvProfStats.h"
#include "mesh/XnSkeletalMeshInstance.h"
#include "script/XnNative.h"
#include "script/XnStack.h"
#include "world/XnActCol.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

IMPLEMENT_CLASS(APawn)
IMPLEMENT_CLASS(AScout)
IMPLEMENT_CLASS(AKvAbstractHostageMgr)

UBOOL GStandInMoveArrives = 0;
UBOOL GStandInWallAdjust = 0;
FVector GStandInWallAdjustPoint(0, 0, 0);
FVector GStandInMoveDest(0, 0, 0);
UBOOL GStandInReachedDestination = 0;

namespace
{
// Sends the pawn event Name with one float.
void SendFloatEvent(UObject* Receiver, FName Name, FLOAT Value)
{
    struct
    {
        FLOAT Value;
    } Parms{Value};
    Receiver->ProcessEvent(Receiver->FindFunctionChecked(Name), &Parms);
}
} // namespace

/*-----------------------------------------------------------------------------
	Predicates.
-----------------------------------------------------------------------------*/

UBOOL APawn::IsFriend(INT OtherTeam) const
{
    return (FriendTeamMask & (1u << (OtherTeam & 31))) != 0 || OtherTeam == Team;
}

UBOOL APawn::IsLocallyControlled()
{
    return Controller && Controller->LocalPlayerController();
}

UBOOL APawn::IsHumanControlled() const
{
    return Controller && Controller->IsA(APlayerController::StaticClass());
}

UBOOL APawn::IsCrouched() const
{
    const AActor* Default = (const AActor*)GetClass()->GetDefaultObject();
    return (CollisionHeight == CrouchHeight && CollisionHeight < Default->CollisionHeight) ||
           (CollisionRadius == CrouchRadius && CollisionRadius < Default->CollisionRadius);
}

INT APawn::calcMoveFlags() const
{
    INT Flags = REACH_Common;
    if (bCanWalk)
        Flags |= REACH_Walk;
    if (bCanFly)
        Flags |= REACH_Fly;
    if (bCanJump)
        Flags |= REACH_Jump;
    if (bCanClimbLadders)
        Flags |= REACH_Ladder;
    // The controller's abilities count only when there is one.
    if (Controller)
    {
        if (Controller->bCanOpenDoors)
            Flags |= REACH_Door;
        if (Controller->bCanDoSpecial)
            Flags |= REACH_Special;
        if (Controller->bIsPlayer)
            Flags |= REACH_PlayerOnly;
    }
    return Flags;
}

UBOOL APawn::ShouldTrace(AActor* SourceActor, DWORD TraceFlags)
{
    if (TraceFlags & TRACE_NoTriggers)
        return PawnType != 1 && IsAlive();
    if (bOnlyAffectPawns && SourceActor && !SourceActor->GetPlayerPawn())
        return 0;
    if (TraceFlags & TRACE_Projectors)
        return bBlockSpecialTraces;
    if (TraceFlags & TRACE_AllHits)
        return (StaticMesh && DrawType == DT_StaticMesh) || (TraceFlags & TRACE_Pawns) != 0;
    return (TraceFlags & TRACE_Pawns) != 0;
}

/*-----------------------------------------------------------------------------
	Crouching.
-----------------------------------------------------------------------------*/

void APawn::Crouch(INT bClientSimulation)
{
    if (CollisionHeight == CrouchHeight && CollisionRadius == CrouchRadius)
        return;
    const FLOAT OldHeight = CollisionHeight;
    SetCollisionSize(CrouchRadius, CrouchHeight);
    const FLOAT HeightAdjust = OldHeight - CrouchHeight;
    const FLOAT PivotZ = PrePivot.Z + HeightAdjust;
    SetPrePivot(FVector(0, 0, PivotZ));
    if (XLevel)
        XLevel->FarMoveActor(this, Location - FVector(0, 0, HeightAdjust), bClientSimulation, 0, 0, 0);
    if (bClientSimulation || bDeleteMe)
        return;
    bCollisionChanged = 1;
    bIsCrouched = 1;
    static const FName StartCrouch("StartCrouch");
    SendFloatEvent(this, StartCrouch, PivotZ);
}

void APawn::UnCrouch(INT bClientSimulation)
{
    const AActor* Default = (const AActor*)GetClass()->GetDefaultObject();
    const FLOAT HeightAdjust = Default->CollisionHeight - CollisionHeight;
    SetCollisionSize(Default->CollisionRadius, Default->CollisionHeight);

    UBOOL bBlocked = 0;
    // Without a collision hash nothing can be in the way.
    if (!bClientSimulation && XLevel && XLevel->Hash)
    {
        FMemStackMark Mark(GMem);
        for (FCheckResult* Hit = XLevel->Hash->ActorEncroachmentCheck(GMem, this, Location + FVector(0, 0, HeightAdjust),
                                                                      Rotation, TRACE_Pawns | TRACE_Movers | TRACE_Others,
                                                                      0);
             Hit && !bBlocked; Hit = Hit->Next)
            bBlocked = Hit->Actor != this && Hit->Actor && IsBlockedBy(Hit->Actor);
    }
    if (bBlocked || !XLevel ||
        !XLevel->FarMoveActor(this, Location + FVector(0, 0, HeightAdjust), bClientSimulation, 0, 1, 0))
    {
        if (bDeleteMe)
            return;
        SetCollisionSize(CrouchRadius, CrouchHeight);
        if (APlayerController* Player = Cast<APlayerController>(Controller))
        {
            bWantsToCrouch = 1;
            Player->bDuckInput = 1;
        }
        return;
    }
    if (bDeleteMe)
        return;
    SetPrePivot(FVector(0, 0, StandPrePivotZ));
    bCollisionChanged = 1;
    if (bClientSimulation)
        return;
    bIsCrouched = 0;
    static const FName EndCrouch("EndCrouch");
    SendFloatEvent(this, EndCrouch, HeightAdjust);
}

/*-----------------------------------------------------------------------------
	Possession, animation hooks, destruction.
-----------------------------------------------------------------------------*/

void APawn::PawnPossessedBy(UObject* NewController)
{
    Controller = Cast<AController>(NewController);
    NetPriority = 3.0f;
    if (Controller && Controller->PlayerReplicationInfo)
    {
        PlayerReplicationInfo = Controller->PlayerReplicationInfo;
        PlayerName = Controller->PlayerReplicationInfo->PlayerName;
    }
    if (Controller && Controller->IsA(APlayerController::StaticClass()))
    {
        if (Level && Level->NetMode != 0)
            RemoteRole = ROLE_AutonomousProxy;
    }
    else
        RemoteRole = ((const AActor*)GetClass()->GetDefaultObject())->RemoteRole;
    SetOwner(Controller);
    ChangeAnimation();
}

void APawn::ChangeAnimation()
{
    if (Controller && Controller->bControlAnimations)
        return;
    PlayWaiting();
    PlayMoving();
}

void APawn::NotifyAnimEnd(INT Channel)
{
    struct
    {
        INT Channel;
    } Parms{Channel};
    const FName AnimEnd(NAME_AnimEnd);
    if (Controller && IsProbed(Controller, AnimEnd))
    {
        Controller->ProcessEvent(Controller->FindFunctionChecked(AnimEnd), &Parms);
        return;
    }
    if (IsProbed(this, AnimEnd))
        ProcessEvent(FindFunctionChecked(AnimEnd), &Parms);
}

void APawn::ZeroMovementAlpha(INT FirstChannel, INT EndChannel, FLOAT Rate)
{
    USkeletalMeshInstance* Instance = Cast<USkeletalMeshInstance>(MeshInstance);
    if (!Instance)
        return;
    UBOOL bAllZero = 1;
    for (INT Channel = FirstChannel; Channel < EndChannel; Channel++)
        if (Instance->GetBlendAlpha(Channel) > 0.0f)
        {
            Instance->UpdateBlendAlpha(Channel, 0.0f, Rate);
            bAllZero = 0;
        }
    if (!bAllZero)
        return;
    for (INT Channel = FirstChannel; Channel < EndChannel; Channel++)
    {
        Instance->SetAnimRate(Channel, 0.0f);
        Instance->SetAnimFrame(Channel, 0.0f);
    }
}

void APawn::Destroy()
{
    if (XLevel)
        for (INT i = 0; i < XLevel->PawnList.Num();)
        {
            if (XLevel->PawnList(i).Pawn == this)
                XLevel->PawnList.Remove(i);
            else
                i++;
        }
    AActor::Destroy();
}

/*-----------------------------------------------------------------------------
	Stand-ins for the steering, reachability and ladder code.
-----------------------------------------------------------------------------*/

INT APawn::moveToward(const FVector& Dest, AActor*)
{
    RecordStandInCall("moveToward", this);
    GStandInMoveDest = Dest;
    if (!GStandInMoveArrives)
        return 0;
    if (Controller)
        Controller->MoveResult = 1;
    return 1;
}

void APawn::setMoveTimer(FLOAT Distance)
{
    if (!Controller)
        return;
    if (DesiredSpeed == 0.0f)
        Controller->MoveTimer = 0.5f;
    else
    {
        FLOAT Factor = 2.0f;
        if ((bIsWalking || bIsCrouched) && WalkSpeedFactor > 0.0f && 1.0f / WalkSpeedFactor > Factor)
            Factor = 1.0f / WalkSpeedFactor;
        const FLOAT Speed = (Physics == PHYS_Flying ? AirSpeed : GroundSpeed) * DesiredSpeed;
        Controller->MoveTimer = 1.0f + Factor * Distance / Speed;
    }
    if (Controller->bPreparingMove && Controller->PendingMoveActor)
        Controller->MoveTimer += 2.0f;
}

UBOOL APawn::PickWallAdjust(FVector)
{
    RecordStandInCall("PickWallAdjust", this);
    if (GStandInWallAdjust && Controller)
        Controller->SetAdjustLocation(GStandInWallAdjustPoint);
    return GStandInWallAdjust;
}

UBOOL APawn::ValidAnchor()
{
    return Anchor && !Anchor->bDeleteMe;
}

/*-----------------------------------------------------------------------------
	Natives.
-----------------------------------------------------------------------------*/

void AActor::execMakeNoise(FFrame& Stack, void*)
{
    P_GET_FLOAT(Loudness);
    P_GET_BYTE(NoiseType);
    P_GET_BYTE(NoisePawnType);
    P_FINISH;
    stKvProfStats.AIHearCheck.Start();
    if ((!Level || Level->NetMode != 3) && Instigator)
        CheckNoiseHearing(Loudness, NoiseType, NoisePawnType);
    stKvProfStats.AIHearCheck.Stop();
}

void APawn::execNativeSetWalking(FFrame& Stack, void*)
{
    P_GET_UBOOL(bNewIsWalking);
    P_FINISH;
    if ((bNewIsWalking != 0) == (bIsWalking != 0))
        return;
    bIsWalking = bNewIsWalking != 0;
    ChangeAnimation();
}

void APawn::execPawnPossessedBy(FFrame& Stack, void*)
{
    P_GET_OBJECT(UObject, NewController);
    P_FINISH;
    PawnPossessedBy(NewController);
}

void APawn::execUndoKarmaModif(FFrame& Stack, void*)
{
    P_FINISH;
    if (!Mesh)
        return;
    Mesh->MeshGetInstance(this);
    if (MeshInstance)
        MeshInstance->UndoKarmaModif();
}

void APawn::execIsAlive(FFrame& Stack, void* Result)
{
    P_FINISH;
    *(UBOOL*)Result = IsAlive();
}

void APawn::execIsWounded(FFrame& Stack, void* Result)
{
    P_FINISH;
    *(UBOOL*)Result = IsWounded();
}

void APawn::execIsNeutral(FFrame& Stack, void* Result)
{
    P_GET_OBJECT(APawn, Other);
    P_FINISH;
    *(UBOOL*)Result = Other ? IsNeutral(Other) : 0;
}

void APawn::execIsEnemy(FFrame& Stack, void* Result)
{
    P_GET_OBJECT(APawn, Other);
    P_FINISH;
    *(DWORD*)Result = Other ? IsEnemy(Other) : 0;
}

void APawn::execIsFriend(FFrame& Stack, void* Result)
{
    P_GET_OBJECT(APawn, Other);
    P_FINISH;
    *(UBOOL*)Result = Other ? IsFriend(Other) : 0;
}

void APawn::execReachedDestination(FFrame& Stack, void* Result)
{
    P_GET_OBJECT(AActor, Goal);
    P_FINISH;
    *(UBOOL*)Result = Goal ? ReachedDestination(Goal->Location - Location, Goal) : 0;
}

UBOOL APawn::ReachedDestination(FVector, AActor*)
{
    RecordStandInCall("ReachedDestination", this);
    return GStandInReachedDestination;
}
