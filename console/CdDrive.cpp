/*
 * Acts as a disc drive on top of the file calls: searching for a file gives it a run of sector
 * numbers, and a read maps such numbers back to the file and an offset in it. A file must
 * therefore be searched for before its sectors are read. Reads finish inside sceCdRead, so
 * sceCdSync has nothing to wait for, and their outcome is fetched with sceCdGetError. The
 * CdDriveHost functions set up delays and failures and clear the state.
 */
#include "console/CdDrive.h"

#include "console/CaseFold.h"
#include "console/HostFileIo.h"
#include "console/KeptState.h"
#include "console/host/CdDriveHost.h"

#include <cstdio>
#include <cstring>

namespace
{
enum
{
    MAX_FILES = 512,
    NAME_SIZE = 256,
    FIRST_LSN = 1000, // sectors below hold the disc's own volume data
};

// A file found on the disc and the sectors it was given.
struct FDiscFile
{
    char Name[NAME_SIZE]; // the device name, "cdrom0:\\..." upper-cased, ";1" dropped
    DWORD Lsn;
    DWORD Sectors;
};

// Plain data: the drive's state outlives the engine's restart in place.
XN_KEPT FDiscFile GFiles[MAX_FILES];
XN_KEPT INT GFileCount = 0;
XN_KEPT DWORD GNextLsn = FIRST_LSN;
XN_KEPT INT GNotReadyPolls = 0;
XN_KEPT INT GFailReads = 0;
XN_KEPT INT GReadCount = 0;
XN_KEPT INT GLastError = SCECdErNO;

// Name as a "cdrom0:" device name in one spelling for every way of writing
// it. False when it does not fit.
bool DeviceName(const char* Name, char (&Out)[NAME_SIZE])
{
    static const char Prefix[] = "cdrom0:\\";
    const INT PrefixLen = (INT)sizeof(Prefix) - 1;
    std::memcpy(Out, Prefix, PrefixLen);
    INT Len = PrefixLen;
    const char* P = Name;
    // Leading separators go, so "/data/a.bin" and "\DATA\A.BIN;1" both end as "cdrom0:\DATA\A.BIN"
    // and share one table entry.
    while (*P == '\\' || *P == '/')
        P++;
    for (; *P; P++)
    {
        // Leaves room for the terminator. A final ";1" still counts towards the limit, as it is
        // cut only afterwards.
        if (Len >= NAME_SIZE - 1)
            return false;
        char C = *P == '/' ? '\\' : *P;
        Out[Len++] = appToUpper(C);
    }
    if (Len >= PrefixLen + 2 && Out[Len - 2] == ';' && Out[Len - 1] == '1')
        Len -= 2;
    Out[Len] = 0;
    return true;
}

bool DriveReady()
{
    // A positive count makes that many polls fail, each using one up; a negative one never runs
    // down and holds the drive not ready until it is set again.
    if (GNotReadyPolls == 0)
        return true;
    if (GNotReadyPolls > 0)
        GNotReadyPolls--;
    return false;
}

// Reads the bytes of one file's sectors; zeros past its end.
bool ReadFileSectors(const FDiscFile& File, DWORD FirstSector, DWORD Count, BYTE* Dest)
{
    const INT Fd = sceOpen(File.Name, SCE_RDONLY);
    if (Fd < 0)
        return false;
    const QWORD Offset = (QWORD)FirstSector * SCECdSectorSize;
    const QWORD Bytes = (QWORD)Count * SCECdSectorSize;
    // sceLseek takes a signed 32-bit offset, so a larger one fails here instead of wrapping.
    bool Ok = Offset <= 0x7FFFFFFF && sceLseek(Fd, (INT)Offset, SCE_SEEK_SET) == (INT)Offset;
    QWORD Done = 0;
    while (Ok && Done < Bytes)
    {
        // At most 1 MB per call; short reads just go round the loop again.
        const INT Want = Bytes - Done > 0x100000 ? 0x100000 : (INT)(Bytes - Done);
        const INT Got = sceRead(Fd, Dest + Done, Want);
        if (Got < 0)
            Ok = false;
        else if (Got == 0)
            break;
        else
            Done += (QWORD)Got;
    }
    sceClose(Fd);
    // With 2048-byte sectors, a 3000-byte file fills 2 sectors and the last 1096 bytes become
    // zeros.
    if (Ok && Done < Bytes)
        std::memset(Dest + Done, 0, (size_t)(Bytes - Done));
    return Ok;
}

} // namespace

INT sceCdSearchFile(sceCdlFILE* File, const char* Name)
{
    char Device[NAME_SIZE];
    sce_stat Stat;
    // The order matters: Device is filled before sceGetstat uses it, and Stat before its fields
    // are tested. A size that needs the high word is refused.
    if (!File || !Name || !DeviceName(Name, Device) || sceGetstat(Device, &Stat) != 0 ||
        !(Stat.st_mode & SCE_STM_FREG) || Stat.st_hisize != 0)
        return 0;

    FDiscFile* Found = nullptr;
    for (INT i = 0; i < GFileCount && !Found; i++)
        if (std::strcmp(GFiles[i].Name, Device) == 0)
            Found = &GFiles[i];
    const DWORD Sectors = (Stat.st_size + SCECdSectorSize - 1) / SCECdSectorSize;
    // A file that grew past its run of sectors moves to a new run.
    if (Found && Sectors > Found->Sectors)
    {
        // The entry is reused, so the file's old sector numbers no longer match anything and
        // reading them fails.
        Found->Lsn = GNextLsn;
        Found->Sectors = Sectors;
        GNextLsn += Sectors + 1;
    }
    if (!Found)
    {
        if (GFileCount == MAX_FILES)
            return 0;
        Found = &GFiles[GFileCount++];
        std::memcpy(Found->Name, Device, sizeof(Device));
        Found->Lsn = GNextLsn;
        // An empty file still gets one sector, so that its number is its own; it reads as zeros.
        Found->Sectors = Sectors ? Sectors : 1;
        // One sector stays unused between runs: 3 sectors from 1000 end at 1002, and the next file
        // starts at 1004.
        GNextLsn += Found->Sectors + 1;
    }

    std::memset(File, 0, sizeof(*File));
    File->lsn = Found->Lsn;
    File->size = Stat.st_size;
    // The prefix ends in a backslash, so strrchr always finds one.
    const char* Base = std::strrchr(Device, '\\') + 1;
    std::snprintf(File->name, sizeof(File->name), "%s;1", Base);
    return 1;
}

INT sceCdRead(DWORD Lsn, DWORD Sectors, void* Buffer, sceCdRMode*)
{
    // A refused read returns 0 and leaves the read count and last error as they were.
    if (!DriveReady() || !Buffer)
        return 0;
    GReadCount++;
    GLastError = SCECdErNO;
    // A forced failure is still an accepted read: it returns 1 and shows only in sceCdGetError. A
    // negative count fails every read until it is changed.
    if (GFailReads != 0)
    {
        if (GFailReads > 0)
            GFailReads--;
        GLastError = SCECdErREAD;
        return 1;
    }
    // Every sector must lie in the run of one file.
    for (INT i = 0; i < GFileCount; i++)
    {
        const FDiscFile& F = GFiles[i];
        // Subtracting instead of adding keeps large values from wrapping. In a run of 3 from 1004,
        // a read at 1005 may take 3 - 1 = 2 sectors.
        if (Lsn >= F.Lsn && Lsn - F.Lsn < F.Sectors && Sectors <= F.Sectors - (Lsn - F.Lsn))
        {
            if (!ReadFileSectors(F, Lsn - F.Lsn, Sectors, (BYTE*)Buffer))
                GLastError = SCECdErREAD;
            return 1;
        }
    }
    GLastError = SCECdErREAD;
    return 1;
}

INT sceCdSync(INT)
{
    return 0;
}

INT sceCdGetError()
{
    return GLastError;
}

INT sceCdDiskReady(INT)
{
    return DriveReady() ? SCECdComplete : SCECdNotReady;
}

void CdDriveHostReset()
{
    // Old entries stay in GFiles, but a count of 0 hides them from searches and reads.
    GFileCount = 0;
    GNextLsn = FIRST_LSN;
    GNotReadyPolls = 0;
    GFailReads = 0;
    GReadCount = 0;
    GLastError = SCECdErNO;
}

void CdDriveHostSetNotReady(INT Polls)
{
    GNotReadyPolls = Polls;
}

void CdDriveHostFailReads(INT Count)
{
    GFailReads = Count;
}

INT CdDriveHostReadCount()
{
    return GReadCount;
}

INT sceCdInit(INT)
{
    return 1;
}

INT sceCdGetDiskType()
{
    // Asking through sceCdDiskReady uses up a not-ready poll as well.
    return sceCdDiskReady(0) == SCECdComplete ? SCECdPS2DVD : SCECdNODISC;
}

INT sceCdMmode(INT)
{
    return 1;
}

INT sceCdSeek(DWORD)
{
    return 1;
}
