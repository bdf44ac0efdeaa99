/*
 * Rebuilds a level's navigation network in whole passes over one list of points, so each step
 * finds the one before it finished on all points, not just on those already visited. The actor
 * list supplies the points, the level info holds the head of their chain, and the scout is handed
 * to the steps that need a body to test with.
 */
#include "tools/PathBuilder.h"

#include <vector>

#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

namespace
{
// Points the build itself places for other actors.
bool IsPlacedMarker(const AActor* Actor)
{
    return Actor->IsA(AAIMarker::StaticClass()) || Actor->IsA(AWarpZoneMarker::StaticClass()) ||
           Actor->IsA(AAutoLadder::StaticClass());
}

bool IsLive(const AActor* Actor)
{
    return Actor && !Actor->bDeleteMe;
}
} // namespace

FPathBuildStats BuildPaths(ULevel* Level, AScout* Scout)
{
    FPathBuildStats Stats;
    ALevelInfo* Info = Level->GetLevelInfo();

    for (INT i = 0; i < Level->Actors.Num(); i++)
        if (IsLive(Level->Actors(i)) && IsPlacedMarker(Level->Actors(i)))
            Level->DestroyActor(Level->Actors(i));
    // Markers join the actor list; they get no markers of their own.
    const INT Placers = Level->Actors.Num();
    for (INT i = 0; i < Placers; i++)
        if (IsLive(Level->Actors(i)))
            Level->Actors(i)->AddMyMarker(Scout);

    std::vector<ANavigationPoint*> Points;
    // The cast gives null for other actors and IsLive rejects null as well as actors marked for
    // deletion, so a marker destroyed above cannot enter the chain.
    for (INT i = 0; i < Level->Actors.Num(); i++)
        if (ANavigationPoint* Nav = Cast<ANavigationPoint>(Level->Actors(i)); IsLive(Nav))
            Points.push_back(Nav);
    for (ANavigationPoint* Nav : Points)
        Nav->ClearPaths();
    // Door paths are marked along the chain, so it is whole before measuring.
    ANavigationPoint** Link = &Info->NavigationPointList;
    // Link addresses the pointer to fill next: first the info's list head, then the next field of
    // the point just linked. Points A and B give head = A, A's next = B and B's next = null;
    // without points the head becomes null.
    for (ANavigationPoint* Nav : Points)
    {
        *Link = Nav;
        Link = &Nav->NextNavigationPoint;
    }
    *Link = nullptr;

    for (ANavigationPoint* Nav : Points)
        Nav->InitForPathFinding();
    for (ANavigationPoint* Nav : Points)
        Nav->addReachSpecs(Scout, 0);
    for (ANavigationPoint* Nav : Points)
        Nav->PostaddReachSpecs(Scout);
    for (ANavigationPoint* Nav : Points)
        Stats.Pruned += Nav->PrunePaths();
    for (ANavigationPoint* Nav : Points)
        Nav->ReviewPath(Scout);

    Stats.Points = (INT)Points.size();
    for (ANavigationPoint* Nav : Points)
        Stats.Paths += Nav->ReachSpecs.Num();
    Info->bPathsRebuilt = 1;
    return Stats;
}
