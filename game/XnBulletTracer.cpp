#include "game/XnBulletTracer.h"

#include "core/XnStandIns.h"
#include "world/XnLevel.h"

void FBulletTracerManager::Update(FLOAT DeltaSeconds)
{
    RecordStandInCall("FBulletTracerManager::Update", Level, DeltaSeconds);
}
