// The material classes as far as the heat-vision drawing reads them.
#pragma once

#include "core/XnClass.h"

// The base of every material. Least form: only the heat-vision fields; the
// rest of the record (fallback, default material, flags) and the query
// interface come with the material family.
class UMaterial : public UObject
{
    DECLARE_ABSTRACT_CLASS(UMaterial, UObject, CLASS_Abstract, Engine)
    static void InternalConstructor(void* X) { UObject::InternalConstructor(X); }

public:
    // Heat value drawn for the material in heat vision.
    BYTE HeatLevel;
    // The material the heat table is referenced against; none: the device's
    // default.
    UMaterial* HeatReferenceMaterial;
    // Drawn in place of this material in heat vision; may be null.
    UMaterial* HeatOverrideMaterial;
    // Of the class default: the material of a hit on a surface that has none.
    UMaterial* DefaultMaterial;

    UMaterial() {}
    // Whether the material blends with what lies behind it. Least form: no
    // material does until the material family lands.
    virtual UBOOL IsTransparent() { return 0; }
};

// A material that wraps another and changes how it is drawn.
class UModifier : public UMaterial
{
    DECLARE_CLASS(UModifier, UMaterial, 0x200000, Engine)

public:
    // The wrapped material; may be null.
    UMaterial* Material;

    UModifier() {}
};

class FRenderResource;

// A material over a texture of the render device that it does not own.
// Least form: the texture and the material's flag bits.
class UProxyBitmapMaterial : public UMaterial
{
    DECLARE_CLASS(UProxyBitmapMaterial, UMaterial, 0, Engine)

public:
    FRenderResource* TextureInterface;
    DWORD MaterialFlags;

    UProxyBitmapMaterial() {}
};

// The last modifier of a material: how it blends into the frame buffer.
// Least form: the blending mode and the flag bits.
class UFinalBlend : public UModifier
{
    DECLARE_CLASS(UFinalBlend, UModifier, 0, Engine)

public:
    BYTE FrameBufferBlending;
    DWORD BlendFlags;

    UFinalBlend() {}
};
