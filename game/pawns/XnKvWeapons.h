// The weapon family: the abstract weapon, first-person weapon, gadget and
// bullet of the game's abstract package, the weapons, gadgets and grenades,
// and the smoke cloud. Records only until the weapon code lands.
#pragma once

#include "world/XnEngineClasses.h"

class AKvAbstractWeapon : public AKvEngineWeapon
{
    DECLARE_ENGINE_CLASS(AKvAbstractWeapon, AKvEngineWeapon, 0, KvAbstract)
public:
    AKvAbstractWeapon() {}
};

class AKvAbstractFirstPersonWeapon : public AKvEngineFirstPersonWeapon
{
    DECLARE_ENGINE_CLASS(AKvAbstractFirstPersonWeapon, AKvEngineFirstPersonWeapon, 0, KvAbstract)
public:
    AKvAbstractFirstPersonWeapon() {}
};

// A gadget's script base; no native behaviour.
class AKvAbstractGadget : public AActor
{
    DECLARE_ENGINE_CLASS(AKvAbstractGadget, AActor, 0, KvAbstract)
public:
    AKvAbstractGadget() {}
};

class AKvAbstractBullet : public AActor
{
    DECLARE_ENGINE_CLASS(AKvAbstractBullet, AActor, 0, KvAbstract)
public:
    AKvAbstractBullet() {}
};

class AKvWeapons : public AKvAbstractWeapon
{
    DECLARE_ENGINE_CLASS(AKvWeapons, AKvAbstractWeapon, 0, KvWeapons)
public:
    AKvWeapons() {}
};

class AKvGadget : public AKvWeapons
{
    DECLARE_ENGINE_CLASS(AKvGadget, AKvWeapons, 0, KvWeapons)
public:
    AKvGadget() {}
};

class AKvGrenadeWeapon : public AKvGadget
{
    DECLARE_ENGINE_CLASS(AKvGrenadeWeapon, AKvGadget, 0, KvWeapons)
public:
    AKvGrenadeWeapon() {}
};

class AKvDemolitionsGadget : public AKvGadget
{
    DECLARE_ENGINE_CLASS(AKvDemolitionsGadget, AKvGadget, 0, KvWeapons)
public:
    AKvDemolitionsGadget() {}
};

class AKvGrenade : public AKvAbstractBullet
{
    DECLARE_ENGINE_CLASS(AKvGrenade, AKvAbstractBullet, 0, KvWeapons)
public:
    AKvGrenade() {}
};

class AKvSmokeCloud : public AActor
{
    DECLARE_ENGINE_CLASS(AKvSmokeCloud, AActor, 0, KvWeapons)
public:
    AKvSmokeCloud() {}
};
