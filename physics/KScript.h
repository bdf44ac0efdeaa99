// The rigid-body classes scripts and packages name. The system carries no
// rigid-body solver: the parameter objects only hold what script and
// packages give them, the actor keeps its blocking and trace rules, and the
// mesh properties load and save their shape lists.
#pragma once

#include "core/XnClass.h"
#include "physics/XnKShapes.h"
#include "world/XnActor.h"

class UKarmaParamsCollision : public UObject
{
    DECLARE_ENGINE_CLASS(UKarmaParamsCollision, UObject, 0, Engine)
public:
    UKarmaParamsCollision() {}
    ~UKarmaParamsCollision() override { ConditionalDestroy(); }
};

class UKarmaParams : public UKarmaParamsCollision
{
    DECLARE_ENGINE_CLASS(UKarmaParams, UKarmaParamsCollision, 0, Engine)
public:
    // The velocity and spin a body starts with.
    FVector StartLinearVelocity;
    FVector StartAngularVelocity;

    UKarmaParams() {}
    ~UKarmaParams() override { ConditionalDestroy(); }
};

class UKarmaParamsRBFull : public UKarmaParams
{
    DECLARE_ENGINE_CLASS(UKarmaParamsRBFull, UKarmaParams, 0, Engine)
public:
    UKarmaParamsRBFull() {}
    ~UKarmaParamsRBFull() override { ConditionalDestroy(); }
};

class UKarmaParamsSkel : public UKarmaParams
{
    DECLARE_ENGINE_CLASS(UKarmaParamsSkel, UKarmaParams, 0, Engine)
public:
    // The skeleton's name, as script sets it; construction keeps what the
    // class defaults put there.
    FStringNoInit Skeleton;
    // The impulse line through the body and its strength.
    FLOAT ImpulseStrength;
    FVector ImpulseStart;
    FVector ImpulseEnd;

    UKarmaParamsSkel() {}
    ~UKarmaParamsSkel() override { ConditionalDestroy(); }
};

// A mesh's rigid-body shapes as packages store them.
class UKMeshProps : public UObject
{
    DECLARE_ENGINE_CLASS(UKMeshProps, UObject, 0, Engine)
public:
    DWORD Values[6];
    FVector Offset;
    TArray<FKSphereElem> Spheres;
    TArray<FKBoxElem> Boxes;
    TArray<FKCylinderElem> Cylinders;
    TArray<FKConvexElem> Convexes;

    UKMeshProps();
    ~UKMeshProps() override { ConditionalDestroy(); }

    // The object part, the six values, the offset's X, Y and Z, then the
    // four shape lists; the same order loading and saving.
    void Serialize(FArchive& Ar) override;
};

// A physics-driven actor.
class AKActor : public AActor
{
    DECLARE_ENGINE_CLASS(AKActor, AActor, 0, Engine)
public:
    // Kept for the solver's bodies; nothing here fills it.
    TArrayNoInit<INT> KBodies;

    AKActor() {}
    ~AKActor() override { ConditionalDestroy(); }

    // Blocked by anything with rigid-body parameters, never by a pawn
    // without them; otherwise by the actor rule.
    UBOOL IsBlockedBy(const AActor* Other) const override;
    // A new parameter object in the actor's outer when it has none (a
    // constraint never gets one).
    void Spawned() override;
    // Bullet and all-hits traces see it; others only when their source has
    // rigid-body parameters and is no pawn.
    UBOOL ShouldTrace(AActor* SourceActor, DWORD TraceFlags) override;
};
