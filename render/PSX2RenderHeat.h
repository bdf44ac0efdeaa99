// The PS2 render device's heat-table calls, which the heat-vision drawing
// makes beside the render interface (the device defines them).
#pragma once

#include "core/CoreTypes.h"

class FString;
class UMaterial;

// Whether the heat colour table is in use for what is drawn next.
void PSX2Render_SetHeatTableActive(bool bActive);
// The heat value of what is drawn next; its low byte is kept.
void PSX2Render_SetHeatIntensity(INT Intensity);
// Binds the material the heat table is referenced against (null: the
// device's default heat reference material) through the device's
// SetMaterial, answering as it does and passing on its error outputs.
INT PSX2Render_SetHeatReferenceMaterial(UMaterial* Material, FString* ErrorString = nullptr,
                                        UMaterial** ErrorMaterial = nullptr);
