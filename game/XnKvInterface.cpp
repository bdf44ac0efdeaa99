#include "game/XnKvInterface.h"

IMPLEMENT_CLASS(UKvInteractionMiniMap)
IMPLEMENT_CLASS(UKvInteractionRoseDesVents)
