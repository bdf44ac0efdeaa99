#include "game/pawns/XnKvWeaponsManager.h"

IMPLEMENT_CLASS(UKvWeaponsManager)
IMPLEMENT_CLASS(UKvPackageWeaponsList)
