#include "game/objects/XnKvDecal.h"

IMPLEMENT_CLASS(AKvDecal)
IMPLEMENT_CLASS(AKvDecalManager)
IMPLEMENT_CLASS(AKvDecalGroup)
