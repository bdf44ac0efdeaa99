// The particle emitter: its lifecycle, the spawning of particles (rate,
// shapes, offsets, the order of the random draws) and the per-frame update
// (ageing, respawning, collision, size and colour over life, forces).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/XnPackage.h"
#include "materials/particles/XnParticleSystem.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/support/TestBringUp.h"
#include "world/XnEngineNatives.h"

namespace
{
// ScriptedDraws seeds with this twice, so the expected values and the spawn under test read the
// same sequence from its start.
constexpr INT Seed = 1234;

// The next Count values of appFrand after seeding with Seed; the
// generator is seeded again, so the code under test draws the same values.
std::vector<FLOAT> ScriptedDraws(INT Count)
{
    appRandInit(Seed);
    std::vector<FLOAT> Draws;
    for (INT i = 0; i < Count; i++)
        Draws.push_back(appFrand());
    // Nothing may draw between this call and the spawn being tested, or each index into the
    // returned list is off by that many draws.
    appRandInit(Seed);
    return Draws;
}

// A draw of 0 gives Max and a draw of 1 gives Min: for {10, 20} a draw of 0.25 gives 20 - 10 x
// 0.25 = 17.5. Callers compare with EXPECT_EQ, so the order of the arithmetic matters down to the
// last bit.
FLOAT DrawOf(const FRange& R, FLOAT Rand) { return R.Max + (R.Min - R.Max) * Rand; }

// Each test gets a fresh level and one owning actor. The actor stands away from the origin so that
// a location shows whether the owner's position was added to it.
class ParticleEmitterTest : public ::testing::Test
{
protected:
    FLevelFixture F;
    AEmitter* Actor = nullptr;

    void SetUp() override { Actor = F.Spawn<AEmitter>(FVector(100, 200, 300)); }

    // An emitter of Count particles that live 1 s, owned by the actor.
    UParticleEmitter* NewEmitter(INT Count = 8)
    {
        UParticleEmitter* E = ConstructObject<UParticleEmitter>(UParticleEmitter::StaticClass(), F.Package);
        E->MaxParticles = Count;
        // Equal ends make a range give the same value whatever the draw, so tests can state exact
        // results without scripting the generator.
        E->Lifetime = {1.0f, 1.0f};
        // Large enough that no update in these tests freezes a particle;
        // UpdateAgesMovesAndRespawns lowers it to see that happen.
        E->MaxUpdateTime = 1e6f;
        // These are indices into the actor's Emitters, where 0 is the first emitter added, so
        // "none" has to be -1.
        E->LocationSourceEmitter = E->VelocitySourceEmitter = E->CollisionSpawnEmitter = -1;
        E->Initialize(Count);
        // Reset clears Owner, so a test that calls it has to assign the actor again before
        // spawning anything real.
        E->Owner = Actor;
        // The order of the NewEmitter calls in a test fixes the indices by which emitters refer to
        // each other.
        Actor->Emitters.AddItem(E);
        return E;
    }
    // The reference points into the pool, so it must not be kept across a call that resizes or
    // empties Particles.
    static FParticle& P(UParticleEmitter* E, INT i) { return E->Particles(i); }
};
} // namespace

TEST_F(ParticleEmitterTest, LifecycleKeepsThePoolAndSettingsItShould)
{
    UParticleEmitter* E = NewEmitter(0);
    EXPECT_EQ(E->Particles.Num(), 0);
    EXPECT_EQ(E->MaxActiveParticles, 0);
    E->SpawnIndividualParticles(5);
    // A rate of 100 over one second would owe 100 particles, yet a pool of no slots has to take
    // the call without touching a slot.
    E->SpawnParticles(0.0f, 100.0f, 1.0f);
    EXPECT_EQ(E->ActiveParticles, 0) << "an empty pool spawns nothing";

    E = NewEmitter(4);
    EXPECT_TRUE(E->EmitterFlags & EF_Initialized);
    // Reset draws the delay again into StartDelayLeft; with both ends at 3 the value is exact.
    E->StartDelay = {3.0f, 3.0f};
    E->SpawnIndividualParticles(2);
    EXPECT_EQ(E->ActiveParticles, 2);
    E->Reset();
    EXPECT_EQ(E->Owner, nullptr);
    EXPECT_EQ(E->ActiveParticles, 0);
    EXPECT_EQ(E->StartDelayLeft, 3.0f);
    // Reset has just cleared the owner. The two spawns fill nothing in, but the ring and the
    // active count still move on, which is why ActiveParticles is 2 below while the update returns
    // 0.
    E->SpawnIndividualParticles(2);
    EXPECT_EQ(E->UpdateParticles(0.1f), 0) << "no owner: nothing spawns or updates";
    EXPECT_FALSE(E->BoundingBox.IsValid);
    EXPECT_EQ(E->ActiveParticles, 2) << "the ring advances over no-op spawns";

    // Editing without a size change keeps the particles; planes are made
    // unit, except one too short to have a direction.
    E->Owner = Actor;
    E->Reset();
    E->Owner = Actor;
    E->SpawnIndividualParticles(3);
    E->bCollidePlanes = 1;
    // Only the normal is divided by its length of 2; the distance of 7 stays as it was.
    E->CollisionPlanes.AddItem(FPlane(0, 0, 2, 7));
    E->CollisionPlanes.AddItem(FPlane(1e-8f, 0, 0, 5));
    E->PostEditChange();
    EXPECT_EQ(E->ActiveParticles, 3);
    EXPECT_EQ(E->CollisionPlanes(0), FPlane(0, 0, 1, 7));
    EXPECT_EQ(E->CollisionPlanes(1), FPlane(1e-8f, 0, 0, 5));
    E->bResetOnEdit = 1;
    // With bResetOnEdit set, the same edit that kept three particles above now drops them.
    E->PostEditChange();
    EXPECT_EQ(E->ActiveParticles, 0);
    E->bResetOnEdit = 0;
    // A pool size that differs from the current four slots makes the edit rebuild the pool, even
    // with bResetOnEdit off.
    E->MaxParticles = 6;
    E->PostEditChange();
    EXPECT_EQ(E->Particles.Num(), 6);
    EXPECT_EQ(E->MaxActiveParticles, 6);

    // Scaling leaves the sphere, the offset and live particles alone.
    E->Owner = Actor;
    E->SpawnIndividualParticles(1);
    // A copy, not a reference, so the check after Scale compares with the old value.
    const FVector Live = P(E, 0).Location;
    E->StartBoxRange.X = {1.0f, 2.0f};
    E->StartSizeRange.Z = {3.0f, 4.0f};
    E->StartVelocityRange.Y = {-5.0f, 5.0f};
    E->StartPolarRange.Z = {6.0f, 7.0f};
    // In the polar range X is an angle and Z the radius, so a factor of 2 takes Z from 7 to 14 and
    // leaves X at 20.
    E->StartPolarRange.X = {10.0f, 20.0f};
    E->MaxVelocity = FVector(1, 2, 3);
    E->StartSphereRadius = {8.0f, 9.0f};
    E->StartOffset = FVector(1, 1, 1);
    E->Scale(2.0f);
    EXPECT_EQ(E->StartBoxRange.X.Max, 4.0f);
    EXPECT_EQ(E->StartSizeRange.Z.Min, 6.0f);
    EXPECT_EQ(E->StartVelocityRange.Y.Min, -10.0f);
    EXPECT_EQ(E->StartPolarRange.Z.Max, 14.0f);
    EXPECT_EQ(E->StartPolarRange.X.Max, 20.0f) << "angles are not scaled";
    EXPECT_EQ(E->MaxVelocity, FVector(2, 4, 6));
    EXPECT_EQ(E->StartSphereRadius.Max, 9.0f);
    EXPECT_EQ(E->StartOffset, FVector(1, 1, 1));
    EXPECT_EQ(P(E, 0).Location, Live);

    E->CleanUp();
    EXPECT_EQ(E->Particles.Num(), 0);
    EXPECT_FALSE(E->EmitterFlags & EF_Initialized);
}

TEST_F(ParticleEmitterTest, RateSpawningCarriesTheFractionAndDropsWhatThePoolCannotHold)
{
    UParticleEmitter* E = NewEmitter(8);
    E->Lifetime = {5.0f, 5.0f};
    // 0.3 carried plus 10 x 0.25 makes 2.8: two particles are spawned and 0.8 is returned for the
    // next call.
    EXPECT_NEAR(E->SpawnParticles(0.3f, 10.0f, 0.25f), 0.8f, 1e-5f);
    ASSERT_EQ(E->ActiveParticles, 2);
    // The first particle falls due when the carried 0.3 reaches 1, at 0.7 / 10 = 0.07 s, so it is
    // 0.25 - 0.07 = 0.18 s old at the end of the step. The second falls due 0.1 s later and is
    // 0.08 s old.
    EXPECT_NEAR(P(E, 0).Time, 0.18f, 1e-5f);
    EXPECT_NEAR(P(E, 1).Time, 0.08f, 1e-5f);
    EXPECT_EQ(P(E, 0).Flags, (DWORD)(PTF_Active | PTF_JustSpawned));
    EXPECT_EQ(E->ParticleIndex, 2);

    UParticleEmitter* Small = NewEmitter(4);
    // 0.5 plus 10 makes 10.5. Four particles fit, and the six that don't are not carried over:
    // only the fraction of 0.5 comes back.
    EXPECT_NEAR(Small->SpawnParticles(0.5f, 10.0f, 1.0f), 0.5f, 1e-5f) << "Total - 10";
    EXPECT_EQ(Small->ActiveParticles, 4);
    // Four spawns bring the index back to 0; ten would have left it at 2.
    EXPECT_EQ(Small->ParticleIndex, 0) << "the ring wrapped";
    EXPECT_EQ(Small->SpawnParticles(0.5f, 0.0f, 1.0f), 0.0f) << "no rate drops the fraction";
    Small->SpawningDisabled = 1;
    EXPECT_EQ(Small->SpawnParticles(0.5f, 10.0f, 1.0f), 0.0f);
}

// Pins which random draw feeds which property. Adding, dropping or moving a draw in SpawnParticle
// shifts all the later ones and fails here. Vector ranges are drawn Z first, then Y, then X, so X
// takes the highest index of its three.
TEST_F(ParticleEmitterTest, OneSpawnDrawsInTheFixedOrder)
{
    UParticleEmitter* E = NewEmitter(2);
    E->StartShape = PSS_Box;
    E->StartBoxRange = {{1, 2}, {3, 4}, {5, 6}};
    E->ColorMultiplierRange = {{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}};
    E->StartVelocityRange = {{10, 20}, {30, 40}, {50, 60}};
    E->Lifetime = {2.0f, 3.0f};
    E->StartAge = {0.0f, 0.1f};
    E->MassRange = {1.0f, 4.0f};
    E->StartSizeRange = {{7, 8}, {9, 10}, {11, 12}};
    E->StartSpinRange = {{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}};
    E->SpinRateRange = {{1, 2}, {3, 4}, {5, 6}};
    E->SpinDirectionChance = FVector(0.5f, 0.5f, 0.5f);
    E->bRandomSubdivision = 1;
    E->USubdivisions = 4;
    E->VSubdivisions = 2;
    // Absolute space keeps the owner's (100, 200, 300) out of the location, which is then the box
    // draw alone.
    E->CoordinateSystem = PCS_Absolute;
    const std::vector<FLOAT> R = ScriptedDraws(21);
    E->SpawnParticle(0, 0.0f, 0, 0, FVector(0, 0, 0));
    // A reference, so after the second spawn into slot 0 below it shows that spawn's values.
    const FParticle& Q = P(E, 0);
    // Box Z, Y, X; colour; velocity; life; age; mass; size; spin; rate;
    // directions; cell.
    EXPECT_EQ(Q.Location, FVector(DrawOf({1, 2}, R[2]), DrawOf({3, 4}, R[1]), DrawOf({5, 6}, R[0])));
    EXPECT_EQ(Q.ColorMultiplier, FVector(DrawOf({0.1f, 0.2f}, R[5]), DrawOf({0.3f, 0.4f}, R[4]),
                                         DrawOf({0.5f, 0.6f}, R[3])));
    EXPECT_EQ(Q.Velocity, FVector(DrawOf({10, 20}, R[8]), DrawOf({30, 40}, R[7]), DrawOf({50, 60}, R[6])));
    EXPECT_EQ(Q.MaxLifetime, DrawOf({2, 3}, R[9]));
    EXPECT_EQ(Q.Time, DrawOf({0, 0.1f}, R[10]));
    // The particle stores the reciprocal of the mass drawn.
    EXPECT_EQ(Q.InvMass, 1.0f / DrawOf({1, 4}, R[11]));
    EXPECT_EQ(Q.StartSize, FVector(DrawOf({7, 8}, R[14]), DrawOf({9, 10}, R[13]), DrawOf({11, 12}, R[12])));
    // The range is in turns and the particle holds rotation units, hence the factor of 65535.
    EXPECT_EQ(Q.StartSpin.X, DrawOf({0.1f, 0.2f}, R[17]) * 65535.0f);
    // Magnitudes only, without the factor or the sign. They stay valid for the second spawn,
    // because the same seed gives the same first 21 draws.
    const FLOAT Rates[3] = {DrawOf({1, 2}, R[20]), DrawOf({3, 4}, R[19]), DrawOf({5, 6}, R[18])};
    // The spin directions take draws 21 to 23, the cell draw 24.
    const std::vector<FLOAT> More = ScriptedDraws(25);
    E->SpawnParticle(0, 0.0f, 0, 0, FVector(0, 0, 0));
    // A draw below the chance of 0.5 turns the spin negative. Unlike the ranges, the directions
    // are drawn X first: draw 21 is for X, 22 for Y and 23 for Z.
    for (INT Axis = 0; Axis < 3; Axis++)
        EXPECT_EQ(Q.SpinRate[Axis], (0.5f > More[21 + Axis] ? -Rates[Axis] : Rates[Axis]) * 65535.0f) << Axis;
    // The draw picks one of 4 x 2 = 8 cells by truncation: 0.6 gives 4.8 and so cell 4.
    EXPECT_EQ(Q.Subdivision, appTrunc(2.0f * (4.0f * More[24])));
    EXPECT_EQ(E->SpawnCount, 2);
}

TEST_F(ParticleEmitterTest, StartShapesAndOffsets)
{
    UParticleEmitter* E = NewEmitter(64);
    E->StartOffset = FVector(10, 0, 0);
    E->StartShape = PSS_Sphere;
    E->StartSphereRadius = {5.0f, 5.0f};
    E->CoordinateSystem = PCS_Absolute;
    // The direction is random but the radius is fixed, so the distance from the offset is checked
    // over 32 draws rather than any one location.
    for (INT i = 0; i < 32; i++)
    {
        E->SpawnParticle(i, 0.0f, 0, 0, FVector(0, 0, 0));
        EXPECT_NEAR((P(E, i).Location - E->StartOffset).Size(), 5.0f, 1e-4f);
    }
    // Radius 0 on the polar shape: the offset counts twice.
    E->StartShape = PSS_Polar;
    E->StartPolarRange = {{0, 360}, {0, 180}, {0, 0}};
    E->SpawnParticle(0, 0.0f, 0, 0, FVector(0, 0, 0));
    EXPECT_EQ(P(E, 0).Location, FVector(20, 0, 0));
    // A polar radius along Z with no angles.
    E->StartOffset = FVector(0, 0, 0);
    E->StartPolarRange = {{0, 0}, {0, 0}, {3, 3}};
    E->SpawnParticle(0, 0.0f, 0, 0, FVector(0, 0, 0));
    EXPECT_NEAR((P(E, 0).Location - FVector(0, 0, 3)).Size(), 0.0f, 1e-4f);

    // World space adds the owner's location, its motion over the spawn
    // time and the global offset; spawn flags 3 add neither.
    E->StartShape = 99;
    E->StartOffset = FVector(1, 2, 3);
    E->CoordinateSystem = PCS_World;
    E->GlobalOffset = FVector(0, 0, 50);
    Actor->Velocity = FVector(10, 0, 0);
    // X is 100 + 1 + 10 x 0.5 = 106, Y is 200 + 2 = 202 and Z is 300 + 3 + 50 = 353. With shape 99
    // the start point is the offset alone.
    E->SpawnParticle(0, 0.5f, 0, 0, FVector(0, 0, 0));
    EXPECT_EQ(P(E, 0).Location, FVector(106, 202, 353));
    E->StartVelocityRange = {{4, 4}, {0, 0}, {0, 0}};
    // X is 1000 + 1 + 4 x 0.5 = 1003. StartLocation is taken before the velocity is applied and so
    // stays at 1001.
    E->SpawnParticle(1, 0.5f, 0, 3, FVector(1000, 0, 0));
    EXPECT_EQ(P(E, 1).Location, FVector(1003, 2, 3)) << "offset, local offset and velocity times spawn time";
    EXPECT_EQ(P(E, 1).StartLocation, FVector(1001, 2, 3));
    // A new particle starts with this marker instead of a height, so that 0 can be a real floor.
    EXPECT_EQ(P(E, 1).FloorHeight, PARTICLE_NO_FLOOR);

    // A zero mass keeps InvMass 0; a uniform size copies X.
    E->bUniformSize = 1;
    E->StartSizeRange = {{2, 2}, {7, 7}, {9, 9}};
    E->SpawnParticle(2, 0.0f, 0, 0, FVector(0, 0, 0));
    // MassRange is not set in this test. Dividing by a zero mass would give infinity, so the
    // reciprocal is left at 0.
    EXPECT_EQ(P(E, 2).InvMass, 0.0f);
    EXPECT_EQ(P(E, 2).Size, FVector(2, 2, 2));
}

// The emitter is reused from case to case, so each one inherits the settings before it: the
// coordinate system stays relative from its first change on, which keeps the owner's location out
// of the later results.
TEST_F(ParticleEmitterTest, VelocityDirectionsAndOrientation)
{
    UParticleEmitter* E = NewEmitter(4);
    // An offset along Z alone makes the radial direction exactly the Z axis.
    E->StartOffset = FVector(0, 0, 10);
    E->VelocityDirection = PVD_Radial;
    E->StartRadialSpeed = {5.0f, 5.0f};
    E->SpawnParticle(0, 0.0f, 0, 0, FVector(0, 0, 0));
    EXPECT_NEAR((P(E, 0).Velocity - FVector(0, 0, -5)).Size(), 0.0f, 1e-4f) << "towards the owner in world space";
    E->CoordinateSystem = PCS_Relative;
    E->SpawnParticle(0, 0.0f, 0, 0, FVector(0, 0, 0));
    EXPECT_NEAR((P(E, 0).Velocity - FVector(0, 0, 5)).Size(), 0.0f, 1e-4f) << "away in relative space";
    E->VelocityDirection = PVD_Scaled;
    E->StartVelocityRange = {{3, 3}, {3, 3}, {3, 3}};
    E->SpawnParticle(0, 0.0f, 0, 0, FVector(0, 0, 0));
    // The range of 3 on every axis is multiplied by the unit direction (0, 0, 1), so X and Y drop
    // out.
    EXPECT_NEAR((P(E, 0).Velocity - FVector(0, 0, 3)).Size(), 0.0f, 1e-4f);
    E->VelocityDirection = PVD_Reversed;
    E->SpawnParticle(0, 0.0f, 0, 0, FVector(0, 0, 0));
    EXPECT_NEAR((P(E, 0).Velocity - FVector(0, 0, -3)).Size(), 0.0f, 1e-4f);

    // The owner's yaw of a quarter turn, then the offset's.
    E->VelocityDirection = PVD_None;
    E->StartOffset = FVector(10, 0, 0);
    E->StartVelocityRange = {{0, 0}, {0, 0}, {0, 0}};
    E->OrientationSource = POS_Owner;
    Actor->Rotation = FRotator(0, 16384, 0);
    E->OrientationOffset = FRotator(0, 16384, 0);
    E->SpawnParticle(0, 0.0f, 0, 0, FVector(0, 0, 0));
    // Each yaw of 16384 is a quarter turn: (10, 0, 0) goes to (0, 10, 0) and then to (-10, 0, 0).
    EXPECT_NEAR((P(E, 0).Location - FVector(-10, 0, 0)).Size(), 0.0f, 1e-3f);
    E->OrientationSource = POS_Normal;
    E->OrientationNormal = FVector(0, 0, 1);
    E->SpawnParticle(0, 0.0f, 0, 0, FVector(0, 0, 0));
    EXPECT_NEAR((P(E, 0).Location - FVector(0, 0, 10)).Size(), 0.0f, 1e-2f) << "X turned onto the normal";
    E->NormalAxis = PNA_AlongZ;
    E->SpawnParticle(0, 0.0f, 0, 0, FVector(0, 0, 0));
    // Z already lies along the normal, so nothing turns. The yaw offset of the owner case is still
    // set but does not show here, as it would have given (0, 10, 0).
    EXPECT_NEAR((P(E, 0).Location - FVector(10, 0, 0)).Size(), 0.0f, 1e-2f) << "Z along the normal";
}

TEST_F(ParticleEmitterTest, AStartAgeBeyondTheLifetimeStopsRespawningAfterEightAttempts)
{
    UParticleEmitter* E = NewEmitter(2);
    // Age 5 against a life of 1 means that each attempt yields a particle already past its end;
    // without a limit on the attempts the spawn would not finish.
    E->StartAge = {5.0f, 5.0f};
    E->SpawnParticle(0, 0.0f, 0, 0, FVector(0, 0, 0));
    EXPECT_EQ(E->SpawnCount, 8) << "spawned eight times, the last kept";
    EXPECT_EQ(P(E, 0).Time, 5.0f);

    // A start age within the life takes one spawn.
    E->SpawnCount = 0;
    E->StartAge = {0.5f, 0.5f};
    E->SpawnParticle(0, 0.0f, 0, 0, FVector(0, 0, 0));
    EXPECT_EQ(E->SpawnCount, 1);
}

TEST_F(ParticleEmitterTest, SourceEmittersGiveLocationAndVelocity)
{
    UParticleEmitter* Source = NewEmitter(2);
    Source->StartOffset = FVector(0, 0, 40);
    Source->StartVelocityRange = {{7, 7}, {0, 0}, {0, 0}};
    // The source needs a live particle for the other emitter to take its location and velocity
    // from.
    Source->SpawnIndividualParticles(1);
    UParticleEmitter* E = NewEmitter(2);
    E->LocationSourceEmitter = 0;
    E->VelocitySourceEmitter = 0;
    E->InheritedVelocityScale = {{2, 2}, {2, 2}, {2, 2}};
    E->SpawnParticle(0, 0.0f, 0, 0, FVector(0, 0, 0));
    // The source particle's location already contains the owner's, so it is used as it is; adding
    // the owner again would give X = 200.
    EXPECT_EQ(P(E, 0).Location, FVector(100, 200, 340));
    // The inherited velocity is 7 x the scale of 2.
    EXPECT_EQ(P(E, 0).Velocity, FVector(14, 0, 0));
    // An index past the list is clamped by the update, one naming an empty
    // entry is skipped.
    Actor->Emitters.AddItem(nullptr);
    E->LocationSourceEmitter = 9;
    E->UpdateParticles(0.0f);
    // The list holds three entries by now, so 9 becomes 2, the empty one. The next spawn then
    // falls back to the owner's location.
    EXPECT_EQ(E->LocationSourceEmitter, 2);
    E->SpawnParticle(1, 0.0f, 0, 0, FVector(0, 0, 0));
    EXPECT_EQ(P(E, 1).Location, FVector(100, 200, 300));
}

TEST_F(ParticleEmitterTest, UpdateAgesMovesAndRespawns)
{
    UParticleEmitter* E = NewEmitter(4);
    EXPECT_EQ(E->UpdateParticles(0.1f), 0);
    EXPECT_TRUE(E->EmitterFlags & EF_AllDead) << "nothing spawned, no rate";
    E->InitialSpawnRate = 10.0f;
    E->Acceleration = FVector(0, 0, -10);
    E->bCollideWorld = 1;
    F.Level->LineChecks = 0;
    // 10 per second over 0.1 s makes exactly one particle, due at the very end of the step, so its
    // age is 0.
    EXPECT_EQ(E->UpdateParticles(0.1f), 1);
    // Rate-spawned in this update, which walks it without ageing, moving
    // or tracing it.
    EXPECT_EQ(P(E, 0).Time, 0.0f);
    EXPECT_EQ(P(E, 0).Location, FVector(100, 200, 300));
    EXPECT_EQ(F.Level->LineChecks, 0);
    EXPECT_FALSE(P(E, 0).Flags & PTF_JustSpawned);
    EXPECT_EQ(E->BoundingBox.Max, FVector(100, 200, 300));
    // Stops the rate so that the updates below work on this one particle only.
    E->InitialSpawnRate = 0.0f;
    E->UpdateParticles(0.5f);
    EXPECT_NEAR(P(E, 0).Time, 0.5f, 1e-6f);
    // Velocity is advanced before location: -10 x 0.5 = -5, then -5 x 0.5 = -2.5. The other order
    // would not move it in this step.
    EXPECT_NEAR(P(E, 0).Location.Z, 300.0f - 2.5f, 1e-4f);
    EXPECT_EQ(F.Level->LineChecks, 1);
    EXPECT_EQ(F.Level->LineFlags, 0x84u);
    EXPECT_TRUE(E->BoundingBox.IsValid);

    // Respawned in place at (0.3 + age draw) modulo 1, with a further draw.
    E->bRespawnDead = 1;
    E->StartAge = {0.1f, 0.1f};
    P(E, 0).Time = 1.2f;
    E->UpdateParticles(0.1f);
    // 1.2 + 0.1 is 0.3 past the life of 1. The first age draw of 0.1 makes a spawn time of 0.4,
    // and the spawn's own age draw adds another 0.1.
    EXPECT_NEAR(P(E, 0).Time, 0.5f, 1e-5f);
    EXPECT_NEAR(P(E, 0).Location.Z, 300.0f - 10.0f * 0.4f * 0.4f, 1e-4f) << "moved over its spawn time";
    for (INT i = 0; i < 4; i++)
        E->UpdateParticles(0.0f);
    EXPECT_FALSE(E->EmitterFlags & EF_AllDead) << "never all dead while respawning";

    // Without respawning it dies; frozen particles are kept as they are.
    E->bRespawnDead = 0;
    E->MaxUpdateTime = 0.8f;
    P(E, 0).Time = 0.9f;
    EXPECT_EQ(E->UpdateParticles(0.5f), 1) << "frozen, neither aged nor counted dead";
    EXPECT_EQ(P(E, 0).Time, 0.9f);
    E->MaxUpdateTime = 1e6f;
    // With the limit raised again the same step ages it to 1.4, past its life, and the flag is set
    // in that same update.
    EXPECT_EQ(E->UpdateParticles(0.5f), 0);
    EXPECT_TRUE(E->EmitterFlags & EF_AllDead);
}

TEST_F(ParticleEmitterTest, CollisionBouncesPredictsFloorsAndSpawnsIntoAnotherEmitter)
{
    // Created first, so it has index 0, the one CollisionSpawnEmitter names below.
    UParticleEmitter* Sparks = NewEmitter(4);
    UParticleEmitter* E = NewEmitter(4);
    E->CoordinateSystem = PCS_Absolute;
    E->bCollideWorld = 1;
    E->BounceDamping = {{1, 1}, {1, 1}, {0.5f, 0.5f}};
    E->CollisionSpawnEmitter = 0;
    E->CollisionSpawnCount = 2;
    E->StartVelocityRange = {{0, 0}, {0, 0}, {-100, -100}};
    E->SpawnIndividualParticles(1);
    F.Level->bLineBlocked = 1;
    F.Level->LineHitNormal = FVector(0, 0, 1);
    E->UpdateParticles(0.1f);
    EXPECT_EQ(P(E, 0).HitCount, 1);
    // -100 is mirrored to 100 by the upward normal, then scaled by the Z damping of 0.5.
    EXPECT_NEAR(P(E, 0).Velocity.Z, 50.0f, 1e-3f) << "reflected and damped";
    EXPECT_EQ(Sparks->ActiveParticles, 2);
    EXPECT_EQ(P(Sparks, 0).StartLocation, FVector(0, 0, 0.01f)) << "at the hit, off the wall";

    // Bounce limit: the second hit kills the particle, no spawning then.
    E->bLimitBounces = 1;
    E->MaxBounces = {2.0f, 2.0f};
    // HitCount was 1 already, so this hit reaches the limit of 2.
    EXPECT_EQ(E->UpdateParticles(0.1f), 0);
    EXPECT_EQ(Sparks->ActiveParticles, 2);

    // An empty pool as the target receives nothing.
    UParticleEmitter* Empty = NewEmitter(0);
    E->CollisionSpawnEmitter = 2;
    E->bLimitBounces = 0;
    // The bounce limit killed the earlier particle, so a new one is needed to hit something.
    E->SpawnIndividualParticles(1);
    E->UpdateParticles(0.1f);
    EXPECT_EQ(Empty->ActiveParticles, 0);
    EXPECT_EQ(Empty->ParticleIndex, 0);

    // Predicted floor: one long trace stores the floor; the particle lands
    // there later without another trace.
    F.Level->bLineBlocked = 0;
    UParticleEmitter* Drop = NewEmitter(1);
    Drop->CoordinateSystem = PCS_Absolute;
    Drop->bCollideWorld = 1;
    Drop->PredictFloor = 1;
    Drop->FadeOutStart = 0.25f;
    Drop->Lifetime = {5.0f, 5.0f};
    Drop->StartVelocityRange = {{0, 0}, {0, 0}, {-10, -10}};
    Drop->SpawnIndividualParticles(1);
    F.Level->LineChecks = 0;
    F.Level->bLineBlocked = 1;
    Drop->UpdateParticles(0.1f);
    EXPECT_EQ(F.Level->LineChecks, 1);
    // The first step moves the particle to -1, and the trace runs on from there at -10 per second.
    EXPECT_EQ(F.Level->LineEnd.Z, -1.0f - 10.0f * 1024.0f) << "1024 velocity-seconds ahead";
    // Replaces the traced height with a known one. The next step would go from -1 to -6 and so
    // crosses it.
    P(Drop, 0).FloorHeight = -5.0f;
    Drop->UpdateParticles(0.5f);
    EXPECT_EQ(F.Level->LineChecks, 1);
    EXPECT_NEAR(P(Drop, 0).Location.Z, -4.99f, 1e-4f) << "on the floor, bounced off it by 0.01";
    EXPECT_EQ(P(Drop, 0).Velocity, FVector(0, 0, 0));
    // Landing sets the age to FadeOutStart, not to the 0.6 s the particle has lived.
    EXPECT_EQ(P(Drop, 0).Time, 0.25f);
    F.Level->bLineBlocked = 0;
}

TEST_F(ParticleEmitterTest, CollisionPlanesAndSounds)
{
    URecordingAudio* Audio = ConstructObject<URecordingAudio>(URecordingAudio::StaticClass());
    UNullEngine* Engine = ConstructObject<UNullEngine>(UNullEngine::StaticClass());
    Engine->Audio = Audio;
    F.Level->Engine = Engine;
    UParticleEmitter* E = NewEmitter(2);
    E->CoordinateSystem = PCS_Absolute;
    E->bCollidePlanes = 1;
    // The plane is Z = -1.5. At -10 per second the particle is at -1 after the first update and
    // would be at -2 after the second, so only the second one crosses.
    E->CollisionPlanes.AddItem(FPlane(0, 0, 1, -1.5f));
    E->StartVelocityRange = {{0, 0}, {0, 0}, {-10, -10}};
    E->BounceDamping = {{1, 1}, {1, 1}, {1, 1}};
    E->CollisionSound = PSND_Fixed;
    FParticleSound Sound{};
    Sound.Probability = {1.0f, 1.0f};
    E->Sounds.AddItem(Sound);
    // Both the chance and the probability are 1, so the sound plays whatever the draws are.
    E->CollisionSoundChance = {1.0f, 1.0f};
    E->SpawnIndividualParticles(1);
    E->UpdateParticles(0.1f);
    EXPECT_EQ(P(E, 0).HitCount, 0) << "not yet across";
    E->UpdateParticles(0.1f);
    EXPECT_EQ(P(E, 0).HitCount, 1);
    EXPECT_NEAR(P(E, 0).Location.Z, -1.49f, 1e-4f) << "at the plane, off it by 0.01";
    EXPECT_GT(P(E, 0).Velocity.Z, 0.0f);
    ASSERT_EQ(Audio->Calls.size(), 1u);
    EXPECT_EQ(Audio->Calls[0], std::string("PlaySound ") + Actor->GetName() + " None 3 0");
    // The level must let go of the engine before it is deleted, or the fixture would be left with
    // a dangling pointer.
    F.Level->Engine = nullptr;
    delete Engine;
    delete Audio;
}

// The particle lives exactly 1 s, so its Time is also the fraction of life that the colour and
// size keys are looked up by.
TEST_F(ParticleEmitterTest, SizeAndColourOverLife)
{
    UParticleEmitter* E = NewEmitter(1);
    E->ColorMultiplierRange = {{1, 1}, {1, 1}, {1, 1}};
    E->bColorScale = 1;
    E->ColorScale.AddItem({0.5f, FColor(255, 0, 0, 255)});
    E->ColorScale.AddItem({1.0f, FColor(0, 0, 255, 255)});
    E->bSizeScale = 1;
    E->bSizeByAge = 1;
    E->StartSizeRange = {{10, 10}, {10, 10}, {10, 10}};
    E->SpawnIndividualParticles(1);
    const struct
    {
        FLOAT Time;
        FColor Color;
    } Cases[] = {
        {0.25f, FColor(255, 127, 127, 255)},
        {0.5f, FColor(255, 0, 0, 255)},
        {0.75f, FColor(127, 0, 127, 255)},
    };
    for (const auto& C : Cases)
    {
        P(E, 0).Time = C.Time;
        E->UpdateParticles(0.0f);
        EXPECT_EQ(P(E, 0).Color.R, C.Color.R) << C.Time;
        EXPECT_EQ(P(E, 0).Color.G, C.Color.G) << C.Time;
        EXPECT_EQ(P(E, 0).Color.B, C.Color.B) << C.Time;
    }
    P(E, 0).Time = 1.0f;
    E->UpdateParticles(0.0f);
    EXPECT_EQ(P(E, 0).Size, FVector(5, 5, 5)) << "half the size at one second";

    // Keys sharing a time: the later key's value.
    E->bSizeByAge = 0;
    E->SizeScale.AddItem({0.5f, 2.0f});
    E->SizeScale.AddItem({0.5f, 4.0f});
    E->SizeScale.AddItem({1.0f, 3.0f});
    P(E, 0).Time = 0.5f;
    E->UpdateParticles(0.0f);
    // The start size of 10 times 2.0.
    EXPECT_EQ(P(E, 0).Size, FVector(20, 20, 20));
    // The largest scale among the keys, whichever of them applies at the current age.
    EXPECT_EQ(E->MaxSizeScale, 4.0f);

    // Fading out at half strength in the last half of the life.
    E->bColorScale = 0;
    E->bFadeOut = 1;
    E->FadeOutStart = 0.5f;
    E->FadeOutFactor = FPlane(1, 1, 1, 1);
    P(E, 0).Time = 0.75f;
    E->UpdateParticles(0.0f);
    // 0.75 is halfway between the fade's start at 0.5 and the end of life at 1, so half of 255 is
    // left.
    EXPECT_EQ(P(E, 0).Color.R, 127);
    E->DrawStyle = DS_Modulated;
    E->UpdateParticles(0.0f);
    EXPECT_EQ(P(E, 0).Color, FColor(127, 127, 127, 128));
}

TEST_F(ParticleEmitterTest, MovingActorsPushParticlesAlong)
{
    UParticleEmitter* E = NewEmitter(2);
    E->CoordinateSystem = PCS_Absolute;
    // A mass of 1 gives InvMass 1 rather than the 0 that stands for no mass.
    E->MassRange = {1.0f, 1.0f};
    E->SpawnIndividualParticles(2);
    P(E, 1).Location = FVector(0, 0, 500);
    AActor* Pusher = F.Spawn(FVector(-10, 0, 0));
    Pusher->ForceType = 1;
    Pusher->ForceRadius = 100.0f;
    Pusher->ForceScale = 1.0f;
    Pusher->Velocity = FVector(-50, 0, 0);
    // Marked as resting to show that a push wakes the particle.
    P(E, 0).Flags |= PTF_Resting;
    E->HandleActorForce(Pusher, 0.1f);
    EXPECT_LT(P(E, 0).Velocity.X, 0.0f) << "pulled along by an actor moving away";
    EXPECT_FALSE(P(E, 0).Flags & PTF_Resting);
    EXPECT_EQ(P(E, 1).Velocity, FVector(0, 0, 0)) << "outside the radius";
    // Faster than the actor's -50 in the same direction, so there is nothing left for the push to
    // add.
    P(E, 0).Velocity = FVector(-80, 0, 0);
    E->HandleActorForce(Pusher, 0.1f);
    EXPECT_EQ(P(E, 0).Velocity, FVector(-80, 0, 0)) << "already faster";
    Pusher->ForceType = 2;
    P(E, 0).Velocity = FVector(0, 0, 0);
    E->HandleActorForce(Pusher, 0.1f);
    EXPECT_EQ(P(E, 0).Velocity, FVector(0, 0, 0)) << "only force type 1 pushes";
}

TEST_F(ParticleEmitterTest, BulkSpawningAndTheNativesName)
{
    const Native* Spawn = FindEngineUParticleEmitterNative("intUParticleEmitterexecSpawnParticle");
    ASSERT_NE(Spawn, nullptr);
    // An unknown name gives a null result, not some other entry.
    EXPECT_EQ(FindEngineUParticleEmitterNative("intUParticleEmitterexecKill"), nullptr);
    UParticleEmitter* E = NewEmitter(4);
    E->SpawnIndividualParticles(9);
    EXPECT_EQ(E->ActiveParticles, 4) << "clamped to the pool";
    E->Reset();
    E->Owner = Actor;
    E->EmitterFlags |= EF_StopSpawning;
    E->SpawnIndividualParticles(2);
    // The flag holds back spawning by rate, while a direct request for a number of particles still
    // goes through.
    EXPECT_EQ(E->ActiveParticles, 2) << "bulk spawning ignores the stop";
}

TEST_F(ParticleEmitterTest, RangesComeFromTheClassDefaultsAndSurviveConstruction)
{
    // A map stores only what differs from the class defaults: a range left
    // at its default must load as it, not as the constructor's zero.
    UParticleEmitter* Defaults = (UParticleEmitter*)UParticleEmitter::StaticClass()->GetDefaultObject();
    // Checked before anything is changed, so a failure here leaves the defaults untouched.
    ASSERT_NE(Defaults, nullptr);
    const FRangeVector KeptMultiplier = Defaults->ColorMultiplierRange;
    const FRange KeptLifetime = Defaults->Lifetime;
    Defaults->ColorMultiplierRange = {{1, 1}, {0.5f, 1}, {1, 2}};
    Defaults->Lifetime = {3.0f, 5.0f};
    UParticleEmitter* E = ConstructObject<UParticleEmitter>(UParticleEmitter::StaticClass(), F.Package);
    // The default object is shared by the whole class, so it is put back right after construction,
    // before any check. The new emitter holds its own copy, which the checks below read.
    Defaults->ColorMultiplierRange = KeptMultiplier;
    Defaults->Lifetime = KeptLifetime;
    EXPECT_EQ(E->ColorMultiplierRange.Y.Min, 0.5f);
    EXPECT_EQ(E->ColorMultiplierRange.Z.Max, 2.0f);
    EXPECT_EQ(E->Lifetime.Min, 3.0f);
    EXPECT_EQ(E->Lifetime.Max, 5.0f);
}
