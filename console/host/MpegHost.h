// Host control of the MPEG stand-in's picture conversion (console/Mpeg.h):
// planar YCbCr pictures into the 16 x 16 RGBA tiles sceMpegGetPicture
// writes, for tests to check each of its bodies against the formula.
#pragma once

#include "console/BaseTypes.h"

// A decoded picture's planes: Columns x Rows macroblocks of luma rows
// YStride bytes apart, chroma rows CStride apart, chroma halved across
// (HalfX) and down (HalfY) as 4:2:0 / 4:2:2 / 4:4:4 need.
struct FMpegPlanes
{
    const BYTE* Y;
    const BYTE* Cb;
    const BYTE* Cr;
    INT YStride, CStride;
    bool HalfX, HalfY;
    INT Columns, Rows;
};

// Writes the picture as macroblocks of 1,024 bytes, column after column, at
// most MbCount of them.
void MpegConvertPicture(const FMpegPlanes& Planes, BYTE* Rgb, INT MbCount);

// Whether the conversion may use its 512-bit body (on by default where the
// processor has it); answers the setting before.
bool MpegHostSetWide(bool On);
