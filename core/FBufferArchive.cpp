/*
 * Holds the out-of-line paths of the memory archives: growing writes and failed reads.
 */
#include "core/FBufferArchive.h"

#include <climits>

void FBufferWriter::Serialize(void* V, INT Length)
{
    if (Length == 0)
        return;
    // Subtracting avoids overflowing Offset + Length.
    if (Length < 0 || Offset < 0 || Length > INT_MAX - Offset)
    {
        ErrorFlag = 1;
        return;
    }
    const INT End = Offset + Length;
    const INT OldCount = Target.Count;
    if (End > OldCount)
    {
        Target.Add(End - OldCount);
        // With 4 bytes held, writing 2 at offset 10 adds 8 and zeroes bytes 4 to 9.
        if (Offset > OldCount)
            appMemset(&Target(OldCount), 0, Offset - OldCount);
    }
    appMemcpy(&Target(Offset), V, Length);
    Offset = End;
}

void FBufferReader::ReadPastEnd(void* V, INT Length)
{
    ErrorFlag = 1;
    if (Length > 0)
        appMemset(V, 0, Length);
    Offset = Source.Count;
}
