#include "render/FStatGraph.h"

FStatGraph* GStatGraph = nullptr;
FLineBatcher* GTempLineBatcher = nullptr;
