// Particle emitters. UpdateParticles over 2,000 live particles (gravity,
// colour and size keys, velocity loss, no collision) against a plain loop
// doing the same integration, key search, colour arithmetic and range
// draws over a std::vector; and spawning 2,000 particles (a box shape and
// every range drawn in the emitter's order) against a plain loop drawing
// and combining the same values. Before timing, both sides run from the
// same seed and their particles are checked equal.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/support/BenchMain.h"
#include "materials/particles/XnParticleSystem.h"
#include "world/XnEngineClasses.h"

namespace
{
constexpr INT Count = 2000;
constexpr FLOAT Step = 1.0f / 60.0f;
// Both sides draw from the one appFrand stream, so the check restarts it from this value before
// each side runs.
constexpr INT Seed = 116;

struct FKeys
{
    FParticleColorScale Colors[2] = {{0.5f, FColor(255, 128, 0, 255)}, {1.0f, FColor(0, 0, 255, 255)}};
    FParticleTimeScale Sizes[2] = {{0.25f, 2.0f}, {1.0f, 0.5f}};
};
// The one copy of the keys that both sides use: NewEmitter adds them to the emitter, while
// PlainSizeFactor and PlainColor read them directly. Both tables must stay in rising time order,
// because the searches stop at the first key not below the time.
const FKeys Keys;

UParticleEmitter* NewEmitter()
{
    // Built on the first call only and shared by every emitter made here. Names, classes and the
    // object system have to be started, in that order, before the first object is constructed.
    static AEmitter* Owner = [] {
        FName::StaticInit();
        RegisterEngineClasses();
        UObject::StaticInit();
        AEmitter* A = (AEmitter*)UObject::StaticConstructObject(AEmitter::StaticClass());
        A->AddToRoot();
        // PlainUpdate starts its bounds at this same point, so the two must change together.
        A->Location = FVector(10, 20, 30);
        return A;
    }();
    UParticleEmitter* E = ConstructObject<UParticleEmitter>(UParticleEmitter::StaticClass());
    E->AddToRoot();
    E->LocationSourceEmitter = E->VelocitySourceEmitter = E->CollisionSpawnEmitter = -1;
    E->MaxParticles = Count;
    E->MaxUpdateTime = 1e9f;
    // Lives long enough for any run, ages spread over both keys.
    E->Lifetime = {3000.0f, 4000.0f};
    // With the shortest lifetime the oldest start is 2000 / 3000 = 0.67 of a life, past the size
    // key at 0.25 and the colour key at 0.5, so both segments of each table are in use.
    E->StartAge = {0.0f, 2000.0f};
    E->StartShape = PSS_Box;
    E->StartBoxRange = {{-50, 50}, {-50, 50}, {0, 20}};
    E->StartVelocityRange = {{-10, 10}, {-10, 10}, {50, 100}};
    E->StartSizeRange = {{4, 8}, {4, 8}, {4, 8}};
    E->ColorMultiplierRange = {{0.8f, 1.0f}, {0.8f, 1.0f}, {0.8f, 1.0f}};
    E->VelocityLoss = {{0.1f, 0.2f}, {0.1f, 0.2f}, {0.0f, 0.1f}};
    E->Acceleration = FVector(0, 0, -100);
    E->bColorScale = E->bSizeScale = 1;
    for (const FParticleColorScale& K : Keys.Colors)
        E->ColorScale.AddItem(K);
    for (const FParticleTimeScale& K : Keys.Sizes)
        E->SizeScale.AddItem(K);
    E->CoordinateSystem = PCS_Absolute;
    E->Initialize(Count);
    E->Owner = Owner;
    return E;
}

// The reference's particle and emitter settings.
struct FPlainParticle
{
    FVector Location, OldLocation, Velocity, StartSize, Size, ColorMultiplier;
    FColor Color;
    FLOAT Time, MaxLifetime;
};

// These ranges repeat the ones set in NewEmitter. A change to one side alone makes CheckSame
// abort.
struct FPlainEmitter
{
    std::vector<FPlainParticle> Particles;
    FRangeVector Box{{-50, 50}, {-50, 50}, {0, 20}};
    FRangeVector Velocity{{-10, 10}, {-10, 10}, {50, 100}};
    FRangeVector Size{{4, 8}, {4, 8}, {4, 8}};
    FRangeVector ColorRange{{0.8f, 1.0f}, {0.8f, 1.0f}, {0.8f, 1.0f}};
    FRangeVector Loss{{0.1f, 0.2f}, {0.1f, 0.2f}, {0.0f, 0.1f}};
    FRange Life{3000.0f, 4000.0f};
    FRange Age{0.0f, 2000.0f};
    FVector Acceleration{0, 0, -100};
    FBox Bounds{0};
};

// A draw of 0 gives Max and a draw of 1 gives Min: for {4, 8}, 0.25 gives 8 - 4 * 0.25 = 7. An
// empty range still uses up one random number.
FLOAT Draw(const FRange& R) { return R.Max + (R.Min - R.Max) * appFrand(); }
FVector Draw(const FRangeVector& R)
{
    // Separate initialisers fix the order as Z, Y, X. Draws written as constructor arguments could
    // run in any order and give the axes different numbers.
    const FLOAT Z = Draw(R.Z), Y = Draw(R.Y), X = Draw(R.X);
    return FVector(X, Y, Z);
}

// Each particle takes 24 random numbers, dropped ones included. Adding, removing or moving one
// shifts every value after it and breaks the match with the emitter.
void PlainSpawn(FPlainEmitter& E)
{
    E.Particles.resize(Count);
    const FRange Zero{0, 0};
    for (FPlainParticle& P : E.Particles)
    {
        P.Location = Draw(E.Box);
        P.OldLocation = P.Location;
        P.ColorMultiplier = Draw(E.ColorRange);
        P.Velocity = Draw(E.Velocity);
        P.MaxLifetime = Draw(E.Life);
        P.Time = Draw(E.Age);
        // The value is of no use here, but the draw keeps the random stream in step.
        Draw(Zero); // mass
        P.StartSize = P.Size = Draw(E.Size);
        // Spin and its directions: drawn and dropped, as a sprite-less
        // emitter does.
        Draw(FRangeVector{Zero, Zero, Zero});
        Draw(FRangeVector{Zero, Zero, Zero});
        for (INT Axis = 0; Axis < 3; Axis++)
            appFrand();
    }
}

// Blends from the previous key, or from size 1 at time 0 before the first. At T = 0.5 the second
// key is chosen: a third of the way from 2.0 to 0.5, which is 1.5.
FLOAT PlainSizeFactor(FLOAT T)
{
    for (INT k = 0; k < 2; k++)
        if (!(Keys.Sizes[k].RelativeTime < T))
        {
            const FLOAT PrevTime = k ? Keys.Sizes[k - 1].RelativeTime : 0.0f;
            const FLOAT PrevSize = k ? Keys.Sizes[k - 1].RelativeSize : 1.0f;
            return Lerp(PrevSize, Keys.Sizes[k].RelativeSize, (T - PrevTime) / (Keys.Sizes[k].RelativeTime - PrevTime));
        }
    return 1.0f;
}

// Same search as for size, starting from white at time 0. At T = 0.25 the blend is halfway to the
// first key, so green is 191.5 before it is cut to a byte. Alpha is never blended and stays 255.
FColor PlainColor(FLOAT T)
{
    FColor C(255, 255, 255, 255);
    for (INT k = 0; k < 2; k++)
        if (!(Keys.Colors[k].RelativeTime < T))
        {
            const FLOAT PrevTime = k ? Keys.Colors[k - 1].RelativeTime : 0.0f;
            const FColor Prev = k ? Keys.Colors[k - 1].Color : FColor(255, 255, 255, 255);
            const FColor& Key = Keys.Colors[k].Color;
            const FLOAT A = (T - PrevTime) / (Keys.Colors[k].RelativeTime - PrevTime);
            C.R = Lerp(Prev.R, Key.R, A);
            C.G = Lerp(Prev.G, Key.G, A);
            C.B = Lerp(Prev.B, Key.B, A);
            break;
        }
    return C;
}

INT PlainUpdate(FPlainEmitter& E, FLOAT DeltaTime)
{
    // The box starts as the owner's location rather than empty, so it contains that point even if
    // no particle is live.
    E.Bounds = FBox(FVector(10, 20, 30), FVector(10, 20, 30));
    for (FPlainParticle& P : E.Particles)
    {
        P.Time += DeltaTime;
        // An expired particle still ages, but it draws no random numbers and does not widen the
        // box.
        if (P.Time > P.MaxLifetime)
            continue;
        // Velocity changes before the move, so the step already uses the new speed: at 1/60 s,
        // gravity takes about 1.67 off Z first.
        P.Velocity += E.Acceleration * DeltaTime;
        P.OldLocation = P.Location;
        P.Location += P.Velocity * DeltaTime;
        const FLOAT RelTime = std::min(std::max(P.Time / P.MaxLifetime, 0.0f), 1.0f);
        const FLOAT T = appFractional(RelTime);
        P.Size = P.StartSize * PlainSizeFactor(T);
        FColor C = PlainColor(T);
        C.R = (BYTE)appTrunc(C.R * P.ColorMultiplier.X);
        C.G = (BYTE)appTrunc(C.G * P.ColorMultiplier.Y);
        C.B = (BYTE)appTrunc(C.B * P.ColorMultiplier.Z);
        P.Color = C;
        E.Bounds += P.Location;
        // Three fresh draws per live particle in every frame. The loss comes after the move, so it
        // first shows in the next frame's location.
        const FVector Loss = Draw(E.Loss);
        P.Velocity -= FVector(P.Velocity.X * Loss.X, P.Velocity.Y * Loss.Y, P.Velocity.Z * Loss.Z) * DeltaTime;
    }
    return (INT)E.Particles.size();
}

// Both sides from one seed for ten frames: the same particles. (The timed
// particles outlive any run: both sides do a live particle's whole work.)
void CheckSame()
{
    // Every benchmark calls this, so a filtered run is checked too, but the work is done once per
    // process.
    static const bool Checked = [] {
        UParticleEmitter* E = NewEmitter();
        // Seeded after the emitter is built, so that draws made during setup could not shift the
        // sequence.
        appRandInit(Seed);
        E->SpawnIndividualParticles(Count);
        for (INT i = 0; i < 10; i++)
            E->UpdateParticles(Step);
        // The plain side replays the whole sequence from its start. The two runs must not be
        // interleaved, since they share one generator.
        appRandInit(Seed);
        FPlainEmitter Plain;
        PlainSpawn(Plain);
        for (INT i = 0; i < 10; i++)
            PlainUpdate(Plain, Step);
        for (INT i = 0; i < Count; i++)
        {
            const FParticle& A = E->Particles(i);
            const FPlainParticle& B = Plain.Particles[i];
            // Compared exactly, without a tolerance, so even a reordered float expression on one
            // side can fail here.
            if (A.Location != B.Location || A.Velocity != B.Velocity || A.Size != B.Size || A.Color != B.Color ||
                A.Time != B.Time)
            {
                std::fprintf(stderr, "particle %d differs from the plain loop's\n", i);
                std::abort();
            }
        }
        if (E->BoundingBox.Min != Plain.Bounds.Min || E->BoundingBox.Max != Plain.Bounds.Max)
        {
            std::fprintf(stderr, "the boxes differ\n");
            std::abort();
        }
        E->RemoveFromRoot();
        return true;
    }();
    (void)Checked;
}

void BM_UpdateParticles(benchmark::State& State)
{
    CheckSame();
    // The library may call this function several times while choosing an iteration count. The
    // static emitter carries on ageing across those calls instead of being spawned again.
    static UParticleEmitter* E = [] {
        UParticleEmitter* New = NewEmitter();
        New->SpawnIndividualParticles(Count);
        return New;
    }();
    for (auto _ : State)
        benchmark::DoNotOptimize(E->UpdateParticles(Step));
}
BENCHMARK(BM_UpdateParticles);

void BM_PlainUpdate(benchmark::State& State)
{
    CheckSame();
    static FPlainEmitter* E = [] {
        FPlainEmitter* New = new FPlainEmitter;
        PlainSpawn(*New);
        return New;
    }();
    for (auto _ : State)
        benchmark::DoNotOptimize(PlainUpdate(*E, Step));
}
BENCHMARK(BM_PlainUpdate);

void BM_SpawnParticles(benchmark::State& State)
{
    CheckSame();
    static UParticleEmitter* E = NewEmitter();
    for (auto _ : State)
    {
        E->SpawnIndividualParticles(Count);
        benchmark::DoNotOptimize(E->Particles(Count - 1).Location);
    }
}
BENCHMARK(BM_SpawnParticles);

void BM_PlainSpawn(benchmark::State& State)
{
    CheckSame();
    // Starts with no particles. The first PlainSpawn allocates them, and later passes reuse the
    // storage.
    static FPlainEmitter* E = new FPlainEmitter;
    for (auto _ : State)
    {
        PlainSpawn(*E);
        benchmark::DoNotOptimize(E->Particles.back().Location);
    }
}
BENCHMARK(BM_PlainSpawn);
} // namespace

// The pairs are matched by the registered names as strings, so renaming a benchmark function means
// changing its string here.
int main(int argc, char** argv)
{
    return RunBenchmarks(
        argc, argv,
        {{"UpdateParticles, 2,000 live (gravity, colour and size keys), vs plain loop", "BM_UpdateParticles",
          "BM_PlainUpdate", 1.5},
         {"SpawnIndividualParticles, 2,000 (box shape), vs plain loop", "BM_SpawnParticles", "BM_PlainSpawn"}});
}
