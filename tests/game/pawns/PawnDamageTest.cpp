// The damage rolls on the combat charts: stun grades, wound points and
// multipliers, the energy a body lets through, and their natives. The rolls
// run over fixed seeds of the random generator.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "PawnFixture.h"
#include "engine/XnGameplaySettings.h"
#include "game/pawns/XnKvCharts.h"
#include "tests/fixtures/EventStandIns.h"
#include "tests/fixtures/ScriptAssembler.h"
#include "world/XnEngineClasses.h"

namespace
{
// The gameplay settings of these tests, put back afterwards.
struct FDamageSettings
{
    UKvGameplaySettings* Kept = GGameplaySettings;
    UKvGameplaySettings* S = NewBareObject<UKvGameplaySettings>("DamageSettings");
    FDamageSettings()
    {
        GGameplaySettings = S;
        S->m_fDamagePerWound = 100.0f;
        S->m_iPlayerDamageMult = 2;
        S->m_iPlayerDamageMultAlt = 3;
        S->m_iTeamAIDamageMult = 5;
        S->m_iTerroristDamageMult = 7;
        S->m_iArmoredTerroristDamageMult = 11;
        const INT Parts[4] = {10, 20, 30, 40};
        for (INT i = 0; i < 4; i++)
        {
            S->m_iPlayerPartMult[i] = Parts[i];
            S->m_iPlayerAltPartMult[i] = Parts[i] + 1;
            S->m_iTeamAIPartMult[i] = Parts[i] + 2;
            S->m_iTerroristPartMult[i] = Parts[i] + 3;
            S->m_iArmoredTerroristPartMult[i] = Parts[i] + 4;
        }
    }
    ~FDamageSettings() { GGameplaySettings = Kept; }
};

// Every result of Roll over 400 seeds.
template <class F>
std::set<INT> Results(F Roll)
{
    std::set<INT> Seen;
    for (unsigned Seed = 1; Seed <= 400; Seed++)
    {
        std::srand(Seed);
        Seen.insert(Roll());
    }
    return Seen;
}

template <class T>
void RunDamageNative(T* Pawn, void (AKvPawn::*Native)(FFrame&, void*), const FScriptAssembler& Arguments,
                     void* Result)
{
    FScriptAssembler Code = Arguments;
    Code.EndParms().Token(EX_Nothing);
    FFrame Stack(Pawn);
    Stack.Code = Code.Code.data();
    (Pawn->*Native)(Stack, Result);
    EXPECT_EQ(Stack.Code, Code.Code.data() + Code.Code.size() - 1);
}
} // namespace

TEST(CombatCharts, EnergyThroughABody)
{
    struct FCase
    {
        INT Energy, Part, Column, Side, Left;
    } Cases[] = {
        {1000, BP_Chest, 0, 1, 187},   // 1000 - 650 x 1.25
        {1000, BP_Chest, 0, 0, 350},   {1000, BP_Head, 1, 1, 480},  {1000, BP_Arms, 2, 0, 650},
        {9000, BP_Head, 0, 0, 5000},   // capped
        {100, BP_Abdomen, 0, 0, -350}, // no lower bound here
        {1000, 5, 0, 0, 0},            {1000, -1, 0, 0, 0},         {1000, BP_Head, 3, 0, 0},
        {1000, BP_Head, 0, 2, 0},
    };
    for (const FCase& C : Cases)
        EXPECT_EQ(KvCharts::BulletGoesThroughCharacter(C.Energy, C.Part, C.Column, C.Side), C.Left)
            << C.Energy << " " << C.Part << " " << C.Column << " " << C.Side;
    EXPECT_EQ(KvCharts::GetStunTable(BP_Abdomen), &KvCharts::m_stStunChart[1]);
    EXPECT_EQ(KvCharts::GetStunTable(BP_Arms), &KvCharts::m_stStunChart[2]);
    EXPECT_EQ(KvCharts::GetStunTable(5), nullptr);
    for (INT Row = 0; Row < 3; Row++)
        for (INT i = 0; i < 4; i++)
        {
            EXPECT_EQ(m_stCorrectKillChart[Row].Thresholds[i], KvCharts::m_stStunChart[Row].Thresholds[i]);
            EXPECT_EQ(KvCharts::m_stKillChart[Row].Thresholds[i], 0);
        }
}

TEST(PawnDamage, ThroughResultBySideAndArmour)
{
    TPawnFixture<AKvTerrorist> F;
    AKvTerrorist* P = F.Pawn;
    P->Rotation = FRotator(0, 16384, 0); // facing +Y
    struct FCase
    {
        const char* What;
        FVector Direction;
        UBOOL bArmored;
        INT Energy, Part, Left;
    } Cases[] = {
        {"from behind", FVector(0, 3, 0), 0, 1000, BP_Chest, 350},
        {"from the side", FVector(-2, 0, 0), 0, 1000, BP_Chest, 187},
        {"climbing shot from the side", FVector(1, 0, 5), 0, 1000, BP_Chest, 187},
        {"45 degrees: front", FVector(1, 1, 0), 0, 1000, BP_Chest, 350},
        {"armoured, from the side", FVector(1, 0, 0), 1, 1000, BP_Chest, 156},
        {"stopped: never negative", FVector(1, 0, 0), 0, 100, BP_Head, 0},
        {"no such part", FVector(1, 0, 0), 0, 1000, 9, 0},
        {"capped", FVector(0, 1, 0), 0, 20000, BP_Arms, 5000},
    };
    for (const FCase& C : Cases)
    {
        P->m_bArmored = C.bArmored;
        EXPECT_EQ(P->GetThroughResult(C.Energy, C.Part, C.Direction), C.Left) << C.What;
    }
    INT Left = 0;
    P->m_bArmored = 0;
    RunDamageNative(P, &AKvPawn::execGetThroughResult,
                    FScriptAssembler().Token(EX_IntConst).Int(1000).Token(EX_IntOne).Token(EX_VectorConst)
                        .Float(-1).Float(0).Float(0),
                    &Left);
    EXPECT_EQ(Left, 187);
}

TEST(PawnDamage, StunRolls)
{
    TPawnFixture<AKvTerrorist> F;
    AKvTerrorist* P = F.Pawn;
    struct FCase
    {
        const char* What;
        INT Stun, Part;
        std::set<INT> Grades;
    } Cases[] = {
        {"no stun value", 0, BP_Head, {0}},
        {"negative stun value", -40, BP_Head, {0}},
        {"head, bonus 0: always stunned", 1, BP_Head, {1, 2, 3}},
        {"limbs: at most light", 5, BP_Legs, {0, 1}},
        {"limbs, bonus 30", 300, BP_Arms, {1}},
        {"head, bonus 50: heavy", 500, BP_Head, {3}},
        {"chest, bonus 50", 900, BP_Chest, {1, 2, 3}},
        {"chest, bonus 0", 5, BP_Abdomen, {0, 1}},
        {"no such part", 500, 5, {0}},
    };
    for (const FCase& C : Cases)
        EXPECT_EQ(Results([&] { return (INT)P->GetStunResult(C.Stun, C.Part, 1); }), C.Grades) << C.What;
    BYTE Grade = 9;
    RunDamageNative(P, &AKvPawn::execGetStunResult,
                    FScriptAssembler().Token(EX_IntConst).Int(500).Token(EX_IntZero).Token(EX_IntZero), &Grade);
    EXPECT_EQ(Grade, STUN_Heavy);
}

TEST(PawnDamage, WoundRolls)
{
    FDamageSettings D;
    D.S->m_iWoundChanceHead = 100;
    D.S->m_iWoundChanceBody = 60;
    D.S->m_iWoundChanceLimbs = 0;
    TPawnFixture<AKvTerrorist> F;
    AKvTerrorist* P = F.Pawn;
    struct FCase
    {
        const char* What;
        INT Kill, Part;
        std::set<INT> Wounds;
    } Cases[] = {
        {"no kill value", 0, BP_Legs, {0}},
        {"head: the roll never passes 100", 5000, BP_Head, {0}},
        {"chest: 1..50 + 10 never passes 60", 100, BP_Chest, {0}},
        {"chest: 1..50 + 11 passes once", 110, BP_Chest, {0, 2}},
        {"limbs: always, ceil(250 / 100)", 250, BP_Arms, {3}},
        {"no such part: threshold 0", 250, 7, {3}},
    };
    for (const FCase& C : Cases)
        EXPECT_EQ(Results([&] { return P->GetWoundResult(C.Kill, C.Part); }), C.Wounds) << C.What;
    INT Wounds = 0;
    RunDamageNative(P, &AKvPawn::execGetWoundResult,
                    FScriptAssembler().Token(EX_IntConst).Int(301).Token(EX_IntConst).Int(BP_Legs), &Wounds);
    EXPECT_EQ(Wounds, 4);
}

TEST(PawnDamage, WoundMultipliersByAttacker)
{
    FDamageSettings D;
    TPawnFixture<AKvTerrorist> F;
    AKvTerrorist* Victim = F.Pawn;
    AKvTalvern* Player = F.Spawn<AKvTalvern>(FVector(200, 0, 42.15f));
    Player->bIsPlayer = 1;
    AKvTalvern* Member = F.Spawn<AKvTalvern>(FVector(-200, 0, 42.15f));
    AKvTerrorist* Terrorist = F.Spawn<AKvTerrorist>(FVector(0, 200, 42.15f));
    AKvHostage* Hostage = F.Spawn<AKvHostage>(FVector(0, -200, 42.15f));
    Player->PawnType = Member->PawnType = PAWN_TeamMember;
    Terrorist->PawnType = PAWN_Terrorist;
    Hostage->PawnType = PAWN_Hostage;
    AGameInfo* Game = NewBareObject<AGameInfo>("DamageGame");
    AGameInfo* KeptGame = F.Info->Game;
    F.Info->Game = Game;
    struct FCase
    {
        const char* What;
        AKvPawn* Attacker;
        void (*Set)(AKvPawn*, AGameInfo*);
        INT Part, Mult;
    } Cases[] = {
        {"player, head", Player, [](AKvPawn*, AGameInfo*) {}, BP_Head, 2 * 10},
        {"player, abdomen", Player, [](AKvPawn*, AGameInfo*) {}, BP_Abdomen, 2 * 20},
        {"player, arms", Player, [](AKvPawn*, AGameInfo*) {}, BP_Arms, 2 * 30},
        {"player, legs", Player, [](AKvPawn*, AGameInfo*) {}, BP_Legs, 2 * 40},
        {"player, alternative set", Player, [](AKvPawn*, AGameInfo* G) { G->bAltPlayerWoundMultipliers = 1; },
         BP_Chest, 3 * 21},
        {"AI team member", Member, [](AKvPawn*, AGameInfo*) {}, BP_Legs, 5 * 42},
        {"terrorist", Terrorist, [](AKvPawn*, AGameInfo*) {}, BP_Head, 7 * 13},
        {"armoured terrorist", Terrorist, [](AKvPawn* A, AGameInfo*) { A->m_bArmored = 1; }, BP_Arms, 11 * 34},
        {"no such part: the attacker's alone", Terrorist, [](AKvPawn*, AGameInfo*) {}, 6, 7},
        {"a hostage", Hostage, [](AKvPawn*, AGameInfo*) {}, BP_Head, 1},
        {"nobody", nullptr, [](AKvPawn*, AGameInfo*) {}, BP_Head, 1},
    };
    for (const FCase& C : Cases)
    {
        Game->bAltPlayerWoundMultipliers = 0;
        Terrorist->m_bArmored = 0;
        C.Set(C.Attacker, Game);
        EXPECT_EQ(Victim->GetWoundMultipliers(C.Attacker, C.Part), C.Mult) << C.What;
    }
    // The native: a pawn outside the family counts as none.
    INT Mult = 0;
    RunDamageNative(Victim, &AKvPawn::execGetWoundMultipliers,
                    FScriptAssembler().Token(EX_ObjectConst).Object(Member).Token(EX_IntOne), &Mult);
    EXPECT_EQ(Mult, 5 * 22);
    APawn* Engine = NewBareObject<APawn>("DamageEnginePawn");
    RunDamageNative(Victim, &AKvPawn::execGetWoundMultipliers,
                    FScriptAssembler().Token(EX_ObjectConst).Object(Engine).Token(EX_IntOne), &Mult);
    EXPECT_EQ(Mult, 1);
    F.Info->Game = KeptGame;
}

TEST(PawnDamage, HurtFromAPointByBodyOrEyes)
{
    TPawnFixture<AKvTerrorist> F;
    AKvTerrorist* P = F.Pawn;
    AddEventStandIn(AKvPawn::StaticClass(), "EyePosition", (INT)sizeof(FVector),
                    [](UObject*, FFrame& Stack, void*) { EventParms<FVector>(Stack) = FVector(0, 0, 70); });
    const FVector Point = P->Location + FVector(300, 0, 0);
    UBOOL bHurt = 0;
    RunDamageNative(P, &AKvPawn::execPawnCanBeHurtFrom,
                    FScriptAssembler().Token(EX_VectorConst).Float(Point.X).Float(Point.Y).Float(Point.Z), &bHurt);
    EXPECT_TRUE(bHurt);
    const std::vector<FPlaneCall> Traces = F.Planes->CallsOf("SingleLineCheck");
    ASSERT_EQ(Traces.size(), 1u);
    EXPECT_EQ(Traces[0].Flags, 0x40086u);
    EXPECT_EQ(Traces[0].Delta, FVector(-300, 0, 0));

    // A low wall hides the body, not the eyes; a high one both.
    F.Planes->AddBox(FBox(FVector(90, -50, 0), FVector(110, 50, 60)));
    EXPECT_TRUE(P->PawnCanBeHurtFrom(Point));
    F.Planes->AddBox(FBox(FVector(140, -50, 0), FVector(160, 50, 200)));
    EXPECT_FALSE(P->PawnCanBeHurtFrom(Point));
    // The other tests' pawns have no eye position.
    for (INT i = 0; i < UObject::GObjObjects.Num(); i++)
        if (UClass* Class = Cast<UClass>(UObject::GObjObjects(i)); Class && Class->IsChildOf(AKvPawn::StaticClass()))
            ForgetScriptField(Class, FName("EyePosition"));
}
