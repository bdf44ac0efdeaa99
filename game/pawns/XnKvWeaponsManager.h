// The weapons catalogue the engine builds at its start from the defaults of
// the weapons list of the engine package: every weapon and gadget class the
// game offers, in two lists, and the names, description and menu picture
// of a class path ("Package.Class").
#pragma once

#include "core/XnClass.h"
#include "game/campaign/UKvAbstractGameManager.h"

class UTexture;

// The statistics bytes of a catalogue record as the gear page shows them:
// range, damage and accuracy (0 to 100), the suppressed value (non-zero: a
// suppressed weapon) and the magazine's size. The record's second string is
// the zoom it shows.
enum
{
    WEAPON_STATS = 5,
    WEAPONSTAT_Range = 0,
    WEAPONSTAT_Damage = 1,
    WEAPONSTAT_Accuracy = 2,
    WEAPONSTAT_Suppressed = 3,
    WEAPONSTAT_Magazine = 4,
};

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
    void Destroy() override;

    // Fills the two lists from the defaults of "Engine.KvPackageWeaponsList"
    // (gadgets are categories 6 and 7); empty lists when it is missing.
    virtual void GetWeaponClasses();

    // "A.B.C": "B.C" and "A"; a path without a dot comes back whole.
    static FString StripPackageName(const FString& Path);
    static FString StripWeaponName(const FString& Path);
    // The localised texts of the path's class ("" for an empty path's name).
    static FString GetWeaponName(const FString& Path);
    static FString GetWeaponShortName(const FString& Path);
    static FString GetWeaponDesc(const FString& Path);
    // "P_T.Menu.C_T" for "P.C", else the default gun's picture (or none).
    static UTexture* GetWeaponMenuTexture(const FString& Path);

    // Appends the records offered for a slot.
    void GetWeaponInfoListBySlot(TArray<FWeaponClass*>& Out, EWeapon_Slot Slot);
    // Appends the class paths of all weapons, or all gadgets.
    void GetWeaponList(TArray<FString>& Out, UBOOL bGadgets) const;
    // Copies the record of Path (letter case ignored) from one list, or
    // from the gadgets and then the weapons; false, Info untouched, when it
    // is absent.
    UBOOL GetWeaponInfo(const FString& Path, FWeaponClass& Info, UBOOL bGadget) const;
    UBOOL GetWeaponInfo(const FString& Path, FWeaponClass& Info) const;
    // The path's index in one list, -1 when absent.
    INT GetClassIndex(const FString& Path, UBOOL bGadget) const;
    // The path after (or before) Path in one list, cyclic; "" for an empty
    // list. An absent path gives the first entry forwards, the last one
    // backwards.
    FString GetNextClass(const FString& Path, UBOOL bPrevious, UBOOL bGadget) const;

    DECLARE_FUNCTION(execGetNextWeaponClass)
    DECLARE_FUNCTION(execGetNextGadgetClass)
    DECLARE_FUNCTION(execGetWeaponInfo)
    DECLARE_FUNCTION(execStripPackageName)

private:
    const TArray<FWeaponClass>& List(UBOOL bGadget) const { return bGadget ? GadgetClasses : WeaponClasses; }
};

// The weapons list of the engine package; only its class defaults are read.
class UKvPackageWeaponsList : public UObject
{
    DECLARE_ENGINE_CLASS(UKvPackageWeaponsList, UObject, 0, Engine)
public:
    TArrayNoInit<FWeaponClass> m_aWeaponClasses;

    UKvPackageWeaponsList() {}
    ~UKvPackageWeaponsList() override { ConditionalDestroy(); }
    void Destroy() override;
};
