// The statistics unit's map name: the map of the address the engine last
// browsed to ("" when it named none, and at start-up).
#pragma once

#include "core/XnString.h"

extern FString slMapName;
