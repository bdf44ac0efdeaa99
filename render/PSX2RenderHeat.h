// The PS2 render device's heat-table calls, which the heat-vision drawing
// makes beside the render interface.
#pragma once

#include "core/CoreTypes.h"

class FString;
class UMaterial;

void PSX2Render_SetHeatTableActive(bool bActive);
// The heat value of what is drawn next (0 to 255).
void PSX2Render_SetHeatIntensity(INT Intensity);
// Binds the material the heat table is referenced against (null: the
// device's default heat reference material); answers as the interface's
// SetMaterial does, passing on its error outputs.
INT PSX2Render_SetHeatReferenceMaterial(UMaterial* Material, FString* ErrorString = nullptr,
                                        UMaterial** ErrorMaterial = nullptr);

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
