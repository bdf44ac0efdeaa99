// The beam emitter: every live particle drawn as a beam from where it spawned
// to an end chosen at spawn (by velocity, a random offset, a tagged actor or
// a line check), bent by coarse and fine noise, drawn as camera-facing
// ribbons crossed around the beam (sheets). The shape is computed once at
// spawn; the fine points may spawn particles into another emitter (branches).
#pragma once

#include "materials/particles/XnParticleEmitter.h"

// How a beam's end is chosen.
enum EBeamEndMode : BYTE
{
    BEM_Velocity,       // start + velocity x lifetime
    BEM_Direction,      // start + unit velocity x a BeamDistance draw
    BEM_RelativeOffset, // start + an entry's offset draw; pinned
    BEM_TaggedActor,    // the location of the entry's tagged actor; pinned
    BEM_TracedOffset,   // as BEM_RelativeOffset, cut at the first hit from the start; pinned
    BEM_WorldOffset,    // an entry's offset draw as a position; pinned
};

struct FParticleBeamEndPoint
{
    FName TargetTag; // matched against actors' tags (BEM_TaggedActor)
    FRangeVector OffsetRange;
    FLOAT Weight; // relative chance of the entry
};

// One key of a noise-scale table (ascending RelativePosition).
struct FParticleBeamScale
{
    FVector NoiseScale;     // per-axis factor on a noise draw
    FLOAT RelativePosition; // 0 at the beam's start, 1 at its end
};

// One fine point of a beam, in the emitter's space.
struct FParticleBeamData
{
    FVector Location;
    FLOAT BeamPosition; // j / (FinePointCount - 1)
};

class UBeamEmitter : public UParticleEmitter
{
    DECLARE_ENGINE_CLASS(UBeamEmitter, UParticleEmitter, 0, Engine)

public:
    BYTE EndMode; // EBeamEndMode; above 5: no end (zero, not pinned)
    INT SheetCount; // 0 is one
    INT CoarsePointCount; // start and end included, at least 2
    INT FinePointCount;   // start and end included, at least 2; the points drawn
    INT BranchEmitter;    // the owner's emitter that branches spawn into; negative: none
    DWORD bFineNoiseScale : 1;
    DWORD bCoarseNoiseScale : 1;
    DWORD bFreeEnd : 1; // never pinned
    DWORD bBranch : 1;
    DWORD bBranchKeepsAge : 1; // branches take the beam's Time and MaxLifetime
    DWORD : 27;
    FLOAT UTiling; // U at the beam's end
    FLOAT VTiling; // V of the ribbon's second edge
    FLOAT CoarseScaleRepeats;
    FLOAT FineScaleRepeats;
    TArrayNoInit<FParticleBeamEndPoint> EndPoints;
    TArrayNoInit<FParticleBeamScale> CoarseNoiseScales;
    TArrayNoInit<FParticleBeamScale> FineNoiseScales;
    FRange BeamDistance;
    FRangeVector CoarseNoise;
    FRangeVector FineNoise;
    FRange BranchChance; // per fine point: the chance it branches
    FRange BranchCount;  // per branching point: particles spawned

    // Run-time state.
    INT SheetsInUse;
    INT VerticesPerBeam;
    INT IndicesPerBeam;
    INT TrianglesPerBeam;
    FLOAT TotalEndWeight; // recomputed at each update
    TArrayNoInit<FParticleBeamData> BeamPoints; // FinePointCount per pool slot
    TArrayNoInit<FVector> CoarsePoints;         // CoarsePointCount per pool slot
    TArrayNoInit<AActor*> EndActors;            // per end point: its tagged actor, or null

    UBeamEmitter() {}
    ~UBeamEmitter() override;

    void Serialize(FArchive& Ar) override;
    void PostEditChange() override;

    // The base, the per-beam counts, point arrays of exactly the pool's size
    // and the actor list. Fewer than two coarse or fine points, or more
    // vertices than 16-bit indices reach, leave the pool empty: the emitter
    // spawns and draws nothing (logged).
    void Initialize(INT InMaxParticles) override;
    void CleanUp() override;
    // Also the end offsets, the beam distance and both noises.
    void Scale(FLOAT Factor) override;
    // The base spawn, then the slot's beam: end, coarse and fine points,
    // branches.
    void SpawnParticle(INT Index, FLOAT SpawnTime, INT Flags, INT SpawnFlags, const FVector& LocalOffset) override;
    // End weights, the base update, then the box of the beams' ends grown by
    // the noise.
    INT UpdateParticles(FLOAT DeltaTime) override;
    // The live beams' ribbons, one draw per sheet; answers the beams drawn.
    INT RenderParticles(FDynamicActor* DynActor, FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights,
                        FRenderInterface* RI, INT GlowPass) override;
    void ForgetCopiedState() override;

    // Finds each end point's tagged actor in the owner's level.
    virtual void UpdateActorHitList();

    // The end-point entry a draw R in [0, 1) chooses by weight (of
    // TotalEndWeight); the first entry when none is chosen; -1 without
    // entries.
    INT ChooseEndPoint(FLOAT R) const;
    // The noise scale Table's keys give at position T, interpolated from the
    // key before (or from (1, 1, 1) at 0); false when no key lies at or
    // after T.
    static UBOOL NoiseScaleAt(const TArray<FParticleBeamScale>& Table, FLOAT T, FVector& Scale);

private:
    // The end actor of entry Index, null when it is gone or being destroyed.
    AActor* EndActor(INT Index) const;
};
