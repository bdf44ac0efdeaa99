// Feeds arbitrary bytes to FArchiveFileReaderCompressed as the raw file:
// reads of sizes the input's first byte picks until the stream ends or fails.
// After a bad block every read must hand out zeros.
#include <cstddef>
#include <cstdint>

#include "core/FBufferArchive.h"
#include "core/FOutputDevice.h"
#include "platform/FArchiveFileCompressed.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size == 0 || Size > 1 << 20)
        return 0;
    const BYTE Plan = Data[0];
    TArray<BYTE> Bytes;
    Bytes.Add((INT)Size - 1);
    if (Size > 1)
        appMemcpy(Bytes.GetData(), Data + 1, (INT)Size - 1);

    FArchiveFileReaderCompressed Reader(new FBufferReader(Bytes), GNull);
    static BYTE Out[3 * COMPRESSED_BLOCK_SIZE];
    const INT Sizes[4] = { 1, 1 + (Plan & 0x3F), 1000 + Plan * 7, 3 * COMPRESSED_BLOCK_SIZE };
    // Bounded: a tiny input may announce many full blocks.
    INT Handed = 0;
    for (INT Step = 0; !Reader.AtEnd() && Handed < (8 << 20); Step++)
    {
        const INT Length = Sizes[((Plan >> 6) + Step) & 3];
        Reader.Serialize(Out, Length);
        Handed += Length;
        if (Reader.CriticalErrorFlag)
        {
            // Everything after a bad block reads as zeros.
            appMemset(Out, 0xCC, 64);
            Reader.Serialize(Out, 64);
            for (INT i = 0; i < 64; i++)
                if (Out[i] != 0)
                    __builtin_trap();
            if (!Reader.AtEnd())
                __builtin_trap();
            break;
        }
    }
    Reader.Close();
    return 0;
}
