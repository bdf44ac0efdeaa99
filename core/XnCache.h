// The memory cache: data its users can rebuild at any time, kept in one
// fixed block of memory under 64-bit ids, locked while in use and evicted,
// cheapest first, when room is needed. After Init it never allocates.
#pragma once

#include "core/CoreTypes.h"

class FOutputDevice;

class FMemCache
{
public:
    // Weight a lock adds to an item's cost; an item is locked while its cost
    // is at least this much.
    static constexpr INT LockWeight = 0x1000000;
    // Hash chains; an id's bucket comes from the low 32 bits only.
    static constexpr INT HashCount = 16384;
    // Gaps in front of an aligned item start at least this long are an error.
    static constexpr INT MaxAlignmentGap = 256;

    // One piece of the cache memory, in use or free. The piece runs from Data
    // up to the Data of the next record in address order.
    struct FCacheItem
    {
        QWORD Id;                  // the user's id; 0 for free space
        BYTE* Data;                // start of the piece
        _WORD Stamp;               // low 16 bits of the tick count when last created or found
        BYTE Segment;              // memory segment that holds the piece
        INT Cost;                  // size decayed with age, plus LockWeight per lock held
        FCacheItem* NextInMemory;  // next in address order; in the spare list, next spare
        FCacheItem* PrevInMemory;  // previous in address order
        FCacheItem* NextInBucket;  // next in the same hash chain

        // Releases one lock. A saturated cost has lost its lock count, so it
        // stays locked until ageing at the following ticks brings it down.
        void Unlock()
        {
            if (Cost == MaxCost)
                return;
            Cost = Cost >= MinCost + LockWeight ? Cost - LockWeight : MinCost;
        }

        // Adds one lock. The cost saturates rather than overflow: from the
        // 128th lock held at once it stays at its maximum, and the item stays
        // locked whatever Unlock is called.
        void Lock() { Cost = Cost <= MaxCost - LockWeight ? Cost + LockWeight : MaxCost; }

    private:
        static constexpr INT MaxCost = 0x7FFFFFFF;
        static constexpr INT MinCost = -0x7FFFFFFF - 1;
    };

    UBOOL IsInitialized = 0;
    INT TickCount = 0;                  // raised at every Tick, never reset by Init
    QWORD LastFoundId = 0;              // one-entry memo of the last item found or created
    FCacheItem* LastFoundItem = nullptr;
    FCacheItem* ItemBlock = nullptr;    // every record, allocated once
    FCacheItem* FirstItem = nullptr;    // first record in address order
    FCacheItem* EndItem = nullptr;      // zero-length record at the end of the memory
    FCacheItem* SpareItems = nullptr;   // unused records, linked through NextInMemory
    FCacheItem* Buckets[HashCount] = {};
    BYTE* Memory = nullptr;
    INT ItemCount = 0;
    INT MemorySize = 0;

    constexpr FMemCache() = default;

    // Takes MemorySize bytes (allocated when Memory is null) and MaxItems
    // records; SegmentSize 0 makes one segment, otherwise pieces never cross a
    // multiple of SegmentSize.
    void Init(INT InMemorySize, INT MaxItems, BYTE* InMemory, INT SegmentSize);
    // Frees the records, and the memory too when FreeMemory is set.
    void Exit(UBOOL FreeMemory);

    // The data of Id aligned to Alignment, with one lock taken on it; null
    // (and Item unchanged) when Id is not cached.
    BYTE* Get(QWORD Id, FCacheItem*& Item, INT Alignment);
    // Makes room for Size bytes (plus Pad during the search) by evicting the
    // cheapest run of unlocked items; the new item starts locked.
    BYTE* Create(QWORD Id, FCacheItem*& Item, INT Size, INT Alignment, INT Pad);
    // Frees Id exactly (Mask 0xFFFFFFFF), every item whose low 32 bits match
    // Id under Mask, or every item (Id 0).
    void Flush(QWORD Id, DWORD Mask, UBOOL IgnoreLocked);
    // Once a frame: ages the items nobody asked for.
    void Tick();
    // The cache answers no console command.
    UBOOL Exec(const char* Cmd, FOutputDevice& Ar);
    // Walks every list and chain and reports a broken invariant as a fatal
    // error; changes nothing.
    void CheckState();

    // Makes Start..(the next record) free space between Prev and Next in
    // Segment: grows Prev or Next when one of them is free there, else links
    // a spare record. Start..End is the piece; it always ends at Next.
    void CreateNewFreeSpace(BYTE* Start, BYTE* End, FCacheItem* Prev, FCacheItem* Next, INT Segment);

    static DWORD Hash(QWORD Id)
    {
        const DWORD L = static_cast<DWORD>(Id);
        return (L ^ (L >> 12) ^ (L >> 24)) & (HashCount - 1);
    }

private:
    // Get, Create and Tick before Init or after Exit: a fatal error naming
    // the call.
    void RequireInitialized(const char* Call) const;
    // Takes Item out of its hash chain; a missing item is a fatal error.
    void Unhash(FCacheItem* Item);
    // Joins a freed record with free neighbours of its segment; answers the
    // record that holds the piece now.
    FCacheItem* MergeFree(FCacheItem* Item);
    // Takes Item out of the address list and puts it at the head of the spare list.
    void UnlinkToSpare(FCacheItem* Item);
};

// The engine's cache.
extern FMemCache GCache;
