// Names of the console's file devices turned into entries under a root
// directory that stands for the device: backslashes separate directories, a
// trailing ";1" (the disc's version suffix) is dropped, every part is matched
// without regard to letter case, and a leading separator means the root.
//
// No name may leave its root: ".." parts, drive and device forms (":") and
// the network form ("\\\\server") are refused, and every entry is reached
// from the root's own directory handle without ever following a link out of
// it, so a directory swapped for a link while a name is in use cannot lead
// anywhere else. Links that stay inside the root are followed when a file is
// opened or described; removing, renaming and listing act on the link
// itself.
//
// A part matches the entry of exactly that name when there is one, else the
// first (in byte order) of the entries that differ from it only in letter
// case, so readers and writers of one name always meet at one entry.
//
// Results: 0 (or a count, or a descriptor) on success, a negative error
// number (the host's errno, negated) on failure.
#pragma once

#include "console/BaseTypes.h"

// The longest name accepted, and the longest host path made, terminators
// included.
enum
{
    HOST_NAME_SIZE = 1024,
    HOST_PATH_SIZE = 4096,
};

enum EHostEntryKind
{
    HOSTENTRY_File,      // a regular file
    HOSTENTRY_Directory, // a directory
    HOSTENTRY_Other,     // a link (when listed), a device, a pipe
};

struct FHostEntry
{
    EHostEntryKind Kind;
    QWORD Size;    // bytes
    QWORD Changed; // last change, seconds since 1970
    DWORD Mode;    // permission bits (0777)
};

// Opens the host directory HostDir as a root: a handle, or a negative error.
// OutPath (when given) gets its canonical absolute path; a path that does
// not fit OutSize is refused.
INT HostRootOpen(const char* HostDir, char* OutPath, INT OutSize);
void HostRootClose(INT Root);

// What Name is (the root itself for a name without parts), links inside the
// root followed.
INT HostPathStat(INT Root, const char* Name, FHostEntry& Out);
// What the entry Name is itself: a link is described as itself
// (HOSTENTRY_Other), never as its target. Never the root.
INT HostPathStatEntry(INT Root, const char* Name, FHostEntry& Out);
// The name of the existing entry Name under the root as the host has it:
// its parts as found, separated by "/" ("" for the root). A result that does
// not fit OutSize is refused.
INT HostPathMatch(INT Root, const char* Name, char* Out, INT OutSize);
// Removes a file, or a link itself; never a directory.
INT HostPathRemoveFile(INT Root, const char* Name);
// Makes a directory; its parent must exist.
INT HostPathMakeDirectory(INT Root, const char* Name);
// Removes a directory, empty or with Tree everything in it (links inside are
// removed, never followed). Never the root.
INT HostPathRemoveDirectory(INT Root, const char* Name, bool Tree);
// Renames Src (a file, directory or link: the entry itself) to Dest, whose
// directory must exist. Without Replace an existing Dest is never touched
// (-EEXIST). A file that replaces another takes the replaced file's
// permissions, and the data and both directory entries reach the disk before
// the call returns: after a crash Dest is either the old file or the new one.
INT HostPathRename(INT Root, const char* Src, const char* Dest, bool Replace);
// Marks a file or directory changed now.
INT HostPathTouch(INT Root, const char* Name);
// Gives a file its owner's write permission.
INT HostPathMakeWritable(INT Root, const char* Name);
// Calls Visit for every entry of the directory Name except "." and ".."; a
// link is described as itself (HOSTENTRY_Other), never as its target.
INT HostPathList(INT Root, const char* Name, void (*Visit)(void* Context, const char* Entry, const FHostEntry& Info),
                 void* Context);

// For the console's file library: a host descriptor of Name opened with the
// host's open flags HostFlags (with O_CREAT a missing last part is created
// under the name as given, permissions 0666 less the host's mask), or of the
// directory Name for listing; and the description of one listed entry.
int HostPathOpen(INT Root, const char* Name, int HostFlags);
int HostPathOpenDirectory(INT Root, const char* Name);
void HostPathDescribeEntry(int DirFd, const char* Entry, FHostEntry& Out);
