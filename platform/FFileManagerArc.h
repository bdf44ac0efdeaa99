// A file manager serving the files of one disc archive ("psx2game.omd" and
// its kind) and passing every other request to the manager below it.
//
// Archive file (little-endian): the files' bytes; the directory at
// DirectoryOffset (a compact count, then per item its name, Offset, Size and
// Extra); and a trailer of five int32, the last 20 bytes: word 0,
// DirectoryOffset, words 2, 3 and 4. Only DirectoryOffset is used.
//
// Item names are archive paths: "..\Maps\X.vqm" is stored as "Maps\X.vqm",
// a name of the program's own directory ("psx2game.ini") under "System".
// Letter case and "\" or "/" do not matter.
#pragma once

#include "core/FArchiveItem.h"
#include "core/FFileManager.h"
#include "core/XnMap.h"

enum
{
    ARC_TRAILER_WORDS = 5,
    ARC_TRAILER_SIZE = 20,
    ARC_TRAILER_WORD0 = (INT)0x9FE3C5A3, // the defaults before reading
    ARC_TRAILER_WORD3 = 2,
};

// The archive path of a program file name: "..\X" or "../X" gives X, any
// other name "System/" + name.
FString ToArcFilename(const char* Name);
// The program file name of an archive path: "System/X" (any case) gives X,
// any other path "../" + path.
FString FromArcFilename(const char* Name);
// Whether Name matches Pattern, where "*" matches any run of characters;
// letter case and "\" against "/" are ignored. Linear in practice: a star
// never revisits more than the text after it.
INT WildcardMatch(const char* Pattern, const char* Name);

class FFileManagerArc : public FFileManager
{
public:
    // Reads the item's bytes through the archive's shared reader.
    class FFileReaderArc : public FArchive
    {
    public:
        FFileManagerArc* Owner;
        INT Offset;
        INT Size;
        INT Pos;

        FFileReaderArc(FFileManagerArc* InOwner, INT InOffset, INT InSize);
        ~FFileReaderArc() override;

        // Reads stop at the item's end: the bytes past it read as zero and
        // set ErrorFlag, as does a failed read of the archive or an archive
        // no longer open.
        void Serialize(void* V, INT Length) override;
        void Seek(INT InPos) override;
        INT Tell() override { return Pos; }
        INT TotalSize() override { return Size; }
    };

    FFileManager* Inner;
    FString ArchiveName;
    INT Trailer[ARC_TRAILER_WORDS];
    TArray<FArchiveItem> Items;
    FArchive* Reader;              // owned; null when the archive is not open
    FFileReaderArc* CurrentReader; // the item reader that last positioned Reader

    FFileManagerArc(FFileManager* InInner, const char* InArchiveName);
    ~FFileManagerArc() override;
    FFileManagerArc(const FFileManagerArc&) = delete;
    FFileManagerArc& operator=(const FFileManagerArc&) = delete;

    // Opens the archive through GFileManager (the top of the chain) and reads
    // its directory, then initialises Inner. An archive whose trailer or
    // directory does not fit its size is closed again, with the reason
    // logged: the manager then passes everything on.
    void Init(INT Startup) override;

    FArchive* CreateFileReader(const char* Filename, DWORD ReadFlags, FOutputDevice* Error) override;
    INT FileExist(const char* Filename) override;
    INT FileSize(const char* Filename) override;
    // Found: Offset gets the item's offset and Filename (at least
    // PACKAGE_FILENAME_SIZE characters) the archive's name.
    void GetRealFileInfos(char* Filename, INT Unused, DWORD& Offset, INT Ansi) override;
    // Inner's names, then the bare names of the matching items, each name
    // once (letter case ignored).
    TArray<FString> FindFiles(const char* Pattern, INT Files, INT Directories) override;

    FArchive* CreateFileWriter(const char* Filename, DWORD WriteFlags, FOutputDevice* Error) override
    {
        return Inner->CreateFileWriter(Filename, WriteFlags, Error);
    }
    INT Delete(const char* Filename, INT RequireExists, INT EvenReadOnly) override
    {
        return Inner->Delete(Filename, RequireExists, EvenReadOnly);
    }
    INT Copy(const char* Dest, const char* Src, INT ReplaceExisting, INT EvenIfReadOnly, INT Attributes,
             void (*Progress)(FLOAT Fraction)) override
    {
        return Inner->Copy(Dest, Src, ReplaceExisting, EvenIfReadOnly, Attributes, Progress);
    }
    INT Move(const char* Dest, const char* Src, INT ReplaceExisting, INT EvenIfReadOnly, INT Attributes) override
    {
        return Inner->Move(Dest, Src, ReplaceExisting, EvenIfReadOnly, Attributes);
    }
    INT IsReadOnly(const char* Filename) override { return Inner->IsReadOnly(Filename); }
    INT GetGlobalTime(const char* Filename) override { return Inner->GetGlobalTime(Filename); }
    INT SetGlobalTime(const char* Filename) override { return Inner->SetGlobalTime(Filename); }
    INT MakeDirectory(const char* Path, INT Tree) override { return Inner->MakeDirectory(Path, Tree); }
    INT DeleteDirectory(const char* Path, INT RequireExists, INT Tree) override
    {
        return Inner->DeleteDirectory(Path, RequireExists, Tree);
    }
    INT SetDefaultDirectory(const char* Directory) override { return Inner->SetDefaultDirectory(Directory); }
    FString GetDefaultDirectory() override { return Inner->GetDefaultDirectory(); }
    FFileManager* Pop() override { return Inner; }

    // The item a program file name names, or null (also while the archive
    // is not open). A name holding "*" takes the first match in directory
    // order.
    const FArchiveItem* FindItem(const char* Filename);
    // Closes the archive: Reader deleted, CurrentReader cleared.
    void CloseReader();

private:
    // Item index by normalised archive path (first in directory order).
    TMap<FString, INT> Index;

    bool ReadDirectory();
};

// The three archive managers of the chain; null until start-up builds it.
extern FFileManagerArc* g_pFileManagerStatic;  // "psx2game.omd"
extern FFileManagerArc* g_pFileManagerDynamic; // "psx2ship.omd"
extern FFileManagerArc* g_pFileManagerLins;    // "psx2lins.omd"
