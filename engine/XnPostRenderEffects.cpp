// UEngine::PostRenderFullScreenEffects: the end of a frame's vision mode,
// after the scene. Heat vision draws the see-through pass (a warm pawn just
// behind a see-through obstacle is drawn again over everything, fading with
// its distance behind it) and closes the heat proxy; night vision pops what
// the draw pushed for the night proxy. The tint, noise and blur of the
// modes are the device's full-screen effects.
#include "engine/XnEngine.h"

#include <algorithm>

#include "engine/XnGameDraw.h"

#include "core/XnMem.h"
#include "engine/XnRenderDevice.h"
#include "engine/XnViewport.h"
#include "engine/XnVisionProxies.h"
#include "mesh/XnMesh.h"
#include "mesh/XnMeshInstance.h"
#include "physics/XnPawn.h"
#include "physics/XnPrim.h"
#include "render/scene/FDynamicActor.h"
#include "render/scene/FSceneNode.h"
#include "render/util/FConvexVolume.h"
#include "world/XnActCol.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

namespace
{
// A pawn is warm from this heat; candidates lie within this range of the
// camera (less their radius) and at most this far behind the obstacle.
constexpr BYTE WarmHeat = 128;
constexpr FLOAT SeeThroughRange = 3500.0f;
constexpr FLOAT MaxBehindObstacle = 300.0f;
constexpr DWORD SeeThroughTraceFlags = 0x30087;
// The depth squeeze that puts a see-through pawn in front of everything.
constexpr FLOAT SeeThroughDepthScale = 0.00083333335f;

// The pawn's mesh bounds in the world: the primitive's render sphere
// through the mesh's placement, its radius scaled by the longest axis.
FSphere WorldBoundingSphere(AActor* Actor)
{
    const FSphere Local = Actor->GetPrimitive()->GetRenderBoundingSphere(Actor);
    UMeshInstance* Instance = Actor->Mesh->MeshGetInstance(Actor);
    const FMatrix MeshToWorld = Instance ? Instance->MeshToWorld() : FMatrix::Identity;
    FLOAT Longest = 0.0f;
    for (INT Row = 0; Row < 3; Row++)
        Longest = std::max(Longest, FVector(MeshToWorld.M[Row][0], MeshToWorld.M[Row][1], MeshToWorld.M[Row][2]).Size());
    const FVector Centre = MeshToWorld.TransformFVector(FVector(Local.X, Local.Y, Local.Z));
    return FSphere(Centre, Local.W * Longest);
}

// The alpha of a pawn behind its obstacle, or -1 when it is not drawn: in
// plain sight, behind the world, behind something opaque, behind two
// obstacles or too far behind the one.
INT SeeThroughAlpha(ULevel* Level, AActor* Actor, const FVector& Camera, APawn* Source)
{
    const FCheckResult* Hit =
        Level->MultiLineCheck(GMem, Actor->Location, Camera, FVector(0, 0, 0), Level->GetLevelInfo(),
                              SeeThroughTraceFlags, Source);
    if (!Hit || Hit->Actor == Level->GetLevelInfo() || Hit->Actor == Actor)
        return -1;
    if (Hit->Actor && !Hit->Actor->bHeatSeeThrough)
        return -1;
    if (Hit->Next && Hit->Next->Actor && Hit->Next->Actor != Actor)
        return -1;
    const FLOAT Behind = (Hit->Location - Actor->Location).Size();
    if (Behind > MaxBehindObstacle)
        return -1;
    return std::clamp((INT)(255.0f - 128.0f * Behind / MaxBehindObstacle), 128, 255);
}

void DrawSeeThroughPawns(FLevelSceneNode* SceneNode, UViewport* Viewport)
{
    FRenderInterface* RI = Viewport->RI;
    APlayerController* Viewer = Viewport->Actor;
    ULevel* Level = Viewer ? Viewer->XLevel : nullptr;
    if (!Level)
        return;
    const FConvexVolume Frustum = SceneNode->GetViewFrustum();
    const FVector Camera = Viewport->CameraLocation;
    RI->PushState();
    RI->SetDistanceFog(0, 0.0f, 0.0f, FColor(0, 0, 0, 0));
    TArray<FDynamicActor> Candidates;
    CollectSeeThroughCandidates(Level, Viewer, Camera, Frustum, Candidates);
    RI->PopState();

    RI->PushState();
    GDontUseWBuffer = 1;
    FMemStackMark Mark(GMem);
    for (FDynamicActor& Candidate : Candidates)
    {
        AActor* Actor = Candidate.Actor;
        const INT Alpha = SeeThroughAlpha(Level, Actor, Camera, Viewer->Pawn);
        if (Alpha < 0)
            continue;
        const FMatrix Saved = SceneNode->CameraToScreen;
        SceneNode->CameraToScreen.M[2][2] *= SeeThroughDepthScale;
        SceneNode->CameraToScreen.M[3][2] *= SeeThroughDepthScale;
        RI->SetTransform(TT_CameraToScreen, SceneNode->CameraToScreen);
        const BYTE Heat = Actor->HeatValue;
        Actor->HeatValue = (BYTE)Alpha;
        Candidate.Render(SceneNode, nullptr, Viewport->HeatVisionProxy);
        Actor->HeatValue = Heat;
        SceneNode->CameraToScreen = Saved;
    }
    Mark.Pop();
    GDontUseWBuffer = 0;
    RI->PopState();
}
} // namespace

void CollectSeeThroughCandidates(ULevel* Level, APlayerController* Viewer, const FVector& Camera,
                                 const FConvexVolume& Frustum, TArray<FDynamicActor>& Out)
{
    for (INT i = 0; i < Level->Actors.Num(); i++)
    {
        AActor* Actor = Level->Actors(i);
        if (!Actor || Actor->HeatValue < WarmHeat || Actor->bHidden || Actor->GetPlayerPawn() != Actor || !Actor->Mesh)
            continue;
        if (Cast<APlayerController>(Actor->Owner) == Viewer)
            continue;
        if ((Actor->Location - Camera).Size() - Actor->CollisionRadius >= SeeThroughRange)
            continue;
        if (Frustum.SphereCheck(WorldBoundingSphere(Actor)) & 1)
            new (Out) FDynamicActor(Actor);
    }
}

void UEngine::PostRenderFullScreenEffects(FLevelSceneNode* SceneNode, UViewport* Viewport)
{
    FRenderInterface* RI = Viewport->RI;
    if (RI->bHeatVision && Viewport->HeatVisionProxy)
    {
        FHeatVisionRIProxy& Heat = *Viewport->HeatVisionProxy;
        RI->PushState();
        RI->EnableLighting(0, 0, 0, nullptr, 0, FSphere(FVector(0, 0, 0), 0.0f));
        Heat.bHeatVision = 0;
        const ALevelInfo* Info = SceneNode->Level ? SceneNode->Level->GetLevelInfo() : nullptr;
        if (Info && !Info->Pauser && !GUsingZolvaTexturesInShadowBuffer)
            DrawSeeThroughPawns(SceneNode, Viewport);
        RI->PopState();
        // The controller gets back the show flags the proxy hid.
        DWORD Discarded = 0;
        APlayerController* Owner = Heat.Viewport ? Heat.Viewport->Actor : nullptr;
        Heat.Close(Owner ? Owner->ShowFlags : Discarded);
    }
    else if (RI->bNightVision && Viewport->NightVisionProxy && Viewport->NightVisionProxy->RenderInterface)
        Viewport->NightVisionProxy->RenderInterface->PopState();
}
