// Compressed files: the stream is stored as independent zlib blocks, each
// behind an 8-byte header (uncompressed size, compressed size; 32-bit
// little-endian). No file header: blocks follow one another to the end. A
// block holds 1 to 16384 bytes and at most 16384 compressed bytes.
//
// The writer and the reader wrap the archive of the raw file (Inner), which
// they own and delete when they close.
#pragma once

#include "core/XnArchive.h"

class FOutputDevice;

enum
{
    COMPRESSED_BLOCK_SIZE = 16384,       // largest block, uncompressed and compressed
    COMPRESSED_HEADER_SIZE = 8,          // UncompressedSize, CompressedSize
    COMPRESSED_WRITER_ROOM = 20000,      // room the writer gives zlib
};

// Collects 16384 bytes, then writes them as one block. A block that would
// not fit a reader's 16384 compressed bytes (incompressible data) is written
// as two blocks of half the size instead.
class FArchiveFileWriterCompressed : public FArchive
{
public:
    FArchive* Inner;       // the raw writer, owned
    FOutputDevice* Error;
    INT Count;             // bytes in Buffer
    BYTE Buffer[COMPRESSED_BLOCK_SIZE];
    // The header of the block being written, directly followed by its
    // compressed bytes.
    BYTE Block[COMPRESSED_HEADER_SIZE + COMPRESSED_WRITER_ROOM];

    FArchiveFileWriterCompressed(FArchive* InInner, FOutputDevice* InError);
    ~FArchiveFileWriterCompressed() override;

    void Serialize(void* V, INT Length) override;
    // Writes what Buffer holds as one block.
    void Flush() override;
    // Flushes, closes and deletes Inner; false when writing or closing it
    // failed.
    UBOOL Close() override;
    // Fatal: a compressed stream cannot seek.
    void Seek(INT InPos) override;

private:
    void WriteBlock(const BYTE* Data, INT Size);
};

// Reads the blocks one after the other. Tell and TotalSize are the raw
// reader's, in compressed bytes. A block that cannot be sound (sizes outside
// 1..16384, a stream that does not inflate to its stated size, the data
// ending inside it) sets ErrorFlag and CriticalErrorFlag and is logged; the
// bytes asked for then read as zeros, and so does everything after it.
class FArchiveFileReaderCompressed : public FArchive
{
public:
    FArchive* Inner;       // the raw reader, owned
    FOutputDevice* Error;
    INT Pos;               // uncompressed bytes handed out (wraps past 2 GB)
    INT BufferPos;         // next byte of Buffer to hand out
    INT BufferCount;       // bytes of Buffer not yet handed out
    BYTE Buffer[COMPRESSED_BLOCK_SIZE];
    BYTE Compressed[COMPRESSED_BLOCK_SIZE];

    FArchiveFileReaderCompressed(FArchive* InInner, FOutputDevice* InError);
    ~FArchiveFileReaderCompressed() override;

    void Serialize(void* V, INT Length) override;
    INT Tell() override;
    INT TotalSize() override;
    // True once the current block is used up and the raw reader is at its
    // end, or after an error.
    UBOOL AtEnd() override;
    // Closes and deletes Inner; false when an error happened.
    UBOOL Close() override;
    // Fatal: a compressed stream cannot seek.
    void Seek(INT InPos) override;

private:
    UBOOL LoadBlock();
    UBOOL BadBlock(const char* Fmt, ...) XN_PRINTF(2, 3);
};
