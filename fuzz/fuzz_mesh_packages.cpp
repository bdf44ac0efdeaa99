// Feeds damaged skeletal meshes and animation sets to their loaders, then
// runs what a loaded one goes through: PostLoad, every lazy array's Load(),
// the memory estimate and sequence lookups. The first byte picks the kind
// (bit 0: mesh or animation) and the form (bits 1 and 2): the rest taken as
// stored data (0), or as edits (offset high and low byte, value) to the
// stored form of the sample disc's chain mesh or animation (1), of an old
// mesh (LodVersion 1) or an old animation (licensee 18, float keys) (2), or
// as stored data at the licensee version of the second byte (3). Names and
// object references are one byte each, indexing small tables.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/support/FuzzArchive.h"
#include "fuzz/support/FuzzObjects.h"
#include "mesh/XnAnimNotify.h"
#include "mesh/XnMeshAnimation.h"
#include "mesh/XnSkeletalMeshInstance.h"
#include "tools/SampleDisc.h"
#include "world/XnEngineClasses.h"

namespace
{
constexpr INT NUM_NAMES = 9, NUM_OBJECTS = 4;
FName Names[NUM_NAMES];
UObject* Objects[NUM_OBJECTS];

const FFuzzTables Tables{Names, NUM_NAMES, Objects, NUM_OBJECTS};

// The sound stored forms: [kind][0] current, [kind][1] old.
TArray<BYTE> Sound[2][2];

TArray<BYTE> Saved(UObject* Object)
{
    FFuzzWriter Writer(Tables);
    Object->Serialize(Writer);
    return Writer.Bytes;
}

void Append(TArray<BYTE>& Bytes, const TArray<BYTE>& More)
{
    for (BYTE B : More)
        Bytes.AddItem(B);
}

// Bytes written by a record writer: Fill passes the fields.
template <typename F>
TArray<BYTE> Written(F Fill)
{
    FFuzzWriter Writer(Tables);
    Fill(Writer);
    return Writer.Bytes;
}

void StartOnce()
{
    if (!FuzzStartObjects(&RegisterEngineClasses))
        return;
    const char* NameTexts[NUM_NAMES] = {"None", "Root", "Spine", "Neck", "Head", "Bend", "Sway", "Loop", "BendDone"};
    for (INT i = 0; i < NUM_NAMES; i++)
        Names[i] = FName(NameTexts[i]);
    UObject* Outer = (UObject*)UObject::GetTransientPackage();
    USkeletalMesh* Chain = BuildSampleChainMesh(Outer);
    UMeshAnimation* Anim = BuildSampleChainAnimation(Outer);
    Chain->DefaultAnimation = Anim;
    Objects[0] = nullptr;
    Objects[1] = Chain;
    Objects[2] = Anim;
    Objects[3] = UObject::StaticConstructObject(UAnimNotify_Script::StaticClass(), Outer, NAME_None, OF_Standalone);
    Sound[0][0] = Saved(Chain);
    Sound[1][0] = Saved(Anim);

    // An old mesh: the object's own data, then LodVersion 1 with its
    // dropped triangle and word arrays, a skeleton of two bones, and the
    // old section arrays in place of the models.
    TArray<BYTE> Old = Saved(UObject::StaticConstructObject(UPrimitive::StaticClass(), Outer));
    Append(Old, Written([](FArchive& Ar) {
        INT Version = 1;
        DWORD Aux = 0;
        TArray<FMeshVert> Packed;
        TArray<FMeshTri> Tris;
        new (Tris) FMeshTri();
        TArray<UObject*> Materials;
        FVector Scale(1, 1, 1), Offset(0, 0, 0);
        FRotator Rotation(0, 0, 0);
        TArray<_WORD> Words;
        Words.AddItem(3);
        TArray<_WORD> Levels, Collapse;
        TArray<FMeshFace> Faces;
        TArray<FMeshWedge> Wedges;
        TArray<FMeshMaterial> MeshMaterials;
        Ar << Version << Aux << Packed << Tris << Materials << Scale << Offset << Rotation << Words;
        Ar << Levels << Faces << Collapse << Wedges << MeshMaterials;
        for (INT i = 0; i < 6; i++)
            Ar << Aux;
        TArray<FVector> Points;
        Points.AddItem(FVector(1, 2, 3));
        TArray<FMeshBone> Bones;
        new (Bones) FMeshBone();
        FMeshBone& Tip = *new (Bones) FMeshBone();
        Tip.Name = Names[2];
        UObject* NoAnimation = nullptr;
        TArray<VWeightIndex> Groups;
        TArray<VBoneInfluence> Influences;
        TArray<FName> Aliases, BoneNames;
        TArray<FCoords> Coords;
        Ar << Points << Bones << NoAnimation << Aux << Groups << Influences << Aliases << BoneNames << Coords;
        TArray<FLODMeshSection> Sections;
        FLODMeshSection& S = *new (Sections) FLODMeshSection();
        new (S.Stream.Vertices) FAnimMeshVertex();
        S.IndexBuffer.Indices.AddItem(0);
        Ar << Sections << Sections << Words;
    }));
    Sound[0][1] = Old;

    // An old animation: one bone, one chunk whose track holds float keys,
    // one sequence with a notify naming a function.
    // The object's own data: an empty set's, less its word and three counts.
    TArray<BYTE> OldAnim = Saved(UObject::StaticConstructObject(UMeshAnimation::StaticClass(), Outer));
    OldAnim.Remove(OldAnim.Num() - 7, 7);
    Append(OldAnim, Written([](FArchive& Ar) {
        DWORD Aux = 0;
        TArray<FNamedBone> Bones;
        new (Bones) FNamedBone{Names[1], 0};
        Ar << Aux << Bones;
        INT One = 1;
        Ar << AR_INDEX(One);
        FVector Dropped(0, 0, 0);
        FLOAT TrackTime = 2.0f;
        TArray<INT> Ints;
        Ar << Dropped << TrackTime << Aux << Aux << Ints << AR_INDEX(One);
        TArray<FQuat> Quats;
        Quats.AddItem(FQuat(0, 0, 0, 1));
        Quats.AddItem(FQuat(0, 0, 0.6f, 0.8f));
        TArray<FVector> Positions;
        Positions.AddItem(FVector(4, 0, 0));
        TArray<FLOAT> Times;
        Times.AddItem(0.0f);
        Times.AddItem(1.0f);
        Ar << Aux << Quats << Positions << Times;
        TArray<FQuat> NoQuats;
        TArray<FVector> NoPositions;
        TArray<FLOAT> NoTimes;
        Ar << Aux << NoQuats << NoPositions << NoTimes;
        TArray<FMeshAnimSeq> Seqs;
        FMeshAnimSeq& Seq = *new (Seqs) FMeshAnimSeq();
        Seq.Name = Names[5];
        Seq.FrameCount = 2;
        Seq.FrameRate = 30;
        *new (Seq.Notifies) FMeshAnimNotify() = {0.5f, Names[8], nullptr};
        Ar << Seqs;
    }));
    Sound[1][1] = OldAnim;
}

// Frees the script notifies PostLoad made, so runs do not pile them up.
void FreeMadeNotifies(UMeshAnimation* Anim)
{
    for (FMeshAnimSeq& Seq : Anim->Sequences)
        for (FMeshAnimNotify& Notify : Seq.Notifies)
            if (Notify.NotifyObject && Tables.ObjectIndex(Notify.NotifyObject) == 0)
            {
                delete Notify.NotifyObject;
                Notify.NotifyObject = nullptr;
            }
}

void RunMesh(USkeletalMesh* Mesh)
{
    Mesh->PostLoad();
    Mesh->MemFootprint(0);
}

// Each script notify PostLoad makes takes a new generated name, and names
// are never freed: past a budget, notifies naming functions are cleared
// before PostLoad so a long run cannot fill the name table.
INT GScriptNotifyBudget = 4000;

void RunAnimation(UMeshAnimation* Anim)
{
    for (FMeshAnimSeq& Seq : Anim->Sequences)
        for (FMeshAnimNotify& Notify : Seq.Notifies)
            if (Notify.FunctionName != NAME_None && GScriptNotifyBudget-- <= 0)
                Notify.FunctionName = NAME_None;
    Anim->PostLoad();
    for (const FName& Name : Names)
        Anim->GetAnimSeq(Name);
    FreeMadeNotifies(Anim);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1 || Size > 1 << 16)
        return 0;
    StartOnce();
    const INT Kind = Data[0] & 1, Form = (Data[0] >> 1) & 3;
    INT Licensee = Form == 2 && Kind == 1 ? 18 : 21;
    TArray<BYTE> Bytes;
    if (Form == 1 || Form == 2)
    {
        Bytes = Sound[Kind][Form - 1];
        for (size_t i = 1; i + 2 < Size; i += 3)
            Bytes((((INT)Data[i] << 8) | Data[i + 1]) % Bytes.Num()) = Data[i + 2];
    }
    else
    {
        size_t First = 1;
        if (Form == 3 && Size > 1)
            Licensee = Data[1], First = 2;
        for (size_t i = First; i < Size; i++)
            Bytes.AddItem(Data[i]);
    }

    UObject* Outer = (UObject*)UObject::GetTransientPackage();
    FFuzzReader Reader(Tables, Bytes.GetTypedData(), Bytes.Num());
    Reader.LicenseeVersion = Licensee;
    static const FName ObjectName("FuzzMeshObject");
    UObject* Object = UObject::StaticConstructObject(
        Kind ? UMeshAnimation::StaticClass() : USkeletalMesh::StaticClass(), Outer, ObjectName);
    try
    {
        Object->Serialize(Reader);
    }
    catch (const char*)
    {
        // A refused object: what it keeps must be sound to run.
    }
    if (GLazyLoad)
        __builtin_trap();
    if (Kind)
        RunAnimation((UMeshAnimation*)Object);
    else
        RunMesh((USkeletalMesh*)Object);
    delete Object;
    return 0;
}
