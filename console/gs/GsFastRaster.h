// The rasteriser's fast paths: sprites and triangles drawn a span (a row's
// run of pixels) at a time, each stage of the pixel pipeline a tight loop
// over the span chosen for the primitive's state, and sprites whose pixels
// all take the same function of what they overwrite drawn a block of memory
// at a time. Every path gives the bytes the general path gives (the
// reference, console/gs/GsRaster.cpp); what they do not cover is left to it:
// per-pixel LOD on triangles, and buffers that overlap (a texture read
// from, or a depth buffer sharing, the memory the primitive draws into),
// whose pixels depend on the general path's order. A triangle whose texels
// lie apart from its pixels takes a fast path all the same, and so does
// one textured from its own frame (the same buffer): each row in runs of
// pixels that read none of the run's pixels before them.
#pragma once

#include "console/gs/GsDrawState.h"

namespace GsDraw
{
// Each draws its primitive and answers true, or answers false having drawn
// and counted nothing.
bool FastSprite(const FState& S, const FGsVertex* V, DWORD Attr);
bool FastTriangle(const FState& S, const FGsVertex* V, DWORD Attr);
} // namespace GsDraw
