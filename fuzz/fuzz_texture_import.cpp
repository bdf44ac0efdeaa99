// Imports arbitrary bytes as an image file through the texture factory into
// the transient package, then runs what an imported texture goes through:
// PostLoad again, and its render resource's level range, raw data and every
// level read into 32-bit colour, its own format and DXT blocks. A refusal
// must leave nothing made. The texture's name (by the input's length) is
// sometimes a numbered one beside a standing sibling, so the animation links
// are made too. Seeds: the sample images of tools/SampleImages.
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "fuzz/support/FuzzObjects.h"
#include "materials/XnTexture.h"
#include "materials/XnTextureFactory.h"
#include "world/XnEngineClasses.h"

namespace
{
UTextureFactory* Factory;
UTexture* Sibling;

void StartOnce()
{
    if (!FuzzStartObjects(&RegisterEngineClasses))
        return;
    Factory = ConstructObject<UTextureFactory>(UTextureFactory::StaticClass(),
                                               (UObject*)UObject::GetTransientPackage());
    Sibling = ConstructObject<UTexture>(UTexture::StaticClass(), (UObject*)UObject::GetTransientPackage(),
                                        FName("Fuzz_A01"));
}

INT LiveObjects()
{
    INT Count = 0;
    for (UObject* Object : UObject::GObjObjects)
        Count += Object != nullptr;
    return Count;
}

void Touch(UTexture* T)
{
    T->PostLoad();
    FStaticTexture* R = T->RenderInterface;
    R->GetRevision();
    const INT First = R->GetFirstMip(), Count = R->GetNumMips();
    for (INT Mip = First; Mip < Count; Mip++)
        R->GetRawTextureData(Mip);
    std::vector<BYTE> Dest;
    for (INT Mip = 0; Mip < T->Mips.Num(); Mip++)
    {
        const INT W = std::max(T->Mips(Mip).USize, 4), H = std::max(T->Mips(Mip).VSize, 4);
        const INT Stride = W * 4;
        Dest.assign((size_t)Stride * H, 0);
        R->GetTextureData(Mip, Dest.data(), Stride, TEXF_RGBA8, 0);
        R->GetTextureData(Mip, Dest.data(), Stride, (ETextureFormat)T->Format, 0);
        R->GetTextureData(Mip, Dest.data(), Stride, TEXF_DXT1, 0);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size > 1 << 18)
        return 0;
    StartOnce();
    static const char* const Names[] = {"FuzzImage", "Fuzz_A00", "Fuzz_A02", "Fuzz_a00"};
    const INT Before = LiveObjects();
    // The bytes in a block of their own, so a read past them is caught.
    std::vector<BYTE> Bytes(Data, Data + Size);
    const BYTE* Buffer = Bytes.data();
    const BYTE* End = Buffer + Size;
    UObject* Made = Factory->FactoryCreateBinary(UTexture::StaticClass(), (UObject*)UObject::GetTransientPackage(),
                                                 FName(Names[Size % 4]), OF_Public, nullptr, "", Buffer, End, nullptr);
    if (!Made)
    {
        if (LiveObjects() != Before || Buffer != Bytes.data())
            __builtin_trap(); // a refusal made something or moved the buffer
        return 0;
    }
    if (Buffer < Bytes.data() || Buffer > End)
        __builtin_trap();
    UTexture* T = Cast<UTexture>(Made);
    if (!T)
        __builtin_trap();
    Touch(T);
    // The palettes made on the way (the imported one and PostLoad's grey
    // one), then the texture; the standing sibling's link goes with it.
    for (UObject* Object : UObject::GObjObjects)
        if (Object && Object != T && Object->IsA(UPalette::StaticClass()) &&
            Object->GetOuter() == (UObject*)UObject::GetTransientPackage())
            delete Object;
    Sibling->AnimNext = nullptr;
    delete T;
    // Unnamed palettes count up from 0 again: names are never freed.
    UPalette::StaticClass()->UniqueCounter = 0;
    return 0;
}
