#include "core/XnFile.h"

#include <cstdio>
#include <cstring>
#include <random>

#include "core/FFileManager.h"
#include "core/FMalloc.h"
#include "core/FOutputDevice.h"
#include "core/XnArchive.h"
#include "core/XnNames.h"

FPackageSearchSettings GPackageSearch = {nullptr, nullptr, nullptr, nullptr};

namespace
{
enum
{
    MAX_PACKAGE_NAME = 199,           // longest package name searched for
    MEM_CATEGORY_FILES = 15,          // memory-accounting category of whole-file reads
    BITMAP_HEADER_SIZE = 54,
    BITMAP_NAME_SIZE = 1024,
    MAX_TEMP_NAMES = 16,
};

/*-----------------------------------------------------------------------------
	Package search.
-----------------------------------------------------------------------------*/

// A name used to build paths is one file name: no directory, drive or parent
// part.
bool IsPlainName(const char* Name)
{
    if (!*Name)
        return false;
    for (const char* P = Name; *P; P++)
        if (*P == '/' || *P == '\\' || *P == ':' || (P[0] == '.' && P[1] == '.'))
            return false;
    return true;
}

const char* SearchLanguage()
{
    const char* Lang = GPackageSearch.GetLanguage ? GPackageSearch.GetLanguage() : nullptr;
    return Lang && *Lang ? Lang : "int";
}

// One place the search looks: a package path, or the cache.
struct FSearchEntry
{
    FString Prefix;
    FString Ext; // with its dot; empty for none (HasExt tells)
    FString Name;
    bool HasExt;
    bool IsCache;
};

TArray<FSearchEntry> SearchEntries(const char* Name, const FGuid* Guid)
{
    TArray<FSearchEntry> Entries;
    if (GPackageSearch.Paths)
    {
        for (const FString& Path : *GPackageSearch.Paths)
        {
            FSearchEntry& E = *new (Entries) FSearchEntry();
            const INT Star = Path.InStr("*");
            E.Prefix = Star == INDEX_NONE ? Path : Path.Left(Star);
            E.HasExt = Star != INDEX_NONE;
            E.Ext = E.HasExt ? Path.Mid(Star + 1) : FString();
            E.Name = Name;
            E.IsCache = false;
        }
    }
    if (Guid && GPackageSearch.CachePath)
    {
        FSearchEntry& E = *new (Entries) FSearchEntry();
        E.Prefix = *GPackageSearch.CachePath + "/";
        E.Ext = GPackageSearch.CacheExt ? *GPackageSearch.CacheExt : FString();
        E.HasExt = true;
        E.Name = Guid->String();
        E.IsCache = true;
    }
    return Entries;
}

// Whether Candidate fits the caller's buffer and names an existing file.
bool Exists(const FString& Candidate)
{
    return Candidate.Len() < PACKAGE_FILENAME_SIZE && GFileManager->FileExist(*Candidate);
}

UBOOL Found(const FSearchEntry& Entry, const FString& Candidate, char* Out)
{
    appStrncpy(Out, *Candidate, PACKAGE_FILENAME_SIZE);
    // A cache hit is touched, so the cache keeps the files in use.
    if (Entry.IsCache)
        delete GFileManager->CreateFileWriter(Out, FILEWRITE_Append, GNull);
    return 1;
}

/*-----------------------------------------------------------------------------
	Whole files.
-----------------------------------------------------------------------------*/

// Reads the whole file into Bytes (TotalSize bytes plus Extra zero bytes).
// False when it cannot be opened or read; the manager reports why to Error.
bool ReadWholeFile(FFileManager* FileManager, const char* Filename, TArray<BYTE>& Bytes, INT Extra,
                   FOutputDevice* Error = GNull)
{
    Bytes.Empty();
    if (!FileManager || !Filename)
        return false;
    GMalloc->MemDebugPush(MEM_CATEGORY_FILES);
    FArchive* Reader = FileManager->CreateFileReader(Filename, 0, Error);
    GMalloc->MemDebugPop();
    if (!Reader)
        return false;
    const INT Size = Reader->TotalSize();
    bool Ok = Size >= 0 && Size <= 0x7FFFFFFF - Extra;
    if (Ok)
    {
        if (Size + Extra)
            Bytes.AddZeroed(Size + Extra);
        if (Size)
            Reader->Serialize(Bytes.GetData(), Size);
    }
    Ok = Reader->Close() && Ok;
    delete Reader;
    if (!Ok)
        Bytes.Empty();
    return Ok;
}

// Writes Count bytes as the whole of Filename, through a temporary file
// beside it that replaces it only once it is complete.
bool SaveWholeFile(FFileManager* FileManager, const char* Filename, const void* Data, INT Count)
{
    if (!FileManager || !Filename || !*Filename)
        return false;
    FString TempName;
    FStringOutputDevice Error;
    FArchive* Writer = appCreateTempFileWriter(FileManager, Filename, TempName, &Error);
    bool Ok = Writer != nullptr;
    if (Writer)
    {
        Error.Empty(); // names tried before are no failure
        if (Count)
            Writer->Serialize(const_cast<void*>(Data), Count);
        Ok = !Writer->ErrorFlag;
        Ok = Writer->Close() && Ok;
        delete Writer;
        // The manager logs a failed move with its reason.
        if (Ok && !FileManager->Move(Filename, *TempName, 1, 0, 0))
        {
            Ok = false;
            if (!Error.Len())
                Error.Log("the new file could not take the old one's place");
        }
        if (!Ok)
            FileManager->Delete(*TempName, 0, 1);
    }
    if (!Ok)
        GLog->Logf(NAME_Warning, "Failed to save %s: %s", Filename, Error.Len() ? *Error : "no file could be made");
    return Ok;
}

/*-----------------------------------------------------------------------------
	Bitmaps.
-----------------------------------------------------------------------------*/

// Pattern followed by the number and ".bmp"; false when it does not fit.
bool BitmapName(char (&Name)[BITMAP_NAME_SIZE], const char* Pattern, INT Index)
{
    const int Needed = std::snprintf(Name, sizeof(Name), "%s%05i.bmp", Pattern, Index);
    return Needed > 0 && Needed < (int)sizeof(Name);
}

} // namespace

INT BitmapIndex = -1;

/*-----------------------------------------------------------------------------
	Package search.
-----------------------------------------------------------------------------*/

UBOOL appFindPackageFile(const char* In, const FGuid* Guid, char* Out)
{
    if (!In || !Out)
        return 0;
    Out[0] = 0;
    const INT Len = appStrlen(In);
    if (Len > MAX_PACKAGE_NAME)
        return 0;
    if (Len > 3 && appStricmp(In + Len - 3, ".so") == 0)
        return 0;

    const char* Lang = SearchLanguage();
    // The language becomes part of a file name too.
    const bool Localised = appStricmp(Lang, "int") != 0 && IsPlainName(Lang);

    if (GFileManager->FileExist(In))
    {
        appStrncpy(Out, In, PACKAGE_FILENAME_SIZE);
        return 1;
    }
    if (!IsPlainName(In))
        return 0;

    const TArray<FSearchEntry> Entries = SearchEntries(In, Guid);

    // Exact names.
    for (const FSearchEntry& Entry : Entries)
    {
        for (INT Pass = Localised ? 0 : 1; Pass < 2; Pass++)
        {
            FString Candidate = Entry.Prefix + Entry.Name;
            if (Exists(Candidate))
                return Found(Entry, Candidate, Out);
            if (!Entry.HasExt)
                continue;
            Candidate += ".";
            if (Pass == 0)
                Candidate += FString(Lang) + "_";
            Candidate += Entry.Ext.Mid(1);
            if (Exists(Candidate))
                return Found(Entry, Candidate, Out);
        }
    }

    // Listed names, matched without regard to case; the last match decides.
    for (const FSearchEntry& Entry : Entries)
    {
        const FString WithExt = Entry.Name + Entry.Ext;
        const TArray<FString> Listed = GFileManager->FindFiles(*(Entry.Prefix + "*" + Entry.Ext), 1, 0);
        bool Hit = false;
        FString Candidate;
        for (const FString& File : Listed)
        {
            if (File == Entry.Name || File == WithExt)
            {
                Candidate = Entry.Prefix + File;
                Hit = Exists(Candidate);
            }
        }
        if (Hit)
            return Found(Entry, Candidate, Out);
    }
    Out[0] = 0;
    return 0;
}

/*-----------------------------------------------------------------------------
	Whole files.
-----------------------------------------------------------------------------*/

UBOOL appLoadFileToArray(TArray<BYTE>& Result, const char* Filename, FFileManager* FileManager)
{
    return ReadWholeFile(FileManager, Filename, Result, 0);
}

namespace
{
// The text of a whole file's bytes (Size bytes followed by two zero bytes);
// false when the text cannot hold all of them.
bool BytesToText(FString& Result, const BYTE* B, INT Size)
{
    bool Exact = true;
    const bool Wide = Size >= 2 && (Size & 1) == 0;
    const bool LowFirst = Wide && B[0] == 0xFF && B[1] == 0xFE;
    const bool HighFirst = Wide && B[0] == 0xFE && B[1] == 0xFF;
    if (LowFirst || HighFirst)
    {
        const INT Chars = (Size - 2) / 2;
        if (Chars)
        {
            Result.Add(Chars + 1);
            char* Dest = Result.GetTypedData();
            INT End = Chars;
            for (INT i = 0; i < Chars; i++)
            {
                const BYTE* Pair = B + 2 + 2 * i;
                const _WORD C = LowFirst ? (_WORD)(Pair[0] | (Pair[1] << 8)) : (_WORD)((Pair[0] << 8) | Pair[1]);
                Dest[i] = (char)(C < 256 ? C : 0x7F);
                Exact = Exact && C < 256;
                if (C == 0 && End == Chars)
                    End = i;
            }
            Dest[Chars] = 0;
            Exact = Exact && End >= Chars - 1;
        }
    }
    else if (Size)
    {
        Result.Add(Size + 1);
        appMemcpy(Result.GetData(), B, Size);
        Result(Size) = 0;
        const void* Zero = std::memchr(B, 0, (size_t)Size);
        Exact = !Zero || (const BYTE*)Zero == B + Size - 1;
    }
    return Exact;
}
} // namespace

UBOOL appLoadFileToString(FString& Result, const char* Filename, FFileManager* FileManager)
{
    Result.Empty();
    TArray<BYTE> Bytes;
    // Two zero bytes past the data end the text in either width.
    if (!ReadWholeFile(FileManager, Filename, Bytes, 2))
        return 0;
    BytesToText(Result, Bytes.GetTypedData(), Bytes.Count - 2);
    return 1;
}

ELoadText appLoadFileToStringExact(FString& Result, const char* Filename, FFileManager* FileManager, FString& Reason)
{
    Result.Empty();
    Reason = FString();
    TArray<BYTE> Bytes;
    FStringOutputDevice Error;
    if (!ReadWholeFile(FileManager, Filename, Bytes, 2, &Error))
    {
        // A name the manager still knows is a file that failed to read.
        if (!FileManager || !Filename || !FileManager->FileExist(Filename))
            return LOADTEXT_Missing;
        Reason = Error.Len() ? FString(*Error) : FString("it cannot be read");
        return LOADTEXT_Unreadable;
    }
    if (BytesToText(Result, Bytes.GetTypedData(), Bytes.Count - 2))
        return LOADTEXT_Exact;
    Reason = "its text holds characters above 255 or bytes after a zero byte";
    return LOADTEXT_Lossy;
}

FArchive* appCreateTempFileWriter(FFileManager* FileManager, const char* Filename, FString& TempName,
                                  FOutputDevice* Error)
{
    if (!FileManager || !Filename)
        return nullptr;
    for (INT i = 0; i < MAX_TEMP_NAMES; i++)
    {
        TempName = FString::Printf("%s.tmp%08X", Filename, appCreateGuid().D);
        // Printf cuts long names: a cut name is not beside the target.
        if (TempName.Len() != appStrlen(Filename) + 12)
            break;
        if (FArchive* Writer = FileManager->CreateFileWriter(*TempName, FILEWRITE_NoReplaceExisting, Error))
            return Writer;
        // Another name helps only when this one is taken: any other failure
        // (its reason already given) ends the attempts.
        if (!FileManager->FileExist(*TempName))
            break;
    }
    TempName = FString();
    return nullptr;
}

UBOOL appSaveStringToFile(const FString& String, const char* Filename, FFileManager* FileManager)
{
    if (String.Len() == 0)
        return 0;
    return SaveWholeFile(FileManager, Filename, *String, String.Len());
}

UBOOL appSaveArrayToFile(const TArray<BYTE>& Bytes, const char* Filename, FFileManager* FileManager)
{
    return SaveWholeFile(FileManager, Filename, Bytes.GetData(), Bytes.Num());
}

/*-----------------------------------------------------------------------------
	Screenshots.
-----------------------------------------------------------------------------*/

UBOOL appCreateBitmap(const char* Pattern, INT Width, INT Height, DWORD* Data, FFileManager* FileManager)
{
    if (!Pattern || !FileManager || Width <= 0 || Height <= 0 || !Data)
        return 0;
    char Name[BITMAP_NAME_SIZE];

    // The first call finds the first free number.
    if (BitmapIndex == -1)
    {
        for (BitmapIndex = 0; BitmapIndex < 65536; BitmapIndex++)
            if (!BitmapName(Name, Pattern, BitmapIndex) || FileManager->FileSize(Name) < 0)
                break;
    }
    if (BitmapIndex < 0 || !BitmapName(Name, Pattern, BitmapIndex))
        return 0;
    BitmapIndex = BitmapIndex == 0x7FFFFFFF ? -2 : BitmapIndex + 1;
    if (FileManager->FileSize(Name) >= 0)
        return 0;

    const QWORD RowSize = ((QWORD)Width * 3 + 3) & ~(QWORD)3;
    const QWORD ImageSize = RowSize * (QWORD)Height;
    if (BITMAP_HEADER_SIZE + ImageSize > 0x7FFFFFFF)
        return 0;

    // Refuses to replace a file made since the check above.
    FArchive* Writer = FileManager->CreateFileWriter(Name, FILEWRITE_NoReplaceExisting, GNull);
    if (!Writer)
        return 0;

    BYTE Header[BITMAP_HEADER_SIZE] = {};
    Header[0] = 'B';
    Header[1] = 'M';
    appPutLE32(Header + 2, (DWORD)(BITMAP_HEADER_SIZE + ImageSize));
    appPutLE32(Header + 10, BITMAP_HEADER_SIZE);
    appPutLE32(Header + 14, 40);
    appPutLE32(Header + 18, (DWORD)Width);
    appPutLE32(Header + 22, (DWORD)Height);
    appPutLE16(Header + 26, 1);
    appPutLE16(Header + 28, 24);
    appPutLE32(Header + 34, (DWORD)ImageSize);
    Writer->Serialize(Header, BITMAP_HEADER_SIZE);

    // Rows bottom-up, each pixel its three lowest-addressed bytes, each row
    // padded with zeros.
    TArray<BYTE> Row((INT)RowSize);
    appMemset(Row.GetData(), 0, (INT)RowSize);
    for (INT y = Height - 1; y >= 0 && !Writer->ErrorFlag; y--)
    {
        const BYTE* Src = (const BYTE*)(Data + (size_t)y * (size_t)Width);
        BYTE* Dest = Row.GetTypedData();
        for (INT x = 0; x < Width; x++, Src += 4, Dest += 3)
        {
            Dest[0] = Src[0];
            Dest[1] = Src[1];
            Dest[2] = Src[2];
        }
        Writer->Serialize(Row.GetData(), (INT)RowSize);
    }
    bool Ok = !Writer->ErrorFlag;
    Ok = Writer->Close() && Ok;
    delete Writer;
    if (!Ok)
        FileManager->Delete(Name, 0, 1);
    return Ok;
}

/*-----------------------------------------------------------------------------
	GUIDs.
-----------------------------------------------------------------------------*/

namespace
{
// A bijection of 64-bit values: distinct counters give distinct words.
QWORD MixBits(QWORD X)
{
    X ^= X >> 30;
    X *= 0xBF58476D1CE4E5B9ull;
    X ^= X >> 27;
    X *= 0x94D049BB133111EBull;
    X ^= X >> 31;
    return X;
}
} // namespace

FGuid appCreateGuid()
{
    // A random half per process and a counted half per GUID.
    static QWORD Seed = 0;
    static QWORD Counter = 0;
    if (Seed == 0)
    {
        std::random_device Device;
        Seed = ((QWORD)Device() << 32 | Device()) | 1;
        Counter = (QWORD)Device() << 32 | Device();
    }
    const QWORD Mixed = MixBits(++Counter);
    return FGuid((DWORD)(Seed >> 32), (DWORD)Seed, (DWORD)(Mixed >> 32), (DWORD)Mixed);
}
