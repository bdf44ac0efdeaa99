// The pawn family's records, its frame tick and catch-up tick, and the
// movement physics it adds to the engine pawn's.
//
// Events raised inside a step may destroy the pawn: each step re-reads
// bDeleteMe after an event or a move and then stops touching the pawn.
#include "game/pawns/XnKvPawn.h"

#include <cmath>

#include "core/XnProp.h"
#include "engine/XnEventNames.h"
#include "engine/XnGameplaySettings.h"
#include "game/XnKvReplicationInfo.h"
#include "engine/KvTimers.h"
#include "game/objects/XnKvInteractiveObject.h"
#include "mesh/XnMeshInstance.h"
#include "mesh/XnSkeletalMesh.h"
#include "world/XnActCol.h"
#include "script/XnStack.h"
#include "core/XnNames.h"
#include "world/XnLevel.h"

IMPLEMENT_CLASS(AKvPawn)
IMPLEMENT_CLASS(AKvTalvern)
IMPLEMENT_CLASS(AKvTerrorist)
IMPLEMENT_CLASS(AKvHostage)

namespace
{
// Movement noise: checked at most this often (level seconds), made above
// this squared speed.
constexpr FLOAT MovementNoiseInterval = 0.33f;
constexpr FLOAT MovementNoiseSpeedSquared = 1000.0f;
// Stairs slow every stance to this fraction and lower the standing mesh.
constexpr FLOAT StairsSpeedFactor = 0.894427f;
constexpr FLOAT StairsMeshDrop = 5.0f;
// Root motion and the rigid-body modes.
constexpr BYTE PhysRigidBody = 11, PhysRagDoll = 12;

BYTE GroupParity(const AActor* Actor)
{
    const ULevel* Level = Actor->XLevel;
    return Level->TickGroups[Level->CurrentTickGroup].Parity;
}

// The delta of the every-frame group: one frame's, also while an AI group
// ticks with two.
FLOAT FrameDelta(const AActor* Actor)
{
    return Actor->XLevel->TickGroups[2].PendingDelta;
}

void SendEvent(UObject* Receiver, const FName& Name, void* Parms = nullptr)
{
    Receiver->ProcessEvent(Receiver->FindFunctionChecked(Name), Parms);
}

void SendObjectEvent(UObject* Receiver, const FName& Name, UObject* Object)
{
    struct
    {
        UObject* Other;
    } Parms{Object};
    SendEvent(Receiver, Name, &Parms);
}

UBOOL IsZero(const FVector& V)
{
    return V.X == 0.0f && V.Y == 0.0f && V.Z == 0.0f;
}

// An angle (rotation units) brought into 0..65535.
INT Unwound(INT Angle)
{
    return Angle & 65535;
}

// The roll easing back to level: s of the way, toward 0 from below a half
// turn, toward a full turn from above it.
INT DecayedRoll(INT Roll, FLOAT DeltaTime)
{
    const FLOAT S = std::min(8.0f * DeltaTime, 1.0f);
    const INT R = Unwound(Roll);
    return R < 32768 ? appTrunc((FLOAT)R * (1.0f - S)) : appTrunc((FLOAT)R + (FLOAT)(65536 - R) * S);
}
} // namespace

/*-----------------------------------------------------------------------------
	Script events on packed records.
-----------------------------------------------------------------------------*/

namespace
{
// How a native record holds one element of a parameter: its size and
// alignment there (0: no native form, the parameter and those after it are
// left at zero).
struct FPackedForm
{
    INT Size = 0;
    INT Alignment = 1;
};

FPackedForm PackedFormOf(UProperty* Property)
{
    if (Cast<UByteProperty>(Property))
        return {1, 1};
    if (Cast<UIntProperty>(Property) || Cast<UFloatProperty>(Property) || Cast<UBoolProperty>(Property))
        return {4, 4};
    if (Cast<UNameProperty>(Property))
        return {(INT)sizeof(FName), (INT)alignof(FName)};
    if (Cast<UObjectProperty>(Property))
        return {(INT)sizeof(UObject*), (INT)alignof(UObject*)};
    // A flat struct (a vector, a rotator): its members packed, without the
    // rounding of a vector to a quadword. One that holds a vector is laid
    // out differently inside and has no packed form.
    if (UStructProperty* StructProperty = Cast<UStructProperty>(Property))
        if (UStruct* Struct = StructProperty->Struct; Struct && !(Struct->StructFlags & STRUCT_Align16))
            return {Struct->DataSize, std::min(std::max(Struct->MinAlignment, 1), 8)};
    return {};
}

// Copies one parameter between the packed record and the script's block.
void CopyPacked(UProperty* Property, const FPackedForm& Form, BYTE* Packed, BYTE* Block, bool bIntoBlock)
{
    for (INT i = 0; i < Property->ArrayDim; i++)
    {
        BYTE* Native = Packed + i * Form.Size;
        BYTE* Script = Block + Property->Offset + i * Property->ElementSize;
        if (UBoolProperty* Bool = Cast<UBoolProperty>(Property))
        {
            DWORD Word, Value;
            std::memcpy(&Word, Script, sizeof(Word));
            std::memcpy(&Value, Native, sizeof(Value));
            if (bIntoBlock)
                Word = Value ? (Word | Bool->BitMask) : (Word & ~Bool->BitMask);
            else
                Value = (Word & Bool->BitMask) ? 1 : 0;
            std::memcpy(bIntoBlock ? Script : Native, bIntoBlock ? &Word : &Value, sizeof(DWORD));
        }
        else
        {
            const size_t Bytes = (size_t)std::min<INT>(Form.Size, Property->ElementSize);
            if (bIntoBlock)
                std::memcpy(Script, Native, Bytes);
            else
                std::memcpy(Native, Script, Bytes);
        }
    }
}

// Walks the function's parameters with their places in a packed record of
// ParmsSize bytes, calling Visit(Property, Form, OffsetInRecord).
template <class TVisit>
void ForEachPackedParm(UFunction* Function, INT ParmsSize, TVisit&& Visit)
{
    INT At = 0;
    for (UField* Field = Function->Children; Field; Field = Field->Next)
    {
        UProperty* Property = Cast<UProperty>(Field);
        if (!Property || !(Property->PropertyFlags & PF_Parm))
            return;
        const FPackedForm Form = PackedFormOf(Property);
        if (!Form.Size)
            return;
        At = (At + Form.Alignment - 1) / Form.Alignment * Form.Alignment;
        if (At + Form.Size * Property->ArrayDim > ParmsSize)
            return;
        Visit(Property, Form, At);
        At += Form.Size * Property->ArrayDim;
    }
}
} // namespace

void ProcessPackedEvent(UObject* Receiver, UFunction* Function, void* Parms, INT ParmsSize, void* Answer,
                        INT AnswerSize)
{
    alignas(16) BYTE Block[256] = {};
    if (!Receiver || !Function || Function->ParameterSize > (INT)sizeof(Block))
        return;
    BYTE* const Packed = (BYTE*)Parms;
    ForEachPackedParm(Function, ParmsSize, [&](UProperty* Property, const FPackedForm& Form, INT At) {
        CopyPacked(Property, Form, Packed + At, Block, true);
    });
    Receiver->ProcessEvent(Function, Block);
    ForEachPackedParm(Function, ParmsSize, [&](UProperty* Property, const FPackedForm& Form, INT At) {
        CopyPacked(Property, Form, Packed + At, Block, false);
    });
    if (Answer && AnswerSize > 0 && Function->ReturnValueOffset != 0xFFFF &&
        Function->ReturnValueOffset + AnswerSize <= Function->ParameterSize)
        std::memcpy(Answer, Block + Function->ReturnValueOffset, (size_t)AnswerSize);
}

/*-----------------------------------------------------------------------------
	Records.
-----------------------------------------------------------------------------*/

AKvTalvern::~AKvTalvern()
{
    ConditionalDestroy();
}

AKvTerrorist::~AKvTerrorist()
{
    ConditionalDestroy();
}

UBOOL AKvPawn::SetRotation(FRotator NewRotation)
{
    Rotation = NewRotation;
    return 1;
}

/*-----------------------------------------------------------------------------
	Ticks.
-----------------------------------------------------------------------------*/

UBOOL AKvPawn::Tick(FLOAT DeltaTime, ELevelTick TickType)
{
    if (!bPawnTickEnabled)
        return 1;
    if (bDestroyOnTick && bQuietDestroy)
    {
        // Gone without its script hearing of it.
        DisableProbe(this, FName(NAME_Destroyed));
        XLevel->DestroyActor(this, 0);
        return 1;
    }
    if (bSkipTickWhenUnseen && (Physics == PHYS_None || Physics == PHYS_Rotating) &&
        XLevel->TimeSeconds - LastRenderTime > 5.0f && Level && Level->NetMode == 0)
    {
        bTicked = XLevel->FrameParity & 1;
        return 1;
    }
    if (!CheckOwnerUpdated())
        return 0;
    bTicked = GroupParity(this);
    if (TickType == LEVELTICK_ViewportsOnly && !PlayerControlled())
        return 1;
    // An AI group rests every other frame: the next frame's first step
    // gives the pawn its animation and physics then.
    if (TickGroupIndex != 2)
        XLevel->TickNextPawns.AddItem(this);

    const FLOAT Frame = FrameDelta(this);
    UpdateAnimation(Frame);
    if (bDeleteMe)
        return 1;
    if (Level && Level->NetMode == 1 && Mesh && Mesh->IsA(USkeletalMesh::StaticClass()))
    {
        // A dedicated server poses the skeleton so that bone hits work.
        if (UMeshInstance* Instance = Mesh->MeshGetInstance(this))
        {
            INT LODRequest = 0;
            Instance->GetFrame(this, nullptr, nullptr, 0, LODRequest, 2);
        }
    }

    if (RemoteRole == ROLE_AutonomousProxy)
        TickAutonomousProxy(DeltaTime);
    else if (Role >= ROLE_AutonomousProxy)
    {
        if (IsProbed(this, FName(NAME_Tick)))
        {
            struct
            {
                FLOAT DeltaTime;
            } Parms{DeltaTime};
            SendEvent(this, FName(NAME_Tick), &Parms);
        }
        ProcessState(DeltaTime);
        UpdateTimers(DeltaTime);
        // Script and timers take the group's delta, physics one frame's.
        if (!bDeleteMe && Physics != PHYS_None && Role != ROLE_AutonomousProxy)
            performPhysics(Frame);
        if (!bDeleteMe && LifeSpan != 0.0f)
        {
            LifeSpan -= DeltaTime;
            if (LifeSpan <= 0.0001f)
                XLevel->DestroyActor(this);
        }
    }
    else if (Role == ROLE_SimulatedProxy)
        TickSimulated(DeltaTime);
    else if (Physics == PHYS_Rotating || (Physics == PHYS_Falling && !bDeleteMe))
        performPhysics(DeltaTime);

    if (!bDeleteMe)
        TickSpecial(DeltaTime);
    return 1;
}

INT AKvPawn::TickNext(FLOAT DeltaTime, ELevelTick)
{
    UpdateAnimation(DeltaTime);
    if (!bDeleteMe)
        performPhysics(DeltaTime);
    return 1;
}

void AKvPawn::TickSpecial(FLOAT DeltaTime)
{
    APawn::TickSpecial(DeltaTime);
    AKvPawnReplicationInfo* Info = PawnReplicationInfo;
    if (PawnType != PAWN_TeamMember || !Info || !PlayerControlled())
        return;
    for (INT i = 0; i < 8; i++)
    {
        FLOAT& Left = Info->m_fHitDirectionTime[i];
        if (Left <= 0.0f)
            continue;
        Left -= DeltaTime;
        if (Left <= 0.0f)
        {
            Info->m_bHitDirections &= (BYTE)~(1u << i);
            Info->bNetUpdatePending = 1;
        }
    }
}

/*-----------------------------------------------------------------------------
	The physics step.
-----------------------------------------------------------------------------*/

void AKvPawn::performPhysics(FLOAT DeltaTime)
{
    FKvTimerScope Timer(stKvProfStats[KVPROF_KvPawnPhysics]);
    if (GrenadeEffectType != 0)
    {
        GrenadeEffectTime -= DeltaTime;
        if (GrenadeEffectTime <= 0.0f)
        {
            struct
            {
                BYTE Effect;
            } Parms{GrenadeEffectType};
            SendEvent(this, KvENGINE_EndOfGrenadeEffect, &Parms);
            GrenadeEffectType = 0;
            GrenadeEffectTime = 0.0f;
            if (bDeleteMe)
                return;
        }
    }
    const FLOAT Now = Level ? Level->TimeSeconds : 0.0f;
    if (Now > m_fNextMovementNoiseTime)
    {
        m_fNextMovementNoiseTime = Now + MovementNoiseInterval;
        if (Velocity.SizeSquared() > MovementNoiseSpeedSquared)
        {
            SetAudioInfo();
            SendEvent(this, KvENGINE_KvMakeMovementNoise);
            if (bDeleteMe)
                return;
        }
    }
    if (!PlayerControlled() && Region.ZoneNumber == 0 && !bIgnoreOutOfWorld && Physics != PHYS_RootMotion)
    {
        static const FName FellOutOfWorld("FellOutOfWorld");
        SendEvent(this, FellOutOfWorld);
        return;
    }

    const FVector OldVelocity = Velocity;
    bIsCrouched = IsCrouched();
    if (bWantsToCrouch && Physics != PHYS_RootMotion)
    {
        if (!bIsCrouched)
            Crouch(0);
        else if (bTryToUncrouch)
        {
            UncrouchTime -= DeltaTime;
            if (UncrouchTime <= 0.0f)
            {
                bWantsToCrouch = 0;
                bTryToUncrouch = 0;
            }
        }
        if (bDeleteMe)
            return;
    }
    {
        FKvTimerScope StepTimer(stKvProfStats[KVPROF_KvPawnStartNewPhysics]);
        startNewPhysics(DeltaTime, 0);
    }
    if (bDeleteMe)
        return;
    bSimulateGravity = Physics == PHYS_Walking || Physics == PHYS_Falling;
    if (bIsCrouched && !bWantsToCrouch)
    {
        UnCrouch(0);
        if (bDeleteMe)
            return;
    }
    if (Controller)
    {
        Controller->MoveTimer -= DeltaTime;
        // A player's pawn already facing its view, without banking, has no
        // turn to make.
        const UBOOL bSettled = Rotation == DesiredRotation && RotationRate.Roll <= 0 && IsHumanControlled();
        if (Physics != PhysRigidBody && Physics != PhysRagDoll && !bSettled)
        {
            // The turn (with its collision-box test) under the fourth probe.
            FKvTimerScope TurnTimer(stKvProfStats[KVPROF_TickProbe4]);
            physicsRotation(DeltaTime, OldVelocity);
            if (bDeleteMe)
                return;
        }
    }
    AvgPhysicsTime = 0.8f * AvgPhysicsTime + 0.2f * DeltaTime;
    if (AActor* Toucher = PendingTouch)
    {
        static const FName PostTouch("PostTouch");
        SendObjectEvent(Toucher, PostTouch, this);
        // The queue's next waits in the served actor's own link.
        if (AActor* Head = PendingTouch)
        {
            PendingTouch = Head->PendingTouch;
            Head->PendingTouch = nullptr;
        }
    }
}

void AKvPawn::calcVelocity(FVector AccelDir, FLOAT DeltaTime, FLOAT MaxSpeed, FLOAT Friction, INT bFluid, INT bBrake,
                           INT bBuoyant)
{
    FLOAT Limit = MaxSpeed;
    if (Physics == PHYS_Walking)
    {
        const FLOAT Stance = bIsCrouched ? (bIsWalking ? m_fCrouchWalkingSpeed : m_fCrouchRunningSpeed)
                                         : (bIsWalking ? m_fWalkingSpeed : m_fRunningSpeed);
        if (Stance != 0.0f)
            Limit = Stance;
        // A walking player's stick counts in tenths of its deflection.
        if (bIsWalking && PlayerControlled())
            Limit *= std::ceil(10.0f * (FLOAT)AnalogWalkRate / 255.0f) / 10.0f;
    }
    calcVelocityLimited(Limit, AccelDir, DeltaTime, Friction, bFluid, bBrake, bBuoyant);
}

void AKvTerrorist::calcVelocity(FVector AccelDir, FLOAT DeltaTime, FLOAT MaxSpeed, FLOAT Friction, INT bFluid,
                                INT bBrake, INT bBuoyant)
{
    FLOAT Limit = MaxSpeed;
    if (const UKvGameplaySettings* Settings = GGameplaySettings; Settings && Physics == PHYS_Walking)
    {
        FLOAT Stance;
        if (bIsCrouched)
            Stance = bIsWalking ? Settings->m_fTerroristCrouchWalk : Settings->m_fTerroristCrouchRun;
        else if (!bIsWalking)
            Stance = Settings->m_fTerroristRun;
        else if (EngineWeapon && !bWeaponSlung && m_eAlertLevel < 4)
            Stance = Settings->m_fTerroristWalkAlert;
        else
            Stance = Settings->m_fTerroristWalkRelaxed;
        if (Stance != 0.0f)
            Limit = Stance;
    }
    calcVelocityLimited(Limit, AccelDir, DeltaTime, Friction, bFluid, bBrake, bBuoyant);
}

void AKvPawn::calcVelocityLimited(FLOAT Limit, FVector AccelDir, FLOAT DeltaTime, FLOAT Friction, INT bFluid,
                                  INT bBrake, INT bBuoyant)
{
    if (m_bIsClimbingStairs)
        Limit *= StairsSpeedFactor;
    GroundSpeed = Limit;
    APawn::calcVelocity(AccelDir, DeltaTime, Limit, Friction, bFluid, bBrake, bBuoyant);
}

void AKvPawn::physicsRotation(FLOAT DeltaTime, FVector OldVelocity)
{
    FRotator NewRotation = Rotation;
    APlayerController* Player = IsHumanControlled() ? (APlayerController*)Controller : nullptr;
    INT Step = 0;
    if (Player)
    {
        bTurningToDesired = Player->bTurningToDesired;
        if (bTurningToDesired)
        {
            Step = appTrunc(0.5f + DeltaTime * 2.0f * (FLOAT)Player->PlayerTurnRate);
            DesiredRotation.Pitch = Player->DesiredRotation.Pitch;
            DesiredRotation.Yaw = Player->DesiredRotation.Yaw;
        }
    }
    else
    {
        bTurningToDesired = Controller != nullptr;
        INT Rate = RotationRate.Yaw;
        // Facing an enemy the controller's own rate counts when faster.
        if (Controller && Controller->Focus && Controller->Focus == Controller->Enemy)
            Rate = std::max(Rate, Controller->RotationRate.Yaw);
        Step = appTrunc(0.5f + DeltaTime * (FLOAT)Rate);
    }

    if (bTurningToDesired && !(Physics == PHYS_Ladder && OnLadder))
    {
        NewRotation.Yaw = fixedTurn(NewRotation.Yaw, DesiredRotation.Yaw, Step);
        if (Physics == PHYS_Walking || Physics == PHYS_RootMotion || Physics == PHYS_Falling)
            DesiredRotation.Pitch = 0;
        NewRotation.Pitch = fixedTurn(NewRotation.Pitch, DesiredRotation.Pitch, Step);
        if (Controller && Controller->bTurningToDesired)
        {
            Controller->Rotation.Yaw = NewRotation.Yaw;
            Controller->Rotation.Pitch =
                Controller->fixedTurn(Controller->Rotation.Pitch, Controller->DesiredRotation.Pitch, Step);
        }
    }

    // Banking into turns. With no time passed or no acceleration to measure
    // against, the roll eases back as in a slow walk.
    if (RotationRate.Roll <= 0)
        NewRotation.Roll = 0;
    else if ((Physics == PHYS_Walking && Velocity.SizeSquared() < 40000.0f) || DeltaTime <= 0.0f || AccelRate <= 0.0f)
        NewRotation.Roll = DecayedRoll(NewRotation.Roll, DeltaTime);
    else
    {
        FVector Accel = (Velocity - OldVelocity) / DeltaTime;
        if (Accel.SizeSquared() > 10000.0f)
        {
            Accel = Accel.TransformVectorBy(GMath.IdentityCoords / Rotation);
            const FLOAT M = Physics == PHYS_Walking ? 4096.0f : 28000.0f;
            const FLOAT Lean = Accel.Y * M / AccelRate;
            const FLOAT Limit = (FLOAT)RotationRate.Roll;
            const FLOAT Target = Accel.Y > 0.0f ? std::min(Limit, Lean) : std::max(65536.0f - Limit, 65536.0f + Lean);
            // The current roll on the same side of a half turn as the target.
            FLOAT Current = (FLOAT)Unwound(NewRotation.Roll);
            if (Target >= 32768.0f && Current < 32768.0f)
                Current += 65536.0f;
            else if (Target < 32768.0f && Current >= 32768.0f)
                Current -= 65536.0f;
            const FLOAT S = std::min(5.0f * DeltaTime, 1.0f);
            NewRotation.Roll = Unwound(appTrunc(Current * (1.0f - S) + Target * S));
        }
        else
            NewRotation.Roll = DecayedRoll(NewRotation.Roll, DeltaTime);
    }

    if (NewRotation == Rotation)
        return;
    if (ColBoxMayTurn(NewRotation, DeltaTime))
    {
        FCheckResult Hit(1.0f);
        XLevel->MoveActor(this, FVector(0, 0, 0), NewRotation, Hit, 0, 0, 0, 0, 0);
    }
    else if (Player)
    {
        // The view snaps back to the pawn, so that input and pawn agree.
        Player->Rotation = Rotation;
        Player->DesiredRotation = Rotation;
        DesiredRotation = Rotation;
        Player->bTurningToDesired = 0;
    }
}

UBOOL AKvPawn::ColBoxMayTurn(const FRotator& NewRotation, FLOAT DeltaTime)
{
    AKvColBox* Box = Cast<AKvColBox>(ColBox);
    if (!Box || !Box->bCollideActors)
        return 1;
    FRotator Turned = NewRotation;
    FVector Dest;
    Box->GetDestination(Dest, Turned);
    // A test move of the box alone: nothing moves.
    FCheckResult Hit(1.0f);
    if (!XLevel->MoveActor(Box, Dest - Box->Location, Box->Rotation, Hit, 1, 0, 0, 0, 1))
        return 0;
    if (Hit.Actor && Box->m_bLimitStepUp && XLevel->Hash)
    {
        // Bumped while it may not rise: try it standing on the floor below
        // its destination.
        FCheckResult Floor(1.0f);
        const FVector Extent(Box->CollisionRadius, Box->CollisionRadius, Box->CollisionHeight);
        if (XLevel->SingleLineCheck(Floor, Box, Dest - FVector(0, 0, 33.0f), Box->Location, 0x2000df, Extent))
            return 0;
        XLevel->Hash->RemoveActor(Box);
        const FLOAT SavedZ = Box->Location.Z;
        Box->Location.Z = Floor.Location.Z + 2.15f + Box->CollisionHeight;
        Box->GetDestination(Dest, Turned);
        const UBOOL bFits = XLevel->MoveActor(Box, Dest - Box->Location, Box->Rotation, Hit, 1, 0, 0, 0, 1);
        Box->Location.Z = SavedZ;
        XLevel->Hash->AddActor(Box);
        if (!bFits)
            return 0;
    }
    if (Hit.Time < 1.0f)
        return 0;
    return !(Box->m_bCheckLedges && IsOverLedge(Box, Dest - Box->Location, DeltaTime));
}

void AKvPawn::physLadder(FLOAT DeltaTime, INT)
{
    Velocity = FVector(0, 0, 0);
    ALadderVolume* Ladder = OnLadder;
    if (Ladder && Controller && !IsZero(Acceleration))
    {
        // Running team members slide down fast; walkers climb slowly.
        FLOAT Speed = 2.0f * LadderSpeed;
        if (bIsWalking)
            Speed = LadderSpeed;
        else if (PawnType == PAWN_TeamMember && Acceleration.Z < 0.0f)
            Speed = 10.0f * LadderSpeed;
        // Latent moves steer by the sum of the components; input by the
        // direction.
        const FStateFrame* Frame = Controller->GetStateFrame();
        const UBOOL bDown = Frame && Frame->LatentAction
                                ? Acceleration.X + Acceleration.Y + Acceleration.Z < 0.0f
                                : (Acceleration | Ladder->ClimbDir) < 0.0f;
        Velocity = Ladder->ClimbDir * (bDown ? -Speed : Speed);
        FCheckResult Hit(1.0f);
        XLevel->MoveActor(this, Velocity * DeltaTime, Rotation, Hit, 0, 0, 0, 0, 0);
        if (bDeleteMe)
            return;
        if (!OnLadder)
        {
            // Out over the top: up, onto the ledge, down, back a little.
            const FVector Wall = Ladder->FaceDir;
            const FVector Moves[] = {FVector(0, 0, 1.1f * CollisionHeight), Wall * (0.5f * CollisionRadius),
                                     FVector(0, 0, -1.5f * CollisionHeight), Wall * (-0.4f * CollisionRadius)};
            for (const FVector& Move : Moves)
            {
                XLevel->MoveActor(this, Move, Rotation, Hit, 0, 0, 0, 0, 0);
                if (bDeleteMe)
                    return;
            }
            Velocity = FVector(0, 0, 0);
        }
        else if (Hit.Time < 1.0f && Hit.Actor && Hit.Actor->bWorldGeometry)
        {
            static const FName EndClimbLadder("EndClimbLadder");
            SendObjectEvent(this, EndClimbLadder, Ladder);
            if (bDeleteMe)
                return;
        }
        else if (!Ladder->bNoFaceMoves && Ladder->Encompasses(Location + FVector(0, 0, CollisionHeight)))
        {
            // Pressed against the ladder.
            XLevel->MoveActor(this, Ladder->FaceDir * (DeltaTime * Speed), Rotation, Hit, 0, 0, 0, 0, 0);
            if (bDeleteMe)
                return;
        }
    }
    if (!Controller)
        setPhysics(PHYS_Falling, nullptr, FVector(0, 0, 1));
}

void AKvPawn::SetPrePivot(FVector NewPrePivot)
{
    PrePivot = NewPrePivot;
    if (NewPrePivot.Z == StandPrePivotZ && m_bIsClimbingStairs)
        PrePivot.Z -= StairsMeshDrop;
}

void AKvPawn::BeginTouch(AActor* Other)
{
    // A door point's cylinder is wide: only a real overlap counts.
    if (Other && Other->IsA(AKvDoor::StaticClass()) && !IsOverlapping(Other))
        return;
    AActor::BeginTouch(Other);
}

/*-----------------------------------------------------------------------------
	The native moves of the AI controllers.
-----------------------------------------------------------------------------*/

INT AKvPawn::moveToward(const FVector& Dest, AActor* GoalActor)
{
    if (!Controller)
        return 0;
    // A door on the way: the controller opens it first, and this move is over.
    AKvAIController* AI = PawnType != PAWN_TeamMember ? Cast<AKvAIController>(Controller) : nullptr;
    if (AI && GoalActor && AI->NeedToOpenDoor(GoalActor))
    {
        AI->GotoOpenDoorState(GoalActor);
        return 1;
    }
    return APawn::moveToward(Dest, GoalActor);
}

UBOOL AKvPawn::moveToPosition(const FVector& Dest)
{
    if (!Controller || Physics != PHYS_Walking)
        return 0;
    const FVector Direction(Dest.X - Location.X, Dest.Y - Location.Y, 0.0f);
    const FLOAT Distance = Direction.Size();
    // Arrived, before the direction is divided by the distance.
    if (Distance < 10.0f)
    {
        Acceleration = FVector(0, 0, 0);
        Controller->MoveResult = 1;
        return 1;
    }
    const FVector Steer = Direction / Distance;
    Acceleration = Steer * AccelRate;
    if (Controller->MoveTimer < 0.0f)
    {
        Controller->MoveResult = 2;
        return 1;
    }
    const FLOAT Speed = Velocity.Size();
    if (Speed > 100.0f)
    {
        // Steer against the drift across the wanted direction.
        const FVector V = Velocity / Speed;
        Acceleration -= (V - Steer) * (0.2f * (1.0f - (Steer | V)) * Speed);
    }
    if (Distance < 1.4f * AvgPhysicsTime * Speed)
    {
        if (!bSlowedForArrival)
        {
            DesiredSpeed *= 0.5f;
            bSlowedForArrival = 1;
        }
        if (Speed > 0.0f)
            DesiredSpeed = std::min(DesiredSpeed, 200.0f / Speed);
    }
    if (Speed == 0.0f)
        Controller->MoveTimer -= 0.25f;
    return 0;
}

UBOOL AKvPawn::PickActorAdjust(AActor* Blocker)
{
    if (Physics == PHYS_Falling || !Controller || !Blocker)
        return 0;
    const FVector Destination = Controller->Destination;
    const FVector Way(Destination.X - Location.X, Destination.Y - Location.Y, 0.0f);
    const FLOAT Distance = Way.Size();
    if (Distance == 0.0f)
        return 0;
    const FVector Forward = Way / Distance;
    const FVector LeftNormal(-Forward.Y, Forward.X, 0.0f);
    const FLOAT Lateral = (Blocker->Location - Location) | LeftNormal;
    const FLOAT Radii = CollisionRadius + Blocker->CollisionRadius;
    if (std::fabs(Lateral) > Radii)
        return 1;

    const FVector Right = FVector(Forward.Y, -Forward.X, 0.0f) * (Radii - Lateral);
    const FVector Left = LeftNormal * (Radii + Lateral);
    // The side the blocker leaves more room on; a still blocker right of
    // the line is passed on its right.
    const UBOOL bRightFirst = Lateral > 0.0f && IsZero(Blocker->Velocity);
    const FVector Steps[2] = {bRightFirst ? Right : Left, bRightFirst ? Left : Right};
    const FVector End(Destination.X, Destination.Y, Location.Z);
    const FVector Extent(CollisionRadius, CollisionRadius, CollisionHeight);
    for (const FVector& Step : Steps)
    {
        const FVector Start = Location + Step;
        FCheckResult Line(1.0f);
        if (!XLevel->SingleLineCheck(Line, this, End, Start, 0x286, FVector(0, 0, 0)))
            continue;
        FCheckResult Box(1.0f);
        if (!XLevel->SingleLineCheck(Box, this, End, Start, 0x286, Extent) &&
            (Box.Location - Location).SizeSquared() <= 16.0f * Radii * Radii)
            continue;
        Controller->AdjustLoc = Start;
        Controller->bAdjusting = 1;
        return 1;
    }
    return 0;
}
