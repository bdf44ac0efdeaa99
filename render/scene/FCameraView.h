// What a camera scene node's projection is made of: the eye, its rotation,
// the field of view and depth compression, and the viewport's size, scale,
// render map and (orthographic) zoom. Views equal bit for bit give equal
// matrices, so a caller projecting many points from one camera can keep the
// matrices of the last view instead of building a node for each point.
#pragma once

#include "core/XnCoords.h"

class UViewport;

struct FCameraView
{
    FVector Origin = FVector(0, 0, 0);
    FRotator Rotation = FRotator(0, 0, 0);
    FLOAT FOV = 0.0f; // horizontal, degrees
    INT bCompressDepth = 0;
    INT RendMap = 0;
    FLOAT ScaleX = 0.0f, ScaleY = 0.0f;
    FLOAT SizeX = 0.0f, SizeY = 0.0f; // the viewport's size in pixels
    FLOAT ViewZoom = 0.0f; // the viewer's zoom in the orthographic maps, else 0

    FCameraView() = default;
    FCameraView(const UViewport* Viewport, FVector InOrigin, FRotator InRotation, FLOAT InFOV,
                INT bInCompressDepth);

    // Every field the same bits (a NaN equals itself, -0 differs from 0).
    bool SameAs(const FCameraView& Other) const;
    // The view's world-to-camera and camera-to-screen matrices.
    void Matrices(FMatrix& WorldToCamera, FMatrix& CameraToScreen) const;
};
