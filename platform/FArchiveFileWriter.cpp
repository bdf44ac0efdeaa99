/*
 * Gathers writes in Buffer and passes them to a host file in larger pieces. Pos is the position
 * the caller sees and runs ahead of the descriptor by the bytes still buffered, which is why Seek
 * and Close flush first. After the first error nothing more is written, but Close still releases
 * the descriptor.
 */
#include "platform/FArchiveFileWriter.h"

#include "console/HostFileIo.h"
#include "console/KeptState.h"
#include "core/FOutputDevice.h"

#include <cerrno>

// Whether the development host is there; kept across a restart in place.
XN_KEPT UBOOL PSX2Host = 1;

FArchiveFileWriter::FArchiveFileWriter(INT InFile, FOutputDevice* InError, INT InPos)
    : File(InFile), Error(InError), Pos(InPos), BufferCount(0)
{
    Saving = 1;
    Persistent = 1;
}

FArchiveFileWriter::~FArchiveFileWriter()
{
    Close();
}

void FArchiveFileWriter::Serialize(void* V, INT Length)
{
    // Compared this way round so that nothing overflows: at Pos 0x7FFFFFF0 a write of 15 bytes
    // passes and one of 16 fails.
    if (Length < 0 || Length > 0x7FFFFFFF - Pos)
    {
        // No 32-bit position lies past the end of this write.
        ErrorFlag = 1;
        return;
    }
    Pos += Length;
    const BYTE* Src = (const BYTE*)V;
    while (Length > 0 && !ErrorFlag)
    {
        const INT Copy = Length < BUFFER_SIZE - BufferCount ? Length : BUFFER_SIZE - BufferCount;
        appMemcpy(Buffer + BufferCount, Src, Copy);
        BufferCount += Copy;
        Src += Copy;
        Length -= Copy;
        // Flushing as soon as the buffer is full leaves room on every pass, so Copy is at least 1
        // and the loop advances.
        if (BufferCount == BUFFER_SIZE)
            Flush();
    }
}

void FArchiveFileWriter::Fail(INT HostError)
{
    // The first failure is the one worth telling.
    if (!ErrorFlag && Error)
        Error->Logf("Failed to write file: %s", HostFileIoErrorText(HostError));
    ErrorFlag = 1;
}

void FArchiveFileWriter::Flush()
{
    if (BufferCount && PSX2Host && File >= 0 && !ErrorFlag)
    {
        const INT Wrote = sceWrite(File, Buffer, BufferCount);
        // A short write brings no error code from the host, so a negative EIO stands for it.
        if (Wrote != BufferCount)
            Fail(Wrote < 0 ? Wrote : -EIO);
    }
    BufferCount = 0;
}

void FArchiveFileWriter::Seek(INT InPos)
{
    if (InPos < 0)
    {
        ErrorFlag = 1;
        return;
    }
    if (PSX2Host && InPos != Pos)
    {
        // The buffered bytes belong before the old position; moved first, the descriptor would put
        // them at InPos.
        Flush();
        // With the file closed or already failed, Moved equals InPos, so no further failure is
        // raised.
        const INT Moved = File >= 0 && !ErrorFlag ? sceLseek(File, InPos, SCE_SEEK_SET) : InPos;
        if (Moved != InPos)
            Fail(Moved < 0 ? Moved : -EIO);
    }
    Pos = InPos;
}

UBOOL FArchiveFileWriter::Close()
{
    if (File >= 0)
    {
        if (PSX2Host)
            Flush();
        const INT Closed = sceClose(File);
        if (Closed < 0)
            Fail(Closed);
        File = -1;
    }
    BufferCount = 0;
    return !ErrorFlag;
}
