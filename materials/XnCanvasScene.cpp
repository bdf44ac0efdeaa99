// The canvas's views into the 3D scene: world points projected to the
// screen, second camera views into a rectangle, 3D lines, and the alpha
// write switch.
#include "engine/XnViewport.h"
#include "materials/XnCanvas.h"
#include "render/FRenderInterface.h"
#include "render/scene/FSceneNode.h"
#include "render/util/FCanvasUtil.h"
#include "render/util/FLineBatcher.h"
#include "world/XnController.h"

INT UCanvas::GetScreenCoordinate(UViewport* InViewport, FLOAT* OutX, FLOAT* OutY, FVector Point,
                                 FVector ViewLocation, FRotator ViewRotation, FLOAT FOV)
{
    UseVirtualSize(1, 800.0f, 600.0f);
    INT bOnScreen = 0;
    {
        FCameraSceneNode Node(InViewport, InViewport ? InViewport->Actor : nullptr, ViewLocation, ViewRotation, FOV);
        FCanvasUtil Util(InViewport, nullptr);
        const FPlane Projected = Node.Project(Point);
        const FPlane Screen = Util.ClipToPixel.TransformFPlane(FPlane(Projected.X, Projected.Y, Projected.Z, 1.0f));
        *OutX = Screen.X;
        *OutY = Screen.Y;
        // The depth is the projection's (0 at the eye, 1 at the far end; a
        // point behind the eye lies beyond 1); the drawer's matrix moves
        // depth by its own offset.
        bOnScreen = Screen.X > 0.0f && Screen.X < ClipX * StretchX && Screen.Y > 0.0f &&
                    Screen.Y < ClipY * StretchY && Projected.Z > 0.0f && Projected.Z < 1.0f;
    }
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

void UCanvas::execEnableAlphaWrite(FFrame& Stack, void*)
{
    P_GET_UBOOL(bEnable);
    P_FINISH;
    if (FRenderInterface* RI = Viewport ? Viewport->RI : nullptr)
        RI->SetOutputMask(1, 1, 1, bEnable ? 1 : 0);
}
