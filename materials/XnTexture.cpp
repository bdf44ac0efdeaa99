#include "materials/XnTexture.h"

IMPLEMENT_CLASS(UTexture)
