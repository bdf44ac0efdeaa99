#include "physics/XnMover.h"

#include "world/XnActCol.h"

IMPLEMENT_CLASS(AMover)

UBOOL AMover::ShouldTrace(AActor*, DWORD TraceFlags)
{
    return (TraceFlags & TRACE_Movers) != 0;
}
