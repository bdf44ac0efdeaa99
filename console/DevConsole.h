// The device library: the VIF0 and VU0 resets and the debug console, a grid
// of text characters drawn over the picture. The stand-in keeps the text
// (host tests read it back); the picture is the rasteriser's to draw.
#pragma once

#include "console/BaseTypes.h"

void sceDevVif0Reset();
void sceDevVu0Reset();

void sceDevConsInit();
// A console at GS primitive position (X, Y) (12.4 fixed point) of Columns x
// Rows characters; answers its handle (above 0), or 0 when none is free or
// the size is not 1..256 either way.
INT sceDevConsOpen(DWORD X, DWORD Y, DWORD Columns, DWORD Rows);
void sceDevConsClose(INT Console);
// Blanks the text and puts the cursor at the top left.
void sceDevConsClear(INT Console);
void sceDevConsLocate(INT Console, DWORD Column, DWORD Row);
// Writes text at the cursor: "\n" starts a new line, a full line wraps, and
// writing below the last row scrolls the text up by one row.
void sceDevConsPrintf(INT Console, const char* Format, ...) __attribute__((format(printf, 2, 3)));
// Draws the console into the frame being built.
void sceDevConsDraw(INT Console);
