/*
 * Runs the simulation that the particle emitters share: a fixed pool used as a ring, into which
 * particles spawn and in which they age, move, collide and take size and colour. Initialize sizes
 * the pool and clears Owner, which must be set before anything spawns or updates. UpdateParticles
 * first spawns the frame's new particles, then walks the slots, leaving the bounding box, the
 * largest size scale and the all-dead flag for its users. ActiveParticles counts the slots the
 * ring has reached, not the living. Emitters of one owner can read or spawn into each other by
 * index.
 */
#include "materials/particles/XnParticleEmitter.h"

#include <algorithm>
#include <cmath>

#include "core/FMalloc.h"
#include "engine/XnEngine.h"
#include "materials/particles/XnParticleSystem.h"
#include "script/XnNative.h"
#include "sound/XnAudioSubsystem.h"
#include "world/XnActCol.h"
#include "world/XnEngineNatives.h"
#include "world/XnLevel.h"

IMPLEMENT_CLASS(UParticleEmitter)

namespace
{
// The allocator's debug category of the particle pools.
constexpr int ParticleMemTag = 22;
// A spawn whose start age outlives its lifetime is drawn again, at most
// this many times in all; the last draw is kept.
constexpr INT MaxSpawnAttempts = 8;
// The level's line check of a particle: world geometry and movers.
constexpr DWORD ParticleTraceFlags = 0x84;
// How far ahead a PredictFloor particle looks for its floor, in seconds of
// its velocity.
constexpr FLOAT PredictFloorSeconds = 1024.0f;
// The effects slot of the audio subsystem.
constexpr ESoundSlot ParticleSoundSlot = 3;

// The unit vector of V, or zero when V is too short to have a direction.
FVector UnitOrZero(const FVector& V)
{
    // The limit is on the squared length, so vectors shorter than about 0.0003 give zero and the
    // division never sees a zero length.
    const FLOAT SizeSquared = V.SizeSquared();
    return SizeSquared < 1e-7f ? FVector(0, 0, 0) : V * (1.0f / appSqrt(SizeSquared));
}

FVector Times(const FVector& A, const FVector& B) { return FVector(A.X * B.X, A.Y * B.Y, A.Z * B.Z); }

// -1, 0 or 1: the side of the plane a point lies on.
INT PlaneSide(const FPlane& Plane, const FVector& Point)
{
    // W is the plane's distance along its normal: for (0, 0, 1) with W = 10, a point at z = 12
    // gives 1 and one at z = 8 gives -1. A point exactly on the plane is a side of its own, so
    // leaving the plane counts as a change.
    const FLOAT D = Plane.X * Point.X + Plane.Y * Point.Y + Plane.Z * Point.Z - Plane.W;
    return D > 0.0f ? 1 : D < 0.0f ? -1 : 0;
}

// The interpolation weight between two scale keys at relative time T; 1
// where the keys share their time (nothing to interpolate between).
FLOAT KeyAlpha(FLOAT PrevTime, FLOAT KeyTime, FLOAT T)
{
    if (KeyTime == 0.0f || KeyTime == PrevTime)
        return 1.0f;
    // Keys at 0.25 and 0.75 with T = 0.5 give 0.5. The test above keeps the divisor from being
    // zero.
    return (T - PrevTime) / (KeyTime - PrevTime);
}

BYTE ClampByte(FLOAT V) { return (BYTE)appTrunc(std::clamp(V, 0.0f, 255.0f)); }

// A product truncated to an integer of which the low eight bits are kept.
BYTE LowByte(FLOAT V) { return (BYTE)appTrunc(V); }
} // namespace

// Runs from Max down to Min: the range 2 to 6 with a draw of 0.25 gives 5. Swapped ends work the
// same way, and equal ends give that value.
FLOAT FRange::Draw() const { return Max + (Min - Max) * appFrand(); }

// Three statements fix the order Z, Y, X. As constructor arguments the draws would have no set
// order in C++, and the same random sequence could give other vectors.
FVector FRangeVector::Draw() const
{
    const FLOAT DrawnZ = Z.Draw();
    const FLOAT DrawnY = Y.Draw();
    const FLOAT DrawnX = X.Draw();
    return FVector(DrawnX, DrawnY, DrawnZ);
}

/*-----------------------------------------------------------------------------
	Lifecycle.
-----------------------------------------------------------------------------*/

UParticleEmitter::~UParticleEmitter() { ConditionalDestroy(); }

void UParticleEmitter::Initialize(INT InMaxParticles)
{
    FMemDebugScope Tag(ParticleMemTag);
    // A negative count from a damaged package is an empty pool.
    const INT Count = std::max(InMaxParticles, 0);
    // Added slots are zeroed and therefore inactive. Kept slots still hold old particles, but
    // Reset sets the ring back to its start, so the update reaches a slot only after the ring has
    // passed it again.
    if (Particles.Num() < Count)
        Particles.AddZeroed(Count - Particles.Num());
    else if (Particles.Num() > Count)
        Particles.Remove(Count, Particles.Num() - Count);
    Particles.Shrink();
    Reset();
    ScaledCollisionExtent = CollisionExtent;
    MaxActiveParticles = Count;
    EmitterFlags = (EmitterFlags | EF_Initialized) & ~EF_Unseen;
}

// Sets back the counters and draws new delays without touching the slots or SpawnFraction. Owner
// is dropped too, so whoever resets the emitter has to set it again.
void UParticleEmitter::Reset()
{
    ActiveParticles = 0;
    ParticleIndex = 0;
    SpawnCount = 0;
    EmitterFlags &= ~(EF_AllDead | EF_WarmedUp);
    Owner = nullptr;
    StartDelayLeft = StartDelay.Draw();
    AutoResetLeft = AutoResetDelay.Draw();
}

void UParticleEmitter::CleanUp()
{
    // MaxActiveParticles keeps its value after the pool is emptied, which is why walks and spawns
    // also check Particles.Num().
    Particles.Empty();
    ActiveParticles = 0;
    ParticleIndex = 0;
    EmitterFlags &= ~EF_Initialized;
    if (RenderData)
        appFree(RenderData);
    // Nulled so that another CleanUp, such as the one in Destroy, does not free the buffer twice.
    RenderData = nullptr;
}

// Uses this emitter as the template for the new object. The copy has no pool and no owner until
// Initialize runs and Owner is set.
UParticleEmitter* UParticleEmitter::MakeCopy(UObject* InOuter) const
{
    UParticleEmitter* Copy = (UParticleEmitter*)StaticConstructObject(GetClass(), InOuter, NAME_None, 0,
                                                                      (UObject*)this);
    Copy->ForgetCopiedState();
    return Copy;
}

// The array header is overwritten, not emptied: Empty would free memory the original still uses.
// This must happen before anything cleans up or destroys the copy. It is virtual so that derived
// emitters can drop their own run-time arrays.
void UParticleEmitter::ForgetCopiedState()
{
    // The settings are copied with their arrays; the native pool and render
    // buffer came along as the original's pointers: the copy has none.
    appMemset(&Particles, 0, (INT)sizeof(Particles));
    RenderData = nullptr;
    Owner = nullptr;
    EmitterFlags = 0;
    ActiveParticles = ParticleIndex = MaxActiveParticles = 0;
}

void UParticleEmitter::Scale(FLOAT Factor)
{
    for (FRangeVector* R : {&StartBoxRange, &StartSizeRange, &StartVelocityRange})
        for (FRange* Axis : {&R->X, &R->Y, &R->Z})
        {
            Axis->Min *= Factor;
            Axis->Max *= Factor;
        }
    MaxVelocity *= Factor;
    // Only Z of the polar range is a length; X and Y are angles in degrees and must not be scaled.
    StartPolarRange.Z.Min *= Factor;
    StartPolarRange.Z.Max *= Factor;
}

void UParticleEmitter::PostLoad()
{
    UObject::PostLoad();
    FMemDebugScope Tag(ParticleMemTag);
    // Initialize is virtual, so a derived emitter sets up its own run-time data here as well.
    Initialize(MaxParticles);
}

void UParticleEmitter::PostEditChange()
{
    UObject::PostEditChange();
    if (MaxParticles != Particles.Num() || bResetOnEdit)
    {
        CleanUp();
        Initialize(MaxParticles);
    }
    if (bCollidePlanes)
        for (FPlane& Plane : CollisionPlanes)
        {
            // The plane test, the bounce and the push off the surface all need a unit normal. W
            // stays as entered and is read as the distance along that normal: (0, 0, 2) with W =
            // 10 becomes the plane z = 10. A normal of almost no length is left alone, as dividing
            // by it would blow up.
            const FLOAT Size = appSqrt(Plane.X * Plane.X + Plane.Y * Plane.Y + Plane.Z * Plane.Z);
            if (Size >= 1e-7f)
            {
                Plane.X /= Size;
                Plane.Y /= Size;
                Plane.Z /= Size;
            }
        }
}

void UParticleEmitter::Destroy()
{
    CleanUp();
    UObject::Destroy();
}

INT UParticleEmitter::RenderParticles(FDynamicActor*, FLevelSceneNode*, TList<FDynamicLight*>*, FRenderInterface*, INT)
{
    // Being drawn is what clears the unseen mark, so an override has to call this.
    EmitterFlags &= ~EF_Unseen;
    return 0;
}

/*-----------------------------------------------------------------------------
	Spawning.
-----------------------------------------------------------------------------*/

void UParticleEmitter::AdvanceRing()
{
    // Grows until the ring has gone round once, then stays. In a pool of 4, three spawns give a
    // count of 3 and index 3; the fourth gives 4 and index 0, and the fifth takes slot 0 over
    // while the count stays 4.
    ActiveParticles = std::max(ActiveParticles, ParticleIndex + 1);
    // An empty pool has no ring to go round.
    ParticleIndex = MaxActiveParticles > 0 ? (ParticleIndex + 1) % MaxActiveParticles : 0;
}

// The answer can be null for a missing owner, an index out of range or an empty entry, so callers
// must test it.
UParticleEmitter* UParticleEmitter::OwnerEmitter(INT Index) const
{
    if (!Owner || Index < 0 || Index >= Owner->Emitters.Num())
        return nullptr;
    return Owner->Emitters(Index);
}

FLOAT UParticleEmitter::SpawnParticles(FLOAT OldLeftover, FLOAT Rate, FLOAT DeltaTime)
{
    // Written as a negated comparison so that a rate that is not a number is refused too.
    if (SpawningDisabled || !(Rate > 0.0f) || !Owner)
        return 0.0f;
    const FLOAT Total = OldLeftover + Rate * DeltaTime;
    const FLOAT Whole = truncf(Total);
    const FLOAT Leftover = Total - Whole;
    const FLOAT Step = 1.0f / Rate;
    // The age of the frame's first particle at the end of the frame. With a leftover of 0.5, a
    // rate of 10 and a frame of 0.25 s, Total is 3 and Step 0.1, so First is 0.2 and the three
    // particles get ages 0.2, 0.1 and 0. Spacing them this way avoids a clump at each frame.
    const FLOAT First = DeltaTime + OldLeftover * Step - Step;
    // Particles beyond the pool are dropped, not carried.
    const INT Count = Whole >= (FLOAT)MaxActiveParticles ? MaxActiveParticles : Whole > 0.0f ? (INT)Whole : 0;
    const FVector Zero(0, 0, 0);
    for (INT i = 0; i < Count; i++)
    {
        SpawnParticle(ParticleIndex, First - (FLOAT)i * Step, PTF_JustSpawned, 0, Zero);
        AdvanceRing();
    }
    return Leftover;
}

void UParticleEmitter::SpawnParticle(INT Index, FLOAT SpawnTime, INT Flags, INT SpawnFlags, const FVector& LocalOffset)
{
    if (Index < 0 || Index >= Particles.Num())
        return;
    const FVector Zero(0, 0, 0);
    if (!SpawnOnce(Index, SpawnTime, Flags, SpawnFlags, LocalOffset))
        return;
    // A start age beyond the drawn lifetime spawns the slot again with new
    // draws, a bounded number of times.
    for (INT Attempt = 1; Attempt < MaxSpawnAttempts; Attempt++)
    {
        const FParticle& P = Particles(Index);
        if (!(P.Time > P.MaxLifetime) || P.MaxLifetime == 0.0f)
            break;
        // Folds the age into the lifetime just drawn: 5 s against a lifetime of 2 s becomes 1 s.
        // The next spawn draws a new lifetime and start age, so the result can be too old again,
        // hence the loop. A zero lifetime has left the loop before this division.
        SpawnTime = appFmod(SpawnTime, P.MaxLifetime);
        if (!SpawnOnce(Index, SpawnTime, 0, 0, Zero))
            break;
    }
    EmitterFlags &= ~EF_AllDead;
}

// Turns a vector from emitter space by the chosen source. The owner's rotation is applied before
// the offset. Locations pass bNormalAxis as 1 and velocities pass 0, so NormalAxis affects only
// where particles start.
FVector UParticleEmitter::Orient(const FVector& V, UBOOL bNormalAxis) const
{
    switch (OrientationSource)
    {
    case POS_Owner:
        return FRotationMatrix(OrientationOffset).TransformNormal(FRotationMatrix(Owner->Rotation).TransformNormal(V));
    case POS_Offset:
        return FRotationMatrix(OrientationOffset).TransformNormal(V);
    case POS_Normal:
    {
        FRotator Rotation = OrientationNormal.Rotation();
        // Rotation() points the X axis along the normal; a quarter turn less pitch points Z there
        // instead. A normal of (0, 0, 1) has a pitch of 16384, which becomes 0, so a shape
        // modelled with Z up stays upright.
        if (bNormalAxis && NormalAxis == PNA_AlongZ)
            Rotation.Pitch -= 16384;
        return FRotationMatrix(Rotation).TransformNormal(V);
    }
    default:
        return V;
    }
}

UBOOL UParticleEmitter::SpawnOnce(INT Index, FLOAT SpawnTime, INT Flags, INT SpawnFlags, const FVector& LocalOffset)
{
    // A refusal leaves the slot exactly as it was, and the caller sees 0. The code below relies on
    // Owner being set.
    if (SpawningDisabled || MaxParticles == 0 || !Owner || KillPending || Lifetime.Max <= 0.0f)
        return 0;
    FParticle& P = Particles(Index);

    P.Location = StartOffset;
    switch (StartShape)
    {
    case PSS_Box:
        P.Location += StartBoxRange.Draw();
        break;
    case PSS_Sphere:
    {
        // The rejection loop picks a direction only; the radius is drawn.
        FVector V;
        FLOAT Size;
        // Tries are repeated until the point lies inside the unit ball, as the corners of the cube
        // would favour the diagonals. Points nearer than 0.1 are refused because the length is
        // divided by.
        do
        {
            const FLOAT R1 = appFrand();
            const FLOAT R2 = appFrand();
            const FLOAT R3 = appFrand();
            V = FVector(1.0f - 2.0f * R1, 1.0f - 2.0f * R2, 1.0f - 2.0f * R3);
            Size = V.Size();
        } while (!(Size >= 0.1f && Size <= 1.0f));
        P.Location += V * (StartSphereRadius.Draw() / Size);
        break;
    }
    case PSS_Polar:
    {
        const FVector Polar = StartPolarRange.Draw();
        // Degrees to rotator units, 65536 to a turn: 90 degrees comes to 16383, just short of a
        // quarter turn.
        const INT Azimuth = appTrunc(Polar.X * 3.1415f / 180.0f * 65536.0f / 6.283185f);
        // Measured from the Z axis: 0 is straight up and 90 degrees lies in the XY plane.
        const INT Elevation = appTrunc(Polar.Y * 3.1415f / 180.0f * 65536.0f / 6.283185f);
        const FLOAT SinE = GMath.SinLookup(Elevation);
        P.Location += StartOffset + FVector(GMath.CosLookup(Azimuth) * SinE, GMath.SinLookup(Azimuth) * SinE,
                                            GMath.CosLookup(Elevation)) *
                                        Polar.Z;
        break;
    }
    default:
        break;
    }
    SpawnCount++;

    if (LocationSourceEmitter >= 0)
        if (UParticleEmitter* Source = OwnerEmitter(LocationSourceEmitter); Source && Source->ActiveParticles > 0)
        {
            // Takes the source's slots in turn: with 3 active, spawns 4, 5 and 6 use slots 1, 2
            // and 0. The unsigned remainder cannot be negative, whatever the counter holds.
            const INT From = (INT)((DWORD)SpawnCount % (DWORD)Source->ActiveParticles);
            if (From < Source->Particles.Num())
                P.Location += Source->Particles(From).Location - Owner->Location;
        }
    // Must come before the owner's location is added, or that location would be rotated about the
    // world's origin as well.
    P.Location = Orient(P.Location, 1);
    // Bit 2 of SpawnFlags leaves out the owner's location and bit 1 leaves out GlobalOffset.
    // Collision spawning passes both, because its LocalOffset is already a point in the world.
    if (CoordinateSystem == PCS_World && !(SpawnFlags & 2))
        P.Location += Owner->Location + Owner->Velocity * SpawnTime;
    if (!(SpawnFlags & 1))
        P.Location += GlobalOffset;
    P.Location += LocalOffset;
    P.OldLocation = P.StartLocation = P.Location;

    P.ColorMultiplier = ColorMultiplierRange.Draw();
    P.Velocity = StartVelocityRange.Draw();
    P.MaxLifetime = Lifetime.Draw();
    P.Time = SpawnTime + StartAge.Draw();
    P.HitCount = 0;
    P.Flags = (DWORD)Flags | PTF_Active;
    P.InvMass = MassRange.Draw();
    P.StartSize = StartSizeRange.Draw();
    if (bUniformSize)
        P.StartSize.Y = P.StartSize.Z = P.StartSize.X;
    P.Size = P.StartSize;
    P.Velocity += Acceleration * SpawnTime;
    // Forgets the floor found for the slot's previous particle, so a new one is looked for.
    P.FloorHeight = PARTICLE_NO_FLOOR;
    P.Velocity = Orient(P.Velocity, 0);

    if (VelocityDirection != PVD_None)
    {
        // A particle exactly at the centre gets a zero direction: the reversed and scaled modes
        // then stop it, and the radial mode adds nothing.
        const FVector Direction =
            UnitOrZero(CoordinateSystem == PCS_Relative ? P.Location : Owner->Location - P.Location);
        switch (VelocityDirection)
        {
        case PVD_Reversed:
            P.Velocity = Times(-P.Velocity, Direction);
            break;
        case PVD_Scaled:
            P.Velocity = Times(P.Velocity, Direction);
            break;
        case PVD_Radial:
            P.Velocity += Direction * StartRadialSpeed.Draw();
            break;
        default:
            break;
        }
    }
    if (VelocitySourceEmitter >= 0)
        if (UParticleEmitter* Source = OwnerEmitter(VelocitySourceEmitter); Source && Source->ActiveParticles > 0)
        {
            // The same count as for the location, so when both indices name one emitter, place and
            // speed come from the same source particle.
            const INT From = (INT)((DWORD)SpawnCount % (DWORD)Source->ActiveParticles);
            const FVector Scale = InheritedVelocityScale.Draw();
            if (From < Source->Particles.Num())
                P.Velocity += Times(Scale, Source->Particles(From).Velocity);
        }
    // Carries the particle on to where it should be at its age, using the final velocity.
    // OldLocation stays at the spawn point.
    P.Location += P.Velocity * SpawnTime;
    // MassRange draws a mass, turned here into its inverse. A mass of 0 stays 0, which
    // HandleActorForce reads as not to be pushed.
    if (P.InvMass != 0.0f)
        P.InvMass = 1.0f / P.InvMass;

    P.StartSpin = StartSpinRange.Draw();
    P.SpinRate = SpinRateRange.Draw();
    // The chance that an axis spins the other way: 0 never flips it, 0.5 flips about half of the
    // particles.
    for (INT Axis = 0; Axis < 3; Axis++)
        if (SpinDirectionChance[Axis] > appFrand())
            P.SpinRate[Axis] = -P.SpinRate[Axis];
    // Spins are set in turns and kept in rotator units: a quarter turn is stored as 16383.75.
    P.StartSpin *= 65535.0f;
    P.SpinRate *= 65535.0f;

    if (bRandomSubdivision)
    {
        const FLOAT R = appFrand();
        // With start 4, end 8 and a draw of 0.5 the choice is 6. An end of 0 means the whole grid:
        // 4 by 2 with the same draw gives 4.
        P.Subdivision = SubdivisionEnd != 0
                            ? appTrunc((FLOAT)SubdivisionStart + (FLOAT)(SubdivisionEnd - SubdivisionStart) * R)
                            : appTrunc((FLOAT)VSubdivisions * ((FLOAT)USubdivisions * R));
    }
    else
        P.Subdivision = -1;
    return 1;
}

void UParticleEmitter::SpawnIndividualParticles(INT Count)
{
    // More than the pool holds would only overwrite particles spawned by this same call.
    Count = std::min(std::max(Count, 0), MaxActiveParticles);
    const FVector Zero(0, 0, 0);
    for (INT i = 0; i < Count; i++)
    {
        SpawnParticle(ParticleIndex, 0.0f, 0, 0, Zero);
        AdvanceRing();
    }
}

void UParticleEmitter::execSpawnParticle(FFrame& Stack, void*)
{
    P_GET_INT(Amount);
    P_FINISH;
    // The flag is tested after the parameters have been read, so the script's code pointer moves
    // on even when nothing spawns.
    if (!(EmitterFlags & EF_StopSpawning))
        SpawnIndividualParticles(Amount);
}

/*-----------------------------------------------------------------------------
	The update.
-----------------------------------------------------------------------------*/

void UParticleEmitter::PlayCollisionSound(FParticle& P)
{
    ULevel* Level = Owner->XLevel;
    UAudioSubsystem* Audio = Level && Level->Engine ? Level->Engine->Audio : nullptr;
    if (CollisionSound == PSND_None || Sounds.Num() == 0 || !Audio)
        return;
    // Start counts up per emitter or per particle, or stays 0 for the other modes. HitCount is
    // read before the bounce raises it, so a particle's first hit uses 0.
    INT Start = 0;
    if (CollisionSound == PSND_EmitterSequence)
        Start = CollisionSoundCounter++;
    else if (CollisionSound == PSND_ParticleSequence)
        Start = P.HitCount;
    const FLOAT Low = std::min(CollisionSoundIndex.Min, CollisionSoundIndex.Max);
    const FLOAT High = std::max(CollisionSoundIndex.Min, CollisionSoundIndex.Max);
    const INT Span = High - Low == 0.0f ? Sounds.Num() : std::max(appTrunc(1.0f + (High - Low)), 1);
    // For indices 2 to 4 the span is 3, so a Start of 7 leaves 1 and picks sound 3. Equal ends
    // make the span the whole list. The clamp keeps a range wider than the list inside it.
    const INT Index = std::clamp(appTrunc((FLOAT)(INT)((DWORD)Start % (DWORD)Span) + CollisionSoundIndex.Min), 0,
                            Sounds.Num() - 1);
    const FLOAT Probability = Sounds(Index).Probability.Draw();
    const FLOAT Chance = CollisionSoundChance.Draw();
    if (appSRand() <= Probability * Chance)
        Audio->PlaySound(Owner, Sounds(Index).Sound, ParticleSoundSlot, 0);
}

// Advances the emitter by one frame and answers the particles alive. Each slot goes through the
// same steps in order: age, respawn or move, collide, then size, colour, box and velocity limits.
// The later steps use what the earlier ones left, so their order matters.
INT UParticleEmitter::UpdateParticles(FLOAT DeltaTime)
{
    BoundingBox = FBox(0);
    if (!Owner)
        return 0;
    BoundingBox += Owner->Location;

    const INT LastEmitter = Owner->Emitters.Num() - 1;
    // Writes the setting itself: an index past the end becomes the last emitter for good. With an
    // empty list it becomes -1, which turns the link off.
    for (INT* Source : {&LocationSourceEmitter, &VelocitySourceEmitter, &CollisionSpawnEmitter})
        if (*Source >= 0)
            *Source = std::min(*Source, LastEmitter);

    FLOAT Rate = SpawnRate;
    // Until the ring has gone round once, the initial rate applies. The automatic one fills the
    // pool in an average lifetime: 100 particles living 1 to 3 s give 50 a second.
    if (ActiveParticles < MaxActiveParticles)
        Rate = bAutoInitialRate ? (FLOAT)MaxActiveParticles / ((Lifetime.Min + Lifetime.Max) / 2.0f) : InitialSpawnRate;
    if (!(EmitterFlags & EF_StopSpawning) && Rate > 0.0f && !KillPending)
        SpawnFraction = SpawnParticles(SpawnFraction, Rate, DeltaTime);

    const FVector Zero(0, 0, 0);
    const UBOOL bRelative = CoordinateSystem == PCS_Relative;
    ULevel* Level = Owner->XLevel;
    INT DeadCount = 0;
    // The bound is worked out again at each step, because a collision below may spawn into this
    // same emitter and raise ActiveParticles. P stays valid, as spawning never resizes the pool.
    for (INT i = 0; i < std::min(std::min(ActiveParticles, MaxActiveParticles), Particles.Num()); i++)
    {
        FParticle& P = Particles(i);
        // Past MaxUpdateTime a slot is frozen: it still counts in the box but no longer ages,
        // moves or collides.
        if (P.Time > MaxUpdateTime)
        {
            BoundingBox += bRelative ? P.Location + Owner->Location : P.Location;
            continue;
        }
        if (!(P.Flags & PTF_Active))
        {
            DeadCount++;
            continue;
        }
        UBOOL bMoving = !(P.Flags & PTF_Resting) || bRelative;
        // SpawnParticles has already placed this particle at its age for the end of the frame;
        // ageing or moving it now would count the time twice.
        if (P.Flags & PTF_JustSpawned)
        {
            P.Flags &= ~PTF_JustSpawned;
            bMoving = 0;
        }
        else
            P.Time += DeltaTime;

        if (P.Time > P.MaxLifetime)
        {
            if (!bRespawnDead || (EmitterFlags & EF_StopSpawning))
            {
                P.Flags &= ~PTF_Active;
                DeadCount++;
                continue;
            }
            // Time past the end carries over into the next life: an age of 2.1 with a lifetime of
            // 2 starts again at 0.1 plus the StartAge draw.
            FLOAT Time = P.Time - P.MaxLifetime + StartAge.Draw();
            if (P.MaxLifetime != 0.0f)
                Time = appFmod(Time, P.MaxLifetime);
            SpawnParticle(i, Time, 0, 0, Zero);
        }
        else if (bMoving)
        {
            P.Velocity += Acceleration * DeltaTime;
            P.OldLocation = P.Location;
            P.Location += P.Velocity * DeltaTime;
        }

        UBOOL bCollided = 0;
        FVector HitLocation(0, 0, 0), HitNormal(0, 0, 0);
        if (bMoving && !bRelative)
        {
            if (bCollideWorld)
            {
                if (PredictFloor && P.FloorHeight != PARTICLE_NO_FLOOR)
                {
                    if (P.Location.Z <= P.FloorHeight)
                    {
                        P.Time = FadeOutStart;
                        // Taken before the velocity is cleared below, after which there would be
                        // no direction left to take.
                        HitNormal = UnitOrZero(-P.Velocity);
                        bCollided = 1;
                        P.Velocity = Zero;
                        P.Location.Z = P.FloorHeight;
                        HitLocation = P.Location;
                    }
                }
                else if (Level)
                {
                    // With PredictFloor the check looks far ahead along the velocity, and a hit is
                    // kept only as a height. Later frames compare Z with it and need no line
                    // check.
                    const FVector End = PredictFloor ? P.Location + P.Velocity * PredictFloorSeconds : P.Location;
                    // The line check has no thickness, so a hit is moved back by the particle's
                    // extent along its path. With extent 5 and size 2, falling straight down onto
                    // z = 0, the hit lies at z = 10.
                    const FVector Offset =
                        Times(Times(UnitOrZero(P.Location - P.OldLocation), ScaledCollisionExtent), P.Size);
                    FCheckResult Hit(1.0f);
                    // SingleLineCheck answers 0 when something was hit.
                    if (!Level->SingleLineCheck(Hit, Owner, End, P.OldLocation, ParticleTraceFlags, Zero))
                    {
                        if (PredictFloor)
                            P.FloorHeight = Hit.Location.Z;
                        else
                        {
                            bCollided = 1;
                            HitNormal = Hit.Normal;
                            HitLocation = Hit.Location - Offset;
                        }
                    }
                }
            }
            if (bCollidePlanes && !bCollided)
                for (const FPlane& Plane : CollisionPlanes)
                {
                    if (PlaneSide(Plane, P.Location) == PlaneSide(Plane, P.OldLocation))
                        continue;
                    const FVector Normal(Plane.X, Plane.Y, Plane.Z);
                    // How far back from the new location towards the old one the plane lies. For
                    // the plane z = 0, going from z = 3 to z = -1 gives 1 / 4, and a quarter of
                    // the way back is z = 0. The sides differ, so the divisor is not zero.
                    const FLOAT T = (Plane.W - (Normal | P.Location)) / (Normal | (P.OldLocation - P.Location));
                    HitLocation = P.Location + (P.OldLocation - P.Location) * T;
                    HitNormal = Normal;
                    bCollided = 1;
                    break;
                }
        }

        if (bCollided)
        {
            PlayCollisionSound(P);
            UBOOL bBounce = 1;
            // The hit that reaches the limit ends the particle instead of bouncing it: with
            // MaxBounces at 3 it bounces twice and the third hit kills or respawns it. A killed
            // one leaves the loop here and spawns nothing into the other emitter.
            if (bLimitBounces && P.HitCount + 1 >= appTrunc(floorf(MaxBounces.Draw())))
            {
                if (!bRespawnDead || (EmitterFlags & EF_StopSpawning))
                {
                    P.Flags &= ~PTF_Active;
                    DeadCount++;
                    continue;
                }
                SpawnParticle(i, 0.5f * DeltaTime, 0, 0, Zero);
                bBounce = 0;
            }
            if (bBounce)
            {
                // Takes back half of the acceleration added this frame, as if the hit came in the
                // middle of it.
                P.Velocity -= Acceleration * DeltaTime * 0.5f;
                // Mirrors the velocity about the surface: (3, 0, -4) on a floor becomes (3, 0, 4),
                // and damping of 0.5 makes it (1.5, 0, 2).
                P.Velocity -= HitNormal * (2.0f * (P.Velocity | HitNormal));
                P.Velocity = Times(P.Velocity, BounceDamping.Draw());
                if (bDampSpinOnBounce)
                    P.SpinRate = Times(P.SpinRate, SpinDamping.Draw());
                // Set slightly off the surface, with OldLocation the same, so the next check does
                // not start on the surface just hit.
                P.Location = HitLocation + HitNormal * 0.01f;
                P.OldLocation = P.Location;
                P.HitCount++;
            }
            // Spawning into another emitter: one with an empty pool takes
            // nothing.
            if (UParticleEmitter* Target = OwnerEmitter(CollisionSpawnEmitter);
                Target && (Target->EmitterFlags & EF_Initialized) && Target->Owner && DeltaTime != 0.0f &&
                Target->MaxActiveParticles > 0)
                for (INT k = 0; k < CollisionSpawnCount; k++)
                {
                    // Remembered before AdvanceRing moves the index on, since the velocity below
                    // belongs to this slot.
                    const INT Slot = Target->ParticleIndex;
                    Target->SpawnParticle(Slot, DeltaTime, 0, 3, HitLocation + HitNormal * 0.01f);
                    if (bScaleSpawnedVelocity)
                    {
                        const FVector Scale = SpawnedVelocityScale.Draw();
                        if (Slot < Target->Particles.Num())
                            Target->Particles(Slot).Velocity += Times(HitNormal, Scale);
                    }
                    Target->AdvanceRing();
                }
        }

        const FLOAT RelTime = P.MaxLifetime != 0.0f ? std::clamp(P.Time / P.MaxLifetime, 0.0f, 1.0f) : 0.0f;

        FLOAT SizeFactor = 1.0f;
        if (bSizeScale)
        {
            if (bSizeByAge)
                SizeFactor = 1.0f / (1.0f + P.Time);
            else if (P.MaxLifetime != 0.0f)
            {
                // Repeats play the table again within one life: with 1 repeat, a relative time of
                // 0.75 becomes 1.5 and T is 0.5.
                const FLOAT T = appFractional(RelTime * (1.0f + SizeScaleRepeats));
                for (INT k = 0; k < SizeScale.Num(); k++)
                    if (!(SizeScale(k).RelativeTime < T))
                    {
                        // Before the first key the size runs from 1 at time 0: a first key of size
                        // 2 at 0.5 gives 1.5 at T = 0.25. After the last key nothing matches and
                        // the factor stays 1, so a table should reach time 1 to hold its final
                        // size.
                        const FLOAT PrevTime = k ? SizeScale(k - 1).RelativeTime : 0.0f;
                        const FLOAT PrevSize = k ? SizeScale(k - 1).RelativeSize : 1.0f;
                        SizeFactor = Lerp(PrevSize, SizeScale(k).RelativeSize,
                                          KeyAlpha(PrevTime, SizeScale(k).RelativeTime, T));
                        break;
                    }
            }
        }
        // Worked out from StartSize, not the last Size, so scaling does not add up over frames.
        P.Size = P.StartSize * SizeFactor;

        FColor Color(255, 255, 255, 255);
        if (bColorScale && P.MaxLifetime != 0.0f)
        {
            const FLOAT T = appFractional(RelTime * (1.0f + ColorScaleRepeats));
            for (INT k = 0; k < ColorScale.Num(); k++)
                if (!(ColorScale(k).RelativeTime < T))
                {
                    const FLOAT PrevTime = k ? ColorScale(k - 1).RelativeTime : 0.0f;
                    const FColor Prev = k ? ColorScale(k - 1).Color : FColor(255, 255, 255, 255);
                    const FColor& Key = ColorScale(k).Color;
                    const FLOAT Alpha = KeyAlpha(PrevTime, ColorScale(k).RelativeTime, T);
                    Color.R = Lerp(Prev.R, Key.R, Alpha);
                    Color.G = Lerp(Prev.G, Key.G, Alpha);
                    Color.B = Lerp(Prev.B, Key.B, Alpha);
                    Color.A = DrawStyle == DS_AlphaBlend ? Lerp(Prev.A, Key.A, Alpha) : (BYTE)255;
                    break;
                }
        }
        // The product wraps and is not clamped: 200 times 1.5 is 300, stored as 44.
        Color.R = LowByte(Color.R * P.ColorMultiplier.X);
        Color.G = LowByte(Color.G * P.ColorMultiplier.Y);
        Color.B = LowByte(Color.B * P.ColorMultiplier.Z);

        FLOAT Fade = -1.0f;
        const FPlane* Factor = nullptr;
        // Fading out wins where both fades would apply. Fade is the amount to take away, from 0 to
        // 255: a start of 3 s and a lifetime of 5 s give 127.5 at 4 s. The comparison with
        // FadeOutStart prevents a division by zero.
        if (bFadeOut && P.Time > FadeOutStart && P.MaxLifetime != FadeOutStart)
        {
            Fade = (P.Time - FadeOutStart) / (P.MaxLifetime - FadeOutStart) * 255.0f;
            Factor = &FadeOutFactor;
        }
        else if (bFadeIn && P.Time < FadeInEnd && FadeInEnd != 0.0f)
        {
            Fade = (FadeInEnd - P.Time) / FadeInEnd * 255.0f;
            Factor = &FadeInFactor;
        }
        if (Factor)
        {
            if (DrawStyle == DS_Modulated)
            {
                Color.R = Color.G = Color.B = 127;
                Color.A = (BYTE)(255 - appTrunc(Fade * Factor->W));
            }
            else if (DrawStyle == DS_AlphaBlend)
                Color.A = ClampByte(Color.A - Fade * Factor->W);
            else
            {
                Color.R = ClampByte(Color.R - Fade * Factor->X);
                Color.G = ClampByte(Color.G - Fade * Factor->Y);
                Color.B = ClampByte(Color.B - Fade * Factor->Z);
                Color.A = ClampByte(Color.A - Fade * Factor->W);
            }
        }
        P.Color = Color;

        BoundingBox += bRelative ? P.Location + Owner->Location : P.Location;

        // A limit of 0 means none, and its sign is ignored. The particle has already moved, so
        // limit and loss take effect in the next frame's step.
        for (INT Axis = 0; Axis < 3; Axis++)
            if (const FLOAT Limit = fabsf(MaxVelocity[Axis]); Limit != 0.0f)
                P.Velocity[Axis] = std::clamp(P.Velocity[Axis], -Limit, Limit);
        // The loss is a share per second: 100 units a second with a loss of 0.5 over 0.1 s leaves
        // 95.
        P.Velocity -= Times(P.Velocity, VelocityLoss.Draw()) * DeltaTime;

        // Tested after bounce damping and loss, and only on a hit, so a slow particle in mid-air
        // does not stop. A respawn or an actor's force clears the mark.
        if (bCollided && RestSpeedSquared != 0.0f && P.Velocity.SizeSquared() < RestSpeedSquared)
            P.Flags |= PTF_Resting;
    }

    // The largest factor the size table can give, at least 1. Size by age never exceeds 1 and
    // needs no search.
    MaxSizeScale = 1.0f;
    if (bSizeScale && !bSizeByAge)
        for (const FParticleTimeScale& Key : SizeScale)
            MaxSizeScale = std::max(MaxSizeScale, Key.RelativeSize);

    // Dead means the whole pool is dead, or every slot used so far is and a zero rate brings no
    // more. Emitters that respawn their dead never get the flag.
    if ((DeadCount >= MaxActiveParticles || (DeadCount == ActiveParticles && Rate == 0.0f)) && !bRespawnDead)
        EmitterFlags |= EF_AllDead;
    else
        EmitterFlags &= ~EF_AllDead;
    return ActiveParticles - DeadCount;
}

void UParticleEmitter::HandleActorForce(AActor* Actor, FLOAT DeltaTime)
{
    if (!Actor || Actor->ForceType != 1 || Actor->ForceRadius == 0.0f)
        return;
    const FLOAT RadiusSquared = Actor->ForceRadius * Actor->ForceRadius;
    const FLOAT Inverse = 1.0f / RadiusSquared;
    const FLOAT Speed = Actor->Velocity.Size();
    for (INT i = 0; i < std::min(ActiveParticles, Particles.Num()); i++)
    {
        FParticle& P = Particles(i);
        if (!(P.Flags & PTF_Active) || P.InvMass == 0.0f)
            continue;
        const FLOAT DistSquared = (Actor->Location - P.Location).SizeSquared();
        if (!(DistSquared < RadiusSquared))
            continue;
        FVector Direction = UnitOrZero(P.Location - Actor->Location);
        // The push goes with the actor's motion: particles it has already passed are drawn along
        // behind it.
        if ((Direction | Actor->Velocity) <= 0.0f)
            Direction = -Direction;
        // Only the speed the particle lacks in that direction counts: an actor at 300 and a
        // particle at 100 leave 200, and a particle already as fast gets nothing.
        const FLOAT Push = Speed - (Direction | P.Velocity);
        if (!(Push > 0.0f))
            continue;
        const FLOAT Force = Actor->ForceScale * Push * DeltaTime;
        if (!(Force > 0.0f))
            continue;
        // The share of the force grows with the squared distance: at 50 units of a radius of 100
        // it is a quarter, so a force of 40 adds 10.
        P.Velocity += Direction * (Inverse * Force * DistSquared);
        P.Flags &= ~PTF_Resting;
    }
}

// Ties each native's lookup name to a thunk that calls the method. The null pair marks the end and
// has to stay last.
const FEngineNativeEntry GEngineUParticleEmitterNatives[] = {
    {"intUParticleEmitterexecSpawnParticle", &NativeThunk<UParticleEmitter, &UParticleEmitter::execSpawnParticle>},
    {nullptr, nullptr}};

const Native* FindEngineUParticleEmitterNative(const char* Name)
{
    return FindInTable(GEngineUParticleEmitterNatives, Name);
}
