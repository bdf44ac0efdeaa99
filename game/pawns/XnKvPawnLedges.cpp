// The pawn's walking step at ledges: the look ahead for ground, and what a
// pawn does at a drop by its kind (slide along the edge, back away, jump,
// walk down a step, stop); the stairs the pawn stands on.
#include <algorithm>
#include <cmath>

#include "game/pawns/XnKvPawn.h"
#include "mesh/XnStaticMesh.h"
#include "world/XnActCol.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

namespace
{
// The trace words: the probe ahead and the box traces, the first look down,
// the search for the ledge's face.
constexpr DWORD LEDGE_TraceProbe = 0x2de;
constexpr DWORD LEDGE_TraceDown = 0xde;
constexpr DWORD LEDGE_TraceFace = 0x86;

// The mover's box swept from Start to End: true when it hits something.
struct FLedgeTracer
{
    ULevel* Level;
    AActor* Mover;
    FVector Extent;
    FCheckResult Hit{1.0f};

    UBOOL Box(const FVector& End, const FVector& Start)
    {
        Hit = FCheckResult(1.0f);
        return !Level->SingleLineCheck(Hit, Mover, End, Start, LEDGE_TraceProbe, Extent);
    }
    UBOOL Line(const FVector& End, const FVector& Start, DWORD Flags)
    {
        Hit = FCheckResult(1.0f);
        return !Level->SingleLineCheck(Hit, Mover, End, Start, Flags, FVector(0, 0, 0));
    }
};
} // namespace

FVector AKvPawn::CheckForLedges(AActor* Mover, FVector AccelDir, FVector Delta, FVector GravDir, INT& bCheckedFall,
                                INT& bMustJump, FLOAT DeltaTime)
{
    const FLOAT R = Mover->CollisionRadius;
    const FLOAT H = Mover->CollisionHeight;
    const FLOAT D = Delta.Size();
    const FVector Dn = D > 0.0f ? Delta / D : FVector(0, 0, 0);
    const FVector A = AccelDir;
    const FVector Ahead = A * (bAvoidLedges ? R * 0.5f : R);
    const FVector Loc = Mover->Location;
    FLedgeTracer T{XLevel, Mover, FVector(R, R, H)};
    // Ground within 39 below a point, by the box.
    auto GroundBelow = [&](const FVector& Point) { return T.Box(Point + GravDir * 39.0f, Point); };

    // Ground ahead: a wall in the way is left to the move itself.
    FVector P = Loc + Delta + Ahead;
    if (T.Line(P, Loc, LEDGE_TraceProbe))
        return Delta;
    const FLOAT Look = H + 4.0f + std::max(R + D, 33.0f);
    UBOOL bGround = 0;
    if (T.Line(P + GravDir * Look, P, LEDGE_TraceDown))
    {
        const FLOAT Nz = T.Hit.Normal.Z;
        const FLOAT Dist = T.Hit.Time * Look;
        bGround = Nz >= 0.7f &&
                  (Dist <= H + 37.0f || Dist <= H + 4.0f + (R + D) * std::sqrt(1.0f - Nz * Nz) / Nz);
    }
    if (!bAvoidLedges)
        P = Loc + Delta;
    if (bGround || T.Box(P + GravDir * 37.0f, P))
        return Delta;

    // A ledge: find its face below the walking level, back toward the pawn.
    P = Loc + A * D + Ahead;
    UBOOL bSettled = 0;
    UBOOL bMayDrop;
    const FVector Below = GravDir * (H + 6.0f);
    if (T.Line(Loc + Below - A * (2.0f * R), P + Below, LEDGE_TraceFace))
    {
        const FVector N = T.Hit.Normal;
        if (bAvoidLedges)
        {
            // Back away from the face.
            Delta = -FVector(N.X, N.Y, 0) * (DesiredSpeed * GroundSpeed * DeltaTime);
            if (Controller)
                Controller->MoveTimer = bStopAtLedges ? -1.0f : Controller->MoveTimer - 0.25f;
            bMayDrop = 0;
        }
        else
        {
            // Slide along the edge, slower when the input points off it.
            FVector S(N.Y, -N.X, 0);
            S = S.SizeSquared() < 1e-7f ? FVector(0, 0, 0) : S.SafeNormal();
            if ((S | A) < 0.0f)
                S = -S;
            const FLOAT C = S | A;
            bMayDrop = C < 0.5f || (bCanJump && C < 0.7f);
            Delta = S * (GroundSpeed * DeltaTime * (C < 0.7f ? std::min(DesiredSpeed, 0.8f) : DesiredSpeed));
        }
    }
    else
    {
        // No face: sideways, or the other way when that side drops too.
        bMayDrop = 1;
        Delta = FVector(Dn.Y, -Dn.X, 0) * (GroundSpeed * std::min(DesiredSpeed, 0.8f) * DeltaTime);
        if (T.Box(Loc + Delta, Loc) || GroundBelow(Loc + Delta))
            bSettled = 1;
        else
            Delta = -Delta;
    }

    // A player never drops: nothing below the way on stops him dead.
    if (IsHumanControlled())
    {
        bMayDrop = 0;
        if (!bSettled && !T.Box(Loc + Delta + Ahead, Loc) && !GroundBelow(Loc + Delta + Ahead))
        {
            Acceleration = FVector(0, 0, 0);
            Delta = FVector(0, 0, 0);
        }
    }
    if (bCanJump && bMayDrop)
    {
        if (!Controller)
            Delta = A * D;
        else if (!bCheckedFall)
        {
            bCheckedFall = 1;
            bMustJump = 1;
            Delta = A * D;
        }
    }
    if (bCanJump)
        return Delta;
    if (bMayDrop)
    {
        // A pawn that cannot jump walks down a step it finds on both sides.
        if (T.Box(Loc + Dn * (D + R), Loc))
            Delta = Dn * D;
        else if (GroundBelow(Loc + Dn * (D + R)) && GroundBelow(Loc + Dn * D))
            Delta = Dn * D;
        else if (Controller)
        {
            bMayDrop = 0;
            if (appFrand() < 2.0f * DeltaTime)
                Controller->MoveTimer = -1.0f;
            else
                Controller->MoveTimer -= 0.1f;
        }
    }
    if (bMayDrop || bSettled)
        return Delta;

    // The final check of the way on.
    UBOOL bHit;
    if (T.Box(Loc + Delta + Ahead, Loc))
    {
        bHit = 1;
        if (Controller && Controller->MinHitWall > (T.Hit.Normal | Dn))
            Controller->MoveTimer = -1.0f;
    }
    else
        bHit = GroundBelow(Loc + Delta + Ahead);
    if (bHit)
        return Delta;
    const UBOOL bUnderPawn = GroundBelow(Loc);
    if (Controller)
        Controller->MoveTimer = -1.0f;
    Acceleration = FVector(0, 0, 0);
    return bUnderPawn ? FVector(0, 0, 0) : Dn * (-GroundSpeed * DeltaTime);
}

UBOOL AKvPawn::IsOverLedge(AActor* Mover, FVector Delta, FLOAT DeltaTime)
{
    const FVector SavedAcceleration = Acceleration;
    const FLOAT SavedMoveTimer = Controller ? Controller->MoveTimer : 0.0f;
    const FVector A = Acceleration.SizeSquared() < 1e-7f ? FVector(0, 0, 0) : Acceleration.SafeNormal();
    const FVector GravDir(0, 0, PhysicsVolume && PhysicsVolume->Gravity.Z > 0.0f ? 1.0f : -1.0f);
    INT bCheckedFall = 0, bMustJump = 0;
    const FVector Result = CheckForLedges(Mover, A, Delta, GravDir, bCheckedFall, bMustJump, DeltaTime);
    const FVector Zero(0, 0, 0);
    const UBOOL bStopped = SavedAcceleration != Zero && Acceleration == Zero;
    Acceleration = SavedAcceleration;
    if (Controller)
        Controller->MoveTimer = SavedMoveTimer;
    return bStopped || Result != Delta;
}

void AKvPawn::SetBase(AActor* NewBase, FVector NewFloor, INT bNotifyActor)
{
    APawn::SetBase(NewBase, NewFloor, bNotifyActor);
    if (NewBase && NewBase->StaticMesh && NewBase->StaticMesh->IsStairMesh)
    {
        m_bIsClimbingStairs = 1;
        FEventVector Floor(NewFloor);
        SendKvEvent(this, FName("ClimbStairs"), &Floor);
    }
    else if (m_bIsClimbingStairs)
    {
        m_bIsClimbingStairs = 0;
        SendKvEvent(this, FName("EndClimbStairs"));
    }
}
