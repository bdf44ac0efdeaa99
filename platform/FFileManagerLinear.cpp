/*
 * Turns a request for one archive name, the key, into a reader that either copies what is read
 * into a linear file or takes it back from one. CreateFileReader chooses by GLinearLoad,
 * GLinearSave and LinearName, and handles the header before handing out the reader. A recording
 * holds no positions, so a replay must read in the recorded order. OpenLinearFile sets LinearName
 * before it asks for the archive again; CloseLinearFile closes the reader, then empties the name.
 */
#include "platform/FFileManagerLinear.h"

#include <cstdio>

#include "console/KeptState.h"
#include "core/FMalloc.h"
#include "core/FOutputDevice.h"
#include "core/XnFile.h"
#include "core/XnPSX2.h"
#include "platform/FFileManagerArc.h"

// Both carry over a restart in place.
XN_KEPT UBOOL GLinearLoad = 0;
XN_KEPT UBOOL GLinearSave = 0;
char GLinearURL[LINEAR_URL_SIZE] = "";
UBOOL GLinearClosed = 0;
FFileManagerLinear* g_pFileManagerLinear = nullptr;
FArchiveFileReaderLoadLinear* FArchiveFileReaderLoadLinear::Global = nullptr;

/*-----------------------------------------------------------------------------
	FFileManagerLinear.
-----------------------------------------------------------------------------*/

FFileManagerLinear::FFileManagerLinear(FFileManager* InInner, const char* InKeyName, const char* InLinearName)
    : Inner(InInner), LinearName(InLinearName)
{
    appStrncpy(KeyName, InKeyName, sizeof(KeyName));
}

FArchive* FFileManagerLinear::CreateFileReader(const char* Filename, DWORD ReadFlags, FOutputDevice* Error)
{
    const bool IsKey = appStricmp(Filename, KeyName) == 0;
    const bool Replay = IsKey && GLinearLoad && LinearName.Len() > 0;
    FArchive* Reader = Inner->CreateFileReader(Replay ? *LinearName : Filename, ReadFlags, Error);
    if (!Reader && Replay)
    {
        // No recording of this phase: the archive is read as it is.
        GLog->Logf("Linear file %s not found; reading %s", *LinearName, Filename);
        return Inner->CreateFileReader(Filename, ReadFlags, Error);
    }
    // A LinearName without ".lin", such as the empty one CloseLinearFile leaves, gives the key's
    // plain reader even while a flag is set.
    if (!Reader || !IsKey || !appStrstr(*LinearName, ".lin"))
        return Reader;

    if (GLinearSave)
    {
        FArchive* Writer = Inner->CreateFileWriter(*LinearName, FILEWRITE_NoFail, Error);
        if (!Writer)
            return Reader;
        FArchiveFileReaderSaveLinear* Save = new FArchiveFileReaderSaveLinear(Reader, Writer);
        INT KeySize = Reader->TotalSize();
        FString URL(GLinearURL);
        *Writer << KeySize << URL;
        HandleLinearURL(GLinearURL);
        return Save;
    }
    if (GLinearLoad)
    {
        FArchiveFileReaderLoadLinear* Load = new FArchiveFileReaderLoadLinear(Reader);
        FString URL;
        // The string's length comes from the file, so it is limited while the header is read.
        // Reading through Reader instead of Load keeps Load->Pos at 0 for the first archive byte.
        Reader->MaxStringLength = LINEAR_URL_SIZE;
        *Reader << Load->KeySize << URL;
        Reader->MaxStringLength = 0;
        if (Reader->ErrorFlag || Load->KeySize < 0)
        {
            // A recording that cannot be read is no recording either.
            GLog->Logf("Linear file %s cannot be read; reading %s", *LinearName, Filename);
            // Load owns Reader, so this closes and deletes the linear file as well.
            delete Load;
            return Inner->CreateFileReader(Filename, ReadFlags, Error);
        }
        HandleLinearURL(*URL);
        FArchiveFileReaderLoadLinear::Global = Load;
        return Load;
    }
    return Reader;
}

UBOOL LoadFileToArrayFromLinear(TArray<BYTE>& Result, const char* Filename)
{
    if (!g_pFileManagerLinear)
    {
        Result.Empty();
        return 0;
    }
    return appLoadFileToArray(Result, Filename, g_pFileManagerLinear);
}

/*-----------------------------------------------------------------------------
	Recording and replay readers.
-----------------------------------------------------------------------------*/

FArchiveFileReaderSaveLinear::FArchiveFileReaderSaveLinear(FArchive* InInner, FArchive* InWriter)
    : Inner(InInner), Writer(InWriter), Open(1)
{
    Loading = 1;
    Persistent = 1;
}

FArchiveFileReaderSaveLinear::~FArchiveFileReaderSaveLinear()
{
    Close();
    delete Inner;
    delete Writer;
}

void FArchiveFileReaderSaveLinear::Serialize(void* V, INT Length)
{
    // Inner fills V first, and Writer then stores those same bytes.
    Inner->Serialize(V, Length);
    Writer->Serialize(V, Length);
    if (Inner->ErrorFlag || Writer->ErrorFlag)
        ErrorFlag = 1;
}

UBOOL FArchiveFileReaderSaveLinear::Close()
{
    if (!Open)
        return !ErrorFlag;
    // Cleared before the marker is written, so the destructor's Close after an explicit one adds
    // no second marker.
    Open = 0;
    BYTE Marker = LINEAR_END_MARKER;
    Writer->Serialize(&Marker, 1);
    if (!Inner->Close() || !Writer->Close())
        ErrorFlag = 1;
    return !ErrorFlag;
}

FArchiveFileReaderLoadLinear::FArchiveFileReaderLoadLinear(FArchive* InInner)
    : Inner(InInner), KeySize(0), Pos(0), Open(1)
{
    Loading = 1;
    Persistent = 1;
}

FArchiveFileReaderLoadLinear::~FArchiveFileReaderLoadLinear()
{
    Close();
    delete Inner;
    // A newer replay reader may have taken over Global, which must then stay set.
    if (Global == this)
        Global = nullptr;
}

void FArchiveFileReaderLoadLinear::Serialize(void* V, INT Length)
{
    Inner->Serialize(V, Length);
    if (Inner->ErrorFlag)
        ErrorFlag = 1;
    // Added as DWORD so that an overflow wraps. After Seek(1000), reading 24 bytes makes Tell
    // 1024, while the linear file moves on by just 24.
    Pos = (INT)((DWORD)Pos + (DWORD)Length);
}

UBOOL FArchiveFileReaderLoadLinear::Close()
{
    if (!Open)
        return !ErrorFlag;
    Open = 0;
    BYTE Marker = 0;
    Inner->Serialize(&Marker, 1);
    if (!Inner->Close())
        ErrorFlag = 1;
    return !ErrorFlag;
}

/*-----------------------------------------------------------------------------
	Switching linear files.
-----------------------------------------------------------------------------*/

void OpenLinearFile(const char* Name)
{
    FFileManagerArc* Main = g_pFileManagerStatic;
    FFileManagerLinear* Linear = g_pFileManagerLinear;
    if ((!GLinearLoad && !GLinearSave) || !Main || !Linear || !Name)
        return;
    // Must come before LinearName is set, since closing empties it.
    if (Main->Reader)
        CloseLinearFile();
    // "Entry.unr" has its dot at 5, so five characters are kept and the name becomes "Entry.lin".
    const char* Dot = appStrchr(Name, '.');
    Linear->LinearName = FString(Dot ? (INT)(Dot - Name) : appStrlen(Name), Name) + ".lin";
    Main->CurrentReader = nullptr;
    Main->Reader = GFileManager->CreateFileReader(*Main->ArchiveName, 0, GNull);
    GLinearClosed = 0;
    std::printf("Linear file %s opened.\n", *Linear->LinearName);
}

void CloseLinearFile()
{
    if (FFileManagerArc* Main = g_pFileManagerStatic)
    {
        GMalloc->MemDebugPush(15);
        Main->CloseReader();
        GMalloc->MemDebugPop();
    }
    GLinearClosed = 1;
    FFileManagerLinear* Linear = g_pFileManagerLinear;
    std::printf("Linear file %s closed.\n", Linear ? *Linear->LinearName : "");
    if (Linear)
        Linear->LinearName.Empty();
}

void HandleLinearURL(const char* URL)
{
    INT TokenLength = 0;
    while (URL && URL[TokenLength] && URL[TokenLength] != ' ')
        TokenLength++;
    // Rest begins at the space itself, so joining needs no separator: "MapB?x=1 y" over the line
    // "MapA -ll" gives "MapB?x=1 -ll", 8 + 4 characters.
    const char* Rest = appStrchr(GCmdLine, ' ');
    const INT RestLength = Rest ? appStrlen(Rest) : 0;
    // The zero length is tested first, so a null URL is not indexed; ">=" leaves room for the
    // terminator.
    if (TokenLength == 0 || URL[0] == '-' || TokenLength + RestLength >= COMMAND_LINE_SIZE)
    {
        GLog->Logf("Linear file URL ignored: %.*s", TokenLength < 64 ? TokenLength : 64, URL ? URL : "");
        return;
    }
    // Built apart because Rest points into GCmdLine, which the last copy overwrites.
    char Line[COMMAND_LINE_SIZE];
    appMemcpy(Line, URL, TokenLength);
    if (Rest)
        appMemcpy(Line + TokenLength, Rest, RestLength);
    Line[TokenLength + RestLength] = 0;
    appMemcpy(GCmdLine, Line, TokenLength + RestLength + 1);
}
