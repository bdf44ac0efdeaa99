// Loads arbitrary bytes as a tagged property list into an instance of a
// struct with a property of every kind, then exports, copies and destroys the
// values: nothing may crash, overrun or leak into a sanitizer report.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/XnPackage.h"
#include "fuzz/support/FuzzObjects.h"
#include "tests/fixtures/NameArchive.h"
#include "tests/fixtures/StructFixture.h"

namespace
{
UStruct* EveryKind()
{
    static UStruct* Struct = nullptr;
    if (FuzzStartObjects())
        Struct = MakeEveryKindStruct("FuzzEveryKind");
    return Struct;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size > 1 << 16)
        return 0;
    UStruct* S = EveryKind();
    TArray<BYTE> Bytes;
    Bytes.Add((INT)Size);
    if (Size)
        appMemcpy(Bytes.GetData(), Data, (INT)Size);

    std::vector<BYTE> Value(S->PropertiesSize, 0), Copy(S->PropertiesSize, 0);
    FNameReader Reader(Bytes);
    S->SerializeTaggedProperties(Reader, Value.data(), nullptr);

    static std::vector<char> Text(PROPERTY_TEXT_SIZE);
    for (TFieldIterator<UProperty> It(S); It; ++It)
        for (INT i = 0; i < It->ArrayDim; i++)
            It->ExportText(i, Text.data(), Value.data(), nullptr, 0);
    for (TFieldIterator<UProperty> It(S); It; ++It)
        It->CopyCompleteValue(Copy.data() + It->Offset, Value.data() + It->Offset);
    DestroyValues(S, Value.data());
    DestroyValues(S, Copy.data());
    return 0;
}
