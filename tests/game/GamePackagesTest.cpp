// The game's script packages as the disc holds them: every record of the
// game takes its script from its package, lays its properties on its native
// members, declares its numbered natives bound to the native table, and
// has the events the game's native code raises on it.
#include <gtest/gtest.h>

#include <string>

#include "core/XnPackage.h"
#include "engine/XnEngine.h"
#include "engine/XnEventNames.h"
#include "game/XnKvGameInfo.h"
#include "game/XnKvNatives.h"
#include "game/XnKvReplicationInfo.h"
#include "game/objects/XnKvInteractiveObject.h"
#include "game/objects/XnKvScriptedSequence.h"
#include "game/objects/XnKvVolumes.h"
#include "game/objects/XnKvWallHit.h"
#include "game/pawns/XnKvAIController.h"
#include "game/pawns/XnKvPawn.h"
#include "script/XnLinker.h"
#include "tests/fixtures/EngineDisc.h"
#include "tests/fixtures/GameClasses.h"
#include "tests/fixtures/ThrowingError.h"

namespace
{
class GamePackagesTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static const bool Written = [] {
            if (!WriteDiscInChild(FDiscOptions()))
                return false;
            UEngine::LoadNativeClassScripts();
            return true;
        }();
        ASSERT_TRUE(Written);
    }
};

UClass* RecordOf(const char* NativeName)
{
    for (const FGameClassRow& Row : GameClassRows())
        if (std::string(Row.Name) == NativeName)
            return Row.StaticClass();
    if (std::string(NativeName) == "AActor")
        return AActor::StaticClass();
    return FindObject<UClass>(ANY_PACKAGE, NativeName + 1);
}
} // namespace

TEST_F(GamePackagesTest, EveryRecordTakesItsScriptFromItsPackage)
{
    for (const FGameClassRow& Row : GameClassRows())
    {
        SCOPED_TRACE(Row.Name);
        UClass* Class = Row.StaticClass();
        ASSERT_NE(Class->GetLinker(), nullptr);
        EXPECT_STREQ(Class->GetLinker()->Root->GetName(), Row.Package);
        EXPECT_EQ(Class->GetPropertiesSize(), Row.HostSize);
        EXPECT_EQ(Class->GetSuperClass(), Row.SuperClass());
    }
}

TEST_F(GamePackagesTest, TheLeastFormsMembersLieOnTheirNativeMembers)
{
    const struct
    {
        UClass* Class;
        const char* Member;
        INT Offset;
    } Members[] = {
        {AKvSoundReplicationInfo::StaticClass(), "SpeakingPawn", STRUCT_OFFSET(AKvSoundReplicationInfo, SpeakingPawn)},
        {AKvSoundReplicationInfo::StaticClass(), "SoundSwitchC", STRUCT_OFFSET(AKvSoundReplicationInfo, SoundSwitchC)},
        {AKvPawnReplicationInfo::StaticClass(), "RadarLocation", STRUCT_OFFSET(AKvPawnReplicationInfo, RadarLocation)},
        {AKvInteractiveObject::StaticClass(), "DamageStates", STRUCT_OFFSET(AKvInteractiveObject, DamageStates)},
        {AKvInteractiveObject::StaticClass(), "CurrentDamageState",
         STRUCT_OFFSET(AKvInteractiveObject, CurrentDamageState)},
        {AKvIORotatingDoor::StaticClass(), "DoorSound", STRUCT_OFFSET(AKvIORotatingDoor, DoorSound)},
        {AKvSoundVolume::StaticClass(), "VolumeAmbienceAlternate",
         STRUCT_OFFSET(AKvSoundVolume, VolumeAmbienceAlternate)},
        {AKvWallHit::StaticClass(), "m_SparksClass", STRUCT_OFFSET(AKvWallHit, m_SparksClass)},
        {AKvScriptedSequence::StaticClass(), "ScriptedPawn", STRUCT_OFFSET(AKvScriptedSequence, ScriptedPawn)},
    };
    for (const auto& Member : Members)
    {
        UProperty* Property = FindField<UProperty>(Member.Class, Member.Member);
        ASSERT_NE(Property, nullptr) << Member.Member;
        EXPECT_EQ(Property->Offset, Member.Offset) << Member.Class->GetName() << "." << Member.Member;
    }
    // A flag on its own bit; a new interactive object has no damage state.
    AKvIOObject* Object = (AKvIOObject*)AKvIOObject::StaticClass()->GetDefaultObject();
    UBoolProperty* Flag = FindField<UBoolProperty>(AKvIOObject::StaticClass(), "bAmbienceCandidate");
    ASSERT_NE(Flag, nullptr);
    Object->bAmbienceCandidate = 1;
    EXPECT_TRUE(*(DWORD*)((BYTE*)Object + Flag->Offset) & Flag->BitMask);
    Object->bAmbienceCandidate = 0;
    EXPECT_EQ(Object->CurrentDamageState, -1);
}

TEST_F(GamePackagesTest, EveryNumberedNativeIsDeclaredOnItsClassAndBound)
{
    for (const FGameNative& Row : GGameNatives)
    {
        SCOPED_TRACE(Row.Number);
        UClass* Class = RecordOf(Row.Class);
        ASSERT_NE(Class, nullptr) << Row.Class;
        UFunction* Function = FindField<UFunction>(Class, Row.Name);
        ASSERT_NE(Function, nullptr) << Row.Class << "." << Row.Name;
        EXPECT_TRUE(Function->FunctionFlags & FUNC_Native);
        EXPECT_EQ(Function->NativeIndex, Row.Number);
        EXPECT_EQ(Function->NativeHandler, GNatives[Row.Number]);
    }
}

TEST_F(GamePackagesTest, TheEventsNativeCodeRaisesAreThere)
{
    InitScriptEventNames();
    const struct
    {
        UClass* Class;
        FName Event;
    } Events[] = {
        {AKvPawn::StaticClass(), KvENGINE_KvDied},
        {AKvTalvernAI::StaticClass(), KvENGINE_StopAttack},
        {AKvScriptedController::StaticClass(), KvGAMEPLAY_StopAttack},
        {AKvScriptedController::StaticClass(), KvENGINE_IsReadyToFire},
        {UKvNoiseMgr::StaticClass(), KvABSTRACT_KvMakeNoise},
        {UKvScriptedAction::StaticClass(), KvGAMEPLAY_UsePathNode},
    };
    for (const auto& Event : Events)
        EXPECT_NE(Event.Class->GetDefaultObject()->FindFunction(Event.Event), nullptr)
            << Event.Class->GetName() << "." << *Event.Event;

    // Raised as native code raises them: run while script may run, nothing
    // while it may not, and a missing event stops the program naming it.
    UKvNoiseMgr* Noise = ConstructObject<UKvNoiseMgr>(UKvNoiseMgr::StaticClass());
    struct
    {
        BYTE Type;
        UObject* Source;
    } Parms{1, nullptr};
    Noise->ProcessEvent(Noise->FindFunctionChecked(KvABSTRACT_KvMakeNoise), &Parms);
    GIsScriptable = 0;
    EXPECT_EQ(FatalMessage([&] { Noise->ProcessEvent(Noise->FindFunctionChecked(FName("NoSuchEvent")), nullptr); }),
              "");
    GIsScriptable = 1;
    EXPECT_EQ(FatalMessage([&] { Noise->FindFunctionChecked(FName("NoSuchEvent")); }),
              std::string("Failed to find function NoSuchEvent in ") + Noise->GetFullName());
}
