// Feeds damaged saved animation states to their loader, gives each to a
// fresh instance of the sample disc's chain mesh as an actor's restore does,
// and evaluates one pose from it. Names and object references are one byte
// each, indexing small tables (the chain's bone and sequence names; none,
// the mesh, its animation, another object).
#include <cstddef>
#include <cstdint>

#include "fuzz/support/FuzzArchive.h"
#include "fuzz/support/FuzzObjects.h"
#include "mesh/XnKvAnimInfo.h"
#include "platform/FMemFileManagerPSX2.h"
#include "tools/SampleDisc.h"
#include "world/XnActor.h"
#include "world/XnEngineClasses.h"

namespace
{
constexpr INT NUM_NAMES = 8, NUM_OBJECTS = 4;
FName Names[NUM_NAMES];
UObject* Objects[NUM_OBJECTS];
USkeletalMesh* Chain;
AActor* Owner;

const FFuzzTables Tables{Names, NUM_NAMES, Objects, NUM_OBJECTS};

void StartOnce()
{
    if (!FuzzStartObjects(&RegisterEngineClasses))
        return;
    const char* NameTexts[NUM_NAMES] = {"None", "Root", "Spine", "Neck", "Head", "Bend", "Sway", "Loop"};
    for (INT i = 0; i < NUM_NAMES; i++)
        Names[i] = FName(NameTexts[i]);
    UObject* Outer = (UObject*)UObject::GetTransientPackage();
    Chain = BuildSampleChainMesh(Outer);
    UMeshAnimation* Anim = BuildSampleChainAnimation(Outer);
    Chain->DefaultAnimation = Anim;
    Objects[0] = nullptr;
    Objects[1] = Chain;
    Objects[2] = Anim;
    Objects[3] = UObject::StaticConstructObject(UKvAnimInfo::StaticClass(), Outer, FName("FuzzOtherObject"));
    Owner = (AActor*)UObject::StaticConstructObject(AActor::StaticClass(), Outer, FName("FuzzAnimOwner"));
    Owner->DrawType = DT_Mesh;
    Owner->Mesh = Chain;
    Owner->DrawScale = 1;
    Owner->DrawScale3D = FVector(1, 1, 1);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size > 1 << 16)
        return 0;
    StartOnce();
    UObject* Outer = (UObject*)UObject::GetTransientPackage();
    static const FName InfoName("FuzzAnimInfo"), InstanceName("FuzzAnimInstance");
    UKvAnimInfo* Info = (UKvAnimInfo*)UObject::StaticConstructObject(UKvAnimInfo::StaticClass(), Outer, InfoName);
    FFuzzReader Reader(Tables, Data, (INT)Size);
    try
    {
        Info->Serialize(Reader);
    }
    catch (const char*)
    {
        // A refused state: what it holds is still given back below.
    }
    USkeletalMeshInstance* Instance = (USkeletalMeshInstance*)UObject::StaticConstructObject(
        USkeletalMeshInstance::StaticClass(), Outer, InstanceName);
    Instance->SetMesh(Chain);
    Owner->MeshInstance = Instance;
    Owner->SavedAnimInfo = Info;
    Instance->SetActor(Owner);
    if (Owner->SavedAnimInfo)
        __builtin_trap();
    GTicks++;
    INT LOD = 0;
    Instance->GetFrame(Owner, nullptr, nullptr, 0, LOD, 2);
    Instance->BuildPivotsList();
    Owner->MeshInstance = nullptr;
    delete Instance;
    return 0;
}
