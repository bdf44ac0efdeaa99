// A reader of a host file through the host file library, in blocks of 16384
// bytes. Reads larger than a block go straight to the caller's memory.
#pragma once

#include "core/XnArchive.h"

class FOutputDevice;

class FArchiveFileReader : public FArchive
{
public:
    enum { BUFFER_SIZE = 16384 };

    // Reads the host file library's descriptor InFile (owned from now on),
    // a file of InSize bytes.
    FArchiveFileReader(INT InFile, INT InSize, FOutputDevice* InError);
    ~FArchiveFileReader() override;
    FArchiveFileReader(const FArchiveFileReader&) = delete;
    FArchiveFileReader& operator=(const FArchiveFileReader&) = delete;

    // A read past the end, or one the host cuts short, sets ErrorFlag; the
    // bytes not read are zero, and so is everything read after an error.
    void Serialize(void* V, INT Length) override;
    // A position outside the file sets ErrorFlag and leaves the position.
    void Seek(INT InPos) override;
    INT Tell() override { return Pos; }
    INT TotalSize() override { return Size; }
    // True unless an error happened.
    UBOOL Close() override;

protected:
    INT File;
    FOutputDevice* Error;
    INT Size;
    INT Pos;
    INT BufferBase;
    INT BufferCount;
    BYTE Buffer[BUFFER_SIZE];

private:
    // Reads Count bytes at Offset into Dest; false when the host gives fewer.
    bool ReadAt(INT Offset, void* Dest, INT Count);
};
