/*
 * Serves a host directory as the IOP's disc image. A search turns a file name into an id in
 * GFiles, a start queues a read of that id in GReads, and the copy into main memory happens when
 * the read is polled or ended with a wait. A root must be set before an image can load, and
 * searches and reads need a loaded image. The reset drops file ids and queued reads together,
 * since the reads refer to files by id.
 */
#include "console/host/IopDiscImage.h"

#include "console/Addr32.h"
#include "console/HostPath.h"
#include "console/KeptState.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

enum
{
    MAX_FILES = 65536,
};

struct FImageFile
{
    char* Path; // the file's name under the root as the host has it, from std::malloc
    DWORD Size;
};

struct FImageRead
{
    INT Active;
    INT ReadId;
    INT FileId;
    DWORD EeAddr;
    INT Offset;
    INT Count;
};

// Kept in plain data and host-library memory, outside the engine heap, so
// that the service survives the engine's restart in place.
XN_KEPT char GRoot[PATH_MAX] = "";
XN_KEPT INT GRootHandle = -1; // HostRootOpen
XN_KEPT INT GLoaded = 0;
XN_KEPT FImageFile* GFiles = nullptr;
XN_KEPT INT GNumFiles = 0;
XN_KEPT INT GMaxFiles = 0;
XN_KEPT FImageRead GReads[IOP_DISC_READS];
XN_KEPT DWORD GNextReadId = 1;

void ForgetFiles()
{
    // The table itself stays allocated with its capacity in GMaxFiles, so the next image can
    // refill it.
    for (INT i = 0; i < GNumFiles; i++)
        std::free(GFiles[i].Path);
    GNumFiles = 0;
}

void ForgetReads()
{
    std::memset(GReads, 0, sizeof(GReads));
}

FImageRead* FindRead(INT ReadId)
{
    if (ReadId < 0)
        return nullptr;
    for (FImageRead& Read : GReads)
        if (Read.Active && Read.ReadId == ReadId)
            return &Read;
    return nullptr;
}

// Writes Count bytes of file File from Offset into main memory at EeAddr,
// zero-filling what lies past the file's end. Returns the bytes taken from
// the file, or -1 when it could not be read.
INT CarryOut(const FImageRead& Read)
{
    BYTE* Dest = Addr32ToPtr<BYTE>(Read.EeAddr);
    if (Read.Count == 0)
        return 0;
    INT Got = -1;
    if (Read.FileId >= 0 && Read.FileId < GNumFiles)
    {
        const int Fd = HostPathOpen(GRootHandle, GFiles[Read.FileId].Path, O_RDONLY | O_NONBLOCK);
        if (Fd >= 0)
        {
            Got = 0;
            // pread may deliver less than asked, so the loop goes on until the count is met or the
            // file ends. For a 100-byte file, offset 96 and count 16, it gets 4 bytes, then 0; the
            // last 12 are zeroed and 4 is returned.
            while (Got < Read.Count)
            {
                const ssize_t Part = pread(Fd, Dest + Got, (size_t)(Read.Count - Got), (off_t)Read.Offset + Got);
                if (Part < 0 && errno == EINTR)
                    continue;
                if (Part <= 0)
                {
                    Got = Part < 0 && Got == 0 ? -1 : Got;
                    break;
                }
                Got += (INT)Part;
            }
            close(Fd);
        }
    }
    // Got may be -1, which must not move the start of the zero fill in front of Dest.
    const INT Kept = Got > 0 ? Got : 0;
    std::memset(Dest + Kept, 0, (size_t)(Read.Count - Kept));
    return Got;
}

} // namespace

bool IopDiscImageSetRoot(const char* HostDir)
{
    IopDiscImageReset();
    GRoot[0] = 0;
    HostRootClose(GRootHandle);
    GRootHandle = -1;
    if (!HostDir || !*HostDir)
        return true;
    const INT Root = HostRootOpen(HostDir, GRoot, sizeof(GRoot));
    if (Root < 0)
    {
        // Load tests GRoot, not the handle, so the text has to be empty again after a failed open.
        GRoot[0] = 0;
        std::fprintf(stderr, "IOP: disc image directory \"%s\" does not exist\n", HostDir);
        return false;
    }
    GRootHandle = Root;
    return true;
}

// The image name is ignored: the root directory stands for whatever image is asked for, under
// handle 0.
INT IopDiscImageLoad(const char*)
{
    IopDiscImageReset();
    if (!GRoot[0])
        return -1;
    GLoaded = 1;
    return 0;
}

void IopDiscImageUnload()
{
    IopDiscImageReset();
}

bool IopDiscImageIsLoaded()
{
    return GLoaded != 0;
}

namespace
{
// The name of a regular file under the root as the host has it.
bool MatchFile(const char* Name, char (&Match)[PATH_MAX], DWORD& Size)
{
    FHostEntry Entry;
    if (GRootHandle < 0 || HostPathStat(GRootHandle, Name, Entry) != 0 || Entry.Kind != HOSTENTRY_File ||
        Entry.Size > 0x7FFFFFFF)
        return false;
    Size = (DWORD)Entry.Size;
    return HostPathMatch(GRootHandle, Name, Match, sizeof(Match)) == 0;
}
} // namespace

bool IopDiscImageResolve(const char* Name, char* OutPath, INT OutSize)
{
    char Match[PATH_MAX];
    DWORD Size;
    if (!MatchFile(Name, Match, Size) || !OutPath || OutSize <= 0)
        return false;
    const int Needed = std::snprintf(OutPath, (size_t)OutSize, "%s/%s", GRoot, Match);
    // snprintf returns the length without the terminator, so a 10-character path needs OutSize 11;
    // a cut path counts as a failure.
    return Needed > 0 && Needed < OutSize;
}

INT IopDiscImageSearch(const char* Name, DWORD OutAttribs[4])
{
    if (!GLoaded)
        return -1;
    char Path[PATH_MAX];
    DWORD Size;
    if (!MatchFile(Name, Path, Size))
        return -1;

    // Ids are indexes into GFiles. The comparison uses the matched host path, so names that lead
    // to the same path share an id.
    INT Id = -1;
    for (INT i = 0; i < GNumFiles && Id < 0; i++)
        if (std::strcmp(GFiles[i].Path, Path) == 0)
            Id = i;
    if (Id < 0)
    {
        if (GNumFiles == MAX_FILES)
            return -1;
        if (GNumFiles == GMaxFiles)
        {
            // Doubling from 64 reaches MAX_FILES exactly after ten steps. GFiles is replaced only
            // on success, so a failed realloc leaves the old table usable.
            const INT NewMax = GMaxFiles ? GMaxFiles * 2 : 64;
            void* Grown = std::realloc(GFiles, sizeof(FImageFile) * (size_t)NewMax);
            if (!Grown)
                return -1;
            GFiles = static_cast<FImageFile*>(Grown);
            GMaxFiles = NewMax;
        }
        char* Copy = strdup(Path);
        if (!Copy)
            return -1;
        GFiles[GNumFiles] = { Copy, Size };
        Id = GNumFiles++;
    }
    GFiles[Id].Size = Size;
    if (OutAttribs)
    {
        OutAttribs[0] = Size;
        OutAttribs[1] = 0;
        OutAttribs[2] = Size;
        OutAttribs[3] = 0;
    }
    return Id;
}

INT IopDiscImageStartRead(INT FileId, DWORD EeAddr, INT Offset, INT Count, INT)
{
    if (!GLoaded || FileId < 0 || FileId >= GNumFiles || Offset < 0 || Count < 0)
        return -1;
    if ((Count & 15) || (Count > 0 && (EeAddr == 0 || (EeAddr & 15))))
    {
        std::fprintf(stderr, "IOP: disc read of %d bytes into 0x%08X refused: DMA needs 16-byte alignment\n", Count,
                     EeAddr);
        return -1;
    }
    for (FImageRead& Read : GReads)
    {
        if (Read.Active)
            continue;
        // Ids run from 1 to 0x7FFFFFFF and then start at 1 again, so they cannot be mistaken for
        // the -1 of a refusal.
        const INT Id = (INT)GNextReadId;
        GNextReadId = GNextReadId >= 0x7FFFFFFFu ? 1 : GNextReadId + 1;
        Read = { 1, Id, FileId, EeAddr, Offset, Count };
        return Id;
    }
    return -1;
}

// Does the whole copy on the spot, so it reports finished at once. An unknown id is finished too,
// with -1 bytes, so a caller that polls until done does not wait forever. The slot is released,
// and a second poll gets that same answer.
INT IopDiscImagePollRead(INT ReadId, INT* OutBytes)
{
    FImageRead* Read = FindRead(ReadId);
    INT Bytes = -1;
    if (Read)
    {
        Bytes = CarryOut(*Read);
        Read->Active = 0;
    }
    if (OutBytes)
        *OutBytes = Bytes;
    return 1;
}

void IopDiscImageEndRead(INT ReadId, INT Wait)
{
    FImageRead* Read = FindRead(ReadId);
    if (!Read)
        return;
    if (Wait)
        CarryOut(*Read);
    Read->Active = 0;
}

INT IopDiscImagePendingReads()
{
    INT Count = 0;
    for (const FImageRead& Read : GReads)
        Count += Read.Active ? 1 : 0;
    return Count;
}

// GNextReadId is not rewound, so an id held from before the reset does not match the first reads
// started after it. The root stays set.
void IopDiscImageReset()
{
    GLoaded = 0;
    ForgetFiles();
    ForgetReads();
}
