/*
 * Writes a memory-card file under a temporary name and settles its fate on closing. Serialize and
 * Seek go straight to the card without buffering, and their failures collect in ErrorFlag without
 * stopping the caller. Close reads that flag to choose between renaming the new file and deleting
 * it, so an error at any point decides the whole save.
 */
#include "platform/FArchiveFileWriterMC.h"

#include "core/FOutputDevice.h"
#include "core/XnLocalize.h"
#include "platform/UPSX2McManager.h"

FArchiveFileWriterMC::FArchiveFileWriterMC(UPSX2McManager* InManager, INT InFile, const char* InFilename,
                                           FOutputDevice* InError)
    : Manager(InManager), File(InFile), Error(InError), Pos(0), Filename(InFilename)
{
    Saving = 1;
    Persistent = 1;
}

// Destroying an open writer also completes the save: without an error, the new file is renamed
// here.
FArchiveFileWriterMC::~FArchiveFileWriterMC()
{
    if (File >= 0)
        Close();
}

// Reports each failure, not just the first, so three refused pieces give three messages.
void FArchiveFileWriterMC::Failed(const char* Key)
{
    ErrorFlag = 1;
    if (Error)
        Error->Log(LocalizeError(Key, "Core"));
}

void FArchiveFileWriterMC::Serialize(void* V, INT Length)
{
    // A refused seek may have left the position below 0; the end of the
    // write must still be a 32-bit position.
    if (Length < 0 || (SQWORD)Pos + Length > 0x7FFFFFFF)
    {
        Failed("WriteFailed");
        return;
    }
    Pos += Length;
    Manager->WaitStatus(1);
    const BYTE* Src = (const BYTE*)V;
    while (Length > 0)
    {
        const INT Piece = Length < PIECE_SIZE ? Length : PIECE_SIZE;
        const INT Put = UPSX2McManager::Request([&] { return sceMcWrite(File, Src, Piece); });
        if (Put != Piece)
            Failed("WriteFailed");
        // Moves on by the whole piece even after a failure, which guarantees that the loop ends.
        Src += Piece;
        Length -= Piece;
    }
}

void FArchiveFileWriterMC::Seek(INT InPos)
{
    Manager->WaitStatus(1);
    if (InPos < 0 || UPSX2McManager::Request([&] { return sceMcSeek(File, InPos, SCE_SEEK_SET); }) != InPos)
        Failed("SeekFailed");
    Pos = InPos;
}

UBOOL FArchiveFileWriterMC::Close()
{
    if (File >= 0)
    {
        Manager->WaitStatus(1);
        const INT Closed = UPSX2McManager::Request([&] { return sceMcClose(File); });
        // Cleared whatever the card answered, so a failed close is not tried again by the
        // destructor.
        File = -1;
        if (Closed != sceMcResSucceed)
            Failed("WriteFailed");
        const FString NewName = UPSX2McManager::NewFileName(*Filename);
        // ErrorFlag is tested again after this block because the rename can fail too, and then the
        // new file must also be deleted.
        if (!ErrorFlag)
        {
            if (UPSX2McManager::Request([&] { return sceMcRename(UPSX2McManager::CARD_PORT, UPSX2McManager::CARD_SLOT, *NewName, *Filename); }) != sceMcResSucceed)
                Failed("WriteFailed");
        }
        // What a failed write left behind never takes the file's place.
        if (ErrorFlag)
            UPSX2McManager::Request([&] { return sceMcDelete(UPSX2McManager::CARD_PORT, UPSX2McManager::CARD_SLOT, *NewName); });
    }
    return !ErrorFlag;
}
