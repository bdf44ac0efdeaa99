/*
 * Defines the shadow buffer flag and registers the render device class, whose StaticConstructor
 * exposes its settings as config properties.
 */
#include "engine/XnRenderDevice.h"

#include "core/XnProp.h"

IMPLEMENT_CLASS(URenderDevice)

UBOOL GUsingZolvaTexturesInShadowBuffer = 0;

void URenderDevice::StaticConstructor()
{
    // The class defaults start cleared, the first flag byte with them.
    UClass* Class = GetClass();
    // Creating the property with Class as its outer attaches it to the class; CPP_PROPERTY ties it
    // to the C++ member, so the declared types must agree.
    new (Class, FName("UseCompressedLightmaps"), OF_Public)
        UBoolProperty(CPP_PROPERTY(UseCompressedLightmaps), "Client", PF_Config);
    new (Class, FName("DetailTextures"), OF_Public) UBoolProperty(CPP_PROPERTY(DetailTextures), "Client", PF_Config);
    new (Class, FName("DescFlags"), OF_Public) UIntProperty(CPP_PROPERTY(DescFlags), "Client", PF_Config);
    new (Class, FName("Description"), OF_Public) UStrProperty(CPP_PROPERTY(Description), "Client", PF_Config);
    new (Class, FName("HighDetailActors"), OF_Public)
        UBoolProperty(CPP_PROPERTY(HighDetailActors), "Client", PF_Config);
}
