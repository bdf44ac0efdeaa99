// The disc writer: the engine's script packages load over the native
// records without moving a member, and the maps load back.
#include <gtest/gtest.h>

#include "core/XnClass.h"
#include "core/XnProp.h"
#include "engine/XnInteractionMaster.h"
#include "tests/fixtures/EngineDisc.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"
#include "world/XnPawn.h"

namespace
{
class DiscWriterTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        FDiscOptions Options;
        Options.bTestContent = 1;
        ASSERT_TRUE(WriteDiscInChild(Options));
    }
};

UClass* LoadEngineClass(const char* Name)
{
    return UObject::StaticLoadClass(UObject::StaticClass(), nullptr, Name, nullptr, 0, nullptr);
}

INT OffsetOf(UClass* Class, const char* Member)
{
    UProperty* Property = FindField<UProperty>(Class, Member);
    return Property ? Property->Offset : -1;
}
} // namespace

TEST_F(DiscWriterTest, ScriptClassesLieOnTheNativeRecords)
{
    struct FCase
    {
        const char* Class;
        const char* Member;
        INT Native;
    } Cases[] = {
        {"Engine.Actor", "Owner", STRUCT_OFFSET(AActor, Owner)},
        {"Engine.Actor", "TimerCounter", STRUCT_OFFSET(AActor, TimerCounter)},
        {"Engine.Actor", "Location", STRUCT_OFFSET(AActor, Location)},
        {"Engine.PlayerController", "Player", STRUCT_OFFSET(APlayerController, Player)},
        {"Engine.Pawn", "CrouchRadius", STRUCT_OFFSET(APawn, CrouchRadius)},
        {"Engine.Pawn", "Controller", STRUCT_OFFSET(APawn, Controller)},
        {"Engine.LevelInfo", "TimeSeconds", STRUCT_OFFSET(ALevelInfo, TimeSeconds)},
        {"Engine.InteractionMaster", "GlobalInteractions", STRUCT_OFFSET(UInteractionMaster, GlobalInteractions)},
    };
    for (const FCase& Case : Cases)
    {
        UClass* Class = LoadEngineClass(Case.Class);
        ASSERT_NE(Class, nullptr) << Case.Class;
        EXPECT_EQ(OffsetOf(Class, Case.Member), Case.Native) << Case.Class << "." << Case.Member;
    }
    EXPECT_EQ(AActor::StaticClass()->GetPropertiesSize(), (INT)sizeof(AActor));
    EXPECT_EQ(APawn::StaticClass()->GetPropertiesSize(), (INT)sizeof(APawn));
    EXPECT_EQ(ALevelInfo::StaticClass()->GetPropertiesSize(), (INT)sizeof(ALevelInfo));
    EXPECT_TRUE(((AActor*)AActor::StaticClass()->GetDefaultObject())->bKeepInActorList);
    EXPECT_TRUE(((AController*)APlayerController::StaticClass()->GetDefaultObject())->bIsPlayer);
}

TEST_F(DiscWriterTest, MapsLoadBack)
{
    ULevel* Level = (ULevel*)UObject::StaticLoadObject(ULevel::StaticClass(), nullptr, "TestMap.MyLevel", nullptr, 0,
                                                       nullptr);
    ASSERT_NE(Level, nullptr);
    ASSERT_EQ(Level->Actors.Num(), 7);
    EXPECT_TRUE(Level->Actors(0)->IsA(ALevelInfo::StaticClass()));
    EXPECT_TRUE(Level->Actors(1)->IsA(ABrush::StaticClass()));
    EXPECT_EQ(Level->GetLevelInfo()->DefaultGameClass, FString("Engine.TestGame"));
    EXPECT_TRUE(Level->Actors(3)->bSkipBeginPlay);
    EXPECT_EQ(Level->Actors(4)->AttachTag, FName("Alpha"));
    EXPECT_EQ(Level->Actors(2)->Level, Level->GetLevelInfo());
}
