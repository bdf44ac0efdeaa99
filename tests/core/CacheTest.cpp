#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/FMalloc.h"
#include "core/FOutputDevice.h"
#include "core/XnCache.h"
#include "core/XnNames.h"

namespace
{
using FCacheItem = FMemCache::FCacheItem;
constexpr INT W = FMemCache::LockWeight;

// Cache memory the tests hand in, so offsets are predictable.
alignas(512) BYTE TestMemory[4096];

// The guarded error device of a running game never comes back: this one
// records the message and throws it.
struct FFatal
{
    std::string Text;
    EName Event;
};
class FThrowingError : public FOutputDeviceError
{
public:
    void Serialize(const char* V, EName Event) override { throw FFatal{V, Event}; }
    void HandleError() override {}
};

// Installs the throwing device for the lifetime of a test.
class FErrorScope
{
public:
    FErrorScope() : Saved(GError) { GError = &Device; }
    ~FErrorScope() { GError = Saved; }

private:
    FThrowingError Device;
    FOutputDeviceError* Saved;
};

// Runs Body and answers the fatal error it reported ("" for none).
template <typename F>
std::string FatalOf(F&& Body)
{
    FErrorScope Scope;
    try
    {
        Body();
    }
    catch (const FFatal& Fatal)
    {
        EXPECT_EQ(Fatal.Event, NAME_Critical);
        return Fatal.Text;
    }
    return "";
}

// One record in address order, as offsets into the cache memory.
struct FPiece
{
    INT Offset;
    INT Length;
    QWORD Id;
    INT Segment;
    bool operator==(const FPiece&) const = default;
};
std::ostream& operator<<(std::ostream& Out, const FPiece& P)
{
    return Out << "{" << P.Offset << "," << P.Length << ",0x" << std::hex << P.Id << std::dec << "," << P.Segment
               << "}";
}

class CacheTest : public ::testing::Test
{
protected:
    std::unique_ptr<FMemCache> Cache = std::make_unique<FMemCache>();
    BYTE* Base = TestMemory;

    void Init(INT Size, INT Items, INT SegmentSize = 0, INT Offset = 0)
    {
        Base = TestMemory + Offset;
        Cache->Init(Size, Items, Base, SegmentSize);
    }
    void TearDown() override
    {
        if (Cache->IsInitialized)
        {
            Cache->CheckState();
            Cache->Exit(0);
        }
    }

    // Creates an item and releases its lock; answers its record.
    FCacheItem* Add(QWORD Id, INT Size)
    {
        FCacheItem* Item = nullptr;
        Cache->Create(Id, Item, Size, 16, 0);
        Item->Unlock();
        return Item;
    }
    FCacheItem* Find(QWORD Id)
    {
        FCacheItem* Item = nullptr;
        if (!Cache->Get(Id, Item, 16))
            return nullptr;
        Item->Unlock();
        return Item;
    }
    std::vector<FPiece> Pieces()
    {
        std::vector<FPiece> Result;
        for (FCacheItem* Item = Cache->FirstItem; Item != Cache->EndItem; Item = Item->NextInMemory)
            Result.push_back({static_cast<INT>(Item->Data - Base), static_cast<INT>(Item->NextInMemory->Data - Item->Data),
                              Item->Id, Item->Segment});
        return Result;
    }
    int Spares()
    {
        int Count = 0;
        for (FCacheItem* Item = Cache->SpareItems; Item; Item = Item->NextInMemory)
            Count++;
        return Count;
    }
};
} // namespace

/*-----------------------------------------------------------------------------
    Set-up and shut-down.
-----------------------------------------------------------------------------*/

TEST_F(CacheTest, InitTilesTheMemoryWithOneFreePieceAndAnEndRecord)
{
    Init(1000, 8);
    EXPECT_EQ(Pieces(), (std::vector<FPiece>{{0, 1000, 0, 0}}));
    EXPECT_EQ(Cache->EndItem->Data, Base + 1000);
    EXPECT_EQ(Cache->EndItem->Segment, 1);
    EXPECT_EQ(Spares(), 6);
    EXPECT_EQ(Cache->IsInitialized, 1u);
}

TEST_F(CacheTest, InitCutsSegmentsAndTheLastOneIsShort)
{
    Init(250, 8, 100);
    EXPECT_EQ(Pieces(), (std::vector<FPiece>{{0, 100, 0, 0}, {100, 100, 0, 1}, {200, 50, 0, 2}}));
    EXPECT_EQ(Cache->EndItem->Segment, 3);
    EXPECT_EQ(Spares(), 4);
}

TEST(Cache, InitAllocatesTaggedBlocksAndExitFreesThem)
{
    // Forwards to the installed allocator and records the cache's own blocks
    // in fixed storage (operator new comes back here).
    struct FRecordingMalloc : FMalloc
    {
        FMalloc* Inner = GMalloc;
        void* Blocks[2] = {};
        bool Freed[2] = {};
        void* Malloc(unsigned int Size, const char* Tag) override
        {
            void* Block = Inner->Malloc(Size, Tag);
            for (int Index = 0; Index < 2; Index++)
                if (std::strcmp(Tag, Index ? "CacheItems" : "CacheMemory") == 0)
                {
                    Blocks[Index] = Block;
                    Freed[Index] = false;
                }
            return Block;
        }
        void* Realloc(void* Block, unsigned int Size, const char* Tag) override { return Inner->Realloc(Block, Size, Tag); }
        void Free(void* Block) override
        {
            for (int Index = 0; Index < 2; Index++)
                Freed[Index] |= Block == Blocks[Index];
            Inner->Free(Block);
        }
    };
    FRecordingMalloc Recording;
    FMalloc* Saved = GMalloc;
    GMalloc = &Recording;
    FMemCache* Cache = new FMemCache;

    Cache->Init(131072, 1024, nullptr, 0);
    EXPECT_EQ(Cache->Memory, Recording.Blocks[0]);
    EXPECT_EQ(Cache->ItemBlock, Recording.Blocks[1]);
    Cache->Exit(1);
    EXPECT_TRUE(Recording.Freed[0] && Recording.Freed[1]);
    EXPECT_EQ(Cache->IsInitialized, 0u);
    Cache->Exit(1); // a second exit does nothing

    // Memory handed in stays with its owner when FreeMemory is 0.
    Recording.Blocks[0] = TestMemory;
    Recording.Freed[0] = false;
    Cache->Init(1024, 4, TestMemory, 0);
    Cache->Exit(0);
    EXPECT_TRUE(Recording.Freed[1]);
    EXPECT_FALSE(Recording.Freed[0]);

    delete Cache;
    GMalloc = Saved;
}

TEST(Cache, InitRefusesSizesItCannotHold)
{
    struct FCase
    {
        INT Size, Items, SegmentSize;
    };
    const FCase Cases[] = {
        {-1, 8, 0},    // negative memory
        {0, 8, 0},     // no memory
        {1000, 1, 0},  // no room for the end record
        {250, 3, 100}, // three segments and the end record need four records
        {1000, 8, -1}, // negative segment size
        {300, 400, 1}, // 300 segments: their numbers do not fit in a byte
        {1000, 0x7FFFFFFF, 0},
    };
    for (const FCase& Case : Cases)
    {
        FMemCache* Cache = new FMemCache;
        EXPECT_EQ(FatalOf([&] { Cache->Init(Case.Size, Case.Items, TestMemory, Case.SegmentSize); }),
                  "Cache init refused: MemorySize=" + std::to_string(Case.Size) +
                      " MaxItems=" + std::to_string(Case.Items) + " SegmentSize=" + std::to_string(Case.SegmentSize));
        EXPECT_EQ(Cache->IsInitialized, 0u);
        delete Cache;
    }
}

TEST(Cache, GlobalCacheStartsUninitialisedAndServesTheEnginesUse)
{
    EXPECT_EQ(GCache.IsInitialized, 0u);
    FCacheItem* Item = nullptr;
    // Before Init and after Exit every use is a fatal error naming it.
    auto Uses = [&](const char* When) {
        SCOPED_TRACE(When);
        EXPECT_EQ(FatalOf([&] { GCache.Create(0x1E0, Item, 64, 16, 0); }), "Cache Create called before Init or after Exit");
        EXPECT_EQ(FatalOf([&] { GCache.Get(0x1E0, Item, 16); }), "Cache Get called before Init or after Exit");
        EXPECT_EQ(FatalOf([&] { GCache.Tick(); }), "Cache Tick called before Init or after Exit");
    };
    Uses("before Init");
    GCache.Init(131072, 1024, nullptr, 0);
    BYTE* Data = GCache.Create(0x1E0, Item, 4096, 16, 0);
    std::memset(Data, 0x5A, 4096);
    Item->Unlock();
    EXPECT_EQ(GCache.Get(0x1E0, Item, 16), Data);
    Item->Unlock();
    GCache.Tick();
    GCache.Flush(0, 0xFFFFFFFFu, 0);
    EXPECT_EQ(GCache.Get(0x1E0, Item, 16), nullptr);
    GCache.Exit(1);
    EXPECT_EQ(GCache.IsInitialized, 0u);
    Uses("after Exit");
}

TEST_F(CacheTest, ExecAnswersNoCommand)
{
    Init(1000, 8);
    struct FRecord : FOutputDevice
    {
        int Lines = 0;
        void Serialize(const char*, EName) override { Lines++; }
    } Out;
    EXPECT_EQ(Cache->Exec("FLUSH", Out), 0u);
    EXPECT_EQ(Cache->Exec("", Out), 0u);
    EXPECT_EQ(Out.Lines, 0);
}

/*-----------------------------------------------------------------------------
    Locks, the memo and ageing.
-----------------------------------------------------------------------------*/

TEST_F(CacheTest, EveryGetTakesOneLockAndEachUnlockReleasesOne)
{
    Init(1024, 8);
    FCacheItem* Item = nullptr;
    BYTE* Data = Cache->Create(0x101, Item, 100, 16, 0);
    EXPECT_EQ(Data, Base);
    EXPECT_EQ(Item->Cost, 100 + W);
    Item->Unlock();

    FCacheItem* First = nullptr;
    FCacheItem* Second = nullptr;
    EXPECT_EQ(Cache->Get(0x101, First, 16), Data);
    EXPECT_EQ(Cache->Get(0x101, Second, 16), Data);
    EXPECT_EQ(First, Item);
    EXPECT_EQ(Second, Item);
    EXPECT_EQ(Item->Cost, 100 + 2 * W);
    Item->Unlock();
    EXPECT_GE(Item->Cost, W); // still locked
    Item->Unlock();
    EXPECT_EQ(Item->Cost, 100);
}

TEST_F(CacheTest, MemoAnswersRepeatsUntilTickOrFlush)
{
    Init(1024, 8);
    FCacheItem* Item = nullptr;
    Cache->Create(0x201, Item, 64, 16, 0);
    EXPECT_EQ(Cache->LastFoundId, 0x201u);
    EXPECT_EQ(Cache->LastFoundItem, Item);

    // Answered from the memo even with the hash chain gone.
    FCacheItem* Saved = Cache->Buckets[FMemCache::Hash(0x201)];
    Cache->Buckets[FMemCache::Hash(0x201)] = nullptr;
    FCacheItem* Found = nullptr;
    EXPECT_EQ(Cache->Get(0x201, Found, 16), Base);
    EXPECT_EQ(Found, Item);
    Cache->Buckets[FMemCache::Hash(0x201)] = Saved;
    Item->Unlock();
    Item->Unlock();

    Cache->Tick();
    EXPECT_EQ(Cache->LastFoundItem, nullptr);
    EXPECT_EQ(Find(0x201), Item);
    EXPECT_EQ(Cache->LastFoundItem, Item);
    Cache->Flush(0x999, 0xFFFFFFFFu, 0); // even a flush that frees nothing
    EXPECT_EQ(Cache->LastFoundId, 0u);
    EXPECT_EQ(Cache->LastFoundItem, nullptr);

    // The reserved id 0 never matches, even with the memo empty.
    FCacheItem* Untouched = Item;
    EXPECT_EQ(Cache->Get(0, Untouched, 16), nullptr);
    EXPECT_EQ(Untouched, Item);

    // On a cache that is not initialised, a flush only clears the memo.
    FMemCache* Other = new FMemCache;
    Other->LastFoundId = 5;
    Other->Flush(0, 0, 0);
    EXPECT_EQ(Other->LastFoundId, 0u);
    delete Other;
}

TEST_F(CacheTest, LockCountSaturatesInsteadOfOverflowing)
{
    Init(1024, 8);
    FCacheItem* Item = Add(0x301, 100);
    FCacheItem* Found = nullptr;
    for (int Lock = 0; Lock < 200; Lock++)
        Cache->Get(0x301, Found, 16);
    EXPECT_EQ(Item->Cost, 0x7FFFFFFF);

    // The count is lost, so the item stays locked: it is neither flushed nor
    // evicted while someone may still use it.
    for (int Lock = 0; Lock < 200; Lock++)
        Item->Unlock();
    EXPECT_EQ(Item->Cost, 0x7FFFFFFF);
    Cache->Flush(0, 0, 1);
    EXPECT_EQ(Find(0x301), Item);
    Cache->Tick();
    EXPECT_EQ(FatalOf([&] { Cache->Create(0x302, Found, 1024, 16, 0); }).rfind("Create 00000000.00000302 failed", 0), 0u);

    // Ageing brings it down again once nobody asks for it.
    int Ticks = 0;
    while (Item->Cost >= W && Ticks < 1000)
    {
        Cache->Tick();
        Ticks++;
    }
    EXPECT_LT(Ticks, 200);
    Cache->Flush(0x301, 0xFFFFFFFFu, 0);
    EXPECT_EQ(Find(0x301), nullptr);

    // Unlocks beyond the locks taken do not wrap around either.
    Item = Add(0x303, 16);
    for (int Unlock = 0; Unlock < 300; Unlock++)
        Item->Unlock();
    EXPECT_LT(Item->Cost, 0);
    Cache->Tick();
}

TEST_F(CacheTest, AgeingTakesAThirtySecondOfUnusedCosts)
{
    Init(4096, 16);
    FCacheItem* Big = Add(0x401, 1000);
    FCacheItem* Small = Add(0x402, 31);
    FCacheItem* Used = Add(0x403, 1000);

    Cache->Tick(); // created this frame: no ageing yet
    EXPECT_EQ(Big->Cost, 1000);
    for (int Tick = 0; Tick < 100; Tick++)
    {
        Find(0x403);
        Cache->Tick();
    }
    EXPECT_EQ(Used->Cost, 1000); // found every frame
    EXPECT_EQ(Small->Cost, 31);  // 31 >> 5 is 0: never decays

    // The first aged tick takes 1000 >> 5 = 31.
    Big->Cost = 1000;
    Cache->Tick();
    EXPECT_EQ(Big->Cost, 969);
}

TEST_F(CacheTest, AgeingComparesStampsModulo65536)
{
    Init(4096, 16);
    Cache->TickCount = 0x1FFFF;
    FCacheItem* Item = Add(0x501, 1000);
    EXPECT_EQ(Item->Stamp, 0xFFFF);
    Cache->Tick(); // stamped this frame: no ageing, though 0xFFFF < 0x1FFFF
    EXPECT_EQ(Item->Cost, 1000);
    EXPECT_EQ(Find(0x501), Item);
    EXPECT_EQ(Item->Stamp, 0);
    Cache->Tick(); // found in the frame the counter's low bits wrapped
    EXPECT_EQ(Item->Cost, 1000);
    Cache->Tick();
    EXPECT_EQ(Item->Cost, 969);

    // The tick counter itself wraps without overflow.
    Cache->TickCount = 0x7FFFFFFF;
    Find(0x501);
    Cache->Tick();
    EXPECT_EQ(Cache->TickCount, static_cast<INT>(0x80000000u));
    EXPECT_EQ(Item->Cost, 969);
}

/*-----------------------------------------------------------------------------
    Creating and evicting.
-----------------------------------------------------------------------------*/

TEST_F(CacheTest, FreeSpaceBeatsItemsAndTheWindowEndingFirstWins)
{
    Init(1024, 16);
    for (QWORD Id = 1; Id <= 5; Id++)
        Add(Id << 8, Id == 5 ? 512 : 128);
    Cache->Flush(2 << 8, 0xFFFFFFFFu, 0);
    Cache->Flush(4 << 8, 0xFFFFFFFFu, 0);
    EXPECT_EQ(Pieces(), (std::vector<FPiece>{
                            {0, 128, 0x100, 0}, {128, 128, 0, 0}, {256, 128, 0x300, 0}, {384, 128, 0, 0},
                            {512, 512, 0x500, 0}}));

    FCacheItem* Item = nullptr;
    EXPECT_EQ(Cache->Create(0x600, Item, 100, 16, 0), Base + 128);
    Item->Unlock();
    EXPECT_EQ(Cache->Create(0x700, Item, 128, 16, 0), Base + 384);
    Item->Unlock();
    EXPECT_EQ(Pieces(), (std::vector<FPiece>{{0, 128, 0x100, 0},
                                             {128, 100, 0x600, 0},
                                             {228, 28, 0, 0},
                                             {256, 128, 0x300, 0},
                                             {384, 128, 0x700, 0},
                                             {512, 512, 0x500, 0}}));
}

TEST_F(CacheTest, EvictsTheCheapestRunOfUnlockedItems)
{
    Init(1024, 16);
    Add(0x100, 256);
    Add(0x200, 256);
    Add(0x300, 256);
    Add(0x400, 256);
    // 0x100 and 0x300 are asked for every frame, 0x200 and 0x400 age.
    for (int Tick = 0; Tick < 10; Tick++)
    {
        Find(0x100);
        Find(0x300);
        Cache->Tick();
    }
    // Equal costs: the window that ends first wins.
    FCacheItem* Item = nullptr;
    EXPECT_EQ(Cache->Create(0x500, Item, 256, 16, 0), Base + 256);
    EXPECT_EQ(Find(0x200), nullptr);
    EXPECT_NE(Find(0x400), nullptr);

    // A run of two cheap neighbours is one window; the locked 0x500 is never
    // part of one, so 0x300 and 0x400 go.
    EXPECT_EQ(Cache->Create(0x600, Item, 400, 16, 0), Base + 512);
    EXPECT_EQ(Find(0x300), nullptr);
    EXPECT_EQ(Find(0x400), nullptr);
    EXPECT_EQ(Pieces(), (std::vector<FPiece>{{0, 256, 0x100, 0}, {256, 256, 0x500, 0}, {512, 400, 0x600, 0},
                                             {912, 112, 0, 0}}));
    Cache->Flush(0, 0, 1);
}

TEST_F(CacheTest, CreateFailsWhenOnlyLockedItemsCouldMakeRoom)
{
    Init(1024, 16);
    FCacheItem* Item = nullptr;
    Cache->Create(0x100, Item, 512, 16, 0);
    Cache->Create(0x7700000200ull, Item, 256, 16, 0);
    Add(0x300, 256);
    EXPECT_EQ(FatalOf([&] { Cache->Create(0xAB00000400ull, Item, 300, 16, 8); }),
              "Create 000000ab.00000400 failed: Size=300 Pad=8 Align=16 NumLocked=2 BytesLocked=768/1024");

    // Locks of an empty request: every window holds a lock, and none may start
    // past its own end.
    Cache->Flush(0x300, 0xFFFFFFFFu, 0);
    Cache->Create(0x300, Item, 256, 16, 0);
    EXPECT_EQ(FatalOf([&] { Cache->Create(0x500, Item, 0, 16, 0); }),
              "Create 00000000.00000500 failed: Size=0 Pad=0 Align=16 NumLocked=3 BytesLocked=1024/1024");
    EXPECT_EQ(Pieces(), (std::vector<FPiece>{{0, 512, 0x100, 0}, {512, 256, 0x7700000200ull, 0}, {768, 256, 0x300, 0}}));
    Cache->CheckState();
    Cache->Flush(0, 0, 1);
}

TEST_F(CacheTest, EmptyRequestTakesFreeSpace)
{
    Init(256, 8);
    FCacheItem* Item = nullptr;
    Cache->Create(0x100, Item, 128, 16, 0);
    EXPECT_EQ(Cache->Create(0x200, Item, 0, 16, 0), Base + 128);
    EXPECT_EQ(Pieces(), (std::vector<FPiece>{{0, 128, 0x100, 0}, {128, 0, 0x200, 0}, {128, 128, 0, 0}}));
    Cache->Flush(0, 0, 1);
}

TEST_F(CacheTest, PadCountsInTheSearchButIsNotKept)
{
    Init(1024, 8);
    FCacheItem* Item = nullptr;
    Cache->Create(0x100, Item, 100, 16, 900);
    EXPECT_EQ(Item->Cost, 100 + W);
    EXPECT_EQ(Pieces(), (std::vector<FPiece>{{0, 100, 0x100, 0}, {100, 924, 0, 0}}));
    EXPECT_EQ(FatalOf([&] { Cache->Create(0x200, Item, 100, 16, 1000); }).rfind("Create 00000000.00000200 failed", 0),
              0u);
    Item->Unlock();
}

TEST_F(CacheTest, SegmentsHoldWholeItems)
{
    Init(320, 8, 128);
    FCacheItem* Item = nullptr;
    Add(0x100, 96);
    // The free 32 bytes of segment 0 and the next segment would fit together,
    // but a window never crosses a segment.
    EXPECT_EQ(Cache->Create(0x200, Item, 100, 16, 0), Base + 128);
    Item->Unlock();
    EXPECT_EQ(Pieces(), (std::vector<FPiece>{
                            {0, 96, 0x100, 0}, {96, 32, 0, 0}, {128, 100, 0x200, 1}, {228, 28, 0, 1}, {256, 64, 0, 2}}));
    // An item larger than a segment never fits, even with nothing locked.
    EXPECT_EQ(FatalOf([&] { Cache->Create(0xC01, Item, 130, 16, 0); }),
              "Create 00000000.00000C01 failed: Size=130 Pad=0 Align=16 NumLocked=0 BytesLocked=0/320");
    // Freed space merges only within its segment.
    Cache->Flush(0, 0, 0);
    EXPECT_EQ(Pieces(), (std::vector<FPiece>{{0, 128, 0, 0}, {128, 128, 0, 1}, {256, 64, 0, 2}}));
}

TEST_F(CacheTest, WithoutSpareRecordsTheItemKeepsItsTailAndGap)
{
    // Two records: the one free piece and the end record.
    Init(1020, 2, 0, 4);
    FCacheItem* Item = nullptr;
    BYTE* Data = Cache->Create(0x100, Item, 100, 16, 0);
    EXPECT_EQ(Data, TestMemory + 16);
    EXPECT_EQ(Pieces(), (std::vector<FPiece>{{0, 1020, 0x100, 0}}));
    Item->Unlock();
    // The next item takes the whole piece over.
    EXPECT_EQ(Cache->Create(0x200, Item, 500, 16, 0), TestMemory + 16);
    EXPECT_EQ(Find(0x100), nullptr);
    Item->Unlock();

    // With spare records the gap under 256 bytes still stays in the item,
    // and the tail is freed.
    Cache->Exit(0);
    Init(1020, 4, 0, 4);
    EXPECT_EQ(Cache->Create(0x100, Item, 100, 16, 0), TestMemory + 16);
    EXPECT_EQ(Pieces(), (std::vector<FPiece>{{0, 112, 0x100, 0}, {112, 908, 0, 0}}));
    Item->Unlock();
}

TEST_F(CacheTest, AlignmentGapsOf256BytesAreFatal)
{
    Init(2044, 8, 0, 4);
    FCacheItem* Item = nullptr;
    EXPECT_EQ(Cache->Create(0x100, Item, 64, 256, 0), TestMemory + 256); // gap of 252
    Item->Unlock();
    Cache->Flush(0, 0, 0);
    EXPECT_EQ(FatalOf([&] { Cache->Create(0x200, Item, 64, 512, 0); }), "Bizarre cache alignment");
}

TEST_F(CacheTest, BadArgumentsAreFatal)
{
    Init(1024, 8);
    FCacheItem* Item = nullptr;
    EXPECT_EQ(FatalOf([&] { Cache->Create(0, Item, 16, 16, 0); }),
              "Cache create of 00000000.00000000 refused: Size=16 Pad=0 Align=16");
    EXPECT_EQ(FatalOf([&] { Cache->Create(0x100, Item, -16, 16, 0); }),
              "Cache create of 00000000.00000100 refused: Size=-16 Pad=0 Align=16");
    EXPECT_EQ(FatalOf([&] { Cache->Create(0x100, Item, 16, 16, -1); }),
              "Cache create of 00000000.00000100 refused: Size=16 Pad=-1 Align=16");
    EXPECT_EQ(FatalOf([&] { Cache->Create(0x100, Item, 16, 12, 0); }),
              "Cache create of 00000000.00000100 refused: Size=16 Pad=0 Align=12");
    EXPECT_EQ(FatalOf([&] { Cache->Get(0x100, Item, 0); }), "Cache alignment 0 is not a power of two");
    EXPECT_EQ(Pieces(), (std::vector<FPiece>{{0, 1024, 0, 0}}));
}

/*-----------------------------------------------------------------------------
    Flushing.
-----------------------------------------------------------------------------*/

TEST_F(CacheTest, FlushingOneItemFreesAndMergesIt)
{
    Init(1024, 8);
    Add(0x100, 256);
    Add(0x200, 256);
    Add(0x300, 256);
    EXPECT_EQ(Spares(), 3);
    Cache->Flush(0x200, 0xFFFFFFFFu, 0);
    EXPECT_EQ(Pieces(), (std::vector<FPiece>{{0, 256, 0x100, 0}, {256, 256, 0, 0}, {512, 256, 0x300, 0}, {768, 256, 0, 0}}));
    Cache->Flush(0x999, 0xFFFFFFFFu, 0); // missing: nothing happens
    Cache->Flush(0x300, 0xFFFFFFFFu, 0); // joins both free neighbours
    EXPECT_EQ(Pieces(), (std::vector<FPiece>{{0, 256, 0x100, 0}, {256, 768, 0, 0}}));
    EXPECT_EQ(Spares(), 5);
    Cache->Flush(0x100, 0xFFFFFFFFu, 0);
    EXPECT_EQ(Pieces(), (std::vector<FPiece>{{0, 1024, 0, 0}}));
    EXPECT_EQ(Spares(), 6);
}

TEST_F(CacheTest, FlushingALockedItemIsFatalUnlessIgnored)
{
    Init(1024, 8);
    FCacheItem* Item = nullptr;
    Cache->Create(0x1200000345ull, Item, 64, 16, 0);
    for (const DWORD Mask : {0xFFFFFFFFu, 0xFFu})
    {
        EXPECT_EQ(FatalOf([&] { Cache->Flush(0x1200000345ull, Mask, 0); }),
                  "Flushed locked cache object 00000012.00000345");
        Cache->Flush(0x1200000345ull, Mask, 1);
    }
    EXPECT_EQ(FatalOf([&] { Cache->Flush(0, 0xFFFFFFFFu, 0); }), "Flushed locked cache object 00000012.00000345");
    Cache->Flush(0, 0xFFFFFFFFu, 1);
    EXPECT_EQ(Pieces(), (std::vector<FPiece>{{0, 64, 0x1200000345ull, 0}, {64, 960, 0, 0}}));
    Item->Unlock();
    Cache->Flush(0x1200000345ull, 0xFFFFFFFFu, 0);
    EXPECT_EQ(Pieces(), (std::vector<FPiece>{{0, 1024, 0, 0}}));
}

TEST_F(CacheTest, MaskedFlushesMatchTheLowWordsOnly)
{
    Init(2048, 16);
    const QWORD Ids[] = {0x121, 0x500000221ull, 0x322, 0x100000421ull, 0x200000421ull};
    for (QWORD Id : Ids)
        Add(Id, 64);

    // An exact flush compares all 64 bits.
    Cache->Flush(0x100000421ull, 0xFFFFFFFFu, 0);
    EXPECT_EQ(Find(0x100000421ull), nullptr);
    EXPECT_NE(Find(0x200000421ull), nullptr);

    // One kind of data, whatever the high words hold.
    Cache->Flush(0x21, 0xFF, 0);
    for (QWORD Id : Ids)
        EXPECT_EQ(Find(Id) != nullptr, Id == 0x322) << std::hex << Id;

    // Id 0 flushes everything unlocked, whatever the mask.
    Add(0x621, 64);
    FCacheItem* Locked = nullptr;
    Cache->Create(0x722, Locked, 64, 16, 0);
    Cache->Flush(0, 0xFFFFFFFFu, 1);
    EXPECT_EQ(Find(0x322), nullptr);
    EXPECT_EQ(Find(0x621), nullptr);
    Locked->Unlock();
    EXPECT_EQ(Pieces(), (std::vector<FPiece>{{0, 64, 0, 0}, {64, 64, 0x722, 0}, {128, 1920, 0, 0}}));
}

TEST_F(CacheTest, LostHashLinksAreReported)
{
    Init(1024, 8);
    FCacheItem* Item = Add(0x100, 64);
    Cache->Buckets[FMemCache::Hash(0x100)] = nullptr;
    EXPECT_EQ(FatalOf([&] { Cache->CheckState(); }), "Cache state broken: item missing from its hash chain");
    EXPECT_EQ(FatalOf([&] { Cache->Flush(0x100, 0xFF, 0); }), "Unhashed item");
    Cache->Buckets[FMemCache::Hash(0x100)] = Item;
}

/*-----------------------------------------------------------------------------
    Churn.
-----------------------------------------------------------------------------*/

// Random use against a model of what each item holds: every item keeps its
// bytes until it is evicted or flushed, and the lists stay whole.
TEST_F(CacheTest, ChurnKeepsEveryItemsBytes)
{
    for (const INT SegmentSize : {0, 1024})
    {
        Init(4096, 64, SegmentSize);
        std::map<QWORD, INT> Sizes;
        std::srand(7);
        for (int Step = 0; Step < 20000; Step++)
        {
            const QWORD Id = (static_cast<QWORD>(std::rand() % 4) << 32) | (static_cast<QWORD>(std::rand() % 96 + 1) << 8) | 0xE1;
            const BYTE Fill = static_cast<BYTE>(Id >> 8) ^ static_cast<BYTE>(Id >> 32);
            FCacheItem* Item = nullptr;
            BYTE* Data = Cache->Get(Id, Item, 16);
            if (Data)
            {
                ASSERT_TRUE(Sizes.count(Id));
                ASSERT_EQ(reinterpret_cast<uintptr_t>(Data) % 16, 0u);
                for (INT Index = 0; Index < Sizes[Id]; Index++)
                    ASSERT_EQ(Data[Index], Fill) << Step;
            }
            else
            {
                const INT Size = std::rand() % 300;
                Data = Cache->Create(Id, Item, Size, 16, 0);
                std::memset(Data, Fill, static_cast<size_t>(Size));
                Sizes[Id] = Size;
            }
            Item->Unlock();
            if (Step % 50 == 0)
                Cache->Tick();
            if (Step % 997 == 0)
                Cache->Flush(static_cast<QWORD>(std::rand() % 96 + 1) << 8, 0xFF00, 0);
            if (Step % 500 == 0)
                Cache->CheckState();
        }
        Cache->Exit(0);
    }
}
