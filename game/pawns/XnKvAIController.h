// The AI controllers of the game's pawns (team members, terrorists,
// hostages), the player's team and the environment nodes the team reads.
// The common controller walks its pawn along routes and to points (the
// latent moves 601 to 603), finds a way to run from the enemy, a spot to
// wait beside an actor, and tests whether a point can be walked to
// (XnKvAIController.cpp); the terrorist's controller answers its shooting
// and patrol questions and calls its backup (XnKvTerroristAI.cpp); the team
// member's controller gives the points where it stands for the team's orders
// (XnKvTalvernAI.cpp) and where it looks, what it hears and how it fights
// (XnKvTalvernAILook.cpp).
#pragma once

#include "world/XnController.h"

class AKvTalvernTeam;
class AKvTalvern;
class AKvDoor;
class ANavigationPoint;
class AKvPawn;
class AKvTerrorist;
class AKvActionSpot;
class AKvHostage;
class UKvTerroristMgr;

// What a spot search asks: the threat or target point, the target actor,
// the investigation limit. Each search fills what its test reads.
struct STActionSpotCheck
{
    FVector m_vLocation;
    AActor* m_pTarget;
    INT m_iMaxLevel;
};
// A spot test of the search.
typedef UBOOL (*FActionSpotTest)(AKvActionSpot* Spot, STActionSpotCheck& Query);

// The state of the running spot search, which reaches the node evaluator
// through these: the test, the query, the spot found, the squared maximum
// distance and the point distances are measured from.
extern FActionSpotTest GSpotEval;
extern STActionSpotCheck* GSpotCheckInfo;
extern AKvActionSpot* GSpotResult;
extern FLOAT GMaxDistSquared;
extern FVector GSearchStart;

// The latent moves of the game's AI controllers (their poll natives).
enum EKvLatentMove
{
    KVLATENT_MoveToPosition = 601,
    KVLATENT_FollowPath = 602,
    KVLATENT_FollowPathBlocked = 603,
};

class AKvAIController : public AAIController
{
    DECLARE_ENGINE_CLASS(AKvAIController, AAIController, 0, KvEngine)
public:
    // The RouteCache entry the pawn walks to; -1 before the first step.
    INT m_iRouteCacheIndex;
    // The controlled pawn as the game's (the same object as Pawn).
    AKvPawn* m_pawn;
    // A word of the script state "OpenDoor", and the state to go back to.
    DWORD m_OpenDoorStateData;
    FName m_OpenDoorReturnState;
    // The terrorists' backup and visibility calls skip this controller.
    DWORD m_bNoBackupCalls : 1;
    DWORD : 31;

    AKvAIController() : m_OpenDoorReturnState(E_NoInit) {}

    // Setting the controller's location never moves it through collision
    // (it serves as a route's goal marker).
    UBOOL SetLocation(FVector NewLocation, UBOOL bTest = 0) override;
    // A wall bump during a walk: a side-step (along the leaf of a door the
    // route passes), else the move fails.
    void AdjustFromWall(FVector HitNormal, AActor* HitActor) override;

    // Whether a closed door stands between the pawn and DoorNode, and the
    // script state "OpenDoor" that opens it (XnKvAIDoors.cpp).
    UBOOL NeedToOpenDoor(AActor* DoorNode);
    void GotoOpenDoorState(AActor* DoorNode);
    // Hearing: the maker's team, the zones' audibility, the listener's skill
    // on the loudness, then its zone and muffled-hearing flags.
    UBOOL CanHear(FVector NoiseLoc, FLOAT Loudness, AActor* NoiseMaker, INT NoiseType, INT MakerType) override;
    // The pitch and yaw that throw a grenade at Speed onto Target's feet
    // (or TargetLocation); the 45-degree throw when it cannot reach.
    FRotator FindGrenadeDirectionToHitActor(AActor* Target, FVector TargetLocation, FLOAT Speed);

    // Action spots (XnKvActionSpots.cpp): the spot nearest along the path
    // network whose anchor is within MaxDistance of the pawn's route and the
    // spot itself within MaxDistance of Start, passing Test; against a human
    // enemy none near the player's squad.
    AKvActionSpot* FindNearestActionSpot(FLOAT MaxDistance, FVector Start, FActionSpotTest Test,
                                         STActionSpotCheck& Query);
    AKvActionSpot* FindPlaceToFire(AActor* Target, FVector TargetLocation, FLOAT MaxDistance);
    AKvActionSpot* FindPlaceToTakeCover(FVector ThreatLocation, FLOAT MaxDistance);
    AKvActionSpot* FindInvestigationPoint(INT MaxLevel, FLOAT MaxDistance, UBOOL bFromLocation, FVector Location);
    static UBOOL CheckSpotValidForFire(AKvActionSpot* Spot, STActionSpotCheck& Query);
    static UBOOL CheckSpotValidForCover(AKvActionSpot* Spot, STActionSpotCheck& Query);
    static UBOOL CheckSpotValidForInvestigation(AKvActionSpot* Spot, STActionSpotCheck& Query);
    // The path search's node evaluator: 1 ends the search (a spot found at
    // Node, or Node beyond the range).
    static FLOAT FindActionSpot(ANavigationPoint* Node, APawn* Pawn, FLOAT Unused);

    DECLARE_FUNCTION(execNeedToOpenDoor)
    DECLARE_FUNCTION(execGotoOpenDoorState)
    DECLARE_FUNCTION(execFindGrenadeDirectionToHitActor)
    DECLARE_FUNCTION(execFindPlaceToFire)
    DECLARE_FUNCTION(execFindPlaceToTakeCover)
    DECLARE_FUNCTION(execFindInvestigationPoint)

    // Starts the walk along RouteCache (latent 602); bContinue goes on from
    // where the pawn's anchor lies on the route.
    void FollowPath(BYTE Pace, FName Label, UBOOL bContinue);
    // Whether the pawn can walk straight to Dest's floor: on its own level
    // (within 33 units of height) with a clear sweep of its box.
    UBOOL CanWalkTo(FVector Dest, INT Unused = 0);
    // The route away from the enemy into RouteCache; false when there is
    // none or its first legs pass within 500 of the enemy.
    UBOOL MakePathToRun();
    // A point near Target (a ladder marker) where the pawn can wait aside;
    // (0, 0, 0) when none.
    FVector FindNearbyWaitSpot(AActor* Target);
    // The side-step around Blocker, or (false) the walk skips a destination
    // Blocker stands on.
    UBOOL PickActorAdjust(AActor* Blocker);

    DECLARE_FUNCTION(execMakePathToRun)
    DECLARE_FUNCTION(execFollowPath)
    DECLARE_FUNCTION(execPickActorAdjust)
    DECLARE_FUNCTION(execFollowPathTo)
    DECLARE_FUNCTION(execCanWalkTo)
    DECLARE_FUNCTION(execMoveToPosition)
    DECLARE_FUNCTION(execFindNearbyWaitSpot)
    DECLARE_FUNCTION(execActorReachableFromLocation)
    DECLARE_FUNCTION(execPollMoveToPosition)
    DECLARE_FUNCTION(execPollFollowPath)
    DECLARE_FUNCTION(execPollFollowPathBlocked)

protected:
    // Advances m_iRouteCacheIndex and aims the pawn at that entry; false
    // (nothing changed but the index) at the route's end.
    UBOOL NextRouteStep();
};

// Something a team member's controller owns and deletes as it is destroyed.
struct FKvOwnedObject
{
    virtual ~FKvOwnedObject() = default;
};

// The formation a team member keeps (the free space to its sides).
enum EKvFormation : BYTE
{
    FORM_SingleFile = 0,
    FORM_Narrow = 1,
    FORM_WallRight = 2,
    FORM_WallLeft = 3,
    FORM_Open = 4,
};

// Where a team member looks (SetOrientation).
enum EKvPawnOrientation : BYTE
{
    PO_Front = 0,
    PO_FrontRight = 1,
    PO_Right = 2,
    PO_Left = 3,
    PO_FrontLeft = 4,
    PO_Rear = 5,
    PO_PeekTrue = 6,
    PO_PeekFalse = 7,
};

// A team member's controller: the points where it stands for the team's
// orders (follow, door, room entry, guard, ladder) and the formation it
// keeps (XnKvTalvernAI.cpp); where it looks, which member answers a noise,
// its reaction to a hit, safe spots, clear shots and its firing bursts
// (XnKvTalvernAILook.cpp).
class AKvTalvernAI : public AKvAIController
{
    DECLARE_ENGINE_CLASS(AKvTalvernAI, AKvAIController, 0, KvEngine)
public:
    BYTE m_eFormation;
    BYTE m_ePawnOrientation;
    // The layout of the room being entered (LookAroundRoom) and the look
    // code 0-3 of the member's room-entry slot.
    BYTE m_eEntryRoomLayout;
    BYTE m_iEntryLookSlot;
    // LookAroundRoom's angle: 0 the first, 1 the second, else straight ahead.
    INT m_iLookSide;
    // An order to keep the weapon lowered (the orientation is held).
    DWORD m_bLowerWeapon : 1;
    // The look sweep holds for one call at a bound; runs toward negative
    // angles; a noise the team hears is looked at.
    DWORD m_bSweepPause : 1;
    DWORD m_bSweepBack : 1;
    DWORD m_bTurnToNoise : 1;
    DWORD : 28;
    // The sweep's angle, within plus or minus its limit.
    FLOAT m_fLookSweep;
    // The AttackTimer event's period (0 or less: none), the time counted
    // toward it, and the burst's length after which firing stops.
    FLOAT m_fAttackPeriod;
    FLOAT m_fAttackTimer;
    FLOAT m_fBurstLength;
    AKvTalvern* m_TalvernPawn;
    AKvTalvernTeam* m_TeamManager;
    // The member this one follows.
    AKvPawn* m_PaceMember;
    // While the weapon is kept lowered, the orientation stays while this is set.
    AActor* m_HoldOrientationActor;
    FKvOwnedObject* m_pOwnedObject;
    // Where a grenade is to be thrown (zero: nowhere).
    FVector m_vGrenadeTarget;
    // The point FindSafeSpot runs from, the last noise given to this member.
    FVector m_vDangerLocation;
    FVector m_vHeardNoiseLocation;
    // The way points of the walk to a pre-entry position.
    FVector m_vPreEntryPointA;
    FVector m_vPreEntryPointB;

    AKvTalvernAI() {}

    void Destroy() override;
    void UpdateTimers(FLOAT DeltaSeconds) override;
    AActor* GetTeamManager() override;

    // The points (the own pawn's location when there is none to give).
    FVector getTargetPosition();
    FVector getLadderPosition();
    FVector getGuardPosition();
    FVector getEntryPosition();
    FVector getPreEntryPosition();
    // The slots beside Door: its node's left and right, Slot 0 to 3.
    FVector GetTeamLeftOfDoorPosition(INT Slot, AKvDoor* Door);
    FVector GetTeamRightOfDoorPosition(INT Slot, AKvDoor* Door);
    // Picks the formation from the free space to the pawn's sides and
    // tells the team.
    void checkEnvironment();

    // The look the formation gives this member, and applying a look (with
    // the random sweep of the upper body).
    BYTE updatePawnOrientation();
    void setMemberOrientation(BYTE Orientation);
    // A hit by Attacker: an enemy becomes the focus and the enemy.
    void IsBeingAttacked(APawn* Attacker);
    // The look angles a member checks as it enters a room.
    void LookAroundRoom(INT bMode);
    ANavigationPoint* FindSafeSpot();
    UBOOL AClearShotIsAvailable(APawn* Target, FVector Start);
    // The step around Blocker on the way to Destination; false when the
    // walk skips a destination Blocker stands on.
    UBOOL TalvernPickActorAdjust(AActor* Blocker);

    DECLARE_FUNCTION(execGetTargetPosition)
    DECLARE_FUNCTION(execGetLadderPosition)
    DECLARE_FUNCTION(execGetGuardPosition)
    DECLARE_FUNCTION(execGetEntryPosition)
    DECLARE_FUNCTION(execCheckEnvironment)
    DECLARE_FUNCTION(execSetOrientation)
    DECLARE_FUNCTION(execLookAroundRoom)
    DECLARE_FUNCTION(execFindSafeSpot)
    DECLARE_FUNCTION(execAClearShotIsAvailable)
    DECLARE_FUNCTION(execTalvernPickActorAdjust)

private:
    // The slot beside Door on side Sign (-1 left, +1 right).
    FVector DoorSidePosition(INT Slot, AKvDoor* Door, FLOAT Sign);
};

class AKvTerroristAI : public AKvAIController
{
    DECLARE_ENGINE_CLASS(AKvTerroristAI, AKvAIController, 0, KvEngine)
public:
    // Only terrorists at 0 answer another's visibility call.
    BYTE m_eAlertState;
    // The backup call this controller made or answers, and how many
    // entries of m_BackupList are in use.
    INT m_iBackupCallID;
    INT m_iBackupCount;
    DWORD m_bHearsNoiseTypes1And4 : 1;
    DWORD m_bHearsNoiseType2 : 1;
    DWORD m_bHearsNoiseType3 : 1;
    DWORD m_bSpawnedByWave : 1;
    DWORD m_bAimWhileGrabbing : 1;
    DWORD : 27;
    // The controller whose backup call this one answers.
    AKvTerroristAI* m_pBackupCaller;
    AKvTerrorist* m_pTerrorist;
    // Numbers the backup calls; script may leave it None.
    UKvTerroristMgr* m_pTerroristMgr;
    AKvActionSpot* m_pAttackSpot;
    // The last patrol nodes, entry 0 the current one.
    ANavigationPoint* m_aVisitedNodes[8];
    TArrayNoInit<AKvTerroristAI*> m_BackupList;
    FStringNoInit m_szDebugState;

    AKvTerroristAI() {}
    ~AKvTerroristAI() override { ConditionalDestroy(); }

    // The noise-type gates (types 1 and 4, 2, 3), then the common test.
    UBOOL CanHear(FVector NoiseLoc, FLOAT Loudness, AActor* NoiseMaker, INT NoiseType, INT MakerType) override;

    // Whether a shot from Start at Target is clear: within 90% of the fog
    // range, and nothing but Target, a neutral pawn or a new enemy (which
    // becomes the target) in the way.
    UBOOL HaveAClearShot(FVector Start, APawn* Target);
    // A point to step to for a clear shot at Target; (0, 0, 0) when none.
    FVector FindBetterShotLocation(APawn* Target);
    UBOOL IsAttackSpotStillValid();
    // The next patrol node, preferring neighbours not visited lately.
    ANavigationPoint* GetNextRandomNode();
    UBOOL MakeBackupList();
    void CallBackupForInvestigation(FVector Location, BYTE Pace);
    void CallBackupForAttack(FVector Location);
    void CallVisibleTerrorist();

    DECLARE_FUNCTION(execHaveAClearShot)
    DECLARE_FUNCTION(execFindBetterShotLocation)
    DECLARE_FUNCTION(execIsAttackSpotStillValid)
    DECLARE_FUNCTION(execGetNextRandomNode)
    DECLARE_FUNCTION(execMakeBackupList)
    DECLARE_FUNCTION(execCallBackupForAttack)
    DECLARE_FUNCTION(execCallBackupForInvestigation)
    DECLARE_FUNCTION(execCallVisibleTerrorist)
};

// Counts the scripted actions destroyed so far: places recorded inside
// scripted actions are good only while this has not moved.
extern DWORD GKvScriptedActionsGone;

class AKvHostageAI : public AKvAIController
{
    DECLARE_ENGINE_CLASS(AKvHostageAI, AKvAIController, 0, KvEngine)
public:
    // The hostage it controls.
    AKvHostage* m_pHostage;
    // The pawn the recorded references point at.
    APawn* m_pReferencedPawn;
    // Places inside scripted actions that held m_pReferencedPawn when they
    // were recorded (host addresses: native only).
    TArrayNoInit<UObject**> m_aPawnReferences;
    // GKvScriptedActionsGone when the places were recorded.
    DWORD m_RecordedActionsGone;

    AKvHostageAI() {}
    ~AKvHostageAI() override { ConditionalDestroy(); }
    void Destroy() override;

    // bRecord: the controller's pawn becomes the referenced pawn and every
    // reference to it inside the scripted actions is recorded (once each).
    // Otherwise, when the pawn has changed, the recorded references that
    // still hold the old pawn or None are pointed at the new one. Places
    // recorded before a scripted action was destroyed are dropped first.
    void UpdateReference(UBOOL bRecord);

    DECLARE_FUNCTION(execUpdateReference)
};

// An archive that finds the references to one object: the place of each
// reference that holds it goes on a list once, and every one is counted.
// Nothing else is read or written.
class FArchiveFindRef : public FArchive
{
public:
    FArchiveFindRef(UObject* InSearched, TArray<UObject**>& InFound) : Found(InFound), Searched(InSearched), Count(0) {}
    using FArchive::operator<<;
    FArchive& operator<<(UObject*& Object) override;

    TArray<UObject**>& Found;
    UObject* Searched;
    INT Count;
};

// The player's team: its members by team position (0 the leader), the
// heading and spacing of its formation, the door it works.
class AKvTalvernTeam : public AActor
{
    DECLARE_ENGINE_CLASS(AKvTalvernTeam, AActor, 0, KvEngine)
public:
    enum
    {
        MAX_MEMBERS = 4,
    };
    // Which member takes the first room-entry slot (0-2).
    BYTE m_eEntryOrder;
    INT m_iMemberCount;
    // The column's spacing and the diagonal one.
    INT m_iFormationDistance;
    INT m_iDiagonalDistance;
    // The leader takes no slot at doors (the members use their position - 1).
    DWORD m_bSkipLeaderSlot : 1;
    // The team holds at the player's order (the floor action offers the
    // go code instead of the move).
    DWORD m_bTeamHoldOrder : 1;
    DWORD : 30;
    APawn* m_Team[MAX_MEMBERS];
    AKvDoor* m_Door;
    FRotator m_rTeamDirection;
    // Where the last noise the team heard was made.
    FVector m_vNoiseLocation;
    // The HUD leaves the hold-order glyph out of the order label.
    DWORD m_bNoHoldGlyph : 1;
    DWORD : 31;
    // A second count script keeps, added to the member count on the HUD.
    INT m_iSecondCount;
    // What the team does now (the HUD's order label: 1 wait, 2 hold, 3
    // move, ... 22 none) and its go code (3: waiting for Zulu).
    BYTE m_eTeamAction;
    BYTE m_eGoCode;

    AKvTalvernTeam() {}

    // The team hears NoiseMaker: the nearest AI member within 10000 is told.
    void TeamHearNoise(AActor* NoiseMaker);
    // The member at team position Index, or None past the array.
    APawn* Member(INT Index) const { return Index >= 0 && Index < MAX_MEMBERS ? m_Team[Index] : nullptr; }

    DECLARE_FUNCTION(execTeamHearNoise)
};

// A marker of the level's layout that the team reads; script alone.
class AKvEnvironmentNode : public AActor
{
    DECLARE_ENGINE_CLASS(AKvEnvironmentNode, AActor, 0, KvEngine)
public:
    AKvEnvironmentNode() {}
};
