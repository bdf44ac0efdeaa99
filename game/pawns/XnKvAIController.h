// The AI controllers of the game's pawns (team members, terrorists,
// hostages), the player's team and the environment nodes the team reads.
// The common controller walks its pawn along routes and to points (the
// latent moves 601 to 603), finds a way to run from the enemy, a spot to
// wait beside an actor, and tests whether a point can be walked to
// (XnKvAIController.cpp); the terrorist's controller answers its shooting
// and patrol questions and calls its backup (XnKvTerroristAI.cpp).
#pragma once

#include "world/XnController.h"

class AKvTalvernTeam;
class AKvPawn;
class AKvTerrorist;
class AKvActionSpot;
class AKvHostage;
class UKvTerroristMgr;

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
    // script state that opens it. Until the AI's door code lands: no door is
    // ever in the way.
    UBOOL NeedToOpenDoor(AActor*) { return 0; }
    void GotoOpenDoorState(AActor*) {}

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

class AKvTalvernAI : public AKvAIController
{
    DECLARE_ENGINE_CLASS(AKvTalvernAI, AKvAIController, 0, KvEngine)
public:
    // An order to keep the weapon lowered.
    DWORD : 5;
    DWORD m_bLowerWeapon : 1;
    DWORD : 26;
    AKvTalvernTeam* m_TeamManager;
    // Where a grenade is to be thrown (zero: nowhere).
    FVector m_vGrenadeTarget;

    AKvTalvernAI() {}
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

class AKvHostageAI : public AKvAIController
{
    DECLARE_ENGINE_CLASS(AKvHostageAI, AKvAIController, 0, KvEngine)
public:
    // The hostage it controls.
    AKvHostage* m_pHostage;
    AKvHostageAI() {}
};

class AKvTalvernTeam : public AActor
{
    DECLARE_ENGINE_CLASS(AKvTalvernTeam, AActor, 0, KvEngine)
public:
    // The members, by team position (0 the leader).
    INT m_iMemberCount;
    APawn* m_Team[4];

    AKvTalvernTeam() {}
};

// A marker of the level's layout that the team reads; script alone.
class AKvEnvironmentNode : public AActor
{
    DECLARE_ENGINE_CLASS(AKvEnvironmentNode, AActor, 0, KvEngine)
public:
    AKvEnvironmentNode() {}
};
