/*
 * Packs a byte stream into independent zlib blocks and unpacks it again. On the way out, bytes
 * gather in Buffer and a flush turns them into one or more blocks for Inner; on the way in, one
 * header and its payload at a time come from Inner, inflate into Buffer and are copied out from
 * there. Block borders mean nothing to callers, so one read may span blocks that came from several
 * writes. Both directions run strictly forward, and the last partial block reaches Inner only on a
 * flush or the close.
 */
#include "platform/FArchiveFileCompressed.h"

#include <zlib.h>

#include "core/FOutputDevice.h"
#include "platform/FOutputDevicePSX2Log.h"

/*-----------------------------------------------------------------------------
	FArchiveFileWriterCompressed.
-----------------------------------------------------------------------------*/

FArchiveFileWriterCompressed::FArchiveFileWriterCompressed(FArchive* InInner, FOutputDevice* InError)
    : Inner(InInner), Error(InError), Count(0)
{
    Saving = 1;
    Persistent = 1;
}

// The result of this Close is lost, so a caller that must know whether the data got out calls
// Close itself first; the second call then finds Inner null and does nothing.
FArchiveFileWriterCompressed::~FArchiveFileWriterCompressed()
{
    Close();
}

void FArchiveFileWriterCompressed::Serialize(void* V, INT Length)
{
    if (Length <= 0)
        return;
    if (!Inner)
    {
        // Written after the close: nothing can take the bytes.
        ErrorFlag = 1;
        return;
    }
    const BYTE* Src = (const BYTE*)V;
    // A write that exactly fills Buffer leaves it full until the next write
    // or the close.
    while (Length > COMPRESSED_BLOCK_SIZE - Count)
    {
        // With Count 16000 and Length 1000, Room is 384: those bytes complete the block, Flush
        // empties it, and the remaining 616 are buffered after the loop.
        const INT Room = COMPRESSED_BLOCK_SIZE - Count;
        appMemcpy(Buffer + Count, Src, Room);
        Count += Room;
        Src += Room;
        Length -= Room;
        Flush();
    }
    appMemcpy(Buffer + Count, Src, Length);
    Count += Length;
}

void FArchiveFileWriterCompressed::Flush()
{
    if (Count > 0 && Inner)
        WriteBlock(Buffer, Count);
    // Serialize's loop depends on this reset: with Count still at the block size, Room would be 0
    // and the loop would never advance.
    Count = 0;
}

void FArchiveFileWriterCompressed::WriteBlock(const BYTE* Data, INT Size)
{
    // compress takes the room available in Length and returns the bytes produced there. The room
    // is larger than a block so that data which grows a little under compression still succeeds
    // and can be split below.
    uLongf Length = COMPRESSED_WRITER_ROOM;
    if (compress(Block + COMPRESSED_HEADER_SIZE, &Length, Data, (uLong)Size) != Z_OK)
        appErrorf("zlib: compress failed");
    if (Length > COMPRESSED_BLOCK_SIZE)
    {
        // Larger than a reader's buffer: two halves each compress to less.
        const INT Half = Size / 2;
        // The halves go out in stream order, because the reader simply joins blocks. Taking Size -
        // Half for the second keeps an odd byte: 16383 splits into 8191 and 8192. Each call reuses
        // Block, so nothing of the oversized result may be needed afterwards.
        WriteBlock(Data, Half);
        WriteBlock(Data + Half, Size - Half);
        return;
    }
    appPutLE32(Block, (DWORD)Size);
    appPutLE32(Block + 4, (DWORD)Length);
    Inner->Serialize(Block, (INT)Length + COMPRESSED_HEADER_SIZE);
    if (Inner->ErrorFlag)
        ErrorFlag = 1;
}

UBOOL FArchiveFileWriterCompressed::Close()
{
    if (Inner)
    {
        // Must come before Inner closes, or the bytes still in Buffer would be lost.
        Flush();
        if (!Inner->Close())
            ErrorFlag = 1;
        delete Inner;
        Inner = nullptr;
    }
    return !ErrorFlag;
}

void FArchiveFileWriterCompressed::Seek(INT)
{
    appErrorf("Can't seek compressed file");
}

/*-----------------------------------------------------------------------------
	FArchiveFileReaderCompressed.
-----------------------------------------------------------------------------*/

FArchiveFileReaderCompressed::FArchiveFileReaderCompressed(FArchive* InInner, FOutputDevice* InError)
    : Inner(InInner), Error(InError), Pos(0), BufferPos(0), BufferCount(0)
{
    Loading = 1;
    Persistent = 1;
    // Tell and TotalSize are the raw reader's compressed positions.
    SizeCountsContent = 0;
}

FArchiveFileReaderCompressed::~FArchiveFileReaderCompressed()
{
    Close();
}

void FArchiveFileReaderCompressed::Serialize(void* V, INT Length)
{
    if (Length <= 0)
    {
        if (Length < 0)
            ErrorFlag = 1;
        return;
    }
    BYTE* Dest = (BYTE*)V;
    // Added as unsigned so that the count wraps, where a signed overflow would be undefined.
    Pos = (INT)((DWORD)Pos + (DWORD)Length);
    while (Length > 0)
    {
        // With 100 bytes buffered and 300 wanted, the 100 are copied, a block is loaded and the
        // loop goes round for the other 200. An exact fit takes the other branch, so no block is
        // loaded before a byte of it is needed.
        if (BufferCount < Length)
        {
            if (BufferCount > 0)
            {
                appMemcpy(Dest, Buffer + BufferPos, BufferCount);
                Dest += BufferCount;
                Length -= BufferCount;
                BufferPos += BufferCount;
                BufferCount = 0;
            }
            if (!LoadBlock())
            {
                // Only the part not delivered is zeroed; bytes already copied from earlier blocks
                // stay in the caller's memory.
                appMemset(Dest, 0, Length);
                return;
            }
        }
        else
        {
            appMemcpy(Dest, Buffer + BufferPos, Length);
            BufferPos += Length;
            BufferCount -= Length;
            Length = 0;
        }
    }
}

UBOOL FArchiveFileReaderCompressed::LoadBlock()
{
    // Long loads read compressed files: the loading bar moves on meanwhile.
    Progress();
    // After a bad block the next block's start is unknown.
    if (CriticalErrorFlag)
        return 0;
    if (!Inner)
        return BadBlock("read after the close");

    BYTE Header[COMPRESSED_HEADER_SIZE];
    Inner->Serialize(Header, COMPRESSED_HEADER_SIZE);
    if (Inner->ErrorFlag)
        return BadBlock("read past the end");
    // A stored size above 0x7FFFFFFF turns negative here and fails the "< 1" test. The upper
    // bounds must hold before the payload is read, since Compressed and Buffer are each one block
    // long.
    const INT Uncompressed = (INT)appGetLE32(Header);
    const INT CompressedSize = (INT)appGetLE32(Header + 4);
    if (Uncompressed < 1 || Uncompressed > COMPRESSED_BLOCK_SIZE || CompressedSize < 1 ||
        CompressedSize > COMPRESSED_BLOCK_SIZE)
        return BadBlock("bad block sizes %i, %i", Uncompressed, CompressedSize);

    // A raw reader that knows its size need not be read past its end.
    const INT At = Inner->Tell(), Size = Inner->TotalSize();
    if (At >= 0 && Size >= 0 && CompressedSize > Size - At)
        return BadBlock("a block of %i bytes runs past the end", CompressedSize);
    Inner->Serialize(Compressed, CompressedSize);
    if (Inner->ErrorFlag)
        return BadBlock("a block of %i bytes runs past the end", CompressedSize);

    // Going in, Produced is the limit for the output; coming out, it is the size reached. A stream
    // that inflates to more than its header states makes uncompress fail, and one that gives less
    // is caught by the comparison.
    uLongf Produced = (uLongf)Uncompressed;
    if (uncompress(Buffer, &Produced, Compressed, (uLong)CompressedSize) != Z_OK || Produced != (uLongf)Uncompressed)
        return BadBlock("zlib: uncompress failed (block sizes %i, %i)", Uncompressed, CompressedSize);
    BufferCount = Uncompressed;
    BufferPos = 0;
    return 1;
}

// Returns 0 in every case so that LoadBlock can fail with a single return statement. Emptying the
// buffer sends the next Serialize back to LoadBlock, which stops at the critical error, so a
// partly inflated Buffer is not handed out.
UBOOL FArchiveFileReaderCompressed::BadBlock(const char* Fmt, ...)
{
    char Why[256];
    va_list Args;
    va_start(Args, Fmt);
    appVsnprintf(Why, sizeof(Why), Fmt, Args);
    va_end(Args);
    GLog->Logf("Compressed file: %s", Why);
    SetCriticalError();
    BufferCount = 0;
    BufferPos = 0;
    return 0;
}

INT FArchiveFileReaderCompressed::Tell()
{
    return Inner ? Inner->Tell() : -1;
}

INT FArchiveFileReaderCompressed::TotalSize()
{
    return Inner ? Inner->TotalSize() : -1;
}

UBOOL FArchiveFileReaderCompressed::AtEnd()
{
    // Loading the last block already brings Inner to its end while up to 16384 bytes still wait in
    // Buffer, so both must be used up.
    return CriticalErrorFlag || (BufferCount == 0 && (!Inner || Inner->AtEnd()));
}

UBOOL FArchiveFileReaderCompressed::Close()
{
    if (Inner)
    {
        if (!Inner->Close())
            ErrorFlag = 1;
        delete Inner;
        Inner = nullptr;
    }
    return !ErrorFlag;
}

void FArchiveFileReaderCompressed::Seek(INT)
{
    appErrorf("Can't seek compressed file");
}
