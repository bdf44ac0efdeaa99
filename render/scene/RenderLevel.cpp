#include "render/scene/RenderLevel.h"

#include <algorithm>
#include <new>

#include "core/FMalloc.h"
#include "core/XnMem.h"
#include "core/XnName.h"
#include "core/XnStandIns.h"
#include "engine/XnViewport.h"
#include "game/XnBulletTracer.h"
#include "mesh/AEOceanInfo.h"
#include "mesh/XnTerrainInfo.h"
#include "physics/XnPrim.h"
#include "ps2render/XnPS2Effects.h"
#include "ps2render/XnPSX2RenderInterface.h"
#include "render/FDynamicActor.h"
#include "render/FDynamicLight.h"
#include "render/XnProjector.h"
#include "render/XnSceneHooks.h"
#include "render/scene/FBspDrawList.h"
#include "render/scene/FCoronaRender.h"
#include "render/scene/FSceneNode.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

INT GNightVisionActive = 0;

FCoronaRender GCoronaRender;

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
            FDynamicLight*& Light = Actor->DynamicLight;
            if (!Node->Parent && Light &&
                (Actor->bLightIsDynamic || Light->Dynamic || Actor->bLightingDirty || Actor->bLightNotBaked ||
                 Light->Changed))
            {
                delete Light;
                Light = nullptr;
            }
            if (!Light)
                Light = new FDynamicLight(Actor);
            if (Light->Dynamic || Light->Changed)
                PushScene(State.DynamicLights, Light);
        }
    }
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

void StartWalk(FRenderState& State)
{
    UModel* Model = State.Model;
    const INT NumLeaves = Model ? Model->Leaves.Num() : 0;
    const INT NumNodes = Model ? Model->Nodes.Num() : 0;
    const INT NumSurfs = Model ? Model->Surfs.Num() : 0;
    const INT NumSections = Model ? Model->Sections.Num() : 0;
    State.LeafLights = NewZeroed<TList<FDynamicLight*>*>(GSceneMem, NumLeaves);
    State.SurfaceSeen = NewZeroed<BYTE>(GSceneMem, (NumSurfs + 7) / 8);
    State.SectionDrawLists = NewZeroed<FBspDrawList*>(GSceneMem, NumSections);
    State.NodeLights = NewZeroed<TList<FDynamicLight*>*>(GSceneMem, NumNodes);
    if (NumNodes)
        State.NodeLights[0] = State.DynamicLights;
    WalkBsp(State);
}

// Renders and deletes the child views; answers whether there were any.
UBOOL RenderChildNodes(FRenderState& State)
{
    UBOOL bRendered = 0;
    for (TList<FLevelSceneNode*>* Cell = State.ChildNodes; Cell; Cell = Cell->Next)
    {
        Cell->Element->Render(State.RI);
        delete Cell->Element;
        Cell->Element = nullptr;
        bRendered = 1;
    }
    State.ChildNodes = nullptr;
    return bRendered;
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
        INT NodeSlot[1];
        FBspDrawList List;
        List.Model = State.Model;
        List.SectionIndex = State.Model->Nodes(iNode).iSection;
        List.NumNodes = List.NumTriangles = 0;
        List.Nodes = NodeSlot;
        List.DynamicLights = nullptr;
        List.Projectors = nullptr;
        List.AddNode(iNode, State.NodeLights[iNode]);
        List.Render(State.SceneNode, RI);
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

    // The sky actors' path leaves its memory to the parent's mark.
    if (SceneNode->Parent && Level->SkyZoneActors.Num())
    {
        RenderSkyActors(State);
        GMalloc->MemDebugPop();
        return;
    }

    Level->DynamicActors.Empty();
    QueueActorsAndLights(State, IsLitView(SceneNode->Viewport));
    // The light maps dynamic lights touched are refreshed here once the
    // model keeps a list of them (the dynamic light maps are not built).
    StartZones(State);
    Clear(State);
    StartWalk(State);
    UBOOL bChildRendered = 0;
    if (!ViewportRIOf(State)->bHeatVision)
        bChildRendered = RenderChildNodes(State);
    // Without a child view this frame the coronas made in one fade away.
    if (!SceneNode->Parent && !bChildRendered)
        for (FCoronaSlot& Slot : GCoronaRender.Coronas)
            if (Slot.bChildNode)
                Slot.Actor = nullptr;
    QueueLooseActors(State);
    RenderTerrainAndOcean(State);

    RI->PushState();
    FMatrix Identity = FMatrix::Identity;
    RI->SetTransform(TT_LocalToWorld, Identity);
    RenderSections(State);
    for (TList<FDynamicActor*>* Cell = State.OpaqueActors; Cell; Cell = Cell->Next)
        RenderActor(State, Cell->Element);
    RI->PopState();
    for (TList<FBspStencilDrawList*>* Cell = State.StencilDrawLists; Cell; Cell = Cell->Next)
        Cell->Element->Render(SceneNode, RI);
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

    // Child views left (the heat vision skipped them) go with the pass.
    for (TList<FLevelSceneNode*>* Cell = State.ChildNodes; Cell; Cell = Cell->Next)
        delete Cell->Element;
    State.ChildNodes = nullptr;
    Mark.Pop();
    GMalloc->MemDebugPop();
}

/*-----------------------------------------------------------------------------
	The walk (least form) and the queueing of a leaf's actors.
-----------------------------------------------------------------------------*/

void WalkBsp(FRenderState& State)
{
    if (!State.Model || !State.Model->Nodes.Num())
        return;
    for (INT iLeaf = 0; iLeaf < State.Model->Leaves.Num(); iLeaf++)
        if (State.LeafActors[iLeaf])
            ProcessLeaf(State, iLeaf);
}

void ProcessLeaf(FRenderState& State, INT iLeaf)
{
    FLevelSceneNode* Node = State.SceneNode;
    UViewport* Viewport = Node->Viewport;
    const INT Zone = Node->ViewZone != 0 ? State.Model->Leaves(iLeaf).iZone : 0;
    if (Zone == Node->InvisibleZone || Zone < 0 || Zone >= UModel::MAX_ZONES)
        return;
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
            // An anti-portal actor's occlusion volume comes with the zone
            // volumes; the actor itself is queued as an opaque one.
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

/*-----------------------------------------------------------------------------
	Least forms of the pass's neighbours.
-----------------------------------------------------------------------------*/

void RenderActor(FRenderState& State, FDynamicActor* Record)
{
    State.RI->PushState();
    Record->Render(State.SceneNode, nullptr, State.RI);
    State.RI->PopState();
}

void RenderLightBeam(FRenderState&, FDynamicActor*) {}

void RenderLightProjectorPass(FRenderState& State)
{
    static INT bDynLightEnabled = 1;
    const UViewport* Viewport = State.SceneNode->Viewport;
    const INT RendMap = Viewport && Viewport->Actor ? Viewport->Actor->RenderMode : 0;
    if (bDynLightEnabled && !State.RI->bHeatVision && RendMap == RENDMAP_LightProjectors)
        RecordStandInCall("RenderLightProjectorPass", State.Level);
}

void RenderLevelGlow(FLevelSceneNode*, FRenderInterface*, FRenderState* State)
{
    RecordStandInCall("RenderLevelGlow", State ? State->Level : nullptr);
}

/*-----------------------------------------------------------------------------
	FCoronaRender (least form).
-----------------------------------------------------------------------------*/

void FCoronaRender::AddVisibleLight(AActor* Light)
{
    INT i = 0;
    while (i < NumVisibleLights && VisibleLights[i] != Light)
        i++;
    if (i == NumVisibleLights)
        VisibleLights[NumVisibleLights++] = Light;
    NumVisibleLights %= MAX_CORONAS;
}

void FCoronaRender::RenderCoronas(FLevelSceneNode* SceneNode, FRenderInterface*)
{
    RecordStandInCall("FCoronaRender::RenderCoronas", SceneNode ? (UObject*)SceneNode->Level : nullptr);
}

void FCoronaRender::RenderLensflares(FLevelSceneNode* SceneNode, FRenderInterface*)
{
    RecordStandInCall("FCoronaRender::RenderLensflares", SceneNode ? (UObject*)SceneNode->Level : nullptr);
}
