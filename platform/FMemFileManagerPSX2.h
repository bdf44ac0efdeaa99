// The in-memory files: files kept in IOP memory, compressed in 16 KB
// blocks, through which a running level is saved and loaded back within a
// mission. Each file name has its own IOP block (up to MEMFILE_MAX_FILES of
// them, as far as the IOP heap has room); a writer replaces the file of its
// name. The empty name stands for the selected file: the one last written or
// selected by name, which a reader of the empty name reads. Main memory
// holds only the blocks being worked on.
//
// The file at the start of the manager's IOP block (32-bit little-endian):
//   0    total: bytes of the whole file, header included
//   4    79 block offsets from the file's start: entry 0 block 0's data,
//        entry k (k >= 1) block k's; unused entries 0
//   320  the data of blocks 1..n in order, then block 0's
// Block k holds content bytes 16384*k .. 16384*(k+1)-1 as one zlib stream
// (level 9) padded with zeros to a multiple of 16; block 0 is always stored
// with all its 16384 bytes, block n with the bytes written, and n >= 1 (an
// empty block 1 when the content fits block 0). Block 0 stays in main memory
// until the writer finishes, so that the start of the file can be rewritten.
//
// The content's length is not stored in IOP memory: the manager keeps it.
// While a writer is alive and after a failed save there is no file: a reader
// is never handed a half-written one.
#pragma once

#include "core/FFileManager.h"
#include "core/XnArchive.h"

struct z_stream_s;

enum
{
    MEMFILE_IOP_SIZE = 358400,  // the IOP block: the largest file, header included
    MEMFILE_BLOCK_SIZE = 16384, // content bytes per block
    MEMFILE_MAX_BLOCKS = 79,    // blocks 0..78: one offset entry each
    MEMFILE_HEADER_SIZE = 320,  // total and the offsets, rounded to 16
    MEMFILE_MAX_FILES = 8,      // named files, each with its own IOP block
    MEMFILE_NAME_SIZE = 64,     // a file name's room, with its terminator
};

// One file's record: its name ("" for the block taken first, until a name
// takes it), its IOP block (0: a free record) and its sizes.
struct FMemFileRecord
{
    char Name[MEMFILE_NAME_SIZE];
    DWORD IopBlock;
    INT LastSize;
    INT ContentSize;
};

// The engine's tick counter, advanced once per game-engine tick.
extern QWORD GTicks;
// GTicks when the last writer finished; destroying a reader puts it back.
extern QWORD SavedTicks;

class FMemFileManagerPSX2 : public FFileManagerBasic
{
public:
    // The manager's record. It is plain data and lives outside the heap, so
    // that the restart in place can keep it together with the IOP memory
    // it describes. The first three fields are the selected file's.
    DWORD IopBlock;  // IOP address of the file's memory; 0 until allocated
    INT LastSize;    // total of the file in IOP memory; 0 when there is none
    INT ContentSize; // content bytes of that file; -1 when there is none
    FMemFileRecord Files[MEMFILE_MAX_FILES]; // Files[Selected] mirrors the above
    INT Selected;

    constexpr FMemFileManagerPSX2() : IopBlock(0), LastSize(0), ContentSize(-1), Files{}, Selected(0) {}

    // The manager; the first call (and every call while the IOP heap had no
    // room) takes the IOP block.
    static FMemFileManagerPSX2* Get();
    // Takes the IOP block from the IOP heap; whatever that memory held, there
    // is no file in it yet. False (logged) when the heap has no room.
    UBOOL TakeIopBlock();

    // A reader of the file of that name (the selected one for ""), or null
    // when there is none.
    FArchive* CreateFileReader(const char* Filename, DWORD ReadFlags, FOutputDevice* Error) override;
    // A writer of a new file of that name (the selected file for ""), which
    // replaces the old one at once and becomes the selected file; null
    // (logged) when the name is too long, or no IOP block or writer memory
    // could be had for it: the other files stay as they were.
    FArchive* CreateFileWriter(const char* Filename, DWORD WriteFlags, FOutputDevice* Error) override;
    INT FileExist(const char*) override { return 1; }
    // The content's length of the file of that name; -1 when there is none.
    INT FileSize(const char* Filename) override;
    // Makes the file of that name the selected one, which the empty name
    // reads; false (nothing changed) when there is no file of that name.
    UBOOL Select(const char* Filename);
    UBOOL SelectFile(const char* Filename) override { return Select(Filename); }
    // A writer of the file in that IOP block finished it.
    void Finished(DWORD Block, INT Total, INT Content);
    // Whether a file's record holds that IOP block.
    UBOOL Holds(DWORD Block) const;
    INT Delete(const char*, INT, INT) override { return 1; }
    // There is only the one file: nothing to copy or move it to, which the
    // base answers (0), as it does the rest.

    // Forgets the selected file (it reads as none) and clears its header in
    // IOP memory.
    void DropFile();

private:
    // The record of that name ("" : the selected one); -1 when none.
    INT Find(const char* Filename) const;
    // Copies the selected file's fields into its record, and back.
    void Keep();
    void Choose(INT Index);
};

// Writes the file. Bytes past the first block must follow one another; the
// file is finished when the writer is destroyed. A save that does not fit
// (more than 79 blocks, more than the IOP block holds, a block that does not
// compress into 16384 bytes) or a write out of order fails: the failure is
// logged, ErrorFlag and CriticalErrorFlag are set, the rest is ignored, and
// there is no file afterwards.
class FArchiveMemFileWriter : public FArchive
{
public:
    DWORD IopBase;
    INT Block0Fill;   // bytes of Block0 written since the start or the last Seek(0)
    INT Current;      // index of the block in CurrentData (>= 1)
    INT CurrentFill;
    INT Offsets[MEMFILE_MAX_BLOCKS]; // from the end of the header while writing
    INT Position;
    INT ContentLength; // the highest position reached
    // One level-9 deflate state for every block, reset between them: the
    // same streams as compress2, without building the state for each block.
    z_stream_s* Deflate;
    alignas(16) BYTE Scratch[MEMFILE_BLOCK_SIZE]; // compressed data on its way to IOP memory
    alignas(16) BYTE Block0[MEMFILE_BLOCK_SIZE];
    alignas(16) BYTE CurrentData[MEMFILE_BLOCK_SIZE];

    explicit FArchiveMemFileWriter(DWORD InIopBase);
    // Finishes the file: the current block, then block 0, then the header.
    ~FArchiveMemFileWriter() override;

    void Serialize(void* V, INT Length) override;
    INT Tell() override { return Position; }
    // Only to 0 (the next bytes overwrite the start of block 0) or to the
    // current position; any other position fails the save.
    void Seek(INT InPos) override;

private:
    void Finish();
    UBOOL FlushCurrent(INT Next);
    // Compresses Size bytes of Data into Scratch and copies them to IOP
    // memory at Offset from the end of the header; returns the padded length,
    // 0 on failure.
    INT StoreBlock(INT Index, const BYTE* Data, INT Size, INT Offset);
    void Fail(const char* Fmt, ...) XN_PRINTF(2, 3);
};

// Reads the file through two block buffers. Reads and seeks past the
// content's end, and blocks that do not inflate to their size, set ErrorFlag
// and read as zeros (a bad block also sets CriticalErrorFlag).
class FArchiveMemFileReader : public FArchive
{
public:
    struct FBlockBuffer
    {
        INT Block;   // index of the block held; -1 for none
        INT ReadPos; // read position inside it
        alignas(16) BYTE Data[MEMFILE_BLOCK_SIZE];
    };

    DWORD IopBase;
    INT Total;       // the header's total
    INT ContentSize;
    INT LastBlock;   // n: the last of blocks 1..n
    INT Position;
    UBOOL Opened;    // handed out: its destruction puts GTicks back
    INT Offsets[MEMFILE_MAX_BLOCKS];
    FBlockBuffer Buffers[2];
    alignas(16) BYTE Scratch[MEMFILE_BLOCK_SIZE + 16];

    FArchiveMemFileReader(DWORD InIopBase, INT InContentSize);
    // Sets GTicks to SavedTicks.
    ~FArchiveMemFileReader() override;

    // Fetches the header and checks it against the stored size Expected
    // and the content's length: false when it does not describe such a file.
    UBOOL ReadHeader(INT Expected);

    void Serialize(void* V, INT Length) override;
    void Seek(INT InPos) override;
    INT Tell() override { return Position; }
    // The content's length, not the stored (compressed) size: Tell counts
    // content bytes, and AtEnd and the checks of stored counts compare the
    // two, so a compressed size would end a valid file early.
    INT TotalSize() override { return ContentSize; }

private:
    UBOOL LoadBlock(INT Buffer, INT Block);
    INT BlockLength(INT Block) const;
    INT BlockEnd(INT Block) const;
};
