// File access for the sound engine's data: synchronous whole-file reads and
// asynchronous block reads. With the disc image loaded every access goes to
// the image; otherwise to the console's file devices, "cdrom0:" in CD mode
// (the name upper-cased, ";1" appended) or "host0:".
#pragma once

#include "core/CoreTypes.h"

enum
{
    OPENFILESND_FAILED = -1,
    SND_FILE_NAME = 256,
    // What a synchronous read asks of its stream at a time.
    SND_FILE_READ_REQUEST = 65536,
};

enum _tdeSeekSndFileMode
{
    SND_E_SEEK_SET = 0,
    SND_E_SEEK_CUR = 1,
    SND_E_SEEK_END = 2,
};

char SND_fn_cGetDirectorySeparator();

// The device name of a file name, into Out (SND_FILE_NAME characters).
void fn_vFormatFileName(const char* szName, char* szOut);

UBOOL SND_fn_bTestFileExistSnd(const char* szName);

// Synchronous handles: position 0 at the open; -1 when the file can't be had.
INT SND_fn_hOpenFileReadSnd(const char* szName);
// Reads at the handle's position and advances it; the count read.
unsigned int SND_fn_ulReadFileSnd(INT hFile, unsigned int ulSize, void* pvBuffer);
// Only mode 0 moves; modes 1 and 2 leave the position at all ones.
unsigned int SND_fn_ulSeekFileSnd(INT hFile, INT lOffset, INT eMode);
void SND_fn_vCloseFileSnd(INT hFile);
// Whether the file holds at least ulEnd bytes. Loaders check a size read
// from a file with it before allocating that much.
UBOOL SND_fn_bFileReachesSnd(INT hFile, QWORD ulEnd);
// The size of a file by its name, read from the directory (nothing is read);
// false when the file can't be found.
UBOOL SND_fn_bGetFileSizeSnd(const char* szName, QWORD* pSize);
// Whether ulSize bytes follow the handle's position.
UBOOL SND_fn_bFileHoldsSnd(INT hFile, QWORD ulSize);

// Asynchronous handles: the disc image's read slot, or a device record.
INT SND_fn_hOpenFileReadAsyncSnd(const char* szName);
// Starts reading ulSize bytes at ulOffset into pvDest; true when started.
UBOOL SND_fn_bReadFileAsyncSnd(INT hFile, unsigned int ulSize, unsigned int ulOffset, void* pvDest, INT lPriority);
// True when the last read has finished; *pulBytes then holds its size.
UBOOL SND_fn_bTestLastAsyncReadSnd(INT hFile, unsigned int* pulBytes);
// Waits for (device) or cancels (disc image) the read in flight.
void fn_vAbortLastAsyncReadSnd(INT hFile);
unsigned int fn_ulSeekFileAsyncSnd(INT hFile, INT lOffset, INT eMode);
void SND_fn_vCloseFileAsyncSnd(INT hFile);

UBOOL SND_fn_bInitAsyncSnd(unsigned int ulCount);
void SND_fn_vDesInitAsyncSnd();

// The states of a device read record.
enum
{
    SND_ASYNC_FREE = 0,
    SND_ASYNC_OPENED = 1,
    SND_ASYNC_READING = 2,
    SND_ASYNC_IDLE = 3,
    SND_ASYNC_CLOSING = 4,
};
