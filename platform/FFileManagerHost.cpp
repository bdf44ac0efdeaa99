/*
 * Serves files from a directory of the host, addressing each one through RootHandle and a name
 * relative to that root. Resolve applies the default directory, and Stat builds on it to answer
 * most questions about a name. Copy writes a temporary file and lets Move put it in place; Move in
 * turn falls back on Copy when a rename cannot cross file systems. Without a root the handle is
 * negative and lookups, opens and changes fail early. The end of the file gives the name table a
 * loader that reads through the base manager.
 */
#include "platform/FFileManagerHost.h"

#include <algorithm>
#include <cerrno>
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
    PERMISSION_OwnerWrite = 0200,
};

bool IsSeparator(char C)
{
    return C == '/' || C == '\\';
}

// Format must take two strings, the file name and the reason. A fatal failure goes to GError
// whatever Error is; otherwise a null Error keeps the failure silent.
void ReportOpenFailure(bool Fatal, FOutputDevice* Error, const char* Format, const char* Filename, INT HostError)
{
    const char* Reason = HostFileIoErrorText(HostError);
    if (Fatal)
        GError->Logf(Format, Filename, Reason);
    else if (Error)
        Error->Logf(Format, Filename, Reason);
}

} // namespace

FFileManagerHost::FFileManagerHost(const char* RootDir)
{
    Root[0] = 0;
    RootHandle = HostRootOpen(RootDir, Root, sizeof(Root));
    // The negative handle is kept as the mark of a manager without a root, which the methods test
    // before using it.
    if (RootHandle < 0)
        Root[0] = 0;
}

FFileManagerHost::~FFileManagerHost()
{
    HostRootClose(RootHandle);
}

FString FFileManagerHost::Resolve(const char* Name) const
{
    // With default "/System", "a.ini" gives "/System/a.ini" and "/Maps/a" stays as it is. An empty
    // name gives "/System/", the default directory itself, which FindFiles uses for a pattern
    // without a directory.
    if (DefaultDirectory.Len() && !IsSeparator(Name[0]))
        return DefaultDirectory + "/" + Name;
    return FString(Name);
}

bool FFileManagerHost::Stat(const char* Name, FHostEntry& Entry) const
{
    // The handle and the name are tested first because Resolve reads the name's first character.
    return RootHandle >= 0 && Name && HostPathStat(RootHandle, *Resolve(Name), Entry) == 0;
}

/*-----------------------------------------------------------------------------
	Readers and writers.
-----------------------------------------------------------------------------*/

FArchive* FFileManagerHost::CreateFileReader(const char* Filename, DWORD ReadFlags, FOutputDevice* Error)
{
    // The reason reported when there is no root or no name, since nothing below then sets another.
    INT Result = -ENOENT;
    if (RootHandle >= 0 && Filename)
    {
        Result = HostFileIoOpenIn(RootHandle, *Resolve(Filename), SCE_RDONLY);
        if (Result >= 0)
        {
            const INT File = Result;
            // The position at the end of the file is its size. The reader is given that size along
            // with the handle, after the position has gone back to the start.
            Result = sceLseek(File, 0, SCE_SEEK_END);
            if (Result >= 0 && sceLseek(File, 0, SCE_SEEK_SET) == 0)
                return new FArchiveFileReader(File, Result, Error);
            sceClose(File);
        }
    }
    ReportOpenFailure(ReadFlags & FILEREAD_NoFail, Error, "Failed to read file: %s (%s)", Filename, Result);
    return nullptr;
}

FArchive* FFileManagerHost::CreateFileWriter(const char* Filename, DWORD WriteFlags, FOutputDevice* Error)
{
    const bool NoReplace = WriteFlags & FILEWRITE_NoReplaceExisting;
    const bool Append = WriteFlags & FILEWRITE_Append;
    FHostEntry Entry;
    // An existing file under this flag is an expected refusal, so null is returned without a
    // report, even with FILEWRITE_NoFail.
    if (NoReplace && Stat(Filename, Entry) && Entry.Kind == HOSTENTRY_File)
        return nullptr;
    // Without the development host there is nowhere to write to.
    if (!PSX2Host)
        return new FArchiveFileWriter(-1, Error);

    INT Result = -ENOENT;
    if (RootHandle >= 0 && Filename)
    {
        const FString Name = Resolve(Filename);
        Result = 0;
        // A name that does not exist leaves Result at 0 and is created by the open. An existing
        // one must be a file, and a read-only file is made writable first only if the caller asked
        // for that.
        if (Stat(Filename, Entry))
        {
            if (Entry.Kind != HOSTENTRY_File)
                Result = -EISDIR;
            else if (!(Entry.Mode & PERMISSION_OwnerWrite))
                Result = (WriteFlags & FILEWRITE_EvenIfReadOnly) ? HostPathMakeWritable(RootHandle, *Name) : -EACCES;
        }
        if (Result == 0)
        {
            // SCE_EXCL repeats the test made above at the moment of opening, so a file that
            // appeared in between is not overwritten. Append leaves out SCE_TRUNC to keep the old
            // contents.
            Result = HostFileIoOpenIn(RootHandle, *Name,
                                      SCE_WRONLY | SCE_CREAT | (Append ? 0 : SCE_TRUNC) | (NoReplace ? SCE_EXCL : 0));
            if (Result >= 0)
            {
                const INT File = Result;
                // From here Result is the position where writing starts: the old length when
                // appending, else 0. The writer is told it along with the handle.
                Result = Append ? sceLseek(File, 0, SCE_SEEK_END) : 0;
                if (Result >= 0)
                    return new FArchiveFileWriter(File, Error, Result);
                sceClose(File);
            }
        }
    }
    ReportOpenFailure(WriteFlags & FILEWRITE_NoFail, Error, "Failed to write: %s (%s)", Filename, Result);
    return nullptr;
}

/*-----------------------------------------------------------------------------
	Files.
-----------------------------------------------------------------------------*/

INT FFileManagerHost::FileExist(const char* Filename)
{
    FHostEntry Entry;
    return Stat(Filename, Entry) && Entry.Kind == HOSTENTRY_File;
}

INT FFileManagerHost::FileSize(const char* Filename)
{
    FHostEntry Entry;
    // A larger size does not fit INT, so such a file answers -1 just as a missing one does.
    if (!Stat(Filename, Entry) || Entry.Kind != HOSTENTRY_File || Entry.Size > 0x7FFFFFFF)
        return -1;
    return (INT)Entry.Size;
}

INT FFileManagerHost::Delete(const char* Filename, INT RequireExists, INT EvenReadOnly)
{
    if (RootHandle < 0 || !Filename)
        return !RequireExists;
    const FString Name = Resolve(Filename);
    char Found[HOST_PATH_SIZE];
    // With nothing there to delete, the call succeeds unless the caller required the file to
    // exist.
    if (HostPathMatch(RootHandle, *Name, Found, sizeof(Found)) != 0)
        return !RequireExists;
    // The entry itself: a link is removed whatever it leads to.
    FHostEntry Entry;
    const bool Target = HostPathStatEntry(RootHandle, *Name, Entry) == 0;
    if (Target && Entry.Kind == HOSTENTRY_Directory)
        return 0;
    // Read-only files are kept unless EvenReadOnly is set. If the entry could not be examined, the
    // removal below is tried and gives the verdict.
    if (!EvenReadOnly && Target && !(Entry.Mode & PERMISSION_OwnerWrite))
        return 0;
    const INT Result = HostPathRemoveFile(RootHandle, *Name);
    if (Result < 0)
        GLog->Logf(NAME_Warning, "Failed to delete %s (%s)", Filename, HostFileIoErrorText(Result));
    return Result == 0;
}

INT FFileManagerHost::Copy(const char* Dest, const char* Src, INT ReplaceExisting, INT EvenIfReadOnly, INT Attributes,
                           void (*Progress)(FLOAT Fraction))
{
    if (Progress)
        Progress(0.0f);
    bool Ok = false;
    FString TempName;
    // The bytes go to a temporary file first, so a read or write that fails half way leaves an
    // existing Dest as it was.
    if ((ReplaceExisting || !FileExist(Dest)) && CopyToTemp(Dest, Src, TempName, Progress))
    {
        // Move repeats the tests on Dest, including the read-only one that has not been made so
        // far.
        Ok = Move(Dest, *TempName, ReplaceExisting, EvenIfReadOnly, Attributes) != 0;
        if (!Ok)
            Delete(*TempName, 0, 1);
    }
    if (Progress)
        Progress(1.0f);
    return Ok;
}

bool FFileManagerHost::CopyToTemp(const char* Dest, const char* Src, FString& TempName,
                                  void (*Progress)(FLOAT Fraction))
{
    FArchive* Reader = CreateFileReader(Src, 0, GNull);
    if (!Reader)
        return false;
    FStringOutputDevice Error;
    // Chooses a name for Dest, opens it through this manager and returns it in TempName, which the
    // caller needs for the move or the removal.
    FArchive* Writer = appCreateTempFileWriter(this, Dest, TempName, &Error);
    bool Ok = Writer != nullptr;
    if (Writer)
    {
        Error.Empty(); // names tried before are no failure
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
        // Close stands first so that it runs even after an error; its own failure also spoils the
        // copy.
        Ok = Writer->Close() && Ok;
        delete Writer;
        // Done after the writer is deleted, so that the partial file is not removed while still
        // open.
        if (!Ok)
            Delete(*TempName, 0, 1);
    }
    if (!Ok)
        GLog->Logf(NAME_Warning, "Failed to copy %s to %s: %s", Src, Dest, Error.Len() ? *Error : "no file could be made");
    // The same order as for the writer: the reader is closed whatever happened before.
    Ok = Reader->Close() && Ok;
    delete Reader;
    return Ok;
}

INT FFileManagerHost::Move(const char* Dest, const char* Src, INT ReplaceExisting, INT EvenIfReadOnly, INT Attributes)
{
    if (RootHandle < 0 || !Dest || !Src)
        return 0;
    FHostEntry Entry;
    // A missing Dest passes. An existing one needs ReplaceExisting, and must be writable unless
    // EvenIfReadOnly is set.
    if (Stat(Dest, Entry) && (!ReplaceExisting || (!EvenIfReadOnly && !(Entry.Mode & PERMISSION_OwnerWrite))))
        return 0;
    const INT Result = HostPathRename(RootHandle, *Resolve(Src), *Resolve(Dest), ReplaceExisting != 0);
    if (Result == 0)
        return 1;
    // Another file system under the root: copy, then remove the source.
    if (Result == -EXDEV && Copy(Dest, Src, ReplaceExisting, EvenIfReadOnly, Attributes, nullptr))
        return Delete(Src, 1, 1);
    // A missing source and a destination that already exists are ordinary answers, reported only
    // by the 0; other errors are logged too.
    if (Result != -ENOENT && Result != -EEXIST)
        GLog->Logf(NAME_Warning, "Failed to move %s to %s (%s)", Src, Dest, HostFileIoErrorText(Result));
    return 0;
}

INT FFileManagerHost::IsReadOnly(const char* Filename)
{
    FHostEntry Entry;
    // A missing file is not read-only: the answer is 0.
    return Stat(Filename, Entry) && !(Entry.Mode & PERMISSION_OwnerWrite);
}

INT FFileManagerHost::GetGlobalTime(const char* Filename)
{
    FHostEntry Entry;
    // 0 stands for a name that cannot be examined.
    if (!Stat(Filename, Entry))
        return 0;
    // A later time is held at the largest INT, where a plain cast could turn it negative.
    return Entry.Changed > 0x7FFFFFFF ? 0x7FFFFFFF : (INT)Entry.Changed;
}

INT FFileManagerHost::SetGlobalTime(const char* Filename)
{
    return RootHandle >= 0 && Filename && HostPathTouch(RootHandle, *Resolve(Filename)) == 0;
}

/*-----------------------------------------------------------------------------
	Directories.
-----------------------------------------------------------------------------*/

INT FFileManagerHost::MakeDirectory(const char* Path, INT Tree)
{
    if (!Path || RootHandle < 0)
        return 0;
    if (Tree)
    {
        // Each directory on the way, then the last.
        const FString Full(Path);
        // "a/b/c" makes "a" at index 1 and "a/b" at index 3; the code below makes the last.
        // Starting at 1 passes over a leading separator, and the test of the character before
        // passes over doubled ones. Directories that already exist count as made, so the walk goes
        // on through them.
        for (INT i = 1; i < Full.Len(); i++)
            if (IsSeparator(Full(i)) && !IsSeparator(Full(i - 1)) && !MakeDirectory(*Full.Left(i), 0))
                return 0;
    }
    FHostEntry Entry;
    // Something other than a directory under this name is a failure.
    if (Stat(Path, Entry))
        return Entry.Kind == HOSTENTRY_Directory;
    return HostPathMakeDirectory(RootHandle, *Resolve(Path)) == 0;
}

INT FFileManagerHost::DeleteDirectory(const char* Path, INT RequireExists, INT Tree)
{
    if (!Path || RootHandle < 0)
        return !RequireExists;
    const FString Name = Resolve(Path);
    char Found[HOST_PATH_SIZE];
    // As in Delete, a missing directory is a success unless it was required to exist.
    if (HostPathMatch(RootHandle, *Name, Found, sizeof(Found)) != 0)
        return !RequireExists;
    return HostPathRemoveDirectory(RootHandle, *Name, Tree != 0) == 0;
}

namespace
{
// What the listing callback needs, passed through its void pointer. Wildcard points into the
// caller's pattern, so the struct must not outlive the call to FindFiles.
struct FFindFiles
{
    const char* Wildcard;
    INT Files;
    INT Directories;
    std::vector<FString> Found;
};
} // namespace

TArray<FString> FFileManagerHost::FindFiles(const char* Pattern, INT Files, INT Directories)
{
    TArray<FString> Result;
    if (!Pattern || RootHandle < 0)
        return Result;
    const char* Wildcard = Pattern;
    for (const char* P = Pattern; *P; P++)
        if (IsSeparator(*P))
            Wildcard = P + 1;
    const FString Dir(INT(Wildcard - Pattern), Pattern);

    FFindFiles Find = {Wildcard, Files, Directories, {}};
    FHostEntry Entry;
    if (!Stat(*Dir, Entry) || Entry.Kind != HOSTENTRY_Directory)
        return Result;
    // The lambda captures nothing, and reaches the wildcard, the flags and the collected names
    // through Context.
    HostPathList(
        RootHandle, *Resolve(*Dir),
        [](void* Context, const char* Name, const FHostEntry& Info) {
            FFindFiles& F = *static_cast<FFindFiles*>(Context);
            // Uses the same matching as the archives, so letter case is ignored here as well.
            // Entries that are neither file nor directory are never listed.
            if (WildcardMatch(F.Wildcard, Name) && ((F.Files && Info.Kind == HOSTENTRY_File) ||
                                                      (F.Directories && Info.Kind == HOSTENTRY_Directory)))
                F.Found.push_back(FString(Name));
        },
        &Find);

    // In name order, so that every run lists alike.
    std::sort(Find.Found.begin(), Find.Found.end(),
              [](const FString& A, const FString& B) { return std::strcmp(*A, *B) < 0; });
    // The names are collected and sorted in a std::vector, then copied into the engine's array,
    // which is given room for all of them here.
    Result.Empty((INT)Find.Found.size());
    for (const FString& Name : Find.Found)
        new (Result) FString(Name);
    return Result;
}

INT FFileManagerHost::SetDefaultDirectory(const char* Directory)
{
    // An empty name returns to the root itself.
    if (!Directory || !*Directory)
    {
        DefaultDirectory = FString();
        return 1;
    }
    // Taken from the root, not from the old default.
    const FString FromRoot = IsSeparator(Directory[0]) ? FString(Directory) : FString("/") + Directory;
    FHostEntry Entry;
    if (RootHandle < 0 || HostPathStat(RootHandle, *FromRoot, Entry) != 0 || Entry.Kind != HOSTENTRY_Directory)
        return 0;
    // Reached only for an existing directory; a failure above keeps the old default. The stored
    // name begins with a separator: after "Maps", "a" resolves to "/Maps/a", and setting "System"
    // next gives "/System", not "/Maps/System".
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

// Installed in GNameListLoader by the static initialiser below, so it can be called before a base
// manager is set. In that case Result is emptied and the load fails. It reads through the base
// manager directly, not through GFileManager.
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
