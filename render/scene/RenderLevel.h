// The level render pass: everything of a level that one level scene node
// sees, drawn in a fixed order. The camera's top-level node runs it once a
// frame; every child view (sky zone, mirror, warp zone) the walk creates
// runs it again from inside its parent's pass.
//
// The pass keeps its state in one FRenderState on its stack and every
// per-frame record, list and array on GSceneMem under a mark it releases at
// its end. Lists are TList cells pushed at the head.
#pragma once

#include <new>

#include "core/XnList.h"
#include "physics/XnModel.h"
#include "render/scene/FZoneInfo.h"

class ULevel;
class AActor;
class UModel;
class FLevelSceneNode;
class FRenderInterface;
class FDynamicActor;
class FDynamicLight;
class FBspDrawList;
class FBspStencilDrawList;

// Non-zero while the viewer uses night vision (the pawn's toggle sets it);
// the sky actors may then be hidden.
extern INT GNightVisionActive;

struct FRenderState
{
    FLevelSceneNode* SceneNode = nullptr;
    FRenderInterface* RI = nullptr;
    ULevel* Level = nullptr;
    UModel* Model = nullptr;
    // The record made for each level actor this pass (entries 0 and 1, the
    // level info and the default brush, are never read).
    FDynamicActor** ActorRecords = nullptr;
    // Per BSP leaf: the indices of the filtered actors touching it.
    TList<INT>** LeafActors = nullptr;
    // Indices of the filtered actors not filed under leaves.
    TList<INT>* LooseActors = nullptr;
    TList<FDynamicLight*>* DynamicLights = nullptr;
    TList<FDynamicActor*>* MeshActors = nullptr;
    TList<FDynamicActor*>* LightBeams = nullptr;
    // One zone info per zone number (ZoneInfo(z)); an entry is built when
    // first asked for, with every entry below it, so that a pass through a
    // model of few zones builds few.
    alignas(FZoneInfo) BYTE ZoneInfos[UModel::MAX_ZONES * sizeof(FZoneInfo)];
    INT NumZoneInfos = 0;
    TList<INT>* ZoneList = nullptr; // zones found visible, newest first
    FZoneBits VisibleZones;
    BYTE* SurfaceSeen = nullptr; // a bit per BSP surface
    TList<FLevelSceneNode*>* ChildNodes = nullptr; // in scene memory, owned by the pass
    TList<FDynamicLight*>** LeafLights = nullptr;
    TList<FDynamicLight*>** NodeLights = nullptr;
    TList<FDynamicActor*>* OpaqueActors = nullptr;
    // Translucent items, farthest first: an actor index, or -1 minus a node.
    TList<INT>* SortedItems = nullptr;
    FBspDrawList** SectionDrawLists = nullptr;
    TList<INT>* UsedSections = nullptr; // sections with a draw list, newest first
    TList<FBspStencilDrawList*>* StencilDrawLists = nullptr;
    TList<FDynamicActor*>* GlowActors = nullptr;
    TList<INT>* SortedGlowActors = nullptr;

    // The zone info of zone number Zone (0 to 127).
    FZoneInfo& ZoneInfo(INT Zone)
    {
        FZoneInfo* Infos = reinterpret_cast<FZoneInfo*>(ZoneInfos);
        for (; NumZoneInfos <= Zone; NumZoneInfos++)
            new (&Infos[NumZoneInfos]) FZoneInfo;
        return Infos[Zone];
    }
};

// Draws the node's view of its level (called by FLevelSceneNode::Render).
void RenderLevel(FLevelSceneNode* SceneNode, FRenderInterface* RI);

// The BSP visibility walk of the pass: allocates the walk's arrays, seeds
// node 0 with the pass's dynamic lights and visits the model front to back
// from the node's eye, with an explicit stack (growing as deep as the
// tree). Visible surfaces go to the section draw lists and the sorted
// items, the leaves' actors to the pass's lists; lights are split down the
// tree; zone portals and anti-portals grow the zones' volumes. Indices the
// model holds outside its arrays leave their subtree, leaf or surface out.
void WalkBsp(FRenderState& State);
// Ends the child views the walk made (they live in scene memory) and empties
// the pass's list of them.
void ReleaseChildViews(FRenderState& State);
// Renders the child views (the sky views first: they fill the screen, the
// others are bounded to their surfaces) and ends them; answers whether there
// were any.
UBOOL RenderChildNodes(FRenderState& State);
// Visits a node and its coplanar chain with the lights that reach it.
void ProcessNode(FRenderState& State, INT iNode, TList<FDynamicLight*>* Lights);
// Hands the leaf's permeating actor lights to it and queues its actors not
// queued yet: records them (a static actor keeps its record), sorts them
// into the pass's lists and offers corona lights to the corona renderer.
void ProcessLeaf(FRenderState& State, INT iLeaf);

// Draws one queued record between a push and a pop of the render state:
// with the lights of its leaves that reach it (none for an unlit lighting
// actor), most important first (directional lights, then by brightness and
// nearness), the cull mode flipped for a mirrored record, and a static mesh
// wholly inside the overflow frustum drawn without clipping.
void RenderActor(FRenderState& State, FDynamicActor* Record);
// Draws one glowing record between a push and a pop of the render state,
// without lights, with RenderActor's cull mode and no-clip hint.
void RenderActorGlow(FRenderState& State, FDynamicActor* Record);
// The lights of the leaves the record's actor touches that may light it, on
// GSceneMem, most important first (each light's SortKey set for this actor):
// actor lights of a shared light group within reach of its sphere, not yet
// baked into a static static mesh, and, for a mesh or an actor tracing its
// lights, not blocked on the line to it (asked through the level's cache).
TList<FDynamicLight*>* ActorLightList(FRenderState& State, FDynamicActor* Record);
// The key of an actor and a light actor in the level's actor light cache:
// the actor's address in the high word, the light's in the low one, each
// shuffled one-to-one (distinct pairs keep distinct keys) so that the map's
// hash of the two words spreads the keys of heap-aligned objects evenly
// over its buckets.
QWORD ActorLightCacheKey(const AActor* Actor, const AActor* LightActor);
// Whether the light reaches the actor, as the level's actor light cache
// answers: a pair met the first time is traced (a directional light from
// 65536 units back along its direction); a kept answer is traced again only
// when more than half a second of level time has passed and the actor has
// moved by a unit or more along some axis (and, with bDetailLimit, its mesh
// is finer than the second level of detail).
UBOOL LightReachesActor(ULevel* Level, AActor* Actor, FDynamicLight* Light, UBOOL bDetailLimit);
// Light beams draw nothing in the level pass.
void RenderLightBeam(FRenderState& State, FDynamicActor* Record);
// The light projectors of the viewer's zone, in render mode 5 without heat
// vision: each whose view overlaps the node's renders its light view, then
// lights its BSP nodes and pass actors once more through the pass interface
// with one directional light; the shadow buffer stays locked meanwhile
// (only when the zone lists a light projector).
void RenderLightProjectorPass(FRenderState& State);
// The glow pass of the visible glowing actors (none in heat vision): the
// glowing records, then the sorted ones by number (negative numbers
// skipped), drawn into the device's glow target, which is then blurred onto
// the frame.
void RenderLevelGlow(FLevelSceneNode* SceneNode, FRenderInterface* RI, FRenderState* State);
