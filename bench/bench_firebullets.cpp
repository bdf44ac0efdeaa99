// One shotgun shot (9 pellets) through a level of 50 pawns standing in a
// grid before the shooter: the weapon's FireBullets (the hit set, the walk
// of each pellet's hits with its energy, the pawns' damage calls, the fly-by
// and tracer checks) against a loop making the same level traces from the
// same start in the same directions and the same energy arithmetic into a
// plain vector. The pawns record the energy each hit brings and let all
// but 300 of it through; both runs must record the same hits.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "bench/support/BenchLevel.h"
#include "bench/support/BenchMain.h"
#include "core/XnMem.h"
#include "game/pawns/XnKvPawn.h"
#include "game/pawns/XnKvWeapons.h"
#include "tools/BspBuilder.h"
#include "world/XnActCol.h"

namespace
{
std::vector<INT>* GTaken = nullptr;
}

// A pawn that records the energy of each hit and lets all but 300 through.
class ABenchTarget : public AKvTerrorist
{
    DECLARE_ENGINE_CLASS(ABenchTarget, AKvTerrorist, 0, BenchShot)
public:
    ABenchTarget() {}
    INT KvTakeDamage(INT Kill, INT, APawn*, FVector, FVector, eTypeOfDamage, INT) override
    {
        GTaken->push_back(Kill);
        return Kill - 300;
    }
};
IMPLEMENT_CLASS(ABenchTarget)

// The weapon named as the shotgun, whose shots carry 9 pellets.
class AKvShotgun : public AKvWeapons
{
    DECLARE_ENGINE_CLASS(AKvShotgun, AKvWeapons, 0, BenchShot)
public:
    AKvShotgun() {}
};
IMPLEMENT_CLASS(AKvShotgun)

namespace
{
constexpr INT Pellets = 9;
constexpr DWORD BulletTrace = 0x51109F;

struct FShot
{
    ULevel* Level;
    AKvTalvern* Shooter;
    AKvShotgun* Weapon;
    std::vector<INT> Engine, Reference;
};

FShot& Scene()
{
    static FShot* S = nullptr;
    if (S)
        return *S;
    BenchEngine();
    S = new FShot;
    ULevel* Level = NewBenchLevel();
    ALevelInfo* Info = Level->GetLevelInfo();
    Info->bWorldGeometry = 1;
    FBspBuilder World;
    World.Solids.push_back(FBuilderBox(FBox(FVector(-500, -1000, -100), FVector(6000, 1000, 0))));
    Level->Model = World.Build(Level);
    Level->SetActorCollision(1);
    BenchQuietBegin();
    S->Shooter = (AKvTalvern*)Level->SpawnActor(AKvTalvern::StaticClass(), NAME_None, FVector(0, 0, 0));
    S->Shooter->PawnType = PAWN_TeamMember;
    S->Shooter->EnemyTeamMask = 1u << 1;
    // Its firing point is worked out at the first shot, as the game's pawns
    // default.
    S->Shooter->m_fFiringPointTime = -1.0f;
    for (INT i = 0; i < 50; i++)
    {
        const FVector At(300.0f + 250.0f * (i / 5), -60.0f + 30.0f * (i % 5), 70.0f);
        ABenchTarget* P = (ABenchTarget*)Level->SpawnActor(ABenchTarget::StaticClass(), NAME_None, At);
        P->SetCollisionSize(12, 40);
        P->SetCollision(1, 0, 0);
        P->bProjTarget = 1;
        P->Team = 1;
        P->PawnType = PAWN_Terrorist;
    }
    S->Weapon = (AKvShotgun*)Level->SpawnActor(AKvShotgun::StaticClass(), NAME_None, FVector(0, 0, 0),
                                                FRotator(0, 0, 0), nullptr, 0, 0, S->Shooter);
    BenchQuietEnd();
    S->Weapon->Instigator = S->Shooter;
    S->Weapon->m_fMuzzleEnergy = 3000.0f;
    S->Weapon->m_fRange = 50.0f;
    S->Shooter->EngineWeapon = S->Weapon;
    S->Level = Level;
    return *S;
}

// The same pellets by hand: directions drawn as the weapon draws them (its
// AI aim takes two draws first), the level's trace, the energy walk.
void ReferenceShot(FShot& S)
{
    const FVector Start = S.Shooter->Location + FVector(0, 0, 70);
    const FRotator Aim = S.Shooter->GetFiringRotation();
    appFrand();
    appFrand();
    const FLOAT Reach = 100.0f * S.Weapon->m_fRange;
    const FLOAT PerUnit = S.Weapon->m_fMuzzleEnergy / Reach;
    FMemStackMark Mark(GMem);
    for (INT i = 0; i < Pellets; i++)
    {
        FRotator R = Aim;
        if (i > 0)
        {
            R.Pitch = appTrunc(R.Pitch + (550.0f * appFrand() - 275.0f));
            R.Yaw = appTrunc(R.Yaw + (550.0f * appFrand() - 275.0f));
        }
        const FVector End = Start + R.Vector() * Reach;
        FLOAT E = S.Weapon->m_fMuzzleEnergy;
        FVector P = Start;
        for (FCheckResult* Hit = S.Level->MultiLineCheck(GMem, End, Start, FVector(0, 0, 0), S.Level->GetLevelInfo(),
                                                         BulletTrace, S.Weapon);
             Hit; Hit = Hit->Next)
        {
            if (!Hit->Actor || Hit->Actor == S.Shooter || !(Hit->Actor->bProjTarget || Hit->Actor->bWorldGeometry))
                continue;
            E -= PerUnit * (Hit->Location - P).Size();
            P = Hit->Location;
            if (E < 0.0f || Hit->Actor->bWorldGeometry)
                break;
            S.Reference.push_back(appTrunc(E));
            E = (FLOAT)(appTrunc(E) - 300);
            if (E < 0.0f)
                break;
        }
    }
    Mark.Pop();
}

void Shoot(benchmark::State& State, UBOOL bReference)
{
    FShot& S = Scene();
    std::vector<INT>& Out = bReference ? S.Reference : S.Engine;
    GTaken = &S.Engine;
    for (auto _ : State)
    {
        State.PauseTiming();
        Out.clear();
        std::srand(11);
        State.ResumeTiming();
        if (bReference)
            ReferenceShot(S);
        else
            S.Weapon->FireBullets(Pellets, 0.0f);
        State.PauseTiming();
        if (Out.size() < Pellets)
            State.SkipWithError("the pellets hit too few pawns");
        if (!S.Engine.empty() && !S.Reference.empty() && S.Engine != S.Reference)
            State.SkipWithError("the shot and the traced reference hit differently");
        State.ResumeTiming();
    }
}

void BM_FireBullets(benchmark::State& State) { Shoot(State, 0); }
void BM_TracedPellets(benchmark::State& State) { Shoot(State, 1); }

BENCHMARK(BM_FireBullets)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TracedPellets)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"a 9-pellet shot among 50 pawns: FireBullets vs its traces and energy by hand",
                           "BM_FireBullets", "BM_TracedPellets", 1.3}});
}
