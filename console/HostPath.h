// Names of the console's file devices turned into host paths under a root
// directory that stands for the device: backslashes separate directories, a
// trailing ";1" (the disc's version suffix) is dropped, every part is matched
// without regard to letter case, and a leading separator means the root.
// No name may leave its root: ".." parts, drive and device forms (":"), the
// network form ("\\\\server") and links that lead outside the root are
// refused.
#pragma once

#include "console/BaseTypes.h"

// The longest name accepted, and the longest host path made, terminators
// included.
enum
{
    HOST_NAME_SIZE = 1024,
    HOST_PATH_SIZE = 4096,
};

enum EHostPathKind
{
    HOSTPATH_File,      // an existing regular file
    HOSTPATH_Directory, // an existing directory; a name without parts is the root itself
    HOSTPATH_Existing,  // an existing file or directory other than the root
    HOSTPATH_New,       // to create or replace: the directory holding it exists; the last part is
                        // matched when present, and taken as given otherwise
};

// The canonical absolute form of the host directory HostDir, to serve as a
// root. False when it is not an existing directory or the result does not fit.
bool HostPathMakeRoot(const char* HostDir, char* OutRoot, INT OutSize);

// The host path of Name inside Root (a canonical root from HostPathMakeRoot).
// Existing entries come back canonical (links resolved); a new last part is
// appended to its canonical directory. False for unsafe names, entries that
// are missing or of the wrong kind, and results that do not fit OutSize.
bool HostPathResolve(const char* Root, const char* Name, EHostPathKind Kind, char* OutPath, INT OutSize);
