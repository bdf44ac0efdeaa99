// The GIF: it takes GS packets from its three paths (1: XGKICK from VU1
// memory, 2: VIF1's DIRECT data, 3: DMA channel 2) and writes the GS's
// registers and transfer data (console/gs/GsRegisters.h).
//
// A packet is a run of GIF tags, each followed by its data, up to the end of
// the tag that has EOP set. A tag is one qword: NLOOP bits 0-14, EOP 15,
// PRE 46, PRIM 47-57, FLG 58-59, NREG 60-63 (0 meaning 16), the register
// descriptors in bits 64-127, four bits each, the first lowest.
// - PACKED (FLG 0): NLOOP times NREG qwords, one per descriptor: PRIM,
//   RGBAQ (with the Q of the last packed ST), ST, UV, XYZF2 and XYZ2 (bit
//   111, ADC, makes them XYZF3 / XYZ3: a vertex without a drawing kick),
//   TEX0_x, CLAMP_x, FOG, XYZF3, XYZ3, A+D (0xE: the register number in bits
//   64-71, its value in 0-63) and NOP (0xF). PRE writes PRIM from the tag.
// - REGLIST (FLG 1): NLOOP times NREG 64-bit register values, two to a
//   qword (an odd count leaves the last qword's upper half unused); A+D and
//   NOP descriptors skip their value.
// - IMAGE (FLG 2 or 3): NLOOP qwords of transfer data.
// A path's packet may arrive in pieces split anywhere between qwords: the
// path keeps its place until the next piece.
#pragma once

#include "console/BaseTypes.h"

enum
{
    GIF_PATH1 = 1,
    GIF_PATH2 = 2,
    GIF_PATH3 = 3,
};

// Feeds Count qwords of a path's stream. Answers the qwords taken: all of
// them, except on path 1, whose feeding stops at the end of its packet.
size_t GifFeed(INT Path, const BYTE* Qwords, size_t Count);
// Whether the path is between packets.
bool GifPathIdle(INT Path);
// A DMA chain ended: the GS starts on what it sent (with workers drawing,
// those asleep wake for it).
void GifChainEnded();
// Forgets every path's place (a GIF reset).
void GifReset();

// Counts of the GIF, for the host's control.
struct FGifStats
{
    QWORD Tags;
    QWORD Qwords;
};
FGifStats& GifStats();
