// UTexture: a bitmap material. Least form: the class and its clamp modes, so
// that loaders and the HUD's texture manager can name it.
#pragma once

#include "materials/XnMaterial.h"

class UTexture : public UMaterial
{
    DECLARE_CLASS(UTexture, UMaterial, 0, Engine)

public:
    // How U and V behave outside 0..1: 0 wrap, 1 clamp.
    BYTE UClampMode;
    BYTE VClampMode;

    UTexture() {}
};
