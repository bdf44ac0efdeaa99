/*
 * Registers the constraint actor classes and answers their script natives without a solver. Each
 * native takes its arguments off the script frame, and the two getters zero the caller's vector; a
 * table ended by a null name ties names to handlers for the lookup at the end.
 */
#include "physics/KConstraint.h"

#include "script/XnNative.h"
#include "script/XnStack.h"

IMPLEMENT_CLASS(AKConstraint)
IMPLEMENT_CLASS(AKConeLimit)
IMPLEMENT_CLASS(AKHinge)
IMPLEMENT_CLASS(AKBSJoint)

namespace
{
// Zeroes the out vector argument (X, Y and Z) the frame hands over.
void ZeroVectorArgument(FFrame& Stack)
{
    P_GET_VECTOR_REF(Value);
    if (GPropObject && GProperty)
        GPropObject->NetDirty(GProperty);
    P_FINISH;
    FLOAT* Out = (FLOAT*)ValueAddr;
    Out[0] = Out[1] = Out[2] = 0.0f;
}
} // namespace

void AKConstraint::execKGetConstraintTorque(FFrame& Stack, void*)
{
    ZeroVectorArgument(Stack);
}

void AKConstraint::execKGetConstraintForce(FFrame& Stack, void*)
{
    ZeroVectorArgument(Stack);
}

void AKConstraint::execKUpdateConstraintParams(FFrame& Stack, void*)
{
    P_FINISH;
}

// Builds the name by joining literals: KGetConstraintForce of AKConstraint becomes
// "intAKConstraintexecKGetConstraintForce".
#define XN_ENTRY(Class, Func) {"int" #Class "exec" #Func, &NativeThunk<Class, &Class::exec##Func>},
const FEngineNativeEntry GEngineAKConstraintNatives[] = {
    XN_ENTRY(AKConstraint, KGetConstraintTorque)
    XN_ENTRY(AKConstraint, KGetConstraintForce)
    XN_ENTRY(AKConstraint, KUpdateConstraintParams)
    {nullptr, nullptr}};
#undef XN_ENTRY

const Native* FindEngineAKConstraintNative(const char* Name)
{
    return FindInTable(GEngineAKConstraintNatives, Name);
}
