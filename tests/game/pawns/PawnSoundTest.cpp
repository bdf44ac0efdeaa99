// The pawn's sounds: weapon sounds packed and played by net mode, the audio
// switches, sounds and voice lines sent, footsteps with their prints and
// trails, and lip-synch.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/XnStandIns.h"
#include "engine/XnClient.h"
#include "game/XnKvReplicationInfo.h"
#include "game/objects/XnKvDecal.h"
#include "game/pawns/XnKvPawn.h"
#include "game/pawns/XnKvPlayerController.h"
#include "materials/XnMaterial.h"
#include "materials/XnTexture.h"
#include "mesh/XnSkeletalMeshInstance.h"
#include "sound/XnSound.h"
#include "tests/fixtures/EventStandIns.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/NullClient.h"
#include "tests/game/pawns/AimFixture.h"

namespace
{
// The controllers that heard ClientPlayVoices, and the pawns that heard
// PlaySurfaceSwitch, in order.
std::vector<UObject*> GHeard;

void RecordHeard(UObject* Context, FFrame&, void*)
{
    GHeard.push_back(Context);
}

// A level whose line checks hit the floor's material at Z 0 while it has
// one; an engine with a recording audio subsystem and a client with one
// viewport.
class UFootStepLevel : public UScriptedLevel
{
    DECLARE_ENGINE_CLASS(UFootStepLevel, UScriptedLevel, 0, PawnTest)
public:
    UMaterial* Floor = nullptr;
    UFootStepLevel() {}
    UBOOL SingleLineCheck(FCheckResult& Hit, AActor*, const FVector& End, const FVector& Start, DWORD Flags,
                          FVector) override
    {
        LineStart = Start;
        LineEnd = End;
        LineFlags = Flags;
        if (!Floor)
            return 1;
        Hit.Material = Floor;
        Hit.Location = FVector(Start.X, Start.Y, 0);
        Hit.Actor = GetLevelInfo();
        return 0;
    }
};
IMPLEMENT_CLASS(UFootStepLevel)

// The level's events on the classes this test spawns, once.
void AddSoundEvents()
{
    static const UBOOL Ready = [] {
        for (UClass* Class : {AKvDecalManager::StaticClass(), AKvDecalGroup::StaticClass(), AKvDecal::StaticClass(), AKvSoundReplicationInfo::StaticClass(), AKvPlayerController::StaticClass(), AKvTalvern::StaticClass(), AKvTerrorist::StaticClass()})
        {
            AddLevelEvents(Class);
            ((AActor*)Class->GetDefaultObject())->Role = ROLE_Authority;
        }
        return 1;
    }();
    (void)Ready;
}

struct FSoundFixture : FLevelFixture
{
    UNullEngine* Engine = NewBareObject<UNullEngine>("PawnSoundEngine");
    URecordingAudio* Audio = NewBareObject<URecordingAudio>("PawnSoundAudio");
    UNullClient* Client = NewBareObject<UNullClient>("PawnSoundClient");
    UNullViewport* Viewport = NewBareObject<UNullViewport>("PawnSoundViewport");
    AKvTalvern* Pawn;
    AKvSoundReplicationInfo* Info;

    FSoundFixture() : FLevelFixture(UFootStepLevel::StaticClass())
    {
        AddSoundEvents();
        static const UBOOL Ready = [] {
            AddEventStandIn(AKvPawn::StaticClass(), "PlaySurfaceSwitch", 0, &RecordHeard);
            AddEventStandIn(AKvPlayerController::StaticClass(), "ClientPlayVoices", 0, &RecordHeard);
            return 1;
        }();
        (void)Ready;
        GHeard.clear();
        Engine->Audio = Audio;
        Engine->Client = Client;
        Client->Viewports.AddItem(Viewport);
        Level->Engine = Engine;
        Pawn = Spawn<AKvTalvern>();
        Pawn->PawnType = PAWN_TeamMember;
        Pawn->Role = ROLE_Authority;
        Info = Spawn<AKvSoundReplicationInfo>();
        Info->m_PawnOwner = Pawn;
        Info->Role = ROLE_Authority;
        Pawn->m_SoundRepInfo = Info;
        ClearStandInCalls();
    }
    ~FSoundFixture()
    {
        Level->Engine = nullptr;
        Client->Viewports.Empty();
    }
    UFootStepLevel* Steps() { return (UFootStepLevel*)Level; }
    // A player controller of the game in the level's list, with a pawn of
    // that team number when asked.
    AKvPlayerController* Player(INT PawnTeam = -1)
    {
        AKvPlayerController* PC = Spawn<AKvPlayerController>();
        PC->AddController();
        if (PawnTeam >= 0)
        {
            PC->Pawn = Spawn<AKvTerrorist>();
            PC->Pawn->Team = PawnTeam;
        }
        return PC;
    }
};

// The print class (the footstep class itself, its defaults set).
struct FPrints
{
    UClass* Class;
    AKvFootStep* D;
};
FPrints PrintClass(FLOAT TrailLength)
{
    UClass* Class = AKvFootStep::StaticClass();
    AKvFootStep* D = (AKvFootStep*)Class->GetDefaultObject();
    D->m_fDuration = 30.0f;
    D->m_fTrailDuration = 20.0f;
    D->m_fTrailLength = TrailLength;
    D->m_LeftPrint = NewBareObject<UTexture>("LeftPrint");
    D->m_RightPrint = NewBareObject<UTexture>("RightPrint");
    D->m_LeftTrailPrint = NewBareObject<UTexture>("LeftTrail");
    D->m_RightTrailPrint = NewBareObject<UTexture>("RightTrail");
    return {Class, D};
}
} // namespace

TEST(PawnSounds, WeaponSoundPackedForClientsAndPlayedWhereHeard)
{
    struct FCase
    {
        BYTE NetMode;
        BYTE Counter;
        BYTE LastSound;
        BYTE Sound;
        INT Replicated;
        UBOOL bPlayed;
    } Cases[] = {
        {2, 7, 0, 3, 3, 1},               // the counter wraps from 7 to 0
        {1, 2, 6, 5, 3 * 32 + 16 + 5, 0}, // the full-auto loop was on; a dedicated server plays nothing
        {3, 1, 0, 3, 0x20, 0},            // a client (no authority) neither packs nor plays
        {0, 0, 0, 7, 0, 1},               // standalone: played, not packed
    };
    for (const FCase& C : Cases)
    {
        FSoundFixture F;
        F.Level->GetLevelInfo()->NetMode = C.NetMode;
        F.Info->m_WeaponSoundSet = F.Info;
        F.Info->m_u8ReplicatedSound = (BYTE)(C.Counter << 5);
        F.Info->m_eLastWeaponSound = C.LastSound;
        F.Info->m_iSoundVariant = 2;
        F.Info->Role = C.NetMode == 3 ? ROLE_SimulatedProxy : ROLE_Authority;
        F.Info->bNetDirty = 0;
        F.Pawn->PawnWeaponSound(C.Sound);
        EXPECT_EQ(F.Info->m_u8ReplicatedSound, C.Replicated) << (INT)C.NetMode;
        EXPECT_EQ(F.Info->bNetDirty, (DWORD)(C.NetMode == 1 || C.NetMode == 2));
        EXPECT_EQ(F.Info->m_bSoundPlayed, (DWORD)C.bPlayed) << (INT)C.NetMode;
        EXPECT_EQ(F.Info->m_eLastWeaponSound, C.Sound);
    }
    // Without a sound set only the audio state is refreshed.
    FSoundFixture F;
    F.Pawn->PawnWeaponSound(3);
    EXPECT_FALSE(F.Info->m_bSoundPlayed);
    EXPECT_EQ(F.Info->m_eMovementSwitch, 0);
    // Without a sound actor nothing at all.
    F.Pawn->m_SoundRepInfo = nullptr;
    F.Pawn->PawnWeaponSound(3);
    EXPECT_FALSE(F.Pawn->SetAudioInfo());
}

TEST(PawnSounds, MovementCodes)
{
    FSoundFixture F;
    AKvPawn* P = F.Pawn;
    struct FCase
    {
        UBOOL bSpecial, bStairs, bWalking;
        FVector Velocity;
        BYTE Code;
    } Cases[] = {
        {1, 1, 1, FVector(0, 5, 0), 13}, {0, 1, 0, FVector(0, 5, 0), 8},  {0, 1, 0, FVector(0, -5, 0), 9},
        {0, 1, 0, FVector(0, 0, 0), 9},  {0, 0, 1, FVector(0, 0, 0), 0},  {0, 0, 1, FVector(1, 0, 0), 1},
        {0, 0, 0, FVector(1, 0, 0), 2},
    };
    for (const FCase& C : Cases)
    {
        P->bMoveWhileSpecialAnim = C.bSpecial;
        P->m_bIsClimbingStairs = C.bStairs;
        P->bIsWalking = C.bWalking;
        P->Velocity = C.Velocity;
        EXPECT_EQ(P->MovementCode(), C.Code);
    }
}

TEST(PawnSounds, AudioStateByMachineAndListener)
{
    FSoundFixture F;
    UMaterial* Inner = NewBareObject<UTexture>("InnerFloor");
    Inner->SurfaceType = 7;
    UModifier* Middle = NewBareObject<UModifier>("MiddleFloor");
    Middle->Material = Inner;
    UModifier* Outer = NewBareObject<UModifier>("OuterFloor");
    Outer->Material = Middle;
    F.Pawn->FootStepMaterial = Outer;
    F.Pawn->Velocity = FVector(10, 0, 0);
    AZoneInfo* Zone = F.Level->GetLevelInfo();
    F.Pawn->Region.Zone = Zone;
    Zone->bAltSoundZone = 1;

    // Standalone, another pawn than the viewer's: the listener's switches.
    EXPECT_TRUE(F.Pawn->SetAudioInfo());
    EXPECT_EQ(F.Pawn->FootStepMaterial, Inner);
    EXPECT_EQ(F.Info->m_eSurfaceSwitch, 7);
    EXPECT_EQ(F.Info->m_eMovementSwitch, 2);
    EXPECT_EQ(F.Info->m_eZoneSwitch, 3);
    EXPECT_EQ(F.Info->m_u8ReplicatedSwitches, 0);
    // The viewer's own pawn.
    AKvPlayerController* Viewer = F.Player();
    F.Viewport->Actor = Viewer;
    Viewer->Pawn = F.Pawn;
    Zone->bAltSoundZone = 0;
    F.Pawn->SetAudioInfo();
    EXPECT_EQ(F.Info->m_eZoneSwitch, 0);
    EXPECT_EQ(F.Info->m_u8ReplicatedSwitches, 0);
    // A listen server with a player that has a pawn: packed for clients too.
    F.Level->GetLevelInfo()->NetMode = 2;
    F.Pawn->bNetDirty = 0;
    F.Pawn->SetAudioInfo();
    EXPECT_EQ(F.Info->m_u8ReplicatedSwitches, 2 * 16 + 2);
    EXPECT_TRUE(F.Pawn->bNetDirty);
    EXPECT_FALSE(F.Info->bNetDirty);
    // A dedicated server without a player that has a pawn writes nothing.
    F.Level->GetLevelInfo()->NetMode = 1;
    Viewer->Pawn = nullptr;
    F.Info->m_eMovementSwitch = 99;
    F.Info->m_u8ReplicatedSwitches = 99;
    EXPECT_FALSE(F.Pawn->SetAudioInfo());
    EXPECT_EQ(F.Info->m_eMovementSwitch, 99);
    EXPECT_EQ(F.Info->m_u8ReplicatedSwitches, 99);
    F.Viewport->Actor = nullptr;
}

TEST(PawnSounds, SoundsPlayOnTheSoundActor)
{
    FSoundFixture F;
    USound* Sound = NewBareObject<USound>("Shout");
    F.Pawn->SendPlaySound(Sound, 6, 0);
    EXPECT_EQ(F.Audio->Calls, std::vector<std::string>{std::string("PlaySound ") + F.Info->GetName() + " Shout 6 0"});
    // A dedicated server plays nothing.
    F.Audio->Calls.clear();
    F.Level->GetLevelInfo()->NetMode = 1;
    F.Pawn->SendPlaySound(Sound, 6, 0);
    EXPECT_TRUE(F.Audio->Calls.empty());
    // Without a sound actor the audio gets no actor.
    F.Level->GetLevelInfo()->NetMode = 0;
    F.Pawn->m_SoundRepInfo = nullptr;
    F.Pawn->SendPlaySound(Sound, 6, 0);
    EXPECT_EQ(F.Audio->Calls, std::vector<std::string>{"PlaySound None Shout 6 0"});
}

TEST(PawnSounds, VoicesReachTheirAudience)
{
    struct FCase
    {
        BYTE PawnType;
        UBOOL bHuman;
        BYTE NetMode;
        BYTE Audience;
        std::vector<std::string> Heard;
    } Cases[] = {
        // AI terrorists and hostages reach everybody, whatever the audience.
        {PAWN_Terrorist, 0, 2, 0, {"Mate", "Foe", "Lone"}},
        // Team members: standalone everybody; a network game by audience.
        {PAWN_TeamMember, 0, 0, 7, {"Mate", "Foe", "Lone"}},
        {PAWN_TeamMember, 0, 2, 7, {}},
        {PAWN_TeamMember, 0, 2, 2, {"Mate", "Foe", "Lone"}},
        {PAWN_TeamMember, 0, 2, 1, {"Mate"}},
        {PAWN_TeamMember, 0, 2, 0, {"Mate"}},
        // A human-controlled terrorist goes by the audience too.
        {PAWN_Terrorist, 1, 2, 1, {"Mate"}},
    };
    for (const FCase& C : Cases)
    {
        FSoundFixture F;
        F.Level->GetLevelInfo()->NetMode = C.NetMode;
        AActor* Team = F.Spawn<ALevelTestActor>();
        AKvPlayerController* Mate = F.Player(4);
        AKvPlayerController* Foe = F.Player(5);
        AKvPlayerController* Lone = F.Player();
        const std::map<UObject*, std::string> Names = {{Mate, "Mate"}, {Foe, "Foe"}, {Lone, "Lone"}};
        Mate->m_TeamManager = (AKvTalvernTeam*)Team;
        Foe->m_TeamManager = (AKvTalvernTeam*)F.Spawn<ALevelTestActor>();
        // The speaker: team 4, on Mate's team manager through its controller.
        AKvPlayerController* Speaker = F.Spawn<AKvPlayerController>();
        Speaker->m_TeamManager = (AKvTalvernTeam*)Team;
        F.Pawn->Controller = Speaker;
        F.Pawn->Team = 4;
        F.Pawn->PawnType = C.PawnType;
        // An AI terrorist is run by an AI controller.
        if (!C.bHuman && C.PawnType != PAWN_TeamMember)
            F.Pawn->Controller = F.Spawn<ALevelTestAI>();
        GHeard.clear();
        F.Pawn->PlayVoices(NewBareObject<USound>("Line"), 6, 1, C.Audience, 0, 0.0f);
        std::vector<std::string> Heard;
        for (UObject* H : GHeard)
            Heard.push_back(Names.count(H) ? Names.at(H) : "?");
        // The list holds the controllers newest first.
        std::vector<std::string> Expected(C.Heard.rbegin(), C.Heard.rend());
        EXPECT_EQ(Heard, Expected) << (INT)C.PawnType << " " << (INT)C.NetMode << " " << (INT)C.Audience;
    }
}

TEST(PawnSounds, FootstepsLeavePrintsAndTrails)
{
    FSoundFixture F;
    GiveLookSkeleton(F.Pawn);
    AKvDecalManager* Decals = F.Spawn<AKvDecalManager>();
    F.Level->GetLevelInfo()->m_DecalManager = Decals;
    AKvDecalGroup* Prints = Decals->m_DecalGroups[DECAL_Footprint];
    ASSERT_NE(Prints, nullptr);
    const FName Foot = NativeStyleName("Kv_Head");
    UMaterial* Bare = NewBareObject<UTexture>("BareFloor");
    UMaterial* Mud = NewBareObject<UTexture>("MudFloor");
    FPrints P = PrintClass(4.0f);
    Mud->m_pFootStepClass = P.Class;

    // Onto the print surface with the left foot: a print, the trail loaded.
    F.Steps()->Floor = Mud;
    F.Pawn->FootStep(Foot, 1);
    EXPECT_EQ(F.Pawn->FootStepMaterial, Mud);
    EXPECT_EQ(F.Pawn->m_LeftFootStepClass, P.Class);
    EXPECT_EQ(F.Pawn->m_fLeftFootTrail, 4.0f);
    EXPECT_EQ(F.Level->LineEnd.Z - F.Level->LineStart.Z, -110.0f);
    EXPECT_FALSE(F.Level->LineFlags & TRACE_Pawns);
    AKvDecal* D = Prints->m_Decals(0);
    EXPECT_TRUE(D->m_bDecalInUse);
    EXPECT_EQ(D->ProjectedMaterial, P.D->m_LeftPrint);
    EXPECT_EQ(D->Location.Z, F.Level->LineStart.Z - 16.0f);
    EXPECT_EQ(D->Rotation.Pitch, 49153);
    EXPECT_EQ(GHeard, std::vector<UObject*>{F.Pawn});

    // Then onto bare floor with the trail at 1: a trailing print of age 3/4.
    F.Pawn->m_fLeftFootTrail = 1.0f;
    F.Steps()->Floor = Bare;
    F.Pawn->FootStep(Foot, 1);
    AKvDecal* Trail = Prints->m_Decals(1);
    EXPECT_EQ(Trail->ProjectedMaterial, P.D->m_LeftTrailPrint);
    ASSERT_NE(Trail->ProjectionRecord, nullptr);
    EXPECT_EQ(Trail->ProjectionRecord->FadeTime, 20.0f);
    // Its record expires 20 - 15 seconds after now.
    EXPECT_NEAR(Trail->ProjectionRecord->Expires - appSeconds(), 5.0, 0.5);
    // The right foot never stepped on it: no print.
    F.Pawn->FootStep(Foot, 0);
    EXPECT_EQ(Prints->m_iNextDecal, 2);

    // A print surface without a trail forgets the class.
    P.D->m_fTrailLength = 0.0f;
    F.Steps()->Floor = Mud;
    F.Pawn->FootStep(Foot, 1);
    EXPECT_EQ(F.Pawn->m_LeftFootStepClass, nullptr);
    F.Steps()->Floor = Bare;
    F.Pawn->FootStep(Foot, 1);
    EXPECT_EQ(Prints->m_iNextDecal, 3);

    // Nothing under the foot: no material, still the event.
    F.Steps()->Floor = nullptr;
    GHeard.clear();
    F.Pawn->FootStep(Foot, 1);
    EXPECT_EQ(F.Pawn->FootStepMaterial, nullptr);
    EXPECT_EQ(GHeard.size(), 1u);
    // A bone the skeleton lacks: nothing at all.
    GHeard.clear();
    F.Pawn->FootStep(NativeStyleName("Kv_NoSuchFoot"), 1);
    EXPECT_TRUE(GHeard.empty());
    P.D->m_fDuration = P.D->m_fTrailDuration = P.D->m_fTrailLength = 0.0f;
    P.D->m_LeftPrint = P.D->m_RightPrint = P.D->m_LeftTrailPrint = P.D->m_RightTrailPrint = nullptr;
    F.Level->GetLevelInfo()->m_DecalManager = nullptr;
}

// A pawn no draw has posed (as one hidden from its own viewer) steps where
// its foot is, not at the world's origin.
TEST(PawnSounds, AFootstepOfAPawnNeverDrawnTracesUnderItsFoot)
{
    FSoundFixture F;
    USkeletalMeshInstance* Instance = GiveLookSkeleton(F.Pawn);
    F.Pawn->Location = FVector(500, -300, 200);
    Instance->CachedBoneCoords.Empty();
    F.Steps()->Floor = NewBareObject<UTexture>("UnseenFloor");
    F.Pawn->FootStep(NativeStyleName("Kv_Head"), 1);
    EXPECT_NEAR(F.Level->LineStart.X, 500.0f, 100.0f);
    EXPECT_NEAR(F.Level->LineStart.Y, -300.0f, 100.0f);
    EXPECT_NEAR(F.Level->LineStart.Z, 210.0f, 100.0f);
    EXPECT_NE(Instance->CachedBoneCoords.Num(), 0);
}

TEST(PawnSounds, LipSynchStartsAndStops)
{
    FSoundFixture F;
    USkeletalMeshInstance* Instance = GiveLookSkeleton(F.Pawn);
    USound* First = NewBareObject<USound>("FirstLine");
    USound* Second = NewBareObject<USound>("SecondLine");
    F.Level->GetLevelInfo()->TimeSeconds = 3.0f;
    F.Pawn->StartLipSynch(First);
    F.Pawn->m_fLipSyncInterval = 0.4f;
    F.Level->GetLevelInfo()->TimeSeconds = 4.0f;
    F.Pawn->StartLipSynch(Second);
    EXPECT_TRUE(F.Pawn->m_bLipSynching);
    EXPECT_EQ(F.Pawn->m_LipSyncSound, Second);
    EXPECT_EQ(F.Pawn->m_fLipSyncLastTime, 4.0f);
    EXPECT_EQ(F.Pawn->m_fLipSyncInterval, 0.0f);
    F.Pawn->StopLipSynch();
    EXPECT_FALSE(F.Pawn->m_bLipSynching);
    EXPECT_EQ(F.Pawn->m_LipSyncSound, nullptr);
    EXPECT_EQ(F.Pawn->m_fLipSyncLastTime, 0.0f);
    EXPECT_EQ(BoneRotation(Instance, "Kv_Jaw"), FRotator(0, 0, 0));
    EXPECT_EQ(BoneBlend(Instance, "Kv_Jaw"), 0.2f);
}
