// The console's disc drive library on the host: the disc is the directory
// that stands for the "cdrom0:" device of the host file I/O, with its rules
// (backslashes, ";1" dropped, letter case ignored, never leaving the root).
// A file found by sceCdSearchFile is given a run of 2048-byte sectors of its
// own; sceCdRead reads sectors of the files found so far.
//
// Reads complete at once: sceCdRead does the work, sceCdSync reports it done
// and sceCdGetError reports how it went.
#pragma once

#include "console/BaseTypes.h"

enum
{
    SCECdSectorSize = 2048,
};

// sceCdDiskReady answers.
enum
{
    SCECdComplete = 0x02,
    SCECdNotReady = 0x06,
};

// sceCdGetError answers.
enum
{
    SCECdErNO = 0x00,   // no error
    SCECdErREAD = 0x30, // the sectors could not be read
};

// Read-mode values.
enum
{
    SCECdSpinNom = 0x01,   // nominal spindle speed
    SCECdSecS2048 = 0x00,  // 2048-byte sectors
};

// A file on the disc: its first sector, size in bytes and name.
struct sceCdlFILE
{
    DWORD lsn;
    DWORD size;
    char name[16];
    BYTE date[8];
};

struct sceCdRMode
{
    BYTE trycount;
    BYTE spindlctrl;
    BYTE datapattern;
    BYTE pad;
};

// 1 and File filled in when Name (a path on the disc, "\\DIR\\NAME.EXT;1")
// is a file; 0 otherwise.
INT sceCdSearchFile(sceCdlFILE* File, const char* Name);
// Starts reading Sectors sectors from Lsn into Buffer: 1 when the read was
// accepted, 0 when refused (the drive is not ready). Sectors past a file's
// end read as zeros; sectors of no file found fail the read.
INT sceCdRead(DWORD Lsn, DWORD Sectors, void* Buffer, sceCdRMode* Mode);
// Mode 0 waits for the read: 0 when the drive is idle.
INT sceCdSync(INT Mode);
// The error of the last read.
INT sceCdGetError();
// Starts (SCECdINIT) or shuts down (SCECdEXIT) the drive library; 1.
enum
{
    SCECdINIT = 0x00,
    SCECdEXIT = 0x05,
};
INT sceCdInit(INT Mode);
// Moves the head to sector Lsn, to have a file read soon start at once: 1.
INT sceCdSeek(DWORD Lsn);
// SCECdComplete when a disc is in and ready; SCECdNotReady otherwise.
INT sceCdDiskReady(INT Mode);
// The disc's type: a PlayStation 2 DVD whenever a directory stands for the
// disc, no disc otherwise.
enum
{
    SCECdNODISC = 0x00,
    SCECdPS2CD = 0x12,
    SCECdPS2DVD = 0x14,
};
INT sceCdGetDiskType();
// Media mode: SCECdCD or SCECdDVD; 1.
enum
{
    SCECdCD = 1,
    SCECdDVD = 2,
};
INT sceCdMmode(INT Media);
