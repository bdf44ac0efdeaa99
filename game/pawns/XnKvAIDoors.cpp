// The AI controllers' doors (whether a closed door is in the way, and the
// script state that opens it), hearing, and the grenade throw's aim.
#include <cmath>

#include "core/XnNativeNames.h"
#include "engine/XnEngineNames.h"
#include "engine/XnEventNames.h"
#include "game/XnKvNatives.h"
#include "game/objects/XnKvInteractiveObject.h"
#include "game/pawns/XnKvPawn.h"
#include "mesh/XnSkeletalMeshInstance.h"
#include "physics/XnModel.h"
#include "script/XnStack.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

XN_GAME_NATIVE(AKvAIController, NeedToOpenDoor)
XN_GAME_NATIVE(AKvAIController, GotoOpenDoorState)
XN_GAME_NATIVE(AKvAIController, FindGrenadeDirectionToHitActor)

namespace
{
// The trace of the engine's script trace with actors.
constexpr DWORD DOOR_TraceWithActors = 0xBF;
// The noise types the terrorists' gates sort (the maker type 4 is heard
// from one's own team too).
constexpr INT HEAR_AnyTeamMaker = 4;
// The skill GetSkill is asked for: observation.
constexpr BYTE HEAR_SkillObservation = 7;

struct FDoorNodeParms
{
    AActor* DoorNode;
};
} // namespace

/*-----------------------------------------------------------------------------
	Doors.
-----------------------------------------------------------------------------*/

UBOOL AKvAIController::NeedToOpenDoor(AActor* DoorNode)
{
    if (!m_pawn || !DoorNode || !XLevel)
        return 0;
    if (m_pawn->PawnType == PAWN_TeamMember)
    {
        // A team member goes by the door script told it of.
        AKvDoor* Door = m_pawn->m_Door;
        if (!Door || !Door->m_RotatingDoor || !Door->m_RotatingDoor->m_bIsDoorClosed)
            return 0;
    }
    else
    {
        AKvDoor* Door = Cast<AKvDoor>(DoorNode);
        if (!Door || !Door->m_RotatingDoor || !Door->m_RotatingDoor->m_bIsDoorClosed ||
            Door->m_RotatingDoor->WillOpenOnTouch(m_pawn))
            return 0;
    }
    // Closed: in the way when it is the first thing between pawn and node.
    FCheckResult Hit(1.0f);
    if (XLevel->SingleLineCheck(Hit, m_pawn, DoorNode->Location, m_pawn->Location, DOOR_TraceWithActors,
                                FVector(0, 0, 0)))
        return 0;
    return Hit.Actor && Hit.Actor->IsA(AKvIORotatingDoor::StaticClass());
}

void AKvAIController::GotoOpenDoorState(AActor* DoorNode)
{
    if (!m_pawn)
        return;
    FDoorNodeParms Node{DoorNode};
    SendKvEvent(m_pawn, KvENGINE_PotentialOpenDoor, &Node);
    if (m_pawn->m_Door)
    {
        // Script that does not say otherwise lets the door open.
        struct
        {
            AActor* RotatingDoor;
            UBOOL ReturnValue;
        } Ask{m_pawn->m_Door->m_RotatingDoor, 1};
        SendKvEvent(this, KvENGINE_CanOpenDoor, &Ask, &Ask.ReturnValue, (INT)sizeof(UBOOL));
        if (!Ask.ReturnValue)
        {
            SendKvEvent(m_pawn, KvENGINE_RemovePotentialOpenDoor, &Node);
            SendKvEvent(this, KvENGINE_OpenDoorFailed);
            return;
        }
    }
    // Entering the state again keeps the state to return to.
    const FName OpenDoor("OpenDoor");
    const FName Current = GetStateFrame() && GetStateFrame()->StateNode && GetStateFrame()->StateNode != GetClass()
                              ? GetStateFrame()->StateNode->GetFName()
                              : FName(NAME_None);
    if (Current != OpenDoor)
        m_OpenDoorReturnState = Current;
    m_OpenDoorStateData = 0;
    GotoState(OpenDoor);
    GotoLabel(FName(NAME_Begin));
}

void AKvAIController::execNeedToOpenDoor(FFrame& Stack, void* Result)
{
    P_GET_OBJECT(AActor, DoorNode);
    P_FINISH;
    *(UBOOL*)Result = NeedToOpenDoor(DoorNode);
}

void AKvAIController::execGotoOpenDoorState(FFrame& Stack, void*)
{
    P_GET_OBJECT(AActor, DoorNode);
    P_FINISH;
    GotoOpenDoorState(DoorNode);
}

/*-----------------------------------------------------------------------------
	Hearing.
-----------------------------------------------------------------------------*/

UBOOL AKvAIController::CanHear(FVector NoiseLoc, FLOAT Loudness, AActor* NoiseMaker, INT, INT MakerType)
{
    if (!bHearNoises || !NoiseMaker)
        return 0;
    APawn* Maker = NoiseMaker->Instigator;
    if (!Maker || !Maker->Controller || !Pawn || !Level)
        return 0;
    // A team does not listen to its own noises.
    if (MakerType != HEAR_AnyTeamMaker && Pawn->Team == Maker->Team)
        return 0;
    if (!Level->IsSoundAudibleFromZone(Maker->Region.ZoneNumber, Pawn->Region.ZoneNumber))
        return 0;
    if (MakerType == 0)
        return 0;
    // The listener's observation widens the noise's reach.
    struct
    {
        BYTE Skill;
        FLOAT ReturnValue;
    } Ask{HEAR_SkillObservation, 0.0f};
    SendKvEvent(Pawn, ENGINE_GetSkill, &Ask, &Ask.ReturnValue, (INT)sizeof(FLOAT));
    const FLOAT Radius = Loudness * (0.75f + Ask.ReturnValue / 2.0f);
    const FLOAT RadiusSq = Radius * Radius;
    const FLOAT DistSq = (Pawn->Location - NoiseLoc).SizeSquared();
    if (RadiusSq < DistSq)
        return 0;
    if ((Pawn->bSameZoneHearing || Pawn->bAdjacentZoneHearing) && Pawn->Region.Zone == NoiseMaker->Region.Zone)
        return 1;
    const INT Mine = Pawn->Region.ZoneNumber;
    const INT Theirs = NoiseMaker->Region.ZoneNumber;
    UModel* Model = XLevel ? XLevel->Model : nullptr;
    if (Pawn->bAdjacentZoneHearing && Model && Mine < UModel::MAX_ZONES && Theirs < UModel::MAX_ZONES &&
        Model->Zones[Mine].Connectivity.Contains(Theirs))
        return 1;
    if (!Pawn->bLOSHearing || !Pawn->bMuffledHearing)
        return 0;
    return RadiusSq > 2.0f * DistSq;
}

UBOOL AKvTerroristAI::CanHear(FVector NoiseLoc, FLOAT Loudness, AActor* NoiseMaker, INT NoiseType, INT MakerType)
{
    switch (NoiseType)
    {
    case 1:
    case 4:
        if (!m_bHearsNoiseTypes1And4)
            return 0;
        break;
    case 2:
        if (!m_bHearsNoiseType2)
            return 0;
        break;
    case 3:
        if (!m_bHearsNoiseType3)
            return 0;
        break;
    default:
        break;
    }
    return AKvAIController::CanHear(NoiseLoc, Loudness, NoiseMaker, NoiseType, MakerType);
}

/*-----------------------------------------------------------------------------
	Grenades.
-----------------------------------------------------------------------------*/

FRotator AKvAIController::FindGrenadeDirectionToHitActor(AActor* Target, FVector TargetLocation, FLOAT Speed)
{
    if (!Pawn)
        return FRotator(0, 0, 0);
    FVector D = (Target ? Target->Location : TargetLocation) - Pawn->Location;
    // At the target's feet, measured from the throwing hand.
    if (Target)
        D.Z -= Target->CollisionHeight;
    if (USkeletalMeshInstance* Instance = Cast<USkeletalMeshInstance>(Pawn->MeshInstance))
    {
        const INT Hand = Instance->MatchRefBone(NativeNameKv_R_Hand);
        if (Hand >= 0)
            D.Z -= Instance->GetBoneCoords((DWORD)Hand, 1).Origin.Z - Pawn->Location.Z;
    }
    const FLOAT X = std::sqrt(D.X * D.X + D.Y * D.Y);
    const FLOAT Full = D.Size();
    const FLOAT G = PhysicsVolume ? -PhysicsVolume->Gravity.Z : 0.0f;
    const FLOAT A = std::atan(D.Z / (0.75f * X));
    const FLOAT CosA = std::cos(A);
    const FLOAT K = 0.5f * G * 0.75f * Full * CosA * CosA / (Speed * Speed);
    const FLOAT Sine = K + std::sin(A);
    FRotator Result = D.Rotation();
    // Out of reach (or no speed): the arc sine has no answer; the longest
    // throw, at 45 degrees, goes instead.
    if (!(Sine >= -1.0f && Sine <= 1.0f))
    {
        Result.Pitch = 8192;
        return Result;
    }
    const FLOAT B = std::asin(Sine);
    Result.Pitch = (INT)(32767.0f * ((A + B) / 2.0f) / 3.1415925f);
    return Result;
}

void AKvAIController::execFindGrenadeDirectionToHitActor(FFrame& Stack, void* Result)
{
    P_GET_OBJECT(AActor, Target);
    P_GET_VECTOR(TargetLocation);
    P_GET_FLOAT(Speed);
    P_FINISH;
    *(FRotator*)Result = FindGrenadeDirectionToHitActor(Target, TargetLocation, Speed);
}
