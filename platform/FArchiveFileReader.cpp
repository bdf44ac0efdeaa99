/*
 * Serves reads of a host file from a window of it held in Buffer, which covers file positions
 * BufferBase up to BufferBase + BufferCount. Serialize copies from the window, refills it at Pos
 * when Pos lies outside, or reads big requests straight into the caller's memory. Seek only moves
 * Pos, so returning to a place inside the window costs no host call. Once ErrorFlag is set, reads
 * yield zeros.
 */
#include "platform/FArchiveFileReader.h"

#include "console/HostFileIo.h"

FArchiveFileReader::FArchiveFileReader(INT InFile, INT InSize, FOutputDevice* InError)
    : File(InFile), Error(InError), Size(InSize), Pos(0), BufferBase(0), BufferCount(0)
{
    Loading = 1;
    Persistent = 1;
}

FArchiveFileReader::~FArchiveFileReader()
{
    Close();
}

bool FArchiveFileReader::ReadAt(INT Offset, void* Dest, INT Count)
{
    // Seeks before each read, because Pos moves without the descriptor following it.
    return File >= 0 && sceLseek(File, Offset, SCE_SEEK_SET) == Offset && sceRead(File, Dest, Count) == Count;
}

void FArchiveFileReader::Serialize(void* V, INT Length)
{
    // Most reads are a few bytes inside the buffer (a loader reads field by
    // field): served without the general path's checks and loop.
    const INT Offset = Pos - BufferBase;
    // If Pos lies beyond the window, BufferCount - Offset is negative and the length test fails.
    if (!ErrorFlag && Offset >= 0 && Length >= 0 && Length <= BufferCount - Offset)
    {
        if (Length == 1)
            *(BYTE*)V = Buffer[Offset];
        else
            appMemcpy(V, Buffer + Offset, Length);
        Pos += Length;
        return;
    }
    // Pos stays within 0..Size, so Size - Pos cannot overflow as Pos + Length could. A read too
    // long for the file delivers nothing, not even its valid part, and leaves Pos alone.
    if (Length < 0 || ErrorFlag || Length > Size - Pos)
    {
        ErrorFlag = 1;
        if (Length > 0)
            appMemset(V, 0, Length);
        return;
    }
    BYTE* Dest = (BYTE*)V;
    while (Length > 0)
    {
        if (Pos >= BufferBase && Pos < BufferBase + BufferCount)
        {
            const INT Avail = BufferBase + BufferCount - Pos;
            const INT Copy = Length < Avail ? Length : Avail;
            appMemcpy(Dest, Buffer + (Pos - BufferBase), Copy);
            Pos += Copy;
            Dest += Copy;
            Length -= Copy;
            continue;
        }
        // With 384 bytes left in the window, a read of 20000 copies those first, then fetches the
        // other 19616 directly.
        if (Length >= BUFFER_SIZE)
        {
            // A large read skips the buffer.
            if (!ReadAt(Pos, Dest, Length))
                break;
            Pos += Length;
            return;
        }
        BufferBase = Pos;
        BufferCount = Size - Pos < BUFFER_SIZE ? Size - Pos : BUFFER_SIZE;
        if (!ReadAt(BufferBase, Buffer, BufferCount))
        {
            // Marks the window empty, since Buffer may be only partly overwritten.
            BufferCount = 0;
            break;
        }
    }
    if (Length > 0)
    {
        // The file gave fewer bytes than it had when it was opened.
        ErrorFlag = 1;
        appMemset(Dest, 0, Length);
    }
}

void FArchiveFileReader::Seek(INT InPos)
{
    if (InPos < 0 || InPos > Size)
    {
        ErrorFlag = 1;
        return;
    }
    Pos = InPos;
}

UBOOL FArchiveFileReader::Close()
{
    if (File >= 0)
    {
        sceClose(File);
        File = -1;
    }
    return !ErrorFlag;
}
