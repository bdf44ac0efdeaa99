#include "world/XnController.h"

#include "physics/XnMover.h"
#include "script/XnNative.h"

#include "core/XnStandIns.h"
#include "world/XnEngineClasses.h"
#include "physics/XnPawn.h"
#include "world/XnPlayer.h"

IMPLEMENT_CLASS(AController)
IMPLEMENT_CLASS(AAIController)
IMPLEMENT_CLASS(APlayerController)
IMPLEMENT_CLASS(ACamera)

APlayerController::APlayerController()
{
    // The preference record starts empty; whatever the defaults held is freed.
    for (FStringNoInit& Text : PlayerPrefInfo.Texts)
        Text.Empty();
}

UBOOL AController::CanHear(FVector, FLOAT, AActor*, INT, INT) { appNotBuiltYet("AController::CanHear"); }
AActor* AController::GetViewTarget() { return Pawn ? (AActor*)Pawn : (AActor*)this; }
UBOOL AAIController::AcceptNearbyPath(AActor* Goal) { return Goal && Goal == (AActor*)Enemy; }
void AAIController::SetAdjustLocation(FVector NewLoc)
{
    bAdjusting = 1;
    AdjustLoc = NewLoc;
}
void ACamera::RenderEditorInfo(FLevelSceneNode*, FRenderInterface*, FDynamicActor*) {}
void ACamera::RenderEditorSelected(FLevelSceneNode*, FRenderInterface*, FDynamicActor*) {}

/*-----------------------------------------------------------------------------
	Latent movement.
-----------------------------------------------------------------------------*/

namespace
{
// Poll numbers of the latent natives.
enum
{
    POLL_Sleep = 384,
    POLL_MoveTo = 501,
    POLL_MoveToward = 503,
    POLL_FinishRotation = 509,
    POLL_WaitToSeeEnemy = 511,
    POLL_WaitForLanding = 528,
};

// Starts a wait on the object's state frame; without one there is nothing
// to wait in.
void StartLatent(UObject* Object, INT Poll)
{
    if (FStateFrame* Frame = Object->GetStateFrame())
        Frame->LatentAction = Poll;
}

void EndLatent(UObject* Object)
{
    if (FStateFrame* Frame = Object->GetStateFrame())
        Frame->LatentAction = 0;
}

INT LatentOf(const UObject* Object)
{
    const FStateFrame* Frame = Object->GetStateFrame();
    return Frame ? Frame->LatentAction : 0;
}

// The pawn faces where it wants to: its yaw within 2000 of the desired one,
// modulo a turn.
UBOOL IsFacing(const APawn* Pawn)
{
    const DWORD Delta = ((DWORD)Pawn->DesiredRotation.Yaw - (DWORD)Pawn->Rotation.Yaw) & 0xFFFF;
    return Delta < 2000 || Delta >= 63536;
}

// The desired speed asked for, capped by the pawn's ceiling (0 when that is
// negative).
FLOAT CappedSpeed(const APawn* Pawn, FLOAT Speed)
{
    const FLOAT Ceiling = Pawn->MaxDesiredSpeed > 0.0f ? Pawn->MaxDesiredSpeed : 0.0f;
    return Speed < Ceiling ? Speed : Ceiling;
}

void SendMovePreparation(ANavigationPoint* Point, APawn* Pawn)
{
    struct
    {
        APawn* Other;
        UBOOL ReturnValue;
    } Parms{Pawn, 0};
    Point->ProcessEvent(Point->FindFunctionChecked(FName("SuggestMovePreparation")), &Parms);
}
} // namespace

void AController::execMoveTo(FFrame& Stack, void*)
{
    P_GET_VECTOR(NewDestination);
    P_GET_OBJECT(AActor, ViewFocus);
    FLOAT Speed = 1.0f;
    Stack.Step(Stack.Object, &Speed);
    INT Unused = 0;
    Stack.Step(Stack.Object, &Unused);
    P_FINISH;
    MoveResult = 0;
    if (!Pawn)
    {
        MoveResult = 2;
        return;
    }
    const FLOAT Distance = (NewDestination - Pawn->Location).Size();
    MoveTarget = nullptr;
    Pawn->bSlowedForArrival = 0;
    Pawn->DesiredSpeed = CappedSpeed(Pawn, Speed);
    Pawn->DestinationOffset = 0.0f;
    Pawn->NextPathRadius = 0.0f;
    Focus = ViewFocus;
    Pawn->setMoveTimer(Distance);
    StartLatent(this, POLL_MoveTo);
    Destination = NewDestination;
    if (!Focus)
        FocalPoint = Destination;
    bAdjusting = 0;
    CurrentPath = nullptr;
    AdjustLoc = Destination;
    Pawn->moveToward(Destination, nullptr);
}

void AController::execPollMoveTo(FFrame&, void*)
{
    if (!Pawn || MoveTimer < 0.0f)
    {
        EndLatent(this);
        MoveResult = 2;
        return;
    }
    if (bAdjusting)
    {
        if (Pawn->moveToward(AdjustLoc, nullptr) > 0)
            bAdjusting = 0;
        if (bAdjusting)
            return;
    }
    if (Pawn->moveToward(Destination, nullptr))
        EndLatent(this);
}

void AController::execMoveToward(FFrame& Stack, void*)
{
    P_GET_OBJECT(AActor, NewTarget);
    AActor* ViewFocus = NewTarget;
    Stack.Step(Stack.Object, &ViewFocus);
    FLOAT Speed = 1.0f;
    Stack.Step(Stack.Object, &Speed);
    FLOAT OffsetArgument = 0.0f;
    Stack.Step(Stack.Object, &OffsetArgument);
    INT Unused = 0;
    Stack.Step(Stack.Object, &Unused);
    Unused = 0;
    Stack.Step(Stack.Object, &Unused);
    P_FINISH;
    MoveResult = 0;
    if (!NewTarget || !Pawn)
    {
        MoveResult = 2;
        return;
    }
    const FVector Delta = NewTarget->Location - Pawn->Location;
    Pawn->bSlowedForArrival = 0;
    Pawn->DesiredSpeed = CappedSpeed(Pawn, Speed);
    MoveTarget = NewTarget;
    Focus = ViewFocus;
    if (NewTarget->GetPlayerPawn())
        MoveTimer = 1.2f;
    else
        Pawn->setMoveTimer(Delta.Size());
    Destination = NewTarget->Location;
    StartLatent(this, POLL_MoveToward);
    bAdjusting = 0;
    AdjustLoc = Destination;
    CurrentPath = nullptr;
    FLOAT Offset = 0.0f;
    if (ANavigationPoint* Point = Cast<ANavigationPoint>(NewTarget))
    {
        if (Point->bSpecialMove)
            SendMovePreparation(Point, Pawn);
        if (Pawn->ValidAnchor())
        {
            CurrentPath = Pawn->Anchor->GetReachSpecTo(Point);
            if (CurrentPath && (CurrentPath->ReachFlags & 1) && Point->bSpecialForced && Pawn)
                SendMovePreparation(Point, Pawn);
        }
        if (Pawn && !Point->bMustReachCentre && !Point->bNoArrivalOffset && Point != RouteGoal)
        {
            const FLOAT Room = Pawn->NextPathRadius - Pawn->CollisionRadius;
            Offset = (Room > 0.0f ? Room : 0.0f) * (0.7f + 0.3f * appFrand());
        }
    }
    // A handler may have taken the pawn away.
    if (!Pawn)
        return;
    if (OffsetArgument != 0.0f)
        Offset = OffsetArgument;
    Pawn->DestinationOffset = Offset;
    Pawn->NextPathRadius = 0.0f;
    if (!bPreparingMove)
        Pawn->moveToward(Destination, MoveTarget);
}

void AController::execPollMoveToward(FFrame&, void*)
{
    if (!MoveTarget || !Pawn || MoveTimer < 0.0f)
    {
        EndLatent(this);
        MoveResult = 2;
        return;
    }
    if (bPreparingMove)
        return;
    if (bAdjusting)
    {
        if (Pawn->moveToward(AdjustLoc, MoveTarget) > 0)
            bAdjusting = 0;
        if (bAdjusting)
            return;
    }
    APawn* TargetPawn = MoveTarget->GetPlayerPawn();
    Destination = MoveTarget->Location;
    if (Pawn->Physics == PHYS_Flying && TargetPawn)
        Destination.Z += 0.7f * MoveTarget->CollisionHeight;
    const FLOAT KeptSpeed = Pawn->DesiredSpeed;
    const FVector Goal = Destination;
    if (Pawn->moveToward(Goal, MoveTarget))
        EndLatent(this);
    // The steering step may have let the target go.
    if (!MoveTarget)
        return;
    Destination = MoveTarget->Location;
    if (TargetPawn && Pawn)
        Pawn->DesiredSpeed = KeptSpeed;
}

void AController::execFinishRotation(FFrame& Stack, void*)
{
    P_FINISH;
    StartLatent(this, POLL_FinishRotation);
}

void AController::execPollFinishRotation(FFrame&, void*)
{
    if (!Pawn || IsFacing(Pawn))
        EndLatent(this);
}

void AController::execWaitForLanding(FFrame& Stack, void*)
{
    P_FINISH;
    LatentFloat = 4.0f;
    if (Pawn && Pawn->Physics == PHYS_Falling)
        StartLatent(this, POLL_WaitForLanding);
}

void AController::execPollWaitForLanding(FFrame&, void* Result)
{
    if (Pawn && Pawn->Physics != PHYS_Falling)
        EndLatent(this);
    else
        LatentFloat -= *(FLOAT*)Result;
}

void AAIController::execWaitToSeeEnemy(FFrame& Stack, void*)
{
    INT First = 0;
    Stack.Step(Stack.Object, &First);
    INT Second = 0;
    Stack.Step(Stack.Object, &Second);
    FLOAT Third = 1.0f;
    Stack.Step(Stack.Object, &Third);
    P_FINISH;
    if (!Pawn || !Enemy)
        return;
    Focus = Enemy;
    StartLatent(this, POLL_WaitToSeeEnemy);
}

void AAIController::execPollWaitToSeeEnemy(FFrame&, void*)
{
    if (!Pawn || !Enemy)
    {
        EndLatent(this);
        return;
    }
    if (Level && Level->TimeSeconds - LastSeenTime > 0.1f)
        return;
    if (IsFacing(Pawn))
        EndLatent(this);
}

void AController::execPickWallAdjust(FFrame& Stack, void* Result)
{
    P_GET_VECTOR(HitNormal);
    P_FINISH;
    *(UBOOL*)Result = Pawn ? Pawn->PickWallAdjust(HitNormal) : 0;
}

void AController::execStopWaiting(FFrame& Stack, void*)
{
    P_FINISH;
    if (LatentOf(this) == POLL_Sleep)
        LatentFloat = -1.0f;
}

void AController::execEndClimbLadder(FFrame& Stack, void*)
{
    P_FINISH;
    if (LatentOf(this) != POLL_MoveToward || !Pawn || !Cast<ALadder>(MoveTarget))
        return;
    if (Pawn->IsOverlapping(MoveTarget))
        Pawn->Anchor = (ANavigationPoint*)MoveTarget;
    EndLatent(this);
}

void AAIController::AdjustFromWall(FVector HitNormal, AActor* HitActor)
{
    const INT Latent = LatentOf(this);
    if ((Latent != POLL_MoveTo && Latent != POLL_MoveToward) || !Pawn)
        return;
    if (MoveTarget && Cast<AMover>(HitActor) && MoveTarget->HasAssociatedLevelGeometry(HitActor))
        return;
    if (bAdjusting)
        MoveTimer = -1.0f;
    else if (!Pawn->PickWallAdjust(HitNormal))
        MoveTimer = -1.0f;
}

/*-----------------------------------------------------------------------------
	The level's controller list.
-----------------------------------------------------------------------------*/

UBOOL AController::IsListed() const
{
    for (AController* Listed = Level ? Level->ControllerList : nullptr; Listed; Listed = Listed->nextController)
        if (Listed == this)
            return 1;
    return 0;
}

void AController::AddController()
{
    // A second prepend of a listed controller would close the list on
    // itself.
    if (!Level || IsListed())
        return;
    nextController = Level->ControllerList;
    Level->ControllerList = this;
    if (APlayerController* Player = Cast<APlayerController>(this))
        Level->PlayerControllers.AddItem(Player);
}

void AController::RemoveController()
{
    if (!Level)
        return;
    for (AController** Link = &Level->ControllerList; *Link; Link = &(*Link)->nextController)
        if (*Link == this)
        {
            *Link = nextController;
            break;
        }
    if (APlayerController* Player = Cast<APlayerController>(this))
        Level->PlayerControllers.RemoveItem(Player);
}

void AController::execAddController(FFrame& Stack, void*)
{
    P_FINISH;
    AddController();
}

void AController::execRemoveController(FFrame& Stack, void*)
{
    P_FINISH;
    RemoveController();
}
