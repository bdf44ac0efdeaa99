#include "materials/XnMaterial.h"

IMPLEMENT_CLASS(UMaterial)
IMPLEMENT_CLASS(UModifier)
