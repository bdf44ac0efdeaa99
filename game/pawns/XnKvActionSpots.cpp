// The AI's search for action spots: the nearest spot along the path network
// that serves a shot, cover or an investigation, kept clear of a human
// enemy's squad.
#include <algorithm>

#include "game/XnKvNatives.h"
#include "game/objects/XnKvDeploymentZone.h"
#include "game/pawns/XnKvPawn.h"
#include "game/pawns/XnKvPlayerController.h"
#include "script/XnStack.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

XN_GAME_NATIVE(AKvAIController, FindPlaceToFire)
XN_GAME_NATIVE(AKvAIController, FindPlaceToTakeCover)
XN_GAME_NATIVE(AKvAIController, FindInvestigationPoint)

FActionSpotTest GSpotEval = nullptr;
STActionSpotCheck* GSpotCheckInfo = nullptr;
AKvActionSpot* GSpotResult = nullptr;
FLOAT GMaxDistSquared = 0.0f;
FVector GSearchStart(0, 0, 0);

namespace
{
// A spot faces a point within this yaw either side (about 68.7 degrees).
constexpr INT SPOT_YawWindow = 12500;
// A fire spot keeps this far (squared) from its target; the trace from the
// target starts this high above it.
constexpr FLOAT SPOT_MinTargetDistSq = 2500.0f;
constexpr FLOAT SPOT_TargetRaise = 50.0f;
constexpr DWORD SPOT_TraceFire = 0x20286;
// How near a human enemy's squad a spot or its route may come.
constexpr FLOAT SPOT_SquadClearance = 500.0f;
// The route entries a search leaves.
constexpr INT SPOT_RouteLength = 16;

UBOOL SpotFaces(const AKvActionSpot* Spot, const FVector& Point)
{
    const INT Yaw = (Point - Spot->Location).Rotation().Yaw;
    const INT D = (Yaw - Spot->Rotation.Yaw) & 0xFFFF;
    return std::min(D, 65536 - D) < SPOT_YawWindow;
}

// Whether the spot or the route to it (the controller's RouteCache) comes
// too near Member, seen from Pawn.
UBOOL SpotNearMember(AController* C, const AKvActionSpot* Spot, const APawn* Member)
{
    const FLOAT ToMember = (C->Pawn->Location - Member->Location).Size();
    const FLOAT SpotToMember = (Spot->Location - Member->Location).Size();
    if (SpotToMember < ToMember / 2.0f || SpotToMember < SPOT_SquadClearance)
        return 1;
    for (INT i = 0; i < SPOT_RouteLength && C->RouteCache[i]; i++)
        if ((C->RouteCache[i]->Location - Member->Location).SizeSquared() < SPOT_SquadClearance * SPOT_SquadClearance)
            return 1;
    return 0;
}
} // namespace

/*-----------------------------------------------------------------------------
	The spot tests.
-----------------------------------------------------------------------------*/

UBOOL AKvAIController::CheckSpotValidForFire(AKvActionSpot* Spot, STActionSpotCheck& Query)
{
    if (!Spot->IsNotInUse())
        return 0;
    AActor* Target = Query.m_pTarget;
    // A cover spot serves only a shot at a point.
    if (!Spot->m_eFire && (Target || !Spot->m_eCover))
        return 0;
    if (Target && (Spot->Location - Target->Location).SizeSquared() < SPOT_MinTargetDistSq)
        return 0;
    if (!SpotFaces(Spot, Target ? Target->Location : Query.m_vLocation) || !Spot->m_Anchor)
        return 0;
    if (!Target)
        return 1;
    FCheckResult Hit(1.0f);
    if (Spot->XLevel->SingleLineCheck(Hit, nullptr, Spot->Location, Target->Location + FVector(0, 0, SPOT_TargetRaise),
                                      SPOT_TraceFire, FVector(0, 0, 0)))
        return 1;
    return Hit.Actor == Target;
}

UBOOL AKvAIController::CheckSpotValidForCover(AKvActionSpot* Spot, STActionSpotCheck& Query)
{
    return Spot->IsNotInUse() && (Spot->m_eCover || Spot->m_eFire) && SpotFaces(Spot, Query.m_vLocation) &&
           Spot->m_Anchor;
}

UBOOL AKvAIController::CheckSpotValidForInvestigation(AKvActionSpot* Spot, STActionSpotCheck& Query)
{
    return Spot->IsNotInUse() && Spot->m_bInvestigate && Spot->m_iInvestigateLevel < Query.m_iMaxLevel;
}

/*-----------------------------------------------------------------------------
	The search.
-----------------------------------------------------------------------------*/

FLOAT AKvAIController::FindActionSpot(ANavigationPoint* Node, APawn* Pawn, FLOAT)
{
    // Everything further along the paths is out of range too.
    const FLOAT Weight = (FLOAT)Node->SearchWeight;
    if (Weight * Weight > GMaxDistSquared)
        return 1.0f;
    ALevelInfo* Info = Pawn->Level;
    for (AKvActionSpot* Spot = Info ? Info->m_ActionSpotList : nullptr; Spot; Spot = Spot->m_NextSpot)
        if (Spot->m_Anchor == Node && (Spot->Location - GSearchStart).SizeSquared() < GMaxDistSquared &&
            GSpotEval(Spot, *GSpotCheckInfo))
        {
            GSpotResult = Spot;
            return 1.0f;
        }
    return 0.0f;
}

AKvActionSpot* AKvAIController::FindNearestActionSpot(FLOAT MaxDistance, FVector Start, FActionSpotTest Test,
                                                      STActionSpotCheck& Query)
{
    if (!Pawn)
        return nullptr;
    GSpotEval = Test;
    GSpotCheckInfo = &Query;
    GSpotResult = nullptr;
    GMaxDistSquared = MaxDistance * MaxDistance;
    GSearchStart = Start;
    Pawn->findPathToward(nullptr, FVector(0, 0, 0), &FindActionSpot, 1, 0.0f);
    AKvActionSpot* Spot = GSpotResult;
    GSpotCheckInfo = nullptr;
    if (!Spot || !Enemy)
        return Spot;
    AKvPlayerController* Human = Cast<AKvPlayerController>(Enemy->Controller);
    // Against a human enemy, keep clear of his squad (none: nothing to
    // keep clear of).
    AKvTalvernTeam* Squad = Human ? Human->m_TeamManager : nullptr;
    if (!Squad)
        return Spot;
    // A squad that skips its leader's slot is judged by its first member.
    const INT Count = Squad->m_bSkipLeaderSlot ? 1 : std::min<INT>(Squad->m_iMemberCount, AKvTalvernTeam::MAX_MEMBERS);
    for (INT i = 0; i < Count; i++)
        if (const APawn* Member = Squad->Member(i); Member && SpotNearMember(this, Spot, Member))
            return nullptr;
    return Spot;
}

AKvActionSpot* AKvAIController::FindPlaceToFire(AActor* Target, FVector TargetLocation, FLOAT MaxDistance)
{
    STActionSpotCheck Query{TargetLocation, Target, 0};
    FVector Centre = TargetLocation;
    if (!Target && TargetLocation == FVector(0, 0, 0))
    {
        // No target: a free spot of the terrorist's own zone, wherever it is.
        AKvTerrorist* Terrorist = Cast<AKvTerrorist>(Pawn);
        AKvDeploymentZone* Zone = Terrorist ? Terrorist->m_DZone : nullptr;
        if (Zone && Zone->m_aActionSpots.Num())
        {
            TArray<AKvActionSpot*> Free;
            for (INT i = 0; i < Zone->m_aActionSpots.Num(); i++)
                if (AKvActionSpot* Spot = Zone->m_aActionSpots(i); Spot && Spot->IsNotInUse())
                    Free.AddItem(Spot);
            return Free.Num() ? Free(appRand() % Free.Num()) : nullptr;
        }
        if (!Enemy)
            return nullptr;
        Query.m_pTarget = Enemy;
        Query.m_vLocation = Centre = Enemy->Location;
    }
    return FindNearestActionSpot(MaxDistance, Centre, &CheckSpotValidForFire, Query);
}

AKvActionSpot* AKvAIController::FindPlaceToTakeCover(FVector ThreatLocation, FLOAT MaxDistance)
{
    STActionSpotCheck Query{ThreatLocation, nullptr, 0};
    return Pawn ? FindNearestActionSpot(MaxDistance, Pawn->Location, &CheckSpotValidForCover, Query) : nullptr;
}

AKvActionSpot* AKvAIController::FindInvestigationPoint(INT MaxLevel, FLOAT MaxDistance, UBOOL bFromLocation,
                                                       FVector Location)
{
    STActionSpotCheck Query{FVector(0, 0, 0), nullptr, MaxLevel};
    if (!Pawn)
        return nullptr;
    return FindNearestActionSpot(MaxDistance, bFromLocation ? Location : Pawn->Location,
                                 &CheckSpotValidForInvestigation, Query);
}

void AKvAIController::execFindPlaceToFire(FFrame& Stack, void* Result)
{
    P_GET_OBJECT(AActor, Target);
    P_GET_VECTOR(TargetLocation);
    P_GET_FLOAT(MaxDistance);
    P_FINISH;
    *(AKvActionSpot**)Result = FindPlaceToFire(Target, TargetLocation, MaxDistance);
}

void AKvAIController::execFindPlaceToTakeCover(FFrame& Stack, void* Result)
{
    P_GET_VECTOR(ThreatLocation);
    P_GET_FLOAT(MaxDistance);
    P_FINISH;
    *(AKvActionSpot**)Result = FindPlaceToTakeCover(ThreatLocation, MaxDistance);
}

void AKvAIController::execFindInvestigationPoint(FFrame& Stack, void* Result)
{
    P_GET_INT(MaxLevel);
    P_GET_FLOAT(MaxDistance);
    P_GET_UBOOL(bFromLocation);
    P_GET_VECTOR_OPTX(Location, FVector(0, 0, 0));
    P_FINISH;
    *(AKvActionSpot**)Result = FindInvestigationPoint(MaxLevel, MaxDistance, bFromLocation, Location);
}
