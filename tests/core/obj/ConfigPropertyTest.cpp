// Configuration and localised properties, key rebinding, the language, text
// buffers and native export lookup.
#include <gtest/gtest.h>

#include "ObjTestSupport.h"
#include "core/FConfigCacheIni.h"
#include "core/XnLanguage.h"
#include "core/XnTextBuffer.h"

namespace
{
// Declares the global property in a parent class, so a test can tell the declaring class's section
// from the section of the object's own class.
class UConfBase : public UObject
{
    DECLARE_CLASS(UConfBase, UObject, CLASS_Config, TestPkg)
    static const char* StaticConfigName() { return "ConfTest"; }

public:
    INT Global;
    INT Spare; // fills the class to its alignment
    UConfBase() {}
    void StaticConstructor();
};

// Carries one property for each way of loading: a single value, a fixed array with a key per
// element, a dynamic array fed by repeated keys, and a localised string.
class UConfObj : public UConfBase
{
    DECLARE_CLASS(UConfObj, UConfBase, CLASS_Config | CLASS_Localized, TestPkg)
    static const char* StaticConfigName() { return "ConfTest"; }

public:
    INT Speed;
    INT Triple[3];
    TArrayNoInit<INT> List;
    FStringNoInit Title;
    // A plain counter that StaticConstructor does not register as a property, so configuration
    // never touches it. The test sets it to zero before use.
    INT LanguageChanges;
    UConfObj() {}
    void StaticConstructor();
    void LanguageChange() override
    {
        Super::LanguageChange();
        LanguageChanges++;
    }
};

// Reads its configuration under its own name from its outer's file.
class UConfPerObject : public UObject
{
    DECLARE_CLASS(UConfPerObject, UObject, CLASS_Config | CLASS_PerObjectConfig, TestPkg)
    static const char* StaticConfigName() { return "ConfTest"; }

public:
    INT Speed;
    UConfPerObject() {}
    void StaticConstructor();
};

// Speed is registered with PF_Config although the class lacks CLASS_Config, which shows that the
// property flag alone does not cause loading.
class UNoConf : public UObject
{
    DECLARE_CLASS(UNoConf, UObject, 0, TestPkg)
    static const char* StaticConfigName() { return "ConfTest"; }

public:
    INT Speed;
    UNoConf() {}
    void StaticConstructor();
};

// Bindings: every property is a key whose value is a command.
class UConfInput : public UObject
{
    DECLARE_CLASS(UConfInput, UObject, CLASS_Config, TestPkg)
    static const char* StaticConfigName() { return "ConfTest"; }

public:
    FStringNoInit F1;
    FStringNoInit F2;
    UConfInput() {}
    void StaticConstructor();
};
// Configured in the system file, whose template is "Default.ini".
class UConfSystem : public UObject
{
    // No StaticConfigName is declared here, unlike in the other classes, so the inherited one
    // applies and the tests put the keys in "System".
    DECLARE_CLASS(UConfSystem, UObject, CLASS_Config, TestPkg)

public:
    INT Speed;
    INT Size;
    UConfSystem() {}
    void StaticConstructor();
};
} // namespace

IMPLEMENT_CLASS(UConfSystem)
IMPLEMENT_CLASS(UConfBase)
IMPLEMENT_CLASS(UConfObj)
IMPLEMENT_CLASS(UConfPerObject)
IMPLEMENT_CLASS(UNoConf)
IMPLEMENT_CLASS(UConfInput)

void UConfBase::StaticConstructor()
{
    // PF_GlobalConfig ties the value to the section of the class that declares it. A UConfObj
    // therefore reads Global from TestPkg.ConfBase and ignores a key of that name in
    // TestPkg.ConfObj.
    new (GetClass(), FName("Global"), OF_Public) UIntProperty(CPP_PROPERTY(Global), "", PF_Config | PF_GlobalConfig);
}

void UConfObj::StaticConstructor()
{
    UClass* C = GetClass();
    new (C, FName("Speed"), OF_Public) UIntProperty(CPP_PROPERTY(Speed), "", PF_Config);
    UIntProperty* T = new (C, FName("Triple"), OF_Public) UIntProperty(CPP_PROPERTY(Triple), "", PF_Config);
    // Three elements make the loader look for the keys Triple[0] to Triple[2], each on its own.
    T->ArrayDim = 3;
    T->ElementSize = sizeof(INT);
    UArrayProperty* A = new (C, FName("List"), OF_Public) UArrayProperty(CPP_PROPERTY(List), "", PF_Config);
    // The element property has the array property as its outer instead of the class, so it
    // describes one INT at offset 0 of an element and is not a further property of the class.
    new (A, FName("ListInner"), OF_Public) UIntProperty(EC_CppProperty, 0, sizeof(INT), "", 0);
    new (C, FName("Title"), OF_Public) UStrProperty(CPP_PROPERTY(Title), "", PF_Localized);
}

void UConfSystem::StaticConstructor()
{
    new (GetClass(), FName("Speed"), OF_Public) UIntProperty(CPP_PROPERTY(Speed), "", PF_Config);
    new (GetClass(), FName("Size"), OF_Public) UIntProperty(CPP_PROPERTY(Size), "", PF_Config);
}

void UConfPerObject::StaticConstructor()
{
    new (GetClass(), FName("Speed"), OF_Public) UIntProperty(CPP_PROPERTY(Speed), "", PF_Config);
}

void UNoConf::StaticConstructor()
{
    new (GetClass(), FName("Speed"), OF_Public) UIntProperty(CPP_PROPERTY(Speed), "", PF_Config);
}

void UConfInput::StaticConstructor()
{
    new (GetClass(), FName("F1"), OF_Public) UStrProperty(CPP_PROPERTY(F1), "", PF_Config);
    new (GetClass(), FName("F2"), OF_Public) UStrProperty(CPP_PROPERTY(F2), "", PF_Config);
}

namespace
{
// The configuration files of these tests live only in memory.
class ConfigPropertyTest : public ::testing::Test
{
protected:
    // The configuration cache outlives a single test. Without dropping these files, keys set by
    // one test would still be found by the next.
    void SetUp() override
    {
        GConfig->Detach("ConfTest");
        GConfig->Detach("PerObjPkg");
        GConfig->Detach("Default.ini");
        GConfig->Detach("System");
    }
};

TEST_F(ConfigPropertyTest, LoadsElementsArraysAndGlobalsFromTheirSections)
{
    GConfig->SetString("TestPkg.ConfBase", "Global", "7", "ConfTest");
    GConfig->SetString("TestPkg.ConfObj", "Global", "99", "ConfTest"); // not the declaring class's section
    GConfig->SetString("TestPkg.ConfObj", "Speed", "12", "ConfTest");
    GConfig->SetString("TestPkg.ConfObj", "Triple[0]", "1", "ConfTest");
    GConfig->SetString("TestPkg.ConfObj", "Triple[2]", "3", "ConfTest");
    FConfigSection* Sec = GConfig->GetSectionPrivate("TestPkg.ConfObj", 1, 0, "ConfTest");
    ASSERT_NE(Sec, nullptr);
    // Add keeps both entries, where setting the key twice would leave one value. The different
    // case of the second name checks that keys match regardless of case.
    Sec->Add("List", "4");
    Sec->Add("list", "5");

    UConfObj* Obj = ConstructObject<UConfObj>(UConfObj::StaticClass(), UObject::GetTransientPackage(), NAME_None);
    // Set after construction and before the reload, so the 42 can survive only if the missing key
    // Triple[1] leaves its element alone.
    Obj->Triple[1] = 42;
    Obj->LoadConfig(1);
    EXPECT_EQ(Obj->Global, 7);
    EXPECT_EQ(Obj->Speed, 12);
    EXPECT_EQ(Obj->Triple[0], 1);
    EXPECT_EQ(Obj->Triple[1], 42); // missing key: unchanged
    EXPECT_EQ(Obj->Triple[2], 3);
    ASSERT_EQ(Obj->List.Num(), 2);
    EXPECT_EQ(Obj->List(0), 4);
    EXPECT_EQ(Obj->List(1), 5);

    // A section without the key empties the array; a missing section keeps it.
    GConfig->GetSectionPrivate("TestPkg.ConfObj", 1, 0, "ConfTest")->Empty();
    // The 8 marks the old contents. The section still exists without a List key, so loading
    // removes it, while the later load from a file without the section must leave it.
    Obj->List.AddItem(8);
    Obj->LoadConfig();
    EXPECT_EQ(Obj->List.Num(), 0);
    Obj->List.AddItem(8);
    Obj->LoadConfig(0, nullptr, "NoSuchFile");
    EXPECT_EQ(Obj->List.Num(), 1);

    // Without the class flag nothing is read.
    GConfig->SetString("TestPkg.NoConf", "Speed", "5", "ConfTest");
    UNoConf* None = ConstructObject<UNoConf>(UNoConf::StaticClass());
    None->LoadConfig();
    EXPECT_EQ(None->Speed, 0);
}

TEST_F(ConfigPropertyTest, PerObjectConfigurationReadsItsOwnSectionFromItsPackagesFile)
{
    UPackage* Pkg = UObject::CreatePackage(nullptr, "PerObjPkg");
    // The section is the object's name and the file is its package's name. The key has to be there
    // before the object is made, because construction itself loads it and the test never calls
    // LoadConfig.
    GConfig->SetString("Thing", "Speed", "31", "PerObjPkg");
    UConfPerObject* Obj = ConstructObject<UConfPerObject>(UConfPerObject::StaticClass(), Pkg, FName("Thing"));
    EXPECT_EQ(Obj->Speed, 31);
}

TEST_F(ConfigPropertyTest, SetKeyUnbindsTheSameValueAndResetConfigNeedsATemplate)
{
    GConfig->SetString("TestPkg.ConfInput", "F1", "Jump", "ConfTest");
    UConfInput* Input = ConstructObject<UConfInput>(UConfInput::StaticClass());
    Input->LoadConfig();
    EXPECT_STREQ(*Input->F1, "Jump");

    // The first word names the key and the rest is its new value. F1 holds the same command apart
    // from case, so it is cleared, and the change reaches the existing object as well as the class
    // defaults.
    UObject::SetKey(UConfInput::StaticClass(), "F2 jump");
    EXPECT_STREQ(*Input->F1, "");
    EXPECT_STREQ(*Input->F2, "jump");
    EXPECT_STREQ(*((UConfInput*)UConfInput::StaticClass()->GetDefaults())->F2, "jump");
    // A key without a command clears the binding.
    UObject::SetKey(UConfInput::StaticClass(), "F2");
    EXPECT_STREQ(*Input->F2, "");

    // Neither "System" nor "User": nothing is copied or reloaded.
    Input->F1 = "Kept";
    UObject::ResetConfig(UConfInput::StaticClass());
    EXPECT_STREQ(*Input->F1, "Kept");
}

TEST_F(ConfigPropertyTest, LanguageChangeReachesEveryObjectOnce)
{
    UConfObj* Obj = ConstructObject<UConfObj>(UConfObj::StaticClass());
    Obj->LanguageChanges = 0;
    // The test expects to start in "int". Naming the current language in another case is no
    // change, so no object is notified.
    UObject::SetLanguage("INT");
    EXPECT_EQ(Obj->LanguageChanges, 0);
    UObject::SetLanguage("det");
    EXPECT_EQ(Obj->LanguageChanges, 1);
    EXPECT_STREQ(UObject::GetLanguage(), "det");
    // Puts the starting language back, which later tests and the English text of GTrue depend on.
    UObject::SetLanguage("int");
    EXPECT_STREQ(GTrue, "True");
}

TEST(CoreClassesTest, TextBufferAppendsAndFactoryMakesOne)
{
    UTextBuffer* Buffer = ConstructObject<UTextBuffer>(UTextBuffer::StaticClass());
    Buffer->Log("");
    EXPECT_EQ(Buffer->Text.Len(), 0);
    Buffer->Log("abc");
    Buffer->Log("def");
    EXPECT_STREQ(*Buffer->Text, "abcdef");

    UTextBufferFactory* Factory =
        (UTextBufferFactory*)UTextBufferFactory::StaticClass()->GetDefaults();
    EXPECT_EQ(Factory->CreatedClass, UTextBuffer::StaticClass());
    ASSERT_EQ(Factory->Formats.Num(), 1);
    EXPECT_STREQ(*Factory->Formats(0), "txt;Text files");
    const char* Text = "line one\nline two";
    // The end pointer passed is Text + 4, yet the whole text is expected, so the copy runs to the
    // terminating null and not to that pointer.
    UObject* Made = Factory->FactoryCreateText(nullptr, UTextBuffer::StaticClass(), UObject::GetTransientPackage(),
                                               FName("Made"), 0, nullptr, "txt", Text, Text + 4, nullptr);
    ASSERT_NE(Made, nullptr);
    EXPECT_STREQ(*((UTextBuffer*)Made)->Text, "line one\nline two");
}

// The address of the local static serves as a recognisable result: it differs from the one
// LookupSecond returns and stays the same between calls. Unknown names give null, which lets the
// search go on.
void* LookupFirst(const char* Name)
{
    static int First;
    return !appStrcmp(Name, "intTestexecBoth") || !appStrcmp(Name, "intTestexecOne") ? &First : nullptr;
}
void* LookupSecond(const char* Name)
{
    static int Second;
    return !appStrcmp(Name, "intTestexecBoth") ? &Second : nullptr;
}

TEST(CoreClassesTest, NativeExportsAreLookedUpInSlotOrder)
{
    UPackage::RegisterNativeLookup(LookupFirst);
    UPackage::RegisterNativeLookup(LookupSecond);
    UPackage* Pkg = UObject::CreatePackage(nullptr, "TestPkg");
    // Both functions know this name, so the result shows that the one registered first wins.
    EXPECT_EQ(Pkg->GetDllExport("intTestexecBoth", 1), LookupFirst("intTestexecBoth"));
    EXPECT_EQ(Pkg->GetDllExport("intTestexecMissing", 0), nullptr);
    // With 1 as the second argument a missing export is a fatal error whose message names it. With
    // 0, as above, it just returns null.
    EXPECT_NE(FatalMessage([&] { Pkg->GetDllExport("intTestexecMissing", 1); }).find("intTestexecMissing"),
              std::string::npos);
}
TEST_F(ConfigPropertyTest, ResetConfigCopiesTheTemplateAndReloads)
{
    GConfig->SetString("TestPkg.ConfSystem", "Speed", "3", "System");
    GConfig->SetString("TestPkg.ConfSystem", "Size", "4", "System");
    UConfSystem* Obj = ConstructObject<UConfSystem>(UConfSystem::StaticClass());
    Obj->LoadConfig();
    EXPECT_EQ(Obj->Speed, 3);

    GConfig->SetString("TestPkg.ConfSystem", "Speed", "30", "Default.ini");
    GConfig->SetString("TestPkg.ConfSystem", "Size", "40", "Default.ini");
    // Only keys containing "Spe" are copied from the template to the system file before objects
    // reload. Speed goes from 3 to 30, while Size is read again as 4.
    UObject::ResetConfig(UConfSystem::StaticClass(), "Spe");
    EXPECT_EQ(Obj->Speed, 30);
    EXPECT_EQ(Obj->Size, 4); // its key does not hold "Spe"
    EXPECT_EQ(((UConfSystem*)UConfSystem::StaticClass()->GetDefaults())->Speed, 30);
    // Without a filter every key of the section is copied, so Size now becomes 40 too.
    UObject::ResetConfig(UConfSystem::StaticClass());
    EXPECT_EQ(Obj->Size, 40);
}
} // namespace
