// The global name table: FName, a 32-bit index into it, and FNameEntry, one
// entry per name. Names are added once, compared without regard to letter
// case (the first spelling to reach the table is kept), and compared and
// hashed as integers.
#pragma once

#include <cstddef>

#include "core/CoreTypes.h"
#include "core/FOutputDevice.h"
#include "core/XnArray.h"
#include "core/XnNames.h"

class FArchive;

enum
{
    // Characters of a stored entry's text, terminator included: loading
    // keeps at most 63.
    NAME_SIZE = 64,
    // Buckets of FName::NameHash.
    NAME_HASH_SIZE = 4096,
    // Bytes of the pool that holds the entries until the first prune.
    NAME_POOL_SIZE = 870400,
    // Room of FName::Names at start-up.
    NAME_INITIAL_SLOTS = 32768,
};

// How the text constructor treats a text that is not in the table yet.
enum EFindName
{
    FNAME_Find = 0,      // answer None
    FNAME_Add = 1,       // add it
    FNAME_Intrinsic = 2, // add it and mark it native
};

// Entry flag bits (from the object-flag set) that the table and its users
// give a meaning. Other bits are the package saver's; the whole word is
// stored with the entry.
enum ENameFlags : DWORD
{
    NAMEF_Unreachable = 0x00000002, // not reached by the running collection
    NAMEF_Keyword = 0x00000400,     // a word of the script language
    NAMEF_Suppressed = 0x00001000,  // log events of this name are dropped
    NAMEF_PruneMark = 0x00800000,   // to be deleted by the prune
    NAMEF_Native = 0x04000000,      // fixed or added natively: never purged
    NAMEF_Reported = 0x08000000,    // already printed by the run-time report
};

// One name. Entries of the table are allocated only as large as their text
// needs, so Name may hold more or fewer than NAME_SIZE characters there and
// entries must never be copied by value; a whole FNameEntry (NAME_SIZE
// characters) is what the package loader reads into.
struct FNameEntry
{
    INT Index;            // own index in FName::Names
    DWORD Flags;          // ENameFlags and the saver's bits
    FNameEntry* HashNext; // next entry of the same bucket
    char Name[NAME_SIZE]; // zero-terminated text

    FNameEntry() : Index(0), Flags(0), HashNext(nullptr) { Name[0] = 0; }
    FNameEntry(const FNameEntry&) = delete;
    FNameEntry& operator=(const FNameEntry&) = delete;
};

// Bytes an entry for a text of Length characters occupies (unrounded).
inline DWORD NameEntrySize(INT Length)
{
    return (DWORD)(offsetof(FNameEntry, Name) + (DWORD)Length + 1);
}

// Makes one entry with these fields and the text: carved from the pool while
// g_UseNamePool is set (an exhausted pool is a fatal error), otherwise a heap
// block of its own tagged "NameEntry".
FNameEntry* AllocateNameEntry(const char* Name, DWORD Index, DWORD Flags, FNameEntry* HashNext);

// Loads or saves an entry in its stored form: the text as a string (cut to
// its first 63 characters on loading), then the flags as 4 little-endian
// bytes.
FArchive& operator<<(FArchive& Ar, FNameEntry& Entry);

class FName
{
public:
    FName() : Index(NAME_None) {}
    // Leaves the index as it is: for members of memory filled before the
    // constructor runs (objects).
    explicit FName(ENoInit) {}
    // The fixed name, without lookup.
    FName(EName N) : Index(N) {}
    // Finds or creates the name of a text; the empty text is None.
    FName(const char* Name, EFindName FindType = FNAME_Add);
    // The same, Hash being HashAndPrefetch(Name).
    FName(const char* Name, DWORD Hash, EFindName FindType);

    // The text; an index without an entry gives "NAME_%d" in a rotating
    // static buffer.
    const char* operator*() const;
    INT GetIndex() const { return Index; }
    bool operator==(const FName& Other) const { return Index == Other.Index; }

    // Starts the table with the fixed names; the pool is taken from GMalloc.
    static void StaticInit();
    // Frees every entry, the pool and the table's storage.
    static void StaticExit();
    // The entry of an index, or null (also for an index outside the table).
    static FNameEntry* GetEntry(INT Index)
    {
        if ((DWORD)Index >= (DWORD)Names.Num())
            return nullptr;
        FNameEntry* Entry = Names(Index);
        if (GIsRunning && !GIsLoading)
            ReportName(Entry);
        return Entry;
    }
    // The run-time name report: while the game runs outside loading, each
    // name is printed the first time it is touched.
    static void ReportName(FNameEntry* Entry);
    // For a caller looking up many texts in a row: the hash a lookup of Text
    // uses, with the load of the index slot where it begins started (so the
    // lookups of a batch wait on memory together). Changes nothing.
    static DWORD HashAndPrefetch(const char* Text);
    // Enters an entry at its own fixed index and hashes it.
    static void Hardcode(FNameEntry* Entry);
    // Deletes the entry of a live index and makes the index reusable; -1
    // runs the prune instead.
    static void DeleteEntry(INT Index);
    // Whether log events of this name are dropped (false before start-up).
    static UBOOL SafeSuppressed(EName Event);
    // The collector's purge: deletes every entry still flagged unreachable,
    // sparing native and fixed entries.
    static void PurgeUnreachable();

    // Entries by index; a null slot has no entry.
    static TArray<FNameEntry*> Names;
    // Deleted indices, reused last-in-first-out.
    static TArray<INT> Available;
    // Bucket heads; chains run through HashNext, newest first.
    static FNameEntry* NameHash[NAME_HASH_SIZE];
    static INT Initialized;

private:
    INT Index;

    static void Prune();
};

inline DWORD GetTypeHash(const FName N)
{
    return (DWORD)N.GetIndex();
}

// The name pool: its start, its fill position, and whether new entries are
// carved from it.
extern BYTE* g_NamePool;
extern BYTE* g_pNamePoolPos;
extern BYTE g_UseNamePool;

// Loads the prune's list file whole ("names.ini"); answers false when the
// file cannot be read. Until the platform sets it there is no list, and the
// prune leaves the table untouched.
extern UBOOL (*GNameListLoader)(TArray<BYTE>& Result, const char* Filename);
