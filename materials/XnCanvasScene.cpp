// The canvas's views into the 3D scene: actors and their glow drawn over
// the view, world points projected to the screen, second camera views into a
// rectangle, 3D lines, the motion blur and the alpha write switch.
#include <algorithm>

#include "engine/XnRenderDevice.h"
#include "engine/XnViewport.h"
#include "engine/XnVisionProxies.h"
#include "materials/XnCanvas.h"
#include "render/FRenderInterface.h"
#include "render/PSX2RenderMotionBlur.h"
#include "render/scene/FActorSceneNode.h"
#include "render/scene/FSceneNode.h"
#include "render/util/FCanvasUtil.h"
#include "render/util/FLineBatcher.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"

namespace
{
// The interface actors are drawn with: the viewport's heat- or night-vision
// proxy while that vision is on, else the viewport's own.
FRenderInterface* ActorInterface(UViewport* Viewport, FRenderInterface* RI)
{
    if (RI->bHeatVision && Viewport->HeatVisionProxy)
        return Viewport->HeatVisionProxy;
    if (RI->bNightVision && Viewport->NightVisionProxy)
        return Viewport->NightVisionProxy;
    return RI;
}

// One actor over the view from the camera the viewport kept, through an
// actor scene node with compressed depth (its glow when bGlow). The actor is
// shown while it draws and hidden afterwards (the level pass leaves it to
// the canvas); the viewer's render map is its own again afterwards.
void DrawCanvasActor(UViewport* Viewport, AActor* Actor, INT bRendMapOne, INT bClearDepth, UBOOL bGlow)
{
    APlayerController* Viewer = Viewport->Actor;
    FRenderInterface* RI = Viewport->RI;
    if (!Actor || !Viewer || !RI)
        return;
    FRenderInterface* DrawRI = ActorInterface(Viewport, RI);
    RI->SetCullMode(CM_Normal);
    const INT SavedRendMap = Viewer->RenderMode;
    if (bRendMapOne)
        Viewer->RenderMode = 1;
    if (bClearDepth)
        RI->Clear(0, FColor(0, 0, 0, 255), 1, 1.0f, 0, 0);
    Actor->bHidden = 0;
    {
        FActorSceneNode Node(Viewport, Actor, Viewer, Viewport->CameraLocation, Viewport->CameraRotation,
                             Viewer->FieldOfView, 1);
        if (bGlow)
        {
            GDontUseWBuffer = 1;
            Node.RenderGlow(DrawRI);
            GDontUseWBuffer = 0;
        }
        else
            Node.Render(DrawRI);
    }
    Actor->bHidden = 1;
    Viewer->RenderMode = SavedRendMap;
    RI->SetStencilOp((ECompareFunction)8, 0, 0, (EStencilOp)1, (EStencilOp)1, (EStencilOp)1, 0);
}
} // namespace

void UCanvas::DrawActor(AActor* Actor, INT bRendMapOne, INT bClearDepth)
{
    // Not while the viewport draws no actors, the shadow buffer holds the
    // menus' textures, or the level draws neither world nor post-render.
    if (!Viewport || (Viewport->RenderFlags & 1) || GUsingZolvaTexturesInShadowBuffer)
        return;
    if (!Actor || !Actor->Level || !Actor->Level->bAllowPostRender)
        return;
    DrawCanvasActor(Viewport, Actor, bRendMapOne, bClearDepth, 0);
}

void UCanvas::DrawActorGlow(AActor* Actor, INT bRendMapOne, INT bClearDepth)
{
    // A view from behind has no first-person glow.
    if (!Viewport || (Viewport->RenderFlags & 1) || (Viewport->Actor && Viewport->Actor->bBehindView))
        return;
    DrawCanvasActor(Viewport, Actor, bRendMapOne, bClearDepth, 1);
}

INT UCanvas::GetScreenCoordinate(UViewport* InViewport, FLOAT* OutX, FLOAT* OutY, FVector Point,
                                 FVector ViewLocation, FRotator ViewRotation, FLOAT FOV)
{
    UseVirtualSize(1, 800.0f, 600.0f);
    // The camera node's and the batcher's projections of this view (only
    // those: the node's other matrices and its zone are not needed here).
    const FCameraView View(InViewport, ViewLocation, ViewRotation, FOV, 0);
    if (!ProjectionMemo.bValid || !ProjectionMemo.View.SameAs(View))
    {
        FMatrix WorldToCamera, CameraToScreen;
        View.Matrices(WorldToCamera, CameraToScreen);
        ProjectionMemo.View = View;
        ProjectionMemo.WorldToScreen = WorldToCamera * CameraToScreen;
        ProjectionMemo.ClipToPixel = FCanvasUtil::PixelToClipOf(InViewport).Inverse();
        ProjectionMemo.bValid = 1;
    }
    const FPlane Projected = FSceneNode::Project(ProjectionMemo.WorldToScreen, Point);
    const FPlane Screen =
        ProjectionMemo.ClipToPixel.TransformFPlane(FPlane(Projected.X, Projected.Y, Projected.Z, 1.0f));
    *OutX = Screen.X;
    *OutY = Screen.Y;
    // The depth is the projection's (0 at the eye, 1 at the far end; a
    // point behind the eye lies beyond 1); the drawer's matrix moves depth
    // by its own offset.
    const INT bOnScreen = Screen.X > 0.0f && Screen.X < ClipX * StretchX && Screen.Y > 0.0f &&
                          Screen.Y < ClipY * StretchY && Projected.Z > 0.0f && Projected.Z < 1.0f;
    UseVirtualSize(0, 0.0f, 0.0f);
    return bOnScreen;
}

void UCanvas::execDrawPortal(FFrame& Stack, void*)
{
    P_GET_INT(X);
    P_GET_INT(Y);
    P_GET_INT(XL);
    P_GET_INT(YL);
    P_GET_OBJECT(AActor, CamActor);
    P_GET_VECTOR(CamLocation);
    P_GET_ROTATOR(CamRotation);
    P_GET_INT_OPTX(FOV, 90);
    P_GET_UBOOL_OPTX(bClear, 1); // the rectangle is always blanked
    P_FINISH;
    (void)bClear;
    FRenderInterface* RI = Viewport ? Viewport->RI : nullptr;
    if (!RI)
        return;
    RI->PushState();
    APlayerController* Viewer = Viewport->Actor;
    const FLOAT SavedFOV = Viewer ? Viewer->FieldOfView : 0.0f;
    {
        FCanvasUtil Util(Viewport, RI);
        Util.DrawTile((FLOAT)X, (FLOAT)Y, (FLOAT)(X + XL), (FLOAT)(Y + YL), 0, 0, 0, 0, 1.0f, nullptr,
                      FColor(0, 0, 0, 255));
        Util.Flush();
    }
    RI->SetViewport(X, Y, XL, YL);
    {
        FCameraSceneNode Node(Viewport, CamActor, CamLocation, CamRotation, (FLOAT)FOV);
        if (Viewer)
            Viewer->FieldOfView = (FLOAT)FOV;
        Node.Render(RI);
        if (Viewer)
            Viewer->FieldOfView = SavedFOV;
        RI->PopState();
    }
}

void UCanvas::execDraw3DLine(FFrame& Stack, void*)
{
    P_GET_VECTOR(Start);
    P_GET_VECTOR(End);
    FColor Color(0, 0, 0, 0);
    Stack.Step(Stack.Object, &Color);
    P_FINISH;
    FRenderInterface* RI = Viewport ? Viewport->RI : nullptr;
    if (!RI)
        return;
    FMatrix Identity = FMatrix::Identity;
    RI->SetTransform(TT_LocalToWorld, Identity);
    FLineBatcher Lines(RI, 1, 0);
    Lines.DrawLine(Start, End, Color);
}

void UCanvas::execSetMotionBlurIntensity(FFrame& Stack, void*)
{
    P_GET_INT(Intensity);
    P_FINISH;
    Intensity = std::clamp(Intensity, 0, 255);
    if (APlayerController* Viewer = Viewport ? Viewport->Actor : nullptr)
        if (Viewer->Level)
            Viewer->Level->MotionBlurIntensity = Intensity;
    PSX2Render_SetMotionBlurRatio((FLOAT)Intensity / 255.0f);
}

void UCanvas::execEnableAlphaWrite(FFrame& Stack, void*)
{
    P_GET_UBOOL(bEnable);
    P_FINISH;
    if (FRenderInterface* RI = Viewport ? Viewport->RI : nullptr)
        RI->SetOutputMask(1, 1, 1, bEnable ? 1 : 0);
}
