// A writer of a memory-card file. The data go to a new file beside the one
// named, which takes that name only when the writer closes without an error:
// a failed or interrupted save leaves the previous file whole (and needs room
// on the card for both while it runs).
#pragma once

#include "core/XnArchive.h"
#include "core/XnString.h"

class FOutputDevice;
class UPSX2McManager;

class FArchiveFileWriterMC : public FArchive
{
public:
    // Writes the open card file InFile, which the writer owns from now on;
    // closing gives it the name InFilename (it was opened as
    // UPSX2McManager::NewFileName of that name).
    FArchiveFileWriterMC(UPSX2McManager* InManager, INT InFile, const char* InFilename, FOutputDevice* InError);
    ~FArchiveFileWriterMC() override;
    FArchiveFileWriterMC(const FArchiveFileWriterMC&) = delete;
    FArchiveFileWriterMC& operator=(const FArchiveFileWriterMC&) = delete;

    // Writes in pieces of at most 1,024 bytes, one card request each. A
    // failed piece sets ErrorFlag and reports "WriteFailed" to the error
    // device; the pieces after it are still written.
    void Serialize(void* V, INT Length) override;
    // A seek the card refuses sets ErrorFlag and reports "SeekFailed"; the
    // position becomes InPos either way.
    void Seek(INT InPos) override;
    INT Tell() override { return Pos; }
    // Closes the card file and, without an error, puts it in place of the
    // named file; with one, removes it and leaves the named file as it was.
    // True when no error was recorded.
    UBOOL Close() override;

    enum { PIECE_SIZE = 1024 };

protected:
    UPSX2McManager* Manager;
    INT File; // -1 when closed
    FOutputDevice* Error;
    INT Pos;
    FString Filename;

private:
    void Failed(const char* Key);
};
