// Scene nodes in the least form the interactions and sprites need: a
// pinhole camera that projects world points to the screen and back, and the
// level node's world-to-screen matrix and pixel axes filled from it. The
// scene renderer replaces them.
#pragma once

#include "core/XnColor.h"
#include "core/XnCoords.h"
#include "core/XnGeometry.h"

class UViewport;
class AActor;
class FRenderInterface;
class UModel;

class FSceneNode
{
public:
    UViewport* Viewport;
    // Camera to world: the first two rows are the view plane's axes (right,
    // up), the third the view direction, the fourth the eye.
    FMatrix CameraToWorld = FMatrix::Identity;
    // Of the projection: negative for a mirrored view.
    FLOAT Determinant = 1.0f;

    explicit FSceneNode(UViewport* InViewport) : Viewport(InViewport) {}
    virtual ~FSceneNode() = default;

    // Screen point of a world point: X and Y in -1..1 across the view (Y
    // up), the depth along the view direction in Z and W.
    virtual FPlane Project(FVector Point) const = 0;
    // The world point at screen X, Y and depth Z (W ignored).
    virtual FVector Deproject(FPlane Screen) const = 0;
};

class FLevelSceneNode : public FSceneNode
{
public:
    // World to screen: (P, 1) x WorldToScreen, divided by its W, gives X and
    // Y in -1..1 (Y up) and the depth.
    FMatrix WorldToScreen;
    // World vectors of one pixel step along screen X and screen Y (Y up), at
    // the depth of the near plane.
    FVector CameraX;
    FVector CameraY;
    // The node this view was opened from (null for a top-level view) and
    // the level's BSP model.
    FSceneNode* Parent;
    UModel* Model;

    explicit FLevelSceneNode(UViewport* InViewport)
        : FSceneNode(InViewport), WorldToScreen(FMatrix::Identity), CameraX(0, 0, 0), CameraY(0, 0, 0),
          Parent(nullptr), Model(nullptr)
    {
    }
};

class FCameraSceneNode : public FLevelSceneNode
{
public:
    AActor* ViewActor;
    FVector ViewOrigin;
    FRotator ViewRotation;
    FLOAT FieldOfView;

    FCameraSceneNode(UViewport* InViewport, AActor* InViewActor, FVector Location, FRotator Rotation,
                     FLOAT InFieldOfView, INT Flags = 0);

    FPlane Project(FVector Point) const override;
    FVector Deproject(FPlane Screen) const override;

private:
    FVector AxisX, AxisY, AxisZ;
    FLOAT TanX, TanY;
};
