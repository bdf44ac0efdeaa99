#include "materials/XnTextureFactory.h"

#include <algorithm>

#include "core/XnNames.h"
#include "materials/XnTexture.h"

IMPLEMENT_CLASS(UTextureFactory)

void UTextureFactory::StaticConstructor()
{
    CreatedClass = UTexture::StaticClass();
    new (Formats) FString("bmp;Bitmap files;pcx;PC Painbrush files");
    FactoryFlags &= ~1u;
}

namespace
{
// The largest side an imported texture may have (the graphics chip's own
// limit is 1024; larger ones are kept for the tools that scale them down).
constexpr INT MaxImportSize = 4096;

constexpr char BadFormat[] = "Bad image format for texture import";
constexpr char NotPowersOfTwo[] = "Texture dimensions are not powers of two";
constexpr char TooLarge[] = "Texture dimensions are too large";
constexpr char TooShort[] = "Image data shorter than its header says";

// Little-endian reads at fixed offsets of an image whose length the caller
// has checked to cover them.
_WORD U16(const BYTE* P, INT At) { return (_WORD)(P[At] | P[At + 1] << 8); }
DWORD U32(const BYTE* P, INT At) { return (DWORD)U16(P, At) | (DWORD)U16(P, At + 2) << 16; }

bool IsPowerOfTwo(SQWORD V) { return V > 0 && (V & (V - 1)) == 0; }

// What a reader takes from its header once every check has passed: the
// texture it makes and where its pixels are.
struct FImageLayout
{
    enum EKind
    {
        Bmp,
        Pcx,
        Tga,
        Dds,
    } Kind;
    INT Width = 0, Height = 0;
    BYTE Format = TEXF_P8;
    BYTE Bits = 0;                 // BMP: bits per pixel
    bool bPaletteAlpha = false;    // BMP: the palette's fourth bytes are alpha
    INT Colours = 0;               // BMP: palette entries in the file
    INT Planes = 1;                // PCX
    INT PlaneBytes = 0;            // PCX, 3 planes: bytes decoded per plane
    SQWORD PixelOffset = 0;        // where the pixels (or their runs) start
    SQWORD PixelEnd = 0;           // PCX: where the runs end
    SQWORD RowBytes = 0;           // BMP, TGA: one file row
    INT Levels = 1;                // DDS
    SQWORD Used = 0;               // how far Buffer moves on success
};

// A refusal: the warning's text, or null when the header passed.
using FRefusal = const char*;

// The side checks every format shares; zero sizes are not powers of two.
FRefusal CheckSides(SQWORD W, SQWORD H, bool bPowersOfTwo)
{
    if (W <= 0 || H <= 0 || (bPowersOfTwo && (!IsPowerOfTwo(W) || !IsPowerOfTwo(H))))
        return NotPowersOfTwo;
    if (W > MaxImportSize || H > MaxImportSize)
        return TooLarge;
    return nullptr;
}

// Decodes PCX runs: Rows rows of Segments pieces of SegmentBytes each; a run
// carries on into the next piece of its row but ends with the row. Put gets
// (row, piece, index, value); false when the data end first (a run byte at
// the very end included).
template <typename FPut>
bool DecodePcxRuns(const BYTE* Src, const BYTE* End, INT Rows, INT Segments, INT SegmentBytes, FPut Put)
{
    for (INT Row = 0; Row < Rows; Row++)
    {
        INT RunLeft = 0;
        BYTE Value = 0;
        for (INT Seg = 0; Seg < Segments; Seg++)
            for (INT i = 0; i < SegmentBytes; i++)
            {
                while (!RunLeft)
                {
                    if (Src == End)
                        return false;
                    const BYTE B = *Src++;
                    if ((B & 0xC0) != 0xC0)
                        RunLeft = 1, Value = B;
                    else
                    {
                        if (Src == End)
                            return false;
                        RunLeft = B & 0x3F, Value = *Src++;
                    }
                }
                Put(Row, Seg, i, Value);
                RunLeft--;
            }
    }
    return true;
}

FRefusal ReadBmp(const BYTE* P, SQWORD L, FImageLayout& Out, FOutputDevice& Warn)
{
    const INT W = (INT)U32(P, 18), H = (INT)U32(P, 22);
    if (FRefusal R = CheckSides(W, H, true))
        return R;
    if (U32(P, 30) != 0)
        return "RLE compression of BMP images not supported";
    const INT Planes = U16(P, 26), Bits = U16(P, 28);
    if (Planes != 1 || (Bits != 8 && Bits != 16 && Bits != 24))
    {
        Warn.Logf(NAME_Warning, "BMP uses an unsupported format (%i/%i)", Planes, Bits);
        return "";
    }
    Out.Width = W, Out.Height = H, Out.Bits = (BYTE)Bits;
    Out.Format = Bits == 8 ? TEXF_P8 : Bits == 24 ? TEXF_RGBA8 : TEXF_G16;
    Out.PixelOffset = U32(P, 10);
    Out.RowBytes = ((SQWORD)W * (Bits / 8) + 3) & ~(SQWORD)3;
    if (Out.PixelOffset + Out.RowBytes * H > L)
        return TooShort;
    if (Bits == 8)
    {
        const DWORD Used = U32(P, 46);
        Out.Colours = Used == 0 || Used > 256 ? 256 : (INT)Used;
        if (54 + 4 * Out.Colours > L)
            return TooShort;
        for (INT i = 0; i < Out.Colours; i++)
            Out.bPaletteAlpha |= P[54 + 4 * i + 3] != 0;
    }
    return nullptr;
}

FRefusal ReadPcx(const BYTE* P, SQWORD L, FImageLayout& Out, FOutputDevice& Warn)
{
    const INT W = U16(P, 8) + 1 - U16(P, 4), H = U16(P, 10) + 1 - U16(P, 6);
    if (FRefusal R = CheckSides(W, H, true))
        return R;
    const INT Planes = P[65], Bits = P[3];
    if (Bits != 8 || (Planes != 1 && Planes != 3))
    {
        Warn.Logf(NAME_Warning, "PCX uses an unsupported format (%i/%i)", Planes, Bits);
        return "";
    }
    Out.Width = W, Out.Height = H, Out.Planes = Planes;
    Out.Format = Planes == 1 ? TEXF_P8 : TEXF_RGBA8;
    Out.PixelOffset = 128;
    // The palette of an 8-bit image fills the last 768 bytes; its runs end
    // before it.
    Out.PixelEnd = Planes == 1 ? L - 768 : L;
    if (Out.PixelEnd < Out.PixelOffset)
        return TooShort;
    Out.PlaneBytes = std::min<INT>(U16(P, 66), W);
    const bool Enough = Planes == 1 ? DecodePcxRuns(P + 128, P + Out.PixelEnd, 1, 1, W * H, [](INT, INT, INT, BYTE) {})
                                    : DecodePcxRuns(P + 128, P + Out.PixelEnd, H, 3, Out.PlaneBytes,
                                                    [](INT, INT, INT, BYTE) {});
    if (!Enough)
        return TooShort;
    Out.Used = 128;
    return nullptr;
}

FRefusal ReadTga(const BYTE* P, SQWORD L, FImageLayout& Out, FOutputDevice& Warn)
{
    const INT Type = P[2], Depth = P[16];
    INT TexelBytes = 1;
    Out.Format = TEXF_L8;
    if (Type == 2)
    {
        if (Depth != 32 && Depth != 16)
        {
            Warn.Logf(NAME_Warning, "TGA uses an unsupported bit-depth: %u", (unsigned)Depth);
            return "";
        }
        Out.Format = Depth == 32 ? TEXF_RGBA8 : TEXF_G16;
        TexelBytes = Depth / 8;
    }
    const INT W = U16(P, 12), H = U16(P, 14);
    if (FRefusal R = CheckSides(W, H, false))
        return R;
    Out.Width = W, Out.Height = H;
    Out.RowBytes = (SQWORD)W * TexelBytes;
    Out.PixelOffset = 18 + P[0] + (SQWORD)U16(P, 5) * ((P[7] + 4) / 8);
    if (Out.PixelOffset + Out.RowBytes * H > L)
        return TooShort;
    return nullptr;
}

FRefusal ReadDds(const BYTE* P, SQWORD L, FImageLayout& Out, FOutputDevice& Warn)
{
    if (!(U32(P, 8) & 0x80000))
        return "DDSD_LINEARSIZE flag is not set";
    const DWORD FourCC = U32(P, 84);
    if (P[84] != 'D' || P[85] != 'X' || P[86] != 'T')
    {
        Warn.Logf(NAME_Warning, "Format %04x is not DXTn", FourCC);
        return "";
    }
    const char Variant = (char)P[87];
    if (Variant != '1' && Variant != '3' && Variant != '5')
    {
        Warn.Logf(NAME_Warning, "DXT%c is not currently supported.", Variant);
        return "";
    }
    Out.Format = Variant == '1' ? TEXF_DXT1 : Variant == '3' ? TEXF_DXT3 : TEXF_DXT5;
    const DWORD W = U32(P, 16), H = U32(P, 12);
    if (FRefusal R = CheckSides(W, H, false))
        return R;
    Out.Width = (INT)W, Out.Height = (INT)H;
    // No more levels than halving the longer side down to one texel gives.
    INT Allowed = 1;
    while ((std::max(W, H) >> Allowed) > 0)
        Allowed++;
    Out.Levels = std::clamp<INT>((INT)std::min<DWORD>(U32(P, 28), 64), 1, Allowed);
    SQWORD Bytes = 0;
    for (INT i = 0, LW = (INT)W, LH = (INT)H; i < Out.Levels; i++, LW = (LW + 1) / 2, LH = (LH + 1) / 2)
        Bytes += (SQWORD)std::max(LW, 4) * std::max(LH, 4) / (Out.Format == TEXF_DXT1 ? 2 : 1);
    Out.PixelOffset = 128;
    if (128 + Bytes > L)
        return TooShort;
    Out.Used = 128 + Bytes;
    return nullptr;
}

// The header's checks in the recognition order; the refusal text is empty
// when the reader wrote its own formatted warning.
FRefusal ReadLayout(const BYTE* P, SQWORD L, FImageLayout& Out, FOutputDevice& Warn)
{
    if (L >= 54 && P[0] == 'B' && P[1] == 'M')
        return Out.Kind = FImageLayout::Bmp, ReadBmp(P, L, Out, Warn);
    if (L >= 128 && P[0] == 0x0A)
        return Out.Kind = FImageLayout::Pcx, ReadPcx(P, L, Out, Warn);
    if (L >= 18 && (P[2] == 2 || P[2] == 3))
        return Out.Kind = FImageLayout::Tga, ReadTga(P, L, Out, Warn);
    if (L >= 128 && U32(P, 0) == 0x20534444)
        return Out.Kind = FImageLayout::Dds, ReadDds(P, L, Out, Warn);
    return BadFormat;
}

// An unnamed palette of 256 colours in Outer, or an equal one already there.
UPalette* MakePalette(UObject* Outer, const FColor* Colours, INT Count)
{
    UPalette* Palette = ConstructObject<UPalette>(UPalette::StaticClass(), Outer, NAME_None, OF_Public);
    Palette->Colors.Empty(256);
    for (INT i = 0; i < Count; i++)
        Palette->Colors.AddItem(Colours[i]);
    while (Palette->Colors.Num() < 256)
        Palette->Colors.AddItem(FColor(0, 0, 0, 255));
    return Palette->ReplaceWithExisting();
}

// Copies H file rows of Bytes each into the level, bottom row first.
void CopyRowsBottomUp(BYTE* Dest, const BYTE* Src, SQWORD FileRow, INT Bytes, INT H)
{
    for (INT Y = 0; Y < H; Y++)
        appMemcpy(Dest + (SQWORD)Y * Bytes, Src + (H - 1 - Y) * FileRow, Bytes);
}

void FillBmp(UTexture* T, const BYTE* P, const FImageLayout& Lay)
{
    BYTE* Dest = T->Mips(0).DataArray.GetTypedData();
    const BYTE* Pixels = P + Lay.PixelOffset;
    const INT W = Lay.Width, H = Lay.Height;
    if (Lay.Bits == 8)
    {
        FColor Colours[256];
        for (INT i = 0; i < Lay.Colours; i++)
        {
            const BYTE* E = P + 54 + 4 * i;
            Colours[i] = FColor(E[2], E[1], E[0], Lay.bPaletteAlpha ? E[3] : 255);
        }
        T->Palette = MakePalette(T->GetOuter(), Colours, Lay.Colours);
        CopyRowsBottomUp(Dest, Pixels, Lay.RowBytes, W, H);
    }
    else if (Lay.Bits == 24)
        for (INT Y = 0; Y < H; Y++)
        {
            const BYTE* Row = Pixels + (H - 1 - Y) * Lay.RowBytes;
            BYTE* Out = Dest + (SQWORD)Y * W * 4;
            for (INT X = 0; X < W; X++, Row += 3, Out += 4)
                Out[0] = Row[0], Out[1] = Row[1], Out[2] = Row[2], Out[3] = 255;
        }
    else
        CopyRowsBottomUp(Dest, Pixels, Lay.RowBytes, 2 * W, H);
}

void FillPcx(UTexture* T, const BYTE* P, const FImageLayout& Lay)
{
    BYTE* Dest = T->Mips(0).DataArray.GetTypedData();
    const INT W = Lay.Width;
    if (Lay.Planes == 1)
    {
        DecodePcxRuns(P + 128, P + Lay.PixelEnd, 1, 1, W * Lay.Height,
                      [Dest](INT, INT, INT i, BYTE V) { Dest[i] = V; });
        FColor Colours[256];
        const BYTE* E = P + Lay.PixelEnd;
        for (INT i = 0; i < 256; i++, E += 3)
            Colours[i] = FColor(E[0], E[1], E[2], 255);
        T->Palette = MakePalette(T->GetOuter(), Colours, 256);
        return;
    }
    // Planes red, green, blue into the texel's bytes blue, green, red, alpha.
    DecodePcxRuns(P + 128, P + Lay.PixelEnd, Lay.Height, 3, Lay.PlaneBytes,
                  [Dest, W](INT Row, INT Plane, INT X, BYTE V) { Dest[((SQWORD)Row * W + X) * 4 + 2 - Plane] = V; });
}

void FillTga(UTexture* T, const BYTE* P, const FImageLayout& Lay)
{
    CopyRowsBottomUp(T->Mips(0).DataArray.GetTypedData(), P + Lay.PixelOffset, Lay.RowBytes, (INT)Lay.RowBytes,
                     Lay.Height);
}

// Every stored level, one after the other, each at least one 4 x 4 block.
void FillDds(UTexture* T, const BYTE* P, const FImageLayout& Lay)
{
    T->Mips.Empty(Lay.Levels);
    const BYTE* Src = P + 128;
    INT LW = Lay.Width, LH = Lay.Height;
    for (INT i = 0; i < Lay.Levels; i++, LW = (LW + 1) / 2, LH = (LH + 1) / 2)
    {
        const INT Bytes = std::max(LW, 4) * std::max(LH, 4) / (Lay.Format == TEXF_DXT1 ? 2 : 1);
        FMipmap& Mip = *new (T->Mips) FMipmap(std::max(T->UBits - i, 0), std::max(T->VBits - i, 0), Bytes);
        appMemcpy(Mip.DataArray.GetData(), Src, Bytes);
        Src += Bytes;
    }
}

// Links a texture named like "Name_A07" after its sibling _A06 and before
// its sibling _A08, when they exist in the same outer.
void LinkAnimation(UTexture* T)
{
    const FString Name(T->GetName());
    const INT Len = Name.Len();
    if (Len < 4)
        return;
    const char* C = *Name + Len - 4;
    if (C[0] != '_' || (C[1] != 'A' && C[1] != 'a') || C[2] < '0' || C[2] > '9' || C[3] < '0' || C[3] > '9')
        return;
    const INT N = (C[2] - '0') * 10 + (C[3] - '0');
    auto Sibling = [&](INT Number) {
        const FString Text = Name.Left(Len - 2) + FString::Printf("%02i", Number);
        const FName Found(*Text, FNAME_Find);
        return Found == NAME_None
                   ? nullptr
                   : (UTexture*)UObject::StaticFindObject(UTexture::StaticClass(), T->GetOuter(), Found);
    };
    if (N > 0)
        if (UTexture* Before = Sibling(N - 1))
            Before->AnimNext = T;
    if (N < 99)
        if (UTexture* After = Sibling(N + 1))
            T->AnimNext = After;
}
} // namespace

UObject* UTextureFactory::FactoryCreateBinary(UClass* Class, UObject* InParent, FName Name, unsigned int Flags,
                                              UObject*, const char*, const BYTE*& Buffer, const BYTE* BufferEnd,
                                              FFeedbackContext* Warn)
{
    FOutputDevice& Out = Warn ? *(FOutputDevice*)Warn : *GNull;
    const BYTE* P = Buffer;
    const SQWORD L = BufferEnd > Buffer ? BufferEnd - Buffer : 0;
    FImageLayout Lay;
    if (FRefusal Refusal = ReadLayout(P, L, Lay, Out))
    {
        if (*Refusal)
            Out.Logf(NAME_Warning, "%s", Refusal);
        return nullptr;
    }

    if (!Class || !Class->IsChildOf(UTexture::StaticClass()))
        Class = UTexture::StaticClass();
    if (Lay.bPaletteAlpha)
        Flags = (Flags | 0x1000) & ~2u;
    UTexture* T = (UTexture*)StaticConstructObject(Class, InParent, Name, Flags);
    T->Format = Lay.Format;
    T->Init(Lay.Width, Lay.Height);
    // Before the pixels: its reordering of 32-bit texels is for stored ones.
    T->PostLoad();
    switch (Lay.Kind)
    {
    case FImageLayout::Bmp: FillBmp(T, P, Lay); break;
    case FImageLayout::Pcx: FillPcx(T, P, Lay); break;
    case FImageLayout::Tga: FillTga(T, P, Lay); break;
    case FImageLayout::Dds: FillDds(T, P, Lay); break;
    }
    Buffer += Lay.Used;
    LinkAnimation(T);
    return T;
}
