#include "core/XnCache.h"

#include <cstring>

#include "core/FMalloc.h"
#include "core/FOutputDevice.h"
#include "core/XnAnsi.h"

constinit FMemCache GCache;

namespace
{
// Most segments a cache can have: the end record's segment number, one past
// the last, must still fit in a byte.
constexpr INT MaxSegments = 255;

bool IsPowerOfTwo(INT Value)
{
    return Value > 0 && (Value & (Value - 1)) == 0;
}

uintptr_t AlignAddress(const BYTE* Ptr, INT Alignment)
{
    const uintptr_t Mask = static_cast<uintptr_t>(Alignment) - 1;
    return (reinterpret_cast<uintptr_t>(Ptr) + Mask) & ~Mask;
}

DWORD High(QWORD Id)
{
    return static_cast<DWORD>(Id >> 32);
}

DWORD Low(QWORD Id)
{
    return static_cast<DWORD>(Id);
}

bool IsLocked(const FMemCache::FCacheItem* Item)
{
    return Item->Cost >= FMemCache::LockWeight;
}

INT PieceSize(const FMemCache::FCacheItem* Item)
{
    return static_cast<INT>(Item->NextInMemory->Data - Item->Data);
}

void CheckCache(bool Condition, const char* What)
{
    if (!Condition)
        appErrorf("Cache state broken: %s", What);
}
} // namespace

void FMemCache::RequireInitialized(const char* Call) const
{
    if (!IsInitialized)
        appErrorf("Cache %s called before Init or after Exit", Call);
}

void FMemCache::Init(INT InMemorySize, INT MaxItems, BYTE* InMemory, INT SegmentSize)
{
    // Every segment needs a record of its own, and the end record one more.
    const INT Segments =
        SegmentSize > 0 ? static_cast<INT>((static_cast<SQWORD>(InMemorySize) + SegmentSize - 1) / SegmentSize) : 1;
    const QWORD ItemBytes = static_cast<QWORD>(MaxItems > 0 ? MaxItems : 0) * sizeof(FCacheItem);
    if (InMemorySize <= 0 || SegmentSize < 0 || Segments > MaxSegments || MaxItems <= Segments ||
        ItemBytes > 0xFFFFFFFFu)
        appErrorf("Cache init refused: MemorySize=%i MaxItems=%i SegmentSize=%i", InMemorySize, MaxItems,
                  SegmentSize);

    MemorySize = InMemorySize;
    ItemCount = MaxItems;
    LastFoundId = 0;
    LastFoundItem = nullptr;

    Memory = InMemory ? InMemory : static_cast<BYTE*>(appMalloc(static_cast<unsigned>(MemorySize), "CacheMemory"));
    ItemBlock = static_cast<FCacheItem*>(appMalloc(static_cast<unsigned>(ItemBytes), "CacheItems"));
    if (!Memory || !ItemBlock)
        appErrorf("Out of memory for a cache of %i bytes and %i items", MemorySize, ItemCount);

    for (INT Index = 0; Index < ItemCount; Index++)
    {
        FCacheItem& Item = ItemBlock[Index];
        std::memset(&Item, 0, sizeof(Item));
        Item.NextInMemory = Index + 1 < ItemCount ? &ItemBlock[Index + 1] : nullptr;
    }
    SpareItems = ItemBlock;
    FirstItem = nullptr;
    EndItem = nullptr;
    std::memset(Buckets, 0, sizeof(Buckets));

    // One free record per segment, then the zero-length end record in a
    // segment of its own.
    FCacheItem* Last = nullptr;
    for (INT Segment = 0; Segment <= Segments; Segment++)
    {
        const SQWORD Offset = Segment < Segments ? static_cast<SQWORD>(Segment) * SegmentSize : MemorySize;
        CreateNewFreeSpace(Memory + Offset, nullptr, Last, nullptr, Segment);
        Last = Last ? Last->NextInMemory : FirstItem;
    }
    EndItem = Last;

    IsInitialized = 1;
    CheckState();
}

void FMemCache::Exit(UBOOL FreeMemory)
{
    if (!IsInitialized)
        return;
    CheckState();
    appFree(ItemBlock);
    if (FreeMemory)
        appFree(Memory);

    // Nothing may reach the freed records any more.
    IsInitialized = 0;
    LastFoundId = 0;
    LastFoundItem = nullptr;
    ItemBlock = FirstItem = EndItem = SpareItems = nullptr;
    std::memset(Buckets, 0, sizeof(Buckets));
    Memory = nullptr;
}

BYTE* FMemCache::Get(QWORD Id, FCacheItem*& Item, INT Alignment)
{
    RequireInitialized("Get");
    if (!IsPowerOfTwo(Alignment))
        appErrorf("Cache alignment %i is not a power of two", Alignment);

    // The memo answers repeated look-ups of one id without hashing; it does
    // not renew the stamp. The memo is empty when its item is null.
    if (Id == LastFoundId && LastFoundItem)
    {
        Item = LastFoundItem;
        Item->Lock();
        return reinterpret_cast<BYTE*>(AlignAddress(Item->Data, Alignment));
    }
    for (FCacheItem* Hashed = Buckets[Hash(Id)]; Hashed; Hashed = Hashed->NextInBucket)
    {
        if (Hashed->Id == Id)
        {
            LastFoundId = Id;
            LastFoundItem = Hashed;
            Item = Hashed;
            Hashed->Stamp = static_cast<_WORD>(TickCount);
            Hashed->Lock();
            return reinterpret_cast<BYTE*>(AlignAddress(Hashed->Data, Alignment));
        }
    }
    return nullptr;
}

BYTE* FMemCache::Create(QWORD Id, FCacheItem*& Item, INT Size, INT Alignment, INT Pad)
{
    RequireInitialized("Create");
    // Id 0 marks free space; a negative size would run the item backwards.
    if (Id == 0 || Size < 0 || Pad < 0 || !IsPowerOfTwo(Alignment))
        appErrorf("Cache create of %08X.%08X refused: Size=%i Pad=%i Align=%i", High(Id), Low(Id), Size, Pad,
                  Alignment);

    // Records may be evicted below; the memo is set again at the end.
    LastFoundId = 0;
    LastFoundItem = nullptr;

    // Find the cheapest window F..L that has room and lies in one segment:
    // L walks every record, and F follows as long as the window still fits.
    // F never passes L, so even an empty request takes a real window. A
    // window holding a lock costs at least LockWeight and never qualifies.
    const SQWORD Need = static_cast<SQWORD>(Size) + Pad;
    SQWORD BestCost = LockWeight;
    SQWORD WindowCost = 0;
    FCacheItem* BestFirst = nullptr;
    FCacheItem* BestLast = nullptr;
    FCacheItem* First = FirstItem;
    uintptr_t Start = AlignAddress(First->Data, Alignment);
    for (FCacheItem* Last = FirstItem; Last != EndItem;)
    {
        FCacheItem* const AfterLast = Last->NextInMemory;
        WindowCost += Last->Cost;
        const uintptr_t End = reinterpret_cast<uintptr_t>(AfterLast->Data);
        while (First != AfterLast && static_cast<SQWORD>(End - Start) >= Need)
        {
            if (WindowCost < BestCost && First->Segment == Last->Segment)
            {
                BestFirst = First;
                BestLast = Last;
                BestCost = WindowCost;
            }
            WindowCost -= First->Cost;
            First = First->NextInMemory;
            Start = AlignAddress(First->Data, Alignment);
        }
        Last = AfterLast;
    }

    if (!BestFirst)
    {
        INT NumLocked = 0;
        SQWORD BytesLocked = 0;
        SQWORD BytesTotal = 0;
        for (FCacheItem* Walk = FirstItem; Walk != EndItem; Walk = Walk->NextInMemory)
        {
            if (IsLocked(Walk))
            {
                NumLocked++;
                BytesLocked += PieceSize(Walk);
            }
            BytesTotal += PieceSize(Walk);
        }
        appErrorf("Create %08x.%08X failed: Size=%i Pad=%i Align=%i NumLocked=%i BytesLocked=%i/%i", High(Id),
                  Low(Id), Size, Pad, Alignment, NumLocked, static_cast<INT>(BytesLocked),
                  static_cast<INT>(BytesTotal));
    }

    // Evict the window: its records after the first go back to the spare
    // list, and the first one spans it all.
    for (FCacheItem* Evict = BestLast; Evict != BestFirst;)
    {
        FCacheItem* Prev = Evict->PrevInMemory;
        if (Evict->Id)
            Unhash(Evict);
        UnlinkToSpare(Evict);
        Evict = Prev;
    }
    FCacheItem* New = BestFirst;
    if (New->Id)
        Unhash(New);

    // The new item starts locked, with its size alone as the cost.
    New->Stamp = static_cast<_WORD>(TickCount);
    New->Id = Id;
    New->Cost = Size;
    New->Lock();
    FCacheItem*& Bucket = Buckets[Hash(Id)];
    New->NextInBucket = Bucket;
    Bucket = New;
    BYTE* const Aligned = New->Data + (AlignAddress(New->Data, Alignment) - reinterpret_cast<uintptr_t>(New->Data));

    // The bytes behind the item (the pad among them) become free space when a
    // record is left to hold them; else they stay in the item.
    FCacheItem* Next = New->NextInMemory;
    if (SpareItems && Aligned + Size < Next->Data)
        CreateNewFreeSpace(Aligned + Size, Next->Data, New, Next, New->Segment);

    // A gap in front of the aligned start stays inside the item; only an
    // alignment coarser than the gap limit can make a gap this long.
    if (SpareItems && Aligned - New->Data >= MaxAlignmentGap)
        appErrorf("Bizarre cache alignment");

    Item = New;
    LastFoundId = Id;
    LastFoundItem = New;
    return Aligned;
}

void FMemCache::Flush(QWORD Id, DWORD Mask, UBOOL IgnoreLocked)
{
    LastFoundId = 0;
    LastFoundItem = nullptr;
    if (!IsInitialized)
        return;
    if (Id == 0)
        Mask = 0;

    if (Mask == 0xFFFFFFFFu)
    {
        FCacheItem* Item = Buckets[Hash(Id)];
        while (Item && Item->Id != Id)
            Item = Item->NextInBucket;
        if (!Item)
            return;
        if (IsLocked(Item))
        {
            if (!IgnoreLocked)
                appErrorf("Flushed locked cache object %08X.%08X", High(Item->Id), Low(Item->Id));
            return;
        }
        Unhash(Item);
        Item->Id = 0;
        Item->Cost = 0;
        Item->Stamp = 0;
        MergeFree(Item);
        return;
    }

    // Only the low 32 bits of the ids take part.
    const QWORD WideMask = Mask;
    for (FCacheItem* Item = FirstItem; Item != EndItem; Item = Item->NextInMemory)
    {
        if (!Item->Id || (Item->Id & WideMask) != (Id & WideMask))
            continue;
        if (IsLocked(Item))
        {
            if (!IgnoreLocked)
                appErrorf("Flushed locked cache object %08X.%08X", High(Item->Id), Low(Item->Id));
            continue;
        }
        Unhash(Item);
        Item->Id = 0;
        Item->Cost = 0;
        Item->Stamp = 0;
        Item = MergeFree(Item);
    }
}

void FMemCache::Tick()
{
    RequireInitialized("Tick");
    LastFoundId = 0;
    LastFoundItem = nullptr;

    // Items not asked for since the last tick lose 1/32 of their cost. The
    // stamps hold 16 bits of the tick count, so they are compared modulo
    // 2^16: an item found this frame never ages, however long the game runs.
    const _WORD Now = static_cast<_WORD>(TickCount);
    for (FCacheItem* Item = FirstItem; Item != EndItem; Item = Item->NextInMemory)
        if (Item->Id && Item->Stamp != Now)
            Item->Cost -= Item->Cost >> 5;
    TickCount = static_cast<INT>(static_cast<DWORD>(TickCount) + 1u);
}

UBOOL FMemCache::Exec(const char*, FOutputDevice&)
{
    return 0;
}

void FMemCache::CheckState()
{
    if (!IsInitialized)
        return;

    INT Records = 0;
    INT Hashed = 0;
    CheckCache(FirstItem && FirstItem->Data == Memory && !FirstItem->PrevInMemory, "first item");
    for (FCacheItem* Item = FirstItem; Item != EndItem; Item = Item->NextInMemory)
    {
        CheckCache(++Records < ItemCount, "item list does not reach the end item");
        FCacheItem* Next = Item->NextInMemory;
        CheckCache(Next && Next->PrevInMemory == Item, "item list links");
        CheckCache(Next->Data >= Item->Data && Next->Segment >= Item->Segment, "item list order");
        if (Item->Id == 0)
        {
            CheckCache(Item->Cost == 0 && Item->Stamp == 0 && !Item->NextInBucket, "free item fields");
            CheckCache(Next->Id != 0 || Next->Segment != Item->Segment, "free items not merged");
        }
        else
        {
            Hashed++;
            FCacheItem* Chain = Buckets[Hash(Item->Id)];
            while (Chain && Chain != Item)
                Chain = Chain->NextInBucket;
            CheckCache(Chain == Item, "item missing from its hash chain");
        }
    }
    CheckCache(EndItem && EndItem->Id == 0 && !EndItem->NextInMemory && EndItem->Data == Memory + MemorySize,
               "end item");
    Records++;

    for (FCacheItem* Spare = SpareItems; Spare; Spare = Spare->NextInMemory)
        CheckCache(++Records <= ItemCount, "more records than the cache holds");
    CheckCache(Records == ItemCount, "records lost");

    INT Chained = 0;
    for (INT Bucket = 0; Bucket < HashCount; Bucket++)
        for (FCacheItem* Chain = Buckets[Bucket]; Chain; Chain = Chain->NextInBucket)
        {
            CheckCache(++Chained <= Hashed, "more hashed records than items");
            CheckCache(Chain->Id != 0 && Hash(Chain->Id) == static_cast<DWORD>(Bucket), "hash chain entry");
        }
    CheckCache(Chained == Hashed, "hash chains");
}

void FMemCache::CreateNewFreeSpace(BYTE* Start, BYTE* End, FCacheItem* Prev, FCacheItem* Next, INT Segment)
{
    (void)End;
    if (Prev && Prev->Id == 0 && Prev->Segment == Segment)
        return;
    if (Next && Next->Id == 0 && Next->Segment == Segment)
    {
        Next->Data = Start;
        return;
    }
    FCacheItem* Free = SpareItems;
    if (!Free)
        appErrorf("Cache has no spare item record");
    SpareItems = Free->NextInMemory;
    Free->Id = 0;
    Free->Data = Start;
    Free->Stamp = 0;
    Free->Segment = static_cast<BYTE>(Segment);
    Free->Cost = 0;
    Free->NextInBucket = nullptr;
    Free->PrevInMemory = Prev;
    Free->NextInMemory = Next;
    if (Prev)
        Prev->NextInMemory = Free;
    else
        FirstItem = Free;
    if (Next)
        Next->PrevInMemory = Free;
}

void FMemCache::Unhash(FCacheItem* Item)
{
    for (FCacheItem** Link = &Buckets[Hash(Item->Id)]; *Link; Link = &(*Link)->NextInBucket)
    {
        if (*Link == Item)
        {
            *Link = Item->NextInBucket;
            Item->NextInBucket = nullptr;
            return;
        }
    }
    appErrorf("Unhashed item");
}

FMemCache::FCacheItem* FMemCache::MergeFree(FCacheItem* Item)
{
    FCacheItem* Prev = Item->PrevInMemory;
    if (Prev && Prev->Id == 0 && Prev->Segment == Item->Segment)
    {
        UnlinkToSpare(Item);
        Item = Prev;
    }
    FCacheItem* Next = Item->NextInMemory;
    if (Next && Next->Id == 0 && Next->Segment == Item->Segment)
        UnlinkToSpare(Next);
    return Item;
}

void FMemCache::UnlinkToSpare(FCacheItem* Item)
{
    FCacheItem* Prev = Item->PrevInMemory;
    FCacheItem* Next = Item->NextInMemory;
    if (Prev)
        Prev->NextInMemory = Next;
    else
        FirstItem = Next;
    if (Next)
        Next->PrevInMemory = Prev;
    Item->PrevInMemory = nullptr;
    Item->NextInBucket = nullptr;
    Item->NextInMemory = SpareItems;
    SpareItems = Item;
}
