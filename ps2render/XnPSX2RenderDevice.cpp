#include "ps2render/XnPSX2RenderDevice.h"

#include "core/XnStandIns.h"
#include "ps2render/XnPS2Dma.h"
#include "ps2render/XnPSX2RenderInterface.h"

IMPLEMENT_CLASS(UPSX2RenderDevice)

UPSX2RenderDevice::UPSX2RenderDevice()
{
    RenderCaps.Caps = 1;
}

void InitPSX2RenderPackage()
{
    UPSX2RenderDevice::StaticClass();
}

UBOOL UPSX2RenderDevice::Init()
{
    UseCompressedLightmaps = 1;
    RenderCaps.Caps = 1;
    PSX2RenderInterface = new FPSX2RenderInterface;
    return PSX2RenderInterface->Init();
}

UBOOL UPSX2RenderDevice::SetRes(UViewport* Viewport, INT, INT, UBOOL, INT)
{
    return PSX2RenderInterface->SetRes(Viewport);
}

void UPSX2RenderDevice::Exit(UViewport*)
{
    delete PSX2RenderInterface;
    PSX2RenderInterface = nullptr;
}

void UPSX2RenderDevice::Flush(UViewport*)
{
    // Forgetting the cached textures belongs to the texture cache.
    RecordStandInCall("Flush", this);
    if (PSX2RenderInterface)
        PSX2RenderInterface->SkeletalInstances.Empty();
}

UBOOL UPSX2RenderDevice::Exec(const char*, FOutputDevice&)
{
    RecordStandInCall("UPSX2RenderDevice::Exec", this);
    return 0;
}

FRenderInterface* UPSX2RenderDevice::Lock(UViewport* Viewport, BYTE*, INT*)
{
    PSX2RenderInterface->Lock(Viewport);
    return PSX2RenderInterface;
}

void UPSX2RenderDevice::Unlock(FRenderInterface*)
{
    // The immediate buffer goes over only when nearly full.
    FlushDMA(0, 0);
    if (MovieFade)
    {
        RecordStandInCall("MovieFade", this);
        MovieFade = 0;
    }
}

void UPSX2RenderDevice::Present(UViewport* Viewport)
{
    PSX2RenderInterface->Present(Viewport);
}

void UPSX2RenderDevice::ReadPixels(UViewport*, FColor*)
{
    RecordStandInCall("ReadPixels", this);
}

UBOOL UPSX2RenderDevice::OpenVideo(const char*)
{
    RecordStandInCall("OpenVideo", this);
    return 0;
}

void UPSX2RenderDevice::CloseVideo()
{
    RecordStandInCall("CloseVideo", this);
}

void UPSX2RenderDevice::DisplayVideo()
{
    RecordStandInCall("DisplayVideo", this);
}

void UPSX2RenderDevice::StartVideo()
{
    RecordStandInCall("StartVideo", this);
}

void UPSX2RenderDevice::StopVideo()
{
    RecordStandInCall("StopVideo", this);
}

FString UPSX2RenderDevice::GetStats(INT, FLOAT)
{
    return FString::Printf("Thrases: %d, Surfs: %d", PSX2RenderInterface->StatTextures,
                           PSX2RenderInterface->StatSurfaces);
}
