// Loads arbitrary bytes as stored bytecode: a script size, then expressions
// read through a package-style archive. Damaged code must end in the fatal
// error it reports (thrown here by the error device), never in a crash,
// an overrun or a sanitizer report.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/XnPackage.h"
#include "fuzz/support/FuzzObjects.h"
#include "tests/fixtures/NameArchive.h"
#include "tests/fixtures/StructFixture.h"
#include "tests/fixtures/ThrowingError.h"

namespace
{
UStruct* Holder()
{
    static UStruct* Struct = nullptr;
    if (FuzzStartObjects())
        Struct = MakeStruct("FuzzScript");
    return Struct;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 2 || Size > 1 << 16)
        return 0;
    UStruct* S = Holder();
    // The first two bytes give the in-memory size the loader would store.
    const INT ScriptSize = Data[0] | (Data[1] << 8);
    TArray<BYTE> Bytes;
    Bytes.Add((INT)Size - 2);
    if (Size > 2)
        appMemcpy(Bytes.GetData(), Data + 2, (INT)Size - 2);

    S->Script.Empty();
    if (ScriptSize)
        S->Script.AddZeroed(ScriptSize);
    FNameReader Reader(Bytes);
    // Only while the input runs: teardown at exit keeps the normal device.
    static FThrowingError Error;
    FOutputDeviceError* Saved = GError;
    GError = &Error;
    try
    {
        INT Code = 0;
        while (Code < ScriptSize && !Reader.ErrorFlag)
            S->SerializeExpr(Code, Reader);
        // What loaded walks again in memory and saves without complaint.
        if (!Reader.ErrorFlag && Code == ScriptSize)
        {
            FArchive Walk;
            FNameWriter Writer;
            for (INT At = 0; At < ScriptSize;)
                S->SerializeExpr(At, Walk);
            for (INT At = 0; At < ScriptSize;)
                S->SerializeExpr(At, Writer);
        }
    }
    catch (const std::string&)
    {
    }
    GError = Saved;
    return 0;
}
