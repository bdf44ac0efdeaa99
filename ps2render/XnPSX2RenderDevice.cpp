/*
 * Passes the engine's device calls on to the single render interface, which Init creates and Exit
 * destroys. Init must therefore come before SetRes, Lock and Present, which use the interface
 * without testing for it.
 */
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
    // Unlike the other calls, a flush may come before Init or after Exit. Emptying the list keeps
    // Present from touching the listed instances.
    if (PSX2RenderInterface)
        PSX2RenderInterface->SkeletalInstances.Empty();
}

FRenderInterface* UPSX2RenderDevice::Lock(UViewport* Viewport, BYTE*, INT*)
{
    PSX2RenderInterface->Lock(Viewport);
    return PSX2RenderInterface;
}

void UPSX2RenderDevice::Present(UViewport* Viewport)
{
    PSX2RenderInterface->Present(Viewport);
}
