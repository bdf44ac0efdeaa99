// The bottom of the file-manager chain: the real media. Files come from the
// disc image through the IOP link when one is loaded, else from the disc
// through the drive library, else (PSX2Host, or DebugCD) from the
// development host through the host file I/O. FindPSX2File maps a program
// file name to the media path.
#pragma once

#include "console/CdDrive.h"
#include "platform/FFileManagerGeneric.h"
#include "core/XnArchive.h"

enum
{
    PSX2_PATH_SIZE = 256,       // media paths FindPSX2File makes, terminator included
    PSX2_BLOCK_SIZE = 16384,    // block of the disc, disc-image and host readers
    PSX2_LINEAR_BLOCK = 65536,  // block of "psx2lins.omd" on disc and of host files during replay
    PSX2_HALF_SIZE = 32768,     // half of the double-buffered disc-image reader
    PSX2_CACHE_ENTRIES = 128,   // blocks of the shared host cache
    PSX2_CD_ATTEMPTS = 16,      // disc reads tried before a block is given up
    PSX2_CD_READY_POLLS = 500,  // drive-ready polls (one vertical blank apart) before giving up
};

// Host names are used even without PSX2Host (command line "-debugcd").
extern UBOOL DebugCD;

// Name as the medium takes it: the program's names start at the medium's
// root, which is its own parent, so leading "..\" and ".\" parts name the
// root ("..\Maps\X.ini" and ".\Maps\X.ini" are both "Maps\X.ini").
const char* PSX2MediaName(const char* Name);

// Out (OutSize characters) gets the media path of Name (PSX2MediaName): "cdrom0:\NAME;1"
// upper-cased on disc, "host0:name" lower-cased (one leading backslash
// dropped) on the host; empty for names the console does not serve (only
// ".db" and ".ini", ".omd", ".irx", ".img", ".lin", ".ico", ".raw", ".dat",
// ".lng", ".ctx", ".gcd", ".wrd" are) and for paths that do not fit.
void FindPSX2File(const char* Name, char* Out, INT OutSize);

class FFileManagerPSX2 : public FFileManagerGeneric
{
public:
    // A reader of the file on the medium in use; null when it is not served
    // or missing (fatal "Failed to read file: %s (%s)" with FILEREAD_NoFail).
    // ".lin" and ".mln" files come through a compressed-file reader.
    FArchive* CreateFileReader(const char* Filename, DWORD ReadFlags, FOutputDevice* Error) override;
    // A writer of the host file "host:" + Filename (emptied unless
    // FILEWRITE_Append); null without the development host, when the file
    // exists and FILEWRITE_NoReplaceExisting is given, or when it cannot be
    // opened (fatal "Failed to write: %s" with FILEWRITE_NoFail). ".lin" and
    // ".mln" files go through a compressed-file writer.
    FArchive* CreateFileWriter(const char* Filename, DWORD WriteFlags, FOutputDevice* Error) override;
    // Whether the medium in use holds the file.
    INT FileExist(const char* Filename) override;
    // Deletes the host file "host:" + Filename; a missing one answers
    // !RequireExists, a read-only one is deleted only with EvenReadOnly.
    // Nothing is deleted on the disc (0).
    INT Delete(const char* Filename, INT RequireExists, INT EvenReadOnly) override;
    INT IsReadOnly(const char*) override { return 1; }
};

/*-----------------------------------------------------------------------------
	Readers.
-----------------------------------------------------------------------------*/

// Reads a file of Size bytes in blocks of BufferSize: each read is served
// from the block in memory holding Pos, loading the block (BufferBase = Pos
// rounded down to the block size) when Pos is outside it. A read at or past
// the end, or a block that cannot be loaded, sets ErrorFlag; the bytes not
// read are zero. Seek only sets Pos.
class FArchiveFileReaderBlock : public FArchive
{
public:
    FOutputDevice* Error;
    INT Pos;
    INT BufferBase;
    INT BufferCount;
    INT BufferSize;
    INT Size;

    void Serialize(void* V, INT Length) override;
    void Seek(INT InPos) override { Pos = InPos; }
    INT Tell() override { return Pos; }
    INT TotalSize() override { return Size; }

protected:
    FArchiveFileReaderBlock(INT InBufferSize, INT InSize, FOutputDevice* InError);
    // The bytes of the block at BufferBase, BufferCount long, still in
    // memory; null when they are not.
    virtual const BYTE* HeldBlock() = 0;
    // Loads the block at BufferBase, BufferCount long; null when it cannot.
    virtual const BYTE* LoadBlock() = 0;
};

// A disc file through the drive library.
class FArchiveFileReaderCD : public FArchiveFileReaderBlock
{
public:
    BYTE* Buffer; // BufferSize bytes rounded up to whole sectors
    sceCdlFILE File;

    FArchiveFileReaderCD(const sceCdlFILE& InFile, INT InBufferSize, FOutputDevice* InError);
    ~FArchiveFileReaderCD() override;

protected:
    const BYTE* HeldBlock() override { return Buffer; }
    // Retries a refused or failed read ("Retrying CD") up to PSX2_CD_ATTEMPTS
    // times in all.
    const BYTE* LoadBlock() override;
};

// A file inside the disc image, through the IOP link.
class FArchiveFileReaderDI : public FArchiveFileReaderBlock
{
public:
    BYTE* Buffer; // PSX2_BLOCK_SIZE bytes in main memory, for the IOP to fill
    INT Handle;

    FArchiveFileReaderDI(INT InHandle, INT InSize, FOutputDevice* InError);
    ~FArchiveFileReaderDI() override;

protected:
    const BYTE* HeldBlock() override { return Buffer; }
    const BYTE* LoadBlock() override;
};

// A host file. During replay of linear files (GLinearLoad) it reads
// PSX2_LINEAR_BLOCK blocks into a buffer of its own; otherwise its
// PSX2_BLOCK_SIZE blocks live in the shared host cache, keyed by the reader
// that loaded them, so no two files ever share a block.
class FArchiveFileReaderHost : public FArchiveFileReaderBlock
{
public:
    BYTE* Buffer; // the private buffer; null when the cache serves
    INT File;
    DWORD Key;    // this reader's cache key

    FArchiveFileReaderHost(INT InFile, INT InSize, FOutputDevice* InError);
    ~FArchiveFileReaderHost() override;
    UBOOL Close() override;

protected:
    const BYTE* HeldBlock() override;
    const BYTE* LoadBlock() override;

private:
    bool ReadAt(INT Offset, BYTE* Dest, INT Count);
};

// A file inside the disc image read strictly in order through two halves of
// PSX2_HALF_SIZE bytes, the IOP filling one while the other is read: for
// linear files. TotalSize is the size rounded up to 16.
class FArchiveFileReaderDIDB : public FArchive
{
public:
    struct FHalf
    {
        BYTE* Data;
        INT Base;
        INT Count;
    };

    BYTE* Buffer; // both halves, in main memory
    FHalf Halves[2];
    INT Current;
    INT AsyncHandle; // -1 until the first fill
    FOutputDevice* Error;
    INT Pos;
    INT Handle;
    INT Size;

    FArchiveFileReaderDIDB(INT InHandle, INT InSize, FOutputDevice* InError);
    ~FArchiveFileReaderDIDB() override;

    // A read at or past the end sets ErrorFlag; the bytes not read are zero.
    void Serialize(void* V, INT Length) override;
    // Not possible in a linear file: prints the error and sets ErrorFlag.
    void Seek(INT InPos) override;
    INT Tell() override { return Pos; }
    INT TotalSize() override { return Size; }

private:
    bool Fill();
};

// The shared host cache; entry 0 is the most recently used.
struct FCacheBuffer
{
    INT Base;      // -1 when empty
    INT Count;     // -1 when empty
    BYTE* Data;    // owned block
    INT FileSize;
    DWORD Key;     // the reader that loaded it
};
extern FCacheBuffer CacheBuffer[PSX2_CACHE_ENTRIES];
// Frees every block and empties every entry.
void FreeCacheBuffer();
