/*
 * Draws each live particle as a trail of line segments, working out where it was at earlier ages
 * from its spawn state instead of keeping past positions. Initialize has to run first: it sizes
 * the records to the base's pool and fixes the segment count on which the buffer size depends.
 * SpawnParticle then fills a slot's record, and RenderParticles counts the live slots and gives
 * the device a stream that writes the trails on request.
 */
#include "materials/particles/XnSparkEmitter.h"

#include <algorithm>

#include "core/FMalloc.h"
#include "materials/XnMaterial.h"
#include "materials/particles/XnParticleSystem.h"
#include "render/FRenderInterface.h"

IMPLEMENT_CLASS(USparkEmitter)

namespace
{
// The allocator's debug category of the particle pools.
constexpr int SparkMemTag = 22;
constexpr INT SparkVertexBytes = (INT)sizeof(FSparkVertex);
// Past any trail worth drawing: a damaged range cannot make the trail's
// buffer overflow its size.
constexpr FLOAT MaxSparkSegments = 1024.0f;

bool SparkIsLive(const FParticle& P) { return (P.Flags & PTF_Active) != 0; }

INT CountLiveSparks(const USparkEmitter& E)
{
    INT Count = 0;
    const INT Slots = std::min(E.ActiveParticles, E.Particles.Num());
    for (INT i = 0; i < Slots; i++)
        Count += SparkIsLive(E.Particles(i));
    return Count;
}
} // namespace

/*-----------------------------------------------------------------------------
	The trail stream.
-----------------------------------------------------------------------------*/

INT FSparkVertexStream::GetSize()
{
    // With 4 segments a spark has 8 vertices, so 10 live sparks ask for room for 80.
    return Emitter ? ParticleCount * Emitter->VerticesPerSpark * SparkVertexBytes : 0;
}

void FSparkVertexStream::GetStreamData(void* Dest)
{
    if (!Emitter)
        return;
    const USparkEmitter& E = *Emitter;
    const INT Segments = E.SegmentCount;
    const FLOAT Inv = 1.0f / (FLOAT)Segments;
    const FVector G = E.Acceleration;
    // The smallest of the three bounds the loop, so a slot without a spark record is not read.
    const INT Slots = std::min({E.ActiveParticles, E.Particles.Num(), E.Sparks.Num()});
    FSparkVertex* Out = (FSparkVertex*)Dest;
    INT Written = 0;
    // Stopping at ParticleCount keeps the writes inside the buffer, which GetSize measured from
    // the same number.
    for (INT i = 0; i < Slots && Written < ParticleCount; i++)
    {
        const FParticle& P = E.Particles(i);
        if (!SparkIsLive(P))
            continue;
        const FParticleSparkData& S = E.Sparks(i);
        const FLOAT Delta = S.SegmentInterval;
        auto At = [&](FLOAT t) { return S.SpawnLocation + S.SpawnVelocity * t + G * (t * t); };
        for (INT j = 0; j < Segments; j++, Out += 2)
        {
            // Ages before the spawn are held at 0. At age 0.25 with an interval of 0.1, four
            // segments run 0.25 to 0.15, 0.15 to 0.05, 0.05 to 0 and 0 to 0, so a young spark's
            // tail collapses onto its spawn point.
            const FLOAT T1 = std::max(P.Time - (FLOAT)j * Delta, 0.0f);
            const FLOAT T2 = std::max(P.Time - (FLOAT)(j + 1) * Delta, 0.0f);
            const FLOAT V = (FLOAT)j * Inv;
            Out[0].Position = At(T1);
            Out[0].Color = P.Color;
            Out[0].U = 0.0f;
            Out[0].V = V;
            Out[1].Position = At(T2);
            Out[1].Color = P.Color;
            Out[1].U = 1.0f;
            Out[1].V = V;
        }
        Written++;
    }
}

/*-----------------------------------------------------------------------------
	The emitter.
-----------------------------------------------------------------------------*/

USparkEmitter::~USparkEmitter() { ConditionalDestroy(); }

void USparkEmitter::PostEditChange()
{
    UParticleEmitter::PostEditChange();
    CleanUp();
    Initialize(MaxParticles);
}

void USparkEmitter::Initialize(INT InMaxParticles)
{
    UParticleEmitter::Initialize(InMaxParticles);
    // The larger end of the range counts, not a random draw, and is cut to a whole number: 3 to
    // 7.5 gives 7 segments. The limits apply before the cast, while the value is still a float.
    SegmentCount = (INT)std::min(std::max({2.0f, SegmentCountRange.Min, SegmentCountRange.Max}), MaxSparkSegments);
    // A line list shares no vertices between segments, hence two for each: 7 segments take 14.
    VerticesPerSpark = IndicesPerSpark = 2 * SegmentCount;
    LinesPerSpark = SegmentCount;
    // One record a pool slot: an emitter initialised again without a
    // clean-up (a pooled effect re-armed) keeps the same count.
    FMemDebugScope Tag(SparkMemTag);
    // Read after the base's Initialize, which may have changed the pool's size.
    const INT Slots = Particles.Num();
    if (Sparks.Num() < Slots)
        Sparks.AddZeroed(Slots - Sparks.Num());
    else if (Sparks.Num() > Slots)
        Sparks.Remove(Slots, Sparks.Num() - Slots);
    Sparks.Shrink();
}

void USparkEmitter::CleanUp()
{
    UParticleEmitter::CleanUp();
    Sparks.Empty();
}

void USparkEmitter::ForgetCopiedState()
{
    UParticleEmitter::ForgetCopiedState();
    // Zeroes the array's own bytes, dropping its pointer without freeing the block; CleanUp's
    // Empty would release records that still belong to the emitter copied from.
    appMemset(&Sparks, 0, (INT)sizeof(Sparks));
}

void USparkEmitter::SpawnParticle(INT Index, FLOAT SpawnTime, INT Flags, INT SpawnFlags, const FVector& LocalOffset)
{
    // The base goes first because the record below copies the location and velocity it put in the
    // slot.
    UParticleEmitter::SpawnParticle(Index, SpawnTime, Flags, SpawnFlags, LocalOffset);
    if (Index < 0 || Index >= Sparks.Num() || Index >= Particles.Num())
        return;
    FParticleSparkData& S = Sparks(Index);
    // Each draw uses up random numbers, so removing or reordering these two would shift the
    // results of a fixed random sequence.
    S.VisibleDelay = VisibleDelayRange.Draw();
    S.SegmentInterval = SegmentIntervalRange.Draw();
    S.SpawnLocation = Particles(Index).Location;
    S.SpawnVelocity = Particles(Index).Velocity;
}

INT USparkEmitter::UpdateParticles(FLOAT DeltaTime)
{
    const INT Live = UParticleEmitter::UpdateParticles(DeltaTime);
    const FVector Grow(MaxSizeScale, MaxSizeScale, MaxSizeScale);
    BoundingBox.Min -= Grow;
    BoundingBox.Max += Grow;
    BoundingBox.IsValid = 1;
    return Live;
}

INT USparkEmitter::RenderParticles(FDynamicActor* DynActor, FLevelSceneNode* SceneNode,
                                   TList<FDynamicLight*>* Lights, FRenderInterface* RI, INT GlowPass)
{
    if (GlowPass)
        return 0;
    UParticleEmitter::RenderParticles(DynActor, SceneNode, Lights, RI, 0);
    if (!Texture || !RI)
        return 0;
    const INT Count = CountLiveSparks(*this);
    if (!Count)
        return 0;

    // The same Count sizes the stream and the line total of the draw; the two must agree.
    FSparkVertexStream Stream(this, Count);
    SetParticleLocalToWorld(*this, RI);
    // The material belongs to the owner and is shared, so it is refilled for this emitter before
    // being set.
    FillParticleMaterial(*this, SceneNode, Texture, 0);
    RI->EnableLighting(0, 1, 0, nullptr, 0, FSphere(FVector(0, 0, 0), 0.0f));
    RI->SetMaterial(Owner ? (UMaterial*)Owner->ParticleMaterial : nullptr, nullptr, nullptr);
    const INT First = RI->SetDynamicStream((EVertexShader)0, &Stream);
    RI->SetIndexBuffer(nullptr, 0);
    // The device takes the particle blending from the minimum index.
    RI->DrawPrimitive(PT_LineList, First, LinesPerSpark * Count, DrawStyle, -1);
    return Count;
}
