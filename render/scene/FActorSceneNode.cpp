#include "render/scene/FActorSceneNode.h"

#include <new>

#include "core/XnMem.h"
#include "physics/XnModel.h"
#include "render/FRenderInterface.h"
#include "render/lighting/FDynamicLight.h"
#include "render/scene/FDynamicActor.h"
#include "render/scene/RenderLevel.h"
#include "world/XnActor.h"
#include "world/XnLevel.h"

namespace
{
// A light with this effect shines along a direction, everywhere.
constexpr BYTE LE_ActorNodeDirectional = 20;
// The light groups are the low 11 bits of LightGroups.
constexpr _WORD ActorNodeLightGroups = 0x7FF;
} // namespace

FActorSceneNode::FActorSceneNode(UViewport* InViewport, AActor* InActor, AActor* InViewActor, FVector InViewOrigin,
                                 FRotator InViewRotation, FLOAT InFOV, INT bCompressDepth)
    : FCameraSceneNode(InViewport, InViewActor, InViewOrigin, InViewRotation, InFOV, bCompressDepth), Actor(InActor)
{
}

void FActorSceneNode::Render(FRenderInterface* RI)
{
    DrawActor(RI, 0);
}

void FActorSceneNode::RenderGlow(FRenderInterface* RI)
{
    DrawActor(RI, 1);
}

void FActorSceneNode::DrawActor(FRenderInterface* RI, UBOOL bGlow)
{
    if (!Actor || !RI)
        return;
    FMemStackMark Mark(GSceneMem);
    RI->PushState();
    RI->SetTransform(TT_WorldToCamera, WorldToCamera);
    RI->SetTransform(TT_CameraToScreen, CameraToScreen);
    // The bounds the lights are measured against: a static actor's kept
    // record (made and kept when missing), else one for this call.
    FDynamicActor* Bounds;
    if (Actor->bStatic)
    {
        if (!Actor->RenderData)
            Actor->RenderData = new FDynamicActor(Actor);
        Bounds = Actor->RenderData;
    }
    else
        Bounds = new (New<FDynamicActor>(GSceneMem)) FDynamicActor(Actor);
    TList<FDynamicLight*>* Lights = GatherLights(*Bounds);
    FDynamicActor Record(Actor);
    if (bGlow)
        Record.RenderGlow(this, Lights, RI);
    else
        Record.Render(this, Lights, RI);
    RI->PopState();
    Mark.Pop();
}

TList<FDynamicLight*>* FActorSceneNode::GatherLights(const FDynamicActor& Bounds)
{
    TList<FDynamicLight*>* Lights = nullptr;
    if (!IsLitView(Viewport) || !Model || !Level)
        return Lights;
    const FVector Centre(Bounds.BoundingSphere.X, Bounds.BoundingSphere.Y, Bounds.BoundingSphere.Z);
    const FLOAT SphereRadius = Bounds.BoundingSphere.W;
    const UBOOL bBaked = Actor->DrawType == DT_StaticMesh && Actor->bStatic && !Actor->bLightingDirty;
    const INT NumLeaves = Model->Leaves.Num();
    const INT NumLights = Model->Lights.Num();
    for (INT iLeaf : Actor->Leaves)
    {
        // Leaves of another model (a stale list) hold none of these lights.
        if (iLeaf < 0 || iLeaf >= NumLeaves)
            continue;
        const INT First = Model->Leaves(iLeaf).iPermeating;
        if (First < 0)
            continue;
        for (INT i = First; i < NumLights && Model->Lights(i); i++)
        {
            FDynamicLight* Light = Model->Lights(i)->DynamicLight;
            AActor* LightActor = Light ? Light->Actor : nullptr;
            if (!LightActor || !LightActor->bActorLight)
                continue;
            if (bBaked && !Light->Dynamic && !Light->Changed)
                continue;
            if (!(Actor->LightGroups & LightActor->LightGroups & ActorNodeLightGroups))
                continue;
            const UBOOL bDirectional = LightActor->LightEffect == LE_ActorNodeDirectional;
            const FVector Delta = Light->Position - Centre;
            const FLOAT DistSquared = Delta | Delta;
            const FLOAT Reach = Light->Radius + SphereRadius;
            if (!bDirectional && DistSquared > Reach * Reach)
                continue;
            UBOOL bListed = 0;
            for (TList<FDynamicLight*>* Other = Lights; Other && !bListed; Other = Other->Next)
                bListed = Other->Element == Light;
            if (bListed || !LightReachesActor(Level, Actor, Light, 0))
                continue;
            Light->SortKey = bDirectional ? 0x7FFFFFFF
                                          : (INT)(0.5f + 1024.0f * LightActor->LightBrightness *
                                                             (1.0f - DistSquared / (Light->Radius * Light->Radius)));
            // Before the first light whose key is not greater.
            TList<FDynamicLight*>** At = &Lights;
            while (*At && (*At)->Element->SortKey > Light->SortKey)
                At = &(*At)->Next;
            *At = new (New<TList<FDynamicLight*>>(GSceneMem)) TList<FDynamicLight*>(Light, *At);
        }
    }
    return Lights;
}
