// A team member's controller: where it stands for the team's orders. The
// follow position in the formation, the slots beside a door, the pre-entry
// and room-entry positions, the guard and ladder positions, and the
// formation picked from the free space to the pawn's sides. Every answer
// falls back to the pawn's own location when a reference it needs (pace
// member, team, door, ladder) is missing.
#include <cmath>

#include "engine/XnEventNames.h"
#include "game/XnKvNatives.h"
#include "game/objects/XnKvInteractiveObject.h"
#include "game/objects/XnKvLadder.h"
#include "game/pawns/XnKvAIController.h"
#include "game/pawns/XnKvPawn.h"
#include "world/XnActCol.h"
#include "world/XnLevel.h"

XN_GAME_NATIVE(AKvTalvernAI, GetTargetPosition)
XN_GAME_NATIVE(AKvTalvernAI, GetLadderPosition)
XN_GAME_NATIVE(AKvTalvernAI, GetGuardPosition)
XN_GAME_NATIVE(AKvTalvernAI, GetEntryPosition)
XN_GAME_NATIVE(AKvTalvernAI, CheckEnvironment)

namespace
{
// Rotation units: 30, 45, 60 and 90 degrees.
constexpr INT Deg30 = 5461, Deg45 = 8192, Deg60 = 10923, Deg90 = 16384;
// The traces of the formation: the world and blocking actors.
constexpr DWORD FormationTraceFlags = 0x86;
// How far CheckEnvironment looks to each side.
constexpr FLOAT SideProbe = 300.0f;

// The forward direction of R turned by Yaw.
FVector Ahead(const FRotator& R, INT Yaw = 0)
{
    return FRotator(R.Pitch, R.Yaw + Yaw, R.Roll).Vector();
}

// A follow slot: behind team entry k - 1 by Column x d1 along the team's
// heading T and by Diagonal x d2 along T turned by Yaw.
struct FFollowSlot
{
    FLOAT Column;
    FLOAT Diagonal;
    INT Yaw;
};

// By formation (1 to 4), for team positions 1 to 3.
constexpr FFollowSlot FollowSlots[4][3] = {
    {{0, 1, Deg30}, {1, 1, -Deg90}, {0, 1, Deg30}},  // narrow
    {{0, 1, Deg30}, {0, 1, -Deg30}, {1, 0, 0}},      // wall on the right
    {{0, 1, -Deg30}, {0, 1, Deg30}, {1, 0, 0}},      // wall on the left
    {{0, 1, Deg30}, {1, 1, -Deg90}, {0, 1, Deg30}},  // open
};

// A slot beside a door node: Side units across (FS, times the side's sign)
// and Back units along its facing (FD); slots 2 and 3 also give the way
// points A and B of the walk there.
struct FDoorSlot
{
    FLOAT Side;
    FLOAT Back;
    UBOOL bWayPoints;
};

constexpr FDoorSlot DoorSlots[4] = {{115, 0, 0}, {108, -100, 0}, {200, 0, 1}, {200, -100, 1}};

// A room-entry slot: the point A units from the far node along the door's
// facing turned by Y1, the focal point B units further along it turned by
// Y2, and the look code.
struct FEntrySlot
{
    FLOAT A;
    INT Y1;
    FLOAT B;
    INT Y2;
    BYTE LookSlot;
};

// By the door's room layout (0 centre, 1 left, 2 right), slots 0 to 3.
constexpr FEntrySlot EntrySlots[3][4] = {
    {{120, Deg60, 120, Deg60, 2}, {120, -Deg60, 120, -Deg60, 0}, {120, 0, 120, 0, 1}, {30, 0, 120, 0, 3}},
    {{120, -14560, 100, -14560, 0}, {160, 1820, 100, -3640, 2}, {120, -Deg30, 100, -Deg45, 1}, {30, 0, 100, 0, 3}},
    {{120, 14560, 100, 14560, 2}, {160, -1820, 100, 3640, 0}, {120, Deg30, 100, Deg45, 1}, {30, 0, 100, 0, 3}},
};

enum ERoomLayout
{
    ROOM_Centre = 0,
    ROOM_Left = 1,
    ROOM_Right = 2,
    ROOM_None = 3,
};
} // namespace

/*-----------------------------------------------------------------------------
	The team member's own pawn.
-----------------------------------------------------------------------------*/

namespace
{
FVector OwnPosition(const AController* AI)
{
    return AI->Pawn ? AI->Pawn->Location : FVector(0, 0, 0);
}

// The pawn's team position k (0 without a game pawn).
INT TeamPosition(const AController* AI)
{
    const AKvPawn* Pawn = Cast<AKvPawn>(AI->Pawn);
    return Pawn ? Pawn->m_iTeamPosition : 0;
}
} // namespace

/*-----------------------------------------------------------------------------
	Following.
-----------------------------------------------------------------------------*/

FVector AKvTalvernAI::getTargetPosition()
{
    const FVector Own = OwnPosition(this);
    AKvTalvernTeam* Team = m_TeamManager;
    if (!m_PaceMember || !m_PaceMember->Controller || !Pawn || !Team)
        return Own;
    const INT k = TeamPosition(this);
    const FRotator T = Team->m_rTeamDirection;
    const FLOAT d1 = (FLOAT)Team->m_iFormationDistance, d2 = (FLOAT)Team->m_iDiagonalDistance;
    const FVector Column = m_PaceMember->Location - Ahead(T) * (d1 * (FLOAT)k);
    if (m_eFormation < FORM_Narrow || m_eFormation > FORM_Open || k < 1 || k > 3)
        return Column;
    const APawn* Reference = Team->Member(k - 1);
    if (!Reference)
        return Own;
    const FFollowSlot& Slot = FollowSlots[m_eFormation - 1][k - 1];
    FVector Point = Reference->Location;
    if (Slot.Column != 0.0f)
        Point -= Ahead(T) * (d1 * Slot.Column);
    if (Slot.Diagonal != 0.0f)
        Point -= Ahead(T, Slot.Yaw) * (d2 * Slot.Diagonal);
    // A point the pawn cannot see gives way to the column's.
    FCheckResult Hit(1.0f);
    if (!XLevel->SingleLineCheck(Hit, Pawn, Point, Pawn->Location, FormationTraceFlags))
        return Column;
    return Point;
}

void AKvTalvernAI::execGetTargetPosition(FFrame& Stack, void* Result)
{
    P_FINISH;
    *(FVector*)Result = getTargetPosition();
}

void AKvTalvernAI::checkEnvironment()
{
    if (m_eFormation == FORM_SingleFile || !Pawn)
        return;
    auto Blocked = [&](INT Yaw) {
        FCheckResult Hit(1.0f);
        const FVector End = Pawn->Location + Ahead(Pawn->Rotation, Yaw) * SideProbe;
        XLevel->SingleLineCheck(Hit, this, End, Pawn->Location, FormationTraceFlags);
        return Hit.Time < 1.0f;
    };
    const UBOOL bRight = Blocked(Deg60);
    const UBOOL bLeft = Blocked(-Deg60);
    m_eFormation = bRight ? (bLeft ? FORM_Narrow : FORM_WallRight) : (bLeft ? FORM_WallLeft : FORM_Open);
    // Told every time, changed or not.
    struct
    {
        BYTE Formation;
    } Parms{m_eFormation};
    SendKvEvent(m_TeamManager, KvENGINE_RequestFormationChange, &Parms);
}

void AKvTalvernAI::execCheckEnvironment(FFrame& Stack, void*)
{
    P_FINISH;
    checkEnvironment();
}

/*-----------------------------------------------------------------------------
	Doors.
-----------------------------------------------------------------------------*/

FVector AKvTalvernAI::DoorSidePosition(INT Slot, AKvDoor* Door, FLOAT Sign)
{
    if (!Door || Slot < 0 || Slot > 3)
        return OwnPosition(this);
    const FVector D = Door->Location;
    const FVector FD = Ahead(Door->Rotation), FS = Ahead(Door->Rotation, Deg90);
    const FDoorSlot& S = DoorSlots[Slot];
    if (S.bWayPoints)
    {
        m_vPreEntryPointA = D + FS * (108.0f * Sign) - FD * 200.0f;
        m_vPreEntryPointB = D + FS * (200.0f * Sign) - FD * 200.0f;
    }
    return D + FS * (S.Side * Sign) + FD * S.Back;
}

FVector AKvTalvernAI::GetTeamLeftOfDoorPosition(INT Slot, AKvDoor* Door)
{
    return DoorSidePosition(Slot, Door, -1.0f);
}

FVector AKvTalvernAI::GetTeamRightOfDoorPosition(INT Slot, AKvDoor* Door)
{
    return DoorSidePosition(Slot, Door, 1.0f);
}

FVector AKvTalvernAI::getPreEntryPosition()
{
    AKvTalvernTeam* Team = m_TeamManager;
    if (!Team || !Team->m_Door)
        return FVector(0, 0, 0);
    AKvDoor* Door = Team->m_Door;
    const UBOOL bSkip = Team->m_bSkipLeaderSlot;
    const INT Slot = TeamPosition(this) - (bSkip ? 1 : 0);
    if (!Door->m_CorrespondingDoor)
        return OwnPosition(this);
    const BYTE L = Door->m_CorrespondingDoor->m_eRoomLayout;
    if (L == ROOM_None && Slot == 0)
        return Door->Location;
    AKvIORotatingDoor* Panel = Door->m_RotatingDoor;
    if (!Panel)
        return OwnPosition(this);
    struct
    {
        AActor* Other;
        UBOOL bCheck;
        UBOOL ReturnValue;
    } Parms{m_TalvernPawn, 1, 0};
    SendKvEvent(Panel, KvENGINE_DoorOpenTowardsActor, &Parms, &Parms.ReturnValue, (INT)sizeof(UBOOL));
    const UBOOL bSense = Panel->m_bOpenTowardNormal;
    if (Parms.ReturnValue)
    {
        // The panel swings toward the team: the side it swings away from.
        if (bSense)
            return L == ROOM_Centre || L == ROOM_Left ? GetTeamRightOfDoorPosition(Slot, Door) : OwnPosition(this);
        return L == ROOM_Centre || L == ROOM_Right ? GetTeamLeftOfDoorPosition(Slot, Door) : OwnPosition(this);
    }
    if (L == ROOM_Right)
        return GetTeamLeftOfDoorPosition(Slot, Door);
    if (L == ROOM_Left)
        return GetTeamRightOfDoorPosition(Slot, Door);
    if (L != ROOM_Centre || Slot < 0 || Slot > 3)
        return OwnPosition(this);
    // A room behind the middle of the door: both sides of the frame.
    const FLOAT s = bSense ? 1.0f : -1.0f;
    const FVector D = Door->Location;
    const FVector FD = Ahead(Door->Rotation), FS = Ahead(Door->Rotation, Deg90);
    const FVector Near = D + FS * (108.0f * s);
    switch (Slot)
    {
    case 0:
        return Near;
    case 1:
    {
        const FVector Result = D - FS * ((bSkip ? 108.0f : 200.0f) * s);
        m_vPreEntryPointA = Result - FD * 115.0f;
        return Result;
    }
    case 2:
    {
        const FVector Result = D + FS * (200.0f * s);
        m_vPreEntryPointA = Near - FD * 115.0f;
        m_vPreEntryPointB = Result - FD * 100.0f;
        return Result;
    }
    default:
        m_vPreEntryPointA = Near - FD * 115.0f;
        return D + FS * (200.0f * s) - FD * 100.0f;
    }
}

FVector AKvTalvernAI::getEntryPosition()
{
    AKvTalvernTeam* Team = m_TeamManager;
    AKvDoor* Door = Team ? Team->m_Door : nullptr;
    if (!Door || !Door->m_CorrespondingDoor)
        return OwnPosition(this);
    const BYTE L = Door->m_eRoomLayout;
    INT Slot = TeamPosition(this);
    if (Team->m_bSkipLeaderSlot)
    {
        Slot -= 1;
        if (Slot == 2)
            Slot = 3;
    }
    else
    {
        const BYTE E = Team->m_eEntryOrder;
        // The member the entry order names takes the first slot.
        if (E == 0 && Slot == 2)
            Slot = 0;
        else if (E == (L == ROOM_Left ? 2 : 1) && Slot == 1)
            Slot = 0;
        if (Slot == 2 && Team->m_iMemberCount == 3)
            Slot = 3;
    }
    if (L > ROOM_Right || Slot < 0 || Slot > 3)
        return OwnPosition(this);
    const FEntrySlot& S = EntrySlots[L][Slot];
    const FVector Position = Door->m_CorrespondingDoor->Location + Ahead(Door->Rotation, S.Y1) * S.A;
    FocalPoint = Position + Ahead(Door->Rotation, S.Y2) * S.B;
    m_iEntryLookSlot = S.LookSlot;
    return Position;
}

void AKvTalvernAI::execGetEntryPosition(FFrame& Stack, void* Result)
{
    P_GET_UBOOL(bInRoom);
    P_FINISH;
    *(FVector*)Result = bInRoom ? getEntryPosition() : getPreEntryPosition();
}

/*-----------------------------------------------------------------------------
	Guarding and ladders.
-----------------------------------------------------------------------------*/

FVector AKvTalvernAI::getGuardPosition()
{
    AKvTalvernTeam* Team = m_TeamManager;
    if (!m_PaceMember || !Pawn || !Team)
        return OwnPosition(this);
    const INT k = TeamPosition(this);
    const APawn* Guarded = k >= 1 && k <= 3 ? Team->Member(Team->m_bSkipLeaderSlot ? k - 1 : 0) : nullptr;
    if (k >= 1 && k <= 3 && !Guarded)
        return OwnPosition(this);
    FVector V = m_PaceMember->Location - Pawn->Location;
    const FLOAT Length = V.Size();
    if (Length >= 1e-07f)
        V = V / Length;
    const FRotator W = V.Rotation();
    m_ePawnOrientation = PO_Front;
    const FLOAT d1 = (FLOAT)Team->m_iFormationDistance, d2 = (FLOAT)Team->m_iDiagonalDistance;
    switch (k)
    {
    case 1:
        return Team->m_iMemberCount == 2 ? Guarded->Location - V * d1 : Guarded->Location - Ahead(W, Deg45) * d2;
    case 2:
        return Guarded->Location - Ahead(W, -Deg45) * d2;
    case 3:
        return Guarded->Location - V * (2.5f * d1);
    default:
        return OwnPosition(this);
    }
}

void AKvTalvernAI::execGetGuardPosition(FFrame& Stack, void* Result)
{
    P_FINISH;
    *(FVector*)Result = getGuardPosition();
}

FVector AKvTalvernAI::getLadderPosition()
{
    AKvPawn* Member = Cast<AKvPawn>(Pawn);
    ALadder* Marker = Member ? Cast<ALadder>(Member->m_pLadder) : nullptr;
    ALadderVolume* Volume = Marker ? Marker->MyLadder : nullptr;
    ALadder* First = Volume ? Volume->LadderList : nullptr;
    if (!First || !m_TeamManager)
        return OwnPosition(this);
    const AKvLadder* KvMarker = Cast<AKvLadder>(Marker);
    const UBOOL bTop = KvMarker && KvMarker->m_bIsTopOfLadder;
    FRotator R = First->Rotation;
    if (bTop)
        R.Yaw += 32768;
    const FVector Lp = Marker->Location;
    const INT d1 = m_TeamManager->m_iFormationDistance;
    const INT k = Member->m_iTeamPosition;
    m_ePawnOrientation = PO_Front;
    switch (k)
    {
    case 1:
        return Lp - Ahead(R, Deg45) * ((bTop ? 2.0f : 3.0f) * (FLOAT)d1);
    case 2:
        return Lp - Ahead(R, -Deg45) * (2.0f * (FLOAT)d1);
    case 3:
        return Lp - Ahead(R) * (2.5f * (FLOAT)d1);
    default:
        return Lp - Ahead(R) * (FLOAT)(d1 * k);
    }
}

void AKvTalvernAI::execGetLadderPosition(FFrame& Stack, void* Result)
{
    P_FINISH;
    *(FVector*)Result = getLadderPosition();
}

AActor* AKvTalvernAI::GetTeamManager()
{
    return m_TeamManager;
}
