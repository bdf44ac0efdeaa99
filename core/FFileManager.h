// The file-system interface behind GFileManager, implemented by the
// platform's chain of file managers.
#pragma once

#include "core/CoreTypes.h"
#include "core/XnString.h"

class FArchive;
class FOutputDevice;

// Read flags.
enum EFileRead
{
    FILEREAD_NoFail = 0x01, // a file that cannot be opened is a fatal error
};

// Write flags.
enum EFileWrite
{
    FILEWRITE_NoFail = 0x01,            // a failure to open is a fatal error
    FILEWRITE_NoReplaceExisting = 0x02, // an existing file is left alone (no writer)
    FILEWRITE_EvenIfReadOnly = 0x04,    // a read-only file is written too
    FILEWRITE_Append = 0x10,            // writes go after what the file holds
};

class FFileManager
{
public:
    // Prepares the manager.
    virtual void Init(INT Startup) { (void)Startup; }
    // An archive reading the whole file from its start, or null (reported to
    // Error).
    virtual FArchive* CreateFileReader(const char* Filename, DWORD ReadFlags, FOutputDevice* Error) = 0;
    // An archive writing a new file (flag 0x10: appending), or null.
    virtual FArchive* CreateFileWriter(const char* Filename, DWORD WriteFlags, FOutputDevice* Error) = 0;
    virtual INT FileExist(const char* Filename) = 0;
    // Size in bytes; negative when there is no such file.
    virtual INT FileSize(const char* Filename) = 0;
    virtual INT Delete(const char* Filename, INT RequireExists, INT EvenReadOnly) = 0;
    virtual INT Copy(const char* Dest, const char* Src, INT ReplaceExisting, INT EvenIfReadOnly, INT Attributes,
                     void (*Progress)(FLOAT Fraction)) = 0;
    virtual INT Move(const char* Dest, const char* Src, INT ReplaceExisting, INT EvenIfReadOnly, INT Attributes) = 0;
    virtual INT IsReadOnly(const char* Filename) = 0;
    virtual INT GetGlobalTime(const char* Filename) = 0;
    virtual INT SetGlobalTime(const char* Filename) = 0;
    virtual INT MakeDirectory(const char* Path, INT Tree) = 0;
    virtual INT DeleteDirectory(const char* Path, INT RequireExists, INT Tree) = 0;
    // Names (without directory) of the files, and when asked directories,
    // matching a directory and a file name with "*".
    virtual TArray<FString> FindFiles(const char* Pattern, INT Files, INT Directories) = 0;
    virtual INT SetDefaultDirectory(const char* Directory) = 0;
    virtual FString GetDefaultDirectory() = 0;
    virtual void GetRealFileInfos(char* Filename, INT, DWORD& Offset, INT Ansi)
    {
        (void)Filename;
        (void)Ansi;
        Offset = 0;
    }
    virtual INT ValidatePackage(const char*) { return 1; }
    virtual void FillProgressBarForValidation(const char*) {}
    // The manager below this one in the chain, or null.
    virtual FFileManager* Pop() { return nullptr; }
    virtual INT IsContentDownload() { return 0; }
    // Makes the file of that name the one a reader of the empty name reads
    // (managers of several in-memory files); false when there is none. A
    // manager of one medium only answers whether the file is there.
    virtual UBOOL SelectFile(const char* Filename) { return FileSize(Filename) >= 0; }

    virtual ~FFileManager() = default;
};

// A manager that copies, moves, dates, lists and makes nothing: those
// members answer 0 or empty, and no file is read-only. The managers of one
// medium build on it.
class FFileManagerBasic : public FFileManager
{
public:
    INT Copy(const char*, const char*, INT, INT, INT, void (*)(FLOAT)) override { return 0; }
    INT Move(const char*, const char*, INT, INT, INT) override { return 0; }
    INT IsReadOnly(const char*) override { return 0; }
    INT GetGlobalTime(const char*) override { return 0; }
    INT SetGlobalTime(const char*) override { return 0; }
    INT MakeDirectory(const char*, INT) override { return 0; }
    INT DeleteDirectory(const char*, INT, INT) override { return 0; }
    TArray<FString> FindFiles(const char*, INT, INT) override { return TArray<FString>(); }
    INT SetDefaultDirectory(const char*) override { return 0; }
    FString GetDefaultDirectory() override { return FString(); }
};

// The manager GFileManager points to before start-up: opening a file is
// reported to GError, sizes are -1 and everything else answers 0 or empty.
class FFileManagerError : public FFileManagerBasic
{
public:
    FArchive* CreateFileReader(const char* Filename, DWORD ReadFlags, FOutputDevice* Error) override;
    FArchive* CreateFileWriter(const char* Filename, DWORD WriteFlags, FOutputDevice* Error) override;
    INT FileExist(const char*) override { return 0; }
    INT FileSize(const char*) override { return -1; }
    INT Delete(const char*, INT, INT) override { return 0; }
};

extern FFileManager* GFileManager;
// The in-memory file's manager, which package loaders open for the empty file
// name; start-up installs the platform's, null until then.
extern FFileManager* (*GGetMemFileManager)();
