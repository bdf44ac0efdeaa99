// The engine's class tree: every record's superclass, package, flags and
// name; records made once; construction in place keeping the defaults.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "WorldTestSupport.h"
#include "core/FMalloc.h"
#include "engine/XnGame.h"
#include "engine/XnInteractionMaster.h"
#include "tests/fixtures/ThrowingError.h"
#include "world/OffEngDummy.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"
#include "physics/XnPawn.h"
#include "physics/XnPrim.h"
#include "world/XnPlayer.h"

namespace
{
// The row keeps the addresses of the StaticClass functions, not class records, so building this
// table does not ask for a record. Records are fetched when a test calls Class() or Super().
struct FTreeRow
{
    UClass* (*Class)();
    UClass* (*Super)();
    const char* Name;
    const char* Package;
    DWORD Flags; // as registered, before the object system adds its own
};

// #C makes the class name a string literal and &...[1] points at its second character, which drops
// the prefix letter: AActor becomes "Actor" and ULevel becomes "Level". The names are compared
// with GetName() in that form.
#define ROW(C, S, Pkg, F) {&C::StaticClass, &S::StaticClass, &#C[1], Pkg, F}
// S is the direct superclass, and F holds just what the class registers for itself. A flag that
// comes from a parent must not be repeated here: AInfo has 0 although its record ends up with
// 0x100000 from AActor. The IpDrv rows name UObject as parent despite their A prefix.
const FTreeRow GTree[] = {
    ROW(AActor, UObject, "Engine", 0x100800),
    ROW(AAntiPortalActor, AActor, "Engine", 0),
    ROW(ABrush, AActor, "Engine", 0),
    ROW(AVolume, ABrush, "Engine", 0),
    ROW(ABlockingVolume, AVolume, "Engine", 0),
    ROW(APhysicsVolume, AVolume, "Engine", 0x800),
    ROW(ADefaultPhysicsVolume, APhysicsVolume, "Engine", 0),
    ROW(ALadderVolume, APhysicsVolume, "Engine", 0),
    ROW(AController, AActor, "Engine", 0x800),
    ROW(AAIController, AController, "Engine", 0),
    ROW(APlayerController, AController, "Engine", 0x804),
    ROW(ACamera, APlayerController, "Engine", 0x4),
    ROW(AHUD, AActor, "Engine", 0),
    ROW(AInfo, AActor, "Engine", 0),
    ROW(AGameInfo, AInfo, "Engine", 0x4),
    ROW(AInternetInfo, AInfo, "Engine", 0x8),
    ROW(AMapList, AInfo, "Engine", 0x4),
    ROW(AKvMapList, AMapList, "Engine", 0x4),
    ROW(AMutator, AInfo, "Engine", 0),
    ROW(APotentialClimbWatcher, AInfo, "Engine", 0),
    ROW(AReplicationInfo, AInfo, "Engine", 0),
    ROW(AGameReplicationInfo, AReplicationInfo, "Engine", 0x804),
    ROW(APlayerReplicationInfo, AReplicationInfo, "Engine", 0x800),
    ROW(ASavedMove, AInfo, "Engine", 0),
    ROW(AZoneInfo, AInfo, "Engine", 0),
    ROW(ALevelInfo, AZoneInfo, "Engine", 0x800),
    ROW(ASkyZoneInfo, AZoneInfo, "Engine", 0),
    ROW(AWarpZoneInfo, AZoneInfo, "Engine", 0),
    ROW(AKeypoint, AActor, "Engine", 0),
    ROW(AAIScript, AKeypoint, "Engine", 0),
    ROW(AClipMarker, AKeypoint, "Engine", 0),
    ROW(APolyMarker, AKeypoint, "Engine", 0),
    ROW(ALight, AActor, "Engine", 0),
    ROW(AKvGlowLight, ALight, "Engine", 0),
    ROW(ANavigationPoint, AActor, "Engine", 0),
    ROW(ADoor, ANavigationPoint, "Engine", 0),
    ROW(APathNode, ANavigationPoint, "Engine", 0),
    ROW(ASmallNavigationPoint, ANavigationPoint, "Engine", 0),
    ROW(AAIMarker, ASmallNavigationPoint, "Engine", 0),
    ROW(ALadder, ASmallNavigationPoint, "Engine", 0),
    ROW(AAutoLadder, ALadder, "Engine", 0),
    ROW(APlayerStart, ASmallNavigationPoint, "Engine", 0),
    ROW(AWarpZoneMarker, ASmallNavigationPoint, "Engine", 0),
    ROW(ANote, AActor, "Engine", 0),
    ROW(ATriggers, AActor, "Engine", 0),
    ROW(ALineOfSightTrigger, ATriggers, "Engine", 0),
    ROW(ATrigger, ATriggers, "Engine", 0),
    ROW(AKvAbstractCircumstantialActionQuery, AActor, "Engine", 0x800),
    ROW(AKvAbstractSoundReplicationInfo, AActor, "Engine", 0),
    ROW(AKvActionSpot, AActor, "Engine", 0),
    ROW(AKvColBox, AActor, "Engine", 0),
    ROW(AKvEngineFirstPersonWeapon, AActor, "Engine", 0),
    ROW(AKvEngineWeapon, AActor, "Engine", 0),
    ROW(AKvFootStep, AActor, "Engine", 0),
    ROW(AKvTalvernCoverSpot, AActor, "Engine", 0),
    ROW(APawn, AActor, "Engine", 0x800),
    ROW(AScout, APawn, "Engine", 0),
    ROW(AKvAbstractHostageMgr, AActor, "Engine", 0),
    ROW(AKvHeatShimmer, AActor, "Engine", 0),
    ROW(AKvLightBeam, AActor, "Engine", 0),
    ROW(UHeatShimmerPrimitive, UPrimitive, "Engine", 0),
    ROW(ULightBeamPrimitive, UPrimitive, "Engine", 0),
    ROW(UReachSpec, UObject, "Engine", 0),
    ROW(ULevelSummary, UObject, "Engine", 0),
    ROW(UEModifier, UObject, "Engine", 0),
    ROW(UKvAbstractTerroristMgr, UObject, "Engine", 0),
    ROW(UKvMissionObjectiveBase, UObject, "Engine", 0),
    ROW(ULevelBase, UObject, "Engine", 0x1),
    ROW(ULevel, ULevelBase, "Engine", 0),
    ROW(UPlayer, UObject, "Engine", 0xd),
    ROW(UPlayerInput, UObject, "Engine", 0xc),
    ROW(UCheatManager, UObject, "Engine", 0),
    ROW(UInteractions, UObject, "Engine", 0),
    ROW(UInteraction, UInteractions, "Engine", 0),
    ROW(UConsole, UInteraction, "Engine", 0x4),
    ROW(UInteractionMaster, UInteractions, "Engine", 0x8),
    ROW(UGameEngine, UEngine, "Engine", 0xc),
    ROW(AInternetLink, UObject, "IpDrv", 0),
    ROW(AUdpLink, UObject, "IpDrv", 0),
    ROW(ATcpLink, UObject, "IpDrv", 0),
    ROW(AUdpBeacon, UObject, "IpDrv", 0),
    ROW(AXBOXServerBeacon, UObject, "IpDrv", 0),
    ROW(AXBOXClientBeaconReceiver, UObject, "IpDrv", 0),
};
#undef ROW

// The flags a record ends with: its own, the record's 0x12 and what its
// superclass passes on.
DWORD ExpectedFlags(UClass* Class, DWORD Own)
{
    // Reading one level up is enough, because the superclass's ClassFlags already hold what it
    // received from its own parents. The null test covers a root class, which has nothing to
    // receive.
    UClass* Super = Class->GetSuperClass();
    return Own | CLASS_RegisterAdds | (Super ? Super->ClassFlags & CLASS_Inherit : 0);
}
} // namespace

TEST(ClassTree, EveryClassHasItsSuperclassPackageNameAndFlags)
{
    for (const FTreeRow& Row : GTree)
    {
        // The same checks run for the whole table, so without this trace a failure would not tell
        // which class it belongs to.
        SCOPED_TRACE(Row.Name);
        UClass* Class = Row.Class();
        // A null record ends the test here, since the checks below dereference it.
        ASSERT_NE(Class, nullptr);
        EXPECT_STREQ(Class->GetName(), Row.Name);
        // This compares pointers, so a second record with the same name as the superclass would
        // not pass.
        EXPECT_EQ(Class->GetSuperClass(), Row.Super());
        EXPECT_STREQ(Class->GetOuter()->GetName(), Row.Package);
        EXPECT_EQ(Class->WithinClass, UObject::StaticClass());
        EXPECT_EQ(Class->GetClass(), UClass::StaticClass());
        // CLASS_Native is masked out on both sides, so this comparison says nothing about that
        // bit. For AAIController the expected value is 0, CLASS_RegisterAdds and whatever part of
        // AController's flags lies within CLASS_Inherit.
        EXPECT_EQ(Class->ClassFlags & ~CLASS_Native, ExpectedFlags(Class, Row.Flags) & ~CLASS_Native);
        EXPECT_EQ(Class->ConfigName, FName("System"));
        // OF_Native belongs to the record as an object and is read with GetFlags(). It is separate
        // from the CLASS_Native bit in ClassFlags that was masked out above.
        EXPECT_TRUE(Class->GetFlags() & OF_Native);
        // The core's layout check passes and the record is as big as the
        // native one.
        EXPECT_NO_THROW(Class->CheckNativeLayout());
        // The bound includes equality because a class may add no fields: the IpDrv record
        // AUdpBeacon is exactly sizeof(UObject).
        EXPECT_GE(Class->GetPropertiesSize(), (INT)sizeof(UObject));
    }
}

TEST(ClassTree, ActorFlagsPassDownButTheKeepFlagDoesNot)
{
    // AInfo registers with 0, so its 0x100000 can come from AActor alone. The missing 0x800 in the
    // next check shows that CLASS_Inherit leaves this bit out, since AActor itself carries both.
    EXPECT_EQ(AInfo::StaticClass()->ClassFlags & 0x100000u, 0x100000u);
    EXPECT_EQ(AInfo::StaticClass()->ClassFlags & 0x800u, 0u);
    EXPECT_EQ(AActor::StaticClass()->ClassFlags & 0x100800u, 0x100800u);
    // Configurable passes down; the network stubs get nothing of the actor.
    EXPECT_TRUE(ACamera::StaticClass()->ClassFlags & CLASS_Config);
    // AUdpBeacon descends straight from UObject in GTree, so there is no path by which an actor
    // flag could reach it.
    EXPECT_EQ(AUdpBeacon::StaticClass()->ClassFlags & 0x100000u, 0u);
}

TEST(ClassTree, RegisteringAgainGivesTheSameRecords)
{
    UClass* Controller = AController::StaticClass();
    // The count is taken after StaticClass() has returned, so a record created by that call cannot
    // be mistaken for growth caused by the registration below.
    const INT Objects = UObject::GObjObjects.Num();
    RegisterEngineClasses();
    EXPECT_EQ(AController::StaticClass(), Controller);
    // The pointer check covers one class. The unchanged object count covers the rest, because an
    // extra record for another class would make the array longer.
    EXPECT_EQ(UObject::GObjObjects.Num(), Objects);
}

TEST(ClassTree, SizesAreTheNativeRecords)
{
    EXPECT_EQ(AActor::StaticClass()->GetPropertiesSize(), (INT)sizeof(AActor));
    EXPECT_EQ(ALevelInfo::StaticClass()->GetPropertiesSize(), (INT)sizeof(ALevelInfo));
    // The network stub has no fields of its own, so its record reports the size of a bare UObject,
    // while the other three report the size of their full native type.
    EXPECT_EQ(AUdpBeacon::StaticClass()->GetPropertiesSize(), (INT)sizeof(UObject));
    EXPECT_EQ(ULevel::StaticClass()->GetPropertiesSize(), (INT)sizeof(ULevel));
}

TEST(ClassTree, AbstractClassesAreRefused)
{
    // These are the two rows of GTree whose registered flags contain bit 0x1: ULevelBase has 0x1
    // and UPlayer has 0xd, which is 8 + 4 + 1. Constructing either must end in a fatal error, seen
    // here as a message that is not empty.
    for (UClass* Class : {ULevelBase::StaticClass(), UPlayer::StaticClass()})
        EXPECT_NE(FatalMessage([&] { UObject::StaticConstructObject(Class); }), "") << Class->GetName();
}

/*-----------------------------------------------------------------------------
	The actor's flag words.
-----------------------------------------------------------------------------*/

namespace
{
// Bit (flag byte n, bit b) = 8(n-1)+b of the flag words after
// RenderData.
INT FlagBitOf(void (*Set)(AActor&))
{
    // The block is static and shared by the calls, one for each case, so it has to be cleared
    // before each use. Otherwise the bit set by the previous case would be found too.
    alignas(AActor) static unsigned char Storage[sizeof(AActor)];
    memset(Storage, 0, sizeof(Storage));
    // Construction in place keeps what the block already holds, so the flag words are still zero
    // afterwards and the bit found below comes from Set.
    AActor::InternalConstructor(Storage);
    AActor& A = *(AActor*)Storage;
    Set(A);
    // The first flag byte follows the RenderData pointer directly, hence the step of
    // sizeof(void*).
    const BYTE* Words = Storage + STRUCT_OFFSET(AActor, RenderData) + sizeof(void*);
    // The result is -1 when no bit is set and -2 when more than one is. Neither can equal an
    // expected position, which starts at 0, so both show up as failures in the caller.
    INT Found = -1;
    // Twenty bytes are five 32-bit words, 160 bits in all. Bit i is found in byte i / 8 under mask
    // 1 << (i % 8): for i = 60 that is Words[7] and 0x10.
    for (INT i = 0; i < 20 * 8; i++)
        if (Words[i / 8] & (1 << (i % 8)))
        {
            if (Found >= 0)
                return -2;
            Found = i;
        }
    return Found;
}
} // namespace

TEST(ActorRecord, FlagBytesFollowTheScriptBooleanWords)
{
    // Byte counts from 1 and Bit from 0, so the first bit of the flag words would be written (1,
    // 0).
    struct FCase
    {
        const char* Name;
        void (*Set)(AActor&);
        INT Byte, Bit;
    };
// A single bit has no address to store in a table, so a lambda sets it by name. The lambda
// captures nothing and therefore converts to the plain function pointer that FCase holds.
#define FLAG(F, N, B) {#F, [](AActor& A) { A.F = 1; }, N, B}
    const FCase Cases[] = {
        FLAG(bStatic, 1, 3),          FLAG(bHidden, 1, 4),           FLAG(bNoDelete, 1, 5),
        FLAG(bAcceptsAttachments, 1, 7), FLAG(bExplosionTarget, 2, 3), FLAG(bDeleteMe, 2, 4),
        FLAG(bTimerLoop, 2, 7),       FLAG(bTickWhilePaused, 3, 2),  FLAG(bSkipTickWhenUnseen, 3, 4),
        FLAG(bWorldGeometry, 3, 5),   FLAG(bAcceptsProjectors, 3, 6), FLAG(bProjectorsFollow, 4, 1),
        FLAG(bOnlyAffectPawns, 4, 2), FLAG(bNetUpdatePending, 4, 7), FLAG(bLateStatic, 5, 0),
        FLAG(bRemovedByZone, 6, 6),   FLAG(bLocalOnly, 7, 2),        FLAG(bIgnoreSpawnTag, 7, 3),
        FLAG(bHardAttach, 8, 4),      FLAG(bCastsShadows, 9, 0),     FLAG(bCollideWhenPlacing, 9, 4),
        FLAG(bMovable, 9, 6),         FLAG(bShouldBaseAtStartup, 9, 7), FLAG(bPendingDelete, 10, 0),
        FLAG(bUseVisibilityPoint, 10, 1), FLAG(bCollideActors, 10, 3), FLAG(bCollideWorld, 10, 4),
        FLAG(bBlockActors, 10, 6),    FLAG(bBlockPlayers, 10, 7),    FLAG(bForceBlock, 11, 0),
        FLAG(bStaticProjTarget, 11, 1), FLAG(bProjTarget, 11, 2),    FLAG(bHonourForceBlock, 11, 3),
        FLAG(bSeeThrough, 11, 4),     FLAG(bPawnsPassThrough, 11, 5), FLAG(bShootThrough, 11, 6),
        FLAG(bTraceNodeFlag, 11, 7),  FLAG(bCollisionIgnoresRotation, 12, 1), FLAG(bCorona, 12, 2),
        FLAG(bDrawWithOwner, 12, 3), FLAG(bVisibleToOwnerOnly, 12, 4), FLAG(bHiddenFromOwner, 12, 5),
        FLAG(bRenderable, 12, 7),
        FLAG(bTurnToFocus, 13, 5),    FLAG(bInterpolating, 13, 6),   FLAG(bJustTeleported, 13, 7),
        FLAG(bSkipBeginPlay, 15, 2),  FLAG(bOptionExcluded, 16, 2),  FLAG(bKeepInActorList, 16, 3),
        FLAG(bHiddenUnavailable, 16, 4), FLAG(bDestroyWhenUnavailable, 16, 5),
        FLAG(bHalfwayStop, 17, 0),    FLAG(bTickOnlyWhenSeen, 17, 4), FLAG(bNeverTick, 17, 7),
    };
#undef FLAG
    // The expected position is worked out from the pair in the table: bHardAttach at (8, 4) gives
    // 8 * 7 + 4 = 60, and bNeverTick at (17, 7) gives 8 * 16 + 7 = 135.
    for (const FCase& Case : Cases)
        EXPECT_EQ(FlagBitOf(Case.Set), 8 * (Case.Byte - 1) + Case.Bit) << Case.Name;
    // Five words, then the floats.
    const INT LastRenderTime = STRUCT_OFFSET(AActor, LastRenderTime);
    const INT RenderData = STRUCT_OFFSET(AActor, RenderData);
    // Together with the bit positions this pins both ends of the flag words. A flag word added or
    // lost would move LastRenderTime away from its place 20 bytes after the end of RenderData.
    EXPECT_EQ(LastRenderTime, RenderData + (INT)sizeof(void*) + 20);
}

/*-----------------------------------------------------------------------------
	Construction in place.
-----------------------------------------------------------------------------*/

namespace
{
// The text at Offset of a raw object block.
FString* TextAt(void* Block, INT Offset)
{
    // Offsets are in bytes, so the block is cast to BYTE* before the addition. The result is a
    // view into the block and must not be deleted.
    return (FString*)((BYTE*)Block + Offset);
}
// A text held in engine memory at Offset, as the object system's copy of a
// default.
void FillText(void* Block, INT Offset, const char* Value)
{
    // Placement new is needed because the block is raw bytes with no FString in it yet; assigning
    // to one would treat those bytes as an existing text.
    new (TextAt(Block, Offset)) FString(Value);
}
} // namespace

TEST(Construction, PlayerControllerKeepsItsTextsAndEmptiesItsPreferences)
{
    // The object system has filled the block from the defaults, texts
    // included.
    alignas(APlayerController) static unsigned char Storage[sizeof(APlayerController)];
    memset(Storage, 0, sizeof(Storage));
    const INT Pref = STRUCT_OFFSET(APlayerController, PlayerPrefInfo);
    // These are the texts that must survive construction: three separate fields, then the five
    // elements of PlayerTexts, spaced by sizeof(FString).
    const INT Eight[] = {STRUCT_OFFSET(APlayerController, GamerTag), STRUCT_OFFSET(APlayerController, PlayerXUID),
                         STRUCT_OFFSET(APlayerController, PlayerXNADDR),
                         STRUCT_OFFSET(APlayerController, PlayerTexts) + 0 * (INT)sizeof(FString),
                         STRUCT_OFFSET(APlayerController, PlayerTexts) + 1 * (INT)sizeof(FString),
                         STRUCT_OFFSET(APlayerController, PlayerTexts) + 2 * (INT)sizeof(FString),
                         STRUCT_OFFSET(APlayerController, PlayerTexts) + 3 * (INT)sizeof(FString),
                         STRUCT_OFFSET(APlayerController, PlayerTexts) + 4 * (INT)sizeof(FString)};
    // Each text gets its own value, "Text0" to "Text7", so a text that ended up in another slot is
    // noticed as well as a lost one.
    for (INT i = 0; i < 8; i++)
        FillText(Storage, Eight[i], ("Text" + std::to_string(i)).c_str());
    for (INT i = 0; i < 5; i++)
        FillText(Storage, Pref + i * (INT)sizeof(FString), "Preference");
    // Role is written as one raw byte before any constructor has run, as a default copied into the
    // block would be.
    Storage[STRUCT_OFFSET(APlayerController, Role)] = 4;
    new (Storage + STRUCT_OFFSET(APlayerController, Tag)) FName(NAME_Camera);
    new (Storage + STRUCT_OFFSET(APlayerController, AttachTag)) FName(NAME_Property);
    new (Storage + STRUCT_OFFSET(APlayerController, AttachmentBone)) FName(NAME_Exporter);

    // The whole block has to be filled before this call, because what is tested is how the
    // constructor treats contents it finds.
    APlayerController::InternalConstructor(Storage);
    APlayerController* PC = (APlayerController*)Storage;

    for (INT i = 0; i < 8; i++)
        EXPECT_STREQ(**TextAt(Storage, Eight[i]), ("Text" + std::to_string(i)).c_str());
    for (FStringNoInit& Text : PC->PlayerPrefInfo.Texts)
    {
        EXPECT_EQ(Text.Len(), 0);
        EXPECT_EQ(Text.GetData(), nullptr); // freed, not leaked
    }
    // The actor's plain fields and names keep their defaults too.
    EXPECT_EQ(PC->Role, 4);
    EXPECT_EQ(PC->Tag, FName(NAME_Camera));
    EXPECT_EQ(PC->AttachTag, FName(NAME_Property));
    EXPECT_EQ(PC->AttachmentBone, FName(NAME_Exporter));
    // No destructor runs for an object built in a static byte array, so the surviving texts are
    // emptied by hand. The preference texts need no such step, as they hold no buffer by now.
    for (INT Offset : Eight)
        TextAt(Storage, Offset)->Empty();
}

TEST(Construction, LevelInfoEmptiesItsGameTypeTextsKeepingTheWords)
{
    alignas(ALevelInfo) static unsigned char Storage[sizeof(ALevelInfo)];
    memset(Storage, 0, sizeof(Storage));
    typedef AZoneInfo::FGameTypeInfo FInfo;
    const INT Infos = STRUCT_OFFSET(ALevelInfo, GameTypeInfos);
    for (INT i = 0; i < 15; i++)
    {
        // Both words differ from record to record and from each other: record 3 gets 4 and 103. A
        // constructor that shifted records or swapped the words would be caught.
        BYTE* Record = Storage + Infos + i * (INT)sizeof(FInfo);
        ((INT*)(Record + offsetof(FInfo, Words)))[0] = i + 1;
        ((INT*)(Record + offsetof(FInfo, Words)))[1] = 100 + i;
        // The offset passed here is relative to the record, not to Storage. Over the 15 records
        // this fills 45 texts, and each must be gone after construction.
        for (INT t = 0; t < 3; t++)
            FillText(Record, (INT)offsetof(FInfo, Texts) + t * (INT)sizeof(FString), "GameType");
    }
    // This text lies outside the game type records and must be kept, which shows that the emptying
    // is limited to those records.
    FillText(Storage, STRUCT_OFFSET(ALevelInfo, ComputerName), "Computer");

    ALevelInfo::InternalConstructor(Storage);
    ALevelInfo* Info = (ALevelInfo*)Storage;

    for (INT i = 0; i < 15; i++)
    {
        EXPECT_EQ(Info->GameTypeInfos[i].Words[0], i + 1);
        EXPECT_EQ(Info->GameTypeInfos[i].Words[1], 100 + i);
        for (FStringNoInit& Text : Info->GameTypeInfos[i].Texts)
            EXPECT_EQ(Text.GetData(), nullptr);
    }
    EXPECT_STREQ(*Info->ComputerName, "Computer");
    Info->ComputerName.Empty();
}

TEST(Construction, NullBlockIsLeftAlone)
{
    // The call goes through the constructor pointer stored in the record, so it reaches the
    // classes of the table without naming them and also checks that each record got a pointer that
    // can be called.
    for (const FTreeRow& Row : GTree)
        EXPECT_NO_THROW(Row.Class()->ClassConstructor(nullptr)) << Row.Name;
}

TEST(Construction, ObjectsOfEveryConcreteClassLiveAndDie)
{
    // Built, then destroyed by the object system: each destructor routes
    // Destroy before its members go.
    for (UClass* Class : {AInfo::StaticClass(), ANote::StaticClass(), AVolume::StaticClass(),
                          ALight::StaticClass(), AKvMapList::StaticClass(), APlayerController::StaticClass(),
                          ULevelSummary::StaticClass(), UConsole::StaticClass(),
                          UInteractionMaster::StaticClass(), AUdpBeacon::StaticClass()})
    {
        UObject* Object = UObject::StaticConstructObject(Class);
        ASSERT_NE(Object, nullptr) << Class->GetName();
        // The object must carry the class it was asked for, not that of a parent whose constructor
        // also ran.
        EXPECT_EQ(Object->GetClass(), Class);
        EXPECT_TRUE(Object->ConditionalDestroy());
        delete Object;
    }
}

TEST(Construction, PathNodeFootprintCountsTheListCapacity)
{
    APathNode* Node = NewTestObject<APathNode>();
    // Capacity and count are made to differ, five slots reserved and three used. A footprint
    // computed from Num() would come out two pointers too small.
    Node->ReachSpecs.Empty(5);
    Node->ReachSpecs.AddZeroed(3);
    EXPECT_EQ(Node->ReachSpecs.Num(), 3);
    EXPECT_EQ(Node->MemFootprint(), (INT)sizeof(APathNode) + 5 * (INT)sizeof(UReachSpec*));
}

TEST(Construction, VirtualDefaults)
{
    AKvEngineWeapon* Weapon = NewTestObject<AKvEngineWeapon>();
    EXPECT_EQ(Weapon->GetRateOfFire(), 0);
    EXPECT_EQ(Weapon->NumberOfBulletsLeftInClip(), 0);
    APhysicsVolume* Volume = NewTestObject<APhysicsVolume>();
    // A volume answers with itself to both questions, and the pawn below does the same for
    // GetPlayerPawn().
    EXPECT_EQ(Volume->GetPhysicsVolume(), Volume);
    EXPECT_EQ(Volume->GetVolume(), Volume);
    APawn* Pawn = NewTestObject<APawn>();
    EXPECT_EQ(Pawn->TickNext(0.1f, LEVELTICK_All), 1);
    EXPECT_EQ(Pawn->KvTakeDamage(1, 2, nullptr, FVector(0, 0, 0), FVector(0, 0, 0), 0, 0), 1);
    EXPECT_EQ(Pawn->KvSeePawn(nullptr, 0), 0);
    EXPECT_EQ(Pawn->GetPlayerPawn(), Pawn);
    UKvMissionObjectiveBase* Objective = NewTestObject<UKvMissionObjectiveBase>();
    EXPECT_FALSE(Objective->CheckForTag(FName("Tag")));
    // The list type is spelled out because the four pointers have different types, from which no
    // common element type can be deduced.
    for (UObject* Object : std::initializer_list<UObject*>{Weapon, Volume, Pawn, Objective})
    {
        Object->ConditionalDestroy();
        delete Object;
    }
}

namespace
{
// Refuses class records; everything else goes to the real allocator.
class FNoClassMalloc : public FMalloc
{
public:
    FMalloc* Real;
    explicit FNoClassMalloc(FMalloc* InReal) : Real(InReal) {}
    void* Malloc(unsigned int Size, const char* Tag) override
    {
        // Tag is tested before strcmp, which must not be given null. A request tagged "UClass"
        // gets nullptr; one with another tag or none is passed on.
        return Tag && strcmp(Tag, "UClass") == 0 ? nullptr : Real->Malloc(Size, Tag);
    }
    // Realloc and Free go straight to Real, so blocks allocated before the switch can still be
    // resized and released while this allocator is installed.
    void* Realloc(void* Block, unsigned int Size, const char* Tag) override { return Real->Realloc(Block, Size, Tag); }
    void Free(void* Block) override { Real->Free(Block); }
};
} // namespace

TEST(ClassTree, AClassRecordWithoutMemoryIsFatalNamingTheClass)
{
    FMalloc* Saved = GMalloc;
    FNoClassMalloc Refusing(Saved);
    // GMalloc now points at a local object. It has to be set back before the test returns, or
    // later allocations would go through a dangling pointer.
    GMalloc = &Refusing;
    // FatalMessage hands the fatal error back as text, so control returns here and the allocator
    // can be restored before the message is checked.
    const std::string Message = FatalMessage([] {
        UClass::MakeNativeRecord(sizeof(AActor), XN_NATIVE_DATA_SIZE(AActor), 0, "Unallocated", "Engine", "System",
                                 &AActor::InternalConstructor, nullptr, 0);
    });
    GMalloc = Saved;
    EXPECT_NE(Message.find("Unallocated"), std::string::npos) << Message;
}
