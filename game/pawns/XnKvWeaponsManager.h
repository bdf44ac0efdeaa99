// The weapons catalogue the engine builds at its start, and the weapons list
// of a package. Least form until the catalogue's code lands: the catalogue's
// two lists and the lookup of a record by class path.
#pragma once

#include "core/XnClass.h"

// The statistics bytes of a catalogue record: the fourth is the one the
// gear page shows as the suppressed value (non-zero: a suppressed weapon).
enum { WEAPON_STATS = 5, WEAPONSTAT_Suppressed = 3 };

// One entry of the weapons catalogue.
struct FWeaponClass
{
    // Package, a dot and the class name.
    FStringNoInit ClassName;
    // The weapon category; 6 and 7 are gadgets.
    BYTE Category;
    // The statistics the equipment menus show as numbers and bars.
    BYTE Stats[WEAPON_STATS];
    // Copied with the record, not interpreted.
    FStringNoInit Extra;
};

class UKvWeaponsManager : public UObject
{
    DECLARE_ENGINE_CLASS(UKvWeaponsManager, UObject, 0, Engine)

public:
    TArrayNoInit<FWeaponClass> WeaponClasses;
    TArrayNoInit<FWeaponClass> GadgetClasses;

    UKvWeaponsManager() {}
    ~UKvWeaponsManager() override { ConditionalDestroy(); }
    // Builds the catalogue; empty until the weapons' classes exist.
    virtual void GetWeaponClasses() {}
    // Copies the record of ClassName (letter case ignored; gadgets first,
    // then weapons) into Info; false, Info untouched, when it is absent.
    UBOOL GetWeaponInfo(const FString& ClassName, FWeaponClass& Info) const;
};

class UKvPackageWeaponsList : public UObject
{
    DECLARE_ENGINE_CLASS(UKvPackageWeaponsList, UObject, 0, Engine)
public:
    UKvPackageWeaponsList() {}
};
