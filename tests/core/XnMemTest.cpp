/*
 * Exercises the memory layer: the allocator that stands for "not started yet", the global new and
 * delete operators, and the scratch stacks with their marks. The fixture puts a recording
 * allocator in front of the running one, and tests read its records to see which requests got
 * there. Released scratch chunks go to one static list used by every stack, so the fixture empties
 * it before and after a test. A test that pushes has to release its chunks to that list before
 * teardown.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "console/HostThread.h"
#include "core/FOutputDevice.h"
#include "core/XnMem.h"
#include "core/ps2malloc.h"

namespace
{
// Forwards to the allocator it replaces and records every call in fixed
// storage (it must not allocate itself: operator new comes back here).
class FCountingMalloc : public FMalloc
{
public:
    struct FCall
    {
        unsigned int Size;
        // Only the pointer is kept, so the tag text has to outlive the record.
        const char* Tag;
        void* Result;
    };

    // Must be set before this allocator is installed; Realloc and Free use it even while bFail is
    // on.
    FMalloc* Inner = nullptr;
    // While set, Malloc records the request and returns null. Realloc and Free still go through.
    bool bFail = false;
    static constexpr int MaxCalls = 4096;
    FCall Calls[MaxCalls];
    int NumCalls = 0;
    void* Freed[MaxCalls];
    int NumFreed = 0;

    void* Malloc(unsigned int Size, const char* Tag) override
    {
        void* Result = bFail ? nullptr : Inner->Malloc(Size, Tag);
        // A full record stops growing, but requests are still served. The same holds for Freed.
        if (NumCalls < MaxCalls)
            Calls[NumCalls++] = {Size, Tag, Result};
        return Result;
    }
    // Not recorded, so a block that moves here cannot be looked up by its new address.
    void* Realloc(void* Block, unsigned int Size, const char* Tag) override { return Inner->Realloc(Block, Size, Tag); }
    void Free(void* Block) override
    {
        if (NumFreed < MaxCalls)
            Freed[NumFreed++] = Block;
        Inner->Free(Block);
    }

    // Calls carrying the given tag (the result's own allocations excluded).
    std::vector<FCall> Tagged(const char* Tag) const
    {
        std::vector<FCall> Result;
        // push_back below allocates through operator new and so adds records while the loop runs.
        // Taking the count first keeps those out, and the fixed array means that the records being
        // read never move.
        const int Count = NumCalls;
        for (int Index = 0; Index < Count; Index++)
            if (std::strcmp(Calls[Index].Tag, Tag) == 0)
                Result.push_back(Calls[Index]);
        return Result;
    }
    // Blocks of calls with the given tag that were freed.
    int FreedTagged(const char* Tag) const
    {
        int Count = 0;
        // Matching goes by address: if two calls returned the same block, one free marks both as
        // freed.
        for (const FCall& Call : Tagged(Tag))
            Count += WasFreed(Call.Result);
        return Count;
    }
    // Returns the earliest call with this result, so an address handed out twice gives the older
    // record. The pointer stays valid for as long as the allocator object does.
    const FCall* Find(const void* Result) const
    {
        for (int Index = 0; Index < NumCalls; Index++)
            if (Calls[Index].Result == Result)
                return &Calls[Index];
        return nullptr;
    }
    // Looks through the whole record of frees. An address once freed still counts as freed after
    // it has been handed out again.
    bool WasFreed(void* Block) const
    {
        for (int Index = 0; Index < NumFreed; Index++)
            if (Freed[Index] == Block)
                return true;
        return false;
    }
};

// Installs a counting allocator over the running one for one test.
class CountingMallocTest : public ::testing::Test
{
protected:
    FCountingMalloc Counting;
    FMalloc* Saved = nullptr;

    void SetUp() override
    {
        // Goes through the old allocator, so chunks left from earlier tests are neither reused nor
        // recorded here.
        FMemStack::Exit();
        Saved = GMalloc;
        Counting.Inner = Saved;
        // Comes last: from here on ordinary allocations on this thread reach Counting, which needs
        // Inner by then.
        GMalloc = &Counting;
    }
    void TearDown() override
    {
        // Releases the test's chunks while the allocator that recorded them is still installed.
        // GMalloc has to be put back afterwards because Counting is destroyed with the fixture.
        FMemStack::Exit();
        GMalloc = Saved;
    }
};

// Collects every message written to it.
class FCaptureError : public FOutputDeviceError
{
public:
    std::vector<std::string> Lines;
    void Serialize(const char* V, EName) override { Lines.push_back(V); }
    // Does nothing, so a test carries on after a reported error.
    void HandleError() override {}
};

int CountUnused()
{
    int Count = 0;
    // The list is static, so this counts chunks released by any stack.
    for (FMemStack::FTaggedMemory* Chunk = FMemStack::UnusedChunks; Chunk; Chunk = Chunk->Link)
        Count++;
    return Count;
}
} // namespace

/*-----------------------------------------------------------------------------
    FMallocError.
-----------------------------------------------------------------------------*/

TEST(FMallocError, ReportsEveryUseThroughGError)
{
    FCaptureError Capture;
    FOutputDeviceError* SavedError = GError;
    GError = &Capture;

    FMallocError Error;
    int Dummy = 0;
    EXPECT_EQ(Error.Malloc(16, "Test"), nullptr);
    EXPECT_EQ(Error.Realloc(&Dummy, 16, "Test"), nullptr);
    Error.Free(&Dummy);
    Error.DumpAllocs(0);
    Error.HeapCheck();
    Error.Init();
    Error.Exit();
    // These stay silent.
    Error.DumpAllocsTag(nullptr);
    Error.MemDebugPush(15);
    Error.MemDebugPop();
    EXPECT_EQ(Error.MemDebugInfo(0), 0);
    EXPECT_EQ(Error.FreeExtraMem(), 0);

    // Restored before the comparison, since Capture is local to this test.
    GError = SavedError;
    const std::vector<std::string> Expected = {
        "Called appMalloc before memory init",     "Called appRealloc before memory init",
        "Called appFree before memory init",       "Called appDumpAllocs before memory init",
        "Called appHeapCheck before memory init",  "Called FMallocError::Init before memory init",
        "Called FMallocError::Exit before memory init",
    };
    // Compares the whole list, so order matters and a message from one of the silent calls would
    // fail too.
    EXPECT_EQ(Capture.Lines, Expected);
}

/*-----------------------------------------------------------------------------
    Global operators.
-----------------------------------------------------------------------------*/

using OperatorNewTest = CountingMallocTest;

TEST_F(OperatorNewTest, RoutesToGMallocWithTags)
{
    int* Single = new int(5);
    // The string in parentheses is passed to the allocator as the tag; plain new uses "new".
    char* Tagged = new ("FTest") char[40];
    const FCountingMalloc::FCall* Plain = Counting.Find(Single);
    const FCountingMalloc::FCall* Own = Counting.Find(Tagged);
    ASSERT_NE(Plain, nullptr);
    EXPECT_EQ(Plain->Size, sizeof(int));
    EXPECT_STREQ(Plain->Tag, "new");
    ASSERT_NE(Own, nullptr);
    EXPECT_EQ(Own->Size, 40u);
    EXPECT_STREQ(Own->Tag, "FTest");

    // Has to be asked before the deletes. The addresses are also saved as integers because the
    // pointers may not be used afterwards.
    const bool SingleInHeap = HeapContains(Single);
    const bool TaggedInHeap = HeapContains(Tagged);
    const uintptr_t SingleAddr = reinterpret_cast<uintptr_t>(Single);
    const uintptr_t TaggedAddr = reinterpret_cast<uintptr_t>(Tagged);
    delete Single;
    delete[] Tagged;
    // Blocks of the engine heap go back through GMalloc; the stand-in heap
    // of some builds lies outside it and goes to the C library instead.
    EXPECT_EQ(Counting.WasFreed(reinterpret_cast<void*>(SingleAddr)), SingleInHeap);
    EXPECT_EQ(Counting.WasFreed(reinterpret_cast<void*>(TaggedAddr)), TaggedInHeap);
}

// The engine heap has no lock: other threads (the host's audio callback, a
// test runner's workers) take memory from the C library, and their blocks
// go back there.
TEST_F(OperatorNewTest, OtherThreadsUseTheCLibrary)
{
    // Written by the worker and read only after the join, so it needs no lock. Integers are kept
    // because the strings are gone by then.
    std::vector<uintptr_t> Blocks;
    std::thread Worker([&Blocks] {
        for (int i = 0; i < 100; i++)
        {
            // Makes two requests: one for the string object and one for its text, as 64 characters
            // are too many to be stored inside the object.
            std::string* Text = new std::string(64, 'x');
            Blocks.push_back(reinterpret_cast<uintptr_t>(Text));
            delete Text;
        }
    });
    Worker.join();
    for (uintptr_t Block : Blocks)
    {
        EXPECT_FALSE(HeapContains(reinterpret_cast<void*>(Block)));
        EXPECT_EQ(Counting.Find(reinterpret_cast<void*>(Block)), nullptr);
    }

    // The main thread must still be served by GMalloc after the other thread has run.
    int* Main = new int(3);
    EXPECT_NE(Counting.Find(Main), nullptr);
    delete Main;
}

// A host library the stand-ins call on the main thread (the window's
// graphics driver compiles shaders with C++ at any draw) takes memory from
// the C library too: a restart in place resets the engine heap under it.
TEST_F(OperatorNewTest, HostLibrariesOnTheMainThreadUseTheCLibrary)
{
    std::string* Library = nullptr;
    {
        FHostLibraryScope Scope;
        // With two scopes open the library allocation stays out of the engine heap; once both have
        // closed, the next allocation reaches GMalloc again.
        FHostLibraryScope Nested;
        Library = new std::string(64, 'x');
    }
    EXPECT_FALSE(HeapContains(Library));
    EXPECT_EQ(Counting.Find(Library), nullptr);
    int* Engine = new int(3);
    EXPECT_NE(Counting.Find(Engine), nullptr);
    const bool EngineInHeap = HeapContains(Engine);
    const uintptr_t EngineAddr = reinterpret_cast<uintptr_t>(Engine);
    {
        // Either kind of block goes back where it came from inside a scope.
        FHostLibraryScope Scope;
        // Where a block is returned depends on where it came from, not on the scope that is open
        // at the time.
        delete Library;
        delete Engine;
    }
    EXPECT_EQ(Counting.WasFreed(reinterpret_cast<void*>(EngineAddr)), EngineInHeap);
}

// A block of the engine heap deleted on another thread (a thread's own
// start state, made on the main thread and freed by the thread as it ends)
// is not freed there: the main thread frees it on its next allocation.
TEST_F(OperatorNewTest, EngineBlocksFreedElsewhereGoBackOnTheMainThread)
{
    int* Shared = new int(7);
    // With the block outside the engine heap there is no handover to observe. It is still deleted
    // so that the skip leaks nothing.
    if (!HeapContains(Shared))
    {
        delete Shared;
        GTEST_SKIP() << "the allocator of this build lies outside the engine heap";
    }
    std::thread Worker([Shared] { delete Shared; });
    Worker.join();
    // The join guarantees that the worker's delete has finished, so the block is waiting and not
    // merely late.
    EXPECT_FALSE(Counting.WasFreed(Shared));
    // This throwaway allocation is what makes the main thread free the waiting block.
    delete new int(1);
    EXPECT_TRUE(Counting.WasFreed(Shared));
}

TEST_F(OperatorNewTest, BlocksFromBeforeStartupGoBackToTheCLibrary)
{
    // Taken while no allocator was installed, freed after start-up.
    GMalloc = GMallocError;
    int* Early = new int(1);
    GMalloc = &Counting;
    // The rest only means something if the block really lies outside the engine heap.
    ASSERT_FALSE(HeapContains(Early));
    const uintptr_t EarlyAddr = reinterpret_cast<uintptr_t>(Early);
    delete Early;
    EXPECT_FALSE(Counting.WasFreed(reinterpret_cast<void*>(EarlyAddr)));
}

TEST_F(OperatorNewTest, DeleteOfNullReachesTheAllocator)
{
    // The allocator's Free takes null and ignores it.
    ::operator delete(nullptr);
    EXPECT_TRUE(Counting.WasFreed(nullptr));
    // Clears the record, so the null from the first delete cannot satisfy the second check.
    Counting.NumFreed = 0;
    ::operator delete[](nullptr);
    EXPECT_TRUE(Counting.WasFreed(nullptr));
}

TEST_F(OperatorNewTest, NullFromTheAllocatorThrows)
{
    // While this is set, ordinary new on this thread fails as well, so it covers just the three
    // calls below.
    Counting.bFail = true;
    EXPECT_THROW((void)::operator new(32), std::bad_alloc);
    EXPECT_THROW((void)::operator new[](32, "FTest"), std::bad_alloc);
    EXPECT_EQ(::operator new(32, std::nothrow), nullptr);
    Counting.bFail = false;

    // A size the allocator's 32-bit interface cannot carry is refused, not cut.
    const int Before = Counting.NumCalls;
    // Cut to 32 bits, 2 to the power of 33 would become 0. The unchanged call count shows that the
    // request was never passed on.
    EXPECT_EQ(::operator new(size_t(1) << 33, std::nothrow), nullptr);
    EXPECT_EQ(Counting.NumCalls, Before);
}

TEST_F(OperatorNewTest, OverAlignedBlocks)
{
    const int Before = Counting.NumCalls;
    // Memory taken with an explicit alignment has to go back through the delete that takes one, as
    // below.
    void* Wide = ::operator new[](600, std::align_val_t(128));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(Wide) % 128, 0u);
    EXPECT_GT(Counting.NumCalls, Before);
    // All 600 bytes must be usable behind the aligned start.
    std::memset(Wide, 0xAB, 600);
    ::operator delete[](Wide, std::align_val_t(128));

    // An alignment below the usual one must work too.
    void* Loose = ::operator new(10, std::align_val_t(4), std::nothrow);
    ASSERT_NE(Loose, nullptr);
    ::operator delete(Loose, std::align_val_t(4));
}

TEST(OperatorNew, BeforeStartupUsesTheCLibrary)
{
    FCaptureError Capture;
    FOutputDeviceError* SavedError = GError;
    FMalloc* SavedMalloc = GMalloc;
    GError = &Capture;
    GMalloc = GMallocError;
    EXPECT_FALSE(appIsMallocInstalled());

    // Allocated and deleted while GMallocError is in place, so both operators have to notice that
    // start-up has not happened.
    int* Value = new int(7);
    EXPECT_EQ(*Value, 7);
    delete Value;

    GMalloc = SavedMalloc;
    GError = SavedError;
    // GMallocError reports each Malloc and Free through GError, so an empty capture shows that
    // neither was called.
    EXPECT_TRUE(Capture.Lines.empty());
    EXPECT_TRUE(appIsMallocInstalled());
}

/*-----------------------------------------------------------------------------
    FMemStack.
-----------------------------------------------------------------------------*/

using FMemStackTest = CountingMallocTest;

TEST_F(FMemStackTest, FirstPushTakesOneDefaultChunk)
{
    FMemStack Mem;
    Mem.Init(1024);
    // Init takes no memory; the first push does.
    EXPECT_TRUE(Counting.Tagged("MemChunk").empty());

    // The count is 996. With 16 bytes for alignment that makes 1012, exactly the room behind the
    // 12-byte header of a 1024-byte chunk.
    BYTE* First = Mem.PushBytes(1024 - 12 - 16, 16);
    const std::vector<FCountingMalloc::FCall> Chunks = Counting.Tagged("MemChunk");
    ASSERT_EQ(Chunks.size(), 1u);
    EXPECT_EQ(Chunks[0].Size, 1024u);
    // Size leaves out the header, while Limit is the end of the whole block.
    EXPECT_EQ(Mem.Chunks->Size, 1024 - 12);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(First) % 16, 0u);
    EXPECT_LE(Mem.Cursor, Mem.Limit);
    EXPECT_EQ(Mem.Limit, reinterpret_cast<BYTE*>(Mem.Chunks) + 1024);
    std::memset(First, 0x5A, 1024 - 12 - 16);

    // Moves the chunk to the unused list, from where the fixture's teardown gives it back.
    Mem.FreeChunks(nullptr);
}

TEST_F(FMemStackTest, LargePushGetsChunkOfCountPlusAlignment)
{
    FMemStack Mem;
    Mem.Init(1024);
    Mem.PushBytes(8, 8);
    // Too large for a default chunk, so one is made to measure: 5000 + 16 for shifting the start +
    // 12 of header = 5028 bytes, with a Size of 5016.
    BYTE* Large = Mem.PushBytes(5000, 16);
    const std::vector<FCountingMalloc::FCall> Chunks = Counting.Tagged("MemChunk");
    ASSERT_EQ(Chunks.size(), 2u);
    EXPECT_EQ(Chunks[1].Size, 5000u + 16 + 12);
    EXPECT_EQ(Mem.Chunks->Size, 5016);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(Large) % 16, 0u);
    EXPECT_LE(Large + 5000, Mem.Limit);
    Mem.FreeChunks(nullptr);
}

TEST_F(FMemStackTest, PushesHonourAlignment)
{
    FMemStack Mem;
    Mem.Init(256);
    for (INT Alignment : {1, 2, 4, 8, 16, 64, 128})
    {
        // Nothing is released between pushes, so counts such as 1 and 3 leave the cursor at odd
        // places for the next alignment to correct.
        for (INT Count : {0, 1, 3, 100})
        {
            BYTE* Result = Mem.PushBytes(Count, Alignment);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(Result) % Alignment, 0u) << Alignment;
            EXPECT_LE(Result + Count, Mem.Limit);
            std::memset(Result, 0, Count);
        }
    }
    Mem.FreeChunks(nullptr);
}

TEST_F(FMemStackTest, ZeroBytePushOnEmptyStackIsValid)
{
    FMemStack Mem;
    Mem.Init(256);
    // Even an empty push must return a real address, so a chunk is taken for it.
    BYTE* Result = Mem.PushBytes(0, 8);
    EXPECT_NE(Result, nullptr);
    EXPECT_NE(Mem.Chunks, nullptr);
    EXPECT_EQ(Counting.Tagged("MemChunk").size(), 1u);
    Mem.FreeChunks(nullptr);
}

TEST_F(FMemStackTest, FreeChunksNullEmptiesTheStack)
{
    FMemStack Mem;
    Mem.Init(256);
    Mem.PushBytes(200, 8);
    // A 256-byte chunk has 244 bytes behind its header. Two pushes of 200 do not fit, so each gets
    // its own chunk and two end up unused.
    Mem.PushBytes(200, 8);
    Mem.FreeChunks(nullptr);
    EXPECT_EQ(Mem.Chunks, nullptr);
    EXPECT_EQ(Mem.Cursor, nullptr);
    EXPECT_EQ(Mem.Limit, nullptr);
    EXPECT_EQ(CountUnused(), 2);
}

TEST_F(FMemStackTest, ReleasedChunksAreReusedFrontFirstBeforeTheHeap)
{
    FMemStack A;
    A.Init(256);
    A.PushBytes(100, 8);
    // Remembers the position after the first push; what is pushed later is undone by Pop.
    FMemStackMark Mark(A);
    FMemStack::FTaggedMemory* Kept = A.Chunks;
    BYTE* KeptCursor = A.Cursor;
    FMemStack::FTaggedMemory* Taken[3];
    for (FMemStack::FTaggedMemory*& Chunk : Taken)
    {
        // At most 144 of the first chunk's 244 bytes are left, so each of these pushes needs a new
        // chunk.
        A.PushBytes(200, 8);
        Chunk = A.Chunks;
    }
    Mark.Pop();
    EXPECT_EQ(A.Chunks, Kept);
    EXPECT_EQ(A.Cursor, KeptCursor);
    EXPECT_EQ(A.Limit, Kept->Data() + Kept->Size);

    // The oldest released chunk is at the front of the unused list.
    ASSERT_EQ(CountUnused(), 3);
    // The newest chunk is released first and each one goes to the front of the list, so the oldest
    // ends up at the head.
    EXPECT_EQ(FMemStack::UnusedChunks, Taken[0]);

    const size_t HeapChunks = Counting.Tagged("MemChunk").size();
    FMemStack B;
    B.Init(256);
    for (FMemStack::FTaggedMemory* Expected : Taken)
    {
        // B takes from the front and so gets the chunks in the order in which A first got them,
        // without a heap call.
        B.PushBytes(200, 8);
        EXPECT_EQ(B.Chunks, Expected);
    }
    EXPECT_EQ(Counting.Tagged("MemChunk").size(), HeapChunks);
    EXPECT_EQ(FMemStack::UnusedChunks, nullptr);

    A.FreeChunks(nullptr);
    B.FreeChunks(nullptr);
    FMemStack::Exit();
    EXPECT_EQ(FMemStack::UnusedChunks, nullptr);
    // Kept and the three taken chunks; reuse by B added none.
    EXPECT_EQ(Counting.FreedTagged("MemChunk"), 4);
}

TEST_F(FMemStackTest, FirstFitTakesALargeChunkForASmallRequest)
{
    FMemStack Mem;
    Mem.Init(256);
    Mem.PushBytes(100, 8);
    Mem.PushBytes(3000, 8);
    FMemStack::FTaggedMemory* Large = Mem.Chunks;
    // The large chunk is the newer one, so it is released first and the small one is put in front
    // of it.
    Mem.FreeChunks(nullptr);
    // Unused list: the small chunk, then the large one.
    ASSERT_EQ(FMemStack::UnusedChunks->Link, Large);

    const size_t HeapChunks = Counting.Tagged("MemChunk").size();
    FMemStack Other;
    Other.Init(256);
    // 1000 + 8 exceeds the small chunk's 244 bytes, so the search goes on to the large one. It is
    // taken whole, not split: its Size stays 3000 + 8.
    Other.PushBytes(1000, 8);
    EXPECT_EQ(Other.Chunks, Large);
    EXPECT_EQ(Other.Chunks->Size, 3008);
    EXPECT_EQ(Counting.Tagged("MemChunk").size(), HeapChunks);
    Other.FreeChunks(nullptr);
}

TEST_F(FMemStackTest, NestedMarks)
{
    FMemStack Mem;
    Mem.Init(256);
    // Set on an empty stack, so popping it has to leave no chunk and a null cursor.
    FMemStackMark Outer(Mem);
    BYTE* First = Mem.PushBytes(16, 8);
    FMemStackMark Inner(Mem);
    Mem.PushBytes(16, 8);
    FMemStack::FTaggedMemory* Before = Mem.Chunks;
    Inner.Pop();
    // No chunk was added since the inner mark: nothing moves to the unused list.
    EXPECT_EQ(Mem.Chunks, Before);
    EXPECT_EQ(CountUnused(), 0);
    // The inner Pop gave back the second 16 bytes, so this push lands on them again, right behind
    // First.
    EXPECT_EQ(Mem.PushBytes(16, 8), First + 16);
    Outer.Pop();
    EXPECT_EQ(Mem.Chunks, nullptr);
    EXPECT_EQ(Mem.Cursor, nullptr);
    EXPECT_EQ(CountUnused(), 1);
}

TEST_F(FMemStackTest, TypedPushes)
{
    FMemStack Mem;
    Mem.Init(4096);
    double* Values = New<double>(Mem, 10);
    // No alignment was passed, so the default one applies.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(Values) % DEFAULT_ALIGNMENT, 0u);
    Values[9] = 1.0;
    INT* Zeroed = NewZeroed<INT>(Mem, 50, 4);
    for (int Index = 0; Index < 50; Index++)
        EXPECT_EQ(Zeroed[Index], 0);
    Mem.FreeChunks(nullptr);
}

TEST_F(FMemStackTest, SceneStackGivesUnusedChunksBackWhenDestroyed)
{
    {
        FSceneMemStack Scene;
        Scene.Init(512);
        Scene.PushBytes(100, 16);
        // Only moves the chunk to the unused list. The heap gets it back when Scene is destroyed
        // at the end of this block.
        Scene.FreeChunks(nullptr);
        EXPECT_EQ(CountUnused(), 1);
    }
    EXPECT_EQ(FMemStack::UnusedChunks, nullptr);
    EXPECT_EQ(Counting.FreedTagged("MemChunk"), 1);
}

TEST_F(FMemStackTest, GlobalStacksStartEmpty)
{
    // The list needs a single pointer type, and GSceneMem is of a derived class, hence the cast.
    for (FMemStack* Stack : {&GMem, &GEngineMem, static_cast<FMemStack*>(&GSceneMem)})
    {
        EXPECT_EQ(Stack->Chunks, nullptr);
        EXPECT_EQ(Stack->Cursor, nullptr);
    }
}

TEST(FMemStackDeathTest, ChunkTheHeapCannotGiveIsFatal)
{
    // The block runs in a child process, so GMalloc pointing at a local object there does not
    // affect later tests. Failing needs no Inner because with bFail set its Malloc never uses it.
    EXPECT_DEATH(
        {
            FCountingMalloc Failing;
            Failing.bFail = true;
            GMalloc = &Failing;
            FMemStack Mem;
            Mem.Init(1024);
            Mem.PushBytes(10, 8);
        },
        "Out of memory for a scratch chunk of 1024 bytes");
}

TEST(FMemStackDeathTest, BadPushIsFatal)
{
    FMemStack Mem;
    Mem.Init(1024);
    EXPECT_DEATH(Mem.PushBytes(-1, 8), "Scratch push of -1 bytes");
    EXPECT_DEATH(Mem.PushBytes(16, 0), "aligned to 0 refused");
    // At four bytes each this is 2 to the power of 32 bytes, beyond a signed 32-bit count. New
    // passes -1 instead of a wrapped 0, and the push refuses it.
    EXPECT_DEATH(New<int>(Mem, 0x40000000), "Scratch push of -1 bytes");
}
