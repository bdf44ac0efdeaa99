// Actor drawing in the level pass: the lights of the leaves an actor
// touches, line-checked through the level's actor light cache and ordered by
// importance, the cull mode of mirrored records and the no-clip hint for
// static meshes wholly in view.
#include <cmath>
#include <new>

#include "console/Addr32.h"
#include "core/XnMem.h"
#include "engine/KvTimers.h"
#include "mesh/XnMesh.h"
#include "mesh/XnSkeletalMeshInstance.h"
#include "ps2render/XnPS2FrameState.h"
#include "render/lighting/FDynamicLight.h"
#include "render/FRenderInterface.h"
#include "render/scene/FDynamicActor.h"
#include "render/scene/FSceneNode.h"
#include "render/scene/RenderLevel.h"
#include "world/XnActCol.h"
#include "world/XnActor.h"
#include "world/XnLevel.h"

namespace
{
// A light with this effect shines along a direction, everywhere.
constexpr BYTE LE_DirectionalLight = 20;
// The light groups are the low 11 bits of LightGroups.
constexpr _WORD LightGroupMask = 0x7FF;
// A moved actor's answer is checked again at most this often (level time),
// and only while its mesh is finer than this level of detail.
constexpr FLOAT LightRecheckSeconds = 0.5f;
constexpr INT LightRecheckCoarseDetail = 2;
// Trace flags of the line check (world geometry, movers and blocking
// actors).
constexpr DWORD LightTraceFlags = 0x304;
// The source of a directional light's line check lies this far back along
// its direction.
constexpr FLOAT DirectionalTraceDistance = 65536.0f;

} // namespace

namespace
{
// A one-to-one shuffle of a 32-bit address: every bit of the address
// reaches the low bits the map's bucket is taken from.
DWORD MixAddress(DWORD X)
{
    X ^= X >> 16;
    X *= 0x7FEB352Du;
    X ^= X >> 15;
    X *= 0x846CA68Bu;
    X ^= X >> 16;
    return X;
}
} // namespace

QWORD ActorLightCacheKey(const AActor* Actor, const AActor* LightActor)
{
    return ((QWORD)MixAddress(PtrToAddr32(Actor)) << 32) | MixAddress(PtrToAddr32(LightActor));
}

namespace
{
INT MeshDetailOf(AActor* Actor)
{
    UMeshInstance* Instance = Actor->Mesh ? Actor->Mesh->MeshGetInstance(Actor) : nullptr;
    const USkeletalMeshInstance* Skeletal = Cast<USkeletalMeshInstance>(Instance);
    return Skeletal ? Skeletal->LodIndex : 0;
}

} // namespace

namespace
{
// The cache's slow path: a kept answer that may be stale, or none yet.
__attribute__((noinline)) UBOOL TraceLightToActor(ULevel* Level, AActor* Actor, FDynamicLight* Light, QWORD Key,
                                                  stActorLightCache* Entry, UBOOL bDetailLimit)
{
    if (Entry)
    {
        const FVector Moved = Entry->LastLocation - Actor->Location;
        const UBOOL bMoved = std::fabs(Moved.X) >= 1.0f || std::fabs(Moved.Y) >= 1.0f || std::fabs(Moved.Z) >= 1.0f;
        if (!bMoved || (bDetailLimit && MeshDetailOf(Actor) >= LightRecheckCoarseDetail))
            return Entry->Lit != 0;
    }
    else
        Entry = &Level->ActorLightCache.Set(Key, stActorLightCache());
    const FVector Source = Light->Actor->LightEffect == LE_DirectionalLight
                               ? Actor->Location - Light->Direction * DirectionalTraceDistance
                               : Light->Position;
    FCheckResult Hit;
    const INT Lit = Level->SingleLineCheck(Hit, Actor, Source, Actor->Location, LightTraceFlags, FVector(0, 0, 0));
    Entry->Lit = Lit;
    Entry->LastUpdateTime = Level->TimeSeconds;
    Entry->LastLocation = Actor->Location;
    return Lit != 0;
}

// LightReachesActor with the actor's half of the key made by the caller:
// an answer younger than the recheck time (most are) is returned here,
// the rest is the slow path's.
inline UBOOL CachedLightReachesActor(ULevel* Level, AActor* Actor, DWORD ActorKey, FDynamicLight* Light,
                                     UBOOL bDetailLimit)
{
    FKvTimerScope Timer(stKvProfStats[KVPROF_LightingLineCheck]);
    const QWORD Key = (QWORD)ActorKey << 32 | MixAddress(PtrToAddr32(Light->Actor));
    stActorLightCache* Entry = Level->ActorLightCache.Find(Key);
    if (Entry && !(Level->TimeSeconds - Entry->LastUpdateTime > LightRecheckSeconds))
        return Entry->Lit != 0;
    return TraceLightToActor(Level, Actor, Light, Key, Entry, bDetailLimit);
}
} // namespace

UBOOL LightReachesActor(ULevel* Level, AActor* Actor, FDynamicLight* Light, UBOOL bDetailLimit)
{
    return CachedLightReachesActor(Level, Actor, MixAddress(PtrToAddr32(Actor)), Light, bDetailLimit);
}

namespace
{
// One of 64 bits picked by the light's address, well mixed: a list's
// signature is the OR of its lights' bits.
QWORD ListedSignatureBit(const FDynamicLight* Light)
{
    return 1ull << (((uintptr_t)Light * 0x9E3779B97F4A7C15ull) >> 58);
}

} // namespace

TList<FDynamicLight*>* ActorLightList(FRenderState& State, FDynamicActor* Record)
{
    AActor* Actor = Record->Actor;
    TList<FDynamicLight*>* Lights = nullptr;
    const INT NumLeaves = State.Model && State.LeafLights ? State.Model->Leaves.Num() : 0;
    const FVector Centre(Record->BoundingSphere.X, Record->BoundingSphere.Y, Record->BoundingSphere.Z);
    const UBOOL bBaked = Actor->DrawType == DT_StaticMesh && Actor->bStatic && !Actor->bLightingDirty;
    const UBOOL bTraced = Actor->DrawType == DT_Mesh || Actor->bTraceLights;
    const DWORD ActorKey = MixAddress(PtrToAddr32(Actor));
    QWORD Listed = 0;
    for (INT Leaf : Actor->Leaves)
    {
        if (Leaf < 0 || Leaf >= NumLeaves)
            continue;
        for (TList<FDynamicLight*>* Cell = State.LeafLights[Leaf]; Cell; Cell = Cell->Next)
        {
            FDynamicLight* Light = Cell->Element;
            AActor* LightActor = Light->Actor;
            if (!LightActor)
                continue;
            // The reach first: it needs the light record and one field of
            // its actor, and turns most lights of the leaf away.
            const UBOOL bDirectional = LightActor->LightEffect == LE_DirectionalLight;
            const FVector Delta = Light->Position - Centre;
            const FLOAT DistSquared = Delta | Delta;
            const FLOAT Reach = Light->Radius + Record->BoundingSphere.W;
            if (!bDirectional && DistSquared > Reach * Reach)
                continue;
            if (!LightActor->bActorLight)
                continue;
            if (bBaked && !Light->Dynamic && !Light->Changed)
                continue;
            if (!(Actor->LightGroups & LightActor->LightGroups & LightGroupMask))
                continue;
            // A light is looked for in the list only when its bit of the
            // listed lights' signature is set.
            const QWORD Bit = ListedSignatureBit(Light);
            if (Listed & Bit)
            {
                UBOOL bListed = 0;
                for (TList<FDynamicLight*>* Other = Lights; Other && !bListed; Other = Other->Next)
                    bListed = Other->Element == Light;
                if (bListed)
                    continue;
            }
            if (bTraced && !CachedLightReachesActor(State.Level, Actor, ActorKey, Light, 1))
                continue;
            Light->SortKey =
                bDirectional
                    ? 0x7FFFFFFF
                    : (INT)(0.5f + 1024.0f * LightActor->LightBrightness *
                                       (1.0f - DistSquared / (Light->Radius * Light->Radius)));
            // Before the first light whose key is not greater.
            TList<FDynamicLight*>** At = &Lights;
            while (*At && (*At)->Element->SortKey > Light->SortKey)
                At = &(*At)->Next;
            *At = new (New<TList<FDynamicLight*>>(GSceneMem)) TList<FDynamicLight*>(Light, *At);
            Listed |= Bit;
        }
    }
    return Lights;
}

void RenderActor(FRenderState& State, FDynamicActor* Record)
{
    AActor* Actor = Record->Actor;
    FLevelSceneNode* Node = State.SceneNode;
    FRenderInterface* RI = State.RI;
    RI->PushState();
    TList<FDynamicLight*>* Lights = nullptr;
    if (!Actor->GetAmbientLightingActor()->bUnlit)
        Lights = ActorLightList(State, Record);
    RI->SetCullMode(Record->Determinant * Node->Determinant < 0.0f ? CM_Mirrored : CM_Normal);
    if (Actor->DrawType == DT_StaticMesh)
    {
        const FConvexVolume Overflow = Node->GetOverflowFrustum();
        const FBox& Box = Record->BoundingBox;
        GStaticMeshNoClip = Overflow.BoxCheck((Box.Min + Box.Max) * 0.5f, (Box.Max - Box.Min) * 0.5f) == 1;
    }
    Record->Render(Node, Lights, RI);
    GStaticMeshNoClip = 0;
    RI->PopState();
}

void RenderActorGlow(FRenderState& State, FDynamicActor* Record)
{
    FLevelSceneNode* Node = State.SceneNode;
    FRenderInterface* RI = State.RI;
    RI->PushState();
    RI->SetCullMode(Record->Determinant * Node->Determinant < 0.0f ? CM_Mirrored : CM_Normal);
    if (Record->Actor && Record->Actor->DrawType == DT_StaticMesh)
    {
        const FConvexVolume Overflow = Node->GetOverflowFrustum();
        const FBox& Box = Record->BoundingBox;
        GStaticMeshNoClip = Overflow.BoxCheck((Box.Min + Box.Max) * 0.5f, (Box.Max - Box.Min) * 0.5f) == 1;
    }
    Record->RenderGlow(Node, nullptr, RI);
    GStaticMeshNoClip = 0;
    RI->PopState();
}

void RenderLightBeam(FRenderState&, FDynamicActor*) {}
