// Bullet holes and bullet tracers, drawn by the device itself as textured
// triangles through the VU1 helper program: holes are square decals kept in
// a ring of the latest 50; a tracer is two crossed ribbons along the bullet's
// path whose width follows the depth, so it keeps its size on screen. The
// ring and the draws are the render interface's (AddBulletHole ...
// RenderBulletTracerLine).
#pragma once

#include "core/XnVector.h"

class UMaterial;

enum
{
    BULLET_HOLE_SLOTS = 50,
};

// One hole, filled by the caller from the hit surface's material (size,
// alpha, hole material) and the hit (location, normal).
struct BulletHoleStruc
{
    FLOAT Size = 0.0f; // half the side of the square, world units
    INT Alpha = 0;     // 0..255; the decal's GS alpha is half of it
    UMaterial* Material = nullptr;
    FVector Location;
    FVector Normal;
};
