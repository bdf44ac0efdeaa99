#include "game/objects/XnKvLadder.h"

IMPLEMENT_CLASS(AKvLadder)
IMPLEMENT_CLASS(AKvLadderVolume)
IMPLEMENT_CLASS(AKvStairs)
IMPLEMENT_CLASS(AKvStairVolume)
IMPLEMENT_CLASS(AKvStairOrientation)
