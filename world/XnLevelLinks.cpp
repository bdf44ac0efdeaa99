/*
 * Lets the frame tick queue spawned actors, move members between tick groups, pick the emptier AI
 * group and ask for the level's destroying, clean-up, tracers and line checks. A group move must
 * change the index array and the controller count together, because the choice of the emptier
 * group reads one or the other. Requests to destroy, clean up, check a line or update tracers are
 * recorded as they arrive.
 */
#include "world/XnLevelLinks.h"

#include "core/XnMem.h"
#include "engine/XnStandIns.h"
#include "world/XnEngineClasses.h"

void PushNewlySpawned(ULevel* Level, AActor* Actor)
{
    FActorLink* Link = New<FActorLink>(GEngineMem);
    Link->Actor = Actor;
    Link->Next = (FActorLink*)Level->NewlySpawned;
    Level->NewlySpawned = Link;
}

void LevelMoveGroupActor(ULevelBase* Level, AActor* Actor, INT Index, INT FromGroup, INT ToGroup)
{
    const BYTE IsController = Actor->IsController() ? 1 : 0;
    Actor->TickGroupIndex = ToGroup;
    ULevelBase::LevelGroup& To = Level->TickGroups[ToGroup];
    To.GroupActors.AddItem(Index);
    To.ControllerCount = (BYTE)(To.ControllerCount + IsController);
    if (FromGroup >= 0 && FromGroup < 3)
        Level->TickGroups[FromGroup].ControllerCount = (BYTE)(Level->TickGroups[FromGroup].ControllerCount - IsController);
}

INT LevelEmptierAIGroup(ULevelBase* Level, AActor* Actor)
{
    const ULevelBase::LevelGroup* G = Level->TickGroups;
    if (Actor->IsController())
        return G[0].ControllerCount < G[1].ControllerCount ? 0 : 1;
    return G[0].GroupActors.Num() < G[1].GroupActors.Num() ? 0 : 1;
}

UBOOL LevelDestroyActor(ULevel* Level, AActor* Actor, UBOOL)
{
    RecordStandInCall("DestroyActor", Actor);
    if (!Actor || Actor->bDeleteMe)
        return 1;
    Actor->bDeleteMe = 1;
    for (INT i = 0; i < Level->Actors.Num(); i++)
        if (Level->Actors(i) == Actor)
        {
            // The slot is emptied, not removed, so the indices held in the tick groups still name
            // the same actors.
            Level->Actors(i) = nullptr;
            break;
        }
    return 1;
}

void LevelCleanupDestroyed(ULevel* Level, UBOOL)
{
    RecordStandInCall("CleanupDestroyed", Level);
}

void LevelUpdateTime(ULevel*, ALevelInfo*)
{
}

void LevelUpdateBulletTracers(ULevel* Level, FLOAT DeltaSeconds)
{
    RecordStandInCall("FBulletTracerManager::Update", Level, DeltaSeconds);
}

UBOOL LevelClearLine(ULevel*, AActor* Source, FVector, FVector)
{
    RecordStandInCall("SingleLineCheck", Source);
    return 1;
}
