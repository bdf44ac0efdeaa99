/*
 * Registers the rigid-body classes, stores a mesh's shape lists, and gives every actor rigid-body
 * natives that simulate nothing. The natives still read their arguments, and the two that return a
 * value answer 0.
 */
#include "physics/KScript.h"

#include "script/XnStack.h"

IMPLEMENT_CLASS(UKarmaParamsCollision)
IMPLEMENT_CLASS(UKarmaParams)
IMPLEMENT_CLASS(UKarmaParamsRBFull)
IMPLEMENT_CLASS(UKarmaParamsSkel)
IMPLEMENT_CLASS(UKMeshProps)
IMPLEMENT_CLASS(AKActor)

UKMeshProps::UKMeshProps() : Offset(0, 0, 0)
{
    for (DWORD& Value : Values)
        Value = 0;
}

void UKMeshProps::Serialize(FArchive& Ar)
{
    UObject::Serialize(Ar);
    // Each value goes through on its own, four bytes at a time, so that a byte order change acts
    // on single values.
    for (DWORD& Value : Values)
        Ar.ByteOrderSerialize(&Value, 4);
    Ar.ByteOrderSerialize(&Offset.X, 4);
    Ar.ByteOrderSerialize(&Offset.Y, 4);
    Ar.ByteOrderSerialize(&Offset.Z, 4);
    Ar << Spheres << Boxes << Cylinders << Convexes;
}

/*-----------------------------------------------------------------------------
	The actor's rigid-body natives: each reads its arguments and changes
	nothing.
-----------------------------------------------------------------------------*/

void AActor::execKMakeRagdollAvailable(FFrame& Stack, void*)
{
    P_FINISH;
}

void AActor::execKIsRagdollAvailable(FFrame& Stack, void* Result)
{
    P_FINISH;
    *(DWORD*)Result = 0;
}

void AActor::execKAddImpulse(FFrame& Stack, void*)
{
    // The arguments go unused but must be read in this order, to leave the script frame just past
    // the call.
    P_GET_VECTOR(Impulse);
    P_GET_VECTOR(Position);
    P_GET_INT_OPTX(BoneName, 0);
    P_FINISH;
}

void AActor::execKIsAwake(FFrame& Stack, void* Result)
{
    P_FINISH;
    *(DWORD*)Result = 0;
}

void AActor::execKWake(FFrame& Stack, void*)
{
    P_FINISH;
}

void AActor::execKSetBlockKarma(FFrame& Stack, void*)
{
    P_GET_UBOOL(bBlock);
    P_FINISH;
}
