// Meshes and their instances: finding, replacing and freeing an actor's
// instance, and the stored form of the LOD mesh base.
#include <gtest/gtest.h>

#include "MeshFixture.h"
#include "ps2render/XnPS2Present.h"
#include "world/XnActor.h"

// Instances that count their destruction, of a mesh that makes them.
class UCountedInstance : public ULodMeshInstance
{
    DECLARE_CLASS(UCountedInstance, ULodMeshInstance, 0, MeshTest)
public:
    // Counts for the whole process, so a test sets it to zero before it relies on it.
    static INT Destroyed;
    UCountedInstance() {}
    ~UCountedInstance() override
    {
        // Teardown runs here, while the object is still a UCountedInstance. From a base
        // destructor, virtual calls would no longer reach this class.
        ConditionalDestroy();
        Destroyed++;
    }
};
IMPLEMENT_CLASS(UCountedInstance)
INT UCountedInstance::Destroyed = 0;

class UCountedMesh : public ULodMesh
{
    DECLARE_CLASS(UCountedMesh, ULodMesh, 0, MeshTest)
public:
    UCountedMesh() {}
    // This class is what MeshGetInstance constructs, so each instance made for such a mesh takes
    // part in the count.
    UClass* MeshGetInstanceClass() override { return UCountedInstance::StaticClass(); }
};
IMPLEMENT_CLASS(UCountedMesh)

TEST(MeshGetInstance, MissingAndDyingActorsShareOneInstance)
{
    USkeletalMesh* Mesh = NewMeshObject<USkeletalMesh>();
    UMeshInstance* Shared = Mesh->MeshGetInstance(nullptr);
    ASSERT_NE(Shared, nullptr);
    EXPECT_EQ(Mesh->SharedInstance, Shared);
    EXPECT_TRUE(Shared->IsA(USkeletalMeshInstance::StaticClass()));
    EXPECT_EQ(Shared->GetMesh(), Mesh);
    EXPECT_EQ(Shared->GetActor(), nullptr);
    EXPECT_EQ(Shared->GetOuter(), Mesh->GetOuter());
    EXPECT_TRUE(Shared->GetFlags() & OF_Standalone);

    AActor* Dying = NewMeshObject<AActor>();
    Dying->bDeleteMe = 1;
    EXPECT_EQ(Mesh->MeshGetInstance(Dying), Shared) << "made once";
    // A dying actor borrows the mesh's instance without holding a pointer to it, so it has nothing
    // of its own to free.
    EXPECT_EQ(Dying->MeshInstance, nullptr);

    // A dying actor's first request makes it, recording that actor.
    USkeletalMesh* Other = NewMeshObject<USkeletalMesh>();
    // The first mesh made its shared instance for a null actor and kept null even when Dying asked
    // later. Here Dying asks first, so the instance names it.
    EXPECT_EQ(Other->MeshGetInstance(Dying)->GetActor(), Dying);
}

// Walks one actor through four instances. The count goes to 1 when the mesh changes, stays there
// while the replaced instance is updating, reaches 2 with the explicit delete, and 3 when the
// instance names another actor.
TEST(MeshGetInstance, AnActorKeepsItsInstanceUntilItsMeshChanges)
{
    UCountedMesh* First = NewMeshObject<UCountedMesh>();
    UCountedMesh* Second = NewMeshObject<UCountedMesh>();
    AActor* Actor = NewMeshObject<AActor>();
    UMeshInstance* Instance = First->MeshGetInstance(Actor);
    EXPECT_EQ(Actor->MeshInstance, Instance);
    EXPECT_EQ(Instance->GetActor(), Actor);
    EXPECT_EQ(First->MeshGetInstance(Actor), Instance);
    // A living actor gets its own instance, and the mesh's shared one is not made along the way.
    EXPECT_EQ(First->SharedInstance, nullptr);

    // Outside its update the old instance goes at once, after the device
    // is told to drop the frame that may still point into it.
    UCountedInstance::Destroyed = 0;
    // Cleared first, so that the 1 read below can only come from the replacement.
    g_need_skip_ps2buffer = 0;
    UMeshInstance* Replacement = Second->MeshGetInstance(Actor);
    EXPECT_EQ(UCountedInstance::Destroyed, 1);
    EXPECT_EQ(Actor->MeshInstance, Replacement);
    EXPECT_EQ(Replacement->GetMesh(), Second);
    EXPECT_EQ(g_need_skip_ps2buffer, 1);
    g_need_skip_ps2buffer = 0;

    // Inside its update it is only marked; the update frees it.
    Replacement->SetStatus(MESHINST_Updating);
    UMeshInstance* Third = First->MeshGetInstance(Actor);
    // Freeing an instance inside its own update would destroy it under the code still running in
    // it, so it only loses its place in the actor. Nothing is freed, and the device is therefore
    // not told to skip either.
    EXPECT_EQ(UCountedInstance::Destroyed, 1);
    EXPECT_EQ(Actor->MeshInstance, Third);
    EXPECT_EQ(Replacement->GetStatus(), MESHINST_Replaced);
    EXPECT_EQ(g_need_skip_ps2buffer, 0);
    // The test stands in for the update, which would free an instance marked as replaced.
    delete Replacement;

    // An instance naming another actor is replaced too.
    AActor* Stranger = NewMeshObject<AActor>();
    // Third still belongs to the right mesh and is still held by Actor, so the actor it names is
    // the only mismatch that can cause the replacement.
    Third->SetActor(Stranger);
    EXPECT_EQ(First->MeshGetInstance(Actor)->GetActor(), Actor);
    EXPECT_EQ(UCountedInstance::Destroyed, 3);
    // The flag is global; leaving it at 1 would carry over into later tests.
    g_need_skip_ps2buffer = 0;
}

// A null instance class does not mean a null instance: the mesh falls back to UMeshInstance
// itself, whose answers are fixed defaults even for a null sequence.
TEST(MeshGetInstance, APlainMeshGetsANeutralInstance)
{
    UMesh* Mesh = NewMeshObject<UMesh>();
    EXPECT_EQ(Mesh->MeshGetInstanceClass(), nullptr);
    UMeshInstance* Instance = Mesh->MeshGetInstance(nullptr);
    ASSERT_NE(Instance, nullptr);
    EXPECT_EQ(Instance->GetClass(), UMeshInstance::StaticClass());
    EXPECT_EQ(Instance->AnimGetRate(nullptr), 15.0f);
    EXPECT_EQ(Instance->GetAnimCount(), 0);
    EXPECT_EQ(Instance->AnimGetName(nullptr), FName(NAME_None));
    // The answer is an empty string and not null, so it can be compared without a check.
    EXPECT_EQ(appStrcmp(Instance->AnimGetNotifyText(nullptr, 0), ""), 0);
    const FMatrix M = Instance->MeshToWorld();
    EXPECT_EQ(appMemcmp(&M, &FMatrix::Identity, sizeof(FMatrix)), 0);
    EXPECT_EQ(NewMeshObject<ULodMesh>()->MeshGetInstanceClass(), ULodMeshInstance::StaticClass());
}

TEST(LodMesh, StoredForm)
{
    // What comes before the LOD mesh's own data.
    const size_t Base = SaveObject(NewMeshObject<UPrimitive>()).size();

    ULodMesh* Mesh = NewMeshObject<ULodMesh>();
    Mesh->SharedInstance = NewMeshObject<UMeshInstance>();
    EXPECT_EQ(SaveObject(NewMeshObject<UMesh>()).size(), Base) << "a package holds nothing of the mesh itself";
    // Six different values, 0x10 to 0x15, make the order in the stored bytes readable.
    for (INT i = 0; i < 6; i++)
        Mesh->LodSettings[i] = 0x10 + i;
    // Starts at 0 to show that saving writes 2 into the object itself, not just into the record.
    Mesh->LodVersion = 0;
    *new (Mesh->LodMeshMaterials) FMeshMaterial() = {1, 2};
    std::vector<BYTE> Bytes = SaveObject(Mesh);
    EXPECT_EQ(Mesh->LodVersion, 2);
    // The sum is 83 bytes beyond the base. The (1 + 8) is the count and the one material of two
    // 32-bit values, and the 24 are the six settings of four bytes each. A stored shared instance
    // would make it longer.
    ASSERT_EQ(Bytes.size(), Base + 4 + 4 + 1 + 1 + 36 + 1 + 1 + 1 + 1 + (1 + 8) + 24);
    EXPECT_EQ(Bytes[Base], 2) << "LodVersion";
    // The settings: [0], [5], [1], [2], [3], [4].
    const std::vector<BYTE> Settings(Bytes.end() - 24, Bytes.end());
    // Setting 5 is stored second, ahead of 1 to 4. Reading every fourth byte gives the low byte of
    // each little-endian value.
    const BYTE Order[6] = {0x10, 0x15, 0x11, 0x12, 0x13, 0x14};
    for (INT i = 0; i < 6; i++)
        EXPECT_EQ(Settings[4 * i], Order[i]) << i;

    ULodMesh* Loaded = NewMeshObject<ULodMesh>();
    const TArray<BYTE> Source = ArrayOf(Bytes);
    FRecordReader Reader(Source);
    EXPECT_EQ(LoadObject(Loaded, Reader), "");
    EXPECT_EQ(Reader.Offset, Source.Num());
    EXPECT_EQ(Loaded->LodSettings[5], 0x15u);
    EXPECT_EQ(Loaded->LodMeshMaterials(0).MaterialIndex, 2);
    EXPECT_EQ(Loaded->SharedInstance, nullptr);

    // In memory the shared instance goes along.
    FRecordVersions Memory;
    Memory.Persistent = 0;
    // The extra four bytes are the shared instance, an object reference written as a 32-bit value.
    EXPECT_EQ(SaveObject(Mesh, Memory).size(), Bytes.size() + 4);
}

// Puts a version 1 record together by hand and joins it to the tail of a current one. Loading must
// step over the old parts exactly, or all that follows would be read from the wrong offset.
TEST(LodMesh, OldDataDropsItsTrianglesAndWords)
{
    ULodMesh* Mesh = NewMeshObject<ULodMesh>();
    Mesh->LocalScale = FVector(1, 2, 3);
    Mesh->LodWedges.AddItem({4, 0.5f, 0.25f});
    Mesh->LodSettings[4] = 9;
    const std::vector<BYTE> Current = SaveObject(Mesh);
    const size_t Base = SaveObject(NewMeshObject<UPrimitive>()).size();
    // Version 1: a triangle after the packed vertices, two words after the
    // rotation.
    std::vector<BYTE> Old(Current.begin(), Current.begin() + (long)Base);
    FBytes Own;
    Own.U32(1).U32(0).U8(0);
    // A count of one, then a triangle of 38 bytes: the 39 bytes that ScaleAt below has to step
    // over.
    Own.U8(1).Zeros(38);
    // An empty count, then 36 bytes of zeros: two vectors and three words of rotation.
    Own.U8(0).Floats(3, 0).Floats(3, 0).U32(0).U32(0).U32(0);
    Own.U8(2).U16(5).U16(6);
    Old.insert(Old.end(), Own.B.begin(), Own.B.end());
    // From the face levels on, as the current form; the scale as stored.
    const size_t Tail = Base + 4 + 4 + 1 + 1 + 36;
    Old.insert(Old.end(), Current.begin() + (long)Tail, Current.end());
    // The old scale lies 49 bytes after the base, the current one 10, the difference being the
    // triangle's 39 bytes. Copying it over replaces the zeros written above with (1, 2, 3).
    const size_t ScaleAt = Base + 4 + 4 + 1 + 39 + 1;
    appMemcpy(&Old[ScaleAt], &Current[Base + 4 + 4 + 1 + 1], 12);

    ULodMesh* Loaded = NewMeshObject<ULodMesh>();
    const TArray<BYTE> Source = ArrayOf(Old);
    FRecordReader Reader(Source);
    EXPECT_EQ(LoadObject(Loaded, Reader), "");
    // The dropped triangle and words still have to be read, otherwise the offset would stop short
    // of the end.
    EXPECT_EQ(Reader.Offset, Source.Num());
    // Loading keeps the version it found; it is saving that raises it.
    EXPECT_EQ(Loaded->LodVersion, 1);
    EXPECT_EQ(Loaded->LocalScale, FVector(1, 2, 3));
    ASSERT_EQ(Loaded->LodWedges.Num(), 1);
    EXPECT_EQ(Loaded->LodWedges(0).PointIndex, 4);
    EXPECT_EQ(Loaded->LodSettings[4], 9u);
}
