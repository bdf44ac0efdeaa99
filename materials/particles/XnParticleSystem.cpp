/*
 * Drives an effect built from a list of particle emitters that share one actor. Tick counts down
 * the timers, updates the emitters, gathers their boxes and then decides whether the effect is
 * destroyed, restarted or finished. Render draws the emitters and passes nearby projectors to the
 * effect's particle material. The two meet in the emitters' EF_Unseen flag: Tick sets it, drawing
 * clears it, and the time unseen can pause updates. Whichever of the two runs first initialises
 * the effect. Kill only stops new particles; a later Tick destroys the actor once the live ones
 * are gone.
 */
#include "materials/particles/XnParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/XnViewport.h"
#include "materials/XnMaterial.h"
#include "render/FRenderInterface.h"
#include "render/projectors/AProjector.h"
#include "render/scene/FSceneNode.h"
#include "render/util/FLineBatcher.h"
#include "script/XnNative.h"
#include "world/XnActCol.h"
#include "world/XnController.h"
#include "world/XnEditorDraw.h"
#include "world/XnEngineNatives.h"
#include "world/XnLevel.h"

IMPLEMENT_CLASS(AEmitter)

namespace
{
// Timers at or below this have run out.
constexpr FLOAT EmitterTimerEpsilon = 1e-5f;
// The render box is handed on when a side moved this far.
constexpr FLOAT RenderBoxSlack = 10.0f;
// Beyond the world: the first tick always hands a new box to the renderer.
constexpr FLOAT NoRenderBox = 524288.0f;
// The force cylinder grows with this margin when the particles outgrow it.
constexpr FLOAT ForceCylinderGrowth = 1.2f;
// The collision hash's query of projectors over the particles.
constexpr DWORD ProjectorQueryFlags = 0x4000;
// Accepted projectors take slots 0 to 3 of the particle material; further hits are ignored.
constexpr INT MaxParticleProjectors = 4;
// The viewer's show flag of particles.
constexpr DWORD ShowParticles = 1u << 24;
constexpr BYTE StencilMark = 128;

// The box addition of emitters: the union of two valid boxes, otherwise a
// copy of the added one (an empty emitter box empties the actor's).
FBox AddEmitterBox(const FBox& Sum, const FBox& Added)
{
    return Sum.IsValid && Added.IsValid ? Sum + Added : Added;
}
} // namespace

// Called here because in a base class destructor virtual calls would no longer reach this class's
// overrides.
AEmitter::~AEmitter() { ConditionalDestroy(); }

void AEmitter::PostLoad()
{
    AActor::PostLoad();
    // The flag depends on the object's name alone, so renaming an effect can switch it.
    bHeatHaze = appStrstr(GetName(), "_disturb") != nullptr;
}

void AEmitter::Spawned()
{
    // PostScriptDestroyed frees the emitters only when this flag is set, so it must go together
    // with the copying below: without the copies, the class's shared emitters would be deleted.
    EmitterActorFlags |= AF_SpawnedAtRunTime;
    // A spawned effect owns its emitters, which it frees when destroyed: it
    // takes copies of those its class names, which other effects of the
    // class share.
    for (INT i = 0; i < Emitters.Num(); i++)
        if (UParticleEmitter* Template = Emitters(i))
            Emitters(i) = Template->MakeCopy(GetOuter());
}

void AEmitter::PostScriptDestroyed()
{
    // Only effects spawned during play own their emitters; a level's keep
    // them for the level.
    if (!(EmitterActorFlags & AF_SpawnedAtRunTime))
        return;
    for (INT i = 0; i < Emitters.Num(); i++)
        if (UParticleEmitter* Emitter = Emitters(i))
        {
            // The slot is cleared before the delete, so the array never holds a pointer to a freed
            // emitter.
            Emitters(i) = nullptr;
            delete Emitter;
        }
    if (UParticleMaterial* Material = ParticleMaterial)
    {
        ParticleMaterial = nullptr;
        delete Material;
    }
}

void AEmitter::RenderEditorInfo(FLevelSceneNode* SceneNode, FRenderInterface* RI, FDynamicActor* FDA)
{
    AActor::RenderEditorInfo(SceneNode, RI, FDA);
    if (GActorEditorDraw.EmitterSprite)
        GActorEditorDraw.EmitterSprite(this, SceneNode, RI, FDA);
}

void AEmitter::Initialize()
{
    // The material and the random draws are made once per effect. The boxes and the spawn timer
    // below are set again on each call.
    if (!Initialized)
    {
        ParticleMaterial = ConstructObject<UParticleMaterial>(UParticleMaterial::StaticClass(),
                                                              (UObject*)GetTransientPackage());
        GlobalOffset = GlobalOffsetRange.Draw();
        ResetTimeLeft = ResetDelayRange.Draw();
        Initialized = 1;
    }
    BoundingBox = FBox(0);
    // The box is inside out, with Min at +524288 and Max at -524288. Even an empty box at the
    // origin differs from it by far more than RenderBoxSlack, which forces the first hand-over in
    // Tick.
    RenderBox = FBox(FVector(NoRenderBox, NoRenderBox, NoRenderBox), FVector(-NoRenderBox, -NoRenderBox, -NoRenderBox));
    // A duration of zero or less sets no limit, since Tick counts down only values above the
    // epsilon.
    SpawnTimeLeft = SpawnDuration;
}

// Live particles play out. Clearing the respawn and reset flags lets the emitters die for good,
// and bAutoDestroy then makes Tick destroy the actor.
void AEmitter::Kill()
{
    for (UParticleEmitter* Emitter : Emitters)
        if (Emitter)
        {
            Emitter->bRespawnDead = 0;
            Emitter->bAutoReset = 0;
            Emitter->bDisableWhenDead = 0;
            Emitter->InitialSpawnRate = 0.0f;
            Emitter->SpawnRate = 0.0f;
            Emitter->KillPending = 1;
        }
    bAutoDestroy = 1;
    bAutoReset = 0;
}

void AEmitter::execKill(FFrame& Stack, void*)
{
    P_FINISH;
    Kill();
}

UBOOL AEmitter::HasGlowingEmitter() const
{
    for (const UParticleEmitter* Emitter : Emitters)
        if (Emitter && Emitter->GlowMaterial)
            return 1;
    return 0;
}

// Returns 0 only when the base actor's tick does. The order matters: emitters update first,
// because the force cylinder, the end-of-life choice and the render box all use their combined
// results.
UBOOL AEmitter::Tick(FLOAT DeltaTime, ELevelTick TickType)
{
    if (EmitterActorFlags & AF_Finished)
        return 1;
    if (!AActor::Tick(DeltaTime, TickType))
        return 0;
    if (!Initialized)
        Initialize();
    // A hidden effect stands still: its spawn timer, delays and particles resume where they
    // stopped.
    if (bHidden || TickType == LEVELTICK_ViewportsOnly)
        return 1;

    BoundingBox = FBox(0);
    EmitterActorFlags &= ~AF_HasProjectedEmitters;
    if (SpawnTimeLeft > EmitterTimerEpsilon)
    {
        SpawnTimeLeft -= DeltaTime;
        if (SpawnTimeLeft <= EmitterTimerEpsilon)
        {
            for (UParticleEmitter* Emitter : Emitters)
                if (Emitter)
                    Emitter->EmitterFlags |= EF_StopSpawning;
            // A negative value keeps this block from running again until a reset sets the timer
            // anew.
            SpawnTimeLeft = -1.0f;
        }
    }

    // Null and disabled emitters change none of these, so a list of nothing else ends with both
    // bAllDead and bNoneRan set.
    UBOOL bAllDead = 1, bAnyForces = 0, bNoneRan = 1;
    for (INT i = 0; i < Emitters.Num(); i++)
    {
        UParticleEmitter* E = Emitters(i);
        if (!E || E->bDisabled)
            continue;
        if (E->bAcceptsProjectors)
            EmitterActorFlags |= AF_HasProjectedEmitters;
        E->Owner = this;
        bNoneRan = 0;
        // Initialising resets the emitter, which clears the owner just set:
        // this tick's warm-up and update do nothing.
        if (!(E->EmitterFlags & EF_Initialized))
            E->Initialize(E->MaxParticles);

        // A waiting emitter counts as alive, so the effect can't end before it starts. The
        // overshoot isn't carried over: with 0.05 left and a DeltaTime of 0.1, the delay becomes 0
        // and the update below still gets the full 0.1.
        if (E->StartDelayLeft != 0.0f)
        {
            E->StartDelayLeft -= DeltaTime;
            if (E->StartDelayLeft > 0.0f)
            {
                bAllDead = 0;
                continue;
            }
            E->StartDelayLeft = 0.0f;
        }
        E->GlobalOffset = GlobalOffset;

        if (!(E->EmitterFlags & EF_WarmedUp) && E->WarmupRate != 0.0f && E->WarmupLifetimes != 0.0f)
        {
            // A rate of 10, 2 lifetimes and a Lifetime of 1 to 3 give 10 * 2 * 2 = 40 calls of 0.1
            // seconds each.
            const FLOAT Calls = E->WarmupRate * E->WarmupLifetimes * ((E->Lifetime.Min + E->Lifetime.Max) / 2.0f);
            // Converting an out-of-range float to INT is undefined, so huge values are capped
            // first. Negative and NaN results give no calls.
            const INT Count = Calls >= 2147483647.0f ? 0x7FFFFFFF : Calls > 0.0f ? (INT)Calls : 0;
            for (INT Call = 0; Call < Count; Call++)
                E->UpdateParticles(1.0f / E->WarmupRate);
            E->EmitterFlags |= EF_WarmedUp;
        }

        if (!(E->EmitterFlags & EF_AllDead))
        {
            // A flag still set from the previous tick means the emitter wasn't drawn in between.
            // Past the timeout its update is skipped, yet it still counts as alive, so an effect
            // out of view is neither destroyed nor restarted.
            if (E->EmitterFlags & EF_Unseen)
                E->UnseenTime += DeltaTime;
            else
                E->UnseenTime = 0.0f;
            if (E->InactiveTimeout == 0.0f || E->UnseenTime <= E->InactiveTimeout)
                E->UpdateParticles(DeltaTime);
            E->EmitterFlags |= EF_Unseen;
            bAllDead = 0;
            if (E->bActorForces)
            {
                bAnyForces = 1;
                for (INT k = 0; k < Touching.Num(); k++)
                    if (AActor* Other = Touching(k); Other && Other->ForceType)
                        E->HandleActorForce(Other, DeltaTime);
            }
        }
        else if (E->bAutoReset && !bAutoReset)
        {
            E->AutoResetLeft -= DeltaTime;
            if (!(E->AutoResetLeft > 0.0f))
            {
                E->AutoResetLeft = E->AutoResetDelay.Draw();
                E->Reset();
            }
        }
        else if (E->bDisableWhenDead && !bAutoDestroy)
            E->bDisabled = 1;

        // Tested again because the update or reset above may have changed the flag; dead emitters
        // add nothing to the box.
        if (!(E->EmitterFlags & EF_AllDead))
            BoundingBox = AddEmitterBox(BoundingBox, E->BoundingBox);
    }

    if (bAnyForces)
    {
        if (!(EmitterActorFlags & AF_ForceCollision))
        {
            SetCollision(1, 0, 0);
            FVector Extent;
            // The cylinder is centred on the actor, so each half size reaches to the farther side
            // of the box.
            for (INT Axis = 0; Axis < 3; Axis++)
                Extent[Axis] = std::max(fabsf(BoundingBox.Min[Axis] - Location[Axis]),
                                        fabsf(BoundingBox.Max[Axis] - Location[Axis]));
            const FLOAT Radius = appSqrt(Extent.X * Extent.X + Extent.Y * Extent.Y);
            const FLOAT Height = Extent.Z;
            // Sizes only grow. Extents of 30 and 40 give a radius of 50; if ForceRadius was 40 it
            // becomes 60. This is worked out only when collision is switched on, not on later
            // ticks while it stays on.
            if (Radius > ForceRadius || Height > ForceHeight)
            {
                if (Radius > ForceRadius)
                    ForceRadius = ForceCylinderGrowth * Radius;
                if (Height > ForceHeight)
                    ForceHeight = ForceCylinderGrowth * Height;
                SetCollisionSize(ForceRadius, ForceHeight);
            }
            EmitterActorFlags |= AF_ForceCollision;
        }
    }
    else if (EmitterActorFlags & AF_ForceCollision)
    {
        // The flag shows that this code turned collision on, so an effect that never used forces
        // keeps its own collision settings.
        SetCollision(0, 0, 0);
        EmitterActorFlags &= ~AF_ForceCollision;
    }

    if (bAllDead)
    {
        // Destruction needs at least one emitter that was neither null nor disabled this tick, and
        // it takes precedence over an automatic reset.
        if (!bNoneRan && Emitters.Num() && bAutoDestroy)
        {
            if (XLevel)
                XLevel->DestroyActor(this);
            // Leaves at once so that nothing below touches the destroyed actor.
            return 1;
        }
        if (bAutoReset && !bAutoDestroy)
        {
            ResetTimeLeft -= DeltaTime;
            if (!(ResetTimeLeft > 0.0f))
            {
                GlobalOffset = GlobalOffsetRange.Draw();
                ResetTimeLeft = ResetDelayRange.Draw();
                for (UParticleEmitter* Emitter : Emitters)
                    if (Emitter)
                        Emitter->Reset();
                SpawnTimeLeft = SpawnDuration;
            }
        }
        // With neither a restart nor destruction to wait for, later ticks return at the top.
        if (!bAutoReset && !bAutoDestroy)
            EmitterActorFlags |= AF_Finished;
    }

    // The comparison is with the box last handed on, so small moves add up: a side moving 4 units
    // a tick triggers the update on the third, at 12.
    for (INT Axis = 0; Axis < 3; Axis++)
        if (fabsf(BoundingBox.Min[Axis] - RenderBox.Min[Axis]) >= RenderBoxSlack ||
            fabsf(BoundingBox.Max[Axis] - RenderBox.Max[Axis]) >= RenderBoxSlack)
        {
            RenderBox = BoundingBox;
            UpdateRenderData();
            break;
        }
    return 1;
}

void AEmitter::Render(FDynamicActor* DynActor, FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights,
                      FRenderInterface* RI, INT GlowPass)
{
    if (!Initialized)
    {
        // An effect drawn before its first tick is only set up; nothing is drawn this time.
        Initialize();
        return;
    }
    if (bHidden || !RI)
        return;
    if (EmitterActorFlags & AF_HasProjectedEmitters)
        CheckForProjectors();
    const UViewport* Viewport = SceneNode ? SceneNode->Viewport : nullptr;
    // Without a viewer the flags are 0, so no emitter is drawn and none is marked seen by this
    // pass.
    const DWORD ShowFlags = Viewport && Viewport->Actor ? Viewport->Actor->ShowFlags : 0;
    const auto Stencil = [RI](DWORD Ref, DWORD Mask, INT PassOp) {
        RI->SetStencilOp((ECompareFunction)8, Ref, Mask, (EStencilOp)1, (EStencilOp)1, (EStencilOp)PassOp, StencilMark);
    };
    for (INT i = 0; i < Emitters.Num(); i++)
    {
        UParticleEmitter* E = Emitters(i);
        if (!E)
            continue;
        E->Owner = this;
        // Each push needs its pop, so disabled emitters pass through the whole block and only the
        // draw itself is conditional.
        RI->PushState();
        // A texture that writes the stencil takes precedence over bNoStencilMark, and an emitter
        // without a texture always gets the last setting.
        if (E->Texture && E->Texture->bStencilWriter)
            Stencil(StencilMark, StencilMark, 3);
        else if (E->Texture && E->bNoStencilMark)
            Stencil(0, StencilMark, 1);
        else
            Stencil(0, StencilMark, 3);
        if (!E->bDisabled && (ShowFlags & ShowParticles))
            E->RenderParticles(DynActor, SceneNode, Lights, RI, GlowPass);
        Stencil(0, 0, 1);
        RI->PopState();
    }
    if (Viewport && Viewport->bShowBounds)
    {
        FMatrix Identity = FMatrix::Identity;
        RI->SetTransform(TT_LocalToWorld, Identity);
        FLineBatcher Lines(RI);
        Lines.DrawBox(BoundingBox, FColor(255, 255, 0, 255));
    }
}

INT AEmitter::CheckForProjectors()
{
    INT Count = 0;
    if (XLevel && XLevel->Hash)
    {
        // The hit list is allocated from GMem and is released by the Pop below, so no hit may be
        // used after it.
        FMemStackMark Mark(GMem);
        const FVector Extent = (BoundingBox.Max - BoundingBox.Min) * 0.5f;
        for (FCheckResult* Hit = XLevel->Hash->ActorPointCheck(GMem, Location, Extent, ProjectorQueryFlags, 0, 0, nullptr);
             Hit && Count < MaxParticleProjectors; Hit = Hit->Next)
        {
            AProjector* Projector = Cast<AProjector>(Hit->Actor);
            // A projector with no ReceiverTag accepts any effect; otherwise the tag must equal
            // this actor's.
            if (!Projector || !(Projector->ProjectorFlags & AProjector::bOntoParticles) ||
                (Projector->ReceiverTag != NAME_None && Projector->ReceiverTag != Tag) || !ParticleMaterial)
                continue;
            // Count rises only for accepted projectors, so the slots stay contiguous from 0.
            Projector->UpdateParticleMaterial(ParticleMaterial, Count++);
        }
        Mark.Pop();
    }
    // Written even when nothing was found, so projectors from an earlier draw don't linger.
    if (ParticleMaterial)
        ParticleMaterial->NumProjectors = Count;
    return Count;
}

// The row of nulls ends the table; new natives go before it.
const FEngineNativeEntry GEngineAEmitterNatives[] = {
    {"intAEmitterexecKill", &NativeThunk<AEmitter, &AEmitter::execKill>},
    {nullptr, nullptr}};

const Native* FindEngineAEmitterNative(const char* Name) { return FindInTable(GEngineAEmitterNatives, Name); }
