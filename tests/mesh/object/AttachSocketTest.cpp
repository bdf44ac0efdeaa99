// Attachment sockets: aliases of bones with offsets, and actors placed at a
// bone or alias of their owner's last pose.
#include <gtest/gtest.h>

#include <vector>

#include "AnimFixture.h"
#include "tests/fixtures/CollisionHashList.h"
#include "world/XnLevel.h"

namespace
{
FCoords At(FVector Origin)
{
    FCoords C = GMath.IdentityCoords;
    C.Origin = Origin;
    return C;
}

// Records the hash calls with where the actor stood at each.
struct FRecordingHash : public FCollisionHashList
{
    std::vector<std::pair<char, FVector>> Calls;
    void AddActor(AActor* Actor) override { Calls.push_back({'+', Actor->Location}); }
    void RemoveActor(AActor* Actor) override { Calls.push_back({'-', Actor->Location}); }
};

// The fixture's owner with a pose: "Root" at the origin, "Tip" at
// (10, 0, 0), the mesh placed 5 below the world origin; and an actor to
// attach.
struct FSocketFixture : FAnimFixture
{
    AActor* Attached;
    FSocketFixture()
    {
        Instance->CachedBoneCoords.Empty();
        Instance->CachedBoneCoords.AddItem(At(FVector(0, 0, 0)));
        Instance->CachedBoneCoords.AddItem(At(FVector(10, 0, 0)));
        Instance->CachedMeshCoords = At(FVector(0, 0, -5));
        Attached = NewMeshObject<AActor>();
        Attached->Location = FVector(100, 100, 100);
    }
    INT Place(const char* Socket)
    {
        Attached->AttachmentBone = FName(Socket);
        return Mesh->SetAttachmentLocation(Actor, Attached);
    }
};
} // namespace

TEST(AttachSocket, AnActorFollowsItsBone)
{
    FSocketFixture F;
    F.Attached->RelativeLocation = FVector(1, 2, 3);
    ASSERT_EQ(F.Place("Tip"), 1);
    EXPECT_EQ(F.Attached->Location, FVector(11, 2, 8));
    EXPECT_EQ(F.Attached->Rotation, FRotator(0, 0, 0));

    // The relative rotation turns the actor about its socket.
    F.Attached->RelativeLocation = FVector(0, 0, 0);
    F.Attached->RelativeRotation = FRotator(0, 16384, 0);
    ASSERT_EQ(F.Place("Root"), 1);
    EXPECT_EQ(F.Attached->Location, FVector(0, 0, 5));
    EXPECT_NEAR(F.Attached->Rotation.Yaw, 16384, 1); // truncated from the axes
}

TEST(AttachSocket, AliasesStandForBonesWithAnOffset)
{
    FSocketFixture F;
    USkeletalMesh* Mesh = F.Mesh;
    // An alias named like a bone hides it; added twice it keeps one entry
    // with the second bone and offset.
    EXPECT_EQ(Mesh->SetAttachAlias(FName("Tip"), FName("Tip"), At(FVector(0, 0, 9))), 1);
    EXPECT_EQ(Mesh->SetAttachAlias(FName("Tip"), FName("Root"), At(FVector(0, 0, 7))), 1);
    ASSERT_EQ(Mesh->TagAliases.Num(), 1);
    EXPECT_EQ(Mesh->TagBoneNames(0), FName("Root"));
    ASSERT_EQ(F.Place("Tip"), 1);
    EXPECT_EQ(F.Attached->Location, FVector(0, 0, 12));

    // None on either side adds nothing.
    EXPECT_EQ(Mesh->SetAttachAlias(NAME_None, FName("Root"), At(FVector(0, 0, 0))), 0);
    EXPECT_EQ(Mesh->SetAttachAlias(FName("Hand"), NAME_None, At(FVector(0, 0, 0))), 0);
    EXPECT_EQ(Mesh->TagAliases.Num(), 1);

    // Arrays of unequal length: an existing alias is not moved.
    Mesh->TagCoords.Empty();
    EXPECT_EQ(Mesh->SetAttachAlias(FName("Tip"), FName("Tip"), At(FVector(0, 0, 1))), 1);
    EXPECT_EQ(Mesh->TagBoneNames(0), FName("Root"));
}

TEST(AttachSocket, NoSocketLeavesTheActorWhereItIs)
{
    struct FCase
    {
        const char* What;
        std::function<void(FSocketFixture&)> Set;
        const char* Socket;
    } Cases[] = {
        {"no such bone or alias", [](FSocketFixture&) {}, "Hand"},
        {"an alias to a bone the skeleton lacks",
         [](FSocketFixture& F) { F.Mesh->SetAttachAlias(FName("Hand"), FName("Wrist"), At(FVector(0, 0, 0))); },
         "Hand"},
        {"an owner without a pose", [](FSocketFixture& F) { F.Instance->CachedBoneCoords.Empty(); }, "Tip"},
        {"a pose without the bone", [](FSocketFixture& F) { F.Instance->CachedBoneCoords.Remove(1); }, "Tip"},
        // Mend: the alias arrays were read past their end.
        {"an alias without its bone name",
         [](FSocketFixture& F) { F.Mesh->TagAliases.AddItem(FName("Hand")); }, "Hand"},
        {"an alias without its offset",
         [](FSocketFixture& F) {
             F.Mesh->TagAliases.AddItem(FName("Hand"));
             F.Mesh->TagBoneNames.AddItem(FName("Tip"));
         },
         "Hand"},
    };
    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(C.What);
        FSocketFixture F;
        C.Set(F);
        EXPECT_EQ(F.Place(C.Socket), 0);
        EXPECT_EQ(F.Attached->Location, FVector(100, 100, 100));
    }
}

TEST(AttachSocket, ACollidingActorLeavesTheHashWhileItMoves)
{
    FSocketFixture F;
    FRecordingHash Hash;
    F.Attached->XLevel = NewMeshObject<ULevel>();
    F.Attached->XLevel->Hash = &Hash;
    ASSERT_EQ(F.Place("Tip"), 1);
    EXPECT_TRUE(Hash.Calls.empty());

    F.Attached->Location = FVector(100, 100, 100);
    F.Attached->bCollideActors = 1;
    ASSERT_EQ(F.Place("Tip"), 1);
    ASSERT_EQ(Hash.Calls.size(), 2u);
    EXPECT_EQ(Hash.Calls[0], std::make_pair('-', FVector(100, 100, 100)));
    EXPECT_EQ(Hash.Calls[1], std::make_pair('+', FVector(10, 0, 5)));
    F.Attached->XLevel->Hash = nullptr;
}
