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

UClient* UTexture::__Client = nullptr;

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
    const SQWORD N = (SQWORD)W * (SQWORD)H;
    return N > INT_MAX ? -1 : N;
}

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
    if (Texture->bRealtimeChanged)
    {
        Texture->bRealtimeChanged = 0;
        Revision++;
    }
    return Revision;
}

INT FStaticTexture::GetWidth() { return Texture->USize; }
INT FStaticTexture::GetHeight() { return Texture->VSize; }
ETextureFormat FStaticTexture::GetFormat() { return (ETextureFormat)Texture->Format; }
INT FStaticTexture::GetUClamp() { return Texture->UClampMode; }
INT FStaticTexture::GetVClamp() { return Texture->VClampMode; }

INT FStaticTexture::GetFirstMip()
{
    const TArray<FMipmap>& Mips = Texture->Mips;
    for (INT i = 0; i < Mips.Num(); i++)
        if (Mips(i).IsPresent())
            return i;
    return Texture->bKeepAllMips ? 0 : std::max(Mips.Num() - 8, 0);
}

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
    if (!Texture->bProcedural)
        Mip.DataArray.Load();
    return Mip.DataArray.GetData();
}

FStaticCubemap::FStaticCubemap(UCubemap* InCubemap)
    : Cubemap(InCubemap), CacheId(((QWORD)(DWORD)InCubemap->GetIndex() << 8) | CID_RenderTexture), Revision(1)
{
}

INT FStaticCubemap::GetRevision()
{
    if (Cubemap->bRealtimeChanged)
    {
        Cubemap->bRealtimeChanged = 0;
        Revision++;
    }
    for (UTexture* Face : Cubemap->Faces)
        if (Face && Face->bRealtimeChanged)
        {
            Face->bRealtimeChanged = 0;
            Revision++;
        }
    return Revision;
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
    RenderInterface = new FStaticTexture(this);
}

void UTexture::Destroy()
{
    delete RenderInterface;
    RenderInterface = nullptr;
    UBitmapMaterial::Destroy();
}

void UTexture::Serialize(FArchive& Ar)
{
    UBitmapMaterial::Serialize(Ar);
    // Only packages store texels; the other walks see no references in them.
    if (!Ar.IsLoading() && !Ar.IsSaving())
        return;

    if (bProcedural)
        for (FMipmap& Mip : Mips)
            Mip.DataArray.Empty();

    if (Ar.Ver() >= 123)
        Ar << LODScale << LODExtra;
    else if (Ar.IsLoading())
        LODScale = LODExtra = 0;

    if (Ar.IsLoading())
    {
        INT Count = 0;
        Ar << AR_INDEX(Count);
        Mips.Empty();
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
            UBOOL bAtOnce = bLoadMipsAtOnce || (i < 4 && W <= Limit && H <= Limit && W >= 8 && H >= 8);
            W /= 2;
            H /= 2;
            if (GUglyHackFlags & HACK_LoadLazyAtOnce)
                bAtOnce = 1;
            // The eight smallest levels of a sized texture, whatever its
            // format (palettised ones included).
            if (USize && VSize && (bKeepAllMips || i >= Count - 8))
                bAtOnce = 1;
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
            const SQWORD N = TexelCount(Mip.USize, Mip.VSize);
            if (N < 0)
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
    for (FMipmap& Mip : Mips)
        Mip.DataArray.Load();

    if (!Palette)
    {
        Palette = ConstructObject<UPalette>(UPalette::StaticClass(), GetOuter());
        Palette->Colors.Empty(256);
        for (INT i = 0; i < 256; i++)
            Palette->Colors.AddItem(FColor((BYTE)i, (BYTE)i, (BYTE)i, 0));
    }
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
                W = (W & 0x0000FF00u) | ((W & 0xFFu) << 16) | ((W >> 16) & 0xFFu) | ((W >> 1) & 0x7F000000u);
                appMemcpy(T, &W, 4);
            }
        }

    Accumulator = 0.0f;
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
    switch (Format)
    {
    case TEXF_RGBA8: Bytes = Texels * 4; break;
    case TEXF_G16: Bytes = Texels * 2; break;
    case TEXF_P4: Bytes = Texels / 2; break;
    case TEXF_P4_PADDED: Bytes = (Texels / 2 + 15) & ~(SQWORD)15; break;
    case TEXF_P8_PADDED: Bytes = (Texels + 15) & ~(SQWORD)15; break;
    default: Bytes = ((SQWORD)1 << UBits) * ((SQWORD)1 << VBits); break;
    }
    if (Bytes > INT_MAX)
        appErrorf("%s: a texture of %i x %i texels is too large", GetFullName(), InUSize, InVSize);
    Mips.Empty(1);
    new (Mips) FMipmap(UBits, VBits, (INT)Bytes);
}

void UTexture::Clear(FColor Color)
{
    if (Format != TEXF_RGBA8 || !Mips.Num())
        return;
    FMipmap& Mip = Mips(0);
    FColor* T = (FColor*)Mip.DataArray.GetData();
    for (INT i = 0, N = PresentTexels(Mip, TexelCount(std::max(USize, 0), std::max(VSize, 0))); i < N; i++)
        appMemcpy(T + i, &Color, 4);
}

void UTexture::Clear(DWORD ClearFlags)
{
    if (!(ClearFlags & 2))
        return;
    for (FMipmap& Mip : Mips)
        if (Mip.DataArray.Num())
            appMemset(Mip.DataArray.GetData(), 0, Mip.DataArray.Num());
}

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
    const FLOAT SX = Source ? (FLOAT)Source->USize / (FLOAT)USize : 0.0f;
    const FLOAT SY = Source ? (FLOAT)Source->VSize / (FLOAT)VSize : 0.0f;

    FMipmap& Mip = Mips(0);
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
    if (MaxFrameRate == 0.0f)
    {
        ConstantTimeTick();
        return;
    }
    auto Rate = [](FLOAT R) { return R < 0.1f ? 0.1f : R >= 100.0f ? 100.0f : R; };
    const FLOAT MinTime = 1.0f / Rate(MaxFrameRate);
    const FLOAT MaxTime = 1.0f / Rate(MinFrameRate);
    Accumulator += DeltaSeconds;
    if (Accumulator < MinTime)
        return;
    ConstantTimeTick();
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
    UTexture* Current = AnimCurrent ? AnimCurrent : this;
    AnimCurrent = Current->AnimNext ? Current->AnimNext : this;
}

void UTexture::Prime()
{
    while (PrimeCurrent < PrimeCount)
    {
        PrimeCurrent++;
        ConstantTimeTick();
    }
}

UBitmapMaterial* UTexture::Get(FTime Time, UViewport*)
{
    Update(Time);
    return AnimCurrent ? AnimCurrent : this;
}

INT UTexture::DefaultLOD()
{
    // Sets past the three detail settings count as none.
    if (!__Client || LODSet == 0 || LODSet > 3)
        return 0;
    if (Mips.Num() && (Mips(0).USize < 9 || Mips(0).VSize < 9))
        return 0;
    const INT N = Mips.Num();
    const BYTE Detail[3] = {__Client->TextureDetail, __Client->SkinDetail, __Client->LightmapDetail};
    INT Lod = std::min(N - 1, (INT)Detail[LODSet - 1]);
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
    CubemapRenderInterface = new FStaticCubemap(this);
}

void UCubemap::Destroy()
{
    delete CubemapRenderInterface;
    CubemapRenderInterface = nullptr;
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
        if (Colors.Num() && appMemcmp(Other->Colors.GetData(), Colors.GetData(), Colors.Num() * 4) != 0)
            continue;
        delete this;
        return Other;
    }
    return this;
}

FPlane FGetHSV(BYTE H, BYTE S, BYTE V)
{
    const FLOAT Brightness = V / 255.0f;
    const FLOAT Sat = (255 - S) / 255.0f;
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
