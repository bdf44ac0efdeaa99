// UTextureFactory: makes a texture from an image file held in memory (BMP,
// PCX, TGA, or DDS with DXT1, DXT3 or DXT5 blocks), recognised by its bytes.
// Each refusal writes one warning to the feedback device and answers null,
// having made nothing: every size a header gives is checked against the data
// and the largest texture before anything is constructed.
#pragma once

#include "core/XnTextBuffer.h"

class UTextureFactory : public UFactory
{
    DECLARE_CLASS(UTextureFactory, UFactory, 0, Editor)
    static const char* StaticConfigName() { return "System"; }

public:
    UTextureFactory() {}
    // The supported class and format list; not a create-new factory.
    void StaticConstructor();

    // The new texture in InParent (Class, a texture class, with Name and
    // Flags; 8-bit images with a palette, the rest in their own format, DDS
    // with every stored level), linked into its _Ann animation chain; or
    // null after a warning to Warn. On success Buffer moves past the PCX
    // header or past the DDS data used. Context and Type are not read.
    UObject* FactoryCreateBinary(UClass* Class, UObject* InParent, FName Name, unsigned int Flags, UObject* Context,
                                 const char* Type, const BYTE*& Buffer, const BYTE* BufferEnd,
                                 FFeedbackContext* Warn) override;
};
