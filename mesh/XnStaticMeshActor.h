// The actor classes of static meshes: the static-mesh actor with its trace
// filter and its static-lighting switch, and the collision-mesh actor that
// stands for level geometry (the blocking rules know it by class).
#pragma once

#include "world/XnActor.h"

class AStaticMeshActor : public AActor
{
    DECLARE_ENGINE_CLASS(AStaticMeshActor, AActor, 0, Engine)

public:
    // TRACE_AllHits traces hit the actor.
    DWORD bTraceable : 1;
    // Static lighting lights it; clear, lighting leaves it as it is.
    DWORD bStaticLit : 1;
    DWORD : 30;

    AStaticMeshActor() {}

    UBOOL ShouldTrace(AActor* SourceActor, DWORD TraceFlags) override;
};

class ACollisionMeshActor : public AStaticMeshActor
{
    DECLARE_ENGINE_CLASS(ACollisionMeshActor, AStaticMeshActor, 0, Engine)
public:
    ACollisionMeshActor() {}
};
