// The spawn wave: sized once by FirstInit, it sends batches of terrorists in
// through its spawning points during play whenever few enough of its own are
// still up, until its size is reached; its starting points answer the area
// questions.
#include "engine/XnEventNames.h"
#include "game/XnKvGameInfo.h"
#include "game/objects/XnKvDeploymentZone.h"
#include "game/pawns/XnKvAIController.h"
#include "game/pawns/XnKvPawn.h"
#include "materials/XnTexture.h"
#include "render/scene/FSpriteVertexStream.h"
#include "render/util/FLineBatcher.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

namespace
{
const FColor WaveLineColour(255, 0, 255);

// Min + a draw over Min to Max. A range of one value, or one whose maximum
// is below its minimum, is its minimum alone, without a draw (as a zone's
// terrorist count is).
INT DrawInRange(INT Min, INT Max)
{
    if (Max <= Min)
        return Min;
    return (INT)(Min + appRand() % ((SQWORD)Max - Min + 1));
}

// The point has an action spot nobody holds.
UBOOL HasFreeActionSpot(AKvDZonePoint* Point)
{
    for (AKvActionSpot* Spot : Point->m_aActionSpots)
        if (Spot && Spot->IsNotInUse())
            return 1;
    return 0;
}

// The event's two words: their meaning is the script's.
struct FAttackActionSpotParms
{
    INT First;
    INT Second;
};
} // namespace

void AKvDZoneWave::Destroy()
{
    m_aSpawningPoints.Empty();
    m_aStartingPoints.Empty();
    AKvDeploymentZone::Destroy();
}

UBOOL AKvDZoneWave::IsPointInWave(const AKvDZonePoint* Point) const
{
    for (const AKvDZonePoint* Listed : m_aSpawningPoints)
        if (Listed == Point)
            return 1;
    for (const AKvDZonePoint* Listed : m_aStartingPoints)
        if (Listed == Point)
            return 1;
    return 0;
}

/*-----------------------------------------------------------------------------
	Sizing and spawning.
-----------------------------------------------------------------------------*/

void AKvDZoneWave::FirstInit()
{
    AKvDeploymentZone::FirstInit();
    m_iNbSpawned = m_aTerrorists.Num();
    m_iNbToSpawn = DrawInRange(m_iMinTerrorist, m_iMaxTerrorist);
    const AKvGameInfo* Game = Level ? Cast<AKvGameInfo>(Level->Game) : nullptr;
    const INT Difficulty = Game ? Game->m_eDifficulty : 0;
    if (Difficulty == 3)
        m_iNbToSpawn += m_iExtraElite;
    else if (Difficulty == 2)
        m_iNbToSpawn += m_iExtraVeteran;
    m_iSpawnThreshold = DrawInRange(m_iMinThreshold, m_iMaxThreshold);
}

UBOOL AKvDZoneWave::Tick(FLOAT DeltaTime, ELevelTick TickType)
{
    if (bStasis)
        return 1;
    while (m_iNbSpawned < m_iNbToSpawn)
    {
        // Kneeling terrorists stop counting here whatever the zone keeps.
        for (INT i = 0; i < m_aTerrorists.Num();)
        {
            const AKvTerrorist* Terrorist = m_aTerrorists(i);
            if (!Terrorist || Terrorist->bDeleteMe || !Terrorist->IsAlive() || Terrorist->m_bIsKneeling)
                m_aTerrorists.Remove(i);
            else
                i++;
        }
        if (m_iSpawnThreshold < m_aTerrorists.Num())
            return 1;
        m_iSpawnThreshold = DrawInRange(m_iMinThreshold, m_iMaxThreshold);
        INT Batch = DrawInRange(m_iMinBatch, m_iMaxBatch);
        if (Batch > m_iNbToSpawn - m_iNbSpawned)
            Batch = m_iNbToSpawn - m_iNbSpawned;
        const INT Before = m_iNbSpawned;
        for (INT i = 0; i < Batch; i++)
            SpawnATerrorist(0);
        // A batch that added nobody (failed spawns, an empty batch) is tried
        // again on a later frame rather than over and over in this one.
        if (m_iNbSpawned == Before)
            break;
    }
    if (m_iNbSpawned < m_iNbToSpawn)
        return 1;
    return AKvDeploymentZone::Tick(DeltaTime, TickType);
}

AKvTerrorist* AKvDZoneWave::SpawnATerrorist(INT Index)
{
    if (!m_aSpawningPoints.Num())
    {
        m_iNbToSpawn = 0;
        return nullptr;
    }
    TArray<AKvDZonePoint*> Candidates;
    for (AKvDZonePoint* Point : m_aSpawningPoints)
        if (Point && HasFreeActionSpot(Point))
            Candidates.AddItem(Point);
    const TArray<AKvDZonePoint*>& From = Candidates.Num() ? Candidates : m_aSpawningPoints;
    AKvDZonePoint* Point = From(appRand() % From.Num());
    if (!Point)
        return nullptr;
    AKvTerrorist* Terrorist = Point->SpawnATerrorist(Index);
    if (!Terrorist)
        return nullptr;
    // A point that serves no wave or another one counts its terrorist for
    // that one only: this wave counts it itself, or it would never be
    // complete.
    if (Point->m_pWave != this)
    {
        m_aTerrorists.AddItem(Terrorist);
        m_iNbSpawned++;
    }
    if (AKvTerroristAI* AI = Terrorist->m_pTerroristAI)
    {
        AI->bHearNoises = 1;
        AI->m_bSpawnedByWave = 1;
        Terrorist->bPawnTickEnabled = 1;
        if (Terrorist->EngineWeapon)
            Terrorist->EngineWeapon->bSkipTick = 0;
        Terrorist->bTerroOption8 = m_bTerroOption8;
        FAttackActionSpotParms Parms = {0, 0};
        SendKvEvent(AI, KvENGINE_GotoStateAttackActionSpot, &Parms);
    }
    return Terrorist;
}

/*-----------------------------------------------------------------------------
	Area questions: the starting and spawning points.
-----------------------------------------------------------------------------*/

FVector AKvDZoneWave::FindRandomPointInArea()
{
    if (!m_aStartingPoints.Num())
        return FVector(0, 0, 0);
    const AKvDZonePoint* Point = m_aStartingPoints(appRand() % m_aStartingPoints.Num());
    return Point ? Point->Location : FVector(0, 0, 0);
}

FVector AKvDZoneWave::FindSpawningPoint(FRotator* Rotation, INT*, INT*)
{
    if (!m_aSpawningPoints.Num())
        return FVector(0, 0, 0);
    const AKvDZonePoint* Point = m_aSpawningPoints(appRand() % m_aSpawningPoints.Num());
    if (!Point)
        return FVector(0, 0, 0);
    if (Rotation)
        *Rotation = Point->Rotation;
    return Point->Location;
}

FVector AKvDZoneWave::FindClosestPointTo(FVector Where)
{
    // Without a starting point there is nothing to be near: the zero vector,
    // as the other questions answer.
    const AKvDZonePoint* Best = nullptr;
    FLOAT BestDist = 0.0f;
    for (const AKvDZonePoint* Point : m_aStartingPoints)
    {
        if (!Point)
            continue;
        const FLOAT Dist = (Point->Location - Where).SizeSquared();
        if (!Best || Dist < BestDist)
        {
            Best = Point;
            BestDist = Dist;
        }
    }
    return Best ? Best->Location : FVector(0, 0, 0);
}

/*-----------------------------------------------------------------------------
	Editor drawing.
-----------------------------------------------------------------------------*/

void AKvDZoneWave::RenderEditorInfo(FLevelSceneNode* SceneNode, FRenderInterface* RI, FDynamicActor* FDA)
{
    AKvDeploymentZone::RenderEditorInfo(SceneNode, RI, FDA);
    // Looked up at each draw (the editor's view only): a remembered texture
    // could outlive its package.
    UTexture* Spawning = FindObject<UTexture>(ANY_PACKAGE, "KvEngine_T.Icons.Wave");
    UTexture* Starting = FindObject<UTexture>(ANY_PACKAGE, "KvEngine_T.Icons.SWave");
    for (AKvDZonePoint* Point : m_aSpawningPoints)
        if (Point)
            DrawSprite(Point, Point->Location, Spawning, SceneNode, RI);
    for (AKvDZonePoint* Point : m_aStartingPoints)
        if (Point)
            DrawSprite(Point, Point->Location, Starting, SceneNode, RI);
    if (!bSelected)
        return;
    FMatrix Identity = FMatrix::Identity;
    RI->SetTransform(TT_LocalToWorld, Identity);
    FLineBatcher Lines(RI);
    for (const TArray<AKvDZonePoint*>* List : {&m_aSpawningPoints, &m_aStartingPoints})
        for (const AKvDZonePoint* Point : *List)
            if (Point)
                Lines.DrawLine(Location, Point->Location, WaveLineColour);
}
