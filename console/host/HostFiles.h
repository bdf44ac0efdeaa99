// The host files the stand-ins and the host entry keep beside the disc (a
// memory card's state, an input script, the frames' directory). A small
// file is read whole only when it is a regular file of a bounded size: a
// device, a pipe or a directory is never opened for reading (reading one
// could block or never end).
#pragma once

#include <cstddef>
#include <string>

enum EHostFileRead
{
    HOSTREAD_Done,
    HOSTREAD_Missing,    // no such file
    HOSTREAD_Directory,  // a directory
    HOSTREAD_NotFile,    // a device, a pipe, a socket, or (without following) a link
    HOSTREAD_TooLarge,   // over the bound
    HOSTREAD_Unreadable, // the host refused it (Errno says why)
};

struct FHostFileRead
{
    EHostFileRead Result = HOSTREAD_Unreadable;
    int Errno = 0;
};

// Reads Path into Out (emptied first). With FollowLink clear a link at its
// last part is not followed but refused (HOSTREAD_NotFile).
FHostFileRead HostFileReadWhole(const char* Path, size_t MaxBytes, bool FollowLink, std::string& Out);
// The reason in words, for a message that names the file first ("is a
// directory", "is larger than 4096 bytes", ...); "" for HOSTREAD_Done.
void HostFileReadWhy(const FHostFileRead& Read, size_t MaxBytes, char* Out, int OutSize);

// Makes the directory Path and any missing parent, as "mkdir -p" does.
// False, with the reason in Error (when given), when Path or a part of it is
// there but is not a directory, or cannot be made.
bool HostMakeDirectories(const char* Path, char* Error, int ErrorSize);
