// Host control and inspection of the GS stand-in: its local memory (read and
// written in any format with GsReadPixel / GsWritePixel, addressed with
// GsPixelAddress), its registers (GsRegister, GsClutEntry, GsWriteRegister),
// what it has drawn (GsRasterStats and the trace below), the GIF's paths
// (GifFeed, for packets without DMA), and the picture the display registers
// select, also as a PNG file.
#pragma once

#include <vector>

#include "console/BaseTypes.h"
#include "console/gs/Gif.h"
#include "console/gs/GsMemory.h"
#include "console/gs/GsRaster.h"
#include "console/gs/GsRegisters.h"
#include "console/gs/GsWorkers.h"

enum
{
    GS_PICTURE_WIDTH = 640,
    GS_PICTURE_HEIGHT = 512,
};

// Zeroes local memory and resets every register, the GIF's paths and the
// drawing counts.
void GsHostReset();
// The 4 MB of local memory.
BYTE* GsHostMemory();
// The 32-bit pixel (R, G, B, A from the low byte up) at (X, Y) of the buffer
// with base page Fbp, width Fbw and format Psm, as the display reads it
// (16-bit channels widened by 3 bits, their alpha bit as 0x80).
DWORD GsHostReadPixel(INT Fbp, INT Fbw, INT Psm, INT X, INT Y);
// The 640 x 512 picture as R, G, B bytes, row 0 first, as a screen shows the
// display's output: its top-left corner is where DX 652, DY 66 put a circuit,
// each picture pixel four video clocks wide and one line high. Each enabled
// read circuit shows the frame buffer its DISPFB selects from (DBX, DBY) on,
// from its DISPLAY's (DX, DY) over DW + 1 clocks and DH + 1 lines (an
// interlaced mode shows lines in pairs), each pixel MAGH + 1 clocks wide and
// MAGV + 1 lines high, and BGCOLOR elsewhere. With both circuits on they
// merge as (C1 x ALP + C2 x (255 - ALP)) / 255, ALP from PMODE (MMOD 1) or
// circuit 1's pixel alpha (MMOD 0). All BGCOLOR when neither is on.
void GsHostReadPicture(BYTE* Rgb);
// The same picture as 32-bit pixels, 0x00BBGGRR (R, G, B, 0 in memory).
void GsHostReadPicturePixels(DWORD* Pixels);
// Writes the picture as an 8-bit RGB PNG file; false when it cannot.
bool GsHostWritePicturePng(const char* HostPath);

// A primitive as the vertex queue kicked it.
struct FGsTraceEntry
{
    INT Type; // GS_PRIM_*: strips and fans arrive as triangles
    DWORD Attr;
    INT Count;
    FGsVertex V[3];
};
// Starts (or stops) recording the primitives drawn, emptying the record.
void GsHostTrace(bool On);
const std::vector<FGsTraceEntry>& GsHostTraced();

// Workers that draw beside the EE (console/gs/GsWorkers.h): Count of them
// (0: the EE draws each primitive as it is kicked; at most 64). Waits for
// what was queued first. Pixels come out the same for any count.
void GsHostSetThreads(INT Count);
INT GsHostThreads();
// Waits until the workers have drawn all that was queued.
void GsHostDrain();
// The workers a host runs by default: its hardware threads the process may
// use, less the EE's own (none on one).
INT GsHostDefaultThreads();
// How their queue has gone (the workers' own times once they stop).
const FGsWorkerStats& GsHostWorkerStats();
