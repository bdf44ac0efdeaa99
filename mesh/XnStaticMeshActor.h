// The actor classes of static meshes, in the least form the collision code
// needs until the static-mesh code lands: the static-mesh actor with its
// trace filter, and the collision-mesh actor that stands for level geometry.
#pragma once

#include "world/XnActor.h"

class AStaticMeshActor : public AActor
{
    DECLARE_ENGINE_CLASS(AStaticMeshActor, AActor, 0, Engine)

public:
    // TRACE_AllHits traces hit the actor.
    DWORD bTraceable : 1;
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
