// Package files: the stored summary and tables, and the linkers that read
// them. A package file holds a summary at offset 0, then (at the offsets the
// summary names) the name table, each export's serial data, the import table
// and the export table, all little-endian.
//
// References inside object data: a name is a compact index into the name
// table; an object is a compact index, 0 = none, k > 0 = export k-1,
// -k = import k-1.
#pragma once

#include <exception>

#include "core/XnClass.h"
#include "core/XnLazyArray.h"

class ULinkerLoad;

// Summary tag of every package file.
inline constexpr DWORD PACKAGE_FILE_TAG = 0x9E2A83C1;
// Package and licensee version this program writes.
inline constexpr INT PACKAGE_FILE_VERSION = 123;
inline constexpr INT PACKAGE_FILE_VERSION_LICENSEE = 21;
// First package version whose summary carries a GUID and generations.
inline constexpr INT VER_PACKAGE_GENERATIONS = 68;
// Oldest package version loaded without asking.
inline constexpr INT VER_PACKAGE_OLDEST = 60;
// First licensee version with the extended version word, and that word's
// current value.
inline constexpr INT VER_LICENSEE_EXTENDED = 22;
inline constexpr DWORD PACKAGE_EXTENDED_VERSION = 183;

// Package flag: imports were left unresolved by a forgiving load.
inline constexpr DWORD PKG_BrokenLinks = 0x00000008;
// Object flags stored in an export entry.
inline constexpr DWORD RF_LoadContextFlags = OF_LoadForClient | OF_LoadForServer;
inline constexpr DWORD RF_Load = 0x067F00A5;
// Name flag of names a package being saved uses; load-context bits copied.
inline constexpr DWORD NAME_TagExp = 0x00000010;
inline constexpr DWORD NAME_LoadContextMask = 0x00070000;

// Set by the game engine around saving and loading a game: import entries
// then store their outer as a name.
extern UBOOL g_temp_save;

struct FGenerationInfo
{
    INT ExportCount;
    INT NameCount;
    FGenerationInfo() : ExportCount(0), NameCount(0) {}
    FGenerationInfo(INT InExportCount, INT InNameCount) : ExportCount(InExportCount), NameCount(InNameCount) {}
};

struct FPackageFileSummary
{
    DWORD Tag;
    INT FileVersion;
    DWORD PackageFlags;
    INT NameCount, NameOffset;
    INT ExportCount, ExportOffset;
    INT ImportCount, ImportOffset;
    FGuid Guid;
    TArray<FGenerationInfo> Generations;

    FPackageFileSummary();

    INT GetFileVersion() const { return FileVersion & 0xFFFF; }
    INT GetFileVersionLicensee() const { return (INT)(((DWORD)FileVersion) >> 16); }

    // The extended version word: written or read when the licensee version
    // asks for it; a stored value beyond the current one is fatal.
    void VerifyPackageVersion(FArchive& Ar, const char* PackageName);

    friend FArchive& operator<<(FArchive& Ar, FPackageFileSummary& Sum);
};

struct FObjectImport
{
    FName ClassPackage;
    FName ClassName;
    INT OuterIndex; // an FName index while a game is saved or loaded
    FName ObjectName;
    UObject* ResolvedObject;
    ULinkerLoad* SourceLoader;
    INT SourceExport;

    FObjectImport();
    explicit FObjectImport(UObject* Object);
    friend FArchive& operator<<(FArchive& Ar, FObjectImport& I);
};

struct FObjectExport
{
    INT ClassIndex;
    INT SuperIndex;
    INT OuterIndex;
    FName ObjectName;
    DWORD ObjectFlags;
    INT SerialSize;
    INT SerialOffset;
    UObject* LiveObject;
    INT HashNext;

    FObjectExport();
    explicit FObjectExport(UObject* Object);
    friend FArchive& operator<<(FArchive& Ar, FObjectExport& E);
};

/*-----------------------------------------------------------------------------
	ULinker.
-----------------------------------------------------------------------------*/

class ULinker : public UObject
{
    DECLARE_CLASS(ULinker, UObject, CLASS_Transient, Core)
    static const char* StaticConfigName() { return "System"; }

public:
    UObject* Root;
    FPackageFileSummary Summary;
    TArray<FName> NameMap;
    TArray<FObjectImport> ImportMap;
    TArray<FObjectExport> ExportMap;
    FString Filename;
    DWORD ContextFlags;

    ULinker() {}
    ULinker(UObject* InRoot, const char* InFilename);
    ~ULinker() override { ConditionalDestroy(); }

    void Serialize(FArchive& Ar) override;

    // "ClassName Outer.Name" texts for messages.
    FString GetImportFullName(INT i);
    FString GetExportFullName(INT i, const char* FakeRoot = nullptr);
};

/*-----------------------------------------------------------------------------
	ULinkerLoad.
-----------------------------------------------------------------------------*/

// Load flags the loader acts on.
enum ELoadFlags : DWORD
{
    LOAD_None = 0x0000,
    LOAD_Fatal = 0x0001,
    LOAD_Quiet = 0x0002,
    LOAD_Throw = 0x0008,
    LOAD_Verify = 0x0010,
    LOAD_AllowNative = 0x0020,
    LOAD_FindOnly = 0x0040,
    LOAD_NoVerify = 0x0080,
    LOAD_Forgiving = 0x1000,
    LOAD_NoRemap = 0x4000,
};
inline constexpr DWORD LOAD_VerifyOnly = LOAD_Verify;

enum { EXPORT_HASH_COUNT = 256 };

class ULinkerLoad : public ULinker, public FArchive
{
    DECLARE_CLASS(ULinkerLoad, ULinker, CLASS_Transient, Core)
    static const char* StaticConfigName() { return "System"; }

public:
    DWORD LoadFlags;
    UBOOL Verified;
    INT ExportHash[EXPORT_HASH_COUNT];
    TArray<FLazyLoader*> LazyLoaders;
    FArchive* Loader;

    ULinkerLoad() {}
    // Opens the file (the empty name is the in-memory file) and reads its
    // summary and tables. A file that cannot be opened or read throws its
    // error text; the loader is then not registered and owns no file, and
    // the caller destroys it (see Open).
    ULinkerLoad(UObject* InParent, const char* InFilename, DWORD InLoadFlags);
    ~ULinkerLoad() override;

    // Allocates a loader in the transient package and opens it; a failure
    // frees the loader again and throws its error text.
    static ULinkerLoad* Open(UObject* InParent, const char* InFilename, DWORD InLoadFlags);

    UObject* Create(UClass* ObjectClass, FName ObjectName, DWORD InLoadFlags, UBOOL Checked);
    void LoadAllObjects();
    INT FindExportIndex(FName ClassName, FName ClassPackage, FName ObjectName, INT OuterIndex);
    UObject* CreateImport(INT Index);
    UObject* CreateExport(INT Index);
    void Verify();
    void VerifyImport(INT i);
    FName GetExportClassPackage(INT i);
    FName GetExportClassName(INT i);
    void DetachExport(INT i);
    void DetachAllLazyLoaders(UBOOL Load);

    // UObject.
    void Destroy() override;
    void Serialize(FArchive& Ar) override;

    // FArchive.
    void Serialize(void* V, INT Length) override;
    void Preload(UObject* Object) override;
    FArchive& operator<<(FName& Name) override;
    FArchive& operator<<(UObject*& Object) override;
    INT Tell() override;
    INT TotalSize() override;
    void Seek(INT InPos) override;
    void AttachLazyLoader(FLazyLoader* LazyLoader) override;
    void DetachLazyLoader(FLazyLoader* LazyLoader) override;

    // The text of the error that stopped the constructor; empty when none.
    const char* GetOpenError() const { return OpenError; }

private:
    char OpenError[1024];
    // A fatal error raised while opening, when the error device returns by
    // throwing; Open throws it on after freeing the loader.
    std::exception_ptr OpenFatal;
    // Nesting of CreateExport per export, against references that loop.
    TArray<BYTE> Creating;
    // Exports by object name alone, each chain in table order: the search
    // for an export of a subclass visits only the exports of that name.
    TArray<INT> NameHash;
    TArray<INT> NameHashNext;

    void OpenFile(const char* InFilename);
    void CheckTables();
    void CheckObjectIndex(INT Index, INT Which);
    static DWORD HashBucket(FName ObjectName, FName ClassName, FName ClassPackage);
};

/*-----------------------------------------------------------------------------
	ULinkerSave.
-----------------------------------------------------------------------------*/

class FFileManager;

// The package saver: owns the output file and writes every name and object
// reference as a compact index into the file's tables. Saves go to the
// in-memory file; tools and tests that need a package file on disc give a
// host file manager, and the finished bytes then replace that file whole.
class ULinkerSave : public ULinker, public FArchive
{
    DECLARE_CLASS(ULinkerSave, ULinker, CLASS_Transient, Core)
    static const char* StaticConfigName() { return "System"; }

public:
    FArchive* Saver;
    // Per slot of GObjObjects and per entry of FName::Names: use counts
    // while the save tags, then package indices and name-table positions.
    TArray<INT> ObjectIndices;
    TArray<INT> NameIndices;
    // Host files the package goes to; null for the in-memory file.
    FFileManager* HostFiles;

    ULinkerSave() {}
    // Opens the output (the in-memory file, or a buffer for HostFiles) and
    // fills the summary's tag, version and package flags. Without an output
    // Saver stays null: the caller throws the "OpenFailed" error and deletes
    // the linker (an object built in place must not throw from its
    // constructor).
    ULinkerSave(UObject* Parent, const char* InFilename, FFileManager* InHostFiles = nullptr);
    ~ULinkerSave() override;

    // Completes the file: true when it is in place. A linker destroyed
    // without it leaves no new file: the in-memory file is none, a host file
    // keeps what it held.
    UBOOL FinishFile();

    // UObject.
    void Destroy() override;
    using ULinker::Serialize;

    // FArchive. A non-null name or object that the save's tables do not
    // hold throws, except objects the save leaves out on purpose (pending
    // kill, or transient and not public), which are stored as none.
    void Serialize(void* V, INT Length) override;
    FArchive& operator<<(FName& Name) override;
    FArchive& operator<<(UObject*& Object) override;
    INT MapName(FName* Name) override;
    INT MapObject(UObject* Object) override;
    INT Tell() override;
    void Seek(INT InPos) override;

private:
    void DropSaver();
};

// Thrown and fatal error texts of the "Core" localisation file, used as
// formats only when they take the built-in text's arguments.
const char* CoreErrorFormat(const char* Key, const char* BuiltIn);
