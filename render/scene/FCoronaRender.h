// FCoronaRender: the glow of lights seen directly. A corona is a textured
// quad drawn over the scene at a light's position, facing the screen (or
// turned with the actor), that fades in while a line check from the eye
// reaches the light and fades out when it does not. Up to 64 coronas live at
// once, in slots carried from frame to frame. Lights with lens-flare
// elements also draw those as 2D tiles along the line from the light's
// screen position through the screen centre.
//
// One object, GCoronaRender, serves every view. Per frame: the level pass
// empties the visible lights at the start of a top-level view, the level
// walk offers each visible corona light (AddVisibleLight), the end of each
// level pass fades, line-checks and (for the top-level view only) draws the
// coronas (RenderCoronas), and the camera draws the lens flares after its
// level (RenderLensflares).
#pragma once

#include "core/XnAnsi.h"
#include "core/XnColor.h"
#include "core/XnVector.h"
#include "render/XnRenderInterface.h"

class AActor;
class AKvGlowLight;
class FLevelSceneNode;
class FRenderInterface;

// One corner of a corona quad: 32 bytes, the stream's stride.
struct alignas(16) FCoronaVertex
{
    FVector Position; // with its fourth word, outside the position component
    FColor Color;
    FLOAT U;
    FLOAT V;
    DWORD Unused;
};
static_assert(sizeof(FCoronaVertex) == 32);

// The quads of one batch (one texture), drawn as a triangle list. It has
// room for every slot's quad, so a batch never overflows.
class FCoronaVertexStream : public FVertexStream
{
public:
    enum { MAX_VERTICES = 64 * 6 };

    FCoronaVertex Vertices[MAX_VERTICES];
    INT NumVertices;
    QWORD CacheId;

    // No vertices and a fresh cache id.
    FCoronaVertexStream();

    QWORD GetCacheId() override { return CacheId; }
    INT GetRevision() override { return 1; }
    INT GetStride() override { return sizeof(FCoronaVertex); }
    INT GetSize() override { return NumVertices * (INT)sizeof(FCoronaVertex); }
    // Position (three floats), packed diffuse colour, one coordinate pair.
    INT GetComponents(FVertexComponent* Components) override;
    void GetStreamData(void* Dest) override;
    void GetRawStreamData(void** Dest, INT FirstVertex) override { *Dest = &Vertices[FirstVertex]; }
};

// One corona alive; a slot without an actor is free.
struct FCoronaSlot
{
    AActor* Actor;
    // Its index in its level's actor list: a destroyed actor no longer
    // stands there.
    INT ActorIndex;
    FLOAT Brightness; // 0..1; the slot is freed at 0
    AKvGlowLight* GlowLight; // Actor when it is a glow light
    INT bChildNode; // made while a child view (sky zone) was drawn
    FVector Position; // where the quad is drawn, in the top-level view's world
    FLOAT TraceCountdown; // seconds to the next line check
    INT bOccluded; // the last line check was blocked
};

class FCoronaRender
{
public:
    enum { MAX_CORONAS = 64 };

    FCoronaSlot Coronas[MAX_CORONAS];
    // Corona lights found visible this frame; null entries are empty.
    AActor* VisibleLights[MAX_CORONAS];
    // appSeconds at the last top-level RenderCoronas.
    FLOAT LastTime;
    // Where the search for a free slot starts; 0 after every RenderCoronas.
    INT NextFreeSlot;
    INT NumVisibleLights;

    // No coronas, no visible lights; LastTime now.
    FCoronaRender();

    // Adds Light to the visible lights unless it is there already. The
    // count wraps at 64: later lights overwrite the table from its start,
    // while the entries above the count stay and are still offered.
    virtual void AddVisibleLight(AActor* Light);
    // Line-checks Light from the node's eye (spread over frames by each
    // slot's countdown; every frame in a child view) and, when it is seen,
    // brightens its slot by 2 x Fade, or gives it a free slot.
    virtual void AddCoronaLight(FLevelSceneNode* Node, AActor* Light, FLOAT Fade);
    // Fades every slot of the node's kind (child or top-level view), offers
    // the visible lights, and for a top-level node draws the coronas, one
    // batch per run of slots sharing a texture.
    virtual void RenderCoronas(FLevelSceneNode* Node, FRenderInterface* RI);
    // Draws the lens-flare elements of every light that owns a slot.
    virtual void RenderLensflares(FLevelSceneNode* Node, FRenderInterface* RI);

    // Forgets every corona and visible light (a level reset).
    void Reset();
};

// Constructed at start-up by the level pass's file.
extern FCoronaRender GCoronaRender;
