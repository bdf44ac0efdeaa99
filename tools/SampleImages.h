// Small image files in the four formats texture import reads (BMP, PCX, TGA,
// DDS), built in code: the import tests read them and they seed the import's
// fuzz target (fuzz/corpus/fuzz_texture_import/, kept equal to these).
// Texel (X, Y) of channel C is SampleTexel(X, Y, C), row 0 the image's top.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace SampleImages
{
using FBytes = std::vector<uint8_t>;

// The pattern every image holds: runs of four along a row.
inline uint8_t SampleTexel(int X, int Y, int C) { return (uint8_t)(X / 4 * 7 + Y * 13 + C * 29); }

// A bottom-up BMP: 8 bits (indices SampleTexel % Colours over a palette of
// Colours entries, colours used stored as ColoursUsed; with PaletteAlpha the
// entries' fourth bytes are non-zero), 16 bits (two channels) or 24 bits.
FBytes MakeBmp(int W, int H, int Bits, int Colours = 256, int ColoursUsed = 0, bool PaletteAlpha = false);
// Palette entry I of MakeBmp's images (red, green, blue, alpha byte).
void BmpPaletteEntry(int I, bool PaletteAlpha, uint8_t Out[4]);
// A run-length encoded PCX of 8 bits in one plane (with its 256-colour
// palette, entry I = (I, 255 - I, I / 2)) or in three planes (red, green,
// blue channels 0, 1, 2), bytes per line W.
FBytes MakePcx(int W, int H, int Planes);
// A bottom-up TGA of image type Type (2 or 3) and depth Depth (32: blue,
// green, red, alpha channels 0 to 3; 16: two channels; 8 grey), with an ID
// field of three bytes.
FBytes MakeTga(int W, int H, int Type, int Depth);
// A DDS of DXT1, DXT3 or DXT5 blocks (Variant '1', '3', '5') storing
// MipCount in its header and the levels MipCount says (at least one), each
// at least one block; block byte i of level L is SampleTexel(i, L, 0).
FBytes MakeDds(int W, int H, char Variant, int MipCount);

// The sample set, by seed name.
struct FSampleImage
{
    std::string Name;
    FBytes Bytes;
};
std::vector<FSampleImage> AllSampleImages();
} // namespace SampleImages
