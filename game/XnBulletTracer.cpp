/*
 * Stands in for a level's bullet tracers: Update and Render only record that they were called,
 * while an actor's request is counted on the level's manager and its path and shooter replace the
 * previous ones.
 */
#include "game/XnBulletTracer.h"

#include "core/XnStandIns.h"
#include "world/XnLevel.h"

UBOOL GBulletTracerFixedColours = 0;

void FBulletTracerManager::Update(FLOAT DeltaSeconds)
{
    RecordStandInCall("FBulletTracerManager::Update", Level, DeltaSeconds);
}

void FBulletTracerManager::Render(FLevelSceneNode*, FRenderInterface*)
{
    RecordStandInCall("FBulletTracerManager::Render", Level);
}

void AActor::AddBulletTracer(const FVector& Start, const FVector& End, APawn* Shooter)
{
    FBulletTracerManager* Tracers = XLevel ? XLevel->BulletTracers : nullptr;
    if (!Tracers)
        return;
    Tracers->Requested++;
    Tracers->LastStart = Start;
    Tracers->LastEnd = End;
    Tracers->LastShooter = Shooter;
}
