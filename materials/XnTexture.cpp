/*
 * Holds bitmap textures, cube maps and palettes and hands their texels to the render device.
 * Serialize reads the mip levels, some at once and some lazily; PostLoad then brings in the rest
 * and reorders the channels of 32-bit texels. At draw time Get calls Update, which ticks the
 * animation and flags changed pixels, and returns the current frame. That flag becomes a new
 * revision in the resource's GetRevision, and GetTextureData converts a level into the wanted
 * format. A cube map takes its size and format from face 0.
 */
#include "materials/XnTexture.h"

#include <algorithm>
#include <climits>

#include "core/XnCacheID.h"
#include "core/XnMathArchive.h"
#include "core/XnPSX2.h"
#include "engine/XnClient.h"

IMPLEMENT_CLASS(UBitmapMaterial)
IMPLEMENT_CLASS(UProxyBitmapMaterial)
IMPLEMENT_CLASS(UTexture)
IMPLEMENT_CLASS(UCubemap)
IMPLEMENT_CLASS(UPalette)

void UProxyBitmapMaterial::SetTextureInterface(FBaseTexture* Texture)
{
    TextureInterface = Texture;
    // The answers are copied here once, so a later change of the resource's size or format shows
    // up after another call. Texture must not be null.
    Format = (BYTE)Texture->GetFormat();
    UClampMode = (BYTE)Texture->GetUClamp();
    VClampMode = (BYTE)Texture->GetVClamp();
    USize = UClamp = Texture->GetWidth();
    VSize = VClamp = Texture->GetHeight();
    UBits = appCeilLogTwo((DWORD)USize);
    VBits = appCeilLogTwo((DWORD)VSize);
}

UClient* UTexture::__Client = nullptr;

// Block formats have no single texel row, so they give a quarter of a block row. DXT1 at W = 64
// gives 32; four of those are 128 bytes, which is 16 blocks of 8 bytes.
INT TextureRowBytes(INT Format, INT W)
{
    switch (Format)
    {
    case TEXF_P8:
    case TEXF_DXT3:
    case TEXF_DXT5:
    case TEXF_L8:
    case TEXF_P8_PADDED: return W;
    case TEXF_RGBA7:
    case TEXF_RGBA8: return 4 * W;
    case TEXF_RGB16:
    case TEXF_G16: return 2 * W;
    case TEXF_DXT1:
    case TEXF_P4:
    case TEXF_P4_PADDED: return W / 2;
    case TEXF_RGB8: return 3 * W;
    default: return 0;
    }
}

namespace
{
// Texels of a W x H level, or -1 when the sizes are negative or the count
// exceeds 2^31 - 1.
SQWORD TexelCount(INT W, INT H)
{
    if (W < 0 || H < 0)
        return -1;
    // The product is formed in 64 bits, since 65536 x 65536 would overflow an INT before the
    // check.
    const SQWORD N = (SQWORD)W * (SQWORD)H;
    return N > INT_MAX ? -1 : N;
}

// The most texels a procedural level is given: 4096 x 4096, four times the
// largest texture the graphics chip addresses.
constexpr SQWORD MaxProceduralTexels = (SQWORD)4096 * 4096;

// The 32-bit texels a mip holds out of the first N it should have.
INT PresentTexels(const FMipmap& Mip, SQWORD N)
{
    const INT Held = Mip.DataArray.Num() / 4;
    return N < Held ? (INT)N : Held;
}

FTime Now() { return FTime(appSeconds()); }
} // namespace

FArchive& operator<<(FArchive& Ar, FMipmap& M)
{
    // Loading and saving share this one line, so its order is the stored layout; changing it makes
    // existing packages unreadable.
    return Ar << M.DataArray << M.USize << M.VSize << M.UBits << M.VBits;
}

/*-----------------------------------------------------------------------------
	FStaticTexture, FStaticCubemap.
-----------------------------------------------------------------------------*/

FStaticTexture::FStaticTexture(UTexture* InTexture)
    : CacheId(MakeCacheID(CID_RenderTexture)), Texture(InTexture), Revision(1)
{
}

INT FStaticTexture::GetRevision()
{
    // Asking consumes the flag: several changes between two calls make one new revision, and a
    // second call without a change returns the same number.
    if (Texture->bRealtimeChanged)
    {
        Texture->bRealtimeChanged = 0;
        NextRevision(Revision);
    }
    return Revision;
}

INT FStaticTexture::GetWidth() { return Texture->USize; }
INT FStaticTexture::GetHeight() { return Texture->VSize; }
ETextureFormat FStaticTexture::GetFormat() { return (ETextureFormat)Texture->Format; }
INT FStaticTexture::GetUClamp() { return Texture->UClampMode; }
INT FStaticTexture::GetVClamp() { return Texture->VClampMode; }

// With no level in memory the answer falls back to the last eight levels, the ones Serialize loads
// at once: 10 levels give 2, and 6 give 0.
INT FStaticTexture::GetFirstMip()
{
    const TArray<FMipmap>& Mips = Texture->Mips;
    for (INT i = 0; i < Mips.Num(); i++)
        if (Mips(i).IsPresent())
            return i;
    return Texture->bKeepAllMips ? 0 : std::max(Mips.Num() - 8, 0);
}

// One past the last present level, not a count from GetFirstMip: with levels 2 to 9 in memory the
// two answers are 2 and 10.
INT FStaticTexture::GetNumMips()
{
    const TArray<FMipmap>& Mips = Texture->Mips;
    for (INT i = Mips.Num() - 1; i >= 0; i--)
        if (Mips(i).IsPresent())
            return i + 1;
    return Mips.Num();
}

void* FStaticTexture::GetRawTextureData(INT MipIndex)
{
    if (MipIndex < 0 || MipIndex >= Texture->Mips.Num())
        return nullptr;
    FMipmap& Mip = Texture->Mips(MipIndex);
    // Procedural levels are made at run time and have no stored texels to fetch.
    if (!Texture->bProcedural)
        Mip.DataArray.Load();
    return Mip.DataArray.GetData();
}

namespace
{
// Distinct colours of the level-colouring view, by level.
constexpr FColor LevelColours[] = {
    FColor(255, 0, 0),   FColor(0, 255, 0),   FColor(0, 0, 255),     FColor(255, 255, 0),
    FColor(255, 0, 255), FColor(0, 255, 255), FColor(255, 128, 0),   FColor(128, 0, 255),
    FColor(0, 128, 64),  FColor(128, 128, 128), FColor(255, 255, 255), FColor(64, 32, 0),
};

// Copies Count bytes from the level's bytes at Offset, zero past what it holds.
void CopyHeld(BYTE* Dest, const TArray<BYTE>& Bytes, SQWORD Offset, INT Count)
{
    // An offset past the end makes the difference negative, and the clamp turns it into 0. With
    // 100 bytes held, offset 96 and count 16, 4 bytes are copied and 12 are zeroed.
    const SQWORD Held = std::clamp<SQWORD>(Bytes.Num() - Offset, 0, Count);
    if (Held)
        appMemcpy(Dest, Bytes.GetTypedData() + Offset, (INT)Held);
    if (Held < Count)
        appMemset(Dest + Held, 0, Count - (INT)Held);
}

// Rows of RowBytes from the level's bytes to Dest, DestStride apart; one copy
// when the strides match.
void CopyRows(BYTE* Dest, INT DestStride, const TArray<BYTE>& Bytes, INT RowBytes, INT Rows)
{
    if (RowBytes <= 0 || Rows <= 0)
        return;
    if (RowBytes == DestStride)
        CopyHeld(Dest, Bytes, 0, RowBytes * Rows);
    else
        for (INT Row = 0; Row < Rows; Row++)
            CopyHeld(Dest + (SQWORD)Row * DestStride, Bytes, (SQWORD)Row * RowBytes, RowBytes);
}

// Keeps the top 5, 6 and 5 bits, red highest: (255, 128, 0) becomes 0xF800 + 0x0400 = 0xFC00.
_WORD To565(FColor C) { return (_WORD)(((C.R >> 3) << 11) | ((C.G >> 2) << 5) | (C.B >> 3)); }

// Fills Dest with one colour in the destination's layout.
void FillLevelColour(BYTE* Dest, INT DestStride, INT DestFormat, INT W, INT H, FColor Colour)
{
    if (DestFormat == TEXF_RGBA8)
    {
        Colour.A = 128;
        // The fill covers the whole stride and not just W texels, so any padding at the end of a
        // row is coloured too.
        for (INT Row = 0; Row < H; Row++)
            for (INT X = 0; X < DestStride / 4; X++)
                appMemcpy(Dest + (SQWORD)Row * DestStride + X * 4, &Colour, 4);
        return;
    }
    if (DestFormat != TEXF_DXT1 && DestFormat != TEXF_DXT3 && DestFormat != TEXF_DXT5)
        return;
    const INT BlockBytes = DestFormat == TEXF_DXT1 ? 8 : 16;
    BYTE Block[16];
    appMemset(Block, 0, sizeof(Block));
    // The colour part is the last 8 bytes of a block: all of a DXT1 block, the second half of the
    // others. Its index bytes stay 0, so each texel takes the first end colour.
    BYTE* ColourHalf = Block + BlockBytes - 8;
    if (DestFormat == TEXF_DXT3)
        appMemset(Block, 0xFF, 8); // every alpha 15
    else if (DestFormat == TEXF_DXT5)
        Block[0] = Block[1] = 0xFF; // both end alphas 255, indices 0
    const _WORD End = To565(Colour);
    appMemcpy(ColourHalf, &End, 2);
    appMemcpy(ColourHalf + 2, &End, 2);
    // A level narrower or lower than 4 texels still takes one whole block in that direction.
    const INT BlocksX = std::max(W, 4) / 4, BlocksY = std::max(H, 4) / 4;
    for (INT BY = 0; BY < BlocksY; BY++)
        for (INT BX = 0; BX < BlocksX; BX++)
            appMemcpy(Dest + (SQWORD)BY * DestStride + BX * BlockBytes, Block, BlockBytes);
}
} // namespace

void FStaticTexture::GetTextureData(INT MipIndex, void* DestData, INT DestStride, ETextureFormat DestFormat,
                                    UBOOL bColorMips)
{
    if (MipIndex < 0 || MipIndex >= Texture->Mips.Num())
        return;
    FMipmap& Mip = Texture->Mips(MipIndex);
    if (!Texture->bProcedural)
        Mip.DataArray.Load();
    BYTE* Dest = (BYTE*)DestData;
    const INT W = std::max(Mip.USize, 0), H = std::max(Mip.VSize, 0);
    const INT Format = Texture->Format;
    const TArray<BYTE>& Bytes = Mip.DataArray;

    if (bColorMips)
    {
        // The entry depends on the level count as well as the index: level 2 of a 10-level texture
        // gives 12 % 12 = 0, red.
        const INT Level = (MipIndex + Texture->Mips.Num()) % (INT)(sizeof(LevelColours) / sizeof(LevelColours[0]));
        FillLevelColour(Dest, DestStride, DestFormat, W, H, LevelColours[Level]);
        return;
    }
    // DXT targets must be caught before the same-format copy below, because one of their rows
    // spans four texel rows. A 64 x 64 DXT1 level copies 16 rows of 4 * 32 = 128 bytes.
    if (DestFormat == TEXF_DXT1 || DestFormat == TEXF_DXT3 || DestFormat == TEXF_DXT5)
    {
        CopyRows(Dest, DestStride, Bytes, 4 * TextureRowBytes(Format, std::max(W, 4)), std::max(H, 4) / 4);
        return;
    }
    if (DestFormat == Format)
    {
        CopyRows(Dest, DestStride, Bytes, TextureRowBytes(Format, W), H);
        return;
    }
    if (DestFormat != TEXF_RGBA8)
        return;

    const BYTE* Src = Bytes.GetTypedData();
    const SQWORD Held = Bytes.Num();
    if (Format == TEXF_G16)
    {
        for (INT Y = 0; Y < H; Y++)
        {
            FColor* Row = (FColor*)(Dest + (SQWORD)Y * DestStride);
            for (INT X = 0; X < W; X++)
            {
                // A texel is two bytes with the high one second; that byte alone becomes the grey,
                // so 0x80FF gives 0x80.
                const SQWORD At = ((SQWORD)Y * W + X) * 2 + 1;
                const BYTE Grey = At < Held ? Src[At] : 0;
                Row[X] = At < Held ? FColor(Grey, Grey, Grey, 255) : FColor(0, 0, 0, 0);
            }
        }
        return;
    }
    const bool Nibbles = Format == TEXF_P4 || Format == TEXF_P4_PADDED;
    if (!Nibbles && Format != TEXF_P8 && Format != TEXF_P8_PADDED)
        return;
    UPalette* Palette = Texture->Palette;
    if (!Palette)
        return;
    // The palette's colours only; entries past a shorter palette are zero.
    FColor Table[256];
    appMemset(Table, 0, sizeof(Table));
    // Four-bit indices reach 16 entries at most, and a palette with more than 256 colours must not
    // overrun Table.
    const INT Count = std::min(Palette->Colors.Num(), Nibbles ? 16 : 256);
    if (Count > 0)
        appMemcpy(Table, Palette->Colors.GetData(), Count * 4);
    // Index 0 is the transparent colour of a masked texture. The local copy is changed, so the
    // palette itself, which other textures may use, keeps its colour.
    if (Texture->bMaskedAlpha)
        Table[0] = FColor(0, 0, 0, 0);
    for (INT Y = 0; Y < H; Y++)
    {
        FColor* Row = (FColor*)(Dest + (SQWORD)Y * DestStride);
        const SQWORD First = (SQWORD)Y * W;
        // A row held in full needs no check per texel. Four-bit rows and rows cut short by missing
        // data take the slower loop below.
        if (!Nibbles && First + W <= Held)
        {
            const BYTE* Indices = Src + First;
            for (INT X = 0; X < W; X++)
                Row[X] = Table[Indices[X]];
            continue;
        }
        for (INT X = 0; X < W; X++)
        {
            const SQWORD Texel = First + X;
            // Two 4-bit texels share a byte, the even one in the low half: 0xA3 gives index 3 and
            // then index 10.
            const SQWORD At = Nibbles ? Texel / 2 : Texel;
            if (At >= Held)
                Row[X] = FColor(0, 0, 0, 0);
            else
                Row[X] = Table[Nibbles ? (Src[At] >> ((Texel & 1) * 4)) & 15 : Src[At]];
        }
    }
}

// The id comes from the object's index, so the cube must have its index before this constructor
// runs. The widening to 64 bits comes before the shift, which keeps the top bits of the index.
FStaticCubemap::FStaticCubemap(UCubemap* InCubemap)
    : Cubemap(InCubemap), CacheId(((QWORD)(DWORD)InCubemap->GetIndex() << 8) | CID_RenderTexture), Revision(1)
{
}

INT FStaticCubemap::GetRevision()
{
    if (Cubemap->bRealtimeChanged)
    {
        Cubemap->bRealtimeChanged = 0;
        NextRevision(Revision);
    }
    // A repainted face must also renew the cube's entry in the device cache. A texture set on two
    // faces counts once, since its flag is cleared at the first.
    for (UTexture* Face : Cubemap->Faces)
        if (Face && Face->bRealtimeChanged)
        {
            Face->bRealtimeChanged = 0;
            NextRevision(Revision);
        }
    return Revision;
}

namespace
{
// Face 0's answer through a temporary resource (a new cache index each
// time), or the faceless default.
template <typename F>
INT FaceAnswer(UCubemap* Cubemap, INT Default, F Answer)
{
    // The wrapper lives for this one call and does not own the face; its end leaves the texture
    // and the face's own resource untouched.
    UTexture* Face = Cubemap->Faces[0];
    if (!Face)
        return Default;
    FStaticTexture Wrapper(Face);
    return Answer(Wrapper);
}
} // namespace

INT FStaticCubemap::GetWidth() { return FaceAnswer(Cubemap, 4, [](FStaticTexture& T) { return T.GetWidth(); }); }
INT FStaticCubemap::GetHeight() { return FaceAnswer(Cubemap, 4, [](FStaticTexture& T) { return T.GetHeight(); }); }
INT FStaticCubemap::GetNumMips() { return FaceAnswer(Cubemap, 1, [](FStaticTexture& T) { return T.GetNumMips(); }); }
ETextureFormat FStaticCubemap::GetFormat()
{
    // FaceAnswer deals in INT for all its callers, so the format is cast on the way in and back
    // here.
    return (ETextureFormat)FaceAnswer(Cubemap, TEXF_RGBA8, [](FStaticTexture& T) { return (INT)T.GetFormat(); });
}
INT FStaticCubemap::GetUClamp() { return FaceAnswer(Cubemap, 0, [](FStaticTexture& T) { return T.GetUClamp(); }); }
INT FStaticCubemap::GetVClamp() { return FaceAnswer(Cubemap, 0, [](FStaticTexture& T) { return T.GetVClamp(); }); }

FTexture* FStaticCubemap::GetFace(INT Face)
{
    if (Face < 0 || Face >= 6 || !Cubemap->Faces[Face])
        return nullptr;
    // Get also ticks the face up to the cube's time, so the cube should be updated before its
    // faces are fetched. Asking again at the same time changes nothing.
    UBitmapMaterial* Frame = Cubemap->Faces[Face]->Get(Cubemap->LastUpdateTime, nullptr);
    FBaseTexture* Resource = Frame ? Frame->GetRenderInterface() : nullptr;
    return Resource ? Resource->GetTextureInterface() : nullptr;
}

/*-----------------------------------------------------------------------------
	UTexture.
-----------------------------------------------------------------------------*/

UTexture::UTexture()
{
    if (!(GUglyHackFlags & HACK_LoadLazyAtOnce))
    {
        Format = TEXF_P8;
        Palette = nullptr;
        UBits = VBits = 0;
        USize = VSize = 0;
        UClamp = VClamp = 0;
        MipZero = FColor(64, 128, 64, 0);
        MaxColor = FColor(255, 255, 255, 255);
        Diffuse = 1.0f;
        LastUpdateTime = Now();
    }
    // Made whichever way the flag above goes, because the resource's users take the pointer from
    // GetRenderInterface and Destroy deletes it.
    RenderInterface = new FStaticTexture(this);
}

void UTexture::Destroy()
{
    delete RenderInterface;
    // Cleared so that another pass through Destroy deletes nothing.
    RenderInterface = nullptr;
    UBitmapMaterial::Destroy();
}

void UTexture::Serialize(FArchive& Ar)
{
    UBitmapMaterial::Serialize(Ar);
    // Only packages store texels; the other walks see no references in them.
    if (!Ar.IsLoading() && !Ar.IsSaving())
        return;

    // The levels then go into the package with their sizes but no texels. The loop at the end
    // gives them zeroed texels again, after a save as well as a load.
    if (bProcedural)
        for (FMipmap& Mip : Mips)
            Mip.DataArray.Empty();

    // Packages before version 123 lack these two fields; reading them anyway would shift all that
    // follows.
    if (Ar.Ver() >= 123)
        Ar << LODScale << LODExtra;
    else if (Ar.IsLoading())
        LODScale = LODExtra = 0;

    if (Ar.IsLoading())
    {
        INT Count = 0;
        Ar << AR_INDEX(Count);
        Mips.Empty();
        // The count comes from the package, so it is checked before room for that many levels is
        // reserved.
        if (!Ar.CheckStoredCount(Count, 14, (INT)sizeof(FMipmap)))
            appThrowf("%s: the stored mip count %i is damaged", GetFullName(), Count);
        // Room for every level first: attached levels must not move.
        Mips.Empty(Count);
        DefaultLOD();
        const INT Limit = Format == TEXF_RGBA8 ? 128 : 512;
        INT W = USize, H = VSize;
        const INT SavedLazyLoad = GLazyLoad;
        for (INT i = 0; i < Count && !Ar.ErrorFlag; i++)
        {
            // Sizes are those of level i, halved afterwards. A 1024 x 1024 palettised texture with
            // 11 levels leaves level 0 lazy: levels 1 to 3 pass the size test, and levels 3 to 10
            // are among the last eight.
            UBOOL bAtOnce = bLoadMipsAtOnce || (i < 4 && W <= Limit && H <= Limit && W >= 8 && H >= 8);
            W /= 2;
            H /= 2;
            if (GUglyHackFlags & HACK_LoadLazyAtOnce)
                bAtOnce = 1;
            // The eight smallest levels of a sized texture, whatever its
            // format (palettised ones included).
            if (USize && VSize && (bKeepAllMips || i >= Count - 8))
                bAtOnce = 1;
            // The switch is global, so it is changed for one level and put back at once; other
            // loads keep the caller's setting.
            GLazyLoad = !bAtOnce;
            Ar << *new (Mips) FMipmap();
            GLazyLoad = SavedLazyLoad;
        }
    }
    else
    {
        INT Count = Mips.Num();
        Ar << AR_INDEX(Count);
        for (FMipmap& Mip : Mips)
            Ar << Mip;
    }

    if (bProcedural)
        for (FMipmap& Mip : Mips)
        {
            // These sizes come from the package as well and decide an allocation. A bad one stops
            // a load, while a save just leaves that level empty.
            const SQWORD N = TexelCount(Mip.USize, Mip.VSize);
            if (N < 0 || N > MaxProceduralTexels)
            {
                if (Ar.IsLoading())
                    appThrowf("%s: a procedural mip level of %i x %i texels", GetFullName(), Mip.USize, Mip.VSize);
                continue;
            }
            Mip.DataArray.Empty((INT)N);
            Mip.DataArray.AddZeroed((INT)N);
        }
}

void UTexture::PostLoad()
{
    UBitmapMaterial::PostLoad();
    // The channel swap below works on texels in memory; a level fetched after it would keep the
    // stored order.
    for (FMipmap& Mip : Mips)
        Mip.DataArray.Load();

    if (!Palette)
    {
        // A texture without a palette gets a grey ramp, where index 100 shows as (100, 100, 100),
        // so the palette lookups in GetTextureData have colours to use.
        Palette = ConstructObject<UPalette>(UPalette::StaticClass(), GetOuter());
        Palette->Colors.Empty(256);
        for (INT i = 0; i < 256; i++)
            Palette->Colors.AddItem(FColor((BYTE)i, (BYTE)i, (BYTE)i, 0));
    }
    // A negative size would put the upper bound below the lower one, which std::clamp does not
    // allow; the inner max prevents that.
    UClamp = std::clamp(UClamp, 0, std::max(USize, 0));
    VClamp = std::clamp(VClamp, 0, std::max(VSize, 0));

    // Stored blue, green, red, alpha; the device takes red, green, blue and
    // alpha halved. Every present level, whatever its size.
    if (Format == TEXF_RGBA8)
        for (FMipmap& Mip : Mips)
        {
            BYTE* T = Mip.DataArray.GetTypedData();
            for (INT i = 0, N = Mip.DataArray.Num() / 4; i < N; i++, T += 4)
            {
                DWORD W;
                appMemcpy(&W, T, 4);
                // Green stays, red and blue change places, and alpha is shifted down by one. The
                // last mask drops the colour bits that move along: 0xFF302010 becomes 0x7F102030.
                // A second pass would swap the colours back and halve alpha again, so this must
                // run once per load.
                W = (W & 0x0000FF00u) | ((W & 0xFFu) << 16) | ((W >> 16) & 0xFFu) | ((W >> 1) & 0x7F000000u);
                appMemcpy(T, &W, 4);
            }
        }

    Accumulator = 0.0f;
    // Restarting the clock keeps the first Update from seeing the time since the texture was
    // stored as one huge step.
    LastUpdateTime = Now();
}

void UTexture::Init(INT InUSize, INT InVSize)
{
    USize = UClamp = InUSize;
    VSize = VClamp = InVSize;
    UBits = appCeilLogTwo((DWORD)std::max(InUSize, 0));
    VBits = appCeilLogTwo((DWORD)std::max(InVSize, 0));

    const SQWORD Texels = (SQWORD)std::max(USize, 0) * std::max(VSize, 0);
    SQWORD Bytes;
    // Format decides the size of the level, so it must be set before Init is called.
    switch (Format)
    {
    case TEXF_RGBA8: Bytes = Texels * 4; break;
    case TEXF_G16: Bytes = Texels * 2; break;
    case TEXF_P4: Bytes = Texels / 2; break;
    // Rounds up to a multiple of 16: 10 x 3 texels need 15 bytes and get 16.
    case TEXF_P4_PADDED: Bytes = (Texels / 2 + 15) & ~(SQWORD)15; break;
    case TEXF_P8_PADDED: Bytes = (Texels + 15) & ~(SQWORD)15; break;
    // One byte per texel of the sizes rounded up to powers of two: 100 x 60 gives 128 x 64 = 8192
    // bytes.
    default: Bytes = ((SQWORD)1 << UBits) * ((SQWORD)1 << VBits); break;
    }
    // Bytes is 64 bits wide so that this test sees the true size before the cast to INT below.
    if (Bytes > INT_MAX)
        appErrorf("%s: a texture of %i x %i texels is too large", GetFullName(), InUSize, InVSize);
    Mips.Empty(1);
    // The level takes the rounded sizes, so its USize can exceed the texture's: 128 against 100.
    // Code that steps through its rows must use the level's width.
    new (Mips) FMipmap(UBits, VBits, (INT)Bytes);
}

void UTexture::Clear(FColor Color)
{
    if (Format != TEXF_RGBA8 || !Mips.Num())
        return;
    FMipmap& Mip = Mips(0);
    FColor* T = (FColor*)Mip.DataArray.GetData();
    // The loop is bounded by what the level holds, since USize and VSize can ask for more texels
    // than are in memory.
    for (INT i = 0, N = PresentTexels(Mip, TexelCount(std::max(USize, 0), std::max(VSize, 0))); i < N; i++)
        appMemcpy(T + i, &Color, 4);
}

void UTexture::Clear(DWORD ClearFlags)
{
    // Unlike the colour version, this one works on raw bytes and so handles any format and all
    // levels, but it needs the 2 bit set.
    if (!(ClearFlags & 2))
        return;
    for (FMipmap& Mip : Mips)
        if (Mip.DataArray.Num())
            appMemset(Mip.DataArray.GetData(), 0, Mip.DataArray.Num());
}

// Combines the top level of Source into this texture's top level, stretched to fit by taking the
// nearest lower source texel. A missing source, or one that is not 32-bit, counts as all zero:
// Assign then clears, Add changes nothing and Multiply blackens.
void UTexture::ArithOp(UTexture* Source, ETextureArithOp Op)
{
    if (Format != TEXF_RGBA8 || !Mips.Num() || USize <= 0 || VSize <= 0)
        return;
    const BYTE* Src = nullptr;
    INT SrcHeld = 0, SrcStride = 0;
    if (Source && Source->Mips.Num())
    {
        FMipmap& SrcMip = Source->Mips(0);
        SrcMip.DataArray.Load();
        if (Source->Format == TEXF_RGBA8)
        {
            Src = SrcMip.DataArray.GetTypedData();
            SrcHeld = SrcMip.DataArray.Num() / 4;
            SrcStride = std::max(SrcMip.USize, 0);
        }
    }
    // Source texels per destination texel: 64 over 128 gives 0.5, so X = 5 reads source column 2.
    const FLOAT SX = Source ? (FLOAT)Source->USize / (FLOAT)USize : 0.0f;
    const FLOAT SY = Source ? (FLOAT)Source->VSize / (FLOAT)VSize : 0.0f;

    FMipmap& Mip = Mips(0);
    // Rows are as wide as the level, which Init may have rounded up beyond USize.
    const INT Stride = std::max(Mip.USize, 0);
    const INT Held = Mip.DataArray.Num() / 4;
    BYTE* Dest = Mip.DataArray.GetTypedData();
    for (INT Y = 0; Y < VSize; Y++)
        for (INT X = 0; X < USize; X++)
        {
            const SQWORD At = (SQWORD)Y * Stride + X;
            if (At >= Held)
                continue;
            BYTE S[4] = {0, 0, 0, 0};
            if (Src)
            {
                const SQWORD From = (SQWORD)(INT)(Y * SY) * SrcStride + (INT)(X * SX);
                if (From >= 0 && From < SrcHeld)
                    appMemcpy(S, Src + From * 4, 4);
            }
            BYTE* D = Dest + At * 4; // blue, green, red, alpha
            switch (Op)
            {
            case TAO_Assign: appMemcpy(D, S, 4); break;
            case TAO_Add:
                // The sum is formed as an int, so 200 + 100 stops at 255 instead of wrapping to
                // 44.
                for (INT c = 0; c < 4; c++)
                    D[c] = (BYTE)std::min(D[c] + S[c], 255);
                break;
            case TAO_Subtract:
                for (INT c = 0; c < 4; c++)
                    D[c] = (BYTE)std::max(D[c] - S[c], 0);
                break;
            case TAO_Multiply:
                for (INT c = 0; c < 4; c++)
                    D[c] = (BYTE)(D[c] * S[c] / 255);
                break;
            case TAO_AssignAlpha: D[0] = D[1] = D[2] = S[3], D[3] = 255; break;
            case TAO_MultiplyOneMinusAlpha:
                // Fades the colours by the source's alpha: 200 under alpha 55 gives 200 * 200 /
                // 255 = 156, and alpha 255 gives black.
                for (INT c = 0; c < 3; c++)
                    D[c] = (BYTE)(D[c] * (255 - S[3]) / 255);
                D[3] = 255;
                break;
            case TAO_AssignLtoR: D[2] = S[2]; break;
            case TAO_AssignLtoG: D[1] = S[2]; break;
            case TAO_AssignLtoB: D[0] = S[2]; break;
            case TAO_AssignLtoA: D[3] = S[2]; break;
            default: break;
            }
        }
}

void UTexture::Update(FTime Time)
{
    // A texture drawn by several materials at the same time advances once, not once per use.
    if (Time == LastUpdateTime)
        return;
    if (bRealtime)
        bRealtimeChanged = 1;
    Tick(Time - LastUpdateTime);
    LastUpdateTime = Time;
}

void UTexture::Tick(FLOAT DeltaSeconds)
{
    Prime();
    // A zero MaxFrameRate ties the animation to the calls: one step per Tick, however much time
    // has passed.
    if (MaxFrameRate == 0.0f)
    {
        ConstantTimeTick();
        return;
    }
    auto Rate = [](FLOAT R) { return R < 0.1f ? 0.1f : R >= 100.0f ? 100.0f : R; };
    // The highest rate gives the shortest wait and the lowest rate the longest. Limiting both to
    // 0.1..100 rules out a division by zero; a MinFrameRate of 0 gives 10 seconds.
    const FLOAT MinTime = 1.0f / Rate(MaxFrameRate);
    const FLOAT MaxTime = 1.0f / Rate(MinFrameRate);
    Accumulator += DeltaSeconds;
    if (Accumulator < MinTime)
        return;
    ConstantTimeTick();
    // At most one step is taken per call, and a long delay is carried over up to MaxTime. With
    // rates 5 and 10 the waits are 0.2 and 0.1 s: a delta of 0.15 steps and resets to 0, while 0.5
    // steps, leaves 0.3 and is cut to 0.2, enough for a step in the next call.
    if (Accumulator < MaxTime)
        Accumulator = 0.0f;
    else
    {
        Accumulator -= MaxTime;
        if (Accumulator > MaxTime)
            Accumulator = MaxTime;
    }
}

void UTexture::ConstantTimeTick()
{
    // A null AnimCurrent stands for this texture. The end of the AnimNext chain leads back here,
    // so A, B, C plays as A, B, C, A.
    UTexture* Current = AnimCurrent ? AnimCurrent : this;
    AnimCurrent = Current->AnimNext ? Current->AnimNext : this;
}

void UTexture::Prime()
{
    // PrimeCurrent is not reset here, so the PrimeCount warm-up steps run on the first Tick and
    // later ticks skip the loop.
    while (PrimeCurrent < PrimeCount)
    {
        PrimeCurrent++;
        ConstantTimeTick();
    }
}

UBitmapMaterial* UTexture::Get(FTime Time, UViewport*)
{
    Update(Time);
    // The clock and the accumulator are those of the first texture; the frame handed back is not
    // itself updated here.
    return AnimCurrent ? AnimCurrent : this;
}

INT UTexture::DefaultLOD()
{
    // Sets past the three detail settings count as none.
    if (!__Client || LODSet == 0 || LODSet > 3)
        return 0;
    // A texture this small keeps all its levels whatever the detail settings say.
    if (Mips.Num() && (Mips(0).USize < 9 || Mips(0).VSize < 9))
        return 0;
    const INT N = Mips.Num();
    const BYTE Detail[3] = {__Client->TextureDetail, __Client->SkinDetail, __Client->LightmapDetail};
    INT Lod = std::min(N - 1, (INT)Detail[LODSet - 1]);
    // Here N - Lod is the number of levels kept. With 10 levels, detail 3 and a minimum of 8, 7
    // would remain, so Lod drops to 2. The maximum is applied second and wins a conflict: a
    // maximum of 6 then raises Lod to 4.
    if (N - Lod < __Client->TextureMinLOD)
        Lod = std::max(N - __Client->TextureMinLOD, 0);
    if (N - Lod > __Client->TextureMaxLOD)
        Lod = std::max(Lod, N - __Client->TextureMaxLOD);
    return std::min(Lod, N - 1);
}

/*-----------------------------------------------------------------------------
	UCubemap, UPalette.
-----------------------------------------------------------------------------*/

UCubemap::UCubemap()
{
    // The UTexture constructor has already made a plain resource; the cube owns both, and
    // GetRenderInterface hands out this one.
    CubemapRenderInterface = new FStaticCubemap(this);
}

void UCubemap::Destroy()
{
    delete CubemapRenderInterface;
    CubemapRenderInterface = nullptr;
    // The base deletes the plain resource, so the call must stay even though the cube's own is
    // already gone.
    UTexture::Destroy();
}

void UPalette::Serialize(FArchive& Ar)
{
    UObject::Serialize(Ar);
    Ar << Colors;
}

UPalette* UPalette::ReplaceWithExisting()
{
    for (UObject* Object : GObjObjects)
    {
        UPalette* Other = Cast<UPalette>(Object);
        if (!Other || Other == this || Other->GetOuter() != GetOuter() || Other->Colors.Num() != Colors.Num())
            continue;
        // The counts are known to match here, so the comparison stays inside both arrays; two
        // empty palettes count as equal.
        if (Colors.Num() && appMemcmp(Other->Colors.GetData(), Colors.GetData(), Colors.Num() * 4) != 0)
            continue;
        // This object is gone after the delete, so the function returns at once and the caller
        // must continue with the returned pointer. The palette must not be referenced elsewhere.
        delete this;
        return Other;
    }
    return this;
}

FPlane FGetHSV(BYTE H, BYTE S, BYTE V)
{
    const FLOAT Brightness = V / 255.0f;
    const FLOAT Sat = (255 - S) / 255.0f;
    // The 256 hue steps are spread over six sectors, F being the place within one. H = 64 gives
    // 1.5, sector 1 with F = 0.5; with S = 0 and V = 255 the result is (0.5, 1, 0). H = 255 gives
    // 5.98, which the default case handles.
    const FLOAT Pos = 6.0f * H / 256.0f;
    const INT Sector = (INT)Pos;
    const FLOAT F = Pos - Sector;
    const FLOAT P = Brightness * (1.0f - Sat);
    const FLOAT Q = Brightness * (1.0f - Sat * F);
    const FLOAT T = Brightness * (1.0f - Sat * (1.0f - F));
    switch (Sector)
    {
    case 0: return FPlane(Brightness, T, P, 1.0f);
    case 1: return FPlane(Q, Brightness, P, 1.0f);
    case 2: return FPlane(P, Brightness, T, 1.0f);
    case 3: return FPlane(P, Q, Brightness, 1.0f);
    case 4: return FPlane(T, P, Brightness, 1.0f);
    default: return FPlane(Brightness, P, Q, 1.0f);
    }
}
