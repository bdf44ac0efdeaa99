// Run-time light maps of BSP surfaces: a light's one-bit shadow bitmap
// smoothed to 8-bit visibility, the light's intensity over the bitmap's
// rectangle of the light map by its effect, and the intensities added into
// the light map's colours. Every result lives in GSceneMem; the caller
// releases it.
#pragma once

#include "core/XnColor.h"

class FDynamicLight;
class FLightBitmap;
class FLightMap;
struct FBspSurf;

// The bitmap smoothed with the 3 x 3 kernel (edges repeated): rows of
// 8 x Stride bytes, one per bitmap row, 0..254. A null bitmap or a single
// row (MinY == MaxY) counts as fully visible: W x H bytes of 255.
BYTE* SmoothLightBitmap(const FLightBitmap* Bitmap, INT MinX, INT MinY, INT MaxX, INT MaxY);

// The light's intensities (255: its full colour) over the rectangle, W x H
// bytes, from the smoothed visibility S (rows of 8 x Stride bytes, W when the
// bitmap is null).
BYTE* Illuminate(const BYTE* S, const FBspSurf& Surf, const FLightMap* LightMap, const FLightBitmap* Bitmap, INT MinX,
                 INT MinY, INT MaxX, INT MaxY, const FDynamicLight* Light);

// Adds the light's colour scaled by the intensities to the texels of the
// rectangle (rows Width texels long), byte by byte, limited to 255.
void MergeLightMap(const BYTE* Intensities, INT MinX, INT MinY, INT MaxX, INT MaxY, const FDynamicLight* Light,
                   FColor* Texels, INT Width);

// Whether a bitmap's rectangle and bits lie inside the light map's texels and
// its own arrays (a directional light's must cover the whole light map).
bool LightBitmapFits(const FLightMap& LightMap, const FLightBitmap& Bitmap, bool bDirectional);

// The memory-cache id of entry Index of a model's light maps.
QWORD LightMapCacheId(INT ModelIndex, INT Index, INT ZoneIndex);
