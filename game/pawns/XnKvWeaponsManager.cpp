/*
 * Fills a weapon list and a gadget list from one class's defaults, then answers questions about
 * them by class path. GetWeaponClasses has to run before the list queries, while the text and
 * picture lookups are static and need nothing but the path string. GetClassIndex is the search
 * behind both the record copy and the cyclic stepping, and a flag passed to List picks the list
 * they work on. The natives at the end read their script arguments and hand over to the same
 * methods.
 */
#include "game/pawns/XnKvWeaponsManager.h"

#include "core/XnLocalize.h"
#include "game/XnKvNatives.h"
#include "materials/XnTexture.h"

IMPLEMENT_CLASS(UKvWeaponsManager)
IMPLEMENT_CLASS(UKvPackageWeaponsList)

namespace
{
// Load flags of the weapons list's class and of the menu pictures.
constexpr DWORD WeaponsListLoadFlags = 0x2002;
constexpr DWORD MenuTextureLoadFlags = 0x4000002;

// Decides at load time which list a record goes into. Later code relies on that split and does not
// test for gadgets again.
UBOOL IsGadgetCategory(BYTE Category)
{
    return Category == 6 || Category == 7;
}

// The localised text Key of the path's class (section the class, file the
// package).
FString WeaponText(const FString& Path, const char* Key)
{
    // For "Pkg.Gun" the section is "Gun" and the file is "Pkg". A path without a dot serves as
    // both.
    return FString(Localize(*UKvWeaponsManager::StripPackageName(Path), Key,
                            *UKvWeaponsManager::StripWeaponName(Path)));
}
} // namespace

// Reached through ConditionalDestroy in this class's own destructor, while the virtual call still
// lands on this override and the lists still exist. The base teardown goes last.
void UKvWeaponsManager::Destroy()
{
    WeaponClasses.Empty();
    GadgetClasses.Empty();
    UObject::Destroy();
}

void UKvPackageWeaponsList::Destroy()
{
    m_aWeaponClasses.Empty();
    UObject::Destroy();
}

void UKvWeaponsManager::GetWeaponClasses()
{
    UClass* ListClass = UObject::StaticLoadClass(UKvPackageWeaponsList::StaticClass(), ANY_PACKAGE,
                                                 "Engine.KvPackageWeaponsList", nullptr, WeaponsListLoadFlags, nullptr);
    // The records are read from the class's default object, so no instance of the list is made.
    // Null here covers both a class that did not load and a default object of another type.
    const UKvPackageWeaponsList* List =
        ListClass ? Cast<UKvPackageWeaponsList>(ListClass->GetDefaultObject()) : nullptr;
    if (!List)
        return;
    for (const FWeaponClass& Entry : List->m_aWeaponClasses)
    {
        // Source order is kept within each list, and that is the order GetNextClass steps through.
        // Nothing is cleared first, so a second call would append the records again.
        TArray<FWeaponClass>& Into = IsGadgetCategory(Entry.Category) ? GadgetClasses : WeaponClasses;
        // AddZeroed only makes zeroed room. The placement copy constructs the record there,
        // instead of assigning to an object that was never constructed.
        new (&Into(Into.AddZeroed())) FWeaponClass(Entry);
    }
}

FString UKvWeaponsManager::StripPackageName(const FString& Path)
{
    const INT Dot = Path.InStr(".");
    return Dot < 0 ? Path : Path.Mid(Dot + 1);
}

FString UKvWeaponsManager::StripWeaponName(const FString& Path)
{
    // Splits at the same first dot as StripPackageName, so for a dotted path the two results with
    // a dot between them give the path back.
    const INT Dot = Path.InStr(".");
    return Dot < 0 ? Path : Path.Left(Dot);
}

FString UKvWeaponsManager::GetWeaponName(const FString& Path)
{
    if (!Path.Len())
        return FString();
    return WeaponText(Path, "ID_NAME");
}

FString UKvWeaponsManager::GetWeaponShortName(const FString& Path)
{
    return WeaponText(Path, "ID_SHORTNAME");
}

FString UKvWeaponsManager::GetWeaponDesc(const FString& Path)
{
    return WeaponText(Path, "ID_Description");
}

UTexture* UKvWeaponsManager::GetWeaponMenuTexture(const FString& Path)
{
    // A path without a dot fills both places: "Gun" asks for "Gun_T.Menu.Gun_T".
    const FString Name = StripWeaponName(Path) + "_T.Menu." + StripPackageName(Path) + "_T";
    if (UTexture* Texture = Cast<UTexture>(UObject::StaticLoadObject(UTexture::StaticClass(), nullptr, *Name, nullptr,
                                                                     MenuTextureLoadFlags, nullptr)))
        return Texture;
    return Cast<UTexture>(UObject::StaticLoadObject(UTexture::StaticClass(), ANY_PACKAGE,
                                                    "Kv3rdWeapons_T.Menu.defGun_T", nullptr, MenuTextureLoadFlags,
                                                    nullptr));
}

// The pointers refer to the manager's own records, so they hold only while the two lists are
// neither grown nor emptied. A secondary slot gets its weapons first and the gadgets after them; a
// slot that is neither primary nor secondary gets gadgets alone.
void UKvWeaponsManager::GetWeaponInfoListBySlot(TArray<FWeaponClass*>& Out, EWeapon_Slot Slot)
{
    if (Slot == WEAPONSLOT_Primary || Slot == WEAPONSLOT_Secondary)
        for (FWeaponClass& Entry : WeaponClasses)
        {
            const UBOOL bSidearm = Entry.Category == 0 || Entry.Category == 8;
            // Both sides are 0 or 1, so one comparison serves both slots: category 8 matches only
            // the secondary slot, category 3 only the primary.
            if (bSidearm == (Slot == WEAPONSLOT_Secondary))
                Out.AddItem(&Entry);
        }
    if (Slot != WEAPONSLOT_Primary)
        for (FWeaponClass& Entry : GadgetClasses)
            Out.AddItem(&Entry);
}

void UKvWeaponsManager::GetWeaponList(TArray<FString>& Out, UBOOL bGadgets) const
{
    for (const FWeaponClass& Entry : List(bGadgets))
        new (&Out(Out.AddZeroed())) FString(Entry.ClassName);
}

UBOOL UKvWeaponsManager::GetWeaponInfo(const FString& Path, FWeaponClass& Info, UBOOL bGadget) const
{
    const INT Index = GetClassIndex(Path, bGadget);
    if (Index < 0)
        return 0;
    Info = List(bGadget)(Index);
    return 1;
}

UBOOL UKvWeaponsManager::GetWeaponInfo(const FString& Path, FWeaponClass& Info) const
{
    // The gadget search comes first and ends the call on a hit, so a path present in both lists
    // yields its gadget record.
    return GetWeaponInfo(Path, Info, 1) || GetWeaponInfo(Path, Info, 0);
}

INT UKvWeaponsManager::GetClassIndex(const FString& Path, UBOOL bGadget) const
{
    const TArray<FWeaponClass>& Entries = List(bGadget);
    // The first match wins, so a later duplicate of a path is not found.
    for (INT i = 0; i < Entries.Num(); i++)
        if (Entries(i).ClassName == Path)
            return i;
    return -1;
}

FString UKvWeaponsManager::GetNextClass(const FString& Path, UBOOL bPrevious, UBOOL bGadget) const
{
    const TArray<FWeaponClass>& Entries = List(bGadget);
    const INT Count = Entries.Num();
    if (!Count)
        return FString();
    const INT Index = GetClassIndex(Path, bGadget);
    INT Next;
    // An absent path has index -1, which makes the forward step land on 0. With three entries,
    // index 2 steps to 3, fails the test and wraps to 0.
    if (!bPrevious)
        Next = Index + 1 < Count ? Index + 1 : 0;
    else
        // An absent path backwards: the last entry.
        Next = Index <= 0 ? Count - 1 : Index - 1;
    return Entries(Next).ClassName;
}

/*-----------------------------------------------------------------------------
	Natives.
-----------------------------------------------------------------------------*/

XN_GAME_NATIVE(UKvWeaponsManager, GetNextWeaponClass)
XN_GAME_NATIVE(UKvWeaponsManager, GetNextGadgetClass)
XN_GAME_NATIVE(UKvWeaponsManager, GetWeaponInfo)
XN_GAME_NATIVE(UKvWeaponsManager, StripPackageName)

void UKvWeaponsManager::execGetNextWeaponClass(FFrame& Stack, void* Result)
{
    P_GET_STR(Current);
    P_GET_INT(bPrevious);
    P_FINISH;
    *(FString*)Result = GetNextClass(Current, bPrevious, 0);
}

void UKvWeaponsManager::execGetNextGadgetClass(FFrame& Stack, void* Result)
{
    P_GET_STR(Current);
    P_GET_INT(bPrevious);
    P_FINISH;
    *(FString*)Result = GetNextClass(Current, bPrevious, 1);
}

void UKvWeaponsManager::execGetWeaponInfo(FFrame& Stack, void* Result)
{
    P_GET_STR(ClassName);
    // The value is not used, but it has to be read so that the script stack stands at the end of
    // the arguments when P_FINISH runs.
    P_GET_INT(Ignored);
    P_FINISH;
    (void)Ignored;
    // Absent: empty strings and zero bytes.
    FWeaponClass Info = FWeaponClass();
    // The return value can be dropped because a failed search leaves Info as initialised above.
    GetWeaponInfo(ClassName, Info);
    *(FWeaponClass*)Result = Info;
}

void UKvWeaponsManager::execStripPackageName(FFrame& Stack, void* Result)
{
    P_GET_STR(Path);
    P_FINISH;
    *(FString*)Result = StripPackageName(Path);
}
