// The sprite emitter: every live particle a textured quad, square and turned
// to the camera, stretched along its motion or lying in a fixed plane, with
// spin and a sub-image of a texture grid. The quads are written straight
// into particle patches of the frame's DMA memory and drawn by the VU1
// particle program. Also the vertex streams over particle vertices that the
// sprite, spark and beam emitters share.
#pragma once

#include <cstring>

#include "materials/particles/XnParticleEmitter.h"
#include "render/XnRenderInterface.h"

// USpriteEmitter::Facing.
enum ESpriteFacing : BYTE
{
    SF_Camera,
    SF_UpAlongMotion,
    SF_RightAlongMotion,
    SF_NormalAlongMotion,
    SF_FixedNormal, // perpendicular to UnitFacingNormal
    SF_UpAlongMotionFixedNormal,
    SF_RightAlongMotionFixedNormal,
};

// A sprite corner as a vertex stream declares it (48 bytes).
struct FSpriteParticleVertex
{
    FVector Position;
    FColor Color;
    FLOAT U, V;
    FLOAT U2, V2;

    static INT GetComponents(FVertexComponent* Components)
    {
        Components[0] = {CT_Float3, FVF_Position};
        Components[1] = {CT_Color, FVF_Diffuse};
        Components[2] = {CT_Float2, FVF_TexCoord0};
        Components[3] = {CT_Float2, FVF_TexCoord1};
        return 4;
    }
};
static_assert(sizeof(FSpriteParticleVertex) == 48);

// One end of a spark's trail segment (32 bytes).
struct FSparkVertex
{
    FVector Position;
    FColor Color; // the particle's bytes unchanged
    FLOAT U, V;

    static INT GetComponents(FVertexComponent* Components)
    {
        Components[0] = {CT_Float3, FVF_Position};
        Components[1] = {CT_Color, FVF_Diffuse};
        Components[2] = {CT_Float2, FVF_TexCoord0};
        return 3;
    }
};
static_assert(sizeof(FSparkVertex) == 32);

// A corner of a beam's ribbon (32 bytes).
struct FBeamVertex
{
    FVector Position;
    FColor Color;
    FLOAT U, V;

    static INT GetComponents(FVertexComponent* Components) { return FSparkVertex::GetComponents(Components); }
};
static_assert(sizeof(FBeamVertex) == 32);

// A vertex stream over particle vertices of type T, made for one draw: a
// fresh cache id at construction, revision 1. Streams that compute their
// vertices leave Vertices empty: the raw data of vertex 0 is then null and
// the device asks GetStreamData instead.
template <typename T>
class FParticleVertexStream : public FVertexStream
{
public:
    TArray<T> Vertices;
    QWORD CacheId;

    FParticleVertexStream() : CacheId(MakeCacheID(CID_RenderVertices)) {}

    QWORD GetCacheId() override { return CacheId; }
    INT GetRevision() override { return 1; }
    INT GetStride() override { return (INT)sizeof(T); }
    INT GetSize() override { return Vertices.Num() * (INT)sizeof(T); }
    INT GetComponents(FVertexComponent* Components) override { return T::GetComponents(Components); }
    void GetStreamData(void* Dest) override
    {
        if (Vertices.Num())
            std::memcpy(Dest, Vertices.GetData(), (size_t)Vertices.Num() * sizeof(T));
    }
    void GetRawStreamData(void** Dest, INT FirstVertex) override
    {
        *Dest = FirstVertex >= 0 && FirstVertex < Vertices.Num() ? &Vertices(FirstVertex) : nullptr;
    }
};

class USpriteEmitter;
class FLevelSceneNode;

// The sprite emitter's quads as a stream: four 48-byte corners a particle.
class FSpriteParticleVertexStream : public FParticleVertexStream<FSpriteParticleVertex>
{
public:
    USpriteEmitter* Emitter;
    INT ParticleCount;
    FLevelSceneNode* SceneNode;

    FSpriteParticleVertexStream(USpriteEmitter* InEmitter, INT InParticleCount, FLevelSceneNode* InSceneNode)
        : Emitter(InEmitter), ParticleCount(InParticleCount), SceneNode(InSceneNode)
    {
    }
    INT GetSize() override { return ParticleCount * 4 * (INT)sizeof(FSpriteParticleVertex); }
    // The emitter's FillVertexBuffer, which fills only reserved patches
    // (nothing outside a draw).
    void GetStreamData(void* Dest) override;
};

// Two triangles a quad: 4i, 4i+1, 4i+2 and 4i+2, 4i+1, 4i+3.
class FSpriteParticleIndexBuffer : public FIndexBuffer
{
public:
    INT ParticleCount;
    QWORD CacheId;

    explicit FSpriteParticleIndexBuffer(INT InParticleCount)
        : ParticleCount(InParticleCount), CacheId(MakeCacheID(CID_RenderIndices))
    {
    }
    QWORD GetCacheId() override { return CacheId; }
    INT GetRevision() override { return 1; }
    INT GetSize() override { return ParticleCount * 6 * (INT)sizeof(_WORD); }
    void GetContents(void* Dest) override;
    INT GetIndexSize() override { return (INT)sizeof(_WORD); }
};

class USpriteEmitter : public UParticleEmitter
{
    DECLARE_ENGINE_CLASS(USpriteEmitter, UParticleEmitter, 0, Engine)

public:
    BYTE Facing; // ESpriteFacing
    FVector FacingNormal;     // as authored; any length
    FVector UnitFacingNormal; // FacingNormal normalised by Initialize; zero when too short

    // Native only: the slot the patches being filled start at (a draw of
    // many particles fills a run of patches per batch).
    INT BatchFirstSlot;

    USpriteEmitter() {}
    ~USpriteEmitter() override;

    // The base's, then CleanUp and Initialize.
    void PostEditChange() override;

    // The base's, then UnitFacingNormal.
    void Initialize(INT InMaxParticles) override;
    // The base update, then the box grown by the largest start size.
    INT UpdateParticles(FLOAT DeltaTime) override;
    // Draws the live particles in runs of patches of at most
    // SPRITE_BATCH_PARTICLES each; returns how many were drawn.
    INT RenderParticles(FDynamicActor* DynActor, FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights,
                        FRenderInterface* RI, INT GlowPass) override;
    // Writes the quads of the live particles from BatchFirstSlot into the
    // patches RenderData (an FVU1ParticleData) describes, as many as they
    // hold, and moves BatchFirstSlot past the last one written. Nothing
    // without RenderData. Vertices is not used.
    virtual void FillVertexBuffer(FSpriteParticleVertex* Vertices, FLevelSceneNode* SceneNode);
};

// The draws' shared steps. The local-to-world transform of the emitter's
// space: the owner's rotation and location in PCS_Relative, else the
// identity.
void SetParticleLocalToWorld(const UParticleEmitter& E, FRenderInterface* RI);
// Fills the owner's shared particle material for E's draw with Material
// (none in render mode 7) and the sub-image blending switch.
void FillParticleMaterial(const UParticleEmitter& E, FLevelSceneNode* SceneNode, UMaterial* Material,
                          INT bBlendSubdivisions);

// The particles one run of patches holds: a reservation of the frame's
// deferred renderer takes at most ten patches of sixteen quads.
constexpr INT SPRITE_BATCH_PARTICLES = 160;
