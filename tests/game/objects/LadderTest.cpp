// Ladder and stair volumes: the markers a ladder volume places when paths
// are built (wall direction, foot, top, their links and planning data) and
// its filter of the circumstantial-action trace; stair volumes are never
// traced.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/objects/XnKvLadder.h"
#include "physics/XnPawn.h"
#include "tests/fixtures/PlaneLevel.h"
#include "tools/BspBuilder.h"
#include "world/XnActCol.h"

namespace
{
// A ladder volume 1200 tall standing on a floor at Z 0 (its location the
// middle, Z 600), climbed up, facing +X when no wall says otherwise; the
// path-building scout far away. The ladder markers' class is 40 high and
// takes part in all-hits traces, so that the top's exclusion shows.
struct FLadderFixture : FPlaneFixture
{
    AScout* Scout;
    AKvLadderVolume* Volume;

    explicit FLadderFixture(UBOOL bFloor = 1)
    {
        static const UBOOL Ready = [] {
            for (UClass* Class : {AScout::StaticClass(), AKvLadder::StaticClass(), AKvLadderVolume::StaticClass(),
                                  AKvStairVolume::StaticClass()})
                AddLevelEvents(Class);
            AActor* Defaults = (AActor*)AKvLadder::StaticClass()->GetDefaultObject();
            Defaults->bStaticTraceable = 1;
            Defaults->CollisionHeight = 40.0f;
            return 1;
        }();
        (void)Ready;
        if (bFloor)
            Planes->AddBox(FBox(FVector(-3000, -3000, -100), FVector(3000, 3000, 0)));
        Scout = Spawn<AScout>(FVector(-2000, -2000, 500));
        Volume = Spawn<AKvLadderVolume>(FVector(0, 0, 600));
        Volume->Brush = BuildBrushBox(FBuilderBox(FBox(FVector(-50, -50, -600), FVector(50, 50, 600))));
        Volume->DrawScale = 1.0f;
        Volume->DrawScale3D = FVector(1, 1, 1);
        Volume->ClimbDir = FVector(0, 0, 1);
        Volume->FaceDir = FVector(1, 0, 0);
        Volume->bAutoPlaceLadders = 1;
        Volume->m_iPlanningFloor = 1;
        Volume->m_iPlanningFloor2 = 2;
    }
    std::vector<AKvLadder*> Markers()
    {
        std::vector<AKvLadder*> Result;
        for (INT i = 0; i < Level->Actors.Num(); i++)
            if (AKvLadder* Marker = Cast<AKvLadder>(Level->Actors(i)))
                Result.push_back(Marker);
        return Result;
    }
};

FLOAT MarkerHeight()
{
    return ((AActor*)AKvLadder::StaticClass()->GetDefaultObject())->CollisionHeight;
}
} // namespace

TEST(LadderMarkers, OnlyWithAutoMarkersAndTheScout)
{
    FLadderFixture F;
    ALadder* Kept = F.Spawn<ALadder>(FVector(500, 0, 50));
    F.Volume->LadderList = Kept;
    F.Volume->bAutoPlaceLadders = 0;
    F.Volume->AddMyMarker(F.Scout);
    F.Volume->bAutoPlaceLadders = 1;
    F.Volume->AddMyMarker(F.Info);
    EXPECT_TRUE(F.Markers().empty());
    EXPECT_EQ(F.Volume->LadderList, Kept) << "not even the list changes";
}

TEST(LadderMarkers, FaceTheNearestWallWithinReach)
{
    // A wall 30 from the volume's middle on +Y and one 50 on -X, both below
    // the ladder's top; a block 250 behind the foot.
    FLadderFixture F;
    F.Planes->AddBox(FBox(FVector(-500, 30, 0), FVector(500, 200, 1100)));
    F.Planes->AddBox(FBox(FVector(-200, -500, 0), FVector(-50, 500, 1100)));
    F.Planes->AddBox(FBox(FVector(-40, -300, 0), FVector(40, -250, 100)));
    F.Volume->PrePivot = FVector(0, 0, 100);
    F.Volume->Location.Z += 100.0f;
    F.Volume->LadderList = F.Spawn<ALadder>(FVector(500, 0, 50));
    F.Volume->AddMyMarker(F.Scout);

    EXPECT_EQ(F.Volume->LadderList, nullptr);
    EXPECT_EQ(F.Volume->PrePivot, FVector(0, 0, 0));
    EXPECT_EQ(F.Volume->Location, FVector(0, 0, 600)) << "the pivot is taken off the location";
    AKvLadder* Foot = F.Volume->m_BottomLadder;
    AKvLadder* Top = F.Volume->m_TopLadder;
    ASSERT_TRUE(Foot && Top);
    EXPECT_EQ(F.Markers().size(), 2u);
    // N is minus the +Y wall's normal: (0, 1, 0), yaw a quarter turn.
    EXPECT_NEAR(Foot->Rotation.Yaw, 16384, 1);
    EXPECT_EQ(Top->Rotation, Foot->Rotation);
    EXPECT_EQ(Foot->m_u8PlanningYaw, 16384 / 255 + 64);
    EXPECT_EQ(Top->m_u8PlanningYaw, Foot->m_u8PlanningYaw);
    EXPECT_NEAR((Foot->Location - FVector(0, 0, MarkerHeight())).Size(), 0.0f, 0.5f);
    EXPECT_NEAR((Top->Location - FVector(0, 30, 1185)).Size(), 0.0f, 0.5f);
    EXPECT_FALSE(Foot->m_bIsTopOfLadder);
    EXPECT_TRUE(Top->m_bIsTopOfLadder);
    EXPECT_EQ(Top->CollisionRadius, 50.0f);
    EXPECT_EQ(Top->CollisionHeight, 20.0f);
    EXPECT_EQ(Foot->m_iPlanningFloor, 1);
    EXPECT_EQ(Foot->m_iPlanningFloor2, 1);
    EXPECT_EQ(Top->m_iPlanningFloor, 2);
    EXPECT_EQ(Top->m_iPlanningFloor2, 2);
    EXPECT_TRUE(Foot->m_bBlockedBeyond) << "the block behind the foot";
    EXPECT_FALSE(Top->m_bBlockedBeyond) << "nothing over the wall's top";
    EXPECT_EQ(Foot->m_OtherEnd, Top);
    EXPECT_EQ(Top->m_OtherEnd, Foot);
    // On two planning floors both stay in all-hits traces.
    EXPECT_TRUE(Top->bStaticTraceable);
    EXPECT_TRUE(Foot->bStaticTraceable);
}

TEST(LadderMarkers, NoWallFloorOrSecondFloor)
{
    {
        // No wall within 100: the volume's own facing (+X).
        FLadderFixture F;
        F.Planes->AddBox(FBox(FVector(-500, 120, 0), FVector(500, 200, 1100)));
        F.Volume->AddMyMarker(F.Scout);
        ASSERT_TRUE(F.Volume->m_BottomLadder && F.Volume->m_TopLadder);
        EXPECT_EQ(F.Volume->m_BottomLadder->Rotation.Yaw, 0);
        EXPECT_EQ(F.Volume->m_BottomLadder->m_u8PlanningYaw, 64);
        EXPECT_NEAR((F.Volume->m_TopLadder->Location - FVector(30, 0, 1185)).Size(), 0.0f, 0.5f);
    }
    {
        // No floor within 10000: no marker at all.
        FLadderFixture F(0);
        F.Volume->AddMyMarker(F.Scout);
        EXPECT_TRUE(F.Markers().empty());
        EXPECT_EQ(F.Volume->m_BottomLadder, nullptr);
        EXPECT_EQ(F.Volume->m_TopLadder, nullptr);
    }
    {
        // One planning floor: the top marker leaves all-hits traces.
        FLadderFixture F;
        F.Volume->m_iPlanningFloor2 = F.Volume->m_iPlanningFloor;
        F.Volume->AddMyMarker(F.Scout);
        ASSERT_TRUE(F.Volume->m_BottomLadder && F.Volume->m_TopLadder);
        EXPECT_FALSE(F.Volume->m_TopLadder->bStaticTraceable);
        EXPECT_TRUE(F.Volume->m_BottomLadder->bStaticTraceable);
    }
}

TEST(LadderTraceFilter, NearTheFootOnlyAnActorFacingTheLadder)
{
    FLadderFixture F;
    AActor* Other = F.Spawn<ALadder>(FVector(0, 0, 0));
    const DWORD Action = TRACE_NoTriggers | TRACE_Volumes;
    // Before the markers exist (or without an actor) the ladder is hit.
    EXPECT_TRUE(F.Volume->ShouldTrace(Other, Action));
    EXPECT_TRUE(F.Volume->ShouldTrace(nullptr, Action));
    // Other traces take the volume rule.
    for (DWORD Flags : {(DWORD)TRACE_AllHits, (DWORD)TRACE_Volumes, (DWORD)TRACE_Level})
        EXPECT_EQ(F.Volume->ShouldTrace(Other, Flags), F.Volume->AVolume::ShouldTrace(Other, Flags)) << Flags;

    F.Volume->AddMyMarker(F.Scout);
    AKvLadder* Foot = F.Volume->m_BottomLadder;
    ASSERT_TRUE(Foot);
    ASSERT_EQ(Foot->Rotation.Yaw, 0);
    struct FCase
    {
        FLOAT Distance;
        INT Yaw; // the actor's facing; the marker faces yaw 0
        UBOOL bHit;
    } Cases[] = {
        {99, 65536 / 6, 0}, // 60 degrees away: dot 0.5
        {99, 0, 1},
        {99, 65536 / 16, 1}, // 22.5 degrees: dot 0.92
        {101, 65536 / 6, 1},
        {101, 32768, 1},
    };
    for (const FCase& C : Cases)
    {
        Other->Location = Foot->Location - FVector(C.Distance, 0, 0);
        Other->Rotation = FRotator(0, C.Yaw, 0);
        EXPECT_EQ(F.Volume->ShouldTrace(Other, Action), C.bHit) << C.Distance << " " << C.Yaw;
    }
}

TEST(StairVolume, NoTraceHitsIt)
{
    FLadderFixture F;
    AKvStairVolume* Stairs = F.Spawn<AKvStairVolume>();
    for (DWORD Flags : {(DWORD)TRACE_NoTriggers, (DWORD)(TRACE_Volumes | TRACE_Others), (DWORD)TRACE_AllHits,
                        (DWORD)TRACE_WorldGeometry, 0xFFFFFFFFu})
    {
        EXPECT_FALSE(Stairs->ShouldTrace(F.Scout, Flags)) << Flags;
        EXPECT_FALSE(Stairs->ShouldTrace(nullptr, Flags)) << Flags;
    }
}
