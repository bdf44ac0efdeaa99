/*
 * Connects a soft body to its level: the actor ticks the body, offers it as its collision
 * primitive and hands on hits from script, from attached actors and from network updates. Most
 * calls do nothing while SoftBody is null. An explosion arriving over the network is noticed by
 * comparing a counter before and after the update, so PreNetReceive and PostNetReceive must
 * enclose the same actor's update. An attached actor reaches the body through its Base.
 */
#include "softbody/XnSoftBodyActor.h"

#include "engine/XnEngine.h"
#include "script/XnNative.h"
#include "world/XnActCol.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

IMPLEMENT_CLASS(AKvSoftBodyActor)
IMPLEMENT_CLASS(AKvSBAttachment)

BYTE GExplosionHitID = 0xFF;

AKvSoftBodyActor::AKvSoftBodyActor()
{
    bHasSoftBody = 1;
}

void AKvSoftBodyActor::Destroy()
{
    AActor::Destroy();
}

UBOOL AKvSoftBodyActor::Tick(FLOAT DeltaTime, ELevelTick TickType)
{
    if (SoftBody)
    {
        // Set again before every tick because the body works through this pointer, and loading can
        // leave it null.
        SoftBody->Actor = this;
        SoftBody->Tick();
    }
    else if (Level && Level->NetMode == 3)
        Build();
    return AActor::Tick(DeltaTime, TickType);
}

void AKvSoftBodyActor::PostEditMove()
{
    if (!SoftBody)
        Build();
}

UBOOL AKvSoftBodyActor::ShouldTrace(AActor*, DWORD TraceFlags)
{
    // The order matters: a trace for all hits succeeds even when the actor refuses projectors.
    if (TraceFlags & TRACE_AllHits)
        return 1;
    if (TraceFlags & TRACE_Projectors)
        return bAcceptsProjectors;
    return 0;
}

UPrimitive* AKvSoftBodyActor::GetPrimitive() const
{
    if (SoftBody)
        return SoftBody;
    return XLevel && XLevel->Engine ? XLevel->Engine->DefaultPrimitive : nullptr;
}

void AKvSoftBodyActor::AttachedHit(AActor* Other, const FVector& Momentum)
{
    if (SoftBody)
        SoftBody->AttachedHit(Other, Momentum);
}

void AKvSoftBodyActor::PreNetReceive()
{
    // One global serves every soft-body actor, so the value holds only until the next actor's
    // update begins.
    GExplosionHitID = ExplosionHitID;
}

void AKvSoftBodyActor::PostNetReceive()
{
    // Tests for a difference, not an increase, so a byte counter that wraps from 255 to 0 still
    // counts as a change.
    if (SoftBody && ExplosionHitID != GExplosionHitID)
        SoftBody->ExplosionHitReplicated(ExplosionLocation, ExplosionMomentum);
}

void AKvSoftBodyActor::execSBBulletHit(FFrame& Stack, void*)
{
    P_GET_VECTOR(HitLocation);
    P_FINISH;
    if (SoftBody)
        SoftBody->BulletHit(HitLocation);
}

void AKvSoftBodyActor::execSBExplosionHit(FFrame& Stack, void*)
{
    // Parameters are read from the script stack in their declared order, and P_FINISH must come
    // before the work.
    P_GET_VECTOR(Location);
    P_GET_VECTOR(Momentum);
    P_FINISH;
    if (SoftBody)
        SoftBody->ExplosionHit(Location, Momentum);
}

void AKvSoftBodyActor::execRemoveAttach(FFrame& Stack, void*)
{
    P_GET_OBJECT(AActor, Removed);
    P_FINISH;
    RemoveAttach(Removed);
}

void AKvSoftBodyActor::RemoveAttach(AActor* Removed)
{
    // Both lists must lose the actor: the body rebuilds its own from this one, so an entry left
    // here would come back.
    for (INT i = 0; i < Attachments.Num(); i++)
        if (Attachments(i).Actor == Removed)
        {
            Attachments.Remove(i);
            break;
        }
    if (SoftBody)
        SoftBody->RemoveAttachment(Removed);
}

FVector AKvSBAttachment::CheckSBOwner(FVector Dir, FLOAT Scale)
{
    // The flag is a cheap first test; the class check is what makes the cast below valid.
    if (!Base || !Base->bHasSoftBody || !Base->IsA(AKvSoftBodyActor::StaticClass()))
        return FVector(0, 0, 0);
    AKvSoftBodyActor* Owner = (AKvSoftBodyActor*)Base;
    Owner->AttachedHit(this, Dir * Scale);
    // The length is normalised away below, so HitResponse mainly matters by its sign, or by being
    // near zero. A result of length 6 is multiplied by about 83.3 to reach 500; one with a squared
    // length under 1e-7 is returned unscaled, which avoids a division by zero.
    FVector N = Owner->WorldToLocal().TransformNormal(Dir * Owner->HitResponse);
    const FLOAT SizeSq = N.SizeSquared();
    if (SizeSq >= 1e-7f)
        N = N * (500.0f / appSqrt(SizeSq));
    return N;
}

void AKvSBAttachment::execCheckSBOwner(FFrame& Stack, void* Result)
{
    P_GET_VECTOR(Dir);
    P_GET_FLOAT(Scale);
    P_FINISH;
    *(FVector*)Result = CheckSBOwner(Dir, Scale);
}
