// The moving brush: doors, lifts and gates that move between up to 32 key
// positions (offsets from a base position and rotation), its key-frame
// movement and the native that opens or closes the paths through it.
#pragma once

#include "world/XnEngineClasses.h"

class AMover : public ABrush
{
    DECLARE_ENGINE_CLASS(AMover, ABrush, 0x800, Engine)

public:
    enum { NUM_KEYS = 32, NO_RAYTRACE_KEY = 255 };

    // 1: smooth start and stop; anything else linear.
    BYTE GlideType;
    // The key the mover is at or moving to.
    BYTE KeyNum;
    // The keys the mover stands at while the world, or its own brush, is ray
    // traced (NO_RAYTRACE_KEY: stay put for the world).
    BYTE WorldRaytraceKey;
    BYTE BrushRaytraceKey;
    // The mover closes the passage between PathNodeA and PathNodeB; the
    // default of UpdateMoverPath.
    DWORD bBlocksPath : 1;
    DWORD : 31;
    // Progress of the current move (0 at its start, 1 at the key) and its
    // rate per second.
    FLOAT PhysAlpha;
    FLOAT PhysRate;
    ANavigationPoint* PathNodeA;
    ANavigationPoint* PathNodeB;
    FVector KeyPos[NUM_KEYS];
    FRotator KeyRot[NUM_KEYS];
    FVector BasePos;
    // Where the current move started.
    FVector OldPos;
    // The key offset last applied in the editor.
    FVector CurrentKeyPos;
    // Position and rotation memory of the script side.
    FVector SavedPos;
    FRotator BaseRot;
    FRotator OldRot;
    FRotator CurrentKeyRot;
    FRotator SavedRot;
    // The mover's group: its lead mover (the leader points to itself), the
    // next mover of the group, the door point that stands for it and the
    // name shared by movers that move together.
    AMover* Leader;
    AMover* Follower;
    ANavigationPoint* MyMarker;
    FName GroupTag;
    // Played as the mover starts opening; a mover with one carries ambience.
    USound* OpeningSound;

    AMover() {}
    ~AMover() override { ConditionalDestroy(); }

    void PostLoad() override;
    void PostEditChange() override;
    void PostEditMove() override;
    void PreRaytrace() override;
    void PostRaytrace() override;
    void Spawned() override;
    // Only traces with TRACE_Movers see a mover.
    UBOOL ShouldTrace(AActor* SourceActor, DWORD TraceFlags) override;
    void performPhysics(FLOAT DeltaSeconds) override;
    void AddMyMarker(AActor*) override {}

    // Stand at the world (unless NO_RAYTRACE_KEY) or brush ray-trace key,
    // storing the key clamped to the last one.
    virtual void SetWorldRaytraceKey();
    virtual void SetBrushRaytraceKey();

    // One tick of the key-frame movement toward KeyNum.
    void physMovingBrush(FLOAT DeltaSeconds);
    // Sets or clears REACH_Blocked on the paths between PathNodeA and
    // PathNodeB, both ways.
    void UpdateMoverPath(UBOOL bBlock);

    DECLARE_FUNCTION(execUpdateMoverPath)

private:
    // Stands at key Key, written directly (out of and back into the
    // collision hash).
    void PlaceAtKey(INT Key);
};
