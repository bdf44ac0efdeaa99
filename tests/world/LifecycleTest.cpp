// Loading, editing and destroying actors: what they free, what they tell
// the collision hash and the level; the level summary's title; players.
#include <gtest/gtest.h>

#include "WorldTestActor.h"
#include "WorldTestSupport.h"
#include "core/XnLocalize.h"
#include "render/scene/FDynamicActor.h"
#include "render/lighting/FDynamicLight.h"
#include "tests/fixtures/FakeConfig.h"
#include "tests/fixtures/LevelFixture.h"
#include "world/XnActCol.h"
#include "world/XnController.h"
#include "world/XnLevel.h"
#include "world/XnPlayer.h"

namespace
{
// Records the hash calls with the actor's draw scale at that moment.
class FRecordingHash : public FCollisionHashBase
{
public:
    // The scale is part of the text because it shows whether a call came before or after a setter
    // wrote its value. std::to_string prints six decimals, as in "remove 1.000000".
    std::vector<std::string> Calls;
    void Tick() override {}
    void AddActor(AActor* Actor) override { Calls.push_back("add " + std::to_string(Actor->DrawScale)); }
    void RemoveActor(AActor* Actor) override { Calls.push_back("remove " + std::to_string(Actor->DrawScale)); }
    FCheckResult* ActorLineCheck(FMemStack&, FVector, FVector, FVector, DWORD, DWORD, AActor*) override { return nullptr; }
    FCheckResult* ActorPointCheck(FMemStack&, FVector, FVector, DWORD, DWORD, UBOOL, AActor*) override { return nullptr; }
    FCheckResult* ActorRadiusCheck(FMemStack&, FVector, FLOAT, DWORD) override { return nullptr; }
    FCheckResult* ActorEncroachmentCheck(FMemStack&, AActor*, FVector, FRotator, DWORD, DWORD) override
    {
        return nullptr;
    }
    FCheckResult* ActorOverlapCheck(FMemStack&, AActor*, FBox*, UBOOL) override { return nullptr; }
    void CheckActorNotReferenced(AActor*) override {}
    void CheckIsEmpty() override {}
    void CheckActorLocations(ULevel*) override {}
};

FProjectorRenderInfo* NewRenderInfo(INT References)
{
    // Memory from appMalloc with the constructor run in place, so it has to be released by a
    // destructor call and appFree, not by delete.
    FProjectorRenderInfo* Info = new (appMalloc(sizeof(FProjectorRenderInfo), "Test")) FProjectorRenderInfo;
    Info->ReferenceCount = References;
    return Info;
}

void AddProjector(AActor* Actor, FProjectorRenderInfo* Info)
{
    // Does not raise ReferenceCount: the caller chooses a starting count that already covers each
    // projector added.
    const INT i = Actor->Projectors.AddZeroed();
    Actor->Projectors(i).RenderInfo = Info;
}

class UTestPlayer : public UPlayer
{
    DECLARE_ENGINE_CLASS(UTestPlayer, UPlayer, 0, WorldTest)
public:
    UTestPlayer() {}
    using UObject::Serialize;
    // Declaring this overload hides the archive version of Serialize, which the using line above
    // brings back.
    void Serialize(const char*, EName) override {}
    UBOOL Exec(const char*, FOutputDevice&) override { return 0; }
    void ReadInput(FLOAT) override {}
};
IMPLEMENT_CLASS(UTestPlayer)
} // namespace

TEST(ActorLifecycle, DestroyReleasesWhatTheActorHolds)
{
    ULevel* Level = NewTestObject<ULevel>();
    FRecordingHash Hash;
    Level->Hash = &Hash;
    AWorldTestActor* Actor = NewTestActor(nullptr);
    AWorldTestActor* Other = NewTestActor(nullptr);
    Actor->XLevel = Level;
    // Gives the actor an octree entry, as if the hash held it; bCollideActors is not set in this
    // test.
    Actor->OctreeNodes.AddItem(7);
    Actor->DynamicLight = new FDynamicLight(Actor);
    Actor->RenderData = new FDynamicActor(Actor);
    // Two of the three references belong to the actor's projectors and one to the test, so a count
    // of 1 must remain after the actor is destroyed.
    FProjectorRenderInfo* Shared = NewRenderInfo(3);
    AddProjector(Actor, Shared);
    AddProjector(Actor, NewRenderInfo(1)); // freed with the actor
    AddProjector(Actor, Shared);
    // The actor is listed on both sides of Other, so its removal must find more than the first
    // match.
    for (AActor* A : {(AActor*)Actor, (AActor*)Other, (AActor*)Actor})
        Level->ActorBounds.AddItem(FActorBound{A, FBox(0)});
    for (AActor* A : {(AActor*)Actor, (AActor*)Other})
        Level->ActorQueueIDs.AddItem(FActorQueueID{A, 5});

    ASSERT_TRUE(Actor->ConditionalDestroy());

    EXPECT_EQ(Actor->Projectors.Num(), 0);
    EXPECT_EQ(Shared->ReferenceCount, 1);
    EXPECT_EQ(Actor->DynamicLight, nullptr);
    EXPECT_EQ(Actor->RenderData, nullptr);
    EXPECT_EQ(Hash.Calls, (std::vector<std::string>{"remove 1.000000"}));
    ASSERT_EQ(Level->ActorBounds.Num(), 1);
    EXPECT_EQ(Level->ActorBounds(0).Actor, Other);
    // Unlike the bounds, which shrink, the queue keeps its length and blanks the slot, so the
    // entry for Other stays at index 1.
    ASSERT_EQ(Level->ActorQueueIDs.Num(), 2);
    EXPECT_EQ(Level->ActorQueueIDs(0).Actor, nullptr);
    EXPECT_EQ(Level->ActorQueueIDs(1).Actor, Other);
    // The hash lives on the stack and the level outlives it, so the pointer must go before the
    // test returns.
    Level->Hash = nullptr;
    // Gives up the test's own reference by hand, the counterpart of NewRenderInfo.
    Shared->~FProjectorRenderInfo();
    appFree(Shared);
}

TEST(ActorLifecycle, DrawSettersTakeTheActorOutOfTheHashWhileTheyWrite)
{
    ULevel* Level = NewTestObject<ULevel>();
    FRecordingHash Hash;
    Level->Hash = &Hash;
    AWorldTestActor* Actor = NewTestActor(nullptr);
    Actor->XLevel = Level;

    Actor->SetDrawScale(2.0f); // not colliding: the hash is left alone
    EXPECT_TRUE(Hash.Calls.empty());
    // The network update is flagged even when the hash is not involved.
    EXPECT_TRUE(Actor->bNetUpdatePending);

    Actor->bCollideActors = 1;
    Actor->SetDrawScale(3.0f);
    Actor->SetDrawScale3D(FVector(1, 2, 3));
    Actor->SetDrawType(DT_StaticMesh);
    Actor->SetStaticMesh(nullptr);
    // The first pair shows the order: removed while the scale is still 2, written, then added at
    // 3. A hash that finds an actor by its extent needs the old values for the removal. The other
    // setters leave DrawScale alone, so their pairs read 3 both times.
    EXPECT_EQ(Hash.Calls, (std::vector<std::string>{"remove 2.000000", "add 3.000000", "remove 3.000000",
                                                    "add 3.000000", "remove 3.000000", "add 3.000000",
                                                    "remove 3.000000", "add 3.000000"}));
    EXPECT_EQ(Actor->DrawScale3D, FVector(1, 2, 3));
    EXPECT_EQ(Actor->DrawType, DT_StaticMesh);
    Level->Hash = nullptr;
}

TEST(ActorLifecycle, TheLevelHashHoldsEachActorOnce)
{
    FCollisionFixture F;
    // A second hash, apart from the one the fixture gave the level.
    FCollisionHashBase* Hash = GNewCollisionHash();
    AActor* Actor = F.Spawn(FVector(0, 0, 0));
    Hash->AddActor(Actor);
    Hash->AddActor(Actor);
    EXPECT_EQ(Actor->OctreeNodes.Num(), 1);
    Hash->RemoveActor(Actor);
    EXPECT_EQ(Actor->OctreeNodes.Num(), 0);
    // Removing an actor that is no longer held must do nothing.
    Hash->RemoveActor(Actor);
    delete Hash;
}

TEST(ActorLifecycle, LoadingAndEditingDropStaleAttachments)
{
    AWorldTestActor* Actor = NewTestActor(nullptr);
    AWorldTestActor* Based = NewTestActor(nullptr);
    AWorldTestActor* Elsewhere = NewTestActor(nullptr);
    Based->Base = Actor;
    Elsewhere->Base = Based;
    // Elsewhere is based on Based and not on Actor, so loading drops it along with the empty
    // entries. Based is listed twice and stays twice, since duplicates are not merged.
    for (AActor* A : {(AActor*)nullptr, (AActor*)Based, (AActor*)Elsewhere, (AActor*)nullptr, (AActor*)Based})
        Actor->Attached.AddItem(A);
    Actor->PostLoad();
    ASSERT_EQ(Actor->Attached.Num(), 2);
    EXPECT_EQ(Actor->Attached(0), Based);
    EXPECT_EQ(Actor->Attached(1), Based);

    // Editing drops only the empty entries, in order; a zone does as any
    // actor does.
    for (AActor* Edited : {(AActor*)NewTestObject<ABrush>(), (AActor*)NewTestObject<AZoneInfo>()})
    {
        SCOPED_TRACE(Edited->GetClass()->GetName());
        // Neither actor is based on the edited one, yet both stay, as editing does not check Base.
        // The two empty entries in a row would catch a loop that skips the entry following a
        // removal.
        for (AActor* A : {(AActor*)nullptr, (AActor*)Based, (AActor*)nullptr, (AActor*)nullptr, (AActor*)Elsewhere})
            Edited->Attached.AddItem(A);
        Edited->PostEditChange();
        ASSERT_EQ(Edited->Attached.Num(), 2);
        EXPECT_EQ(Edited->Attached(0), Based);
        EXPECT_EQ(Edited->Attached(1), Elsewhere);
    }
}

TEST(ActorLifecycle, LevelSummaryTitleIsLocalisedWhenThereIsOne)
{
    FFakeConfig Config;
    // The title is looked up in a file named after the map's package, with the level info's name
    // as section.
    Config.Set("MapWithTitle.int", "LevelInfo0", "Title", "The Docks");
    FConfigCache* SavedConfig = GConfig;
    GConfig = &Config;
    for (const char* Map : {"MapWithTitle", "MapWithout"})
    {
        UPackage* Package = UObject::CreatePackage(nullptr, Map);
        ULevelSummary* Summary = (ULevelSummary*)UObject::StaticConstructObject(ULevelSummary::StaticClass(),
                                                                               Package, FName("Summary"));
        // Set before PostLoad, so the map without an entry shows that a failed lookup leaves the
        // stored title in place.
        Summary->Title = "Stored";
        Summary->PostLoad();
        EXPECT_STREQ(*Summary->Title, strcmp(Map, "MapWithTitle") == 0 ? "The Docks" : "Stored") << Map;
    }
    // Put back before the local Config goes out of scope, or the global would point at a dead
    // object.
    GConfig = SavedConfig;
}

TEST(ActorLifecycle, SetPlayerLinksBothWays)
{
    UTestPlayer* Player = NewTestObject<UTestPlayer>();
    APlayerController* First = NewTestObject<APlayerController>();
    APlayerController* Second = NewTestObject<APlayerController>();
    First->SetPlayer(Player);
    EXPECT_EQ(Player->Actor, First);
    EXPECT_EQ(First->Player, Player);
    // Taking over a player must also clear the link of its former controller, or two controllers
    // would claim the same player.
    Second->SetPlayer(Player);
    EXPECT_EQ(Player->Actor, Second);
    EXPECT_EQ(First->Player, nullptr);
    EXPECT_EQ(Second->Player, Player);
}
