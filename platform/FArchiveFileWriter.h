// The buffered host file writer: what the bottom file manager hands out for
// every file written on the development host. Small writes gather in an
// 8192-byte buffer that goes to the file whenever it fills, on a seek and on
// the close.
#pragma once

#include "core/XnArchive.h"

class FOutputDevice;

// Whether files come from the development host; start-up sets it from the
// command line ("HOST"). Initially 1. While it is clear the host writer opens
// nothing and discards what it is given.
extern UBOOL PSX2Host;

class FArchiveFileWriter : public FArchive
{
public:
    enum { BUFFER_SIZE = 8192 };

    // Writes to the host file library's descriptor InFile (-1 for none), which
    // the writer owns from now on, starting at file position InPos.
    FArchiveFileWriter(INT InFile, FOutputDevice* InError, INT InPos = 0);
    ~FArchiveFileWriter() override;
    FArchiveFileWriter(const FArchiveFileWriter&) = delete;
    FArchiveFileWriter& operator=(const FArchiveFileWriter&) = delete;

    // A write, seek or close the host refuses sets ErrorFlag and is reported
    // to the error device with the host's reason; what follows an error is
    // discarded, so the file never holds data at a wrong place.
    void Serialize(void* V, INT Length) override;
    void Seek(INT InPos) override;
    INT Tell() override { return Pos; }
    // Writes what the buffer holds.
    void Flush() override;
    // Writes what the buffer holds and closes the file; true unless an error
    // happened on the way.
    UBOOL Close() override;

protected:
    // Sets ErrorFlag, reporting the first failure (a negative host error).
    void Fail(INT HostError);

    BYTE Buffer[BUFFER_SIZE];
    INT File;
    FOutputDevice* Error;
    INT Pos;
    INT BufferCount;
};
