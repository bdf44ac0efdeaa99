// The class registration list and the script-event names.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/XnClass.h"
#include "core/XnProp.h"
#include "engine/XnEventNames.h"
#include "mesh/XnTerrainInfo.h"
#include "program/ClassList.h"
#include "program/Startup.h"
#include "tests/fixtures/GameClasses.h"
#include "tests/fixtures/ThrowingError.h"

// Checks the list in two passes. The first folds it into runs of equal package and compares them
// with the table of groups; the second calls the register function of the entries that have one
// and compares each record's name and outer with its entry.
TEST(ClassList, HoldsTheFixedOrderUnderEachGroupsPackage)
{
    EXPECT_STREQ(GNativeClassList[0].Name, "AMutator");
    // The first group takes indexes 0 to 165, so index 166 opens the second one. A class added to
    // or removed from the first group shifts this entry and also breaks the table below.
    EXPECT_STREQ(GNativeClassList[166].Name, "UPSX2Client");
    EXPECT_STREQ(GNativeClassList[NATIVE_CLASS_COUNT - 1].Name, "AKvActionSpot");
    // The groups, in order: their packages and sizes.
    const std::vector<std::pair<std::string, INT>> Groups = {
        {"Engine", 166}, {"PSX2Drv", 2},    {"OvixAudio", 1}, {"IpDrv", 6},      {"KvAbstract", 6},
        {"KvEngine", 33}, {"KvGame", 1},    {"KvEngine", 1},  {"KvGame", 6},     {"KvWeapons", 3},
        {"KvEngine", 1},  {"KvAbstract", 1}, {"KvEngine", 1}, {"KvAbstract", 2}, {"KvGame", 2},
        {"KvWeapons", 3}, {"Engine", 1},    {"KvEngine", 12}, {"KvGameplay", 6}, {"KvGame", 2},
        {"KvGameplay", 2}, {"Engine", 8},   {"KvEngine", 1},  {"Engine", 13},    {"KvEngine", 1},
        {"Engine", 4},
    };
    std::vector<std::pair<std::string, INT>> Seen;
    std::set<std::string> Names;
    for (const FNativeClassEntry& Entry : GNativeClassList)
    {
        // A new run opens whenever the package differs from the one just before, so a package that
        // comes back later counts as a separate group: "KvEngine" with 33 entries, then "KvGame"
        // with 1, then "KvEngine" with 1 are three runs. The empty test must come first, since
        // there is no last run to look at on the first entry.
        if (Seen.empty() || Seen.back().first != Entry.Package)
            Seen.push_back({Entry.Package, 0});
        Seen.back().second++;
        // The insertion reports false when the name is already in the set, which catches a class
        // listed under two groups.
        EXPECT_TRUE(Names.insert(Entry.Name).second) << Entry.Name << " listed twice";
    }
    EXPECT_EQ(Seen, Groups);

    // A built class's record is made under its group's package, game classes
    // of the "Engine" group included.
    INT Built = 0;
    for (const FNativeClassEntry& Entry : GNativeClassList)
    {
        // An entry may have a null register function. It still counts for the order and the sizes
        // above, but has no record to look at here.
        if (!Entry.Register)
            continue;
        Built++;
        UClass* Class = Entry.Register();
        ASSERT_TRUE(Class) << Entry.Name;
        // The list holds the C++ name, the record the name without its prefix letter: "AMutator"
        // in the list is "Mutator" in the record.
        EXPECT_STREQ(Class->GetName(), Entry.Name + 1);
        EXPECT_STREQ(Class->GetOuter()->GetName(), Entry.Package) << Entry.Name;
    }
    // A floor on the count, so that the loop cannot pass by skipping nearly everything.
    EXPECT_GT(Built, 100);
    const auto Find = [](const char* Name) {
        for (const FNativeClassEntry& Entry : GNativeClassList)
            if (std::string(Entry.Name) == Name)
                return &Entry;
        // The cast gives both returns the same type, which a lambda without a declared return type
        // needs.
        return (const FNativeClassEntry*)nullptr;
    };
    for (const char* Name : {"AKvFootStep", "UKvGameOptions"})
    {
        // Looks for both the entry and its function before the next line calls through them.
        ASSERT_TRUE(Find(Name) && Find(Name)->Register) << Name;
        EXPECT_STREQ(Find(Name)->Register()->GetOuter()->GetName(), "Engine") << Name;
    }
}

TEST(ClassList, RegistersTheStoredRenderResourcesInTheirOrder)
{
    const char* Names[] = {"URenderResource",         "UVertexStreamBase", "UVertexStreamVECTOR",
                           "UVertexStreamCOLOR",      "UVertexStreamUV",   "UVertexStreamPosNormTex",
                           "UVertexBuffer",           "UIndexBuffer",      "USkinVertexBuffer"};
    INT First = -1;
    // Stops at the first match, leaving First at -1 when the name is absent; the assertion that
    // follows then ends the test before First is used as an index.
    for (INT i = 0; i < NATIVE_CLASS_COUNT && First < 0; i++)
        if (std::string(GNativeClassList[i].Name) == Names[0])
            First = i;
    ASSERT_GE(First, 0);
    // The nine classes must sit side by side: entry First + k has to be name k, so a class put
    // between them fails here even if the relative order is kept.
    for (INT k = 0; k < 9; k++)
    {
        const FNativeClassEntry& Entry = GNativeClassList[First + k];
        ASSERT_STREQ(Entry.Name, Names[k]);
        ASSERT_TRUE(Entry.Register) << Names[k];
        UClass* Class = Entry.Register();
        EXPECT_STREQ(Class->GetOuter()->GetName(), "Engine");
        // Just the two bases, k 0 and 1, are abstract; the classes from k 2 on must be creatable.
        EXPECT_EQ((Class->ClassFlags & CLASS_Abstract) != 0, k < 2) << Names[k];
        // By index: 0 derives from Object, 1, 7 and 8 from RenderResource, and 2 to 6 from
        // VertexStreamBase.
        EXPECT_STREQ(Class->GetSuperClass()->GetName(),
                     k == 0 ? "Object" : k < 2 || k >= 7 ? "RenderResource" : "VertexStreamBase");
    }
}

TEST(ClassList, MakesEveryGameRecordOfItsTable)
{
    // The table's rows made by the list itself are listed under their
    // package and give their record; the two others are made as the
    // superclasses of listed ones.
    const auto Find = [](const char* Name) -> const FNativeClassEntry* {
        for (const FNativeClassEntry& Entry : GNativeClassList)
            if (std::string(Entry.Name) == Name)
                return &Entry;
        return nullptr;
    };
    for (const FGameClassRow& Row : GameClassRows())
    {
        const FNativeClassEntry* Entry = Find(Row.Name);
        // Works both ways: a row marked for the main list must be found there, and a row not so
        // marked must be absent from it.
        EXPECT_EQ(Entry != nullptr, Row.bMainList) << Row.Name;
        if (!Entry)
            continue;
        EXPECT_STREQ(Entry->Package, Row.Package) << Row.Name;
        ASSERT_TRUE(Entry->Register) << Row.Name;
        // Compares pointers, so the list and the class itself must lead to one and the same
        // record, not to two of equal name.
        EXPECT_EQ(Entry->Register(), Row.StaticClass()) << Row.Name;
    }
    EXPECT_STREQ(Find("AKvGrenade")->Register()->GetSuperClass()->GetName(), "KvAbstractBullet");
    EXPECT_STREQ(Find("AKvVoiceChatGameplayManager")->Register()->GetSuperClass()->GetName(),
                 "PSX2VoiceChatManagerInterface2");
}

TEST(EventNames, AreFoundOrAddedOnceEach)
{
    InitScriptEventNames();
    // Two groups declare a name with the same text. Equal text gives an equal FName, so the two
    // variables must compare equal.
    EXPECT_EQ(KvENGINE_StopAttack, KvGAMEPLAY_StopAttack);
    EXPECT_STREQ(*KvENGINE_PostRender, "PostRender");
    const FName Before = KvWEAPONS_SetGadgetStaticMesh;
    // A second call must find the existing names again and leave the variables with the values
    // they had.
    InitScriptEventNames();
    EXPECT_EQ(KvWEAPONS_SetGadgetStaticMesh, Before);
}

// The terrain class's members that script code reaches by offset: checked
// only when its data size is not the native one, then each named member
// against the native offset.
TEST(TerrainLayout, AMemberAwayFromItsNativeOffsetIsFatal)
{
    // The test alters the shared class record and the global error device, so both are put back at
    // the end. The checks in between are EXPECT, not ASSERT, so that a failed one still reaches
    // those lines.
    UClass* Class = ATerrainInfo::StaticClass();
    const INT NativeSize = Class->PropertiesSize;
    const INT Sectors = STRUCT_OFFSET(ATerrainInfo, TerrainSectorSize);
    const INT Scale = STRUCT_OFFSET(ATerrainInfo, TerrainScale);
    new (Class, FName("TerrainSectorSize"), OF_Public) UIntProperty(EC_CppProperty, Sectors, 0, "", 0);
    // Placed four bytes past the native offset, while TerrainSectorSize above is placed correctly;
    // the message expected below therefore names TerrainScale alone.
    UFloatProperty* ScaleX =
        new (Class, FName("TerrainScale"), OF_Public) UFloatProperty(EC_CppProperty, Scale + 4, 0, "", 0);
    FThrowingError Throwing;
    FOutputDeviceError* Error = GError;
    GError = &Throwing;

    // The native size: nothing is compared.
    EXPECT_EQ(FatalMessage([&] { CheckTerrainInfoLayout(Class); }), "");
    // Any size other than the native one turns the member comparison on; the 16 bytes have no
    // further meaning to the check.
    Class->PropertiesSize = NativeSize + 16;
    EXPECT_EQ(FatalMessage([&] { CheckTerrainInfoLayout(Class); }),
              "Class TerrainInfo member TerrainScale: offset " + std::to_string(Scale + 4) +
                  " in the script class, " + std::to_string(Scale) + " in the native class");
    // With the offset corrected and the size still different, the check must stay silent: a
    // different size alone is not fatal.
    ScaleX->Offset = Scale;
    EXPECT_EQ(FatalMessage([&] { CheckTerrainInfoLayout(Class); }), "");

    GError = Error;
    Class->PropertiesSize = NativeSize;
}
