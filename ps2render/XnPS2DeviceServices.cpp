// The render device's services beside drawing: the movie shown inside the
// frame (opened, started and spliced in through the movie player's hooks,
// with its fade drawn at the unlock), the console commands that set the
// debug switches and mip settings, the read-back of the front buffer and the
// statistics line; and the device fields the engine's draw reaches through
// render/PSX2RenderDraw.h.
#include "ps2render/XnPSX2RenderDevice.h"

#include <cstring>

#include "console/Gs.h"
#include "console/Kernel.h"
#include "core/XnMem.h"
#include "engine/XnViewport.h"
#include "platform/MovieHooks.h"
#include "ps2render/XnPS2Dma.h"
#include "ps2render/XnPS2Primitives.h"
#include "ps2render/XnPS2TextureCache.h"
#include "ps2render/XnPSX2RenderInterface.h"
#include "ps2render/geometry/XnPS2BspNode.h"
#include "ps2render/geometry/XnPS2SkeletalMesh.h"
#include "ps2render/geometry/XnPS2StaticMeshRender.h"
#include "ps2render/geometry/XnPS2Terrain.h"
#include "render/PSX2RenderDraw.h"

namespace
{
// The movie player's view, when a player exists.
bool CurrentMovie(FMoviePlayerView& View)
{
    return GMovieHooks.Current && GMovieHooks.Current(View);
}

// The debug switches "PS2Toggle" flips, by name.
struct FDeviceSwitch
{
    const char* Name;
    INT* Value;
};
const FDeviceSwitch DeviceSwitches[] = {
    {"Terrain", &HideTerrain},   {"StaticMesh", &HideStaticMesh}, {"DynamicLighting", &NoDynamicLighting},
    {"Skeletal", &HideSkeletalMesh}, {"Fans", &HideFans},          {"BSP", &HideBSP},
    {"Tiles", &HideTiles},       {"Particles", &HideParticles},   {"Lightmaps", &HideLightmaps},
};

// Cmd begins with Keyword (any letter case): the text after it, else null.
const char* AfterKeyword(const char* Cmd, const char* Keyword)
{
    const size_t Length = std::strlen(Keyword);
    return appStrnicmp(Cmd, Keyword, (INT)Length) == 0 ? Cmd + Length : nullptr;
}

const char* SkipSpaces(const char* Text)
{
    while (*Text == ' ' || *Text == '\t')
        Text++;
    return Text;
}

// The decimal number the argument begins with; 0 without one.
INT NumberArgument(const char* Text)
{
    return appAtoi(SkipSpaces(Text));
}
} // namespace

/*-----------------------------------------------------------------------------
	The movie.
-----------------------------------------------------------------------------*/

INT UPSX2RenderDevice::OpenVideo(UCanvas*, char* Name, INT)
{
    // The extension is three characters: a shorter name names no movie.
    const size_t Length = Name ? std::strlen(Name) : 0;
    if (Length < 3)
        return 0;
    std::memcpy(Name + Length - 3, "pss", 3);
    const char* Slash = std::strrchr(Name, '\\');
    const char* File = Slash ? Slash + 1 : Name;
    if (!GMovieHooks.OpenInGame)
        return 0;
    // The facts' movies are the small ones, in their own folder.
    if (File[0] == 'f')
        return GMovieHooks.OpenInGame(*(FString("facts\\eng_") + File), 352, 288);
    return GMovieHooks.OpenInGame(File, 512, 512);
}

void UPSX2RenderDevice::StartVideo(UCanvas*, INT X, INT Y, INT)
{
    FMoviePlayerView Movie;
    if (!CurrentMovie(Movie))
        return;
    GMovieHooks.PlayMpeg(false);
    GMovieHooks.PreRender2(X, Y, 1.0f);
    *Movie.Playing = 1;
}

void UPSX2RenderDevice::DisplayVideo(UCanvas*, void*, INT Loop)
{
    // The picture overwrites GS texture memory: no cached texture is
    // resident any more (the slots keep their ids and age out).
    TextureCacheHolder.Flush();
    FMoviePlayerView Movie;
    if (!CurrentMovie(Movie))
        return;
    *Movie.Repeat = Loop > 0;
    FlushDMA(0, 2);
    CloseDmaPacket();
    // A call of the player's own GS packets, which return here.
    PutQword(dmaPtr, (QWORD)5 << 28 | (QWORD)Movie.ChainAddr << 32, 0);
    dmaPtr += 16;
    OpenDmaPacket();
    MovieFade = *Movie.Fade;
}

void UPSX2RenderDevice::StopVideo(UCanvas*)
{
    FMoviePlayerView Movie;
    if (CurrentMovie(Movie))
        *Movie.Playing = 0;
}

void UPSX2RenderDevice::CloseVideo(UCanvas* Canvas)
{
    StopVideo(Canvas);
    PSX2Render_FlushAllTextureCache();
}

void UPSX2RenderDevice::Unlock(FRenderInterface*)
{
    // The immediate buffer goes over only when nearly full.
    FlushDMA(0, 0);
    if (!MovieFade || !PSX2RenderInterface)
        return;
    // The fade: a black sprite over the view, its alpha MovieFade
    // ((Cs - Cd) x As + Cd), drawn whatever the depth.
    const FPSX2RenderInterface& RI = *PSX2RenderInterface;
    const INT W = RI.TargetWidth(), H = RI.TargetHeight();
    const QWORD X0 = (QWORD)((2048 - W / 2 + SavedViewX) * 16), Y0 = (QWORD)((2048 - H / 2 + SavedViewY) * 16);
    const QWORD X1 = X0 + (QWORD)SavedViewW * 16, Y1 = Y0 + (QWORD)SavedViewH * 16;
    DmaAddAD(GS_REG_FRAME_1, RI.DrawnBase() | (QWORD)(RI.Width / 64) << 16 | (QWORD)RI.FramePsm << 24);
    DmaAddAD(GS_REG_TEST_1, 0x30000);
    DmaAddAD(GS_REG_ALPHA_1, 0x44);
    DmaAddAD(GS_REG_PRIM, 0x46);
    DmaAddAD(GS_REG_RGBAQ, (QWORD)(DWORD)(MovieFade & 0xFF) << 24);
    DmaAddAD(GS_REG_XYZ2, X0 | Y0 << 16);
    DmaAddAD(GS_REG_XYZ2, X1 | Y1 << 16);
    DmaAddAD(GS_REG_TEST_1, 0x50000);
    FlushDMA(0, 0);
    MovieFade = 0;
}

/*-----------------------------------------------------------------------------
	Console commands, read-back, statistics.
-----------------------------------------------------------------------------*/

UBOOL UPSX2RenderDevice::Exec(const char* Cmd, FOutputDevice& Ar)
{
    return PSX2RenderInterface && PSX2RenderInterface->Exec(Cmd, Ar);
}

INT FPSX2RenderInterface::Exec(const char* Cmd, FOutputDevice&)
{
    // The keywords in this order; the first that begins the command decides.
    if (const char* Arg = AfterKeyword(Cmd, "RemapRedModulatedToGreen"))
        RemapRedModulatedToGreen = NumberArgument(Arg);
    else if (const char* Name = AfterKeyword(Cmd, "PS2Toggle"))
    {
        // A name that is no switch changes nothing; the command still counts.
        Name = SkipSpaces(Name);
        for (const FDeviceSwitch& Switch : DeviceSwitches)
            if (appStricmp(Name, Switch.Name) == 0)
                *Switch.Value = !*Switch.Value;
    }
    else if (AfterKeyword(Cmd, "tex"))
        TexDebug = !TexDebug;
    else if (const char* BspArg = AfterKeyword(Cmd, "bm"))
        BSPMip = NumberArgument(BspArg);
    else if (const char* MeshArg = AfterKeyword(Cmd, "sm"))
        SMMip = NumberArgument(MeshArg);
    else if (const char* AllArg = AfterKeyword(Cmd, "am"))
        SMMip = BSPMip = NumberArgument(AllArg);
    else if (const char* AArg = AfterKeyword(Cmd, "aa"))
        DebugA = NumberArgument(AArg);
    else if (const char* BArg = AfterKeyword(Cmd, "bb"))
        DebugB = NumberArgument(BArg);
    else if (const char* Text = AfterKeyword(Cmd, "tt"))
        DebugText = SkipSpaces(Text);
    else
        return 0;
    return 1;
}

void UPSX2RenderDevice::ReadPixels(UViewport* Viewport, FColor* Pixels)
{
    if (PSX2RenderInterface)
        PSX2RenderInterface->ReadPixels(Viewport, Pixels);
}

void FPSX2RenderInterface::ReadPixels(UViewport* Viewport, FColor* Pixels)
{
    const INT W = Viewport ? Viewport->SizeX : Width, H = Viewport ? Viewport->SizeY : Height;
    if (W <= 0 || H <= 0 || !Pixels)
        return;
    _WORD* Words = (_WORD*)appMalloc((DWORD)(W * H * 2), "ReadPixels");
    FlushDMA(1, 0);
    sceGsSyncPath(0, 0);
    sceGsStoreImage Store;
    sceGsSetDefStoreImage(&Store, 0, (short)(W / 64), 2, 0, 0, (short)W, (short)H);
    FlushCache(0);
    sceGsExecStoreImage(&Store, Words);
    sceGsSyncPath(0, 0);
    for (INT i = 0; i < W * H; i++)
    {
        const DWORD P = Words[i];
        Pixels[i] = FColor((BYTE)((P & 31) * 8), (BYTE)((P >> 5 & 31) * 8), (BYTE)((P >> 10 & 31) * 8), 255);
    }
    appFree(Words);
}

FString UPSX2RenderDevice::GetStats(INT, FLOAT)
{
    return FString::Printf("Thrases: %d, Surfs: %d", PSX2RenderInterface->StatTextures,
                           PSX2RenderInterface->StatSurfaces);
}

/*-----------------------------------------------------------------------------
	The fields the engine's draw reaches.
-----------------------------------------------------------------------------*/

UBOOL PSX2Render_PrecacheRequested(URenderDevice* Device)
{
    UPSX2RenderDevice* PS2 = Cast<UPSX2RenderDevice>(Device);
    return PS2 && PS2->bPrecacheRequest;
}

void PSX2Render_ClearPrecacheRequest(URenderDevice* Device)
{
    if (UPSX2RenderDevice* PS2 = Cast<UPSX2RenderDevice>(Device))
        PS2->bPrecacheRequest = 0;
}

void PSX2Render_StoreScopeBlur(URenderDevice* Device, UTexture* Mask, UTexture* Add)
{
    if (UPSX2RenderDevice* PS2 = Cast<UPSX2RenderDevice>(Device))
    {
        PS2->ScopeBlurMask = Mask;
        PS2->ScopeBlurAdd = Add;
    }
}
