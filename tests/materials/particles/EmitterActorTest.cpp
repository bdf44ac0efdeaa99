// The emitter actor: its tick over its emitters (delays, warm-up, timers,
// reset, destruction), its box, Kill, its projectors and its draw.
#include <gtest/gtest.h>

#include "core/XnPackage.h"
#include "materials/XnMaterial.h"
#include "materials/particles/XnParticleSystem.h"
#include "render/projectors/AProjector.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/RecordingRenderInterface.h"
#include "world/XnEngineNatives.h"

namespace
{
// Matches at the start of the recorded text only, so a call is counted whatever its arguments are.
INT CountCalls(const FRecordingRenderInterface& RI, const std::string& Prefix)
{
    INT Count = 0;
    for (const std::string& Call : RI.Calls)
        Count += Call.rfind(Prefix, 0) == 0;
    return Count;
}

// Builds actors and emitters by hand and advances them in fixed ticks, so the expected states
// follow from adding up tick lengths against lifetimes and delays.
class EmitterActorTest : public ::testing::Test
{
protected:
    FCollisionFixture F;

    AEmitter* NewActor(FVector Location = FVector(0, 0, 0))
    {
        AEmitter* A = F.Spawn<AEmitter>(Location);
        A->DrawType = DT_Particle;
        return A;
    }
    // An emitter of Count particles living Life seconds, spawning Rate per
    // second while its pool fills.
    UParticleEmitter* NewEmitter(AEmitter* A, INT Count = 4, FLOAT Life = 1.0f, FLOAT Rate = 0.0f)
    {
        UParticleEmitter* E = ConstructObject<UParticleEmitter>(UParticleEmitter::StaticClass(), F.Package);
        E->MaxParticles = Count;
        E->Lifetime = {Life, Life};
        E->MaxUpdateTime = 1e6f;
        // These are indices into the actor's emitter list, where 0 would name the first emitter;
        // -1 names none.
        E->LocationSourceEmitter = E->VelocitySourceEmitter = E->CollisionSpawnEmitter = -1;
        E->InitialSpawnRate = Rate;
        E->CoordinateSystem = PCS_World;
        // Initialised here, so the actor's first tick finds the emitter ready and runs it at once.
        // Initialising leaves Owner unset, which is why tests that spawn particles before a tick
        // assign it themselves.
        E->Initialize(Count);
        A->Emitters.AddItem(E);
        return E;
    }
    static void Run(AEmitter* A, INT Ticks, FLOAT Delta = 0.1f)
    {
        // Stops as soon as the actor is marked deleted, so a destroyed actor is not ticked again.
        for (INT i = 0; i < Ticks && !A->bDeleteMe; i++)
            A->Tick(Delta, LEVELTICK_All);
    }
};
} // namespace

TEST_F(EmitterActorTest, AutoDestroyWaitsForTheLastParticleAndForEnabledEmitters)
{
    AEmitter* Idle = NewActor();
    Idle->bAutoDestroy = 1;
    NewEmitter(Idle)->bDisabled = 1;
    Run(Idle, 20);
    EXPECT_FALSE(Idle->bDeleteMe) << "all disabled: never destroyed";

    AEmitter* A = NewActor();
    UParticleEmitter* E = NewEmitter(A, 2, 1.0f, 0.0f);
    E->StartDelay = {0.35f, 0.35f};
    // The delay was changed after NewEmitter had initialised the emitter, so a reset makes it
    // start over with the new value. Three ticks reach 0.3 seconds, just short of 0.35.
    E->Reset();
    A->bAutoDestroy = 1;
    Run(A, 3);
    EXPECT_FALSE(A->bDeleteMe) << "waiting for its start";
    EXPECT_FALSE(A->BoundingBox.IsValid) << "a waiting emitter adds no box";
    E->Owner = A;
    // The rate is zero, so these two are the only particles. They live one second: five more ticks
    // leave them alive, and a further ten take them well past their end.
    E->SpawnIndividualParticles(2);
    A->Kill();
    EXPECT_TRUE(E->KillPending);
    EXPECT_EQ(E->SpawnRate, 0.0f);
    Run(A, 5);
    EXPECT_FALSE(A->bDeleteMe) << "particles still alive";
    EXPECT_TRUE(A->BoundingBox.IsValid);
    Run(A, 10);
    EXPECT_TRUE(A->bDeleteMe) << "destroyed after the last particle died";

    // An emitter that fills its pool at its automatic rate never counts as
    // all dead after Kill while the pool is not full.
    AEmitter* Auto = NewActor();
    // Particles live 100 seconds and the test covers about 3.2, so none dies of age and the pool
    // of 100 stays partly filled.
    UParticleEmitter* Filling = NewEmitter(Auto, 100, 100.0f);
    Filling->bAutoInitialRate = 1;
    Run(Auto, 2);
    Auto->Kill();
    Run(Auto, 30);
    EXPECT_FALSE(Auto->bDeleteMe);
    EXPECT_FALSE(Filling->EmitterFlags & EF_AllDead);
}

TEST_F(EmitterActorTest, SpawnDurationStopsSpawningAndRespawning)
{
    AEmitter* A = NewActor();
    A->SpawnDuration = 2.0f;
    UParticleEmitter* E = NewEmitter(A, 4, 0.5f, 8.0f);
    E->bRespawnDead = 1;
    E->SpawnRate = 8.0f;
    // 19 ticks make 1.9 seconds and two more make 2.1. The checks sit either side of the 2 second
    // limit, because a sum of 0.1 steps may not hit it exactly.
    Run(A, 19);
    EXPECT_FALSE(E->EmitterFlags & EF_StopSpawning);
    Run(A, 2);
    EXPECT_TRUE(E->EmitterFlags & EF_StopSpawning);
    EXPECT_EQ(A->SpawnTimeLeft, -1.0f);
    // Another second is twice the 0.5 second lifetime, so particles alive when spawning stopped
    // have expired unless they were respawned.
    Run(A, 10);
    EXPECT_EQ(E->UpdateParticles(0.0f), 0) << "respawning ended with the spawning";
    EXPECT_FALSE(A->EmitterActorFlags & AF_Finished) << "never all dead with bRespawnDead";

    // Same emitter settings without a spawn duration: 5 seconds of ticks must not stop the
    // spawning.
    AEmitter* Unlimited = NewActor();
    UParticleEmitter* Forever = NewEmitter(Unlimited, 4, 0.5f, 8.0f);
    Run(Unlimited, 50);
    EXPECT_FALSE(Forever->EmitterFlags & EF_StopSpawning);
}

TEST_F(EmitterActorTest, TheFirstTickInitialisesAndTheBoxMovesInStepsOfTen)
{
    AEmitter* A = NewActor(FVector(50, 0, 0));
    UParticleEmitter* Ready = NewEmitter(A, 4, 5.0f, 10.0f);
    UParticleEmitter* Fresh = NewEmitter(A, 4, 5.0f, 10.0f);
    Fresh->WarmupRate = 10.0f;
    Fresh->WarmupLifetimes = 1.0f;
    // Undoes the initialisation done by NewEmitter, so the actor's first tick has to initialise
    // this emitter while Ready simply runs. The two take different paths through the same tick.
    Fresh->CleanUp();
    A->Tick(0.2f, LEVELTICK_All);
    EXPECT_TRUE(A->Initialized);
    ASSERT_NE(A->ParticleMaterial, nullptr);
    EXPECT_TRUE(Fresh->EmitterFlags & EF_Initialized);
    EXPECT_EQ(Fresh->Owner, nullptr) << "its reset cleared the owner just set";
    EXPECT_EQ(Fresh->ActiveParticles, 0) << "no warm-up, no update";
    EXPECT_TRUE(Fresh->EmitterFlags & EF_WarmedUp) << "warm-up marked done";
    EXPECT_FALSE(A->BoundingBox.IsValid) << "its empty box replaced the actor's";
    EXPECT_GT(Ready->ActiveParticles, 0);
    A->Tick(0.2f, LEVELTICK_All);
    EXPECT_GT(Fresh->ActiveParticles, 0) << "it runs from the next tick";
    ASSERT_TRUE(A->BoundingBox.IsValid);
    EXPECT_EQ(A->RenderBox.Min, A->BoundingBox.Min);

    // A box moving less than ten units keeps the render box.
    const FBox Before = A->RenderBox;
    // Zero-length ticks keep time still, so only the actor's location moves the box. From 50 to 55
    // is under ten units and the render box stays; 70 is 20 units away and it follows.
    A->Location = FVector(55, 0, 0);
    A->Tick(0.0f, LEVELTICK_All);
    EXPECT_EQ(A->RenderBox.Min, Before.Min);
    A->Location = FVector(70, 0, 0);
    A->Tick(0.0f, LEVELTICK_All);
    EXPECT_EQ(A->RenderBox.Max.X, 70.0f);
    EXPECT_TRUE(A->HasGlowMaterial() == 0);
    Ready->GlowMaterial = A->ParticleMaterial;
    EXPECT_TRUE(A->HasGlowMaterial());
}

TEST_F(EmitterActorTest, EmittersResetOrDisableWhenDead)
{
    AEmitter* A = NewActor();
    UParticleEmitter* Resetting = NewEmitter(A, 1, 0.2f);
    Resetting->bAutoReset = 1;
    // The particle dies after about 0.2 seconds and the reset comes 0.25 later. At 0.4 seconds the
    // emitter is therefore still dead, and by 0.6 it has been reset.
    Resetting->AutoResetDelay = {0.25f, 0.25f};
    Resetting->Reset();
    UParticleEmitter* Disabling = NewEmitter(A, 1, 0.2f);
    Disabling->bDisableWhenDead = 1;
    // A long-lived one keeps the actor from finishing.
    NewEmitter(A, 1, 100.0f);
    for (UParticleEmitter* E : A->Emitters)
    {
        E->Owner = A;
        E->SpawnIndividualParticles(1);
    }
    Run(A, 4);
    EXPECT_TRUE(Disabling->bDisabled);
    EXPECT_TRUE(Resetting->EmitterFlags & EF_AllDead);
    Run(A, 2);
    EXPECT_FALSE(Resetting->EmitterFlags & EF_AllDead) << "reset after its delay";

    // The actor's own reset restarts every emitter after its delay.
    AEmitter* B = NewActor();
    B->bAutoReset = 1;
    B->ResetDelayRange = {0.3f, 0.3f};
    UParticleEmitter* E = NewEmitter(B, 1, 0.1f);
    E->Owner = B;
    E->SpawnIndividualParticles(1);
    B->Tick(0.2f, LEVELTICK_All);
    // Clearing the flag lets Initialize run a second time, now on an actor whose only emitter is
    // already dead. The dead state must survive that, and only the reset delay may end it.
    B->Initialized = 0;
    B->Initialize();
    EXPECT_TRUE(E->EmitterFlags & EF_AllDead);
    // One tick reaches 0.2 seconds, short of the 0.3 delay; the second passes it.
    B->Tick(0.2f, LEVELTICK_All);
    B->Tick(0.2f, LEVELTICK_All);
    EXPECT_FALSE(E->EmitterFlags & EF_AllDead);
    EXPECT_FALSE(B->EmitterActorFlags & AF_Finished);
}

TEST_F(EmitterActorTest, ActorForcesSwitchCollisionOnAndOff)
{
    AEmitter* A = NewActor();
    UParticleEmitter* E = NewEmitter(A, 2, 5.0f);
    E->bActorForces = 1;
    E->Owner = A;
    // Equal bounds pin the particle at (30, 40, 20) from the actor. Its horizontal distance is 50,
    // and the expected radius 60 and height 24 are 50 and 20 enlarged by a factor of 1.2.
    E->StartBoxRange = {{30, 30}, {40, 40}, {20, 20}};
    E->SpawnIndividualParticles(1);
    A->Tick(0.1f, LEVELTICK_All);
    EXPECT_TRUE(A->EmitterActorFlags & AF_ForceCollision);
    EXPECT_TRUE(A->bCollideActors);
    EXPECT_FALSE(A->bBlockActors);
    EXPECT_FLOAT_EQ(A->ForceRadius, 60.0f);
    EXPECT_FLOAT_EQ(A->ForceHeight, 24.0f);
    EXPECT_FLOAT_EQ(A->CollisionRadius, 60.0f);
    // Collision follows the emitters on each tick, so dropping the setting must also take back the
    // collision that the actor switched on.
    E->bActorForces = 0;
    A->Tick(0.1f, LEVELTICK_All);
    EXPECT_FALSE(A->EmitterActorFlags & AF_ForceCollision);
    EXPECT_FALSE(A->bCollideActors);
}

TEST_F(EmitterActorTest, RunTimeEffectsOwnAndFreeTheirEmitters)
{
    // A level's effect keeps its emitters when destroyed.
    AEmitter* Placed = NewActor();
    // Without this flag the actor counts as placed in the level, and destroying it must leave the
    // emitter list as it was.
    Placed->EmitterActorFlags &= ~AF_SpawnedAtRunTime;
    UParticleEmitter* Kept = NewEmitter(Placed);
    F.Level->DestroyActor(Placed);
    EXPECT_EQ(Placed->Emitters(0), Kept);

    // Spawned effects take copies of the emitters their class names (which
    // the level adds before Spawned) and free them: the class's and the
    // other effect's stay.
    UParticleEmitter* Template = ConstructObject<UParticleEmitter>(UParticleEmitter::StaticClass(), F.Package);
    Template->MaxParticles = 3;
    Template->Lifetime = {1.0f, 1.0f};
    Template->Initialize(3);
    AEmitter* One = NewActor();
    AEmitter* Two = NewActor();
    for (AEmitter* A : {One, Two})
    {
        // Stands in for the level's step of adding the class's emitters. Spawned then replaces the
        // entry with a copy, so the shared template is not what the effect runs or frees.
        A->Emitters.AddItem(Template);
        A->Spawned();
    }
    ASSERT_EQ(One->Emitters.Num(), 1);
    EXPECT_TRUE(One->EmitterActorFlags & AF_SpawnedAtRunTime);
    EXPECT_NE(One->Emitters(0), Template);
    EXPECT_NE(One->Emitters(0), Two->Emitters(0));
    EXPECT_EQ(One->Emitters(0)->MaxParticles, 3);
    // One tick gives the copy its own particle pool, so the destruction below has something to
    // free.
    Run(One, 1);
    EXPECT_EQ(One->Emitters(0)->Particles.Num(), 3);
    UParticleEmitter* Second = Two->Emitters(0);
    F.Level->DestroyActor(One);
    // The entry is set to null rather than removed, so the list keeps its length after
    // destruction.
    EXPECT_EQ(One->Emitters(0), nullptr);
    EXPECT_EQ(One->ParticleMaterial, nullptr);
    // The template still has its three particles, so the destroyed copy did not share its pool.
    EXPECT_EQ(Template->Particles.Num(), 3);
    EXPECT_EQ(Two->Emitters(0), Second);
    F.Level->DestroyActor(Two);
    // Neither effect owns the template, so the test frees it after both are gone.
    delete Template;
}

TEST_F(EmitterActorTest, AtMostFourProjectorsReachTheParticleMaterial)
{
    AEmitter* A = NewActor();
    UParticleEmitter* E = NewEmitter(A, 2, 5.0f);
    E->bAcceptsProjectors = 1;
    A->Tag = FName("Smoke");
    for (INT i = 0; i < 6; i++)
    {
        AProjector* P = F.Spawn<AProjector>(FVector(0, 0, 0));
        P->ProjectorFlags = AProjector::bOntoParticles;
        P->VolumeBox = FBox(FVector(-100, -100, -100), FVector(100, 100, 100));
        // The last projector asks for a tag the actor does not have; the other five name none and
        // accept it. That leaves one more than the limit of four, so the limit itself is tested.
        P->ReceiverTag = i == 5 ? FName("Other") : NAME_None;
        P->SetCollision(1, 0, 0);
    }
    // The tick marks the actor as having emitters that accept projectors, before the projectors
    // are gathered.
    A->Tick(0.1f, LEVELTICK_All);
    EXPECT_TRUE(A->EmitterActorFlags & AF_HasProjectedEmitters);
    EXPECT_EQ(A->CheckForProjectors(), 4);
    EXPECT_EQ(A->ParticleMaterial->NumProjectors, 4);
}

TEST_F(EmitterActorTest, RenderSetsTheStencilAndDrawsShownEmitters)
{
    AEmitter* A = NewActor();
    UParticleEmitter* E = NewEmitter(A);
    UParticleEmitter* Hidden = NewEmitter(A);
    Hidden->bDisabled = 1;
    FRecordingRenderInterface RI;
    A->Render(nullptr, nullptr, nullptr, &RI, 0);
    EXPECT_TRUE(A->Initialized) << "the first draw initialises and draws nothing";
    EXPECT_TRUE(RI.Calls.empty());
    // Set by hand so that it can serve as evidence: it has to be still set after a render that
    // skips the drawing.
    E->EmitterFlags |= EF_Unseen;
    A->Render(nullptr, nullptr, nullptr, &RI, 0);
    // These counts belong to the second render alone, since the first recorded nothing. Pushes and
    // pops balance, with two stencil calls to each pair.
    EXPECT_EQ(CountCalls(RI, "PushState"), 2);
    EXPECT_EQ(CountCalls(RI, "PopState"), 2);
    EXPECT_EQ(CountCalls(RI, "SetStencilOp"), 4);
    EXPECT_EQ(RI.Calls[1], "SetStencilOp(8, 0x0, 0x80, 1, 1, 3, 0x80)") << "no texture: mark the stencil";
    EXPECT_EQ(RI.Calls[2], "SetStencilOp(8, 0x0, 0x0, 1, 1, 1, 0x80)");
    EXPECT_TRUE(E->EmitterFlags & EF_Unseen) << "not drawn without the viewer's particle flag";
    // No tick has run in this test, so the owner can only have been set by rendering.
    EXPECT_EQ(E->Owner, A);
}

TEST_F(EmitterActorTest, TheKillNativeAndHeatHaze)
{
    EXPECT_NE(FindEngineAEmitterNative("intAEmitterexecKill"), nullptr);
    // A name without a registered native has to give null rather than some other function.
    EXPECT_EQ(FindEngineAEmitterNative("intAEmitterexecSpawnParticle"), nullptr);
    // The actor's name is what matters here: the class is the ordinary emitter. PostLoad is called
    // by hand because a spawned actor is not loaded from a package.
    AEmitter* A = (AEmitter*)F.Level->SpawnActor(AEmitter::StaticClass(), FName("Fire_disturb"));
    ASSERT_NE(A, nullptr);
    A->PostLoad();
    EXPECT_TRUE(A->bHeatHaze);
}
