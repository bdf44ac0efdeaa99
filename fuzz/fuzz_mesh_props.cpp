// Feeds damaged rigid-body mesh properties to their loader: the first byte
// picks the form, the rest taken as stored data (0) or as edits (offset
// high and low byte, value) to the stored form of the sample disc's chain
// properties (1). What loads is saved and loaded again, and must come back
// the same size.
#include <cstddef>
#include <cstdint>

#include "core/FBufferArchive.h"
#include "core/XnName.h"
#include "fuzz/support/FuzzObjects.h"
#include "physics/KScript.h"
#include "tools/SampleDisc.h"
#include "world/XnEngineClasses.h"

namespace
{
UKMeshProps* Props;
TArray<BYTE> Sound;

void StartOnce()
{
    if (!FuzzStartObjects(&RegisterEngineClasses))
        return;
    UKMeshProps* Sample = BuildSampleChainProps((UObject*)UObject::GetTransientPackage());
    FBufferArchive Writer;
    Sample->Serialize(Writer);
    Sound = Writer.Bytes;
    Props = (UKMeshProps*)UObject::StaticConstructObject(UKMeshProps::StaticClass());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1 || Size > 1 << 14)
        return 0;
    StartOnce();
    TArray<BYTE> Bytes;
    if (Data[0] & 1)
    {
        Bytes = Sound;
        for (size_t i = 1; i + 3 <= Size; i += 3)
        {
            const INT Offset = (Data[i] << 8 | Data[i + 1]) % (Bytes.Num() + 1);
            if (Offset < Bytes.Num())
                Bytes(Offset) = Data[i + 2];
        }
    }
    else
    {
        Bytes.Add((INT)Size - 1);
        appMemcpy(Bytes.GetData(), Data + 1, (INT)Size - 1);
    }

    FBufferReader Reader(Bytes);
    Props->Serialize(Reader);
    FBufferArchive Saved;
    Props->Serialize(Saved);
    FBufferReader Again(Saved.Bytes);
    Props->Serialize(Again);
    if (Again.ErrorFlag || Again.Offset != Saved.Bytes.Num())
        __builtin_trap();
    return 0;
}
