/*
 * Registers both static-mesh actor classes and filters traces: the actor's own blocking flags can
 * refuse one before AActor is asked.
 */
#include "mesh/XnStaticMeshActor.h"

#include "world/XnActCol.h"

IMPLEMENT_CLASS(AStaticMeshActor)
IMPLEMENT_CLASS(ACollisionMeshActor)

UBOOL AStaticMeshActor::ShouldTrace(AActor* SourceActor, DWORD TraceFlags)
{
    if ((TraceFlags & TRACE_PawnMove) && !bBlockPlayers)
        return 0;
    if ((TraceFlags & TRACE_Bullets) && !bStaticProjTarget)
        return 0;
    // Reached only if neither refusal above applied; bTraceable alone then decides.
    if (TraceFlags & TRACE_AllHits)
        return bTraceable;
    return AActor::ShouldTrace(SourceActor, TraceFlags);
}
