// Feeds damaged raw and old skeletal meshes to the model tools: old data
// through ReconstructRawMesh, then the four models a mesh without models
// gets, and checks that the loader accepts every generated model (a model
// it would refuse could not be skinned safely). The first byte picks old (bit
// 0) or raw data and face sorting (bit 1); the second the skeleton's size;
// then the fewest points to keep as a float, and the arrays, each a count
// byte followed by its elements. Indices are taken modulo a little more than
// their array's length, so some lie outside it.
#include <cstddef>
#include <cstdint>

#include "core/XnLazyArray.h"
#include "fuzz/support/FuzzObjects.h"
#include "mesh/XnSkeletalMesh.h"
#include "tests/fixtures/RecordArchive.h"
#include "world/XnEngineClasses.h"

namespace
{
struct FInput
{
    const uint8_t* Data;
    size_t Size;
    size_t Pos = 0;

    template <typename T>
    T Take()
    {
        T V{};
        for (size_t i = 0; i < sizeof(T) && Pos < Size; i++)
            ((BYTE*)&V)[i] = Data[Pos++];
        return V;
    }
    // An index into an array of N, sometimes past it.
    _WORD Index(INT N) { return (_WORD)(Take<_WORD>() % (N + 2)); }
    INT Count() { return Take<BYTE>(); }
};

template <typename ArrayT>
void Points(FInput& In, ArrayT& Out)
{
    for (INT i = In.Count(); i > 0; i--)
        Out.AddItem(In.Take<FVector>());
}

template <typename ArrayT>
void Wedges(FInput& In, ArrayT& Out, INT NumPoints)
{
    for (INT i = In.Count(); i > 0; i--)
    {
        FMeshWedge W;
        W.PointIndex = In.Index(NumPoints);
        W.U = In.Take<FLOAT>();
        W.V = In.Take<FLOAT>();
        Out.AddItem(W);
    }
}

template <typename ArrayT>
void Words(FInput& In, ArrayT& Out, INT Range)
{
    for (INT i = In.Count(); i > 0; i--)
        Out.AddItem(Range ? In.Index(Range) : In.Take<_WORD>());
}

void RawMesh(FInput& In, USkeletalMesh* Mesh)
{
    Points(In, Mesh->RawPoints);
    Wedges(In, Mesh->RawWedges, Mesh->RawPoints.Num());
    for (INT i = In.Count(); i > 0; i--)
    {
        VTriangle T;
        for (_WORD& W : T.WedgeIndex)
            W = In.Index(Mesh->RawWedges.Num());
        T.MaterialIndex = In.Take<BYTE>() & 3;
        Mesh->RawFaces.AddItem(T);
    }
    for (INT i = In.Count(); i > 0; i--)
    {
        FVertInfluence I;
        I.Weight = In.Take<FLOAT>();
        I.PointIndex = In.Index(Mesh->RawPoints.Num());
        I.BoneIndex = In.Take<BYTE>();
        Mesh->RawInfluences.AddItem(I);
    }
    Words(In, Mesh->RawWedgeCollapse, Mesh->RawWedges.Num());
    Words(In, Mesh->RawFaceLevels, 0);
}

void OldMesh(FInput& In, USkeletalMesh* Mesh)
{
    Points(In, Mesh->OldPoints);
    Wedges(In, Mesh->LodWedges, Mesh->OldPoints.Num());
    for (INT i = In.Count(); i > 0; i--)
    {
        FMeshFace F;
        for (_WORD& W : F.WedgeIndex)
            W = In.Index(Mesh->LodWedges.Num());
        F.MaterialIndex = In.Take<_WORD>();
        Mesh->LodFaces.AddItem(F);
    }
    Words(In, Mesh->LodWedgeCollapse, Mesh->LodWedges.Num());
    Words(In, Mesh->LodFaceLevels, 0);
    for (INT g = In.Count() % 9; g > 0; g--)
    {
        VWeightIndex& Group = *new (Mesh->OldWeightGroups) VWeightIndex();
        Words(In, Group.PointIndices, Mesh->OldPoints.Num());
        Group.WeightBase = In.Take<SBYTE>();
    }
    for (INT i = In.Count(); i > 0; i--)
        Mesh->OldBoneInfluences.AddItem({In.Take<_WORD>(), (_WORD)In.Take<BYTE>()});
}

// Saves the mesh and loads it into a new one; a refused load is a fault.
void CheckLoads(USkeletalMesh* Mesh)
{
    FRecordWriter Writer;
    Mesh->Serialize(Writer);
    FRecordReader Reader(Writer.Bytes);
    static const FName CopyName("FuzzLodCopy");
    USkeletalMesh* Copy = (USkeletalMesh*)UObject::StaticConstructObject(
        USkeletalMesh::StaticClass(), (UObject*)UObject::GetTransientPackage(), CopyName);
    try
    {
        Copy->Serialize(Reader);
    }
    catch (const char*)
    {
        __builtin_trap();
    }
    delete Copy;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 2 || Size > 1 << 14)
        return 0;
    FuzzStartObjects(&RegisterEngineClasses);
    FInput In{Data, Size};
    const BYTE Flags = In.Take<BYTE>();
    const INT Bones = In.Take<BYTE>() % 40 + 1;
    // Fixed names: a generated name per run would fill the name pool.
    static const FName MeshName("FuzzLodMesh");
    USkeletalMesh* Mesh = (USkeletalMesh*)UObject::StaticConstructObject(
        USkeletalMesh::StaticClass(), (UObject*)UObject::GetTransientPackage(), MeshName);
    for (INT b = 0; b < Bones; b++)
        (new (Mesh->RefBones) FMeshBone())->Parent = b ? b - 1 : 0;
    Mesh->LodSettings[2] = In.Take<DWORD>();
    Mesh->LodVersion = Flags & 1 ? 1 : 2;
    if (Flags & 1)
    {
        OldMesh(In, Mesh);
        Mesh->ReconstructRawMesh();
    }
    else
        RawMesh(In, Mesh);
    const INT Sort = (Flags >> 1) & 1;
    Mesh->GenerateLodModel(0, 1.0f, 1.0f, 4, Sort);
    Mesh->GenerateLodModel(1, 0.7f, 0.5f, 1, Sort);
    Mesh->GenerateLodModel(2, 0.35f, 0.4f, 1, Sort);
    Mesh->GenerateLodModel(3, 0.1f, 0.17f, 1, Sort);
    Mesh->LodVersion = LOD_VERSION_CURRENT;
    CheckLoads(Mesh);
    delete Mesh;
    return 0;
}
