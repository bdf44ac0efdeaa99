#include "core/XnName.h"

#include <cstdio>
#include <new>

#include "core/FOutputDevice.h"
#include "core/XnMap.h"
#include "core/ps2malloc.h"

TArray<FNameEntry*> FName::Names;
TArray<INT> FName::Available;
FNameEntry* FName::NameHash[NAME_HASH_SIZE];
INT FName::Initialized = 0;

BYTE* g_NamePool = nullptr;
BYTE* g_pNamePoolPos = nullptr;
BYTE g_UseNamePool = 0;

UBOOL (*GNameListLoader)(TArray<BYTE>& Result, const char* Filename) = nullptr;

namespace
{
// Memory-accounting category of the name table.
constexpr int NameMemCategory = 11;

inline DWORD NameBucket(const char* Text)
{
    return appStrihash(Text) & (NAME_HASH_SIZE - 1);
}

// Case-insensitive equality, folding 'a' to 'z' like the hash.
inline bool NamesMatch(const char* A, const char* B)
{
    for (;; A++, B++)
    {
        if (*A != *B && appToUpper(*A) != appToUpper(*B))
            return false;
        if (!*A)
            return true;
    }
}

// Where an entry's text is written: the text may run past Name's declared
// size, into the rest of the entry's block.
inline char* EntryText(FNameEntry* Entry)
{
    return reinterpret_cast<char*>(Entry) + offsetof(FNameEntry, Name);
}

inline bool InNamePool(const FNameEntry* Entry)
{
    return g_NamePool && (const BYTE*)Entry >= g_NamePool && (const BYTE*)Entry < g_NamePool + NAME_POOL_SIZE;
}

// The link that points to Entry in its bucket, or null when it is not there.
FNameEntry** FindHashLink(FNameEntry* Entry)
{
    FNameEntry** Link = &FName::NameHash[NameBucket(Entry->Name)];
    while (*Link && *Link != Entry)
        Link = &(*Link)->HashNext;
    return *Link ? Link : nullptr;
}

/*-----------------------------------------------------------------------------
	Lookup index.
-----------------------------------------------------------------------------*/

// With many names the 4096 chains grow long, and walking one costs a cache
// miss per entry. Text lookups therefore probe an open-addressed index of
// (hash, name index) records instead, kept at most half full; the chains
// stay the buckets of record for hashing, deletion and the start-up check.
// A slot holds no entry pointer (the table has it): at eight bytes a slot,
// a large table's index stays small enough to remain cached.
struct FNameSlot
{
    DWORD Hash;
    INT Index; // SLOT_Empty, SLOT_Deleted or a live name index
};
enum
{
    SLOT_Empty = -1,
    SLOT_Deleted = -2,
    // Slots at start-up: room for the fixed and native names and as many
    // again before the first rebuild (which sizes the index to the names
    // there are), so start-up fills no more than it uses.
    INITIAL_INDEX_SLOTS = 4096,
};

TArray<FNameSlot> NameIndex;
INT NameIndexUsed = 0; // slots that are not empty (live or deleted)

void ResetNameIndex(INT Slots)
{
    NameIndex.Empty(Slots, "NameIndex");
    NameIndex.Add(Slots);
    for (FNameSlot& Slot : NameIndex)
        Slot = {0, SLOT_Empty};
    NameIndexUsed = 0;
}

void AddToNameIndex(DWORD Hash, FNameEntry* Entry);

// First slot to probe: the name hash's low bits cluster, so they are mixed
// across the whole word first.
inline DWORD IndexSlot(DWORD Hash, DWORD Mask)
{
    const DWORD Mixed = Hash * 0x9E3779B1u;
    return (Mixed ^ (Mixed >> 16)) & Mask;
}

// Rebuilds the index from the table, at least three slots per live name (so
// it is at most a third full after a rebuild and half full before the next).
void RebuildNameIndex()
{
    INT Live = 0;
    for (const FNameEntry* Entry : FName::Names)
        Live += Entry != nullptr;
    INT Slots = INITIAL_INDEX_SLOTS;
    while (Slots < 3 * (Live + 1))
    {
        if (Slots > 0x7FFFFFFF / 2)
            appErrorf("Too many names: %i", Live);
        Slots *= 2;
    }
    ResetNameIndex(Slots);
    for (FNameEntry* Entry : FName::Names)
        if (Entry)
            AddToNameIndex(appStrihash(Entry->Name), Entry);
}

// Makes room for one more entry; called before the entry enters
// FName::Names, since a rebuild indexes every entry there.
void ReserveNameIndexSlot()
{
    if (2 * (NameIndexUsed + 1) > NameIndex.Num())
        RebuildNameIndex();
}

void AddToNameIndex(DWORD Hash, FNameEntry* Entry)
{
    const DWORD Mask = (DWORD)NameIndex.Num() - 1;
    for (DWORD i = IndexSlot(Hash, Mask);; i = (i + 1) & Mask)
    {
        FNameSlot& Slot = NameIndex((INT)i);
        if (Slot.Index < 0)
        {
            NameIndexUsed += Slot.Index == SLOT_Empty;
            Slot = {Hash, Entry->Index};
            return;
        }
    }
}

// The slot of a live index, or null.
FNameSlot* FindNameSlot(DWORD Hash, INT Index)
{
    const DWORD Mask = (DWORD)NameIndex.Num() - 1;
    for (DWORD i = IndexSlot(Hash, Mask); NameIndex((INT)i).Index != SLOT_Empty; i = (i + 1) & Mask)
        if (NameIndex((INT)i).Index == Index)
            return &NameIndex((INT)i);
    return nullptr;
}

// The entry whose text matches, or null.
FNameEntry* FindInNameIndex(const char* Text, DWORD Hash)
{
    const DWORD Mask = (DWORD)NameIndex.Num() - 1;
    for (DWORD i = IndexSlot(Hash, Mask);; i = (i + 1) & Mask)
    {
        const FNameSlot& Slot = NameIndex((INT)i);
        if (Slot.Index == SLOT_Empty)
            return nullptr;
        if (Slot.Hash == Hash && Slot.Index >= 0)
        {
            FNameEntry* Entry = FName::Names(Slot.Index);
            if (NamesMatch(Entry->Name, Text))
                return Entry;
        }
    }
}

// A heap block for an entry of Size bytes.
void* AllocateNameBlock(DWORD Size, const char* Name)
{
    void* Block = appMalloc(Size, "NameEntry");
    if (!Block)
        appErrorf("Out of memory for name '%s'", Name);
    return Block;
}

// Replaces a pool entry by a heap block of its own with the same fields, in
// the same slot and at the head of its bucket (ToHead) or at the old entry's
// place there; answers the entry in use.
FNameEntry* MoveOutOfPool(INT Index, bool ToHead)
{
    FNameEntry* Old = FName::Names(Index);
    if (!InNamePool(Old))
        return Old;
    FNameEntry** Link = FindHashLink(Old);
    if (!Link)
        appErrorf("Unhashed name '%s'", Old->Name);
    const INT Length = appStrlen(Old->Name);
    FNameEntry* Entry = new (AllocateNameBlock(NameEntrySize(Length), Old->Name)) FNameEntry;
    Entry->Index = Old->Index;
    Entry->Flags = Old->Flags;
    appMemcpy(EntryText(Entry), Old->Name, Length + 1);
    if (ToHead)
    {
        FNameEntry*& Head = FName::NameHash[NameBucket(Entry->Name)];
        *Link = Old->HashNext;
        Entry->HashNext = Head;
        Head = Entry;
    }
    else
    {
        Entry->HashNext = Old->HashNext;
        *Link = Entry;
    }
    FName::Names(Index) = Entry;
    return Entry;
}
} // namespace

// The run-time name report.
void FName::ReportName(FNameEntry* Entry)
{
    if (GIsRunning && !GIsLoading && Entry && !(Entry->Flags & NAMEF_Reported))
    {
        Entry->Flags |= NAMEF_Reported;
        std::printf("accessed name: %s\n", Entry->Name);
    }
}

FNameEntry* AllocateNameEntry(const char* Name, DWORD Index, DWORD Flags, FNameEntry* HashNext)
{
    const size_t Length = std::strlen(Name);
    if (Length > (size_t)0x7FFFFF00)
        appErrorf("Name of %zu characters is too long", Length);
    const DWORD Size = NameEntrySize((INT)Length);
    void* Block;
    if (g_UseNamePool)
    {
        // Entries are carved at 16-byte granularity; the pool never grows.
        const DWORD Carved = Align(Size, 16);
        const DWORD Used = (DWORD)(g_pNamePoolPos - g_NamePool);
        if (Carved >= (DWORD)NAME_POOL_SIZE - Used)
            appErrorf("Name pool exhausted: %u of %u bytes used, no room for the name '%s'", Used,
                      (DWORD)NAME_POOL_SIZE, Name);
        Block = g_pNamePoolPos;
        g_pNamePoolPos += Carved;
    }
    else
    {
        Block = AllocateNameBlock(Size, Name);
    }
    FNameEntry* Entry = new (Block) FNameEntry;
    Entry->Index = (INT)Index;
    Entry->Flags = Flags & ~(DWORD)NAMEF_Reported;
    Entry->HashNext = HashNext;
    appMemcpy(EntryText(Entry), Name, (INT)Length + 1);
    FName::ReportName(Entry);
    return Entry;
}

void FName::StaticInit()
{
    GMalloc->MemDebugPush(NameMemCategory);
    Initialized = 1;
    g_UseNamePool = 1;
    g_NamePool = (BYTE*)appMalloc(NAME_POOL_SIZE, "NamePool");
    if (!g_NamePool)
        appErrorf("Out of memory for the name pool");
    g_pNamePoolPos = g_NamePool;

    // Room for the initial names; slots are zeroed as the table grows over
    // them.
    Names.Empty(NAME_INITIAL_SLOTS);
    Available.Empty();
    for (FNameEntry*& Head : NameHash)
        Head = nullptr;
    ResetNameIndex(INITIAL_INDEX_SLOTS);

    for (INT i = 0; i < GFixedNameCount; i++)
        Hardcode(AllocateNameEntry(GFixedNames[i].Text, (DWORD)GFixedNames[i].Index, GFixedNames[i].Flags, nullptr));

    // Two fixed names must never share a text.
    for (FNameEntry* Head : NameHash)
        for (FNameEntry* A = Head; A; A = A->HashNext)
            for (FNameEntry* B = A->HashNext; B; B = B->HashNext)
                if (NamesMatch(A->Name, B->Name))
                    appErrorf("Name '%s' was duplicated", A->Name);
    GMalloc->MemDebugPop();
}

void FName::StaticExit()
{
    GMalloc->MemDebugPush(NameMemCategory);
    for (FNameEntry* Entry : Names)
        if (Entry && !InNamePool(Entry))
            appFree(Entry);
    Names.Empty();
    Available.Empty();
    for (FNameEntry*& Head : NameHash)
        Head = nullptr;
    NameIndex.Empty();
    NameIndexUsed = 0;
    if (g_NamePool)
        appFree(g_NamePool);
    g_NamePool = g_pNamePoolPos = nullptr;
    g_UseNamePool = 0;
    Initialized = 0;
    GMalloc->MemDebugPop();
}

void FName::Hardcode(FNameEntry* Entry)
{
    if (Entry->Index < 0)
        appErrorf("Hardcoded name %i is out of range", Entry->Index);
    if (Entry->Index >= Names.Num())
        Names.AddZeroed(Entry->Index + 1 - Names.Num());
    if (Names(Entry->Index))
        appErrorf("Hardcoded name %i was duplicated", Entry->Index);
    const DWORD Hash = appStrihash(Entry->Name);
    FNameEntry*& Head = NameHash[Hash & (NAME_HASH_SIZE - 1)];
    Entry->HashNext = Head;
    Head = Entry;
    ReserveNameIndexSlot();
    Names(Entry->Index) = Entry;
    AddToNameIndex(Hash, Entry);
}

FName::FName(const char* Name, EFindName FindType) : FName(Name, Name ? appStrihash(Name) : 0, FindType) {}

FName::FName(const char* Name, DWORD Hash, EFindName FindType)
{
    if (!Initialized)
        appErrorf("FName constructed before FName::StaticInit");
    if (!Name || !*Name)
    {
        Index = NAME_None;
        return;
    }

    if (FNameEntry* Found = FindInNameIndex(Name, Hash))
    {
        FName::ReportName(Found);
        Index = Found->Index;
        return;
    }
    if (FindType == FNAME_Find)
    {
        Index = NAME_None;
        return;
    }

    GMalloc->MemDebugPush(NameMemCategory);
    if (Available.Num())
    {
        Index = Available.Last();
        Available.Remove(Available.Num() - 1);
    }
    else
    {
        Index = Names.AddZeroed(1);
    }
    FNameEntry*& Head = NameHash[Hash & (NAME_HASH_SIZE - 1)];
    Head = AllocateNameEntry(Name, (DWORD)Index, FindType == FNAME_Intrinsic ? (DWORD)NAMEF_Native : 0u, Head);
    ReserveNameIndexSlot();
    Names(Index) = Head;
    AddToNameIndex(Hash, Head);
    GMalloc->MemDebugPop();
}

DWORD FName::HashAndPrefetch(const char* Text)
{
    if (!Text || !*Text)
        return 0;
    const DWORD Hash = appStrihash(Text);
    if (NameIndex.Num())
        __builtin_prefetch(&NameIndex((INT)IndexSlot(Hash, (DWORD)NameIndex.Num() - 1)));
    return Hash;
}

const char* FName::operator*() const
{
    FNameEntry* Entry = GetEntry(Index);
    char* Buffer = appStaticString1024();
    if (!Entry)
    {
        appSnprintf(Buffer, STATIC_STRING_SIZE, "NAME_%d", Index);
        return Buffer;
    }
    return Entry->Name;
}

void FName::DeleteEntry(INT Index)
{
    if (Index == -1)
    {
        Prune();
        return;
    }
    FNameEntry* Entry = Index >= 0 && Index < Names.Num() ? Names(Index) : nullptr;
    if (!Entry)
        appErrorf("No name at index %i to delete", Index);

    GMalloc->MemDebugPush(NameMemCategory);
    FNameEntry** Link = FindHashLink(Entry);
    if (!Link)
        appErrorf("Unhashed name '%s'", Entry->Name);
    *Link = Entry->HashNext;
    if (FNameSlot* Slot = FindNameSlot(appStrihash(Entry->Name), Index))
        *Slot = {0, SLOT_Deleted};
    // A pool entry's bytes stay in the pool.
    if (!InNamePool(Entry))
        appFree(Entry);
    Names(Index) = nullptr;
    Available.AddItem(Index);
    GMalloc->MemDebugPop();
}

UBOOL FName::SafeSuppressed(EName Event)
{
    if (!Initialized || (INT)Event < 0 || (INT)Event >= Names.Num())
        return 0;
    const FNameEntry* Entry = Names((INT)Event);
    return Entry && (Entry->Flags & NAMEF_Suppressed) ? 1 : 0;
}

void FName::PurgeUnreachable()
{
    for (INT i = NAME_FixedLimit; i < Names.Num(); i++)
    {
        const FNameEntry* Entry = Names(i);
        if (Entry && (Entry->Flags & NAMEF_Unreachable) && !(Entry->Flags & NAMEF_Native))
            DeleteEntry(i);
    }
}

// Keeps the names listed in "names.ini" and the native ones, deletes every
// other, moves the kept entries out of the pool and releases it. Without a
// list (no file, or nothing but line breaks) the table stays as it is.
void FName::Prune()
{
    TArray<BYTE> List;
    if (!GNameListLoader || !GNameListLoader(List, "names.ini"))
        return;
    // Line breaks end the pieces; the added zero ends the last one.
    List.AddItem(0);
    UBOOL AnyPiece = 0;
    for (BYTE& Char : List)
    {
        if (Char == '\r' || Char == '\n')
            Char = 0;
        AnyPiece |= Char != 0;
    }
    if (!AnyPiece)
        return;

    GMalloc->MemDebugPush(NameMemCategory);
    for (INT i = Names.Num() - 1; i >= 0; i--)
        if (Names(i))
            Names(i)->Flags &= ~(DWORD)NAMEF_Reported;

    for (INT Pos = 0; Pos < List.Num();)
    {
        const char* Piece = (const char*)&List(Pos);
        const INT Length = appStrlen(Piece);
        Pos += Length + 1;
        if (!Length)
            continue;
        const FName Found(Piece, FNAME_Find);
        if (Found.Index == NAME_None && !NamesMatch(Piece, "None"))
            continue;
        FNameEntry* Entry = MoveOutOfPool(Found.Index, true);
        FName::ReportName(Entry);
        Entry->Flags |= NAMEF_Reported;
    }

    // Native and fixed entries stay whether listed or not: native code holds
    // their indices.
    for (INT i = Names.Num() - 1; i >= NAME_FixedLimit; i--)
    {
        FNameEntry* Entry = Names(i);
        if (Entry && !(Entry->Flags & (NAMEF_Reported | NAMEF_Native)))
            Entry->Flags = NAMEF_PruneMark;
    }
    for (INT i = Names.Num() - 1; i >= NAME_FixedLimit; i--)
        if (Names(i) && Names(i)->Flags == NAMEF_PruneMark)
            DeleteEntry(i);

    // No index freed here is ever handed out again.
    Available.Empty();

    if (g_NamePool)
    {
        for (INT i = 0; i < Names.Num(); i++)
            if (Names(i))
                MoveOutOfPool(i, false);
        appFree(g_NamePool);
        g_NamePool = g_pNamePoolPos = nullptr;
        g_UseNamePool = 0;
    }
    dlmalloc_stats();
    GMalloc->MemDebugPop();
}
