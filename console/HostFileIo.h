// The console's file library on its two file devices: "host0:" (the
// development host, also reached as "host:") and "cdrom0:" (the disc, also
// "cdrom:", read-only). Each device stands for a host directory that the
// program or a test sets; names under it follow HostPath's rules (backslashes,
// ";1" dropped, letter case ignored, never leaving the root).
//
// Results follow the library: descriptors and counts are non-negative, every
// failure is a negative error number (the host's errno, negated).
#pragma once

#include "console/BaseTypes.h"

// Open flags.
enum
{
    SCE_RDONLY = 0x0001,
    SCE_WRONLY = 0x0002,
    SCE_RDWR = 0x0003,
    SCE_APPEND = 0x0100,
    SCE_CREAT = 0x0200,
    SCE_TRUNC = 0x0400,
    SCE_EXCL = 0x0800,
    // Reads return at once; the data arrives later (see sceIoctl).
    SCE_NOWAIT = 0x8000,
};

// Control requests of sceIoctl.
enum
{
    // Answers 1 while an operation on the descriptor is still executing, 0
    // when none is.
    SCE_FS_EXECUTING = 0x0001,
};

// Seek origins.
enum
{
    SCE_SEEK_SET = 0,
    SCE_SEEK_CUR = 1,
    SCE_SEEK_END = 2,
};

// Entry kinds and the write permission in sce_stat::st_mode.
enum
{
    SCE_STM_FDIR = 0x1000,
    SCE_STM_FREG = 0x2000,
    SCE_STM_WUSR = 0x0080,
};

// The most descriptors open at once (files and directories together).
enum { SCE_MAX_FILES = 64 };

struct sce_stat
{
    DWORD st_mode;   // SCE_STM_* bits
    DWORD st_size;   // size in bytes, low 32 bits
    DWORD st_hisize; // high 32 bits
    QWORD st_changed; // last change, seconds since 1970
};

struct sce_dirent
{
    sce_stat d_stat;
    char d_name[256];
};

INT sceOpen(const char* Name, INT Flags);
INT sceClose(INT Fd);
// Reads up to Count bytes; fewer only at the end of the file. On a descriptor
// opened with SCE_NOWAIT it answers 0 at once and the read is carried out at
// the next sceIoctl poll (or the next call on the descriptor): Count bytes
// arrive in Buffer, zero-filled past the end of the file.
INT sceRead(INT Fd, void* Buffer, INT Count);
// Writes Count bytes; fewer only when the host refused the rest.
INT sceWrite(INT Fd, const void* Buffer, INT Count);
// The new position; a position past 2 GB is refused.
INT sceLseek(INT Fd, INT Offset, INT Whence);
// Removes a file, or a link itself (never what it leads to).
INT sceRemove(const char* Name);
// Makes a directory; Mode is the console's and not used (host directories
// get the host's default permissions).
INT sceMkdir(const char* Name, INT Mode);
// Removes an empty directory; never a device's root.
INT sceRmdir(const char* Name);
// Lists a directory ("host0:" alone is the root): sceDread answers a positive
// number for each entry it fills in, 0 at the end. "." and ".." are not
// listed; a link is listed as itself (neither a file nor a directory).
INT sceDopen(const char* Name);
INT sceDread(INT Fd, sce_dirent* Entry);
INT sceDclose(INT Fd);
INT sceGetstat(const char* Name, sce_stat* Stat);
// Renames a file within one device, replacing one of the new name.
INT sceRename(const char* Src, const char* Dest);
// The file system starts over: every descriptor still open (files and
// directories) is closed. A restart in place calls it, so that the files of
// objects the engine heap's reset took with it are not left open.
void sceFsReset();
// Control of an open file: SCE_FS_EXECUTING (Arg unused); other requests are
// refused.
INT sceIoctl(INT Fd, INT Request, void* Arg);

// A descriptor for the file Name under Root, a root handle of the caller's
// own (HostRootOpen), under the same name rules: for file managers that
// serve a directory of their own through the same library.
INT HostFileIoOpenIn(INT Root, const char* Name, INT Flags);
// The host's description of a negative error number these calls answer.
const char* HostFileIoErrorText(INT Error);
