// Ladders and stairs: the game's ladder marker and volume (which places its
// two markers when paths are built and lets the circumstantial-action trace
// through near its foot unless the actor faces the ladder), the stair
// node, volume (never traced) and orientation marker.
#pragma once

#include "world/XnEngineClasses.h"

class AKvLadder : public ALadder
{
    DECLARE_ENGINE_CLASS(AKvLadder, ALadder, 0, KvEngine)
public:
    // The marker at the ladder's top (else its foot); something lies within
    // 400 beyond it (behind the foot, past the top's edge); the marker at
    // the ladder's other end.
    DWORD m_bIsTopOfLadder : 1;
    DWORD m_bBlockedBeyond : 1;
    DWORD : 30;
    AKvLadder* m_OtherEnd;
    AKvLadder() {}
};

class AKvLadderVolume : public ALadderVolume
{
    DECLARE_ENGINE_CLASS(AKvLadderVolume, ALadderVolume, 0, KvEngine)
public:
    // The markers the volume placed at its top and foot.
    AKvLadder* m_TopLadder;
    AKvLadder* m_BottomLadder;
    AKvLadderVolume() {}

    // The circumstantial-action trace (TRACE_NoTriggers) hits the volume
    // near its foot only for an actor facing the ladder; other traces take
    // the volume rule.
    UBOOL ShouldTrace(AActor* Other, DWORD TraceFlags) override;
    // With bAutoPlaceLadders and the path-building scout: a marker on the
    // floor below and one over the top, both facing the wall.
    void AddMyMarker(AActor* Scout) override;

private:
    // Toward the ladder's wall: the nearest of four 80-unit probes within
    // 100, else FaceDir.
    FVector WallDirection();
    // Spawns a marker at Where facing Dir; its planning floors and yaw, and
    // whether something lies within 400 along Beyond.
    AKvLadder* PlaceMarker(UClass* Class, FVector Where, FVector Dir, INT Floor, FLOAT Beyond);
};

class AKvStairs : public ANavigationPoint
{
    DECLARE_ENGINE_CLASS(AKvStairs, ANavigationPoint, 0, KvEngine)
public:
    AKvStairs() {}
};

// Marks a staircase for pawns (their climbing is the pawn's and script's):
// no trace ever hits it, and it takes no part in path building.
class AKvStairVolume : public APhysicsVolume
{
    DECLARE_ENGINE_CLASS(AKvStairVolume, APhysicsVolume, 0, KvEngine)
public:
    AKvStairVolume() {}
    void Spawned() override {}
    void PostScriptDestroyed() override {}
    UBOOL ShouldTrace(AActor*, DWORD) override { return 0; }
    void RenderEditorInfo(FLevelSceneNode*, FRenderInterface*, FDynamicActor*) override {}
    void AddMyMarker(AActor*) override {}
    void CheckForErrors() override {}
};

class AKvStairOrientation : public AActor
{
    DECLARE_ENGINE_CLASS(AKvStairOrientation, AActor, 0, KvEngine)
public:
    AKvStairOrientation() {}
    void PostScriptDestroyed() override {}
};
