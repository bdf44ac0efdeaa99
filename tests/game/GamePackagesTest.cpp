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
#include "game/hud/XnKvHUD.h"
#include "materials/UKvTexturesManager.h"
#include "materials/XnTexture.h"
#include "game/objects/XnKvInteractiveObject.h"
#include "game/objects/XnKvScriptedSequence.h"
#include "game/objects/XnKvVolumes.h"
#include "game/objects/XnKvWallHit.h"
#include "game/pawns/XnKvAIController.h"
#include "game/pawns/XnKvPawn.h"
#include "game/pawns/XnKvWeaponsManager.h"
#include "script/XnLinker.h"
#include "tests/fixtures/EngineDisc.h"
#include "tests/fixtures/GameClasses.h"
#include "tests/fixtures/ThrowingError.h"

namespace
{
// The tests share one disc and one set of loaded packages. The suite's set-up prepares both before
// the first test, and each test then reads the class records the loading left behind.
class GamePackagesTest : public ::testing::Test
{
protected:
    // The work hangs on a function-local static, so it is done once per process even if the suite
    // is set up again. The result is kept, so a failed write fails every later set-up too.
    static void SetUpTestSuite()
    {
        static const bool Written = [] {
            // Without a written disc there is nothing to load, so the loading is skipped and false
            // is kept.
            if (!WriteDiscInChild(FDiscOptions()))
                return false;
            UEngine::LoadNativeClassScripts();
            return true;
        }();
        ASSERT_TRUE(Written);
    }
};

// Finds the record for a C++ class name in three steps: the table of game classes, then AActor by
// name, then a search of the loaded objects. The last step may find nothing, so the caller checks
// for null.
UClass* RecordOf(const char* NativeName)
{
    for (const FGameClassRow& Row : GameClassRows())
        if (std::string(Row.Name) == NativeName)
            return Row.StaticClass();
    if (std::string(NativeName) == "AActor")
        return AActor::StaticClass();
    // Objects are named without the leading letter of the C++ name, so "UKvNoiseMgr" would be
    // searched for as "KvNoiseMgr".
    return FindObject<UClass>(ANY_PACKAGE, NativeName + 1);
}
} // namespace

TEST_F(GamePackagesTest, EveryRecordTakesItsScriptFromItsPackage)
{
    for (const FGameClassRow& Row : GameClassRows())
    {
        SCOPED_TRACE(Row.Name);
        UClass* Class = Row.StaticClass();
        // A class that came from no package has no linker, and the next check reads through it, so
        // this one has to stop the test.
        ASSERT_NE(Class->GetLinker(), nullptr);
        EXPECT_STREQ(Class->GetLinker()->Root->GetName(), Row.Package);
        // The script's members must come to exactly the size listed for the native class. A member
        // on one side only would normally show here.
        EXPECT_EQ(Class->GetPropertiesSize(), Row.HostSize);
        EXPECT_EQ(Class->GetSuperClass(), Row.SuperClass());
    }
}

// Looks each member up by name in the loaded script class and compares its offset with the one the
// C++ compiler gave the native member. Where the two differ, script and native code would use
// different memory under one name.
TEST_F(GamePackagesTest, TheLeastFormsMembersLieOnTheirNativeMembers)
{
    const struct
    {
        UClass* Class;
        const char* Member;
        INT Offset;
    } Members[] = {
        {AKvSoundReplicationInfo::StaticClass(), "m_PawnOwner", STRUCT_OFFSET(AKvSoundReplicationInfo, m_PawnOwner)},
        {AKvSoundReplicationInfo::StaticClass(), "m_eZoneSwitch", STRUCT_OFFSET(AKvSoundReplicationInfo, m_eZoneSwitch)},
        {AKvPawnReplicationInfo::StaticClass(), "RadarLocation", STRUCT_OFFSET(AKvPawnReplicationInfo, RadarLocation)},
        {AKvInteractiveObject::StaticClass(), "m_StateList", STRUCT_OFFSET(AKvInteractiveObject, m_StateList)},
        {AKvInteractiveObject::StaticClass(), "CurrentDamageState",
         STRUCT_OFFSET(AKvInteractiveObject, CurrentDamageState)},
        {AKvIORotatingDoor::StaticClass(), "DoorSound", STRUCT_OFFSET(AKvIORotatingDoor, DoorSound)},
        {AKvSoundVolume::StaticClass(), "VolumeAmbienceAlternate",
         STRUCT_OFFSET(AKvSoundVolume, VolumeAmbienceAlternate)},
        {AKvWallHit::StaticClass(), "m_SparksClass", STRUCT_OFFSET(AKvWallHit, m_SparksClass)},
        {AKvScriptedSequence::StaticClass(), "ScriptedPawn", STRUCT_OFFSET(AKvScriptedSequence, ScriptedPawn)},
        {AKvPawn::StaticClass(), "m_iEyeBone", STRUCT_OFFSET(AKvPawn, m_iEyeBone)},
        {AKvPawn::StaticClass(), "m_fWalkingSpeed", STRUCT_OFFSET(AKvPawn, m_fWalkingSpeed)},
        {AKvPawn::StaticClass(), "m_rViewRotation", STRUCT_OFFSET(AKvPawn, m_rViewRotation)},
        {AKvTalvern::StaticClass(), "m_aTalvernTexts", STRUCT_OFFSET(AKvTalvern, m_aTalvernTexts)},
        {AKvTerrorist::StaticClass(), "m_szGrenadeWeapon", STRUCT_OFFSET(AKvTerrorist, m_szGrenadeWeapon)},
        {AKvHostage::StaticClass(), "m_aTurnAnims", STRUCT_OFFSET(AKvHostage, m_aTurnAnims)},
        {APawn::StaticClass(), "OldAcceleration", STRUCT_OFFSET(APawn, OldAcceleration)},
        {APawn::StaticClass(), "PendingWeapon", STRUCT_OFFSET(APawn, PendingWeapon)},
    };
    for (const auto& Member : Members)
    {
        UProperty* Property = FindField<UProperty>(Member.Class, Member.Member);
        // The offset is read through this pointer next, so a name the script lacks ends the test
        // here.
        ASSERT_NE(Property, nullptr) << Member.Member;
        EXPECT_EQ(Property->Offset, Member.Offset) << Member.Class->GetName() << "." << Member.Member;
    }
    // A flag on its own bit; a new interactive object has no damage state.
    AKvIOObject* Object = (AKvIOObject*)AKvIOObject::StaticClass()->GetDefaultObject();
    UBoolProperty* Flag = FindField<UBoolProperty>(AKvIOObject::StaticClass(), "bAmbienceCandidate");
    ASSERT_NE(Flag, nullptr);
    // A flag shares its DWORD with others and has no address of its own, so it is written through
    // the native bit-field and read back through the script's offset and mask.
    Object->bAmbienceCandidate = 1;
    EXPECT_TRUE(*(DWORD*)((BYTE*)Object + Flag->Offset) & Flag->BitMask);
    // The default object outlives this test and new objects start from it, so the flag is cleared
    // again.
    Object->bAmbienceCandidate = 0;
    EXPECT_EQ(Object->CurrentDamageState, -1);
    EXPECT_EQ(Object->m_fNextAnimationTimer, -1.0f);

    // The pawns: each kind's number, the game pawn's flags on their bits, and
    // a pawn ticks unless its script says otherwise.
    const struct
    {
        UClass* Class;
        BYTE PawnType;
    } Kinds[] = {{AKvTalvern::StaticClass(), PAWN_TeamMember},
                 {AKvTerrorist::StaticClass(), PAWN_Terrorist},
                 {AKvHostage::StaticClass(), PAWN_Hostage}};
    for (const auto& Kind : Kinds)
    {
        const AKvPawn* Defaults = (const AKvPawn*)Kind.Class->GetDefaultObject();
        EXPECT_EQ(Defaults->PawnType, Kind.PawnType) << Kind.Class->GetName();
        EXPECT_TRUE(Defaults->bPawnTickEnabled) << Kind.Class->GetName();
    }
    // STRUCT_OFFSET cannot be taken of a bit-field, so the flag words are placed by the member
    // before them: m_iEyeBone takes four bytes, and the first word starts right behind it.
    const INT FlagWords = STRUCT_OFFSET(AKvPawn, m_iEyeBone) + 4;
    const struct
    {
        // One flag is taken from each of three neighbouring words, 0, 4 and 8 bytes from
        // FlagWords. The mask is the bit's place in its own word: bit 3 gives 8, bit 7 gives 128.
        const char* Name;
        INT Offset;
        DWORD Mask;
    } Flags[] = {{"m_bIsKneeling", FlagWords, 1u << 7},
                 {"m_bHostageGrabWaiting", FlagWords + 4, 1u << 28},
                 {"m_bNoHitBlur", FlagWords + 8, 1u << 3}};
    for (const auto& Flag : Flags)
    {
        UBoolProperty* Property = FindField<UBoolProperty>(AKvPawn::StaticClass(), Flag.Name);
        ASSERT_NE(Property, nullptr) << Flag.Name;
        EXPECT_EQ(Property->Offset, Flag.Offset) << Flag.Name;
        EXPECT_EQ(*Property->GetBitMaskField(), Flag.Mask) << Flag.Name;
    }
}

// Walks the native table row by row: the row's class must be found, that class must declare the
// function, and the declaration must carry the row's number.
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
        // The function keeps its own pointer to the native code, and GNatives holds one under the
        // same number. If they differed, a call through the function and a call by number would
        // run different code.
        EXPECT_EQ(Function->NativeHandler, GNatives[Row.Number]);
    }
}

TEST_F(GamePackagesTest, TheEventsNativeCodeRaisesAreThere)
{
    // The table below copies the event names when it is built, so the call that sets them up comes
    // first.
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
    // The lookup goes through the default object, so no instance is needed, and it gives null for
    // a missing event instead of stopping the program.
    for (const auto& Event : Events)
        EXPECT_NE(Event.Class->GetDefaultObject()->FindFunction(Event.Event), nullptr)
            << Event.Class->GetName() << "." << *Event.Event;

    // Raised as native code raises them: run while script may run, nothing
    // while it may not, and a missing event stops the program naming it.
    UKvNoiseMgr* Noise = ConstructObject<UKvNoiseMgr>(UKvNoiseMgr::StaticClass());
    // ProcessEvent takes its arguments as raw memory, so this struct has to follow the order and
    // types of the script function's parameters: a byte, then an object.
    struct
    {
        BYTE Type;
        UObject* Source;
    } Parms{1, nullptr};
    // Nothing is compared here: the event only has to be found and run without stopping the
    // program.
    Noise->ProcessEvent(Noise->FindFunctionChecked(KvABSTRACT_KvMakeNoise), &Parms);
    GIsScriptable = 0;
    // With script off even a missing name passes: the checked lookup raises no error and
    // ProcessEvent does nothing. FatalMessage gives an empty string when nothing was raised.
    EXPECT_EQ(FatalMessage([&] { Noise->ProcessEvent(Noise->FindFunctionChecked(FName("NoSuchEvent")), nullptr); }),
              "");
    // Script goes back on before the last check, because only then is the missing name fatal, and
    // so that later tests find it on.
    GIsScriptable = 1;
    EXPECT_EQ(FatalMessage([&] { Noise->FindFunctionChecked(FName("NoSuchEvent")); }),
              std::string("Failed to find function NoSuchEvent in ") + Noise->GetFullName());
}

TEST_F(GamePackagesTest, TheCatalogueComesFromTheWeaponsListsDefaults)
{
    UKvWeaponsManager* Manager = ConstructObject<UKvWeaponsManager>(UKvWeaponsManager::StaticClass());
    // Fills the catalogue that the two lists and GetWeaponInfo are then read from.
    Manager->GetWeaponClasses();
    TArray<FString> Weapons, Gadgets;
    Manager->GetWeaponList(Weapons, 0);
    // The second argument picks the list: 0 for weapons, 1 for gadgets.
    Manager->GetWeaponList(Gadgets, 1);
    ASSERT_EQ(Weapons.Num(), 2);
    EXPECT_STREQ(*Weapons(0), "KvWeapons.KvSampleRifle");
    EXPECT_STREQ(*Weapons(1), "Kv3rdWeapons.KvSampleMP5");
    ASSERT_EQ(Gadgets.Num(), 1);
    EXPECT_STREQ(*Gadgets(0), "KvWeapons.KvSampleGrenade");
    FWeaponClass Info = FWeaponClass();
    // The class is asked for in lower case and still has to be found, so the lookup must ignore
    // case.
    ASSERT_TRUE(Manager->GetWeaponInfo(FString("kv3rdweapons.kvsamplemp5"), Info));
    EXPECT_EQ(Info.Stats[WEAPONSTAT_Suppressed], 1);
    delete Manager;
}

TEST_F(GamePackagesTest, TheHudsScriptLiesOnItsRecordWithItsDefaultsAndPictures)
{
    UClass* HUD = AKvHUD::StaticClass();
    const struct
    {
        const char* Name;
        INT Offset;
    } Members[] = {
        {"m_fPromptY", STRUCT_OFFSET(AKvHUD, m_fPromptY)},
        {"m_aMessages", STRUCT_OFFSET(AKvHUD, m_aMessages)},
        {"m_apHeartBeatTexture", STRUCT_OFFSET(AKvHUD, m_apHeartBeatTexture)},
        {"m_MessageFlashColor", STRUCT_OFFSET(AKvHUD, m_MessageFlashColor)},
        {"PlayerOwner", STRUCT_OFFSET(AKvHUD, PlayerOwner)},
    };
    for (const auto& Member : Members)
    {
        UProperty* Property = FindField<UProperty>(HUD, Member.Name);
        ASSERT_NE(Property, nullptr) << Member.Name;
        EXPECT_EQ(Property->Offset, Member.Offset) << Member.Name;
    }
    UBoolProperty* Hide = FindField<UBoolProperty>(HUD, "m_bHideHUD");
    ASSERT_NE(Hide, nullptr);
    // The flag must be the lowest bit of its word, hence the mask 1.
    EXPECT_EQ(*Hide->GetBitMaskField(), 1u);
    const AKvHUD& D = *(const AKvHUD*)HUD->GetDefaultObject();
    EXPECT_FLOAT_EQ(D.m_fMessageLifeTime, 6.0f);
    EXPECT_FLOAT_EQ(D.m_fMessageBoxSpeed, 240.0f);
    EXPECT_FLOAT_EQ(D.m_fPromptY, 330.0f);
    EXPECT_EQ(D.m_iMaxMessageLines, 4);
    EXPECT_EQ(D.m_MessageColor.A, 255);
    EXPECT_EQ(D.FlickerAlpha, 255) << "steady";

    // The heartbeat traces.
    for (const char* Name : {"KvHUD.HeartBeat0", "KvHUD.HeartBeat4"})
    {
        // A trace that cannot be loaded, or is no texture, ends up as null here.
        UTexture* Trace =
            Cast<UTexture>(UObject::StaticLoadObject(UTexture::StaticClass(), ANY_PACKAGE, Name, nullptr, 2, nullptr));
        ASSERT_NE(Trace, nullptr) << Name;
        EXPECT_EQ(Trace->Format, TEXF_P8);
        // In this format a pixel is an index into the palette, so the picture has no colours
        // without one.
        ASSERT_NE(Trace->Palette, nullptr);
        // 63 colours are the entries 0 to 62; a longer palette passes as well.
        EXPECT_GE(Trace->Palette->Colors.Num(), 63) << "room for the ring and its scratch";
        EXPECT_EQ(Trace->Palette->Colors(0).A, 0) << "entry 0 is the empty background";
    }
}
