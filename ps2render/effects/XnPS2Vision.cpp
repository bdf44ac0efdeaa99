// The heat-vision proxy's calls into the device (declared beside the proxy
// in render/PSX2RenderHeat.h): they set the interface's heat state and bind
// the heat reference material. Without a device they do nothing.
#include "materials/XnTexture.h"
#include "ps2render/XnPSX2RenderInterface.h"
#include "render/PSX2RenderHeat.h"

void PSX2Render_SetHeatTableActive(bool bActive)
{
    if (PSX2RenderInterface)
        PSX2RenderInterface->bHeatTableActive = bActive;
}

void PSX2Render_SetHeatIntensity(INT Intensity)
{
    if (PSX2RenderInterface)
        PSX2RenderInterface->HeatIntensity = (BYTE)Intensity;
}

INT PSX2Render_SetHeatReferenceMaterial(UMaterial* Material, FString* ErrorString, UMaterial** ErrorMaterial)
{
    FPSX2RenderInterface* RI = PSX2RenderInterface;
    if (!RI)
        return 0;
    return RI->SetMaterial(Material ? Material : RI->HeatReferenceTexture, ErrorString, ErrorMaterial);
}
