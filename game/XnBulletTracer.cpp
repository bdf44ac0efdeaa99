#include "game/XnBulletTracer.h"

#include "engine/XnStandIns.h"
#include "world/XnLevel.h"

void FBulletTracerManager::Update(FLOAT DeltaSeconds)
{
    RecordStandInCall("FBulletTracerManager::Update", Level, DeltaSeconds);
}
