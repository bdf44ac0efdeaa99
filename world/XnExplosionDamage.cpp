// An explosion's damage to the actors and pawns around it.
#include "physics/XnPawn.h"
#include "script/XnNative.h"
#include "world/XnActCol.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

/*-----------------------------------------------------------------------------
	Explosion damage.
-----------------------------------------------------------------------------*/

namespace
{
struct FBlastNames
{
    FName KvDemolitionsUnit{"KvDemolitionsUnit"};
    FName KvTakeDamage{"KvTakeDamage"};
    FName EyePosition{"EyePosition"};
    FName ManageExplosionEffects{"ManageExplosionEffects"};
    FName IncrementRoundsFired{"IncrementRoundsFired"};
};
// The names are made on the first call and kept from then on, so they are not built during static
// start-up, when other globals may not be ready.
const FBlastNames& BlastNames()
{
    static const FBlastNames Names;
    return Names;
}

enum
{
    BLAST_DAMAGE_KIND = 3,
    BLAST_KILL = 999999,
};

void SendTakeDamage(AActor* Receiver, INT Kill, INT Stun, APawn* Instigator, FVector HitLocation, FVector Momentum)
{
    if (Receiver->bDeleteMe)
        return;
    // ProcessEvent reads this struct as the script function's parameter block, so the fields must
    // keep the order and types the script declares, with the return value last.
    struct
    {
        INT Kill;
        INT Stun;
        APawn* Instigator;
        FVector HitLocation;
        FVector Momentum;
        BYTE DamageKind;
        INT Extra;
        INT ReturnValue;
    } Parms{Kill, Stun, Instigator, HitLocation, Momentum, BLAST_DAMAGE_KIND, 0, 0};
    Receiver->ProcessEvent(Receiver->FindFunctionChecked(BlastNames().KvTakeDamage), &Parms);
}

void SendRoundsFired(ALevelInfo* Level, APawn* Instigator)
{
    if (!Level || !Level->Game)
        return;
    struct
    {
        APawn* Instigator;
        INT Value;
    } Parms{Instigator, 0};
    Level->Game->ProcessEvent(Level->Game->FindFunctionChecked(BlastNames().IncrementRoundsFired), &Parms);
}

FVector EyeOffset(APawn* Pawn)
{
    struct
    {
        FVector ReturnValue;
    } Parms{FVector(0, 0, 0)};
    Pawn->ProcessEvent(Pawn->FindFunctionChecked(BlastNames().EyePosition), &Parms);
    return Parms.ReturnValue;
}

// A GMem mark released however the blast's events end.
struct FBlastScratch
{
    FMemStackMark Mark{GMem};
    ~FBlastScratch() { Mark.Pop(); }
};
} // namespace

// One radius query yields a list that three passes walk in turn: demolition units, damageable
// actors, then pawns. The list lives in GMem until Scratch goes out of scope, so nothing may keep
// a record from it after the return. A ConeDot of -1 means a full circle; another value limits the
// blast by the cosine of the angle to the facing.
void AActor::ExplosionDamage(FVector Center, FLOAT InnerRadius, FLOAT OuterRadius, INT Damage, UBOOL bCountHits,
                             FLOAT ConeDot, BYTE EffectKind)
{
    UClass* DemolitionsClass = FindObject<UClass>(ANY_PACKAGE, *BlastNames().KvDemolitionsUnit);
    FBlastScratch Scratch;
    FCheckResult* List =
        XLevel && XLevel->Hash ? XLevel->Hash->ActorRadiusCheck(GMem, Center, OuterRadius, 0) : nullptr;
    const UBOOL bCone = ConeDot != -1.0f;
    FVector Facing(1, 0, 0);
    if (bCone)
        Facing = (GMath.IdentityCoords / FRotator(0, Rotation.Yaw, Rotation.Roll)).XAxis;
    // Whether From lies in the blast cone: its horizontal direction toward
    // this actor against the facing.
    auto InCone = [&](const FVector& From) {
        FVector Toward = Location - From;
        Toward.Z = 0;
        const FLOAT Size = Toward.Size();
        if (Size >= 0.0000001f)
            Toward = Toward / Size;
        return (Toward | Facing) >= ConeDot;
    };
    // Clear means that the trace from the centre met nothing, or that what it met is the target
    // itself.
    auto ClearFromCenter = [&](AActor* Source, const FVector& To, AActor* Target, DWORD Flags) {
        FCheckResult Hit(1.0f);
        return XLevel->SingleLineCheck(Hit, Source, To, Center, Flags, FVector(0, 0, 0)) || Hit.Actor == Target;
    };
    auto AimPoint = [](const AActor* A) { return A->bUseVisibilityPoint ? A->VisibilityPoint : A->Location; };
    const FLOAT InnerSq = InnerRadius * InnerRadius;

    // Demolition units: a fixed event inside the inner radius.
    for (FCheckResult* Hit = List; DemolitionsClass && Hit; Hit = Hit->Next)
    {
        AActor* A = Hit->Actor;
        if (!A || A == this || !A->IsA(DemolitionsClass))
            continue;
        if ((A->Location - Center).SizeSquared() < InnerSq && ClearFromCenter(this, AimPoint(A), A, TRACE_World))
            SendTakeDamage(A, 0, 0, nullptr, FVector(0, 0, 0), FVector(0, 0, 0));
    }

    // Damageable actors: damage falling off with distance.
    for (FCheckResult* Hit = List; Hit; Hit = Hit->Next)
    {
        AActor* A = Hit->Actor;
        if (!A || A == this || !A->bExplosionTarget || A->bDeleteMe)
            continue;
        const FVector Aim = AimPoint(A);
        const FLOAT DistSq = (Aim - Center).SizeSquared();
        const UBOOL bInside = DistSq < InnerSq;
        const UBOOL bVisible = (bInside && !bCone) || ClearFromCenter(this, Aim, A, TRACE_World);
        if (!bInside && !bVisible)
            continue;
        // Outside the cone an actor is still hurt within half the inner radius, as 0.25 is that
        // half squared: with an inner radius of 200 the limit is 100.
        if (bCone && DistSq != 0.0f && !InCone(Aim) && DistSq > 0.25f * InnerSq)
            continue;
        // With Damage 100, radii 200 and 600 and a distance of 300, the share is 1 - 100/400,
        // which gives 75. Inside the inner radius the damage is full.
        const INT Amount = bInside ? Damage
                                   : appTruncOrZero((FLOAT)Damage * (1.0f - (appSqrt(DistSq) - InnerRadius) /
                                                                                (OuterRadius - InnerRadius)));
        SendTakeDamage(A, Amount, 0, Instigator, Aim, Aim - Center);
    }

    // Pawns: kill and stun, with the kill zone at the centre.
    INT Hurt = 0;
    for (FCheckResult* Hit = List; Hit; Hit = Hit->Next)
    {
        APawn* P = Cast<APawn>(Hit->Actor);
        if (!P || !P->IsAlive() || P->bDeleteMe)
            continue;
        // Friends and neutrals can be spared when the instigator has PawnType 1 and NetMode is not
        // 0; otherwise the blast does not ask for allegiance.
        if (Instigator && Level->NetMode != 0 && Instigator->PawnType == 1)
        {
            if (!Instigator->bCanHurtFriends && Instigator->IsFriend(P))
                continue;
            if (!Instigator->bCanHurtNeutrals && Instigator->IsNeutral(P))
                continue;
        }
        FVector Exposed = P->Location;
        // The pawn's location is tried first and its eyes second, so a pawn whose body centre is
        // covered is still reached when its eyes are exposed. Exposed keeps the point that was
        // reached.
        if (!ClearFromCenter(P, Exposed, P, TRACE_DamageCheck | TRACE_World))
        {
            Exposed = P->Location + EyeOffset(P);
            if (!ClearFromCenter(P, Exposed, P, TRACE_DamageCheck | TRACE_World))
                continue;
        }
        const FLOAT Dist = (Exposed - Center).Size();
        const UBOOL bInCone = !bCone || InCone(P->Location);
        INT Kill = 0;
        if (ConeDot == 0.0f && !bInCone)
        {
            // Behind the charge: stunned only, and only near it.
            if (Dist < 0.5f * OuterRadius)
                SendTakeDamage(P, 0, Damage, Instigator, P->Location, P->Location - Center);
            continue;
        }
        INT Stun = 0;
        if (bInCone && Dist <= InnerRadius)
        {
            Kill = BLAST_KILL;
            Stun = Damage;
        }
        else
        {
            // In the cone, past the inner radius, the share falls in a line to 0 at the outer one.
            // Outside the cone it falls from 1 at the centre to 0 at half the inner radius and
            // stays 0 beyond.
            FLOAT Share = 0.0f;
            if (bInCone)
                Share = 1.0f - (Dist - InnerRadius) / (OuterRadius - InnerRadius);
            else if (Dist <= 0.5f * InnerRadius)
                Share = 1.0f - Dist / (0.5f * InnerRadius);
            const FLOAT Amount = (FLOAT)Damage * Share;
            Kill = appTruncOrZero(Amount > 0.0f ? Amount : 0.0f);
            // A kill amount of 75 gives a stun of 101, since 101.25 is cut to a whole number.
            Stun = appTruncOrZero(1.35f * (FLOAT)Kill);
        }
        if (Kill == 0)
            continue;
        if (EffectKind != 0)
        {
            struct
            {
                FVector Center;
                BYTE EffectKind;
            } Parms{Center, EffectKind};
            P->ProcessEvent(P->FindFunctionChecked(BlastNames().ManageExplosionEffects), &Parms);
        }
        const BYTE HealthBefore = P->HealthState;
        SendTakeDamage(P, Kill, Stun, Instigator, Exposed, Exposed - Location);
        // A hit counts when the event changed the pawn's HealthState and the pawn is not the
        // instigator's friend. Damage that leaves the state as it was is not counted.
        if (bCountHits && P->HealthState != HealthBefore && Instigator && !Instigator->IsFriend(P))
        {
            Hurt++;
            SendRoundsFired(Level, Instigator);
        }
    }
    // With no counted hit one event is sent all the same; with hits there was one for each.
    if (bCountHits && Hurt == 0)
        SendRoundsFired(Level, Instigator);
}

void AActor::execExplosionDamage(FFrame& Stack, void*)
{
    P_GET_VECTOR(Center);
    P_GET_FLOAT(InnerRadius);
    P_GET_FLOAT(OuterRadius);
    P_GET_INT(Damage);
    P_GET_UBOOL(bCountHits);
    // The preset of -1, the full circle, stays when a script call leaves the argument out.
    FLOAT ConeDot = -1.0f;
    Stack.Step(Stack.Object, &ConeDot);
    P_GET_BYTE(EffectKind);
    P_FINISH;
    ExplosionDamage(Center, InnerRadius, OuterRadius, Damage, bCountHits, ConeDot, EffectKind);
}
