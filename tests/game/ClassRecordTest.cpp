// The game layer's class records: every column of the registration table,
// registration once, and configuration read only by the configurable
// classes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/FConfigCache.h"
#include "core/XnPackage.h"
#include "core/XnProp.h"
#include "game/XnKvFileManager.h"
#include "game/pawns/XnKvPawn.h"
#include "game/pawns/XnKvPlayerController.h"
#include "tests/fixtures/GameClasses.h"

TEST(GameClassRecords, MatchTheirRegistrationTable)
{
    ASSERT_EQ(GameClassRows().size(), 84u);
    INT Configurable = 0;
    for (const FGameClassRow& Row : GameClassRows())
    {
        SCOPED_TRACE(Row.Name);
        UClass* Class = Row.StaticClass();
        ASSERT_NE(Class, nullptr);
        EXPECT_STREQ(Class->GetName(), Row.Name + 1);
        EXPECT_STREQ(Class->GetOuter()->GetName(), Row.Package);
        EXPECT_EQ(Class->GetSuperClass(), Row.SuperClass());
        EXPECT_EQ(Class->GetClass(), UClass::StaticClass());
        EXPECT_EQ(Class->WithinClass, UObject::StaticClass());
        EXPECT_STREQ(*Class->ConfigName, "System");
        // Transient until its script package loads it (the package's flags
        // then hold).
        const DWORD Registered = Class->GetLinker() ? 0x4080004u : 0x4084004u;
        EXPECT_EQ(Class->GetFlags() & Registered, Registered);
        EXPECT_TRUE(Class->ClassStaticConstructor == &UObject::StaticConstructor);
        EXPECT_EQ(Class->Guid, FGuid());
        // The host's own layout: the disc's script is written against it.
        EXPECT_EQ(Class->GetPropertiesSize(), Row.HostSize);
        // The flags as passed, beside the constructor's 0x12 and what the
        // superclass hands down.
        const DWORD Inherited = Row.SuperClass()->ClassFlags & CLASS_Inherit;
        EXPECT_EQ(Class->ClassFlags & CLASS_RegisterAdds, (DWORD)CLASS_RegisterAdds);
        EXPECT_EQ(Class->ClassFlags & ~Inherited & ~(DWORD)CLASS_RegisterAdds & ~Row.Flags, 0u);
        EXPECT_EQ((Class->ClassFlags & CLASS_Config) != 0, Row.Flags == CLASS_Config);
        Configurable += Row.Flags == CLASS_Config;
        // Registered (before the object system started), once: found by
        // package and name, and made again by nobody.
        UPackage* Package = FindObject<UPackage>(nullptr, Row.Package);
        EXPECT_EQ(FindObject<UClass>(Package, Row.Name + 1), Class);
        const INT Objects = UObject::GObjObjects.Num();
        EXPECT_EQ(Row.StaticClass(), Class);
        EXPECT_EQ(UObject::GObjObjects.Num(), Objects);
        // A null block is left alone.
        Class->ClassConstructor(nullptr);
    }
    EXPECT_EQ(Configurable, 9);
}

TEST(GameClassRecords, TheFileManagerStartsWithAnEmptyNameList)
{
    UKvFileManager* Files = ConstructObject<UKvFileManager>(UKvFileManager::StaticClass());
    EXPECT_EQ(Files->FileNames.Num(), 0);
    Files->FileNames.AddItem(FString("SAVE0.DAT"));
    Files->ConditionalDestroy();
    delete Files;
}

namespace
{
// A configurable float on the record of Class, lying on the actor's life span.
UFloatProperty* ConfigLifeSpan(UClass* Class)
{
    return new (Class, FName("TestLifeSpan"), OF_Public)
        UFloatProperty(EC_CppProperty, STRUCT_OFFSET(AActor, LifeSpan), 0, "", PF_Config);
}
} // namespace

TEST(GameClassRecordsDeathTest, OnlyConfigurableClassesReadTheSystemFile)
{
    // In a child: the records get a property of their own.
    EXPECT_EXIT(
        {
            ConfigLifeSpan(AKvPlayerController::StaticClass());
            ConfigLifeSpan(AKvPawn::StaticClass());
            GConfig->SetString("KvEngine.KvPlayerController", "TestLifeSpan", "42", "psx2game.ini");
            GConfig->SetString("KvEngine.KvPawn", "TestLifeSpan", "42", "psx2game.ini");
            AActor* Controller = (AActor*)AKvPlayerController::StaticClass()->GetDefaultObject();
            AActor* Pawn = (AActor*)AKvPawn::StaticClass()->GetDefaultObject();
            Controller->LifeSpan = Pawn->LifeSpan = 0.0f;
            Controller->LoadConfig();
            Pawn->LoadConfig();
            fprintf(stderr, "%g %g\n", Controller->LifeSpan, Pawn->LifeSpan);
            std::exit(Controller->LifeSpan == 42.0f && Pawn->LifeSpan == 0.0f ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
