// UTexture: a bitmap material. Least form: the class alone, so that loaders
// and the HUD's texture manager can name it.
#pragma once

#include "materials/XnMaterial.h"

class UTexture : public UMaterial
{
    DECLARE_CLASS(UTexture, UMaterial, 0, Engine)

public:
    UTexture() {}
};
