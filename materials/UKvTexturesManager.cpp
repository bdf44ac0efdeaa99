/*
 * Cuts pictures out of an atlas texture by region index and draws them as tiles. Native callers go
 * through FCanvasUtil with a blend they have prepared, while script callers go through a UCanvas,
 * which takes the texture itself and uses its own draw colour. GetDrawParams turns a region into
 * screen and texel rectangles for both routes. Regions and Texture are only read when drawing, so
 * both must be set up beforehand.
 */
#include "materials/UKvTexturesManager.h"

#include "materials/XnCanvas.h"
#include "materials/XnMaterial.h"
#include "materials/XnTexture.h"
#include "render/util/FCanvasUtil.h"
#include "script/XnNative.h"

IMPLEMENT_CLASS(UKvTexturesManager)
IMPLEMENT_CLASS(UKvHudTextures)
IMPLEMENT_CLASS(UKvTrainingTextures)

UKvHudTextures* GHudTextures = nullptr;
// Both globals start out null and nothing in the methods below reads or sets them, so their users
// have to test for null.
UKvTrainingTextures* GTrainingTextures = nullptr;

void UKvTexturesManager::Serialize(FArchive& Ar)
{
    Super::Serialize(Ar);
    // Reports the texture reference to the archive, which keeps the atlas from being collected
    // while the manager is alive.
    SerializeRecordRef(Ar, Texture);
}

// The fraction is dropped, so an origin of 12.75 gives 12. A result of 0 can mean either a region
// at the edge or an index without a region; IsValidRegion tells them apart.
INT UKvTexturesManager::GetOriginX(INT Index) const
{
    return IsValidRegion(Index) ? appTrunc(Regions(Index).OriginX) : 0;
}

INT UKvTexturesManager::GetOriginY(INT Index) const
{
    return IsValidRegion(Index) ? appTrunc(Regions(Index).OriginY) : 0;
}

INT UKvTexturesManager::GetWidth(INT Index) const
{
    return IsValidRegion(Index) ? appTrunc(Regions(Index).Width) : 0;
}

INT UKvTexturesManager::GetHeight(INT Index) const
{
    return IsValidRegion(Index) ? appTrunc(Regions(Index).Height) : 0;
}

// Order matters: the screen size is copied from the texel size before any flip, so it stays
// positive when UL or VL turns negative. With OriginX 64, Width 32, X 10 and ScaleX 2, X becomes
// 20 and XL 64, while U stays 64 and UL 32.
void UKvTexturesManager::GetDrawParams(INT Index, FLOAT* X, FLOAT* Y, FLOAT* XL, FLOAT* YL, FLOAT* U, FLOAT* V,
                                       FLOAT* UL, FLOAT* VL, FLOAT ScaleX, FLOAT ScaleY, UBOOL bFlipU,
                                       UBOOL bFlipV) const
{
    if (IsValidRegion(Index))
    {
        const FSTextureInfo& Region = Regions(Index);
        *U = Region.OriginX;
        *V = Region.OriginY;
        *UL = Region.Width;
        *VL = Region.Height;
    }
    *XL = *UL;
    *YL = *VL;
    if (ScaleX != 1.0f)
    {
        *X *= ScaleX;
        *XL *= ScaleX;
    }
    if (ScaleY != 1.0f)
    {
        *Y *= ScaleY;
        *YL *= ScaleY;
    }
    // The same region flipped has U 96 and UL -32, so the tile runs from texel 96 back to 64 and
    // covers the same texels mirrored.
    if (bFlipU)
    {
        *U += *UL;
        *UL = -*UL;
    }
    if (bFlipV)
    {
        *V += *VL;
        *VL = -*VL;
    }
}

// Compares pointers, so the blend must wrap the atlas texture directly; a blend around another
// material that in turn uses the texture does not pass. Nothing here sets the blend's material,
// which is left to the caller.
UBOOL UKvTexturesManager::CanDraw(const UFinalBlend* Blend) const
{
    return Texture && Blend && Blend->Material && Blend->Material == (UMaterial*)Texture;
}

namespace
{
// Turns sizes into far corners for the util. A negative UL or VL simply puts the far texel edge
// before the near one, which is how a flip gets through.
void DrawAtlasTile(FCanvasUtil* Util, UFinalBlend* Blend, const FColor& Color, FLOAT X, FLOAT Y, FLOAT XL, FLOAT YL,
                   FLOAT U, FLOAT V, FLOAT UL, FLOAT VL, FLOAT Rotation)
{
    if (Rotation == 0.0f)
        Util->DrawTile(X, Y, X + XL, Y + YL, U, V, U + UL, V + VL, 1.0f, Blend, Color);
    else
        Util->DrawTileRotated(X, Y, X + XL, Y + YL, U, V, U + UL, V + VL, 1.0f, Blend, Color, Rotation, 1.0f, 1.0f);
}
} // namespace

void UKvTexturesManager::DrawTileEx(FCanvasUtil* Util, UFinalBlend* Blend, INT Index, const FColor& Color, FLOAT X,
                                    FLOAT Y, FLOAT ScaleX, FLOAT ScaleY, FLOAT Rotation, UBOOL bFlipU,
                                    UBOOL bFlipV) const
{
    if (!Util || !IsValidRegion(Index) || !CanDraw(Blend))
        return;
    // These can stay unset because the index was checked above: GetDrawParams then writes all four
    // texel values before it reads them.
    FLOAT XL, YL, U, V, UL, VL;
    GetDrawParams(Index, &X, &Y, &XL, &YL, &U, &V, &UL, &VL, ScaleX, ScaleY, bFlipU, bFlipV);
    DrawAtlasTile(Util, Blend, Color, X, Y, XL, YL, U, V, UL, VL, Rotation);
}

// The region table is not consulted, so the rectangles are used as given, and a negative UL or VL
// mirrors the picture here too.
void UKvTexturesManager::DrawTile(FCanvasUtil* Util, UFinalBlend* Blend, INT Index, const FColor& Color, FLOAT X,
                                  FLOAT Y, FLOAT XL, FLOAT YL, FLOAT U, FLOAT V, FLOAT UL, FLOAT VL,
                                  FLOAT Rotation) const
{
    if (!Util || Index < 0 || !CanDraw(Blend))
        return;
    DrawAtlasTile(Util, Blend, Color, X, Y, XL, YL, U, V, UL, VL, Rotation);
}

/*-----------------------------------------------------------------------------
	Natives.
-----------------------------------------------------------------------------*/

void UKvTexturesManager::execGetOriginX(FFrame& Stack, void* Result)
{
    P_GET_INT(Index);
    P_FINISH;
    *(INT*)Result = GetOriginX(Index);
}

void UKvTexturesManager::execGetOriginY(FFrame& Stack, void* Result)
{
    P_GET_INT(Index);
    P_FINISH;
    *(INT*)Result = GetOriginY(Index);
}

void UKvTexturesManager::execGetWidth(FFrame& Stack, void* Result)
{
    P_GET_INT(Index);
    P_FINISH;
    *(INT*)Result = GetWidth(Index);
}

void UKvTexturesManager::execGetHeight(FFrame& Stack, void* Result)
{
    P_GET_INT(Index);
    P_FINISH;
    *(INT*)Result = GetHeight(Index);
}

void UKvTexturesManager::execGetTextureInfo(FFrame& Stack, void*)
{
    P_GET_INT(Index);
    P_GET_FLOAT_REF(X);
    P_GET_FLOAT_REF(Y);
    P_GET_FLOAT_REF(Width);
    P_GET_FLOAT_REF(Height);
    P_FINISH;
    // For an index without a region the script's four variables keep their old values. Unlike
    // GetOriginX and its kin, this hands out the fractions as well.
    if (!IsValidRegion(Index))
        return;
    const FSTextureInfo& Region = Regions(Index);
    *X = Region.OriginX;
    *Y = Region.OriginY;
    *Width = Region.Width;
    *Height = Region.Height;
}

void UKvTexturesManager::execDrawTileEx(FFrame& Stack, void*)
{
    P_GET_OBJECT(UCanvas, Canvas);
    P_GET_INT(Index);
    P_GET_FLOAT(X);
    P_GET_FLOAT(Y);
    // Arguments the script leaves out fall back to unscaled, unturned and unflipped.
    P_GET_FLOAT_OPTX(ScaleX, 1.0f);
    P_GET_FLOAT_OPTX(ScaleY, 1.0f);
    P_GET_FLOAT_OPTX(Rotation, 0.0f);
    P_GET_UBOOL_OPTX(bFlipU, 0);
    P_GET_UBOOL_OPTX(bFlipV, 0);
    P_FINISH;
    if (!Canvas || !IsValidRegion(Index) || !Texture)
        return;
    FLOAT XL, YL, U, V, UL, VL;
    GetDrawParams(Index, &X, &Y, &XL, &YL, &U, &V, &UL, &VL, ScaleX, ScaleY, bFlipU, bFlipV);
    // No blend is needed here, since the canvas wraps the texture according to its Style. It also
    // applies its own stretch on top of ScaleX and ScaleY.
    Canvas->DrawTile(Texture, X, Y, XL, YL, U, V, UL, VL, 1.0f, Canvas->DrawColor.Plane(), FPlane(0, 0, 0, 0),
                     Rotation);
}

void UKvTexturesManager::execDrawTile(FFrame& Stack, void*)
{
    P_GET_OBJECT(UCanvas, Canvas);
    P_GET_INT(Index);
    P_GET_FLOAT(X);
    P_GET_FLOAT(Y);
    P_GET_FLOAT(XL);
    P_GET_FLOAT(YL);
    P_GET_FLOAT(U);
    P_GET_FLOAT(V);
    P_GET_FLOAT(UL);
    P_GET_FLOAT(VL);
    P_GET_FLOAT(Rotation);
    P_FINISH;
    // The region fields are not read here, so the index is not held against the table's size.
    if (!Canvas || Index < 0 || !Texture)
        return;
    Canvas->DrawTile(Texture, X, Y, XL, YL, U, V, UL, VL, 1.0f, Canvas->DrawColor.Plane(), FPlane(0, 0, 0, 0),
                     Rotation);
}
