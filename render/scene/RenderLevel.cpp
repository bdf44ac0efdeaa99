#include "render/scene/RenderLevel.h"

#include <algorithm>
#include <new>
#include <utility>

#include "core/FMalloc.h"
#include "core/XnMem.h"
#include "core/XnName.h"
#include "core/XnStandIns.h"
#include "materials/XnMaterial.h"
#include "engine/XnViewport.h"
#include "world/XnBulletTracer.h"
#include "engine/KvTimers.h"
#include "mesh/AEOceanInfo.h"
#include "mesh/XnTerrainInfo.h"
#include "physics/XnPrim.h"
#include "ps2render/XnPS2Effects.h"
#include "ps2render/XnPSX2RenderInterface.h"
#include "render/scene/FDynamicActor.h"
#include "physics/XnModelLight.h"
#include "render/lighting/FDynamicLight.h"
#include "render/projectors/AKvLightProjector.h"
#include "render/XnSceneHooks.h"
#include "render/scene/FBspDrawList.h"
#include "render/scene/FChildSceneNodes.h"
#include "render/scene/FCoronaRender.h"
#include "render/scene/FSceneNode.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

INT GNightVisionActive = 0;

FCoronaRender GCoronaRender;

void ReleaseChildViews(FRenderState& State)
{
    for (TList<FLevelSceneNode*>* Cell = State.ChildNodes; Cell; Cell = Cell->Next)
        Cell->Element->~FLevelSceneNode();
    State.ChildNodes = nullptr;
}

UBOOL RenderChildNodes(FRenderState& State)
{
    UBOOL bRendered = 0;
    for (const UBOOL bSky : {1, 0})
        for (TList<FLevelSceneNode*>* Cell = State.ChildNodes; Cell; Cell = Cell->Next)
            if ((Cell->Element->GetSkySceneNode() != nullptr) == (bSky != 0))
            {
                Cell->Element->Render(State.RI);
                bRendered = 1;
            }
    ReleaseChildViews(State);
    // A child's pass set its own cull mode (a mirror's is the opposite),
    // which the render state does not keep: the pass's again.
    if (bRendered)
        State.RI->SetCullMode(State.SceneNode->Determinant < 0.0f ? CM_Mirrored : CM_Normal);
    return bRendered;
}

namespace
{
// The memory-debug tag of the pass.
constexpr INT MEMTAG_RenderLevel = 28;
// The light-projector pass runs in this render mode only.
constexpr INT RENDMAP_LightProjectors = 5;

// A cell at the head of List, on GSceneMem.
template <class T>
void PushScene(TList<T>*& List, T Element)
{
    List = new (New<TList<T>>(GSceneMem)) TList<T>(Element, List);
}

// A child view of the pass, in scene memory (ReleaseChildViews ends it).
template <typename T, typename... FArgs>
T* NewChildView(FArgs&&... Args)
{
    constexpr INT Alignment = alignof(T) > DEFAULT_ALIGNMENT ? (INT)alignof(T) : (INT)DEFAULT_ALIGNMENT;
    return new (New<T>(GSceneMem, 1, Alignment)) T(std::forward<FArgs>(Args)...);
}

DWORD ShowFlagsOfNode(const FLevelSceneNode* Node)
{
    const APlayerController* Viewer = Node->Viewport ? Node->Viewport->Actor : nullptr;
    return Viewer ? Viewer->ShowFlags : 0;
}

// The viewport's own render interface (the pass's when the viewport holds
// none).
FRenderInterface* ViewportRIOf(const FRenderState& State)
{
    UViewport* Viewport = State.SceneNode->Viewport;
    return Viewport && Viewport->RI ? Viewport->RI : State.RI;
}

AZoneInfo* ZoneActorOfZone(const FRenderState& State, INT Zone)
{
    if (State.Model && Zone >= 0 && Zone < UModel::MAX_ZONES && State.Model->Zones[Zone].ZoneActor)
        return State.Model->Zones[Zone].ZoneActor;
    return State.Level->GetLevelInfo();
}

// An object whose name index is outside the name table is dead.
UBOOL IsDeadObject(const UObject* Object)
{
    if (!Object)
        return 1;
    const INT Index = Object->GetFName().GetIndex();
    return Index < 0 || Index >= FName::Names.Num();
}

FLOAT SquaredDistance(const FVector& A, const FVector& B)
{
    const FVector D = A - B;
    return D | D;
}

// Inserts actor i into the sorted items, which run from the farthest at the
// head to the nearest: after the actors that sort first and the farther
// actors, before the first nearer one and before the first translucent node
// whose plane keeps the actor from the viewer's side.
void InsertSorted(FRenderState& State, INT i, FDynamicActor* Record)
{
    const FVector& Eye = State.SceneNode->ViewOrigin;
    const FVector Centre(Record->BoundingSphere.X, Record->BoundingSphere.Y, Record->BoundingSphere.Z);
    const FLOAT D = SquaredDistance(Centre, Eye);
    TList<INT>** At = &State.SortedItems;
    if (!Record->Actor->bSortFirst)
        for (; *At; At = &(*At)->Next)
        {
            const INT Item = (*At)->Element;
            if (Item >= 0)
            {
                FDynamicActor* Other = State.ActorRecords[Item];
                if (Other->Actor->bSortFirst)
                    continue;
                const FVector OtherCentre(Other->BoundingSphere.X, Other->BoundingSphere.Y, Other->BoundingSphere.Z);
                if (SquaredDistance(OtherCentre, Eye) <= D)
                    break;
            }
            else
            {
                const FPlane& Plane = State.Model->Nodes(-1 - Item).Plane;
                if (Plane.PlaneDot(Centre) * Plane.PlaneDot(Eye) <= 0.0f)
                    break;
            }
        }
    *At = new (New<TList<INT>>(GSceneMem)) TList<INT>(i, *At);
}

// The main path's steps.
void QueueActorsAndLights(FRenderState& State, UBOOL bLit)
{
    FLevelSceneNode* Node = State.SceneNode;
    ULevel* Level = State.Level;
    const INT NumLeaves = State.Model ? State.Model->Leaves.Num() : 0;
    for (INT i = 2; i < Level->Actors.Num(); i++)
    {
        State.ActorRecords[i] = nullptr;
        AActor* Actor = Level->Actors(i);
        if (!Actor)
            continue;
        if (Node->FilterActor(Actor))
        {
            if (Node->ViewZone != 0 && Actor->Leaves.Num())
            {
                for (INT Leaf : Actor->Leaves)
                    // Leaves of another model (a stale list) are not filed.
                    if (Leaf >= 0 && Leaf < NumLeaves)
                        PushScene(State.LeafActors[Leaf], i);
            }
            else
                PushScene(State.LooseActors, i);
            if (Actor->RenderData)
                Actor->RenderData->Visible = 0;
        }
        if (bLit && Actor->LightType)
        {
            // A light that changes is evaluated again in its record: no
            // allocation a frame.
            FDynamicLight*& Light = Actor->DynamicLight;
            if (!Light)
                Light = new FDynamicLight(Actor);
            else if (!Node->Parent &&
                     (Actor->bLightIsDynamic || Light->Dynamic || Actor->bLightingDirty || Actor->bLightNotBaked ||
                      Light->Changed))
                *Light = FDynamicLight(Actor);
            if (Light->Dynamic || Light->Changed)
                PushScene(State.DynamicLights, Light);
        }
    }
}

// The light maps dynamic lights touched last frame: their lists emptied and
// their revisions and their pages' raised, so the device asks for them again.
void RefreshDynamicLightMaps(UModel& Model)
{
    for (INT Index : Model.DynamicLightMaps)
    {
        if (Index < 0 || Index >= Model.LightMaps.Num())
            continue;
        FLightMap& LightMap = Model.LightMaps(Index);
        LightMap.DynamicLights.Empty();
        NextRevision(LightMap.Revision);
        if (LightMap.TextureIndex >= 0 && LightMap.TextureIndex < Model.LightMapTextures.Num())
            NextRevision(Model.LightMapTextures(LightMap.TextureIndex).Revision);
    }
    Model.DynamicLightMaps.Empty();
}

void StartZones(FRenderState& State)
{
    FLevelSceneNode* Node = State.SceneNode;
    PushScene(State.ZoneList, Node->ViewZone);
    if (Node->ViewZone >= 0 && Node->ViewZone < UModel::MAX_ZONES)
        State.VisibleZones.Set(Node->ViewZone);
    // A precaching view sees through every plane.
    const UBOOL bPrecaching = Node->Viewport && Node->Viewport->bPrecachePass;
    const INT Zone = bPrecaching ? 0 : Node->ViewZone;
    if (Zone < 0 || Zone >= UModel::MAX_ZONES)
        return;
    FConvexVolume* Volume = New<FConvexVolume>(GSceneMem);
    new (Volume) FConvexVolume(bPrecaching ? FConvexVolume() : Node->GetViewFrustum());
    State.ZoneInfo(Zone).Frustums = nullptr;
    PushScene(State.ZoneInfo(Zone).Frustums, Volume);
}

void Clear(FRenderState& State)
{
    FLevelSceneNode* Node = State.SceneNode;
    FRenderInterface* RI = State.RI;
    if (ViewportRIOf(State)->bHeatVision)
    {
        RI->Clear(1, FColor(0, 0, 255, 0), 0, 0.0f, 0, 0);
        return;
    }
    if (Node->Parent)
        return;
    if (Node->ViewZone == 0)
        RI->Clear(1, FColor(0, 0, 0, 0), 0, 0.0f, 0, 0);
    AZoneInfo* Zone = ZoneActorOfZone(State, Node->ViewZone);
    if (Zone && Zone->bDistanceFog && Zone->bClearToFogColor)
        RI->Clear(1, Zone->DistanceFogColor, 0, 0.0f, 0, 0);
}

void QueueLooseActors(FRenderState& State)
{
    FLevelSceneNode* Node = State.SceneNode;
    for (TList<INT>* Cell = State.LooseActors; Cell; Cell = Cell->Next)
    {
        const INT i = Cell->Element;
        AActor* Actor = State.Level->Actors(i);
        FDynamicActor* Record = new (New<FDynamicActor>(GSceneMem)) FDynamicActor(Actor);
        State.ActorRecords[i] = Record;
        if (!Actor->bAlwaysVisible &&
            !State.ZoneInfo(0).Visible(Record->BoundingBox, Actor, nullptr, Node->Viewport))
            continue;
        PushScene(State.OpaqueActors, Record);
        if (Actor->HasGlowMaterial())
            PushScene(State.GlowActors, Record);
    }
}

// Whether zone z is drawn by the pass: seen (or the whole level is), and not
// the node's invisible zone.
UBOOL ZoneDrawn(const FRenderState& State, INT z)
{
    const FLevelSceneNode* Node = State.SceneNode;
    if (Node->ViewZone != 0 && !State.VisibleZones.Contains(z))
        return 0;
    return z != Node->InvisibleZone;
}

void RenderTerrainAndOcean(FRenderState& State)
{
    FLevelSceneNode* Node = State.SceneNode;
    FRenderInterface* RI = State.RI;
    const INT NumZones = State.Model ? std::min<INT>(State.Model->NumZones, UModel::MAX_ZONES) : 0;
    auto VisibilityOf = [&](INT z) { return &State.ZoneInfo(Node->ViewZone != 0 ? z : 0); };
    if (ShowFlagsOfNode(Node) & SHOW_Terrain)
        for (INT z = 0; z < NumZones; z++)
        {
            AZoneInfo* Zone = ZoneActorOfZone(State, z);
            if (!Zone || !Zone->bTerrainZone || !ZoneDrawn(State, z))
                continue;
            for (ATerrainInfo* Terrain : Zone->Terrains)
            {
                if (!Terrain)
                    continue;
                RI->PushState();
                if (Terrain->bUpsideDown)
                    RI->SetCullMode(Node->Determinant < 0.0f ? CM_Normal : CM_Mirrored);
                Terrain->Render(Node, RI, VisibilityOf(z));
                RI->PopState();
            }
        }
    for (INT z = 0; z < NumZones; z++)
    {
        AZoneInfo* Zone = ZoneActorOfZone(State, z);
        if (!Zone || !Zone->Oceans.Num() || !ZoneDrawn(State, z))
            continue;
        for (AEOceanInfo* Ocean : Zone->Oceans)
            if (Ocean)
                Ocean->Render(Node, RI, VisibilityOf(z), State.DynamicLights);
    }
}

void RenderSections(FRenderState& State)
{
    for (TList<INT>* Cell = State.UsedSections; Cell; Cell = Cell->Next)
        State.SectionDrawLists[Cell->Element]->Render(State.SceneNode, State.RI);
}

void RenderSortedItems(FRenderState& State)
{
    FRenderInterface* RI = State.RI;
    for (TList<INT>* Cell = State.SortedItems; Cell; Cell = Cell->Next)
    {
        const INT Item = Cell->Element;
        if (Item >= 0)
        {
            RenderActor(State, State.ActorRecords[Item]);
            continue;
        }
        // A translucent node is drawn by itself, with its own lights.
        const INT iNode = -1 - Item;
        RI->PushState();
        FMatrix Identity = FMatrix::Identity;
        RI->SetTransform(TT_LocalToWorld, Identity);
        FBspDrawList* List = FBspDrawList::Create(State.Model, State.Model->Nodes(iNode).iSection);
        List->AddNode(iNode, State.NodeLights[iNode]);
        List->Render(State.SceneNode, RI);
        RI->PopState();
    }
}

// The end of the pass: coronas and the screen effects.
void RenderEffects(FRenderState& State)
{
    FLevelSceneNode* Node = State.SceneNode;
    FRenderInterface* RI = State.RI;
    if (ShowFlagsOfNode(Node) & SHOW_Coronas)
        GCoronaRender.RenderCoronas(Node, RI);
    if (RI->bNightVision || RI->bHeatVision)
        PSX2Render_DoDepthBlur();
    if (State.GlowActors || State.SortedGlowActors)
        RenderLevelGlow(Node, RI, &State);
    if (PSX2RenderInterface)
    {
        PSX2RenderInterface->HotAir.Render();
        PSX2RenderInterface->RenderFlashBang();
    }
}

// A child view of a level with sky actors draws those alone.
void RenderSkyActors(FRenderState& State)
{
    FLevelSceneNode* Node = State.SceneNode;
    ULevel* Level = State.Level;
    ALevelInfo* Info = Level->GetLevelInfo();
    TArray<AActor*>& SkyActors = Level->SkyZoneActors;
    for (INT i = 0; i < SkyActors.Num();)
    {
        AActor* Actor = SkyActors(i);
        // A dead entry goes; the next one moves into its place.
        if (IsDeadObject(Actor))
        {
            SkyActors.Remove(i);
            continue;
        }
        if (Actor->bCorona)
            GCoronaRender.AddVisibleLight(Actor);
        else if (!(GNightVisionActive && Info && Info->bNightVisionHidesSky))
        {
            Actor->bUnlit = 1;
            Actor->bNoAmbient = 1;
            FDynamicActor Record(Actor);
            Record.Render(Node, nullptr, State.RI);
        }
        i++;
    }
    if (ShowFlagsOfNode(Node) & SHOW_Coronas)
        GCoronaRender.RenderCoronas(Node, State.RI);
    for (AActor* Actor : SkyActors)
        if (Actor->bCorona)
            for (AActor*& Visible : GCoronaRender.VisibleLights)
                if (Visible == Actor)
                    Visible = nullptr;
}
} // namespace

/*-----------------------------------------------------------------------------
	The pass.
-----------------------------------------------------------------------------*/

void RenderLevel(FLevelSceneNode* SceneNode, FRenderInterface* RI)
{
    ULevel* Level = SceneNode->Level;
    if (!Level)
        return;
    GMalloc->MemDebugPush(MEMTAG_RenderLevel);
    FRenderState State;
    State.VisibleZones.ClearAll();
    State.SceneNode = SceneNode;
    State.RI = RI;
    State.Level = Level;
    State.Model = SceneNode->Model;
    if (!SceneNode->Parent)
    {
        for (AActor*& Light : GCoronaRender.VisibleLights)
            Light = nullptr;
        GCoronaRender.NumVisibleLights = 0;
    }
    Level->RenderActors.Empty();
    FMemStackMark Mark(GSceneMem);
    RI->SetTransform(TT_WorldToCamera, SceneNode->WorldToCamera);
    RI->SetTransform(TT_CameraToScreen, SceneNode->CameraToScreen);
    RI->SetCullMode(SceneNode->Determinant < 0.0f ? CM_Mirrored : CM_Normal);
    State.ActorRecords = New<FDynamicActor*>(GSceneMem, Level->Actors.Num());
    State.LeafActors = NewZeroed<TList<INT>*>(GSceneMem, State.Model ? State.Model->Leaves.Num() : 0);

    // A child view's pass runs under its profiling timer.
    stProfileStatsTimer& ChildTimer = stKvProfStats[KVPROF_SkyboxDraw];
    if (SceneNode->Parent)
        ChildTimer.start();
    // The sky actors' path leaves its memory to the parent's mark. A mirror
    // or warp-zone view walks the level.
    if (SceneNode->GetSkySceneNode() && Level->SkyZoneActors.Num())
    {
        RenderSkyActors(State);
        ChildTimer.stop();
        GMalloc->MemDebugPop();
        return;
    }

    Level->DynamicActors.Empty();
    const UBOOL bLit = IsLitView(SceneNode->Viewport);
    QueueActorsAndLights(State, bLit);
    if (!SceneNode->Parent && bLit && State.Model)
        RefreshDynamicLightMaps(*State.Model);
    StartZones(State);
    Clear(State);
    WalkBsp(State);
    UBOOL bChildRendered = 0;
    if (!ViewportRIOf(State)->bHeatVision)
        bChildRendered = RenderChildNodes(State);
    // Without a child view this frame the coronas made in one fade away.
    if (!SceneNode->Parent && !bChildRendered)
        for (FCoronaSlot& Slot : GCoronaRender.Coronas)
            if (Slot.bChildNode)
                Slot.Actor = nullptr;
    // The mirrors' marks write their depth before anything else of this
    // view is drawn: with no stencil, that alone keeps what lies behind a
    // mirror (a wall's far side too: the device culls no faces) off the
    // mirror's image.
    for (TList<FBspStencilDrawList*>* Cell = State.StencilDrawLists; Cell; Cell = Cell->Next)
        Cell->Element->Render(SceneNode, RI);
    QueueLooseActors(State);
    RenderTerrainAndOcean(State);

    RI->PushState();
    FMatrix Identity = FMatrix::Identity;
    RI->SetTransform(TT_LocalToWorld, Identity);
    RenderSections(State);
    for (TList<FDynamicActor*>* Cell = State.OpaqueActors; Cell; Cell = Cell->Next)
        RenderActor(State, Cell->Element);
    RI->PopState();
    if (Level->BulletTracers)
        Level->BulletTracers->Render(SceneNode, ViewportRIOf(State));
    for (TList<FDynamicActor*>* Cell = State.MeshActors; Cell; Cell = Cell->Next)
        RenderActor(State, Cell->Element);
    RenderLightProjectorPass(State);
    if (PSX2RenderInterface)
        PSX2RenderInterface->RenderBulletHoles();
    for (INT i = 0; i < Level->RenderActors.Num(); i++)
    {
        FDynamicActor Record(Level->RenderActors(i));
        Record.Render(SceneNode, nullptr, RI);
    }
    UViewport* Viewport = SceneNode->Viewport;
    // The two-pass flag: the sections once more.
    if (Viewport && (Viewport->RenderFlags & 1))
    {
        RI->SetTransform(TT_LocalToWorld, Identity);
        RenderSections(State);
    }
    if (Level->bDrawLightBeams && !(Viewport && Viewport->HitTesting))
        for (TList<FDynamicActor*>* Cell = State.LightBeams; Cell; Cell = Cell->Next)
            RenderLightBeam(State, Cell->Element);
    RenderSortedItems(State);
    RenderEffects(State);
    if (SceneNode->Parent)
        ChildTimer.stop();

    // Child views left (the heat vision skipped them) go with the pass.
    ReleaseChildViews(State);
    Mark.Pop();
    GMalloc->MemDebugPop();
}

/*-----------------------------------------------------------------------------
	The BSP visibility walk.
-----------------------------------------------------------------------------*/

namespace
{
// The walk stack starts with this many entries and doubles when full.
constexpr INT WalkStackEntries = 1024;
// Child views nest at most this deep.
constexpr INT MaxViewRecursion = 3;
// An anti-portal actor whose volume holds the eye within this distance
// hides nothing.
constexpr FLOAT AntiPortalEyeRadius = 0.1f;
// An anti-portal actor's volume goes to at most this many zones.
constexpr INT MaxAntiPortalZones = 4;
// A light with this effect shines along a direction, everywhere.
constexpr BYTE LE_Directional = 20;

// A node of the walk: its far child and far leaf, once expanded.
struct FWalkEntry
{
    INT iNode;
    INT iFar;
    INT iFarLeaf;
    INT bExpanded;
};

UBOOL InRange(INT Index, INT Count)
{
    return (DWORD)Index < (DWORD)Count;
}

// What the walk reads of the pass at every node and leaf, fetched once a
// walk (or once a ProcessNode or ProcessLeaf call): the model's arrays and
// their counts, the eye and the scene node's zones.
struct FWalk
{
    FRenderState& State;
    UModel* Model;
    const FBspNode* Nodes;
    const FBspSurf* Surfs;
    const FLeaf* Leaves;
    INT NumNodes, NumSurfs, NumLeaves, NumSections;
    FLevelSceneNode* SceneNode;
    UViewport* Viewport;
    FVector Eye;
    INT ViewZone, InvisibleZone;
    // The mirror the view is reflected in, or null.
    const FMirrorSceneNode* Mirror;

    explicit FWalk(FRenderState& InState)
        : State(InState), Model(InState.Model),
          Nodes(Model ? (const FBspNode*)Model->Nodes.GetData() : nullptr),
          Surfs(Model ? (const FBspSurf*)Model->Surfs.GetData() : nullptr),
          Leaves(Model ? (const FLeaf*)Model->Leaves.GetData() : nullptr), NumNodes(Model ? Model->Nodes.Num() : 0),
          NumSurfs(Model ? Model->Surfs.Num() : 0), NumLeaves(Model ? Model->Leaves.Num() : 0),
          NumSections(Model ? Model->Sections.Num() : 0), SceneNode(InState.SceneNode),
          Viewport(SceneNode->Viewport), Eye(SceneNode->ViewOrigin), ViewZone(SceneNode->ViewZone),
          InvisibleZone(SceneNode->InvisibleZone), Mirror(SceneNode->GetMirrorSceneNode())
    {
    }
};

// Starts fetching the part of a node the walk reads (its first hundred
// bytes, wherever the cache lines fall).
void PrefetchNode(const FBspNode* Node)
{
    const char* Bytes = (const char*)Node;
    __builtin_prefetch(Bytes);
    __builtin_prefetch(Bytes + 48);
    __builtin_prefetch(Bytes + 96);
}

UBOOL SurfaceSeen(const FRenderState& State, INT iSurf)
{
    return (State.SurfaceSeen[iSurf >> 3] >> (iSurf & 7)) & 1;
}

void MarkSurfaceSeen(FRenderState& State, INT iSurf)
{
    State.SurfaceSeen[iSurf >> 3] |= (BYTE)(1 << (iSurf & 7));
}

// The walk's per-leaf, per-surface, per-section and per-node arrays.
void AllocateWalk(FRenderState& State)
{
    UModel* Model = State.Model;
    State.LeafLights = NewZeroed<TList<FDynamicLight*>*>(GSceneMem, Model ? Model->Leaves.Num() : 0);
    State.SurfaceSeen = NewZeroed<BYTE>(GSceneMem, Model ? (Model->Surfs.Num() + 7) / 8 : 0);
    State.SectionDrawLists = NewZeroed<FBspDrawList*>(GSceneMem, Model ? Model->Sections.Num() : 0);
    State.NodeLights = NewZeroed<TList<FDynamicLight*>*>(GSceneMem, Model ? Model->Nodes.Num() : 0);
}

// Whether the node's render bound may be seen: through zone 0 in a view of
// the whole level, else through some visible zone its subtree touches.
UBOOL BoundVisible(FRenderState& State, const FBspNode& Node)
{
    if (Node.iRenderBound == INDEX_NONE)
        return 1;
    if (!InRange(Node.iRenderBound, State.Model->Bounds.Num()))
        return 0;
    const FBox& Bound = State.Model->Bounds(Node.iRenderBound);
    UViewport* Viewport = State.SceneNode->Viewport;
    if (State.SceneNode->ViewZone == 0)
        return State.ZoneInfo(0).Visible(Bound, nullptr, nullptr, Viewport);
    for (TList<INT>* Cell = State.ZoneList; Cell; Cell = Cell->Next)
        if (InRange(Cell->Element, UModel::MAX_ZONES) && Node.ZoneMask.Contains(Cell->Element) &&
            State.ZoneInfo(Cell->Element).Visible(Bound, nullptr, nullptr, Viewport))
            return 1;
    return 0;
}

// The list of the lights reaching a node's child on one side: the child
// node's, else the leaf's there; null for neither.
TList<FDynamicLight*>** ChildLights(FRenderState& State, const FBspNode& Node, INT Side)
{
    const INT Child = Side ? Node.iFront : Node.iBack;
    if (Child != INDEX_NONE)
        return InRange(Child, State.Model->Nodes.Num()) ? &State.NodeLights[Child] : nullptr;
    const INT Leaf = Node.iLeaf[Side];
    return InRange(Leaf, State.Model->Leaves.Num()) ? &State.LeafLights[Leaf] : nullptr;
}

// Sends the node's lights on to the sides of its plane they reach; a
// directional light reaches both.
void SplitLights(FRenderState& State, INT iNode)
{
    const FBspNode& Node = State.Model->Nodes(iNode);
    TList<FDynamicLight*>** Front = ChildLights(State, Node, 1);
    TList<FDynamicLight*>** Back = ChildLights(State, Node, 0);
    for (TList<FDynamicLight*>* Cell = State.NodeLights[iNode]; Cell; Cell = Cell->Next)
    {
        FDynamicLight* Light = Cell->Element;
        UBOOL bFront = 1, bBack = 1;
        if (!(Light->Actor && Light->Actor->LightEffect == LE_Directional))
        {
            const FLOAT D = Node.Plane.PlaneDot(Light->Position);
            bFront = D >= -Light->Radius;
            bBack = D <= Light->Radius;
        }
        if (bFront && Front)
            PushScene(*Front, Light);
        if (bBack && Back)
            PushScene(*Back, Light);
    }
}

// The surface's polygon in its brush's list, in world space.
FPoly WorldBrushPolygon(ABrush* Brush, const FBspSurf& Surf)
{
    const TArray<FPoly>& Polys = Brush->Brush->Polys->Element;
    FPoly Poly = Polys(Surf.iBrushPoly);
    const FMatrix ToWorld = Brush->LocalToWorld();
    Poly.Normal = ToWorld.TransformNormal(Poly.Normal);
    for (INT i = 0; i < Poly.NumVertices; i++)
        Poly.Vertex[i] = ToWorld.TransformFVector(Poly.Vertex[i]);
    return Poly;
}

// The child view showing Zone already made this pass, or null.
FLevelSceneNode* ChildViewOfZone(const FRenderState& State, INT Zone)
{
    for (TList<FLevelSceneNode*>* Cell = State.ChildNodes; Cell; Cell = Cell->Next)
        if (Cell->Element->ViewZone == Zone)
            return Cell->Element;
    return nullptr;
}

// Whether a node's polygon lies wholly on the back of a mirror's plane (or in
// it): reflected, it would stand in front of the mirror and hide the image.
UBOOL BehindMirror(const UModel& Model, const FBspNode& Node, const FPlane& Plane)
{
    // A polygon this close to the plane counts as in it.
    constexpr FLOAT InPlane = 0.5f;
    for (INT i = 0; i < Node.NumVertices; i++)
    {
        const INT iVert = Node.iVertPool + i;
        if (!InRange(iVert, Model.Verts.Num()) || !InRange(Model.Verts(iVert).pVertex, Model.Points.Num()))
            return 0;
        if (Plane.PlaneDot(Model.Points(Model.Verts(iVert).pVertex)) > InPlane)
            return 0;
    }
    return Node.NumVertices > 0;
}

// Bounds the mirror view by one more polygon of its surface: a BSP node's.
void AddMirrorNodePolygon(const UModel& Model, const FBspNode& Node, FMirrorSceneNode& Mirror)
{
    FVector Points[UModel::MAX_NODE_VERTICES];
    INT NumPoints = 0;
    for (INT i = 0; i < Node.NumVertices && NumPoints < UModel::MAX_NODE_VERTICES; i++)
    {
        const INT iVert = Node.iVertPool + i;
        if (!InRange(iVert, Model.Verts.Num()) || !InRange(Model.Verts(iVert).pVertex, Model.Points.Num()))
            return;
        Points[NumPoints++] = Model.Points(Model.Verts(iVert).pVertex);
    }
    Mirror.AddMirrorPolygon(Points, NumPoints);
}

// The mirror view of that surface seen from Zone already made this pass, or
// null.
FMirrorSceneNode* MirrorViewOf(const FRenderState& State, INT iSurf, INT Zone)
{
    for (TList<FLevelSceneNode*>* Cell = State.ChildNodes; Cell; Cell = Cell->Next)
    {
        FMirrorSceneNode* Mirror = Cell->Element->GetMirrorSceneNode();
        if (Mirror && Mirror->SurfIndex == iSurf && Mirror->ViewZone == Zone)
            return Mirror;
    }
    return nullptr;
}

// Whether the viewport has a stencil bit left for another child view at
// this depth.
UBOOL RoomForChildView(const FRenderState& State)
{
    const FLevelSceneNode* Node = State.SceneNode;
    return Node->Recursion < MaxViewRecursion && Node->Viewport && Node->Viewport->NextStencilBit != 0;
}

// A zone portal seen from zone ViewerZone: the zone behind it gets the
// viewer's volumes extruded through the portal's polygon and becomes
// visible, or a warp zone behind it is linked and viewed. Answers whether
// the portal surface is drawn.
UBOOL OpenZonePortal(FRenderState& State, INT iNode, INT ViewerZone, UBOOL bFront)
{
    FBspNode& Node = State.Model->Nodes(iNode);
    const FBspSurf& Surf = State.Model->Surfs(Node.iSurf);
    ABrush* Brush = Cast<ABrush>(Surf.Actor);
    UBOOL bDraw = 1;
    const INT FarZone = Node.iZone[bFront ? 0 : 1];
    if (Brush && Brush->Brush && Brush->Brush->Polys)
    {
        if (SurfaceSeen(State, Node.iSurf) || Node.iZone[0] == Node.iZone[1] ||
            !InRange(Surf.iBrushPoly, Brush->Brush->Polys->Element.Num()) || !InRange(FarZone, UModel::MAX_ZONES))
            bDraw = 0;
        else
        {
            FPoly Poly = WorldBrushPolygon(Brush, Surf);
            if (!bFront)
                Poly.Reverse();
            AWarpZoneInfo* Warp = Cast<AWarpZoneInfo>(ZoneActorOfZone(State, FarZone));
            if (!Warp)
            {
                FZoneInfo& Far = State.ZoneInfo(FarZone);
                for (TList<FConvexVolume*>* Cell = State.ZoneInfo(ViewerZone).Frustums; Cell; Cell = Cell->Next)
                {
                    FPoly Clipped = Cell->Element->ClipPolygonPrecise(Poly);
                    if (Clipped.NumVertices)
                        PushScene(Far.Frustums, ExtrudePolygon(State, Clipped, 1));
                }
                if (!State.VisibleZones.Contains(FarZone))
                {
                    PushScene(State.ZoneList, FarZone);
                    State.VisibleZones.Set(FarZone);
                }
                bDraw = 0;
            }
            else
            {
                if (!Warp->OtherSideLevel || !Warp->OtherSide)
                {
                    Warp->OtherSideLevel = nullptr;
                    Warp->ProcessEvent(Warp->FindFunctionChecked(FName("Generate")), nullptr);
                }
                // Seen through its own view when there is room for one; a
                // warp zone still without its other side is drawn as it is.
                if (Warp->OtherSideLevel && Warp->OtherSide && RoomForChildView(State))
                {
                    bDraw = 0;
                    if (!ChildViewOfZone(State, Warp->iWarpZone))
                        PushScene(State.ChildNodes, (FLevelSceneNode*)NewChildView<FWarpZoneSceneNode>(State.SceneNode, Warp));
                }
            }
            MarkSurfaceSeen(State, Node.iSurf);
        }
    }
    return bDraw || !(Surf.PolyFlags & PF_Invisible);
}

// Files a drawn node: its stencil mark, then the sorted pass or its
// section's draw list.
void FileNode(const FWalk& W, INT iNode, TList<FDynamicLight*>* Lights, DWORD StencilBit)
{
    FRenderState& State = W.State;
    UModel* Model = W.Model;
    const FBspNode& Node = W.Nodes[iNode];
    const INT Section = Node.iSection;
    // A damaged model's node outside the sections or surfaces is not drawn.
    if (!InRange(Section, W.NumSections) || !InRange(Node.iSurf, W.NumSurfs))
        return;
    const FBspSurf& Surf = W.Surfs[Node.iSurf];
    if (StencilBit)
    {
        FBspStencilDrawList* List = nullptr;
        for (TList<FBspStencilDrawList*>* Cell = State.StencilDrawLists; Cell && !List; Cell = Cell->Next)
            if (Cell->Element->StencilMask == StencilBit && Cell->Element->SectionIndex == Section)
                List = Cell->Element;
        if (!List)
        {
            List = FBspStencilDrawList::Create(Model, Section);
            List->StencilMask = StencilBit;
            PushScene(State.StencilDrawLists, List);
        }
        List->AddNode(iNode);
    }
    const DWORD Flags = Surf.PolyFlags;
    if ((Flags & PF_Mirrored) && (Flags & PF_Invisible))
        return;
    UMaterial* Material = Cast<UMaterial>(Surf.Material);
    if (Material && (Material->RequiresSorting() || UEFur::RetreiveFurModifier(Material)))
    {
        PushScene(State.SortedItems, -1 - iNode);
        return;
    }
    FBspDrawList*& List = State.SectionDrawLists[Section];
    if (!List)
    {
        List = FBspDrawList::Create(Model, Section);
        PushScene(State.UsedSections, Section);
    }
    List->AddNode(iNode, Lights);
}

// An anti-portal actor seen from outside its occlusion volume hides what
// lies behind it in each zone its leaves are in (the first four).
void FileAntiPortalActor(FRenderState& State, FDynamicActor* Record)
{
    const FVector Eye = State.SceneNode->ViewOrigin;
    FConvexVolume* Volume = ExtrudeAntiPortal(Eye, Record);
    if (Volume->SphereCheck(FSphere(Eye, AntiPortalEyeRadius)) != CV_Outside)
        return;
    INT Zones[MaxAntiPortalZones];
    INT NumZones = 0;
    for (INT Leaf : Record->Actor->Leaves)
    {
        if (!InRange(Leaf, State.Model->Leaves.Num()))
            continue;
        const INT Zone = State.Model->Leaves(Leaf).iZone;
        if (!InRange(Zone, UModel::MAX_ZONES) || std::find(Zones, Zones + NumZones, Zone) != Zones + NumZones)
            continue;
        if (NumZones == MaxAntiPortalZones)
            break;
        Zones[NumZones++] = Zone;
        PushScene(State.ZoneInfo(Zone).AntiPortals, Volume);
    }
}

// A node of a coplanar chain that passed the culling, seen from ViewerZone:
// opened (sky, mirror, zone portal, anti-portal) and filed.
void OpenNode(const FWalk& W, INT iNode, UBOOL bFront, INT ViewerZone, TList<FDynamicLight*>* Lights)
{
    FRenderState& State = W.State;
    FLevelSceneNode* SceneNode = W.SceneNode;
    UViewport* Viewport = W.Viewport;
    const FBspNode& Node = W.Nodes[iNode];
    const FBspSurf& Surf = W.Surfs[Node.iSurf];
    const DWORD Flags = Surf.PolyFlags;
    const INT ViewZone = W.ViewZone;
    const DWORD ShowFlags = ShowFlagsOfNode(SceneNode);
    UBOOL bDraw = 0;
    DWORD StencilBit = 0;
    if (Flags & PF_FakeBackdrop)
    {
        // The sky surface shows the zone's sky zone through a child view (one
        // per sky zone); drawn itself only while precaching, with the sky
        // not shown, for a zone without a sky, or in a view nested so deep
        // that it makes no more children (a sky zone seen from its own sky
        // would nest without end).
        AZoneInfo* Zone = ZoneActorOfZone(State, ViewerZone);
        AZoneInfo* Sky = Zone ? Zone->SkyZone : nullptr;
        if ((Viewport && Viewport->bPrecachePass && ViewZone != 0) || !(ShowFlags & SHOW_SkyZones) || !Sky ||
            SceneNode->Recursion >= MaxViewRecursion)
            bDraw = 1;
        else if (!ChildViewOfZone(State, Sky->Region.ZoneNumber))
            PushScene(State.ChildNodes,
                      (FLevelSceneNode*)NewChildView<FSkySceneNode>(SceneNode, Sky->Region.ZoneNumber));
    }
    else if (Flags & PF_Mirrored)
    {
        // Drawn, and marked in the stencil bit of its mirror view (one per
        // surface and viewer zone) when there is room for one. Seen from
        // behind (only a view of the whole level gets so far) it reflects
        // nothing.
        bDraw = 1;
        if (bFront && RoomForChildView(State))
        {
            FMirrorSceneNode* Mirror = MirrorViewOf(State, Node.iSurf, ViewerZone);
            if (!Mirror)
            {
                Mirror = NewChildView<FMirrorSceneNode>(SceneNode, Node.Plane, ViewerZone, Node.iSurf);
                PushScene(State.ChildNodes, (FLevelSceneNode*)Mirror);
            }
            AddMirrorNodePolygon(*State.Model, Node, *Mirror);
            StencilBit = (DWORD)Mirror->StencilBit;
        }
    }
    else if (ViewZone != 0 && (Flags & PF_Portal))
    {
        ABrush* Brush = Cast<ABrush>(Surf.Actor);
        if (Brush && Brush->PortalActor && Brush->PortalActor->bClosesPortal)
            return;
        bDraw = OpenZonePortal(State, iNode, ViewerZone, bFront);
    }
    else if (Flags & PF_AntiPortal)
    {
        ABrush* Brush = Cast<ABrush>(Surf.Actor);
        if (Brush && Brush->Brush && Brush->Brush->Polys && !SurfaceSeen(State, Node.iSurf) &&
            InRange(Surf.iBrushPoly, Brush->Brush->Polys->Element.Num()))
        {
            FPoly Poly = WorldBrushPolygon(Brush, Surf);
            if (((SceneNode->ViewOrigin - Poly.Vertex[0]) | Poly.Normal) < 0.0f)
                Poly.Reverse();
            // Without a side plane for every edge (the eye in the polygon's
            // plane, or degenerate edges) the volume would hide more than
            // what lies behind the polygon: it hides nothing.
            FConvexVolume* Volume = ExtrudePolygon(State, Poly, 0);
            if (Volume->NumPlanes == 1 + std::min(Poly.NumVertices, (INT)FConvexVolume::MAX_PLANES - 2))
                PushScene(State.ZoneInfo(ViewerZone).AntiPortals, Volume);
            MarkSurfaceSeen(State, Node.iSurf);
        }
        bDraw = !(Flags & PF_Invisible);
    }
    else
        bDraw = !(Flags & PF_Invisible) || !(ShowFlags & SHOW_InvisibleSurfaces);

    if (bDraw && ViewerZone != W.InvisibleZone && InRange(Node.iSection, W.NumSections) && (ShowFlags & SHOW_Bsp))
        FileNode(W, iNode, Lights, StencilBit);
}

// One node of a coplanar chain: culled (from behind, or its sphere not seen
// from the viewer's side), else opened and filed. Most nodes stop here.
inline void VisitNode(const FWalk& W, INT iNode, TList<FDynamicLight*>* Lights)
{
    const FBspNode& Node = W.Nodes[iNode];
    if (!InRange(Node.iSurf, W.NumSurfs))
        return;
    const FBspSurf& Surf = W.Surfs[Node.iSurf];
    const UBOOL bFront = Node.Plane.PlaneDot(W.Eye) > 0.0f;
    if (!bFront && !(Surf.PolyFlags & (PF_TwoSided | PF_Portal)) && W.ViewZone != 0)
        return;
    const INT ViewerZone = W.ViewZone != 0 ? Node.iZone[bFront ? 1 : 0] : 0;
    if (InRange(ViewerZone, UModel::MAX_ZONES) &&
        W.State.ZoneInfo(ViewerZone).Visible(Node.ExclusiveSphereBound, nullptr, (FBspSurf*)&Surf, W.Viewport) &&
        !(W.Mirror && BehindMirror(*W.Model, Node, W.Mirror->MirrorPlane)))
        OpenNode(W, iNode, bFront, ViewerZone, Lights);
}

// The node and its coplanar chain, with the same lights. A chain never
// holds more nodes than the model (one that would has met a loop).
void VisitChain(const FWalk& W, INT iNode, TList<FDynamicLight*>* Lights)
{
    for (INT Steps = 0; InRange(iNode, W.NumNodes) && Steps < W.NumNodes; Steps++)
    {
        VisitNode(W, iNode, Lights);
        iNode = W.Nodes[iNode].iPlane;
    }
}

void VisitLeaf(const FWalk& W, INT iLeaf);
} // namespace

void WalkBsp(FRenderState& State)
{
    AllocateWalk(State);
    const FWalk W(State);
    if (!W.NumNodes)
        return;
    State.NodeLights[0] = State.DynamicLights;
    // Without dynamic lights no node's list gets any: nothing to split or
    // read.
    const UBOOL bLights = State.DynamicLights != nullptr;
    INT Capacity = WalkStackEntries;
    FWalkEntry* Stack = New<FWalkEntry>(GSceneMem, Capacity);
    INT Top = 0;
    Stack[Top++] = FWalkEntry{0, INDEX_NONE, INDEX_NONE, 0};
    while (Top)
    {
        FWalkEntry* Entry = &Stack[Top - 1];
        if (Entry->bExpanded)
        {
            // The near side is done: the node itself, then the far side,
            // whose children are fetched meanwhile.
            if (InRange(Entry->iFar, W.NumNodes))
            {
                const FBspNode& Far = W.Nodes[Entry->iFar];
                if (InRange(Far.iFront, W.NumNodes))
                    PrefetchNode(&W.Nodes[Far.iFront]);
                if (InRange(Far.iBack, W.NumNodes))
                    PrefetchNode(&W.Nodes[Far.iBack]);
            }
            VisitChain(W, Entry->iNode, bLights ? State.NodeLights[Entry->iNode] : nullptr);
            if (Entry->iFar == INDEX_NONE)
            {
                const INT FarLeaf = Entry->iFarLeaf;
                Top--;
                if (FarLeaf != INDEX_NONE)
                    VisitLeaf(W, FarLeaf);
                continue;
            }
            *Entry = FWalkEntry{Entry->iFar, INDEX_NONE, INDEX_NONE, 0};
        }
        // First visits, from the top entry down its near sides: each node
        // expanded, its near child pushed above it and visited next.
        for (;;)
        {
            const INT iNode = Entry->iNode;
            if (!InRange(iNode, W.NumNodes))
            {
                Top--;
                break;
            }
            const FBspNode& Node = W.Nodes[iNode];
            if (W.ViewZone != 0)
            {
                FZoneBits Shared = Node.ZoneMask;
                Shared &= State.VisibleZones;
                if (!Shared.Any())
                {
                    Top--;
                    break;
                }
            }
            if (!BoundVisible(State, Node))
            {
                Top--;
                break;
            }
            if (bLights)
                SplitLights(State, iNode);
            const UBOOL bFront = Node.Plane.PlaneDot(W.Eye) > 0.0f;
            const INT Near = bFront ? Node.iFront : Node.iBack;
            const INT Far = bFront ? Node.iBack : Node.iFront;
            // The far child is met once the near side is done: its node (or
            // without one, its leaf) is fetched meanwhile. The far leaf counts
            // only without a far child.
            const INT FarLeaf = Far == INDEX_NONE ? Node.iLeaf[bFront ? 0 : 1] : INDEX_NONE;
            if (InRange(Far, W.NumNodes))
                PrefetchNode(&W.Nodes[Far]);
            else if (InRange(FarLeaf, W.NumLeaves))
            {
                __builtin_prefetch(&W.Leaves[FarLeaf]);
                __builtin_prefetch(&State.LeafActors[FarLeaf]);
            }
            *Entry = FWalkEntry{iNode, Far, FarLeaf, 1};
            if (Near == INDEX_NONE)
            {
                if (const INT NearLeaf = Node.iLeaf[bFront ? 1 : 0]; NearLeaf != INDEX_NONE)
                    VisitLeaf(W, NearLeaf);
                break;
            }
            // A tree is never deeper than its node count: a stack that would
            // pass it has met a loop, and the subtree is left out.
            if (Top == Capacity)
            {
                if (Capacity >= W.NumNodes)
                    break;
                const INT Grown = std::min(Capacity * 2, W.NumNodes);
                FWalkEntry* Larger = New<FWalkEntry>(GSceneMem, Grown);
                appMemcpy(Larger, Stack, Top * (INT)sizeof(FWalkEntry));
                Stack = Larger;
                Capacity = Grown;
            }
            Entry = &Stack[Top++];
            *Entry = FWalkEntry{Near, INDEX_NONE, INDEX_NONE, 0};
        }
    }
}

void ProcessNode(FRenderState& State, INT iNode, TList<FDynamicLight*>* Lights)
{
    VisitChain(FWalk(State), iNode, Lights);
}

void ProcessLeaf(FRenderState& State, INT iLeaf)
{
    VisitLeaf(FWalk(State), iLeaf);
}

namespace
{
void VisitLeaf(const FWalk& W, INT iLeaf)
{
    FRenderState& State = W.State;
    FLevelSceneNode* Node = W.SceneNode;
    UViewport* Viewport = W.Viewport;
    UModel* Model = W.Model;
    if (!InRange(iLeaf, W.NumLeaves))
        return;
    const FLeaf& Leaf = W.Leaves[iLeaf];
    const INT Zone = W.ViewZone != 0 ? Leaf.iZone : 0;
    if (Zone == W.InvisibleZone || !InRange(Zone, UModel::MAX_ZONES))
        return;
    // Most leaves hold neither actors nor permeating lights.
    if (Leaf.iPermeating == INDEX_NONE && !State.LeafActors[iLeaf])
        return;

    // The lights that permeate the leaf and light actors.
    if (Leaf.iPermeating != INDEX_NONE)
        for (INT i = Leaf.iPermeating; InRange(i, Model->Lights.Num()) && Model->Lights(i); i++)
        {
            AActor* Light = Model->Lights(i);
            if (Light->DynamicLight && Light->bActorLight)
                PushScene(State.LeafLights[iLeaf], Light->DynamicLight);
        }

    FZoneInfo& ZoneInfo = State.ZoneInfo(Zone);
    const DWORD ShowFlags = ShowFlagsOfNode(Node);
    for (TList<INT>* Cell = State.LeafActors[iLeaf]; Cell; Cell = Cell->Next)
    {
        const INT i = Cell->Element;
        AActor* Actor = State.Level->Actors(i);
        FDynamicActor*& Record = State.ActorRecords[i];
        if (!Record)
        {
            // A static actor keeps its record from frame to frame.
            if (Actor->bStatic)
            {
                if (!Actor->RenderData)
                    Actor->RenderData = new FDynamicActor(Actor);
                Record = Actor->RenderData;
            }
            else
                Record = new (New<FDynamicActor>(GSceneMem)) FDynamicActor(Actor);
        }
        if (!Record->Visible && ZoneInfo.Visible(Record->BoundingBox, Actor, nullptr, Viewport))
        {
            if (Actor->DrawType == DT_AntiPortal && Actor->AntiPortal)
                FileAntiPortalActor(State, Record);
            if (Actor->DrawType == DT_Sprite && Actor->IsA(AKvLightBeam::StaticClass()))
            {
                if (!ViewportRIOf(State)->bHeatVision)
                    PushScene(State.LightBeams, Record);
            }
            else if (Actor->DrawType == DT_Sprite && Actor->IsA(AKvHeatShimmer::StaticClass()))
                State.Level->DynamicActors.AddItem(Record);
            else if (Record->Translucent)
            {
                InsertSorted(State, i, Record);
                if (Actor->HasGlowMaterial())
                    PushScene(State.SortedGlowActors, i);
            }
            else if (Actor->DrawType == DT_Mesh)
                PushScene(State.MeshActors, Record);
            else if (Actor->DrawType == DT_Sprite && Actor->IsA(AKvLightProjector::StaticClass()))
            {
            }
            else
            {
                PushScene(State.OpaqueActors, Record);
                if (Actor->HasGlowMaterial())
                    PushScene(State.GlowActors, Record);
            }
            Record->Visible = 1;
        }
        // A corona light is offered from every leaf it touches.
        if (Actor->bCorona && !Actor->bDrawWithOwner && Viewport && Viewport->Actor &&
            (ShowFlags & (SHOW_InvisibleSurfaces | SHOW_LeafCoronas)))
        {
            FBox Point(0);
            Point += Actor->Location;
            if (ZoneInfo.Visible(Point, Actor, nullptr, Viewport))
                GCoronaRender.AddVisibleLight(Actor);
        }
    }
}
} // namespace

/*-----------------------------------------------------------------------------
	The glow pass.
-----------------------------------------------------------------------------*/

void RenderLevelGlow(FLevelSceneNode* SceneNode, FRenderInterface* RI, FRenderState* State)
{
    if (!SceneNode || !RI || !State || RI->bHeatVision)
        return;
    UViewport* Viewport = SceneNode->Viewport;
    const INT Width = Viewport ? Viewport->SizeX : 0, Height = Viewport ? Viewport->SizeY : 0;
    RI->SetRenderTargetGlowTexture(Width, Height);
    for (TList<FDynamicActor*>* Link = State->GlowActors; Link; Link = Link->Next)
        RenderActorGlow(*State, Link->Element);
    // Sorted actors are listed by number; a negative number names no record.
    for (TList<INT>* Link = State->SortedGlowActors; Link; Link = Link->Next)
        if (Link->Element >= 0 && State->ActorRecords &&
            (!State->Level || Link->Element < State->Level->Actors.Num()) && State->ActorRecords[Link->Element])
            RenderActorGlow(*State, State->ActorRecords[Link->Element]);
    RI->GlowPostProcessing(Width, Height);
}
