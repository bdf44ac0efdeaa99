/*
 * Keeps saved files compressed in IOP memory, each in its own allocation of MEMFILE_IOP_SIZE
 * bytes. The manager looks a file up by name and hands out a writer or a reader for its
 * allocation. The writer deflates the data block by block, sends block 0 and then the header last,
 * and reports the sizes through Finished; the reader checks the header against those sizes and
 * inflates blocks on demand into two buffers. IopBlock, LastSize and ContentSize are the live copy
 * of the record Files[Selected], so Keep has to run before sizes are read from that record, and
 * Choose switches files.
 */
#include "platform/FMemFileManagerPSX2.h"

#include <zlib.h>

#include <new>

#include "console/IopMemory.h"
#include "console/KeptState.h"
#include "core/FOutputDevice.h"
#include "platform/IopLink.h"

QWORD GTicks = 0;
// Finish sets this from GTicks when a save succeeds, and the destructor of an opened reader copies
// it back into GTicks.
QWORD SavedTicks = 0;

namespace
{
// The record of the file in IOP memory: kept across a restart in place, like
// the IOP memory it describes.
XN_KEPT constinit TStaticInstance<FMemFileManagerPSX2> GMemFileManager;

// Clears the header in IOP memory. Static data lies in low memory, which the
// SIF DMA reaches.
alignas(16) const BYTE ZeroHeader[MEMFILE_HEADER_SIZE] = {};

INT Min(INT A, INT B)
{
    return A < B ? A : B;
}

// zlib's working memory comes from the engine heap.
voidpf ZlibAlloc(voidpf, uInt Items, uInt Size)
{
    // Multiplied in 64 bits, because 65536 items of 65536 bytes would wrap to 0 in 32 bits. The
    // null answer makes zlib report a lack of memory.
    const QWORD Bytes = (QWORD)Items * Size;
    return Bytes <= 0xFFFFFFFFu ? appMalloc((unsigned int)Bytes, "zlib") : nullptr;
}

void ZlibFree(voidpf, voidpf Block)
{
    appFree(Block);
}

// An archive object in engine memory; null (logged) when there is none.
void* AllocArchive(size_t Size, const char* Tag)
{
    void* Mem = appMalloc((unsigned int)Size, Tag);
    if (!Mem)
        GLog->Logf("In-memory file: no memory for %s", Tag);
    return Mem;
}
} // namespace

/*-----------------------------------------------------------------------------
	FMemFileManagerPSX2.
-----------------------------------------------------------------------------*/

FMemFileManagerPSX2* FMemFileManagerPSX2::Get()
{
    // The allocation is tried again on each call while there is none. The manager is returned even
    // when that fails, so users of IopBlock still have to test it.
    FMemFileManagerPSX2& Manager = GMemFileManager.Value;
    if (!Manager.IopBlock)
        Manager.TakeIopBlock();
    return &Manager;
}

UBOOL FMemFileManagerPSX2::TakeIopBlock()
{
    IopBlock = sceSifAllocIopHeap(MEMFILE_IOP_SIZE);
    if (!IopBlock)
    {
        GLog->Logf("In-memory file: no room for %i bytes of IOP memory", (INT)MEMFILE_IOP_SIZE);
        return 0;
    }
    // What the new memory contains is unknown; the zero header keeps ReadHeader from taking it for
    // a file.
    DropFile();
    return 1;
}

// Forgets the content of the selected file but keeps its name and its IOP memory. ContentSize
// becomes -1, since 0 is the size of a valid empty file. Clearing the header is enough: a total of
// 0 is refused by ReadHeader.
void FMemFileManagerPSX2::DropFile()
{
    LastSize = 0;
    ContentSize = -1;
    if (IopBlock)
        ssEEToIOP(ZeroHeader, IopBlock, MEMFILE_HEADER_SIZE);
    Keep();
}

void FMemFileManagerPSX2::Keep()
{
    FMemFileRecord& File = Files[Selected];
    File.IopBlock = IopBlock;
    File.LastSize = LastSize;
    File.ContentSize = ContentSize;
}

// Makes another record the selected one. Keep comes first, while Selected still names the old
// record; otherwise the live sizes of the old file would be lost.
void FMemFileManagerPSX2::Choose(INT Index)
{
    Keep();
    Selected = Index;
    IopBlock = Files[Index].IopBlock;
    LastSize = Files[Index].LastSize;
    ContentSize = Files[Index].ContentSize;
}

// Answers the index of the record, or -1. The empty name stands for the selected file, even when
// that has no content, so callers check the size themselves. Names match without regard to case.
INT FMemFileManagerPSX2::Find(const char* Filename) const
{
    if (!*Filename)
        return Selected;
    for (INT i = 0; i < MEMFILE_MAX_FILES; i++)
        if (Files[i].IopBlock && !appStricmp(Files[i].Name, Filename))
            return i;
    return -1;
}

UBOOL FMemFileManagerPSX2::Select(const char* Filename)
{
    const INT Index = Find(Filename);
    // For the selected file the live ContentSize counts, not the copy in its record. A file
    // without content cannot be selected.
    if (Index < 0 || (Index != Selected ? Files[Index].ContentSize : ContentSize) < 0)
        return 0;
    Choose(Index);
    return 1;
}

UBOOL FMemFileManagerPSX2::Holds(DWORD Block) const
{
    for (const FMemFileRecord& File : Files)
        if (File.IopBlock == Block)
            return 1;
    return Block && Block == IopBlock;
}

// The record is found by its IOP memory and not through Selected, because another file may have
// been selected while the writer was at work.
void FMemFileManagerPSX2::Finished(DWORD Block, INT Total, INT Content)
{
    for (INT i = 0; i < MEMFILE_MAX_FILES; i++)
        if (Files[i].IopBlock == Block || (i == Selected && IopBlock == Block))
        {
            // The file just written is the one the empty name reads.
            Choose(i);
            LastSize = Total;
            ContentSize = Content;
            Keep();
            return;
        }
}

FArchive* FMemFileManagerPSX2::CreateFileReader(const char* Filename, DWORD, FOutputDevice*)
{
    const INT Index = Find(Filename ? Filename : "");
    if (Index < 0)
        return nullptr;
    // Brings the record of the selected file up to date, as the sizes below are read from records
    // only.
    Keep();
    const FMemFileRecord& File = Files[Index];
    // ContentSize stays -1 from the creation of a writer until Finished, so a file that is still
    // being written, or whose save failed, cannot be opened.
    if (!File.IopBlock || File.ContentSize < 0)
        return nullptr;
    void* Mem = AllocArchive(sizeof(FArchiveMemFileReader), "PSX2FileReader");
    if (!Mem)
        return nullptr;
    FArchiveMemFileReader* Reader = new (Mem) FArchiveMemFileReader(File.IopBlock, File.ContentSize);
    if (!Reader->ReadHeader(File.LastSize))
    {
        delete Reader;
        return nullptr;
    }
    // Set only after the header was accepted, so deleting a refused reader above leaves GTicks
    // alone.
    Reader->Opened = 1;
    return Reader;
}

FArchive* FMemFileManagerPSX2::CreateFileWriter(const char* Filename, DWORD, FOutputDevice*)
{
    if (!Filename)
        Filename = "";
    // The terminator needs a place too, and a name cut short would no longer match in Find.
    if (appStrlen(Filename) >= MEMFILE_NAME_SIZE)
    {
        GLog->Logf("In-memory file: the name \"%s\" is too long", Filename);
        return nullptr;
    }
    INT Index = Find(Filename);
    if (Index < 0)
    {
        // A new name: the first block while it has none, else a block of its
        // own; without room the save fails and the other files stay.
        if (IopBlock && !Files[Selected].Name[0])
            Index = Selected;
        else
            for (INT i = 0; i < MEMFILE_MAX_FILES && Index < 0; i++)
                if (!Files[i].IopBlock && i != Selected)
                {
                    const DWORD Block = sceSifAllocIopHeap(MEMFILE_IOP_SIZE);
                    if (!Block)
                        break;
                    // The size -1 marks the record as having no content until its writer finishes.
                    Files[i] = FMemFileRecord{{}, Block, 0, -1};
                    Index = i;
                }
        if (Index < 0)
        {
            GLog->Logf("In-memory file: no room for the file \"%s\"", Filename);
            return nullptr;
        }
        appStrncpy(Files[Index].Name, Filename, MEMFILE_NAME_SIZE);
    }
    // From here on the live fields describe the file to write, which DropFile and the writer rely
    // on.
    if (Index != Selected)
        Choose(Index);
    if (!IopBlock)
        return nullptr;
    // Memory for the writer is taken before DropFile, so that running out of it does not cost the
    // old content.
    void* Mem = AllocArchive(sizeof(FArchiveMemFileWriter), "PSX2FileWriter");
    if (!Mem)
        return nullptr;
    // The writer overwrites the old file's blocks as it goes.
    DropFile();
    return new (Mem) FArchiveMemFileWriter(IopBlock);
}

INT FMemFileManagerPSX2::FileSize(const char* Filename)
{
    const INT Index = Find(Filename ? Filename : "");
    if (Index < 0)
        return -1;
    if (Index == Selected)
        return IopBlock && ContentSize >= 0 ? ContentSize : -1;
    return Files[Index].ContentSize;
}

/*-----------------------------------------------------------------------------
	FArchiveMemFileWriter.
-----------------------------------------------------------------------------*/

FArchiveMemFileWriter::FArchiveMemFileWriter(DWORD InIopBase)
    : IopBase(InIopBase), Block0Fill(0), Current(1), CurrentFill(0), Offsets{}, Position(0), ContentLength(0),
      Deflate(nullptr)
{
    Saving = 1;
    // Block 0 is stored whole: what was never written reads as zeros.
    appMemset(Block0, 0, sizeof(Block0));
}

FArchiveMemFileWriter::~FArchiveMemFileWriter()
{
    // Finish still compresses the last two blocks, so the zlib stream is released after it.
    Finish();
    if (Deflate)
    {
        deflateEnd(Deflate);
        appFree(Deflate);
    }
}

void FArchiveMemFileWriter::Finish()
{
    FMemFileManagerPSX2* Manager = FMemFileManagerPSX2::Get();
    // Stopping here or at a failure below leaves the header zeroed by DropFile, so a partial save
    // is never read as a file.
    if (CriticalErrorFlag || !Manager->Holds(IopBase))
        return;
    // The last block ends where block 0 begins.
    if (!FlushCurrent(0))
        return;
    // Block 0 is held back until now so that the caller can seek to 0 and rewrite the start of the
    // file. It goes out at its full size, however little of it was written.
    const INT Padded0 = StoreBlock(0, Block0, MEMFILE_BLOCK_SIZE, Offsets[0]);
    if (!Padded0)
        return;
    const INT Total = MEMFILE_HEADER_SIZE + Offsets[0] + Padded0;
    // Offsets were counted from the end of the header and now count from the start of the IOP
    // memory. Entries past Current stay 0, which ReadHeader checks.
    for (INT i = 0; i <= Current; i++)
        Offsets[i] += MEMFILE_HEADER_SIZE;

    appMemset(Scratch, 0, MEMFILE_HEADER_SIZE);
    appPutLE32(Scratch, (DWORD)Total);
    for (INT i = 0; i < MEMFILE_MAX_BLOCKS; i++)
        appPutLE32(Scratch + 4 + 4 * i, (DWORD)Offsets[i]);
    // The header goes last, once the blocks it describes have been sent.
    ssEEToIOP(Scratch, IopBase, MEMFILE_HEADER_SIZE);

    Manager->Finished(IopBase, Total, ContentLength);
    SavedTicks = GTicks;
}

void FArchiveMemFileWriter::Serialize(void* V, INT Length)
{
    if (Length < 0)
        Fail("a write of %i bytes", Length);
    if (Length <= 0 || CriticalErrorFlag)
        return;
    const BYTE* Src = (const BYTE*)V;
    while (Length > 0)
    {
        // A write is split at block borders: with B for the block size, 100 bytes at B - 40 put 40
        // bytes at the end of block 0 and 60 at the start of block 1.
        const INT Index = Position / MEMFILE_BLOCK_SIZE;
        const INT At = Position - Index * MEMFILE_BLOCK_SIZE;
        const INT Part = Min(Length, MEMFILE_BLOCK_SIZE - At);
        if (Index == 0)
        {
            appMemcpy(Block0 + At, Src, Part);
            Block0Fill = At + Part;
        }
        else
        {
            if (Index >= MEMFILE_MAX_BLOCKS)
            {
                Fail("more than %i blocks", (INT)MEMFILE_MAX_BLOCKS);
                return;
            }
            // Past block 0 the bytes must follow one another: each block is
            // stored once, when the next one starts.
            if (Index != Current)
            {
                if (Index != Current + 1 || CurrentFill != MEMFILE_BLOCK_SIZE)
                {
                    Fail("bytes at %i do not follow the %i written", Position,
                         Current * MEMFILE_BLOCK_SIZE + CurrentFill);
                    return;
                }
                // Compresses the full block and empties CurrentData for the next one;
                // Offsets[Index] is set on the way.
                if (!FlushCurrent(Index))
                    return;
                Current = Index;
            }
            else if (At != CurrentFill)
            {
                Fail("bytes at %i do not follow the %i written", Position, Current * MEMFILE_BLOCK_SIZE + CurrentFill);
                return;
            }
            appMemcpy(CurrentData + At, Src, Part);
            CurrentFill = At + Part;
        }
        Position += Part;
        Src += Part;
        Length -= Part;
        // Only growth counts: after 3000 bytes, a seek to 0 and 16 rewritten bytes, the length is
        // still 3000.
        if (Position > ContentLength)
            ContentLength = Position;
    }
}

// Only a return to the start is possible, since later blocks may already be compressed and sent. A
// seek to the present position does nothing; another target fails the save.
void FArchiveMemFileWriter::Seek(INT InPos)
{
    if (InPos == 0)
    {
        Position = 0;
        Block0Fill = 0;
    }
    else if (InPos != Position)
        Fail("a seek to %i", InPos);
}

// Stores the current block and records where block Next begins, right behind it. Finish passes 0,
// as block 0 follows the last block. An empty block is stored too, since zlib makes a short stream
// even from no bytes.
UBOOL FArchiveMemFileWriter::FlushCurrent(INT Next)
{
    const INT Padded = StoreBlock(Current, CurrentData, CurrentFill, Offsets[Current]);
    if (!Padded)
        return 0;
    Offsets[Next] = Offsets[Current] + Padded;
    CurrentFill = 0;
    return 1;
}

// Compresses one block as a zlib stream of its own, so that the reader can inflate it without the
// others. Answers the padded size, or 0 after a failure. The stream is set up on the first call
// and only reset on later ones.
INT FArchiveMemFileWriter::StoreBlock(INT Index, const BYTE* Data, INT Size, INT Offset)
{
    int Result;
    if (!Deflate)
    {
        Deflate = (z_stream*)appMalloc(sizeof(z_stream), "PSX2FileWriter");
        if (!Deflate)
        {
            Fail("no memory for zlib");
            return 0;
        }
        appMemset(Deflate, 0, sizeof(z_stream));
        Deflate->zalloc = ZlibAlloc;
        Deflate->zfree = ZlibFree;
        Result = deflateInit(Deflate, 9);
        if (Result != Z_OK)
        {
            appFree(Deflate);
            // Null again, so that the destructor does not end a stream that was never set up.
            Deflate = nullptr;
            Fail("zlib: compress failed (%i)", Result);
            return 0;
        }
    }
    else if ((Result = deflateReset(Deflate)) != Z_OK)
    {
        Fail("zlib: compress failed (%i)", Result);
        return 0;
    }
    Deflate->next_in = (Bytef*)Data;
    Deflate->avail_in = (uInt)Size;
    Deflate->next_out = Scratch;
    Deflate->avail_out = MEMFILE_BLOCK_SIZE;
    Result = deflate(Deflate, Z_FINISH);
    if (Result == Z_OK || Result == Z_BUF_ERROR)
    {
        // The stream did not end within the room.
        Fail("block %i does not compress into %i bytes", Index, (INT)MEMFILE_BLOCK_SIZE);
        return 0;
    }
    if (Result != Z_STREAM_END)
    {
        Fail("zlib: compress failed (%i)", Result);
        return 0;
    }
    const INT Compressed = (INT)Deflate->total_out;
    // Rounded up to the next 16-byte unit: 20 becomes 32, and 32 stays 32. This keeps every
    // block's offset a multiple of 16, as ReadHeader demands.
    const INT Padded = (Compressed + 15) & ~15;
    if (Padded > MEMFILE_IOP_SIZE - MEMFILE_HEADER_SIZE - Offset)
    {
        Fail("more than %i bytes", (INT)MEMFILE_IOP_SIZE);
        return 0;
    }
    // Without this the padding would carry bytes of an earlier, longer block.
    appMemset(Scratch + Compressed, 0, Padded - Compressed);
    ssEEToIOP(Scratch, IopBase + MEMFILE_HEADER_SIZE + (DWORD)Offset, Padded);
    return Padded;
}

// Logs only the first failure and marks the archive; Serialize and Finish then do nothing more, so
// the caller may go on writing without checking each call.
void FArchiveMemFileWriter::Fail(const char* Fmt, ...)
{
    if (CriticalErrorFlag)
        return;
    char Why[256];
    va_list Args;
    va_start(Args, Fmt);
    appVsnprintf(Why, sizeof(Why), Fmt, Args);
    va_end(Args);
    GLog->Logf("In-memory file not saved: %s", Why);
    SetCriticalError();
}

/*-----------------------------------------------------------------------------
	FArchiveMemFileReader.
-----------------------------------------------------------------------------*/

FArchiveMemFileReader::FArchiveMemFileReader(DWORD InIopBase, INT InContentSize)
    : IopBase(InIopBase), Total(0), ContentSize(InContentSize), Position(0), Opened(0), Offsets{}
{
    Loading = 1;
    // Blocks 1..n follow the header; block 1 is there even when empty.
    LastBlock = ContentSize <= 2 * MEMFILE_BLOCK_SIZE ? 1 : (ContentSize - 1) / MEMFILE_BLOCK_SIZE;
    // Block -1 marks an empty buffer; no block has that number.
    for (FBlockBuffer& Buffer : Buffers)
    {
        Buffer.Block = -1;
        Buffer.ReadPos = 0;
    }
}

FArchiveMemFileReader::~FArchiveMemFileReader()
{
    if (Opened)
        GTicks = SavedTicks;
}

// Fetches the header and accepts it only if it fits the sizes the manager recorded and the order
// in which the writer stores blocks. Scratch is cleared first, so a copy that did not happen shows
// a total of 0 and is refused.
UBOOL FArchiveMemFileReader::ReadHeader(INT Expected)
{
    appMemset(Scratch, 0, MEMFILE_HEADER_SIZE);
    ssIOPToEE(Scratch, IopBase, MEMFILE_HEADER_SIZE);
    Total = (INT)appGetLE32(Scratch);
    for (INT i = 0; i < MEMFILE_MAX_BLOCKS; i++)
        Offsets[i] = (INT)appGetLE32(Scratch + 4 + 4 * i);

    // LastBlock is checked against the table before the loops below use it as an index into
    // Offsets.
    UBOOL Sound = ContentSize >= 0 && LastBlock < MEMFILE_MAX_BLOCKS && Total == Expected &&
                  Total > MEMFILE_HEADER_SIZE && Total <= MEMFILE_IOP_SIZE && Offsets[1] == MEMFILE_HEADER_SIZE;
    // Each block's data lies after the one before, in at most a scratch's
    // worth of 16-byte units.
    for (INT k = 0; Sound && k <= LastBlock; k++)
    {
        const INT Start = Offsets[k], End = BlockEnd(k);
        Sound = Start >= MEMFILE_HEADER_SIZE && End > Start && End - Start <= MEMFILE_BLOCK_SIZE && End <= Total &&
                Start % 16 == 0 && End % 16 == 0;
    }
    for (INT k = LastBlock + 1; Sound && k < MEMFILE_MAX_BLOCKS; k++)
        Sound = Offsets[k] == 0;
    if (!Sound)
        GLog->Logf("In-memory file: the header in IOP memory does not describe the file");
    return Sound;
}

// Blocks lie in the order 1 to LastBlock, then 0. With LastBlock 2, block 1 ends at Offsets[2],
// block 2 at Offsets[0] and block 0 at Total.
INT FArchiveMemFileReader::BlockEnd(INT Block) const
{
    if (Block == 0)
        return Total;
    return Block == LastBlock ? Offsets[0] : Offsets[Block + 1];
}

// The size a block must have once inflated. With blocks of B bytes and 2B + 10 bytes of content,
// blocks 0 and 1 give B and block 2 gives 10. Block 0 is always whole, even in a shorter file.
INT FArchiveMemFileReader::BlockLength(INT Block) const
{
    if (Block == 0)
        return MEMFILE_BLOCK_SIZE;
    const INT Rest = ContentSize - Block * MEMFILE_BLOCK_SIZE;
    return Rest < 0 ? 0 : Min(Rest, MEMFILE_BLOCK_SIZE);
}

// Does nothing when the buffer already holds the block. Otherwise the old block is given up before
// the copy, so after a failure the buffer counts as empty.
UBOOL FArchiveMemFileReader::LoadBlock(INT Index, INT Block)
{
    FBlockBuffer& Buffer = Buffers[Index];
    if (Buffer.Block == Block)
        return 1;
    Buffer.Block = Block;
    Buffer.ReadPos = 0;
    const INT Start = Offsets[Block];
    const INT Size = BlockEnd(Block) - Start;
    // A copy that did not happen leaves no zlib header behind.
    appMemset(Scratch, 0, 16);
    ssIOPToEE(Scratch, IopBase + (DWORD)Start, Size);
    uLongf Produced = MEMFILE_BLOCK_SIZE;
    // The inflated length is checked as well: a stream can be valid and still belong to content of
    // another size.
    if (uncompress(Buffer.Data, &Produced, Scratch, (uLong)Size) != Z_OK || Produced != (uLongf)BlockLength(Block))
    {
        GLog->Logf("In-memory file: block %i is corrupt", Block);
        Buffer.Block = -1;
        SetCriticalError();
        return 0;
    }
    return 1;
}

void FArchiveMemFileReader::Serialize(void* V, INT Length)
{
    if (Length <= 0)
    {
        if (Length < 0)
            ErrorFlag = 1;
        return;
    }
    BYTE* Dest = (BYTE*)V;
    // A read that does not fit entirely gives no part of the data, only zeros, and leaves the
    // position at the end. Comparing with the bytes left avoids an overflow in Position + Length.
    if (Position < 0 || Position > ContentSize || Length > ContentSize - Position)
    {
        ErrorFlag = 1;
        appMemset(Dest, 0, Length);
        Position = ContentSize;
        return;
    }
    INT Block = Position / MEMFILE_BLOCK_SIZE;
    INT Index;
    // A buffer that holds the block is used first, then an empty one, then the one read further,
    // which has less left to give. Two buffers let reads alternate between two places without
    // inflating a block each time.
    if (Buffers[0].Block == Block)
        Index = 0;
    else if (Buffers[1].Block == Block)
        Index = 1;
    else if (Buffers[0].Block < 0)
        Index = 0;
    else if (Buffers[1].Block < 0)
        Index = 1;
    else
        Index = Buffers[1].ReadPos < Buffers[0].ReadPos ? 0 : 1;
    FBlockBuffer& Buffer = Buffers[Index];

    const INT Start = Position - Block * MEMFILE_BLOCK_SIZE;
    // The position moves on even if the block cannot be loaded.
    Position += Length;
    if (!LoadBlock(Index, Block))
    {
        appMemset(Dest, 0, Length);
        return;
    }
    Buffer.ReadPos = Start;
    for (;;)
    {
        const INT Part = Min(Length, MEMFILE_BLOCK_SIZE - Buffer.ReadPos);
        appMemcpy(Dest, Buffer.Data + Buffer.ReadPos, Part);
        Buffer.ReadPos += Part;
        Dest += Part;
        Length -= Part;
        if (!Length)
            break;
        // The rest comes from the next block, in the same buffer.
        if (!LoadBlock(Index, ++Block))
        {
            appMemset(Dest, 0, Length);
            return;
        }
    }
}

// Takes any position without an error; one outside the content is reported by the next read of one
// or more bytes. For a position inside, the block is loaded at once, so a corrupt block already
// shows here.
void FArchiveMemFileReader::Seek(INT InPos)
{
    Position = InPos;
    if (InPos < 0 || InPos >= ContentSize)
        return;
    const INT Block = InPos / MEMFILE_BLOCK_SIZE;
    INT Index;
    if (Buffers[0].Block == Block)
        Index = 0;
    else if (Buffers[1].Block == Block)
        Index = 1;
    else
        Index = Buffers[1].ReadPos < Buffers[0].ReadPos ? 0 : 1;
    // ReadPos also steers which buffer is replaced next, so it has to follow the seek.
    if (LoadBlock(Index, Block))
        Buffers[Index].ReadPos = InPos - Block * MEMFILE_BLOCK_SIZE;
}
