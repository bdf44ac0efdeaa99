// The rigid-body actor's blocking, trace and spawn rules.
#include "physics/KConstraint.h"
#include "world/XnActCol.h"

UBOOL AKActor::IsBlockedBy(const AActor* Other) const
{
    // Tested before the pawn rule, so a pawn that has parameters does block.
    if (Other->KarmaParams)
        return 1;
    if (Other->GetPlayerPawn())
        return 0;
    return AActor::IsBlockedBy(Other);
}

UBOOL AKActor::ShouldTrace(AActor* SourceActor, DWORD TraceFlags)
{
    // Comes before the source is looked at, so these traces hit even without a source actor.
    if (TraceFlags & (TRACE_Bullets | TRACE_AllHits))
        return 1;
    if (!SourceActor || SourceActor->GetPlayerPawn())
        return 0;
    return SourceActor->KarmaParams != nullptr;
}

void AKActor::Spawned()
{
    // The field has the base type, but the object made is the derived UKarmaParams.
    if (!KarmaParams && !IsA(AKConstraint::StaticClass()))
        KarmaParams = (UKarmaParamsCollision*)StaticConstructObject(UKarmaParams::StaticClass(), GetOuter());
}
