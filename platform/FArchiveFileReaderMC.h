// A reader of a memory-card file, in pieces of at most 1,024 bytes, one card
// request each.
#pragma once

#include "core/XnArchive.h"

class FOutputDevice;
class UPSX2McManager;

class FArchiveFileReaderMC : public FArchive
{
public:
    // Reads the open card file InFile of InSize bytes, which the reader owns
    // from now on. InError may be null.
    FArchiveFileReaderMC(FOutputDevice* InError, INT InFile, INT InSize, UPSX2McManager* InManager);
    ~FArchiveFileReaderMC() override;
    FArchiveFileReaderMC(const FArchiveFileReaderMC&) = delete;
    FArchiveFileReaderMC& operator=(const FArchiveFileReaderMC&) = delete;

    // Fills V with Length bytes of the file. A piece the card refuses reports
    // "sceMcRead failed" and stops; a piece shorter than asked means the file
    // ended and sets AtEnd. Either way the bytes not read are zero and
    // ErrorFlag is set, so nothing is used that the file did not hold.
    void Serialize(void* V, INT Length) override;
    // Moves to InPos and clears AtEnd; a position the card refuses sets
    // ErrorFlag.
    void Seek(INT InPos) override;
    INT Tell() override { return Pos; }
    // The file's size until the first read; after it, the position the last
    // read reached.
    INT TotalSize() override { return Size; }
    UBOOL AtEnd() override { return AtEndFlag; }
    // Closes the card file once; true when no error was recorded.
    UBOOL Close() override;

    enum { PIECE_SIZE = 1024 };

protected:
    FOutputDevice* Error;
    INT File; // -1 when closed
    INT Size;
    INT Pos;
    UPSX2McManager* Manager;
    UBOOL AtEndFlag;
};
