// Aim assistance over 100 and 1,000 controllers, ten of them rendered in
// the aim cone (the rest were not seen for seconds), against a plain C++
// ranking over the same pawns with the same fake traces: the aim line hits
// nothing, and the eyes of the four best candidates are hidden, so every
// call makes six traces. Both answers are checked equal.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/support/BenchMain.h"
#include "core/XnPackage.h"
#include "engine/XnEngine.h"
#include "engine/XnGameplaySettings.h"
#include "mesh/XnPrimitive.h"
#include "physics/XnPawn.h"
#include "script/XnNative.h"
#include "tests/fixtures/EventStandIns.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

namespace
{
constexpr FLOAT EyeHeight = 50.0f;
// Render times are set relative to this clock: the cone's pawns at 99.5 and the ring's at 95, on
// either side of the one-second limit in ReferenceAim.
constexpr FLOAT Now = 100.0f;

// Eye traces toward a hidden candidate (Y below 0) are blocked; the aim
// line hits nothing.
inline UBOOL FakeTrace(const FVector& End, DWORD Flags)
{
    // Nonzero means the line is clear. The aim line passes by its flags 0x97; an eye trace is
    // judged by End.Y alone.
    return Flags == 0x97 || End.Y >= 0.0f;
}

class UBenchAimLevel : public ULevel
{
    DECLARE_ENGINE_CLASS(UBenchAimLevel, ULevel, 0, Bench)
public:
    INT Traces = 0;
    UBenchAimLevel() {}
    UBOOL SingleLineCheck(FCheckResult&, AActor*, const FVector& End, const FVector&, DWORD Flags, FVector) override
    {
        // BM_AdjustAim uses this count to check for six traces a call. The FCheckResult is left
        // untouched.
        Traces++;
        return FakeTrace(End, Flags);
    }
};
IMPLEMENT_CLASS(UBenchAimLevel)

void EyePosition(UObject*, FFrame& Stack, void*) { EventParms<FVector>(Stack) = FVector(0, 0, EyeHeight); }

struct FAimScene
{
    UBenchAimLevel* Level;
    ALevelInfo* Info;
    APlayerController* PC;
    FVector Start;
};

FAimScene MakeScene(INT Count)
{
    GIsScriptable = 0;
    // MakeScene runs twice, but registration and the settings object must be made once; the
    // static's initialiser sees to that, and both scenes share GGameplaySettings.
    static const UBOOL Ready = [] {
        FName::StaticInit();
        RegisterEngineClasses();
        UObject::StaticInit();
        RegisterEngineNatives();
        AddEventStandIn(APawn::StaticClass(), "EyePosition", 12, &EyePosition);
        GGameplaySettings = (UKvGameplaySettings*)UObject::StaticConstructObject(UKvGameplaySettings::StaticClass());
        GGameplaySettings->AimConeNormal = 0.9f;
        GGameplaySettings->AimConeZoomed = 0.99f;
        return 1;
    }();
    (void)Ready;
    FAimScene S;
    S.Level = (UBenchAimLevel*)UObject::StaticConstructObject(UBenchAimLevel::StaticClass());
    S.Info = (ALevelInfo*)UObject::StaticConstructObject(ALevelInfo::StaticClass());
    S.Info->Level = S.Info;
    S.Info->XLevel = S.Level;
    S.Info->TimeSeconds = Now;
    S.Level->Actors.AddItem(S.Info);
    S.Level->Model = (UModel*)UObject::StaticConstructObject(UModel::StaticClass());
    S.Info->Game = (AGameInfo*)S.Level->SpawnActor(AGameInfo::StaticClass());

    auto Possess = [&](AController* C, FVector Location, FLOAT Rendered) {
        APawn* Pawn = (APawn*)S.Level->SpawnActor(APawn::StaticClass(), NAME_None, Location);
        C->Pawn = Pawn;
        Pawn->Controller = C;
        Pawn->LastRenderTime = Rendered;
        Pawn->CollisionRadius = 20.0f;
        Pawn->CollisionHeight = 40.0f;
        C->AddController();
    };
    // The others first: they end up behind the rendered ones in the list.
    for (INT i = 10; i < Count; i++)
    {
        // The ring's radius of 2000 is within the 3000 limit, and pawn 17, at 6.29 radians, stands
        // almost straight ahead along X, so the old render time alone keeps it out.
        const FLOAT Angle = 0.37f * (FLOAT)i;
        Possess((AController*)S.Level->SpawnActor(AAIController::StaticClass()),
                FVector(2000.0f * cosf(Angle), 2000.0f * sinf(Angle), 100), Now - 5.0f);
    }
    // Ten in the cone, the better ones hidden behind something.
    for (INT i = 0; i < 10; i++)
    {
        // Pawns 0 to 3 get Y from -30 to -120 and are hidden; 4 to 9 get 150 to 300. The score
        // falls as i rises, so the best five are 0 to 4: one aim trace and five eye traces make
        // six.
        const FLOAT Side = (i < 4 ? -1.0f : 1.0f) * 30.0f * (FLOAT)(i + 1);
        Possess((AController*)S.Level->SpawnActor(AAIController::StaticClass()),
                FVector(1000.0f + 50.0f * (FLOAT)i, Side, 100), Now - 0.5f);
    }
    S.PC = (APlayerController*)S.Level->SpawnActor(APlayerController::StaticClass());
    Possess(S.PC, FVector(0, 0, 100), Now);
    S.PC->FieldOfView = S.PC->DefaultFOV = S.PC->DesiredFOV = 90.0f;
    // The player's height of 100 plus EyeHeight.
    S.Start = FVector(0, 0, 150);
    // The eye events run as they do in play.
    S.Info->bBegunPlay = 1;
    GIsScriptable = 1;
    return S;
}

// The same choice in plain C++: filter, keep the best five by Dot over
// distance, trace their eyes in order, bend toward the first seen.
struct FReferenceAim
{
    APawn* Target;
    FRotator Aim;
};

FReferenceAim ReferenceAim(const FAimScene& S, INT& Traces)
{
    APlayerController* PC = S.PC;
    const FVector Dir = PC->Rotation.Vector();
    Traces++;
    FakeTrace(S.Start + Dir * 3000.0f, 0x97);
    struct FRank
    {
        APawn* Pawn;
        FLOAT Score, Distance;
    } Best[5];
    INT Count = 0;
    const FLOAT Cone = GGameplaySettings->AimConeNormal;
    for (AController* C = S.Info->ControllerList; C; C = C->nextController)
    {
        APawn* P = C->Pawn;
        if (C == PC || !P || P->HealthState == 5 || Now - P->LastRenderTime >= 1.0f || P->PawnType == 1 ||
            P->PawnType == 3)
            continue;
        const FVector To = P->Location - S.Start;
        const FLOAT Dot = Dir | To;
        const FLOAT DistSquared = To.SizeSquared();
        // Dropping Dot <= 0 also removes a pawn at Start itself, so the division below never has a
        // zero distance. 9000000 is 3000 squared, the length of the aim line.
        if (Dot <= 0.0f || DistSquared >= 9000000.0f)
            continue;
        const FLOAT Distance = std::sqrt(DistSquared);
        // Dir has unit length, so this is the cosine of the angle off the aim. Pawn 0 lies at
        // (1000, -30, -50) from Start and scores about 0.998, above the cone's 0.9.
        const FLOAT Score = Dot / Distance;
        if (Score <= Cone)
            continue;
        INT At = 0;
        // Equal scores go behind the earlier one. At reaches 5 only when the table is full and no
        // entry scores lower.
        while (At < Count && Score <= Best[At].Score)
            At++;
        if (At == 5)
            continue;
        // With 3 entries the shift starts at slot 3; with 5 it starts at slot 4 and the last one
        // is overwritten.
        for (INT i = Count < 5 ? Count : 4; i > At; i--)
            Best[i] = Best[i - 1];
        Best[At] = {P, Score, Distance};
        Count += Count < 5;
    }
    for (INT i = 0; i < Count; i++)
    {
        Traces++;
        if (FakeTrace(Best[i].Pawn->Location + FVector(0, 0, EyeHeight), 0x286))
        {
            const FLOAT Dist = Best[i].Distance;
            const FVector P = S.Start + (Best[i].Pawn->Location - S.Start).SafeNormal() * Dist;
            // The pitch computed from Dist * Dir.Z is replaced by the player's on the next line,
            // so the target affects the yaw alone: for pawn 4, 150 across and 1200 ahead, about 7
            // degrees.
            FRotator Aim = FVector(P.X - S.Start.X, P.Y - S.Start.Y, Dist * Dir.Z).Rotation();
            Aim.Pitch = PC->Rotation.Pitch;
            return {Best[i].Pawn, Aim};
        }
    }
    return {nullptr, PC->Rotation};
}

FAimScene& SceneOf(INT Count)
{
    static FAimScene Small = MakeScene(100);
    static FAimScene Large = MakeScene(1000);
    return Count == 100 ? Small : Large;
}

void BM_AdjustAim(benchmark::State& State)
{
    FAimScene& S = SceneOf((INT)State.range(0));
    // The level's counter runs on when the library calls this function again, so the difference
    // from Before is compared with this run's calls.
    const INT Before = S.Level->Traces;
    INT Calls = 0;
    FRotator Aim;
    for (auto _ : State)
    {
        Aim = S.PC->AdjustAimForDisplay(S.Start);
        benchmark::DoNotOptimize(Aim);
        Calls++;
    }
    INT Traces = 0;
    // The scene is the same for each call, so the last answer is compared with one reference,
    // outside the timed loop. Requiring a Target keeps two empty answers from passing as equal.
    const FReferenceAim Want = ReferenceAim(S, Traces);
    if (S.PC->AimTarget != Want.Target || Aim != Want.Aim || !Want.Target)
        State.SkipWithError("the aim differs from the reference");
    if (S.Level->Traces - Before != Calls * 6)
        State.SkipWithError("not six traces a call");
}

void BM_ReferenceAim(benchmark::State& State)
{
    FAimScene& S = SceneOf((INT)State.range(0));
    INT Traces = 0;
    for (auto _ : State)
    {
        FReferenceAim Aim = ReferenceAim(S, Traces);
        benchmark::DoNotOptimize(Aim);
    }
}

BENCHMARK(BM_AdjustAim)->Arg(100)->Arg(1000);
BENCHMARK(BM_ReferenceAim)->Arg(100)->Arg(1000);
} // namespace

int main(int argc, char** argv)
{
    // Arg appends the count to the registered name, hence the /100 and /1000.
    return RunBenchmarks(argc, argv,
                         {{"aim assistance, 100 controllers vs a plain ranking", "BM_AdjustAim/100",
                           "BM_ReferenceAim/100", 2.0},
                          {"aim assistance, 1,000 controllers vs a plain ranking", "BM_AdjustAim/1000",
                           "BM_ReferenceAim/1000", 2.0}});
}
