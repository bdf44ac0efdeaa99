#include "game/pawns/XnKvWeaponsManager.h"

IMPLEMENT_CLASS(UKvWeaponsManager)
IMPLEMENT_CLASS(UKvPackageWeaponsList)

UBOOL UKvWeaponsManager::GetWeaponInfo(const FString& ClassName, FWeaponClass& Info) const
{
    for (const TArray<FWeaponClass>* List : {&GadgetClasses, &WeaponClasses})
        for (const FWeaponClass& Entry : *List)
            if (Entry.ClassName == ClassName)
            {
                Info = Entry;
                return 1;
            }
    return 0;
}
