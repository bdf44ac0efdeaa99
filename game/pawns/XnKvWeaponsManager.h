// The weapons catalogue the engine builds at its start, and the weapons list
// of a package. Least form until the catalogue's code lands: the catalogue's
// two lists.
#pragma once

#include "core/XnClass.h"

// One entry of the weapons catalogue.
struct FKvWeaponClass
{
    FStringNoInit ClassName;
    FStringNoInit PackageName;
};

class UKvWeaponsManager : public UObject
{
    DECLARE_ENGINE_CLASS(UKvWeaponsManager, UObject, 0, Engine)

public:
    TArrayNoInit<FKvWeaponClass> WeaponClasses;
    TArrayNoInit<FKvWeaponClass> GadgetClasses;

    UKvWeaponsManager() {}
    // Builds the catalogue; empty until the weapons' classes exist.
    virtual void GetWeaponClasses() {}
};

class UKvPackageWeaponsList : public UObject
{
    DECLARE_ENGINE_CLASS(UKvPackageWeaponsList, UObject, 0, Engine)
public:
    UKvPackageWeaponsList() {}
};
