#include "render/FSceneNode.h"

#include <cmath>

#include "engine/XnViewport.h"

namespace
{
// Viewport size, never zero.
void ViewSize(const UViewport* Viewport, FLOAT& SizeX, FLOAT& SizeY)
{
    SizeX = Viewport && Viewport->SizeX > 0 ? (FLOAT)Viewport->SizeX : 1.0f;
    SizeY = Viewport && Viewport->SizeY > 0 ? (FLOAT)Viewport->SizeY : 1.0f;
}
} // namespace

FCameraSceneNode::FCameraSceneNode(UViewport* InViewport, AActor* InViewActor, FVector Location, FRotator Rotation,
                                   FLOAT InFieldOfView, INT)
    : FLevelSceneNode(InViewport), ViewActor(InViewActor), ViewOrigin(Location), ViewRotation(Rotation),
      FieldOfView(InFieldOfView)
{
    const FRotationMatrix R(Rotation);
    AxisX = FVector(R.M[0][0], R.M[0][1], R.M[0][2]);
    AxisY = FVector(R.M[1][0], R.M[1][1], R.M[1][2]);
    AxisZ = FVector(R.M[2][0], R.M[2][1], R.M[2][2]);
    const FVector CameraAxes[4] = {AxisY, AxisZ, AxisX, Location};
    for (INT Row = 0; Row < 4; Row++)
    {
        CameraToWorld.M[Row][0] = CameraAxes[Row].X;
        CameraToWorld.M[Row][1] = CameraAxes[Row].Y;
        CameraToWorld.M[Row][2] = CameraAxes[Row].Z;
        CameraToWorld.M[Row][3] = Row == 3 ? 1.0f : 0.0f;
    }
    FLOAT SizeX, SizeY;
    ViewSize(InViewport, SizeX, SizeY);
    // A field of view outside (0, 180) degrees falls back to 90.
    const FLOAT Fov = InFieldOfView > 0.0f && InFieldOfView < 180.0f ? InFieldOfView : 90.0f;
    TanX = (FLOAT)std::tan(Fov * 0.5f * 3.14159265f / 180.0f);
    TanY = TanX * SizeY / SizeX;

    // Camera space looks along +Z with X right and Y up: its axes are the
    // view's Y, Z and X axes. Depth is 0 at the near plane one unit ahead
    // and tends to DepthMax at infinity; W is the distance along the view.
    const FVector Cam[3] = {AxisY, AxisZ, AxisX};
    FMatrix WorldToCamera = FMatrix::Identity;
    for (INT j = 0; j < 3; j++)
    {
        WorldToCamera.M[0][j] = Cam[j].X;
        WorldToCamera.M[1][j] = Cam[j].Y;
        WorldToCamera.M[2][j] = Cam[j].Z;
        WorldToCamera.M[3][j] = -(Location | Cam[j]);
    }
    constexpr FLOAT DepthMax = 1.0000781f;
    const FMatrix CameraToScreen(FPlane(1.0f / TanX, 0, 0, 0), FPlane(0, 1.0f / TanY, 0, 0),
                                 FPlane(0, 0, DepthMax, 1.0f), FPlane(0, 0, -DepthMax, 0));
    WorldToScreen = WorldToCamera * CameraToScreen;
    const FMatrix ScreenToWorld = WorldToScreen.Inverse();
    CameraX = ScreenToWorld.TransformNormal(FVector(2.0f / SizeX, 0, 0));
    CameraY = ScreenToWorld.TransformNormal(FVector(0, 2.0f / SizeY, 0));
}

FPlane FCameraSceneNode::Project(FVector Point) const
{
    const FVector V = Point - ViewOrigin;
    FLOAT Depth = V | AxisX;
    // A point in the camera's plane projects as one just in front of it.
    const FLOAT Div = std::fabs(Depth) < 1e-4f ? 1e-4f : Depth;
    return FPlane((V | AxisY) / (Div * TanX), (V | AxisZ) / (Div * TanY), Depth, Depth);
}

FVector FCameraSceneNode::Deproject(FPlane Screen) const
{
    const FLOAT Depth = Screen.Z;
    return ViewOrigin + AxisX * Depth + AxisY * (Screen.X * Depth * TanX) + AxisZ * (Screen.Y * Depth * TanY);
}
