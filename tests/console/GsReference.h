// A plain GS rasteriser, written from the definitions in console/gs/GsRaster.h
// and nothing else of the stand-in's drawing: it walks each primitive's
// bounding box, evaluates every pixel's edge functions and attributes from
// their definitions (no stepping), calls the address function for every
// access and blends the same way. Tests and benchmarks draw the same
// primitives with it and with the stand-in and compare local memory.
#pragma once

#include "console/host/GsHost.h"

// Draws a kicked primitive (install with GsRasterSetHook).
void GsReferenceDraw(INT Type, const FGsVertex* V, DWORD Attr);
