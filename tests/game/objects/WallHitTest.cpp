// The impact effects: a wall hit's noise, sound by hit type and spark burst
// (at most one a half second), the grenade's mark and the fly-by's sweep.
#include <gtest/gtest.h>

#include "console/host/ClockControl.h"
#include "core/XnPSX2.h"
#include "engine/XnGame.h"
#include "game/objects/XnKvDecal.h"
#include "game/objects/XnKvWallHit.h"
#include "game/pawns/XnKvWeapons.h"
#include "materials/XnTexture.h"
#include "materials/particles/XnParticleEmitter.h"
#include "materials/particles/XnParticleSystem.h"
#include "sound/XnSound.h"
#include "tests/fixtures/EventStandIns.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/NullClient.h"

namespace
{
// The level's events on the classes this test spawns, once.
void AddImpactEvents()
{
    static const UBOOL Ready = [] {
        for (UClass* Class : {AKvDecalManager::StaticClass(), AKvDecalGroup::StaticClass(), AKvDecal::StaticClass(), AKvWallHit::StaticClass(), AEmitter::StaticClass(), AKvGrenadeDecal::StaticClass(), AKvBulletFizz::StaticClass()})
        {
            AddLevelEvents(Class);
            ((AActor*)Class->GetDefaultObject())->Role = ROLE_Authority;
        }
        AddEventStandIn(AKvBulletFizz::StaticClass(), "Tick", (INT)sizeof(FLOAT), [](UObject*, FFrame&, void*) {});
        return 1;
    }();
    (void)Ready;
}

// A game that keeps the AI noises made through it.
class AImpactTestGame : public AGameInfo
{
    DECLARE_ENGINE_CLASS(AImpactTestGame, AGameInfo, 0, ImpactTest)
public:
    std::vector<std::pair<INT, AActor*>> Noises;
    AImpactTestGame() {}
    void KvGameInfoMakeNoise(INT Type, AActor* Source) override { Noises.push_back({Type, Source}); }
};
IMPLEMENT_CLASS(AImpactTestGame)

// A level with an engine and a recording audio subsystem, and a wall hit
// in pool entry 0 whose sparks emitter has one particle emitter.
struct FWallHitFixture : FLevelFixture
{
    UNullEngine* Engine = NewBareObject<UNullEngine>("WallHitEngine");
    URecordingAudio* Audio = NewBareObject<URecordingAudio>("WallHitAudio");
    UClass* KeptClass = WallHitClassName[0];
    AKvWallHit* KeptHit = AllWallHit[0];
    AEmitter* KeptSparks = AllmSparksIn[0];
    INT KeptBound = loopbound;
    AKvWallHit* Hit;
    AEmitter* Sparks;
    UParticleEmitter* Burst = NewBareObject<UParticleEmitter>("WallHitBurst");
    USound* Impact = NewBareObject<USound>("Impact");
    USound* Ricochet = NewBareObject<USound>("Ricochet");
    USound* Exit = NewBareObject<USound>("Exit");

    FWallHitFixture()
    {
        AddImpactEvents();
        // The spark clock as at the start of a run, on the virtual clock.
        ClockStart(CLOCK_Virtual);
        GLastSparksTime = -1.0;
        Engine->Audio = Audio;
        Level->Engine = Engine;
        Hit = Spawn<AKvWallHit>(FVector(0, 0, 0));
        Sparks = Spawn<AEmitter>(FVector(0, 0, 0));
        Sparks->Emitters.AddItem(Burst);
        Hit->m_SparksClass = AEmitter::StaticClass();
        Hit->m_ImpactSound = Impact;
        Hit->m_RicochetSound = Ricochet;
        Hit->m_ExitSound = Exit;
        Hit->m_bPlaySound = 1;
        WallHitClassName[0] = Hit->GetClass();
        AllWallHit[0] = Hit;
        AllmSparksIn[0] = Sparks;
        loopbound = 1;
    }
    ~FWallHitFixture()
    {
        Sparks->Emitters.Empty();
        Level->Engine = nullptr;
        WallHitClassName[0] = KeptClass;
        AllWallHit[0] = KeptHit;
        AllmSparksIn[0] = KeptSparks;
        loopbound = KeptBound;
        GLastSparksTime = -1.0;
        ClockStart(CLOCK_Real);
    }
    // Triggers an impact of that type at Where; whether a burst started.
    UBOOL Trigger(FVector Where, BYTE HitType = HIT_Impact)
    {
        Hit->Location = Where;
        Hit->m_eHitType = HitType;
        Burst->EmitterFlags = EF_Initialized;
        Sparks->Location = FVector(0, 0, 0);
        Hit->TriggerSFX();
        return !(Burst->EmitterFlags & EF_Initialized);
    }
    std::string Played(const USound* Sound) const
    {
        return std::string("PlaySound ") + Hit->GetName() + " " + ((UObject*)Sound)->GetName() + " 3 0";
    }
};
} // namespace

TEST(WallHits, SoundByHitTypeAndRepeatedHitsSilent)
{
    FWallHitFixture F;
    struct FCase
    {
        BYTE HitType;
        UBOOL bRicochetSound;
        USound* Expected;
    } Cases[] = {
        {HIT_Impact, 1, F.Impact},  {HIT_Ricochet, 1, F.Ricochet}, {HIT_Ricochet, 0, F.Impact},
        {HIT_Exit, 1, F.Exit},      {7, 1, nullptr},
    };
    for (const FCase& C : Cases)
    {
        F.Audio->Calls.clear();
        F.Hit->m_RicochetSound = C.bRicochetSound ? F.Ricochet : nullptr;
        F.Trigger(FVector(1, 2, 3), C.HitType);
        if (C.Expected)
            EXPECT_EQ(F.Audio->Calls, std::vector<std::string>{F.Played(C.Expected)}) << (INT)C.HitType;
        else
            EXPECT_TRUE(F.Audio->Calls.empty());
    }
    // A repeated hit of one shot: silent, but the effects still show.
    F.Audio->Calls.clear();
    F.Hit->m_bPlaySound = 0;
    F.Level->GetLevelInfo()->TimeSeconds = 12.5f;
    F.Trigger(FVector(1, 2, 3));
    EXPECT_TRUE(F.Audio->Calls.empty());
    EXPECT_EQ(F.Hit->LastRenderTime, 12.5f);
}

TEST(WallHits, OneSparkBurstPerHalfSecondAndNoneAtFirst)
{
    FWallHitFixture F;
    // The first ask finds the clock just set: no burst, though it plays.
    EXPECT_FALSE(F.Trigger(FVector(10, 0, 0)));
    EXPECT_EQ(F.Audio->Calls.size(), 1u);
    // Exactly half a second later: still none; just after, a burst.
    ClockVblanks(25);
    EXPECT_FALSE(F.Trigger(FVector(15, 0, 0)));
    ClockVblanks(1);
    EXPECT_TRUE(F.Trigger(FVector(20, 0, 0)));
    EXPECT_EQ(F.Sparks->Location, FVector(20, 0, 0));
    // A second impact at once: it moves and plays, but no burst.
    F.Audio->Calls.clear();
    EXPECT_FALSE(F.Trigger(FVector(30, 0, 0)));
    EXPECT_EQ(F.Hit->Location, FVector(30, 0, 0));
    EXPECT_EQ(F.Audio->Calls.size(), 1u);
    EXPECT_EQ(F.Sparks->Location, FVector(0, 0, 0));
}

TEST(WallHits, NetModesAndTheAudioDecideWhatHappens)
{
    FWallHitFixture F;
    ALevelInfo* Info = F.Level->GetLevelInfo();
    AImpactTestGame* Game = NewBareObject<AImpactTestGame>("ImpactGame");
    Info->Game = Game;
    APawn* Shooter = F.Spawn<ALevelTestPawn>();
    // Without an instigator no AI noise (the weapons' impacts).
    F.Hit->m_eNoiseType = 3;
    F.Trigger(FVector(1, 0, 0));
    EXPECT_TRUE(Game->Noises.empty());
    // A dedicated server shows and plays nothing, but makes the AI noise.
    F.Audio->Calls.clear();
    Info->NetMode = 1;
    F.Hit->Instigator = Shooter;
    F.Trigger(FVector(1, 0, 0));
    EXPECT_TRUE(F.Audio->Calls.empty());
    ASSERT_EQ(Game->Noises.size(), 1u);
    EXPECT_EQ(Game->Noises[0].first, 3);
    EXPECT_EQ(Game->Noises[0].second, F.Hit);
    // A client makes no noise.
    Info->NetMode = 3;
    F.Trigger(FVector(1, 0, 0));
    EXPECT_EQ(Game->Noises.size(), 1u);
    EXPECT_EQ(F.Audio->Calls.size(), 1u);
    // Without an audio subsystem nothing at all.
    Info->NetMode = 0;
    F.Engine->Audio = nullptr;
    F.Audio->Calls.clear();
    F.Hit->LastRenderTime = -1.0f;
    F.Trigger(FVector(1, 0, 0));
    EXPECT_EQ(F.Hit->LastRenderTime, -1.0f);
    EXPECT_EQ(Game->Noises.size(), 1u);
    Info->Game = nullptr;
}

TEST(GrenadeMarks, APermanentFloorDecalUnlessOnADedicatedServer)
{
    FWallHitFixture F;
    UTexture* Mark = NewBareObject<UTexture>("GrenadeMark");
    AKvDecalManager* Manager = F.Spawn<AKvDecalManager>();
    F.Level->GetLevelInfo()->m_DecalManager = Manager;
    AKvDecalGroup* Marks = Manager->m_DecalGroups[DECAL_GrenadeMark];
    ASSERT_NE(Marks, nullptr);
    // Script spawns the mark with its texture set by its defaults; here the
    // spawned hook runs again once the texture is given.
    AKvGrenadeDecal* Grenade = F.Spawn<AKvGrenadeDecal>(FVector(5, 6, 7));
    Grenade->m_DecalTexture = Mark;
    Grenade->Spawned();
    AKvDecal* D = Marks->m_Decals(0);
    EXPECT_TRUE(D->m_bDecalInUse);
    EXPECT_EQ(D->Location, FVector(5, 6, 7));
    EXPECT_EQ(D->Rotation.Pitch, 49152);
    EXPECT_EQ(D->Rotation.Yaw, 0);
    EXPECT_EQ(D->ProjectionFov, 1);
    EXPECT_EQ(D->ProjectionRange, 50);
    EXPECT_EQ(D->ProjectedMaterial, Mark);

    F.Level->GetLevelInfo()->NetMode = 1;
    Grenade->Spawned();
    EXPECT_EQ(Marks->m_iNextDecal, 1);
    F.Level->GetLevelInfo()->m_DecalManager = nullptr;
}

TEST(BulletFizz, SweepsItsPathInAFifthOfASecondAndStays)
{
    AddImpactEvents();
    FLevelFixture F;
    AKvBulletFizz* Fizz = F.Spawn<AKvBulletFizz>(FVector(0, 0, 0));
    Fizz->m_vFizzStart = FVector(0, 0, 0);
    Fizz->m_vFizzEnd = FVector(100, 0, 0);
    Fizz->m_vFizzDirection = FVector(1, 0, 0);
    Fizz->m_fFizzLength = 100.0f;
    Fizz->m_vFizzPosition = Fizz->m_vFizzStart;
    Fizz->Tick(0.05f, LEVELTICK_All);
    EXPECT_NEAR(Fizz->m_vFizzPosition.X, 25.0f, 1e-3f);
    Fizz->Tick(0.5f, LEVELTICK_All);
    EXPECT_EQ(Fizz->m_fFizzTime, 0.2f);
    EXPECT_EQ(Fizz->m_vFizzPosition, FVector(100, 0, 0));
    // At its end it stays.
    Fizz->Tick(0.1f, LEVELTICK_All);
    EXPECT_EQ(Fizz->m_fFizzTime, 0.2f);

    // From a point to itself it never moves.
    AKvBulletFizz* Still = F.Spawn<AKvBulletFizz>(FVector(7, 7, 7));
    Still->m_vFizzStart = Still->m_vFizzEnd = Still->m_vFizzPosition = FVector(7, 7, 7);
    Still->m_vFizzDirection = FVector(1, 0, 0);
    Still->m_fFizzLength = 0.0f;
    Still->Tick(0.1f, LEVELTICK_All);
    EXPECT_EQ(Still->m_fFizzTime, 0.0f);
    EXPECT_EQ(Still->Location, FVector(7, 7, 7));
}
