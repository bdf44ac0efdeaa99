// The glow: glowing objects are drawn into a 16-bit glow target, which is
// blurred at 256, 128, 64 and 32 pixels square and each level added over the
// frame. The GS commands of the four levels are the same every frame, so a
// viewport's first lock builds them into a chain in GlowBuffer that each
// frame calls; while a flash-bang runs (or a viewport has no chain) they are
// built into the frame's lists instead.
//
// A chain is made of segments of A+D writes (a cnt tag of N qwords; NOP,
// NOP, FLUSHA, DIRECT N - 1; a GIF tag of N - 2 A+D loops) with the sprite
// program's strips placed whole between them, and ends with a ret tag.
#pragma once

#include "core/XnAnsi.h"

enum
{
    GLOW_BUFFER_HALF_BYTES = 51200,
};

// Two halves, one chain each: half 1 for a viewport in split-screen mode 2.
alignas(16) extern BYTE GlowBuffer[2 * GLOW_BUFFER_HALF_BYTES];

// Builds the chain into half Index of GlowBuffer (the effect memory held,
// the viewport set) and answers its start; prints its GS layout and size.
void* GlowPreCache(INT, INT, INT Index);
