// Sprites: an actor drawn as a camera-facing quad of a material, centred on
// a world point and sized by the material's width and the actor's draw
// scales; or, for a texture with a flattened Z scale, as a 2D tile of the
// texture's own size at the screen position of the actor.
#pragma once

#include "core/XnColor.h"
#include "core/XnGeometry.h"
#include "render/XnRenderInterface.h"

class AActor;
class UMaterial;
class FLevelSceneNode;
class FRenderInterface;

// One corner: 32 bytes, the stream's stride.
struct alignas(16) FSpriteVertex
{
    FVector Position; // with its fourth word
    FColor Color;
    FLOAT U;
    FLOAT V;
    DWORD Unused = 0;
};
static_assert(sizeof(FSpriteVertex) == 32);

// The one quad of a sprite, as a dynamic stream drawn as a triangle fan.
class FSpriteVertexStream : public FVertexStream
{
public:
    FSpriteVertex Vertices[4]; // top left, top right, bottom right, bottom left
    QWORD CacheId;

    FSpriteVertexStream();

    QWORD GetCacheId() override { return CacheId; }
    INT GetRevision() override { return 1; }
    INT GetStride() override { return sizeof(FSpriteVertex); }
    INT GetSize() override { return sizeof(Vertices); }
    INT GetComponents(FVertexComponent* Components) override;
    void GetStreamData(void* Dest) override;
    void GetRawStreamData(void** Dest, INT FirstVertex) override { *Dest = &Vertices[FirstVertex]; }
};

// Draws Actor as a sprite of Material centred on Location. A texture is
// drawn through one shared final blend set from its flags and the actor's
// Style; any other material as it is. A null material draws nothing.
void DrawSprite(AActor* Actor, FVector Location, UMaterial* Material, FLevelSceneNode* SceneNode,
                FRenderInterface* RI);
