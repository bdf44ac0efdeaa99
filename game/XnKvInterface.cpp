#include "game/XnKvInterface.h"

IMPLEMENT_CLASS(AKvAbstractHUD)
IMPLEMENT_CLASS(UKvInteractionMiniMap)
IMPLEMENT_CLASS(UKvInteractionRoseDesVents)
