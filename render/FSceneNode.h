// Scene nodes in the least form the interactions need: a pinhole camera
// that projects world points to the screen and back. The scene renderer
// replaces them.
#pragma once

#include "core/XnColor.h"
#include "core/XnGeometry.h"

class UViewport;
class AActor;
class FRenderInterface;

class FSceneNode
{
public:
    UViewport* Viewport;

    explicit FSceneNode(UViewport* InViewport) : Viewport(InViewport) {}
    virtual ~FSceneNode() = default;

    // Screen point of a world point: X and Y in -1..1 across the view (Y
    // up), the depth along the view direction in Z and W.
    virtual FPlane Project(FVector Point) const = 0;
    // The world point at screen X, Y and depth Z (W ignored).
    virtual FVector Deproject(FPlane Screen) const = 0;
};

class FCameraSceneNode : public FSceneNode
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
