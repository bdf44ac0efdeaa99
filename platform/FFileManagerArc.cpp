/*
 * Looks up program file names in an archive's directory and serves the matching byte ranges,
 * letting Inner answer whatever is not found. Init opens the archive and ReadDirectory checks it
 * and fills Items and Index; FindItem then stands behind the reader, existence, size and file info
 * calls. Item readers share the one Reader of their manager, and CurrentReader tells whose
 * position it holds. The manager must outlive its item readers, because they reach Reader through
 * Owner, even in their destructor.
 */
#include "platform/FFileManagerArc.h"

#include "core/FBufferArchive.h"
#include "core/FOutputDevice.h"
#include "core/XnFile.h"
#include "platform/FArchiveFileCompressed.h"

FFileManagerArc* g_pFileManagerStatic = nullptr;
FFileManagerArc* g_pFileManagerDynamic = nullptr;
FFileManagerArc* g_pFileManagerLins = nullptr;

namespace
{
enum
{
    MAX_DIRECTORY_SIZE = 16 << 20, // bytes of directory an archive may have
    MAX_ITEM_NAME = 1024,          // characters of an item name, terminator included
};

char Fold(char C)
{
    return C == '\\' ? '/' : appToUpper(C);
}

// Name with "/" for every separator: the index's key (which ignores case).
FString IndexKey(const char* Name)
{
    // Only separators are changed here, since the map compares keys without regard to case.
    // FindItem builds the same form by hand, so the two must change together.
    FString Key(Name);
    for (INT i = 0; i < Key.Len(); i++)
        if (Key(i) == '\\')
            Key(i) = '/';
    return Key;
}

} // namespace

/*-----------------------------------------------------------------------------
	Names.
-----------------------------------------------------------------------------*/

FString ToArcFilename(const char* Name)
{
    // Skips the three characters of "..\" and keeps the rest as written: "..\Maps\X.vqm" gives
    // "Maps\X.vqm", while "psx2game.ini" gives "System/psx2game.ini".
    if (Name[0] == '.' && Name[1] == '.' && (Name[2] == '\\' || Name[2] == '/'))
        return FString(Name + 3);
    return FString("System") * Name;
}

FString FromArcFilename(const char* Name)
{
    if (appStrnicmp(Name, "System/", 7) == 0)
        return FString(Name + 7);
    return FString("..") * Name;
}

INT WildcardMatch(const char* Pattern, const char* Name)
{
    // After a star, a mismatch retries the text after that star one
    // character further on; an earlier star need never be retried, since the
    // latest star can absorb anything an earlier one would.
    const char* Star = nullptr;
    const char* Resume = nullptr;
    // Pattern "*ab" against "aab": the star sets Resume to the first "a", which matches, but "b"
    // fails on the second "a". Pattern returns to "ab", Name moves to the second character, and
    // the rest matches.
    while (*Name)
    {
        // Tested before the plain comparison, so that a "*" in the pattern is a wildcard even
        // where the name holds a "*" too.
        if (*Pattern == '*')
        {
            Star = ++Pattern;
            Resume = Name;
        }
        else if (*Pattern && Fold(*Pattern) == Fold(*Name))
        {
            Pattern++;
            Name++;
        }
        else if (Star)
        {
            Pattern = Star;
            Name = ++Resume;
        }
        else
            return 0;
    }
    // Stars left over match the empty run; any other character left over means the name was too
    // short.
    while (*Pattern == '*')
        Pattern++;
    return *Pattern == 0;
}

/*-----------------------------------------------------------------------------
	FFileManagerArc.
-----------------------------------------------------------------------------*/

FFileManagerArc::FFileManagerArc(FFileManager* InInner, const char* InArchiveName)
    : Inner(InInner), ArchiveName(InArchiveName),
      Trailer{ARC_TRAILER_WORD0, -1, 0, ARC_TRAILER_WORD3, 0}, Reader(nullptr), CurrentReader(nullptr)
{
}

FFileManagerArc::~FFileManagerArc()
{
    CloseReader();
}

// Item readers may still exist after this: they find Owner->Reader null, and their reads give
// zeros and set ErrorFlag.
void FFileManagerArc::CloseReader()
{
    delete Reader;
    Reader = nullptr;
    CurrentReader = nullptr;
}

void FFileManagerArc::Init(INT Startup)
{
    CurrentReader = nullptr;
    // During the first Init Reader is still null here, so if the search for the archive comes
    // through this manager, FindItem finds nothing and the request goes on to Inner.
    Reader = GFileManager->CreateFileReader(*ArchiveName, 0, GNull);
    if (Reader && !ReadDirectory())
    {
        // A directory that failed part way may have left items behind; they go together with the
        // reader.
        Items.Empty();
        Index.Empty();
        CloseReader();
    }
    Inner->Init(Startup);
}

bool FFileManagerArc::ReadDirectory()
{
    const char* Why = nullptr;
    const INT Total = Reader->TotalSize();
    if (Total < ARC_TRAILER_SIZE)
        Why = "too small for its trailer";
    else
    {
        Reader->Seek(Total - ARC_TRAILER_SIZE);
        for (INT& Word : Trailer)
            *Reader << Word;
        const INT DirectoryOffset = Trailer[1];
        // The directory fills the space between its offset and the trailer: in an archive of 1000
        // bytes with offset 900 it has 1000 - 20 - 900 = 80 bytes. A negative offset is kept out
        // of the subtraction, which could overflow.
        const INT DirectorySize = DirectoryOffset >= 0 ? Total - ARC_TRAILER_SIZE - DirectoryOffset : 0;
        if (Reader->ErrorFlag)
            Why = "its trailer cannot be read";
        else if (DirectoryOffset < 0 || DirectorySize < 1)
            Why = "its directory offset lies outside it";
        else if (DirectorySize > MAX_DIRECTORY_SIZE)
            Why = "its directory is too large";
        else
        {
            // The directory's bytes in one read, so that every count and
            // string in it is checked against what is there.
            TArray<BYTE> Bytes;
            Bytes.Add(DirectorySize);
            Reader->Seek(DirectoryOffset);
            Reader->Serialize(Bytes.GetData(), DirectorySize);
            FBufferReader Directory(Bytes);
            // The same limit as the key buffer in FindItem, which relies on it to give up on
            // longer names.
            Directory.MaxStringLength = MAX_ITEM_NAME;
            Directory << Items;
            if (Reader->ErrorFlag || Directory.ErrorFlag)
                Why = "its directory cannot be read";
            for (INT i = 0; i < Items.Num() && !Why; i++)
            {
                const FArchiveItem& Item = Items(i);
                // Written as a subtraction because Offset + Size could overflow. With the
                // directory at 900, an item of 100 bytes may start at 800 at the latest.
                if (Item.Offset < 0 || Item.Size < 0 || Item.Offset > DirectoryOffset - Item.Size)
                    Why = "an item lies outside its data";
            }
        }
    }
    if (Why)
    {
        GLog->Logf("Archive %s: %s; its files are not served", *ArchiveName, Why);
        return false;
    }
    Index.Empty();
    for (INT i = 0; i < Items.Num(); i++)
    {
        const FString Key = IndexKey(*Items(i).Name);
        // Of two items with the same key the first stays, which agrees with the wildcard search in
        // FindItem.
        if (!Index.Find(Key))
            Index.Set(Key, i);
    }
    return true;
}

const FArchiveItem* FFileManagerArc::FindItem(const char* Filename)
{
    if (!Reader || !Filename)
        return nullptr;
    // The index cannot answer a wildcard, so this path walks the items in directory order.
    if (appStrchr(Filename, '*'))
    {
        const FString Pattern = ToArcFilename(Filename);
        for (INT i = 0; i < Items.Num(); i++)
            if (WildcardMatch(*Pattern, *Items(i).Name))
                return &Items(i);
        return nullptr;
    }
    // The index key of ToArcFilename(Filename), made in place: lookups are
    // the archive's hot path.
    const bool Up = Filename[0] == '.' && Filename[1] == '.' && (Filename[2] == '\\' || Filename[2] == '/');
    const char* Rest = Up ? Filename + 3 : Filename;
    char Key[MAX_ITEM_NAME];
    // 7 is the length of "System/". A name starting with "..\" begins with an empty key instead,
    // and the copy below then copies nothing.
    INT Length = Up ? 0 : 7;
    appMemcpy(Key, "System/", Length);
    for (; *Rest; Rest++)
    {
        // No item has a longer name.
        if (Length == MAX_ITEM_NAME - 1)
            return nullptr;
        Key[Length++] = *Rest == '\\' ? '/' : *Rest;
    }
    Key[Length] = 0;
    const INT* Found = Index.Find(Key);
    return Found ? &Items(*Found) : nullptr;
}

FArchive* FFileManagerArc::CreateFileReader(const char* Filename, DWORD ReadFlags, FOutputDevice* Error)
{
    const FArchiveItem* Item = FindItem(Filename);
    if (!Item)
        return Inner->CreateFileReader(Filename, ReadFlags, Error);
    // The reader takes copies of the offset and size, so it does not depend on the item staying
    // where it is in Items.
    FArchive* Result = new FFileReaderArc(this, Item->Offset, Item->Size);
    // The test is for the text anywhere in the name, not only at its end. The second reader then
    // draws its bytes from the item reader.
    if (appStrstr(Filename, ".lin") || appStrstr(Filename, ".mln"))
        Result = new FArchiveFileReaderCompressed(Result, Error);
    return Result;
}

INT FFileManagerArc::FileExist(const char* Filename)
{
    // The archive comes first: an item hides a file of the same name that Inner could serve.
    return FindItem(Filename) ? 1 : Inner->FileExist(Filename);
}

INT FFileManagerArc::FileSize(const char* Filename)
{
    const FArchiveItem* Item = FindItem(Filename);
    // The size stored in the directory, also for the names that CreateFileReader wraps in a second
    // reader.
    return Item ? Item->Size : Inner->FileSize(Filename);
}

void FFileManagerArc::GetRealFileInfos(char* Filename, INT Unused, DWORD& Offset, INT Ansi)
{
    const FArchiveItem* Item = FindItem(Ansi ? appFromAnsi(Filename) : Filename);
    if (!Item)
    {
        Inner->GetRealFileInfos(Filename, Unused, Offset, Ansi);
        return;
    }
    Offset = (DWORD)Item->Offset;
    // Filename is both input and output, so it may be overwritten only after the lookup. The
    // caller then has the archive's name and the offset of the item within it.
    appStrncpy(Filename, Ansi ? appToAnsi(*ArchiveName) : *ArchiveName, PACKAGE_FILENAME_SIZE);
}

TArray<FString> FFileManagerArc::FindFiles(const char* Pattern, INT Files, INT Directories)
{
    TArray<FString> Result = Inner->FindFiles(Pattern, Files, Directories);
    if (!Reader)
        return Result;
    // Serves as a set of the names already in Result; the values mean nothing.
    TMap<FString, INT> Listed;
    for (INT i = 0; i < Result.Num(); i++)
        Listed.Set(Result(i), 1);
    const FString ArcPattern = ToArcFilename(Pattern);
    for (INT i = 0; i < Items.Num(); i++)
    {
        if (!WildcardMatch(*ArcPattern, *Items(i).Name))
            continue;
        const FString Name = FromArcFilename(*Items(i).Name);
        const char* Bare = *Name;
        // Leaves Bare after the last separator: item "Maps/X.vqm" becomes "../Maps/X.vqm", then
        // "X.vqm". Items of the same bare name in different directories are therefore listed once.
        for (const char* P = Bare; *P; P++)
            if (*P == '\\' || *P == '/')
                Bare = P + 1;
        if (!Listed.Find(Bare))
        {
            Listed.Set(Bare, 1);
            new (Result) FString(Bare);
        }
    }
    return Result;
}

/*-----------------------------------------------------------------------------
	FFileReaderArc.
-----------------------------------------------------------------------------*/

FFileManagerArc::FFileReaderArc::FFileReaderArc(FFileManagerArc* InOwner, INT InOffset, INT InSize)
    : Owner(InOwner), Offset(InOffset), Size(InSize), Pos(0)
{
    Loading = 1;
    Persistent = 1;
}

FFileManagerArc::FFileReaderArc::~FFileReaderArc()
{
    // Otherwise a later reader allocated at the same address would pass for the current one and
    // read without seeking first.
    if (Owner->CurrentReader == this)
        Owner->CurrentReader = nullptr;
}

void FFileManagerArc::FFileReaderArc::Serialize(void* V, INT Length)
{
    // The bytes left in the item, or 0 when Pos lies outside it. With Size 100, Pos 90 and Length
    // 20, Want ends as 10: ten bytes are read, ten are zeroed, ErrorFlag is set and Pos becomes
    // 100.
    INT Want = Pos >= 0 && Pos < Size ? Size - Pos : 0;
    Want = Length < Want ? (Length > 0 ? Length : 0) : Want;
    FArchive* Shared = Owner->Reader;
    if (Want > 0 && Shared)
    {
        // Another item reader may have moved the shared position. As long as one reader goes on
        // alone, its reads follow each other without a seek.
        if (Owner->CurrentReader != this)
        {
            Owner->CurrentReader = this;
            Shared->Seek(Offset + Pos);
        }
        Shared->Serialize(V, Want);
        if (Shared->ErrorFlag)
            ErrorFlag = 1;
        Pos += Want;
    }
    else
        Want = 0;
    if (Want != Length)
    {
        ErrorFlag = 1;
        // A negative Length sets ErrorFlag too, but must not reach the fill as a size.
        if (Length > Want)
            appMemset((BYTE*)V + Want, 0, Length - Want);
    }
}

void FFileManagerArc::FFileReaderArc::Seek(INT InPos)
{
    Pos = InPos;
    // Only the current reader may move the shared position. A position outside the item is
    // accepted, but the claim on Reader is dropped, so that the next read inside the item seeks
    // for itself.
    if (Owner->CurrentReader == this && Owner->Reader && InPos >= 0 && InPos <= Size)
        Owner->Reader->Seek(Offset + InPos);
    else if (Owner->CurrentReader == this)
        Owner->CurrentReader = nullptr;
}
