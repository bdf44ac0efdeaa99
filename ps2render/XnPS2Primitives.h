// Primitives drawn on the main processor: DrawPrimitive transforms, lights,
// fogs and projects each vertex itself and writes finished GS vertices into
// the immediate buffer; a triangle that cannot go straight to the GS (a
// vertex behind the camera or far off screen) is handed to the VU1 helper
// program in small packets that it clips. The packet builders are here too.
#pragma once

#include "core/XnAnsi.h"

struct FMatrix;
struct FColor;

// Set by the device's console commands: the kind draws nothing while set.
extern INT HideFans, HideTiles, HideParticles;

enum
{
    // Every helper packet: tag, unpack, 11 data qwords, MSCALF.
    HELPER_PACKET_QWORDS = 14,
    HELPER_ENTRY_ENV = 85,
    HELPER_ENTRY_TRIANGLE = 158,
};

// Sends the helper program the transform and projection for geometry in the
// space of LocalToWorld; Flags non-zero reverses the depth range.
void rendererUploadEnv2(const FMatrix& LocalToWorld, INT Flags);
// One triangle for the helper to clip and draw. P0..P2 point at positions
// (x, y, z used), Colour at four 32-bit ints R, G, B, A given to every vertex.
void rendererTexturedTriangle(const FLOAT* P0, const FLOAT* P1, const FLOAT* P2, const INT* Colour, FLOAT U0,
                              FLOAT V0, FLOAT U1, FLOAT V1, FLOAT U2, FLOAT V2);
// The same with one colour a vertex, each channel halved.
void rendererGouraudTexturedTriangle(const FLOAT* P0, const FLOAT* P1, const FLOAT* P2, const FColor& C0,
                                     const FColor& C1, const FColor& C2, FLOAT U0, FLOAT V0, FLOAT U1, FLOAT V1,
                                     FLOAT U2, FLOAT V2);
