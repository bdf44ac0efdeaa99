/*
 * Streams the plain mesh records field by field and hands out the instance through which an actor
 * uses a mesh. UMesh::MeshGetInstance keeps one instance in the actor's MeshInstance slot and
 * another in the mesh's SharedInstance, for callers without a live actor. A fitting instance is
 * returned as it stands; otherwise the old one is retired first, then a new one is built, stored
 * in the slot and told its mesh and actor.
 */
#include "mesh/XnMesh.h"

#include "core/FMalloc.h"
#include "mesh/XnLodMesh.h"
#include "mesh/XnMeshInstance.h"
#include "ps2render/XnPS2Present.h"
#include "world/XnActor.h"

FArchive& operator<<(FArchive& Ar, FMeshVert& V)
{
    return Ar << V.Packed;
}

FArchive& operator<<(FArchive& Ar, FMeshNorm& N)
{
    return Ar << N.Packed;
}

FArchive& operator<<(FArchive& Ar, FMeshFace& F)
{
    return Ar << F.WedgeIndex[0] << F.WedgeIndex[1] << F.WedgeIndex[2] << F.MaterialIndex;
}

FArchive& operator<<(FArchive& Ar, FMeshWedge& W)
{
    return Ar << W.PointIndex << W.U << W.V;
}

FArchive& operator<<(FArchive& Ar, FMeshTri& T)
{
    // The stream holds the three words before the eight values, 3 * 2 + 8 * 4 = 38 bytes in all,
    // so both loops must run in this order for the next record to start at the right place.
    for (_WORD& W : T.Words)
        Ar << W;
    for (DWORD& V : T.Values)
        Ar << V;
    return Ar;
}

FArchive& operator<<(FArchive& Ar, FMeshMaterial& M)
{
    return Ar << M.Word << M.MaterialIndex;
}

FArchive& operator<<(FArchive& Ar, FVertInfluence& I)
{
    return Ar << I.Weight << I.PointIndex << I.BoneIndex;
}

FArchive& operator<<(FArchive& Ar, VTriangle& T)
{
    return Ar << T.WedgeIndex[0] << T.WedgeIndex[1] << T.WedgeIndex[2] << T.MaterialIndex << T.AuxMaterialIndex
              << T.SmoothingMask;
}

/*-----------------------------------------------------------------------------
	UMesh.
-----------------------------------------------------------------------------*/

IMPLEMENT_CLASS(UMesh)

void UMesh::Serialize(FArchive& Ar)
{
    FMemDebugScope MemDebug(MEMDEBUG_Mesh);
    UPrimitive::Serialize(Ar);
    if (!Ar.Persistent)
        SerializeRecordRef(Ar, SharedInstance);
}

UMeshInstance* UMesh::MeshGetInstance(const AActor* InActor)
{
    AActor* Actor = const_cast<AActor*>(InActor);
    UMeshInstance** Slot;
    if (!Actor || Actor->IsPendingKill())
    {
        Slot = &SharedInstance;
        if (SharedInstance)
            return SharedInstance;
    }
    else
    {
        Slot = &Actor->MeshInstance;
        UMeshInstance* Old = *Slot;
        if (Old && Old->GetActor() == Actor && Old->GetMesh() == this)
            return Old;
        if (Old)
        {
            // An instance whose update is running is still in use further up the call stack, so
            // deleting it here would let that update return into freed memory. Marking it Replaced
            // leaves the deletion to the update, and the slot is cleared in both cases.
            if (!(Old->GetStatus() & MESHINST_Updating))
            {
                // The render device may still read the old instance from the
                // deferred frame: drop that frame and wait for the transfer.
                g_need_skip_ps2buffer = 1;
                WaitDma1();
                delete Old;
            }
            else
                Old->SetStatus(MESHINST_Replaced);
            *Slot = nullptr;
        }
    }
    UClass* Class = MeshGetInstanceClass();
    if (!Class)
        Class = UMeshInstance::StaticClass();
    UMeshInstance* Instance = (UMeshInstance*)StaticConstructObject(
        Class, GetOuter(), NAME_None, OF_Public | OF_Transient | OF_Standalone, Class->GetDefaultObject(), GError);
    *Slot = Instance;
    Instance->SetMesh(this);
    Instance->SetActor(Actor);
    return Instance;
}
