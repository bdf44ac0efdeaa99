/*
 * Sets the controller's time limit for a move, and answers the steering calls from global
 * switches, recording each call. Results go back through the controller: MoveResult on arrival,
 * the adjust point when a way around is found, and MoveTimer.
 */
#include "world/XnPawn.h"

#include "core/XnStandIns.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"

IMPLEMENT_CLASS(APawn)
IMPLEMENT_CLASS(AScout)

UBOOL GStandInMoveArrives = 0;
UBOOL GStandInWallAdjust = 0;
FVector GStandInWallAdjustPoint(0, 0, 0);
FVector GStandInMoveDest(0, 0, 0);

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
    // Handled apart because a zero DesiredSpeed would make the divisor below zero.
    if (DesiredSpeed == 0.0f)
        Controller->MoveTimer = 0.5f;
    else
    {
        // The limit is one plus at least twice the ideal travel time, more when walking slows the
        // pawn. With WalkSpeedFactor 0.25 the factor is 4, so distance 600 at speed 300 gives 1 +
        // 4 * 600 / 300 = 9.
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
