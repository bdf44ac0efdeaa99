// The level's line and point checks, free spots and the trace natives.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "WorldTestSupport.h"
#include "materials/XnTexture.h"
#include "mesh/XnTerrainInfo.h"
#include "script/XnNative.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/ScriptAssembler.h"

namespace
{
const FVector Zero(0, 0, 0);

// The actors of a hit list, in order.
std::vector<AActor*> ActorsOf(const FCheckResult* List)
{
    std::vector<AActor*> Result;
    for (; List; List = List->Next)
        Result.push_back(List->Actor);
    return Result;
}

// A flat terrain at height Z, 32 x 32 vertices 64 apart around the origin.
ATerrainInfo* SpawnFlatTerrain(FCollisionFixture& F, FLOAT Z)
{
    ATerrainInfo* Terrain = F.Spawn<ATerrainInfo>(FVector(0, 0, Z));
    UTexture* Map = ConstructObject<UTexture>(UTexture::StaticClass(), F.Level->GetOuter());
    Map->Format = TEXF_G16;
    Map->Init(32, 32);
    _WORD* Heights = (_WORD*)Map->Mips(0).DataArray.GetData();
    for (INT i = 0; i < 32 * 32; i++)
        Heights[i] = 32767;
    Terrain->TerrainMap = Map;
    Terrain->TerrainScale = FVector(64, 64, 64);
    // Built as an edit would, without rebuilding the zones' terrain lists.
    Terrain->SetupSectors();
    Terrain->UpdateCoords();
    Terrain->Update(0.0f, 0, 0, 0, 0, 0);
    // Reached through its zone's terrain list only, as map terrain is.
    Terrain->SetCollision(0, 0, 0);
    return Terrain;
}

// A terrain zone over the whole space below z 1000 holding one flat terrain
// at height Z.
ATerrainInfo* AddTerrain(FCollisionFixture& F, FLOAT Z)
{
    AZoneInfo* Zone = F.AddZone(1, FBox(FVector(-1e5f, -1e5f, -1e5f), FVector(1e5f, 1e5f, 1000)));
    Zone->bTerrainZone = 1;
    F.Level->TerrainZones.AddItem(Zone);
    ATerrainInfo* Terrain = SpawnFlatTerrain(F, Z);
    Terrain->bWorldGeometry = 1;
    Zone->Terrains.AddUniqueItem(Terrain);
    return Terrain;
}
} // namespace

TEST(LineChecks, AMissHitsNothing)
{
    FCollisionFixture F;
    FMemStackMark Mark(GMem);
    EXPECT_EQ(F.Level->MultiLineCheck(GMem, FVector(100, 0, 0), Zero, Zero, F.Info, TRACE_AllColliding, nullptr),
              nullptr);
    Mark.Pop();
    FCheckResult Hit(0.5f);
    Hit.Actor = F.Info;
    EXPECT_EQ(F.Level->SingleLineCheck(Hit, nullptr, FVector(100, 0, 0), Zero, TRACE_AllColliding), 1);
    EXPECT_EQ(Hit.Time, 1.0f);
    EXPECT_EQ(Hit.Actor, nullptr);
}

TEST(LineChecks, ActorsCountOnlyJustPastTheWorldHit)
{
    FCollisionFixture F;
    F.AddSolid(FBox(FVector(100, -100, -100), FVector(100.5f, 100, 100)));
    ALevelTestActor* Near = F.Collider(FVector(114, 0, 0));
    ALevelTestActor* Beyond = F.Collider(FVector(116, 40, 0));
    (void)Beyond;
    ALevelTestActor* Front = F.Collider(FVector(50, 0, 0));
    FMemStackMark Mark(GMem);
    // The wall is hit half way; the actor 4 units past that counts, 6 not.
    const FVector Start(0, 0, 0), End(200, 0, 0);
    FCheckResult* List = F.Level->MultiLineCheck(GMem, End, Start, Zero, F.Info, TRACE_AllColliding, nullptr);
    EXPECT_EQ(ActorsOf(List), (std::vector<AActor*>{Front, F.Info, Near}));
    for (FCheckResult* Hit = List; Hit && Hit->Next; Hit = Hit->Next)
        EXPECT_LE(Hit->Time, Hit->Next->Time);
    // Half a unit short of the wall.
    EXPECT_FLOAT_EQ(List->Next->Time, 0.4975f);
    EXPECT_NEAR(List->Next->Next->Time, 104.0f / 200.0f, 0.002f);
    EXPECT_EQ(ActorsOf(F.Level->MultiLineCheck(GMem, FVector(200, 40, 0), FVector(0, 40, 0), Zero, F.Info,
                                               TRACE_AllColliding, nullptr)),
              (std::vector<AActor*>{F.Info}));
    // Without the level info the BSP is left out.
    EXPECT_EQ(ActorsOf(F.Level->MultiLineCheck(GMem, End, Start, Zero, nullptr, TRACE_AllColliding, nullptr)),
              (std::vector<AActor*>{Front, Near}));
    // Stopping at the first hit: the BSP hit keeps the actors out.
    EXPECT_EQ(ActorsOf(F.Level->MultiLineCheck(GMem, FVector(200, 0, 0), FVector(80, 0, 0), Zero, F.Info,
                                               TRACE_AllColliding | TRACE_StopAtFirstHit, nullptr)),
              (std::vector<AActor*>{F.Info}));
    Mark.Pop();
}

TEST(LineChecks, TerrainShortensTheRestAndCanStopIt)
{
    FCollisionFixture F;
    ATerrainInfo* Terrain = AddTerrain(F, 0);
    ALevelTestActor* Above = F.Collider(FVector(0, 0, 50));
    ALevelTestActor* Listed = F.Collider(FVector(0, 0, -28));
    ALevelTestActor* Lost = F.Collider(FVector(0, 0, -32));
    (void)Lost;
    FMemStackMark Mark(GMem);
    const FVector Start(0, 0, 100), End(0, 0, -100);
    FCheckResult* List = F.Level->MultiLineCheck(GMem, End, Start, Zero, F.Info, TRACE_AllColliding, nullptr);
    EXPECT_EQ(ActorsOf(List), (std::vector<AActor*>{Above, Terrain, Listed}));
    EXPECT_FLOAT_EQ(List->Next->Time, 0.4975f) << "half a unit before the surface";
    EXPECT_EQ(ActorsOf(F.Level->MultiLineCheck(GMem, End, Start, Zero, F.Info,
                                               TRACE_AllColliding | TRACE_StopAtFirstHit, nullptr)),
              (std::vector<AActor*>{Terrain}));
    // Lighting traces skip terrain unless every hit counts.
    EXPECT_EQ(ActorsOf(F.Level->MultiLineCheck(GMem, End, FVector(0, 0, 30), Zero, F.Info,
                                               TRACE_Level | TRACE_Lighting, nullptr)),
              (std::vector<AActor*>{}));
    // A terrain hit lying in another zone is no hit.
    F.Level->TerrainZones(0)->Terrains.Empty();
    AZoneInfo* Other = F.AddZone(2, FBox(FVector(-10, -10, 2000), FVector(10, 10, 2010)));
    Other->bTerrainZone = 1;
    Other->Terrains.AddItem(Terrain);
    F.Level->TerrainZones(0) = Other;
    EXPECT_EQ(F.Level->MultiLineCheck(GMem, FVector(500, 0, -100), FVector(500, 0, 100), Zero, F.Info, TRACE_Level,
                                      nullptr),
              nullptr);
    Mark.Pop();
}

TEST(LineChecks, AtMost128HitsOfEveryKind)
{
    FCollisionFixture F;
    AZoneInfo* Zone = F.AddZone(1, FBox(FVector(-1e5f, -1e5f, -1e5f), FVector(1e5f, 1e5f, 1e5f)));
    Zone->bTerrainZone = 1;
    F.Level->TerrainZones.AddItem(Zone);
    ATerrainInfo* Terrain = SpawnFlatTerrain(F, 0);
    for (INT i = 0; i < 130; i++)
        Zone->Terrains.AddItem(Terrain);
    // Off the terrain's plane: a terrain hit inside solid would lie in no
    // terrain zone.
    F.AddSolid(FBox(FVector(-10, -10, -40), FVector(10, 10, -20)));
    F.Collider(FVector(0, 0, 60));
    FMemStackMark Mark(GMem);
    INT Count = 0;
    for (FCheckResult* Hit = F.Level->MultiLineCheck(GMem, FVector(0, 0, -100), FVector(0, 0, 100), Zero, F.Info,
                                                     TRACE_AllColliding, nullptr);
         Hit; Hit = Hit->Next)
        Count++;
    EXPECT_EQ(Count, 128);
    Mark.Pop();
}

TEST(LineChecks, SingleChecksSkipTheSourceAndFakeBackdropsForLight)
{
    FCollisionFixture F;
    ALevelTestActor* Owner = F.Collider(FVector(50, 0, 0));
    ALevelTestActor* Source = F.Spawn();
    Source->Owner = Owner;
    Owner->Owner = Source; // a legal owner cycle
    ALevelTestActor* Target = F.Collider(FVector(80, 0, 0));
    FCheckResult Hit(1.0f);
    EXPECT_EQ(F.Level->SingleLineCheck(Hit, Source, FVector(200, 0, 0), Zero, TRACE_AllColliding), 0);
    EXPECT_EQ(Hit.Actor, Target);
    EXPECT_EQ(F.Level->SingleLineCheck(Hit, nullptr, FVector(200, 0, 0), Zero, TRACE_AllColliding), 0);
    EXPECT_EQ(Hit.Actor, Owner);

    // Light passes a fake backdrop and actors that cast no shadow.
    FCollisionFixture G;
    G.AddSolid(FBox(FVector(100, -100, -100), FVector(110, 100, 100)), 0x80);
    G.AddSolid(FBox(FVector(300, -100, -100), FVector(310, 100, 100)), 0x80 | 0x40000);
    G.Collider(FVector(50, 0, 0));
    const DWORD Light = TRACE_AllColliding | TRACE_Lighting;
    EXPECT_EQ(G.Level->SingleLineCheck(Hit, nullptr, FVector(200, 0, 0), Zero, Light), 1);
    EXPECT_EQ(G.Level->SingleLineCheck(Hit, nullptr, FVector(400, 0, 0), FVector(200, 0, 0), Light), 0);
    EXPECT_EQ(Hit.Actor, G.Info);
    EXPECT_EQ(G.Level->SingleLineCheck(Hit, nullptr, FVector(200, 0, 0), Zero, TRACE_AllColliding), 0);
}

TEST(PointChecks, WorldGeometryAndNearestOverlaps)
{
    FCollisionFixture F;
    ALevelTestPawn* Pawn = F.Collider<ALevelTestPawn>(FVector(0, 0, 0));
    FCheckResult Hit(1.0f);
    // A box touching only a pawn is free of world geometry.
    EXPECT_EQ(F.Level->EncroachingWorldGeometry(Hit, FVector(5, 0, 0), FVector(5, 5, 5), 0, F.Info, nullptr), 0);
    F.AddSolid(FBox(FVector(8, -100, -100), FVector(100, 100, 100)));
    EXPECT_EQ(F.Level->EncroachingWorldGeometry(Hit, FVector(5, 0, 0), FVector(5, 5, 5), 0, F.Info, nullptr), 1);
    EXPECT_EQ(Hit.Actor, F.Info);

    // Equal distances keep the first; the ignored actor alone is no overlap.
    FCollisionFixture G;
    ALevelTestActor* A = G.Collider(FVector(0, 0, 0));
    ALevelTestActor* B = G.Collider(FVector(3, 0, 0));
    FMemStackMark Mark(GMem);
    const std::vector<AActor*> Order = ActorsOf(G.Level->MultiPointCheck(GMem, Zero, FVector(1, 1, 1), 0, G.Info, 1,
                                                                         0, 0, nullptr));
    ASSERT_EQ(Order.size(), 2u);
    Mark.Pop();
    EXPECT_EQ(G.Level->SinglePointCheck(Hit, Zero, FVector(1, 1, 1), 0, G.Info, 1), 0);
    EXPECT_EQ(Hit.Actor, Order[0]);
    EXPECT_EQ(G.Level->SinglePointCheck(Hit, Order[0], Zero, FVector(1, 1, 1), 0, G.Info, 1), 0);
    EXPECT_EQ(Hit.Actor, Order[1]);
    EXPECT_EQ(G.Level->SinglePointCheck(Hit, A, FVector(-9, 0, 0), FVector(0, 0, 0), 0, G.Info, 1), 1);
    (void)B;
    (void)Pawn;
}

TEST(PointChecks, TerrainFirstThenTheBspThenActors)
{
    FCollisionFixture F;
    ATerrainInfo* Terrain = AddTerrain(F, 0);
    // The level info holds terrain too: it stands for every zone slot that
    // has no zone actor.
    F.Info->bTerrainZone = 1;
    ATerrainInfo* Flat = SpawnFlatTerrain(F, -5);
    F.Info->Terrains.AddItem(Flat);
    F.AddSolid(FBox(FVector(-100, -100, -100), FVector(100, 100, 1)));
    ALevelTestActor* Actor = F.Collider(FVector(0, 0, 0));
    FMemStackMark Mark(GMem);
    // Only the zone's own terrain counts where the model names that zone.
    const std::vector<AActor*> List = ActorsOf(
        F.Level->MultiPointCheck(GMem, FVector(0, 0, 2), FVector(5, 5, 5), 0, F.Info, 1, 0, 0, nullptr));
    EXPECT_EQ(List, (std::vector<AActor*>{Terrain, F.Info, Actor}));
    // One result asked for: the hash's one, then the BSP ends the search.
    EXPECT_EQ(ActorsOf(F.Level->MultiPointCheck(GMem, FVector(0, 0, 2), FVector(5, 5, 5), 0, F.Info, 1, 0, 1,
                                                nullptr)),
              (std::vector<AActor*>{F.Info, Actor}));
    Mark.Pop();
    // The terrain ignored in every record of it: nothing else is nearer.
    FCheckResult Hit(1.0f);
    EXPECT_EQ(F.Level->SinglePointCheck(Hit, Terrain, FVector(0, 0, 2), FVector(5, 5, 5), 0, nullptr, 0), 1);
}

TEST(FreeSpots, FindSpotCases)
{
    const FVector Box(20, 20, 20);
    {
        // Free: unchanged, no trace.
        FCollisionFixture F;
        FVector Spot(0, 0, 0);
        EXPECT_EQ(F.Level->FindSpot(Box, Spot, 0, nullptr), 1);
        EXPECT_EQ(Spot, FVector(0, 0, 0));
        EXPECT_EQ(F.Level->LineChecks, 0);
        // A point in solid has no way out.
        F.AddSolid(FBox(FVector(-5, -5, -5), FVector(5, 5, 5)));
        EXPECT_EQ(F.Level->FindSpot(Zero, Spot, 0, nullptr), 0);
    }
    {
        // Sunk into a floor: raised clear of it (the sweep down to it backs
        // off 4 units).
        FCollisionFixture F;
        F.AddSolid(FBox(FVector(-500, -500, -500), FVector(500, 500, 80)));
        FVector Spot(0, 0, 100);
        EXPECT_EQ(F.Level->FindSpot(FVector(20, 20, 40), Spot, 0, nullptr), 1);
        EXPECT_FLOAT_EQ(Spot.Z, 126.0f);
        FCheckResult Hit(1.0f);
        F.Level->SingleLineCheck(Hit, nullptr, FVector(0, 0, 20), FVector(0, 0, 100), TRACE_World,
                                 FVector(20, 20, 1));
        EXPECT_FLOAT_EQ(Hit.Time, 15.0f / 80.0f);
    }
    {
        // Two free corners: shifted by 1.1 x their offsets, traced back.
        FCollisionFixture F;
        F.AddSolid(FBox(FVector(10, -500, -500), FVector(500, 500, 500)));
        FVector Spot(0, 0, 0);
        EXPECT_EQ(F.Level->FindSpot(Box, Spot, 0, nullptr), 1);
        // The trace back stops short of the wall by the sweep's back-off.
        EXPECT_NEAR(Spot.X, -12.904f, 0.001f);
        EXPECT_NEAR(Spot.Y, 0.0f, 0.001f);
        // Slice only: no corner probes.
        Spot = FVector(0, 0, 0);
        EXPECT_EQ(F.Level->FindSpot(Box, Spot, 1, nullptr), 0);
        EXPECT_EQ(Spot, FVector(0, 0, 0));
    }
    {
        // One free corner: back at the start, not found.
        FCollisionFixture F;
        F.AddSolid(FBox(FVector(10, -500, -500), FVector(500, 500, 500)));
        F.AddSolid(FBox(FVector(-500, 10, -500), FVector(10, 500, 500)));
        FVector Spot(0, 0, 0);
        EXPECT_EQ(F.Level->FindSpot(Box, Spot, 0, nullptr), 0);
        EXPECT_EQ(Spot, FVector(0, 0, 0));
    }
}

TEST(TraceNatives, FastTraceAndFindSpotThroughScript)
{
    FCollisionFixture F;
    F.AddSolid(FBox(FVector(100, -100, -100), FVector(110, 100, 100)));
    ALevelTestActor* Actor = F.Spawn();
    auto FastTrace = [&](FVector End) {
        FScriptAssembler A;
        A.Token(EX_VectorConst).Float(End.X).Float(End.Y).Float(End.Z).Token(EX_Nothing).EndParms();
        A.Token(EX_Nothing);
        FFrame Stack(Actor);
        Stack.Code = A.Code.data();
        UBOOL Result = 7;
        Actor->execFastTrace(Stack, &Result);
        EXPECT_EQ(Stack.Code, A.Code.data() + A.Code.size() - 1);
        return Result;
    };
    EXPECT_FALSE(FastTrace(FVector(200, 0, 0)));
    EXPECT_TRUE(FastTrace(FVector(0, 200, 0)));

    // FindSpot with the zero extent takes the collision cylinder: it does
    // not fit the pocket a small box fits.
    FCollisionFixture G;
    G.SetRoom(FBox(FVector(-10, -10, -10), FVector(10, 10, 10)));
    ALevelTestActor* Pocketed = G.Spawn();
    Pocketed->CollisionRadius = Pocketed->CollisionHeight = 20;
    auto FindSpot = [&](UBOOL bExtent) {
        FScriptAssembler A;
        A.Token(EX_VectorConst).Float(0).Float(0).Float(0);
        if (bExtent)
            A.Token(EX_VectorConst).Float(1).Float(1).Float(1);
        else
            A.Token(EX_Nothing);
        A.EndParms().Token(EX_Nothing);
        FFrame Stack(Pocketed);
        Stack.Code = A.Code.data();
        BYTE Found = 9;
        Pocketed->execFindSpot(Stack, &Found);
        return Found;
    };
    EXPECT_EQ(FindSpot(0), 0);
    EXPECT_EQ(FindSpot(1), 1);
}

TEST(TraceNatives, NVMarksTheActorAhead)
{
    FCollisionFixture F;
    ALevelTestActor* Target = F.Collider(FVector(300, 0, 0));
    ACamera* Camera = F.Spawn<ACamera>();
    UNullViewport* Viewport = NewBareObject<UNullViewport>("NVViewport");
    Viewport->Actor = Camera;
    Viewport->CameraLocation = FVector(0, 0, 0);
    Viewport->CameraRotation = FRotator(0, 16384, 0);
    EXPECT_TRUE(Viewport->Exec("NV I=3", *GLog));
    EXPECT_EQ(Target->MarkIndex, 0);
    Viewport->CameraRotation = FRotator(0, 0, 0);
    EXPECT_TRUE(Viewport->Exec("NV I=3", *GLog));
    EXPECT_EQ(Target->MarkIndex, 3);
}

TEST(LineChecks, ScratchMemoryIsGivenBack)
{
    FCollisionFixture F;
    F.AddSolid(FBox(FVector(100, -100, -100), FVector(110, 100, 100)));
    F.Collider(FVector(50, 0, 0));
    BYTE* const Top = GMem.Cursor;
    FCheckResult Hit(1.0f);
    F.Level->SingleLineCheck(Hit, nullptr, FVector(200, 0, 0), Zero, TRACE_AllColliding);
    F.Level->SinglePointCheck(Hit, FVector(50, 0, 0), FVector(1, 1, 1), 0, F.Info, 1);
    F.Level->EncroachingWorldGeometry(Hit, FVector(105, 0, 0), FVector(1, 1, 1), 0, F.Info, nullptr);
    FVector Spot(105, 0, 0);
    F.Level->FindSpot(FVector(5, 5, 5), Spot, 0, nullptr);
    EXPECT_EQ(GMem.Cursor, Top);
}

TEST(LineChecks, RandomLinesMatchAPlainLoop)
{
    FCollisionFixture F;
    // A grid of actors and a few walls.
    std::vector<AActor*> Grid;
    for (INT x = 0; x < 10; x++)
        for (INT y = 0; y < 10; y++)
            Grid.push_back(F.Collider(FVector(x * 100.0f, y * 100.0f, 0), 20, 40));
    F.AddSolid(FBox(FVector(250, -100, -100), FVector(260, 400, 100)));
    F.AddSolid(FBox(FVector(-100, 650, -100), FVector(1000, 660, 100)));
    DWORD Seed = 12345;
    auto Random = [&](FLOAT Range) {
        Seed = Seed * 1664525u + 1013904223u;
        return (FLOAT)(Seed >> 8) / (FLOAT)(1u << 24) * Range - 100.0f;
    };
    for (INT Line = 0; Line < 200; Line++)
    {
        const FVector Start(Random(1100), Random(1100), Random(100)), End(Random(1100), Random(1100), Random(100));
        // The plain loop: the BSP hit, then every actor up to 5 units past it.
        FCheckResult Wall(1.0f);
        FLOAT Scale = 1.0f;
        std::vector<std::pair<FLOAT, AActor*>> Expected;
        if (!F.Model->LineCheck(Wall, nullptr, End, Start, Zero, 0, 0))
        {
            const FLOAT D = (Wall.Location - Start).Size();
            Scale = std::min(1.0f, Wall.Time * (D + 5.0f) / (D + 0.0001f));
            Expected.push_back({Wall.Time, F.Info});
        }
        const FVector Reach = Start + (End - Start) * Scale;
        for (AActor* Actor : Grid)
        {
            FCheckResult Test(1.0f);
            if (!F.Engine->DefaultPrimitive->LineCheck(Test, Actor, Reach, Start, Zero, 0, 0))
                Expected.push_back({Test.Time * Scale, Actor});
        }
        std::sort(Expected.begin(), Expected.end(),
                  [](const auto& A, const auto& B) { return A.first < B.first; });
        FMemStackMark Mark(GMem);
        FCheckResult* List = F.Level->MultiLineCheck(GMem, End, Start, Zero, F.Info, TRACE_AllColliding, nullptr);
        std::vector<std::pair<FLOAT, AActor*>> Got;
        for (; List; List = List->Next)
            Got.push_back({List->Time, List->Actor});
        Mark.Pop();
        ASSERT_EQ(Got.size(), Expected.size()) << "line " << Line;
        for (size_t i = 0; i < Got.size(); i++)
        {
            EXPECT_EQ(Got[i].second, Expected[i].second) << "line " << Line;
            EXPECT_FLOAT_EQ(Got[i].first, Expected[i].first) << "line " << Line;
        }
    }
}
