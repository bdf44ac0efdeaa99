#include "console/HostReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace
{
// Flushes the directory that holds Path, so that a rename in it survives a
// power loss. Failure here is not an error of the replace: the rename itself
// is done.
void SyncParent(const char* Path)
{
    char Dir[PATH_MAX];
    std::snprintf(Dir, sizeof(Dir), "%s", Path);
    char* Slash = std::strrchr(Dir, '/');
    if (!Slash)
        return;
    if (Slash == Dir)
        Slash[1] = 0;
    else
        *Slash = 0;
    const int Fd = open(Dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Fd >= 0)
    {
        fsync(Fd);
        close(Fd);
    }
}
} // namespace

INT HostReplaceFile(const char* FromPath, const char* ToPath)
{
    if (!FromPath || !*FromPath || !ToPath || !*ToPath)
        return -EINVAL;
    const int Fd = open(FromPath, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (Fd < 0)
        return -errno;
    struct stat St;
    if (fstat(Fd, &St) != 0 || !S_ISREG(St.st_mode))
    {
        close(Fd);
        return -EINVAL;
    }
    struct stat Old;
    if (lstat(ToPath, &Old) == 0)
    {
        if (!S_ISREG(Old.st_mode))
        {
            close(Fd);
            return -EISDIR;
        }
        fchmod(Fd, Old.st_mode & 07777);
    }
    if (fsync(Fd) != 0)
    {
        const INT Error = -errno;
        close(Fd);
        return Error;
    }
    close(Fd);
    if (rename(FromPath, ToPath) != 0)
        return -errno;
    SyncParent(ToPath);
    return 0;
}
