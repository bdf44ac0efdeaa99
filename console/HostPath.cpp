#include "console/HostPath.h"

#include "console/CaseFold.h"
#include "console/KeptState.h"
#include "console/host/HostPathHost.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static_assert(HOST_PATH_SIZE == PATH_MAX, "host paths are the host's longest");

namespace
{
enum
{
    MAX_PART = 255,
    MAX_RETRIES = 16, // of a confined open that a concurrent rename disturbed
};

// A descriptor closed when it goes out of scope.
struct FFd
{
    int Fd = -1;
    FFd() = default;
    explicit FFd(int InFd) : Fd(InFd) {}
    FFd(const FFd&) = delete;
    FFd& operator=(const FFd&) = delete;
    ~FFd() { Reset(-1); }
    void Reset(int InFd)
    {
        if (Fd >= 0)
            close(Fd);
        Fd = InFd;
    }
    int Release()
    {
        const int Result = Fd;
        Fd = -1;
        return Result;
    }
};

XN_KEPT bool GForceWalk = false; // HostPathForceWalk

// Opens Rel (relative, made of entry names) beneath the directory Root: no
// step of the walk, links included, may leave Root.
int OpenBeneath(int Root, const char* Rel, int Flags, mode_t Mode = 0)
{
    open_how How = {};
    How.flags = (unsigned long long)(Flags | O_CLOEXEC);
    How.mode = (Flags & O_CREAT) ? Mode : 0;
    How.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    errno = ENOSYS;
    for (int Try = 0; Try < MAX_RETRIES && !GForceWalk; Try++)
    {
        const long Fd = syscall(SYS_openat2, Root, Rel, &How, sizeof(How));
        if (Fd >= 0)
            return (int)Fd;
        if (errno != EAGAIN && errno != EINTR)
            break;
    }
    if (errno != ENOSYS)
        return -errno;

    // A kernel without the confined open: walk part by part and follow no
    // link at all.
    char Buf[PATH_MAX];
    if (std::strlen(Rel) >= sizeof(Buf))
        return -ENAMETOOLONG;
    std::strcpy(Buf, Rel);
    FFd Dir(fcntl(Root, F_DUPFD_CLOEXEC, 0));
    if (Dir.Fd < 0)
        return -errno;
    char* Save = nullptr;
    char* Part = strtok_r(Buf, "/", &Save);
    while (Part)
    {
        char* Next = strtok_r(nullptr, "/", &Save);
        const int Fd = Next ? openat(Dir.Fd, Part, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                            : openat(Dir.Fd, Part, Flags | O_NOFOLLOW | O_CLOEXEC, Mode);
        if (Fd < 0)
            return -errno;
        Dir.Reset(Fd);
        Part = Next;
    }
    return Dir.Release();
}

void Describe(const struct stat& St, FHostEntry& Out)
{
    Out.Kind = S_ISREG(St.st_mode) ? HOSTENTRY_File : S_ISDIR(St.st_mode) ? HOSTENTRY_Directory : HOSTENTRY_Other;
    Out.Size = St.st_size > 0 ? (QWORD)St.st_size : 0;
    Out.Changed = St.st_mtime > 0 ? (QWORD)St.st_mtime : 0;
    Out.Mode = (DWORD)(St.st_mode & 07777);
}

// The entry of directory Dir that Part names: exactly that name when it
// exists, else the first in byte order of those differing only in case.
bool MatchEntry(int Dir, const char* Part, char (&Out)[MAX_PART + 1])
{
    struct stat St;
    if (fstatat(Dir, Part, &St, AT_SYMLINK_NOFOLLOW) == 0)
    {
        std::snprintf(Out, sizeof(Out), "%s", Part);
        return true;
    }
    const int ListFd = openat(Dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* D = ListFd >= 0 ? fdopendir(ListFd) : nullptr;
    if (!D)
    {
        if (ListFd >= 0)
            close(ListFd);
        return false;
    }
    bool Found = false;
    while (const dirent* Entry = readdir(D))
    {
        if (appStricmp(Entry->d_name, Part) == 0 && (!Found || std::strcmp(Entry->d_name, Out) < 0))
        {
            std::snprintf(Out, sizeof(Out), "%s", Entry->d_name);
            Found = true;
        }
    }
    closedir(D);
    return Found;
}

// A name located under a root: the directory that holds its last part, open
// for listing and for the *at calls, and the paths beneath the root.
struct FLocated
{
    FFd Dir;              // the directory holding Leaf; the root's own for the root
    char Rel[PATH_MAX];   // the entry from the root ("." for the root itself)
    char DirRel[PATH_MAX]; // its directory from the root
    char Leaf[MAX_PART + 1]; // the last part as found (or as given when missing); empty for the root
    bool Exists = false;
};

bool Append(char (&Path)[PATH_MAX], const char* Part)
{
    const size_t Used = std::strlen(Path);
    const int Wrote = std::snprintf(Path + Used, sizeof(Path) - Used, "/%s", Part);
    return Wrote > 0 && (size_t)Wrote < sizeof(Path) - Used;
}

// Splits Name into parts (checked before anything is looked up) and walks
// them from the root. Answers 0 or a negative error; a missing last part is
// no error (Exists tells).
int Locate(int Root, const char* Name, FLocated& Out)
{
    if (Root < 0)
        return -EBADF;
    if (!Name)
        return -EINVAL;
    const size_t Len = std::strlen(Name);
    if (Len >= HOST_NAME_SIZE)
        return -ENAMETOOLONG;
    char Buf[HOST_NAME_SIZE];
    std::memcpy(Buf, Name, Len + 1);
    for (char* C = Buf; *C; C++)
    {
        if (*C == '\\')
            *C = '/';
        else if (*C == ':')
            return -EINVAL; // a device or drive name, not a name under the root
    }
    if (Buf[0] == '/' && Buf[1] == '/')
        return -EINVAL; // a network name
    if (Len >= 2 && std::strcmp(Buf + Len - 2, ";1") == 0)
        Buf[Len - 2] = 0;

    char* Parts[HOST_NAME_SIZE / 2];
    int NumParts = 0;
    char* Save = nullptr;
    for (char* Part = strtok_r(Buf, "/", &Save); Part; Part = strtok_r(nullptr, "/", &Save))
    {
        if (std::strcmp(Part, ".") == 0)
            continue;
        if (std::strcmp(Part, "..") == 0)
            return -EACCES;
        if (std::strlen(Part) > MAX_PART)
            return -ENAMETOOLONG;
        Parts[NumParts++] = Part;
    }

    // Its own open file, so listing it moves no one else's position.
    Out.Dir.Reset(openat(Root, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (Out.Dir.Fd < 0)
        return -errno;
    std::strcpy(Out.Rel, ".");
    std::strcpy(Out.DirRel, ".");
    Out.Leaf[0] = 0;
    Out.Exists = true;
    for (int i = 0; i < NumParts; i++)
    {
        char Entry[MAX_PART + 1];
        const bool Found = MatchEntry(Out.Dir.Fd, Parts[i], Entry);
        if (i == NumParts - 1)
        {
            std::strcpy(Out.DirRel, Out.Rel);
            std::snprintf(Out.Leaf, sizeof(Out.Leaf), "%s", Found ? Entry : Parts[i]);
            Out.Exists = Found;
            return Append(Out.Rel, Out.Leaf) ? 0 : -ENAMETOOLONG;
        }
        if (!Found)
            return -ENOENT;
        if (!Append(Out.Rel, Entry))
            return -ENAMETOOLONG;
        const int Next = OpenBeneath(Root, Out.Rel, O_RDONLY | O_DIRECTORY);
        if (Next < 0)
            return Next;
        Out.Dir.Reset(Next);
    }
    return 0;
}

// Locates a name that must exist and must not be the root.
int LocateEntry(int Root, const char* Name, FLocated& Out)
{
    if (const int Error = Locate(Root, Name, Out))
        return Error;
    if (!Out.Leaf[0])
        return -EBUSY; // the root itself
    return Out.Exists ? 0 : -ENOENT;
}

// Removes everything inside the directory Dir, never following a link.
int EmptyTree(int Dir, int Depth)
{
    if (Depth > 256)
        return -ELOOP;
    const int ListFd = openat(Dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* D = ListFd >= 0 ? fdopendir(ListFd) : nullptr;
    if (!D)
    {
        const int Error = errno;
        if (ListFd >= 0)
            close(ListFd);
        return -Error;
    }
    int Result = 0;
    while (const dirent* Entry = readdir(D))
    {
        if (std::strcmp(Entry->d_name, ".") == 0 || std::strcmp(Entry->d_name, "..") == 0)
            continue;
        const FFd Sub(openat(Dir, Entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (Sub.Fd >= 0)
        {
            if (const int Error = EmptyTree(Sub.Fd, Depth + 1))
                Result = Error;
            else if (unlinkat(Dir, Entry->d_name, AT_REMOVEDIR) != 0)
                Result = -errno;
        }
        else if (unlinkat(Dir, Entry->d_name, 0) != 0)
            Result = -errno;
    }
    closedir(D);
    return Result;
}

} // namespace

void HostPathForceWalk(bool Walk)
{
    GForceWalk = Walk;
}

INT HostRootOpen(const char* HostDir, char* OutPath, INT OutSize)
{
    if (!HostDir || !*HostDir)
        return -ENOENT;
    char Real[PATH_MAX];
    if (!realpath(HostDir, Real))
        return -errno;
    if (OutPath && (OutSize <= 0 || std::strlen(Real) >= (size_t)OutSize))
        return -ENAMETOOLONG;
    const int Fd = open(Real, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Fd < 0)
        return -errno;
    if (OutPath)
        std::snprintf(OutPath, (size_t)OutSize, "%s", Real);
    return Fd;
}

void HostRootClose(INT Root)
{
    if (Root >= 0)
        close(Root);
}

int HostPathOpen(INT Root, const char* Name, int HostFlags)
{
    FLocated At;
    if (const int Error = Locate(Root, Name, At))
        return Error;
    if (!At.Leaf[0])
        return -EISDIR;
    if (!At.Exists && !(HostFlags & O_CREAT))
        return -ENOENT;
    return OpenBeneath(Root, At.Rel, HostFlags, 0666);
}

int HostPathOpenDirectory(INT Root, const char* Name)
{
    FLocated At;
    if (const int Error = Locate(Root, Name, At))
        return Error;
    if (!At.Exists)
        return -ENOENT;
    return OpenBeneath(Root, At.Rel, O_RDONLY | O_DIRECTORY);
}

void HostPathDescribeEntry(int DirFd, const char* Entry, FHostEntry& Out)
{
    Out = {};
    struct stat St;
    if (fstatat(DirFd, Entry, &St, AT_SYMLINK_NOFOLLOW) == 0)
        Describe(St, Out);
    else
        Out.Kind = HOSTENTRY_Other;
}

INT HostPathStat(INT Root, const char* Name, FHostEntry& Out)
{
    FLocated At;
    if (const int Error = Locate(Root, Name, At))
        return Error;
    if (!At.Exists)
        return -ENOENT;
    const FFd Fd(OpenBeneath(Root, At.Rel, O_PATH));
    if (Fd.Fd < 0)
        return Fd.Fd;
    struct stat St;
    if (fstat(Fd.Fd, &St) != 0)
        return -errno;
    Describe(St, Out);
    return 0;
}

INT HostPathStatEntry(INT Root, const char* Name, FHostEntry& Out)
{
    FLocated At;
    if (const int Error = LocateEntry(Root, Name, At))
        return Error;
    struct stat St;
    if (fstatat(At.Dir.Fd, At.Leaf, &St, AT_SYMLINK_NOFOLLOW) != 0)
        return -errno;
    Describe(St, Out);
    return 0;
}

INT HostPathMatch(INT Root, const char* Name, char* Out, INT OutSize)
{
    FLocated At;
    if (const int Error = Locate(Root, Name, At))
        return Error;
    if (!At.Exists)
        return -ENOENT;
    const char* Rel = At.Leaf[0] ? At.Rel + 2 : ""; // without the leading "./"
    if (!Out || OutSize <= 0 || std::strlen(Rel) >= (size_t)OutSize)
        return -ENAMETOOLONG;
    std::snprintf(Out, (size_t)OutSize, "%s", Rel);
    return 0;
}

INT HostPathRemoveFile(INT Root, const char* Name)
{
    FLocated At;
    if (const int Error = LocateEntry(Root, Name, At))
        return Error;
    return unlinkat(At.Dir.Fd, At.Leaf, 0) == 0 ? 0 : -errno;
}

INT HostPathMakeDirectory(INT Root, const char* Name)
{
    FLocated At;
    if (const int Error = Locate(Root, Name, At))
        return Error;
    if (!At.Leaf[0] || At.Exists)
        return -EEXIST;
    return mkdirat(At.Dir.Fd, At.Leaf, 0777) == 0 ? 0 : -errno;
}

INT HostPathRemoveDirectory(INT Root, const char* Name, bool Tree)
{
    FLocated At;
    if (const int Error = LocateEntry(Root, Name, At))
        return Error;
    if (Tree)
    {
        const FFd Dir(openat(At.Dir.Fd, At.Leaf, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (Dir.Fd < 0)
            return -errno;
        if (const int Error = EmptyTree(Dir.Fd, 0))
            return Error;
    }
    return unlinkat(At.Dir.Fd, At.Leaf, AT_REMOVEDIR) == 0 ? 0 : -errno;
}

INT HostPathRename(INT Root, const char* Src, const char* Dest, bool Replace)
{
    FLocated From, To;
    if (const int Error = LocateEntry(Root, Src, From))
        return Error;
    if (const int Error = Locate(Root, Dest, To))
        return Error;
    if (!To.Leaf[0])
        return -EBUSY;

    // A file's data reaches the disk before its name does; a file replacing
    // another keeps the replaced one's permissions.
    struct stat St, Old;
    if (fstatat(From.Dir.Fd, From.Leaf, &St, AT_SYMLINK_NOFOLLOW) != 0)
        return -errno;
    if (S_ISREG(St.st_mode))
    {
        FFd File(openat(From.Dir.Fd, From.Leaf, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (File.Fd < 0 && errno == EACCES)
            File.Reset(openat(From.Dir.Fd, From.Leaf, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        // A file the caller may neither read nor write was not just written
        // by it: it moves as it is.
        if (File.Fd < 0 && errno != EACCES)
            return -errno;
        if (File.Fd >= 0)
        {
            if (Replace && To.Exists && fstatat(To.Dir.Fd, To.Leaf, &Old, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(Old.st_mode) && fchmod(File.Fd, Old.st_mode & 07777) != 0)
                return -errno;
            if (fsync(File.Fd) != 0)
                return -errno;
        }
    }
    if (renameat2(From.Dir.Fd, From.Leaf, To.Dir.Fd, To.Leaf, Replace ? 0u : (unsigned)RENAME_NOREPLACE) != 0)
        return -errno;
    // Both directory entries reach the disk too.
    if (fsync(To.Dir.Fd) != 0 || (std::strcmp(From.DirRel, To.DirRel) != 0 && fsync(From.Dir.Fd) != 0))
        return -errno;
    return 0;
}

INT HostPathTouch(INT Root, const char* Name)
{
    FLocated At;
    if (const int Error = Locate(Root, Name, At))
        return Error;
    if (!At.Exists)
        return -ENOENT;
    // Opened for reading, or for writing when only that is allowed.
    FFd Fd(OpenBeneath(Root, At.Rel, O_RDONLY | O_NONBLOCK));
    if (Fd.Fd == -EACCES)
        Fd.Reset(OpenBeneath(Root, At.Rel, O_WRONLY | O_NONBLOCK));
    if (Fd.Fd < 0)
        return Fd.Fd;
    return futimens(Fd.Fd, nullptr) == 0 ? 0 : -errno;
}

INT HostPathMakeWritable(INT Root, const char* Name)
{
    FLocated At;
    if (const int Error = LocateEntry(Root, Name, At))
        return Error;
    const FFd Fd(OpenBeneath(Root, At.Rel, O_RDONLY | O_NONBLOCK));
    if (Fd.Fd < 0)
        return Fd.Fd;
    struct stat St;
    if (fstat(Fd.Fd, &St) != 0)
        return -errno;
    if (!S_ISREG(St.st_mode))
        return -EISDIR;
    return fchmod(Fd.Fd, (St.st_mode & 07777) | S_IWUSR) == 0 ? 0 : -errno;
}

INT HostPathList(INT Root, const char* Name, void (*Visit)(void* Context, const char* Entry, const FHostEntry& Info),
                 void* Context)
{
    const int Fd = HostPathOpenDirectory(Root, Name);
    if (Fd < 0)
        return Fd;
    DIR* D = fdopendir(Fd);
    if (!D)
    {
        const int Error = errno;
        close(Fd);
        return -Error;
    }
    while (const dirent* Entry = readdir(D))
    {
        if (std::strcmp(Entry->d_name, ".") == 0 || std::strcmp(Entry->d_name, "..") == 0)
            continue;
        FHostEntry Info;
        HostPathDescribeEntry(dirfd(D), Entry->d_name, Info);
        Visit(Context, Entry->d_name, Info);
    }
    closedir(D);
    return 0;
}
