// A team member's controller: where it looks (its orientation in the
// formation, the random sweep of its upper body, the angles it checks as it
// enters a room), which member answers a noise the team hears, its reaction
// to a hit, where it runs from a danger, whether it has a clear shot, the
// timing of its firing bursts, and the step around an actor in its way. The
// look angles go into the pawn's wanted aim yaw; the pawn's look code turns
// the upper body.
#include <algorithm>

#include "engine/XnEventNames.h"
#include "game/XnKvNatives.h"
#include "game/pawns/XnKvAIController.h"
#include "game/pawns/XnKvPawn.h"
#include "mesh/XnSkeletalMesh.h"
#include "world/XnActCol.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

XN_GAME_NATIVE(AKvTalvernAI, SetOrientation)
XN_GAME_NATIVE(AKvTalvernAI, LookAroundRoom)
XN_GAME_NATIVE(AKvTalvernAI, FindSafeSpot)
XN_GAME_NATIVE(AKvTalvernAI, AClearShotIsAvailable)
XN_GAME_NATIVE(AKvTalvernAI, TalvernPickActorAdjust)
XN_GAME_NATIVE(AKvTalvernTeam, TeamHearNoise)

namespace
{
// The look of a member moving in formation (1 to 4), team positions 1 to 3.
constexpr BYTE FormationLooks[4][3] = {
    {PO_Front, PO_Front, PO_Rear},       // narrow
    {PO_FrontLeft, PO_Left, PO_Rear},    // wall on the right
    {PO_FrontRight, PO_Right, PO_Rear},  // wall on the left
    {PO_FrontLeft, PO_FrontRight, PO_Rear}, // open
};

// The yaw each look adds (front, front right, right, left, front left).
constexpr INT LookYaws[5] = {0, 5461, 10923, -10923, -5461};

// The two yaws a member checks entering a room.
struct FRoomLook
{
    INT A, B;
};

// By room layout (0 centre, 1 left, 2 right, 3 none): as the last member, as
// another member.
constexpr FRoomLook LastMemberLooks[4] = {{5461, -5461}, {-8192, 3640}, {8192, -3640}, {3640, -3640}};
constexpr FRoomLook MemberLooks[4] = {{3640, -5461}, {-3640, 5461}, {3640, -5461}, {3640, -3640}};

// A yaw in rotation units as the pawn's wanted aim yaw (1/256 of a turn).
BYTE AimYawByte(INT Yaw)
{
    return (BYTE)((Yaw & 0xFFFF) >> 8);
}

// The sweep's bound, and its limit while a lowered weapon aims level.
constexpr FLOAT SweepLimit = 45.0f, LevelSweepLimit = 24.0f;
// Safe spots lie within 1200 units.
constexpr FLOAT SafeSpotRangeSquared = 1200.0f * 1200.0f;
// The trace of a shot: the world, pawns and their collision boxes.
constexpr DWORD ShotTraceFlags = 0x400BF;
// Noises farther than this are no member's.
constexpr FLOAT HearingRange = 10000.0f;
} // namespace

/*-----------------------------------------------------------------------------
	Orientation.
-----------------------------------------------------------------------------*/

BYTE AKvTalvernAI::updatePawnOrientation()
{
    if (m_bLowerWeapon)
        return m_HoldOrientationActor ? m_ePawnOrientation : (BYTE)PO_Front;
    const AKvPawn* Member = Cast<AKvPawn>(Pawn);
    const INT k = Member ? Member->m_iTeamPosition : 0;
    const AKvTalvernTeam* Team = m_TeamManager;
    if (m_eFormation != FORM_SingleFile && k != 0 && Team && k == Team->m_iMemberCount - 1)
        return PO_Rear;
    if (Acceleration == FVector(0, 0, 0))
        return PO_Front;
    if (k == 1 && Team && Team->m_bSkipLeaderSlot)
        return PO_Front;
    if (m_eFormation < FORM_Narrow || m_eFormation > FORM_Open || k < 1 || k > 3)
        return PO_Front;
    return FormationLooks[m_eFormation - 1][k - 1];
}

void AKvTalvernAI::setMemberOrientation(BYTE Orientation)
{
    if (Orientation == m_ePawnOrientation)
        m_ePawnOrientation = updatePawnOrientation();
    AKvTalvern* Member = Cast<AKvTalvern>(Pawn);
    if (!Member || !Cast<USkeletalMesh>(Member->Mesh))
        return;
    Member->Mesh->MeshGetInstance(Member);
    if (Orientation == PO_PeekTrue || Orientation == PO_PeekFalse)
    {
        struct
        {
            UBOOL bPeek;
        } Parms{Orientation == PO_PeekTrue};
        SendKvEvent(Member, KvENGINE_StartPeeking, &Parms);
        Member->m_iTargetAimYaw = 0;
        return;
    }
    if (Member->bIsPeeking)
    {
        Member->m_bPeekPending = 0;
        return;
    }
    if (Member->m_bPeekTransition)
        return;
    const INT Base = Orientation < ARRAY_COUNT(LookYaws) ? LookYaws[Orientation] : 0;
    // The sweep turns back at a bound and holds there for one call.
    const FLOAT Limit = Member->m_bLevelAimWhenLowered ? LevelSweepLimit : SweepLimit;
    if (m_fLookSweep >= Limit)
    {
        m_bSweepBack = 1;
        m_bSweepPause ^= 1;
    }
    else if (m_fLookSweep <= -Limit)
    {
        m_bSweepBack = 0;
        m_bSweepPause ^= 1;
    }
    if (!m_bSweepPause)
    {
        const FLOAT Step = Limit * (FLOAT)(appRand() % 3) / 2.0f;
        m_fLookSweep += m_bSweepBack ? -Step : Step;
        m_fLookSweep = std::min(m_fLookSweep, Limit);
        if (m_fLookSweep <= -Limit)
            m_fLookSweep = -Limit;
    }
    INT Yaw = (INT)((FLOAT)Base + (Orientation == PO_Front ? 182.0f : 120.0f) * m_fLookSweep);
    if (Member->m_bIsClimbingStairs)
        Yaw /= 2;
    if (!m_bLowerWeapon)
        Member->m_iTargetAimPitch = 0;
    Member->m_iTargetAimYaw = AimYawByte(Yaw);
}

void AKvTalvernAI::execSetOrientation(FFrame& Stack, void*)
{
    DWORD OrientationWord = m_ePawnOrientation;
    Stack.Step(Stack.Object, &OrientationWord);
    P_FINISH;
    const AKvPawn* Member = Cast<AKvPawn>(Pawn);
    if (!Enemy && Member && Member->m_fWeaponUpTime <= 0.0f)
        setMemberOrientation((BYTE)(OrientationWord & 0xFF));
}

void AKvTalvernAI::LookAroundRoom(INT bMode)
{
    AKvTalvern* Member = Cast<AKvTalvern>(Pawn);
    if (Enemy || !Member)
        return;
    const INT k = Member->m_iTeamPosition;
    const UBOOL bLast = m_TeamManager && k == m_TeamManager->m_iMemberCount - 1;
    const BYTE Layout = m_eEntryRoomLayout;
    FRoomLook Look{0, 0};
    if (bMode)
    {
        if (Layout < ARRAY_COUNT(MemberLooks))
            Look = bLast ? LastMemberLooks[Layout] : MemberLooks[Layout];
    }
    else if (Layout == 0)
    {
        if (m_iEntryLookSlot != 3)
            Look = {-5461, 5461};
    }
    else if (Layout == 1 || Layout == 2)
    {
        switch (m_iEntryLookSlot)
        {
        case 0:
            Look = {5461, -3640};
            break;
        case 1:
            Look = {-5461, 5461};
            break;
        case 2:
            Look = {-5461, 3640};
            break;
        }
    }
    Member->m_iTargetAimYaw = m_iLookSide == 0 ? AimYawByte(Look.A) : m_iLookSide == 1 ? AimYawByte(Look.B) : 0;
}

void AKvTalvernAI::execLookAroundRoom(FFrame& Stack, void*)
{
    P_GET_INT(bMode);
    P_FINISH;
    LookAroundRoom(bMode);
}

/*-----------------------------------------------------------------------------
	Hits, noises and dangers.
-----------------------------------------------------------------------------*/

void AKvTalvernAI::IsBeingAttacked(APawn* Attacker)
{
    if (!m_TalvernPawn || !Attacker || !m_TalvernPawn->IsEnemy(Attacker) || Enemy)
        return;
    m_TalvernPawn->ResetBoneRotation();
    m_TalvernPawn->DesiredRotation = (Attacker->Location - m_TalvernPawn->Location).Rotation();
    Focus = Attacker;
    Enemy = Attacker;
}

void AKvTalvernTeam::TeamHearNoise(AActor* NoiseMaker)
{
    if (!NoiseMaker)
        return;
    m_vNoiseLocation = NoiseMaker->Location;
    if (m_iMemberCount <= 1)
        return;
    // The nearest member the AI drives (never the leader).
    APawn* Nearest = nullptr;
    FLOAT Best = HearingRange;
    const INT Count = std::min<INT>(m_iMemberCount, MAX_MEMBERS);
    for (INT i = 1; i < Count; i++)
    {
        APawn* Member = m_Team[i];
        if (!Member || Member->bIsPlayer)
            continue;
        const FLOAT Distance = (Member->Location - NoiseMaker->Location).Size();
        if (Distance < Best)
        {
            Best = Distance;
            Nearest = Member;
        }
    }
    AKvTalvernAI* AI = Nearest ? Cast<AKvTalvernAI>(Nearest->Controller) : nullptr;
    if (!AI)
        return;
    AI->m_vHeardNoiseLocation = m_vNoiseLocation;
    if (!AI->m_bTurnToNoise)
        return;
    // The controller marks the noise: its pawn turns to face it.
    AI->Location = m_vNoiseLocation;
    if (AI->Focus != AI->Enemy)
        AI->Focus = AI;
}

void AKvTalvernTeam::execTeamHearNoise(FFrame& Stack, void*)
{
    P_GET_OBJECT(AActor, NoiseMaker);
    P_FINISH;
    TeamHearNoise(NoiseMaker);
}

ANavigationPoint* AKvTalvernAI::FindSafeSpot()
{
    APawn* Runner = Pawn;
    if (!Runner)
        return nullptr;
    const FVector P = Runner->Location, X = m_vDangerLocation;
    const FLOAT Danger = (P - X).SizeSquared();
    auto Counts = [&](ANavigationPoint* N) {
        return N && (P - N->Location).SizeSquared() < SafeSpotRangeSquared && Runner->actorReachable(N, 0, 0);
    };
    ANavigationPoint* Kept = nullptr;
    // The anchor's neighbours first: one farther from the danger than the
    // pawn is taken at once, else the farthest one below the range.
    if (Runner->ValidAnchor())
    {
        FLOAT KeptDistance = SafeSpotRangeSquared;
        for (UReachSpec* Spec : Runner->Anchor->ReachSpecs)
        {
            ANavigationPoint* N = Spec ? Spec->End : nullptr;
            if (!Counts(N))
                continue;
            const FLOAT Away = (X - N->Location).SizeSquared();
            if (Away > Danger)
                return N;
            if (Away < KeptDistance)
            {
                KeptDistance = Away;
                Kept = N;
            }
        }
    }
    if (Level)
        for (ANavigationPoint* N = Level->NavigationPointList; N; N = N->NextNavigationPoint)
        {
            if (!Counts(N))
                continue;
            Kept = N;
            if ((X - N->Location).SizeSquared() > Danger)
                return N;
        }
    return Kept;
}

void AKvTalvernAI::execFindSafeSpot(FFrame& Stack, void* Result)
{
    P_FINISH;
    *(ANavigationPoint**)Result = FindSafeSpot();
}

/*-----------------------------------------------------------------------------
	Combat.
-----------------------------------------------------------------------------*/

UBOOL AKvTalvernAI::AClearShotIsAvailable(APawn* Target, FVector Start)
{
    if (!Target || !Pawn || !m_TalvernPawn)
        return 0;
    const FVector End = Target == Enemy ? Target->Location + LastSeenOffset : m_TalvernPawn->GetHeadLocation(Target);
    FCheckResult Hit(1.0f);
    if (XLevel->SingleLineCheck(Hit, Pawn, End, Start, ShotTraceFlags))
        return 1;
    APawn* InLine = Hit.Actor ? Cast<APawn>(Hit.Actor->GetPawnOrColBoxOwner()) : nullptr;
    if (InLine == Target)
        return 1;
    if (!InLine || m_TalvernPawn->IsFriend(InLine) || m_TalvernPawn->IsNeutral(InLine))
        return 0;
    // Another enemy in front of the target.
    return 1;
}

void AKvTalvernAI::execAClearShotIsAvailable(FFrame& Stack, void* Result)
{
    P_GET_OBJECT(APawn, Target);
    P_GET_VECTOR(Start);
    P_FINISH;
    *(DWORD*)Result = AClearShotIsAvailable(Target, Start);
}

UBOOL AKvTalvernAI::TalvernPickActorAdjust(AActor* Blocker)
{
    AKvPawn* Member = Cast<AKvPawn>(Pawn);
    if (!Member || !Blocker)
        return 0;
    // A blocker standing on the destination: the walk skips it.
    const FLOAT DX = Destination.X - Blocker->Location.X, DY = Destination.Y - Blocker->Location.Y;
    if (DX * DX + DY * DY < 4.0f * Blocker->CollisionRadius * Blocker->CollisionRadius)
    {
        if (RouteGoal)
            MoveTarget = RouteGoal;
        else if (GetStateFrame())
            GetStateFrame()->LatentAction = 0;
        return 0;
    }
    return Member->PickActorAdjust(Blocker);
}

void AKvTalvernAI::execTalvernPickActorAdjust(FFrame& Stack, void* Result)
{
    P_GET_OBJECT(AActor, Blocker);
    P_FINISH;
    // Without a pawn nothing is answered.
    if (Pawn)
        *(DWORD*)Result = TalvernPickActorAdjust(Blocker);
}

void AKvTalvernAI::UpdateTimers(FLOAT DeltaSeconds)
{
    UBOOL bPeriodEnded = 0;
    if (m_fAttackPeriod > 0.0f)
    {
        m_fAttackTimer += DeltaSeconds;
        if (m_fAttackTimer >= m_fAttackPeriod)
        {
            bPeriodEnded = 1;
            m_fAttackTimer -= m_fAttackPeriod * (FLOAT)(INT)(m_fAttackTimer / m_fAttackPeriod);
            if (Enemy || bFire)
                SendKvEvent(this, KvENGINE_AttackTimer, (BYTE*)nullptr);
            if (bFire)
                m_fBurstLength = (FLOAT)(appRand() % 6 + 1) / 20.0f;
        }
    }
    if (!bPeriodEnded && bFire && m_fAttackTimer >= m_fBurstLength)
        SendKvEvent(this, KvENGINE_StopAttack, (BYTE*)nullptr);
    AKvAIController::UpdateTimers(DeltaSeconds);
}

void AKvTalvernAI::Destroy()
{
    delete m_pOwnedObject;
    m_pOwnedObject = nullptr;
    AKvAIController::Destroy();
}
