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
