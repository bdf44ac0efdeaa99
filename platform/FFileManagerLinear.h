// Linear files: a recording of exactly the bytes one loading phase read from
// the main game archive, in the order read, so that a later run can replay
// them as one sequential stream. Stored compressed (the ".lin" names go
// through the compressed-file reader and writer); the content is
//   KeySize  int32: the main archive's size when recorded
//   URL      string: the travel text current when recording began
//   data     every byte read from the main archive, in order
//   0xB3     the end marker
//
// FFileManagerLinear is the top of the file-manager chain: it turns requests
// for the main archive (its key) into recording or replay readers.
#pragma once

#include "core/XnArchive.h"
#include "platform/FFileManagerGeneric.h"

enum
{
    LINEAR_URL_SIZE = 256,
    LINEAR_END_MARKER = 0xB3,
    LINEAR_KEY_SIZE = 4096, // characters of the key name, terminator included
};

extern UBOOL GLinearLoad;   // replay linear files ("-ll")
extern UBOOL GLinearSave;   // record linear files ("-sle")
extern char GLinearURL[LINEAR_URL_SIZE]; // written into a new recording
extern UBOOL GLinearClosed; // the current linear file was closed

class FFileManagerLinear : public FFileManagerGeneric
{
public:
    FFileManager* Inner;
    char KeyName[LINEAR_KEY_SIZE];
    FString LinearName; // the current linear file; empty when none

    FFileManagerLinear(FFileManager* InInner, const char* InKeyName, const char* InLinearName);

    // The key while replaying: a reader of the linear file (or, when there
    // is none or its header cannot be read, of the key itself). The key
    // while recording: a reader of the key that writes what is read into
    // the linear file. Anything else: Inner's reader.
    FArchive* CreateFileReader(const char* Filename, DWORD ReadFlags, FOutputDevice* Error) override;
    // Whether Inner knows the file's size.
    INT FileExist(const char* Filename) override { return Inner->FileSize(Filename) >= 0; }

    void Init(INT Startup) override { Inner->Init(Startup); }
    FArchive* CreateFileWriter(const char* Filename, DWORD WriteFlags, FOutputDevice* Error) override
    {
        return Inner->CreateFileWriter(Filename, WriteFlags, Error);
    }
    INT Delete(const char* Filename, INT RequireExists, INT EvenReadOnly) override
    {
        return Inner->Delete(Filename, RequireExists, EvenReadOnly);
    }
    INT FileSize(const char* Filename) override { return Inner->FileSize(Filename); }
    INT IsReadOnly(const char* Filename) override { return Inner->IsReadOnly(Filename); }
    INT GetGlobalTime(const char* Filename) override { return Inner->GetGlobalTime(Filename); }
    INT SetGlobalTime(const char* Filename) override { return Inner->SetGlobalTime(Filename); }
    INT MakeDirectory(const char* Path, INT Tree) override { return Inner->MakeDirectory(Path, Tree); }
    INT DeleteDirectory(const char* Path, INT RequireExists, INT Tree) override
    {
        return Inner->DeleteDirectory(Path, RequireExists, Tree);
    }
    TArray<FString> FindFiles(const char* Pattern, INT Files, INT Directories) override
    {
        return Inner->FindFiles(Pattern, Files, Directories);
    }
    INT SetDefaultDirectory(const char* Directory) override { return Inner->SetDefaultDirectory(Directory); }
    FString GetDefaultDirectory() override { return Inner->GetDefaultDirectory(); }
    FFileManager* Pop() override { return Inner; }
};

extern FFileManagerLinear* g_pFileManagerLinear;

// Loads the whole file through the top of the chain (g_pFileManagerLinear).
// False (Result empty) when it cannot be read or there is no chain.
UBOOL LoadFileToArrayFromLinear(TArray<BYTE>& Result, const char* Filename);

// Records: every read of Inner is written to Writer as well.
class FArchiveFileReaderSaveLinear : public FArchive
{
public:
    FArchive* Inner;  // the main archive's reader, owned
    FArchive* Writer; // the linear file, owned
    INT Open;

    FArchiveFileReaderSaveLinear(FArchive* InInner, FArchive* InWriter);
    ~FArchiveFileReaderSaveLinear() override;

    void Serialize(void* V, INT Length) override;
    void Seek(INT InPos) override { Inner->Seek(InPos); }
    INT Tell() override { return Inner->Tell(); }
    INT TotalSize() override { return Inner->TotalSize(); }
    // Writes the end marker and closes both: true when both closed well
    // (the writer is left open when closing the reader failed).
    UBOOL Close() override;
};

// Replays: every read takes the next bytes of the linear file, whatever
// position was asked for; Tell is the position sought plus what was read.
class FArchiveFileReaderLoadLinear : public FArchive
{
public:
    FArchive* Inner; // the linear file's reader, owned
    INT KeySize;
    INT Pos;
    INT Open;

    // The replay reader created last; cleared when it goes.
    static FArchiveFileReaderLoadLinear* Global;

    explicit FArchiveFileReaderLoadLinear(FArchive* InInner);
    ~FArchiveFileReaderLoadLinear() override;

    void Serialize(void* V, INT Length) override;
    void Seek(INT InPos) override { Pos = InPos; }
    INT Tell() override { return Pos; }
    INT TotalSize() override { return KeySize; }
    // Reads the end marker and closes the linear file.
    UBOOL Close() override;
};

// Switches the main archive (g_pFileManagerStatic) to the linear file of
// Name (cut at its first "." with ".lin" appended), closing the one open.
// Nothing happens unless GLinearLoad or GLinearSave is set.
void OpenLinearFile(const char* Name);
// Closes the linear file: the main archive's reader is deleted, GLinearClosed
// is set, "Linear file %s closed." names the linear file and it is
// forgotten, so later reads no longer go to it. The main loop calls it at
// the thirtieth frame after a load and on a travel, start-up after the
// first tick.
void CloseLinearFile();
// Makes the first word of URL (a map name or travel address, never an
// option) the first word of the command line, keeping the rest of it. A URL
// that is empty, starts with "-" or does not fit is logged and ignored.
void HandleLinearURL(const char* URL);
