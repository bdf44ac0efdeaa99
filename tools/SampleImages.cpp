/*
 * Builds complete BMP, PCX, TGA and DDS files in memory, with no file access, so equal arguments
 * give equal bytes. Each builder starts from a zeroed buffer, writes only the header fields that
 * matter through little-endian stores, then fills in pixels from SampleTexel. BMP and TGA size the
 * whole buffer first and place rows by offset, while PCX and DDS append their data after a
 * 128-byte header.
 */
#include "tools/SampleImages.h"

#include <algorithm>

namespace SampleImages
{
namespace
{
// The buffer must already reach At + 1, since nothing here grows it; bits of V above the low 16
// are dropped.
void Put16(FBytes& B, size_t At, unsigned V)
{
    B[At] = (uint8_t)V;
    B[At + 1] = (uint8_t)(V >> 8);
}

void Put32(FBytes& B, size_t At, unsigned V)
{
    Put16(B, At, V & 0xFFFF);
    Put16(B, At + 2, V >> 16);
}

// PCX runs of one piece: runs of up to 63 equal bytes, a lone byte below
// 0xC0 as itself.
void EncodeRuns(FBytes& Out, const uint8_t* Src, int Count)
{
    for (int i = 0; i < Count;)
    {
        int Run = 1;
        while (i + Run < Count && Run < 63 && Src[i + Run] == Src[i])
            Run++;
        // A byte with its top two bits set reads as a run count, so a lone 0xC5 becomes 0xC1 0xC5.
        // Four bytes of 7 become 0xC4 0x07, and the 63 limit keeps the count within six bits.
        if (Run > 1 || Src[i] >= 0xC0)
            Out.push_back((uint8_t)(0xC0 | Run));
        Out.push_back(Src[i]);
        i += Run;
    }
}
} // namespace

void BmpPaletteEntry(int I, bool PaletteAlpha, uint8_t Out[4])
{
    Out[0] = (uint8_t)(I * 16 + 3); // blue
    Out[1] = (uint8_t)(255 - I * 5); // green
    Out[2] = (uint8_t)(I * 9);       // red
    // I * 2 + 1 is odd, so the byte stays non-zero even where the cast wraps.
    Out[3] = PaletteAlpha ? (uint8_t)(I * 2 + 1) : 0;
}

FBytes MakeBmp(int W, int H, int Bits, int Colours, int ColoursUsed, bool PaletteAlpha)
{
    const int Palette = Bits == 8 ? Colours : 0;
    // Rows are padded to a multiple of four bytes: 5 texels of 24 bits take 15 bytes, stored as
    // 16.
    const int Row = (W * (Bits / 8) + 3) & ~3;
    const size_t Offset = 54 + 4 * (size_t)Palette;
    FBytes B(Offset + (size_t)Row * std::max(H, 0), 0);
    B[0] = 'B', B[1] = 'M';
    Put32(B, 2, (unsigned)B.size());
    Put32(B, 10, (unsigned)Offset);
    Put32(B, 14, 40);
    Put32(B, 18, (unsigned)W);
    Put32(B, 22, (unsigned)H);
    Put16(B, 26, 1);
    Put16(B, 28, (unsigned)Bits);
    Put32(B, 46, (unsigned)ColoursUsed);
    for (int i = 0; i < Palette; i++)
        BmpPaletteEntry(i, PaletteAlpha, &B[54 + 4 * (size_t)i]);
    for (int Y = 0; Y < H; Y++)
    {
        uint8_t* Out = &B[Offset + (size_t)(H - 1 - Y) * Row];
        // The remainder keeps each index inside the palette, so Colours must not be 0 for 8 bits.
        for (int X = 0; X < W; X++)
            for (int C = 0; C < Bits / 8; C++)
                *Out++ = Bits == 8 ? (uint8_t)(SampleTexel(X, Y, 0) % Colours) : SampleTexel(X, Y, C);
    }
    return B;
}

FBytes MakePcx(int W, int H, int Planes)
{
    FBytes B(128, 0);
    B[0] = 0x0A, B[1] = 5, B[2] = 1, B[3] = 8;
    Put16(B, 4, 2), Put16(B, 6, 3); // a window that does not start at 0
    // The window's ends are inclusive: 2 to W + 1 spans W columns.
    Put16(B, 8, (unsigned)(W + 1)), Put16(B, 10, (unsigned)(H + 2));
    B[65] = (uint8_t)Planes;
    Put16(B, 66, (unsigned)W);
    std::vector<uint8_t> Line(W);
    for (int Y = 0; Y < H; Y++)
        for (int P = 0; P < Planes; P++)
        {
            for (int X = 0; X < W; X++)
                Line[X] = SampleTexel(X, Y, P);
            // Encoding each plane of a row separately keeps runs from crossing a line's end.
            EncodeRuns(B, Line.data(), W);
        }
    if (Planes == 1)
    {
        B.push_back(0x0C);
        for (int i = 0; i < 256; i++)
            B.insert(B.end(), {(uint8_t)i, (uint8_t)(255 - i), (uint8_t)(i / 2)});
    }
    return B;
}

FBytes MakeTga(int W, int H, int Type, int Depth)
{
    const int Texel = Depth / 8;
    FBytes B(18 + 3 + (size_t)W * H * Texel, 0);
    B[0] = 3; // ID length
    B[2] = (uint8_t)Type;
    Put16(B, 12, (unsigned)W), Put16(B, 14, (unsigned)H);
    B[16] = (uint8_t)Depth;
    B[18] = 'X', B[19] = 'n', B[20] = '!';
    for (int Y = 0; Y < H; Y++)
    {
        // Pixels start at 21, after the 18-byte header and the ID; the top row goes last.
        uint8_t* Out = &B[21 + (size_t)(H - 1 - Y) * W * Texel];
        for (int X = 0; X < W; X++)
            for (int C = 0; C < Texel; C++)
                *Out++ = SampleTexel(X, Y, C);
    }
    return B;
}

FBytes MakeDds(int W, int H, char Variant, int MipCount)
{
    FBytes B(128, 0);
    B[0] = 'D', B[1] = 'D', B[2] = 'S', B[3] = ' ';
    Put32(B, 4, 124);
    Put32(B, 8, 0x81007); // caps, height, width, pixel format, linear size
    Put32(B, 12, (unsigned)H), Put32(B, 16, (unsigned)W);
    Put32(B, 28, (unsigned)MipCount);
    Put32(B, 76, 32);
    Put32(B, 80, 4); // a FourCC
    B[84] = 'D', B[85] = 'X', B[86] = 'T', B[87] = (uint8_t)Variant;
    for (int L = 0, LW = W, LH = H; L < std::max(MipCount, 1); L++, LW = (LW + 1) / 2, LH = (LH + 1) / 2)
    {
        // DXT1 takes half a byte per texel, so 16 x 8 gives 64 bytes, and a 1 x 1 level still
        // fills one 8-byte block.
        const int Bytes = std::max(LW, 4) * std::max(LH, 4) / (Variant == '1' ? 2 : 1);
        for (int i = 0; i < Bytes; i++)
            B.push_back(SampleTexel(i, L, 0));
    }
    return B;
}

std::vector<FSampleImage> AllSampleImages()
{
    return {
        {"bmp8", MakeBmp(16, 8, 8, 16, 16)},
        {"bmp24", MakeBmp(8, 4, 24)},
        {"pcx8", MakePcx(16, 8, 1)},
        {"pcx24", MakePcx(8, 8, 3)},
        {"tga32", MakeTga(8, 4, 2, 32)},
        {"tgagrey", MakeTga(16, 4, 3, 8)},
        {"dds_dxt1", MakeDds(16, 8, '1', 5)},
    };
}
} // namespace SampleImages
