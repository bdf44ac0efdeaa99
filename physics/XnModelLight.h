// The BSP model's light maps and the textures they are packed into, with
// their stored forms. Light maps and bitmaps are read and dropped after
// loading; only their stored layout matters.
#pragma once

#include "core/XnLazyArray.h"
#include "core/XnMathArchive.h"
#include "render/XnRenderInterface.h"

class UObject;
class UPalette;

// The shadow bits one light casts on one light map.
class FLightBitmap
{
public:
    UObject* Owner = nullptr;
    TArray<BYTE> Bits;
    // Kept in the order of the stored values 1, 2, 4, 5, 6, 7, 3.
    INT Values[7] = {0, 0, 0, 0, 0, 0, 0};

    virtual ~FLightBitmap() = default;
    // The bit array's capacity plus the record.
    virtual INT MemFootprint() { return Bits.Capacity + (INT)sizeof(FLightBitmap); }
};

class FLightMap : public FRenderResource
{
public:
    // The fourth and fifth are the map's position inside its texture.
    INT Indices[7] = {0, 0, 0, 0, 0, 0, 0};
    FMatrix Transform = FMatrix::Identity;
    FVector Vectors[2] = {{0, 0, 0}, {0, 0, 0}};
    FLOAT Scalars[2] = {0.0f, 0.0f};
    INT Word = 0;
    TArray<FLightBitmap> Bitmaps;
    TArray<UObject*> Lights; // never stored
    UObject* Owner = nullptr;
    INT LastValue = 0;

    // Light maps are dropped after loading and never reach the device.
    QWORD GetCacheId() override { return 0; }
    INT GetRevision() override { return 0; }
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
    // The bytes of the texels: 4-bit formats pack two to a byte.
    SQWORD TexelBytes() const;
    // The offset of the texels in the first array's data.
    INT AlignedTexelOffset() const;
};

class FLightMapTexture : public FCompositeTexture
{
public:
    UObject* Owner = nullptr; // the level whose model holds the light maps
    TArray<INT> LightMaps;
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
