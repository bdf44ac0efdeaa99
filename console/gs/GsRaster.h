// Drawing of the GS stand-in: the primitives that the vertex queue kicks
// (console/gs/GsRegisters.h) are rasterised into local memory through the
// pixel pipeline that the registers of the primitive's context set up. The
// definitions below fix every result to the bit, so that a plain rasteriser
// written from them draws the same memory.
//
// Coordinates: X and Y less XYOFFSET, in 12.4 fixed point; pixel (x, y) is the
// point (16x, 16y). Integer divisions below round down (towards -infinity).
//
// Coverage and interpolation:
// - Sprite: the pixels with Xa <= 16x < Xb and Ya <= 16y < Yb, (Xa, Ya) and
//   (Xb, Yb) its corners ordered (a corner keeps its U and V, S and T). Colour,
//   depth, fog and Q are the second vertex's. U(x) = Ua + (Ub - Ua)(16x - Xa) /
//   (Xb - Xa), V(y) likewise; with STQ, S(x) = Sa + (Sb - Sa) * ((16x - Xa) /
//   (Xb - Xa)) in doubles, T(y) likewise, Q the second vertex's.
// - Triangle: w0, w1, w2 are the edge functions of the edges opposite each
//   vertex, E(a, b) = (Xb - Xa)(Py - Ya) - (Yb - Ya)(Px - Xa) at P = (16x, 16y),
//   w0 = E(1, 2), w1 = E(2, 0), w2 = E(0, 1), negated all three when
//   E(0, 1) at vertex 2 is negative; a zero area draws nothing. A pixel is
//   covered when each w > 0, or w = 0 on a top or left edge (dw/dx > 0, or
//   dw/dx = 0 and dw/dy > 0). An integer attribute is (a0 w0 + a1 w1 + a2 w2) /
//   (w0 + w1 + w2); with STQ, u = (s0 w0 + s1 w1 + s2 w2) / (q0 w0 + q1 w1 +
//   q2 w2) and v likewise (doubles, summed in that order), Q = (q0 w0 + q1 w1 +
//   q2 w2) / (w0 + w1 + w2). Flat shading takes the last vertex's colour.
// - Line: along its major axis (x when |dx| >= |dy|), the pixels with
//   Xa <= 16x < Xb, its ends ordered on that axis; the minor coordinate Y(x)
//   and the attributes follow the sprite's rule along the major axis, the
//   pixel's row being (Y(x) + 8) / 16. Flat shading: the last vertex's colour.
// - Point: pixel ((X + 8) / 16, (Y + 8) / 16), the vertex's values.
// Integer attributes are colour (Gouraud), Z, fog, and with UV U and V.
//
// Texture coordinates are in 1/16 texel: with UV, U and V themselves; with
// STQ, floor(16 * 2^TW * s / q) (and T), saturated to +-2^30, 0 when not a
// number. The GS samples at the pixel's own point, so texel-centre UVs
// (16u + 8) copy texels 1:1.
// LOD = K / 16 with LCM 1; else log2(1 / Q) * 2^L + K / 16, the log term 0 when
// Q is not positive (Q of the last vertex with UV); at most 16. LOD <= 0
// magnifies (MMAG) from level 0; above, MMIN: 0 nearest, 1 linear, 2 and 4
// nearest or linear from level min(floor(LOD + 0.5), MXL), 3 and 5 nearest or
// linear from levels m = floor(LOD) and m + 1 (m, MXL at most) blended by
// f = floor(256 (LOD - m)) (f = 0 from MXL on): (c_m (256 - f) + c_m+1 f) / 256
// per channel. Level m (TBP0/TBW, then MIPTBP1's and MIPTBP2's) is 2^(TW - m)
// by 2^(TH - m) texels (at least 1), addressed with U >> m and V >> m; its clamp
// limits are the register's >> m. Nearest reads texel (U >> 4, V >> 4);
// linear reads u = U - 8, v = V - 8 around (u >> 4, v >> 4) with weights of
// fu = u & 15, fv = v & 15: (c00 (16 - fu)(16 - fv) + c10 fu (16 - fv) +
// c01 (16 - fu) fv + c11 fu fv) / 256 per channel. Each texel coordinate is
// wrapped by its CLAMP mode: REPEAT c & (size - 1), CLAMP to [0, size - 1],
// REGION_CLAMP to [MIN, MAX], REGION_REPEAT (c & MIN) | MAX.
// Texels: PSMCT32; PSMCT24 and 16-bit ones with TEXA's alpha (AEM: 0 for
// black); PSMT8 and PSMT4 (+ CSA x 16) through the CLUT buffer, its entries
// 32-bit, or 16-bit with TEXA.
//
// Pixel pipeline, in order: scissor; texture function (TFX modulate
// (Ct Cf) / 128, decal Ct, highlight and highlight2 (Ct Cf) / 128 + Af, each
// at most 255; alpha: TCC 0 Af, else modulate (At Af) / 128, decal At,
// highlight At + Af, highlight2 At); fog (F C + (255 - F) FOGCOL) / 256 when
// FGE; alpha test (AFAIL keeps nothing, the frame, the depth, or the frame's
// RGB); destination alpha test; depth test (ZTE off: ALWAYS; Z saturated to
// the buffer's format) and write unless ZMSK; blending ((A - B) C / 128 + D,
// A, B, D of Cs, Cd, 0 (the reserved 3 also 0), C of As, Ad, FIX; not where
// PABE and As < 0x80);
// dithering (DIMX by (x & 3, y & 3), 16-bit frames, DTHE); COLCLAMP
// (saturate, else the low 8 bits); FBA; the frame's format (16-bit keeps the
// high five bits of each channel and alpha's top bit), with FBMSK.
#pragma once

#include "console/gs/GsRegisters.h"

// Draws one primitive: Type is a GS_PRIM_* (strips and fans arrive as their
// triangles, in the order the queue formed them), V its vertices, Attr the
// drawing attributes of PRIM's bits 3-10 (shading, texture, fog, blending,
// antialiasing, UV, context).
void GsRasterDraw(INT Type, const FGsVertex* V, DWORD Attr);
namespace GsDraw
{
struct FState;
}
// Draws it with decoded state S, on the calling thread (the EE drawing
// inline, or a worker: console/gs/GsWorkers.h).
void GsRasterDrawWith(const GsDraw::FState& S, INT Type, const FGsVertex* V, DWORD Attr);

// The ways a primitive is drawn: the general path (every pixel through the
// whole pipeline, the reference), and the fast paths of
// console/gs/GsFastRaster.h: by blocks of memory (a sprite whose pixels all
// take the same function of what they overwrite), by spans (each stage of
// the pipeline a loop over a row's pixels), by copies (a sprite whose
// pixels take their texels' values, groups of texels straight into groups
// of pixels).
enum EGsRasterPath
{
    GS_PATH_GENERAL,
    GS_PATH_BLOCKS,
    GS_PATH_SPANS,
    GS_PATH_COPIES,
    GS_PATH_COUNT,
};

// What drawing counts, for the host's control.
struct FGsRasterStats
{
    QWORD Primitives[8];         // kicked, by type
    QWORD Undrawn;               // primitives drawn into no memory (an unknown frame format)
    QWORD Pixels;                // pixels that reached the pipeline's tests
    QWORD Paths[GS_PATH_COUNT];  // drawn primitives, by path
};
FGsRasterStats& GsRasterStats();

// With On, every primitive takes the general path (tests compare the fast
// paths with it).
void GsRasterSetGeneralOnly(bool On);

// The fast paths' hottest kernels take sixteen lanes (AVX-512 with byte
// permutes) where the processor has them, else eight. With On false they
// keep to eight (tests compare both); answers whether sixteen are in use.
bool GsRasterSetWideKernels(bool On);

// Called by a register write that changes drawing state, so that the
// rasteriser decodes it afresh.
void GsRasterStateChanged();

// Another rasteriser for the kicked primitives (a plain one, for tests and
// benchmarks that compare against it); null puts this one back.
typedef void (*FGsRasterHook)(INT Type, const FGsVertex* V, DWORD Attr);
void GsRasterSetHook(FGsRasterHook Hook);
