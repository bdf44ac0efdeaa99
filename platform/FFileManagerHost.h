// A file manager serving one host directory: every name the program uses is
// a name under that root, following the console's host-name rules
// (backslashes, letter case ignored, ";1" dropped; "..", drives and links
// that lead out of the root refused; every entry reached from the root's own
// handle). Readers read through the host file library; writers are the
// buffered host writer. Failures of the host are reported with the host's
// reason.
//
// It stands for the bottom of the platform's file-manager chain on the host.
#pragma once

#include "console/HostPath.h"
#include "core/FFileManager.h"

class FFileManagerHost : public FFileManager
{
public:
    // Serves RootDir. A directory that does not exist leaves the manager with
    // no files at all (HasRoot false).
    explicit FFileManagerHost(const char* RootDir);
    ~FFileManagerHost() override;
    FFileManagerHost(const FFileManagerHost&) = delete;
    FFileManagerHost& operator=(const FFileManagerHost&) = delete;

    UBOOL HasRoot() const { return Root[0] != 0; }
    // The canonical host path of the root; empty without one.
    const char* GetRoot() const { return Root; }

    // A reader of the whole file, or null: reported to Error ("Failed to read
    // file: %s (%s)" with the host's reason), and fatal with FILEREAD_NoFail.
    FArchive* CreateFileReader(const char* Filename, DWORD ReadFlags, FOutputDevice* Error) override;
    // A writer of a new (emptied) file, or with FILEWRITE_Append of the end of
    // an existing one; null when it cannot be made: reported to Error ("Failed
    // to write: %s (%s)" with the host's reason), and fatal with
    // FILEWRITE_NoFail. A read-only file is only written with
    // FILEWRITE_EvenIfReadOnly.
    FArchive* CreateFileWriter(const char* Filename, DWORD WriteFlags, FOutputDevice* Error) override;
    // Regular files only.
    INT FileExist(const char* Filename) override;
    // -1 for no such file (and for a file too large for 32 bits).
    INT FileSize(const char* Filename) override;
    // A missing file answers !RequireExists; a read-only one is deleted only
    // with EvenReadOnly. A link is removed itself.
    INT Delete(const char* Filename, INT RequireExists, INT EvenReadOnly) override;
    // Copies into a new file beside Dest, which then takes Dest's place, so a
    // failed copy leaves Dest as it was. Progress gets 0, the fraction done
    // after each piece, and 1.
    INT Copy(const char* Dest, const char* Src, INT ReplaceExisting, INT EvenIfReadOnly, INT Attributes,
             void (*Progress)(FLOAT Fraction)) override;
    // Renames Src (a file, directory or link: the entry itself) to Dest in
    // one step: Dest is either the old file or the new one, never a part of
    // it, also after a crash (the data and the directory entries reach the
    // disk first). A file that replaces another keeps the replaced one's
    // permissions. A host failure is logged with its reason.
    INT Move(const char* Dest, const char* Src, INT ReplaceExisting, INT EvenIfReadOnly, INT Attributes) override;
    INT IsReadOnly(const char* Filename) override;
    // Seconds since 1970 of the last change; 0 when missing.
    INT GetGlobalTime(const char* Filename) override;
    // Marks the file changed now.
    INT SetGlobalTime(const char* Filename) override;
    // With Tree, every missing directory on the way too. True when the
    // directory exists afterwards.
    INT MakeDirectory(const char* Path, INT Tree) override;
    // With Tree, with everything in it. Never the root.
    INT DeleteDirectory(const char* Path, INT RequireExists, INT Tree) override;
    // Names in the pattern's directory matching its last part, where "*"
    // stands for any run of characters and letter case is ignored; sorted.
    // A link is neither a file nor a directory here.
    TArray<FString> FindFiles(const char* Pattern, INT Files, INT Directories) override;
    // Names that do not start with a separator are taken from this directory
    // (under the root); "" is the root. False, keeping the old one, when it
    // does not exist.
    INT SetDefaultDirectory(const char* Directory) override;
    FString GetDefaultDirectory() override;

private:
    char Root[HOST_PATH_SIZE];
    INT RootHandle; // HostRootOpen; negative without a root
    FString DefaultDirectory;

    // Name under the root, the default directory applied; null for none.
    FString Resolve(const char* Name) const;
    // What Name is; false when it is not there (or there is no root).
    bool Stat(const char* Name, FHostEntry& Entry) const;
    // Copies Src into a new file beside Dest; its name goes to TempName.
    bool CopyToTemp(const char* Dest, const char* Src, FString& TempName, void (*Progress)(FLOAT Fraction));
};

/*-----------------------------------------------------------------------------
	The base manager.
-----------------------------------------------------------------------------*/

// The bottom manager of the chain, which start-up sets; null until then.
extern FFileManager* g_pFileManagerBase;

// Loads the whole file through g_pFileManagerBase. False (Result empty) when
// it cannot be read or there is no base manager. It is the name table's list
// loader (GNameListLoader) from static initialisation on in every program
// that sets g_pFileManagerBase.
UBOOL LoadFileToArray(TArray<BYTE>& Result, const char* Filename);
