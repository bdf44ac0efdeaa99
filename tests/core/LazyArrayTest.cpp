/*
 * Checks how TLazyArray is stored and loaded through the fixture archives, using one small sample
 * file. SaveSample writes the sample and several tests read it back in the same order, so a
 * correct trailer shows that the archive ended up just behind the array data. The loader globals
 * choose between reading at once, waiting for Load, and reading without attaching. An attached
 * array refers to its reader, so each reader is declared before its array and outlives it. The
 * last test stands apart and pins the float to integer conversions.
 */
#include <gtest/gtest.h>

#include "core/XnArchiveFields.h"
#include "core/XnLazyArray.h"
#include "tests/fixtures/RecordArchive.h"

namespace
{
// Restores the loader globals a test changes.
struct FLazyGlobals
{
    // The initialisers copy the globals on construction, so the object has to be declared before a
    // test assigns any of them. Declared first, it is also destroyed last, after the readers and
    // arrays.
    INT LazyLoad = GLazyLoad, HackFlags = GUglyHackFlags;
    UBOOL Collecting = GIsGarbageCollecting;
    ~FLazyGlobals()
    {
        GLazyLoad = LazyLoad;
        GUglyHackFlags = HackFlags;
        GIsGarbageCollecting = Collecting;
    }
};

// A marker word, a lazy array of bytes 10, 20, 30, and a trailing word.
TArray<BYTE> SaveSample(INT PackageVersion)
{
    FRecordVersions V;
    V.Package = PackageVersion;
    FRecordWriter Writer(V);
    INT Marker = 0x11223344;
    TLazyArray<BYTE> Lazy;
    for (BYTE B : {10, 20, 30})
        Lazy.AddItem(B);
    INT Trailer = 0x55667788;
    Writer << Marker << Lazy << Trailer;
    return Writer.Bytes;
}

std::vector<BYTE> Contents(const TArray<BYTE>& A)
{
    return BytesOf(A);
}
} // namespace

TEST(LazyArray, SkipOffsetIsWrittenFromVersion62)
{
    // 4 marker bytes, then the absolute end (12), count 3, bytes, trailer.
    EXPECT_EQ(BytesOf(SaveSample(62)), (std::vector<BYTE>{0x44, 0x33, 0x22, 0x11, 12, 0, 0, 0, 3, 10, 20, 30, 0x88,
                                                           0x77, 0x66, 0x55}));
    EXPECT_EQ(BytesOf(SaveSample(61)),
              (std::vector<BYTE>{0x44, 0x33, 0x22, 0x11, 3, 10, 20, 30, 0x88, 0x77, 0x66, 0x55}));
}

TEST(LazyArray, LoadingReadsTheSkipOffsetWhateverTheVersion)
{
    FLazyGlobals Saved;
    GLazyLoad = 0;
    const TArray<BYTE> Bytes = SaveSample(62);
    // The sample holds a skip offset although this reader claims version 50. If loading left the
    // offset out for old versions, the byte 12 at position 4 would be taken for the element count.
    FRecordVersions Old;
    Old.Package = 50;
    FRecordReader Reader(Bytes, Old);
    INT Marker = 0, Trailer = 0;
    TLazyArray<BYTE> Lazy;
    Reader << Marker << Lazy << Trailer;
    EXPECT_FALSE(Reader.ErrorFlag);
    EXPECT_EQ(Contents(Lazy), (std::vector<BYTE>{10, 20, 30}));
    EXPECT_EQ(Trailer, 0x55667788);
    EXPECT_EQ(Lazy.LoaderArchive, &Reader);
    // The sign carries the state: the count starts at 8, behind the marker and the offset, and the
    // position is negative once the data is in memory, positive while it waits.
    EXPECT_EQ(Lazy.LoaderPosition, -8) << "loaded from position 8";
}

TEST(LazyArray, WaitsForLoadAndReloadsAfterUnload)
{
    FLazyGlobals Saved;
    GLazyLoad = 1;
    const TArray<BYTE> Bytes = SaveSample(62);
    FRecordReader Reader(Bytes);
    INT Marker = 0, Trailer = 0;
    TLazyArray<BYTE> Lazy;
    Reader << Marker << Lazy << Trailer;
    EXPECT_EQ(Trailer, 0x55667788) << "the data is skipped";
    EXPECT_EQ(Lazy.Num(), 0);
    EXPECT_EQ(Lazy.LoaderPosition, 8);

    GIsGarbageCollecting = 1;
    Lazy.Load();
    EXPECT_EQ(Lazy.Num(), 0) << "no loading during garbage collection";
    GIsGarbageCollecting = 0;

    // Any position away from the data will do. A Load that failed to restore it would leave the
    // archive at 12, the end of the array.
    Reader.Seek(2);
    Lazy.Load();
    EXPECT_EQ(Contents(Lazy), (std::vector<BYTE>{10, 20, 30}));
    EXPECT_EQ(Reader.Tell(), 2) << "Load leaves the archive where it was";

    // Unload frees the elements and turns the position back to +8, which is what lets the second
    // Load find the data again.
    Lazy.Unload();
    EXPECT_EQ(Lazy.Num(), 0);
    EXPECT_EQ(Lazy.Elements, nullptr);
    EXPECT_EQ(Lazy.LoaderPosition, 8);
    Lazy.Load();
    EXPECT_EQ(Contents(Lazy), (std::vector<BYTE>{10, 20, 30}));

    TLazyArray<BYTE> NeverLoaded;
    NeverLoaded.AddItem(7);
    NeverLoaded.Unload();
    EXPECT_EQ(NeverLoaded.Num(), 1) << "unloading data that came from no file keeps it";
}

TEST(LazyArray, HackFlagReadsAtOnceWithoutAttaching)
{
    FLazyGlobals Saved;
    GLazyLoad = 1;
    // The flag wins over GLazyLoad = 1: the elements arrive during serialization, and no loader
    // entry is left to detach later.
    GUglyHackFlags = HACK_LoadLazyAtOnce;
    const TArray<BYTE> Bytes = SaveSample(62);
    FRecordReader Reader(Bytes);
    INT Marker = 0, Trailer = 0;
    TLazyArray<BYTE> Lazy;
    Reader << Marker << Lazy << Trailer;
    EXPECT_EQ(Contents(Lazy), (std::vector<BYTE>{10, 20, 30}));
    EXPECT_EQ(Lazy.LoaderArchive, nullptr);
    EXPECT_TRUE(Reader.Loaders.empty());
    EXPECT_EQ(Trailer, 0x55667788);
}

TEST(LazyArray, ArchiveWithoutLoaderSkipsTheData)
{
    // Nothing attaches the array, so Load finds no position and the archive
    // seeks past the data; the hack flag is the way to read it from there.
    FLazyGlobals Saved;
    for (INT LazyLoad : {0, 1})
    {
        GLazyLoad = LazyLoad;
        const TArray<BYTE> Bytes = SaveSample(62);
        FRecordReader Reader(Bytes);
        Reader.AttachLoaders = 0;
        INT Marker = 0, Trailer = 0;
        TLazyArray<BYTE> Lazy;
        Reader << Marker << Lazy << Trailer;
        EXPECT_FALSE(Reader.ErrorFlag);
        EXPECT_EQ(Lazy.Num(), 0) << LazyLoad;
        EXPECT_EQ(Lazy.LoaderArchive, nullptr);
        EXPECT_EQ(Lazy.LoaderPosition, 0);
        // Without the seek the archive would still be at 8, and the trailer would be made of 3,
        // 10, 20, 30, which is 0x1E140A03.
        EXPECT_EQ(Trailer, 0x55667788);
    }
}

TEST(LazyArray, DestructionDetachesFromTheLoader)
{
    FLazyGlobals Saved;
    GLazyLoad = 1;
    const TArray<BYTE> Bytes = SaveSample(62);
    FRecordReader Reader(Bytes);
    INT Marker = 0;
    {
        TLazyArray<BYTE> Lazy;
        Reader << Marker << Lazy;
        EXPECT_EQ(Reader.Loaders.size(), 1u);
    }
    EXPECT_TRUE(Reader.Loaders.empty());
}

TEST(LazyArray, SkipOffsetOutsideTheFileFailsTheLoad)
{
    FLazyGlobals Saved;
    GLazyLoad = 0;
    // The stored end position replaced by one behind the file, one before
    // the data and a negative one.
    for (INT Bad : {100, 2, -5})
    {
        TArray<BYTE> Bytes = SaveSample(62);
        // Bytes 4 to 7 hold the skip offset. The file is 16 bytes long, so 100 lies past its end,
        // while 2 lies inside it and would pass a check against the file size alone.
        appMemcpy(&Bytes(4), &Bad, 4);
        FRecordReader Reader(Bytes);
        INT Marker = 0;
        TLazyArray<BYTE> Lazy;
        Reader << Marker << Lazy;
        EXPECT_TRUE(Reader.CriticalErrorFlag) << Bad;
        EXPECT_EQ(Lazy.Num(), 0);
        EXPECT_EQ(Reader.Tell(), 8) << "no seek to " << Bad;
    }
}

TEST(LazyArray, CountingArchivesSeeThePlainArray)
{
    TLazyArray<BYTE> Lazy;
    Lazy.AddItem(1);
    Lazy.AddItem(2);
    FReferenceCollector Counter;
    Counter << Lazy;
    EXPECT_EQ(Counter.CountedNum, 2u);
}

TEST(ArchiveFields, FloatConversionsAreDefinedForEveryInput)
{
    struct FCase
    {
        FLOAT In;
        DWORD Dword;
        SWORD Word;
    };
    // The word column goes through a clamp to INT and then keeps the low 16 bits: 40000 - 65536 =
    // -25536. For 3000000000 the clamp gives 0x7FFFFFFF and so -1, whereas the low half of the
    // DWORD result 0xB2D05E00 would give 24064.
    const FCase Cases[] = {
        {3.9f, 3u, 3},
        {300.0f, 300u, 300},
        {40000.0f, 40000u, -25536},
        {-1.5f, 0xFFFFFFFFu, -1},
        {3000000000.0f, 3000000000u, (SWORD)(_WORD)(DWORD)INT_MAX},
        {1e20f, 0xFFFFFFFFu, -1},
        {-1e20f, 0x80000000u, 0},
    };
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(appTruncDword(C.In), C.Dword) << C.In;
        EXPECT_EQ(appTruncWord(C.In), C.Word) << C.In;
    }
    // The cast keeps the low byte, 300 - 256 = 44, and does not stop at 255.
    EXPECT_EQ((BYTE)appTruncDword(300.0f), 44);
}
