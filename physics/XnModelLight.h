// The BSP model's light maps and the textures they are packed into, with
// their stored forms. Light maps and bitmaps are read and dropped after
// loading; only their stored layout matters.
#pragma once

#include "core/XnLazyArray.h"
#include "core/XnMathArchive.h"
#include "render/XnRenderInterface.h"

class AActor;
class ULevel;
class UObject;
class UPalette;

// The shadow bits one light casts on one light map: one bit per texel of
// the light map's rectangle MinX..MaxX, MinY..MaxY (bit (0, 0) is texel
// (MinX, MinY)), rows of Stride bytes, a row's first texel in the least
// significant bit of its first byte; a set bit sees the light.
class FLightBitmap
{
public:
    AActor* LightActor = nullptr; // null once the light is gone
    TArray<BYTE> Bits;
    // Kept in the order of the stored values 1, 2, 4, 5, 6, 7, 3.
    INT MinX = 0;
    INT MinY = 0;
    INT MaxX = 0;
    INT MaxY = 0;
    INT SizeX = 0;
    INT SizeY = 0; // rows
    INT Stride = 0; // bytes per row

    virtual ~FLightBitmap() = default;
    // The bit array's capacity plus the record.
    virtual INT MemFootprint() { return Bits.Capacity + (INT)sizeof(FLightBitmap); }
};

// The light map of one BSP surface, worked out at run time from its zone's
// ambient light and the lights its bitmaps name; kept in the memory cache.
class FLightMap : public FTexture
{
public:
    INT SurfIndex = 0;
    INT ZoneIndex = 0;     // the zone whose ambient light is the base
    INT TextureIndex = 0;  // the light-map page it is packed into
    INT OffsetX = 0;       // its place inside the page, in texels
    INT OffsetY = 0;
    INT SizeX = 0;
    INT SizeY = 0;
    FMatrix Transform = FMatrix::Identity;
    // World position of the corner of texel (0, 0), and the world steps to
    // the next texel of a row and to the next row.
    FVector Pan = {0, 0, 0};
    FVector UAxis = {0, 0, 0};
    FVector VAxis = {0, 0, 0};
    TArray<FLightBitmap> Bitmaps;
    // The dynamic lights that touched it this frame (never stored; the level
    // pass empties it).
    TArray<AActor*> DynamicLights;
    ULevel* Level = nullptr; // stored as the owning level
    INT LastValue = 0;
    // Raised when dynamic lights touched it, so the device asks again.
    INT Revision = 0;

    QWORD GetCacheId() override { return 0; }
    INT GetRevision() override { return Revision; }
    INT GetWidth() override { return SizeX; }
    INT GetHeight() override { return SizeY; }
    INT GetNumMips() override { return 1; }
    ETextureFormat GetFormat() override { return TEXF_RRRGGGBBB; }
    INT GetUClamp() override { return 1; }
    INT GetVClamp() override { return 1; }
    // Builds the light map (or takes it from the memory cache) and copies its
    // FColor texels to Dest, rows DestStride bytes apart, whatever the mip
    // and format asked for.
    void GetTextureData(INT MipIndex, void* Dest, INT DestStride, ETextureFormat DestFormat,
                        UBOOL bColorMips) override;
    // The record, its dynamic-light list's capacity and its bitmaps.
    INT MemFootprint();
};

// The palettised texels of a light-map texture.
class FStaticLightMapTexture : public FTexture
{
public:
    TLazyArray<BYTE> Data[2];
    BYTE Format = 0;
    INT Width = 0;
    INT Height = 0;
    QWORD CacheId;
    INT Revision = 0;
    FColor Palette[256]; // cleared here; the serialiser fills it
    // The device's palettes of the blue, green and red channels (intensity
    // in alpha), plain and for night vision: made by the device at the
    // first use, kept from collection, never stored.
    UPalette* PS2Palettes[3] = {nullptr, nullptr, nullptr};
    UPalette* PS2NVPalettes[3] = {nullptr, nullptr, nullptr};

    FStaticLightMapTexture() : CacheId(MakeCacheID(CID_RenderTexture))
    {
        for (FColor& C : Palette)
            C = FColor(0, 0, 0, 0);
    }

    QWORD GetCacheId() override { return CacheId; }
    INT GetRevision() override { return Revision; }
    INT GetWidth() override { return Width; }
    INT GetHeight() override { return Height; }
    INT GetNumMips() override { return 1; }
    ETextureFormat GetFormat() override { return (ETextureFormat)Format; }
    void* GetPS2LightmapPalette(INT Channel) override
    {
        return Channel >= 0 && Channel < 3 ? PS2Palettes[Channel] : nullptr;
    }
    void* GetPS2LightmapNVPalette(INT Channel) override
    {
        return Channel >= 0 && Channel < 3 ? PS2NVPalettes[Channel] : nullptr;
    }
    // The texels lie from the first 128-byte boundary strictly after the
    // start of the first array (where the device moved them for DMA); null
    // while the array does not hold them all there.
    void* GetRawTextureData(INT Mip) override;
    // Reduced detail (mip 1) when the client asks for less light-map detail.
    INT GetFirstMip() override;
    // Copies the full (mip 0) or reduced (any other mip) texels to Dest as
    // they are, loading them first, and drops them again: each call reloads.
    void GetTextureData(INT MipIndex, void* Dest, INT DestStride, ETextureFormat DestFormat,
                        UBOOL bColorMips) override;
    void FreeTextureData(INT MipIndex) override;
    // The bytes of the texels: 4-bit formats pack two to a byte.
    SQWORD TexelBytes() const;
    // The offset of the texels in the first array's data.
    INT AlignedTexelOffset() const;
};

// A light-map page: its baked texels and the run-time light maps placed on it.
class FLightMapTexture : public FCompositeTexture
{
public:
    ULevel* Level = nullptr; // stored as the model owning the page
    TArray<INT> LightMaps;   // indices into the model's light maps
    FStaticLightMapTexture StaticTexture;
    QWORD CacheId = 0;
    INT Revision = 0;
    INT SizeX = 512;
    INT SizeY = 512;

    QWORD GetCacheId() override { return CacheId; }
    INT GetRevision() override { return Revision; }
    INT GetWidth() override { return StaticTexture.Width; }
    INT GetHeight() override { return StaticTexture.Height; }
    INT GetNumMips() override { return 1; }
    ETextureFormat GetFormat() override { return TEXF_RRRGGGBBB; }
    FLightMapTexture* GetLightMapTextureInterface() override { return this; }
    INT GetNumChildren() { return LightMaps.Num(); }
    // The light map of entry i of the level's model with its place on the
    // page; it takes the page's level. Null when the level, its model or the
    // index is missing.
    FLightMap* GetChild(INT i, INT* OffsetX, INT* OffsetY);
    // The page's texels as 32-bit colours, its index list and the record.
    INT MemFootprint();
};

FArchive& operator<<(FArchive& Ar, FLightBitmap& B);
FArchive& operator<<(FArchive& Ar, FLightMap& L);
// From package version 122 the palette (red, green, blue, alpha each); then
// both texel arrays, read at once whatever GLazyLoad says; then the format,
// sizes and revision. A loaded texture with first-array data drops the
// second.
FArchive& operator<<(FArchive& Ar, FStaticLightMapTexture& T);
// The sizes are stored from package version 119 on; older packages keep 512.
FArchive& operator<<(FArchive& Ar, FLightMapTexture& T);

template <> constexpr INT ArchiveStoredSize<FLightMapTexture>() { return 30; }
template <> constexpr INT ArchiveStoredSize<FLightMap>() { return 100; }
template <> struct TArchiveTag<FLightBitmap> { static constexpr const char* Name = "FLightBitmap"; };
template <> struct TArchiveTag<FLightMap> { static constexpr const char* Name = "FLightMap"; };
template <> struct TArchiveTag<FLightMapTexture> { static constexpr const char* Name = "FLightMapTexture"; };

// Clips a polygon in place to the inner (positive) side of six planes, one
// after the other: a crossing point goes in where an edge's ends lie
// strictly on either side, then the vertices behind the plane go; vertices
// on a plane stay. Instantiated for plain points and light-projector
// vertices (whose U and V are interpolated too).
template <class TVertex> void ClipToFrustum(TArray<TVertex>& Vertices, const FPlane* Planes);
