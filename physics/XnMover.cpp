/*
 * Places a brush at its key positions and moves it between them. Base position and rotation plus
 * one key's offset give the stance, so the ray-trace and editor hooks work by choosing a key or by
 * solving the same sum for the base or the offset. Each tick of movement interpolates from OldPos
 * and OldRot to the key KeyNum names, and PhysAlpha carries the progress from tick to tick, so
 * these must be set before bInterpolating is raised. The script native at the end only changes
 * flags on paths already recorded between the two path nodes.
 */
#include "physics/XnMover.h"

#include "physics/XnFPoly.h"
#include "physics/XnModel.h"
#include "physics/XnPawn.h"
#include "script/XnNative.h"
#include "script/XnStack.h"
#include "world/XnActCol.h"
#include "world/XnLevel.h"

IMPLEMENT_CLASS(AMover)

namespace
{
// Caps a key at 31, the last index of KeyPos and KeyRot. There is no lower bound because the
// callers pass BYTE fields, which cannot be negative.
INT ClampKey(INT Key)
{
    return Key < AMover::NUM_KEYS - 1 ? Key : AMover::NUM_KEYS - 1;
}
} // namespace

/*-----------------------------------------------------------------------------
	Placement at keys.
-----------------------------------------------------------------------------*/

void AMover::PlaceAtKey(INT Key)
{
    // Hash stays null for a mover that does not collide or has no level, so such a mover is
    // neither removed nor added.
    FCollisionHashBase* Hash = bCollideActors && XLevel ? XLevel->Hash : nullptr;
    // The removal must come before Location and Rotation change and the adding after, so that the
    // hash files the mover under its new place.
    if (Hash)
        Hash->RemoveActor(this);
    Location = BasePos + KeyPos[Key];
    Rotation = BaseRot + KeyRot[Key];
    if (Hash)
        Hash->AddActor(this);
}

// The spawn place becomes the base, from which the key offsets are counted.
void AMover::Spawned()
{
    BasePos = Location;
    BaseRot = Rotation;
}

UBOOL AMover::ShouldTrace(AActor*, DWORD TraceFlags)
{
    return TraceFlags & TRACE_Movers;
}

void AMover::SetWorldRaytraceKey()
{
    // The marker is tested before clamping: ClampKey would turn 255 into 31 and move the mover to
    // its last key.
    if (WorldRaytraceKey == NO_RAYTRACE_KEY)
        return;
    WorldRaytraceKey = (BYTE)ClampKey(WorldRaytraceKey);
    PlaceAtKey(WorldRaytraceKey);
}

void AMover::SetBrushRaytraceKey()
{
    BrushRaytraceKey = (BYTE)ClampKey(BrushRaytraceKey);
    PlaceAtKey(BrushRaytraceKey);
}

void AMover::PreRaytrace()
{
    SavedPos = FVector(0, 0, 0);
    SavedRot = FRotator(0, 0, 0);
    SetWorldRaytraceKey();
}

void AMover::PostRaytrace()
{
    // Goes back to the key the mover belongs at, undoing the move made by PreRaytrace.
    PlaceAtKey(ClampKey(KeyNum));
    SavedPos = FVector(0, 0, 0);
    SavedRot = FRotator(0, 0, 0);
}

void AMover::PostLoad()
{
    ABrush::PostLoad();
    // "Not set" for the script side.
    SavedPos = FVector(-12345.0f, -12345.0f, -12345.0f);
    SavedRot = FRotator(123, 456, 789);
    // Each polygon's link is reset to its own index, so no two polygons share one after loading.
    if (Brush && Brush->Polys)
        for (INT i = 0; i < Brush->Polys->Element.Num(); i++)
            Brush->Polys->Element(i).iLink = i;
}

void AMover::PostEditChange()
{
    AActor::PostEditChange();
    KeyNum = (BYTE)ClampKey(KeyNum);
    // CurrentKeyPos still holds the offset applied last, so subtracting it recovers the base even
    // when KeyNum has just changed. At 100 with offset 0, switching to a key with offset 64 gives
    // base 100 and a new Location of 164.
    BasePos = Location - CurrentKeyPos;
    BaseRot = Rotation - CurrentKeyRot;
    CurrentKeyPos = KeyPos[KeyNum];
    CurrentKeyRot = KeyRot[KeyNum];
    Location = BasePos + CurrentKeyPos;
    Rotation = BaseRot + CurrentKeyRot;
    PostEditMove();
}

void AMover::PostEditMove()
{
    const INT Key = ClampKey(KeyNum);
    // Moving the mover at key 0 shifts the base, and with it every key. At another key the base
    // stays and only that key's offset is rewritten: with base 100 and key 0 at offset 0, dragging
    // to 164 stores 64.
    if (Key == 0)
    {
        BasePos = Location - CurrentKeyPos;
        BaseRot = Rotation - CurrentKeyRot;
    }
    else
    {
        KeyPos[Key] = Location - (BasePos + KeyPos[0]);
        KeyRot[Key] = Rotation - (BaseRot + KeyRot[0]);
        CurrentKeyPos = KeyPos[Key];
        CurrentKeyRot = KeyRot[Key];
    }
    Location = BasePos + KeyPos[Key];
}

/*-----------------------------------------------------------------------------
	Key-frame movement.
-----------------------------------------------------------------------------*/

void AMover::physMovingBrush(FLOAT DeltaSeconds)
{
    const INT Key = ClampKey(KeyNum);
    const FVector StartLocation = Location;
    FLOAT Remaining = DeltaSeconds;
    while (bInterpolating && Remaining > 0.0f)
    {
        // PhysAlpha 0.75, rate 1 and 0.5 seconds give 1.25. The step is 0.5, of which 0.25 lies
        // past the key, so 0.25 seconds remain.
        FLOAT NewAlpha = PhysAlpha + Remaining * PhysRate;
        if (NewAlpha > 1.0f)
        {
            // The share of the tick left after arriving; none when the move
            // makes no progress (a rate of 0 past the key).
            const FLOAT Step = NewAlpha - PhysAlpha;
            Remaining = Step > 0.0f ? Remaining * (NewAlpha - 1.0f) / Step : 0.0f;
            NewAlpha = 1.0f;
        }
        else
            Remaining = 0.0f;
        // The curve keeps 0 and 1 fixed and flattens at both ends: a progress of 0.25 gives
        // 0.15625.
        const FLOAT Eased = GlideType == 1 ? 3.0f * NewAlpha * NewAlpha - 2.0f * NewAlpha * NewAlpha * NewAlpha : NewAlpha;

        const FRotator Target = BaseRot + KeyRot[Key];
        // Interpolates from the start of the move, not from the current rotation, so truncation to
        // whole units does not add up over ticks.
        const FRotator NewRotation(OldRot.Pitch + (INT)((FLOAT)(Target.Pitch - OldRot.Pitch) * Eased),
                                   OldRot.Yaw + (INT)((FLOAT)(Target.Yaw - OldRot.Yaw) * Eased),
                                   OldRot.Roll + (INT)((FLOAT)(Target.Roll - OldRot.Roll) * Eased));
        const FVector NewLocation = OldPos + (BasePos + KeyPos[Key] - OldPos) * Eased;

        FCheckResult Hit(1.0f);
        if (!XLevel || !XLevel->MoveActor(this, NewLocation - Location, NewRotation, Hit))
            // Blocked: the progress stays and the next tick tries again.
            break;
        PhysAlpha = NewAlpha;
        if (NewAlpha == 1.0f)
        {
            // Cleared before the event runs, so that a move started by the event is not switched
            // off again.
            bInterpolating = 0;
            static const FName KeyFrameReached("KeyFrameReached");
            ProcessEvent(FindFunctionChecked(KeyFrameReached), nullptr);
        }
    }
    Velocity = (Location - StartLocation) / DeltaSeconds;
}

/*-----------------------------------------------------------------------------
	Paths through the mover.
-----------------------------------------------------------------------------*/

void AMover::UpdateMoverPath(UBOOL bBlock)
{
    if (!PathNodeA || !PathNodeB)
        return;
    for (UReachSpec* Spec : {PathNodeA->GetReachSpecTo(PathNodeB), PathNodeB->GetReachSpecTo(PathNodeA)})
        if (Spec)
            Spec->ReachFlags = bBlock ? (Spec->ReachFlags | REACH_Blocked) : (Spec->ReachFlags & ~(DWORD)REACH_Blocked);
}

void AMover::execUpdateMoverPath(FFrame& Stack, void*)
{
    // A script call without an argument uses bBlocksPath.
    P_GET_UBOOL_OPTX(bBlock, bBlocksPath);
    P_FINISH;
    UpdateMoverPath(bBlock);
}
