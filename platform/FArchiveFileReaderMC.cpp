/*
 * Reads a memory-card file without a buffer of its own: a Serialize of one byte still costs a card
 * request. Each operation first calls the manager's WaitStatus, then makes its card calls through
 * Request and judges them by the value returned. An error does not block later reads, but
 * ErrorFlag stays set and Close reports it.
 */
#include "platform/FArchiveFileReaderMC.h"

#include "core/FOutputDevice.h"
#include "platform/UPSX2McManager.h"

FArchiveFileReaderMC::FArchiveFileReaderMC(FOutputDevice* InError, INT InFile, INT InSize, UPSX2McManager* InManager)
    : Error(InError), File(InFile), Size(InSize), Pos(0), Manager(InManager), AtEndFlag(0)
{
    Loading = 1;
    Persistent = 1;
}

FArchiveFileReaderMC::~FArchiveFileReaderMC()
{
    Close();
}

void FArchiveFileReaderMC::Serialize(void* V, INT Length)
{
    if (Length <= 0)
    {
        if (Length < 0)
            ErrorFlag = 1;
        return;
    }
    Manager->WaitStatus(1);
    BYTE* Dest = (BYTE*)V;
    while (Length > 0)
    {
        // A read of 2500 bytes becomes requests of 1024, 1024 and 452.
        const INT Piece = Length < PIECE_SIZE ? Length : PIECE_SIZE;
        // A closed file yields a negative card result, so it takes the same path as a refused
        // read.
        const INT Got = File >= 0 ? UPSX2McManager::Request([&] { return sceMcRead(File, Dest, Piece); })
                                  : sceMcResDeniedPermit;
        if (Got < 0)
        {
            if (Error)
                Error->Log("sceMcRead failed");
            break;
        }
        Pos += Got;
        Size = Pos;
        Dest += Got;
        Length -= Got;
        // Tested after the bytes received are counted, so Pos includes a short last piece. A read
        // that stops exactly at the end of the file leaves AtEndFlag clear.
        if (Got < Piece)
        {
            AtEndFlag = 1;
            break;
        }
    }
    if (Length > 0)
    {
        // The file gave fewer bytes than were asked for.
        ErrorFlag = 1;
        appMemset(Dest, 0, Length);
    }
}

void FArchiveFileReaderMC::Seek(INT InPos)
{
    AtEndFlag = 0;
    Manager->WaitStatus(1);
    if (File < 0 || InPos < 0 || UPSX2McManager::Request([&] { return sceMcSeek(File, InPos, SCE_SEEK_SET); }) != InPos)
        ErrorFlag = 1;
    Pos = InPos;
}

UBOOL FArchiveFileReaderMC::Close()
{
    // Runs even when the file is already closed, so the manager must outlive the reader, its
    // destructor included.
    Manager->WaitStatus(1);
    if (File >= 0)
    {
        UPSX2McManager::Request([&] { return sceMcClose(File); });
        File = -1;
    }
    return !ErrorFlag;
}
