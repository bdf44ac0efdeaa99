/*
 * Gives the sound engine synchronous and asynchronous file reading, either from a loaded disc
 * image or from the device. Which of the two serves a call is decided anew each time by
 * diIsImageLoaded, so a handle must be used in the same mode in which it was opened. A synchronous
 * handle holds only a name and a position, and each read finds or opens the file again. An
 * asynchronous read is started, then polled with SND_fn_bTestLastAsyncReadSnd, and the handle is
 * closed at the end. Most disc image calls are made inside the sound critical section.
 */
#include "sound/core/SndFile.h"

#include "console/HostFileIo.h"
#include "platform/IopLinkDisc.h"
#include "platform/SndRpc.h"
#include "sound/core/SndError.h"
#include "sound/core/SndHandle.h"
#include "sound/core/SndMalloc.h"
#include "sound/core/SndStrmFile.h"
#include "sound/core/SndThread.h"
#include "sound/render/RPS2.h"

#include <cstdio>
#include <cstring>

namespace
{

const char CdPrefix[] = "cdrom0:";
const char HostPrefix[] = "host0:";
// A failed device seek is tried this many times in all.
enum { SEEK_TRIES = 3 };

// A synchronous handle's block.
struct FSndSyncFile
{
    // Where the next read starts; reads move it by the bytes they delivered.
    DWORD ulPos;
    // Kept because no device file or image entry stays open between reads.
    char szName[SND_FILE_NAME];
};

// A device read's record.
struct FSndAsyncFile
{
    // Goes from opened to idle or reading with the first read request, and through closing to free
    // when the handle is closed.
    INT lState;
    INT lFd; // -1 when not open
    DWORD ulPos;
    // Size the last started read asked for, which the finished test reports as its byte count.
    DWORD ulLastSize;
};

FSndSyncFile* SyncFile(INT hFile)
{
    // Null for a handle that is not a record, so that callers can treat it as no file.
    return SndIsRecordHandle(hFile) ? SndFromHandle<FSndSyncFile>(hFile) : nullptr;
}

FSndAsyncFile* AsyncFile(INT hFile)
{
    return SndIsRecordHandle(hFile) ? SndFromHandle<FSndAsyncFile>(hFile) : nullptr;
}

// A synchronous handle on Name, or -1.
INT NewSyncFile(const char* szName)
{
    FSndSyncFile* File = SndNewRecord<FSndSyncFile>();
    if (!File)
        return OPENFILESND_FAILED;
    std::snprintf(File->szName, sizeof(File->szName), "%s", szName);
    return SndHandleOf(File);
}

// Whether an asynchronous stream can be had on the name.
bool StreamOpens(const char* szName)
{
    // The name is tested by really creating a stream on it, which is destroyed at once.
    const INT hStream = SND_fn_hCreateStreamAsyncSnd(szName, SND_FILE_READ_REQUEST);
    if (hStream == SND_C_STRMFILE_FAILED)
        return false;
    SND_fn_vDestroyStreamAsyncSnd(hStream);
    return true;
}

unsigned int ReadFromImage(FSndSyncFile* File, unsigned int ulSize, void* pvBuffer)
{
    SND_ENTER_CRITICAL();
    INT FileSize = 0;
    const INT Locator = diSearchFileEx(File->szName, &FileSize, nullptr, nullptr, nullptr);
    unsigned int Read = 0;
    if (Locator < 0)
        SND_fn_vDisplayErrorf(SND_ERR_NOT_FOUND, SND_SEVERITY_ERROR, "File %s cannot be found in the disc image.",
                              File->szName);
    else
    {
        const DWORD Size = FileSize > 0 ? (DWORD)FileSize : 0;
        // The request is cut to what is left. In a file of 1000 bytes at position 900, asking for
        // 200 reads 100, and the next call reads 0 without reporting an error.
        const DWORD Left = File->ulPos < Size ? Size - File->ulPos : 0;
        const DWORD Want = ulSize < Left ? ulSize : Left;
        // A read that delivers fewer bytes than wanted counts as failed: the position stays and 0
        // is returned, so the caller may ask again for the same range.
        if (Want && diSyncRead(Locator, pvBuffer, (INT)File->ulPos, (INT)Want) != (INT)Want)
            SND_fn_vDisplayErrorf(SND_ERR_READ, SND_SEVERITY_ERROR, "Error reading file %s.", File->szName);
        else
        {
            File->ulPos += Want;
            Read = Want;
        }
    }
    SND_QUIT_CRITICAL();
    return Read;
}

// Makes a blocking read out of an asynchronous stream that lives only for this call. Returns the
// bytes received, which may be fewer than asked for.
unsigned int ReadFromDevice(FSndSyncFile* File, unsigned int ulSize, void* pvBuffer)
{
    const INT hStream = SND_fn_hCreateStreamAsyncSnd(File->szName, SND_FILE_READ_REQUEST);
    if (hStream == SND_C_STRMFILE_FAILED)
        return 0;
    SND_fn_vStartStreamAsyncSnd(hStream, File->ulPos, ulSize);
    unsigned int Count = 0;
    while (Count < ulSize)
    {
        // Each step asks for at most one request size. A read of two and a half times that size
        // takes at least three steps.
        const unsigned int Want = ulSize - Count < (unsigned int)SND_FILE_READ_REQUEST ? ulSize - Count : (unsigned int)SND_FILE_READ_REQUEST;
        unsigned int Got = 0;
        const INT Status = SND_fn_eSynchStreamAsyncSnd(hStream, Want, static_cast<BYTE*>(pvBuffer) + Count, &Got);
        // Counted before the status is looked at, so that bytes delivered along with an error or
        // the end of the file are not lost.
        Count += Got;
        File->ulPos += Got;
        // End of file and lack of data do not end the loop here, since data already on its way may
        // still be delivered. Any other status except success does.
        if (Status != SNDSTRMFILE_NOERROR && Status != SNDSTRMFILE_ENDOFFILE && Status != SNDSTRMFILE_LACKOFDATA)
            break;
        // Nothing left to read at or past the file's end: a short read, not a wait.
        if (Status == SNDSTRMFILE_LACKOFDATA && SND_fn_bIsLastStreamAsyncDoneSnd(hStream))
            break;
        // Sound keeps playing while the read waits.
        if (Status == SNDSTRMFILE_LACKOFDATA)
            SND_fn_vUpdateRenderer();
    }
    SND_fn_vDestroyStreamAsyncSnd(hStream);
    return Count;
}

} // namespace

char SND_fn_cGetDirectorySeparator()
{
    return '\\';
}

// Puts the device prefix before the name, and in CD mode adds the version suffix and turns the
// name to upper case. "snd.dat" becomes "cdrom0:SND.DAT;1" or "host0:snd.dat". szOut must have
// room for SND_FILE_NAME characters.
void fn_vFormatFileName(const char* szName, char* szOut)
{
    const bool CdMode = sndGetCDMode() != 0;
    const char* Prefix = CdMode ? CdPrefix : HostPrefix;
    const size_t PrefixLen = std::strlen(Prefix);
    // Room for the version suffix in CD mode, within the 256 characters.
    const size_t Limit = SND_FILE_NAME - 1 - (CdMode ? 2 : 0);
    // A name that already carries the prefix is taken as it is, so formatting does not double it.
    if (std::strncmp(szName, Prefix, PrefixLen) == 0)
        std::snprintf(szOut, Limit + 1, "%s", szName);
    else
        std::snprintf(szOut, Limit + 1, "%s%s", Prefix, szName);
    if (CdMode)
    {
        std::strcat(szOut, ";1");
        // Starts after the prefix, which has to stay in lower case.
        for (char* p = szOut + PrefixLen; *p; p++)
            if (*p >= 'a' && *p <= 'z')
                *p = (char)(*p - 'a' + 'A');
    }
}

UBOOL SND_fn_bTestFileExistSnd(const char* szName)
{
    if (diIsImageLoaded())
    {
        SND_ENTER_CRITICAL();
        const INT Found = diSearchFile(szName);
        SND_QUIT_CRITICAL();
        return Found >= 0;
    }
    if (!StreamOpens(szName))
        return 0;
    // On the device the file counts as present only if a handle can be made for it too, so running
    // out of memory also answers no.
    const INT hFile = NewSyncFile(szName);
    if (hFile == OPENFILESND_FAILED)
        return 0;
    SND_fn_vCloseFileSnd(hFile);
    return 1;
}

INT SND_fn_hOpenFileReadSnd(const char* szName)
{
    if (diIsImageLoaded())
    {
        SND_ENTER_CRITICAL();
        const INT Found = diSearchFile(szName);
        SND_QUIT_CRITICAL();
        if (Found < 0)
            return OPENFILESND_FAILED;
    }
    else if (!StreamOpens(szName))
        return OPENFILESND_FAILED;
    // The handle starts at position 0 and stores only the name; the search or stream above merely
    // proved that the file can be found.
    return NewSyncFile(szName);
}

unsigned int SND_fn_ulReadFileSnd(INT hFile, unsigned int ulSize, void* pvBuffer)
{
    FSndSyncFile* File = SyncFile(hFile);
    // A zero size returns before any file is searched for or opened.
    if (!File || !ulSize)
        return 0;
    return diIsImageLoaded() ? ReadFromImage(File, ulSize, pvBuffer) : ReadFromDevice(File, ulSize, pvBuffer);
}

unsigned int SND_fn_ulSeekFileSnd(INT hFile, INT lOffset, INT eMode)
{
    FSndSyncFile* File = SyncFile(hFile);
    if (!File)
        return 0xFFFFFFFFu;
    switch (eMode)
    {
    case SND_E_SEEK_SET:
        // The offset is not compared with the file's size here; an image read that starts past the
        // end returns 0 bytes.
        File->ulPos = (DWORD)lOffset;
        break;
    case SND_E_SEEK_CUR:
    case SND_E_SEEK_END:
        // Not supported: every caller seeks from the start.
        File->ulPos = 0xFFFFFFFFu;
        break;
    // An unknown mode leaves the position as it was and returns it.
    default:
        break;
    }
    return File->ulPos;
}

UBOOL SND_fn_bFileHoldsSnd(INT hFile, QWORD ulSize)
{
    const FSndSyncFile* File = SyncFile(hFile);
    // Counts from the current position: at 100, asking for 50 more needs a file of at least 150
    // bytes. The sum is 64-bit, so it does not wrap at 4 GB.
    return File && SND_fn_bFileReachesSnd(hFile, File->ulPos + ulSize);
}

UBOOL SND_fn_bFileReachesSnd(INT hFile, QWORD ulEnd)
{
    const FSndSyncFile* File = SyncFile(hFile);
    QWORD Size = 0;
    // The size is looked up by name on each call. If it cannot be had, the answer is no, so
    // callers checking a size from file data reject it.
    return File && SND_fn_bGetFileSizeSnd(File->szName, &Size) && ulEnd <= Size;
}

UBOOL SND_fn_bGetFileSizeSnd(const char* szName, QWORD* pSize)
{
    *pSize = 0;
    if (diIsImageLoaded())
    {
        SND_ENTER_CRITICAL();
        INT FileSize = 0;
        const INT Locator = diSearchFileEx(szName, &FileSize, nullptr, nullptr, nullptr);
        SND_QUIT_CRITICAL();
        if (Locator < 0)
            return 0;
        *pSize = FileSize > 0 ? (QWORD)FileSize : 0;
        return 1;
    }
    char szDevice[SND_FILE_NAME];
    fn_vFormatFileName(szName, szDevice);
    const INT Fd = sceOpen(szDevice, SCE_RDONLY);
    if (Fd < 0)
        return 0;
    // The size is the position reached by seeking to the end. The file is closed before the result
    // is tested, so a failed seek does not leave it open.
    const INT End = sceLseek(Fd, 0, SCE_SEEK_END);
    sceClose(Fd);
    if (End < 0)
        return 0;
    *pSize = (QWORD)End;
    return 1;
}

void SND_fn_vCloseFileSnd(INT hFile)
{
    if (FSndSyncFile* File = SyncFile(hFile))
        SND_fn_vFreeSnd(File);
}

INT SND_fn_hOpenFileReadAsyncSnd(const char* szName)
{
    if (diIsImageLoaded())
    {
        SND_ENTER_CRITICAL();
        const INT Slot = diOpenAsyncRead(szName);
        SND_QUIT_CRITICAL();
        // With an image the handle is the slot number itself, not a record, and the asynchronous
        // functions pass it straight back to the disc calls.
        return Slot;
    }
    char szDevice[SND_FILE_NAME];
    fn_vFormatFileName(szName, szDevice);
    FSndAsyncFile* File = static_cast<FSndAsyncFile*>(SND_fn_pvMallocSnd(sizeof(FSndAsyncFile)));
    if (!File)
    {
        SND_fn_vDisplayError(SND_ERR_OUT_OF_MEMORY, "SndFile: Not enough memory to open file.");
        return OPENFILESND_FAILED;
    }
    *File = {SND_ASYNC_OPENED, -1, 0, 0};
    // SCE_NOWAIT lets sceRead return before the data has arrived, which is why completion has to
    // be polled for.
    File->lFd = sceOpen(szDevice, SCE_RDONLY | SCE_NOWAIT);
    if (File->lFd < 0)
    {
        SND_fn_vFreeSnd(File);
        return OPENFILESND_FAILED;
    }
    return SndHandleOf(File);
}

// Only starts the read. pvDest must stay valid until the read is found finished or the handle has
// been closed.
UBOOL SND_fn_bReadFileAsyncSnd(INT hFile, unsigned int ulSize, unsigned int ulOffset, void* pvDest, INT lPriority)
{
    if (diIsImageLoaded())
    {
        SND_ENTER_CRITICAL();
        const UBOOL Started = diStartAsyncRead(hFile, pvDest, (INT)ulOffset, (INT)ulSize, lPriority);
        SND_QUIT_CRITICAL();
        return Started;
    }
    FSndAsyncFile* File = AsyncFile(hFile);
    if (!File)
        return 0;
    if (File->lState == SND_ASYNC_OPENED)
        File->lState = SND_ASYNC_IDLE;
    if (ulSize == 0)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Nothing to read.");
        File->ulLastSize = 0;
        return 0;
    }
    // The device is asked to seek only when the recorded position differs from the offset wanted.
    if (File->ulPos != ulOffset)
    {
        INT Tries = 0;
        // A seek counts only if it lands exactly on the offset. After the third failure the call
        // gives up, with no read started and the recorded position unchanged.
        while (sceLseek(File->lFd, (INT)ulOffset, SCE_SEEK_SET) != (INT)ulOffset)
            if (++Tries == SEEK_TRIES)
                return 0;
        File->ulPos = ulOffset;
    }
    File->ulLastSize = ulSize;
    File->lState = SND_ASYNC_READING;
    return sceRead(File->lFd, pvDest, (INT)ulSize) >= 0;
}

UBOOL SND_fn_bTestLastAsyncReadSnd(INT hFile, unsigned int* pulBytes)
{
    if (diIsImageLoaded())
    {
        INT Bytes = 0;
        const UBOOL Finished = diIsAsyncReadFinished(hFile, &Bytes);
        if (pulBytes)
            *pulBytes = (unsigned int)Bytes;
        return Finished;
    }
    // The count is cleared first, so a caller sees 0 for an invalid handle or while the read is
    // still running.
    if (pulBytes)
        *pulBytes = 0;
    FSndAsyncFile* File = AsyncFile(hFile);
    if (!File)
        return 0;
    // A positive answer means that the device is still busy with the last request.
    if (sceIoctl(File->lFd, SCE_FS_EXECUTING, nullptr) > 0)
        return 0;
    if (pulBytes)
        *pulBytes = File->ulLastSize;
    File->lState = SND_ASYNC_IDLE;
    File->ulPos += File->ulLastSize;
    return 1;
}

void fn_vAbortLastAsyncReadSnd(INT hFile)
{
    if (diIsImageLoaded())
    {
        SND_ENTER_CRITICAL();
        diCancelAsyncRead(hFile);
        SND_QUIT_CRITICAL();
        return;
    }
    FSndAsyncFile* File = AsyncFile(hFile);
    // Only a read in progress has anything to wait for.
    if (!File || File->lState != SND_ASYNC_READING)
        return;
    // The device read is not cancelled but waited for in a busy loop, so this call may take as
    // long as the read itself. Leaving earlier would let data arrive in a buffer the caller may
    // already have released.
    while (!SND_fn_bTestLastAsyncReadSnd(hFile, nullptr))
    {
    }
    File->lState = SND_ASYNC_IDLE;
    File->ulPos = 0;
    File->ulLastSize = 0;
}

unsigned int fn_ulSeekFileAsyncSnd(INT hFile, INT lOffset, INT eMode)
{
    FSndAsyncFile* File = AsyncFile(hFile);
    // Image slots have no position to move, because each image read is given its own offset.
    if (diIsImageLoaded() || !File || eMode < SND_E_SEEK_SET || eMode > SND_E_SEEK_END)
        return 0xFFFFFFFFu;
    // Indexed by eMode, so the order must follow the SND_E_SEEK values; the range test above keeps
    // the index inside the table.
    static const INT Whence[] = {SCE_SEEK_SET, SCE_SEEK_CUR, SCE_SEEK_END};
    const INT Result = sceLseek(File->lFd, lOffset, Whence[eMode]);
    return Result < 0 ? 0xFFFFFFFFu : (unsigned int)Result;
}

void SND_fn_vCloseFileAsyncSnd(INT hFile)
{
    if (diIsImageLoaded())
    {
        SND_ENTER_CRITICAL();
        diCloseAsyncRead(hFile, 0);
        SND_QUIT_CRITICAL();
        return;
    }
    FSndAsyncFile* File = AsyncFile(hFile);
    if (!File)
        return;
    // A running read has to end before its descriptor is closed and the record is freed.
    fn_vAbortLastAsyncReadSnd(hFile);
    File->lState = SND_ASYNC_CLOSING;
    sceClose(File->lFd);
    File->lState = SND_ASYNC_FREE;
    SND_fn_vFreeSnd(File);
}

UBOOL SND_fn_bInitAsyncSnd(unsigned int)
{
    // Nothing has to be prepared, so the argument is ignored and the call succeeds.
    return 1;
}

void SND_fn_vDesInitAsyncSnd() {}
