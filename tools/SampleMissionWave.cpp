// The sample mission's spawn wave and its hostage.
#include "core/XnPackage.h"
#include "game/XnKvGameInfo.h"
#include "game/objects/XnKvDeploymentZone.h"
#include "game/pawns/XnKvAIController.h"
#include "game/pawns/XnKvPawn.h"
#include "mesh/XnSkeletalMesh.h"
#include "tools/PackageFiles.h"
#include "tools/SampleDisc.h"
#include "world/XnEngineClasses.h"

// Fills a map with two ready-linked groups of actors: a spawn wave with its two points, and a
// hostage zone with one hostage and its controller. Objects are added through the map writer and
// then wired to each other by plain pointers, in both directions where both sides hold one. Meshes
// must already contain "KvPawnMesh", and Floor is the ground height, above which wave, points and
// zone sit 48 units.
void AddSampleWave(FMapWriter& Map, UPackage* Meshes, FLOAT Floor)
{
    USkeletalMesh* const Mesh = FindObject<USkeletalMesh>(Meshes, "KvPawnMesh");
    AKvDZoneWave* Wave = (AKvDZoneWave*)Map.Add(AKvDZoneWave::StaticClass(), "SampleWave");
    Wave->Location = FVector(700, 1500, Floor + 48.0f);
    // Equal minimum and maximum leave no range to draw from: two terrorists, in batches of one.
    Wave->m_iMinTerrorist = Wave->m_iMaxTerrorist = 2;
    Wave->m_iMinBatch = Wave->m_iMaxBatch = 1;
    Wave->m_iMinThreshold = Wave->m_iMaxThreshold = 0;
    Wave->m_Templates[0].m_szName = "";
    Wave->m_Templates[0].m_iChance = 0;
    // The points and their spots stay off the level's list of action spots
    // (the patrol's searches walk it): each point lists its own.
    const FVector Places[] = {FVector(500, 1600, Floor + 48.0f), FVector(800, 1400, Floor + 48.0f)};
    const char* const Names[] = {"SampleWavePointA", "SampleWavePointB"};
    for (INT i = 0; i < 2; i++)
    {
        AKvDZonePoint* Point = (AKvDZonePoint*)Map.Add(AKvDZonePoint::StaticClass(), Names[i]);
        Point->Location = Point->m_vAreaCenter = Places[i];
        // A full turn is 65536 units, so the first point faces 32768 (half a turn) and the second
        // 49152 (three quarters).
        Point->Rotation = FRotator(0, 16384 * (i + 2), 0);
        Point->m_eStance = 1;
        Point->m_iGroupID = 4;
        Point->m_Mesh = Mesh;
        Point->m_Templates[0].m_szName = "Sample_THT";
        Point->m_Templates[0].m_iChance = 100;
        Point->m_pWave = Wave;
        AKvActionSpot* Spot = (AKvActionSpot*)Map.Add(AKvActionSpot::StaticClass());
        // The spot keeps its point's height: the first point at (500, 1600) gets its spot at (300,
        // 1400).
        Spot->Location = Places[i] - FVector(200, 200, 0);
        Spot->Rotation = FRotator(0, 16384 * (i + 2), 0);
        Spot->m_eFire = 1;
        Spot->bHidden = 1;
        Point->m_aActionSpots.AddItem(Spot);
        // The wave lists the point and the point names the wave through m_pWave, so change both
        // together.
        Wave->m_aSpawningPoints.AddItem(Point);
    }
}

void AddSampleHostage(FMapWriter& Map, UPackage* Meshes, FLOAT Floor)
{
    AKvDZoneRectangle* Zone = (AKvDZoneRectangle*)Map.Add(AKvDZoneRectangle::StaticClass(), "SampleHostageZone");
    Zone->Location = FVector(500, -700, Floor + 48.0f);
    Zone->m_fWidth = Zone->m_fDepth = 300.0f;
    Zone->m_Templates[0].m_szName = "";
    Zone->m_Templates[0].m_iChance = 0;
    // The class is looked up by name in the package that holds AKvGameInfo, so that package must
    // be written before this runs.
    UClass* Controller = FindObject<UClass>(AKvGameInfo::StaticClass()->GetOuter(), "SampleHostageController");
    if (!Controller)
        appErrorf("Write the game's packages before the sample mission");
    AKvHostageAI* AI = (AKvHostageAI*)Map.Add(Controller, "SampleHostageAI");
    AKvHostage* Hostage = (AKvHostage*)Map.Add(AKvHostage::StaticClass(), "SampleHostage");
    Hostage->DrawType = DT_Mesh;
    Hostage->Mesh = FindObject<USkeletalMesh>(Meshes, "KvPawnMesh");
    Hostage->Location = Zone->Location;
    Hostage->Rotation = FRotator(0, 16384, 0);
    Hostage->Physics = PHYS_Walking;
    Hostage->bCollideWorld = Hostage->bCollideActors = 1;
    // No random idles: the mission's draws stay the patrol's.
    Hostage->m_bNoRandomWait = 1;
    // Pawn and controller refer to each other through both the engine's fields and the game's own,
    // so a replacement controller must be set in all six places.
    Hostage->Owner = AI;
    Hostage->Controller = AI;
    Hostage->m_pHostageAI = AI;
    AI->Pawn = Hostage;
    AI->m_pawn = Hostage;
    AI->m_pHostage = Hostage;
    Zone->m_aHostages.AddItem(Hostage);
}
