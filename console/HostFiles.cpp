/*
 * Reads a whole host file into memory under a size bound, words the reason when that fails, and
 * creates directory paths. HostFileReadWhole checks what the name is both before and after opening
 * it, then reads until the end or until one byte past the bound. Its FHostFileRead carries the
 * result and the errno, which HostFileReadWhy turns into text when given the same bound.
 * HostMakeDirectories stands apart and reports its errors as text directly.
 */
#include "console/host/HostFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// HOSTREAD_Done here only means a regular file, one that may be read; nothing has been read yet.
EHostFileRead KindOf(const struct stat& St)
{
    if (S_ISDIR(St.st_mode))
        return HOSTREAD_Directory;
    return S_ISREG(St.st_mode) ? HOSTREAD_Done : HOSTREAD_NotFile;
}

FHostFileRead Refused(EHostFileRead Result, int Errno = 0)
{
    FHostFileRead Read;
    Read.Result = Result;
    Read.Errno = Errno;
    return Read;
}
} // namespace

// Out holds data only when the result is HOSTREAD_Done; it is empty after every failure, also one
// that comes partway through the read.
FHostFileRead HostFileReadWhole(const char* Path, size_t MaxBytes, bool FollowLink, std::string& Out)
{
    Out.clear();
    if (!Path || !*Path)
        return Refused(HOSTREAD_Missing, ENOENT);
    // What the name is, before anything is opened: opening a pipe or some
    // devices has effects of its own.
    struct stat St;
    // Without FollowLink a link is described as itself and so refused as HOSTREAD_NotFile.
    if ((FollowLink ? stat(Path, &St) : lstat(Path, &St)) != 0)
        return Refused(errno == ENOENT ? HOSTREAD_Missing : HOSTREAD_Unreadable, errno);
    if (KindOf(St) != HOSTREAD_Done)
        return Refused(KindOf(St));
    // The entry may change between the two looks: what is opened is checked
    // again, and a pipe put there in between does not block the open.
    const int Fd = open(Path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | (FollowLink ? 0 : O_NOFOLLOW));
    // With O_NOFOLLOW, ELOOP means that the name has become a link since the first look.
    if (Fd < 0)
        return Refused(errno == ELOOP ? HOSTREAD_NotFile : HOSTREAD_Unreadable, errno);
    FHostFileRead Read;
    if (fstat(Fd, &St) != 0)
        Read = Refused(HOSTREAD_Unreadable, errno);
    else if (KindOf(St) != HOSTREAD_Done)
        Read = Refused(KindOf(St));
    else
    {
        // Room for the size described and one byte more, grown up to one
        // byte past the bound: a file that grows meanwhile is still caught.
        const size_t Described = (size_t)St.st_size < MaxBytes ? (size_t)St.st_size : MaxBytes;
        // The extra byte lets the read that finds the end run without growing the buffer: a file
        // of 100 bytes gets 101, and the second read answers 0.
        Out.resize(Described + 1);
        size_t Have = 0;
        Read.Result = HOSTREAD_Done;
        for (;;)
        {
            if (Have == Out.size())
            {
                // Full at one byte past the bound, so the file is too large and needs no further
                // reading.
                if (Out.size() > MaxBytes)
                    break;
                // Doubles up to the limit: with MaxBytes 1000, a buffer of 101 grows to 202, 404,
                // 808 and then 1001.
                Out.resize(Out.size() * 2 < MaxBytes + 1 ? Out.size() * 2 : MaxBytes + 1);
            }
            const ssize_t Got = read(Fd, &Out[Have], Out.size() - Have);
            if (Got < 0 && errno == EINTR)
                continue;
            if (Got < 0)
            {
                Read = Refused(HOSTREAD_Unreadable, errno);
                break;
            }
            if (Got == 0)
                break;
            Have += (size_t)Got;
        }
        Out.resize(Have);
        if (Read.Result == HOSTREAD_Done && Have > MaxBytes)
            Read = Refused(HOSTREAD_TooLarge);
    }
    close(Fd);
    if (Read.Result != HOSTREAD_Done)
        Out.clear();
    return Read;
}

// The text is cut to OutSize and always terminated; a successful read gives an empty one.
void HostFileReadWhy(const FHostFileRead& Read, size_t MaxBytes, char* Out, int OutSize)
{
    if (!Out || OutSize <= 0)
        return;
    switch (Read.Result)
    {
    case HOSTREAD_Done: std::snprintf(Out, (size_t)OutSize, "%s", ""); break;
    case HOSTREAD_Missing: std::snprintf(Out, (size_t)OutSize, "does not exist"); break;
    case HOSTREAD_Directory: std::snprintf(Out, (size_t)OutSize, "is a directory, not a file"); break;
    case HOSTREAD_NotFile:
        std::snprintf(Out, (size_t)OutSize, "is not a regular file");
        break;
    case HOSTREAD_TooLarge: std::snprintf(Out, (size_t)OutSize, "is larger than %zu bytes", MaxBytes); break;
    case HOSTREAD_Unreadable:
        std::snprintf(Out, (size_t)OutSize, "cannot be read (%s)", std::strerror(Read.Errno));
        break;
    }
}

bool HostMakeDirectories(const char* Path, char* Error, int ErrorSize)
{
    // An Errno of 0 selects the message for something that exists but is no directory. It returns
    // false so that callers can return its result directly.
    const auto Fail = [&](const char* Part, int Errno) {
        if (Error && ErrorSize > 0 && Errno)
            std::snprintf(Error, (size_t)ErrorSize, "%s: %s", Part, std::strerror(Errno));
        else if (Error && ErrorSize > 0)
            std::snprintf(Error, (size_t)ErrorSize, "%s is there but is not a directory", Part);
        return false;
    };
    if (!Path || !*Path)
        return Fail("", ENOENT);
    std::string Part(Path);
    // Each part from the first, then the whole (trailing separators kept
    // off: "a/b/" is "a/b").
    while (Part.size() > 1 && Part.back() == '/')
        Part.pop_back();
    // The search starts at 1 to pass over a leading slash. "/a//b" gives "/a", then "/a/", which
    // is skipped for its trailing slash, then the whole path.
    for (size_t At = Part.find('/', 1);; At = Part.find('/', At + 1))
    {
        const std::string Sub = At == std::string::npos ? Part : Part.substr(0, At);
        if (!Sub.empty() && Sub.back() != '/')
        {
            struct stat St;
            // Creating without looking first means that a directory made by another process in the
            // meantime is no failure. The stat below follows links, so a link to a directory will
            // do.
            if (mkdir(Sub.c_str(), 0777) != 0 && errno != EEXIST)
                return Fail(Sub.c_str(), errno);
            if (stat(Sub.c_str(), &St) != 0)
                return Fail(Sub.c_str(), errno);
            if (!S_ISDIR(St.st_mode))
                return Fail(Sub.c_str(), 0);
        }
        if (At == std::string::npos)
            return true;
    }
}
