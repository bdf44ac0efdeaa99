/*
 * Holds the one global graph pointer, null until something assigns it.
 */
#include "render/FStatGraph.h"

FStatGraph* GStatGraph = nullptr;
