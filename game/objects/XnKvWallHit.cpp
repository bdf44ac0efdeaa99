#include "game/objects/XnKvWallHit.h"

IMPLEMENT_CLASS(AKvDecalsBase)
IMPLEMENT_CLASS(AKvWallHit)
IMPLEMENT_CLASS(AKvGrenadeDecal)
IMPLEMENT_CLASS(AKvBulletFizz)
