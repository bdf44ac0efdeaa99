// Blocking and trace filters, the collision switches, touching, overlaps
// and bone attachment.
#include <gtest/gtest.h>

#include "WorldTestSupport.h"
#include "mesh/XnSkeletalMeshInstance.h"
#include "mesh/XnStaticMeshActor.h"
#include "physics/XnMover.h"
#include "script/XnNative.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/ScriptAssembler.h"
#include "tests/fixtures/ThrowingError.h"

namespace
{
// The name is copied into a std::string, so event texts can be built with + and a name noted
// earlier can still be compared after the actor's state has changed.
std::string N(const UObject* Object)
{
    return Object->GetName();
}
} // namespace

TEST(CollisionFilters, PawnsAndActorBlockersDoNotBlockEachOther)
{
    FCollisionFixture F;
    ALevelTestPawn* Pawn = F.Spawn<ALevelTestPawn>();
    ALevelTestActor* Crate = F.Spawn();
    // The pawn blocks both kinds while the crate at first blocks actors alone. The pair is asked
    // in both directions because the answer must not depend on who asks.
    Pawn->bBlockActors = Pawn->bBlockPlayers = 1;
    Crate->bBlockActors = 1;
    EXPECT_FALSE(Pawn->IsBlockedBy(Crate));
    EXPECT_FALSE(Crate->IsBlockedBy(Pawn));
    // A player blocker blocks the pawn, both ways, until it lets pawns through.
    Crate->bBlockPlayers = 1;
    EXPECT_TRUE(Pawn->IsBlockedBy(Crate));
    EXPECT_TRUE(Crate->IsBlockedBy(Pawn));
    // The crate still has bBlockPlayers set. This flag overrides it for pawns.
    Crate->bPawnsPassThrough = 1;
    EXPECT_FALSE(Pawn->IsBlockedBy(Crate));
    // World geometry blocks whatever collides with the world.
    ALevelTestActor* Rock = F.Spawn();
    Rock->bWorldGeometry = 1;
    // Being world geometry is not enough: the answer turns on the crate's own bCollideWorld, which
    // is clear here and set before the next check.
    EXPECT_FALSE(Crate->IsBlockedBy(Rock));
    Crate->bCollideWorld = 1;
    EXPECT_TRUE(Crate->IsBlockedBy(Rock));
}

TEST(CollisionFilters, ShouldTraceFollowsTheFlagTable)
{
    FCollisionFixture F;
    ALevelTestActor* Blocker = F.Spawn();
    Blocker->bBlockActors = Blocker->bBlockPlayers = 1;
    ALevelTestActor* World = F.Spawn();
    World->bWorldGeometry = 1;
    ALevelTestPawn* Pawn = F.Spawn<ALevelTestPawn>();
    ALevelTestActor* OwnBox = F.Spawn();
    // As the pawn's ColBox, this actor is skipped when the pawn itself is the source. With no
    // source the same actor is hit, as the two OwnBox rows show.
    Pawn->ColBox = OwnBox;
    ATrigger* Trigger = F.Spawn<ATrigger>();
    AVolume* Volume = F.Spawn<AVolume>();
    AVolume* Glass = F.Spawn<AVolume>();
    Glass->bSeeThrough = 1;
    AStaticMeshActor* Mesh = F.Spawn<AStaticMeshActor>();

    // Rows for one candidate differ in the flags or the source, so each pair isolates a rule.
    // Volume is hit with TRACE_Volumes but not once TRACE_AllHits is added, and Blocker is hit
    // with TRACE_ProjTargets but not with TRACE_Bullets.
    struct FCase
    {
        AActor* Candidate;
        AActor* Source;
        DWORD Flags;
        UBOOL Expected;
    } Cases[] = {
        {Blocker, nullptr, TRACE_Bullets | TRACE_Others, 0},
        {World, nullptr, TRACE_Bullets, 1},
        {Blocker, nullptr, TRACE_Others | TRACE_ProjTargets, 1},
        {World, nullptr, TRACE_Others, 0},
        {World, nullptr, TRACE_WorldGeometry, 1},
        {OwnBox, Pawn, TRACE_Others, 0},
        {OwnBox, nullptr, TRACE_Others, 1},
        {Trigger, nullptr, TRACE_Others, 1},
        {Trigger, nullptr, TRACE_Others | TRACE_NoTriggers, 0},
        {Volume, nullptr, TRACE_LineOfSight, 1},
        {Glass, nullptr, TRACE_LineOfSight, 0},
        {Volume, nullptr, TRACE_Volumes | TRACE_AllHits, 0},
        {Volume, nullptr, TRACE_Others, 0},
        {Volume, nullptr, TRACE_Volumes, 1},
        {Pawn, nullptr, TRACE_Pawns, 1},
        {Pawn, nullptr, TRACE_Others, 0},
        {Mesh, nullptr, TRACE_AllHits | TRACE_Others, 0},
        {Blocker, nullptr, TRACE_Lighting | TRACE_Others, 0},
    };
    for (const FCase& Case : Cases)
        EXPECT_EQ(Case.Candidate->ShouldTrace(Case.Source, Case.Flags), Case.Expected)
            << N(Case.Candidate) << " flags " << std::hex << Case.Flags;
    // This is set after the loop because the table expects the mesh to be skipped while the flag
    // is clear. The same holds for bCastsShadows and the lighting row below.
    Mesh->bTraceable = 1;
    EXPECT_TRUE(Mesh->ShouldTrace(nullptr, TRACE_AllHits));
    Blocker->bCastsShadows = 1;
    EXPECT_TRUE(Blocker->ShouldTrace(nullptr, TRACE_Lighting));
    // Blocking traces ask the source.
    Blocker->bBlockPlayers = 0;
    // Blocker still has bBlockActors, but a pawn is not blocked by an actor blocker. With a null
    // source there is nobody to ask, and the answer is false as well.
    EXPECT_FALSE(Blocker->ShouldTrace(Pawn, TRACE_Others | TRACE_Blocking));
    EXPECT_FALSE(Blocker->ShouldTrace(nullptr, TRACE_Others | TRACE_Blocking));
}

TEST(CollisionSwitches, SwitchingOnTouchesOverlapsAndSwitchingOffEndsThem)
{
    FCollisionFixture F;
    // Around A, none overlapping another: the level info, two plain actors,
    // one based on A, a blocker and one out of reach.
    F.Info->SetCollisionSize(50, 50);
    F.Info->SetCollision(1, 0, 0);
    ALevelTestActor* A = F.Spawn();
    A->SetCollisionSize(10, 10);
    // B and C lie 15 units out on different axes, which puts them about 21.2 units apart: near
    // enough to reach A, too far to reach each other.
    ALevelTestActor* B = F.Collider(FVector(15, 0, 0));
    ALevelTestActor* C = F.Collider(FVector(0, 15, 0));
    ALevelTestActor* Rider = F.Spawn(FVector(0, -15, 0));
    // The base must be stored before A's collision is switched on, since it is the join that keeps
    // Rider from touching A at the same distance as the others.
    Rider->Base = A;
    Rider->SetCollisionSize(10, 10);
    Rider->SetCollision(1, 0, 0);
    ALevelTestActor* Wall = F.Collider(FVector(-15, 0, 0));
    Wall->bBlockActors = 1;
    ALevelTestActor* Far = F.Collider(FVector(100, 0, 0));
    EXPECT_EQ(F.Info->Touching.Num(), 0);
    // Events from the setup are dropped, so the counts below belong to A's switch alone.
    GLevelEvents.clear();

    A->SetCollision(1, 1, 0);
    EXPECT_EQ(A->Touching.Num(), 2);
    EXPECT_TRUE(A->Touching.ContainsItem(B) && A->Touching.ContainsItem(C));
    EXPECT_TRUE(B->Touching.ContainsItem(A) && C->Touching.ContainsItem(A));
    // Two pairs with an event on each side make four.
    EXPECT_EQ(LevelEventsWith("Touch").size(), 4u);
    EXPECT_FALSE(Far->Touching.Num() || Wall->Touching.Num() || Rider->Touching.Num() || F.Info->Touching.Num());
    EXPECT_TRUE(A->bNetUpdatePending);

    // Already on: re-filed, no new touches.
    GLevelEvents.clear();
    A->SetCollision(1, 1, 0);
    EXPECT_TRUE(GLevelEvents.empty());

    // Off: each pair hears of it, the other side first.
    const std::string Order[2] = {N(A->Touching(0)), N(A->Touching(1))};
    A->SetCollision(0, 0, 0);
    EXPECT_EQ(GLevelEvents, (std::vector<std::string>{Order[0] + ".UnTouch(" + N(A) + ")",
                                                       N(A) + ".UnTouch(" + Order[0] + ")",
                                                       Order[1] + ".UnTouch(" + N(A) + ")",
                                                       N(A) + ".UnTouch(" + Order[1] + ")"}));
    EXPECT_EQ(A->Touching.Num() + B->Touching.Num() + C->Touching.Num(), 0);
    // Besides ending its touches, switching off must also take A out of the octree, or later
    // queries could still find it.
    EXPECT_TRUE(A->OctreeNodes.Num() == 0);
}

TEST(CollisionSwitches, WithoutAHashNothingStartsTouching)
{
    FCollisionFixture F;
    ALevelTestActor* B = F.Collider(FVector(5, 0, 0));
    // B lies 5 units from A and would be in reach. Once the collision hash is gone there is
    // nothing to look neighbours up in, yet the flag on A is still stored.
    F.Level->SetActorCollision(0);
    ALevelTestActor* A = F.Spawn();
    A->SetCollisionSize(10, 10);
    A->SetCollision(1, 0, 0);
    EXPECT_EQ(A->Touching.Num() + B->Touching.Num(), 0);
    EXPECT_TRUE(A->bCollideActors);
}

TEST(CollisionSwitches, OnlyAffectPawnsNeedsCollision)
{
    FCollisionFixture F;
    ALevelTestActor* A = F.Spawn();
    // One byte for the argument, one for the end of the list, then a filler. The native must stop
    // on the filler, at Code + 2, even when it refuses the change.
    BYTE Code[] = {EX_True, EX_EndFunctionParms, EX_Nothing};
    auto Run = [&] {
        FFrame Stack(A);
        Stack.Code = Code;
        A->execOnlyAffectPawns(Stack, nullptr);
        EXPECT_EQ(Stack.Code, Code + 2);
    };
    Run();
    EXPECT_FALSE(A->bOnlyAffectPawns);
    // Colliding: switched off and on again, now touching only pawns.
    A->SetCollisionSize(10, 10);
    A->SetCollision(1, 0, 0);
    ALevelTestActor* Other = F.Collider(FVector(15, 0, 0));
    ALevelTestPawn* Pawn = F.Collider<ALevelTestPawn>(FVector(0, -15, 0));
    // Both touches must exist first; otherwise the loss of Other below would prove nothing.
    ASSERT_EQ(A->Touching.Num(), 2);
    Run();
    EXPECT_TRUE(A->bOnlyAffectPawns);
    EXPECT_EQ(A->Touching.Num(), 1);
    EXPECT_TRUE(A->Touching.ContainsItem(Pawn));
    EXPECT_FALSE(Other->Touching.Num());
}

TEST(Touching, AHandlerEndingTheTouchStopsItsSecondHalf)
{
    FCollisionFixture F;
    ALevelTestActor* A = F.Spawn();
    ALevelTestActor* B = F.Spawn();
    // The touch is ended from inside A's own event, before B has been told. B must then hear
    // neither Touch nor UnTouch, so just two events are expected.
    GLevelEventHook = [&](UObject* Receiver, const std::string& Event) {
        if (Receiver == A && Event == "Touch")
            A->EndTouch(B, 0);
    };
    GLevelEvents.clear();
    A->BeginTouch(B);
    EXPECT_EQ(GLevelEvents, (std::vector<std::string>{N(A) + ".Touch(" + N(B) + ")", N(A) + ".UnTouch(" + N(B) + ")"}));
    EXPECT_EQ(A->Touching.Num() + B->Touching.Num(), 0);
    // A touch recorded on one side is completed without a second event on it.
    GLevelEventHook = nullptr;
    // The half-made state is set up by hand: A lists B, but B does not list A.
    A->Touching.AddItem(B);
    GLevelEvents.clear();
    A->BeginTouch(B);
    EXPECT_EQ(GLevelEvents, (std::vector<std::string>{N(B) + ".Touch(" + N(A) + ")"}));
}

TEST(Touching, OverlapIsStrictAndNeedsPrimitives)
{
    FCollisionFixture F;
    ALevelTestActor* A = F.Spawn();
    ALevelTestActor* B = F.Spawn(FVector(20, 0, 0));
    A->CollisionRadius = B->CollisionRadius = 10;
    A->CollisionHeight = B->CollisionHeight = 10;
    // The radii add up to 20 and the actors are exactly 20 apart, which does not count as overlap;
    // 19.9 does. The heights follow the same rule, 10 + 10 against 20.
    EXPECT_FALSE(A->IsOverlapping(B));
    B->Location.X = 19.9f;
    EXPECT_TRUE(A->IsOverlapping(B));
    B->Location = FVector(0, 0, 20);
    EXPECT_FALSE(A->IsOverlapping(B));
    // Joined actors and the level info never overlap.
    B->Location = FVector(5, 0, 0);
    B->Base = A;
    EXPECT_FALSE(A->IsOverlapping(B));
    EXPECT_FALSE(B->IsOverlapping(A));
    EXPECT_FALSE(A->IsOverlapping(F.Info));
    B->Base = nullptr;
    B->bOnlyAffectPawns = 1;
    // The flag is on B while A is asked, so the test must look at both actors. A is not a pawn,
    // hence no overlap.
    EXPECT_FALSE(A->IsOverlapping(B));

    // A mover tests the other's encroachment box against its own mesh box;
    // an actor without a primitive overlaps nothing.
    AMover* Mover = F.Spawn<AMover>();
    UStaticMesh* Box = (UStaticMesh*)UObject::StaticConstructObject(UStaticMesh::StaticClass());
    Box->BoundingBox = FBox(FVector(-50, -50, -50), FVector(50, 50, 50));
    Mover->StaticMesh = Box;
    FCheckResult Hit(1.0f);
    // A stands at the origin inside the mesh box of 50 units each way. The hit record, when one is
    // passed, names the mover.
    EXPECT_TRUE(A->IsOverlapping(Mover, &Hit));
    EXPECT_EQ(Hit.Actor, Mover);
    // With a radius of 10, A now reaches down to x = 60, clear of the mover's box that ends at 50.
    A->Location = FVector(70, 0, 0);
    EXPECT_FALSE(Mover->IsOverlapping(A));
    A->Location = FVector(0, 0, 0);
    ULevel* Level = A->XLevel;
    A->XLevel = nullptr;
    EXPECT_FALSE(Mover->IsOverlapping(A));
    A->XLevel = Level;
    // The mover must drop its pointer before the mesh is deleted, as it outlives the mesh within
    // the fixture.
    Mover->StaticMesh = nullptr;
    delete Box;
}

TEST(Attachment, BonesJoinAndLoopsAreRefused)
{
    FCollisionFixture F;
    ALevelTestActor* Body = F.Spawn();
    ALevelTestActor* Hat = F.Spawn();
    // Body has no mesh yet, so there is no bone to look up and the call fails.
    EXPECT_FALSE(Body->AttachToBone(Hat, FName("Head")));
    USkeletalMesh* Mesh = (USkeletalMesh*)UObject::StaticConstructObject(USkeletalMesh::StaticClass());
    // Placement new on the array appends an element and constructs it there. Root thus gets index
    // 0 and Head index 1.
    new (Mesh->RefBones) FMeshBone();
    Mesh->RefBones(0).Name = FName("Root");
    new (Mesh->RefBones) FMeshBone();
    Mesh->RefBones(1).Name = FName("Head");
    Body->Mesh = Mesh;
    EXPECT_FALSE(Body->AttachToBone(Hat, FName("Foot")));
    EXPECT_FALSE(Body->AttachToBone(nullptr, FName("Head")));
    // The refused calls must leave no trace, so the bone name is set only when the attachment
    // succeeds.
    EXPECT_EQ(Hat->AttachmentBone, FName(NAME_None));
    GLevelEvents.clear();
    EXPECT_TRUE(Body->AttachToBone(Hat, FName("Head")));
    EXPECT_EQ(Hat->Base, Body);
    EXPECT_EQ(Hat->AttachmentBone, FName("Head"));
    EXPECT_EQ(GLevelEvents, (std::vector<std::string>{N(Body) + ".Attach(" + N(Hat) + ")", N(Hat) + ".BaseChange"}));
    // The join is followed upwards from an actor to its bases, so it holds from Hat to Body and
    // not the other way.
    EXPECT_TRUE(Hat->IsJoinedTo(Body));
    EXPECT_FALSE(Body->IsJoinedTo(Hat));

    // The base's own base cannot hang from it: nothing changes.
    ALevelTestActor* Horse = F.Spawn();
    Body->SetBase(Horse);
    Horse->Mesh = Mesh;
    EXPECT_FALSE(Hat->AttachToBone(Body, FName("Root")));
    Hat->Mesh = Mesh;
    // Horse is two links up, Hat to Body to Horse, so the check has to walk the whole chain and
    // not just compare the direct base.
    EXPECT_FALSE(Hat->AttachToBone(Horse, FName("Root")));
    EXPECT_EQ(Horse->AttachmentBone, FName(NAME_None));
    EXPECT_EQ(Horse->Base, nullptr);

    // Detaching clears the base first, then the bone.
    FName BoneSeen;
    // The hook records the bone name at the moment of the event, which makes the order of the two
    // steps visible.
    GLevelEventHook = [&](UObject* Receiver, const std::string& Event) {
        if (Receiver == Hat && Event == "BaseChange")
            BoneSeen = Hat->AttachmentBone;
    };
    EXPECT_TRUE(Body->DetachFromBone(Hat));
    EXPECT_EQ(BoneSeen, FName("Head"));
    EXPECT_EQ(Hat->Base, nullptr);
    EXPECT_EQ(Hat->AttachmentBone, FName(NAME_None));
    EXPECT_FALSE(Body->DetachFromBone(nullptr));
    // Three actors share this mesh, so the pointers are cleared before the fixture and its actors
    // go.
    Body->Mesh = Horse->Mesh = Hat->Mesh = nullptr;
}

TEST(Attachment, ChainsThatLoopEndTheWalk)
{
    FCollisionFixture F;
    ALevelTestActor* A = F.Spawn();
    ALevelTestActor* B = F.Spawn();
    ALevelTestActor* C = F.Spawn();
    // A stored base loop and an owner cycle: the walks stop at the repeat.
    A->Base = B;
    // The loop is made by direct assignment, without going through SetBase.
    B->Base = A;
    EXPECT_TRUE(A->IsJoinedTo(B));
    // C is not in the loop, so this walk has no match to stop it and ends just because it notices
    // the repeat.
    EXPECT_FALSE(A->IsJoinedTo(C));
    C->SetBase(A);
    EXPECT_EQ(C->Base, A);
    A->Base = B->Base = nullptr;
    // Joined through a shared group.
    A->JoinedGroup = B->JoinedGroup = F.Info;
    // C reaches A through its base, and A and B carry the same JoinedGroup. The test thus combines
    // a walk with a group match.
    EXPECT_TRUE(C->IsJoinedTo(B));
    EXPECT_FALSE(C->IsJoinedTo(nullptr));
}

TEST(Attachment, SafeDestroySkipsActorsOnTheirWayOut)
{
    FCollisionFixture F;
    ALevelTestActor* A = F.Spawn();
    ALevelTestActor* B = F.Spawn();
    B->bPendingDelete = 1;
    // B is already marked as pending, so the call must leave bDeleteMe alone; the same call
    // succeeds once the mark is removed.
    A->SafeDestroyActor(B);
    EXPECT_FALSE(B->bDeleteMe);
    A->SafeDestroyActor(nullptr);
    B->bPendingDelete = 0;
    A->SafeDestroyActor(B);
    EXPECT_TRUE(B->bDeleteMe);
}

TEST(Attachment, RelativeRotationUndoesTheBaseTurn)
{
    FCollisionFixture F;
    ALevelTestActor* Base = F.Spawn();
    ALevelTestActor* Rider = F.Spawn();
    // A full turn is 65536 units, so the base is turned by 90 degrees and the rider by 112.5.
    // Relative to the base, 4096 units or 22.5 degrees remain.
    Base->Rotation = FRotator(0, 16384, 0);
    Rider->Rotation = FRotator(0, 16384 + 4096, 0);
    Rider->Base = Base;
    Rider->UpdateRelativeRotation();
    // The mask brings the yaw into 0 to 65535, as the result may come back negative or past a full
    // turn. The tolerance of 2 absorbs rounding.
    EXPECT_NEAR(Rider->RelativeRotation.Yaw & 65535, 4096, 2);
    EXPECT_NEAR(Rider->RelativeRotation.Pitch, 0, 2);
    // A bone attachment keeps its relative rotation.
    Rider->AttachmentBone = FName("Root");
    Rider->RelativeRotation = FRotator(1, 2, 3);
    Rider->UpdateRelativeRotation();
    EXPECT_EQ(Rider->RelativeRotation, FRotator(1, 2, 3));
}
