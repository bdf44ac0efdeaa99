// Drawing of the GS stand-in: the primitives that the vertex queue kicks
// (console/gs/GsRegisters.h) are rasterised into local memory through the pixel
// pipeline that the registers of the primitive's context set up.
//
// Coverage and sampling are defined on the 12.4 fixed-point grid of the
// primitive space, after XYOFFSET: pixel (x, y) is the point (16x, 16y).
// - A sprite covers the pixels with X0 <= 16x < X1 and Y0 <= 16y < Y1 (its
//   corners ordered); colour, depth and fog are its second vertex's. Its
//   texture coordinates run linearly from the first corner's to the second's:
//   U(x) = U0 + floor((U1 - U0) (16x - X0) / (X1 - X0)), V likewise.
// Pixels then go through the pipeline: scissor, texture, alpha test, depth
// test, blending, dithering and the frame's format, masks and FBA.
#pragma once

#include "console/gs/GsRegisters.h"

// Draws one primitive: Type is a GS_PRIM_* (strips and fans arrive as their
// triangles, in the order the queue formed them), V its vertices, Attr the
// drawing attributes of PRIM's bits 3-10 (shading, texture, fog, blending,
// antialiasing, UV, context).
void GsRasterDraw(INT Type, const FGsVertex* V, DWORD Attr);

// What drawing counts, for the host's control.
struct FGsRasterStats
{
    QWORD Primitives[8]; // kicked, by type
    QWORD Undrawn;       // primitives the stand-in does not draw (counted only)
    QWORD Pixels;        // pixels that reached the pipeline's tests
};
FGsRasterStats& GsRasterStats();

// Called by a register write that changes drawing state, so that the
// rasteriser decodes it afresh.
void GsRasterStateChanged();
