// Host control and inspection of the GS stand-in: its local memory, the
// picture the display registers select, and that picture as a PNG file.
#pragma once

#include "console/BaseTypes.h"

enum
{
    GS_PICTURE_WIDTH = 640,
    GS_PICTURE_HEIGHT = 512,
};

// Zeroes local memory and resets the registers.
void GsHostReset();
// The 4 MB of local memory.
BYTE* GsHostMemory();
// The 32-bit pixel (R, G, B, A from the low byte up) at (X, Y) of the buffer
// with base page Fbp, width Fbw and format Psm, as the display reads it
// (16-bit channels widened by 3 bits).
DWORD GsHostReadPixel(INT Fbp, INT Fbw, INT Psm, INT X, INT Y);
// The 640 x 512 picture of the displayed circuit (read circuit 1 when
// enabled, else 2) as R, G, B bytes, row 0 first: the frame buffer its
// DISPFB selects from (DBX, DBY) on, over the width DW and height DH of its
// DISPLAY divided by the magnifications (an interlaced mode shows lines in
// pairs); the rest shows BGCOLOR. All BGCOLOR when neither circuit is on.
void GsHostReadPicture(BYTE* Rgb);
// Writes the picture as an 8-bit RGB PNG file; false when it cannot.
bool GsHostWritePicturePng(const char* HostPath);
