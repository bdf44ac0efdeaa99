// The level render pass: everything of a level that one level scene node
// sees, drawn in a fixed order. The camera's top-level node runs it once a
// frame; every child view (sky zone, mirror, warp zone) the walk creates
// runs it again from inside its parent's pass.
//
// The pass keeps its state in one FRenderState on its stack and every
// per-frame record, list and array on GSceneMem under a mark it releases at
// its end. Lists are TList cells pushed at the head.
#pragma once

#include "core/XnList.h"
#include "physics/XnModel.h"
#include "render/scene/FZoneInfo.h"

class ULevel;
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
    FLevelSceneNode* SceneNode;
    FRenderInterface* RI;
    ULevel* Level;
    UModel* Model;
    // The record made for each level actor this pass (entries 0 and 1, the
    // level info and the default brush, are never read).
    FDynamicActor** ActorRecords;
    // Per BSP leaf: the indices of the filtered actors touching it.
    TList<INT>** LeafActors;
    // Indices of the filtered actors not filed under leaves.
    TList<INT>* LooseActors;
    TList<FDynamicLight*>* DynamicLights;
    TList<FDynamicActor*>* MeshActors;
    TList<FDynamicActor*>* LightBeams;
    FZoneInfo ZoneInfos[UModel::MAX_ZONES];
    TList<INT>* ZoneList; // zones found visible, newest first
    FZoneBits VisibleZones;
    BYTE* SurfaceSeen; // a bit per BSP surface
    TList<FLevelSceneNode*>* ChildNodes; // heap nodes owned by the pass
    TList<FDynamicLight*>** LeafLights;
    TList<FDynamicLight*>** NodeLights;
    TList<FDynamicActor*>* OpaqueActors;
    // Translucent items, farthest first: an actor index, or -1 minus a node.
    TList<INT>* SortedItems;
    FBspDrawList** SectionDrawLists;
    TList<INT>* UsedSections; // sections with a draw list, newest first
    TList<FBspStencilDrawList*>* StencilDrawLists;
    TList<FDynamicActor*>* GlowActors;
    TList<INT>* SortedGlowActors;
};

// Draws the node's view of its level (called by FLevelSceneNode::Render).
void RenderLevel(FLevelSceneNode* SceneNode, FRenderInterface* RI);

// The BSP visibility walk of the pass. Least form until the walk is built:
// no node is visited or filed, and every leaf is visited in index order, so
// that every filtered actor filed under a leaf is queued.
void WalkBsp(FRenderState& State);
// Queues the actors of a leaf not queued yet: records them (a static actor
// keeps its record), sorts them into the pass's lists and offers corona
// lights to the corona renderer.
void ProcessLeaf(FRenderState& State, INT iLeaf);

// Draws one queued record. Least form until actor drawing is built: the
// record draws itself with no lights, between a push and a pop of the
// render state.
void RenderActor(FRenderState& State, FDynamicActor* Record);
// Light beams draw nothing in the level pass.
void RenderLightBeam(FRenderState& State, FDynamicActor* Record);
// The light projectors of the viewer's zone, lighting the scene once more.
// Least form until the light-projector pass is built: when its gate opens
// (render mode 5, no heat vision) it records its call as a stand-in.
void RenderLightProjectorPass(FRenderState& State);
// The glow pass of the visible glowing actors. Least form: records its call
// as a stand-in.
void RenderLevelGlow(FLevelSceneNode* SceneNode, FRenderInterface* RI, FRenderState* State);
