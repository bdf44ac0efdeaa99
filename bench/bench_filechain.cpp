// The file-manager chain at work:
// - opening 5,000 archive items by name through the archive manager, against
//   a std::unordered_map from the normalised name to the item and a reader
//   made for it;
// - replaying a recorded 16 MB loading phase through the whole chain (linear
//   manager, linear-file archive, bottom manager's host reader, compressed
//   reader), against inflating the same compressed stream with zlib.
// Prints the time ratios chain / reference.
#include <benchmark/benchmark.h>

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/support/BenchMain.h"
#include "console/host/HostFileIoControl.h"
#include "core/FBufferArchive.h"
#include "core/FOutputDevice.h"
#include "platform/FArchiveFileCompressed.h"
#include "platform/FArchiveFileWriter.h"
#include "platform/FFileManagerArc.h"
#include "platform/FFileManagerLinear.h"
#include "platform/FFileManagerPSX2.h"
#include "tests/fixtures/MediaChain.h"
#include "tools/OmdPack.h"

namespace
{
namespace fs = std::filesystem;

// Sizes tie together: 16,777,216 phase bytes over 64 items give 262,144 bytes an item, exactly
// four pieces of 65,536. LoadPhase relies on that even split, so change these together.
constexpr INT ItemCount = 5000;
constexpr INT PhaseSize = 16 << 20;
constexpr INT PhaseItems = 64;
constexpr INT Piece = 65536;

// Item 761 becomes "Maps\Item0761.vqm". The text before the digits is nine characters long, which
// FOpenFixture relies on when it cuts the name at 9.
std::string ItemName(INT i)
{
    char Name[64];
    std::snprintf(Name, sizeof(Name), "Maps\\Item%04d.vqm", i);
    return Name;
}

// Serves one archive held in memory.
class FMemoryManager : public FFileManagerError
{
public:
    TArray<BYTE> Bytes;
    // Ignores the name and flags: every request gets a new reader over Bytes, which the caller
    // deletes.
    FArchive* CreateFileReader(const char*, DWORD, FOutputDevice*) override { return new FBufferReader(Bytes); }
};

// Text-like bytes that compress about as well as level data.
std::vector<BYTE> TextBytes(INT Size, DWORD Seed)
{
    static const char* const Words[] = {"Actor", "Location", "Rotation", "None", "Pawn", "Trigger", "Light",
                                        "Mover", "bHidden", "Tag", "Event", "Health", "Velocity", "Mesh"};
    std::vector<BYTE> Out;
    Out.reserve(Size);
    char Number[16];
    while ((INT)Out.size() < Size)
    {
        // Wraps modulo 2^32, so a seed gives the same bytes on every run. The word and the number
        // are drawn from the higher bits because the low bits of such a generator repeat after
        // short periods.
        Seed = Seed * 1664525u + 1013904223u;
        const char* Word = Words[(Seed >> 16) % 14];
        Out.insert(Out.end(), Word, Word + std::strlen(Word));
        std::snprintf(Number, sizeof(Number), "=%u;", (Seed >> 8) % 4096);
        Out.insert(Out.end(), Number, Number + std::strlen(Number));
    }
    // The last word or number usually runs past Size; this cuts it off so the length is exact.
    Out.resize(Size);
    return Out;
}

/*-----------------------------------------------------------------------------
	Opening items by name.
-----------------------------------------------------------------------------*/

struct FOpenFixture
{
    // Declared before Arc, so it is destroyed after the manager that was given its address.
    FMemoryManager Files;
    std::unique_ptr<FFileManagerArc> Arc;
    std::vector<std::string> Requests; // as the program names them
    std::unordered_map<std::string, FArchiveItem> Map;

    FOpenFixture()
    {
        std::vector<FOmdEntry> Entries;
        for (INT i = 0; i < ItemCount; i++)
            Entries.push_back({ItemName(i), std::vector<BYTE>(16, (BYTE)i)});
        const std::vector<BYTE> Archive = OmdBuild(Entries);
        Files.Bytes.Add((INT)Archive.size());
        appMemcpy(Files.Bytes.GetData(), Archive.data(), (INT)Archive.size());
        // The global manager points at the in-memory archive only while Arc initialises, then gets
        // its former value back.
        FFileManager* const Saved = GFileManager;
        GFileManager = &Files;
        Arc = std::make_unique<FFileManagerArc>(&Files, "psx2game.omd");
        Arc->Init(1);
        GFileManager = Saved;
        for (INT i = 0; i < ItemCount; i++)
        {
            // Spread over the directory, in another letter case.
            const INT At = (INT)((DWORD)i * 2654435761u % ItemCount);
            // The product wraps at 32 bits before the remainder: i = 1 gives 761 and i = 2 gives
            // 4226. Item 761 is then requested as "..\MAPS\item0761.vqm", its digits and extension
            // kept from the stored name. The wrap means a name may come up more than once.
            Requests.push_back("..\\MAPS\\item" + ItemName(At).substr(9));
        }
        // Filled from the directory the archive manager itself loaded, so both benchmarks look up
        // the same items.
        for (const FArchiveItem& Item : Arc->Items)
            Map.emplace(Key(*Item.Name), Item);
    }
    // The reference's normalised key: "/" separators, lower case.
    static std::string Key(const char* Name)
    {
        std::string Out(Name);
        // Goes through unsigned char because std::tolower is undefined for negative values other
        // than EOF.
        for (char& C : Out)
            C = C == '\\' ? '/' : (char)std::tolower((unsigned char)C);
        return Out;
    }
};

// Built at the first call and shared by both opening benchmarks, which call it ahead of their
// timed loops.
FOpenFixture& OpenFixture()
{
    static FOpenFixture Fixture;
    return Fixture;
}

// What a reader of an item holds.
struct FItemReader
{
    const void* Owner;
    INT Offset, Size, Pos;
};

void BM_OpenArchiveItems(benchmark::State& State)
{
    FOpenFixture& F = OpenFixture();
    for (auto _ : State)
        for (const std::string& Name : F.Requests)
        {
            // Making and deleting the reader are both timed, as they are in the reference.
            FArchive* Reader = F.Arc->CreateFileReader(Name.c_str(), 0, GNull);
            benchmark::DoNotOptimize(Reader);
            if (!Reader)
                State.SkipWithError("item not found");
            delete Reader;
        }
    State.SetItemsProcessed(State.iterations() * ItemCount);
}

void BM_OpenUnorderedMap(benchmark::State& State)
{
    FOpenFixture& F = OpenFixture();
    for (auto _ : State)
        for (const std::string& Name : F.Requests)
        {
            // Skips the leading "..\", so "..\MAPS\item0761.vqm" becomes the key
            // "maps/item0761.vqm". Normalising is part of the timed lookup.
            const std::string Key = FOpenFixture::Key(Name.c_str() + 3);
            const auto It = F.Map.find(Key);
            if (It == F.Map.end())
                State.SkipWithError("item not found");
            FItemReader* Reader = new FItemReader{&F, It->second.Offset, It->second.Size, 0};
            benchmark::DoNotOptimize(Reader);
            delete Reader;
        }
    State.SetItemsProcessed(State.iterations() * ItemCount);
}

/*-----------------------------------------------------------------------------
	Replaying a loading phase.
-----------------------------------------------------------------------------*/

// The phase: every item read whole, in pieces.
INT LoadPhase(FFileManager& Manager, std::vector<BYTE>& Into)
{
    // Counts the bytes read and is also the write offset into Into, which must have room for the
    // whole phase.
    INT Done = 0;
    for (INT i = 0; i < PhaseItems; i++)
    {
        FArchive* Reader = Manager.CreateFileReader(("..\\" + ItemName(i)).c_str(), 0, GNull);
        // -1 can't be mistaken for a byte count, so the replay's comparison with PhaseSize fails
        // on a missing item.
        if (!Reader)
            return -1;
        for (INT At = 0; At < Reader->TotalSize(); At += Piece)
        {
            // Asks for a full piece even at the end of an item, so item sizes must be multiples of
            // Piece.
            Reader->Serialize(Into.data() + Done, Piece);
            Done += Piece;
        }
        delete Reader;
    }
    return Done;
}

struct FReplayFixture
{
    fs::path Top;
    uLong SourceCrc = 0; // of the phase's bytes in reading order
    std::vector<BYTE> Recording;
    // Stays false if the directory can't be made, the recorded pass returns other bytes or the
    // recording is empty.
    bool Ready = false;

    FReplayFixture()
    {
        // A writable array, since mkdtemp replaces the X characters in place.
        char Template[] = "/tmp/benchchain-XXXXXX";
        if (!mkdtemp(Template))
            return;
        Top = Template;
        HostFileIoSetRoot("host0:", Top.c_str());
        PSX2Host = 1;
        {
            // Scoped: the engine heap holds no more than the benchmark needs.
            std::vector<FOmdEntry> Entries;
            SourceCrc = crc32(0, nullptr, 0);
            for (INT i = 0; i < PhaseItems; i++)
            {
                Entries.push_back({ItemName(i), TextBytes(PhaseSize / PhaseItems, (DWORD)i)});
                // Chained in item order, which equals one checksum over the joined items as
                // LoadPhase lays them out.
                SourceCrc = crc32(SourceCrc, Entries.back().Data.data(), (uInt)Entries.back().Data.size());
            }
            Write("psx2game.omd", OmdBuild(Entries));
        }

        // Record the phase, then put the recording into the linear-file archive.
        std::vector<BYTE> Got(PhaseSize);
        // Set before the chain is built and cleared after it is destroyed; the inner block ends
        // the chain before its output file is read back.
        GLinearSave = 1;
        {
            FMediaChain Chain;
            LoadPhase(Chain.Linear, Got);
        }
        GLinearSave = 0;
        std::ifstream In(Top / "commonoff.lin", std::ios::binary);
        Recording.assign(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
        Write("psx2lins.omd", OmdBuild({{"System\\commonoff.lin", Recording}}));
        // Leaves the copy inside psx2lins.omd as the one the replay can find in this directory.
        fs::remove(Top / "commonoff.lin");
        Ready = Crc(Got) == SourceCrc && !Recording.empty();
    }
    ~FReplayFixture()
    {
        HostFileIoSetRoot("host0:", nullptr);
        // Top is empty when mkdtemp failed, and then there is nothing to remove.
        if (!Top.empty())
            fs::remove_all(Top);
    }
    static uLong Crc(const std::vector<BYTE>& Bytes)
    {
        return crc32(crc32(0, nullptr, 0), Bytes.data(), (uInt)Bytes.size());
    }
    void Write(const char* Name, const std::vector<BYTE>& Bytes)
    {
        // The temporary stream closes at the end of the statement, so the file is complete when
        // Write returns.
        std::ofstream(Top / Name, std::ios::binary).write((const char*)Bytes.data(), (std::streamsize)Bytes.size());
    }
};

FReplayFixture& ReplayFixture()
{
    static FReplayFixture Fixture;
    return Fixture;
}

void BM_ReplayLoadingPhase(benchmark::State& State)
{
    FReplayFixture& F = ReplayFixture();
    if (!F.Ready)
    {
        State.SkipWithError("recording failed");
        return;
    }
    std::vector<BYTE> Got(PhaseSize);
    // Must be set before the chain is constructed in the loop.
    GLinearLoad = 1;
    for (auto _ : State)
    {
        // A new chain for each iteration starts the recording from its beginning; its setup and
        // teardown are timed too.
        FMediaChain Chain;
        // Global is tested first, so the phase isn't read when the chain set up no linear reader.
        if (!FArchiveFileReaderLoadLinear::Global || LoadPhase(Chain.Linear, Got) != PhaseSize)
            State.SkipWithError("replay failed");
        benchmark::DoNotOptimize(Got.data());
    }
    GLinearLoad = 0;
    // Checked once after timing, on the bytes left by the last iteration.
    if (FReplayFixture::Crc(Got) != F.SourceCrc)
        State.SkipWithError("replayed bytes differ");
    State.SetBytesProcessed(State.iterations() * (int64_t)PhaseSize);
}

void BM_InflateStream(benchmark::State& State)
{
    FReplayFixture& F = ReplayFixture();
    std::vector<BYTE> Out(PhaseSize + COMPRESSED_BLOCK_SIZE);
    size_t Produced = 0;
    for (auto _ : State)
    {
        Produced = 0;
        // Walks the recording block by block: a header with the inflated and stored sizes, then
        // the stored bytes. It stops when less than a header remains.
        for (size_t At = 0; At + COMPRESSED_HEADER_SIZE <= F.Recording.size();)
        {
            const BYTE* Header = F.Recording.data() + At;
            const DWORD Size = appGetLE32(Header), Stored = appGetLE32(Header + 4);
            // Passed to uncompress as the room available and returned as the bytes produced, which
            // then advance Produced.
            uLongf Length = Size;
            if (uncompress(Out.data() + Produced, &Length, Header + COMPRESSED_HEADER_SIZE, Stored) != Z_OK)
            {
                State.SkipWithError("uncompress failed");
                break;
            }
            Produced += Length;
            At += COMPRESSED_HEADER_SIZE + Stored;
        }
        benchmark::DoNotOptimize(Out.data());
    }
    // Counts PhaseSize like the replay, so the two rates compare directly.
    State.SetBytesProcessed(State.iterations() * (int64_t)PhaseSize);
}

BENCHMARK(BM_OpenArchiveItems)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenUnorderedMap)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReplayLoadingPhase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InflateStream)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"open 5,000 archive items vs std::unordered_map", "BM_OpenArchiveItems", "BM_OpenUnorderedMap", 2.0},
                          {"replay a 16 MB loading phase vs zlib inflate", "BM_ReplayLoadingPhase", "BM_InflateStream", 1.2}});
}
