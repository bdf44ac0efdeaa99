// The skeletal benchmarks' shared set-up: the object system with the engine's
// classes, a skeletal mesh of named bones, and an actor drawing it through
// its mesh instance.
#pragma once

#include "mesh/XnSkeletalMeshInstance.h"
#include "world/XnActor.h"
#include "world/XnEngineClasses.h"

// Brings up the object system with the engine's classes on first use.
inline void StartBenchObjects()
{
    static const bool Started = [] {
        FName::StaticInit();
        RegisterEngineClasses();
        UObject::StaticInit();
        return true;
    }();
    (void)Started;
}

// A skeletal mesh of unit scale with Bones bones named "Bone<i>": bone b
// (above 0) hangs from bone (b - 1) / Fan at Position; rotations are left
// to the caller.
inline USkeletalMesh* NewBenchSkeleton(INT Bones, INT Fan, const FVector& Position)
{
    StartBenchObjects();
    USkeletalMesh* Mesh = (USkeletalMesh*)UObject::StaticConstructObject(USkeletalMesh::StaticClass());
    for (INT b = 0; b < Bones; b++)
    {
        FMeshBone& Bone = *new (Mesh->RefBones) FMeshBone();
        char Name[16];
        appSprintf(Name, "Bone%i", b);
        Bone.Name = FName(Name);
        Bone.Parent = b ? (b - 1) / Fan : 0;
        Bone.Position = Position;
    }
    Mesh->LocalScale = FVector(1, 1, 1);
    return Mesh;
}

// A new actor drawing Mesh at unit scale, and the mesh's instance for it.
inline USkeletalMeshInstance* NewBenchInstance(USkeletalMesh* Mesh, AActor*& Actor)
{
    Actor = (AActor*)UObject::StaticConstructObject(AActor::StaticClass());
    Actor->DrawType = DT_Mesh;
    Actor->Mesh = Mesh;
    Actor->DrawScale = 1;
    Actor->DrawScale3D = FVector(1, 1, 1);
    return (USkeletalMeshInstance*)Mesh->MeshGetInstance(Actor);
}
