#include "mesh/XnLodMesh.h"

#include "core/FMalloc.h"

IMPLEMENT_CLASS(ULodMesh)
IMPLEMENT_CLASS(ULodMeshInstance)

namespace
{
// An array of references to a class this folder does not see, through the
// object-reference serialiser.
template <class T>
void SerializeRefs(FArchive& Ar, TArray<T*>& Array)
{
    TArray<UObject*> Refs;
    for (T* Ref : Array)
        Refs.AddItem((UObject*)Ref);
    Ar << Refs;
    if (!Ar.Saving)
    {
        Array.Empty(Refs.Num());
        for (UObject* Ref : Refs)
            Array.AddItem((T*)Ref);
    }
}
} // namespace

void ULodMesh::Serialize(FArchive& Ar)
{
    FMemDebugScope MemDebug(MEMDEBUG_Mesh);
    UMesh::Serialize(Ar);
    if (Ar.Saving)
        LodVersion = LOD_VERSION_CURRENT;
    Ar << LodVersion << LodAuxWord << PackedVerts;
    // Old data holds two arrays more, skipped by reading them.
    const UBOOL bOldData = LodVersion < LOD_VERSION_CURRENT;
    if (bOldData)
    {
        TArray<FMeshTri> OldTriangles;
        Ar << OldTriangles;
    }
    SerializeRefs(Ar, Materials);
    Ar << LocalScale << LocalOffset << LocalRotation;
    if (bOldData)
    {
        TArray<_WORD> OldWords;
        Ar << OldWords;
    }
    Ar << LodFaceLevels << LodFaces << LodWedgeCollapse << LodWedges << LodMeshMaterials;
    // The last setting is stored second.
    Ar << LodSettings[0] << LodSettings[5] << LodSettings[1] << LodSettings[2] << LodSettings[3] << LodSettings[4];
}

UClass* ULodMesh::MeshGetInstanceClass()
{
    return ULodMeshInstance::StaticClass();
}

void ULodMeshInstance::Serialize(FArchive& Ar)
{
    FMemDebugScope MemDebug(MEMDEBUG_Mesh);
    UMeshInstance::Serialize(Ar);
}
