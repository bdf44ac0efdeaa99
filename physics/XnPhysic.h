// The physics step's stand-ins for the mode routines not built yet: each
// records its call (name, actor, delta) and the iterations it was given.
#pragma once

#include "world/XnActor.h"

extern INT GStandInPhysIterations;
