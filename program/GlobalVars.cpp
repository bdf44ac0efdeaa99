/*
 * Chooses, packs, checks and puts back the values of the program's restorable globals. SaveGVs
 * asks IsVarNeedSave about each global, lines the chosen ones up as records behind the build's
 * identity, compresses them and has WriteWhole replace the stored file. LoadGVs takes the way
 * back: it reads the file whole and gives it to ApplyGVs, which inflates it and walks the records
 * twice, first to check and then to copy, so that a refused file changes no global. CheckPlainData
 * runs ahead of both the stored and the in-process snapshot.
 */
#include "program/GlobalVars.h"

#include <zlib.h>

#include <cstdio>

#include "console/Fatal.h"
#include "console/HostFileIo.h"
#include "console/ProgramData.h"
#include "core/FMalloc.h"
#include "core/ps2malloc.h"
#include "platform/FArchiveFileWriter.h"
#include "platform/FFileManagerPSX2.h"

namespace
{
// The globals that keep their live value, by name.
const char* const KeptNames[] = {
    "GCmdLine",   "GUseDiskImage",   "PSX2Host",   "GLinearLoad",       "GLinearSave",  "libeenet_pool",
    "IRXid",      "IfLocalAddr",     "event_flag", "InterfaceID",       "sema_id",      "NetworkInterfaceUped",
    "g_vTravelBuf", "g_iTravelBufSize", "g_dwIOPRestartBuf", "GWantLoadItems", "LocalAddr", "gSocket",
    "handler_table", "to_inactive",  "to_total",   "GSplitScreenMenu",  "linersCleaned", "GDemoMovieID",
    "g_tRollingCount", "GRollingCount", "playmode",
};

// ... and by source file: library archives and the sources of network,
// allocator and voice-chat code. The speech kit's libraries are saved.
const char* const KeptSources[] = {
    ".a",           ".lib",       ".s",        "ps2malloc.cpp", "ps2netcnf.cpp",     "callbacks.cpp",
    "friend.cpp",   "gameservice.cpp", "lobby.cpp", "login.cpp", "ping.cpp",          "http.cpp",
    "chat.cpp",     "ps2audiovoice.cpp", "psx2memdebug.cpp",
};
// These are looked for before KeptSources, whose ".a" matches them as well; in the other order
// both libraries would keep their live values.
const char* const SavedLibraries[] = {"libgsapi.a", "sid.a"};

// The source-file token of a global, as a linker map writes it.
void SourceToken(const FProgramGlobal& G, char* Token, INT Size)
{
    appSnprintf(Token, Size, "(%s)", G.File);
}

// Stops when a restored global holds the address of an engine heap block:
// after the heap's reset it would point into whatever comes there next.
void CheckPlainData()
{
    char Names[800] = "";
    INT Found = 0;
    const FProgramGlobal* Globals = ProgramGlobals();
    for (INT i = 0; i < ProgramGlobalCount(); i++)
    {
        const FProgramGlobal& G = Globals[i];
        const uintptr_t Begin = (uintptr_t)G.Address;
        // Only 8-byte slots on 8-byte boundaries wholly inside the global are tried: 24 bytes at
        // 0x1003 are read at 0x1008 and 0x1010. A number that happens to equal a heap address
        // counts like a pointer.
        for (uintptr_t At = (Begin + 7) & ~(uintptr_t)7; At + 8 <= Begin + G.Size; At += 8)
        {
            void* Value;
            appMemcpy(&Value, (const void*)At, sizeof(Value));
            if (Value && HeapContains(Value))
            {
                // The break below leaves a global at its first hit, so Found counts globals, not
                // pointers; the message names the first eight.
                if (Found++ < 8)
                    appSnprintf(Names + appStrlen(Names), (INT)sizeof(Names) - appStrlen(Names), "%s%s",
                                Found > 1 ? ", " : "", G.Name);
                break;
            }
        }
    }
    if (Found)
        ConsoleFatalf("%i restored global(s) point into the engine heap at the restart point: %s%s (declare them "
                      "XN_KEPT, or leave them clear until start-up has passed the restart point)",
                      Found, Names, Found > 8 ? ", ..." : "");
}

// The snapshot file's media path; empty when it cannot be mapped.
void SnapshotPath(char* Native, INT Size)
{
    FindPSX2File(PSX2Host ? "GVSOFF.DAT" : "\\QUIRN_DM\\GVSOFF.DAT", Native, Size);
}

// Makes no room test: the caller must have 8 + Length bytes free at Pos. A 4-byte value at Pos 100
// puts its key at 100, its length at 104 and its bytes at 108, and leaves Pos at 112.
void PutRecord(BYTE* Data, INT& Pos, DWORD Key, const void* Bytes, DWORD Length)
{
    appPutLE32(Data + Pos, Key);
    appPutLE32(Data + Pos + 4, Length);
    appMemcpy(Data + Pos + 8, Bytes, (INT)Length);
    Pos += 8 + (INT)Length;
}

// Walks the records, checking each; applies them when Apply is set (only
// once the walk without it found them sound).
UBOOL WalkRecords(const BYTE* Data, INT Size, bool Apply, const char** Error)
{
    INT IdSize;
    const BYTE* Id = ProgramBuildId(IdSize);
    INT Pos = 0;
    for (bool First = true;; First = false)
    {
        if (Size - Pos < 4)
        {
            *Error = "it has no end marker";
            return 0;
        }
        const DWORD Key = appGetLE32(Data + Pos);
        Pos += 4;
        if (Key == GVS_KEY_END)
        {
            if (First)
            {
                *Error = "it was written by another build";
                return 0;
            }
            return 1;
        }
        // The length is compared unsigned, so that a huge one cannot pass as negative. The test
        // before it keeps the subtraction from going below zero.
        if (Size - Pos < 4 || appGetLE32(Data + Pos) > (DWORD)(Size - Pos - 4))
        {
            *Error = "a record runs past the data";
            return 0;
        }
        const DWORD Length = appGetLE32(Data + Pos);
        Pos += 4;
        if (First)
        {
            if (Key != GVS_KEY_BUILD || Length != (DWORD)IdSize || appMemcmp(Data + Pos, Id, IdSize) != 0)
            {
                *Error = "it was written by another build";
                return 0;
            }
        }
        else
        {
            // Key 0 is good for the first record alone; a later one is refused like an unknown id.
            const FProgramGlobal* G = Key == GVS_KEY_BUILD ? nullptr : FindProgramGlobal(Key);
            if (!G)
            {
                *Error = "a record names no global of this build";
                return 0;
            }
            // An exact match is required, since the copy below writes Length bytes straight over
            // the global.
            if (Length != G->Size)
            {
                *Error = "a record's length is not its global's";
                return 0;
            }
            if (Apply)
                appMemcpy(G->Address, Data + Pos, (INT)Length);
        }
        Pos += (INT)Length;
    }
}

// Writes the whole of Data to the file Native through a temporary file, so
// that a failed write leaves the old file as it was; says what failed.
UBOOL WriteWhole(const char* Native, const BYTE* Data, INT Size)
{
    char Temp[PSX2_PATH_SIZE + 8];
    appSnprintf(Temp, (INT)sizeof(Temp), "%s.tmp", Native);
    const INT Fd = Native[0] ? sceOpen(Temp, SCE_WRONLY | SCE_CREAT | SCE_TRUNC) : -1;
    if (Fd < 0)
    {
        std::printf("can't open GVSOFF.DAT.\n");
        return 0;
    }
    INT Done = 0;
    while (Done < Size)
    {
        const INT Wrote = sceWrite(Fd, Data + Done, Size - Done);
        if (Wrote <= 0)
            break;
        Done += Wrote;
    }
    // A failed close counts as a failed write. The rename comes last, so Native is replaced only
    // by a file whose every byte was accepted.
    const bool Closed = sceClose(Fd) >= 0;
    if (Done == Size && Closed && sceRename(Temp, Native) >= 0)
        return 1;
    sceRemove(Temp);
    std::printf("GVSOFF.DAT not saved: it could not be written whole.\n");
    return 0;
}
} // namespace

// The order of the tests decides. A kept name wins over any source; then a null source means
// saved; then the saved libraries; then the kept sources. Sources match anywhere in the token, so
// "(Ping.cpp)" gives 0 once lower-cased, while names must match whole and in case.
INT IsVarNeedSave(const char* Name, char* SourceFile)
{
    for (char* P = SourceFile; P && *P; P++)
        if (*P >= 'A' && *P <= 'Z')
            *P = (char)(*P - 'A' + 'a');
    for (const char* Kept : KeptNames)
        if (appStrcmp(Name, Kept) == 0)
            return 0;
    if (!SourceFile)
        return 1;
    for (const char* Saved : SavedLibraries)
        if (appStrstr(SourceFile, Saved))
            return 1;
    for (const char* Kept : KeptSources)
        if (appStrstr(SourceFile, Kept))
            return 0;
    return 1;
}

void SaveGVs()
{
    CheckPlainData();
    char Native[PSX2_PATH_SIZE];
    SnapshotPath(Native, (INT)sizeof(Native));

    BYTE* Data = (BYTE*)appMalloc(GVS_DATA_MAX, "GVSOFF");
    BYTE* Compressed = (BYTE*)appMalloc(GVS_COMPRESSED_MAX, "GVSOFF");
    if (!Data || !Compressed)
    {
        std::printf("GVSOFF.DAT not saved: no memory.\n");
        appFree(Data);
        appFree(Compressed);
        return;
    }
    INT Pos = 0, IdSize;
    const BYTE* Id = ProgramBuildId(IdSize);
    PutRecord(Data, Pos, GVS_KEY_BUILD, Id, (DWORD)IdSize);
    bool Fits = true;
    const FProgramGlobal* Globals = ProgramGlobals();
    for (INT i = 0; i < ProgramGlobalCount() && Fits; i++)
    {
        char Token[PSX2_PATH_SIZE];
        SourceToken(Globals[i], Token, (INT)sizeof(Token));
        if (!IsVarNeedSave(Globals[i].Name, Token))
            continue;
        // Counts the 8-byte record head, the value and the 4 bytes of the end marker, in 64 bits
        // so that the sum cannot overflow. At Pos 4,194,200 a 92-byte global just fits; with 93
        // bytes the loop ends and no file is written.
        Fits = (SQWORD)Pos + 8 + Globals[i].Size + 4 <= GVS_DATA_MAX;
        if (Fits)
            PutRecord(Data, Pos, Globals[i].Id, Globals[i].Address, Globals[i].Size);
    }
    // zlib reads this as the buffer's capacity and puts the compressed size in its place.
    uLongf Length = GVS_COMPRESSED_MAX;
    if (!Fits)
        std::printf("GVSOFF.DAT not saved: the globals take more than %i bytes.\n", (INT)GVS_DATA_MAX);
    else
    {
        appPutLE32(Data + Pos, GVS_KEY_END);
        Pos += 4;
        if (compress(Compressed, &Length, Data, (uLong)Pos) != Z_OK)
            std::printf("GVSOFF.DAT not saved: it does not fit its %i-byte compress buffer.\n",
                        (INT)GVS_COMPRESSED_MAX);
        else if (WriteWhole(Native, Compressed, (INT)Length))
            std::printf("GVSOFF.DAT saved\n");
    }
    appFree(Compressed);
    appFree(Data);
}

void LoadGVs()
{
    char Native[PSX2_PATH_SIZE];
    SnapshotPath(Native, (INT)sizeof(Native));
    const INT Fd = Native[0] ? sceOpen(Native, SCE_RDONLY) : -1;
    if (Fd < 0)
    {
        std::printf("can't open GVSOFF.DAT.\n");
        return;
    }
    const INT Size = sceLseek(Fd, 0, SCE_SEEK_END);
    // A failed seek gives a negative size and so no buffer. An empty file still asks for 4 bytes
    // and is then refused by ApplyGVs, as zero bytes do not inflate.
    BYTE* File = Size >= 0 && Size <= GVS_COMPRESSED_MAX ? (BYTE*)appMalloc((DWORD)Size + 4, "GVSOFF") : nullptr;
    INT Done = 0;
    if (File && sceLseek(Fd, 0, SCE_SEEK_SET) == 0)
        for (INT Got; Done < Size && (Got = sceRead(Fd, File + Done, Size - Done)) > 0;)
            Done += Got;
    sceClose(Fd);
    // Stands for the failures before ApplyGVs is reached; ApplyGVs puts its own reason here when
    // it refuses the data.
    const char* Error = "it cannot be read";
    if (Size > GVS_COMPRESSED_MAX)
        Error = "it is too large";
    if (!File || Done != Size || !ApplyGVs(File, Size, 1, &Error))
        std::printf("GVSOFF.DAT refused: %s.\n", Error);
    appFree(File);
}

UBOOL ApplyGVs(const BYTE* File, INT Size, UBOOL Apply, const char** Error)
{
    const char* Reason = nullptr;
    BYTE* Data = (BYTE*)appMalloc(GVS_DATA_MAX, "GVSOFF");
    uLongf Length = GVS_DATA_MAX;
    UBOOL Sound = 0;
    if (!Data)
        Reason = "no memory to inflate it";
    else if (Size < 0 || uncompress(Data, &Length, File, (uLong)Size) != Z_OK)
        Reason = "it does not inflate";
    else if ((Sound = CheckGVs(Data, (INT)Length, &Reason)) && Apply)
        WalkRecords(Data, (INT)Length, true, &Reason);
    // Reason may be used after this, because it points at string constants and not into Data.
    appFree(Data);
    if (Error && !Sound)
        *Error = Reason;
    return Sound;
}

UBOOL CheckGVs(const BYTE* Data, INT Size, const char** Error)
{
    const char* Reason = "it has no end marker";
    // WalkRecords needs a real buffer and a size that is not negative; otherwise the reason set
    // above stands.
    const UBOOL Sound = Data && Size >= 0 && WalkRecords(Data, Size, false, &Reason);
    if (Error && !Sound)
        *Error = Reason;
    return Sound;
}

void TakeGlobalsSnapshot()
{
    // Must come before the take: a heap address caught in the snapshot would come back at every
    // later restart.
    CheckPlainData();
    ProgramGlobalsTake();
}
