/*
 * Gives the global heat state its one definition, default-initialised at startup.
 */
#include "render/PSX2RenderHeat.h"

FPSX2HeatState GPSX2HeatState;
