// The reference of the level walk's benchmarks: the BSP visibility walk of
// the level pass written as plain recursion, as an engineer would write it
// for these levels. Front to back from the eye with the walk's tests: the
// zone mask, the render bound, the lights split by each plane (passed down
// the recursion), the near side, the node and its coplanar chain (surface
// flags, back faces, the node's sphere seen from its zone, the invisible
// zone, the section and the show flags, the sorted pass's materials), the
// far side; a leaf's lights (split and permeating) and its actors, each
// recorded once (a static actor keeping its record), queued by kind when
// its box is seen, coronas offered. Visible nodes go into the sections'
// draw lists. A sky surface with the sky shown, in a zone with a sky zone,
// is not drawn: its sky zone is noted for the caller's sky view. Mirror,
// zone-portal and anti-portal surfaces are drawn as ordinary ones: the
// views measured meet none that would open a view or a volume (the
// benchmarks check that both walks find the same).
#pragma once

#include <new>

#include "core/XnMem.h"
#include "engine/XnViewport.h"
#include "materials/XnMaterial.h"
#include "render/scene/FDynamicActor.h"
#include "render/lighting/FDynamicLight.h"
#include "render/scene/FBspDrawList.h"
#include "render/scene/FCoronaRender.h"
#include "render/scene/FSceneNode.h"
#include "render/scene/RenderLevel.h"
#include "world/XnController.h"
#include "world/XnLevel.h"

struct FPlainBspWalk
{
    FRenderState& S;
    UModel* Model;
    FVector Eye;
    INT ViewZone, InvisibleZone;
    DWORD ShowFlags;
    UViewport* Viewport;
    // The sky zone a sky surface seen shows, or -1.
    INT SkyZone = -1;

    explicit FPlainBspWalk(FRenderState& State)
        : S(State), Model(State.Model), Eye(State.SceneNode->ViewOrigin), ViewZone(State.SceneNode->ViewZone),
          InvisibleZone(State.SceneNode->InvisibleZone), Viewport(State.SceneNode->Viewport)
    {
        ShowFlags = Viewport && Viewport->Actor ? Viewport->Actor->ShowFlags : 0;
    }

    // The whole model, with the pass's dynamic lights from the root.
    void Walk()
    {
        S.LeafLights = NewZeroed<TList<FDynamicLight*>*>(GSceneMem, Model->Leaves.Num());
        S.SectionDrawLists = NewZeroed<FBspDrawList*>(GSceneMem, Model->Sections.Num());
        if (Model->Nodes.Num())
            Node(0, S.DynamicLights);
    }

    template <class T>
    static void Push(TList<T>*& List, T Element)
    {
        List = new (New<TList<T>>(GSceneMem)) TList<T>(Element, List);
    }

    void Node(INT iNode, TList<FDynamicLight*>* Lights)
    {
        const FBspNode& N = Model->Nodes(iNode);
        if (ViewZone != 0)
        {
            FZoneBits Shared = N.ZoneMask;
            Shared &= S.VisibleZones;
            if (!Shared.Any())
                return;
        }
        if (N.iRenderBound != INDEX_NONE && !BoundSeen(N))
            return;
        TList<FDynamicLight*>*FrontLights = nullptr, *BackLights = nullptr;
        for (TList<FDynamicLight*>* Cell = Lights; Cell; Cell = Cell->Next)
        {
            FDynamicLight* Light = Cell->Element;
            const FLOAT D = N.Plane.PlaneDot(Light->Position);
            const UBOOL bDirectional = Light->Actor && Light->Actor->LightEffect == 20;
            if (bDirectional || D >= -Light->Radius)
                Push(FrontLights, Light);
            if (bDirectional || D <= Light->Radius)
                Push(BackLights, Light);
        }
        const INT bFront = N.Plane.PlaneDot(Eye) > 0.0f;
        Side(N, bFront, bFront ? FrontLights : BackLights);
        for (INT i = iNode; i != INDEX_NONE; i = Model->Nodes(i).iPlane)
            Surface(i, Lights);
        Side(N, !bFront, bFront ? BackLights : FrontLights);
    }

    void Side(const FBspNode& N, INT bFront, TList<FDynamicLight*>* Lights)
    {
        const INT Child = bFront ? N.iFront : N.iBack;
        if (Child != INDEX_NONE)
            Node(Child, Lights);
        else if (N.iLeaf[bFront] != INDEX_NONE)
            Leaf(N.iLeaf[bFront], Lights);
    }

    UBOOL BoundSeen(const FBspNode& N)
    {
        const FBox& Bound = Model->Bounds(N.iRenderBound);
        if (ViewZone == 0)
            return S.ZoneInfo(0).Visible(Bound, nullptr, nullptr, Viewport);
        for (TList<INT>* Cell = S.ZoneList; Cell; Cell = Cell->Next)
            if (N.ZoneMask.Contains(Cell->Element) && S.ZoneInfo(Cell->Element).Visible(Bound, nullptr, nullptr, Viewport))
                return 1;
        return 0;
    }

    void Surface(INT iNode, TList<FDynamicLight*>* Lights)
    {
        const FBspNode& N = Model->Nodes(iNode);
        const FBspSurf& Surf = Model->Surfs(N.iSurf);
        const DWORD Flags = Surf.PolyFlags;
        const INT bFront = N.Plane.PlaneDot(Eye) > 0.0f;
        if (!bFront && !(Flags & (PF_TwoSided | PF_Portal)) && ViewZone != 0)
            return;
        const INT Zone = ViewZone != 0 ? N.iZone[bFront] : 0;
        if (!S.ZoneInfo(Zone).Visible(N.ExclusiveSphereBound, nullptr, (FBspSurf*)&Surf, Viewport))
            return;
        if ((Flags & PF_FakeBackdrop) && (ShowFlags & SHOW_SkyZones))
        {
            AZoneInfo* ZoneActor = Model->Zones[Zone].ZoneActor ? Model->Zones[Zone].ZoneActor
                                                                 : S.Level->GetLevelInfo();
            if (ZoneActor && ZoneActor->SkyZone)
            {
                SkyZone = ZoneActor->SkyZone->Region.ZoneNumber;
                return;
            }
        }
        if (((Flags & PF_Invisible) && (ShowFlags & SHOW_InvisibleSurfaces)) || Zone == InvisibleZone ||
            N.iSection == INDEX_NONE || !(ShowFlags & SHOW_Bsp))
            return;
        UMaterial* Material = Cast<UMaterial>(Surf.Material);
        if (Material && (Material->RequiresSorting() || UEFur::RetreiveFurModifier(Material)))
        {
            Push(S.SortedItems, -1 - iNode);
            return;
        }
        FBspDrawList*& List = S.SectionDrawLists[N.iSection];
        if (!List)
        {
            List = FBspDrawList::Create(Model, N.iSection);
            Push(S.UsedSections, N.iSection);
        }
        List->AddNode(iNode, Lights);
    }

    // Into the translucent items, farthest first.
    void Sort(INT Index, FDynamicActor* Record)
    {
        auto Distance = [this](const FSphere& Sphere) { return (FVector(Sphere.X, Sphere.Y, Sphere.Z) - Eye).SizeSquared(); };
        const FLOAT D = Distance(Record->BoundingSphere);
        TList<INT>** At = &S.SortedItems;
        while (*At && (*At)->Element >= 0 && Distance(S.ActorRecords[(*At)->Element]->BoundingSphere) > D)
            At = &(*At)->Next;
        *At = new (New<TList<INT>>(GSceneMem)) TList<INT>(Index, *At);
    }

    void Leaf(INT iLeaf, TList<FDynamicLight*>* Lights)
    {
        const FLeaf& L = Model->Leaves(iLeaf);
        const INT Zone = ViewZone != 0 ? L.iZone : 0;
        if (Zone == InvisibleZone)
            return;
        for (; Lights; Lights = Lights->Next)
            Push(S.LeafLights[iLeaf], Lights->Element);
        for (INT i = L.iPermeating; i != INDEX_NONE && i < Model->Lights.Num() && Model->Lights(i); i++)
            if (Model->Lights(i)->DynamicLight && Model->Lights(i)->bActorLight)
                Push(S.LeafLights[iLeaf], Model->Lights(i)->DynamicLight);
        FZoneInfo& Info = S.ZoneInfo(Zone);
        for (TList<INT>* Cell = S.LeafActors[iLeaf]; Cell; Cell = Cell->Next)
        {
            AActor* Actor = S.Level->Actors(Cell->Element);
            FDynamicActor*& Record = S.ActorRecords[Cell->Element];
            if (!Record && Actor->bStatic)
                Record = Actor->RenderData ? Actor->RenderData : (Actor->RenderData = new FDynamicActor(Actor));
            else if (!Record)
                Record = new (New<FDynamicActor>(GSceneMem)) FDynamicActor(Actor);
            if (!Record->Visible && Info.Visible(Record->BoundingBox, Actor, nullptr, Viewport))
            {
                if (Record->Translucent)
                    Sort(Cell->Element, Record);
                else if (Actor->DrawType == DT_Mesh)
                    Push(S.MeshActors, Record);
                else
                {
                    Push(S.OpaqueActors, Record);
                    if (Actor->HasGlowMaterial())
                        Push(S.GlowActors, Record);
                }
                Record->Visible = 1;
            }
            if (Actor->bCorona && !Actor->bDrawWithOwner && Viewport && Viewport->Actor &&
                (ShowFlags & (SHOW_InvisibleSurfaces | SHOW_LeafCoronas)))
            {
                FBox Point(0);
                Point += Actor->Location;
                if (Info.Visible(Point, Actor, nullptr, Viewport))
                    GCoronaRender.AddVisibleLight(Actor);
            }
        }
    }
};
