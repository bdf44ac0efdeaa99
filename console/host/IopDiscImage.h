// The disc-image file service of the program's IOP module. On the host the
// disc image is a directory tree: names inside it are matched without regard
// to case, backslashes separate directories, a trailing ";1" is dropped, a
// leading separator means the image's root, and no name may leave the root
// ("..", device names and links pointing outside are refused).
//
// Reads are asynchronous as on the console: a started read is carried out
// (its bytes written into main memory) when it is first polled or waited for;
// a cancelled read writes nothing.
#pragma once

#include "console/BaseTypes.h"

enum { IOP_DISC_READS = 10 };

// The host directory that stands for the disc image; null or "" for none.
// Returns false (and keeps no root) when the directory does not exist.
bool IopDiscImageSetRoot(const char* HostDir);

// Loads the image named Path (recorded only: the image is the root
// directory). Returns the image handle, or -1 when no root is set.
INT IopDiscImageLoad(const char* Path);
void IopDiscImageUnload();
bool IopDiscImageIsLoaded();

// Maps a name inside the image to the host path of a regular file under the
// root (for messages: reads reach the file from the root's own handle). False
// for unsafe names and files that are not there.
bool IopDiscImageResolve(const char* Name, char* OutPath, INT OutSize);

// File id of Name (negative when absent or unsafe) and its four attribute
// words: size in bytes, 0, size in bytes, 0.
INT IopDiscImageSearch(const char* Name, DWORD OutAttribs[4]);

// Starts reading Count bytes (a multiple of 16) at Offset of file FileId into
// main memory at EeAddr (16-byte aligned). Returns the read id, or -1 when
// the read is refused or all read slots of the module are busy.
INT IopDiscImageStartRead(INT FileId, DWORD EeAddr, INT Offset, INT Count, INT Request);

// Finishes a read in flight and reports 1; OutBytes gets the number of bytes
// that came from the file (the rest of the count is zero-filled), or -1 when
// the file could not be read. An unknown read id reports 1 with -1 bytes.
INT IopDiscImagePollRead(INT ReadId, INT* OutBytes);

// Ends a read: Wait nonzero finishes it, zero cancels it without writing.
void IopDiscImageEndRead(INT ReadId, INT Wait);

// Number of reads in flight.
INT IopDiscImagePendingReads();

// IOP reboot: unloads the image, forgets file ids and reads; keeps the root.
void IopDiscImageReset();
