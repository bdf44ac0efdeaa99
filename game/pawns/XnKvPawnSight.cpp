// The pawns' sight: whether a pawn sees another (range, view cone, the
// sight factors, the line of sight), the points those checks start from
// and aim at (eyes, head, firing point), heat-vision relevance, the AI team
// member's weapon lowering in front of a teammate, and reachability judged
// from another location.
#include <algorithm>
#include <cmath>

#include "core/XnCoords.h"
#include "core/XnNativeNames.h"
#include "engine/XnGameplaySettings.h"
#include "game/XnKvNatives.h"
#include "game/pawns/XnKvPawn.h"
#include "mesh/XnSkeletalMesh.h"
#include "mesh/XnSkeletalMeshInstance.h"
#include "script/XnStack.h"
#include "world/XnActCol.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

// Decides what a pawn can see and from which points it looks, aims and fires. KvSeePawn filters a
// candidate by fog, team and the seen-once flag, then sends the current enemy straight to a line
// of sight and others through the range, cone and sight factors of CheckSeePawn. CheckLineOfSight
// does the tracing, taking its head point from GetHeadLocation, and KvLineOfSightTo records on the
// controller where the enemy was seen. The controller also carries the sight phase and margin
// between these steps. Heat vision, weapon lowering and reachability are separate tests that reuse
// the same distance and cone arithmetic.
XN_GAME_NATIVE(AKvPawn, GetFiringStartPoint)

namespace
{
constexpr DWORD SightTraceFlags = 0x20286;
constexpr DWORD ReachTraceFlags = 0x86;
// A blocked enemy still counts as seen this close (squared).
constexpr FLOAT EnemyBlockerRangeSquared = 250000.0f;
// Lines of sight to anything but the enemy end beyond this (squared).
constexpr FLOAT NonEnemyRangeSquared = 6.4e7f;
// (radius / distance)^2 below this: too small for the body traces.
constexpr FLOAT SmallestAngularSize = 0.0001f;
// The hard sight ranges: normal, zoomed with a scope, a scope of zoom 10.
constexpr FLOAT SightRange = 11200.0f, ZoomedSightRange = 22400.0f, FarSightRange = 33600.0f;
// 3500 squared; the ranges marked squared are compared with SizeSquared so that no root is needed.
constexpr FLOAT HeatVisionRangeSquared = 1.225e7f;
// A teammate this close (squared) may block the weapon; closer than the
// second the cone widens.
constexpr FLOAT TeammateRangeSquared = 360000.0f, TeammateNearSquared = 22500.0f;
// 48 and 1200 squared.
constexpr FLOAT AnchorReachSquared = 2304.0f, ReachRangeSquared = 1.44e6f;
// Shorter vectors (squared, or length where said) have no direction.
constexpr FLOAT Tiny = 1e-7f;
constexpr BYTE DeadHealth = 4;

UBOOL IsZeroVector(const FVector& V)
{
    // An exact test: a pawn with even the slightest acceleration counts as moving.
    return V.X == 0.0f && V.Y == 0.0f && V.Z == 0.0f;
}

// V normalised, or zero when it is too short to have a direction.
FVector DirectionOf(const FVector& V)
{
    return V.SizeSquared() < Tiny ? FVector(0, 0, 0) : V.SafeNormal();
}

// The eye and firing height above the location by stance.
FLOAT StanceHeight(const AKvPawn* Pawn)
{
    // Crouching is tested first, so a pawn with both flags set gets 40 and not 20.
    if (Pawn->bIsCrouched)
        return 40.0f;
    return Pawn->m_bIsKneeling ? 20.0f : 70.0f;
}

// The rotation turned a quarter turn toward the peeking side.
FRotator PeekRotation(const AKvPawn* Pawn)
{
    FRotator R = Pawn->Rotation;
    R.Yaw += Pawn->bPeekLeft ? -16384 : 16384;
    return R;
}

UBOOL FiresOverCover(const AKvTerrorist* Terrorist)
{
    // Values 4 to 6 are the spray fire over cover and the two blind fires in the posture enum of
    // XnKvPawnPeek.cpp; renumbering that enum would break this range.
    return Terrorist->m_eFirePosture >= 4 && Terrorist->m_eFirePosture <= 6;
}
} // namespace

/*-----------------------------------------------------------------------------
	Points.
-----------------------------------------------------------------------------*/

FVector AKvPawn::GetEyePosition()
{
    const FVector StancePoint = Location + FVector(0, 0, StanceHeight(this));
    // A living pawn in a network game gets its eyes from stance and peeking alone, without reading
    // the skeleton. The dead, and pawns in a standalone game, go on to the bone below.
    if (Level && Level->NetMode != 0 && IsAlive())
    {
        if (!bIsPeeking)
            return StancePoint;
        FCoords Frame = GMath.IdentityCoords;
        Frame *= PeekRotation(this);
        return StancePoint + FVector(0, 1, 0).TransformVectorBy(Frame) * 50.0f;
    }
    // A standalone pawn's eyes are its eye bone; a pawn without a skeleton
    // (or one without bones) takes the stance height.
    USkeletalMeshInstance* Instance = SkeletalInstance();
    USkeletalMesh* Skeleton = Instance ? Cast<USkeletalMesh>(Mesh) : nullptr;
    if (!Skeleton || Skeleton->RefBones.Num() == 0)
        return StancePoint;
    // The bone index is looked up once and kept, with -1 meaning not yet known. If the match
    // fails, the negative index is replaced by bone 0 for the read.
    if (m_iEyeBone == -1)
        m_iEyeBone = Instance->MatchRefBone(NativeNameKv_PonyTail1);
    return Instance->GetBoneCoords(m_iEyeBone < 0 ? 0 : m_iEyeBone, 0).Origin;
}

FVector AKvPawn::GetFiringStartPoint()
{
    const FLOAT Now = Level ? Level->TimeSeconds : 0.0f;
    // The point is computed once per level time. Later calls at the same time get the stored
    // point, even if the pawn has moved or changed stance in between.
    if (m_fFiringPointTime == Now)
        return m_vFiringStartPoint;
    m_fFiringPointTime = Now;
    APlayerController* Player = Cast<APlayerController>(Controller);
    if (AKvTerrorist* Terrorist = Cast<AKvTerrorist>(this))
    {
        m_vFiringStartPoint = EyeLocation;
        if (Terrorist->m_bHostageGrabFiring)
            if (USkeletalMeshInstance* Instance = SkeletalInstance())
            {
                // If the hand bone is not found, the eye location set above remains as the firing
                // point.
                const INT Hand = Instance->MatchRefBone(NativeNameKv_R_Hand);
                if (Hand >= 0)
                    m_vFiringStartPoint = Instance->GetBoneCoords(Hand, 1).Origin;
            }
    }
    else if (bIsPlayer && Player && !Player->bBehindView && Player->ViewTarget == this)
        m_vFiringStartPoint = EyeLocation;
    else
    {
        // A standing pawn at height 100 fires from 170, a crouched one from 140; peeking shifts
        // the point 30 units sideways.
        m_vFiringStartPoint = Location + FVector(0, 0, StanceHeight(this));
        if (bIsPeeking)
            m_vFiringStartPoint += PeekRotation(this).Vector() * 30.0f;
    }
    return m_vFiringStartPoint;
}

FVector AKvPawn::GetHeadLocation(AActor* Other)
{
    // Other must not be null. The order of the cases matters: a terrorist firing over cover is
    // aimed at by his firing point even when he is also this pawn's enemy.
    AKvTerrorist* Terrorist = Cast<AKvTerrorist>(Other);
    if (Terrorist && FiresOverCover(Terrorist))
        return Terrorist->GetFiringStartPoint();
    AKvPawn* Pawn = Cast<AKvPawn>(Other);
    if (!Pawn)
        return Other->Location + FVector(0, 0, Other->CollisionHeight);
    if (Terrorist && PawnType == PAWN_TeamMember && Controller && Controller->Enemy == Terrorist)
    {
        if (USkeletalMeshInstance* Instance = Terrorist->SkeletalInstance())
        {
            const INT Eye = Instance->MatchRefBone(NativeNameKv_PonyTail1);
            // This writes to the other pawn: the refreshed EyeLocation is also what
            // GetFiringStartPoint later reads for that terrorist.
            if (Eye >= 0)
                Terrorist->EyeLocation = Instance->GetBoneCoords(Eye, 1).Origin;
        }
        return Terrorist->EyeLocation;
    }
    return Pawn->Location + Pawn->GetEyeOffset();
}

/*-----------------------------------------------------------------------------
	Lines of sight.
-----------------------------------------------------------------------------*/

UBOOL AKvPawn::CheckLineOfSight(AActor* ViewActor, FVector& ViewLocation, INT bAlternate, AActor* Target,
                                FVector& TargetLocation, AActor* AlsoAccepted, FVector& SeenPoint)
{
    if (!Target || !XLevel)
        return 0;
    AActor* Blocker = nullptr;
    AActor* LastHit = nullptr;
    auto Clear = [&](const FVector& Point) {
        // SeenPoint is overwritten by each attempt, so it means something only when the whole
        // check returns 1.
        SeenPoint = Point;
        FCheckResult Hit(1.0f);
        if (XLevel->SingleLineCheck(Hit, this, Point, ViewLocation, SightTraceFlags, FVector(0, 0, 0)))
            return 1;
        LastHit = Hit.Actor;
        // Hitting the target itself, or the actor accepted in its place, is a clear line.
        if (Hit.Actor && (Hit.Actor == Target || Hit.Actor == AlsoAccepted))
            return 1;
        if (Hit.Actor && Hit.Actor->bNotifySightBlocked)
            Blocker = Hit.Actor;
        return 0;
    };
    auto ReportBlocker = [&] {
        struct
        {
            AActor* Other;
        } Parms{Blocker};
        if (Controller && !Controller->bDeleteMe)
            Controller->ProcessEvent(Controller->FindFunctionChecked(FName("SeeActor")), &Parms);
    };

    if (Controller && Target == Controller->Enemy)
    {
        // The enemy gets two traces, head then centre. If both fail, an obstacle that has
        // bNotifySightBlocked set still lets an enemy within 500 units count as seen: at 400 the
        // result is 1, at 600 the obstacle is reported through SeeActor and the result is 0.
        if (Clear(GetHeadLocation(Target)) || Clear(Target->Location))
            return 1;
        if (!LastHit || !LastHit->bNotifySightBlocked)
            return 0;
        if ((Target->Location - Location).SizeSquared() < EnemyBlockerRangeSquared)
            return 1;
        Blocker = LastHit;
        ReportBlocker();
        return 0;
    }

    // A target standing where the viewer stands is seen, whatever lies
    // between the eyes and it.
    const FLOAT DistanceSquared = (TargetLocation - ViewActor->Location).SizeSquared();
    if (DistanceSquared == 0.0f)
    {
        SeenPoint = TargetLocation;
        return 1;
    }
    if (Clear(TargetLocation))
        return 1;
    // Beyond 8000 units the single trace to TargetLocation was the only chance.
    if (DistanceSquared > NonEnemyRangeSquared)
        return 0;
    const UBOOL bPhase = Controller && Controller->bSightCheckPhase;
    // An alternating check splits the work by phase: one phase tries the head and stops, the other
    // skips the head and tries the body. Without bAlternate both are tried in one call.
    if (!bAlternate || !bPhase)
    {
        if (Clear(GetHeadLocation(Target)))
            return 1;
        if (bAlternate)
            return 0;
    }
    const FLOAT R = AlsoAccepted ? AlsoAccepted->CollisionRadius : Target->CollisionRadius;
    // The limit is a radius of one hundredth of the distance, so a target of radius 40 gets no
    // body traces beyond 4000 units.
    if (R * R < SmallestAngularSize * DistanceSquared)
        return 0;
    // The two middle corners of the cylinder as seen from the eyes: the
    // nearest and the farthest are skipped.
    const FVector Corners[4] = {TargetLocation + FVector(-R, R, 0), TargetLocation + FVector(R, R, 0),
                                TargetLocation + FVector(-R, -R, 0), TargetLocation + FVector(R, -R, 0)};
    // With the eyes diagonally off at (1000, 1000) from the target, corner 1 is nearest and corner
    // 2 farthest, so corners 0 and 3, the visible left and right edges, are traced.
    INT Nearest = 0, Farthest = 0;
    FLOAT Near = (Corners[0] - ViewLocation).SizeSquared(), Far = Near;
    for (INT i = 1; i < 4; i++)
    {
        const FLOAT D = (Corners[i] - ViewLocation).SizeSquared();
        if (D < Near)
            Near = D, Nearest = i;
        if (D > Far)
            Far = D, Farthest = i;
    }
    for (INT i = 0; i < 4; i++)
        if (i != Nearest && i != Farthest && Clear(Corners[i]))
            return 1;
    // The last try is 5 units above the bottom of the cylinder, for a target whose feet alone
    // show.
    if (Clear(Target->Location - FVector(0, 0, Target->CollisionHeight - 5.0f)))
        return 1;
    // Reported only after every trace has failed, so an obstacle that hides just part of the
    // target raises no event.
    if (Blocker)
        ReportBlocker();
    return 0;
}

INT AKvPawn::KvLineOfSightTo(AActor* Other, INT bAlternate)
{
    if (!Other || !Controller)
        return 0;
    AActor* Viewer = Controller->Pawn ? (AActor*)Controller->Pawn : (AActor*)this;
    if (!bIsPlayer)
        GetViewRotation();
    FVector Eye = EyeLocation, Target = Other->Location, Seen(0, 0, 0);
    if (!CheckLineOfSight(Viewer, Eye, bAlternate, Other, Target, nullptr, Seen))
        return 0;
    if (Controller && Other == Controller->Enemy)
    {
        // Only a sighting of the enemy updates these. The offset is kept relative to the enemy's
        // location, so it tells which part of him showed.
        Controller->LastSeenPos = Seen;
        Controller->LastSeenOffset = Seen - Other->Location;
        Controller->LastSeeingPos = Viewer->Location;
        Controller->LastSeenTime = Level ? Level->TimeSeconds : 0.0f;
    }
    return 1;
}

/*-----------------------------------------------------------------------------
	Seeing.
-----------------------------------------------------------------------------*/

INT AKvPawn::KvSeePawn(APawn* Other, INT bFlag)
{
    if (!Other || !Controller)
        return 0;
    if (AZoneInfo* Zone = Region.Zone; Zone && Zone->bDistanceFog)
    {
        // Sight ends a tenth of the fog's depth before its end: fog from 1000 to 5000 hides pawns
        // beyond 4600. This comes before the enemy test, so fog hides the enemy too.
        const FLOAT Visible = Zone->DistanceFogEnd - 0.1f * (Zone->DistanceFogEnd - Zone->DistanceFogStart);
        if ((Other->Location - Location).SizeSquared() > Visible * Visible)
            return 0;
    }
    // The dead and kneeling terrorists are reported once, to whoever sees
    // them first.
    AKvPawn* Seen = Cast<AKvPawn>(Other);
    const UBOOL bSeenOnce =
        Seen && (!Other->IsAlive() || (Other->IsA(AKvTerrorist::StaticClass()) && Seen->m_bIsKneeling));
    if (bSeenOnce && Seen->m_bSeenOnce)
        return 0;
    // Living teammates are skipped, but a dead one passes because bSeenOnce is set for him.
    if (!bSeenOnce && Other != this && Other->Team == Team)
        return 0;
    UBOOL bSees;
    if (Other == Controller->Enemy)
        bSees = Controller->LineOfSightTo(Other, 0);
    else
    {
        // Flipped on each look at a pawn that is not the enemy, so that successive alternating
        // checks in CheckLineOfSight take turns between head and body.
        Controller->bSightCheckPhase = !Controller->bSightCheckPhase;
        FVector Where = Other->Location;
        bSees = CheckSeePawn(Other, Where, bFlag);
    }
    // The flag is set only after a real sighting; a blocked look leaves the pawn to be reported
    // later.
    if (bSees && bSeenOnce)
        Seen->m_bSeenOnce = 1;
    return bSees;
}

UBOOL AKvPawn::CheckSeePawn(APawn* Other, FVector& OtherLocation, INT /*bFlag*/)
{
    const FVector D = OtherLocation - Location;
    const FLOAT DistanceSquared = D.SizeSquared();
    AKvEngineWeapon* Weapon = WeaponInHand();
    FLOAT Limit = SightRange, K = 1.0f;
    // A zoom level of 10 or more counts even when m_bZoomedView is off, which is why it is tested
    // first.
    if (Weapon && Weapon->m_fZoomLevel >= 10.0f)
        Limit = FarSightRange, K = 3.0f;
    else if (m_bZoomedView && Weapon && Weapon->m_bScopedWeapon)
        Limit = ZoomedSightRange, K = 2.0f;
    if (DistanceSquared > Limit * Limit)
        return 0;

    FVector U = DirectionOf(D);
    const FVector Facing = GetViewRotation().Vector();
    if (bDeleteMe || !Controller)
        return 0;
    // The margin is the cosine of the angle to the target less the cone's cosine; negative means
    // outside the cone. It stays on the controller after the call.
    Controller->SightMargin = (U | Facing) - PeripheralVision;
    if (Controller->SightMargin < 0.0f)
        return 0;
    if (m_bZoomedView)
    {
        // A scope narrows the cone upward and downward.
        U.Z *= 2.0f;
        // For a target 30 degrees above a level view, the cosine drops from 0.87 to 0.65 after the
        // doubling, so a cone limit of 0.7 now rejects it.
        if (U.Size() >= Tiny)
            U = U.SafeNormal();
        Controller->SightMargin = (U | Facing) - PeripheralVision;
        if (Controller->SightMargin < 0.0f)
            return 0;
    }

    // Without a settings object every factor is neutral.
    const UKvGameplaySettings* S = GGameplaySettings;
    auto Factor = [S](FLOAT UKvGameplaySettings::*Field) { return S ? S->*Field : 1.0f; };
    FLOAT Sight = S ? S->m_fSightBase + S->m_fSightObservationScale * m_fSkillObservation : 1.0f;
    if (PawnType != PAWN_TeamMember && !IsZeroVector(Acceleration))
        Sight *= Factor(bIsWalking ? &UKvGameplaySettings::m_fSightMovingWalk
                                   : &UKvGameplaySettings::m_fSightMovingRun);
    if (Other->PawnType != PAWN_TeamMember && !IsZeroVector(Other->Acceleration))
        Sight *= Factor(Other->bIsWalking ? &UKvGameplaySettings::m_fSeenMovingWalk
                                          : &UKvGameplaySettings::m_fSeenMovingRun);
    // A Visibility of 128 is neutral and 64 halves the range.
    Sight *= Other->Visibility / 128.0f;
    if (Other->LightLevel < 77)
        Sight *= Factor(&UKvGameplaySettings::m_fSeenDark);
    else if (Other->LightLevel < 179)
        Sight *= Factor(&UKvGameplaySettings::m_fSeenDim);
    // The factors scale the radius, not its square: a SightRadius of 5000 with Sight 0.5 and K 2
    // gives 5000. The hard limit tested at the start still holds however large the factors get.
    const FLOAT Range = SightRadius * Sight * K;
    if (DistanceSquared > Range * Range)
        return 0;
    return Controller->LineOfSightTo(Other, 1);
}

UBOOL AKvPawn::IsRelevantToPawnHeatVision(APawn* Viewer)
{
    if (!Viewer || Viewer == this || !Viewer->Controller)
        return 0;
    APlayerController* Player = Cast<APlayerController>(Viewer->Controller);
    if (!Player || !Player->bHeatVisionOn)
        return 0;
    // Half the field of view plus 5 degrees on each side, so pawns at the screen's edge are kept:
    // a view of 90 gives 50 degrees, a cosine of about 0.64.
    const FLOAT Cone = std::cos((Player->FieldOfView + 10.0f) * 0.5f * 3.1415925f / 180.0f);
    const FVector Facing = Viewer->GetViewRotation().Vector();
    const FVector D = Location - Viewer->Location;
    const FVector U = D.Size() >= Tiny ? D.SafeNormal() : D;
    if ((U | Facing) <= Cone)
        return 0;
    return D.SizeSquared() < HeatVisionRangeSquared;
}

/*-----------------------------------------------------------------------------
	Teammates in front, reachability.
-----------------------------------------------------------------------------*/

UBOOL AKvPawn::LowerWeaponIfFacingATeammate()
{
    if (PawnType != PAWN_TeamMember || bIsPlayer || !IsZeroVector(Acceleration))
        return 1;
    AKvTalvernAI* AI = Cast<AKvTalvernAI>(Controller);
    AKvTalvernTeam* Team = AI ? AI->m_TeamManager : nullptr;
    if (!Team)
        return 1;
    const FVector Facing = (Rotation + RotationOffset).Vector();
    // The count is clamped to the array's size so the loop cannot read past m_Team.
    const INT Count = std::min(Team->m_iMemberCount, (INT)ARRAY_COUNT(Team->m_Team));
    for (INT i = 0; i < Count; i++)
    {
        APawn* Member = Team->m_Team[i];
        if (i == m_iTeamPosition || !Member)
            continue;
        const FVector D = Member->Location - Location;
        const FLOAT DistanceSquared = D.SizeSquared();
        if (DistanceSquared > TeammateRangeSquared)
            continue;
        const FVector U = D.Size() >= Tiny ? D.SafeNormal() : D;
        // The cone is about 18 degrees to each side, or about 32 when the teammate is within 150
        // units.
        if ((U | Facing) > (DistanceSquared < TeammateNearSquared ? 0.85f : 0.95f))
        {
            bWeaponRaised = 0;
            break;
        }
    }
    // The result follows the AI's own flag, not the loop; what the loop finds goes only into
    // bWeaponRaised.
    return !AI->m_bLowerWeapon;
}

UBOOL AKvPawn::actorReachableFromLocation(AActor* Goal, FVector From)
{
    if (!Goal || !XLevel)
        return 0;
    if (Goal->IsA(ANavigationPoint::StaticClass()) && CollisionRadius <= 40.0f && ValidAnchor() && Anchor == Goal)
    {
        // Only the flat distance counts here, so height is ignored for a pawn standing at its
        // anchor.
        const FVector D = Goal->Location - From;
        if (D.X * D.X + D.Y * D.Y < AnchorReachSquared)
            return 1;
    }
    const FLOAT DistanceSquared = (Goal->Location - From).SizeSquared();
    if (DistanceSquared > ReachRangeSquared)
        return 0;
    if (!bCanWalk && !bCanFly)
        return 0;
    FCheckResult Hit(1.0f);
    if (!XLevel->SingleLineCheck(Hit, this, Goal->Location, From + GetEyeOffset(), ReachTraceFlags,
                                 FVector(0, 0, 0)) &&
        Hit.Actor != Goal)
        return 0;
    if (bDeleteMe)
        return 0;
    if (Goal->IsA(APawn::StaticClass()))
    {
        // Two pawns of radius 40 count as within reach closer than 140 units, once the line
        // between them is clear.
        const FLOAT Near = Goal->CollisionRadius + 2.5f * CollisionRadius;
        if (DistanceSquared < Near * Near)
            return 1;
    }
    const FVector Saved = Location;
    // The pawn is really moved to the goal to learn where it would fit, then put back before
    // Reachable runs; leaving out the second move would strand it at the goal.
    if (XLevel->FarMoveActor(this, Goal->Location, 1))
    {
        const FVector Reached = Location;
        XLevel->FarMoveActor(this, Saved, 1, 1);
        return Reachable(Reached, Goal);
    }
    return Reachable(Goal->Location, Goal);
}

/*-----------------------------------------------------------------------------
	Natives.
-----------------------------------------------------------------------------*/

void AKvPawn::execGetFiringStartPoint(FFrame& Stack, void* Result)
{
    P_FINISH;
    *(FVector*)Result = GetFiringStartPoint();
}
