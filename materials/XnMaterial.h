// The material classes as far as the heat-vision drawing reads them.
#pragma once

#include "core/XnClass.h"
#include "core/XnCoords.h"

// The base of every material. Least form: the heat-vision fields and the flag
// word; the rest of the record (fallback) and the query interface come with
// the material family.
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
    DWORD bUseFallback : 1;
    DWORD bValidated : 1;
    // Never asks to be sorted, whatever its blending.
    DWORD bNoSorting : 1;
    // Made by the program for its own drawing and dropped at the next
    // garbage collection.
    DWORD bTemporary : 1;
    // Drawers mark the stencil (reference, mask and write mask 0x80) under it.
    DWORD bStencilWriter : 1;
    DWORD : 27;
    // Not drawn in heat vision when it is the innermost material of a chain.
    BYTE bHiddenInThermal;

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

// A material that sets a whole drawing state. Least form: the blending and
// the flag byte, whose bit 1 draws wireframe.
class UShader : public UMaterial
{
    DECLARE_CLASS(UShader, UMaterial, 0, Engine)

public:
    BYTE OutputBlending;
    BYTE : 1;
    BYTE bWireframe : 1;
    BYTE : 6;

    UShader() {}
};

// Hands the wrapped material to the device's skinning program.
class UGPUSkinningMaterial : public UModifier
{
    DECLARE_CLASS(UGPUSkinningMaterial, UModifier, 0, Engine)

public:
    UGPUSkinningMaterial() {}
};

// A modifier of texture coordinates. Least form: the coordinate source and
// the byte after it.
class UTexModifier : public UModifier
{
    DECLARE_CLASS(UTexModifier, UModifier, 0, Engine)

public:
    BYTE TexCoordSource;
    BYTE TexCoordCount;

    UTexModifier() {}
};

// Generated environment-map coordinates: type 0, 1 or 2.
class UTexEnvMap : public UTexModifier
{
    DECLARE_CLASS(UTexEnvMap, UTexModifier, 0, Engine)

public:
    BYTE EnvMapType;

    UTexEnvMap() {}
};

// Coordinates through a matrix its owner sets.
class UTexMatrix : public UTexModifier
{
    DECLARE_CLASS(UTexMatrix, UTexModifier, 0, Engine)

public:
    FMatrix M;

    UTexMatrix() {}
};
