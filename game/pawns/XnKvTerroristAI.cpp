// The terrorist's controller: clear shots and where to step for one, the
// attack spot's validity, the patrol's next node, and the calls to the
// backup group and to the terrorists that see this one.
#include <cmath>

#include "engine/XnGameplaySettings.h"
#include "game/XnKvNatives.h"
#include "game/XnKvTerroristMgr.h"
#include "game/objects/XnKvDeploymentZone.h"
#include "game/objects/XnKvInteractiveObject.h"
#include "game/pawns/XnKvAIController.h"
#include "game/pawns/XnKvPawn.h"
#include "world/XnActCol.h"
#include "world/XnLevel.h"

// Decides where a terrorist shoots from, walks to and calls others, and hands the answers to
// script through the exec functions. FindBetterShotLocation tests its side steps with
// HaveAClearShot, which can replace the controller's enemy as it tests. Backup runs in two stages:
// MakeBackupList fills the list and count and takes a call number, then a CallBackup method stamps
// that number and this controller on the members it calls. A controller stamped that way builds no
// list of its own. CallVisibleTerrorist works apart from that list, straight from the level's
// controllers.
XN_GAME_NATIVE(AKvTerroristAI, HaveAClearShot)
XN_GAME_NATIVE(AKvTerroristAI, FindBetterShotLocation)
XN_GAME_NATIVE(AKvTerroristAI, IsAttackSpotStillValid)
XN_GAME_NATIVE(AKvTerroristAI, GetNextRandomNode)
XN_GAME_NATIVE(AKvTerroristAI, MakeBackupList)
XN_GAME_NATIVE(AKvTerroristAI, CallBackupForAttack)
XN_GAME_NATIVE(AKvTerroristAI, CallBackupForInvestigation)
XN_GAME_NATIVE(AKvTerroristAI, CallVisibleTerrorist)

namespace
{
enum
{
    // Length of the visited-node history used by GetNextRandomNode, and so also the highest
    // recency key it gives out. m_aVisitedNodes must have at least this many entries.
    VISITED_NODES = 8,
};

// V made unit length, or as it is when shorter than 1e-7.
FVector UnitOrKept(const FVector& V)
{
    // A zero vector comes back as zero instead of being divided by its length, so callers then get
    // no offset at all.
    const FLOAT Length = V.Size();
    return Length < 1e-7f ? V : V / Length;
}

// "GotoPointToAttack(Destination, Enemy)" to a called terrorist.
void SendGotoPointToAttack(AKvTerroristAI* Called, const FVector& Destination, APawn* Enemy)
{
    // The fields stand in the order of the event's parameters, since the block is passed on by
    // address.
    struct
    {
        FEventVector Destination;
        APawn* Enemy;
    } Parms{Destination, Enemy};
    SendKvEvent(Called, FName("GotoPointToAttack"), &Parms);
}
} // namespace

/*-----------------------------------------------------------------------------
	Shooting.
-----------------------------------------------------------------------------*/

UBOOL AKvTerroristAI::HaveAClearShot(FVector Start, APawn* Target)
{
    if (!Target || !Pawn || !m_pTerrorist)
        return 0;
    // The current enemy is aimed at with the stored offset from its location, other targets at
    // their location itself.
    const FVector Aim = Target == Enemy ? Target->Location + LastSeenOffset : Target->Location;
    // Nothing is shot beyond 90% of the fog's range.
    const AZoneInfo* Zone = m_pTerrorist->Region.Zone;
    // With fog from 1000 to 3000 the limit is 3000 - 0.1 * 2000 = 2800 units, measured from Start
    // and not from the pawn.
    if (Zone && Zone->bDistanceFog &&
        (Aim - Start).Size() > Zone->DistanceFogEnd - 0.1f * (Zone->DistanceFogEnd - Zone->DistanceFogStart))
        return 0;
    FCheckResult Hit(1.0f);
    // The line check returns nonzero when nothing was hit. Passing Pawn keeps the shooter from
    // blocking its own shot.
    if (XLevel->SingleLineCheck(Hit, Pawn, Aim, Start, 0x400BF))
        return 1;
    // A hit on a collision box is traced back to the pawn that owns it. World geometry and other
    // actors without a pawn leave Hurt null, which counts as blocked below.
    APawn* Hurt = Hit.Actor ? Cast<APawn>(Hit.Actor->GetPawnOrColBoxOwner()) : nullptr;
    if (Hurt == Target)
        return 1;
    if (!Hurt || m_pTerrorist->IsFriend(Hurt))
        return 0;
    if (m_pTerrorist->IsNeutral(Hurt))
        return 1;
    // An enemy in the way becomes the target.
    Enemy = Hurt;
    Focus = Hurt;
    // The parameter Target hides the controller's field of the same name, so the field needs
    // this->.
    this->Target = Hurt;
    LastSeenPos = Aim;
    LastSeenOffset = Hurt->Location - Aim;
    return 1;
}

void AKvTerroristAI::execHaveAClearShot(FFrame& Stack, void* Result)
{
    P_GET_VECTOR(Start);
    P_GET_OBJECT(APawn, Target);
    P_FINISH;
    *(DWORD*)Result = HaveAClearShot(Start, Target);
}

FVector AKvTerroristAI::FindBetterShotLocation(APawn* Target)
{
    // The zero vector stands for "no location found", so a caller has to test for it before moving
    // there.
    const FVector None(0, 0, 0);
    if (!Target || !Pawn || !m_pTerrorist)
        return None;
    // A step to either side of the firing point.
    const FVector Start = m_pTerrorist->GetFiringStartPoint();
    // Height is dropped so that both steps stay level with the firing point. A target straight
    // along +X gives Ahead (1, 0) and Side (0, -1), so the first step tried is toward -Y.
    const FVector Ahead = UnitOrKept(FVector(Target->Location.X - Start.X, Target->Location.Y - Start.Y, 0.0f));
    const FVector Side(Ahead.Y, -Ahead.X, 0.0f);
    for (const FLOAT Sign : {1.0f, -1.0f})
    {
        const FVector Step = Start + Side * (100.0f * Sign);
        // Both tests must pass: a spot with a clear shot is no use if the pawn can't walk there.
        if (HaveAClearShot(Step, Target) && CanWalkTo(Step))
            return Step;
    }
    // Else toward the target along the route, through a door in one step.
    MoveTarget = FindPath(FVector(0, 0, 0), Target, 1);
    if (!MoveTarget)
        return None;
    // When the route's second entry is the node on the door's other side, that far node becomes
    // the goal, so the pawn doesn't stop in the doorway.
    if (AKvDoor* Door = Cast<AKvDoor>(MoveTarget))
        if (Door->m_CorrespondingDoor && RouteCache[1] == Door->m_CorrespondingDoor)
            MoveTarget = Door->m_CorrespondingDoor;
    const FVector Way = MoveTarget->Location - Pawn->Location;
    // A node 50 units or more above or below the pawn is refused, even if it is close by.
    if (std::fabs(Way.Z) >= 50.0f)
        return None;
    // Compares squared horizontal distance with 100 squared. A node within 100 units is the answer
    // itself; one 300 units away on level ground gives a point a third of the way there.
    if (Way.X * Way.X + Way.Y * Way.Y <= 10000.0f)
        return MoveTarget->Location;
    return Pawn->Location + UnitOrKept(Way) * 100.0f;
}

void AKvTerroristAI::execFindBetterShotLocation(FFrame& Stack, void* Result)
{
    P_GET_OBJECT(APawn, Target);
    P_FINISH;
    *(FVector*)Result = FindBetterShotLocation(Target);
}

UBOOL AKvTerroristAI::IsAttackSpotStillValid()
{
    AKvActionSpot* Spot = m_pAttackSpot;
    // The tests sit in a lambda so that every failed one comes back to the single release of the
    // spot below.
    auto Valid = [&]() -> UBOOL {
        if (!Enemy || !Spot || !Spot->m_eFire || !Pawn)
            return 0;
        // The spot must lie on the pawn's side of the enemy: farther from
        // it than half the pawn's distance, and so must every route node.
        const FLOAT Half = 0.5f * (Pawn->Location - Enemy->Location).Size();
        if ((Spot->Location - Enemy->Location).Size() <= Half)
            return 0;
        if (Pawn->walkReachable(Spot->Location, 0, Spot, 0))
            return 1;
        // A spot that can't be walked to directly needs a route. This search also fills
        // RouteCache, which the loop below reads, so it has to run first.
        if (Pawn->findPathToward(Spot, FVector(0, 0, 0), nullptr, 1, 0.0f) <= 0.0f)
            return 0;
        // The route ends at the first null entry or after 16 nodes, whichever comes first.
        for (INT i = 0; i < 16 && RouteCache[i]; i++)
            if ((RouteCache[i]->Location - Enemy->Location).Size() < Half)
                return 0;
        return 1;
    };
    const UBOOL bValid = Valid();
    // A failed spot is given up on both sides, its user and this controller's pointer. This
    // happens for a missing enemy or pawn too, so afterwards the caller must choose a spot anew.
    if (!bValid && Spot)
    {
        Spot->m_pCurrentUser = nullptr;
        m_pAttackSpot = nullptr;
    }
    return bValid;
}

void AKvTerroristAI::execIsAttackSpotStillValid(FFrame& Stack, void* Result)
{
    P_FINISH;
    *(DWORD*)Result = IsAttackSpotStillValid();
}

/*-----------------------------------------------------------------------------
	Patrol.
-----------------------------------------------------------------------------*/

ANavigationPoint* AKvTerroristAI::GetNextRandomNode()
{
    // Puts Node at the front of the history and drops the oldest entry. The shift runs from the
    // end down so that no entry is overwritten before it is copied.
    auto Remember = [&](ANavigationPoint* Node) {
        for (INT i = VISITED_NODES - 1; i > 0; i--)
            m_aVisitedNodes[i] = m_aVisitedNodes[i - 1];
        m_aVisitedNodes[0] = Node;
        return Node;
    };
    ANavigationPoint* Current = m_aVisitedNodes[0];
    if (!Current && Pawn)
    {
        // The nearest node within 1200 that the pawn sees and reaches.
        FSortedPathList Near;
        for (ANavigationPoint* Node = Level->NavigationPointList; Node; Node = Node->NextNavigationPoint)
        {
            const INT DistanceSquared = appTrunc((Node->Location - Pawn->Location).SizeSquared());
            // 1440000 is 1200 squared; the list is keyed by squared distance.
            if (DistanceSquared < 1440000)
                Near.addPath(Node, DistanceSquared);
        }
        Current = Near.findStartAnchor(Pawn);
    }
    if (!Current)
        return Remember(nullptr);
    // Neighbours by how lately they were visited: 0 not lately, else 8 for
    // the current node down to 1 for the one visited longest ago.
    FSortedPathList Next;
    for (const UReachSpec* Spec : Current->ReachSpecs)
    {
        if (!Spec || !Spec->End)
            continue;
        INT Key = 0;
        // The history ends at its first null. After a search from the pawn's position entry 0 is
        // null, so all neighbours get key 0.
        for (INT i = 0; i < VISITED_NODES && m_aVisitedNodes[i]; i++)
            if (m_aVisitedNodes[i] == Spec->End)
            {
                Key = VISITED_NODES - i;
                break;
            }
        Next.addPath(Spec->End, Key);
    }
    // The history is left alone here, so the next call starts from the same node again.
    if (Next.NumPoints == 0)
        return nullptr;
    // The list is sorted by key, lowest first. Without a fresh neighbour, entry 0 is the one
    // visited longest ago: keys 3, 7 and 8 give the node with 3.
    INT Choice = 0;
    if (Next.Dist[0] == 0)
    {
        INT Fresh = 0;
        while (Fresh < Next.NumPoints && Next.Dist[Fresh] == 0)
            Fresh++;
        // Fresh is at least 1 here because the first key was found to be 0, so the modulo never
        // divides by zero.
        Choice = appRand() % Fresh;
    }
    return Remember(Next.Path[Choice]);
}

void AKvTerroristAI::execGetNextRandomNode(FFrame& Stack, void* Result)
{
    P_FINISH;
    *(ANavigationPoint**)Result = GetNextRandomNode();
}

/*-----------------------------------------------------------------------------
	Backup calls.
-----------------------------------------------------------------------------*/

UBOOL AKvTerroristAI::MakeBackupList()
{
    // Answering another's call: its list stands.
    if (m_pBackupCaller)
    {
        // Only the count is copied, not the list, which is why the CallBackup methods bound their
        // loops by both.
        m_iBackupCount = m_pBackupCaller->m_iBackupCount;
        return 0;
    }
    if (m_pTerroristMgr)
        m_iBackupCallID = ++m_pTerroristMgr->m_iBackupCallCount;
    const AKvTerrorist* Self = Cast<AKvTerrorist>(Pawn);
    const INT Group = Self ? Self->m_iGroupID : 0;
    const AKvDeploymentZone* Zone = Self ? Self->m_DZone : nullptr;
    const INT ZoneGroups = Zone ? Zone->m_aiBackupGroups.Num() : 0;
    if (Group == 0 && ZoneGroups == 0)
        return 0;
    m_BackupList.Empty();
    m_iBackupCount = 0;
    for (INT i = XLevel->iFirstDynamicActor; i < XLevel->Actors.Num(); i++)
    {
        AKvTerrorist* Other = Cast<AKvTerrorist>(XLevel->Actors(i));
        if (!Other || Other->bDeleteMe || !Other->IsAlive() || Other == Pawn || Other->m_iGroupID == 0)
            continue;
        // Its own group once; another group once for each time the zone
        // lists it.
        INT Times = Other->m_iGroupID == Group ? 1 : 0;
        // With own group 3 and zone groups {5, 2, 5}, a terrorist of group 5 is entered twice and
        // one of group 3 once.
        if (!Times)
            for (INT z = 0; z < ZoneGroups; z++)
                Times += Zone->m_aiBackupGroups(z) == Other->m_iGroupID;
        for (; Times > 0; Times--)
        {
            m_BackupList.AddItem(Other->m_pTerroristAI);
            m_iBackupCount++;
        }
    }
    return m_iBackupCount != 0;
}

void AKvTerroristAI::execMakeBackupList(FFrame& Stack, void* Result)
{
    P_FINISH;
    *(DWORD*)Result = MakeBackupList();
}

void AKvTerroristAI::CallBackupForInvestigation(FVector Location, BYTE Pace)
{
    // Takes the smaller of count and list length, since the count may have come from another
    // controller's list.
    const INT Count = m_iBackupCount < m_BackupList.Num() ? m_iBackupCount : m_BackupList.Num();
    for (INT i = 0; i < Count; i++)
    {
        AKvTerroristAI* Called = m_BackupList(i);
        if (!Called || Called->m_bNoBackupCalls)
            continue;
        // The call number and caller are set before the event goes out, so the called script
        // already finds them in place.
        Called->m_iBackupCallID = m_iBackupCallID;
        Called->m_pBackupCaller = this;
        struct
        {
            FEventVector Location;
            BYTE Pace;
            INT Zero;
            FLOAT SearchValue;
            BYTE Two;
        } Parms{Location, Pace, 0, GGameplaySettings ? (FLOAT)GGameplaySettings->m_iBackupSearchValue : 0.0f, 2};
        SendKvEvent(Called, FName("GotoPointAndSearch"), &Parms);
    }
}

void AKvTerroristAI::execCallBackupForInvestigation(FFrame& Stack, void*)
{
    P_GET_VECTOR(Location);
    P_GET_BYTE(Pace);
    P_FINISH;
    CallBackupForInvestigation(Location, Pace);
}

void AKvTerroristAI::CallBackupForAttack(FVector Location)
{
    if (m_iBackupCount == 0)
        return;
    // Two flank points 400 units either side of Location, across the line
    // from the pawn, at Location's height; usable when the enemy sees them
    // and a pawn fits there.
    FVector Flanks[2] = {Location, Location};
    UBOOL bUsable[2] = {0, 0};
    AKvTerrorist* Self = Cast<AKvTerrorist>(Pawn);
    if (Self)
    {
        const FVector Across = UnitOrKept(FVector(Location.X - Self->Location.X, Location.Y - Self->Location.Y, 0));
        const FVector Side(Across.Y, -Across.X, 0.0f);
        for (INT f = 0; f < 2; f++)
        {
            // For a pawn at (0, 0) and Location (1000, 0) the flanks are (1000, -400) and (1000,
            // 400). With the pawn straight above or below Location both fall on Location itself.
            Flanks[f] = Location + Side * (f == 0 ? 400.0f : -400.0f);
            FCheckResult Hit(1.0f);
            // The trace runs from Location to the flank and passes through Enemy. A pawn without a
            // deployment zone gets no usable flank.
            bUsable[f] = XLevel->SingleLineCheck(Hit, Enemy, Flanks[f], Location, 0x286) && Self->m_DZone &&
                         Self->m_DZone->HavePlaceForPawnAt(Flanks[f]);
        }
    }
    const INT Count = m_iBackupCount < m_BackupList.Num() ? m_iBackupCount : m_BackupList.Num();
    for (INT i = 0; i < Count; i++)
    {
        AKvTerroristAI* Called = m_BackupList(i);
        if (!Called || Called->m_bNoBackupCalls)
            continue;
        Called->m_iBackupCallID = m_iBackupCallID;
        Called->m_pBackupCaller = this;
        // Rolled anew for each one called, so the group spreads out. With two usable flanks half
        // go to Location and a quarter to each side; with one, 66 in 100 go to Location and the
        // rest to that flank; with none, all go to Location.
        const INT Roll = appRand() % 100;
        FVector Destination = Location;
        if (bUsable[0] && bUsable[1])
            Destination = Roll < 50 ? Location : Roll < 75 ? Flanks[0] : Flanks[1];
        else if (bUsable[0] || bUsable[1])
            Destination = Roll < 66 ? Location : Flanks[bUsable[0] ? 0 : 1];
        SendGotoPointToAttack(Called, Destination, Enemy);
    }
}

void AKvTerroristAI::execCallBackupForAttack(FFrame& Stack, void*)
{
    P_GET_VECTOR(Location);
    // Not used below, but it must still be read: the script passes it, and P_FINISH expects the
    // stream to stand after the last parameter.
    P_GET_BYTE(Pace);
    P_FINISH;
    (void)Pace;
    CallBackupForAttack(Location);
}

void AKvTerroristAI::CallVisibleTerrorist()
{
    AKvTerrorist* Self = m_pTerrorist;
    if (!Self)
        return;
    const FVector Head = Self->GetHeadLocation(Self);
    AController* Next = nullptr;
    for (AController* Listed = Level->ControllerList; Listed; Listed = Next)
    {
        // A called controller's script may change the list.
        Next = Listed->nextController;
        AKvTerroristAI* Other = Cast<AKvTerroristAI>(Listed);
        // Only terrorists with alert state 0 are called, so one that is already alerted keeps to
        // what it is doing.
        if (!Other || Other == this || Other->m_eAlertState != 0 || Other->m_bNoBackupCalls)
            continue;
        AKvPawn* OtherPawn = Cast<AKvPawn>(Other->Pawn);
        if (!OtherPawn || !OtherPawn->IsAlive() ||
            !Level->IsSoundAudibleFromZone(OtherPawn->Region.ZoneNumber, Self->Region.ZoneNumber))
            continue;
        const FVector OtherHead = OtherPawn->GetHeadLocation(OtherPawn);
        const FLOAT Distance = (OtherHead - Head).Size();
        if (Distance >= 2000.0f)
            continue;
        FCheckResult Hit(1.0f);
        // The trace goes from the other's head to this one's, and a hit on this pawn counts as
        // seeing it. One that sees is sent to this head position; one that doesn't is told of the
        // threat only within 1000 units.
        if (XLevel->SingleLineCheck(Hit, OtherPawn, Head, OtherHead, 0x20286) || Hit.Actor == Self)
            SendGotoPointToAttack(Other, Head, Enemy);
        else if (Distance < 1000.0f)
        {
            struct
            {
                // Without an enemy the threat is placed at this terrorist's own location.
                FEventVector ThreatLocation;
            } Parms{Enemy ? Enemy->Location : Self->Location};
            SendKvEvent(Other, FName("GotoStateEngageByThreat"), &Parms);
        }
    }
}

void AKvTerroristAI::execCallVisibleTerrorist(FFrame& Stack, void*)
{
    P_FINISH;
    CallVisibleTerrorist();
}
