#include "materials/XnMaterial.h"

IMPLEMENT_CLASS(UMaterial)
IMPLEMENT_CLASS(UModifier)
IMPLEMENT_CLASS(UProxyBitmapMaterial)
IMPLEMENT_CLASS(UFinalBlend)
