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
