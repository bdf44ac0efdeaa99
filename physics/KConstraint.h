// The rigid-body constraint actors. Without a solver they exist so that
// levels and scripts naming them load and run; their natives answer
// without simulating anything.
#pragma once

#include "physics/KScript.h"
#include "world/XnEngineNatives.h"

class AKConstraint : public AKActor
{
    DECLARE_ENGINE_CLASS(AKConstraint, AKActor, 0, Engine)
public:
    AKConstraint() {}
    ~AKConstraint() override { ConditionalDestroy(); }

    // Natives: the getters write (0, 0, 0) to their out vector.
    DECLARE_FUNCTION(execKGetConstraintTorque)
    DECLARE_FUNCTION(execKGetConstraintForce)
    DECLARE_FUNCTION(execKUpdateConstraintParams)
};

class AKConeLimit : public AKConstraint
{
    DECLARE_ENGINE_CLASS(AKConeLimit, AKConstraint, 0, Engine)
public:
    AKConeLimit() {}
    ~AKConeLimit() override { ConditionalDestroy(); }
};

class AKHinge : public AKConstraint
{
    DECLARE_ENGINE_CLASS(AKHinge, AKConstraint, 0, Engine)
public:
    AKHinge() {}
    ~AKHinge() override { ConditionalDestroy(); }
};

class AKBSJoint : public AKConstraint
{
    DECLARE_ENGINE_CLASS(AKBSJoint, AKConstraint, 0, Engine)
public:
    AKBSJoint() {}
    ~AKBSJoint() override { ConditionalDestroy(); }
};

// The constraint natives found by name, ended by a null name.
extern const FEngineNativeEntry GEngineAKConstraintNatives[];
// The handler of the entry of exactly that name (case-sensitive), or null.
const Native* FindEngineAKConstraintNative(const char* Name);
