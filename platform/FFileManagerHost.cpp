#include "platform/FFileManagerHost.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "console/HostFileIo.h"
#include "core/FOutputDevice.h"
#include "core/XnFile.h"
#include "core/XnName.h"
#include "platform/FArchiveFileReader.h"
#include "platform/FArchiveFileWriter.h"
#include "platform/FFileManagerArc.h"

namespace
{
enum
{
    COPY_PIECE = 4096,
    MAX_TEMP_NAMES = 16,
};

bool IsSeparator(char C)
{
    return C == '/' || C == '\\';
}

void ReportOpenFailure(bool Fatal, FOutputDevice* Error, const char* Format, const char* Filename)
{
    if (Fatal)
        GError->Logf(Format, Filename);
    else if (Error)
        Error->Logf(Format, Filename);
}

} // namespace

FFileManagerHost::FFileManagerHost(const char* RootDir)
{
    if (!HostPathMakeRoot(RootDir, Root, sizeof(Root)))
        Root[0] = 0;
}

bool FFileManagerHost::Resolve(const char* Name, EHostPathKind Kind, char (&Path)[HOST_PATH_SIZE])
{
    if (!Root[0] || !Name)
        return false;
    if (DefaultDirectory.Len() && !IsSeparator(Name[0]))
        return HostPathResolve(Root, *(DefaultDirectory + "/" + Name), Kind, Path, sizeof(Path));
    return HostPathResolve(Root, Name, Kind, Path, sizeof(Path));
}

/*-----------------------------------------------------------------------------
	Readers and writers.
-----------------------------------------------------------------------------*/

FArchive* FFileManagerHost::CreateFileReader(const char* Filename, DWORD ReadFlags, FOutputDevice* Error)
{
    char Path[HOST_PATH_SIZE];
    if (Resolve(Filename, HOSTPATH_File, Path))
    {
        const INT File = HostFileIoOpenPath(Path, SCE_RDONLY);
        if (File >= 0)
        {
            const INT Size = sceLseek(File, 0, SCE_SEEK_END);
            if (Size >= 0 && sceLseek(File, 0, SCE_SEEK_SET) == 0)
                return new FArchiveFileReader(File, Size, Error);
            sceClose(File);
        }
    }
    ReportOpenFailure(ReadFlags & FILEREAD_NoFail, Error, "Failed to read file: %s", Filename);
    return nullptr;
}

FArchive* FFileManagerHost::CreateFileWriter(const char* Filename, DWORD WriteFlags, FOutputDevice* Error)
{
    const bool NoReplace = WriteFlags & FILEWRITE_NoReplaceExisting;
    const bool Append = WriteFlags & FILEWRITE_Append;
    if (NoReplace && FileSize(Filename) >= 0)
        return nullptr;
    // Without the development host there is nowhere to write to.
    if (!PSX2Host)
        return new FArchiveFileWriter(-1, Error);

    char Path[HOST_PATH_SIZE];
    if (Resolve(Filename, HOSTPATH_New, Path))
    {
        sce_stat St;
        bool Writable = true;
        if (HostFileIoStatPath(Path, &St) == 0)
        {
            Writable = St.st_mode & SCE_STM_FREG;
            if (Writable && !(St.st_mode & SCE_STM_WUSR))
                Writable = (WriteFlags & FILEWRITE_EvenIfReadOnly) && HostFileIoMakeWritable(Path) == 0;
        }
        if (Writable)
        {
            const INT File = HostFileIoOpenPath(Path, SCE_WRONLY | SCE_CREAT | (Append ? 0 : SCE_TRUNC) |
                                                          (NoReplace ? SCE_EXCL : 0));
            if (File >= 0)
            {
                const INT Pos = Append ? sceLseek(File, 0, SCE_SEEK_END) : 0;
                if (Pos >= 0)
                    return new FArchiveFileWriter(File, Error, Pos);
                sceClose(File);
            }
        }
    }
    ReportOpenFailure(WriteFlags & FILEWRITE_NoFail, Error, "Failed to write: %s", Filename);
    return nullptr;
}

/*-----------------------------------------------------------------------------
	Files.
-----------------------------------------------------------------------------*/

INT FFileManagerHost::FileExist(const char* Filename)
{
    char Path[HOST_PATH_SIZE];
    return Resolve(Filename, HOSTPATH_File, Path);
}

INT FFileManagerHost::FileSize(const char* Filename)
{
    char Path[HOST_PATH_SIZE];
    sce_stat St;
    if (!Resolve(Filename, HOSTPATH_File, Path) || HostFileIoStatPath(Path, &St) != 0 || St.st_hisize ||
        St.st_size > INT_MAX)
        return -1;
    return (INT)St.st_size;
}

INT FFileManagerHost::Delete(const char* Filename, INT RequireExists, INT EvenReadOnly)
{
    char Path[HOST_PATH_SIZE];
    if (!Resolve(Filename, HOSTPATH_File, Path))
        return !RequireExists;
    if (!EvenReadOnly && IsReadOnly(Filename))
        return 0;
    return HostFileIoRemovePath(Path) == 0;
}

bool FFileManagerHost::CopyToTemp(const char* Dest, const char* Src, FString& TempName,
                                  void (*Progress)(FLOAT Fraction))
{
    FArchive* Reader = CreateFileReader(Src, 0, GNull);
    if (!Reader)
        return false;
    FArchive* Writer = nullptr;
    for (INT i = 0; i < MAX_TEMP_NAMES && !Writer; i++)
    {
        TempName = i ? FString::Printf("%s.tmp%i", Dest, i) : FString::Printf("%s.tmp", Dest);
        if (TempName.Len() < appStrlen(Dest) + 4)
            break; // cut by the formatter: not a name beside Dest
        Writer = CreateFileWriter(*TempName, FILEWRITE_NoReplaceExisting, GNull);
    }
    bool Ok = Writer != nullptr;
    if (Writer)
    {
        const INT Size = Reader->TotalSize();
        BYTE Piece[COPY_PIECE];
        for (INT Done = 0; Done < Size && !Reader->ErrorFlag && !Writer->ErrorFlag;)
        {
            const INT Count = Size - Done < COPY_PIECE ? Size - Done : COPY_PIECE;
            Reader->Serialize(Piece, Count);
            Writer->Serialize(Piece, Count);
            if (Progress)
                Progress((FLOAT)Done / (FLOAT)Size);
            Done += Count;
        }
        Ok = !Reader->ErrorFlag && !Writer->ErrorFlag;
        Ok = Writer->Close() && Ok;
        delete Writer;
        if (!Ok)
            Delete(*TempName, 0, 1);
    }
    Ok = Reader->Close() && Ok;
    delete Reader;
    return Ok;
}

INT FFileManagerHost::Copy(const char* Dest, const char* Src, INT ReplaceExisting, INT EvenIfReadOnly, INT Attributes,
                           void (*Progress)(FLOAT Fraction))
{
    if (Progress)
        Progress(0.0f);
    bool Ok = false;
    FString TempName;
    if ((ReplaceExisting || !FileExist(Dest)) && CopyToTemp(Dest, Src, TempName, Progress))
    {
        Ok = Move(Dest, *TempName, ReplaceExisting, EvenIfReadOnly, Attributes) != 0;
        if (!Ok)
            Delete(*TempName, 0, 1);
    }
    if (Progress)
        Progress(1.0f);
    return Ok;
}

INT FFileManagerHost::Move(const char* Dest, const char* Src, INT ReplaceExisting, INT EvenIfReadOnly, INT Attributes)
{
    char SrcPath[HOST_PATH_SIZE], DestPath[HOST_PATH_SIZE];
    if (!Resolve(Src, HOSTPATH_Existing, SrcPath) || !Resolve(Dest, HOSTPATH_New, DestPath))
        return 0;
    sce_stat St;
    if (HostFileIoStatPath(DestPath, &St) == 0)
    {
        if (!ReplaceExisting || (!EvenIfReadOnly && !(St.st_mode & SCE_STM_WUSR)))
            return 0;
    }
    const INT Renamed = HostFileIoRenamePath(SrcPath, DestPath);
    if (Renamed == 0)
        return 1;
    // Another file system under the root: copy, then remove the source.
    if (Renamed == -EXDEV && Copy(Dest, Src, ReplaceExisting, EvenIfReadOnly, Attributes, nullptr))
        return Delete(Src, 1, 1);
    return 0;
}

INT FFileManagerHost::IsReadOnly(const char* Filename)
{
    char Path[HOST_PATH_SIZE];
    sce_stat St;
    return Resolve(Filename, HOSTPATH_Existing, Path) && HostFileIoStatPath(Path, &St) == 0 &&
           !(St.st_mode & SCE_STM_WUSR);
}

INT FFileManagerHost::GetGlobalTime(const char* Filename)
{
    char Path[HOST_PATH_SIZE];
    sce_stat St;
    if (!Resolve(Filename, HOSTPATH_Existing, Path) || HostFileIoStatPath(Path, &St) != 0)
        return 0;
    return St.st_changed > INT_MAX ? INT_MAX : (INT)St.st_changed;
}

INT FFileManagerHost::SetGlobalTime(const char* Filename)
{
    char Path[HOST_PATH_SIZE];
    return Resolve(Filename, HOSTPATH_Existing, Path) && HostFileIoTouchPath(Path) == 0;
}

/*-----------------------------------------------------------------------------
	Directories.
-----------------------------------------------------------------------------*/

INT FFileManagerHost::MakeDirectory(const char* Path, INT Tree)
{
    if (!Path)
        return 0;
    if (Tree)
    {
        // Each directory on the way, then the last.
        const FString Full(Path);
        for (INT i = 1; i < Full.Len(); i++)
            if (IsSeparator(Full(i)) && !IsSeparator(Full(i - 1)) && !MakeDirectory(*Full.Left(i), 0))
                return 0;
    }
    char HostPath[HOST_PATH_SIZE];
    if (Resolve(Path, HOSTPATH_Directory, HostPath))
        return 1;
    if (!Resolve(Path, HOSTPATH_New, HostPath))
        return 0;
    return HostFileIoMkdirPath(HostPath) == 0;
}

INT FFileManagerHost::DeleteDirectory(const char* Path, INT RequireExists, INT Tree)
{
    char HostPath[HOST_PATH_SIZE];
    if (!Resolve(Path, HOSTPATH_Directory, HostPath))
        return !RequireExists;
    if (std::strcmp(HostPath, Root) == 0)
        return 0;
    return HostFileIoRmdirPath(HostPath, Tree) == 0;
}

TArray<FString> FFileManagerHost::FindFiles(const char* Pattern, INT Files, INT Directories)
{
    TArray<FString> Result;
    if (!Pattern)
        return Result;
    const char* Wildcard = Pattern;
    for (const char* P = Pattern; *P; P++)
        if (IsSeparator(*P))
            Wildcard = P + 1;
    const FString Dir(INT(Wildcard - Pattern), Pattern);

    char HostPath[HOST_PATH_SIZE];
    if (!Resolve(*Dir, HOSTPATH_Directory, HostPath))
        return Result;
    const INT D = HostFileIoDopenPath(HostPath);
    if (D < 0)
        return Result;
    std::vector<const char*> Names;
    TArray<FString> Found;
    sce_dirent Entry;
    while (sceDread(D, &Entry) > 0)
    {
        if (!WildcardMatch(Wildcard, Entry.d_name))
            continue;
        if ((Files && (Entry.d_stat.st_mode & SCE_STM_FREG)) || (Directories && (Entry.d_stat.st_mode & SCE_STM_FDIR)))
            new (Found) FString(Entry.d_name);
    }
    sceDclose(D);

    // In name order, so that every run lists alike.
    for (const FString& Name : Found)
        Names.push_back(*Name);
    std::sort(Names.begin(), Names.end(), [](const char* A, const char* B) { return std::strcmp(A, B) < 0; });
    Result.Empty((INT)Names.size());
    for (const char* Name : Names)
        new (Result) FString(Name);
    return Result;
}

INT FFileManagerHost::SetDefaultDirectory(const char* Directory)
{
    if (!Directory || !*Directory)
    {
        DefaultDirectory = FString();
        return 1;
    }
    char HostPath[HOST_PATH_SIZE];
    // Taken from the root, not from the old default.
    const FString FromRoot = IsSeparator(Directory[0]) ? FString(Directory) : FString("/") + Directory;
    if (!Root[0] || !HostPathResolve(Root, *FromRoot, HOSTPATH_Directory, HostPath, sizeof(HostPath)))
        return 0;
    DefaultDirectory = FromRoot;
    return 1;
}

FString FFileManagerHost::GetDefaultDirectory()
{
    return DefaultDirectory;
}

/*-----------------------------------------------------------------------------
	The base manager.
-----------------------------------------------------------------------------*/

FFileManager* g_pFileManagerBase = nullptr;

UBOOL LoadFileToArray(TArray<BYTE>& Result, const char* Filename)
{
    if (!g_pFileManagerBase)
    {
        Result.Empty();
        return 0;
    }
    return appLoadFileToArray(Result, Filename, g_pFileManagerBase);
}

namespace
{
// The name table's prune reads its list through the base manager.
const bool NameListLoaderSet = (GNameListLoader = LoadFileToArray, true);
} // namespace
