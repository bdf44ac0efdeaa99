// The moving brush in the least form the collision code needs until the
// mover code lands: the class and its trace filter.
#pragma once

#include "world/XnEngineClasses.h"

class AMover : public ABrush
{
    DECLARE_ENGINE_CLASS(AMover, ABrush, 0x800, Engine)

public:
    AMover() {}

    // Only traces with TRACE_Movers see a mover.
    UBOOL ShouldTrace(AActor* SourceActor, DWORD TraceFlags) override;
    void performPhysics(FLOAT DeltaSeconds) override;
    // The key-frame movement between the mover's key positions.
    void physMovingBrush(FLOAT DeltaSeconds);
};
