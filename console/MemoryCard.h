// The console's memory-card library on the host. Each of the two ports may
// hold a card: a host directory with the card's files (under "files") and a
// small state file (inserted, formatted, type, capacity). Names on a card
// follow the host-name rules (a leading "/" is the card's root, backslashes
// separate directories, letter case ignored) and never leave the card.
//
// Every call except sceMcInit and sceMcSync registers one asynchronous
// request and answers 0, or a negative number when it is refused:
// sceMcRefusedBusy while another request is outstanding, sceMcResNoCard for
// a port or slot that does not exist, sceMcResNoEntry for a missing or
// overlong name. The request is
// carried out when sceMcSync sees it finish: a waiting sync finishes it at
// once, a checking sync after the number of checks the host sets. Only one
// request is outstanding at a time.
//
// Sizes and free space count 1,024-byte clusters: a file takes as many as
// its bytes need, a directory one.
#pragma once

#include "console/BaseTypes.h"

// Open modes: the host file library's (console/HostFileIo.h).
#include "console/HostFileIo.h"

// Request numbers that sceMcSync reports.
enum
{
    sceMcFuncNoCardInfo = 1,
    sceMcFuncNoOpen = 2,
    sceMcFuncNoClose = 3,
    sceMcFuncNoSeek = 4,
    sceMcFuncNoRead = 5,
    sceMcFuncNoWrite = 6,
    sceMcFuncNoMkdir = 11,
    sceMcFuncNoDelete = 15,
    sceMcFuncNoFormat = 16,
    sceMcFuncNoUnformat = 17,
    sceMcFuncNoRename = 18,
};

// sceMcSync's answers.
enum
{
    sceMcExecIdle = -1,  // no request registered
    sceMcExecRun = 0,    // the request is still running
    sceMcExecFinish = 1, // the request finished; its number and result are given
};

// sceMcSync's modes.
enum
{
    sceMcSyncWait = 0,
    sceMcSyncCheck = 1,
};

// A request refused because another one is outstanding.
enum { sceMcRefusedBusy = -1 };

// Request results. sceMcGetInfo answers 0 for the card seen at the previous
// request, -1 for a newly seen formatted card, -2 for a newly seen
// unformatted one and sceMcResNoCard for an empty port.
enum
{
    sceMcResSucceed = 0,
    sceMcResChangedCard = -1,
    sceMcResNoFormat = -2,
    sceMcResFullDevice = -3,
    sceMcResNoEntry = -4, // no such entry; for sceMcMkdir, the entry exists already
    sceMcResDeniedPermit = -5,
    sceMcResNotEmpty = -6,
    sceMcResUpLimitHandle = -7,
    sceMcResFailIo = -9,  // the card refused the transfer
    sceMcResNoCard = -10,
};

// Card types in sceMcGetInfo's Type.
enum
{
    sceMcTypeNoCard = 0,
    sceMcTypePS1 = 1,
    sceMcTypePS2 = 2,
};

enum
{
    MC_PORTS = 2,
    MC_MAX_FILES = 16,     // card files open at once
    MC_CLUSTER_SIZE = 1024,
};

// Drops an outstanding request. Answers 0.
INT sceMcInit();
// The card's type, free clusters and whether it is formatted (1) go to the
// three outputs when the request finishes (each may be null).
INT sceMcGetInfo(INT Port, INT Slot, INT* Type, INT* Free, INT* Format);
// Result: a descriptor (0 or above). Mode: SCE_RDONLY, SCE_WRONLY or
// SCE_RDWR, with SCE_CREAT to make a missing file (SCE_CREAT alone opens for
// writing).
INT sceMcOpen(INT Port, INT Slot, const char* Name, INT Mode);
INT sceMcClose(INT Fd);
// Result: the bytes read; fewer than Size only at the end of the file.
INT sceMcRead(INT Fd, void* Buffer, INT Size);
// Result: Size, or an error with nothing written (sceMcResFullDevice when the
// card has no room for it).
INT sceMcWrite(INT Fd, const void* Buffer, INT Size);
// Result: the new position. Mode: SCE_SEEK_SET, SCE_SEEK_CUR or SCE_SEEK_END.
INT sceMcSeek(INT Fd, INT Offset, INT Mode);
INT sceMcMkdir(INT Port, INT Slot, const char* Name);
// Deletes a file or an empty directory.
INT sceMcDelete(INT Port, INT Slot, const char* Name);
// Gives the file Name the name NewName, replacing a file of that name in one
// step: the card holds the old file or the new one, never a part of either.
INT sceMcRename(INT Port, INT Slot, const char* Name, const char* NewName);
// Erases the card and marks it formatted, or unformatted.
INT sceMcFormat(INT Port, INT Slot);
INT sceMcUnformat(INT Port, INT Slot);
// Mode sceMcSyncWait waits for the outstanding request, sceMcSyncCheck only
// looks. On sceMcExecFinish the request's number and result go to Cmd and
// Result (each may be null).
INT sceMcSync(INT Mode, INT* Cmd, INT* Result);
