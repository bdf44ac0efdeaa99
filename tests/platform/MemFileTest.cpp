/*
 * Tests an in-memory file store that keeps each save compressed in IOP memory. A writer cuts the
 * data into blocks of 16384 bytes, stores them behind a header of offsets and holds block 0 back
 * until it closes, so the file's start can be rewritten; a reader inflates a block at a time. The
 * tests save and load through the manager and also read the stored header and streams directly.
 * The manager is shared, so each test first resets IOP memory and then replaces the manager's
 * state, once the IOP service and the sound client's link are up.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "console/host/IopMemoryControl.h"
#include "console/host/IopService.h"
#include "core/FOutputDevice.h"
#include "platform/FMemFileManagerPSX2.h"
#include "platform/SndRpc.h"

namespace
{

// The i * 7 part repeats every 256 bytes, which zlib shrinks well. As 16384 is a multiple of 256,
// that part alone would make all blocks equal; i / 1000 sets them apart, so block 0 starts with 0
// and block 1 with 16.
std::vector<BYTE> Compressible(INT Size, INT Seed = 0)
{
    std::vector<BYTE> Out(Size);
    for (INT i = 0; i < Size; i++)
        Out[i] = (BYTE)(i * 7 + i / 1000 + Seed);
    return Out;
}

// Bytes that zlib cannot shrink, with every Plain-th run of 64 bytes zero
// (Plain 0: none).
std::vector<BYTE> Random(INT Size, INT Plain = 0)
{
    std::vector<BYTE> Out(Size);
    // A fixed seed gives the same bytes on every run. The top byte of each value is used, because
    // the low bits of such a generator repeat after a short period.
    DWORD Seed = 777;
    for (INT i = 0; i < Size; i++)
    {
        Seed = Seed * 1664525u + 1013904223u;
        Out[i] = Plain && (i / 64) % Plain == 0 ? 0 : (BYTE)(Seed >> 24);
    }
    return Out;
}

// The header at the start of the IOP block: the stored size, then where each block starts. An
// offset of 0 marks a block the file does not have.
struct FHeader
{
    INT Total;
    INT Offsets[MEMFILE_MAX_BLOCKS];
};

FHeader ReadHeader(DWORD Iop)
{
    BYTE Bytes[MEMFILE_HEADER_SIZE];
    IopMemoryRead(Iop, Bytes, sizeof(Bytes));
    auto Word = [&](INT At) {
        return (INT)((DWORD)Bytes[At] | (DWORD)Bytes[At + 1] << 8 | (DWORD)Bytes[At + 2] << 16 |
                     (DWORD)Bytes[At + 3] << 24);
    };
    FHeader Header;
    Header.Total = Word(0);
    for (INT i = 0; i < MEMFILE_MAX_BLOCKS; i++)
        Header.Offsets[i] = Word(4 + 4 * i);
    return Header;
}

// The content of one block as stored in IOP memory.
std::vector<BYTE> StoredBlock(DWORD Iop, INT Start, INT End)
{
    // End is the start of whatever is stored next, so the range includes the zero padding;
    // uncompress stops at the end of the stream and ignores the rest.
    std::vector<BYTE> Stored(End - Start), Out(MEMFILE_BLOCK_SIZE);
    IopMemoryRead(Iop + (DWORD)Start, Stored.data(), (DWORD)Stored.size());
    uLongf Produced = MEMFILE_BLOCK_SIZE;
    EXPECT_EQ(uncompress(Out.data(), &Produced, Stored.data(), (uLong)Stored.size()), Z_OK);
    Out.resize(Produced);
    return Out;
}

class MemFileTest : public ::testing::Test
{
protected:
    FMemFileManagerPSX2* Manager = nullptr;

    static void SetUpTestSuite()
    {
        // As the start-up does: the IOP module is there, then the sound
        // engine binds the shared client and starts the link.
        IopServiceStart();
        SND_fn_eInitRPC();
    }
    void SetUp() override
    {
        // IOP memory and the manager as at start-up (a test of the link may
        // have reset IOP memory under the manager's blocks): no file, the
        // block taken afresh.
        IopMemoryReset();
        *FMemFileManagerPSX2::Get() = FMemFileManagerPSX2();
        Manager = FMemFileManagerPSX2::Get();
        ASSERT_NE(Manager->IopBlock, 0u);
    }

    // The cast opens the writer's own fields to the tests. Destroying the writer closes it, so a
    // test that lets it go out of scope has stored the file.
    std::unique_ptr<FArchiveMemFileWriter> Writer()
    {
        FArchive* Ar = Manager->CreateFileWriter("quicksave0.vqs", 0, GThrow);
        EXPECT_NE(Ar, nullptr);
        return std::unique_ptr<FArchiveMemFileWriter>(static_cast<FArchiveMemFileWriter*>(Ar));
    }
    // The empty name stands for the selected file, which is the last one written unless Select
    // chose another. The result is null when there is no valid file.
    std::unique_ptr<FArchiveMemFileReader> Reader()
    {
        return std::unique_ptr<FArchiveMemFileReader>(
            static_cast<FArchiveMemFileReader*>(Manager->CreateFileReader("", 0, GThrow)));
    }
    void Save(const std::vector<BYTE>& Data, INT Piece)
    {
        auto W = Writer();
        // Piece must be above 0 or the loop never ends; the last write is cut to what is left.
        for (INT At = 0; At < (INT)Data.size(); At += Piece)
            W->Serialize((void*)(Data.data() + At), std::min(Piece, (INT)Data.size() - At));
        EXPECT_TRUE(W->Close());
    }
    std::vector<BYTE> Load(INT Size)
    {
        auto R = Reader();
        // Not an assertion, since those cannot return from a function with a result; without a
        // reader the caller gets zeros and its comparison fails too.
        EXPECT_NE(R, nullptr);
        std::vector<BYTE> Back(Size);
        if (R)
        {
            EXPECT_EQ(R->TotalSize(), Size);
            R->Serialize(Back.data(), Size);
            EXPECT_FALSE(R->ErrorFlag);
        }
        return Back;
    }
};

} // namespace

TEST_F(MemFileTest, FortyThousandBytesRoundTripThroughIopMemory)
{
    // Three blocks: 16384 + 16384 + 7232 bytes.
    const std::vector<BYTE> Data = Compressible(40000);
    Save(Data, 100);
    const DWORD Iop = Manager->IopBlock;
    const FHeader Header = ReadHeader(Iop);

    // Blocks 1 and 2 after the header, block 0 last.
    EXPECT_EQ(Header.Offsets[1], 320);
    EXPECT_GT(Header.Offsets[2], Header.Offsets[1]);
    EXPECT_GT(Header.Offsets[0], Header.Offsets[2]);
    EXPECT_GT(Header.Total, Header.Offsets[0]);
    for (INT k = 3; k < MEMFILE_MAX_BLOCKS; k++)
        EXPECT_EQ(Header.Offsets[k], 0);
    for (INT Offset : { Header.Offsets[0], Header.Offsets[1], Header.Offsets[2], Header.Total })
        EXPECT_EQ(Offset % 16, 0);
    // The storage order is 1, 2, 0, so block 1 ends where block 2 starts, block 2 where block 0
    // starts, and block 0 at the total.
    EXPECT_EQ(StoredBlock(Iop, Header.Offsets[1], Header.Offsets[2]),
              std::vector<BYTE>(Data.begin() + 16384, Data.begin() + 32768));
    EXPECT_EQ(StoredBlock(Iop, Header.Offsets[2], Header.Offsets[0]),
              std::vector<BYTE>(Data.begin() + 32768, Data.end()));
    EXPECT_EQ(StoredBlock(Iop, Header.Offsets[0], Header.Total),
              std::vector<BYTE>(Data.begin(), Data.begin() + 16384));
    // LastSize is the compressed size with its header, FileSize the size of the content.
    EXPECT_EQ(Manager->LastSize, Header.Total);
    EXPECT_EQ(Manager->FileSize(""), 40000);

    // Each block's stream is compress2's at level 9, padded with zeros.
    std::vector<BYTE> Expected(MEMFILE_BLOCK_SIZE + 64, 0), Stored(Header.Offsets[2] - 320);
    uLongf Length = (uLongf)Expected.size();
    ASSERT_EQ(compress2(Expected.data(), &Length, Data.data() + 16384, 16384, 9), Z_OK);
    // Rounds up to 16, so a stream of 100 bytes takes 112; the buffer started as zeros, which
    // supplies the expected padding.
    Expected.resize((Length + 15) & ~15ul);
    IopMemoryRead(Iop + 320, Stored.data(), (DWORD)Stored.size());
    EXPECT_EQ(Stored, Expected);

    EXPECT_EQ(Load(40000), Data);
    // The file stays for further readers.
    EXPECT_EQ(Load(40000), Data);
}

TEST_F(MemFileTest, SeekToZeroRewritesTheStartOfBlockZero)
{
    const std::vector<BYTE> First = Compressible(100), Second = Compressible(10, 50);
    {
        auto W = Writer();
        W->Serialize((void*)First.data(), 100);
        W->Seek(0);
        EXPECT_EQ(W->Tell(), 0);
        W->Serialize((void*)Second.data(), 10);
        EXPECT_EQ(W->Tell(), 10);
    }
    std::vector<BYTE> Expected = First;
    // Only the first 10 bytes change: going back does not shorten the file, which keeps its 100
    // bytes.
    std::copy(Second.begin(), Second.end(), Expected.begin());
    EXPECT_EQ(Load(100), Expected);

    // Block 1 is an empty stream, block 0 behind it.
    const FHeader Header = ReadHeader(Manager->IopBlock);
    // Block 1 is stored even when nothing reached it: zlib's empty stream is 8 bytes, padded to
    // 16, which puts block 0 at 320 + 16 = 336.
    EXPECT_EQ(Header.Offsets[1], 320);
    EXPECT_EQ(Header.Offsets[0], 336);
    EXPECT_EQ(StoredBlock(Manager->IopBlock, 320, 336).size(), 0u);
    std::vector<BYTE> Block0 = StoredBlock(Manager->IopBlock, 336, Header.Total);
    // Block 0 is compressed whole, whatever its fill, so the 16384 - 100 = 16284 bytes after the
    // content must be zero.
    ASSERT_EQ(Block0.size(), 16384u);
    EXPECT_EQ(std::vector<BYTE>(Block0.begin() + 100, Block0.end()), std::vector<BYTE>(16284, 0));
}

TEST_F(MemFileTest, FullBlockZeroThenOneByteStartsBlockOneWithoutAFlush)
{
    const std::vector<BYTE> Data = Compressible(16385);
    {
        auto W = Writer();
        W->Serialize((void*)Data.data(), 16384);
        // Filling block 0 moves the writer on to block 1 at once, yet stores nothing: block 0
        // waits for the close, and block 1 has only started.
        EXPECT_EQ(W->Block0Fill, 16384);
        EXPECT_EQ(W->Current, 1);
        EXPECT_EQ(W->CurrentFill, 0);
        W->Serialize((void*)(Data.data() + 16384), 1);
        EXPECT_EQ(W->Current, 1);
        EXPECT_EQ(W->CurrentFill, 1);
        for (INT Offset : W->Offsets)
            EXPECT_EQ(Offset, 0); // nothing stored yet
    }
    EXPECT_EQ(Load(16385), Data);
}

TEST_F(MemFileTest, ReadsCrossBlocksInTheSameBuffer)
{
    const std::vector<BYTE> Data = Compressible(60000);
    Save(Data, 60000); // one write over four blocks
    auto R = Reader();
    ASSERT_NE(R, nullptr);
    std::vector<BYTE> Back(60000);
    R->Serialize(Back.data(), 16380);
    EXPECT_EQ(R->Buffers[0].Block, 0);
    // Four bytes are left in block 0, so the other six come from block 1, which leaves its read
    // position at 6.
    R->Serialize(Back.data() + 16380, 10);
    EXPECT_EQ(R->Buffers[0].Block, 1); // refilled with the next block
    EXPECT_EQ(R->Buffers[1].Block, -1);
    EXPECT_EQ(R->Buffers[0].ReadPos, 6);
    // Far past one block boundary in a single read.
    R->Serialize(Back.data() + 16390, 60000 - 16390);
    EXPECT_FALSE(R->ErrorFlag);
    EXPECT_TRUE(R->AtEnd());
    EXPECT_EQ(Back, Data);

    // A seek loads into buffer 0 when buffer 1 has read less.
    R->Seek(100);
    EXPECT_EQ(R->Tell(), 100);
    EXPECT_EQ(R->Buffers[0].Block, 0);
    EXPECT_EQ(R->Buffers[0].ReadPos, 100);
    BYTE Byte = 0;
    R->Serialize(&Byte, 1);
    EXPECT_EQ(Byte, Data[100]);

    // Past the end: zeros and the error flag.
    R->Seek(59990);
    // Ten of the twenty bytes exist, but a read past the end delivers none of them; the 0xCC
    // filling makes the zeros visible.
    BYTE Tail[20];
    memset(Tail, 0xCC, sizeof(Tail));
    R->Serialize(Tail, 20);
    EXPECT_TRUE(R->ErrorFlag);
    for (BYTE B : Tail)
        EXPECT_EQ(B, 0);
}

TEST_F(MemFileTest, DestroyingAReaderRestoresTheTicksOfTheSave)
{
    GTicks = 1234;
    Save(Compressible(10), 10);
    EXPECT_EQ(SavedTicks, 1234u);
    GTicks = 5000;
    {
        auto R = Reader();
        ASSERT_NE(R, nullptr);
        // Opening a reader leaves the clock alone; its destruction puts back the ticks recorded
        // with the save.
        EXPECT_EQ(GTicks, 5000u);
    }
    EXPECT_EQ(GTicks, 1234u);
}

TEST_F(MemFileTest, LargestFileFitsAndOneByteMoreFails)
{
    const INT Largest = MEMFILE_MAX_BLOCKS * MEMFILE_BLOCK_SIZE;
    const std::vector<BYTE> Data = Compressible(Largest + 1);
    {
        auto W = Writer();
        W->Serialize((void*)Data.data(), Largest);
        EXPECT_FALSE(W->ErrorFlag);
    }
    const std::vector<BYTE> Back = Load(Largest);
    // Compares the length of Back, as Data holds one byte more for the failing write below.
    EXPECT_TRUE(std::equal(Back.begin(), Back.end(), Data.begin()));
    EXPECT_EQ(ReadHeader(Manager->IopBlock).Offsets[MEMFILE_MAX_BLOCKS - 1] > 0, true);

    auto W = Writer();
    W->Serialize((void*)Data.data(), Largest + 1);
    // The flag is up before the close, so the caller can learn of the overflow from the write
    // itself.
    EXPECT_TRUE(W->CriticalErrorFlag);
    EXPECT_FALSE(W->Close());
}

// Every save that cannot be stored leaves no file: not the old one, not a
// part of the new one.
TEST_F(MemFileTest, FailedSavesLeaveNoFile)
{
    // The byte after block 1 makes the writer compress that block during the write, so the failure
    // shows before the close.
    const std::vector<BYTE> Incompressible = Random(MEMFILE_BLOCK_SIZE * 2 + 1);
    // Every second run of 64 bytes is zero, so each block fits its own limit, but 60 blocks of
    // about 8192 bytes together exceed the IOP block.
    const std::vector<BYTE> Half = Random(60 * MEMFILE_BLOCK_SIZE, 2); // ~8 KB per block
    const std::vector<BYTE> Plain = Compressible(40000);
    struct
    {
        const char* Name;
        void (*Write)(FArchive& W, const std::vector<BYTE>& Incompressible, const std::vector<BYTE>& Half,
                      const std::vector<BYTE>& Plain);
    } const Cases[] = {
        { "incompressible block 1",
          [](FArchive& W, const std::vector<BYTE>& I, const std::vector<BYTE>&, const std::vector<BYTE>&) {
              W.Serialize((void*)I.data(), (INT)I.size());
          } },
        { "incompressible block 0 (stored at the end)",
          [](FArchive& W, const std::vector<BYTE>& I, const std::vector<BYTE>&, const std::vector<BYTE>&) {
              W.Serialize((void*)I.data(), MEMFILE_BLOCK_SIZE);
          } },
        { "larger than the IOP block",
          [](FArchive& W, const std::vector<BYTE>&, const std::vector<BYTE>& H, const std::vector<BYTE>&) {
              W.Serialize((void*)H.data(), (INT)H.size());
          } },
        { "rewrite past block 0 after a seek",
          [](FArchive& W, const std::vector<BYTE>&, const std::vector<BYTE>&, const std::vector<BYTE>& P) {
              W.Serialize((void*)P.data(), 20000);
              W.Seek(0);
              // After a seek to 0 only block 0 may be rewritten, and 17000 bytes run 616 past its
              // end.
              W.Serialize((void*)P.data(), 17000);
          } },
        { "seek elsewhere",
          [](FArchive& W, const std::vector<BYTE>&, const std::vector<BYTE>&, const std::vector<BYTE>& P) {
              W.Serialize((void*)P.data(), 100);
              // The writer can go back to 0 only, since that is the block it still holds.
              W.Seek(50);
          } },
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        Save(Plain, 4000); // an earlier good file
        ASSERT_EQ(Manager->FileSize(""), 40000);
        {
            auto W = Writer();
            EXPECT_EQ(Manager->FileSize(""), -1); // gone as soon as a writer starts
            EXPECT_EQ(Reader(), nullptr);
            Case.Write(*W, Incompressible, Half, Plain);
            // Block 0 is compressed at the close, so its failure cannot show in the flag before
            // then.
            if (std::string(Case.Name).find("block 0") == std::string::npos)
            {
                EXPECT_TRUE(W->CriticalErrorFlag);
                EXPECT_FALSE(W->Close());
            }
        }
        EXPECT_EQ(Manager->FileSize(""), -1);
        EXPECT_EQ(Manager->LastSize, 0);
        EXPECT_EQ(Reader(), nullptr);
        // The header in IOP memory is emptied as well as the manager's record, so neither side
        // still describes the old file.
        EXPECT_EQ(ReadHeader(Manager->IopBlock).Total, 0);
    }
    // The next good save works again.
    Save(Plain, 40000);
    EXPECT_EQ(Load(40000), Plain);
}

TEST_F(MemFileTest, AFailedSaveIsLogged)
{
    // One block of random bytes grows under zlib and misses the limit of 16384. The message comes
    // when the writer is destroyed, so GLog is put back only after that scope.
    const std::vector<BYTE> Data = Random(MEMFILE_BLOCK_SIZE);
    FStringOutputDevice Log;
    FOutputDevice* const Saved = GLog;
    GLog = &Log;
    {
        auto W = Writer();
        W->Serialize((void*)Data.data(), MEMFILE_BLOCK_SIZE);
    }
    GLog = Saved;
    EXPECT_EQ(std::string(*Log), "In-memory file not saved: block 0 does not compress into 16384 bytes");
}

TEST_F(MemFileTest, StaleIopMemoryIsNoFile)
{
    Save(Compressible(40000), 40000);
    // The file's bytes as another IOP block that was freed.
    std::vector<BYTE> Image(MEMFILE_IOP_SIZE);
    IopMemoryRead(Manager->IopBlock, Image.data(), MEMFILE_IOP_SIZE);
    // The heap hands a freed block out again at the same address with its bytes intact. Writing
    // the image here and freeing the block therefore makes the next manager start on memory that
    // looks like a finished save.
    const DWORD Old = sceSifAllocIopHeap(MEMFILE_IOP_SIZE);
    ASSERT_NE(Old, 0u);
    IopMemoryWrite(Old, Image.data(), MEMFILE_IOP_SIZE);
    ASSERT_EQ(sceSifFreeIopHeap(Old), 0);

    FMemFileManagerPSX2 Fresh;
    ASSERT_TRUE(Fresh.TakeIopBlock());
    EXPECT_EQ(Fresh.IopBlock, Old);
    EXPECT_EQ(Fresh.FileSize(""), -1);
    EXPECT_EQ(Fresh.CreateFileReader("", 0, GThrow), nullptr);
    EXPECT_EQ(ReadHeader(Fresh.IopBlock).Total, 0);
    // Even a record that claims the file cannot read a header it does not match.
    Fresh.ContentSize = 40000;
    // Taking the block cleared the header's total to 0, so this recorded size cannot match it and
    // the reader is refused.
    Fresh.LastSize = ReadHeader(Manager->IopBlock).Total;
    EXPECT_EQ(Fresh.CreateFileReader("", 0, GThrow), nullptr);
    EXPECT_EQ(sceSifFreeIopHeap(Fresh.IopBlock), 0);
}

TEST_F(MemFileTest, CorruptIopMemoryFailsTheRead)
{
    const std::vector<BYTE> Data = Compressible(40000);
    Save(Data, 40000);
    const DWORD Iop = Manager->IopBlock;
    const FHeader Header = ReadHeader(Iop);

    // A block whose stream is damaged: zeros and both flags; block 0 reads on.
    BYTE Junk[16];
    memset(Junk, 0x5A, sizeof(Junk));
    // 16 bytes into the stream lies past zlib's own header, so the damage hits the compressed
    // data.
    IopMemoryWrite(Iop + (DWORD)Header.Offsets[1] + 16, Junk, sizeof(Junk));
    {
        auto R = Reader();
        ASSERT_NE(R, nullptr);
        std::vector<BYTE> Back(100, 0xCC);
        // Position 20000 is byte 3616 of block 1, the damaged one.
        R->Seek(20000);
        R->Serialize(Back.data(), 100);
        EXPECT_TRUE(R->CriticalErrorFlag);
        EXPECT_EQ(Back, std::vector<BYTE>(100, 0));
        R->Seek(0);
        R->Serialize(Back.data(), 100);
        EXPECT_EQ(Back, std::vector<BYTE>(Data.begin(), Data.begin() + 100));
    }

    // A header that does not hold together: no reader.
    struct
    {
        // Index of the header word: 0 is the total and n is the offset of block n - 1, so word 2
        // belongs to block 1 and word 4 to block 3, which this file does not have.
        INT Word;
        INT Value;
    } const Headers[] = {
        { 0, Header.Total + 16 },        // not the size the manager recorded
        { 2, 336 },                      // block 1 not right after the header
        { 1, Header.Offsets[2] - 16 },   // block 2 ends before it starts
        { 4, 320 },                      // an entry past the last block
        { 3, Header.Offsets[1] + 20000 } // block 1 longer than the scratch
    };
    for (const auto& Case : Headers)
    {
        SCOPED_TRACE(Case.Word);
        BYTE Bytes[4] = { (BYTE)Case.Value, (BYTE)(Case.Value >> 8), (BYTE)(Case.Value >> 16),
                          (BYTE)(Case.Value >> 24) };
        BYTE Saved[4];
        // The word is put back after each case, so one fault at a time is tested; the reader
        // opened after the loop shows that the header is whole again.
        IopMemoryRead(Iop + 4 * (DWORD)Case.Word, Saved, 4);
        IopMemoryWrite(Iop + 4 * (DWORD)Case.Word, Bytes, 4);
        EXPECT_EQ(Reader(), nullptr);
        IopMemoryWrite(Iop + 4 * (DWORD)Case.Word, Saved, 4);
    }
    EXPECT_NE(Reader(), nullptr);
}

TEST_F(MemFileTest, ManagerAnswers)
{
    EXPECT_EQ(FMemFileManagerPSX2::Get(), Manager);
    // Nothing has been saved here, yet the answer is 1. These answers do not depend on the name;
    // FileSize, which gives -1, is what tells that a file is missing.
    EXPECT_EQ(Manager->FileExist("x"), 1);
    EXPECT_EQ(Manager->Delete("x", 1, 1), 1);
    EXPECT_EQ(Manager->IsReadOnly("x"), 0);
    EXPECT_EQ(Manager->GetGlobalTime("x"), 0);
    EXPECT_EQ(Manager->SetGlobalTime("x"), 0);
    EXPECT_EQ(Manager->MakeDirectory("x", 1), 0);
    EXPECT_EQ(Manager->DeleteDirectory("x", 1, 1), 0);
    EXPECT_EQ(Manager->FindFiles("*", 1, 1).Count, 0);
    EXPECT_EQ(Manager->SetDefaultDirectory("x"), 0);
    EXPECT_EQ(Manager->GetDefaultDirectory().Len(), 0);
}

TEST_F(MemFileTest, EachNameKeepsItsOwnFileAndTheEmptyNameReadsTheSelectedOne)
{
    // Each file is filled with one value, so its first byte tells which file a read reached.
    const auto Write = [&](const char* Name, BYTE Fill) {
        FArchive* Ar = Manager->CreateFileWriter(Name, 0, GThrow);
        if (!Ar)
            return false;
        std::vector<BYTE> Data(100, Fill);
        Ar->Serialize(Data.data(), 100);
        delete Ar;
        return true;
    };
    const auto Read = [&](const char* Name) {
        std::unique_ptr<FArchive> Ar(Manager->CreateFileReader(Name, 0, GThrow));
        BYTE First = 0;
        if (!Ar)
            return -1;
        Ar->Serialize(&First, 1);
        return (int)First;
    };
    ASSERT_TRUE(Write("quicksave0.vqs", 1));
    ASSERT_TRUE(Write("quicksave1.vqs", 2));
    EXPECT_EQ(Read(""), 2);
    EXPECT_EQ(Read("quicksave0.vqs"), 1);
    // Names match without regard to case, and a failed Select leaves the earlier choice in place.
    EXPECT_TRUE(Manager->Select("QUICKSAVE0.VQS"));
    EXPECT_EQ(Read(""), 1);
    EXPECT_EQ(Manager->FileSize(""), 100);
    EXPECT_FALSE(Manager->Select("never.vqs"));
    EXPECT_EQ(Manager->FileSize("never.vqs"), -1);
    EXPECT_EQ(Read(""), 1);

    // Names past the IOP heap's room, or past the record's, fail; the files
    // written before stay.
    char Name[32] = "";
    int Saved = 2;
    // Two files exist already. The limit is one past the record's room, so if no write were
    // refused Saved would end at MEMFILE_MAX_FILES + 1 and fail the check below.
    for (; Saved < MEMFILE_MAX_FILES + 1; Saved++)
    {
        appSnprintf(Name, sizeof(Name), "quicksave%i.vqs", Saved);
        if (!Write(Name, (BYTE)Saved))
            break;
    }
    EXPECT_LE(Saved, MEMFILE_MAX_FILES);
    // Name still holds the refused name.
    EXPECT_EQ(Manager->FileSize(Name), -1);
    EXPECT_EQ(Read("quicksave0.vqs"), 1);
    EXPECT_EQ(Read("quicksave1.vqs"), 2);
    // The refused write did not change the selection, nor did the two reads by name: the empty
    // name still gives the last file that was stored.
    EXPECT_EQ(Read(""), Saved - 1);
    // A name this long leaves no room for its terminating zero.
    EXPECT_EQ(Manager->CreateFileWriter(std::string(MEMFILE_NAME_SIZE, 'x').c_str(), 0, GThrow), nullptr);

    // Give the IOP heap back to the other cases, which use the first file.
    ASSERT_TRUE(Manager->Select("quicksave0.vqs"));
    for (FMemFileRecord& File : Manager->Files)
        if (File.IopBlock && appStricmp(File.Name, "quicksave0.vqs"))
        {
            EXPECT_EQ(sceSifFreeIopHeap(File.IopBlock), 0);
            File = FMemFileRecord{};
        }
}
