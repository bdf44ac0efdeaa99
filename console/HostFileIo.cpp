#include "console/host/HostFileIoControl.h"

#include "console/KeptState.h"

#include "console/HostPath.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace
{
enum EDevice
{
    DEVICE_Host,
    DEVICE_Cdrom,
    DEVICE_Count,
};

struct FDescriptor
{
    INT Used;
    int HostFd; // -1 for a directory
    DIR* Dir;   // null for a file
};

// Plain data and host-library memory: the IOP's file service survives the
// engine's restart in place.
XN_KEPT char GRoots[DEVICE_Count][PATH_MAX];
XN_KEPT FDescriptor GDescriptors[SCE_MAX_FILES];

// The device a name starts with, and the name after it; -1 when unknown.
INT SplitDevice(const char* Name, const char*& Rest)
{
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

// The host path of a device name. Answers 0 or a negative error.
INT Resolve(const char* Name, EHostPathKind Kind, bool Writing, char (&Path)[PATH_MAX])
{
    const char* Rest = nullptr;
    const INT Device = SplitDevice(Name, Rest);
    if (Device < 0)
        return -ENODEV;
    if (Writing && Device == DEVICE_Cdrom)
        return -EROFS;
    if (!GRoots[Device][0] || !HostPathResolve(GRoots[Device], Rest, Kind, Path, sizeof(Path)))
        return -ENOENT;
    return 0;
}

INT NewDescriptor(int HostFd, DIR* Dir)
{
    for (INT i = 0; i < SCE_MAX_FILES; i++)
    {
        if (!GDescriptors[i].Used)
        {
            GDescriptors[i] = {1, HostFd, Dir};
            return i;
        }
    }
    if (HostFd >= 0)
        close(HostFd);
    if (Dir)
        closedir(Dir);
    return -EMFILE;
}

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

void FillStat(const struct stat& St, sce_stat& Out)
{
    Out.st_mode = (S_ISDIR(St.st_mode) ? SCE_STM_FDIR : 0) | (S_ISREG(St.st_mode) ? SCE_STM_FREG : 0) |
                  ((St.st_mode & S_IWUSR) ? SCE_STM_WUSR : 0);
    const QWORD Size = St.st_size > 0 ? (QWORD)St.st_size : 0;
    Out.st_size = (DWORD)Size;
    Out.st_hisize = (DWORD)(Size >> 32);
    Out.st_changed = St.st_mtime > 0 ? (QWORD)St.st_mtime : 0;
}

INT OpenHost(const char* Path, INT Flags)
{
    int HostFlags;
    switch (Flags & SCE_RDWR)
    {
    case SCE_RDONLY: HostFlags = O_RDONLY; break;
    case SCE_WRONLY: HostFlags = O_WRONLY; break;
    case SCE_RDWR: HostFlags = O_RDWR; break;
    default: return -EINVAL;
    }
    // Non-blocking only while opening: a special file must not stall the open.
    HostFlags |= O_CLOEXEC | O_NONBLOCK;
    if (Flags & SCE_APPEND)
        HostFlags |= O_APPEND;
    if (Flags & SCE_CREAT)
        HostFlags |= O_CREAT;
    if (Flags & SCE_TRUNC)
        HostFlags |= O_TRUNC;
    if (Flags & SCE_EXCL)
        HostFlags |= O_EXCL;
    const int HostFd = open(Path, HostFlags, 0666);
    if (HostFd < 0)
        return -errno;
    struct stat St;
    if (fstat(HostFd, &St) != 0 || !S_ISREG(St.st_mode))
    {
        close(HostFd);
        return -EISDIR;
    }
    fcntl(HostFd, F_SETFL, fcntl(HostFd, F_GETFL) & ~O_NONBLOCK);
    return NewDescriptor(HostFd, nullptr);
}

} // namespace

bool HostFileIoSetRoot(const char* Device, const char* HostDir)
{
    const char* Rest = nullptr;
    const INT D = SplitDevice(Device, Rest);
    if (D < 0 || *Rest)
        return false;
    GRoots[D][0] = 0;
    if (!HostDir || !*HostDir)
        return true;
    if (!HostPathMakeRoot(HostDir, GRoots[D], sizeof(GRoots[D])))
    {
        GRoots[D][0] = 0;
        return false;
    }
    return true;
}

INT sceOpen(const char* Name, INT Flags)
{
    const bool Writing = (Flags & SCE_RDWR) != SCE_RDONLY || (Flags & (SCE_CREAT | SCE_TRUNC | SCE_APPEND));
    char Path[PATH_MAX];
    if (const INT Error = Resolve(Name, (Flags & SCE_CREAT) ? HOSTPATH_New : HOSTPATH_File, Writing, Path))
        return Error;
    return OpenHost(Path, Flags);
}

INT HostFileIoOpenPath(const char* HostPath, INT Flags)
{
    if (!HostPath || !*HostPath)
        return -ENOENT;
    return OpenHost(HostPath, Flags);
}

INT sceClose(INT Fd)
{
    FDescriptor* D = FileOf(Fd);
    if (!D)
        return -EBADF;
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
    INT Done = 0;
    while (Done < Count)
    {
        const ssize_t Got = read(D->HostFd, (BYTE*)Buffer + Done, (size_t)(Count - Done));
        if (Got < 0 && errno == EINTR)
            continue;
        if (Got < 0)
            return Done ? Done : -errno;
        if (Got == 0)
            break;
        Done += (INT)Got;
    }
    return Done;
}

INT sceWrite(INT Fd, const void* Buffer, INT Count)
{
    FDescriptor* D = FileOf(Fd);
    if (!D)
        return -EBADF;
    if (Count < 0 || (Count > 0 && !Buffer))
        return -EINVAL;
    INT Done = 0;
    while (Done < Count)
    {
        const ssize_t Put = write(D->HostFd, (const BYTE*)Buffer + Done, (size_t)(Count - Done));
        if (Put < 0 && errno == EINTR)
            continue;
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
    // Where the move would lead, checked before moving.
    off_t Base = 0;
    if (HostWhence != SEEK_SET)
    {
        struct stat St;
        Base = HostWhence == SEEK_CUR ? lseek(D->HostFd, 0, SEEK_CUR) : (fstat(D->HostFd, &St) == 0 ? St.st_size : -1);
        if (Base < 0)
            return -errno;
    }
    const long long Target = (long long)Base + Offset;
    if (Target < 0)
        return -EINVAL;
    if (Target > INT_MAX)
        return -EOVERFLOW;
    const off_t Pos = lseek(D->HostFd, (off_t)Target, SEEK_SET);
    return Pos < 0 ? -errno : (INT)Pos;
}

INT sceRemove(const char* Name)
{
    char Path[PATH_MAX];
    if (const INT Error = Resolve(Name, HOSTPATH_File, true, Path))
        return Error;
    return unlink(Path) == 0 ? 0 : -errno;
}

INT sceMkdir(const char* Name, INT)
{
    char Path[PATH_MAX];
    if (const INT Error = Resolve(Name, HOSTPATH_New, true, Path))
        return Error;
    return mkdir(Path, 0777) == 0 ? 0 : -errno;
}

INT sceRmdir(const char* Name)
{
    char Path[PATH_MAX];
    // HOSTPATH_Existing never names the root.
    if (const INT Error = Resolve(Name, HOSTPATH_Existing, true, Path))
        return Error;
    return rmdir(Path) == 0 ? 0 : -errno;
}

INT sceDopen(const char* Name)
{
    char Path[PATH_MAX];
    if (const INT Error = Resolve(Name, HOSTPATH_Directory, false, Path))
        return Error;
    DIR* Dir = opendir(Path);
    if (!Dir)
        return -errno;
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
        struct stat St;
        if (fstatat(dirfd(D->Dir), E->d_name, &St, 0) == 0)
            FillStat(St, Entry->d_stat);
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
    char Path[PATH_MAX];
    if (Resolve(Name, HOSTPATH_Existing, false, Path) != 0)
    {
        if (const INT Error = Resolve(Name, HOSTPATH_Directory, false, Path))
            return Error;
    }
    struct stat St;
    if (stat(Path, &St) != 0)
        return -errno;
    *Stat = {};
    FillStat(St, *Stat);
    return 0;
}

INT HostFileIoDopenPath(const char* HostPath)
{
    DIR* Dir = opendir(HostPath);
    if (!Dir)
        return -errno;
    return NewDescriptor(-1, Dir);
}

INT HostFileIoStatPath(const char* HostPath, sce_stat* Stat)
{
    struct stat St;
    if (stat(HostPath, &St) != 0)
        return -errno;
    *Stat = {};
    FillStat(St, *Stat);
    return 0;
}

INT HostFileIoMakeWritable(const char* HostPath)
{
    struct stat St;
    if (stat(HostPath, &St) != 0 || chmod(HostPath, St.st_mode | S_IWUSR) != 0)
        return -errno;
    return 0;
}

INT HostFileIoTouchPath(const char* HostPath)
{
    return utimensat(AT_FDCWD, HostPath, nullptr, 0) == 0 ? 0 : -errno;
}

INT HostFileIoRemovePath(const char* HostPath)
{
    return unlink(HostPath) == 0 ? 0 : -errno;
}

INT HostFileIoRenamePath(const char* From, const char* To)
{
    return rename(From, To) == 0 ? 0 : -errno;
}

INT HostFileIoMkdirPath(const char* HostPath)
{
    return mkdir(HostPath, 0777) == 0 ? 0 : -errno;
}

static int RemoveTreeEntry(const char* Path, const struct stat*, int Type, FTW*)
{
    return (Type == FTW_DP ? rmdir(Path) : unlink(Path)) == 0 ? 0 : -1;
}

INT HostFileIoRmdirPath(const char* HostPath, bool Tree)
{
    if (Tree)
        return nftw(HostPath, RemoveTreeEntry, 16, FTW_DEPTH | FTW_PHYS) == 0 ? 0 : -errno;
    return rmdir(HostPath) == 0 ? 0 : -errno;
}

INT HostFileIoOpenCount()
{
    INT Count = 0;
    for (const FDescriptor& D : GDescriptors)
        Count += D.Used ? 1 : 0;
    return Count;
}
