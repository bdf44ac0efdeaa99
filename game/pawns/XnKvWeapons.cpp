#include "game/pawns/XnKvWeapons.h"

IMPLEMENT_CLASS(AKvAbstractWeapon)
IMPLEMENT_CLASS(AKvAbstractFirstPersonWeapon)
IMPLEMENT_CLASS(AKvAbstractGadget)
IMPLEMENT_CLASS(AKvAbstractBullet)
IMPLEMENT_CLASS(AKvWeapons)
IMPLEMENT_CLASS(AKvGadget)
IMPLEMENT_CLASS(AKvGrenadeWeapon)
IMPLEMENT_CLASS(AKvDemolitionsGadget)
IMPLEMENT_CLASS(AKvGrenade)
IMPLEMENT_CLASS(AKvSmokeCloud)
