#include "console/HostPath.h"

#include <dirent.h>
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/CaseFold.h"

static_assert(HOST_PATH_SIZE == PATH_MAX, "host paths are the host's longest");

namespace
{
enum { MAX_PART = 255 };

// Finds the entry of directory Dir named Name, preferring an exact match
// over one that differs only in case.
bool FindEntry(const char* Dir, const char* Name, char* Out, size_t OutSize)
{
    DIR* D = opendir(Dir);
    if (!D)
        return false;
    bool Found = false;
    while (const dirent* Entry = readdir(D))
    {
        if (std::strcmp(Entry->d_name, Name) == 0)
        {
            std::snprintf(Out, OutSize, "%s", Entry->d_name);
            Found = true;
            break;
        }
        if (!Found && appStricmp(Entry->d_name, Name) == 0)
        {
            std::snprintf(Out, OutSize, "%s", Entry->d_name);
            Found = true;
        }
    }
    closedir(D);
    return Found;
}

// Whether the canonical path Real lies inside Root (or is Root, when allowed).
bool InsideRoot(const char* Real, const char* Root, bool AllowRoot)
{
    const size_t RootLen = std::strlen(Root);
    if (RootLen == 1 && Root[0] == '/')
        return Real[0] == '/' && (Real[1] != 0 || AllowRoot);
    if (std::strncmp(Real, Root, RootLen) != 0)
        return false;
    return Real[RootLen] == '/' || (Real[RootLen] == 0 && AllowRoot);
}

// Appends "/" and Part to Path (PATH_MAX bytes); false when it does not fit.
bool Append(char* Path, const char* Part)
{
    const size_t Used = std::strlen(Path);
    const bool Slash = Used == 0 || Path[Used - 1] != '/';
    if (Used + (Slash ? 1 : 0) + std::strlen(Part) + 1 > PATH_MAX)
        return false;
    std::snprintf(Path + Used, PATH_MAX - Used, "%s%s", Slash ? "/" : "", Part);
    return true;
}

bool Output(const char* Path, char* OutPath, INT OutSize)
{
    if (std::strlen(Path) >= (size_t)OutSize)
        return false;
    std::snprintf(OutPath, (size_t)OutSize, "%s", Path);
    return true;
}

} // namespace

bool HostPathMakeRoot(const char* HostDir, char* OutRoot, INT OutSize)
{
    if (!HostDir || !*HostDir || !OutRoot || OutSize <= 0)
        return false;
    char Real[PATH_MAX];
    struct stat St;
    if (!realpath(HostDir, Real) || stat(Real, &St) != 0 || !S_ISDIR(St.st_mode))
        return false;
    return Output(Real, OutRoot, OutSize);
}

bool HostPathResolve(const char* Root, const char* Name, EHostPathKind Kind, char* OutPath, INT OutSize)
{
    if (!Root || !*Root || !Name || !OutPath || OutSize <= 0)
        return false;
    const size_t Len = std::strlen(Name);
    if (Len >= HOST_NAME_SIZE)
        return false;

    char Buf[HOST_NAME_SIZE];
    std::memcpy(Buf, Name, Len + 1);
    for (char* C = Buf; *C; C++)
    {
        if (*C == '\\')
            *C = '/';
        else if (*C == ':')
            return false; // a device or drive name, not a name under the root
    }
    if (Buf[0] == '/' && Buf[1] == '/')
        return false; // a network name
    if (Len >= 2 && std::strcmp(Buf + Len - 2, ";1") == 0)
        Buf[Len - 2] = 0;

    // The parts, checked before anything is looked up.
    char* Parts[HOST_NAME_SIZE / 2];
    INT NumParts = 0;
    char* Save = nullptr;
    for (char* Part = strtok_r(Buf, "/", &Save); Part; Part = strtok_r(nullptr, "/", &Save))
    {
        if (std::strcmp(Part, ".") == 0)
            continue;
        if (std::strcmp(Part, "..") == 0 || std::strlen(Part) > MAX_PART)
            return false;
        Parts[NumParts++] = Part;
    }
    if (NumParts == 0)
    {
        // The root itself is only ever a directory to read.
        return Kind == HOSTPATH_Directory && Output(Root, OutPath, OutSize);
    }

    char Path[PATH_MAX];
    if (std::strlen(Root) >= sizeof(Path))
        return false;
    std::snprintf(Path, sizeof(Path), "%s", Root);
    bool Missing = false;
    for (INT i = 0; i < NumParts; i++)
    {
        char Entry[MAX_PART + 1];
        if (!FindEntry(Path, Parts[i], Entry, sizeof(Entry)))
        {
            if (Kind != HOSTPATH_New || i != NumParts - 1)
                return false;
            std::snprintf(Entry, sizeof(Entry), "%s", Parts[i]);
            Missing = true;
        }
        if (!Missing || i != NumParts - 1)
        {
            if (!Append(Path, Entry))
                return false;
        }
        else
        {
            // A new entry goes into the canonical form of its directory, which
            // must itself be under the root.
            char RealDir[PATH_MAX];
            struct stat St;
            if (!realpath(Path, RealDir) || !InsideRoot(RealDir, Root, true) || stat(RealDir, &St) != 0 ||
                !S_ISDIR(St.st_mode) || !Append(RealDir, Entry))
                return false;
            return Output(RealDir, OutPath, OutSize);
        }
    }

    // An existing entry: a link inside the tree must not lead out of it (a
    // dangling link resolves to nothing and is refused too).
    char Real[PATH_MAX];
    struct stat St;
    if (!realpath(Path, Real) || !InsideRoot(Real, Root, Kind == HOSTPATH_Directory) || stat(Real, &St) != 0)
        return false;
    if (Kind == HOSTPATH_File && !S_ISREG(St.st_mode))
        return false;
    if (Kind == HOSTPATH_Directory && !S_ISDIR(St.st_mode))
        return false;
    return Output(Real, OutPath, OutSize);
}
