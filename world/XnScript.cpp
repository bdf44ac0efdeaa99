// The actor's script natives of placement, tracing and attachment.
#include "script/XnNative.h"
#include "script/XnStack.h"
#include "world/XnActCol.h"
#include "world/XnLevel.h"

namespace
{
// After a reference argument: the object owning the variable hears that it
// changes.
void NoteReference()
{
    if (GPropObject && GProperty)
        GPropObject->NetDirty(GProperty);
}

// A vector written back to a reference argument (X, Y and Z only).
void WriteVector(void* Addr, const FVector& V)
{
    FLOAT* Out = (FLOAT*)Addr;
    Out[0] = V.X;
    Out[1] = V.Y;
    Out[2] = V.Z;
}

// Options of the trace natives.
enum
{
    TRACEOPT_Actors = 1,
    TRACEOPT_LineOfSight = 2,
    TRACEOPT_DamageCheck = 4,
    TRACEOPT_NoVolumes = 8,
    TRACEOPT_Lighting = 16,
    TRACEOPT_NoPawns = 32,
};

// The shared body of Trace and KvTrace: reads every argument after the
// options' place (Options holds their value) and answers the hit actor.
void TraceNative(AActor* Self, FFrame& Stack, void* Result, UBOOL bIntOptions)
{
    P_GET_VECTOR_REF(HitLocation);
    NoteReference();
    P_GET_VECTOR_REF(HitNormal);
    NoteReference();
    P_GET_VECTOR(TraceEnd);
    FVector TraceStart = Self->Location;
    Stack.Step(Stack.Object, &TraceStart);
    DWORD Options = Self->bCollideActors ? TRACEOPT_Actors : 0;
    Stack.Step(Stack.Object, &Options);
    if (!bIntOptions)
        Options = Options ? TRACEOPT_Actors : 0;
    FVector Extent(0, 0, 0);
    Stack.Step(Stack.Object, &Extent);
    UObject* MaterialValue = nullptr;
    GPropAddr = nullptr;
    Stack.Step(Stack.Object, &MaterialValue);
    UObject** MaterialAddr = (UObject**)GPropAddr;
    if (MaterialAddr)
        NoteReference();
    P_FINISH;

    DWORD Flags = (Options & TRACEOPT_Actors) ? ((Options & TRACEOPT_NoVolumes) ? 0xB7 : 0xBF) : (DWORD)TRACE_World;
    if (Options & TRACEOPT_LineOfSight)
        Flags |= TRACE_LineOfSight;
    if (Options & TRACEOPT_DamageCheck)
        Flags |= TRACE_DamageCheck;
    if (Options & TRACEOPT_Lighting)
        Flags |= TRACE_Lighting;
    if (Options & TRACEOPT_NoPawns)
        Flags &= ~(DWORD)TRACE_Pawns;
    if (Self->bTraceNodeFlag)
        Flags |= TRACE_NodeFlag;
    if (MaterialAddr)
        Flags |= TRACE_Material;

    FCheckResult Hit(1.0f);
    if (Self->XLevel)
        Self->XLevel->SingleLineCheck(Hit, Self, TraceEnd, TraceStart, Flags, Extent);
    WriteVector(HitLocationAddr, Hit.Location);
    WriteVector(HitNormalAddr, Hit.Normal);
    if (MaterialAddr)
        *MaterialAddr = (UObject*)Hit.Material;
    *(AActor**)Result = Hit.Actor;
}
} // namespace

void AActor::execSetCollision(FFrame& Stack, void*)
{
    P_GET_UBOOL_OPTX(NewCollideActors, bCollideActors);
    P_GET_UBOOL_OPTX(NewBlockActors, bBlockActors);
    P_GET_UBOOL_OPTX(NewBlockPlayers, bBlockPlayers);
    P_FINISH;
    SetCollision(NewCollideActors, NewBlockActors, NewBlockPlayers);
}

void AActor::execSetCollisionSize(FFrame& Stack, void* Result)
{
    P_GET_FLOAT(NewRadius);
    P_GET_FLOAT(NewHeight);
    P_FINISH;
    SetCollisionSize(NewRadius, NewHeight);
    *(UBOOL*)Result = 1;
}

void AActor::execOnlyAffectPawns(FFrame& Stack, void*)
{
    P_GET_UBOOL(bNew);
    P_FINISH;
    if (!bCollideActors || (bNew != 0) == (bOnlyAffectPawns != 0))
        return;
    SetCollision(0, bBlockActors, bBlockPlayers);
    bOnlyAffectPawns = bNew != 0;
    SetCollision(1, bBlockActors, bBlockPlayers);
}

void AActor::execSetBase(FFrame& Stack, void*)
{
    P_GET_OBJECT(AActor, NewBase);
    FVector NewFloor(0, 0, 1);
    Stack.Step(Stack.Object, &NewFloor);
    P_FINISH;
    SetBase(NewBase, NewFloor, 1);
}

void AActor::execSetOwner(FFrame& Stack, void*)
{
    P_GET_OBJECT(AActor, NewOwner);
    P_FINISH;
    SetOwner(NewOwner);
}

void AActor::execAttachToBone(FFrame& Stack, void* Result)
{
    P_GET_OBJECT(AActor, Attachment);
    P_GET_NAME(BoneName);
    P_FINISH;
    *(UBOOL*)Result = AttachToBone(Attachment, BoneName);
}

void AActor::execDetachFromBone(FFrame& Stack, void* Result)
{
    P_GET_OBJECT(AActor, Attachment);
    P_FINISH;
    *(UBOOL*)Result = DetachFromBone(Attachment);
}

void AActor::execTrace(FFrame& Stack, void* Result)
{
    TraceNative(this, Stack, Result, 0);
}

void AActor::execKvTrace(FFrame& Stack, void* Result)
{
    TraceNative(this, Stack, Result, 1);
}

void AActor::execFastTrace(FFrame& Stack, void* Result)
{
    P_GET_VECTOR(TraceEnd);
    FVector TraceStart = Location;
    Stack.Step(Stack.Object, &TraceStart);
    P_FINISH;
    FCheckResult Hit(1.0f);
    *(UBOOL*)Result = !XLevel || XLevel->SingleLineCheck(Hit, this, TraceEnd, TraceStart,
                                                         TRACE_StopAtFirstHit | TRACE_World, FVector(0, 0, 0));
}

void AActor::execFindSpot(FFrame& Stack, void* Result)
{
    P_GET_VECTOR_REF(SpotLocation);
    NoteReference();
    FVector Extent(0, 0, 0);
    Stack.Step(Stack.Object, &Extent);
    P_FINISH;
    if (Extent == FVector(0, 0, 0))
        Extent = FVector(CollisionRadius, CollisionRadius, CollisionHeight);
    const UBOOL bFound = XLevel && XLevel->FindSpot(Extent, SpotLocation, 0, this);
    WriteVector(SpotLocationAddr, SpotLocation);
    *(BYTE*)Result = (BYTE)bFound;
}

/*-----------------------------------------------------------------------------
	Spawning.
-----------------------------------------------------------------------------*/

void AActor::execSpawn(FFrame& Stack, void* Result)
{
    P_GET_OBJECT(UClass, SpawnClass);
    P_GET_OBJECT(AActor, SpawnOwner);
    P_GET_NAME_OPTX(SpawnTag, NAME_None);
    FVector SpawnLocation = Location;
    Stack.Step(Stack.Object, &SpawnLocation);
    FRotator SpawnRotation = Rotation;
    Stack.Step(Stack.Object, &SpawnRotation);
    P_GET_UBOOL_OPTX(bNoCollisionFail, 0);
    P_FINISH;
    AActor* Spawned = nullptr;
    if (SpawnClass && XLevel)
        Spawned = XLevel->SpawnActor(SpawnClass, NAME_None, SpawnLocation, SpawnRotation, nullptr, bNoCollisionFail, 0,
                                     SpawnOwner, Instigator);
    if (Spawned && SpawnTag != NAME_None && !((AActor*)SpawnClass->GetDefaultObject())->bIgnoreSpawnTag)
        Spawned->Tag = SpawnTag;
    *(AActor**)Result = Spawned;
}

void AActor::execMove(FFrame& Stack, void* Result)
{
    P_GET_VECTOR(Delta);
    P_FINISH;
    FCheckResult Hit(1.0f);
    *(UBOOL*)Result = XLevel && XLevel->MoveActor(this, Delta, Rotation, Hit);
}

void AActor::execSetLocation(FFrame& Stack, void* Result)
{
    P_GET_VECTOR(NewLocation);
    P_GET_UBOOL_OPTX(bNoCheck, 0);
    P_FINISH;
    *(UBOOL*)Result = SetLocation(NewLocation, bNoCheck);
}

void AActor::execSetRotation(FFrame& Stack, void* Result)
{
    P_GET_ROTATOR(NewRotation);
    P_FINISH;
    FCheckResult Hit(1.0f);
    *(UBOOL*)Result = XLevel && XLevel->MoveActor(this, FVector(0, 0, 0), NewRotation, Hit);
}

void AActor::execSetRelativeLocation(FFrame& Stack, void* Result)
{
    P_GET_VECTOR(NewLocation);
    P_FINISH;
    RelativeLocation = NewLocation;
    if (AttachmentBone != NAME_None)
    {
        *(UBOOL*)Result = 1;
        return;
    }
    if (!Base)
    {
        *(UBOOL*)Result = 0;
        return;
    }
    const FCoords Axes = GMath.IdentityCoords / Base->Rotation;
    const FVector World = Base->Location + Axes.XAxis * NewLocation.X + Axes.YAxis * NewLocation.Y +
                          Axes.ZAxis * NewLocation.Z;
    *(UBOOL*)Result = XLevel && XLevel->FarMoveActor(this, World, 0, 0, 1, 0);
}

void AActor::execSetRelativeRotation(FFrame& Stack, void* Result)
{
    P_GET_ROTATOR(NewRotation);
    P_FINISH;
    RelativeRotation = NewRotation;
    if (AttachmentBone != NAME_None)
    {
        *(UBOOL*)Result = 1;
        return;
    }
    FRotator WorldRotation = NewRotation;
    if (Base && bHardAttach && !bBlockActors && !bBlockPlayers)
    {
        // The rotation part of the rigid attachment replaced, its place kept.
        const FMatrix Turn = FRotationMatrix(NewRotation);
        for (INT Row = 0; Row < 3; Row++)
            for (INT Column = 0; Column < 3; Column++)
                HardRelMatrix.M[Row][Column] = Turn.M[Row][Column];
        const FMatrix Place = HardRelMatrix * (FRotationMatrix(Base->Rotation) * FTranslationMatrix(Base->Location));
        const FCoords Axes(FVector(0, 0, 0), FVector(Place.M[0][0], Place.M[1][0], Place.M[2][0]),
                           FVector(Place.M[0][1], Place.M[1][1], Place.M[2][1]),
                           FVector(Place.M[0][2], Place.M[1][2], Place.M[2][2]));
        FCoords Turned = GMath.IdentityCoords;
        Turned *= Axes;
        WorldRotation = Turned.OrthoRotation();
    }
    else if (Base)
    {
        // NewRotation taken in the base's frame.
        FCoords BaseAxes = GMath.IdentityCoords / Base->Rotation;
        FCoords Transposed = BaseAxes;
        Transposed.XAxis = FVector(BaseAxes.XAxis.X, BaseAxes.YAxis.X, BaseAxes.ZAxis.X);
        Transposed.YAxis = FVector(BaseAxes.XAxis.Y, BaseAxes.YAxis.Y, BaseAxes.ZAxis.Y);
        Transposed.ZAxis = FVector(BaseAxes.XAxis.Z, BaseAxes.YAxis.Z, BaseAxes.ZAxis.Z);
        Transposed.Origin = FVector(0, 0, 0);
        FCoords Relative = GMath.IdentityCoords / NewRotation;
        Relative *= Transposed;
        WorldRotation = Relative.OrthoRotation();
    }
    FCheckResult Hit(1.0f);
    *(UBOOL*)Result = XLevel && XLevel->MoveActor(this, FVector(0, 0, 0), WorldRotation, Hit);
}
