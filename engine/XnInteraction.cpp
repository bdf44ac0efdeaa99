#include "engine/XnInteractionMaster.h"

IMPLEMENT_CLASS(UInteractions)
IMPLEMENT_CLASS(UInteraction)
IMPLEMENT_CLASS(UConsole)
IMPLEMENT_CLASS(UInteractionMaster)
