/*
 * Builds beam particles and draws them as camera-facing ribbons. Each particle slot owns a slice
 * of two flat arrays, starting at the slot's index times the point count: coarse points give the
 * beam its rough shape, and fine points, interpolated between them, are what gets drawn.
 * Initialize checks the counts and sizes the arrays, so it has to run before a spawn can build
 * anything. SpawnParticle fills both slices once, and no later step here moves the points.
 * UpdateParticles refreshes the weights and end actors before the base update runs, then rebuilds
 * the bounds. RenderParticles turns the fine points into vertices and indices in scratch memory.
 */
#include "materials/particles/XnBeamEmitter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/XnMem.h"
#include "materials/XnMaterial.h"
#include "materials/particles/XnParticleSystem.h"
#include "materials/particles/XnSpriteEmitter.h"
#include "render/XnRenderInterface.h"
#include "render/FRenderInterface.h"
#include "render/scene/FSceneNode.h"
#include "world/XnActCol.h"
#include "world/XnLevel.h"

IMPLEMENT_CLASS(UBeamEmitter)

namespace
{
// The most vertices a draw's 16-bit indices reach.
constexpr SQWORD MaxBeamVertices = 65536;
// The line check of a traced end.
constexpr DWORD BeamTraceFlags = 0xDF;

// The noise of one point: a draw from Noise, scaled when Scaled by what
// Table gives at T. A table with no key at or after T draws nothing and adds
// no noise.
FVector BeamNoise(const FRangeVector& Noise, UBOOL bScaled, const TArray<FParticleBeamScale>& Table, FLOAT T)
{
    if (!bScaled)
        return Noise.Draw();
    FVector Scale;
    if (!UBeamEmitter::NoiseScaleAt(Table, T, Scale))
        return FVector(0, 0, 0);
    const FVector Drawn = Noise.Draw();
    return FVector(Drawn.X * Scale.X, Drawn.Y * Scale.Y, Drawn.Z * Scale.Z);
}

// The widest axis of a range vector.
FLOAT RangeWidth(const FRangeVector& R)
{
    // The absolute values keep the width positive when a range has its Min above its Max.
    return std::max({fabsf(R.X.Max - R.X.Min), fabsf(R.Y.Max - R.Y.Min), fabsf(R.Z.Max - R.Z.Min)});
}

void ScaleRange(FRange& R, FLOAT Factor)
{
    R.Min *= Factor;
    R.Max *= Factor;
}

void ScaleRange(FRangeVector& R, FLOAT Factor)
{
    for (FRange* Axis : {&R.X, &R.Y, &R.Z})
        ScaleRange(*Axis, Factor);
}

// A draw's ribbon vertices, in scratch memory.
class FBeamVertexStream : public FVertexStream
{
public:
    // Borrowed from the memory stack, not owned: it is valid until the drawing method pops its
    // mark.
    FBeamVertex* Vertices;
    INT Count;
    // Made afresh with each stream object, so the constant revision below is enough: one id stands
    // for one draw's contents.
    QWORD CacheId = MakeCacheID(CID_RenderVertices);

    FBeamVertexStream(FBeamVertex* InVertices, INT InCount) : Vertices(InVertices), Count(InCount) {}
    QWORD GetCacheId() override { return CacheId; }
    INT GetRevision() override { return 1; }
    INT GetStride() override { return (INT)sizeof(FBeamVertex); }
    INT GetSize() override { return Count * (INT)sizeof(FBeamVertex); }
    INT GetComponents(FVertexComponent* Components) override { return FBeamVertex::GetComponents(Components); }
    void GetStreamData(void* Dest) override { std::memcpy(Dest, Vertices, (size_t)GetSize()); }
    // Hands out the scratch memory itself rather than a copy; a vertex outside the stream gives
    // null.
    void GetRawStreamData(void** Dest, INT FirstVertex) override
    {
        *Dest = FirstVertex >= 0 && FirstVertex < Count ? Vertices + FirstVertex : nullptr;
    }
};

// A draw's ribbon indices, in scratch memory.
class FBeamIndexBuffer : public FIndexBuffer
{
public:
    _WORD* Indices;
    INT Count;
    QWORD CacheId = MakeCacheID(CID_RenderIndices);

    FBeamIndexBuffer(_WORD* InIndices, INT InCount) : Indices(InIndices), Count(InCount) {}
    QWORD GetCacheId() override { return CacheId; }
    INT GetRevision() override { return 0; }
    INT GetSize() override { return Count * (INT)sizeof(_WORD); }
    void GetContents(void* Dest) override { std::memcpy(Dest, Indices, (size_t)GetSize()); }
    INT GetIndexSize() override { return (INT)sizeof(_WORD); }
};
} // namespace

// Called here because the class's own arrays still exist at this point; in a base destructor they
// would already be gone.
UBeamEmitter::~UBeamEmitter() { ConditionalDestroy(); }

// Interpolates linearly between the keys around T, with an implied start of scale 1 at position 0.
// With a single key of scale 3 at 0.5, T = 0.25 gives Alpha 0.5 and a scale of 2. The keys must be
// in ascending order, since the first one at or after T is taken. Past the last key it returns 0
// and leaves Scale unset.
UBOOL UBeamEmitter::NoiseScaleAt(const TArray<FParticleBeamScale>& Table, FLOAT T, FVector& Scale)
{
    INT K = 0;
    while (K < Table.Num() && !(Table(K).RelativePosition >= T))
        K++;
    if (K == Table.Num())
        return 0;
    const FParticleBeamScale& Key = Table(K);
    const FVector Prev = K ? Table(K - 1).NoiseScale : FVector(1, 1, 1);
    const FLOAT PrevPosition = K ? Table(K - 1).RelativePosition : 0.0f;
    // A first key at position 0 would divide zero by zero, so its own scale is taken whole. Two
    // later keys sharing a position do no harm: the search stops at the first or passes both.
    const FLOAT Alpha = Key.RelativePosition == 0.0f ? 1.0f : (T - PrevPosition) / (Key.RelativePosition - PrevPosition);
    Scale = Prev + (Key.NoiseScale - Prev) * Alpha;
    return 1;
}

INT UBeamEmitter::ChooseEndPoint(FLOAT R) const
{
    const FLOAT Pick = R * TotalEndWeight;
    FLOAT Sum = 0.0f;
    for (INT i = 0; i < EndPoints.Num(); i++)
    {
        if (Sum < Pick && Pick <= Sum + EndPoints(i).Weight)
            return i;
        Sum += EndPoints(i).Weight;
    }
    return EndPoints.Num() ? 0 : -1;
}

void UBeamEmitter::Serialize(FArchive& Ar)
{
    // Loading and saving stop after the base data: the end actors are found again from their tags
    // by UpdateActorHitList.
    UParticleEmitter::Serialize(Ar);
    if (Ar.IsLoading() || Ar.IsSaving())
        return;
    // The collector sees the end actors; one being destroyed is dropped
    // first, so the list never holds an actor the collector frees.
    for (AActor*& Actor : EndActors)
    {
        if (Actor && Actor->IsPendingKill())
            Actor = nullptr;
        // The archive works on a UObject reference and may change it, so the result is written
        // back to the list.
        UObject* Object = Actor;
        Ar << Object;
        Actor = (AActor*)Object;
    }
}

void UBeamEmitter::PostEditChange()
{
    // The point arrays are laid out by the point counts, which the edit may have changed, so they
    // are dropped and built anew.
    UParticleEmitter::PostEditChange();
    CleanUp();
    Initialize(MaxParticles);
}

// The arrays are zeroed, not emptied: Empty would free memory the original still uses.
void UBeamEmitter::ForgetCopiedState()
{
    UParticleEmitter::ForgetCopiedState();
    // The copy's run-time arrays came along as the original's pointers.
    for (void* Array : {(void*)&BeamPoints, (void*)&CoarsePoints, (void*)&EndActors})
        appMemset(Array, 0, (INT)sizeof(FArray));
}

void UBeamEmitter::Initialize(INT InMaxParticles)
{
    // Has to come first, as the limits and array sizes below depend on the number of particles.
    UParticleEmitter::Initialize(InMaxParticles);
    SheetsInUse = SheetCount ? SheetCount : 1;
    // Two vertices per fine point, one on each edge of the ribbon. One sheet of 10 points takes 20
    // vertices, so at most 3276 such beams fit the limit.
    const SQWORD Vertices = (SQWORD)SheetsInUse * FinePointCount * 2;
    const SQWORD Beams = Particles.Num();
    // Both counts must be at least 2 because the spawn divides by each count less one, and drawing
    // reads the second fine point. An empty pool is checked as if it held one beam.
    const bool bDrawable = CoarsePointCount >= 2 && FinePointCount >= 2 && SheetsInUse >= 1 &&
                           Vertices * std::max<SQWORD>(Beams, 1) <= MaxBeamVertices &&
                           (SQWORD)CoarsePointCount * std::max<SQWORD>(Beams, 1) <= MaxBeamVertices;
    BeamPoints.Empty();
    CoarsePoints.Empty();
    if (!bDrawable)
    {
        GLog->Logf(NAME_Warning,
                   "%s: beams of %i coarse and %i fine points in %i sheets, %i of them, cannot be drawn; it spawns "
                   "nothing",
                   GetFullName(), CoarsePointCount, FinePointCount, SheetCount, (INT)Beams);
        // With no particles, SpawnParticle's index check turns every spawn away before it touches
        // the empty point arrays.
        Particles.Empty();
        MaxActiveParticles = 0;
        SheetsInUse = VerticesPerBeam = IndicesPerBeam = TrianglesPerBeam = 0;
    }
    else
    {
        // For 2 sheets of 10 points these come to 40 vertices, 108 indices and 36 triangles: nine
        // quads a sheet, each of two triangles.
        VerticesPerBeam = (INT)Vertices;
        IndicesPerBeam = SheetsInUse * (FinePointCount - 1) * 6;
        TrianglesPerBeam = SheetsInUse * (FinePointCount - 1) * 2;
        BeamPoints.AddZeroed((INT)Beams * FinePointCount);
        CoarsePoints.AddZeroed((INT)Beams * CoarsePointCount);
    }
    UpdateActorHitList();
}

void UBeamEmitter::CleanUp()
{
    BeamPoints.Empty();
    CoarsePoints.Empty();
    UParticleEmitter::CleanUp();
}

// Scales the ranges that are lengths. The noise scale tables are plain multipliers and stay as
// they are, as do the points of beams already built.
void UBeamEmitter::Scale(FLOAT Factor)
{
    UParticleEmitter::Scale(Factor);
    for (FParticleBeamEndPoint& End : EndPoints)
        ScaleRange(End.OffsetRange, Factor);
    ScaleRange(BeamDistance, Factor);
    ScaleRange(CoarseNoise, Factor);
    ScaleRange(FineNoise, Factor);
}

// Keeps EndActors parallel to EndPoints: slot i holds the first actor in the level whose tag
// matches entry i, or null when there is none. Without an owner the old list is left alone;
// without a level every slot is null.
void UBeamEmitter::UpdateActorHitList()
{
    if (!Owner)
        return;
    EndActors.Empty();
    EndActors.AddZeroed(EndPoints.Num());
    ULevel* Level = Owner->XLevel;
    if (!Level)
        return;
    for (INT i = 0; i < EndPoints.Num(); i++)
        for (AActor* Actor : Level->Actors)
            if (Actor && Actor->Tag == EndPoints(i).TargetTag)
            {
                EndActors(i) = Actor;
                break;
            }
}

// Accepts -1 from ChooseEndPoint and answers null for it, as it does for an actor that is being
// destroyed but still listed.
AActor* UBeamEmitter::EndActor(INT Index) const
{
    AActor* Actor = Index >= 0 && Index < EndActors.Num() ? EndActors(Index) : nullptr;
    return Actor && !Actor->IsPendingKill() ? Actor : nullptr;
}

// Lets the base class set up the particle, then builds its beam in steps: pick an end, spread the
// coarse points towards it, and interpolate the fine points, which may spawn branches in another
// emitter.
void UBeamEmitter::SpawnParticle(INT Index, FLOAT SpawnTime, INT Flags, INT SpawnFlags, const FVector& LocalOffset)
{
    UParticleEmitter::SpawnParticle(Index, SpawnTime, Flags, SpawnFlags, LocalOffset);
    const INT N = CoarsePointCount, M = FinePointCount;
    // The slot's slices must lie wholly inside both arrays; the wide arithmetic keeps the products
    // from overflowing.
    if (Index < 0 || Index >= Particles.Num() || (Index + 1) * (SQWORD)M > BeamPoints.Num() ||
        (Index + 1) * (SQWORD)N > CoarsePoints.Num())
        return;
    FParticle& P = Particles(Index);
    const FVector S = P.Location;

    // The end-point entry, by weight (the first when none is drawn).
    INT Entry = -1;
    if (EndMode >= BEM_RelativeOffset && EndMode <= BEM_WorldOffset)
        Entry = ChooseEndPoint(TotalEndWeight != 0.0f ? appFrand() : 0.0f);

    // The offset to the end and the end itself.
    FVector O(0, 0, 0), End(0, 0, 0);
    // A pinned beam finishes exactly at End; otherwise its last point takes noise like the others.
    UBOOL bPinned = 0;
    switch (EndMode)
    {
    case BEM_Velocity: O = P.Velocity * P.MaxLifetime; break;
    case BEM_Direction:
    {
        const FLOAT Length = P.Velocity.Size();
        // Normalises the particle's own velocity, so it keeps a unit direction afterwards. A
        // velocity near zero is left alone to avoid dividing by almost nothing.
        if (Length >= 1e-7f)
            P.Velocity /= Length;
        O = P.Velocity * BeamDistance.Draw();
        break;
    }
    case BEM_RelativeOffset:
    case BEM_TracedOffset:
        bPinned = 1;
        if (Entry >= 0)
        {
            O = EndPoints(Entry).OffsetRange.Draw();
            End = S + O;
            if (EndMode == BEM_TracedOffset)
            {
                // A zero result from the check means something was hit. The end then moves to the
                // hit, and O is recomputed so that the coarse points spread over the shortened
                // line.
                FCheckResult Hit;
                if (Owner && Owner->XLevel &&
                    !Owner->XLevel->SingleLineCheck(Hit, Owner, End, S, BeamTraceFlags, FVector(0, 0, 0)))
                    End = Hit.Location;
                O = End - S;
            }
        }
        break;
    case BEM_TaggedActor:
        bPinned = 1;
        if (AActor* Target = EndActor(Entry))
        {
            // The actor's position is read once, at the spawn; the beam does not follow it
            // afterwards.
            End = Target->Location;
            O = End - S;
        }
        break;
    case BEM_WorldOffset:
        bPinned = 1;
        if (Entry >= 0)
        {
            // Here the drawn value is the end position itself, not an offset from the start.
            End = EndPoints(Entry).OffsetRange.Draw();
            O = End - S;
        }
        break;
    default: break;
    }
    if (bFreeEnd)
        bPinned = 0;

    // The coarse points: evenly along the offset, each with its noise.
    FVector* C = &CoarsePoints(Index * N);
    C[0] = S;
    // Positions divide by N - 1 to reach the end, but the table is read at i / N, which stays
    // below 1 without repeats. Repeats wrap: with N = 5 and one repeat, point 3 gives 1.2 and
    // reads the table at 0.2.
    for (INT i = 1; i < N; i++)
        C[i] = S + O * ((FLOAT)i / (FLOAT)(N - 1)) +
               BeamNoise(CoarseNoise, bCoarseNoiseScale, CoarseNoiseScales,
                         appFractional((1.0f + CoarseScaleRepeats) * (FLOAT)i / (FLOAT)N));
    if (bPinned)
        C[N - 1] = End;

    // The fine points along the coarse polyline, with their noise and
    // branches.
    FParticleBeamData* B = &BeamPoints(Index * M);
    B[0].Location = C[0];
    B[0].BeamPosition = 0.0f;
    UParticleEmitter* Branch = nullptr;
    if (bBranch && BranchEmitter >= 0 && Owner && BranchEmitter < Owner->Emitters.Num())
        Branch = Owner->Emitters(BranchEmitter);
    // Spawning into itself would rebuild the slot being built.
    if (Branch == this)
        Branch = nullptr;
    for (INT j = 1; j < M; j++)
    {
        const FLOAT U = (FLOAT)j / (FLOAT)(M - 1);
        const FLOAT Along = U * (FLOAT)(N - 1);
        // Finds the coarse segment. With N = 4 and M = 7, point 3 has Along 1.5 and lies halfway
        // between C[1] and C[2]. At the last point Along is 3, and the cap makes K 2 with A 1;
        // without it C[4], outside this beam's slice, would be read.
        const INT K = std::min(appTrunc(floorf(Along)), N - 2);
        const FLOAT A = Along - (FLOAT)K;
        const FVector Base = C[K] * (1.0f - A) + C[K + 1] * A;
        B[j].Location = Base + BeamNoise(FineNoise, bFineNoiseScale, FineNoiseScales,
                                         appFractional((1.0f + FineScaleRepeats) * (FLOAT)j / (FLOAT)M));
        B[j].BeamPosition = U;
        if (!bBranch)
            continue;
        // Both numbers are drawn before the tests, so how many are used does not depend on whether
        // the branch emitter is usable.
        const FLOAT Chance = BranchChance.Draw();
        const FLOAT R = appFrand();
        if (!(R <= Chance) || !Branch || !(Branch->EmitterFlags & EF_Initialized))
            continue;
        Branch->Owner = Owner;
        // More than the pool holds would only write over this point's own.
        const INT Count = std::min(appTruncOrZero(BranchCount.Draw()), Branch->MaxActiveParticles);
        for (INT n = 0; n < Count; n++)
        {
            // Read before the spawn, since AdvanceRing moves the index on and the age must go to
            // the slot just filled.
            const INT Slot = Branch->ParticleIndex;
            Branch->SpawnParticle(Slot, SpawnTime, 0, 3, B[j].Location);
            if (bBranchKeepsAge && Slot >= 0 && Slot < Branch->Particles.Num())
            {
                Branch->Particles(Slot).Time = P.Time;
                Branch->Particles(Slot).MaxLifetime = P.MaxLifetime;
            }
            Branch->AdvanceRing();
        }
    }
    // The fine noise has displaced the last point too, so the exact end is written again.
    if (bPinned)
        B[M - 1].Location = End;
}

INT UBeamEmitter::UpdateParticles(FLOAT DeltaTime)
{
    // Summed afresh before the base update, so that a spawn made from there picks its end with
    // current weights.
    TotalEndWeight = 0.0f;
    for (const FParticleBeamEndPoint& End : EndPoints)
        TotalEndWeight += End.Weight;
    if (EndActors.Num() != EndPoints.Num())
        UpdateActorHitList();
    if (!Owner)
        return 0;
    // Caps the index at the owner's last emitter: 5 with three emitters becomes 2. With no
    // emitters it becomes -1, which turns branching off.
    if (BranchEmitter >= 0)
        BranchEmitter = std::min(BranchEmitter, Owner->Emitters.Num() - 1);
    const INT Live = UParticleEmitter::UpdateParticles(DeltaTime);

    // The beams' first and last points, grown by the noise.
    const UBOOL bRelative = CoordinateSystem == PCS_Relative;
    const FVector Offset = bRelative ? Owner->Location : FVector(0, 0, 0);
    const INT M = FinePointCount;
    // Only the two ends of each beam are added; the bends between them are allowed for by the
    // margin. Fine noise of -5 to 5 and coarse noise of -10 to 10 give 30 at a size scale of 1.
    BoundingBox = FBox(0);
    for (INT i = 0; i < ActiveParticles && i < Particles.Num(); i++)
        if ((Particles(i).Flags & PTF_Active) && (i + 1) * (SQWORD)M <= BeamPoints.Num())
        {
            BoundingBox += BeamPoints(i * M).Location + Offset;
            BoundingBox += BeamPoints(i * M + M - 1).Location + Offset;
        }
    const FLOAT Margin = MaxSizeScale * (RangeWidth(FineNoise) + RangeWidth(CoarseNoise));
    BoundingBox.Min -= FVector(Margin, Margin, Margin);
    BoundingBox.Max += FVector(Margin, Margin, Margin);
    BoundingBox.IsValid = 1;
    // The points were only shifted by the owner's location, so the box is moved to the origin,
    // rotated and moved back.
    if (bRelative)
        BoundingBox = BoundingBox.TransformBy(FTranslationMatrix(-Owner->Location) * FRotationMatrix(Owner->Rotation) *
                                              FTranslationMatrix(Owner->Location));
    return Live;
}

INT UBeamEmitter::RenderParticles(FDynamicActor* DynActor, FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights,
                                  FRenderInterface* RI, INT GlowPass)
{
    if (GlowPass)
        return 0;
    UParticleEmitter::RenderParticles(DynActor, SceneNode, Lights, RI, 0);
    if (!Texture || ActiveParticles <= 0 || !RI || !SceneNode || !Owner)
        return 0;
    const INT M = FinePointCount;
    INT Beams = 0;
    // Uses the same test as the loop that writes the vertices, so the buffers allocated from this
    // count are filled exactly.
    for (INT i = 0; i < ActiveParticles && i < Particles.Num(); i++)
        Beams += (Particles(i).Flags & PTF_Active) && (i + 1) * (SQWORD)M <= BeamPoints.Num();
    if (Beams == 0)
        return 0;

    // The camera in the emitter's space.
    FVector View = SceneNode->ViewOrigin;
    // Relative beams keep their points in the emitter's space, so the camera is brought there
    // before the ribbons are turned towards it.
    if (CoordinateSystem == PCS_Relative)
        View = (View - Owner->Location).TransformVectorBy(GMath.IdentityCoords / Owner->Rotation);

    FMemStackMark Mark(GMem);
    FBeamVertexStream Stream(New<FBeamVertex>(GMem, Beams * VerticesPerBeam), Beams * VerticesPerBeam);
    FBeamIndexBuffer Indices(New<_WORD>(GMem, Beams * IndicesPerBeam), Beams * IndicesPerBeam);
    FBeamVertex* Out = Stream.Vertices;
    _WORD* Index = Indices.Indices;
    const INT Sheets = SheetsInUse;
    INT Beam = 0;
    for (INT i = 0; i < ActiveParticles && i < Particles.Num(); i++)
    {
        const FParticle& P = Particles(i);
        if (!(P.Flags & PTF_Active) || (i + 1) * (SQWORD)M > BeamPoints.Num())
            continue;
        const FParticleBeamData* B = &BeamPoints(i * M);
        const FLOAT HalfWidth = P.Size.X;
        for (INT Sheet = 0; Sheet < Sheets; Sheet++)
        {
            // An imaginary point before the first, mirrored from the second, so that the first
            // point's direction is that of the first segment.
            FVector Prev = B[0].Location * 2.0f - B[1].Location;
            for (INT j = 0; j < M; j++)
            {
                const FVector Point = B[j].Location;
                FVector Along = Point - Prev;
                // The cross product is perpendicular to both the beam and the line to the camera,
                // which turns the ribbon's flat side to the viewer. It shrinks to nothing when the
                // beam points straight at the camera, hence the length test.
                FVector Side = Along ^ (Prev - View);
                const FLOAT SideLength = Side.Size();
                if (SideLength >= 1e-7f)
                    Side /= SideLength;
                if (Sheet > 0)
                {
                    const FLOAT AlongLength = Along.Size();
                    if (AlongLength >= 1e-7f)
                        Along /= AlongLength;
                    // Spreads the sheets over half a turn (65536 units make a full one), since a
                    // ribbon already reaches out on both sides: two sheets stand 90 degrees apart,
                    // four 45. The axis has to be of unit length.
                    Side = Side.RotateAngleAxis(Sheet * (32768 / Sheets), Along);
                }
                Side *= HalfWidth;
                const FLOAT U = B[j].BeamPosition * UTiling;
                Out[0].Position = Point + Side;
                Out[0].Color = P.Color;
                Out[0].U = U;
                Out[0].V = 0.0f;
                Out[1].Position = Point - Side;
                Out[1].Color = P.Color;
                Out[1].U = U;
                Out[1].V = VTiling;
                Out += 2;
                Prev = Point;
            }
            // Counts drawn beams, not particle slots, because skipped slots write no vertices.
            // With 40 vertices a beam and 10 points, the second sheet of the second beam starts at
            // 60.
            const INT First = Beam * VerticesPerBeam + 2 * Sheet * M;
            for (INT j = 0; j < M - 1; j++)
            {
                const _WORD A = (_WORD)(First + 2 * j);
                // Two triangles per quad, A, A+1, A+2 and A+1, A+3, A+2, wound the same way. The
                // limit checked in Initialize keeps these indices within 16 bits.
                for (const INT Corner : {0, 1, 2, 1, 3, 2})
                    *Index++ = (_WORD)(A + Corner);
            }
        }
        Beam++;
    }

    SetParticleLocalToWorld(*this, RI);
    FillParticleMaterial(*this, SceneNode, Texture, bBlendSubdivisions && !bRandomSubdivision);
    RI->EnableLighting(0, 1, 0, nullptr, 0, FSphere(FVector(0, 0, 0), 0.0f));
    RI->SetMaterial(Owner->ParticleMaterial, nullptr, nullptr);
    const INT FirstVertex = RI->SetDynamicStream((EVertexShader)0, &Stream);
    // Takes the vertex position returned above, because the indices count from the start of this
    // draw's own vertices.
    const INT FirstIndex = RI->SetDynamicIndexBuffer(&Indices, FirstVertex);
    // The device counts a particle primitive as one quad of six indices (two
    // triangles): a count in triangles would draw each piece twice over.
    for (INT Sheet = 0; Sheet < Sheets; Sheet++)
        RI->DrawPrimitive((EPrimitiveType)3, FirstIndex + Sheet * (Beams * IndicesPerBeam / Sheets),
                          Beams * TrianglesPerBeam / Sheets / 2, DrawStyle, Beams * VerticesPerBeam - 1);
    // Released after the draws, as both buffers still point into this memory until then.
    Mark.Pop();
    return Beams;
}
