/*
 * Serves the console's file calls from host directories, one for each device, through a fixed
 * table of descriptors. Resolve turns a name into the device's root handle and the rest of the
 * name, which the HostPath calls then look up. NewDescriptor files the resulting handle in the
 * table, and later calls get it back through FileOf or DirOf. A SCE_NOWAIT read is only noted by
 * sceRead; FinishPending carries it out before anything else uses the file's position. Names of a
 * device resolve only after HostFileIoSetRoot has given it a directory.
 */
#include "console/host/HostFileIoControl.h"

#include "console/HostPath.h"
#include "console/KeptState.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace
{
// The values index GRoots, whose initializer needs a -1 for each device: a root left at 0 would
// pass for an open handle.
enum EDevice
{
    DEVICE_Host,
    DEVICE_Cdrom,
    DEVICE_Count,
};

// A used slot holds either a file or a directory. A freed slot is all zero, and 0 is a valid host
// descriptor, so Used has to be tested before HostFd means anything.
struct FDescriptor
{
    INT Used;
    int HostFd; // -1 for a directory
    DIR* Dir;   // null for a file
    INT NoWait; // opened with SCE_NOWAIT
    // The read a SCE_NOWAIT descriptor has started and not yet carried out.
    BYTE* PendingBuffer;
    INT PendingCount;
    INT Pending;
};

// Plain data and host-library memory: the IOP's file service survives the
// engine's restart in place.
XN_KEPT INT GRoots[DEVICE_Count] = {-1, -1}; // root handles (HostRootOpen)
XN_KEPT FDescriptor GDescriptors[SCE_MAX_FILES];

// The device a name starts with, and the name after it; -1 when unknown.
INT SplitDevice(const char* Name, const char*& Rest)
{
    // The colon is part of each prefix, so "host0:" and "host:" can't both match and their order
    // is free. "cdrom0:\A.BIN" gives DEVICE_Cdrom and leaves "\A.BIN" in Rest.
    static const struct
    {
        const char* Prefix;
        EDevice Device;
    } Devices[] = {{"host0:", DEVICE_Host}, {"host:", DEVICE_Host}, {"cdrom0:", DEVICE_Cdrom}, {"cdrom:", DEVICE_Cdrom}};
    if (!Name)
        return -1;
    for (const auto& D : Devices)
    {
        const size_t Len = std::strlen(D.Prefix);
        if (std::strncmp(Name, D.Prefix, Len) == 0)
        {
            Rest = Name + Len;
            return D.Device;
        }
    }
    return -1;
}

// The root of a device name and the name under it. Answers 0 or a negative
// error.
INT Resolve(const char* Name, bool Writing, INT& Root, const char*& Rest)
{
    const INT Device = SplitDevice(Name, Rest);
    if (Device < 0)
        return -ENODEV;
    // Tested before the root, so a write to the disc answers -EROFS even when no directory is set
    // for it.
    if (Writing && Device == DEVICE_Cdrom)
        return -EROFS;
    Root = GRoots[Device];
    return Root >= 0 ? 0 : -ENOENT;
}

// Takes over the handle passed in: it goes into the lowest free slot, or is closed here when the
// table is full, so callers must not close it after a failure.
INT NewDescriptor(int HostFd, DIR* Dir)
{
    for (INT i = 0; i < SCE_MAX_FILES; i++)
    {
        if (!GDescriptors[i].Used)
        {
            GDescriptors[i] = {1, HostFd, Dir, 0, nullptr, 0, 0};
            return i;
        }
    }
    if (HostFd >= 0)
        close(HostFd);
    if (Dir)
        closedir(Dir);
    return -EMFILE;
}

// Directories have HostFd -1, so file calls refuse them here, just as DirOf refuses files.
FDescriptor* FileOf(INT Fd)
{
    if (Fd < 0 || Fd >= SCE_MAX_FILES || !GDescriptors[Fd].Used || GDescriptors[Fd].HostFd < 0)
        return nullptr;
    return &GDescriptors[Fd];
}

FDescriptor* DirOf(INT Fd)
{
    if (Fd < 0 || Fd >= SCE_MAX_FILES || !GDescriptors[Fd].Used || !GDescriptors[Fd].Dir)
        return nullptr;
    return &GDescriptors[Fd];
}

// Anything that is neither a file nor a directory gets no kind bit. The size is split in two:
// 0x140000000 bytes become st_size 0x40000000 and st_hisize 1.
void FillStat(const FHostEntry& Entry, sce_stat& Out)
{
    Out.st_mode = (Entry.Kind == HOSTENTRY_Directory ? SCE_STM_FDIR : 0) |
                  (Entry.Kind == HOSTENTRY_File ? SCE_STM_FREG : 0) | ((Entry.Mode & S_IWUSR) ? SCE_STM_WUSR : 0);
    Out.st_size = (DWORD)Entry.Size;
    Out.st_hisize = (DWORD)(Entry.Size >> 32);
    Out.st_changed = Entry.Changed;
}

INT OpenHost(INT Root, const char* Name, INT Flags)
{
    int HostFlags;
    // The console's access modes are bits, with read-only as 1, so flags with neither bit set fall
    // to the default and are refused.
    switch (Flags & SCE_RDWR)
    {
    case SCE_RDONLY: HostFlags = O_RDONLY; break;
    case SCE_WRONLY: HostFlags = O_WRONLY; break;
    case SCE_RDWR: HostFlags = O_RDWR; break;
    default: return -EINVAL;
    }
    // Non-blocking only while opening: a special file must not stall the open.
    HostFlags |= O_NONBLOCK;
    if (Flags & SCE_APPEND)
        HostFlags |= O_APPEND;
    if (Flags & SCE_CREAT)
        HostFlags |= O_CREAT;
    if (Flags & SCE_TRUNC)
        HostFlags |= O_TRUNC;
    if (Flags & SCE_EXCL)
        HostFlags |= O_EXCL;
    const int HostFd = HostPathOpen(Root, Name, HostFlags);
    if (HostFd < 0)
        return HostFd;
    struct stat St;
    // A read-only open of a directory succeeds on the host, so the kind is checked on the open
    // handle. Every other kind that isn't a regular file gets the same -EISDIR.
    if (fstat(HostFd, &St) != 0 || !S_ISREG(St.st_mode))
    {
        close(HostFd);
        return -EISDIR;
    }
    fcntl(HostFd, F_SETFL, fcntl(HostFd, F_GETFL) & ~O_NONBLOCK);
    const INT Fd = NewDescriptor(HostFd, nullptr);
    // SCE_NOWAIT never reaches the host's flags; it only makes sceRead put its reads off.
    if (Fd >= 0)
        GDescriptors[Fd].NoWait = (Flags & SCE_NOWAIT) != 0;
    return Fd;
}

// Up to Count bytes into Buffer; fewer only at the end of the file.
INT ReadNow(FDescriptor* D, void* Buffer, INT Count)
{
    INT Done = 0;
    while (Done < Count)
    {
        const ssize_t Got = read(D->HostFd, (BYTE*)Buffer + Done, (size_t)(Count - Done));
        if (Got < 0 && errno == EINTR)
            continue;
        // Bytes already read outweigh the error: the caller gets their count, and the error only
        // when nothing was read.
        if (Got < 0)
            return Done ? Done : -errno;
        if (Got == 0)
            break;
        Done += (INT)Got;
    }
    return Done;
}

// Carries out the read a SCE_NOWAIT descriptor started: the whole count
// arrives, zero-filled past the end of the file as the disc does.
void FinishPending(FDescriptor* D)
{
    if (!D->Pending)
        return;
    // A failed read leaves Kept at 0 and zeroes the whole buffer. With a count of 2048 and 500
    // bytes left in the file, the last 1548 bytes are zeroed. The caller's buffer must stay valid
    // until this has run.
    D->Pending = 0;
    const INT Got = ReadNow(D, D->PendingBuffer, D->PendingCount);
    const INT Kept = Got > 0 ? Got : 0;
    std::memset(D->PendingBuffer + Kept, 0, (size_t)(D->PendingCount - Kept));
}

} // namespace

// An empty or null HostDir leaves the device without a root. Descriptors already open keep
// working, since they hold handles of their own.
bool HostFileIoSetRoot(const char* Device, const char* HostDir)
{
    const char* Rest = nullptr;
    const INT D = SplitDevice(Device, Rest);
    // Device must be the bare prefix. Rest is set only when a device was found, so the order of
    // the two tests matters.
    if (D < 0 || *Rest)
        return false;
    // The old root goes first, so a directory that fails to open leaves the device with none.
    HostRootClose(GRoots[D]);
    GRoots[D] = -1;
    if (!HostDir || !*HostDir)
        return true;
    const INT Root = HostRootOpen(HostDir, nullptr, 0);
    if (Root < 0)
        return false;
    GRoots[D] = Root;
    return true;
}

INT sceOpen(const char* Name, INT Flags)
{
    // Creating, truncating and appending count as writing whatever the access mode: SCE_RDONLY |
    // SCE_CREAT on "cdrom0:" answers -EROFS.
    const bool Writing = (Flags & SCE_RDWR) != SCE_RDONLY || (Flags & (SCE_CREAT | SCE_TRUNC | SCE_APPEND));
    INT Root;
    const char* Rest;
    if (const INT Error = Resolve(Name, Writing, Root, Rest))
        return Error;
    return OpenHost(Root, Rest, Flags);
}

INT HostFileIoOpenIn(INT Root, const char* Name, INT Flags)
{
    if (Root < 0 || !Name)
        return -ENOENT;
    return OpenHost(Root, Name, Flags);
}

INT sceClose(INT Fd)
{
    FDescriptor* D = FileOf(Fd);
    if (!D)
        return -EBADF;
    // Needs the host handle, so it comes before close.
    FinishPending(D);
    const int Result = close(D->HostFd);
    const int Error = errno;
    *D = {};
    // The descriptor is gone whatever close answered; a failure means data
    // may not have reached the file.
    return Result == 0 || Error == EINTR ? 0 : -Error;
}

INT sceRead(INT Fd, void* Buffer, INT Count)
{
    FDescriptor* D = FileOf(Fd);
    if (!D)
        return -EBADF;
    if (Count < 0 || (Count > 0 && !Buffer))
        return -EINVAL;
    // An earlier read still pending is carried out first, which keeps successive reads in file
    // order.
    FinishPending(D);
    if (D->NoWait)
    {
        // Only noted: the file's position doesn't move until FinishPending runs.
        D->Pending = 1;
        D->PendingBuffer = static_cast<BYTE*>(Buffer);
        D->PendingCount = Count;
        return 0;
    }
    return ReadNow(D, Buffer, Count);
}

INT sceWrite(INT Fd, const void* Buffer, INT Count)
{
    FDescriptor* D = FileOf(Fd);
    if (!D)
        return -EBADF;
    if (Count < 0 || (Count > 0 && !Buffer))
        return -EINVAL;
    // The pending read must take its bytes from the position before this write moves it.
    FinishPending(D);
    INT Done = 0;
    while (Done < Count)
    {
        const ssize_t Put = write(D->HostFd, (const BYTE*)Buffer + Done, (size_t)(Count - Done));
        if (Put < 0 && errno == EINTR)
            continue;
        // A write that takes nothing ends the loop instead of repeating forever; with nothing
        // written before it, it answers -EIO.
        if (Put <= 0)
            return Done ? Done : (Put < 0 ? -errno : -EIO);
        Done += (INT)Put;
    }
    return Done;
}

INT sceLseek(INT Fd, INT Offset, INT Whence)
{
    FDescriptor* D = FileOf(Fd);
    if (!D)
        return -EBADF;
    int HostWhence;
    switch (Whence)
    {
    case SCE_SEEK_SET: HostWhence = SEEK_SET; break;
    case SCE_SEEK_CUR: HostWhence = SEEK_CUR; break;
    case SCE_SEEK_END: HostWhence = SEEK_END; break;
    default: return -EINVAL;
    }
    // The pending read belongs to the old position, and SCE_SEEK_CUR has to count from where that
    // read ends.
    FinishPending(D);
    // Where the move would lead, checked before moving.
    off_t Base = 0;
    if (HostWhence != SEEK_SET)
    {
        struct stat St;
        // The end is taken from the file's size, so a refused seek leaves the position alone. For
        // a file of 1000 bytes, SCE_SEEK_END with -200 gives Target 800.
        Base = HostWhence == SEEK_CUR ? lseek(D->HostFd, 0, SEEK_CUR) : (fstat(D->HostFd, &St) == 0 ? St.st_size : -1);
        if (Base < 0)
            return -errno;
    }
    const long long Target = (long long)Base + Offset;
    if (Target < 0)
        return -EINVAL;
    // The position is returned as an INT whose negative values are errors, so a larger one could
    // not be told from a failure.
    if (Target > INT_MAX)
        return -EOVERFLOW;
    const off_t Pos = lseek(D->HostFd, (off_t)Target, SEEK_SET);
    return Pos < 0 ? -errno : (INT)Pos;
}

INT sceRemove(const char* Name)
{
    INT Root;
    const char* Rest;
    if (const INT Error = Resolve(Name, true, Root, Rest))
        return Error;
    FHostEntry Entry;
    // Looks at the entry itself, so a link to a directory can still be removed. When this look
    // fails, HostPathRemoveFile meets the error and reports it.
    if (HostPathStatEntry(Root, Rest, Entry) == 0 && Entry.Kind == HOSTENTRY_Directory)
        return -EISDIR;
    return HostPathRemoveFile(Root, Rest);
}

INT sceRename(const char* Src, const char* Dest)
{
    INT Root, DestRoot;
    const char *Rest, *DestRest;
    if (const INT Error = Resolve(Src, true, Root, Rest))
        return Error;
    if (const INT Error = Resolve(Dest, true, DestRoot, DestRest))
        return Error;
    // Compares handles, not prefixes: "host0:" and "host:" share one root, so renaming between
    // them is allowed.
    if (DestRoot != Root)
        return -EXDEV;
    return HostPathRename(Root, Rest, DestRest, true);
}

// Pending reads are dropped, not carried out, so nothing is written to buffers whose owners may be
// gone.
void sceFsReset()
{
    for (FDescriptor& D : GDescriptors)
    {
        if (!D.Used)
            continue;
        if (D.Dir)
            closedir(D.Dir);
        else
            close(D.HostFd);
        D = {};
    }
}

INT sceMkdir(const char* Name, INT)
{
    INT Root;
    const char* Rest;
    if (const INT Error = Resolve(Name, true, Root, Rest))
        return Error;
    return HostPathMakeDirectory(Root, Rest);
}

INT sceRmdir(const char* Name)
{
    INT Root;
    const char* Rest;
    if (const INT Error = Resolve(Name, true, Root, Rest))
        return Error;
    // With false the contents are not removed first, so the host refuses a directory that isn't
    // empty.
    return HostPathRemoveDirectory(Root, Rest, false);
}

INT sceDopen(const char* Name)
{
    INT Root;
    const char* Rest;
    if (const INT Error = Resolve(Name, false, Root, Rest))
        return Error;
    const int Fd = HostPathOpenDirectory(Root, Rest);
    if (Fd < 0)
        return Fd;
    // On success the stream owns Fd, and closedir closes both; on failure Fd is still ours to
    // close.
    DIR* Dir = fdopendir(Fd);
    if (!Dir)
    {
        const int Error = errno;
        close(Fd);
        return -Error;
    }
    return NewDescriptor(-1, Dir);
}

INT sceDread(INT Fd, sce_dirent* Entry)
{
    FDescriptor* D = DirOf(Fd);
    if (!D)
        return -EBADF;
    if (!Entry)
        return -EINVAL;
    while (const dirent* E = readdir(D->Dir))
    {
        if (std::strcmp(E->d_name, ".") == 0 || std::strcmp(E->d_name, "..") == 0)
            continue;
        *Entry = {};
        std::snprintf(Entry->d_name, sizeof(Entry->d_name), "%s", E->d_name);
        FHostEntry Info;
        HostPathDescribeEntry(dirfd(D->Dir), E->d_name, Info);
        FillStat(Info, Entry->d_stat);
        // The length of the name serves as the positive answer, since entry names are never empty.
        return (INT)std::strlen(Entry->d_name);
    }
    return 0;
}

INT sceDclose(INT Fd)
{
    FDescriptor* D = DirOf(Fd);
    if (!D)
        return -EBADF;
    closedir(D->Dir);
    *D = {};
    return 0;
}

INT sceGetstat(const char* Name, sce_stat* Stat)
{
    if (!Stat)
        return -EINVAL;
    INT Root;
    const char* Rest;
    if (const INT Error = Resolve(Name, false, Root, Rest))
        return Error;
    FHostEntry Entry;
    // Stat is written only after this succeeds, so a failure leaves the caller's structure as it
    // was.
    if (const INT Error = HostPathStat(Root, Rest, Entry))
        return Error;
    *Stat = {};
    FillStat(Entry, *Stat);
    return 0;
}

INT sceIoctl(INT Fd, INT Request, void*)
{
    FDescriptor* D = FileOf(Fd);
    if (!D)
        return -EBADF;
    if (Request != SCE_FS_EXECUTING)
        return -EINVAL;
    // The read started is carried out at its first poll.
    FinishPending(D);
    return 0;
}

// Takes the error with either sign.
const char* HostFileIoErrorText(INT Error)
{
    return std::strerror(Error < 0 ? -Error : Error);
}

INT HostFileIoOpenCount()
{
    INT Count = 0;
    for (const FDescriptor& D : GDescriptors)
        Count += D.Used ? 1 : 0;
    return Count;
}
