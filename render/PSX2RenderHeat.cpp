#include "render/PSX2RenderHeat.h"

FPSX2HeatState GPSX2HeatState;

void PSX2Render_SetHeatTableActive(bool bActive)
{
    GPSX2HeatState.bTableActive = bActive;
    GPSX2HeatState.Calls++;
}

void PSX2Render_SetHeatIntensity(INT Intensity)
{
    // Kept in a byte, as the interface's heat value is.
    GPSX2HeatState.Intensity = (BYTE)Intensity;
    GPSX2HeatState.Calls++;
}

INT PSX2Render_SetHeatReferenceMaterial(UMaterial* Material, FString* /*ErrorString*/, UMaterial** /*ErrorMaterial*/)
{
    GPSX2HeatState.ReferenceMaterial = Material;
    GPSX2HeatState.Calls++;
    return 1;
}
