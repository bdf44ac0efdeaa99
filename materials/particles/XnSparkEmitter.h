// The spark emitter: every live particle a short trail of line segments,
// the path a spark thrown from its spawn point with its spawn velocity takes
// under the emitter's acceleration, sampled back from its age. The trails
// are computed from a record of each particle's spawn, straight into the
// buffer the render device pulls them into.
#pragma once

#include "materials/particles/XnSpriteEmitter.h"

// A spark's spawn state, per pool slot.
struct FParticleSparkData
{
    FLOAT VisibleDelay; // drawn at spawn; nothing reads it
    FLOAT SegmentInterval; // seconds of age between two trail points
    FVector SpawnLocation; // the emitter's space
    FVector SpawnVelocity;
};

class USparkEmitter : public UParticleEmitter
{
    DECLARE_ENGINE_CLASS(USparkEmitter, UParticleEmitter, 0, Engine)

public:
    FRange SegmentCountRange;
    FRange VisibleDelayRange;
    FRange SegmentIntervalRange;
    INT SegmentCount; // at least 2, set by Initialize
    INT VerticesPerSpark;
    INT IndicesPerSpark;
    INT LinesPerSpark;
    TArrayNoInit<FParticleSparkData> Sparks; // one per pool slot

    USparkEmitter() {}
    ~USparkEmitter() override;

    // The base's, then CleanUp and Initialize.
    void PostEditChange() override;

    // The base's, then the segment counts and exactly one spark record per
    // pool slot (however often it runs).
    void Initialize(INT InMaxParticles) override;
    void CleanUp() override;
    void SpawnParticle(INT Index, FLOAT SpawnTime, INT Flags, INT SpawnFlags, const FVector& LocalOffset) override;
    // The base update, then the box grown by MaxSizeScale.
    INT UpdateParticles(FLOAT DeltaTime) override;
    // Draws the trails as a line list; returns how many particles. Nothing
    // in the glow pass.
    INT RenderParticles(FDynamicActor* DynActor, FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights,
                        FRenderInterface* RI, INT GlowPass) override;

protected:
    void ForgetCopiedState() override;
};

// The trails of an emitter's live particles, computed when the device pulls
// them: VerticesPerSpark vertices a particle, particles in slot order.
class FSparkVertexStream : public FParticleVertexStream<FSparkVertex>
{
public:
    USparkEmitter* Emitter;
    INT ParticleCount;

    FSparkVertexStream(USparkEmitter* InEmitter, INT InParticleCount)
        : Emitter(InEmitter), ParticleCount(InParticleCount)
    {
    }
    INT GetSize() override;
    // Writes at most ParticleCount trails.
    void GetStreamData(void* Dest) override;
};
