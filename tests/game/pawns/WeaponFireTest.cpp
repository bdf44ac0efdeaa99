// A weapon's shot over a recording level: the level's bullet trace answers
// hit lists built by hand and its probe back out of a pierced object answers
// what the test sets, so the energy along a path, the hits handed to pawns
// (spies that record them) and objects, the impact effects, the fly-by and
// the clip and sound rules are checked by number. Random draws run over
// fixed seeds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "AimFixture.h"
#include "PawnFixture.h"
#include "core/XnStandIns.h"
#include "engine/XnEngineNames.h"
#include "engine/XnGame.h"
#include "engine/XnGameplaySettings.h"
#include "engine/XnInput.h"
#include "world/XnBulletTracer.h"
#include "game/XnKvReplicationInfo.h"
#include "game/objects/XnKvWallHit.h"
#include "game/pawns/XnKvPlayerController.h"
#include "game/pawns/XnKvWeapons.h"
#include "game/pawns/XnKvWeaponsManager.h"
#include "materials/XnTexture.h"
#include "materials/particles/XnParticleSystem.h"
#include "materials/particles/XnSpriteEmitter.h"
#include "render/scene/RenderLevel.h"
#include "tests/fixtures/EventStandIns.h"
#include "tests/fixtures/NullClient.h"
#include "tests/fixtures/ScriptAssembler.h"
#include "world/XnActCol.h"

// The level of these tests: MultiLineCheck answers Hits (in order, on the
// caller's memory), SingleLineCheck answers Exit when bExitHit; both record
// their calls.
class UShotLevel : public UScriptedLevel
{
    DECLARE_ENGINE_CLASS(UShotLevel, UScriptedLevel, 0, PawnTest)
public:
    struct FTrace
    {
        FVector Start, End;
        DWORD Flags;
    };
    std::vector<FCheckResult> Hits;
    std::vector<FTrace> Traces, Probes;
    UBOOL bExitHit = 0;
    FCheckResult Exit;

    UShotLevel() {}
    FCheckResult* MultiLineCheck(FMemStack& Mem, FVector End, FVector Start, FVector, ALevelInfo*, DWORD Flags,
                                 AActor*) override
    {
        Traces.push_back({Start, End, Flags});
        FCheckResult* List = nullptr;
        for (auto It = Hits.rbegin(); It != Hits.rend(); ++It)
        {
            FCheckResult* Hit = New<FCheckResult>(Mem);
            *Hit = *It;
            Hit->Next = List;
            List = Hit;
        }
        return List;
    }
    UBOOL SingleLineCheck(FCheckResult& Hit, AActor*, const FVector& End, const FVector& Start, DWORD Flags,
                          FVector) override
    {
        Probes.push_back({Start, End, Flags});
        if (!bExitHit)
            return 1;
        Hit = Exit;
        return 0;
    }
};
IMPLEMENT_CLASS(UShotLevel)

// A pawn that records the bullets' hits and lets Through of each go on.
class ASpyTarget : public AKvTerrorist
{
    DECLARE_ENGINE_CLASS(ASpyTarget, AKvTerrorist, 0, PawnTest)
public:
    struct FTaken
    {
        INT Kill, Stun, PreviousHits;
        APawn* Instigator;
    };
    std::vector<FTaken> Taken;
    INT Through = 0;
    ASpyTarget() {}
    INT KvTakeDamage(INT Kill, INT Stun, APawn* By, FVector, FVector, eTypeOfDamage, INT Previous) override
    {
        Taken.push_back({Kill, Stun, Previous, By});
        return Through;
    }
};
IMPLEMENT_CLASS(ASpyTarget)

// An object bullets hit: its script hears of each hit.
class AShotObject : public AActor
{
    DECLARE_ENGINE_CLASS(AShotObject, AActor, 0, PawnTest)
public:
    AShotObject() {}
};
IMPLEMENT_CLASS(AShotObject)

// The weapons the shot rules name by class.
class AKvShotgun : public AKvWeapons
{
    DECLARE_ENGINE_CLASS(AKvShotgun, AKvWeapons, 0, PawnTest)
public:
    AKvShotgun() {}
};
IMPLEMENT_CLASS(AKvShotgun)

class AKvPumpShotgun : public AKvWeapons
{
    DECLARE_ENGINE_CLASS(AKvPumpShotgun, AKvWeapons, 0, PawnTest)
public:
    AKvPumpShotgun() {}
};
IMPLEMENT_CLASS(AKvPumpShotgun)

namespace
{
// The script's answers and what it heard.
struct FShotScript
{
    std::vector<std::string> Heard;
    FLOAT Skill = 0.0f;
    FLOAT StanceModifier = 1.0f;
    UBOOL bStationary = 0;
    // Where the last object event said it was struck, and how.
    FVector DamageAt;
    BYTE DamageType = 0;
};
FShotScript* GShot = nullptr;

std::string VectorText(const FVector& V)
{
    char Text[64];
    snprintf(Text, sizeof(Text), "%.0f,%.0f,%.0f", V.X, V.Y, V.Z);
    return Text;
}

void AddShotEvents()
{
    static const UBOOL Ready = [] {
        // The engine's start names these.
        ENGINE_KvTakeDamage = FName("KvTakeDamage");
        ENGINE_IncrementRoundsFired = FName("IncrementRoundsFired");
        ENGINE_GetSkill = FName("GetSkill");
        AddPawnEvents();
        AddAimEvents();
        for (UClass* Class : {AKvWeapons::StaticClass(), AKvShotgun::StaticClass(), AKvPumpShotgun::StaticClass(),
                              AKvWallHit::StaticClass(), AKvSoundReplicationInfo::StaticClass(), ASpyTarget::StaticClass(), AShotObject::StaticClass()})
            AddLevelEvents(Class);
        AddEventStandIn(AKvWeapons::StaticClass(), "Tick", 4, [](UObject*, FFrame&, void*) {});
        AddEventStandIn(AShotObject::StaticClass(), "KvTakeDamage",
                        {{"Kill", FStandInParm::Int},
                         {"Stun", FStandInParm::Int},
                         {"InstigatedBy", FStandInParm::Object},
                         {"HitLocation", FStandInParm::Vector},
                         {"Momentum", FStandInParm::Vector},
                         {"DamageType", FStandInParm::Byte},
                         {"PreviousHits", FStandInParm::Int},
                         {"ReturnValue", FStandInParm::Int, true}},
                        [](UObject*, FFrame& Stack, void*) {
                            GShot->Heard.push_back("KvTakeDamage(" + std::to_string(EventParm<INT>(Stack, "Kill")) +
                                                   "," + std::to_string(EventParm<INT>(Stack, "Stun")) + "," +
                                                   std::to_string(EventParm<INT>(Stack, "PreviousHits")) + ")");
                            GShot->DamageAt = EventParm<FVector>(Stack, "HitLocation");
                            GShot->DamageType = EventParm<BYTE>(Stack, "DamageType");
                        });
        return 1;
    }();
    (void)Ready;
}

// The answers read the running fixture's script, so they go with it.
void AddShotAnswers(FEventStandInScope& Scope)
{
    Scope.Add(AKvPlayerController::StaticClass(), "ClientPlaySoundFizz",
                    {{"Start", FStandInParm::Vector}, {"End", FStandInParm::Vector}},
                    [](UObject*, FFrame& Stack, void*) {
                        GShot->Heard.push_back("Fizz(" + VectorText(EventParm<FVector>(Stack, "Start")) + " " +
                                               VectorText(EventParm<FVector>(Stack, "End")) + ")");
                    });
    Scope.Add(AKvPawn::StaticClass(), "GetSkill", 8,
                    [](UObject*, FFrame& Stack, void*) { *(FLOAT*)(Stack.Locals + 4) = GShot->Skill; });
    Scope.Add(AKvPawn::StaticClass(), "GetStanceReticuleModifier", 4,
                    [](UObject*, FFrame& Stack, void*) { EventParms<FLOAT>(Stack) = GShot->StanceModifier; });
    Scope.Add(AKvPawn::StaticClass(), "IsStationary", 4,
                    [](UObject*, FFrame& Stack, void*) { EventParms<UBOOL>(Stack) = GShot->bStationary; });
}

// The settings these tests read, put back afterwards.
struct FShotSettings
{
    UKvGameplaySettings* Kept = GGameplaySettings;
    UKvGameplaySettings* S = NewBareObject<UKvGameplaySettings>("ShotSettings");
    FShotSettings()
    {
        GGameplaySettings = S;
        S->m_iPlayerLastClipRefill = 17;
        S->m_fReticuleScaleStationary = 2.0f;
        S->m_fReticuleScaleMoving = 3.0f;
        S->m_fReticuleScaleAimed = 0.5f;
        S->m_fReticuleScaleMode = 0.25f;
        const FLOAT Bands[5] = {10, 20, 30, 40, 50};
        for (INT i = 0; i < 5; i++)
            S->m_fZoomReticuleBand[i] = Bands[i];
        S->m_fRecoilCapFactor = 2.0f;
        S->m_fRecoilRecovery = 0.5f;
        S->m_fRecoilKick = 0.25f;
        S->m_fTeamAccuracyFactor = 0.5f;
    }
    ~FShotSettings() { GGameplaySettings = Kept; }
};

// A team member at the origin aiming along +X (shots start 70 above it,
// at (0, 0, 70)) with a weapon of 1000 energy and 10 m of range: a bullet
// loses 1 energy per unit.
template <class TWeapon = AKvWeapons>
struct TShotFixture : FLevelFixture
{
    FEventStandInScope StandIns;
    FShotScript Script;
    FShotSettings Settings;
    UShotLevel* Shots;
    AKvTalvern* Shooter;
    TWeapon* Weapon;
    AKvWallHit* KeptPool[2] = {AllWallHit[0], AllWallHit[1]};
    INT KeptBound = loopbound;

    TShotFixture() : FLevelFixture(UShotLevel::StaticClass())
    {
        AddShotEvents();
        AddShotAnswers(StandIns);
        GShot = &Script;
        Shots = (UShotLevel*)Level;
        Info->bWorldGeometry = 1;
        Shooter = Spawn<AKvTalvern>(FVector(0, 0, 0));
        Shooter->PawnType = PAWN_TeamMember;
        Shooter->Team = 0;
        Shooter->EnemyTeamMask = 1u << 1;
        // Its firing point is worked out at the first shot, as the game's
        // pawns default.
        Shooter->m_fFiringPointTime = -1.0f;
        // Its sound actor, with a sound set: the shot's sound is played.
        Shooter->m_SoundRepInfo = Spawn<AKvSoundReplicationInfo>(FVector(0, 0, 0));
        Shooter->m_SoundRepInfo->m_WeaponSoundSet = Shooter->m_SoundRepInfo;
        Weapon = Spawn<TWeapon>(FVector(0, 0, 0), Shooter);
        Weapon->Instigator = Shooter;
        Weapon->m_fMuzzleEnergy = 1000.0f;
        Weapon->m_fRange = 10.0f;
        Weapon->m_iNbBulletsInWeapon = 30;
        Weapon->m_iNbOfClips = 3;
        Shooter->EngineWeapon = Weapon;
        ClearStandInCalls();
    }
    ~TShotFixture()
    {
        AllWallHit[0] = KeptPool[0];
        AllWallHit[1] = KeptPool[1];
        loopbound = KeptBound;
        GShot = nullptr;
    }
    // An enemy (team 1) standing in the line of fire at X.
    ASpyTarget* Target(FLOAT X, INT Team = 1)
    {
        ASpyTarget* T = Spawn<ASpyTarget>(FVector(X, 0, 70));
        T->Team = Team;
        T->PawnType = PAWN_Terrorist;
        T->bProjTarget = 1;
        return T;
    }
    // A hit of Actor at distance X along the line of fire.
    void AddHit(AActor* Actor, FLOAT X, UMaterial* Material = nullptr, FVector Normal = FVector(-1, 0, 0),
                INT Item = INDEX_NONE)
    {
        FCheckResult Hit;
        Hit.Item = Item;
        Hit.Actor = Actor;
        Hit.Location = FVector(X, 0, 70);
        Hit.Normal = Normal;
        Hit.Material = Material;
        Shots->Hits.push_back(Hit);
    }
    // A material of the surface; its impact effect is pool entry Slot.
    UMaterial* Surface(INT Resistance, INT Density = 0, INT Slot = -1)
    {
        UMaterial* M = NewBareObject<UTexture>("ShotSurface");
        M->m_iPenetrationResistance = Resistance;
        M->m_iPenetrationDensity = Density;
        if (Slot >= 0)
        {
            AKvWallHit* Effect = Spawn<AKvWallHit>();
            AllWallHit[Slot] = Effect;
            loopbound = std::max(loopbound, Slot + 1);
            M->m_pHitEffectClass = Effect->GetClass();
        }
        return M;
    }
    AShotObject* Object(UBOOL bGoThrough = 0)
    {
        AShotObject* A = Spawn<AShotObject>();
        A->bProjTarget = 1;
        A->bShootThrough = bGoThrough;
        return A;
    }
    void Fire(INT Bullets = 1) { Weapon->FireBullets(Bullets, 0.0f); }
};
using FShotFixture = TShotFixture<>;

// The last weapon sound the shooter's sound actor played (-1: none).
INT LastSound(AKvPawn* Pawn)
{
    return Pawn->m_SoundRepInfo->m_bSoundPlayed ? Pawn->m_SoundRepInfo->m_eLastWeaponSound : -1;
}
} // namespace

TEST(WeaponShot, ClipSoundAndRecoil)
{
    {
        // An empty clip, or an owner that is not a game pawn: nothing.
        FShotFixture F;
        F.Weapon->m_iNbBulletsInWeapon = 0;
        F.Weapon->ServerFireBullet(0);
        F.Weapon->m_iNbBulletsInWeapon = 5;
        F.Weapon->SetOwner(F.Spawn<ALevelTestActor>());
        F.Weapon->ServerFireBullet(0);
        EXPECT_TRUE(F.Shots->Traces.empty());
        EXPECT_EQ(F.Weapon->m_iNbBulletsInWeapon, 5);
        EXPECT_EQ(LastSound(F.Shooter), -1);
    }
    // The sound by bullets left and rate of fire; whether it starts the
    // automatic sound, which silences the shots after it.
    struct FCase
    {
        BYTE Clip, Rate;
        INT Sound;
        UBOOL bAuto;
    } Cases[] = {
        {1, 0, WSOUND_LastRound, 0},   {1, 1, WSOUND_SingleShot, 1}, {1, 2, WSOUND_SingleShot, 1},
        {2, 0, WSOUND_SingleShot, 0},  {2, 1, WSOUND_Burst, 0},      {2, 2, WSOUND_FullAutoStart, 1},
        {9, 3, -1, 0},
    };
    for (const FCase& C : Cases)
    {
        FShotFixture F;
        F.Weapon->m_iNbBulletsInWeapon = C.Clip;
        F.Weapon->m_eRateOfFire = C.Rate;
        F.Weapon->m_fRecoilPerShot = 0.5f;
        F.Weapon->ServerFireBullet(0);
        EXPECT_EQ(LastSound(F.Shooter), C.Sound) << (INT)C.Clip << " " << (INT)C.Rate;
        EXPECT_EQ(F.Weapon->m_bAutoSoundPlaying, (DWORD)C.bAuto);
        EXPECT_EQ(F.Weapon->m_iNbBulletsInWeapon, C.Clip - 1);
        EXPECT_EQ(F.Weapon->m_bJustFired, 1u);
        EXPECT_EQ(F.Weapon->m_fPendingRecoil, 0.5f);
        EXPECT_EQ(F.Weapon->m_iBulletCount, 1);
        EXPECT_EQ(F.Shots->Traces.size(), 1u);
        if (C.bAuto && C.Clip > 1)
        {
            F.Shooter->m_SoundRepInfo->m_bSoundPlayed = 0;
            F.Weapon->ServerFireBullet(0);
            EXPECT_EQ(LastSound(F.Shooter), -1) << "later shots are silent";
        }
    }
}

TEST(WeaponShot, LastClipRefill)
{
    struct FCase
    {
        const char* What;
        UBOOL bRefill, bPlayer, bPump;
        INT Clips;
        UBOOL bRefilled;
        INT ClipsAfter, Reserve;
    } Cases[] = {
        {"refilled for a player", 1, 1, 0, 1, 1, 1, 17},
        {"refilled for AI: no reserve", 1, 0, 0, 1, 1, 1, 0},
        {"more clips left", 1, 1, 0, 2, 0, 1, 0},
        {"no refill", 0, 1, 0, 1, 0, 0, 0},
        {"the pump shotgun keeps its clips", 0, 1, 1, 1, 0, 1, 0},
    };
    for (const FCase& C : Cases)
    {
        auto Check = [&](auto& F) {
            F.Weapon->m_iNbBulletsInWeapon = 1;
            F.Weapon->m_iNbOfClips = C.Clips;
            F.Weapon->m_bRefillLastClip = C.bRefill;
            F.Shooter->bIsPlayer = C.bPlayer;
            F.Weapon->ServerFireBullet(0);
            EXPECT_EQ(F.Weapon->m_bLastClipRefilled, (DWORD)C.bRefilled) << C.What;
            EXPECT_EQ(F.Weapon->m_iNbOfClips, C.ClipsAfter) << C.What;
            EXPECT_EQ(F.Weapon->m_iReserveOnEmpty, C.Reserve) << C.What;
        };
        if (C.bPump)
        {
            TShotFixture<AKvPumpShotgun> F;
            Check(F);
        }
        else
        {
            FShotFixture F;
            Check(F);
        }
    }
}

TEST(WeaponShot, EnergyFallsWithDistanceToTheRange)
{
    FShotFixture F;
    F.AddSolid(FBox(FVector(2000, -100, 0), FVector(2100, 100, 200)));
    UMaterial* Wall = F.Surface(0, 0, 0);
    // A wall beyond the range: the bullet is spent before it.
    F.AddHit(F.Info, 1000.5f, Wall, FVector(-1, 0, 0), 0);
    F.Fire();
    ASSERT_EQ(F.Shots->Traces.size(), 1u);
    EXPECT_EQ(F.Shots->Traces[0].Start, FVector(0, 0, 70));
    EXPECT_EQ(F.Shots->Traces[0].End, FVector(1000, 0, 70));
    EXPECT_EQ(F.Shots->Traces[0].Flags, 0x51109Fu);
    EXPECT_EQ(AllWallHit[0]->Location, FVector(0, 0, 0));
    // Exactly at the range: energy 0, the impact shows.
    F.Shots->Hits[0].Location.X = 1000.0f;
    F.Fire();
    EXPECT_EQ(AllWallHit[0]->Location, FVector(1000, 0, 70));
    // A pawn at 300 takes 700, stun 1.25 x 700; what passes through it goes
    // on and falls further with distance.
    F.Shots->Hits.clear();
    ASpyTarget* Near = F.Target(300);
    ASpyTarget* Far = F.Target(500);
    Near->Through = 400;
    F.AddHit(Near, 300);
    F.AddHit(Far, 500);
    F.Fire();
    ASSERT_EQ(Near->Taken.size(), 1u);
    EXPECT_EQ(Near->Taken[0].Kill, 700);
    EXPECT_EQ(Near->Taken[0].Stun, 875);
    EXPECT_EQ(Near->Taken[0].Instigator, F.Shooter);
    ASSERT_EQ(Far->Taken.size(), 1u);
    EXPECT_EQ(Far->Taken[0].Kill, 200);
    // The stun value of a strong bullet is capped.
    F.Weapon->m_fMuzzleEnergy = 9000.0f;
    F.Shots->Hits.resize(1);
    F.Fire();
    EXPECT_EQ(Near->Taken.back().Stun, 3500);
}

TEST(WeaponShot, WhoTheBulletHarms)
{
    struct FCase
    {
        const char* What;
        INT Team;
        UBOOL bCanHurtFriends, bCanHurtNeutrals;
        UBOOL bHurt;
    } Cases[] = {
        {"an enemy", 1, 0, 0, 1},
        {"a friend stops the bullet unharmed", 0, 0, 0, 0},
        {"a friend, when friends may be shot", 0, 1, 0, 1},
        {"a neutral", 2, 0, 0, 0},
        {"a neutral, when neutrals may be shot", 2, 0, 1, 1},
    };
    for (const FCase& C : Cases)
    {
        FShotFixture F;
        F.Shooter->bCanHurtFriends = C.bCanHurtFriends;
        F.Shooter->bCanHurtNeutrals = C.bCanHurtNeutrals;
        ASpyTarget* T = F.Target(100, C.Team);
        ASpyTarget* Behind = F.Target(200);
        T->Through = 500;
        F.AddHit(T, 100);
        F.AddHit(Behind, 200);
        F.Fire();
        EXPECT_EQ(T->Taken.size(), (size_t)C.bHurt) << C.What;
        EXPECT_EQ(Behind->Taken.size(), (size_t)C.bHurt) << C.What;
    }
    // The shooter's own body is passed over, energy and all; so is an actor
    // that is no bullet target.
    FShotFixture F;
    ASpyTarget* T = F.Target(300);
    F.AddHit(F.Shooter, 10);
    F.AddHit(F.Spawn<ALevelTestActor>(), 20);
    F.AddHit(T, 300);
    F.Fire();
    ASSERT_EQ(T->Taken.size(), 1u);
    EXPECT_EQ(T->Taken[0].Kill, 700);
    EXPECT_TRUE(F.Script.Heard.empty());
}

TEST(WeaponShot, ShotgunPelletsShareTheHitSet)
{
    TShotFixture<AKvShotgun> F;
    ASpyTarget* T = F.Target(100);
    T->Through = -1;
    F.AddHit(T, 100);
    std::srand(7);
    F.Weapon->ServerFireBullet(0);
    ASSERT_EQ(F.Shots->Traces.size(), 9u);
    EXPECT_EQ(F.Shots->Traces[0].End, FVector(1000, 0, 70)) << "pellet 0 follows the aim";
    for (size_t i = 1; i < 9; i++)
    {
        const FRotator R = (F.Shots->Traces[i].End - F.Shots->Traces[i].Start).Rotation();
        EXPECT_LE(std::abs((SWORD)R.Pitch), 276) << i;
        EXPECT_LE(std::abs((SWORD)R.Yaw), 276) << i;
    }
    ASSERT_EQ(T->Taken.size(), 9u);
    EXPECT_EQ(T->Taken[0].PreviousHits, 0);
    EXPECT_EQ(T->Taken[0].Stun, 3500) << "1.25 x 900 x 9 pellets, capped";
    for (size_t i = 1; i < 9; i++)
        EXPECT_EQ(T->Taken[i].PreviousHits, 1) << i;
}

TEST(WeaponShot, ObjectsAndPenetration)
{
    struct FCase
    {
        const char* What;
        INT Muzzle, Resistance, Density;
        UBOOL bExitHit;
        INT ExitResistance;
        INT BehindKill;   // -1: the bullet stopped at the object
        FLOAT ProbeDepth; // -1: no probe
    } Cases[] = {
        {"resistance 0 stops it", 1000, 0, 10, 0, 0, -1, -1},
        {"energy at the resistance stops it", 250, 150, 10, 0, 0, -1, -1},
        {"clear exit: energy unchanged", 1000, 100, 50, 0, 0, 800, 16},
        {"no density: probed at the most", 1000, 100, 0, 0, 0, 800, 20},
        {"exit of higher resistance", 1000, 100, 50, 1, 300, 500, 16},
        {"exit of no resistance: unchanged", 1000, 100, 50, 1, 0, 800, 16},
        {"never above 5000 after", 9000, 100, 1000, 1, 200, 4900, 8.8f},
    };
    for (const FCase& C : Cases)
    {
        FShotFixture F;
        F.Weapon->m_fMuzzleEnergy = (FLOAT)C.Muzzle;
        F.Weapon->m_fRange = C.Muzzle / 100.0f; // still 1 energy per unit
        AShotObject* Door = F.Object();
        ASpyTarget* Behind = F.Target(200);
        Behind->Through = -1;
        F.AddHit(Door, 100, F.Surface(C.Resistance, C.Density));
        F.AddHit(Behind, 200);
        F.Shots->bExitHit = C.bExitHit;
        F.Shots->Exit.Location = FVector(110, 0, 70);
        F.Shots->Exit.Material = F.Surface(C.ExitResistance);
        F.Fire();
        const std::vector<std::string> Heard = {"KvTakeDamage(" + std::to_string(C.Muzzle - 100) + "," +
                                                std::to_string(appTrunc(1.25f * (C.Muzzle - 100))) + ",0)"};
        EXPECT_EQ(F.Script.Heard, Heard) << C.What;
        if (C.BehindKill < 0)
            EXPECT_TRUE(Behind->Taken.empty()) << C.What;
        else
        {
            EXPECT_EQ(Behind->Taken.size(), 1u) << C.What;
            if (!Behind->Taken.empty())
            {
                EXPECT_EQ(Behind->Taken[0].Kill, C.BehindKill) << C.What;
            }
        }
        EXPECT_EQ(F.Shots->Probes.size(), C.ProbeDepth < 0 ? 0u : 1u) << C.What;
        if (C.ProbeDepth >= 0 && !F.Shots->Probes.empty())
        {
            EXPECT_NEAR(F.Shots->Probes[0].Start.X, 100 + C.ProbeDepth, 0.01f) << C.What;
            EXPECT_EQ(F.Shots->Probes[0].End, FVector(100, 0, 70)) << C.What;
            EXPECT_EQ(F.Shots->Probes[0].Flags, 0x50109Fu) << C.What;
        }
    }
}

TEST(WeaponShot, ObjectEventsEffectsAndGoingThrough)
{
    FShotFixture F;
    // Passed through without loss; no damage event asked for; a repeated
    // hit of one actor; no material stops the bullet after its event.
    AShotObject* Glass = F.Object(1);
    AShotObject* Quiet = F.Object(1);
    Quiet->m_bNoBulletDamageEvent = 1;
    AShotObject* Crate = F.Object();
    ASpyTarget* Behind = F.Target(900);
    UMaterial* Pane = F.Surface(0, 0, 1);
    F.AddHit(Glass, 100, Pane, FVector(-1, 0, 0));
    F.AddHit(Quiet, 200, Pane, FVector(0, 1, 0));
    F.AddHit(Glass, 300, Pane);
    F.AddHit(Crate, 400);
    F.AddHit(Behind, 900);
    F.Fire();
    const std::vector<std::string> Heard = {"KvTakeDamage(900,1125,0)", "KvTakeDamage(700,875,1)",
                                            "KvTakeDamage(600,750,0)"};
    EXPECT_EQ(F.Script.Heard, Heard);
    // The script reads the place and kind where it declares them.
    EXPECT_EQ(F.Script.DamageAt, FVector(400, 0, 70));
    EXPECT_EQ(F.Script.DamageType, 1);
    EXPECT_NE(AllWallHit[1]->Location, FVector(0, 0, 0));
    EXPECT_TRUE(Behind->Taken.empty());
}

TEST(WeaponShot, NothingToReach)
{
    // No range: no trace at all (nothing to divide the energy over); no
    // muzzle energy: the bullet stops at the first object.
    FShotFixture F;
    F.AddHit(F.Object(), 100, F.Surface(0, 0));
    F.Weapon->m_fRange = 0.0f;
    F.Fire();
    EXPECT_TRUE(F.Shots->Traces.empty());
    F.Weapon->m_fRange = 10.0f;
    F.Weapon->m_fMuzzleEnergy = 0.0f;
    F.Fire();
    EXPECT_EQ(F.Script.Heard, std::vector<std::string>{"KvTakeDamage(0,0,0)"});
    EXPECT_TRUE(F.Shots->Probes.empty());
}

TEST(WeaponShot, WorldHitsStopTheBullet)
{
    FShotFixture F;
    F.AddSolid(FBox(FVector(400, -100, 0), FVector(600, 100, 200)), 0x80);
    UMaterial* Wall = F.Surface(500, 10, 0);
    ASpyTarget* Behind = F.Target(700);
    F.AddHit(F.Info, 400, Wall);
    F.AddHit(Behind, 700);
    // No BSP node: no effect; a node whose surface takes none: none either.
    F.Fire();
    F.Shots->Hits[0].Item = 0;
    F.Fire();
    EXPECT_EQ(AllWallHit[0]->Location, FVector(0, 0, 0));
    EXPECT_TRUE(Behind->Taken.empty());
    EXPECT_TRUE(F.Shots->Probes.empty());
}

TEST(WeaponShot, FlyByOncePerIntervalForOthersShots)
{
    struct FCase
    {
        const char* What;
        BYTE ShooterType;
        FLOAT Timer;
        FVector Listener;
        UBOOL bHears;
        FLOAT TimerAfter;
    } Cases[] = {
        {"a terrorist's shot passing 100 away", PAWN_Terrorist, 0.2f, FVector(500, 100, 70), 1, 0},
        {"too far from the line: checked all the same", PAWN_Terrorist, 0.2f, FVector(500, 150, 70), 0, 0},
        {"checked within 0.1 s", PAWN_Terrorist, 0.1f, FVector(500, 100, 70), 0, 0.1f},
        {"the team's shots never whiz", PAWN_TeamMember, 0.2f, FVector(500, 100, 70), 0, 0.2f},
    };
    for (const FCase& C : Cases)
    {
        FShotFixture F;
        F.Shooter->PawnType = C.ShooterType;
        AKvPlayerController* PC = F.Spawn<AKvPlayerController>();
        PC->Pawn = F.Spawn<AKvTalvern>(C.Listener);
        PC->FizzTimer = C.Timer;
        F.Info->PlayerControllers.AddItem(PC);
        F.Fire();
        if (C.bHears)
            EXPECT_EQ(F.Script.Heard, std::vector<std::string>{"Fizz(450,0,70 600,0,70)"}) << C.What;
        else
            EXPECT_TRUE(F.Script.Heard.empty()) << C.What;
        EXPECT_EQ(PC->FizzTimer, C.TimerAfter) << C.What;
        F.Info->PlayerControllers.Empty();
    }
}

TEST(WeaponShot, FiringDirectionSpread)
{
    FShotFixture F;
    F.Shooter->m_rFiringRotation = FRotator(0, 16384, 0);
    FVector Start;
    FRotator R;
    // No spread: along the firing rotation, from the firing point.
    F.Weapon->GetFiringDirection(Start, R, 0, 0);
    EXPECT_EQ(Start, FVector(0, 0, 70));
    EXPECT_LT((R.Vector() - FVector(0, 1, 0)).Size(), 1e-3f);
    // AI: an angle in degrees, scaled by the enemy's distance (1.5 beyond
    // 5000, without one 0.5 + sin(pi/2)).
    const FLOAT Most = std::atan(std::tan(10.0f * PI / 180.0f) * 1.5f);
    FLOAT Widest = 0;
    for (unsigned Seed = 1; Seed <= 200; Seed++)
    {
        std::srand(Seed);
        F.Weapon->GetFiringDirection(Start, R, 0, 10.0f);
        const FLOAT Angle = std::acos(std::min(1.0f, R.Vector() | FVector(0, 1, 0)));
        EXPECT_LE(Angle, Most + 1e-3f);
        Widest = std::max(Widest, Angle);
    }
    EXPECT_GT(Widest, 0.8f * Most);
    // At a player the horizontal miss goes to one side only (level aim: the
    // side along -P, P = D x Z, here -X); at anyone else to both.
    AKvTerroristAI* AI = F.Spawn<AKvTerroristAI>();
    F.Shooter->Controller = AI;
    AI->Pawn = F.Shooter;
    AI->Enemy = F.Spawn<AKvTalvern>(FVector(0, 6000, 0));
    for (UBOOL bPlayer : {1, 0})
    {
        AI->Enemy->bIsPlayer = bPlayer;
        INT Left = 0, Right = 0;
        for (unsigned Seed = 1; Seed <= 100; Seed++)
        {
            std::srand(Seed);
            F.Weapon->GetFiringDirection(Start, R, 0, 10.0f);
            Left += R.Vector().X < -1e-4f;
            Right += R.Vector().X > 1e-4f;
        }
        EXPECT_GT(Left, 0) << bPlayer;
        EXPECT_EQ(Right > 0, !bPlayer) << bPlayer;
    }
}

TEST(WeaponShot, NamesAndBlocking)
{
    FShotFixture F;
    FScriptAssembler Code;
    Code.EndParms().Token(EX_Nothing);
    FFrame Stack(F.Weapon);
    Stack.Code = Code.Code.data();
    // The catalogue's name and short name of the class; a gadget's short
    // name is its name.
    const FString Path = F.Weapon->GetClass()->GetPathName();
    for (const BYTE Category : {3, 6, 7})
    {
        F.Weapon->m_eWeaponCategory = Category;
        Stack.Code = Code.Code.data();
        F.Weapon->execNativeInitialization(Stack, nullptr);
        EXPECT_EQ(F.Weapon->m_szWeaponName, UKvWeaponsManager::GetWeaponName(Path));
        EXPECT_EQ(F.Weapon->m_szWeaponShortName, Category == 3 ? UKvWeaponsManager::GetWeaponShortName(Path)
                                                                  : UKvWeaponsManager::GetWeaponName(Path));
    }
    ALevelTestActor* Other = F.Spawn<ALevelTestActor>();
    Other->bBlockActors = 1;
    const UBOOL Blocked = F.Weapon->AActor::IsBlockedBy(Other);
    Other->bPawnsPassThrough = 1;
    EXPECT_FALSE(F.Weapon->IsBlockedBy(Other));
    Other->bPawnsPassThrough = 0;
    EXPECT_EQ(F.Weapon->IsBlockedBy(Other), Blocked);
}

TEST(WeaponAccuracy, AISpread)
{
    FShotFixture F;
    AKvWeapons* W = F.Weapon;
    F.Shooter->Controller = F.Spawn<ALevelTestAI>();
    W->m_fAccuracyStand = 1.0f;
    W->m_fAccuracyWalk = 2.0f;
    W->m_fAccuracyMoveTeam = 3.0f;
    W->m_fAccuracyMove = 4.0f;
    W->m_fStabilityTime = 2.0f;
    // The target by movement and stance; an AI team member keeps a share of
    // the difference from standing.
    struct FCase
    {
        const char* What;
        BYTE Type;
        UBOOL bPlayer, bMoving, bWalking, bWounded, bCrouched;
        FLOAT Target;
    } Cases[] = {
        {"standing", PAWN_Terrorist, 0, 0, 0, 0, 0, 1.0f},
        {"walking", PAWN_Terrorist, 0, 1, 1, 0, 0, 2.0f},
        {"moving", PAWN_Terrorist, 0, 1, 0, 0, 0, 4.0f},
        {"moving, wounded and crouched", PAWN_Terrorist, 0, 1, 0, 1, 1, 4.0f * 1.2f * 0.9f},
        {"a moving player of the team", PAWN_TeamMember, 1, 1, 0, 0, 0, 3.0f},
        {"a moving AI team member", PAWN_TeamMember, 0, 1, 0, 0, 0, 2.0f},
    };
    for (const FCase& C : Cases)
    {
        F.Shooter->PawnType = C.Type;
        F.Shooter->bIsPlayer = C.bPlayer;
        F.Shooter->Acceleration = C.bMoving ? FVector(0, 1.5f, 0) : FVector(0.9f, 0.9f, 0);
        F.Shooter->bIsWalking = C.bWalking;
        F.Shooter->HealthState = C.bWounded ? 1 : 0;
        F.Shooter->bIsCrouched = C.bCrouched;
        EXPECT_FLOAT_EQ(W->GetMovingModifier(nullptr, 0, 0), C.Target) << C.What;
        EXPECT_FLOAT_EQ(W->m_fTargetAccuracy, C.Target) << C.What;
    }
    F.Shooter->PawnType = PAWN_Terrorist;
    F.Shooter->bIsPlayer = 0;
    F.Shooter->HealthState = 0;
    F.Shooter->bIsCrouched = 0;

    // Starting to move: the spread jumps to the moving value; standing
    // still, it recovers (skill 0: (4 - 1) / (0.25 x 2 x 5.5) a second) to
    // the standing floor.
    F.Shooter->Acceleration = FVector(100, 0, 0);
    W->TickAuthoritative(0.1f);
    W->TickAuthoritative(0.1f);
    EXPECT_FLOAT_EQ(W->m_fEffectiveAccuracy, 4.0f);
    F.Shooter->Acceleration = FVector(0, 0, 0);
    W->TickAuthoritative(0.1f);
    W->TickAuthoritative(0.55f);
    EXPECT_NEAR(W->m_fEffectiveAccuracy, 4.0f - 0.55f * 3.0f / 2.75f, 1e-4f);
    // Recoil adds, scaled by the stance, up to the moving spread.
    W->m_fPendingRecoil = 10.0f;
    W->TickAuthoritative(0.0f);
    EXPECT_FLOAT_EQ(W->m_fEffectiveAccuracy, 4.0f);
    EXPECT_EQ(W->m_fPendingRecoil, 0.0f);
    // A skill of 1.1 or more recovers at once.
    F.Script.Skill = 1.1f;
    W->TickAuthoritative(0.01f);
    EXPECT_FLOAT_EQ(W->m_fEffectiveAccuracy, 1.0f);
    // Reloading pins the spread (a rifle: the team's moving value).
    for (BYTE Category : {3, 0})
    {
        W->m_eWeaponCategory = Category;
        F.Shooter->m_bReloadingWeapon = 1;
        W->TickAuthoritative(0.1f);
        EXPECT_EQ(W->m_fEffectiveAccuracy, Category == 3 ? 3.0f : 4.0f);
        EXPECT_EQ(W->m_fAccuracyFloor, W->m_fEffectiveAccuracy);
    }
}

TEST(WeaponAccuracy, PlayerSpreadAndReticule)
{
    FShotFixture F;
    AKvWeapons* W = F.Weapon;
    AKvPlayerController* PC = F.Spawn<AKvPlayerController>();
    PC->Pawn = F.Shooter;
    F.Shooter->Controller = PC;
    F.Shooter->bIsPlayer = 1;
    W->m_fAccuracyMove = 2.0f; // cap 4
    // One kick per tick that fired, never above the cap; then it falls by
    // recovery x cap a second.
    W->m_fPendingRecoil = 3.0f;
    W->ProcessState(0.0f);
    EXPECT_FLOAT_EQ(W->m_fEffectiveAccuracy, 1.0f);
    for (INT i = 0; i < 10; i++)
    {
        W->m_fPendingRecoil = 1.0f;
        W->ProcessState(0.0f);
    }
    EXPECT_FLOAT_EQ(W->m_fEffectiveAccuracy, 4.0f);
    W->ProcessState(1.5f);
    EXPECT_FLOAT_EQ(W->m_fEffectiveAccuracy, 1.0f);
    W->ProcessState(1.0f);
    EXPECT_EQ(W->m_fEffectiveAccuracy, 0.0f);
    // A network client leaves it as replicated.
    F.Info->NetMode = 3;
    W->m_fPendingRecoil = 1.0f;
    W->ProcessState(0.0f);
    EXPECT_EQ(W->m_fEffectiveAccuracy, 0.0f);
    F.Info->NetMode = 0;

    // The reticule: still, walking, running; crouch held scales it.
    W->m_fReticuleStationary = 1.0f;
    W->m_fReticuleMoving = 2.0f;
    W->m_fReticuleAimed = 4.0f;
    struct FCase
    {
        UBOOL bStill;
        BYTE Run, Duck;
        FLOAT Radius;
    } Cases[] = {{1, 1, 0, 2.0f}, {0, 0, 0, 2.0f}, {0, 1, 0, 6.0f}, {0, 1, 1, 1.5f}};
    for (const FCase& C : Cases)
    {
        F.Script.bStationary = C.bStill;
        PC->bRun = C.Run;
        PC->bDuckInput = C.Duck;
        W->TickAuthoritative(0.1f);
        EXPECT_FLOAT_EQ(W->m_fReticuleRadius, C.Radius);
        EXPECT_FLOAT_EQ(W->m_fAimingRadius, 2.0f);
    }
    EXPECT_FLOAT_EQ(W->GetAimingRadius(PC), 2.0f);
    EXPECT_EQ(W->GetAimingRadius(nullptr), 0.0f);
}

TEST(WeaponAccuracy, ScopeZoomBands)
{
    FShotFixture F;
    AKvWeapons* W = F.Weapon;
    AKvPlayerController* PC = F.Spawn<AKvPlayerController>();
    EXPECT_EQ(W->GetAutoAimZoomModifier(PC), 1.0f);
    EXPECT_EQ(W->GetAutoAimZoomModifier(nullptr), 1.0f);
    struct FCase
    {
        BYTE Category;
        UBOOL bHalf;
        FLOAT Zoom;
        FLOAT Band, Modifier;
    } Cases[] = {
        {4, 0, 4.0f, 40.0f, 2.0f / 7.0f}, // z 1.0: band 3
        {4, 1, 4.0f, 20.0f, 0.25f},       // z 2.0: band 1
        {3, 0, 6.0f, 10.0f, 1.0f / 6.0f}, // z 3.0: band 0
        {3, 0, 1.0f, 50.0f, 1.0f},        // z 0.5: band 4
        {3, 0, 3.0f, 30.0f, 1.0f / 3.0f}, // z 1.5: band 2
    };
    PC->m_bZoomed = 1;
    for (const FCase& C : Cases)
    {
        W->m_eWeaponCategory = C.Category;
        PC->m_bZoomHalf = C.bHalf;
        W->m_fZoomLevel = C.Zoom;
        EXPECT_FLOAT_EQ(W->GetAutoAimZoomModifier(PC), C.Band * C.Modifier);
        EXPECT_FLOAT_EQ(W->m_fZoomModifier, C.Modifier);
    }
}

TEST(PawnVision, NightHeatAndScopeSwitches)
{
    FShotFixture F;
    AKvPlayerController* PC = F.Spawn<AKvPlayerController>();
    F.Shooter->Controller = PC;
    auto Run = [&](void (AKvPawn::*Native)(FFrame&, void*), UBOOL bOn, INT Index, UBOOL bObject = 0) {
        PC->m_iPlayerIndex = Index;
        FScriptAssembler Code;
        Code.Token(bOn ? EX_True : EX_False);
        if (bObject)
            Code.Token(EX_NoObject);
        else
            Code.Token(EX_IntZero);
        Code.EndParms().Token(EX_Nothing);
        FFrame Stack(F.Shooter);
        Stack.Code = Code.Code.data();
        (F.Shooter->*Native)(Stack, nullptr);
    };
    const BYTE Revision = GCompileMaterialsRevision;
    const INT KeptActive = GNightVisionActive;
    Run(&AKvPawn::execToggleNightProperties, 1, 1);
    EXPECT_EQ(GNightVisionActive, 1);
    EXPECT_EQ(F.Info->bNightVisionPlayer1, 1u);
    EXPECT_EQ(F.Info->bNightVisionPlayer0, 0u);
    Run(&AKvPawn::execToggleHeatProperties, 1, 0);
    EXPECT_EQ(F.Info->bHeatVisionPlayer0, 1u);
    EXPECT_EQ(F.Info->bHeatVisionPlayer1, 0u);
    Run(&AKvPawn::execToggleNightProperties, 0, 1);
    EXPECT_EQ(GNightVisionActive, 0);
    EXPECT_EQ(F.Info->bNightVisionPlayer1, 0u);
    Run(&AKvPawn::execToggleScopeProperties, 1, 0, 1);
    EXPECT_EQ(F.Info->bScopeVision, 1u);
    EXPECT_EQ(F.Info->ScopeBlurMask, nullptr);
    EXPECT_EQ((BYTE)(GCompileMaterialsRevision - Revision), 4);
    // Not a player's pawn: the night and heat switches do nothing.
    F.Shooter->Controller = F.Spawn<ALevelTestAI>();
    Run(&AKvPawn::execToggleHeatProperties, 0, 0);
    EXPECT_EQ(F.Info->bHeatVisionPlayer0, 1u);
    EXPECT_EQ((BYTE)(GCompileMaterialsRevision - Revision), 4);
    GNightVisionActive = KeptActive;
}

TEST(Grenade, KeepsItsSpeedUpToTheLimitAndPassesWhatDoesNotBlockActors)
{
    FShotSettings Settings;
    Settings.S->m_fGrenadeMaxSpeed = 1000.0f;
    AKvGrenade* Grenade = NewBareObject<AKvGrenade>("Grenade");
    const struct
    {
        FVector Velocity, Bounded;
    } Speeds[] = {
        {FVector(600, 0, 800), FVector(600, 0, 800)},
        {FVector(1200, 0, 1600), FVector(600, 0, 800)},
        {FVector(0, -999, 0), FVector(0, -999, 0)},
        {FVector(0, 0, 0), FVector(0, 0, 0)},
    };
    for (const auto& Case : Speeds)
    {
        Grenade->Velocity = Case.Velocity;
        Grenade->BoundProjectileVelocity();
        EXPECT_NEAR(Grenade->Velocity.X, Case.Bounded.X, 1e-3f);
        EXPECT_NEAR(Grenade->Velocity.Y, Case.Bounded.Y, 1e-3f);
        EXPECT_NEAR(Grenade->Velocity.Z, Case.Bounded.Z, 1e-3f);
    }

    AActor* Wall = NewBareObject<AActor>("GrenadeWall");
    Wall->bBlockActors = 1;
    AActor* Soft = NewBareObject<AActor>("GrenadeSoft");
    Soft->bCollideActors = Soft->bBlockPlayers = 1;
    ALevelInfo* World = NewBareObject<ALevelInfo>("GrenadeWorld");
    Grenade->Level = World;
    EXPECT_TRUE(Grenade->IsBlockedBy(Wall));
    EXPECT_FALSE(Grenade->IsBlockedBy(Soft));
    EXPECT_EQ(Grenade->IsBlockedBy(World), Grenade->AActor::IsBlockedBy(World)) << "the world: the engine's rule";
    World->bBlockActors = 1;
    EXPECT_TRUE(Grenade->IsBlockedBy(World));
}

TEST(SmokeCloud, OnlyLookingTracesMeetItAndNothingCollides)
{
    AKvSmokeCloud* Cloud = NewBareObject<AKvSmokeCloud>("Smoke");
    const struct
    {
        DWORD Flags;
        UBOOL bHit;
    } Traces[] = {{0x20000, 1}, {0x20000 | 0x80000, 0}, {0x51109F, 0}, {0x20000 | 0x51109F, 1}, {0, 0}};
    for (const auto& Trace : Traces)
        EXPECT_EQ(Cloud->ShouldTrace(nullptr, Trace.Flags), Trace.bHit) << std::hex << Trace.Flags;
    AActor* Wall = NewBareObject<AActor>("SmokeWall");
    Wall->bBlockActors = Wall->bBlockPlayers = Wall->bCollideActors = 1;
    EXPECT_FALSE(Cloud->IsBlockedBy(Wall));
    EXPECT_FALSE(Cloud->IsBlockedBy(nullptr));
}

/*-----------------------------------------------------------------------------
	The first-person model and the muzzle effects.
-----------------------------------------------------------------------------*/

namespace
{
// The player's weapon with a first-person model, its eye stored, looking
// along +Y; the sticks put back afterwards.
struct FFirstPersonFixture : FAimFixture
{
    FShotSettings Settings;
    AKvWeapons* Weapon;
    AActor* Model;
    const FLOAT KeptSticks[4] = {GStrafeJoystick, GMoveJoystick, GTurnJoystick, GLookUpJoystick};

    FFirstPersonFixture()
    {
        AddShotEvents();
        Weapon = Spawn<AKvWeapons>(FVector(0, 0, 0), Pawn);
        Model = Spawn<ALevelTestActor>(FVector(500, 500, 500));
        Weapon->m_FPWeapon = Model;
        Weapon->m_vFPWeaponOffset = FVector(10, 4, -2);
        PC->m_bFirstPersonWeapon = PC->m_bUseStoredEye = 1;
        PC->m_bWeaponSwayMove = PC->m_bWeaponSwayLook = 1;
        PC->Rotation = FRotator(0, 16384, 0);
        Pawn->EyeLocation = FVector(100, 200, 60);
        Settings.S->m_fWeaponSwayMove = 10.0f;
        Settings.S->m_fWeaponSwayLook = 2.0f;
        GStrafeJoystick = GMoveJoystick = GTurnJoystick = GLookUpJoystick = 0.0f;
    }
    ~FFirstPersonFixture()
    {
        GStrafeJoystick = KeptSticks[0];
        GMoveJoystick = KeptSticks[1];
        GTurnJoystick = KeptSticks[2];
        GLookUpJoystick = KeptSticks[3];
    }
};
} // namespace

TEST(FirstPersonWeapon, FollowsTheEyeWithTheSticksSway)
{
    FFirstPersonFixture F;
    GStrafeJoystick = 1.0f;
    GTurnJoystick = -1.0f;
    F.Weapon->DrawFirstPerson(nullptr);
    EXPECT_NEAR(F.Weapon->m_fSwayInput[0], 0.33f, 1e-5f);
    EXPECT_NEAR(F.Weapon->m_fSwayInput[2], -0.33f, 1e-5f);
    // Along the view (+Y) 10, to its right (-X) 4, down 2; the strafe sway
    // 0.33 x 10 along the horizontal side (X' x Z, here +X).
    EXPECT_NEAR(F.Model->Location.X, 100 - 4 + 3.3f, 1e-3f);
    EXPECT_NEAR(F.Model->Location.Y, 200 + 10, 1e-3f);
    EXPECT_NEAR(F.Model->Location.Z, 60 - 2, 1e-3f);
    EXPECT_NEAR(F.Model->Rotation.Yaw, 16384 - 512 * 0.33f * 2.0f, 1.0f);

    // Half sway halves the targets; the kick turns the model, not its offset.
    F.Weapon->m_bHalfWeaponSway = 1;
    F.PC->m_rWeaponKick = FRotator(100, 0, 0);
    GStrafeJoystick = GTurnJoystick = 0.0f;
    GMoveJoystick = 1.0f;
    F.Weapon->DrawFirstPerson(nullptr);
    EXPECT_NEAR(F.Weapon->m_fSwayInput[1], 0.33f * 0.5f, 1e-5f);
    EXPECT_EQ(F.Model->Rotation.Pitch, 100);
}

TEST(FirstPersonWeapon, WithoutSwayTheSticksDecayAndSomeViewsDrawNothing)
{
    FFirstPersonFixture F;
    F.PC->m_bWeaponSwayMove = F.PC->m_bWeaponSwayLook = 0;
    GStrafeJoystick = GMoveJoystick = 1.0f;
    const FLOAT Start[4] = {1.0f, -2.0f, 0.5f, 4.0f};
    for (INT i = 0; i < 4; i++)
        F.Weapon->m_fSwayInput[i] = Start[i];
    for (INT Frame = 1; Frame <= 3; Frame++)
    {
        F.Weapon->DrawFirstPersonGlow(nullptr);
        for (INT i = 0; i < 4; i++)
            EXPECT_NEAR(F.Weapon->m_fSwayInput[i], Start[i] * std::pow(0.67f, (FLOAT)Frame), 1e-4f) << Frame;
    }

    // From behind, or without a model: nothing placed, nothing smoothed.
    const FVector Placed = F.Model->Location;
    const FLOAT Kept = F.Weapon->m_fSwayInput[0];
    F.PC->bBehindView = 1;
    F.Weapon->DrawFirstPerson(nullptr);
    F.PC->bBehindView = 0;
    F.Weapon->m_FPWeapon = nullptr;
    F.Weapon->DrawFirstPerson(nullptr);
    EXPECT_EQ(F.Weapon->m_fSwayInput[0], Kept);
    EXPECT_EQ(F.Model->Location, Placed);
}

namespace
{
// A remote shooter's weapon on a network client: muzzle effects with eight
// sub-emitters each; the engine's first viewport is the viewer's.
struct FRemoteShotFixture : FShotFixture
{
    UNullEngine* Engine = NewBareObject<UNullEngine>("RemoteShotEngine");
    UNullClient* Client = NewBareObject<UNullClient>("RemoteShotClient");
    UNullViewport* Viewport = NewBareObject<UNullViewport>("RemoteShotViewport");
    AKvPlayerController* Viewer = NewBareObject<AKvPlayerController>("RemoteShotViewer");
    UEngine* KeptEngine = g_pEngine;
    AEmitter* Outside = NewBareObject<AEmitter>("Muzzle3P");
    AEmitter* Inside = NewBareObject<AEmitter>("Muzzle1P");

    FRemoteShotFixture()
    {
        g_pEngine = Engine;
        Engine->Client = Client;
        Client->Viewports.AddItem(Viewport);
        Viewport->Actor = Viewer;
        Info->NetMode = 3;
        Level->BulletTracers = new FBulletTracerManager;
        for (AEmitter* E : {Outside, Inside})
            for (INT i = 0; i < 8; i++)
                E->Emitters.AddItem(NewBareObject<USpriteEmitter>(*FString::Printf("MuzzleSub%d", i)));
        Weapon->m_pMuzzleEmitter3P = Outside;
        Weapon->m_pMuzzleEmitter1P = Inside;
        Weapon->m_iNbBulletsShown = Weapon->m_iNbBulletsInWeapon;
        Weapon->Rotation = FRotator(0, 0, 0);
    }
    ~FRemoteShotFixture()
    {
        delete Level->BulletTracers;
        Level->BulletTracers = nullptr;
        Info->NetMode = 0;
        Client->Viewports.Empty();
        g_pEngine = KeptEngine;
    }
    // One tick: whether a flash showed (the muzzle light changed).
    UBOOL Tick()
    {
        Outside->bLightChanged = 0;
        Weapon->ShowWeaponParticles();
        return Outside->bLightChanged;
    }
    INT Tracers() const { return Level->BulletTracers->Tracers.Num(); }
};
} // namespace

TEST(RemoteShots, OneFlashATickUntilTheCountsMeetAndNoneForAReload)
{
    FRemoteShotFixture F;
    F.Weapon->m_bNoMuzzleLight = 0;
    F.Weapon->m_iNbBulletsInWeapon -= 3;
    std::vector<UBOOL> Flashes;
    for (INT i = 0; i < 5; i++)
        Flashes.push_back(F.Tick());
    EXPECT_EQ(Flashes, (std::vector<UBOOL>{1, 1, 1, 0, 0}));
    EXPECT_EQ(F.Weapon->m_iNbBulletsShown, F.Weapon->m_iNbBulletsInWeapon);
    EXPECT_TRUE(F.Weapon->m_bJustFired);
    EXPECT_EQ(F.Outside->DrawType, DT_Particle) << "shown from its first shot on";
    EXPECT_FALSE(F.Outside->bDynamicLight) << "the light off again once no shot is pending";

    F.Weapon->m_iNbBulletsInWeapon = 30;
    EXPECT_FALSE(F.Tick()) << "a reload";
    EXPECT_EQ(F.Weapon->m_iNbBulletsShown, 30);

    // The shooter's own view in first person, and a spectator's from
    // behind, see the shot; a spectator watching it in first person does not.
    F.Viewer->ViewTarget = F.Shooter;
    F.Weapon->m_iNbBulletsInWeapon = 29;
    EXPECT_FALSE(F.Tick());
    EXPECT_FALSE(F.Weapon->m_bShowParticlesPending) << "the shot is spent all the same";
    F.Viewer->bBehindView = 1;
    F.Weapon->m_iNbBulletsInWeapon = 28;
    EXPECT_TRUE(F.Tick());
}

TEST(RemoteShots, TracersOfARifleEveryFrequencyBulletsOthersByTheInterval)
{
    const struct
    {
        BYTE Category;
        std::vector<INT> Expected; // tracers after each bullet
    } Cases[] = {
        {WCAT_Rifle, {0, 0, 1, 1, 1, 2}},
        // Another kind: each bullet while the interval has passed (the time
        // is taken at every fourth), then every third within it.
        {WCAT_Handgun, {1, 2, 3, 4, 4, 5}},
    };
    for (const auto& Case : Cases)
    {
        FRemoteShotFixture F;
        F.Settings.S->m_fTracerMinInterval = 0.5f;
        F.Settings.S->m_fTracerSpeed = 6000.0f;
        F.Weapon->m_eWeaponCategory = Case.Category;
        F.Weapon->m_iTracerFrequency = 3;
        F.Weapon->m_iBulletCount = 0;
        F.Weapon->m_fLastTracerTime = -10.0f;
        F.Engine->EngineTime = 0.0f;
        std::vector<INT> Got;
        for (INT i = 0; i < 6; i++)
        {
            F.Weapon->m_iNbBulletsInWeapon--;
            F.Tick();
            Got.push_back(F.Tracers());
        }
        EXPECT_EQ(Got, Case.Expected) << (INT)Case.Category;
    }
}

TEST(RemoteShots, TheTracersIntervalRunsOnEngineTimeNotTheLevels)
{
    // The level's clock far behind the engine's: 100 s of engine time have
    // passed since the last tracer (none yet, at 0), 0.2 s of level time.
    FRemoteShotFixture F;
    F.Settings.S->m_fTracerMinInterval = 0.5f;
    F.Settings.S->m_fTracerSpeed = 6000.0f;
    F.Weapon->m_eWeaponCategory = WCAT_Handgun;
    F.Weapon->m_iTracerFrequency = 3;
    F.Weapon->m_iBulletCount = 0;
    F.Weapon->m_fLastTracerTime = 0.0f;
    F.Engine->EngineTime = 100.0f;
    F.Info->TimeSeconds = 0.2f;
    std::vector<INT> Got;
    std::vector<FLOAT> Taken;
    for (INT i = 0; i < 4; i++)
    {
        F.Weapon->m_iNbBulletsInWeapon--;
        F.Tick();
        Got.push_back(F.Tracers());
        Taken.push_back(F.Weapon->m_fLastTracerTime);
    }
    EXPECT_EQ(Got, (std::vector<INT>{1, 2, 3, 4}));
    EXPECT_EQ(Taken, (std::vector<FLOAT>{0.0f, 0.0f, 0.0f, 100.0f})) << "taken at every fourth bullet";
}
