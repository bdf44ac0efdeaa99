// The physics step's stand-ins for the mode routines not built yet: each
// records its call (name, actor, delta) and the iterations it was given;
// processHitWall records and then calls GStandInHitWall when set (a test may
// switch the mode there or destroy the actor).
#pragma once

#include "world/XnActor.h"

extern INT GStandInPhysIterations;
extern void (*GStandInHitWall)(AActor* Actor, FVector HitNormal, AActor* HitActor);
