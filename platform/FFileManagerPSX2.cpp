/*
 * Finds and reads game files from a loaded disc image, the CD or a development host, and writes
 * files to the host. FindPSX2File filters and rewrites a name, then CreateFileReader picks the
 * source and wraps linear files in a decompressing reader. The block readers share one Serialize
 * loop, which sets BufferBase and BufferCount before it calls their LoadBlock. Host readers
 * without a buffer of their own keep blocks in the shared CacheBuffer, while
 * FArchiveFileReaderDIDB reads forward through two halves, one filled in the background.
 */
#include "platform/FFileManagerPSX2.h"

#include <cstdio>

#include "console/HostFileIo.h"
#include "core/FMalloc.h"
#include "core/FOutputDevice.h"
#include "core/XnPSX2.h"
#include "platform/FArchiveFileCompressed.h"
#include "platform/FArchiveFileWriter.h"
#include "platform/FFileManagerLinear.h"
#include "platform/IopLinkDisc.h"
#include "platform/SndRpc.h"

UBOOL DebugCD = 0;
// Shared by the host readers that have no buffer of their own, most recently used entry first. An
// entry owns its Data; a free one has null Data and key 0.
FCacheBuffer CacheBuffer[PSX2_CACHE_ENTRIES] = {};

namespace
{
// Keys of host readers using the cache; 0 is never a key.
DWORD GHostReaderKeys = 0;

// Len must be the length of Name. Letter case is ignored.
bool EndsWith(const char* Name, INT Len, const char* Suffix)
{
    const INT SuffixLen = appStrlen(Suffix);
    return Len >= SuffixLen && appStricmp(Name + Len - SuffixLen, Suffix) == 0;
}

bool IsLinearName(const char* Name)
{
    return appStrstr(Name, ".lin") || appStrstr(Name, ".mln");
}

// Waits, one vertical blank at a time, for the drive to report a disc ready.
bool WaitDriveReady()
{
    // Sleeps 20 ms after a failed poll, so the sleeping adds up to at most PSX2_CD_READY_POLLS /
    // 50 seconds.
    for (INT Poll = 0; Poll < PSX2_CD_READY_POLLS; Poll++)
    {
        if (sceCdDiskReady(0) == SCECdComplete)
            return true;
        appSleep(1.0f / 50.0f);
    }
    GLog->Logf("CD drive not ready");
    return false;
}

// The path the host writer and Delete use for Name; false when it does not
// fit.
bool HostWritePath(const char* Name, char (&Path)[PSX2_PATH_SIZE])
{
    // "host:" adds 5 characters, so "a.ini" has to give exactly 10; any other result counts as not
    // fitting.
    return appSnprintf(Path, sizeof(Path), "host:%s", Name) == appStrlen(Name) + 5;
}

BYTE* AllocBuffer(INT Size, const char* Tag)
{
    return (BYTE*)appMalloc((unsigned)Size, Tag);
}

} // namespace

/*-----------------------------------------------------------------------------
	Names.
-----------------------------------------------------------------------------*/

const char* PSX2MediaName(const char* Name)
{
    // Strips leading "." and ".." steps one by one, with either separator: "..\.\System\a.ini"
    // becomes "System\a.ini". A dot not followed by a separator belongs to the name, so ".ini"
    // stays. The result points into Name.
    for (;;)
    {
        const INT Dots = Name[0] == '.' ? (Name[1] == '.' ? 2 : 1) : 0;
        if (!Dots || (Name[Dots] != '\\' && Name[Dots] != '/'))
            return Name;
        Name += Dots + 1;
    }
}

// Leaves Out empty when the name is not served: null, an extension outside the list, or a path
// that does not fit. Callers test the first character for this.
void FindPSX2File(const char* Name, char* Out, INT OutSize)
{
    static const char* const Served[] = {".ini", ".omd", ".irx", ".img", ".lin", ".ico", ".raw",
                                         ".dat", ".lng", ".ctx", ".gcd", ".wrd"};
    if (!Out || OutSize < 1)
        return;
    Out[0] = 0;
    if (!Name)
        return;
    Name = PSX2MediaName(Name);
    const INT Len = appStrlen(Name);
    bool Serve = EndsWith(Name, Len, ".db");
    for (const char* Ext : Served)
        Serve = Serve || EndsWith(Name, Len, Ext);
    if (!Serve)
        return;

    // A path cut short would name another file: such names are not served.
    const bool Disc = !PSX2Host && !DebugCD;
    const char* Rest = !Disc && Name[0] == '\\' ? Name + 1 : Name;
    // The disc form adds 8 characters in front and 2 behind, the host form 6 in front.
    // "System\a.ini" has 12, so it needs 22 on disc plus the terminator, and an OutSize of 22 is
    // refused.
    if ((Disc ? 10 + Len : 6 + appStrlen(Rest)) >= OutSize)
        return;
    if (Disc)
        appSnprintf(Out, OutSize, "cdrom0:\\%s;1", Rest);
    else
        appSnprintf(Out, OutSize, "host0:%s", Rest);
    // Starting at 8 skips "cdrom0:\", so the device name stays in lower case:
    // "cdrom0:\SYSTEM\A.INI;1". A host path is lowered from its start.
    for (char* P = Out + (Disc ? 8 : 0); *P; P++)
        *P = Disc ? appToUpper(*P) : appToLower(*P);
}

/*-----------------------------------------------------------------------------
	FFileManagerPSX2.
-----------------------------------------------------------------------------*/

FArchive* FFileManagerPSX2::CreateFileReader(const char* Filename, DWORD ReadFlags, FOutputDevice* Error)
{
    char Native[PSX2_PATH_SIZE];
    FindPSX2File(Filename, Native, sizeof(Native));
    FArchive* Reader = nullptr;
    if (diIsImageLoaded())
    {
        // With an image loaded, Native just tells whether the name is served; the search itself
        // takes the media name.
        if (Native[0])
        {
            INT Size = 0, Word2 = 0, Word3 = 0, Word4 = 0;
            SND_fn_vEnterCriticalSectionThreadSnd_();
            const INT Handle = diSearchFileEx(PSX2MediaName(Filename), &Size, &Word2, &Word3, &Word4);
            SND_fn_vQuitCriticalSectionThreadSnd();
            if (Handle >= 0 && Size >= 0)
            {
                // Linear files are read front to back, which suits the double-buffered reader; it
                // refuses to seek.
                if (appStrstr(Filename, ".lin"))
                    Reader = new FArchiveFileReaderDIDB(Handle, Size, Error);
                else
                    Reader = new FArchiveFileReaderDI(Handle, Size, Error);
            }
        }
    }
    else if (!PSX2Host && !DebugCD)
    {
        sceCdlFILE File;
        // Native + 7 skips "cdrom0:" and keeps the backslash. The drive is waited for only when
        // the name is served, and sizes beyond 0x7FFFFFFF are refused because the readers hold
        // them as INT.
        if (Native[0] && WaitDriveReady() && sceCdSearchFile(&File, Native + 7) && File.size <= 0x7FFFFFFF)
            Reader = new FArchiveFileReaderCD(File, appStricmp(Filename, "psx2lins.omd") == 0 ? PSX2_LINEAR_BLOCK
                                                                                              : PSX2_BLOCK_SIZE,
                                              Error);
    }
    else if (Native[0])
    {
        const INT File = sceOpen(Native, SCE_RDONLY);
        if (File >= 0)
        {
            const INT Size = sceLseek(File, 0, SCE_SEEK_END);
            if (Size >= 0 && sceLseek(File, 0, SCE_SEEK_SET) == 0)
                Reader = new FArchiveFileReaderHost(File, Size, Error);
            else
                sceClose(File);
        }
    }

    if (!Reader)
    {
        if (ReadFlags & FILEREAD_NoFail)
            GError->Logf("Failed to read file: %s (%s)", Filename, Native);
        return nullptr;
    }
    if (IsLinearName(Filename))
        return new FArchiveFileReaderCompressed(Reader, Error);
    return Reader;
}

FArchive* FFileManagerPSX2::CreateFileWriter(const char* Filename, DWORD WriteFlags, FOutputDevice* Error)
{
    char Path[PSX2_PATH_SIZE];
    sce_stat Stat;
    // Only the development host takes files; without it there is nowhere
    // to write, and a writer that discards is no writer.
    const bool Named = PSX2Host && Filename && HostWritePath(Filename, Path);
    if (Named && (WriteFlags & FILEWRITE_NoReplaceExisting) && sceGetstat(Path, &Stat) == 0)
        return nullptr;
    const bool Append = WriteFlags & FILEWRITE_Append;
    // A name that cannot be written gives -1 and so shares the failure path of a failed open.
    const INT File = Named ? sceOpen(Path, SCE_WRONLY | SCE_CREAT | (Append ? SCE_APPEND : SCE_TRUNC)) : -1;
    if (File < 0)
    {
        if (WriteFlags & FILEWRITE_NoFail)
            GError->Logf("Failed to write: %s", Filename ? Filename : "");
        return nullptr;
    }
    // An appending writer starts counting at the file's present end; a failed seek counts as 0.
    const INT At = Append ? sceLseek(File, 0, SCE_SEEK_END) : 0;
    FArchive* Writer = new FArchiveFileWriter(File, Error, At > 0 ? At : 0);
    if (IsLinearName(Filename))
        return new FArchiveFileWriterCompressed(Writer, Error);
    return Writer;
}

INT FFileManagerPSX2::FileExist(const char* Filename)
{
    char Native[PSX2_PATH_SIZE];
    FindPSX2File(Filename, Native, sizeof(Native));
    if (!Native[0])
        return 0;
    // Asks the sources in the same order as CreateFileReader: image, disc, host.
    if (diIsImageLoaded())
    {
        SND_fn_vEnterCriticalSectionThreadSnd_();
        const INT Handle = diSearchFileEx(PSX2MediaName(Filename), nullptr, nullptr, nullptr, nullptr);
        SND_fn_vQuitCriticalSectionThreadSnd();
        return Handle >= 0;
    }
    if (!PSX2Host && !DebugCD)
    {
        sceCdlFILE File;
        return WaitDriveReady() && sceCdSearchFile(&File, Native + 7);
    }
    sce_stat Stat;
    return sceGetstat(Native, &Stat) == 0 && (Stat.st_mode & SCE_STM_FREG);
}

// Takes the name through HostWritePath, as the writer does, so the extension list of FindPSX2File
// does not apply here.
INT FFileManagerPSX2::Delete(const char* Filename, INT RequireExists, INT EvenReadOnly)
{
    char Path[PSX2_PATH_SIZE];
    if (!PSX2Host || !Filename || !HostWritePath(Filename, Path))
        return 0;
    sce_stat Stat;
    if (sceGetstat(Path, &Stat) != 0)
        return !RequireExists;
    // Refuses anything but a regular file, and one without write permission unless EvenReadOnly is
    // set.
    if (!(Stat.st_mode & SCE_STM_FREG) || (!(Stat.st_mode & SCE_STM_WUSR) && !EvenReadOnly))
        return 0;
    return sceRemove(Path) == 0;
}

/*-----------------------------------------------------------------------------
	Block readers.
-----------------------------------------------------------------------------*/

FArchiveFileReaderBlock::FArchiveFileReaderBlock(INT InBufferSize, INT InSize, FOutputDevice* InError)
    : Error(InError), Pos(0), BufferBase(0), BufferCount(0), BufferSize(InBufferSize), Size(InSize)
{
    Loading = 1;
    Persistent = 1;
}

void FArchiveFileReaderBlock::Serialize(void* V, INT Length)
{
    BYTE* Dest = (BYTE*)V;
    while (Length > 0)
    {
        // BufferCount starts at 0, so the first read falls through to loading. HeldBlock can also
        // return null for a position in range, when the shared cache has dropped the block; it is
        // then loaded again.
        const BYTE* Block = Pos >= BufferBase && Pos < BufferBase + BufferCount ? HeldBlock() : nullptr;
        if (!Block)
        {
            // Nothing to load at or past the end.
            if (Pos < 0 || Pos >= Size)
                break;
            // Blocks start at multiples of BufferSize and the last one is cut at Size. With blocks
            // of 4096, a Size of 6000 and Pos 5000, the base is 4096 and the count 1904, which
            // leaves 1000 bytes to copy.
            BufferBase = Pos - Pos % BufferSize;
            BufferCount = Size - BufferBase < BufferSize ? Size - BufferBase : BufferSize;
            Block = LoadBlock();
            if (!Block)
            {
                // Keeps a later read from taking the failed block as held.
                BufferCount = 0;
                break;
            }
        }
        const INT Avail = BufferBase + BufferCount - Pos;
        const INT Copy = Length < Avail ? Length : Avail;
        appMemcpy(Dest, Block + (Pos - BufferBase), Copy);
        Pos += Copy;
        Dest += Copy;
        Length -= Copy;
    }
    // What could not be read is zeroed, so the caller gets defined bytes along with the error. A
    // negative Length just sets the error.
    if (Length != 0)
    {
        ErrorFlag = 1;
        if (Length > 0)
            appMemset(Dest, 0, Length);
    }
}

FArchiveFileReaderCD::FArchiveFileReaderCD(const sceCdlFILE& InFile, INT InBufferSize, FOutputDevice* InError)
    : FArchiveFileReaderBlock(InBufferSize, (INT)InFile.size, InError), File(InFile)
{
    // The drive delivers whole sectors, so the buffer is rounded up to hold the last one in full.
    Buffer = AllocBuffer((InBufferSize + SCECdSectorSize - 1) / SCECdSectorSize * SCECdSectorSize,
                         "FArchiveFileReaderCD");
}

FArchiveFileReaderCD::~FArchiveFileReaderCD()
{
    Close();
    appFree(Buffer);
}

const BYTE* FArchiveFileReaderCD::LoadBlock()
{
    sceCdRMode Mode = {254, SCECdSpinNom, SCECdSecS2048, 0};
    const DWORD Sectors = ((DWORD)BufferCount + SCECdSectorSize - 1) / SCECdSectorSize;
    for (INT Attempt = 0; Attempt < PSX2_CD_ATTEMPTS; Attempt++)
    {
        if (Attempt > 0)
            std::printf("Retrying CD\n");
        // A read counts only once it has been started, waited for and found without error. The
        // start sector is a whole division, so BufferSize must be a multiple of the sector size or
        // Buffer would begin before BufferBase.
        if (WaitDriveReady() && sceCdRead(File.lsn + (DWORD)BufferBase / SCECdSectorSize, Sectors, Buffer, &Mode) &&
            sceCdSync(0) == 0 && sceCdGetError() == SCECdErNO)
            return Buffer;
    }
    GLog->Logf("CD read failed: %s at %i", File.name, BufferBase);
    return nullptr;
}

FArchiveFileReaderDI::FArchiveFileReaderDI(INT InHandle, INT InSize, FOutputDevice* InError)
    : FArchiveFileReaderBlock(PSX2_BLOCK_SIZE, InSize, InError), Handle(InHandle)
{
    Buffer = AllocBuffer(PSX2_BLOCK_SIZE, "FArchiveFileReaderDI");
}

FArchiveFileReaderDI::~FArchiveFileReaderDI()
{
    Close();
    appFree(Buffer);
}

const BYTE* FArchiveFileReaderDI::LoadBlock()
{
    diEnterCriticalSection();
    bool Read = true;
    // A prefetch stream is given no offset, so its blocks must be asked for in order. The length
    // is rounded up to 16 bytes: 1000 becomes 1008.
    if (diIsPrefetchStream(Handle))
        diReadPrefetchStream(Buffer, (BufferCount + 15) & ~15);
    else
        Read = diSyncRead(Handle, Buffer, BufferBase, BufferCount) == BufferCount;
    diQuitCriticalSection();
    return Read ? Buffer : nullptr;
}

FArchiveFileReaderHost::FArchiveFileReaderHost(INT InFile, INT InSize, FOutputDevice* InError)
    : FArchiveFileReaderBlock(GLinearLoad ? PSX2_LINEAR_BLOCK : PSX2_BLOCK_SIZE, InSize, InError), Buffer(nullptr),
      File(InFile), Key(0)
{
    if (GLinearLoad)
        Buffer = AllocBuffer(PSX2_LINEAR_BLOCK, "FArchiveFileReaderHost");
    else
    {
        // Empties the cache for the other host readers too; they load their blocks again when they
        // next need them.
        FreeCacheBuffer();
        // When the counter wraps to 0 it is raised once more, because free entries carry key 0.
        Key = ++GHostReaderKeys ? GHostReaderKeys : ++GHostReaderKeys;
    }
}

FArchiveFileReaderHost::~FArchiveFileReaderHost()
{
    Close();
    if (Buffer)
        appFree(Buffer);
}

UBOOL FArchiveFileReaderHost::Close()
{
    if (File >= 0)
    {
        sceClose(File);
        // Makes a second Close do nothing and lets ReadAt fail from here on.
        File = -1;
        if (!Buffer)
            FreeCacheBuffer();
    }
    return !ErrorFlag;
}

bool FArchiveFileReaderHost::ReadAt(INT Offset, BYTE* Dest, INT Count)
{
    return File >= 0 && sceLseek(File, Offset, SCE_SEEK_SET) == Offset && sceRead(File, Dest, Count) == Count;
}

const BYTE* FArchiveFileReaderHost::HeldBlock()
{
    if (Buffer)
        return Buffer;
    for (INT i = 0; i < PSX2_CACHE_ENTRIES; i++)
    {
        FCacheBuffer& Entry = CacheBuffer[i];
        if (Entry.Key == Key && Entry.Base == BufferBase && Entry.Count == BufferCount && Entry.Data)
        {
            // A copy, since Entry refers to a slot that the shift overwrites. For a hit at 2,
            // entries 0 and 1 move to 1 and 2, and the hit goes to 0.
            const FCacheBuffer Hit = Entry;
            for (INT j = i; j > 0; j--)
                CacheBuffer[j] = CacheBuffer[j - 1];
            CacheBuffer[0] = Hit;
            return Hit.Data;
        }
    }
    return nullptr;
}

const BYTE* FArchiveFileReaderHost::LoadBlock()
{
    if (Buffer)
        return ReadAt(BufferBase, Buffer, BufferCount) ? Buffer : nullptr;
    // Going back to an earlier block can still find it in the cache, which saves a host read.
    if (const BYTE* Held = HeldBlock())
        return Held;
    // The last entry is the one unused for longest. Its data must be freed before the shift
    // overwrites the pointer.
    FCacheBuffer& Last = CacheBuffer[PSX2_CACHE_ENTRIES - 1];
    if (Last.Data)
        appFree(Last.Data);
    for (INT j = PSX2_CACHE_ENTRIES - 1; j > 0; j--)
        CacheBuffer[j] = CacheBuffer[j - 1];
    FCacheBuffer& Entry = CacheBuffer[0];
    Entry = {BufferBase, BufferCount, AllocBuffer(BufferCount, "CacheBuffer"), Size, Key};
    if (!ReadAt(BufferBase, Entry.Data, BufferCount))
    {
        appFree(Entry.Data);
        // Clears the entry so that the freed data is neither matched nor freed again.
        Entry = {-1, -1, nullptr, 0, 0};
        return nullptr;
    }
    return Entry.Data;
}

void FreeCacheBuffer()
{
    for (FCacheBuffer& Entry : CacheBuffer)
    {
        if (Entry.Data)
            appFree(Entry.Data);
        Entry = {-1, -1, nullptr, 0, 0};
    }
}

/*-----------------------------------------------------------------------------
	FArchiveFileReaderDIDB.
-----------------------------------------------------------------------------*/

FArchiveFileReaderDIDB::FArchiveFileReaderDIDB(INT InHandle, INT InSize, FOutputDevice* InError)
    : Current(0), AsyncHandle(-1), Error(InError), Pos(0), Handle(InHandle),
      Size((INT)(((DWORD)InSize + 15u) & ~15u))
{
    Loading = 1;
    Persistent = 1;
    Buffer = AllocBuffer(2 * PSX2_HALF_SIZE, "FArchiveFileReaderDIDB");
    for (INT i = 0; i < 2; i++)
        Halves[i] = {Buffer + i * PSX2_HALF_SIZE, 0, 0};
}

FArchiveFileReaderDIDB::~FArchiveFileReaderDIDB()
{
    // A background read may still be writing into Buffer, so it is cancelled and closed before the
    // memory is freed.
    if (AsyncHandle >= 0)
    {
        diCancelAsyncRead(AsyncHandle);
        diCloseAsyncRead(AsyncHandle, 0);
    }
    Close();
    appFree(Buffer);
}

// The first call reads the half holding Pos at once and starts the next one in the background.
// Later calls wait for that background read, start another into the half just used up, and make
// the finished half current. From 0, half 0 gets bytes 0 to 32767 and half 1 is started at 32768;
// once Pos reaches 32768, half 1 becomes current and half 0 is started at 65536.
bool FArchiveFileReaderDIDB::Fill()
{
    diEnterCriticalSection();
    bool Ok = true;
    if (AsyncHandle < 0)
    {
        FHalf& First = Halves[Current];
        // The mask rounds down to a half boundary and needs PSX2_HALF_SIZE to be a power of two.
        First.Base = Pos & ~(PSX2_HALF_SIZE - 1);
        First.Count = Size - First.Base < PSX2_HALF_SIZE ? Size - First.Base : PSX2_HALF_SIZE;
        Ok = diSyncRead(Handle, First.Data, First.Base, First.Count) == First.Count;
        Current ^= 1;
        AsyncHandle = Ok ? diOpenAsyncRead2(Handle) : -1;
        Ok = AsyncHandle >= 0;
    }
    else
        diWaitAsyncRead(AsyncHandle);
    if (Ok)
    {
        // The half not being read from goes on to the next 32 KB in the
        // background.
        const FHalf& Done = Halves[Current ^ 1];
        FHalf& Next = Halves[Current];
        Next.Base = (Done.Base + Done.Count) & ~(PSX2_HALF_SIZE - 1);
        Next.Count = Size - Next.Base < PSX2_HALF_SIZE ? Size - Next.Base : PSX2_HALF_SIZE;
        if (Next.Count > 0)
            Ok = diStartAsyncRead(AsyncHandle, Next.Data, Next.Base, Next.Count, DI_REQUEST_SYNC);
        else
            Next.Count = 0;
        Current ^= 1;
    }
    diQuitCriticalSection();
    return Ok;
}

void FArchiveFileReaderDIDB::Serialize(void* V, INT Length)
{
    BYTE* Dest = (BYTE*)V;
    INT Fills = 0;
    while (Length > 0 && Pos >= 0 && Pos < Size)
    {
        const FHalf* Half = &Halves[Current];
        if (Pos < Half->Base || Pos >= Half->Base + Half->Count)
        {
            // Two fills always bring the next 32 KB in; more means the reads
            // did not follow one another.
            if (++Fills > 2 || !Fill())
                break;
            continue;
        }
        // Counts fills without progress only, so a long read may cross many halves.
        Fills = 0;
        const INT Avail = Half->Base + Half->Count - Pos;
        const INT Copy = Length < Avail ? Length : Avail;
        appMemcpy(Dest, Half->Data + (Pos - Half->Base), Copy);
        Pos += Copy;
        Dest += Copy;
        Length -= Copy;
    }
    if (Length != 0)
    {
        ErrorFlag = 1;
        if (Length > 0)
            appMemset(Dest, 0, Length);
    }
}

// The halves are filled strictly forward, so a seek leaves Pos alone and marks the archive as
// failed.
void FArchiveFileReaderDIDB::Seek(INT)
{
    std::printf("ERROR: can't seek in linear file.\n");
    ErrorFlag = 1;
}
