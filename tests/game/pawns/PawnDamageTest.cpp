// The damage rolls on the combat charts: stun grades, wound points and
// multipliers, the energy a body lets through, and their natives. The rolls
// run over fixed seeds of the random generator.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "engine/UKvMissionDescription.h"
#include "game/objects/XnKvWallHit.h"
#include "game/pawns/XnKvPlayerController.h"
#include "game/XnKvReplicationInfo.h"
#include "engine/XnGame.h"
#include "ps2render/XnPS2FrameState.h"

#include "AimFixture.h"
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
    // Read before the constructor body replaces GGameplaySettings, so the destructor puts the real
    // settings back. Two of these alive at once must end in reverse order, or the older settings
    // are lost.
    UKvGameplaySettings* Kept = GGameplaySettings;
    UKvGameplaySettings* S = NewBareObject<UKvGameplaySettings>("DamageSettings");
    FDamageSettings()
    {
        GGameplaySettings = S;
        // A wound point costs 100 kill, rounded up: a kill value of 250 makes 3 wounds.
        S->m_fDamagePerWound = 100.0f;
        // The attacker multipliers are different primes and the part multipliers below differ by
        // set, so a product shows which pair was used: 63 is 3 x 21, the alternative player set on
        // the chest.
        S->m_iPlayerDamageMult = 2;
        S->m_iPlayerDamageMultAlt = 3;
        S->m_iTeamAIDamageMult = 5;
        S->m_iTerroristDamageMult = 7;
        S->m_iArmoredTerroristDamageMult = 11;
        const INT Parts[4] = {10, 20, 30, 40};
        for (INT i = 0; i < 4; i++)
        {
            // The index is the multiplier's place, not the body part: the cases below expect 10
            // for the head, 20 for the chest and abdomen alike, 30 for the arms and 40 for the
            // legs.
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
    // Comparing the whole set tests both ways: a value outside the expected set fails, and so does
    // an expected value that no seed produces. A rare outcome must therefore be likely enough to
    // turn up in 400 rolls.
    std::set<INT> Seen;
    for (unsigned Seed = 1; Seed <= 400; Seed++)
    {
        // Seeding before each roll makes a result depend on its seed alone, not on how many random
        // numbers earlier rolls drew.
        std::srand(Seed);
        Seen.insert(Roll());
    }
    return Seen;
}

// Calls a native as the script machine would: the arguments are bytecode that the native reads
// through the frame, and its answer goes to Result, which must point to the type the native
// returns.
template <class T>
void RunDamageNative(T* Pawn, void (AKvPawn::*Native)(FFrame&, void*), const FScriptAssembler& Arguments,
                     void* Result)
{
    // A copy, because the end marks are appended to it while the caller's assembler is const.
    FScriptAssembler Code = Arguments;
    Code.EndParms().Token(EX_Nothing);
    FFrame Stack(Pawn);
    // Taken after the last append, since growing the buffer can move it.
    Stack.Code = Code.Code.data();
    (Pawn->*Native)(Stack, Result);
    // The native must read its arguments and the end of the list, then stop at the EX_Nothing
    // byte. A native that reads one argument too few or too many leaves the pointer elsewhere.
    EXPECT_EQ(Stack.Code, Code.Code.data() + Code.Code.size() - 1);
}
} // namespace

TEST(CombatCharts, EnergyThroughABody)
{
    struct FCase
    {
        // Part, Column and Side pick the loss that is taken from Energy. Side 1 makes the loss a
        // quarter larger: 650 becomes 812.5, and 187.5 is cut to 187.
        INT Energy, Part, Column, Side, Left;
    } Cases[] = {
        {1000, BP_Chest, 0, 1, 187},   // 1000 - 650 x 1.25
        {1000, BP_Chest, 0, 0, 350},   {1000, BP_Head, 1, 1, 480},  {1000, BP_Arms, 2, 0, 650},
        {9000, BP_Head, 0, 0, 5000},   // capped
        {100, BP_Abdomen, 0, 0, -350}, // no lower bound here
        {1000, 5, 0, 0, 0},            {1000, -1, 0, 0, 0},         {1000, BP_Head, 3, 0, 0},
        {1000, BP_Head, 0, 2, 0},
    };
    // A part, column or side outside the chart gives 0, not the untouched energy. The cases try
    // part -1 as well as 5, so both ends of that range are checked.
    for (const FCase& C : Cases)
        EXPECT_EQ(KvCharts::BulletGoesThroughCharacter(C.Energy, C.Part, C.Column, C.Side), C.Left)
            << C.Energy << " " << C.Part << " " << C.Column << " " << C.Side;
    // The addresses are compared, so the function must hand out the chart's own row and not a
    // copy. The abdomen uses row 1 and the arms row 2; an unknown part gives null, which a caller
    // has to test for.
    EXPECT_EQ(KvCharts::GetStunTable(BP_Abdomen), &KvCharts::m_stStunChart[1]);
    EXPECT_EQ(KvCharts::GetStunTable(BP_Arms), &KvCharts::m_stStunChart[2]);
    EXPECT_EQ(KvCharts::GetStunTable(5), nullptr);
    // The stun chart's thresholds equal those of m_stCorrectKillChart, while m_stKillChart holds
    // nothing but zeros. Rolls against the two kill charts would thus give different results.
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
    // A full turn is 65536 units, so 16384 is a quarter turn. Shots along Y therefore run along
    // the body and shots along X cross it.
    P->Rotation = FRotator(0, 16384, 0); // facing +Y
    struct FCase
    {
        const char* What;
        // The direction of travel, not of unit length. Height plays no part in the choice of side:
        // (1, 0, 5) still counts as a shot across the body, and exactly 45 degrees counts as one
        // along it.
        FVector Direction;
        UBOOL bArmored;
        // The pawn adds a lower bound that the chart lacks: where the chart can answer -350, this
        // result stops at 0. The upper bound of 5000 holds in both.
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
        // Set for each case because the cases share one pawn; armour left on would turn the next
        // side shot's 187 into 156.
        P->m_bArmored = C.bArmored;
        EXPECT_EQ(P->GetThroughResult(C.Energy, C.Part, C.Direction), C.Left) << C.What;
    }
    INT Left = 0;
    P->m_bArmored = 0;
    // EX_IntOne is the part, 1 for the chest, and the vector crosses the body, so the answer
    // matches the side case above: 1000 - 812.5, cut to 187.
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
    // The bonus named in the cases is a tenth of the stun value, at most 50: 5 gives 0, 300 gives
    // 30, and 900 gives the same 50 as 500. A stun value of 0 or less gives grade 0 without regard
    // to the part.
    struct FCase
    {
        const char* What;
        INT Stun, Part;
        // The grades that must turn up over the seeds, from 0 for no stun to 3 for a heavy one. A
        // single entry means that the roll cannot change the outcome.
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
    // Starts at a value that is no grade, so a native that writes nothing fails. Part 0 is the
    // head, where a stun value of 500 gives the heavy grade on any roll; no seed is needed.
    BYTE Grade = 9;
    RunDamageNative(P, &AKvPawn::execGetStunResult,
                    FScriptAssembler().Token(EX_IntConst).Int(500).Token(EX_IntZero).Token(EX_IntZero), &Grade);
    EXPECT_EQ(Grade, STUN_Heavy);
}

TEST(PawnDamage, WoundRolls)
{
    FDamageSettings D;
    // The roll of 1 to 50 plus a tenth of the kill value, at most 50, has to exceed the part's
    // chance. The best possible total is 100, so a head chance of 100 rules wounds out, while a
    // limb chance of 0 lets even a roll of 1 through.
    D.S->m_iWoundChanceHead = 100;
    D.S->m_iWoundChanceBody = 60;
    D.S->m_iWoundChanceLimbs = 0;
    TPawnFixture<AKvTerrorist> F;
    AKvTerrorist* P = F.Pawn;
    struct FCase
    {
        const char* What;
        INT Kill, Part;
        // The number of wounds does not depend on the roll, only whether there are any. For the
        // chest, 110 adds 11, so a roll of 50 makes 61 and passes 60; the wounds are then 1.1
        // rounded up to 2.
        std::set<INT> Wounds;
    } Cases[] = {
        {"no kill value", 0, BP_Legs, {0}},
        {"head: the roll never passes 100", 5000, BP_Head, {0}},
        {"chest: 1..50 + 10 never passes 60", 100, BP_Chest, {0}},
        {"chest: 1..50 + 11 passes once", 110, BP_Chest, {0, 2}},
        {"limbs: always, ceil(250 / 100)", 250, BP_Arms, {3}},
        {"no such part: threshold 0", 250, 7, {3}},
    };
    // An unknown part still wounds here, with a threshold of 0, whereas the stun roll answers 0
    // for it.
    for (const FCase& C : Cases)
        EXPECT_EQ(Results([&] { return P->GetWoundResult(C.Kill, C.Part); }), C.Wounds) << C.What;
    INT Wounds = 0;
    // 301 is just over three wound points and rounds up to 4. The legs have a chance of 0, so the
    // result is the same for any state of the random generator.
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
    // The flag is what tells the player from Member: both have the same class and pawn type, yet
    // they use different multipliers.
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
        // Makes the one change a case needs, after the loop has cleared the shared flags. The
        // lambdas capture nothing, which is what lets them convert to a plain function pointer.
        void (*Set)(AKvPawn*, AGameInfo*);
        // The attacker's multiplier times that of the part, both from the attacker's own set. An
        // unknown part leaves the first factor alone, 7 for a terrorist; a hostage or no attacker
        // gives 1, which changes no damage.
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
        // Both flags outlive a case, so they are cleared before Set. Otherwise the armoured case
        // would make the next one answer 11 instead of 7.
        Game->bAltPlayerWoundMultipliers = 0;
        Terrorist->m_bArmored = 0;
        C.Set(C.Attacker, Game);
        EXPECT_EQ(Victim->GetWoundMultipliers(C.Attacker, C.Part), C.Mult) << C.What;
    }
    // The native: a pawn outside the family counts as none.
    INT Mult = 0;
    // An AI team member and part 1, the chest: 5 x 22.
    RunDamageNative(Victim, &AKvPawn::execGetWoundMultipliers,
                    FScriptAssembler().Token(EX_ObjectConst).Object(Member).Token(EX_IntOne), &Mult);
    EXPECT_EQ(Mult, 5 * 22);
    APawn* Engine = NewBareObject<APawn>("DamageEnginePawn");
    // Mult still holds 110 from the call before, so the 1 expected next must have been written by
    // this call.
    RunDamageNative(Victim, &AKvPawn::execGetWoundMultipliers,
                    FScriptAssembler().Token(EX_ObjectConst).Object(Engine).Token(EX_IntOne), &Mult);
    EXPECT_EQ(Mult, 1);
    F.Info->Game = KeptGame;
}

TEST(PawnDamage, HurtFromAPointByBodyOrEyes)
{
    TPawnFixture<AKvTerrorist> F;
    AKvTerrorist* P = F.Pawn;
    AddEventStandIn(AKvPawn::StaticClass(), "EyePosition", {{"ReturnValue", FStandInParm::Vector, true}},
                    [](UObject*, FFrame& Stack, void*) { EventParm<FVector>(Stack, "ReturnValue") = FVector(0, 0, 70); });
    const FVector Point = P->Location + FVector(300, 0, 0);
    UBOOL bHurt = 0;
    RunDamageNative(P, &AKvPawn::execPawnCanBeHurtFrom,
                    FScriptAssembler().Token(EX_VectorConst).Float(Point.X).Float(Point.Y).Float(Point.Z), &bHurt);
    EXPECT_TRUE(bHurt);
    // One line check is expected: a clear line to the body settles the question and the eyes are
    // not tried. Its delta shows that it runs from the point to the pawn, not the other way round.
    const std::vector<FPlaneCall> Traces = F.Planes->CallsOf("SingleLineCheck");
    // An assertion and not an expectation, because the next lines read Traces[0].
    ASSERT_EQ(Traces.size(), 1u);
    EXPECT_EQ(Traces[0].Flags, 0x40086u);
    EXPECT_EQ(Traces[0].Delta, FVector(-300, 0, 0));

    // A low wall hides the body, not the eyes; a high one both.
    F.Planes->AddBox(FBox(FVector(90, -50, 0), FVector(110, 50, 60)));
    EXPECT_TRUE(P->PawnCanBeHurtFrom(Point));
    // The low box is still in place, so both lines are now blocked: the body's by either box, the
    // eyes' by this one.
    F.Planes->AddBox(FBox(FVector(140, -50, 0), FVector(160, 50, 200)));
    EXPECT_FALSE(P->PawnCanBeHurtFrom(Point));
    // The other tests' pawns have no eye position.
    for (INT i = 0; i < UObject::GObjObjects.Num(); i++)
        if (UClass* Class = Cast<UClass>(UObject::GObjObjects(i)); Class && Class->IsChildOf(AKvPawn::StaticClass()))
            ForgetScriptField(Class, FName("EyePosition"));
}

namespace
{
// What the script and the controller answer and hear during a hit.
struct FHitScript
{
    BYTE BodyPart = BP_Chest;
    INT MaximumWounds = 8;
    // The last word on a death: the hit asks after the health has run out, and a true answer keeps
    // KvDied from being sent.
    UBOOL bBodyEffected = 0;
    // One entry per recorded event, in order of arrival, with its numbers in the text. Comparing
    // the list checks order, arguments and absent events together.
    std::vector<std::string> Heard;
    // The parameters as the script read them.
    FVector SeenLocation, SeenMomentum;
    UObject* SeenKiller = nullptr;
};
FHitScript* GHit = nullptr;

void HearHit(const std::string& Text)
{
    GHit->Heard.push_back(Text);
}

// The hit's events on the pawn family and the AI controllers, answered and
// recorded through GHit; SetWoundedHealthState lowers the health as the
// script does (0: dead).
void AddHitEvents(FEventStandInScope& Events)
{
    UClass* Pawn = AKvPawn::StaticClass();
    UClass* AI = AKvAIController::StaticClass();
    // This event and GetMaximumWounds answer without recording, so they do not appear in the lists
    // the tests expect. EventParm gives a reference: reading it takes a parameter, and assigning
    // to ReturnValue answers.
    Events.Add(Pawn, "WhichBodyPartWasHit",
               {{"HitLocation", FStandInParm::Vector},
                {"Momentum", FStandInParm::Vector},
                {"ReturnValue", FStandInParm::Byte, true}},
               [](UObject*, FFrame& Stack, void*) {
                   GHit->SeenLocation = EventParm<FVector>(Stack, "HitLocation");
                   GHit->SeenMomentum = EventParm<FVector>(Stack, "Momentum");
                   EventParm<BYTE>(Stack, "ReturnValue") = GHit->BodyPart;
               });
    Events.Add(Pawn, "GetMaximumWounds", {{"ReturnValue", FStandInParm::Int, true}},
               [](UObject*, FFrame& Stack, void*) {
                   EventParm<INT>(Stack, "ReturnValue") = GHit->MaximumWounds;
               });
    Events.Add(Pawn, "IsBodyEffected", {{"ReturnValue", FStandInParm::Bool, true}},
               [](UObject*, FFrame& Stack, void*) {
                   HearHit("IsBodyEffected");
                   EventParm<UBOOL>(Stack, "ReturnValue") = GHit->bBodyEffected;
               });
    Events.Add(Pawn, "SetWoundedHealthState", {{"Wounds", FStandInParm::Int}}, [](UObject* Self, FFrame& Stack,
                                                                                 void*) {
        const INT Wounds = EventParm<INT>(Stack, "Wounds");
        HearHit("SetWoundedHealthState(" + std::to_string(Wounds) + ")");
        AKvPawn* P = (AKvPawn*)Self;
        // The hit learns of a death through these two fields. Without the change of HealthState
        // here, the hit would not go on to IsBodyEffected and KvDied.
        P->m_iHealthPoints -= Wounds;
        if (P->m_iHealthPoints <= 0)
            P->HealthState = 4;
    });
    Events.Add(Pawn, "SetNextPendingAction", {{"Action", FStandInParm::Byte}, {"Parameter", FStandInParm::Int}},
               [](UObject*, FFrame& Stack, void*) {
                   HearHit("SetNextPendingAction(" + std::to_string(EventParm<BYTE>(Stack, "Action")) + "," +
                           std::to_string(EventParm<INT>(Stack, "Parameter")) + ")");
               });
    Events.Add(Pawn, "KvDied", {{"Killer", FStandInParm::Object}, {"Momentum", FStandInParm::Vector}},
               [](UObject*, FFrame& Stack, void*) {
                   // Cut to whole numbers for the text, so -3.7 and -3 would look alike in the
                   // list.
                   const FVector M = EventParm<FVector>(Stack, "Momentum");
                   GHit->SeenKiller = EventParm<UObject*>(Stack, "Killer");
                   HearHit("KvDied(" + std::to_string((INT)M.X) + "," + std::to_string((INT)M.Y) + "," +
                           std::to_string((INT)M.Z) + ")");
               });
    Events.Add(AI, "KvDamageAttitudeTo", {{"Attacker", FStandInParm::Object}, {"Stun", FStandInParm::Byte}},
               [](UObject*, FFrame& Stack, void*) {
                   HearHit("KvDamageAttitudeTo(" + std::to_string(EventParm<BYTE>(Stack, "Stun")) + ")");
               });
    Events.Add(AI, "PlaySoundDamage", {{"Attacker", FStandInParm::Object}, {"DamageType", FStandInParm::Byte}},
               [](UObject*, FFrame&, void*) { HearHit("PlaySoundDamage"); });
}

// A terrorist of 5 health points with an AI controller, hit by an enemy
// player; the settings wound at every roll, 100 kill per wound point.
struct FHitFixture : TPawnFixture<AKvTerrorist>
{
    FDamageSettings Settings;
    FHitScript Script;
    // Declared after Script, so it is destroyed first: the events are gone before the data they
    // write to.
    FEventStandInScope Events;
    AKvTalvern* Attacker;
    AKvWallHit* Blood;
    // Read before the constructor body puts the test's own object in entry 2, the one a wounding
    // hit moves to its location. An untouched location of zero shows that no blood was placed.
    AKvWallHit* KeptBlood = AllWallHit[2];
    FHitFixture()
    {
        AddHitEvents(Events);
        GHit = &Script;
        Pawn->m_iHealthPoints = 5;
        Pawn->PawnType = PAWN_Terrorist;
        Pawn->Rotation = FRotator(0, 16384, 0); // facing +Y
        Attacker = Spawn<AKvTalvern>(FVector(300, 0, 42.15f));
        Attacker->PawnType = PAWN_TeamMember;
        Attacker->bIsPlayer = 1;
        Attacker->Team = 1;
        // The mask has one bit per team number; bit 1 makes the attacker's team 1 an enemy.
        Pawn->EnemyTeamMask = 1u << 1;
        Blood = NewBareObject<AKvWallHit>("HitTestBlood");
        AllWallHit[2] = Blood;
    }
    ~FHitFixture()
    {
        AllWallHit[2] = KeptBlood;
        GHit = nullptr;
    }
    // A hit from the attacker's side (+X), on the pawn's left.
    INT Hit(INT KillValue, INT StunValue = 0, INT PreviousHits = 0)
    {
        // The momentum runs along -X while the pawn faces +Y, so the shot crosses the body and the
        // larger loss applies: 1000 leaves 187.
        return Pawn->KvTakeDamage(KillValue, StunValue, Attacker, FVector(1, 2, 3), FVector(-10, 0, 0), 0,
                                  PreviousHits);
    }
};
} // namespace

TEST(PawnHit, SpecialKillValuesAndDeath)
{
    {
        // A heavy stun: no wound, blood, sound or death.
        FHitFixture F;
        // Comes back as the second number of SetNextPendingAction, which shows that the hit passes
        // it on unchanged.
        F.Pawn->HitReaction = 7;
        EXPECT_EQ(F.Hit(999997, 40), 5000); // the kill value goes on, capped
        // The health event is sent even with 0 wounds, and the controller hears of the stun as
        // grade 3 although the stun value is just 40: the special kill value decides the grade,
        // not a roll.
        const std::vector<std::string> Expected = {"SetNextPendingAction(10,7)", "SetWoundedHealthState(0)",
                                                   "KvDamageAttitudeTo(3)"};
        EXPECT_EQ(F.Script.Heard, Expected);
        EXPECT_EQ(F.Blood->Location, FVector(0, 0, 0));
        EXPECT_EQ(F.Pawn->HitCount, 0);
        EXPECT_EQ(F.Pawn->LastHitLocation, FVector(1, 2, 3));
        // A shot along -X points half a turn round, 32768 units; the conversion yields one less.
        EXPECT_EQ(F.Pawn->m_rLastHitDirection.Yaw, 32767);
        // The attacker's hit counted, but not again for a later pellet.
        EXPECT_EQ(F.Attacker->m_iRoundsHit, 1);
        F.Hit(999997, 0, 1);
        EXPECT_EQ(F.Attacker->m_iRoundsHit, 1);
    }
    {
        // The remaining health, whatever the multipliers: a kill.
        FHitFixture F;
        // Together with 10 for the head this would multiply the wounds by 1000. The 5 expected
        // below, exactly the pawn's health, shows that the special value bypasses the multipliers.
        F.Settings.S->m_iPlayerDamageMult = 100;
        F.Script.BodyPart = BP_Head;
        F.Hit(999999, 3);
        const std::vector<std::string> Expected = {"SetWoundedHealthState(5)", "PlaySoundDamage", "IsBodyEffected",
                                                   "KvDied(-3,0,0)"};
        EXPECT_EQ(F.Script.Heard, Expected);
        EXPECT_EQ(F.Blood->Location, FVector(1, 2, 3));
        EXPECT_EQ(F.Pawn->HitCount, 1);
        EXPECT_EQ(F.Pawn->m_eLastHitPart, BP_Head);
        // The script reads each parameter where it declares it.
        EXPECT_EQ(F.Script.SeenLocation, FVector(1, 2, 3));
        // The body part event gets the direction at unit length, though the momentum passed in was
        // -10 long.
        EXPECT_EQ(F.Script.SeenMomentum, FVector(-1, 0, 0));
        EXPECT_EQ(F.Script.SeenKiller, F.Attacker);
        // Dead: later hits do nothing but mark where they struck.
        F.Script.Heard.clear();
        // The result is 0, so a body already dead lets no energy through.
        EXPECT_EQ(F.Pawn->KvTakeDamage(1000, 0, F.Attacker, FVector(4, 5, 6), FVector(1, 0, 0), 0, 0), 0);
        EXPECT_TRUE(F.Script.Heard.empty());
        EXPECT_EQ(F.Pawn->LastHitLocation, FVector(4, 5, 6));
    }
    {
        // A quarter of the most wounds; a body the script keeps affected
        // does not die here.
        FHitFixture F;
        // A quarter of 23 is 5.75, cut to 5.
        F.Script.MaximumWounds = 23;
        F.Pawn->m_iHealthPoints = 5;
        F.Hit(999998);
        EXPECT_EQ(F.Script.Heard[0], "SetWoundedHealthState(5)");
        F.Script.Heard.clear();
        F.Script.bBodyEffected = 1;
        // The first hit used up the 5 health points and left the pawn dead. It has to be made
        // alive again, or the second hit would return early without an event.
        F.Pawn->HealthState = 0;
        F.Pawn->m_iHealthPoints = 1;
        F.Hit(999999);
        // With 1 health point left, 999999 kills, so the question is asked. It being the last
        // entry means that no KvDied followed.
        EXPECT_EQ(F.Script.Heard.back(), "IsBodyEffected");
    }
}

namespace
{
// What the mixed event's script saw, and answers.
struct FMixedSeen
{
    BYTE Kind = 0;
    FVector From, To;
    INT Count = 0;
    UObject* Who = nullptr;
    UBOOL bFlag = 0;
    FLOAT Scale = 0;
    FRotator Facing;
    BYTE Tail = 0;
    INT Calls = 0;
};
// A global for the same reason as GHit: the event's lambda captures nothing. It keeps its values
// between sends, so the test clears it before sending again.
FMixedSeen GMixed;
} // namespace

// Parameters of every kind a native record packs, in an order where the
// script's places differ from the record's (vectors and the object aligned
// past what packing gives them): the script sees every value, its answer
// comes back into the record, and script parameters the record does not
// reach start at zero.
TEST(PawnEvents, ParametersReadWhereTheScriptKeepsThem)
{
    TPawnFixture<AKvTerrorist> F;
    // The declarations follow the record's fields in order and kind. Adding or moving a field
    // means changing both, as well as the reads in the lambda.
    AddEventStandIn(AKvPawn::StaticClass(), "MixedEvent",
                    {{"Kind", FStandInParm::Byte},
                     {"From", FStandInParm::Vector},
                     {"Count", FStandInParm::Int},
                     {"Who", FStandInParm::Object},
                     {"bFlag", FStandInParm::Bool},
                     {"To", FStandInParm::Vector},
                     {"Scale", FStandInParm::Float},
                     {"Facing", FStandInParm::Rotator},
                     {"Tail", FStandInParm::Byte},
                     {"ReturnValue", FStandInParm::Int, true}},
                    [](UObject*, FFrame& Stack, void*) {
                        GMixed.Kind = EventParm<BYTE>(Stack, "Kind");
                        GMixed.From = EventParm<FVector>(Stack, "From");
                        GMixed.Count = EventParm<INT>(Stack, "Count");
                        GMixed.Who = EventParm<UObject*>(Stack, "Who");
                        GMixed.bFlag = EventParm<UBOOL>(Stack, "bFlag");
                        GMixed.To = EventParm<FVector>(Stack, "To");
                        GMixed.Scale = EventParm<FLOAT>(Stack, "Scale");
                        GMixed.Facing = EventParm<FRotator>(Stack, "Facing");
                        GMixed.Tail = EventParm<BYTE>(Stack, "Tail");
                        GMixed.Calls++;
                        // The answer mixes an early and a late parameter, so a misplaced one
                        // spoils it: -41 x 2 + 9 = -73.
                        EventParm<INT>(Stack, "ReturnValue") = GMixed.Count * 2 + GMixed.Tail;
                    });
    struct
    {
        BYTE Kind;
        // The record holds FEventVector where the script reads FVector, so their places need not
        // agree and a plain copy of the whole block would not do.
        FEventVector From;
        INT Count;
        UObject* Who;
        UBOOL bFlag;
        FEventVector To;
        FLOAT Scale;
        FRotator Facing;
        BYTE Tail;
        INT ReturnValue;
    } Parms{7, FVector(1, 2, 3), -41, F.Pawn, 1, FVector(-4, 5.5f, 6), 0.25f, FRotator(10, -20, 30), 9, 0};
    INT Answer = 0;
    // The answer is expected twice, in the record's ReturnValue and in Answer. Both start at 0, so
    // -73 can come only from the event.
    SendKvEvent(F.Pawn, FName("MixedEvent"), &Parms, &Answer, (INT)sizeof(Answer));
    EXPECT_EQ(GMixed.Kind, 7);
    EXPECT_EQ(GMixed.From, FVector(1, 2, 3));
    EXPECT_EQ(GMixed.Count, -41);
    EXPECT_EQ(GMixed.Who, F.Pawn);
    EXPECT_EQ(GMixed.bFlag, 1u);
    EXPECT_EQ(GMixed.To, FVector(-4, 5.5f, 6));
    EXPECT_EQ(GMixed.Scale, 0.25f);
    EXPECT_EQ(GMixed.Facing, FRotator(10, -20, 30));
    EXPECT_EQ(GMixed.Tail, 9);
    EXPECT_EQ(Parms.ReturnValue, -73);
    EXPECT_EQ(Answer, -73);

    // A record that stops short: the rest starts at zero, nothing past the
    // record is read or written.
    struct
    {
        BYTE Kind;
        FEventVector From;
        INT Count;
    } Short{3, FVector(7, 8, 9), 5};
    GMixed = {};
    // The event still computes an answer, 5 x 2 + 0 = 10, but this record has no field for it and
    // no answer buffer is given, so it must be dropped.
    SendKvEvent(F.Pawn, FName("MixedEvent"), &Short);
    EXPECT_EQ(GMixed.Calls, 1);
    EXPECT_EQ(GMixed.Kind, 3);
    EXPECT_EQ(GMixed.From, FVector(7, 8, 9));
    EXPECT_EQ(GMixed.Count, 5);
    EXPECT_EQ(GMixed.Who, nullptr);
    EXPECT_EQ(GMixed.To, FVector(0, 0, 0));
    EXPECT_EQ(GMixed.Tail, 0);

    // An event the class does not declare is skipped.
    GMixed = {};
    SendKvEvent(F.Pawn, FName("NoSuchMixedEvent"), &Short);
    EXPECT_EQ(GMixed.Calls, 0);
    for (INT i = 0; i < UObject::GObjObjects.Num(); i++)
        if (UClass* Class = Cast<UClass>(UObject::GObjObjects(i)); Class && Class->IsChildOf(AKvPawn::StaticClass()))
            ForgetScriptField(Class, FName("MixedEvent"));
}

TEST(PawnHit, EnergyThroughAndWhoMayBeHurt)
{
    {
        // An ordinary hit: the roll always wounds (thresholds 0), x2 x20 for
        // the player's chest hit; the bullet goes on from the side.
        FHitFixture F;
        F.Pawn->m_iHealthPoints = 100;
        // The energy that goes on is worked out from the kill value as passed in. The multiplied
        // 40000 would have left the cap of 5000.
        EXPECT_EQ(F.Hit(1000), 187);
        // The multipliers come before the division into wound points: 1000 x 2 x 20 = 40000, and
        // 100 kill per point makes 400.
        EXPECT_EQ(F.Script.Heard[0], "SetWoundedHealthState(400)");
    }
    {
        // A network client passes the bullet on untouched.
        FHitFixture F;
        // On a client the hit returns before it does anything, even before the location is marked,
        // which happens for a dead pawn.
        F.Info->NetMode = 3;
        EXPECT_EQ(F.Hit(1234), 1234);
        EXPECT_TRUE(F.Script.Heard.empty());
        EXPECT_EQ(F.Pawn->LastHitLocation, FVector(0, 0, 0));
        F.Info->NetMode = 0;
    }
    // Protected pawns: hurt only by a player in a mission that allows it.
    UKvMissionDescription* KeptMission = GKvMissionDescription;
    GKvMissionDescription = NewBareObject<UKvMissionDescription>("HitTestMission");
    struct FCase
    {
        const char* What;
        // The mission's permission lifts the protection for a player's hit alone; with an AI
        // attacker god mode still holds.
        UBOOL bGodMode, bHurtsProtected, bPlayerAttacker;
        FLOAT InvulnerableUntil;
        UBOOL bHurt;
    } Cases[] = {
        {"god mode", 1, 0, 1, 0, 0},
        {"god mode, mission lets players hurt", 1, 1, 1, 0, 1},
        {"god mode, mission lets players hurt, AI attacker", 1, 1, 0, 0, 0},
        {"still invulnerable", 0, 0, 1, 5.0f, 0},
        {"invulnerable until now", 0, 0, 1, 2.0f, 1},
    };
    for (const FCase& C : Cases)
    {
        // A fresh fixture per case, since a hit that gets through kills the pawn and would silence
        // the next case.
        FHitFixture F;
        // The protection lasts while its end lies after the present time: 5.0 still protects at
        // 2.0, and an end of exactly 2.0 no longer does.
        F.Info->TimeSeconds = 2.0f;
        F.Controller->bGodMode = C.bGodMode;
        GKvMissionDescription->m_bPlayerHurtsProtected = C.bHurtsProtected;
        F.Attacker->bIsPlayer = C.bPlayerAttacker;
        F.Pawn->m_fInvulnerableUntil = C.InvulnerableUntil;
        // This kill value wounds whatever the roll, so an empty list can only mean that the pawn
        // was protected.
        F.Hit(999999);
        EXPECT_EQ(!F.Script.Heard.empty(), (bool)C.bHurt) << C.What;
    }
    GKvMissionDescription = KeptMission;
}

TEST(PawnHit, PlayerFeelsAndSeesTheHit)
{
    struct FCase
    {
        // Eight directions of 0x2000 units share the full turn. The first is centred on 0 and owns
        // both its edges, 0xF000 and 0x1000. The edge at 0x9000 belongs to the higher bit, so the
        // edges are not treated alike all round.
        INT Yaw;
        BYTE Bit;
    } Cases[] = {{0, 0x01}, {0x1000, 0x01}, {0x1001, 0x02}, {0x8FFF, 0x10}, {0x9000, 0x20}, {0xF000, 0x01},
                 {0xEFFF, 0x80}};
    AddAimEvents();
    for (const FCase& C : Cases)
    {
        FHitFixture F;
        AKvPlayerController* PC = F.Spawn<AKvPlayerController>();
        // Replaces the fixture's AI controller: the shake values checked below belong to a player
        // controller.
        F.Pawn->Controller = PC;
        F.Pawn->bIsPlayer = 1;
        F.Pawn->m_bNoHitBlur = 1;
        F.Pawn->m_iHealthPoints = 100;
        // A new object per case, so bits set by an earlier direction cannot remain.
        F.Pawn->PawnReplicationInfo = NewBareObject<AKvPawnReplicationInfo>("HitTestInfo");
        F.Settings.S->m_fHitIndicatorTime = 1.5f;
        // Overrides the +Y facing that the fixture set, so the yaw under test is the one the hit
        // sees.
        F.Pawn->Rotation = FRotator(0, C.Yaw, 0);
        // A shot travelling along +X: d is the pawn's own yaw.
        F.Pawn->KvTakeDamage(999997, 0, F.Attacker, FVector(0, 0, 0), FVector(1, 0, 0), 0, 0);
        EXPECT_EQ(F.Pawn->PawnReplicationInfo->m_bHitDirections, C.Bit) << C.Yaw;
        // Finds the place of the single bit, such as 5 for 0x20, because the times are kept in an
        // array in bit order. A case with no bit set would loop without end.
        INT Index = 0;
        while (!(C.Bit & (1 << Index)))
            Index++;
        EXPECT_EQ(F.Pawn->PawnReplicationInfo->m_fHitDirectionTime[Index], 1.5f);
        EXPECT_EQ(PC->m_fShakeTime, 0.3f);
        EXPECT_EQ(PC->m_fShakeMagnitude, 1000.0f);
        EXPECT_EQ(PC->m_fShakeStepInterval, 0.05f);
    }
}

TEST(PawnHit, TearGasBlursTheView)
{
    TPawnFixture<AKvTerrorist> F;
    // The blur values are globals shared with other tests. The start time is not checked, but it
    // is kept and put back with the other two.
    const FLOAT Kept[3] = {G_MotionBlurRatio, G_MotionBlurRatioDecreaseRate, G_MotionBlurStartTime};
    FLOAT Nothing = 0;
    RunDamageNative(F.Pawn, &AKvPawn::execTearGasAffectedFade, FScriptAssembler().Token(EX_FloatConst).Float(0.6f)
                        .Token(EX_FloatConst).Float(2.0f), &Nothing);
    EXPECT_FLOAT_EQ(G_MotionBlurRatio, 0.6f);
    // The rate is the ratio divided by the fade time: 0.6 over 2.0 gives 0.3, so the blur is gone
    // when that time is up.
    EXPECT_FLOAT_EQ(G_MotionBlurRatioDecreaseRate, 0.3f);
    RunDamageNative(F.Pawn, &AKvPawn::execTearGasAffected, FScriptAssembler().Token(EX_FloatConst).Float(0.25f),
                    &Nothing);
    EXPECT_FLOAT_EQ(G_MotionBlurRatio, 0.25f);
    // Without a fade time the blur does not decrease. The 0.3 left by the call before shows that
    // the rate is really cleared.
    EXPECT_EQ(G_MotionBlurRatioDecreaseRate, 0.0f);
    G_MotionBlurRatio = Kept[0];
    G_MotionBlurRatioDecreaseRate = Kept[1];
    G_MotionBlurStartTime = Kept[2];
}
