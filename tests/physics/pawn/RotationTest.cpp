// The rotation step and the per-component turn; projectiles, trailers and
// root motion.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "PhysicsTestPawn.h"
#include "mesh/XnSkeletalMeshInstance.h"
#include "tests/fixtures/EventStandIns.h"

namespace
{
INT EndedRotations()
{
    return (INT)LevelEventsWith("EndedRotation").size();
}

struct FTurnFixture : FPlaneFixture
{
    ALevelTestActor* Actor;
    FTurnFixture()
    {
        AddWalkPawnEvents();
        GLevelEvents.clear();
        Actor = Spawn(FVector(0, 0, 500));
        Actor->bMovable = 1;
    }
};

// The turn by signed 16-bit differences: the shorter way, a half turn
// going up from a higher start and down from a lower one.
INT ReferenceTurn(BYTE bFixed, BYTE bToDesired, INT Current, INT Desired, INT Rate)
{
    const INT C = Current & 0xFFFF, D = Desired & 0xFFFF;
    const int64_t Magnitude = Rate < 0 ? -(int64_t)Rate : (int64_t)Rate;
    int64_t Result = C;
    if (Rate == 0)
        return C;
    if (bFixed && !bToDesired)
        Result = (int64_t)C + Rate;
    else if (bFixed)
    {
        const int64_t Span = Rate > 0 ? (D - C) & 0xFFFF : (C - D) & 0xFFFF;
        Result = Rate > 0 ? C + std::min(Magnitude, Span) : C - std::min(Magnitude, Span);
    }
    else if (bToDesired)
    {
        int64_t Diff = (int16_t)(uint16_t)(D - C);
        if (Diff == -32768 && C > D)
            Diff = 32768;
        Result = Diff >= 0 ? C + std::min(Magnitude, Diff) : C - std::min(Magnitude, -Diff);
    }
    return (INT)(Result & 0xFFFF);
}
} // namespace

TEST(RotationStep, FixedTurnCases)
{
    FTurnFixture F;
    struct
    {
        BYTE bFixed, bToDesired;
        INT Current, Desired, Rate, Want;
    } Cases[] = {
        {0, 1, 65000, 500, 1000, 464},   // across 0, the shorter way
        {0, 1, 500, 65000, -1000, 65036}, // only the rate's magnitude counts
        {1, 1, 500, 1000, -300, 200},    // the rate's direction, the longer way
        {1, 1, 500, 65000, 1000, 1500},
        {1, 1, 500, 600, 1000, 600},     // stops at the desired
        {1, 0, 65500, 0, 100, 64},
        {1, 0, -1, 0, 0, 65535},         // no rate: the current, masked
        {0, 0, 70000, 0, 100, 4464},     // no flag: no turn
        {0, 1, 0, 32768, 100, 65436},    // a half turn up from below goes down
        {0, 1, 32768, 0, 100, 32868},    // and from above goes up
        {1, 0, 0, 0, INT_MAX, 65535},    // any rate wraps
    };
    for (const auto& Case : Cases)
    {
        F.Actor->bFixedRotationDir = Case.bFixed;
        F.Actor->bRotateToDesired = Case.bToDesired;
        EXPECT_EQ(F.Actor->fixedTurn(Case.Current, Case.Desired, Case.Rate), Case.Want)
            << Case.Current << " " << Case.Desired << " " << Case.Rate;
    }
    // Against the signed 16-bit reference on random triples.
    std::mt19937 Random(7);
    std::uniform_int_distribution<INT> Angle(-200000, 200000), Rate(-70000, 70000);
    INT Mismatches = 0;
    for (INT i = 0; i < 1000000; i++)
    {
        const BYTE bFixed = i & 1, bToDesired = (i >> 1) & 1;
        F.Actor->bFixedRotationDir = bFixed;
        F.Actor->bRotateToDesired = bToDesired;
        const INT C = Angle(Random), D = Angle(Random), R = Rate(Random);
        const INT Got = F.Actor->fixedTurn(C, D, R), Want = ReferenceTurn(bFixed, bToDesired, C, D, R);
        if (Got != Want && Mismatches++ < 5)
            ADD_FAILURE() << (INT)bFixed << (INT)bToDesired << " " << C << " " << D << " " << R << ": " << Got
                          << " vs " << Want;
    }
    EXPECT_EQ(Mismatches, 0);
}

TEST(RotationStep, TurnsAtTheRateAndEndsOnce)
{
    FTurnFixture F;
    ALevelTestActor* A = F.Actor;
    A->bRotateToDesired = 1;
    A->DesiredRotation = FRotator(0, 1000, 0);
    // 10 x 0.05 truncates to 0: never a turn.
    A->RotationRate = FRotator(0, 10, 0);
    for (INT i = 0; i < 5; i++)
        A->physicsRotation(0.05f);
    EXPECT_EQ(A->Rotation, FRotator(0, 0, 0));
    EXPECT_EQ(EndedRotations(), 0);

    A->RotationRate = FRotator(0, 8000, 0);
    A->physicsRotation(0.1f);
    EXPECT_EQ(A->Rotation, FRotator(0, 800, 0));
    EXPECT_TRUE(A->bCollisionChanged);
    EXPECT_EQ(EndedRotations(), 0);
    A->physicsRotation(0.1f);
    EXPECT_EQ(A->Rotation, FRotator(0, 1000, 0));
    EXPECT_EQ(EndedRotations(), 1);
    A->physicsRotation(0.1f);
    EXPECT_EQ(EndedRotations(), 1);

    // A desired yaw outside 0..65535 is reached on its low 16 bits, once.
    A->DesiredRotation = FRotator(0, 65536 + 1200, 0);
    A->physicsRotation(0.1f);
    EXPECT_EQ(A->Rotation.Yaw, 1200);
    EXPECT_EQ(EndedRotations(), 2);
    A->physicsRotation(0.1f);
    EXPECT_EQ(EndedRotations(), 2);

    // Without either flag nothing turns.
    A->bRotateToDesired = 0;
    A->DesiredRotation = FRotator(0, 0, 0);
    A->physicsRotation(0.1f);
    EXPECT_EQ(A->Rotation.Yaw, 1200);
    // A fixed direction turns every component by its rate.
    A->bFixedRotationDir = 1;
    A->RotationRate = FRotator(100, -200, 300);
    A->physicsRotation(1.0f);
    EXPECT_EQ(A->Rotation, FRotator(100, 1000, 300));
}

namespace
{
INT ProjectileHits()
{
    return (INT)LevelEventsWith("HitWall").size();
}

struct FProjectileFixture : FPlaneFixture
{
    ALevelTestActor* Shot;
    FProjectileFixture()
    {
        AddWalkPawnEvents();
        GLevelEvents.clear();
        Shot = Spawn(FVector(0, 0, 500));
        Shot->bMovable = 1;
        Shot->bCollideWorld = 1;
        Shot->SetCollisionSize(5.0f, 5.0f);
        Shot->Physics = PHYS_Projectile;
        Enter(Shot);
    }
};
} // namespace

TEST(Projectile, OnePassAtTheUpdatedVelocity)
{
    FProjectileFixture F;
    F.Shot->Velocity = FVector(100, 0, 0);
    F.Shot->Acceleration = FVector(0, 0, -200);
    F.Shot->physProjectile(0.1f, 0);
    // V += A x dt first, then the move spans the whole step.
    EXPECT_NEAR((F.Shot->Location - FVector(10, 0, 498)).Size(), 0.0f, 1e-3f);
    EXPECT_NEAR((F.Shot->Velocity - FVector(100, 0, -20)).Size(), 0.0f, 1e-2f);
    EXPECT_EQ(F.Planes->CallsOf("MoveActor").size(), 1u);

    // No time passed: the velocity stays.
    F.Shot->physProjectile(0.0f, 0);
    EXPECT_NEAR((F.Shot->Velocity - FVector(100, 0, -20)).Size(), 0.0f, 1e-2f);
}

TEST(Projectile, BouncesGiveTimeBackTwiceAndEventsMayEndIt)
{
    FProjectileFixture F;
    // A wall 20 ahead; every pass moves the whole step's distance.
    F.Planes->AddBox(FBox(FVector(30, -500, 0), FVector(60, 500, 1000)));
    F.Shot->bBounce = 1;
    F.Shot->Velocity = FVector(1000, 0, 0);
    F.Shot->physProjectile(0.1f, 0);
    EXPECT_EQ(ProjectileHits(), 3);
    const auto Moves = F.Planes->CallsOf("MoveActor");
    ASSERT_EQ(Moves.size(), 3u);
    for (const FPlaneCall& Move : Moves)
        EXPECT_EQ(Move.Delta, FVector(100, 0, 0));
    // A bouncer keeps the velocity the events left.
    EXPECT_EQ(F.Shot->Velocity, FVector(1000, 0, 0));

    // Destroyed by the event: nothing more.
    FProjectileFixture G;
    G.Planes->AddBox(FBox(FVector(30, -500, 0), FVector(60, 500, 1000)));
    G.Shot->bBounce = 1;
    G.Shot->Velocity = FVector(1000, 0, 0);
    G.Planes->Calls.clear();
    GLevelEventHook = [](UObject* Receiver, const std::string& Event) {
        if (Event == "HitWall")
            ((AActor*)Receiver)->XLevel->DestroyActor((AActor*)Receiver);
    };
    G.Shot->physProjectile(0.1f, 0);
    EXPECT_EQ(ProjectileHits(), 1);
    EXPECT_TRUE(G.Shot->bDeleteMe);

    // Out of every zone: destroyed before it moves.
    FProjectileFixture H;
    H.Shot->Region.ZoneNumber = 0;
    H.Shot->physProjectile(0.1f, 0);
    EXPECT_TRUE(H.Shot->bDeleteMe);
    EXPECT_TRUE(H.Planes->CallsOf("MoveActor").empty());
}

TEST(Trailer, FollowsItsOwnerPointingAway)
{
    FPlaneFixture F;
    ALevelTestActor* Owner = F.Spawn(FVector(100, 50, 500));
    ALevelTestActor* Trail = F.Spawn(FVector(0, 0, 500), Owner);
    Trail->bMovable = 1;
    Trail->physTrailer(0.1f);
    EXPECT_EQ(Trail->Location, Owner->Location);
    EXPECT_EQ(Trail->Rotation, FRotator(16384, 0, 0));
    Owner->Velocity = FVector(300, 0, 0);
    Trail->physTrailer(0.1f);
    EXPECT_EQ(Trail->Rotation, (-Owner->Velocity).Rotation());
    EXPECT_EQ(std::abs(Trail->Rotation.Yaw), 32767);
    // A sprite only follows.
    Trail->DrawType = 1;
    Trail->Rotation = FRotator(0, 0, 0);
    Owner->Location = FVector(0, 0, 600);
    Trail->physTrailer(0.1f);
    EXPECT_EQ(Trail->Location, FVector(0, 0, 600));
    EXPECT_EQ(Trail->Rotation, FRotator(0, 0, 0));
    // Based, or without an owner: nothing.
    Trail->SetOwner(nullptr);
    Trail->physTrailer(0.1f);
    EXPECT_EQ(Trail->Location, FVector(0, 0, 600));
}

namespace
{
// A skeletal mesh that hands its one instance to the actor. The instance has
// no owner of its own, so its root queries answer from the root the test
// sets; its mode is the one the test gives.
class URootMesh : public USkeletalMesh
{
    DECLARE_ENGINE_CLASS(URootMesh, USkeletalMesh, 0, PawnTest)
public:
    UMeshInstance* Instance = nullptr;
    URootMesh() {}
    UMeshInstance* MeshGetInstance(const AActor* Actor) override
    {
        ((AActor*)Actor)->MeshInstance = Instance;
        return Instance;
    }
};
} // namespace
IMPLEMENT_CLASS(URootMesh)

TEST(RootMotion, MovesByTheRootAndStopsWithoutASkeleton)
{
    FPlaneFixture F;
    ALevelTestActor* A = F.Spawn(FVector(0, 0, 500));
    A->bMovable = 1;
    A->Rotation = FRotator(0, 1000, 0);
    A->DesiredRotation = FRotator(0, 5000, 0);
    URootMesh* Mesh = (URootMesh*)UObject::StaticConstructObject(URootMesh::StaticClass());
    USkeletalMeshInstance* Instance =
        (USkeletalMeshInstance*)UObject::StaticConstructObject(USkeletalMeshInstance::StaticClass());
    Mesh->Instance = Instance;
    A->Mesh = Mesh;

    // Mode 0: no move; the desired rotation follows the rotation.
    Instance->RootMotionMode = 0;
    Instance->RootLocation = FVector(10, 0, 0);
    A->Velocity = FVector(50, 0, 0);
    A->physRootMotion(0.1f);
    EXPECT_TRUE(F.Planes->Calls.empty());
    EXPECT_EQ(A->DesiredRotation, FRotator(0, 1000, 0));
    EXPECT_EQ(A->Velocity, FVector(0, 0, 0));

    // Locked: turned by previous minus current root yaw, moved by current
    // minus previous root location; the velocity measured.
    Instance->RootMotionMode = 1;
    Instance->LastRootRotation = FRotator(0, 300, 0);
    Instance->RootRotation = FRotator(0, 100, 0);
    A->physRootMotion(0.1f);
    ASSERT_EQ(F.Planes->CallsOf("MoveActor").size(), 1u);
    EXPECT_EQ(F.Planes->Calls[0].Delta, FVector(10, 0, 0));
    EXPECT_EQ(A->Rotation, FRotator(0, 1200, 0));
    EXPECT_EQ(A->DesiredRotation, FRotator(0, 1200, 0));
    EXPECT_NEAR(A->Velocity.X, 100.0f, 1e-3f);
    // The deltas were taken: the next step stands still.
    A->physRootMotion(0.1f);
    EXPECT_EQ(A->Location, FVector(10, 0, 500));
    EXPECT_EQ(A->Velocity, FVector(0, 0, 0));
    // No time passed: the velocity stays.
    Instance->RootLocation = FVector(20, 0, 0);
    A->Velocity = FVector(7, 0, 0);
    A->physRootMotion(0.0f);
    EXPECT_EQ(A->Location, FVector(20, 0, 500));
    EXPECT_EQ(A->Velocity, FVector(7, 0, 0));

    // An instance that is not skeletal, or no mesh: stopped, not moved.
    Mesh->Instance = (UMeshInstance*)UObject::StaticConstructObject(ULodMeshInstance::StaticClass());
    for (UMesh* Which : {(UMesh*)Mesh, (UMesh*)nullptr})
    {
        A->Mesh = Which;
        A->Velocity = A->Acceleration = FVector(1, 2, 3);
        F.Planes->Calls.clear();
        A->physRootMotion(0.1f);
        EXPECT_EQ(A->Velocity, FVector(0, 0, 0));
        EXPECT_EQ(A->Acceleration, FVector(0, 0, 0));
        EXPECT_TRUE(F.Planes->Calls.empty());
    }
}
