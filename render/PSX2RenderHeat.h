// The PS2 render device's heat-table calls, which the heat-vision drawing
// makes beside the render interface.
#pragma once

#include "core/CoreTypes.h"

class FString;
class UMaterial;

// Least form until the PS2 render interface exists: the calls keep what they
// were given here, and count themselves, so the heat drawing can be followed;
// binding a reference material always succeeds.
struct FPSX2HeatState
{
    bool bTableActive = false;
    BYTE Intensity = 0;
    UMaterial* ReferenceMaterial = nullptr;
    INT Calls = 0;
};
extern FPSX2HeatState GPSX2HeatState;

inline void PSX2Render_SetHeatTableActive(bool bActive)
{
    GPSX2HeatState.bTableActive = bActive;
    GPSX2HeatState.Calls++;
}

// The heat value of what is drawn next; its low byte is kept.
inline void PSX2Render_SetHeatIntensity(INT Intensity)
{
    GPSX2HeatState.Intensity = (BYTE)Intensity;
    GPSX2HeatState.Calls++;
}

// Binds the material the heat table is referenced against (null: the
// device's default heat reference material); answers as the interface's
// SetMaterial does, passing on its error outputs.
inline INT PSX2Render_SetHeatReferenceMaterial(UMaterial* Material, FString* /*ErrorString*/ = nullptr,
                                               UMaterial** /*ErrorMaterial*/ = nullptr)
{
    GPSX2HeatState.ReferenceMaterial = Material;
    GPSX2HeatState.Calls++;
    return 1;
}
