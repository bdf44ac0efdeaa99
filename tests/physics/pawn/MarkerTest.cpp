// Scout placement and the markers put into the navigation network before
// paths are built: ladder points of a ladder volume, AI markers, warp-zone
// markers.
#include <gtest/gtest.h>

#include <cmath>

#include "PhysicsTestPawn.h"
#include "tests/fixtures/BuilderRooms.h"

namespace
{
struct FMarkerFixture : FPlaneFixture
{
    AScout* Scout;

    FMarkerFixture()
    {
        static const UBOOL Ready = [] {
            for (UClass* Class : {AScout::StaticClass(), AAutoLadder::StaticClass(), AAIMarker::StaticClass(),
                                  AWarpZoneMarker::StaticClass(), ALadderVolume::StaticClass(),
                                  AAIScript::StaticClass(), AWarpZoneInfo::StaticClass()})
                AddLevelEvents(Class);
            return 1;
        }();
        (void)Ready;
        Scout = Spawn<AScout>(FVector(-2000, -2000, 500));
        Enter(Scout);
        Scout->CollisionRadius = 20.0f;
        Scout->CollisionHeight = 40.0f;
    }
    // The actors of Class in the level, in list order.
    template <class T>
    std::vector<T*> All()
    {
        std::vector<T*> Result;
        for (INT i = 0; i < Level->Actors.Num(); i++)
            if (T* Actor = Cast<T>(Level->Actors(i)))
                Result.push_back(Actor);
        return Result;
    }
};
} // namespace

TEST(ScoutPlacement, StandsOnlyOnWalkableFloorWithinTenDrops)
{
    struct FCase
    {
        const char* What;
        FLOAT NormalZ;   // of the ramp under the start (1: flat floor)
        FLOAT StartZ;
        UBOOL Found;
    };
    const FCase Cases[] = {
        {"flat floor on the fifth drop", 1.0f, 490.0f, 1},
        {"flat floor on the ninth drop", 1.0f, 40.0f + 850.0f, 1},
        {"flat floor only on the tenth drop", 1.0f, 40.0f + 950.0f, 0},
        {"a slope of normal Z 0.7 holds", 0.7f, 300.0f, 1},
        {"a slope of normal Z 0.69 does not", 0.69f, 300.0f, 0},
    };
    for (const FCase& C : Cases)
    {
        FMarkerFixture F;
        if (C.NormalZ == 1.0f)
            F.Planes->AddBox(FBox(FVector(-1000, -1000, -100), FVector(1000, 1000, 0)));
        else
            F.Planes->AddRamp(FBox(FVector(-5000, -1000, -5000), FVector(5000, 1000, 100)), FVector(0, 0, 0),
                              FVector(std::sqrt(1.0f - C.NormalZ * C.NormalZ), 0, C.NormalZ));
        EXPECT_EQ(F.Scout->findStart(FVector(0, 0, C.StartZ)), C.Found) << C.What;
    }
    // Refused at the start: 0 at once.
    FMarkerFixture F;
    F.Planes->AddBox(FBox(FVector(-1000, -1000, -100), FVector(1000, 1000, 0)));
    EXPECT_FALSE(F.Scout->findStart(FVector(0, 0, -50)));
}

TEST(LadderVolume, TopCentreAndAutoPlacedLadders)
{
    FMarkerFixture F;
    F.Planes->AddBox(FBox(FVector(-3000, -3000, -100), FVector(3000, 3000, 0)));
    // 1200 tall, standing on the floor, climbed up.
    ALadderVolume* Volume = F.Spawn<ALadderVolume>(FVector(0, 0, 600));
    Volume->Brush = BuildBrushBox(FBuilderBox(FBox(FVector(-50, -50, -600), FVector(50, 50, 600))));
    Volume->DrawScale = 1.0f;
    Volume->DrawScale3D = FVector(1, 1, 1);
    Volume->ClimbDir = FVector(0, 0, 1);
    EXPECT_EQ(Volume->FindCenter(), FVector(0, 0, 0));
    const FVector Top = Volume->FindTop(FVector(0, 0, 1100));
    EXPECT_NEAR(Top.Z, 1200.0f, 1.0f);

    // No climbing direction: the probe never leaves; it stops at the world's
    // edge with no top (as does a volume holding every probe).
    Volume->ClimbDir = FVector(0, 0, 0);
    EXPECT_EQ(Volume->FindTop(FVector(0, 0, 600)), FVector(0, 0, 0));
    Volume->ClimbDir = FVector(0, 0, 1);

    // Not asked for, or no scout: nothing placed.
    Volume->AddMyMarker(F.Scout);
    Volume->bAutoPlaceLadders = 1;
    Volume->AddMyMarker(F.Info);
    EXPECT_TRUE(F.All<AAutoLadder>().empty());
    Volume->AddMyMarker(F.Scout);
    const std::vector<AAutoLadder*> Ladders = F.All<AAutoLadder>();
    ASSERT_EQ(Ladders.size(), 2u);
    const FLOAT Height = ((AActor*)AAutoLadder::StaticClass()->GetDefaultObject())->CollisionHeight;
    EXPECT_NEAR(Ladders[0]->Location.Z, Height, 1.0f);
    EXPECT_NEAR(Ladders[1]->Location.Z, 1195.0f, 1.0f);
    EXPECT_EQ(Volume->LadderList, nullptr);
}

TEST(PathMarkers, AIScriptsAndWarpZonesGetTheirMarkers)
{
    FMarkerFixture F;
    F.Planes->AddBox(FBox(FVector(-3000, -3000, -100), FVector(3000, 3000, 0)));
    AAIScript* Script = F.Spawn<AAIScript>(FVector(0, 0, 500));
    Script->CollisionHeight = 20.0f;
    Script->AddMyMarker(F.Scout);
    EXPECT_TRUE(F.All<AAIMarker>().empty());
    // Far above the floor: the marker stands 40 above the bottom of the
    // script's cylinder.
    Script->bNeedsMarker = 1;
    Script->AddMyMarker(F.Scout);
    ASSERT_NE(Script->MyMarker, nullptr);
    EXPECT_EQ(Script->MyMarker->Location, FVector(0, 0, 520));
    EXPECT_EQ(Script->MyMarker->MarkedScript, Script);
    // Near the floor: the marker stands where the scout landed.
    AAIScript* Low = F.Spawn<AAIScript>(FVector(500, 0, 60));
    Low->bNeedsMarker = 1;
    Low->AddMyMarker(F.Scout);
    ASSERT_NE(Low->MyMarker, nullptr);
    EXPECT_NEAR(Low->MyMarker->Location.Z, 40.0f, 1.0f);

    AWarpZoneInfo* Zone = F.Spawn<AWarpZoneInfo>(FVector(1000, 0, 200));
    F.Scout->Region.Zone = nullptr;
    Zone->Region.Zone = nullptr;
    Zone->AddMyMarker(F.Scout);
    const std::vector<AWarpZoneMarker*> Markers = F.All<AWarpZoneMarker>();
    ASSERT_EQ(Markers.size(), 1u);
    EXPECT_EQ(Markers[0]->MarkedWarpZone, Zone);
    EXPECT_NEAR(Markers[0]->Location.Z, 40.0f, 1.0f);
    EXPECT_EQ(F.Scout->CollisionRadius, 40.0f);
}
