#include "ps2render/XnPSX2RenderDevice.h"

#include "core/XnStandIns.h"

IMPLEMENT_CLASS(UPSX2RenderDevice)

UBOOL UPSX2RenderDevice::Init()
{
    RecordStandInCall("UPSX2RenderDevice::Init", this);
    return 1;
}

void UPSX2RenderDevice::Exit(UViewport*)
{
    RecordStandInCall("UPSX2RenderDevice::Exit", this);
}
