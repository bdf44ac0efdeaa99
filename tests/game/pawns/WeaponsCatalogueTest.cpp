// The weapons catalogue: the lists built from the weapons list's defaults,
// the path helpers, the lookups and cycling (also through the natives),
// the slot lists, the texts and the menu picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/XnLocalize.h"
#include "core/XnPackage.h"
#include "game/XnKvGame.h"
#include "materials/XnTexture.h"
#include "tests/fixtures/ObjectCleanup.h"
#include "tests/fixtures/ScriptAssembler.h"

namespace
{
// One row of a test catalogue. In these tests categories 6 and 7 land in the gadget list, while 0,
// 3, 4 and 8 land in the weapon list.
struct FEntry
{
    const char* Path;
    BYTE Category;
};

void Append(TArray<FWeaponClass>& List, const FEntry& Entry)
{
    // The record starts zero-filled because the string assignments below need a valid empty string
    // to replace. The reference holds only until the list grows again, so it stays local to this
    // call.
    FWeaponClass& Record = List(List.AddZeroed());
    Record.ClassName = Entry.Path;
    Record.Category = Entry.Category;
    // A value derived from the category lets a test see that the stats were copied along with the
    // right record: category 3 gives 13.
    Record.Stats[0] = (BYTE)(Entry.Category + 10);
    Record.Extra = "extra";
}

// A catalogue built from a weapons list's defaults holding Entries.
struct FCatalogue
{
    // Declared ahead of the manager and set before the constructor body runs, since the manager is
    // constructed inside this package and is deleted with it.
    UPackage* Package = UObject::CreatePackage(nullptr, "CatalogueTest");
    UKvWeaponsManager* Manager;

    explicit FCatalogue(std::initializer_list<FEntry> Entries)
    {
        // The default object is shared by the whole class, so its list is emptied before filling;
        // otherwise entries left by other code would join this catalogue.
        UKvPackageWeaponsList* Defaults =
            (UKvPackageWeaponsList*)UKvPackageWeaponsList::StaticClass()->GetDefaultObject();
        Defaults->m_aWeaponClasses.Empty();
        for (const FEntry& Entry : Entries)
            Append(Defaults->m_aWeaponClasses, Entry);
        Manager = ConstructObject<UKvWeaponsManager>(UKvWeaponsManager::StaticClass(), Package);
        // Has to run while the defaults still hold the entries, as this is the step that reads
        // them.
        Manager->GetWeaponClasses();
        // Leaves the shared defaults empty for the next test, and means that later checks can't be
        // reading the list's own records.
        Defaults->m_aWeaponClasses.Empty();
    }
    ~FCatalogue() { DeleteObjectsIn(Package, true); }

    // Runs a native of the manager over two arguments' code.
    template <class R> R Run(void (UKvWeaponsManager::*Native)(FFrame&, void*), const char* Path, INT Second = -1)
    {
        FScriptAssembler Code;
        Code.Token(EX_StringConst).Str(Path);
        // A negative Second means the native takes the path alone, so a negative number can't be
        // passed as a real argument.
        if (Second >= 0)
            Code.IntConst(Second);
        // EX_Nothing is a one-byte sentinel behind the end of the parameters; it is there to be
        // left unread.
        Code.EndParms().Token(EX_Nothing);
        FFrame Stack(Manager);
        Stack.Code = Code.Code.data();
        // The native writes through an untyped pointer, so the result must already be a
        // constructed, empty value of the type it returns.
        R Result = R();
        (Manager->*Native)(Stack, &Result);
        // The code pointer must rest on the sentinel, the last byte. Stopping earlier means an
        // argument or the end marker was left unread, going further means too much was consumed.
        EXPECT_EQ(Stack.Code, Code.Code.data() + Code.Code.size() - 1);
        return Result;
    }
};

// Copies the paths out in list order, so that a comparison checks contents, order and exact letter
// case instead of pointers.
std::vector<std::string> Paths(const TArray<FWeaponClass*>& List)
{
    std::vector<std::string> Out;
    for (const FWeaponClass* Entry : List)
        Out.push_back(*Entry->ClassName);
    return Out;
}
} // namespace

TEST(WeaponsCatalogue, BuildsItsTwoListsFromTheWeaponsListInOrder)
{
    // Both kinds are interleaved on purpose: categories 0, 3 and 8 must come out as Pistol, Rifle,
    // Sidearm, and 6 and 7 as Frag, Charge.
    FCatalogue C({{"KvWeapons.Pistol", 0}, {"KvWeapons.Frag", 6}, {"KvWeapons.Rifle", 3}, {"KvWeapons.Charge", 7},
                  {"KvWeapons.Sidearm", 8}});
    TArray<FString> Weapons, Gadgets;
    C.Manager->GetWeaponList(Weapons, 0);
    C.Manager->GetWeaponList(Gadgets, 1);
    ASSERT_EQ(Weapons.Num(), 3);
    EXPECT_STREQ(*Weapons(0), "KvWeapons.Pistol");
    EXPECT_STREQ(*Weapons(2), "KvWeapons.Sidearm");
    ASSERT_EQ(Gadgets.Num(), 2);
    EXPECT_STREQ(*Gadgets(1), "KvWeapons.Charge");
    // A deep copy: the list's records went, the catalogue's stay whole.
    FWeaponClass Info = FWeaponClass();
    // The lookup ignores case, but the record returned keeps the spelling it was stored with.
    ASSERT_TRUE(C.Manager->GetWeaponInfo(FString("kvweapons.RIFLE"), Info, 0));
    EXPECT_STREQ(*Info.ClassName, "KvWeapons.Rifle");
    EXPECT_EQ(Info.Stats[0], 13);
    EXPECT_STREQ(*Info.Extra, "extra");

    // The slots: primary all but categories 0 and 8; secondary those, then
    // the gadgets; the gadget slots the gadgets.
    TArray<FWeaponClass*> Slot;
    C.Manager->GetWeaponInfoListBySlot(Slot, WEAPONSLOT_Primary);
    EXPECT_EQ(Paths(Slot), std::vector<std::string>{"KvWeapons.Rifle"});
    // Emptied between calls so that each expectation covers one slot's entries alone.
    Slot.Empty();
    C.Manager->GetWeaponInfoListBySlot(Slot, WEAPONSLOT_Secondary);
    EXPECT_EQ(Paths(Slot), (std::vector<std::string>{"KvWeapons.Pistol", "KvWeapons.Sidearm", "KvWeapons.Frag",
                                                      "KvWeapons.Charge"}));
    Slot.Empty();
    C.Manager->GetWeaponInfoListBySlot(Slot, WEAPONSLOT_SecondGadget);
    EXPECT_EQ(Paths(Slot), (std::vector<std::string>{"KvWeapons.Frag", "KvWeapons.Charge"}));
}

TEST(WeaponsCatalogue, StripsPackageAndClassAtTheFirstDot)
{
    // Without a dot both helpers return the whole text. With a dot at either end, the side that
    // has no characters comes back empty.
    const struct
    {
        const char *Path, *Class, *Package;
    } Cases[] = {{"A.B.C", "B.C", "A"}, {"NoDot", "NoDot", "NoDot"}, {"", "", ""}, {".X", "X", ""}, {"P.", "", "P"}};
    FCatalogue C({});
    for (const auto& Case : Cases)
    {
        EXPECT_STREQ(*UKvWeaponsManager::StripPackageName(FString(Case.Path)), Case.Class) << Case.Path;
        EXPECT_STREQ(*UKvWeaponsManager::StripWeaponName(FString(Case.Path)), Case.Package) << Case.Path;
        EXPECT_STREQ(*C.Run<FString>(&UKvWeaponsManager::execStripPackageName, Case.Path), Case.Class);
    }
}

TEST(WeaponsCatalogue, LookupsAndCycling)
{
    // Shared is entered twice, so the weapon list is Rifle, Shared, Pistol (0 to 2) and the gadget
    // list is Shared, Smoke (0 to 1). The tables below rely on this order.
    FCatalogue C({{"KvWeapons.Rifle", 3}, {"KvWeapons.Shared", 4}, {"KvWeapons.Pistol", 0}, {"KvWeapons.Shared", 6},
                  {"KvWeapons.Smoke", 7}});
    UKvWeaponsManager& M = *C.Manager;
    const struct
    {
        const char* Path;
        // Index counts within the list picked by bGadget, not in the order of entry; -1 means that
        // list lacks the path.
        INT bGadget, Index;
    } Indices[] = {{"KvWeapons.Rifle", 0, 0}, {"KVWEAPONS.PISTOL", 0, 2}, {"KvWeapons.Rifle", 1, -1},
                   {"kvweapons.smoke", 1, 1}, {"KvWeapons.None", 0, -1},  {"", 1, -1}};
    for (const auto& Case : Indices)
        EXPECT_EQ(M.GetClassIndex(FString(Case.Path), Case.bGadget), Case.Index) << Case.Path;

    // A path in both lists comes from the gadgets, also through the native.
    FWeaponClass Info = FWeaponClass();
    ASSERT_TRUE(M.GetWeaponInfo(FString("kvweapons.shared"), Info));
    EXPECT_EQ(Info.Category, 6);
    const FWeaponClass Native = C.Run<FWeaponClass>(&UKvWeaponsManager::execGetWeaponInfo, "KvWeapons.Shared", 0);
    EXPECT_EQ(Native.Category, 6);
    EXPECT_STREQ(*Native.ClassName, "KvWeapons.Shared");
    const FWeaponClass Absent = C.Run<FWeaponClass>(&UKvWeaponsManager::execGetWeaponInfo, "KvWeapons.None", 1);
    EXPECT_STREQ(*Absent.ClassName, "");
    EXPECT_STREQ(*Absent.Extra, "");
    // No entry has category 42, so any write to the record would show. Smoke exists, but only as a
    // gadget, and the 0 limits the search to weapons.
    Info.Category = 42;
    EXPECT_FALSE(M.GetWeaponInfo(FString("KvWeapons.Smoke"), Info, 0));
    EXPECT_EQ(Info.Category, 42) << "untouched when absent";

    // Each row runs against both lists, which wrap at their ends: forwards from Pistol, the last
    // weapon, comes Rifle. Smoke is no weapon, so backwards it gives the last weapon, Pistol, but
    // among the gadgets it steps back to Shared.
    const struct
    {
        const char* Path;
        INT bPrevious;
        const char *Weapon, *Gadget;
    } Cycles[] = {
        {"KvWeapons.Rifle", 0, "KvWeapons.Shared", "KvWeapons.Shared"},
        {"KvWeapons.Pistol", 0, "KvWeapons.Rifle", "KvWeapons.Shared"},
        {"kvweapons.rifle", 1, "KvWeapons.Pistol", "KvWeapons.Smoke"},
        {"KvWeapons.Smoke", 1, "KvWeapons.Pistol", "KvWeapons.Shared"},
        // Absent: the first forwards, the last backwards.
        {"KvWeapons.None", 0, "KvWeapons.Rifle", "KvWeapons.Shared"},
        {"KvWeapons.None", 1, "KvWeapons.Pistol", "KvWeapons.Smoke"},
    };
    for (const auto& Case : Cycles)
    {
        EXPECT_STREQ(*C.Run<FString>(&UKvWeaponsManager::execGetNextWeaponClass, Case.Path, Case.bPrevious),
                     Case.Weapon)
            << Case.Path << " " << Case.bPrevious;
        EXPECT_STREQ(*C.Run<FString>(&UKvWeaponsManager::execGetNextGadgetClass, Case.Path, Case.bPrevious),
                     Case.Gadget)
            << Case.Path << " " << Case.bPrevious;
    }
}

TEST(WeaponsCatalogue, OneEntryCyclesToItselfAndAnEmptyListToNothing)
{
    FCatalogue C({{"KvWeapons.Only", 3}});
    for (INT bPrevious = 0; bPrevious < 2; bPrevious++)
    {
        EXPECT_STREQ(*C.Manager->GetNextClass(FString("KvWeapons.Only"), bPrevious, 0), "KvWeapons.Only");
        EXPECT_STREQ(*C.Manager->GetNextClass(FString("KvWeapons.Other"), bPrevious, 0), "KvWeapons.Only");
        EXPECT_STREQ(*C.Manager->GetNextClass(FString("KvWeapons.Only"), bPrevious, 1), "");
    }
}

TEST(WeaponsCatalogue, TextsAndMenuPicture)
{
    EXPECT_STREQ(*UKvWeaponsManager::GetWeaponName(FString("")), "");
    const FString Path("KvWeapons.KvRifle");
    // The expected texts come from Localize itself, with the class as section and the package as
    // file, so the test depends on the keys and not on any wording.
    EXPECT_STREQ(*UKvWeaponsManager::GetWeaponName(Path), Localize("KvRifle", "ID_NAME", "KvWeapons"));
    EXPECT_STREQ(*UKvWeaponsManager::GetWeaponShortName(Path), Localize("KvRifle", "ID_SHORTNAME", "KvWeapons"));
    EXPECT_STREQ(*UKvWeaponsManager::GetWeaponDesc(Path), Localize("KvRifle", "ID_Description", "KvWeapons"));

    // The class's own picture, else the default gun's; none without either.
    EXPECT_EQ(UKvWeaponsManager::GetWeaponMenuTexture(Path), nullptr);
    // The pictures are created one at a time because the lookup is checked in each state: none,
    // default only, then both.
    UPackage* Gun = UObject::CreatePackage(nullptr, "Kv3rdWeapons_T");
    UTexture* Default = ConstructObject<UTexture>(UTexture::StaticClass(), UObject::CreatePackage(Gun, "Menu"),
                                                  "defGun_T");
    EXPECT_EQ(UKvWeaponsManager::GetWeaponMenuTexture(Path), Default);
    // The picture's place follows from the path: KvWeapons.KvRifle leads to KvRifle_T in the group
    // Menu of package KvWeapons_T.
    UPackage* Own = UObject::CreatePackage(nullptr, "KvWeapons_T");
    UTexture* Rifle = ConstructObject<UTexture>(UTexture::StaticClass(), UObject::CreatePackage(Own, "Menu"),
                                                "KvRifle_T");
    EXPECT_EQ(UKvWeaponsManager::GetWeaponMenuTexture(Path), Rifle);
    // Both packages are found by name, so leaving them would make the check for no picture fail if
    // this test ran again in the same process.
    DeleteObjectsIn(Gun, true);
    DeleteObjectsIn(Own, true);
}
