// Loading a 4 MB bank (1.5 MB for sound memory, 0.5 MB for IOP memory, 2 MB
// for main memory) through SND_fn_bLoadBank, against reading the file whole
// and copying each block plainly into its memory. The blocks the engine
// loaded must equal the file's bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/support/BenchMain.h"
#include "console/Addr32.h"
#include "console/host/ClockControl.h"
#include "console/host/HostFileIoControl.h"
#include "console/host/IopMemoryControl.h"
#include "console/host/IopService.h"
#include "console/host/IopSoundModule.h"
#include "fixtures/SoundDataBuilder.h"
#include "platform/IopLinkDisc.h"
#include "platform/SndRpc.h"
#include "sound/core/SndBank.h"
#include "sound/core/SndDirectory.h"
#include "sound/core/SndInit.h"
#include "sound/core/SndProject.h"
#include "sound/core/SndSubBlock.h"
#include "sound/render/SndIOPLink.h"
#include "tests/fixtures/SoundLink.h"

namespace
{

// Together 4,194,304 bytes; the code below subtracts this sum from the file's size to find the
// first block.
constexpr DWORD SpuBytes = 1536 * 1024, IopBytes = 512 * 1024, MainBytes = 2048 * 1024;

struct FBlock
{
    DWORD Kind, Size;
};
// The order matters: BankBytes writes the blocks in it, and both EngineBlocksMatch and FPlainLoad
// step through the file by it.
const FBlock Blocks[] = {{SND_E_SUBBLOCK_SPU, SpuBytes}, {SND_E_SUBBLOCK_IOP, IopBytes}, {SND_E_SUBBLOCK_MAIN, MainBytes}};

// Empty until StartEngine sets it, so nothing may build a path from it earlier.
fs::path& Root()
{
    static fs::path Dir;
    return Dir;
}

std::string BankBytes()
{
    SoundDataBuilder::FBank B;
    // The seed runs on from block to block, so the three hold different bytes and a block loaded
    // into the wrong memory, or at the wrong place, shows up in the comparison.
    DWORD Seed = 3;
    for (const FBlock& Block : Blocks)
    {
        std::string Bytes(Block.Size, '\0');
        for (char& c : Bytes)
            c = (char)((Seed = Seed * 1103515245u + 12345u) >> 16);
        B.WaveForms.push_back({Block.Kind, Bytes});
        SoundDataBuilder::FSampleRecord R;
        R.Id = 0x100 + Block.Kind;
        R.Channels = 1;
        // The flag has to agree with the kind of the block that holds the sample: 0x08 for main
        // memory, 0x20 for IOP memory, none for sound memory.
        R.Flags = Block.Kind == SND_E_SUBBLOCK_MAIN ? 0x08 : Block.Kind == SND_E_SUBBLOCK_IOP ? 0x20 : 0;
        R.Module0 = 48000;
        R.Module1 = 0xFFFFFFFF;
        R.Module2 = Block.Size / 2;
        R.Bytes = Block.Size;
        B.Resources.push_back(SoundDataBuilder::SampleRecord(R));
        // The event names its sample by index, so it is added after the record: the first event
        // gets 1 - 1 = 0.
        B.Events.push_back(SoundDataBuilder::PlayEventRecord(0x200 + Block.Kind, (DWORD)B.Resources.size() - 1));
    }
    return SoundDataBuilder::Bank(B);
}

// Runs once however many benchmarks ask for it. The host services and the link come first, then
// the files are written, and just after that is the sound system started and pointed at them.
void StartEngine()
{
    static bool Started = false;
    if (Started)
        return;
    Started = true;
    Root() = BenchScratchDir("xnbenchbank");
    ClockStart(CLOCK_Virtual);
    IopServiceStart();
    diInitialize();
    SND_fn_eInitRPC();
    StartSoundLink();
    HostFileIoSetRoot("host0:", Root().c_str());
    SoundDataBuilder::Write(Root(), "snd\\Bench.SP1", SoundDataBuilder::Project(SoundDataBuilder::FProject()));
    SoundDataBuilder::Write(Root(), "snd\\Big.SB1", BankBytes());
    static const _SND_tdstInitStruct Init = {1, 0, "host0:.\\"};
    BenchQuietBegin();
    SND_fn_eInitSound(&Init);
    // Makes the engine look for the bank in the snd directory of the scratch root, the same file
    // that FPlainLoad opens directly.
    SND_fn_vSetMasterDirectory("snd\\");
    SND_fn_bInitDataLoadSnd("Bench");
    BenchQuietEnd();
}

// Whether every block the engine loaded holds the file's bytes.
bool EngineBlocksMatch(const std::vector<BYTE>& File)
{
    const _tdstBankElement* B = SndFindBank("Big");
    if (!B || !B->bLoaded || !B->pWaveForms)
    {
        std::fprintf(stderr, "not loaded %p\n", (void*)B);
        return false;
    }
    // The blocks are the last 4 MB of the file, one after another, so the start is found from the
    // end and the size of the header does not matter.
    size_t At = File.size() - (SpuBytes + IopBytes + MainBytes);
    for (DWORD k = 0; k < 3; k++)
    {
        // In a loaded bank this field is read as an address, whose meaning depends on the kind: an
        // offset into sound memory, an IOP address, or a 32-bit main memory address. It holds
        // while the bank is loaded, so the check has to come before the unload.
        const DWORD Addr = B->pWaveForms[k].ulSizeOrAddress, Size = Blocks[k].Size;
        const BYTE* Loaded = Blocks[k].Kind == SND_E_SUBBLOCK_SPU   ? IopSoundMemory() + Addr
                             : Blocks[k].Kind == SND_E_SUBBLOCK_IOP ? IopMemoryPtr(Addr, Size)
                                                                    : Addr32ToPtr<BYTE>(Addr);
        if (std::memcmp(Loaded, File.data() + At, Size) != 0)
        {
            std::fprintf(stderr, "block %u differs (kind %u at %08x)\n", k, Blocks[k].Kind, Addr);
            return false;
        }
        At += Size;
    }
    return true;
}

void BM_LoadBank(benchmark::State& State)
{
    StartEngine();
    for (auto _ : State)
    {
        if (!SND_fn_bLoadBank("Big"))
        {
            State.SkipWithError("the bank did not load");
            // SkipWithError does not leave the loop by itself.
            break;
        }
        // Unloading is needed before the bank can be loaded again, but it is kept out of the
        // measured time.
        State.PauseTiming();
        SND_fn_bUnLoadBank("Big");
        State.ResumeTiming();
    }
}

// The reference: the whole file read at once, each block copied into a
// block of its memory.
struct FPlainLoad
{
    std::vector<BYTE> File;
    std::vector<BYTE> Sound, Main;
    // 0 means that Plain() has not yet taken the IOP block.
    DWORD IopAddr = 0;

    void Run()
    {
        const fs::path Path = Root() / "snd" / "Big.SB1";
        FILE* F = std::fopen(Path.c_str(), "rb");
        std::fseek(F, 0, SEEK_END);
        File.resize((size_t)std::ftell(F));
        std::fseek(F, 0, SEEK_SET);
        if (std::fread(File.data(), 1, File.size(), F) != File.size())
            File.clear();
        std::fclose(F);
        // Same layout as in EngineBlocksMatch: sound memory's block first, then IOP memory's, then
        // main memory's, with At moving on by each size.
        size_t At = File.size() - (SpuBytes + IopBytes + MainBytes);
        Sound.resize(SpuBytes);
        std::memcpy(Sound.data(), File.data() + At, SpuBytes);
        At += SpuBytes;
        IopMemoryWrite(IopAddr, File.data() + At, IopBytes);
        At += IopBytes;
        Main.resize(MainBytes);
        std::memcpy(Main.data(), File.data() + At, MainBytes);
    }
};

FPlainLoad& Plain()
{
    static FPlainLoad P;
    // The engine has to be running before IOP memory can be taken from it. The block is kept for
    // the rest of the run, so in BM_CheckEqual IOP memory must hold it and the bank's own block at
    // once.
    if (!P.IopAddr)
    {
        StartEngine();
        void* Block = SND_fn_pvMallocSubBlock(IopBytes, nullptr, SND_E_SUBBLOCK_IOP);
        P.IopAddr = PtrToAddr32(Block);
    }
    return P;
}

void BM_PlainLoad(benchmark::State& State)
{
    FPlainLoad& P = Plain();
    for (auto _ : State)
    {
        // Clearing keeps the memory, so later runs do not allocate again, though File is filled
        // anew each time.
        P.File.clear();
        P.Run();
        benchmark::DoNotOptimize(P.Main.data());
    }
}

void BM_CheckEqual(benchmark::State& State)
{
    FPlainLoad& P = Plain();
    for (auto _ : State)
    {
        // Reads the file first, since P.File is what the engine's blocks are compared with.
        P.Run();
        if (!SND_fn_bLoadBank("Big") || !EngineBlocksMatch(P.File))
            State.SkipWithError("the engine's blocks differ from the file's");
        SND_fn_bUnLoadBank("Big");
    }
}

BENCHMARK(BM_LoadBank)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckEqual)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, {{"4 MB bank through SND_fn_bLoadBank", "BM_LoadBank", "BM_PlainLoad", 1.5}});
}
