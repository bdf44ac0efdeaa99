// The ocean: a flat, animated water surface placed as an actor. The actor
// carries the settings the device's ocean renderer reads and the time it
// has run; its primitive holds the surface, a 3 x 3 vertex grid over the
// ocean's extent.
#pragma once

#include "physics/XnPrim.h"
#include "render/FRawIndexBuffer.h"
#include "world/XnEngineClasses.h"

class AEOceanInfo;
class FDynamicLight;
class FLevelSceneNode;
class FRenderInterface;
class FVisibilityInterface;
class UTexture;
template <class T>
class TList;

// One surface vertex: position and two texture-coordinate pairs; 32 bytes.
struct FOceanVertex
{
    FVector Position;
    FLOAT U0, V0;
    FLOAT U1, V1;
};
static_assert(sizeof(FOceanVertex) == 32);

class FOceanVertexStream : public FVertexStream
{
public:
    TArray<FOceanVertex> Vertices;
    QWORD CacheId;
    INT Revision;

    FOceanVertexStream() : CacheId(MakeCacheID(CID_RenderVertices)), Revision(0) {}

    QWORD GetCacheId() override { return CacheId; }
    INT GetRevision() override { return Revision; }
    INT GetStride() override { return (INT)sizeof(FOceanVertex); }
    INT GetSize() override { return Vertices.Num() * (INT)sizeof(FOceanVertex); }
    // Position, first and second texture coordinates.
    INT GetComponents(FVertexComponent* Components) override;
    void GetStreamData(void* Dest) override;
    void GetRawStreamData(void** Dest, INT FirstVertex) override;
};

// The surface of one ocean. Built by native code, never stored.
class UEOceanPrimitive : public UPrimitive
{
    DECLARE_ENGINE_CLASS(UEOceanPrimitive, UPrimitive, 0, Engine)

public:
    AEOceanInfo* Ocean;
    FRawIndexBuffer IndexBuffer;
    FOceanVertexStream VertexStream;

    // Empty: no grid, no ocean.
    UEOceanPrimitive() : Ocean(nullptr) {}
    // The grid over Ocean's extent.
    explicit UEOceanPrimitive(AEOceanInfo* InOcean);
    ~UEOceanPrimitive() override { ConditionalDestroy(); }
};

class AEOceanInfo : public AInfo
{
    DECLARE_ENGINE_CLASS(AEOceanInfo, AInfo, 0, Engine)

public:
    // Script code reaches these members by offset.
    UTexture* OceanTexture; // none: the ocean is not drawn
    FLOAT SizeX, SizeY; // world units along the actor's X and Y
    UEOceanPrimitive* OceanPrimitive; // made by native code, never stored
    // Read only by the device's ocean renderer.
    FLOAT DropHeightLimit;
    FLOAT WaveTimeStep;
    FColor OceanColor;
    FLOAT Time; // seconds: the sum of the tick deltas received
    // Read only by the device's ocean renderer.
    FLOAT CellsX, CellsY;
    FVector CircleCentre;
    INT bCircular;

    AEOceanInfo() {}
    ~AEOceanInfo() override { ConditionalDestroy(); }

    void PostLoad() override;
    // Package loads and saves store nothing of the ocean's own; a reference
    // walk (collection) makes the primitive first and then reports it.
    void Serialize(FArchive& Ar) override;
    // Replaces the primitive with one built from the current settings.
    void PostEditChange() override;
    UBOOL Tick(FLOAT DeltaTime, ELevelTick TickType) override;

    // Draws the ocean through the device when it has a texture and a
    // primitive and the node is a top-level one.
    void Render(FLevelSceneNode* SceneNode, FRenderInterface* RI, FVisibilityInterface* Visibility,
                TList<FDynamicLight*>* Lights);
};
