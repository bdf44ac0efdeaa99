// Feeds arbitrary bytes to FBufferReader: compact indices, strings and arrays
// of integers, strings and bytes, in an order the input's first byte picks.
#include <cstddef>
#include <cstdint>

#include "core/FBufferArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size == 0 || Size > 1 << 20)
        return 0;
    TArray<BYTE> Bytes;
    Bytes.Add((INT)Size);
    appMemcpy(Bytes.GetData(), Data, (INT)Size);

    FBufferReader Reader(Bytes);
    BYTE Plan = 0;
    Reader << Plan;
    Reader.MaxStringLength = (Plan & 0x80) ? 64 : 0;
    for (INT Step = 0; !Reader.AtEnd() && Step < 64; Step++)
    {
        switch ((Plan + Step) % 6)
        {
        case 0:
        {
            // The reader's in-place decoding against the generic byte path.
            FBufferReader Generic(Bytes);
            Generic.Offset = Reader.Offset;
            INT Slow = 0;
            static_cast<FArchive&>(Generic) << AR_INDEX(Slow);
            FCompactIndex Index;
            Reader << Index;
            if (Index.Value != Slow || Reader.Offset != Generic.Offset)
                __builtin_trap();
            break;
        }
        case 1:
        {
            FString Str;
            Reader << Str;
            // A loaded string is terminated within its count.
            if (Str.Count && ((const char*)Str.GetData())[Str.Count - 1] != 0)
                __builtin_trap();
            break;
        }
        case 2:
        {
            TArray<INT> Ints;
            Reader << Ints;
            break;
        }
        case 3:
        {
            TArray<FString> Strings;
            Reader << Strings;
            break;
        }
        case 4:
        {
            TArray<BYTE> Loaded;
            Reader << Loaded;
            break;
        }
        case 5:
        {
            // The generic path that every other archive takes.
            INT Value = 0;
            static_cast<FArchive&>(Reader) << AR_INDEX(Value) << Value;
            break;
        }
        }
    }
    return 0;
}
