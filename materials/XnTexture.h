// Bitmap materials: textures with their mip levels, palettes and cube maps,
// and the render resources that hand their texels to the device.
#pragma once

#include "core/XnLazyArray.h"
#include "core/XnTime.h"
#include "materials/XnMaterial.h"
#include "render/XnRenderInterface.h"

class UViewport;
class UClient;
class UPalette;
class UTexture;
class UCubemap;

// Combinations of ArithOp.
enum ETextureArithOp : BYTE
{
    TAO_Assign = 0,
    TAO_Add = 1,
    TAO_Subtract = 2,
    TAO_Multiply = 3,
    TAO_AssignAlpha = 4,
    TAO_MultiplyOneMinusAlpha = 5,
    TAO_AssignLtoR = 6,
    TAO_AssignLtoG = 7,
    TAO_AssignLtoB = 8,
    TAO_AssignLtoA = 9,
};

// Bytes of one row of W texels in Format; 0 for formats without rows.
INT TextureRowBytes(INT Format, INT W);

class UBitmapMaterial : public URenderedMaterial
{
    DECLARE_ABSTRACT_CLASS(UBitmapMaterial, URenderedMaterial, CLASS_Abstract, Engine)
    static void InternalConstructor(void* X) { UObject::InternalConstructor(X); }

public:
    BYTE Format; // ETextureFormat
    BYTE UClampMode; // 1 clamps, anything else wraps
    BYTE VClampMode;
    BYTE UBits; // log2 of the top mip's sizes, rounded up
    BYTE VBits;
    INT USize;
    INT VSize;
    INT UClamp; // the used sizes, within 0..USize / 0..VSize
    INT VClamp;

    UBitmapMaterial() {}

    INT MaterialUSize() override { return USize; }
    INT MaterialVSize() override { return VSize; }
    virtual FBaseTexture* GetRenderInterface() = 0;
    virtual UBitmapMaterial* Get(FTime /*Time*/, UViewport* /*Viewport*/) { return this; }
};

// A bitmap whose resource its owner sets before drawing (not owned).
class UProxyBitmapMaterial : public UBitmapMaterial
{
    DECLARE_CLASS(UProxyBitmapMaterial, UBitmapMaterial, 0, Engine)

public:
    FBaseTexture* TextureInterface;

    UProxyBitmapMaterial() {}
    FBaseTexture* GetRenderInterface() override { return TextureInterface; }
    // Forwards to Texture and takes its format, clamp modes and sizes (as
    // both size and clamp), with their ceiling base-2 logarithms.
    void SetTextureInterface(FBaseTexture* Texture);
};

// One mip level: sizes and the texels, read lazily.
struct FMipmap
{
    BYTE* DataPtr = nullptr;
    INT USize = 0;
    INT VSize = 0;
    BYTE UBits = 0;
    BYTE VBits = 0;
    TLazyArray<BYTE> DataArray;

    FMipmap() = default;
    FMipmap(BYTE InUBits, BYTE InVBits, INT Bytes)
        : USize(1 << InUBits), VSize(1 << InVBits), UBits(InUBits), VBits(InVBits), DataArray(Bytes)
    {
        if (Bytes)
            appMemset(DataArray.GetData(), 0, Bytes);
    }
    // Whether the texels are in memory.
    UBOOL IsPresent() const { return DataArray.Num() > 0; }
};

// The data end, the bytes, the sizes and bits.
FArchive& operator<<(FArchive& Ar, FMipmap& M);

// The resource every texture makes: its identity and revision, and the
// answers read from the texture.
class FStaticTexture : public FTexture
{
public:
    QWORD CacheId;
    UTexture* Texture;
    INT Revision;

    explicit FStaticTexture(UTexture* InTexture);

    QWORD GetCacheId() override { return CacheId; }
    // Bumps the revision once when the texture's pixels changed.
    INT GetRevision() override;
    INT GetWidth() override;
    INT GetHeight() override;
    INT GetFirstMip() override;
    INT GetNumMips() override;
    ETextureFormat GetFormat() override;
    INT GetUClamp() override;
    INT GetVClamp() override;
    // Unless procedural, loads the level first; null for an index outside.
    void* GetRawTextureData(INT MipIndex) override;
    // Block rows for DXT targets, rows for the same format, the conversions
    // to 32-bit colour (palette indices, 16-bit grey); only what the level
    // holds is read, zero beyond; other pairs write nothing.
    void GetTextureData(INT MipIndex, void* Dest, INT DestStride, ETextureFormat DestFormat,
                        UBOOL bColorMips) override;
    UTexture* GetUTexture() override { return Texture; }
};

// The resource of a cube map.
class FStaticCubemap : public FCubemap
{
public:
    UCubemap* Cubemap;
    QWORD CacheId;
    INT Revision;

    explicit FStaticCubemap(UCubemap* InCubemap);

    QWORD GetCacheId() override { return CacheId; }
    // Bumps once for the cube's own change flag and once per changed face.
    INT GetRevision() override;
    // Face 0's answers (through a temporary resource); without a face 0 a
    // 4 x 4 colour texture of one level.
    INT GetWidth() override;
    INT GetHeight() override;
    INT GetFirstMip() override { return 0; }
    INT GetNumMips() override;
    ETextureFormat GetFormat() override;
    INT GetUClamp() override;
    INT GetVClamp() override;
    // The face's current frame at the cube's time; null outside 0..5 or unset.
    FTexture* GetFace(INT Face) override;
    UCubemap* GetCubemap() override { return Cubemap; }
};

class UTexture : public UBitmapMaterial
{
    DECLARE_CLASS(UTexture, UBitmapMaterial, 0x40, Engine)

public:
    INT LODScale; // L of the device's TEX1
    INT LODExtra; // stored, never read
    INT LODBias; // K of the device's TEX1
    UPalette* Palette;
    FColor MipZero;
    FColor MaxColor;
    FLOAT Diffuse;
    FTime LastUpdateTime;
    // The flag word (its low byte is what native code reads).
    DWORD bMaskedAlpha : 1; // transparent, not sorted
    DWORD bBlendedAlpha : 1; // transparent and sorted
    DWORD bAlphaTexture : 1;
    DWORD bKeepAllMips : 1; // no level left out
    DWORD bRealtime : 1; // pixels change while the game runs
    DWORD bProcedural : 1; // pixels made at run time, never stored
    DWORD bRealtimeChanged : 1; // pixels changed since the resource looked
    DWORD bLoadMipsAtOnce : 1;
    DWORD : 24;
    BYTE LODSet; // 0 none, 1 world, 2 skins, 3 light maps
    UTexture* AnimNext;
    UTexture* AnimCurrent;
    BYTE PrimeCount;
    BYTE PrimeCurrent;
    FLOAT MinFrameRate;
    FLOAT MaxFrameRate;
    FLOAT Accumulator;
    TArray<FMipmap> Mips;
    FStaticTexture* RenderInterface; // owned

    UTexture();
    ~UTexture() override { ConditionalDestroy(); }

    // The client whose detail settings DefaultLOD follows; set by the client.
    static UClient* __Client;

    virtual void Clear(DWORD ClearFlags);
    // A texture of one zero-filled mip for run-time use.
    virtual void Init(INT InUSize, INT InVSize);
    virtual void Tick(FLOAT DeltaSeconds);
    virtual void ConstantTimeTick();
    virtual void MousePosition(DWORD /*Buttons*/, FLOAT /*X*/, FLOAT /*Y*/) {}
    virtual void Click(DWORD /*Buttons*/, FLOAT /*X*/, FLOAT /*Y*/) {}
    virtual void Update(FTime Time);
    virtual void Prime();
    virtual void Clear(FColor Color);
    virtual void ArithOp(UTexture* Source, ETextureArithOp Op);

    void PostLoad() override;
    void Destroy() override;
    void Serialize(FArchive& Ar) override;
    UBOOL RequiresSorting() override { return bNoSorting ? 0 : bBlendedAlpha; }
    UBOOL IsTransparent() override { return bBlendedAlpha || bMaskedAlpha; }
    FBaseTexture* GetRenderInterface() override { return RenderInterface; }
    UBitmapMaterial* Get(FTime Time, UViewport* Viewport) override;

    // Top mip levels to leave out for the client's detail settings.
    INT DefaultLOD();
};

class UCubemap : public UTexture
{
    DECLARE_CLASS(UCubemap, UTexture, 0x40, Engine)

public:
    UTexture* Faces[6];
    FStaticCubemap* CubemapRenderInterface; // owned

    UCubemap();
    ~UCubemap() override { ConditionalDestroy(); }

    void Destroy() override;
    FBaseTexture* GetRenderInterface() override { return CubemapRenderInterface; }
};

class UPalette : public UObject
{
    DECLARE_CLASS(UPalette, UObject, 0x40, Engine)

public:
    TArray<FColor> Colors;

    UPalette() {}
    ~UPalette() override { ConditionalDestroy(); }

    void Serialize(FArchive& Ar) override;
    // An equal palette in the same outer (this one deleted), or this one.
    UPalette* ReplaceWithExisting();
};

// (red, green, blue, 1) for hue, saturation (0 full) and brightness bytes.
FPlane FGetHSV(BYTE H, BYTE S, BYTE V);
