/*
 * These tests check a compressed file format, made of zlib blocks, by round trips and with damaged
 * input. The writer gathers up to 16384 bytes, deflates them and puts out the uncompressed size,
 * the compressed size and the stream; the reader fetches a block when it needs one and hands out
 * its bytes. The raw files are byte arrays behind FBufferWriter and FBufferReader, which the
 * compressed archives take over. WriteCompressed fills such an array and Blocks takes it apart
 * with zlib alone, so the writer can be judged without the reader. The array is complete only
 * after the writer is closed or destroyed.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

#include "core/FBufferArchive.h"
#include "core/FOutputDevice.h"
#include "platform/FArchiveFileCompressed.h"

namespace
{

// The pattern repeats after 256 bytes and shifts by one every 1000, so it deflates well and still
// differs from block to block.
std::vector<BYTE> Compressible(INT Size)
{
    std::vector<BYTE> Out(Size);
    for (INT i = 0; i < Size; i++)
        Out[i] = (BYTE)(i * 7 + i / 1000);
    return Out;
}

// A linear congruential generator with a fixed seed, so the bytes are the same in every run. The
// top byte is used because the low bits of such a generator repeat in short cycles, which deflate
// could exploit.
std::vector<BYTE> Random(INT Size, DWORD Seed = 12345)
{
    std::vector<BYTE> Out(Size);
    for (INT i = 0; i < Size; i++)
    {
        Seed = Seed * 1664525u + 1013904223u;
        Out[i] = (BYTE)(Seed >> 24);
    }
    return Out;
}

// Words are stored low byte first. Joining single bytes allows any At, since a block header after
// a stream of odd length is not aligned. The caller makes sure that four bytes are there.
INT Word(const TArray<BYTE>& Bytes, INT At)
{
    const BYTE* P = (const BYTE*)Bytes.GetData() + At;
    return (INT)((DWORD)P[0] | (DWORD)P[1] << 8 | (DWORD)P[2] << 16 | (DWORD)P[3] << 24);
}

// The reverse of Word. It overwrites four bytes that exist already and does not grow the array.
void PutWord(TArray<BYTE>& Bytes, INT At, DWORD Value)
{
    BYTE* P = (BYTE*)Bytes.GetData() + At;
    for (INT i = 0; i < 4; i++)
        P[i] = (BYTE)(Value >> (8 * i));
}

// Add returns the index of the first new byte. GetData is called after it, because growing may
// move the array.
void Append(TArray<BYTE>& Bytes, const void* Data, INT Size)
{
    const INT At = Bytes.Add(Size);
    appMemcpy((BYTE*)Bytes.GetData() + At, Data, Size);
}

// Writes Data through a compressed writer in pieces of Piece bytes.
TArray<BYTE> WriteCompressed(const std::vector<BYTE>& Data, INT Piece)
{
    TArray<BYTE> Raw;
    // Raw is declared before the writer and so outlives the buffer writer that refers to it.
    FArchiveFileWriterCompressed Writer(new FBufferWriter(Raw), GNull);
    // With 333-byte pieces, 49 of them give 16317 bytes and the 50th is split: 67 bytes complete
    // the first block and 266 start the second. Piece must be above 0, or the loop does not end.
    for (INT At = 0; At < (INT)Data.size(); At += Piece)
    {
        const INT Size = Piece < (INT)Data.size() - At ? Piece : (INT)Data.size() - At;
        Writer.Serialize((void*)(Data.data() + At), Size);
    }
    // Closing has to come before the return, since the last, partly filled block is written only
    // then.
    EXPECT_TRUE(Writer.Close());
    return Raw;
}

// The block header in file order. Neither size includes the 8 bytes of the header itself.
struct FBlock
{
    INT Uncompressed;
    INT Compressed;
};

// The blocks of a compressed file, each checked to inflate to its size;
// their content is appended to Content.
std::vector<FBlock> Blocks(const TArray<BYTE>& Raw, std::vector<BYTE>* Content = nullptr)
{
    std::vector<FBlock> Out;
    INT At = 0;
    while (At < Raw.Count)
    {
        const FBlock Block = { Word(Raw, At), Word(Raw, At + 4) };
        EXPECT_LE(At + 8 + Block.Compressed, Raw.Count);
        std::vector<BYTE> Data(Block.Uncompressed);
        // Produced goes in as the room available and comes back as the bytes inflated. A stream
        // that is too long makes uncompress fail, and one that is too short shows in the next
        // comparison.
        uLongf Produced = Block.Uncompressed;
        EXPECT_EQ(uncompress(Data.data(), &Produced, (const BYTE*)Raw.GetData() + At + 8, Block.Compressed), Z_OK);
        EXPECT_EQ(Produced, (uLongf)Block.Uncompressed);
        if (Content)
            Content->insert(Content->end(), Data.begin(), Data.end());
        Out.push_back(Block);
        At += 8 + Block.Compressed;
    }
    return Out;
}

} // namespace

TEST(CompressedFileTest, WriterMakesFullBlocksAndAShortLastOne)
{
    // 40000 bytes are two full blocks and 7232 more. 16385 bytes in sevens end with a piece of 5,
    // of which 4 complete the first block and 1 makes the second.
    struct
    {
        INT Size;
        INT Piece;
        std::vector<INT> Sizes;
    } const Cases[] = {
        { 0, 1, {} },                           // nothing written: nothing in the raw file
        { 100, 100, { 100 } },
        { 16384, 16384, { 16384 } },
        { 16385, 16385, { 16384, 1 } },
        { 16385, 7, { 16384, 1 } },
        { 40000, 100000, { 16384, 16384, 7232 } }, // one write over three blocks
        { 40000, 333, { 16384, 16384, 7232 } },
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(testing::Message() << Case.Size << " in pieces of " << Case.Piece);
        const std::vector<BYTE> Data = Compressible(Case.Size);
        const TArray<BYTE> Raw = WriteCompressed(Data, Case.Piece);
        std::vector<BYTE> Content;
        const std::vector<FBlock> Found = Blocks(Raw, &Content);
        std::vector<INT> Sizes;
        for (const FBlock& Block : Found)
            Sizes.push_back(Block.Uncompressed);
        EXPECT_EQ(Sizes, Case.Sizes);
        EXPECT_EQ(Content, Data);
    }
}

TEST(CompressedFileTest, ExactFillWaitsForTheNextWriteOrTheClose)
{
    TArray<BYTE> Raw;
    const std::vector<BYTE> Data = Compressible(16384);
    {
        FArchiveFileWriterCompressed Writer(new FBufferWriter(Raw), GNull);
        Writer.Serialize((void*)Data.data(), 16384);
        // The write that fills the buffer does not flush it. A file of exactly 16384 bytes
        // therefore gets one block and no empty one after it, which a reader would refuse.
        EXPECT_EQ(Writer.Count, 16384);
        EXPECT_EQ(Raw.Count, 0);
        BYTE One = 1;
        Writer.Serialize(&One, 1);
        EXPECT_EQ(Writer.Count, 1);
        EXPECT_GT(Raw.Count, 0);
    } // the destructor closes
    const std::vector<FBlock> Found = Blocks(Raw);
    ASSERT_EQ(Found.size(), 2u);
    EXPECT_EQ(Found[1].Uncompressed, 1);
}

TEST(CompressedFileTest, IncompressibleBlockIsStoredAsTwoThatAReaderTakes)
{
    // Random bytes grow a little when deflated, so a full block of them exceeds
    // COMPRESSED_BLOCK_SIZE and is stored as two halves of 8192. The last 100 bytes grow too, but
    // stay far below the limit.
    const std::vector<BYTE> Data = Random(16384 + 100);
    const TArray<BYTE> Raw = WriteCompressed(Data, 4096);
    std::vector<BYTE> Content;
    const std::vector<FBlock> Found = Blocks(Raw, &Content);
    ASSERT_EQ(Found.size(), 3u);
    EXPECT_EQ(Found[0].Uncompressed, 8192);
    EXPECT_EQ(Found[1].Uncompressed, 8192);
    EXPECT_EQ(Found[2].Uncompressed, 100);
    for (const FBlock& Block : Found)
        EXPECT_LE(Block.Compressed, COMPRESSED_BLOCK_SIZE);
    EXPECT_EQ(Content, Data);

    FArchiveFileReaderCompressed Reader(new FBufferReader(Raw), GNull);
    std::vector<BYTE> Back(Data.size());
    Reader.Serialize(Back.data(), (INT)Back.size());
    EXPECT_FALSE(Reader.ErrorFlag);
    EXPECT_EQ(Back, Data);
}

TEST(CompressedFileTest, WriterReportsAFailedRawClose)
{
    TArray<BYTE> Raw;
    // The pointer is kept only to make the raw file fail from outside. The writer owns the object,
    // so it must not be used after Close.
    FBufferWriter* Inner = new FBufferWriter(Raw);
    FArchiveFileWriterCompressed Writer(Inner, GNull);
    BYTE Byte = 5;
    Writer.Serialize(&Byte, 1);
    Inner->ErrorFlag = 1; // the raw file failed
    EXPECT_FALSE(Writer.Close());
    EXPECT_EQ(Writer.Inner, nullptr);
    EXPECT_FALSE(Writer.Close()); // stays failed, nothing left to close
}

TEST(CompressedFileTest, ReadsBackAcrossBlockBoundaries)
{
    const std::vector<BYTE> Data = Compressible(40000);
    const TArray<BYTE> Raw = WriteCompressed(Data, 1000);
    FArchiveFileReaderCompressed Reader(new FBufferReader(Raw), GNull);
    EXPECT_EQ(Reader.TotalSize(), Raw.Count); // the raw reader's sizes
    std::vector<BYTE> Back(Data.size());

    // The rest of block 0 exactly: nothing left, the next block not fetched.
    Reader.Serialize(Back.data(), 10000);
    Reader.Serialize(Back.data() + 10000, 6384);
    EXPECT_EQ(Reader.BufferCount, 0);
    const INT AfterFirst = Reader.Tell();
    // Tell gives the raw position: 8 header bytes and the first compressed size. Had the second
    // block been fetched already, it would be further on.
    EXPECT_EQ(AfterFirst, 8 + Word(Raw, 4));
    // The end of block 1 and the start of block 2 in one read.
    Reader.Serialize(Back.data() + 16384, 16000);
    Reader.Serialize(Back.data() + 32384, 1000);
    // The last read took 384 bytes from the second block and 616 from the third, which leaves 6616
    // of its 7232.
    EXPECT_EQ(Reader.BufferCount, 40000 - 33384);
    // The raw reader has nothing left by now, so AtEnd must also take the buffered bytes into
    // account.
    EXPECT_FALSE(Reader.AtEnd());
    Reader.Serialize(Back.data() + 33384, 40000 - 33384);
    EXPECT_TRUE(Reader.AtEnd());
    // Unlike Tell, Pos counts the delivered bytes.
    EXPECT_EQ(Reader.Pos, 40000);
    EXPECT_FALSE(Reader.ErrorFlag);
    EXPECT_EQ(Back, Data);
    EXPECT_TRUE(Reader.Close());
    EXPECT_EQ(Reader.Inner, nullptr);
}

TEST(CompressedFileTest, StringsAndArraysReadBackThroughTheArchiveOperators)
{
    // Stored counts are checked against what is left only where positions
    // count delivered bytes; here they are compressed bytes.
    TArray<BYTE> Raw;
    {
        FArchiveFileWriterCompressed Writer(new FBufferWriter(Raw), GNull);
        INT Number = 5;
        FString Url("Entry?Name=Player");
        TArray<INT> Values;
        for (INT i = 0; i < 1000; i++)
            Values.AddItem(7);
        Writer << Number << Url << Values;
        EXPECT_TRUE(Writer.Close());
    }
    FArchiveFileReaderCompressed Reader(new FBufferReader(Raw), GNull);
    INT Number = 0;
    FString Url;
    TArray<INT> Values;
    // The first read fetches the only block, so the raw reader is at its end when the count of
    // Values arrives. Checking 1000 against the raw bytes left, which are none, would refuse a
    // good array of 4000 bytes.
    Reader << Number << Url << Values;
    EXPECT_FALSE(Reader.ErrorFlag);
    EXPECT_EQ(Number, 5);
    EXPECT_STREQ(*Url, "Entry?Name=Player");
    EXPECT_EQ(Values.Num(), 1000);
}

TEST(CompressedFileTest, BadBlocksFailTheReadWithZeros)
{
    const std::vector<BYTE> Data = Compressible(100);
    const TArray<BYTE> Good = WriteCompressed(Data, 100);
    const INT Compressed = Word(Good, 4);

    // The sizes 101 and 99 lie in the allowed range, so only inflating the stream, which holds 100
    // bytes, can show that they are wrong. Compressed + 1 asks for one byte more than the file
    // has. Cutting Good.Count - 5 bytes leaves five, too few for a header.
    struct
    {
        const char* Name;
        INT Uncompressed; // header fields to store; 0x7FFFFFFF keeps the written one
        INT CompressedSize;
        INT Cut;          // bytes cut off the end
        INT FlipAt;       // byte of the compressed data to change; -1 none
    } const Cases[] = {
        { "uncompressed 0", 0, 0x7FFFFFFF, 0, -1 },
        { "uncompressed over 16384", 16385, 0x7FFFFFFF, 0, -1 },
        { "uncompressed negative", -1, 0x7FFFFFFF, 0, -1 },
        { "compressed 0", 0x7FFFFFFF, 0, 0, -1 },
        { "compressed over 16384", 0x7FFFFFFF, 16385, 0, -1 },
        { "compressed past the end", 0x7FFFFFFF, Compressed + 1, 0, -1 },
        { "stated size larger than the stream", 101, 0x7FFFFFFF, 0, -1 },
        { "stated size smaller than the stream", 99, 0x7FFFFFFF, 0, -1 },
        { "truncated data", 0x7FFFFFFF, 0x7FFFFFFF, 3, -1 },
        { "truncated header", 0x7FFFFFFF, 0x7FFFFFFF, Good.Count - 5, -1 },
        { "corrupt stream", 0x7FFFFFFF, 0x7FFFFFFF, 0, 4 },
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        TArray<BYTE> Raw = Good;
        if (Case.Uncompressed != 0x7FFFFFFF)
            PutWord(Raw, 0, (DWORD)Case.Uncompressed);
        if (Case.CompressedSize != 0x7FFFFFFF)
            PutWord(Raw, 4, (DWORD)Case.CompressedSize);
        if (Case.FlipAt >= 0)
            ((BYTE*)Raw.GetData())[8 + Case.FlipAt] ^= 0x55;
        Raw.Remove(Raw.Count - Case.Cut, Case.Cut);

        FArchiveFileReaderCompressed Reader(new FBufferReader(Raw), GNull);
        // The 0xCC fill tells zeros that were written from bytes left untouched. Only half of the
        // block is asked for, yet none of it is delivered even where the stream itself is intact:
        // a block has to pass as a whole first.
        std::vector<BYTE> Back(50, 0xCC);
        Reader.Serialize(Back.data(), 50);
        EXPECT_TRUE(Reader.ErrorFlag);
        EXPECT_TRUE(Reader.CriticalErrorFlag);
        EXPECT_EQ(Back, std::vector<BYTE>(50, 0));
        // Reporting the end after a failure lets a loop that reads until AtEnd stop.
        EXPECT_TRUE(Reader.AtEnd());
        EXPECT_FALSE(Reader.Close());
    }
}

TEST(CompressedFileTest, AfterABadBlockEverythingReadsAsZeros)
{
    const std::vector<BYTE> Data = Compressible(20000);
    TArray<BYTE> Raw = WriteCompressed(Data, 20000);
    // The offset of the second header; 20000 bytes make blocks of 16384 and 3616.
    const INT Second = 8 + Word(Raw, 4);
    PutWord(Raw, Second, 0); // block 1 states 0 bytes
    // A good block 2 behind it is not reached.
    const TArray<BYTE> More = WriteCompressed(Compressible(10), 10);
    // These ten bytes are 0, 7, 14 and so on, so the tail would not be all zeros if the reader
    // went on to them.
    Append(Raw, More.GetData(), More.Count);

    FArchiveFileReaderCompressed Reader(new FBufferReader(Raw), GNull);
    std::vector<BYTE> Back(16384);
    Reader.Serialize(Back.data(), 16384);
    // The bad header is not looked at before a byte behind it is wanted, so the whole first block
    // reads without an error.
    EXPECT_FALSE(Reader.ErrorFlag);
    EXPECT_EQ(Back, std::vector<BYTE>(Data.begin(), Data.begin() + 16384));
    BYTE Tail[20];
    memset(Tail, 0xCC, sizeof(Tail));
    Reader.Serialize(Tail, 10);
    EXPECT_TRUE(Reader.CriticalErrorFlag);
    // A second read after the failure shows that the error lasts and does not start a new block.
    Reader.Serialize(Tail + 10, 10);
    for (BYTE B : Tail)
        EXPECT_EQ(B, 0);
}

TEST(CompressedFileTest, ABadBlockIsLogged)
{
    TArray<BYTE> Raw = WriteCompressed(Compressible(10), 10);
    // 20000 is above the limit of 16384. The compressed size stays as written, so the expected
    // message can take it from Raw.
    PutWord(Raw, 0, 20000);
    FStringOutputDevice Log;
    FOutputDevice* const Saved = GLog;
    GLog = &Log;
    {
        FArchiveFileReaderCompressed Reader(new FBufferReader(Raw), GNull);
        BYTE Byte;
        Reader.Serialize(&Byte, 1);
    }
    // Log is a local, so the global must be set back before the test ends. The reader is gone by
    // then, and whatever it logged up to its destruction went into Log.
    GLog = Saved;
    EXPECT_EQ(std::string(*Log), "Compressed file: bad block sizes 20000, " + std::to_string(Word(Raw, 4)));
}

TEST(CompressedFileTest, ReadingPastTheLastBlockFails)
{
    const TArray<BYTE> Raw = WriteCompressed(Compressible(10), 10);
    FArchiveFileReaderCompressed Reader(new FBufferReader(Raw), GNull);
    BYTE Back[12];
    Reader.Serialize(Back, 12);
    EXPECT_TRUE(Reader.ErrorFlag);
    // Unlike a bad block, a file that is merely too short delivers what it has: Back[3] is 21, and
    // only the two bytes after the tenth are zeros.
    EXPECT_EQ(Back[10], 0);
    EXPECT_EQ(Back[11], 0);
    EXPECT_EQ(Back[3], Compressible(10)[3]); // the bytes that were there
}

// Googletest runs suites whose names end in DeathTest before the others. EXPECT_DEATH runs its
// statement in a child process, so Raw is still empty here for the second check.
TEST(CompressedFileDeathTest, SeekingIsFatal)
{
    TArray<BYTE> Raw;
    EXPECT_DEATH(
        {
            FArchiveFileWriterCompressed Writer(new FBufferWriter(Raw), GNull);
            Writer.Seek(0);
        },
        "Can't seek compressed file");
    // Both archives already stand at position 0, so even a seek that would move nothing is fatal.
    EXPECT_DEATH(
        {
            FArchiveFileReaderCompressed Reader(new FBufferReader(Raw), GNull);
            Reader.Seek(0);
        },
        "Can't seek compressed file");
}
