// The saved animation state: an instance's state copied out, stored, loaded
// and given back to a new instance of the actor, which then shows the same
// poses; the stored form; and what a damaged state restores as.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "PoseFixture.h"
#include "mesh/XnKvAnimInfo.h"
#include "tests/fixtures/NameArchive.h"

namespace
{
// Each call makes a new unnamed object. A test has to delete it or hand it to something that frees
// it.
UKvAnimInfo* NewAnimInfo()
{
    return NewMeshObject<UKvAnimInfo>();
}

TArray<BYTE> Stored(UKvAnimInfo* Info)
{
    FNameWriter Writer;
    Info->Serialize(Writer);
    return Writer.Bytes;
}

std::vector<BYTE> Vector(const TArray<BYTE>& Bytes)
{
    return std::vector<BYTE>(Bytes.begin(), Bytes.end());
}

// Loading must succeed and use up the whole record, so a member written but not read, or read at
// another size, already fails here. The checks are EXPECT because ASSERT cannot be used in a
// function that returns a value.
UKvAnimInfo* Loaded(const TArray<BYTE>& Bytes)
{
    UKvAnimInfo* Info = NewAnimInfo();
    FNameReader Reader(Bytes);
    Info->Serialize(Reader);
    EXPECT_FALSE(Reader.ErrorFlag);
    EXPECT_EQ(Reader.Offset, Bytes.Num());
    return Info;
}

UBOOL SameBits(const TArray<FCoords>& A, const TArray<FCoords>& B)
{
    // The counts are compared first, so memcmp cannot run past the shorter array. Comparing bits
    // is stricter than comparing floats: 0.0 and -0.0 differ here.
    return A.Num() == B.Num() && std::memcmp(A.GetData(), B.GetData(), sizeof(FCoords) * A.Num()) == 0;
}
} // namespace

TEST(KvAnimInfo, ACharacterSavedMidAnimationShowsTheSamePoses)
{
    FPoseFixture F;
    F.Instance->PlayAnim(0, FName("A"), 1.0f, 0.0f, 1, 0, 0);
    F.Instance->PlayAnim(1, FName("B"), 1.5f, 0.0f, 1, 0, 0);
    F.Instance->SetBlendParams(1, 0.5f, 0.0f, 0.0f, NAME_None, 0);
    // The fade is meant to be unfinished for the whole test: the updates add up to 0.1 + 3 * 0.05
    // = 0.25, well short of its time of 2.0. The channel's alpha therefore depends on the saved
    // fade state at each comparison.
    F.Instance->BlendToAlpha(1, 0.25f, 2.0f);
    F.Instance->SetBoneRotation(F.Mesh->RefBones(3).Name, FRotator(0, 2000, 0), 0, 1.0f, 0.5f);
    F.Instance->SetBoneScale(0, 1.5f, F.Mesh->RefBones(4).Name);
    F.Instance->LockRootMotion(1, 1);
    F.Actor->UpdateAnimation(0.1f);
    F.Evaluate();

    // Saved now, and loaded into the next instance of a new actor.
    UKvAnimInfo* Saved = NewAnimInfo();
    Saved->Take(F.Instance);
    // The state goes through its stored bytes rather than straight from Saved, so a member that
    // Take copies but Serialize leaves out would show up as a differing pose.
    UKvAnimInfo* Info = Loaded(Stored(Saved));
    delete Saved;
    EXPECT_EQ(Info->Channels.Num(), F.Instance->Channels.Num());
    AAnimTestActor* Other = NewMeshObject<AAnimTestActor>();
    Other->DrawType = DT_Mesh;
    Other->Mesh = F.Mesh;
    Other->Location = F.Actor->Location;
    Other->Rotation = F.Actor->Rotation;
    // This has to be set before the instance is requested, since making the instance is what takes
    // the saved state up and clears the field.
    Other->SavedAnimInfo = Info;
    // The slot is noted while Info is alive. The request below frees Info, so afterwards only the
    // object table can be asked about it.
    const INT Slot = Info->GetIndex();
    USkeletalMeshInstance* Restored = Cast<USkeletalMeshInstance>(F.Mesh->MeshGetInstance(Other));
    ASSERT_NE(Restored, nullptr);
    EXPECT_EQ(Other->SavedAnimInfo, nullptr);
    EXPECT_EQ(UObject::GObjObjects(Slot), nullptr) << "freed through the object system";

    // Both go on: every next pose is the same, bit for bit.
    for (INT Step = 0; Step < 3; Step++)
    {
        // Both actors advance by the same step before either pose is compared, as one update more
        // on one side would shift its frames and its fade.
        F.Actor->UpdateAnimation(0.05f);
        Other->UpdateAnimation(0.05f);
        F.Evaluate();
        INT Count = 0;
        Restored->GetFrame(Other, nullptr, nullptr, 0, Count, 2);
        EXPECT_TRUE(SameBits(F.Instance->CachedBoneCoords, Restored->CachedBoneCoords)) << Step;
        EXPECT_EQ(F.Instance->Channels(1).BlendAlpha, Restored->Channels(1).BlendAlpha) << Step;
    }
    EXPECT_EQ(Restored->GetRootLocationDelta(), F.Instance->GetRootLocationDelta());

    // A second hand-over restores nothing.
    Restored->Channels(0).Frame = 0.125f;
    // SavedAnimInfo is null by now, so the frame set by hand has to survive. Had the state been
    // kept, the frame would jump back to the saved one.
    Restored->SetActor(Other);
    EXPECT_EQ(Restored->Channels(0).Frame, 0.125f);
}

TEST(KvAnimInfo, TheStoredChannelPutsTheFadeTargetBeforeItsTime)
{
    UKvAnimInfo* Info = NewAnimInfo();
    // Placement new on a TArray appends an element. The reference holds only until the array grows
    // again.
    MeshAnimChannel& C = *new (Info->Channels) MeshAnimChannel();
    C.BlendToAlphaTime = 2.0f;
    C.BlendToAlphaTarget = 0.25f;
    C.TweenProgress = 7.0f;
    const TArray<BYTE> Bytes = Stored(Info);
    // Three different values make the order visible: the twelve bytes of 0.25, 2.0 and 7.0 must
    // lie next to each other, so swapping target and time would leave nothing to find.
    const DWORD Expected[3] = {Bits(0.25f), Bits(2.0f), Bits(7.0f)};
    const BYTE* Found = std::search(Bytes.begin(), Bytes.end(), (const BYTE*)Expected, (const BYTE*)(Expected + 3));
    EXPECT_NE(Found, Bytes.end());

    // The stored form round-trips whole: every member written is read back.
    Info->SavedInts.AddItem(5);
    Info->BloodStains[2].Age = 3.5f;
    Info->BloodStains[1].Placement.M[3][2] = 9.0f;
    Info->RootBoneCoords[1].Origin = FVector(1, 2, 3);
    Info->SavedNameB = FName("Saved");
    // The object refers to itself, which gives the archive a live object to resolve without making
    // another one.
    Info->SavedObject = Info;
    UKvAnimInfo* Back = Loaded(Stored(Info));
    // Back started from defaults, so a changed member that loading skipped would be stored with
    // its default and the two byte strings would differ.
    EXPECT_EQ(Vector(Stored(Back)), Vector(Stored(Info)));
    EXPECT_EQ(Back->BloodStains[2].Age, 3.5f);
    EXPECT_EQ(Back->SavedObject, Info);
    // The blood stains end the record: three placements, then three ages.
    const TArray<BYTE> Bytes2 = Stored(Info);
    FLOAT LastAge;
    // Copied rather than read through a FLOAT pointer, because the last four bytes of a record
    // need not be aligned.
    appMemcpy(&LastAge, &Bytes2(Bytes2.Num() - 4), 4);
    EXPECT_EQ(LastAge, 3.5f);
}

// Each row takes a good state, damages it in memory, gives it to a new instance and checks what
// arrived. Link indices and the cached pose are judged separately: a bad link becomes -1 while the
// pose stays, and a pose with wrong counts goes while link 0 stays.
TEST(KvAnimInfo, ADamagedStateRestoresSafely)
{
    FPoseFixture F;
    F.Instance->PlayAnim(0, FName("A"), 1.0f, 0.0f, 1, 0, 0);
    F.Evaluate();
    const INT Bones = F.Mesh->RefBones.Num();
    struct FCase
    {
        const char* What;
        INT Link;
        // The three counts stand or fall together. One that differs from the skeleton's bone
        // count, such as Bones - 1 positions, drops the other two arrays as well.
        INT Coords, Quats, Positions;
        INT ExpectLink;
        UBOOL bKept;
        UBOOL bLinkToMesh = 0; // the link's animation object is the mesh
    } Cases[] = {
        {"sound", 0, Bones, Bones, Bones, 0, 1},
        {"no cached pose", 0, 0, 0, 0, 0, 0},
        {"a link past the links", 5, Bones, Bones, Bones, -1, 1},
        {"a negative link", -3, Bones, Bones, Bones, -1, 1},
        {"bone frames of another skeleton", 0, Bones + 1, Bones, Bones, 0, 0},
        {"quaternions of another skeleton", 0, Bones, 2, Bones, 0, 0},
        {"positions of another skeleton", 0, Bones, Bones, Bones - 1, 0, 0},
        {"a link to an object that is no animation", 0, Bones, Bones, Bones, 0, 1, 1},
    };
    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(C.What);
        UKvAnimInfo* Info = NewAnimInfo();
        Info->Take(F.Instance);
        Info->Channels(0).LinkupIndex = C.Link;
        Info->CachedBoneCoords.Empty();
        Info->CachedBoneCoords.AddZeroed(C.Coords);
        Info->CachedBoneQuats.Empty();
        Info->CachedBoneQuats.AddZeroed(C.Quats);
        Info->CachedBonePositions.Empty();
        Info->CachedBonePositions.AddZeroed(C.Positions);
        // Set in every row, even where the arrays are empty or of wrong length, so the result has
        // to come from the counts and not from this flag.
        Info->bPoseCacheValid = 1;
        if (C.bLinkToMesh)
        {
            // The mesh is a live object of the wrong class. The link entry itself survives, so
            // channel 0 keeps index 0, but its animation must come back null.
            Info->AnimLinkups(0).Anim = F.Mesh;
            Info->AnimLinkups(0).LinkedMesh = nullptr;
        }
        USkeletalMeshInstance* Target = NewMeshObject<USkeletalMeshInstance>();
        // The mesh comes before Give, which receives nothing but the target and needs the
        // skeleton's bone count to compare with.
        Target->SetMesh(F.Mesh);
        Info->Give(Target);
        EXPECT_EQ(Target->Channels(0).LinkupIndex, C.ExpectLink);
        if (C.bLinkToMesh)
        {
            EXPECT_EQ(Target->AnimLinkups(0).Anim, nullptr);
        }
        EXPECT_EQ(Target->CachedBoneCoords.Num(), C.bKept ? C.Coords : 0);
        EXPECT_EQ(Target->CachedBoneQuats.Num(), C.bKept ? C.Quats : 0);
        EXPECT_EQ(Target->bPoseCacheValid, C.bKept ? 1 : 0);
        // Drawn after the restore, the instance poses itself afresh.
        AAnimTestActor* Owner = NewMeshObject<AAnimTestActor>();
        Owner->Mesh = F.Mesh;
        Target->SetActor(Owner);
        GTicks++;
        INT Count = 0;
        Target->GetFrame(Owner, nullptr, nullptr, 0, Count, 2);
        // Holds in every row: where the restore dropped the cached pose, this draw has filled it
        // again for the full skeleton.
        EXPECT_EQ(Target->CachedBoneCoords.Num(), Bones);
        // Give leaves the state with its caller, unlike the hand-over through SavedAnimInfo, which
        // frees it.
        delete Info;
    }
}
