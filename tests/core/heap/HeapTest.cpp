/*
 * Runs the allocator through its public calls and compares what it hands out, and what its
 * statistics say, with figures worked out here. Tests on the fixture start from a heap reset by
 * malloc_init and end with a consistency check of every chunk, so they may leave blocks allocated.
 * The statistics calls also refresh the max_s globals, which StatsLines reads, so its argument
 * must come from the latest statistics call. Tests that halt the process, depend on the
 * environment or need a fresh address space do their work in child processes.
 */
#include <gtest/gtest.h>

#include "core/ps2malloc.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{

// Chunk size the heap gives a request of n bytes: (n + 19) & ~15.
size_t ChunkFor(size_t Request) { return (Request + 19) & ~size_t(15); }

// Leftover blocks do not carry from one test to the next, because the next SetUp discards them.
// Tests that need several fresh heaps call malloc_init again in their own loops.
class HeapTest : public ::testing::Test
{
protected:
    void SetUp() override { malloc_init(); }
    void TearDown() override
    {
        // The check gives null for a consistent heap and a description otherwise. The message is
        // streamed only when the expectation fails, so a null pointer is never printed.
        const char* Fault = malloc_check_state();
        EXPECT_EQ(Fault, nullptr) << Fault;
    }
};

// Writes a pattern that Holds can recompute from the seed alone, so no copy of the contents is
// kept. As 31 is odd, the byte values repeat only after 256 positions, and data shifted by a few
// bytes does not match. With seed 7 the block starts 7, 38, 69.
void Fill(void* Block, size_t Size, unsigned Seed)
{
    unsigned char* Byte = static_cast<unsigned char*>(Block);
    for (size_t i = 0; i < Size; ++i)
        Byte[i] = static_cast<unsigned char>(Seed + i * 31);
}

// Size may be less than what Fill wrote, since the pattern does not depend on the length. The
// realloc checks use this to compare only the part that both sizes share. A size of 0 holds
// trivially.
bool Holds(const void* Block, size_t Size, unsigned Seed)
{
    const unsigned char* Byte = static_cast<const unsigned char*>(Block);
    for (size_t i = 0; i < Size; ++i)
        if (Byte[i] != static_cast<unsigned char>(Seed + i * 31))
            return false;
    return true;
}

// Each line keeps its newline, so it can be compared directly with the strings of StatsLines. Text
// after the last newline is dropped, and text with no newline gives an empty list.
std::vector<std::string> Lines(const std::string& Text)
{
    std::vector<std::string> Result;
    size_t Start = 0;
    for (size_t End; (End = Text.find('\n', Start)) != std::string::npos; Start = End + 1)
        Result.push_back(Text.substr(Start, End - Start + 1));
    return Result;
}

// The statistics lines as the report prints them.
std::vector<std::string> StatsLines(const ps2_mallinfo& mi)
{
    // The longest line takes 30 characters of label, 10 digits and the newline, 41 in all, so 64
    // leaves room for the terminator.
    char Buffer[8][64];
    std::snprintf(Buffer[0], 64, "system bytes                = %10u\n", mi.arena + mi.hblkhd);
    std::snprintf(Buffer[1], 64, "in use bytes                = %10u\n", mi.uordblks + mi.hblkhd);
    std::snprintf(Buffer[2], 64, "small avail blocks(<80b)    = %10u\n", mi.smblks);
    std::snprintf(Buffer[3], 64, "normal avail blocks         = %10u\n", mi.ordblks);
    // The three largest block sizes are not fields of the structure. They come from globals, so
    // another statistics call made between taking mi and this point could put different figures in
    // the lines.
    std::snprintf(Buffer[4], 64, "max avail block 1           = %10u\n", max_s1);
    std::snprintf(Buffer[5], 64, "max avail block 2           = %10u\n", max_s2);
    std::snprintf(Buffer[6], 64, "max avail block 3           = %10u\n", max_s3);
    std::snprintf(Buffer[7], 64, "available  bytes            = %10u\n", mi.fordblks);
    return std::vector<std::string>(Buffer, Buffer + 8);
}

// The first request claims the whole region as one chunk, the request is cut from it and the rest
// stays as the top. For a request of 1 byte the bytes in use are 16 + 8 = 24, and for 100000 they
// are 100016 + 8 = 100024.
TEST_F(HeapTest, FirstMallocTakesTheWholeRegion)
{
    const size_t Region = PS2_HeapRegionSize();
    // Any size the region can hold, even most of it, on the very first call.
    for (size_t Size : {size_t(1), size_t(100000), Region - 65536})
    {
        // Makes every size in the list a first request. Without it only the size 1 would meet an
        // empty heap, and the in use figure would add up over the rounds.
        malloc_init();
        void* Block = dlmalloc(Size);
        ASSERT_NE(Block, nullptr) << Size;
        EXPECT_TRUE(HeapContains(Block));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(Block) % 16, 0u);
        // At most 64 KB is written, so the largest case does not touch every page of the region.
        std::memset(Block, 0x5A, Size < 65536 ? Size : 65536);
        const ps2_mallinfo mi = dlmallinfo();
        EXPECT_EQ(mi.arena, Region);
        EXPECT_EQ(mi.uordblks, ChunkFor(Size) + 8) << "the chunk and the alignment gap";
        EXPECT_EQ(mi.ordblks, 1u);
        // The top is the only free chunk at this point, so its size equals all the free bytes.
        EXPECT_EQ(mi.keepcost, mi.fordblks);
        EXPECT_EQ(malloc_check_state(), nullptr);
    }
    // The region is half open: its base belongs to it, and the address one past its last byte does
    // not.
    EXPECT_TRUE(HeapContains(PS2_HeapRegionBase()));
    EXPECT_FALSE(HeapContains(PS2_HeapRegionBase() + Region));
    int Local = 0;
    EXPECT_FALSE(HeapContains(&Local));
}

TEST_F(HeapTest, HugeFirstRequestFailsAndKeepsTheRegion)
{
    // Larger than the region (and than an int): the region is still taken,
    // so the next request succeeds.
    testing::internal::CaptureStdout();
    // 3 << 30 is 3221225472, which fits 32 unsigned bits but would be negative as a signed int.
    EXPECT_EQ(dlmalloc(size_t(3) << 30), nullptr);
    const std::string Out = testing::internal::GetCapturedStdout();
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // output begins with the message.
    EXPECT_EQ(Out.rfind("Out of memory.\n", 0), 0u);
    void* Block = dlmalloc(1000);
    ASSERT_NE(Block, nullptr);
    EXPECT_EQ(dlmallinfo().arena, PS2_HeapRegionSize());
}

TEST_F(HeapTest, MallocZeroGivesDistinctMinimumChunks)
{
    char* A = static_cast<char*>(dlmalloc(0));
    char* B = static_cast<char*>(dlmalloc(0));
    ASSERT_NE(A, nullptr);
    ASSERT_NE(B, nullptr);
    EXPECT_NE(A, B);
    // ChunkFor(0) is 19 & ~15 = 16, so the second chunk starts 16 bytes after the first.
    EXPECT_EQ(B - A, 16) << "consecutive minimum chunks from the top";
    EXPECT_EQ(reinterpret_cast<uintptr_t>(A) % 16, 0u);
#if !XN_ASAN // where the bytes past the request are the block's red zone
    // ChunkFor(12) is 16 while ChunkFor(13) is 32, so 12 bytes is the most a minimum chunk can
    // hold. Filling B afterwards must leave the last byte of A alone.
    std::memset(A, 1, 12); // a minimum chunk holds 12 bytes
    std::memset(B, 2, 12);
    EXPECT_EQ(A[11], 1);
#endif
    dlfree(A);
    dlfree(B);
}

// A request of 76 gets a chunk of (76 + 19) & ~15 = 80 bytes, and one of 77 gets 96. Freed chunks
// up to 80 bytes are counted in smblks and larger ones in ordblks, so comparing the counters
// around the free shows which way the block went.
TEST_F(HeapTest, FastBinLimitIs76ByteRequests)
{
    struct Case
    {
        size_t Request;
        bool Fast;
    };
    for (const Case& C : {Case{1, true}, Case{60, true}, Case{76, true}, Case{77, false}, Case{200, false}})
    {
        malloc_init();
        void* Block = dlmalloc(C.Request);
        // Without a block in between, a freed chunk above the fast limit would merge into the top,
        // and ordblks would not rise.
        void* Guard = dlmalloc(16); // keeps the block away from the top
        ASSERT_NE(Guard, nullptr);
        const ps2_mallinfo Before = dlmallinfo();
        dlfree(Block);
        const ps2_mallinfo After = dlmallinfo();
        EXPECT_EQ(After.smblks, Before.smblks + (C.Fast ? 1 : 0)) << C.Request;
        EXPECT_EQ(After.ordblks, Before.ordblks + (C.Fast ? 0 : 1)) << C.Request;
        EXPECT_EQ(After.fordblks, Before.fordblks + ChunkFor(C.Request)) << C.Request;
        // The same request gets the same block back.
        EXPECT_EQ(dlmalloc(C.Request), Block) << C.Request;
        EXPECT_EQ(malloc_check_state(), nullptr);
    }
}

TEST_F(HeapTest, ExhaustionReportsAndReturnsNull)
{
    void* Keep = dlmalloc(1000);
    ASSERT_NE(Keep, nullptr);
    std::memset(Keep, 0x77, 1000);
    const ps2_mallinfo Before = dlmallinfo();

    // Every case must fail the same way: null, one more debug break, and a report of the message
    // followed by the statistics. Free space itself is too large a request because the chunk for
    // it is bigger than the request.
    struct Case
    {
        size_t Request;
        const char* What;
    };
    for (const Case& C : {Case{Before.fordblks, "just more than the free space"},
                          Case{size_t(4294967263u), "the largest expressible request"},
                          Case{size_t(4294967264u), "the first request too large to express"},
                          Case{SIZE_MAX, "the largest host size"}})
    {
        const unsigned Breaks = g_MallocDebugBreaks;
        testing::internal::CaptureStdout();
        void* Block = dlmalloc(C.Request);
        const std::string Out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(Block, nullptr) << C.What;
        EXPECT_EQ(g_MallocDebugBreaks, Breaks + 1) << C.What;

        // Taken after the failed call, so the max_s globals and the counters describe the same
        // heap as the captured report.
        std::vector<std::string> Expected = StatsLines(dlmallinfo());
        Expected.insert(Expected.begin(), "Out of memory.\n");
        EXPECT_EQ(Lines(Out), Expected) << C.What;
    }
    // The report describes the heap as it was, and the heap still works.
    const ps2_mallinfo After = dlmallinfo();
    EXPECT_EQ(After.fordblks, Before.fordblks);
    EXPECT_EQ(After.uordblks, Before.uordblks);
    void* Small = dlmalloc(5000);
    EXPECT_NE(Small, nullptr);

    // realloc of a block to an impossible size fails the same way and keeps the block.
    testing::internal::CaptureStdout();
    // The first size is too large to express, and the second, 200 MB, is more than the largest
    // region of 127 MB can hold. Keep must stay allocated with its contents after both.
    EXPECT_EQ(dlrealloc(Keep, size_t(4294967264u)), nullptr);
    EXPECT_EQ(dlrealloc(Keep, size_t(200) << 20), nullptr);
    const std::string Out = testing::internal::GetCapturedStdout();
    // Each failure prints the message and eight statistics lines, so two failures give 2 * 9 = 18
    // newlines.
    EXPECT_EQ(std::count(Out.begin(), Out.end(), '\n'), 18) << Out;
    const unsigned char* Byte = static_cast<const unsigned char*>(Keep);
    EXPECT_TRUE(std::all_of(Byte, Byte + 1000, [](unsigned char B) { return B == 0x77; }));
}

TEST_F(HeapTest, MallocInitDiscardsEveryBlock)
{
    void* First = dlmalloc(64);
    for (int i = 0; i < 100; ++i)
        dlmalloc(static_cast<size_t>(i) * 40);
    malloc_init();
    EXPECT_EQ(dlmallinfo().arena, 0u) << "empty until the first request";
    // The restarted heap carves from the start of the region again, so the same first request
    // lands at the same address.
    EXPECT_EQ(dlmalloc(64), First);
    const ps2_mallinfo mi = dlmallinfo();
    // ChunkFor(64) is 80, so 88 bytes are in use. Nothing of the earlier hundred blocks is
    // counted.
    EXPECT_EQ(mi.uordblks, ChunkFor(64) + 8);
}

// The death check matches only standard error, hence the redirection in the child. The flag is
// cleared after a normal start, so the allocator sees the state of a program that never called
// malloc_init, whatever ran before in this process.
TEST(HeapDeathTest, AllocationBeforeMallocInitHalts)
{
    EXPECT_DEATH(
        {
            dup2(2, 1); // the message goes to standard output
            malloc_init();
            g_bMallocInited = 0;
            dlmalloc(16);
        },
        "error: can't alloc memory before malloc_init\\(\\)");
}

// The region's size comes from XN_HEAP_MB when the region is first used;
// each case runs in a fresh process. The largest size always fits: its room
// is reserved in the executable.
TEST(HeapDeathTest, HeapSizeFromEnvironment)
{
    // This style starts the test program again for each child instead of only forking. The region
    // in the child is therefore first used after setenv, even if the parent has already sized its
    // own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case
    {
        const char* Value;
        const char* Expected;
    };
    // 127 * 1048576 = 133169152. The pattern has no leading ^ because Clamped puts a warning line
    // in front of it.
    const char* const Largest = "size 133169152$";
    const std::string Clamped = std::string("XN_HEAP_MB=500 is outside 1\\.\\.127; using 127\n") + Largest;
    // The value 8 is taken as it is, 500 and 0 are moved to the nearest end of the range with a
    // warning, and 12MB falls back to 96 because the text is not purely a number.
    for (const Case& C : {Case{"8", "^size 8388608$"},
                          Case{"127", Largest},
                          Case{"500", Clamped.c_str()},
                          Case{"0", "XN_HEAP_MB=0 is outside 1\\.\\.127; using 1\nsize 1048576$"},
                          Case{"12MB", "XN_HEAP_MB=\"12MB\" is not a number of megabytes; using 96\nsize 100663296$"}})
    {
        EXPECT_EXIT(
            {
                setenv("XN_HEAP_MB", C.Value, 1);
                malloc_init();
                void* Block = dlmalloc(100);
                std::fprintf(stderr, "size %u", dlmallinfo().arena);
                std::exit(Block && HeapContains(Block) ? 0 : 1);
            },
            ::testing::ExitedWithCode(0),
            C.Expected)
            << C.Value;
    }
}

// The region is there at every start, whatever the kernel does with the
// program break: each start of a program with the largest heap maps it.
TEST(HeapStartTest, LargestHeapMapsAtEveryStart)
{
    char Self[4096];
    // readlink does not terminate what it writes, so one byte is held back for the null added
    // below.
    const ssize_t Len = readlink("/proc/self/exe", Self, sizeof(Self) - 1);
    ASSERT_GT(Len, 0);
    Self[Len] = 0;
    char Arg0[] = "heap", Arg1[] = "--map-heap", Env[] = "XN_HEAP_MB=127";
    char* Argv[] = {Arg0, Arg1, nullptr};
    // The caller's environment (sanitizer options among it), the largest heap.
    std::vector<char*> Envp;
    // An existing setting is left out because, with two entries of the same name, the child could
    // find the caller's value first. The prefix compared is 11 characters long, including the
    // equals sign.
    for (char** E = environ; *E; E++)
        if (std::strncmp(*E, "XN_HEAP_MB=", 11) != 0)
            Envp.push_back(*E);
    Envp.push_back(Env);
    Envp.push_back(nullptr);
    // Eight starts at a time: they are independent, and each mostly waits on
    // the kernel.
    int Failed = 0;
    // Each batch is waited for before the next begins, so at most eight children exist at once.
    // The last batch starts at 296 and holds min(8, 300 - 296) = 4.
    for (int i = 0; i < 300; i += 8)
    {
        pid_t Children[8];
        const int N = std::min(8, 300 - i);
        for (int c = 0; c < N; c++)
            ASSERT_EQ(posix_spawn(&Children[c], Self, nullptr, nullptr, Argv, Envp.data()), 0);
        for (int c = 0; c < N; c++)
        {
            int Status = 0;
            ASSERT_EQ(waitpid(Children[c], &Status, 0), Children[c]);
            // A child ended by a signal counts as failed, just like one with a nonzero exit
            // status. Counting instead of asserting lets the remaining starts run and shows how
            // many went wrong.
            Failed += !(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
        }
    }
    EXPECT_EQ(Failed, 0);
}

TEST_F(HeapTest, ReallocKeepsContents)
{
    // What is more than a label: the loop compares it to decide how the neighbours are laid out
    // and whether the block may move. Rewording an entry here without the comparisons below
    // changes what is tested.
    struct Case
    {
        size_t From, To;
        const char* What;
    };
    // Growing from 100 to 104 stays in place because both need a chunk of 112 bytes. Shrinking
    // from 5000 to 300 goes from 5008 to 304 bytes and gives back 4704.
    const Case Cases[] = {
        {100, 40, "shrink to a fast chunk"},
        {5000, 300, "shrink, tail freed"},
        {100, 104, "grow within the chunk"},
        {100, 3000, "grow into the top"},
        {100, 3000, "grow into a free neighbour"},
        {100, 3000, "move"},
        {60, 70000, "move far"},
    };
    for (const Case& C : Cases)
    {
        malloc_init();
        void* Block = dlmalloc(C.From);
        void* Next = dlmalloc(C.From); // neighbour
        const std::string What = C.What;
        // Next lies between Block and the top. Freeing its 112-byte chunk merges it into the top,
        // so Block then borders the top and can grow there.
        if (What == "grow into the top")
            dlfree(Next);
        if (What == "grow into a free neighbour")
        {
            // Next and Big together give 112 + 4016 = 4128 free bytes behind Block, enough for the
            // 3008-byte chunk that 3000 needs. The guard stops them from merging with the top,
            // which would turn this into the previous case.
            void* Big = dlmalloc(4000);
            dlmalloc(16); // guard
            dlfree(Next);
            dlfree(Big); // Next and Big coalesce behind Block
        }
        Fill(Block, C.From, 7);
        void* Moved = dlrealloc(Block, C.To);
        ASSERT_NE(Moved, nullptr) << C.What;
        EXPECT_TRUE(Holds(Moved, std::min(C.From, C.To), 7)) << C.What;
        const bool InPlace = What != "move" && What != "move far";
        EXPECT_EQ(Moved == Block, InPlace) << C.What;
        // Writing the full new size before the check lets the consistency walk notice a block
        // shorter than was asked for, because the pattern would run into the next chunk.
        Fill(Moved, C.To, 9);
        EXPECT_EQ(malloc_check_state(), nullptr) << C.What;
    }

    // Null grows into a fresh block; size 0 frees.
    void* Fresh = dlrealloc(nullptr, 50);
    ASSERT_NE(Fresh, nullptr);
    // A request of 50 takes a 64-byte chunk, within the fast limit, so freeing it through a size
    // of 0 shows up as one more fast chunk.
    const unsigned Fast = dlmallinfo().smblks;
    EXPECT_EQ(dlrealloc(Fresh, 0), nullptr);
    EXPECT_EQ(dlmallinfo().smblks, Fast + 1);
}

TEST_F(HeapTest, MemalignAligns)
{
    dlmalloc(24); // put the top off any large alignment
    for (size_t Alignment : {size_t(1), size_t(16), size_t(32), size_t(64), size_t(100), size_t(4096), size_t(65536)})
        for (size_t Size : {size_t(0), size_t(10), size_t(1000)})
        {
            char* Block = static_cast<char*>(dlmemalign(Alignment, Size));
            ASSERT_NE(Block, nullptr);
            // An alignment that is not a power of two is rounded up to the next one, 100 to 128,
            // and anything below 16 gets the usual 16.
            const size_t Effective = Alignment == 100 ? 128 : std::max<size_t>(Alignment, 16);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(Block) % Effective, 0u) << Alignment;
            std::memset(Block, 0xEE, Size);
            EXPECT_EQ(malloc_check_state(), nullptr) << Alignment << " " << Size;
        }
    testing::internal::CaptureStdout();
    EXPECT_EQ(dlmemalign(size_t(1) << 40, 16), nullptr);
    EXPECT_EQ(dlmemalign(64, size_t(4294967264u)), nullptr);
    EXPECT_FALSE(testing::internal::GetCapturedStdout().empty());
}

// Reuse is what gives the test its force: memory never used before may be zero already, but the
// block checked here was just filled with 0xAB. For 70 the count is 17, so 68 bytes are asked for,
// which needs the same 80-byte chunk as 70.
TEST_F(HeapTest, CallocClears)
{
    for (size_t Size : {size_t(8), size_t(70), size_t(300), size_t(20000)})
    {
        void* Dirty = dlmalloc(Size);
        std::memset(Dirty, 0xAB, Size);
        dlfree(Dirty);
        unsigned char* Block = static_cast<unsigned char*>(dlcalloc(Size / 4, 4));
        ASSERT_NE(Block, nullptr);
        EXPECT_EQ(Block, Dirty) << "the dirty block is reused";
        EXPECT_TRUE(std::all_of(Block, Block + Size / 4 * 4, [](unsigned char B) { return B == 0; })) << Size;
    }
    // A count times size that overflows fails instead of wrapping.
    testing::internal::CaptureStdout();
    EXPECT_EQ(dlcalloc(SIZE_MAX / 2, 3), nullptr);
    // The product 2^62 fits the host's size_t, but its low 32 bits are all zero. Cut to 32 bits it
    // would look like a request for no bytes.
    EXPECT_EQ(dlcalloc(size_t(1) << 31, size_t(1) << 31), nullptr);
    EXPECT_FALSE(testing::internal::GetCapturedStdout().empty());
}

// Chunks of 208 bytes are above the fast limit, so they merge as soon as they are freed. A and C
// stay separate while B is in use, and freeing B joins all three into 624 bytes, which covers the
// 608 needed for a request of 600.
TEST_F(HeapTest, NeighboursCoalesce)
{
    void* A = dlmalloc(200);
    void* B = dlmalloc(200);
    void* C = dlmalloc(200);
    dlmalloc(16); // guard before the top
    const unsigned Normal = dlmallinfo().ordblks;
    dlfree(A);
    dlfree(C);
    EXPECT_EQ(dlmallinfo().ordblks, Normal + 2);
    dlfree(B);
    EXPECT_EQ(dlmallinfo().ordblks, Normal + 1) << "A, B and C form one chunk";
    EXPECT_EQ(dlmalloc(600), A) << "and serve a request of their joint size";
}

TEST_F(HeapTest, LargeFreeConsolidatesFastChunks)
{
    void* Fast[4];
    for (void*& Block : Fast)
    {
        Block = dlmalloc(40);
        // With these blocks between them, folding in the four fast chunks leaves four separate
        // normal chunks. Side by side they would merge, and the final count would be lower.
        dlmalloc(40); // keeps the fast chunks apart
    }
    // Medium takes 100016 bytes and Large 140016, on either side of the 131072-byte limit. The
    // guards keep either from merging with a neighbour and so changing its size.
    void* Medium = dlmalloc(100000);
    dlmalloc(16);
    void* Large = dlmalloc(140000);
    dlmalloc(16);
    for (void* Block : Fast)
        dlfree(Block);
    EXPECT_EQ(dlmallinfo().smblks, 4u);
    dlfree(Medium);
    EXPECT_EQ(dlmallinfo().smblks, 4u) << "a free below 128 KB leaves them alone";
    dlfree(Large);
    EXPECT_EQ(dlmallinfo().smblks, 0u) << "a free of 128 KB or more folds them in";
    EXPECT_EQ(dlmallinfo().ordblks, 7u) << "four former fast chunks, the two large ones and the top";
}

TEST_F(HeapTest, StatisticsReport)
{
    std::vector<void*> Blocks;
    for (size_t Size : {30000, 20000, 10000, 5000, 40})
    {
        Blocks.push_back(dlmalloc(Size));
        // A guard after each block keeps the freed ones from joining each other or the top, so
        // every size appears separately in the report.
        dlmalloc(16);
    }
    for (void* Block : Blocks)
        dlfree(Block);

    testing::internal::CaptureStderr();
    dlmalloc_stats();
    const std::string Err = testing::internal::GetCapturedStderr();
    // Nothing is allocated or freed after the report, so these figures must match the captured
    // text.
    const ps2_mallinfo mi = dlmallinfo();
    EXPECT_EQ(Lines(Err), StatsLines(mi));
    EXPECT_EQ(mi.smblks, 1u);
    // One fast chunk is free, the one for the 40-byte request: (40 + 19) & ~15 = 48 bytes.
    EXPECT_EQ(mi.fsmblks, 48u);
    EXPECT_EQ(mi.ordblks, 5u) << "four freed chunks and the top";
    EXPECT_EQ(max_s1, mi.keepcost);
    EXPECT_EQ(max_s2, ChunkFor(30000));
    EXPECT_EQ(max_s3, ChunkFor(20000));
    EXPECT_LE(max_s0, max_s1);
    EXPECT_EQ(mi.arena, mi.uordblks + mi.fordblks);
}

// max_s0 keeps the lowest largest free block any statistics call has seen;
// an arena with no memory (largest block 0) does not count.
TEST_F(HeapTest, LowestLargestBlockIsKept)
{
    // 128 MB is more than the largest region can hold, so the first real measurement is sure to be
    // lower.
    max_s0 = 134217728;
    dlmallinfo();
    EXPECT_EQ(max_s1, 0u);
    EXPECT_EQ(max_s0, 134217728u) << "an empty arena is ignored";

    void* Big = dlmalloc(1 << 20);
    dlmallinfo();
    const unsigned Low = max_s1;
    EXPECT_EQ(max_s0, Low);
    dlfree(Big);
    dlmallinfo();
    EXPECT_GT(max_s1, Low);
    EXPECT_EQ(max_s0, Low) << "a larger block later does not raise it";
    mallinfo_fixed();
    EXPECT_EQ(max_s0, Low);
}

TEST_F(HeapTest, FixedArenaReportsNothing)
{
    dlmalloc(1000);
    dlmallinfo();
    const unsigned Largest = max_s1;
    const ps2_mallinfo mi = mallinfo_fixed();
    EXPECT_EQ(mi.arena, 0u);
    EXPECT_EQ(mi.uordblks, 0u);
    EXPECT_EQ(mi.fordblks, 0u);
    EXPECT_EQ(mi.smblks, 0u);
    EXPECT_EQ(mi.ordblks, 0u);
    // The fixed arena's report prints these globals as well, so its lines show zero totals next to
    // the default arena's largest blocks. StatsLines(mi) below relies on the same mix.
    EXPECT_EQ(max_s1, Largest) << "the fixed report keeps the default arena's largest blocks";

    testing::internal::CaptureStderr();
    malloc_stats_fixed();
    const std::string Err = testing::internal::GetCapturedStderr();
    std::vector<std::string> Expected = StatsLines(mi);
    Expected.insert(Expected.begin(), "fixed mem status\n");
    EXPECT_EQ(Lines(Err), Expected);
    // Rebuilds the %10u padding by hand: a value of eight digits gets two spaces in front.
    EXPECT_NE(Err.find("max avail block 1           = " + std::string(10 - std::to_string(Largest).size(), ' ') + std::to_string(Largest)), std::string::npos);
}

TEST_F(HeapTest, SystemMemoryHooks)
{
    // Calls the hooks beneath the allocator directly. An increment of 0 returns the end of the
    // region, also as the first call after malloc_init, and a negative first increment is refused.
    char* const Base = PS2_HeapRegionBase();
    char* const End = Base + PS2_HeapRegionSize();
    void* const Failure = reinterpret_cast<void*>(-1);
    // First call since malloc_init hands over the whole region whatever the
    // increment; after that only the end can be asked.
    EXPECT_EQ(PS2_GetHeapMem(1), Base);
    EXPECT_EQ(PS2_GetHeapMem(4096), Failure);
    EXPECT_EQ(PS2_GetHeapMem(-4096), Failure);
    EXPECT_EQ(PS2_GetHeapMem(0), End);
    malloc_init();
    EXPECT_EQ(PS2_GetHeapMem(0), End);
    EXPECT_EQ(PS2_GetHeapMem(4096), Failure);
    malloc_init();
    EXPECT_EQ(PS2_GetHeapMem(-1), Failure);
    malloc_init();

    // The fixed region: 252 KB, handed over once per run (a repeated test
    // keeps what its first pass took), never given to anyone else.
    static char* const Fixed = static_cast<char*>(PS2_GetFixedHeapMem(65536));
    ASSERT_NE(static_cast<void*>(Fixed), Failure);
    EXPECT_FALSE(HeapContains(Fixed));
    EXPECT_EQ(PS2_GetFixedHeapMem(0), Fixed + 258048);
    EXPECT_EQ(PS2_GetFixedHeapMem(16), Failure);
    Fixed[0] = 1;
    // 258047 is the last byte of the fixed region, 252 * 1024 - 1. Writing both ends shows that
    // the whole range is mapped.
    Fixed[258047] = 1;
    EXPECT_EQ(mallinfo_fixed().arena, 0u);
}

// Random mix of every operation against a model of the live blocks: each
// block's contents survive, no two blocks overlap, and every chunk and free
// list stays consistent.
TEST_F(HeapTest, RandomStressAgainstModel)
{
    // Seed and Size are enough to recompute the expected contents, so the model stores no copy of
    // them.
    struct Live
    {
        char* Ptr;
        size_t Size;
        unsigned Seed;
    };
    std::vector<Live> Blocks;
    // The fixed seed gives the same operations on every run. Adding, removing or reordering a draw
    // changes everything that follows it.
    std::mt19937 Rng(12345);
    // About 60 in 100 sizes are below 100 bytes, 30 below 1200 and 9 below 40000. The rest lie
    // between 100000 and 299999, so fast, normal and large chunks all take part.
    auto RandomSize = [&Rng]() -> size_t {
        const unsigned Kind = Rng() % 100;
        if (Kind < 60)
            return Rng() % 100;
        if (Kind < 90)
            return Rng() % 1200;
        if (Kind < 99)
            return Rng() % 40000;
        return 100000 + Rng() % 200000;
    };
    // Once the copy is sorted by address, an overlap can be found by comparing each block with the
    // next one only. A failed assertion leaves the lambda, not the test that called it.
    auto CheckAll = [&Blocks]() {
        std::vector<Live> Sorted = Blocks;
        std::sort(Sorted.begin(), Sorted.end(), [](const Live& L, const Live& R) { return L.Ptr < R.Ptr; });
        for (size_t i = 0; i < Sorted.size(); ++i)
        {
            ASSERT_TRUE(HeapContains(Sorted[i].Ptr));
            ASSERT_TRUE(Holds(Sorted[i].Ptr, Sorted[i].Size, Sorted[i].Seed)) << "block " << static_cast<void*>(Sorted[i].Ptr);
            if (i + 1 < Sorted.size())
            {
                // A block of size 0 counts as one byte, so two live blocks may not share an
                // address.
                ASSERT_LE(Sorted[i].Ptr + std::max<size_t>(Sorted[i].Size, 1), Sorted[i + 1].Ptr) << "blocks overlap";
            }
        }
        const char* Fault = malloc_check_state();
        ASSERT_EQ(Fault, nullptr) << Fault;
    };

    unsigned NextSeed = 1;
    for (int Op = 0; Op < 60000; ++Op)
    {
        const unsigned Choice = Rng() % 100;
        // Keep the population around a few hundred blocks, draining now and then.
        const bool Drain = (Op / 5000) % 3 == 2;
        // Normally 40 in 100 operations touch an existing block, and 70 in 100 while draining, for
        // example in operations 10000 to 14999. One choice in four of these is a realloc and the
        // others are frees.
        if (!Blocks.empty() && (Choice < (Drain ? 70u : 40u)))
        {
            const size_t Index = Rng() % Blocks.size();
            Live& L = Blocks[Index];
            ASSERT_TRUE(Holds(L.Ptr, L.Size, L.Seed));
            if (Choice % 4 == 0)
            {
                const size_t Size = RandomSize();
                char* Moved = static_cast<char*>(dlrealloc(L.Ptr, Size));
                if (Size == 0)
                {
                    ASSERT_EQ(Moved, nullptr);
                    // The last entry takes the place of the removed one, so nothing is shifted. L
                    // refers to this same slot and names another block from here on.
                    Blocks[Index] = Blocks.back();
                    Blocks.pop_back();
                    continue;
                }
                ASSERT_NE(Moved, nullptr);
                // Checked before L.Size is updated, since only the bytes common to the old and new
                // sizes must survive.
                ASSERT_TRUE(Holds(Moved, std::min(L.Size, Size), L.Seed));
                L.Ptr = Moved;
                L.Size = Size;
                L.Seed = NextSeed++;
                Fill(L.Ptr, L.Size, L.Seed);
            }
            else
            {
                // The free comes before the slot is overwritten, because L refers to that slot and
                // would otherwise give the address of a block still in the model.
                dlfree(L.Ptr);
                Blocks[Index] = Blocks.back();
                Blocks.pop_back();
            }
        }
        else
        {
            const size_t Size = RandomSize();
            char* Ptr;
            if (Choice % 10 == 0)
            {
                // Powers of two from 32 to 32 << 7 = 4096, each stricter than the 16 that plain
                // blocks get.
                const size_t Alignment = size_t(32) << (Rng() % 8);
                Ptr = static_cast<char*>(dlmemalign(Alignment, Size));
                ASSERT_EQ(reinterpret_cast<uintptr_t>(Ptr) % Alignment, 0u);
            }
            else if (Choice % 10 == 1)
            {
                Ptr = static_cast<char*>(dlcalloc(1, Size));
                ASSERT_NE(Ptr, nullptr);
                ASSERT_TRUE(std::all_of(Ptr, Ptr + Size, [](char C) { return C == 0; }));
            }
            else
                Ptr = static_cast<char*>(dlmalloc(Size));
            ASSERT_NE(Ptr, nullptr);
            ASSERT_EQ(reinterpret_cast<uintptr_t>(Ptr) % 16, 0u);
            Blocks.push_back({Ptr, Size, NextSeed++});
            Fill(Ptr, Size, Blocks.back().Seed);
        }
        if (Op % 2000 == 0)
            CheckAll();
    }
    CheckAll();

    // Everything freed: one free chunk, the top, spans all but the alignment gap.
    for (const Live& L : Blocks)
        dlfree(L.Ptr);
    // Small blocks freed above can still sit unmerged in the fast lists. A chunk of at least 128
    // KB being freed merges them, which the single remaining chunk depends on.
    dlfree(dlmalloc(200000)); // a large free folds the fast chunks in
    const ps2_mallinfo mi = dlmallinfo();
    EXPECT_EQ(mi.smblks, 0u);
    EXPECT_EQ(mi.ordblks, 1u);
    EXPECT_EQ(mi.uordblks, 8u);
}

} // namespace

// In the sanitizer build the heap's own blocks are watched like the C
// library's: a use after free and a one-byte overrun are reported.
TEST(HeapDeathTest, SanitizerSeesUseAfterFreeAndOverrun)
{
#if XN_ASAN
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The pointer is volatile so that the stray write is not optimised away before the sanitizer
    // can see it.
    auto UseAfterFree = [] {
        malloc_init();
        volatile char* Block = static_cast<char*>(dlmalloc(40));
        dlfree(const_cast<char*>(Block));
        Block[3] = 1;
    };
    auto Overrun = [] {
        malloc_init();
        volatile char* Block = static_cast<char*>(dlmalloc(40));
        // Byte 40 still lies inside the 48-byte chunk, which could serve a request of 44. It is
        // reported only if the heap marks the exact request and not the rounded chunk.
        Block[40] = 1;
    };
    // Memory never handed out, past the highest block once the top has
    // moved over several megabytes, and a block of the heap's run before a
    // restart, beyond the new run's top.
    auto PastTheHighestBlock = [] {
        malloc_init();
        for (int i = 0; i < 40; i++)
            dlmalloc(100000);
        volatile char* Block = static_cast<char*>(dlmalloc(40));
        Block[4096] = 1;
    };
    auto BlockOfAnEarlierRun = [] {
        malloc_init();
        volatile char* Block = static_cast<char*>(dlmalloc(3 << 20));
        malloc_init();
        dlmalloc(40);
        // Offset 2 MB is inside the old 3 MB block but far above the one small block of the new
        // run, so the restart must have closed that memory again.
        Block[2 << 20] = 1;
    };
    EXPECT_DEATH(UseAfterFree(), "AddressSanitizer");
    EXPECT_DEATH(Overrun(), "AddressSanitizer");
    EXPECT_DEATH(PastTheHighestBlock(), "AddressSanitizer");
    EXPECT_DEATH(BlockOfAnEarlierRun(), "AddressSanitizer");
    // In bounds is no fault.
    malloc_init();
    char* Block = static_cast<char*>(dlmalloc(40));
    Block[39] = 1;
    Block = static_cast<char*>(dlrealloc(Block, 4000));
    // Reads a byte carried over by the move and writes the last byte of the larger block. Neither
    // access may be reported.
    Block[3999] = Block[39];
    dlfree(Block);
#else
    GTEST_SKIP() << "only the sanitizer build watches the heap";
#endif
}
