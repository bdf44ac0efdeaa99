// The static rope: a fixed polyline of points stored with the level (no
// simulation), drawn as a hexagonal tube built on its first draw. Its actor
// draws through it (bHasRope).
#pragma once

#include "render/FRawIndexBuffer.h"
#include "softbody/XnSoftBody.h"
#include "world/XnActor.h"

class AKvRopeActor;

// The most segments a stored static rope may have: its 7 (N + 1) tube
// vertices must be reachable by 16-bit indices.
inline constexpr INT ROPE_MAX_SEGMENTS = 9361;
// The colour of wireframe views (least form of the engine's setting).
inline constexpr FColor ENGINE_WIREFRAME_COLOR(160, 160, 160, 255);

class UKvRope : public UPrimitive
{
    DECLARE_ENGINE_CLASS(UKvRope, UPrimitive, 0, Engine)

public:
    // NumSegments + 1 positions in the owner's frame (GMalloc, "UKvRope").
    FVector* Points;
    INT NumSegments;
    // Ring i of seven vertices at 7i (the seventh repeats the first at
    // U = TexUScale); 36 indices per segment.
    FSBRenderVertexBuffer RenderVertices;
    FRawIndexBuffer RenderIndices;

    UKvRope() {}
    // NumSegments + 1 points at the origin; a count outside 0 ..
    // ROPE_MAX_SEGMENTS makes a rope of no segment.
    explicit UKvRope(INT InNumSegments);
    ~UKvRope() override { ConditionalDestroy(); }

    // Frees the points.
    void Destroy() override;
    // The primitive's bounds, NumSegments and the points (raw); the buffers
    // only for walks that neither load nor save. A stored count outside 0 ..
    // ROPE_MAX_SEGMENTS fails the load.
    void Serialize(FArchive& Ar) override;
    // The stored box and sphere; the collision box encloses the stored box
    // placed by the owner.
    FBox GetRenderBoundingBox(const AActor* Owner) override;
    FSphere GetRenderBoundingSphere(const AActor* Owner) override;
    FBox GetCollisionBoundingBox(const AActor* Owner) const override;

    // The rope's own operation.
    // Draws the tube with the owner's texture, or flat in wireframe views,
    // and the debug views; builds the tube first when it has none.
    virtual void Render(FDynamicActor* DynamicActor, FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights,
                        FRenderInterface* RI);

    // Builds the tube from the points with the owner's radius and texture
    // scales (the indices only while there are none). A rope of no segment
    // builds nothing.
    void UpdateBuffers(AKvRopeActor* Owner);

private:
    void FreePoints();
};

class AKvRopeActor : public AActor
{
    DECLARE_ENGINE_CLASS(AKvRopeActor, AActor, 0, Engine)

public:
    INT NumSegments;
    // Tube radius; texture U of one full turn; rope length per texture V.
    FLOAT RopeRadius;
    FLOAT TexUScale;
    FLOAT TexVLength;
    UKvRope* Rope;

    // Marks the actor for the level pass (bHasRope).
    AKvRopeActor();
    ~AKvRopeActor() override { ConditionalDestroy(); }

    // Makes the actor's rope of NumSegments in its level.
    void Spawned() override;
    // The rope, else the engine's default primitive (none without an engine).
    UPrimitive* GetPrimitive() const override;
};
